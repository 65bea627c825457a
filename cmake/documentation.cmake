# The manual pages and the documents installed beside the program: every installed program has
# its page. The pages, dated by cmake/source_date.cmake, and the changelog are gzipped as Debian
# wants them (-n: no name or time inside, so the same text always gives the same bytes).
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)

find_program(GZIP_PROGRAM gzip REQUIRED)
set(ZARN_MANUAL_PAGE_GZ ${CMAKE_BINARY_DIR}/zarnapp.1.gz)
set(ZARN_RECORDS_MANUAL_PAGE_GZ ${CMAKE_BINARY_DIR}/zarnapp-records.1.gz)
set(ZARN_SESSION_PAGE_GZ ${CMAKE_BINARY_DIR}/zarnapp-session.8.gz)
set(ZARN_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
foreach(pair "${ZARN_DATED_MANUAL_PAGE};${ZARN_MANUAL_PAGE_GZ}"
             "${ZARN_DATED_RECORDS_MANUAL_PAGE};${ZARN_RECORDS_MANUAL_PAGE_GZ}"
             "${ZARN_DATED_SESSION_PAGE};${ZARN_SESSION_PAGE_GZ}"
             "${CMAKE_SOURCE_DIR}/debian/changelog;${ZARN_CHANGELOG_GZ}")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP_PROGRAM} ${source} ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endforeach()
add_custom_target(zarn_documents ALL DEPENDS ${ZARN_MANUAL_PAGE_GZ} ${ZARN_RECORDS_MANUAL_PAGE_GZ}
                  ${ZARN_SESSION_PAGE_GZ} ${ZARN_CHANGELOG_GZ})
add_dependencies(zarn_documents zarn_source_date)

install(FILES ${ZARN_MANUAL_PAGE_GZ} ${ZARN_RECORDS_MANUAL_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZARN_SESSION_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/debian/copyright ${ZARN_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pages the README links to, where its links find them (docs/ beside it).
install(FILES ${CMAKE_SOURCE_DIR}/docs/form.svg ${CMAKE_SOURCE_DIR}/docs/hacking.md
              ${CMAKE_SOURCE_DIR}/docs/performance.md ${CMAKE_SOURCE_DIR}/docs/record.md
              ${CMAKE_SOURCE_DIR}/docs/ssh-board.md ${CMAKE_SOURCE_DIR}/docs/terminal.md
              ${CMAKE_SOURCE_DIR}/docs/windows.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The ssh set-up of a board: the session script, which is the applicants' login shell and forced
# command, and, as an example, the drop-in for sshd_config.d. The script names the program's path
# and the drop-in the script's, which are known only when installing (`cmake --install --prefix`,
# the package), so they are filled in then.
foreach(installed "zarnapp-session.in;${CMAKE_INSTALL_SBINDIR};PROGRAM"
                  "sshd_config.in;${CMAKE_INSTALL_DOCDIR}/examples;FILE")
  list(GET installed 0 template)
  list(GET installed 1 destination)
  list(GET installed 2 kind)
  install(CODE "
    set(ZARN_TEMPLATE \"${CMAKE_SOURCE_DIR}/docs/examples/${template}\")
    set(ZARN_DESTINATION \"${destination}\")
    set(ZARN_KIND ${kind})
    set(ZARN_SBINDIR \"${CMAKE_INSTALL_SBINDIR}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/install_with_paths.cmake\")")
endforeach()
