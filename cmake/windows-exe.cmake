# windows-exe.cmake: builds vorsande.exe, a 64-bit Windows console program, with Debian's
# MinGW-w64 g++ (g++-mingw-w64-x86-64); windows-exe-i686.cmake names the 32-bit one's.
#   cmake --preset windows && cmake --build --preset windows
if(NOT windows_triplet)
    set(windows_triplet x86_64-w64-mingw32)
endif()
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${windows_triplet})
set(CMAKE_CXX_COMPILER ${windows_triplet}-g++)
set(CMAKE_RC_COMPILER ${windows_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${windows_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
