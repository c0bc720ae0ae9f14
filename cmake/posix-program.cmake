# posix-program.cmake: the targets of a Linux or other POSIX build: the program, its manual
# page, what it installs, its Debian package, and the tests.
# Left empty, the default follows the install prefix, also when the prefix is changed
# in a build tree configured before.
set(VORSANDE_DEFAULT_QUOTES_FILE ""
    CACHE STRING "The quotes file read when no argument is given (empty: the bundled one)")
if(NOT VORSANDE_DEFAULT_QUOTES_FILE)
    set(VORSANDE_DEFAULT_QUOTES_FILE "${CMAKE_INSTALL_FULL_DATADIR}/vorsande/quotes.kvt")
endif()
option(VORSANDE_TESTS "Build the tests" ON)
option(VORSANDE_FUZZER "Build the libFuzzer target (needs clang)" OFF)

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

add_executable(vorsande ${core_sources} src/host_posix.cpp)
target_compile_definitions(vorsande PRIVATE
    DEFAULT_QUOTES_FILE="${VORSANDE_DEFAULT_QUOTES_FILE}")
# The program uses nothing of the C++ runtime, so it need not load it. Where the compiler
# does not ask for that already (clang, many distributions' gcc), --as-needed does; Apple's
# linker has no such option.
target_compile_options(vorsande PRIVATE -fno-exceptions -fno-rtti)
include(CheckLinkerFlag)
check_linker_flag(CXX LINKER:--as-needed VORSANDE_LINKER_AS_NEEDED)
if(VORSANDE_LINKER_AS_NEEDED)
    target_link_options(vorsande PRIVATE LINKER:--as-needed)
endif()
# Debian's usual hardening: checked C library calls where a buffer's size is known (this
# needs optimisation), a stack guard in functions that hold arrays, relocations made
# read-only before main, and a position-independent executable. The flags are those of
# Linux's ELF linker and C library.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(CheckPIESupported)
    check_pie_supported()
    set_target_properties(vorsande PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(vorsande PRIVATE -fstack-protector-strong
        "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    target_link_options(vorsande PRIVATE -Wl,-z,relro,-z,now)
endif()

# The manual page names the default quotes file as built. It is installed compressed, as
# is the changelog, without a time stamp so that the same sources make the same package.
# gzip writes to standard output, the one form that every gzip has (OpenBSD's and NetBSD's
# lack -k).
configure_file(man/vorsande.6.in vorsande.6 @ONLY)
configure_file(packaging/changelog changelog COPYONLY)
add_custom_command(OUTPUT vorsande.6.gz changelog.gz
                   COMMAND gzip -9 -n -c vorsande.6 > vorsande.6.gz
                   COMMAND gzip -9 -n -c changelog > changelog.gz
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/vorsande.6
                           ${CMAKE_CURRENT_BINARY_DIR}/changelog)
add_custom_target(compressed_documents ALL DEPENDS vorsande.6.gz changelog.gz)

# A Debian-style layout (a game in PREFIX/games, its data in PREFIX/share/games) is the
# package preset's choice of CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR.
install(TARGETS vorsande RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES quotes/quotes.kvt DESTINATION ${CMAKE_INSTALL_DATADIR}/vorsande)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vorsande.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack makes the Debian package from the package preset's layout, which lintian accepts: a
# game in /usr/games. Any other layout would break Debian's rules (a program under
# /usr/local, or a game in /usr/bin), so there cpack says where the package is made instead.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND CMAKE_INSTALL_BINDIR STREQUAL "games"
   AND CMAKE_INSTALL_DATADIR STREQUAL "share/games")
    set(CPACK_PACKAGE_NAME vorsande)
    set(CPACK_PACKAGE_VENDOR "vorsande developers")
    set(CPACK_PACKAGE_CONTACT "vorsande developers <noreply@vorsande.invalid>")
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print a quotation chosen at random from a quotes file")
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "vorsande prints one quotation, chosen at random, from a text file of
quotations separated by lines that begin with a tilde. It reads DOS and
Unix text files alike, runs in the same small memory whatever the size
of the file, and comes with a file of quotations from works in the
public domain. It is free software under the ISC licence.")
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
    include(${PROJECT_SOURCE_DIR}/packaging/package-time.cmake)
    include(CPack)
else()
    file(WRITE ${PROJECT_BINARY_DIR}/CPackConfig.cmake
         "message(FATAL_ERROR \"The Debian package is made only in the package preset's \"\n"
         "    \"layout, a game in /usr/games: cmake --preset package && \"\n"
         "    \"cmake --build --preset package && cpack --preset package\")\n")
endif()

if(VORSANDE_TESTS)
    enable_testing()
    add_subdirectory(tests)
endif()
if(VORSANDE_FUZZER)
    add_subdirectory(tests/fuzz)
endif()
