# Run by `cmake --install` (and so by CPack): installs the template ZARN_TEMPLATE as
# ZARN_DESTINATION/<its name less .in> under the prefix, a PROGRAM (0755) or a FILE (0644), its
# @ZARNAPP_PROGRAM@ and @ZARNAPP_SESSION@ made the paths of the program and of the session script
# in this installation.
set(ZARNAPP_PROGRAM "${CMAKE_INSTALL_PREFIX}/bin/zarnapp")
set(ZARNAPP_SESSION "${CMAKE_INSTALL_PREFIX}/${ZARN_SBINDIR}/zarnapp-session")
file(READ "${ZARN_TEMPLATE}" zarn_template)
string(CONFIGURE "${zarn_template}" zarn_text @ONLY)
get_filename_component(zarn_name "${ZARN_TEMPLATE}" NAME_WLE)
set(zarn_installed "${CMAKE_INSTALL_PREFIX}/${ZARN_DESTINATION}/${zarn_name}")
message(STATUS "Installing: $ENV{DESTDIR}${zarn_installed}")
file(WRITE "$ENV{DESTDIR}${zarn_installed}" "${zarn_text}")
set(zarn_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(ZARN_KIND STREQUAL "PROGRAM")
  list(APPEND zarn_permissions OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
endif()
file(CHMOD "$ENV{DESTDIR}${zarn_installed}" PERMISSIONS ${zarn_permissions})
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${zarn_installed}")
