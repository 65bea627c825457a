# The unit tests that make sense on Windows, cross-built with the program: run under wine by the
# Linux build's tests (cmake/wine_tests.cmake).

# GoogleTest from Debian's source package, built here with the cross compiler.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/support)

add_executable(zarn_windows_tests
  tests/field_editor_test.cpp
  tests/screen_image_test.cpp
  tests/form_image_test.cpp
  tests/application_form_test.cpp
  tests/key_queue_test.cpp
  tests/window_fit_test.cpp
  tests/windows/record_file_windows_test.cpp
  tests/windows_console_parts_test.cpp)
target_link_libraries(zarn_windows_tests PRIVATE zarn_test_support zarn_app zarn_screen zarn_console
                      zarn_memory_console zarn_device GTest::gtest GTest::gtest_main)

# For the tests under wine: the program started in a console painted in other colours.
add_executable(console_colours_launcher tests/windows/console_colours_launcher.cpp)
target_link_options(console_colours_launcher PRIVATE -municode)
# The program started in a console window of its own, as Explorer starts it, its window read.
add_executable(own_console_launcher tests/windows/own_console_launcher.cpp)
target_link_options(own_console_launcher PRIVATE -municode)
