# Cross-builds haslo for 64-bit IBM Z (s390x) Linux, big-endian, with
# Debian's g++-s390x-linux-gnu. The tests run what it makes on qemu-user.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
haslo_need(s390x-linux-gnu-g++ g++-s390x-linux-gnu "the compiler for IBM Z")
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(HASLO_EMULATOR_NEEDS qemu-s390x qemu-user)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x)
