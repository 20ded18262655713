# The release archive, made by CPack: haslo-VERSION-PLATFORM.tar.gz, or .zip
# for Windows, holding one directory of the same name. For Linux that holds
# the tree `cmake --install` makes, to be unpacked into a prefix such as
# /usr/local; for Windows, haslo.exe with its papers beside it, whose lines
# end as Windows' do.

if(WIN32)
  set(text_filter ${HASLO_CRLF})
else()
  set(text_filter)
endif()

# The archive's README is for someone who holds only the archive: what is
# in it, how to install and run it, and where its source is. On Linux,
# someone who built haslo and installed it with cmake --install gets a
# README of their own instead: the archive's is of a component that only
# the archive takes.
set(source_archive ${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz)
if(WIN32)
  haslo_install_filtered(package/README.windows.md.in README.archive.md README.md ${CMAKE_INSTALL_DOCDIR} ${text_filter} cat)
elseif(NOT EMSCRIPTEN)
  configure_file(package/README.linux.md.in README.archive.md @ONLY)
  configure_file(package/README.installed.md.in README.installed.md @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.archive.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
    RENAME README.md COMPONENT archive EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.installed.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
    RENAME README.md COMPONENT installed)
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/;${CMAKE_BINARY_DIR};${PROJECT_NAME};archive;/")
endif()
if(NOT EMSCRIPTEN)
  haslo_install_filtered(LICENSE LICENSE.source LICENSE ${CMAKE_INSTALL_DOCDIR} ${text_filter} cat)
endif()

# The notices of what a statically linked haslo holds: the linker's map says
# what that is (package/notices.cmake). A haslo linked dynamically holds
# none of it: its libraries are the system's, with their own papers.
if(HASLO_STATIC OR EMSCRIPTEN)
  if(EMSCRIPTEN)
    set(notices_from -DPACKAGES=emscripten)
  else()
    target_link_options(haslo PRIVATE -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/haslo.map)
    set(notices_from -DMAP=${CMAKE_CURRENT_BINARY_DIR}/haslo.map)
  endif()
  add_custom_command(OUTPUT NOTICES.source
    COMMAND ${CMAKE_COMMAND} ${notices_from} -DOUT=NOTICES.source
      "-DNAME=${PROJECT_NAME} ${PROJECT_VERSION} for ${HASLO_PLATFORM}" -DSOURCE_ARCHIVE=${source_archive}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/package/notices.cmake
    DEPENDS haslo ${CMAKE_CURRENT_SOURCE_DIR}/package/notices.cmake
    VERBATIM)
  add_custom_command(OUTPUT NOTICES
    COMMAND ${text_filter} cat < NOTICES.source > NOTICES
    DEPENDS NOTICES.source
    VERBATIM)
  add_custom_target(notices ALL DEPENDS NOTICES)
  if(NOT EMSCRIPTEN)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/NOTICES DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()

# WebAssembly's artefacts are the npm package and the page (npm/, web/), which
# take NOTICES from here.
if(EMSCRIPTEN)
  return()
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${HASLO_PLATFORM})
# haslo.exe comes stripped from the linker (see CMakeLists.txt), and strip
# cannot read WebAssembly's haslo.js.
if(NOT WIN32 AND NOT EMSCRIPTEN)
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
