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

# The ZIP: the program and the text files of every ZIP (zip-package.cmake), in one folder
# named as the ZIP is, so that vorsande.exe and its QUOTES.KVT lie in the folder that
# unpacking the ZIP makes.
set(zip_name vorsande-${PROJECT_VERSION}-windows-${windows_architecture})
set(zip_folder ${zip_name})
math(EXPR windows_word_size "${CMAKE_SIZEOF_VOID_P} * 8")
include(cmake/zip-package.cmake)
add_zip_texts(docs/windows-readme.txt.in)
add_zip(vorsande $<TARGET_FILE:vorsande>)
