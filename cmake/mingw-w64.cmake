# Cross-builds Tavik for 64-bit Windows with mingw-w64 on Linux:
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# and, installed with the Windows SDK as lib/cmake/Tavik/mingw-w64.cmake, a
# program against that SDK:
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=SDK/lib/cmake/Tavik/mingw-w64.cmake -DCMAKE_PREFIX_PATH=SDK
# The posix flavour of the compiler is the one whose run time has std::thread
# and std::mutex. Everything is linked statically, so the executables need no
# DLL beyond those that come with Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVIK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVIK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVIK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVIK_MINGW_PREFIX}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries and headers come from the cross environment (and from any prefix
# added to CMAKE_FIND_ROOT_PATH, such as a cross-built GoogleTest); programs
# from the host.
# The prefixes a program names in CMAKE_PREFIX_PATH (an unpacked Tavik SDK,
# say) are roots too: otherwise they would be searched only inside the
# cross environment's root.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVIK_MINGW_PREFIX} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine when it is installed; tests are listed when
# ctest runs them rather than at build time, so a build needs no Wine.
find_program(TAVIK_WINE wine)
if(TAVIK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVIK_WINE})
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
