# cross-linux.cmake: builds for another Debian architecture with Debian's cross compilers,
# and runs what the build runs (its tests, and their discovery) under qemu-user.
#   cmake -S . -B build-cross/s390x --toolchain cmake/cross-linux.cmake \
#         -DVORSANDE_CROSS_TRIPLET=s390x-linux-gnu
if(NOT VORSANDE_CROSS_TRIPLET)
    message(FATAL_ERROR "Set VORSANDE_CROSS_TRIPLET, such as s390x-linux-gnu")
endif()
# try_compile reads this file again in a project of its own: it needs the triplet as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORSANDE_CROSS_TRIPLET)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${VORSANDE_CROSS_TRIPLET}")
set(CMAKE_C_COMPILER ${VORSANDE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VORSANDE_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${VORSANDE_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs stay dynamically linked, as a package for that architecture has them; qemu
# (qemu-s390x, qemu-aarch64, qemu-arm) takes their loader and libraries from the cross root.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${VORSANDE_CROSS_TRIPLET})
