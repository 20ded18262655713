# haslo for Node.js, built for WebAssembly: haslo.js, the program whole in
# one file, reading the real file system with all of wasm32's memory;
# haslo-capped, the same with 32 MiB at most, for the tests of running out of
# memory; and haslo-VERSION.tgz, the npm package, which comes out the same
# wherever it is made, since npm dates every entry alike.

set(pre_js ${CMAKE_CURRENT_SOURCE_DIR}/npm/pre.js)
add_executable(haslo-capped main.cpp)
haslo_wasm(haslo node 4GB ${pre_js})
haslo_wasm(haslo-capped node 32MB ${pre_js})

set(npm_package ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}.tgz)
add_custom_command(OUTPUT ${npm_package}
  COMMAND ${CMAKE_COMMAND} -DHASLO_JS=$<TARGET_FILE:haslo> -DMANUAL=${CMAKE_CURRENT_BINARY_DIR}/haslo.1.gz
    -DNOTICES=${CMAKE_CURRENT_BINARY_DIR}/NOTICES -DPROJECT_VERSION=${PROJECT_VERSION}
    -DPROJECT_DESCRIPTION=${PROJECT_DESCRIPTION} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}
    -DOUT=${CMAKE_CURRENT_BINARY_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/npm/pack.cmake
  DEPENDS haslo ${CMAKE_CURRENT_BINARY_DIR}/haslo.1.gz ${CMAKE_CURRENT_BINARY_DIR}/NOTICES
    npm/pack.cmake npm/package.json.in npm/haslo npm/README.md LICENSE
  VERBATIM)
add_custom_target(npm ALL DEPENDS ${npm_package})
