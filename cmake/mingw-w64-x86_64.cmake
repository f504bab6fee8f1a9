# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, for
# std::thread). Libraries come from the mingw sysroot and from ZRS_WINDOWS_PREFIX, where
# tools/windows-deps.sh installs the ones built from Debian source packages; only static
# archives are taken, so the exe needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(ZRS_WINDOWS_PREFIX "" CACHE PATH "Where the Windows builds of SDL2, FreeType and libpng are")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZRS_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${ZRS_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# libz.dll.a sits beside libz.a and the Windows platform rules, read after this file, prefer
# it: taking it would link zlib twice, once as a DLL. Projects set the suffixes again after
# project(); zlib is named outright for the libraries' own builds.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_LIBRARY /usr/x86_64-w64-mingw32/lib/libz.a CACHE FILEPATH "zlib, static")
set(ZLIB_INCLUDE_DIR /usr/x86_64-w64-mingw32/include CACHE PATH "zlib's header")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine: ctest through this, and test discovery at ctest time.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
