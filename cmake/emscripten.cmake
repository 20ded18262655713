# Builds haslo as WebAssembly with Debian's emscripten: for Node.js, where
# the tests run it on node (npm/), and for the web page (web/). Every option
# emscripten links with is here, in haslo_wasm().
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
set(CMAKE_CROSSCOMPILING_EMULATOR node)

# Links TARGET for CONSOLE, with at most MEMORY: 4GB, all of wasm32's, or
# 32MB for the tests of running out of memory, since no limit of the host's
# reaches a program under node or in a browser.
#   node: one file (the loader would fetch a separate .wasm by a path, which
#     fails under Node 20), on the real file system, started at once, with
#     the script named last (npm/pre.js) read first.
#   worker: TARGET.js and TARGET.wasm for a Web Worker, which gives it the
#     wasm, mounts the user's file and calls main itself (web/worker.js):
#     the loader defines haslo(Module), and uses no eval or Function, which
#     the page's policy refuses.
function(haslo_wasm target console memory)
  set(options -fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=${memory})
  if(console STREQUAL node)
    list(APPEND options -sNODERAWFS=1 -sSINGLE_FILE=1 --pre-js ${ARGN})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARGN})
  else()
    list(APPEND options -sENVIRONMENT=worker -lworkerfs.js -sEXIT_RUNTIME=1 -sINVOKE_RUN=0
      -sDYNAMIC_EXECUTION=0 -sMODULARIZE=1 -sEXPORT_NAME=haslo -sEXPORTED_RUNTIME_METHODS=callMain,FS)
  endif()
  target_link_options(${target} PRIVATE ${options})
endfunction()
