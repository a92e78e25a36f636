# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads,
# for std::thread and std::mutex), running what it builds under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# Wine's DbgHelp, which names the frames of a backtrace, reads DWARF up to
# version 4, not g++ 12's default of 5.
set(CMAKE_CXX_FLAGS_INIT "-gdwarf-4")

# The dependencies cross-built from Debian's sources (scripts/windows.sh)
# install under VERDICT_MINGW_PREFIX; the MinGW sysroot holds the rest.
set(VERDICT_MINGW_PREFIX "" CACHE PATH "Prefix of the cross-built dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VERDICT_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple} ${VERDICT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime stays in its DLLs: linked statically, g++ 12's
# libstdc++ defines std::type_info::operator== a second time beside the
# inline one of C++23. Wine finds the DLLs where the compiler keeps them.
set(dll_dirs "")
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    cmake_path(GET dll_path PARENT_PATH dll_dir)
    cmake_path(NORMAL_PATH dll_dir)
    list(APPEND dll_dirs ${dll_dir})
endforeach()

# wine64 itself rather than the wine wrapper, which warns on every start on a
# machine without the 32-bit half; wine-run.sh says how each program runs.
find_program(VERDICT_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(VERDICT_WINE_PREFIX "" CACHE PATH "The Wine prefix the build's programs run in")
set(VERDICT_WINE_TIMEOUT 900 CACHE STRING "Seconds after which a program run under Wine is ended")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VERDICT_WINE_PREFIX VERDICT_WINE_TIMEOUT)
if(VERDICT_WINE)
    list(JOIN dll_dirs : dll_dirs)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
        ${VERDICT_WINE} ${VERDICT_WINE_TIMEOUT} "${VERDICT_WINE_PREFIX}" ${dll_dirs})
endif()
