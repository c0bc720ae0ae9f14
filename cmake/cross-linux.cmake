# cross-linux.cmake: builds for another Debian architecture with Debian's cross compilers,
# and runs what the build runs (its tests, and their discovery) under qemu-user.
#   cmake -S . -B build-cross/s390x --toolchain cmake/cross-linux.cmake \
#         -DVORSANDE_CROSS_TRIPLET=s390x-linux-gnu
# Any GNU triplet of Debian's will do (i686-linux-gnu, powerpc-linux-gnu, ...);
# dpkg-architecture -a ARCH -qDEB_HOST_GNU_TYPE gives an architecture's.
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

# qemu-user names most processors as the triplet does, but not all: i686 is qemu-i386, and
# powerpc, powerpc64 and powerpc64le are qemu-ppc, qemu-ppc64 and qemu-ppc64le.
set(qemu_processor ${CMAKE_SYSTEM_PROCESSOR})
if(qemu_processor MATCHES "^i[3-6]86$")
    set(qemu_processor i386)
elseif(qemu_processor MATCHES "^powerpc")
    string(REGEX REPLACE "^powerpc" "ppc" qemu_processor ${qemu_processor})
endif()

# The programs stay dynamically linked, as a package for that architecture has them; qemu
# takes their loader and libraries from the cross root. The emulator is kept in the cache
# too, for tests/cross/run_cross_tests.sh, which runs the program itself.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu_processor} -L /usr/${VORSANDE_CROSS_TRIPLET})
set(VORSANDE_CROSS_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}" CACHE INTERNAL
    "The command that runs a program of the cross build")
