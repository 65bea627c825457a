# The one time every date in the packages comes from, so that the same commit always gives the
# same bytes: SOURCE_DATE_EPOCH as the reproducible-builds project defines it. Worked out at each
# build by cmake/write_source_date.cmake, so a new commit or a SOURCE_DATE_EPOCH set for one build
# needs no new configure: `zarn_source_date` writes the time to ZARN_SOURCE_DATE_EPOCH_FILE and the
# manual pages with that day as their date to ZARN_DATED_MANUAL_PAGE and
# ZARN_DATED_RECORDS_MANUAL_PAGE, each only when it changes.
get_filename_component(ZARN_SOURCE_DATE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(ZARN_SOURCE_DATE_EPOCH_FILE ${CMAKE_BINARY_DIR}/source_date_epoch)
set(ZARN_DATED_MANUAL_PAGE ${CMAKE_BINARY_DIR}/zarnapp.1)
set(ZARN_DATED_RECORDS_MANUAL_PAGE ${CMAKE_BINARY_DIR}/zarnapp-records.1)
find_program(ZARN_GIT_PROGRAM git)
set(ZARN_SOURCE_DATE_COMMON_ARGUMENTS -DROOT=${ZARN_SOURCE_DATE_ROOT} -DGIT=${ZARN_GIT_PROGRAM}
    -DEPOCH_FILE=${ZARN_SOURCE_DATE_EPOCH_FILE})
set(ZARN_SOURCE_DATE_ARGUMENTS ${ZARN_SOURCE_DATE_COMMON_ARGUMENTS} -DMANUAL_PAGE=${ZARN_DATED_MANUAL_PAGE}
    -P ${ZARN_SOURCE_DATE_ROOT}/cmake/write_source_date.cmake)
add_custom_target(zarn_source_date
  COMMAND ${CMAKE_COMMAND} ${ZARN_SOURCE_DATE_ARGUMENTS}
  COMMAND ${CMAKE_COMMAND} ${ZARN_SOURCE_DATE_COMMON_ARGUMENTS} -DMANUAL_PAGE=${ZARN_DATED_RECORDS_MANUAL_PAGE}
          -P ${ZARN_SOURCE_DATE_ROOT}/cmake/write_source_date.cmake
  BYPRODUCTS ${ZARN_SOURCE_DATE_EPOCH_FILE} ${ZARN_DATED_MANUAL_PAGE} ${ZARN_DATED_RECORDS_MANUAL_PAGE}
  VERBATIM)
