# Cross-build for 64-bit Windows with MinGW-w64 (posix thread model). Everything is linked
# statically, so a built executable runs (and can be copied elsewhere) without the
# toolchain's DLLs next to it. Wine runs what is built: tests go through CTest with Wine as
# the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KIV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KIV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KIV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KIV_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KIV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static also takes winpthread in statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# /usr/bin/wine is a wrapper that insists on the 32-bit half; the 64-bit loader is enough.
find_program(KIV_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT KIV_WINE64)
  find_program(KIV_WINE64 NAMES wine64 wine)
endif()
if(KIV_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KIV_WINE64})
endif()
