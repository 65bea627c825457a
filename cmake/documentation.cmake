# The manual page, gzipped as Debian wants it (-n: no name or time inside, so the same page
# always gives the same bytes), and the documents installed beside the program.
include(GNUInstallDirs)

find_program(GZIP_PROGRAM gzip REQUIRED)
set(ZARN_MANUAL_PAGE ${CMAKE_SOURCE_DIR}/docs/zarnapp.1)
set(ZARN_MANUAL_PAGE_GZ ${CMAKE_BINARY_DIR}/zarnapp.1.gz)
add_custom_command(
  OUTPUT ${ZARN_MANUAL_PAGE_GZ}
  COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP_PROGRAM} ${ZARN_MANUAL_PAGE} ${ZARN_MANUAL_PAGE_GZ}
  DEPENDS ${ZARN_MANUAL_PAGE}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(zarn_manual_page ALL DEPENDS ${ZARN_MANUAL_PAGE_GZ})

install(FILES ${ZARN_MANUAL_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
