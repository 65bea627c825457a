# CTest labels, worked out from each test file, so that a new test in a file, or a new file in
# tests/, is labelled with no list to keep (`ctest -L unit`, `ctest -L terminal`):
#   unit     needs only the build tree: no built program, no other process, no tool (`make check`)
#   system   runs the built program or another process: tmux, a pseudo-terminal, a child, a tool
#   root     some of its cases run only as root (they skip otherwise)
#   ssh      OpenSSH's server on a loopback port
#   package  the Debian package
#   windows  the cross build and wine
# and by the layer under test: the folder of the file's first header of the program (app, screen,
# console, terminal, memory, records, form_picture ...), or "program" for a file that includes
# none and drives the built program from outside.

# The parts of tests/support/ a unit test may use: none starts a process or needs a tool.
set(ZARN_UNIT_SUPPORT key_script sample_answers screen_text temp_directory expected_record fuzz_checks
    emulated_terminal decoded_keys)

# The labels of the test file `file`, in `labels_var`.
function(zarn_test_file_labels file labels_var)
  file(READ ${file} text)
  set(cost unit)
  if(text MATCHES "ZARNAPP_BINARY|ZARN_BINARY_DIR|ZARN_FORM_PICTURE_BINARY")
    set(cost system)
  endif()
  string(REGEX MATCHALL "#include \"tests/support/[a-z_]+\\.h\"" support "${text}")
  foreach(include IN LISTS support)
    string(REGEX REPLACE ".*/([a-z_]+)\\.h\"" "\\1" part "${include}")
    if(NOT part IN_LIST ZARN_UNIT_SUPPORT)
      set(cost system)
    endif()
  endforeach()
  set(labels ${cost})
  if(text MATCHES "geteuid|tests/support/test_account\\.h|tests/support/private_mounts\\.h")
    list(APPEND labels root)
  endif()
  if(text MATCHES "tests/support/loopback_sshd\\.h")
    list(APPEND labels ssh)
  endif()
  if(text MATCHES "#include \"((app|records|screen|console|tools)(/[a-z_]+)*)/[a-z_]+\\.h\"")
    get_filename_component(layer ${CMAKE_MATCH_1} NAME)
    list(APPEND labels ${layer})
  else()
    list(APPEND labels program)
  endif()
  set(${labels_var} ${labels} PARENT_SCOPE)
endfunction()

# The files of `files_var` whose cost is `cost` (unit or system), in `out_var`.
function(zarn_test_files_costing cost files_var out_var)
  set(chosen "")
  foreach(file IN LISTS ${files_var})
    zarn_test_file_labels(${file} labels)
    if(cost IN_LIST labels)
      list(APPEND chosen ${file})
    endif()
  endforeach()
  set(${out_var} ${chosen} PARENT_SCOPE)
endfunction()

# The labels of every suite of the test files given but the cost, which is the binary's, written
# for zarn_label_discovered_tests: `set(zarn_suite_<Suite> labels)` for each TEST, TEST_F, TEST_P
# and TYPED_TEST suite.
set(ZARN_SUITE_LABELS ${CMAKE_BINARY_DIR}/test_suite_labels.cmake)
file(WRITE ${ZARN_SUITE_LABELS} "")
function(zarn_record_suite_labels)
  foreach(file IN LISTS ARGN)
    zarn_test_file_labels(${file} labels)
    list(REMOVE_ITEM labels unit system)
    file(STRINGS ${file} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([A-Za-z0-9_]+,")
    set(suites "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[A-Z_]+\\(([A-Za-z0-9_]+),.*" "\\1" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
    list(REMOVE_DUPLICATES suites)
    foreach(suite IN LISTS suites)
      file(APPEND ${ZARN_SUITE_LABELS} "set(zarn_suite_${suite} \"${labels}\")\n")
    endforeach()
  endforeach()
endfunction()

# Labels the tests gtest_discover_tests found in `target`, once CTest has read them: `base_labels`
# (the binary's cost, unit or system, and more) and the labels of each test's suite.
# Called after the target's gtest_discover_tests, as CTest reads the files in this order.
function(zarn_label_discovered_tests target base_labels)
  set(script ${CMAKE_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${script} "include(${ZARN_SUITE_LABELS})
foreach(test IN LISTS ${target}_TESTS)
  set(labels \"${base_labels}\")
  # Prefix/Suite.Case/0, Suite/0.Case or Suite.Case: the suite is one of the parts before the dot.
  string(REGEX REPLACE \"\\\\..*\" \"\" parts \"\${test}\")
  string(REPLACE \"/\" \";\" parts \"\${parts}\")
  foreach(part IN LISTS parts)
    if(DEFINED zarn_suite_\${part})
      list(APPEND labels \${zarn_suite_\${part}})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES labels)
  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"\${labels}\")
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Adds `labels` to every test added by add_test since `tests_before` (the directory's TESTS then).
function(zarn_label_tests_since tests_before labels)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests_before)
    list(REMOVE_ITEM tests ${tests_before})
  endif()
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY LABELS ${labels})
  endforeach()
endfunction()
