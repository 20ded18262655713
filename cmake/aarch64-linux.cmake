# Cross-builds haslo for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
# The tests run what it makes on qemu-user.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
haslo_need(aarch64-linux-gnu-g++ g++-aarch64-linux-gnu "the compiler for 64-bit ARM")
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(HASLO_EMULATOR_NEEDS qemu-aarch64 qemu-user)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
