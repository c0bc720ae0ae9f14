# windows-program.cmake: the target of the Windows build, vorsande.exe, and its ZIP package.
add_executable(vorsande ${core_sources} src/host_windows.cpp)
target_compile_definitions(vorsande PRIVATE DEFAULT_QUOTES_FILE="C:\\\\QUOTES.KVT"
                                            UNICODE _UNICODE)
target_compile_options(vorsande PRIVATE -fno-exceptions -fno-rtti)
# The program starts at windows_start, without the C runtime's start-up code, and is linked
# statically: it needs no DLL but the system's own (kernel32, shell32 for the command line,
# msvcrt for the memory functions). Its header carries no link time, so that the same sources
# make the same bytes.
target_link_options(vorsande PRIVATE -static -nostartfiles -Wl,-e,windows_start -s
                                     -Wl,--no-insert-timestamp)
target_link_libraries(vorsande PRIVATE shell32)

# The package: the program, the bundled quotes file under the default name, and the Windows
# guide and the licence as text files with Windows line ends, all at the top of the ZIP, so
# that unpacking it into a folder puts vorsande.exe in that folder.
function(add_windows_text_file source target)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target} DESTINATION .)
endfunction()

install(TARGETS vorsande RUNTIME DESTINATION .)
install(FILES quotes/quotes.kvt DESTINATION . RENAME QUOTES.KVT)
add_windows_text_file(${PROJECT_SOURCE_DIR}/docs/windows.md README.TXT)
add_windows_text_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.TXT)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vorsande)
set(CPACK_PACKAGE_FILE_NAME vorsande-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(${PROJECT_SOURCE_DIR}/packaging/package-time.cmake)
include(CPack)
