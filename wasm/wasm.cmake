# What a build for WebAssembly makes beside haslo.js, in its build directory:
# haslo-VERSION.tgz, haslo for Node.js as an npm package, and
# haslo-VERSION-web.zip, the web page. Both come out the same wherever they
# are made: npm dates every entry alike, and the zip is dated
# SOURCE_DATE_EPOCH, as the release archives are.

set(npm_package ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}.tgz)
add_custom_command(OUTPUT ${npm_package}
  COMMAND ${CMAKE_COMMAND} -DHASLO_JS=$<TARGET_FILE:haslo> -DMANUAL=${CMAKE_CURRENT_BINARY_DIR}/haslo.1.gz
    -DNOTICES=${CMAKE_CURRENT_BINARY_DIR}/NOTICES -DPROJECT_VERSION=${PROJECT_VERSION}
    -DPROJECT_DESCRIPTION=${PROJECT_DESCRIPTION} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}
    -DOUT=${CMAKE_CURRENT_BINARY_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/wasm/npm.cmake
  DEPENDS haslo ${CMAKE_CURRENT_BINARY_DIR}/haslo.1.gz ${CMAKE_CURRENT_BINARY_DIR}/NOTICES
    wasm/npm.cmake wasm/package.json.in wasm/haslo wasm/README.md LICENSE
  VERBATIM)
add_custom_target(npm ALL DEPENDS ${npm_package})

# The page's haslo runs in a Web Worker, on the chosen file mounted where
# haslo looks (web/worker.js), and writes into the page rather than to a
# console; haslo-web-capped, with 32 MiB at most, is for the page's tests
# of running out of memory.
add_executable(haslo-web main.cpp)
add_executable(haslo-web-capped main.cpp)
foreach(target haslo-web haslo-web-capped)
  target_link_options(${target} PRIVATE -sENVIRONMENT=worker -lworkerfs.js -sEXIT_RUNTIME=1
    -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=callMain,FS)
endforeach()
target_link_options(haslo-web PRIVATE -sMAXIMUM_MEMORY=4GB)
target_link_options(haslo-web-capped PRIVATE -sMAXIMUM_MEMORY=32MB)

set(page index.html page.js worker.js style.css)
list(TRANSFORM page PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/web/)
set(web_zip ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-web.zip)
add_custom_command(OUTPUT ${web_zip}
  COMMAND ${CMAKE_COMMAND} "-DFILES=${page};$<TARGET_FILE:haslo-web>;$<TARGET_FILE_DIR:haslo-web>/haslo-web.wasm;${CMAKE_CURRENT_SOURCE_DIR}/LICENSE;${CMAKE_CURRENT_BINARY_DIR}/NOTICES"
    -DNAME=${PROJECT_NAME}-${PROJECT_VERSION}-web -DEPOCH=${CPACK_HASLO_EPOCH} -DOUT=${CMAKE_CURRENT_BINARY_DIR}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/wasm/zip.cmake
  DEPENDS haslo-web ${page} ${CMAKE_CURRENT_BINARY_DIR}/NOTICES wasm/zip.cmake LICENSE
  VERBATIM)
add_custom_target(web ALL DEPENDS ${web_zip})
