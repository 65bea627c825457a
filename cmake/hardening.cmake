# The hardening Debian builds its programs with (dpkg-buildflags: stack protector, FORTIFY,
# read-only relocations resolved at start, PIE), for every build of the Linux program, each flag
# where the compiler has it, so that `make install` gives the same program as the package. Flags
# the builder already passes (CXXFLAGS, as dpkg-buildpackage does) are not given twice.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

check_cxx_compiler_flag(-fstack-protector-strong ZARN_HAS_STACK_PROTECTOR_STRONG)
if(ZARN_HAS_STACK_PROTECTOR_STRONG AND NOT CMAKE_CXX_FLAGS MATCHES "-fstack-protector")
  add_compile_options(-fstack-protector-strong)
endif()

# FORTIFY checks only where the code is optimised; the sanitizers check the same calls themselves
# and refuse to work beside it.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE" AND NOT ZARN_SANITIZE AND NOT ZARN_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  add_compile_definitions(_FORTIFY_SOURCE=2)
endif()

check_linker_flag(CXX "LINKER:-z,relro" ZARN_HAS_RELRO)
check_linker_flag(CXX "LINKER:-z,now" ZARN_HAS_BIND_NOW)
if(ZARN_HAS_RELRO)
  add_link_options(LINKER:-z,relro)
endif()
if(ZARN_HAS_BIND_NOW)
  add_link_options(LINKER:-z,now)
endif()
