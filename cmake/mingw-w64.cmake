# Cross-building for 64-bit Windows with Debian's MinGW-w64. Qt needs the
# posix thread model (std::thread, std::mutex), hence the -posix compilers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KARTEI_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KARTEI_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KARTEI_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KARTEI_MINGW}-windres)

# Libraries and headers come from the MinGW tree (and a cross-built Qt named
# in CMAKE_PREFIX_PATH), programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${KARTEI_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
