# Cross-builds haslo for 32-bit ARM Linux with Debian's g++-arm-linux-gnueabihf,
# for Debian's armhf baseline: ARMv7 with hard float (VFPv3-D16) and Thumb-2,
# which the Raspberry Pi 2 and later run; the ARMv6 of the Pi Zero and Pi 1
# is not served. The tests run what it makes on qemu-user, as a Cortex-A7,
# so that an instruction past ARMv7 fails there.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
haslo_need(arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf "the compiler for 32-bit ARM")
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a+fp -mfpu=vfpv3-d16 -mfloat-abi=hard -mthumb")
set(HASLO_EMULATOR_NEEDS qemu-arm qemu-user)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu cortex-a7)
