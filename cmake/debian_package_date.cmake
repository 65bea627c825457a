# Read by cpack before it packs: every date in the .deb (its members, the files and directories
# inside) is the build's SOURCE_DATE_EPOCH, worked out afresh as cmake/source_date.cmake does.
execute_process(COMMAND ${CMAKE_COMMAND} ${CPACK_ZARN_SOURCE_DATE_ARGUMENTS} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "SOURCE_DATE_EPOCH could not be worked out")
endif()
file(STRINGS ${CPACK_ZARN_SOURCE_DATE_EPOCH_FILE} epoch)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
