# dos-com-flags.cmake: loaded by CMake after its own compiler defaults, so that VORSANDE.COM
# is built with the toolchain's flags alone whatever build type is named: a build type's
# -O3 or -O0 -g would otherwise come after the toolchain's -Os and win.
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    set(CMAKE_CXX_FLAGS_${config}_INIT "")
    set(CMAKE_ASM_FLAGS_${config}_INIT "")
endforeach()
