# Builds the Windows program on Linux: 64-bit Windows, clang 16 against mingw-w64's headers and
# GCC 12's libstdc++ (g++ 12 miscompiles this project's coroutines), linking the libraries of the
# Windows toolkit that scripts/windows-toolkit makes.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(gcc_dir /usr/lib/gcc/${triple}/12-posix)
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${gcc_dir}/include/c++ -isystem ${gcc_dir}/include/c++/${triple} -isystem ${gcc_dir}/include/c++/backward")
# The compiler's run-time DLLs (libstdc++, libgcc, winpthread) are shared with the Qt DLLs, which
# mingw's GCC built, and travel with the program.
# The compile flags reach the link too, where -nostdinc++ has nothing to do.
set(link_flags "-L${gcc_dir} -pthread -Wno-unused-command-line-argument")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")

# The toolkit: DOVETRAIL_WINDOWS_PREFIX, or where scripts/windows-toolkit puts it by default.
if(NOT DEFINED DOVETRAIL_WINDOWS_PREFIX)
  if(DEFINED ENV{DOVETRAIL_WINDOWS_PREFIX})
    set(DOVETRAIL_WINDOWS_PREFIX "$ENV{DOVETRAIL_WINDOWS_PREFIX}")
  else()
    set(DOVETRAIL_WINDOWS_PREFIX "$ENV{HOME}/.cache/dovetrail/dovetrail-windows-toolkit-qt6.4.2")
  endif()
endif()
set(DOVETRAIL_WINDOWS_PREFIX "${DOVETRAIL_WINDOWS_PREFIX}" CACHE PATH "The Windows toolkit (scripts/windows-toolkit)")
set(CMAKE_PREFIX_PATH ${DOVETRAIL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH ${DOVETRAIL_WINDOWS_PREFIX} /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# moc, rcc and uic are the host's Qt 6.4.2 tools.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
