# Cross-compiles for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix: the POSIX thread model, which std::thread
# and GoogleTest need). Programs are linked statically, so they run under
# Wine (or on Windows) without the toolchain's DLLs; tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HOSTGEN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HOSTGEN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HOSTGEN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HOSTGEN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HOSTGEN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine shows the build host's file system as drive Z:.
set(HOSTGEN_HOST_ROOT_DRIVE "Z:")
find_program(HOSTGEN_WINE NAMES wine64 wine)
if(HOSTGEN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${HOSTGEN_WINE})
endif()
