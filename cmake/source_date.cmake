# The one time every date in the packages comes from, so that the same commit always gives the
# same bytes: SOURCE_DATE_EPOCH as the reproducible-builds project defines it, by default the
# date of debian/changelog's newest entry. Worked out at each build by
# cmake/write_source_date.cmake, so a new release or a SOURCE_DATE_EPOCH set for one build needs
# no new configure: `zarn_source_date` writes the time to ZARN_SOURCE_DATE_EPOCH_FILE and each
# manual page with that day as its date into the build directory (ZARN_DATED_MANUAL_PAGE,
# ZARN_DATED_RECORDS_MANUAL_PAGE, ZARN_DATED_SESSION_PAGE), each only when it changes.
get_filename_component(ZARN_SOURCE_DATE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(ZARN_SOURCE_DATE_EPOCH_FILE ${CMAKE_BINARY_DIR}/source_date_epoch)
set(ZARN_DATED_MANUAL_PAGE ${CMAKE_BINARY_DIR}/zarnapp.1)
set(ZARN_DATED_RECORDS_MANUAL_PAGE ${CMAKE_BINARY_DIR}/zarnapp-records.1)
set(ZARN_DATED_SESSION_PAGE ${CMAKE_BINARY_DIR}/zarnapp-session.8)
set(ZARN_SOURCE_DATE_ARGUMENTS -DROOT=${ZARN_SOURCE_DATE_ROOT}
    -DEPOCH_FILE=${ZARN_SOURCE_DATE_EPOCH_FILE} -DMANUAL_PAGE_DIR=${CMAKE_BINARY_DIR}
    -P ${ZARN_SOURCE_DATE_ROOT}/cmake/write_source_date.cmake)
add_custom_target(zarn_source_date
  COMMAND ${CMAKE_COMMAND} ${ZARN_SOURCE_DATE_ARGUMENTS}
  BYPRODUCTS ${ZARN_SOURCE_DATE_EPOCH_FILE} ${ZARN_DATED_MANUAL_PAGE} ${ZARN_DATED_RECORDS_MANUAL_PAGE}
             ${ZARN_DATED_SESSION_PAGE}
  VERBATIM)
