# `cpack -G DEB` in the build directory makes zarnapp_<version>_<architecture>.deb from the
# install rules: the program, its manual page and its documents under /usr.
find_program(DPKG_PROGRAM dpkg)
if(NOT DPKG_PROGRAM)
  return()
endif()
execute_process(COMMAND ${DPKG_PROGRAM} --print-architecture
                OUTPUT_VARIABLE ZARN_DEBIAN_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)

set(ZARN_PACKAGE_MAINTAINER "zarnapp maintainers <maintainers@users.noreply.c-seed-d7455564.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarnapp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZARN_DEBIAN_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZARN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps works the Depends field out from the libraries the program really needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fixed application form for the terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "zarnapp shows one fixed, coloured application form (80 x 18) in a Unix
terminal, lets the applicant fill it in field by field with a line editor, and
saves the answers in the current directory as a short text record named after
the applicant's letter code (ABC-zarn.app). Run as an ssh forced command, it
takes applications for a group or a bulletin board system.")

# Reproducible: the dates are SOURCE_DATE_EPOCH's (cmake/debian_package_date.cmake). The modes of
# the directories inside and of the .deb's members are those of the files cpack makes, so it runs
# under umask 022 (`make deb`).
set(CPACK_ZARN_SOURCE_DATE_ARGUMENTS ${ZARN_SOURCE_DATE_ARGUMENTS})
set(CPACK_ZARN_SOURCE_DATE_EPOCH_FILE ${ZARN_SOURCE_DATE_EPOCH_FILE})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian_package_date.cmake)

include(CPack)

# Where the package test finds the package its fixture builds.
set(ZARN_TEST_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package-test)
set(ZARN_TEST_PACKAGE
    ${ZARN_TEST_PACKAGE_DIR}/zarnapp_${PROJECT_VERSION}_${ZARN_DEBIAN_ARCHITECTURE}.deb)
