# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DTMV_DEPS_WINDOWS=/folder/of/the/dependencies
# scripts/build-windows.sh does all of it. Every program is a static .exe that
# imports only system DLLs; test programs run under Wine in a private prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TMV_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TMV_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TMV_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TMV_MINGW}-windres)

# The dependencies built for MinGW (expat, GoogleTest, Google Benchmark) live
# outside the source tree; try_compile passes the variable on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TMV_DEPS_WINDOWS)
if(NOT TMV_DEPS_WINDOWS AND DEFINED ENV{TMV_DEPS_WINDOWS})
  set(TMV_DEPS_WINDOWS $ENV{TMV_DEPS_WINDOWS})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${TMV_MINGW} ${TMV_DEPS_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static libraries everywhere: expat and Google Benchmark are linked in, not
# imported from a DLL.
set(CMAKE_C_FLAGS_INIT "-DXML_STATIC -DBENCHMARK_STATIC_DEFINE")
set(CMAKE_CXX_FLAGS_INIT "-DXML_STATIC -DBENCHMARK_STATIC_DEFINE")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs the build runs itself (the reference-table generator, test
# discovery) and the tests run through Wine, in the prefix named by
# TMV_WINEPREFIX (by default inside the build folder).
if(NOT DEFINED TMV_WINEPREFIX)
  set(TMV_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/ejecutar-wine.sh ${TMV_WINEPREFIX})
