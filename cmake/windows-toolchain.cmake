# Windows x64 from Debian: clang 19 against the mingw-w64 sysroot (its headers, its libstdc++ 12 with
# POSIX threads), linked by lld. g++ 12 would do as well but for its coroutine miscompiles.
# The windows preset of CMakePresets.json configures build-windows with it.
# The Windows libraries the launcher needs (OpenSSL, libcurl, GoogleTest, fmt, Asio, cpp-httplib)
# come from scripts/windows-deps, which prints the folder to give as KOVRA_WINDOWS_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kovra_windows_triple x86_64-w64-mingw32)
set(kovra_windows_sysroot /usr/${kovra_windows_triple})

set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET ${kovra_windows_triple})
set(CMAKE_CXX_COMPILER_TARGET ${kovra_windows_triple})
set(CMAKE_RC_COMPILER ${kovra_windows_triple}-windres)
set(CMAKE_AR /usr/bin/${kovra_windows_triple}-ar)
set(CMAKE_RANLIB /usr/bin/${kovra_windows_triple}-ranlib)

# Windows 10 is the oldest system the launcher runs on; the Win32 calls take UTF-16 (the W forms),
# and <windows.h> brings neither its rarely used parts nor its min and max macros.
set(kovra_windows_flags "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX")
# Debian's libstdc++ for mingw-w64 is built by g++, whose thread-local variables (std::call_once's
# among them) are emulated; clang's own would not link against it.
string(APPEND kovra_windows_flags " -femulated-tls")
set(CMAKE_C_FLAGS_INIT "${kovra_windows_flags}")
set(CMAKE_CXX_FLAGS_INIT "${kovra_windows_flags}")
# One program file with nothing beside it: the C and C++ runtimes and winpthreads linked in. clang,
# unlike the posix g++, does not add winpthreads that libstdc++ needs; lld takes it in any order.
set(kovra_windows_link "-fuse-ld=lld -static -lpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${kovra_windows_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${kovra_windows_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${kovra_windows_link}")

# ctest runs the test programs under Wine, in a prefix of the build folder's own (tests/ makes it
# afresh and keeps its server around the run).
set(KOVRA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${KOVRA_WINE_PREFIX})

# The dependencies' folder, an option of the build (cmake/options.cmake), comes from the environment
# until the cache holds it.
if(NOT DEFINED KOVRA_WINDOWS_DEPS)
  set(KOVRA_WINDOWS_DEPS "$ENV{KOVRA_WINDOWS_DEPS}")
endif()
# try_compile projects read this file again in a folder of their own; they get the folder from here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVRA_WINDOWS_DEPS)

# Libraries, headers and CMake packages only from the sysroot and the dependencies' folder, never
# from the build machine; programs (pkg-config, npm) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${kovra_windows_sysroot})
if(KOVRA_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KOVRA_WINDOWS_DEPS})
  list(APPEND CMAKE_PREFIX_PATH /)
  set(OPENSSL_USE_STATIC_LIBS TRUE)
  # Their header-only libraries (Asio, cpp-httplib) are found as the system's own headers are.
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${KOVRA_WINDOWS_DEPS}/include)
  # pkg-config reads only the dependencies' own .pc files.
  set(ENV{PKG_CONFIG_LIBDIR} ${KOVRA_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
