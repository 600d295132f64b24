# Cross build for aarch64 Linux with Debian's cross compiler; programs and tests run under
# qemu-aarch64 (binfmt_misc is not mounted here, so the emulator is named, never implied).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Android reserves register x18 on arm64 (the NDK's compiler never uses it): the proxy keeps
# the same rule, so that the game's code is compiled as a device build compiles it.
set(CMAKE_C_FLAGS_INIT -ffixed-x18)
set(CMAKE_CXX_FLAGS_INIT -ffixed-x18)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
