# qemu-name.cmake: qemu_name(TRIPLET RESULT), the name of qemu-user's emulator for a GNU
# triplet, for the cross toolchain (cross-linux.cmake) and for a cross build that is given no
# emulator (posix-program.cmake). Most are the triplet's first word; qemu names the others
# after the instruction set, and takes a MIPS R6 program with the emulator of its word size
# and byte order, which picks an R6 processor for it. x32 has no
# emulator of its own: its programs are x86-64 code.
function(qemu_name triplet result)
    string(REGEX REPLACE "-.*" "" processor "${triplet}")
    string(REGEX REPLACE ".*-" "" abi "${triplet}")
    if(processor MATCHES "^i[3-6]86$")
        set(processor i386)
    elseif(processor MATCHES "^powerpc")
        string(REGEX REPLACE "^powerpc" "ppc" processor ${processor})
    elseif(processor MATCHES "^mipsisa(32|64)r6(el)?$")
        string(REGEX REPLACE "^mipsisa(32|64)r6" "mips\\1" processor ${processor})
        string(REPLACE "mips32" "mips" processor ${processor})
    endif()
    if(processor MATCHES "^mips64(el)?$" AND abi MATCHES "n32$")
        string(REPLACE "mips64" "mipsn32" processor ${processor})
    endif()
    set(${result} ${processor} PARENT_SCOPE)
endfunction()
