# cmake -DROOT=<top of the tree> -DEPOCH_FILE=<file> -DMANUAL_PAGE_DIR=<directory> -P this
#
# SOURCE_DATE_EPOCH from the environment, else the date of debian/changelog's newest entry, as
# dpkg-buildpackage takes it: the release the tree is. Writes it to EPOCH_FILE, and each manual
# page docs/*.[1-9] with that day (UTC) as its date to MANUAL_PAGE_DIR; a file already holding
# the same text is left alone, so nothing that depends on it is made again.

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
if(epoch STREQUAL "")
  file(STRINGS ${ROOT}/debian/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
  execute_process(COMMAND date -u -d "${changelog_date}" +%s
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR trailer STREQUAL "")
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
file(GLOB pages ${ROOT}/docs/*.[1-9])
foreach(source IN LISTS pages)
  get_filename_component(name ${source} NAME)
  file(READ ${source} page)
  # .TH title section date ...: the date is the third word.
  string(REGEX REPLACE "\n(\\.TH [^ \n]+ [^ \n]+ )[^ \n]+" "\n\\1${day}" dated "\n${page}")
  if(dated STREQUAL "\n${page}" AND NOT "\n${page}" MATCHES "\n\\.TH [^ \n]+ [^ \n]+ ${day}")
    message(FATAL_ERROR "docs/${name} has no .TH line with a date")
  endif()
  string(SUBSTRING "${dated}" 1 -1 dated)
  write_if_changed(${MANUAL_PAGE_DIR}/${name} "${dated}")
endforeach()
