# The Windows build in the tests: the program and the unit tests that make sense on Windows
# cross-built with MinGW-w64 (this project with cmake/mingw-w64-x86_64.cmake), a wine prefix made
# once for the run, the unit tests run in it, and the program driven under wine in tmux.
find_program(ZARN_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(ZARN_WINE64 wine64 PATHS /usr/lib/wine)
find_program(ZARN_WINESERVER wineserver PATHS /usr/lib/wine)
if(NOT ZARN_MINGW_CXX OR NOT ZARN_WINE64 OR NOT ZARN_WINESERVER)
  message(STATUS "No MinGW-w64 or wine: the Windows build is not tested")
  return()
endif()

set(ZARN_WINDOWS_BUILD_DIR ${CMAKE_BINARY_DIR}/windows)
set(ZARN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(ZARN_WINE_RUN ${CMAKE_SOURCE_DIR}/tests/windows/wine_run)

# A build directory configured from another source folder (the Windows build once had one of its
# own) is made afresh.
add_test(NAME windows_cross_build
         COMMAND sh -c "{ ! test -f \"$2/CMakeCache.txt\" || grep -qxF \"CMAKE_HOME_DIRECTORY:INTERNAL=$1\" \"$2/CMakeCache.txt\" || rm -rf \"$2\"; } && \"$0\" -S \"$1\" -B \"$2\" -DZARN_TESTS=ON -DCMAKE_TOOLCHAIN_FILE=\"$3\" >/dev/null && \"$0\" --build \"$2\" -j 4"
                 ${CMAKE_COMMAND} ${CMAKE_SOURCE_DIR} ${ZARN_WINDOWS_BUILD_DIR}
                 ${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake)
set_tests_properties(windows_cross_build PROPERTIES FIXTURES_SETUP windows_build TIMEOUT 900)

# wine's first start in a new prefix takes seconds (wineboot): once per run, removed at the end.
add_test(NAME wine_prefix_setup
         COMMAND sh -c "rm -rf \"$1\" && \"$0\" \"$1\" wineboot -i >/dev/null 2>&1" ${ZARN_WINE_RUN} ${ZARN_WINE_PREFIX})
# After the cross build, so that a test needing the prefix needs only it.
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix FIXTURES_REQUIRED windows_build TIMEOUT 300
                     ENVIRONMENT ZARN_WINE64=${ZARN_WINE64})
add_test(NAME wine_prefix_cleanup
         COMMAND sh -c "WINEPREFIX=\"$1\" TMPDIR=\"$1/tmp\" \"$0\" -k; rm -rf \"$1\"" ${ZARN_WINESERVER} ${ZARN_WINE_PREFIX})
set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 60)

add_test(NAME windows_unit_tests_under_wine
         COMMAND ${ZARN_WINE_RUN} ${ZARN_WINE_PREFIX} ${ZARN_WINDOWS_BUILD_DIR}/zarn_windows_tests.exe)
set_tests_properties(windows_unit_tests_under_wine PROPERTIES FIXTURES_REQUIRED wine_prefix
                     TIMEOUT 300 ENVIRONMENT ZARN_WINE64=${ZARN_WINE64})

add_executable(zarn_wine_tests tests/windows/wine_end_to_end_test.cpp tests/windows/wine_line_mode_test.cpp
               tests/windows/windows_package_test.cpp)
target_link_libraries(zarn_wine_tests PRIVATE zarn_test_support GTest::gtest GTest::gtest_main)
target_compile_definitions(zarn_wine_tests PRIVATE
  ZARNAPP_BINARY="$<TARGET_FILE:zarnapp>"
  ZARNAPP_EXE="${ZARN_WINDOWS_BUILD_DIR}/zarnapp.exe"
  ZARN_COLOURS_LAUNCHER="${ZARN_WINDOWS_BUILD_DIR}/console_colours_launcher.exe"
  ZARN_OWN_CONSOLE_LAUNCHER="${ZARN_WINDOWS_BUILD_DIR}/own_console_launcher.exe"
  ZARN_WINE_RUN="${ZARN_WINE_RUN}"
  ZARN_WINE64="${ZARN_WINE64}"
  ZARN_WINESERVER="${ZARN_WINESERVER}"
  ZARN_WINE_PREFIX="${ZARN_WINE_PREFIX}"
  ZARN_WINDOWS_ZIP="${ZARN_WINDOWS_BUILD_DIR}/zarnapp-${PROJECT_VERSION}-windows-x86_64.zip"
  ZARN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  ZARNAPP_VERSION="${PROJECT_VERSION}"
  ZARN_MANUAL_PAGE="${CMAKE_SOURCE_DIR}/docs/zarnapp.1")
add_dependencies(zarn_wine_tests zarnapp)
gtest_discover_tests(zarn_wine_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 180 FIXTURES_REQUIRED wine_prefix)
