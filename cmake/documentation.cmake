# The manual page and the documents installed beside the program. The page and the changelog
# are gzipped as Debian wants them (-n: no name or time inside, so the same text always gives
# the same bytes).
include(GNUInstallDirs)

find_program(GZIP_PROGRAM gzip REQUIRED)
set(ZARN_MANUAL_PAGE_GZ ${CMAKE_BINARY_DIR}/zarnapp.1.gz)
set(ZARN_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
foreach(pair "docs/zarnapp.1;${ZARN_MANUAL_PAGE_GZ}" "docs/changelog;${ZARN_CHANGELOG_GZ}")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP_PROGRAM} ${CMAKE_SOURCE_DIR}/${source} ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endforeach()
add_custom_target(zarn_documents ALL DEPENDS ${ZARN_MANUAL_PAGE_GZ} ${ZARN_CHANGELOG_GZ})

install(FILES ${ZARN_MANUAL_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/copyright ${ZARN_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The ssh set-up of a board, as shipped examples: the drop-in for sshd_config.d and the forced
# command it runs, which the board copies into place.
install(FILES ${CMAKE_SOURCE_DIR}/docs/examples/sshd_config ${CMAKE_SOURCE_DIR}/docs/examples/zarnapp-session
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
