# Builds haslo for 32-bit x86 Linux with Debian's g++-i686-linux-gnu, for
# Debian's i386 baseline (i686). An x86-64 kernel runs it as it is, so its
# tests run it with no emulator.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
haslo_need(i686-linux-gnu-g++ g++-i686-linux-gnu "the compiler for 32-bit x86")
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
