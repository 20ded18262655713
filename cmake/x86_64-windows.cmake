# Cross-builds haslo for 64-bit Windows with Debian's g++-mingw-w64-x86-64.
# The tests run what it makes under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
haslo_need(x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64 "the compiler for 64-bit Windows")
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(HASLO_EMULATOR_NEEDS wine "wine wine64")

# Wine maps the data it shares with its server at a fixed address, which a
# randomised heap now and then takes first; Wine then dies before haslo
# starts, saying nothing under WINEDEBUG=-all (a few starts in 10000, seen
# here). Without randomisation the heap lies well below it. Where that
# cannot be switched off, as under Docker's default seccomp profile, Wine
# runs as it is.
execute_process(COMMAND setarch -R true RESULT_VARIABLE unrandomised OUTPUT_QUIET ERROR_QUIET)
if(unrandomised EQUAL 0)
  set(CMAKE_CROSSCOMPILING_EMULATOR setarch -R wine)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
