# dos-com.cmake: builds VORSANDE.COM, a real-mode DOS program, with the host's own g++.
#   cmake -S . -B build-dos --toolchain cmake/dos-com.cmake && cmake --build build-dos
set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/dos-com-flags.cmake)

# 32-bit code with operand-size prefixes runs in real mode on a 386 or later; without
# -march=i386 gcc would use cmov, which a 386 lacks.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-pie -fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics -Os \
-nostdinc++ -isystem ${CMAKE_CURRENT_LIST_DIR}/dos-include")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-m16 -nostdlib -static -no-pie -Wl,--build-id=none -Wl,--no-warn-rwx-segments")

# For size: a section for each function and variable, so that the linker drops those that
# nothing uses; no frame pointer; a stack kept aligned to 4 bytes, not 16.
#
# -mregparm=3 changes the calling convention of the whole program: the first three integer
# arguments go in EAX, EDX and ECX instead of on the stack. Every file of VORSANDE.COM must
# be built with it, the memory functions of dos_memory_functions.cpp included (gcc's own calls to
# memcpy and memmove pass their arguments in registers too), and no assembly may call into
# C++ with arguments: dos_start calls dos_main, which takes none.
string(APPEND CMAKE_CXX_FLAGS_INIT " -ffunction-sections -fdata-sections -fomit-frame-pointer \
-mpreferred-stack-boundary=2 -mregparm=3")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--gc-sections")
