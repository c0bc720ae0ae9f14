# posix-program.cmake: the targets of a Linux or other POSIX build: the program, its manual
# page, what it installs, and the tests. debian/rules makes the Debian package from it.
# Left empty, the default follows the install prefix, also when the prefix is changed
# in a build tree configured before.
set(VORSANDE_DEFAULT_QUOTES_FILE ""
    CACHE STRING "The quotes file read when no argument is given (empty: the bundled one)")
if(NOT VORSANDE_DEFAULT_QUOTES_FILE)
    set(VORSANDE_DEFAULT_QUOTES_FILE "${CMAKE_INSTALL_FULL_DATADIR}/vorsande/quotes.kvt")
endif()
option(VORSANDE_TESTS "Build the tests" ON)
option(VORSANDE_FUZZER "Build the libFuzzer target (needs clang)" OFF)

# A cross build that names no emulator, as Debian's does, runs its tests under qemu-user's
# emulator for the processor, with the loader and libraries of the cross compiler's root,
# where that emulator is installed; where it is not, no program of the build can run, and the
# tests are left out.
if(VORSANDE_TESTS AND CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE cross_triplet
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    include(cmake/qemu-name.cmake)
    qemu_name("${cross_triplet}" qemu_processor)
    find_program(VORSANDE_QEMU qemu-${qemu_processor})
    if(VORSANDE_QEMU AND IS_DIRECTORY /usr/${cross_triplet})
        set(CMAKE_CROSSCOMPILING_EMULATOR ${VORSANDE_QEMU} -L /usr/${cross_triplet})
    elseif(VORSANDE_QEMU)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${VORSANDE_QEMU})
    else()
        message(STATUS "The tests are left out: no qemu-${qemu_processor} runs the programs "
                       "of ${cross_triplet} here")
        set(VORSANDE_TESTS OFF)
    endif()
endif()

# Without being asked, a 32-bit system's C library may give 32-bit file offsets, and glibc
# 32-bit time: a quotes file of 2 GiB or more does not open, and from 2038 the clock cannot be
# read. Asked, glibc gives 64 bits of both (of time since 2.34), and the other libraries that
# know _FILE_OFFSET_BITS give 64-bit offsets; the rest ignore it. host_posix.cpp checks that
# they did. Every target of the build sees the same types (and GoogleTest too, where the
# build compiles it from its sources).
add_compile_definitions(_FILE_OFFSET_BITS=64)
include(CheckCXXSymbolExists)
check_cxx_symbol_exists(__GLIBC__ stdlib.h VORSANDE_GLIBC)
if(VORSANDE_GLIBC)
    add_compile_definitions(_TIME_BITS=64)
endif()

# Every program of a Linux build is position-independent, the tests' too. Debian's compiler
# makes them so unasked; asked on every line of the build, it shows in the log for blhc.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

add_executable(vorsande ${core_sources} src/hosts/host_posix.cpp)
target_compile_definitions(vorsande PRIVATE
    DEFAULT_QUOTES_FILE="${VORSANDE_DEFAULT_QUOTES_FILE}")
# The program uses nothing of the C++ runtime, so it need not load it. Where the compiler
# does not ask for that already (clang, many distributions' gcc), --as-needed does; Apple's
# linker has no such option.
target_compile_options(vorsande PRIVATE -fno-exceptions -fno-rtti)
include(CheckLinkerFlag)
set(CMAKE_REQUIRED_QUIET ON)
check_linker_flag(CXX LINKER:--as-needed VORSANDE_LINKER_AS_NEEDED)
unset(CMAKE_REQUIRED_QUIET)
if(VORSANDE_LINKER_AS_NEEDED)
    target_link_options(vorsande PRIVATE LINKER:--as-needed)
    message(STATUS "--as-needed: added")
else()
    message(STATUS "--as-needed: left out, since the linker does not take it")
endif()
# Debian's hardening, for a Linux build: checked C library calls where a buffer's size is
# known, a stack guard in functions that hold arrays, probes that keep the stack from jumping
# its guard page, checked branch targets (x86), relocations made read-only before main, and a
# position-independent executable. Each flag is asked of the compiler or the linker first,
# with warnings as errors, and left out where it is not had: gcc only warns that alpha and
# hppa have no stack protector, which fails a build that treats warnings as errors. The flags
# given (a distribution's CXXFLAGS, with its CPPFLAGS, and LDFLAGS) come first on the command
# line, and a later flag of ours would override them, so none is added where they name it:
# _FORTIFY_SOURCE in particular is never lowered. The probes are quiet, and each says in its
# own line whether its flag was added: a flag that a compiler lacks is an answer, not a
# failure of the build, though CMake's own line for it would say "Failed".
include(CheckCXXCompilerFlag)

# The compiler's FLAG, unless the flags given match GIVEN (the flag in any of its forms).
function(add_compiler_flag target flag given)
    if(CMAKE_CXX_FLAGS MATCHES "${given}")
        return()
    endif()
    string(MAKE_C_IDENTIFIER ${flag} name)
    string(TOUPPER ${name} name)
    set(CMAKE_REQUIRED_FLAGS -Werror)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_compiler_flag(${flag} VORSANDE${name})
    if(VORSANDE${name})
        target_compile_options(${target} PRIVATE ${flag})
        message(STATUS "${flag}: added")
    else()
        message(STATUS "${flag}: left out, since the compiler does not take it")
    endif()
endfunction()

# The linker's -z KEYWORD, unless the linker flags given match GIVEN (the keyword or its
# opposite).
function(add_linker_keyword target keyword given)
    if(CMAKE_EXE_LINKER_FLAGS MATCHES "-z[, ]*(${given})")
        return()
    endif()
    string(TOUPPER ${keyword} name)
    set(CMAKE_REQUIRED_QUIET ON)
    check_linker_flag(CXX "LINKER:--fatal-warnings;LINKER:-z,${keyword}" VORSANDE_LINKER_${name})
    if(VORSANDE_LINKER_${name})
        target_link_options(${target} PRIVATE LINKER:-z,${keyword})
        message(STATUS "-z ${keyword}: added")
    else()
        message(STATUS "-z ${keyword}: left out, since the linker does not take it")
    endif()
endfunction()

# _FORTIFY_SOURCE=2, where neither the flags given (-D or -U) nor the compiler itself, as
# Ubuntu's gcc does when it optimises, defines it, and where the C library then checks calls:
# glibc does only when the build type's flags optimise. One probe, which compiles whatever it
# finds, answers all three in a string of its object (cmake/fortify-probe.cpp), so that no
# probe reports a failure that is only an answer. Asked again at each configuration, since the
# flags may have changed.
function(add_fortify_source target)
    if(CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
        return()
    endif()
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
    set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
    set(probe ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/fortify-probe.a)
    file(REMOVE ${probe})
    try_compile(compiled ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/fortify-probe
                SOURCES ${PROJECT_SOURCE_DIR}/cmake/fortify-probe.cpp COPY_FILE ${probe})
    set(answer "")
    if(compiled)
        file(STRINGS ${probe} answer REGEX "^fortify_answer=" LIMIT_COUNT 1)
    endif()
    if(answer STREQUAL "fortify_answer=checked")
        target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
        message(STATUS "_FORTIFY_SOURCE=2: added")
    elseif(answer STREQUAL "fortify_answer=defined")
        message(STATUS "_FORTIFY_SOURCE: defined by the compiler")
    elseif(answer STREQUAL "fortify_answer=unoptimised")
        message(STATUS "_FORTIFY_SOURCE: left out, since the build type's flags do not optimise")
    elseif(answer STREQUAL "fortify_answer=unchecked")
        message(STATUS "_FORTIFY_SOURCE: left out, since the C library checks no calls with it")
    else()
        message(WARNING "_FORTIFY_SOURCE: left out, since its probe did not compile")
    endif()
endfunction()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_compiler_flag(vorsande -fstack-protector-strong "-f(no-)?stack-protector")
    add_compiler_flag(vorsande -fstack-clash-protection "-f(no-)?stack-clash-protection")
    add_compiler_flag(vorsande -fcf-protection "-fcf-protection")
    add_linker_keyword(vorsande relro "(no)?relro")
    add_linker_keyword(vorsande now "now|lazy")
    add_fortify_source(vorsande)
endif()

# The manual page names the default quotes file as built. It is installed compressed, as
# is NEWS, without a time stamp so that the same sources make the same package. gzip writes
# to standard output, the one form that every gzip has (OpenBSD's and NetBSD's lack -k).
configure_file(man/vorsande.6.in vorsande.6 @ONLY)
add_custom_command(OUTPUT vorsande.6.gz NEWS.gz
                   COMMAND gzip -9 -n -c vorsande.6 > vorsande.6.gz
                   COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/NEWS > NEWS.gz
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/vorsande.6 ${PROJECT_SOURCE_DIR}/NEWS)
add_custom_target(compressed_documents ALL DEPENDS vorsande.6.gz NEWS.gz)

# Installed directories are 0755 whatever the umask of the one who installs, as the files are
# 0644 and 0755: made so before any file is installed (see install-directories.cmake). A
# Debian-style layout (a game in PREFIX/games, its data in PREFIX/share/games) is
# debian/rules' choice of CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR.
if(NOT DEFINED CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS)
    set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
set(install_directories ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/vorsande
                        ${CMAKE_INSTALL_MANDIR}/man6 ${CMAKE_INSTALL_DOCDIR})
install(CODE "set(vorsande_directories \"${install_directories}\")")
install(SCRIPT cmake/install-directories.cmake)
install(TARGETS vorsande RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES quotes/quotes.kvt DESTINATION ${CMAKE_INSTALL_DATADIR}/vorsande)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vorsande.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES debian/copyright AUTHORS ${CMAKE_CURRENT_BINARY_DIR}/NEWS.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# cmake --install writes the list of what it installed into this file, in place. Made here,
# by the one who builds, it stays theirs when root installs from their build, so that their
# own later install from it can write it again.
if(NOT EXISTS ${CMAKE_BINARY_DIR}/install_manifest.txt)
    file(TOUCH ${CMAKE_BINARY_DIR}/install_manifest.txt)
endif()

if(VORSANDE_TESTS)
    enable_testing()
    add_subdirectory(tests)
endif()
if(VORSANDE_FUZZER)
    add_subdirectory(tests/fuzz)
endif()
