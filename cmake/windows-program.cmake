# windows-program.cmake: the target of the Windows build, vorsande.exe, and its ZIP.
enable_language(RC)

# The resources: the version, which the program's Properties show, whose version and
# description are the project's and copyright line the licence's, and the manifest.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE windows_copyright REGEX "^Copyright " LIMIT_COUNT 1)
string(APPEND windows_copyright ", under the ISC licence")
set(windows_manifest ${PROJECT_SOURCE_DIR}/cmake/windows-manifest.xml)
configure_file(cmake/windows-version.rc.in windows-version.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/windows-version.rc PROPERTIES
                            OBJECT_DEPENDS ${windows_manifest})

# A program of the Windows host starts at windows_start, without the C runtime's start-up code,
# and is linked statically: it needs no DLL but the system's own (kernel32, shell32 for the
# command line, msvcrt for the memory functions). The linker takes the entry point by its
# symbol, which on 32-bit x86 has the underscore of its C functions' names.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(windows_entry _windows_start)
    set(windows_architecture x86)
else()
    set(windows_entry windows_start)
    set(windows_architecture x64)
endif()
# add_windows_host_program(TARGET SOURCE...): a program of the Windows host, of these sources.
function(add_windows_host_program target)
    add_executable(${target} ${ARGN})
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
    target_link_options(${target} PRIVATE -static -nostartfiles -Wl,-e,${windows_entry})
    target_link_libraries(${target} PRIVATE shell32)
endfunction()

# The program's header carries no link time, so that the same sources make the same bytes; its
# map (vorsande.map) tells where each symbol went, so that CI checks that the program starts
# at windows_start.
add_windows_host_program(vorsande ${core_sources} src/hosts/host_windows.cpp
                         src/hosts/windows_console.cpp ${CMAKE_CURRENT_BINARY_DIR}/windows-version.rc)
target_link_options(vorsande PRIVATE -s -Wl,--no-insert-timestamp
                                     -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/vorsande.map)

# The host's guard against a quotes file that changes under the run, which the Wine suite
# tries (tests/windows/run_windows_tests.sh): the host as vorsande.exe has it, its start
# included, with a test in the place of the run.
add_windows_host_program(host_windows_test src/hosts/host_windows.cpp src/hosts/windows_console.cpp
                         tests/windows/host_windows_test.cpp)

# The ZIP: the program and the text files of every ZIP (zip-package.cmake), in one folder
# named as the ZIP is, so that vorsande.exe and its QUOTES.KVT lie in the folder that
# unpacking the ZIP makes.
set(zip_name vorsande-${PROJECT_VERSION}-windows-${windows_architecture})
set(zip_folder ${zip_name})
math(EXPR windows_word_size "${CMAKE_SIZEOF_VOID_P} * 8")
include(cmake/zip-package.cmake)
add_zip_texts(docs/windows-readme.txt.in)
add_zip(vorsande $<TARGET_FILE:vorsande>)
