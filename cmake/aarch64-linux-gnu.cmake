# Cross build for the device's architecture with Debian's aarch64 cross compiler
# (g++-aarch64-linux-gnu). Test programs run under user-mode emulation (qemu-user),
# with the target's C library and loader from the cross sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CAM_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${CAM_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CAM_TARGET_TRIPLE}-g++)
set(CAM_TARGET_SYSROOT /usr/${CAM_TARGET_TRIPLE})

# Libraries and headers of the target only; programs (python3, qemu) of the build machine.
set(CMAKE_FIND_ROOT_PATH ${CAM_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator starts the target's loader, which then loads the program and finds the
# target's libraries in the sysroot. (qemu's -L would do the same, but it also makes the
# program look up every path in the sysroot first, so "/" of the emulated program is not
# the machine's: the tests' mount sandbox would mirror the wrong tree.)
find_program(CAM_QEMU_AARCH64 qemu-aarch64)
if(CAM_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CAM_QEMU_AARCH64} ${CAM_TARGET_SYSROOT}/lib/ld-linux-aarch64.so.1 --library-path ${CAM_TARGET_SYSROOT}/lib)
endif()
