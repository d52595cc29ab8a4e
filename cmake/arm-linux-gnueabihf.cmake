# Cross build for the base station's 32-bit ARM CPU with Debian's arm-linux-gnueabihf compiler.
# SQLite and GoogleTest are the armhf system packages (multiarch, /usr/lib/arm-linux-gnueabihf);
# test programs run under qemu-arm as CMake's cross-compiling emulator.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
# Libraries and CMake packages are looked up in the armhf multiarch folders (lib/arm-linux-gnueabihf).
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

find_program(DECTLIA_CROSS_CC arm-linux-gnueabihf-gcc)
find_program(DECTLIA_CROSS_CXX arm-linux-gnueabihf-g++)
if(NOT DECTLIA_CROSS_CC OR NOT DECTLIA_CROSS_CXX)
  message(FATAL_ERROR "arm-linux-gnueabihf-g++ not found: install g++-arm-linux-gnueabihf (or run .ci/deps)")
endif()
set(CMAKE_C_COMPILER ${DECTLIA_CROSS_CC})
set(CMAKE_CXX_COMPILER ${DECTLIA_CROSS_CXX})

find_program(DECTLIA_QEMU_ARM qemu-arm)
if(NOT DECTLIA_QEMU_ARM)
  message(FATAL_ERROR "qemu-arm not found: install qemu-user (or run .ci/deps)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${DECTLIA_QEMU_ARM})
