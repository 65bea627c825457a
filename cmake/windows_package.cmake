# The Windows package: the program, stripped, its debug data kept beside the zip
# (zarnapp.exe.debug, which the exe names with a debug link); a README for Windows users; the
# licence of the program with the notices of the MinGW-w64 runtime parts linked into it; the
# Windows page and the manual page; the texts as plain ASCII with CR LF line ends
# (cmake/plain_text.sh, cmake/text_manual.sh). Reproducible: every entry dated SOURCE_DATE_EPOCH
# (cmake/source_date.cmake; zip stores local time, so in UTC), with the same modes whatever the
# umask, in sorted order, without zip's extra fields (-X: owner, times).
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
find_program(ZIP_PROGRAM zip)
set(ZARN_ZIP zarnapp-${PROJECT_VERSION}-windows-x86_64.zip)
set(ZARN_ZIP_DIR ${CMAKE_BINARY_DIR}/zarnapp-${PROJECT_VERSION}-windows-x86_64)
set(ZARN_EXE_DEBUG ${CMAKE_BINARY_DIR}/zarnapp.exe.debug)
set(ZARN_TEXT_MANUAL ${CMAKE_SOURCE_DIR}/cmake/text_manual.sh)
set(ZARN_PLAIN_TEXT ${CMAKE_SOURCE_DIR}/cmake/plain_text.sh)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${ZARN_ZIP} ${ZARN_EXE_DEBUG}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZARN_ZIP_DIR} ${CMAKE_BINARY_DIR}/${ZARN_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARN_ZIP_DIR}
  # objcopy stamps the PE header with SOURCE_DATE_EPOCH, else the time: 0, as the linker leaves it.
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:zarnapp> ${ZARN_EXE_DEBUG}
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${ZARN_EXE_DEBUG} $<TARGET_FILE:zarnapp>
          ${ZARN_ZIP_DIR}/zarnapp.exe
  COMMAND sh ${ZARN_PLAIN_TEXT} ${CMAKE_SOURCE_DIR}/docs/windows-readme.txt ${ZARN_ZIP_DIR}/README.txt
  COMMAND sh ${ZARN_PLAIN_TEXT} ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/docs/windows-notices.txt
          ${ZARN_ZIP_DIR}/LICENSE.txt
  COMMAND sh ${ZARN_PLAIN_TEXT} ${CMAKE_SOURCE_DIR}/docs/windows.md ${ZARN_ZIP_DIR}/windows.txt
  COMMAND sh ${ZARN_TEXT_MANUAL} ${ZARN_DATED_MANUAL_PAGE} ${ZARN_ZIP_DIR}/zarnapp.txt
  COMMAND chmod -R a=rX,u+w ${ZARN_ZIP_DIR}
  COMMAND sh -c "find \"$1\" -exec touch -h -d @$(cat \"$0\") {} +" ${ZARN_SOURCE_DATE_EPOCH_FILE} ${ZARN_ZIP_DIR}
  COMMAND sh -c "find \"$1\" | LC_ALL=C sort | TZ=UTC \"$0\" -q -X -@ \"$2\"" ${ZIP_PROGRAM} zarnapp-${PROJECT_VERSION}-windows-x86_64 ${ZARN_ZIP}
  DEPENDS zarnapp ${CMAKE_SOURCE_DIR}/docs/windows-readme.txt ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/docs/windows-notices.txt ${CMAKE_SOURCE_DIR}/docs/windows.md ${ZARN_DATED_MANUAL_PAGE}
          ${ZARN_SOURCE_DATE_EPOCH_FILE} ${ZARN_TEXT_MANUAL} ${ZARN_PLAIN_TEXT}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing ${ZARN_ZIP}"
  VERBATIM)
add_custom_target(windows_package ALL DEPENDS ${CMAKE_BINARY_DIR}/${ZARN_ZIP})
add_dependencies(windows_package zarn_source_date)
