# The release archive, made by CPack: haslo-VERSION-PLATFORM.tar.gz, or .zip
# for Windows, holding one directory of the same name. For Linux that holds
# the tree `cmake --install` makes, to be unpacked into a prefix such as
# /usr/local; for Windows, haslo.exe with its papers beside it.

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${HASLO_PLATFORM})
# haslo.exe comes stripped from the linker (see CMakeLists.txt).
if(NOT WIN32)
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
