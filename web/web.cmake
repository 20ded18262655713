# The web page, haslo-VERSION.html: one file holding the page, its worker and
# haslo-web, haslo for a Web Worker, with LICENSE and NOTICES (web/pack.mjs).
# It comes out the same wherever it is made, since nothing in it is dated.
# haslo-capped.html, the same page with haslo's memory capped at 32 MiB, is
# for the page's tests of running out of memory, and is not released.

add_executable(haslo-web main.cpp)
add_executable(haslo-web-capped main.cpp)
haslo_wasm(haslo-web worker 4GB)
haslo_wasm(haslo-web-capped worker 32MB)

set(page_sources index.html page.js worker.js style.css pack.mjs)
list(TRANSFORM page_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/web/)
# Makes NAME.html, the page carrying haslo as TARGET.
function(haslo_page name target)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.html)
  add_custom_command(OUTPUT ${page}
    COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/web/pack.mjs ${page} $<TARGET_FILE:${target}>
      $<TARGET_FILE_DIR:${target}>/${target}.wasm ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
      ${CMAKE_CURRENT_BINARY_DIR}/NOTICES ${PROJECT_VERSION}
    DEPENDS ${target} ${page_sources} ${CMAKE_CURRENT_BINARY_DIR}/NOTICES LICENSE
    VERBATIM)
  add_custom_target(${name}-page ALL DEPENDS ${page})
endfunction()
haslo_page(${PROJECT_NAME}-${PROJECT_VERSION} haslo-web)
haslo_page(haslo-capped haslo-web-capped)
