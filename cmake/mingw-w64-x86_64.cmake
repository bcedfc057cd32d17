# Cross build of the Windows x64 programs with Debian's mingw-w64 (the POSIX
# thread model, which the C++ thread library needs):
#
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Programs are linked statically, so that each is one file that imports only
# DLLs of Windows itself, and stripped: Windows' tools cannot read the
# compiler's debug information anyway.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRIMCAST_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRIMCAST_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIMCAST_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIMCAST_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BRIMCAST_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
