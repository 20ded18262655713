# haslo_need(PROGRAM PACKAGE WHAT [VARIABLE]): finds PROGRAM on PATH, where
# the build and its tests will look for it, and sets VARIABLE, if given, to
# its path; or stops configuring at once with a message that names the
# Debian package that brings it, so that a missing compiler or emulator is
# told here and not as a failure of every test. WHAT says what the build
# needs it for.
#
# A toolchain file names its emulator's program and package in
# HASLO_EMULATOR_NEEDS; only a build with tests asks for it (CMakeLists.txt),
# since toolchain files are read again in CMake's compiler checks, where
# nothing says whether tests are built.
function(haslo_need program package what)
  find_program(found ${program} NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
  if(NOT found)
    message(FATAL_ERROR "This build needs ${program}, ${what}, and it was not found "
      "on PATH. On Debian, it comes with:\n  apt install ${package}\n")
  endif()
  if(ARGC GREATER 3)
    set(${ARGV3} ${found} PARENT_SCOPE)
  endif()
endfunction()

