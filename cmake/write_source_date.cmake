# cmake -DROOT=<top of the tree> [-DGIT=<git>] -DEPOCH_FILE=<file> -DMANUAL_PAGE=<file> -P this
#
# SOURCE_DATE_EPOCH from the environment; else the time of the last commit of the git checkout
# ROOT is the top of; else, outside one (an unpacked source archive), the date of the
# changelog's newest entry, as dpkg takes it. Writes it to EPOCH_FILE, and the manual page of
# docs/ of MANUAL_PAGE's name (docs/zarnapp.1 for .../zarnapp.1) with that day (UTC) as its date
# to MANUAL_PAGE; a file already holding the same text is left alone, so nothing that depends on
# it is made again.

function(write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
set(error "git is not installed")
if(epoch STREQUAL "" AND GIT)
  # Only a checkout whose top is ROOT: an archive unpacked inside another repository has no
  # commit of its own.
  execute_process(COMMAND ${GIT} -C ${ROOT} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE error RESULT_VARIABLE failed)
  file(REAL_PATH "${ROOT}" root)
  if(NOT failed AND NOT top STREQUAL "")
    file(REAL_PATH "${top}" top)
  endif()
  if(NOT failed AND top STREQUAL root)
    execute_process(COMMAND ${GIT} -C ${ROOT} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(epoch STREQUAL "" AND EXISTS ${ROOT}/.git)
  # Such as a checkout of another user's, which git refuses to read (safe.directory).
  message(WARNING "git cannot read the checkout ${ROOT}, so the packages are dated by the changelog, "
                  "not by the last commit: ${error}")
endif()
if(epoch STREQUAL "")
  file(STRINGS ${ROOT}/docs/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
  execute_process(COMMAND date -u -d "${changelog_date}" +%s
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The changelog's newest entry has no date that can be read: ${trailer}")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
endif()
write_if_changed(${EPOCH_FILE} "${epoch}\n")

# string(TIMESTAMP) takes its time from SOURCE_DATE_EPOCH.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP day "%Y-%m-%d" UTC)
get_filename_component(page_name ${MANUAL_PAGE} NAME)
file(READ ${ROOT}/docs/${page_name} page)
# .TH title section date ...: the date is the third word.
string(REGEX REPLACE "\n(\\.TH [^ \n]+ [^ \n]+ )[^ \n]+" "\n\\1${day}" dated "\n${page}")
if(dated STREQUAL "\n${page}" AND NOT "\n${page}" MATCHES "\n\\.TH [^ \n]+ [^ \n]+ ${day}")
  message(FATAL_ERROR "docs/${page_name} has no .TH line with a date")
endif()
string(SUBSTRING "${dated}" 1 -1 dated)
write_if_changed(${MANUAL_PAGE} "${dated}")
