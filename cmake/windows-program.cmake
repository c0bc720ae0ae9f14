# windows-program.cmake: the target of the Windows build, vorsande.exe, and its ZIP package.
enable_language(RC)

# The version resource, which the program's Properties show: its version and description are
# the project's, its copyright line the licence's.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE windows_copyright REGEX "^Copyright " LIMIT_COUNT 1)
string(APPEND windows_copyright ", under the ISC licence")
configure_file(cmake/windows-version.rc.in windows-version.rc @ONLY)

add_executable(vorsande ${core_sources} src/hosts/host_windows.cpp src/hosts/windows_console.cpp
                        ${CMAKE_CURRENT_BINARY_DIR}/windows-version.rc)
target_compile_definitions(vorsande PRIVATE UNICODE _UNICODE)
target_compile_options(vorsande PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
# The program starts at windows_start, without the C runtime's start-up code, and is linked
# statically: it needs no DLL but the system's own (kernel32, shell32 for the command line,
# msvcrt for the memory functions). Its header carries no link time, so that the same sources
# make the same bytes. The linker takes the entry point by its symbol, which on 32-bit x86
# has the underscore of its C functions' names; its map (vorsande.map) tells where each
# symbol went, so that CI checks that the program starts at windows_start.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(windows_entry _windows_start)
    set(windows_architecture x86)
else()
    set(windows_entry windows_start)
    set(windows_architecture x64)
endif()
target_link_options(vorsande PRIVATE -static -nostartfiles -Wl,-e,${windows_entry} -s
                                     -Wl,--no-insert-timestamp
                                     -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/vorsande.map)
target_link_libraries(vorsande PRIVATE shell32)

# The host's guard against a quotes file that changes under the run, which the Wine suite
# tries (tests/windows/run_windows_tests.sh): the host as vorsande.exe has it, its start
# included, with a test in the place of the run.
add_executable(host_windows_test src/hosts/host_windows.cpp src/hosts/windows_console.cpp
                                 tests/windows/host_windows_test.cpp)
target_compile_definitions(host_windows_test PRIVATE UNICODE _UNICODE)
target_compile_options(host_windows_test PRIVATE -fno-exceptions -fno-rtti)
target_link_options(host_windows_test PRIVATE -static -nostartfiles -Wl,-e,${windows_entry})
target_link_libraries(host_windows_test PRIVATE shell32)

# The package: the program, the bundled quotes file under the default name, the user's guide,
# the manual and the licence, as text files with Windows line ends, all at the top of the ZIP,
# so that unpacking it into a folder puts vorsande.exe and its QUOTES.KVT in that folder.
set(CPACK_PACKAGE_FILE_NAME vorsande-${PROJECT_VERSION}-windows-${windows_architecture})
math(EXPR windows_word_size "${CMAKE_SIZEOF_VOID_P} * 8")

# Writes TEXT, whatever its line ends, as the package's file NAME with CR LF.
function(add_windows_text name text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/package/${name} "${text}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/${name} DESTINATION .)
endfunction()

# Reads SOURCE, a file of the sources, into VARIABLE; the build is configured again when it
# changes.
function(read_source source variable)
    file(READ ${PROJECT_SOURCE_DIR}/${source} text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

install(TARGETS vorsande RUNTIME DESTINATION .)
read_source(quotes/quotes.kvt quotes)
add_windows_text(QUOTES.KVT "${quotes}")
read_source(docs/windows-readme.txt.in guide)
string(CONFIGURE "${guide}" guide @ONLY)
add_windows_text(README.TXT "${guide}")
read_source(LICENSE licence)
add_windows_text(LICENSE.TXT "${licence}")

# The manual, as the manual page renders in plain ASCII (mandoc's -T ascii, whose bold and
# underline, made of backspaces, are taken out). Its FILES section leaves out the default of
# a POSIX build, which this build has none of.
find_program(MANDOC mandoc)
if(NOT MANDOC)
    message(FATAL_ERROR "The Windows build renders the manual with mandoc: apt-get install mandoc")
endif()
configure_file(man/vorsande.6.in vorsande.6 @ONLY)
execute_process(COMMAND ${MANDOC} -T ascii ${CMAKE_CURRENT_BINARY_DIR}/vorsande.6
                OUTPUT_VARIABLE manual RESULT_VARIABLE rendered)
if(NOT rendered EQUAL 0)
    message(FATAL_ERROR "mandoc could not render man/vorsande.6.in")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" manual "${manual}")
add_windows_text(VORSANDE.TXT "${manual}")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vorsande)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(${PROJECT_SOURCE_DIR}/packaging/package-time.cmake)
include(CPack)
