# Builds haslo as WebAssembly with Debian's emscripten: for Node.js, where
# the tests run it on node, and for a web page (see CMakeLists.txt).
# Exceptions are WebAssembly's own, which Node 20 and Chromium run:
# emscripten's default cannot catch them, and running out of memory would
# then abort with no report.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
haslo_need(em++ emscripten "the compiler for WebAssembly")
haslo_need(node nodejs "which runs haslo")
haslo_need(npm npm "which packs haslo for Node.js")
find_program(emxx em++ NO_CACHE)
file(REAL_PATH ${emxx} emxx)
get_filename_component(root ${emxx} DIRECTORY)
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
include(${root}/cmake/Modules/Platform/Emscripten.cmake)

# emscripten's own tools run on node and look for their modules in Debian's
# place for them, which a node from elsewhere does not search.
set(launcher ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
set(CMAKE_CXX_LINKER_LAUNCHER ${launcher})

set(CMAKE_CXX_FLAGS_INIT -fwasm-exceptions)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1")
set(CMAKE_CROSSCOMPILING_EMULATOR node)
