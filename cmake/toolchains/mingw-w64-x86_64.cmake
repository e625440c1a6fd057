# Cross-building for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads flavour,
# for std::thread). Used by tools/test-windows.sh for the platform layer's Windows tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORVIA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVIA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVIA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVIA_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVIA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs that run anywhere without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
