# Each layer is a library that sees only its own headers and those of the layers it links, so an
# include that runs the wrong way does not build. Headers are included by their path from the
# top of the tree ("console/console.h"); a layer's include folder is a view made in the build
# tree at configure time that holds links to the headers of that one folder, not of the folders
# inside it (console/terminal/ is a layer of its own). A quoted include looks beside the file
# first, where no other layer's headers lie.

# The top of the tree, the folder every layer is named from.
get_filename_component(ZARN_LAYERS_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The view of `folder`'s headers, as the include folder of `target` (PUBLIC, or the scope given).
function(zarn_header_view target folder)
  set(scope PUBLIC)
  if(ARGC GREATER 2)
    set(scope ${ARGV2})
  endif()
  set(view ${CMAKE_BINARY_DIR}/include/${target})
  # Made afresh, so a header moved or removed since is gone from the view too.
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${ZARN_LAYERS_ROOT}/${folder}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${view}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${view})
endfunction()

# A static library of every source in `folder` (a new file joins it at the next build), less
# those named after EXCLUDE, with the view of the folder's headers.
function(zarn_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "EXCLUDE")
  file(GLOB sources CONFIGURE_DEPENDS ${ZARN_LAYERS_ROOT}/${folder}/*.cpp)
  foreach(excluded IN LISTS layer_EXCLUDE)
    list(REMOVE_ITEM sources ${ZARN_LAYERS_ROOT}/${folder}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  zarn_header_view(${target} ${folder})
endfunction()
