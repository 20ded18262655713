# The Debian package, made by CPack. haslo is linked dynamically here, so that
# security updates of the C and C++ runtimes reach it; dpkg-shlibdeps finds
# what it depends on. Beside the binary and its manual page it carries what
# every Debian package does: the licence as its copyright file and a
# changelog, both under /usr/share/doc/haslo, with a README written for
# someone who installed the package.

set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})
install(FILES LICENSE DESTINATION ${doc} RENAME copyright)
haslo_install_gzipped(package/changelog.in changelog ${doc})
haslo_install_gzipped(package/README.deb.md.in README.md ${doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# CPack puts the summary before this, as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "haslo starts from an empty text and applies the first 2000 instructions of
its instruction file, each a command word and an argument word: DOPISZ
appends the word, ZMIEN replaces the last character by it (on an empty
text, appends it), USUN removes the last character, and PRZESUN moves the
first occurrence of the word's first character on to the next character
code. It then prints the final text's
length and the text itself. The text is bytes, so any file replays.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The architecture haslo is built for, which may not be this machine's, by
# Debian's name for it, as the list of platforms gives it.
include(${PROJECT_SOURCE_DIR}/package/platforms.cmake)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${HASLO_PLATFORM_${HASLO_PLATFORM}_ARCH}")
if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE MATCHES "^[a-z0-9]+$")
  message(FATAL_ERROR "package/platforms gives no Debian architecture for ${HASLO_PLATFORM}.")
endif()
# The project has no address to write to, and the field says so: .invalid
# is the domain that, by RFC 2606, never resolves.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "haslo developers (no address) <none@haslo.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
