# windows-exe-i686.cmake: builds vorsande.exe, a 32-bit Windows console program, with Debian's
# MinGW-w64 g++ for i686 (g++-mingw-w64-i686).
#   cmake --preset windows-x86 && cmake --build --preset windows-x86
set(windows_triplet i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/windows-exe.cmake)
