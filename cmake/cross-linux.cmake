# cross-linux.cmake: builds for another Debian architecture with Debian's cross compilers,
# and runs what the build runs (its tests, and their discovery) under qemu-user.
#   cmake -S . -B build-cross/s390x --toolchain cmake/cross-linux.cmake \
#         -DVORSANDE_CROSS_TRIPLET=s390x-linux-gnu
# Any GNU triplet of Debian's will do (i686-linux-gnu, mips64el-linux-gnuabin32, ...), or a
# Debian architecture's name (-DVORSANDE_CROSS_ARCHITECTURE=armhf), which dpkg-architecture
# turns into its triplet. A CMAKE_CROSSCOMPILING_EMULATOR given here is used instead of qemu.
if(NOT VORSANDE_CROSS_TRIPLET AND VORSANDE_CROSS_ARCHITECTURE)
    execute_process(COMMAND dpkg-architecture -a ${VORSANDE_CROSS_ARCHITECTURE}
                            -qDEB_HOST_GNU_TYPE
                    OUTPUT_VARIABLE VORSANDE_CROSS_TRIPLET OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
endif()
if(NOT VORSANDE_CROSS_TRIPLET)
    message(FATAL_ERROR "Set VORSANDE_CROSS_TRIPLET, such as s390x-linux-gnu, or "
                        "VORSANDE_CROSS_ARCHITECTURE, the name of a Debian architecture")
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

include(${CMAKE_CURRENT_LIST_DIR}/qemu-name.cmake)

# The programs stay dynamically linked, as a package for that architecture has them; qemu
# takes their loader and libraries from the cross root.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    qemu_name(${VORSANDE_CROSS_TRIPLET} qemu_processor)
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu_processor} -L /usr/${VORSANDE_CROSS_TRIPLET})
endif()
