# Cross-builds haslo for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
# The tests run what it makes on qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
