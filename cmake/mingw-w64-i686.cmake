# Cross build for 32-bit Windows: the maker's library on a vehicle may be 32-bit, and a 64-bit
# program cannot load it.
set(QUORVEX_TARGET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
