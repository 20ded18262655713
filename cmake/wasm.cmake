# Builds haslo as WebAssembly with Debian's emscripten: for Node.js, where
# the tests run it on node, and for a web page (see CMakeLists.txt).
# Exceptions are WebAssembly's own, which Node 20 and Chromium run:
# emscripten's default cannot catch them, and running out of memory would
# then abort with no report.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
haslo_need(em++ emscripten "the compiler for WebAssembly" emxx)
haslo_need(node nodejs "which runs haslo")
haslo_need(npm npm "which packs haslo for Node.js")
file(REAL_PATH ${emxx} emxx)
get_filename_component(root ${emxx} DIRECTORY)
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
include(${root}/cmake/Modules/Platform/Emscripten.cmake)

# emscripten's own tools run on node and look for their modules in Debian's
# place for them, which a node from elsewhere does not search; a NODE_PATH
# of the user's is searched after it, and a launcher of the user's (such as
# ccache) still runs the compiler.
set(node_path /usr/share/nodejs)
if(DEFINED ENV{NODE_PATH})
  string(APPEND node_path ":$ENV{NODE_PATH}")
endif()
set(launcher ${CMAKE_COMMAND} -E env NODE_PATH=${node_path})
set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher} $CACHE{CMAKE_CXX_COMPILER_LAUNCHER})
set(CMAKE_CXX_LINKER_LAUNCHER ${launcher} $CACHE{CMAKE_CXX_LINKER_LAUNCHER})

set(CMAKE_CXX_FLAGS_INIT -fwasm-exceptions)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1")
set(CMAKE_CROSSCOMPILING_EMULATOR node)
