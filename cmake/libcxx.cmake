# Builds haslo and its tests with clang++ on LLVM's C++ library, libc++, as
# macOS and Emscripten use, from Debian's clang, libc++-dev and
# libc++abi-dev. Everything is built and linked on libc++, GoogleTest from
# its sources included, so that the shims preloaded into haslo share its
# runtime.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
haslo_need(clang++ clang "the compiler")
foreach(library libc++ libc++abi)
  execute_process(COMMAND clang++ -stdlib=libc++ -print-file-name=${library}.so
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}")
    message(FATAL_ERROR "clang++ finds no ${library}. On Debian, it comes with:\n  apt install ${library}-dev\n")
  endif()
endforeach()
set(CMAKE_CXX_COMPILER clang++)
# CMake passes the compiler's flags to every link of C++ too.
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)
