# Cross-compiling for 64-bit Windows with Debian's mingw-w64. The -posix compilers carry the
# winpthreads runtime that std::thread needs; everything links statically, so the programs
# import nothing but the system's own DLLs.
#
# The libraries come from scripts/build-win-deps, which keeps them outside the checkout. Its
# prefix is taken from GLIMMERBOX_WIN_DEPS (-D or the environment) or else asked of the script.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GLIMMERBOX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GLIMMERBOX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLIMMERBOX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GLIMMERBOX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${GLIMMERBOX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${GLIMMERBOX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_STRIP ${GLIMMERBOX_MINGW_TRIPLE}-strip CACHE FILEPATH "")

# The prefix is asked of the script on every configure, so that a changed recipe or compiler
# moves the build to the matching libraries; try_compile runs this file again in a fresh project
# that sees the environment, which carries the answer there.
if(NOT GLIMMERBOX_WIN_DEPS AND DEFINED ENV{GLIMMERBOX_WIN_DEPS})
    set(GLIMMERBOX_WIN_DEPS "$ENV{GLIMMERBOX_WIN_DEPS}")
endif()
if(NOT GLIMMERBOX_WIN_DEPS)
    execute_process(
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/build-win-deps --print-prefix
        OUTPUT_VARIABLE GLIMMERBOX_WIN_DEPS OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE printResult)
    if(NOT printResult EQUAL 0)
        message(FATAL_ERROR "scripts/build-win-deps --print-prefix failed")
    endif()
    if(NOT EXISTS "${GLIMMERBOX_WIN_DEPS}/.complete")
        message(FATAL_ERROR "The Windows libraries are not built yet: run scripts/build-win-deps "
            "(they go to ${GLIMMERBOX_WIN_DEPS})")
    endif()
endif()
set(ENV{GLIMMERBOX_WIN_DEPS} "${GLIMMERBOX_WIN_DEPS}")
# Libraries found once stay in the cache, so a build folder cannot follow them to a new prefix.
if(DEFINED CACHE{GLIMMERBOX_WIN_DEPS_USED} AND
   NOT GLIMMERBOX_WIN_DEPS_USED STREQUAL GLIMMERBOX_WIN_DEPS)
    message(FATAL_ERROR "The Windows libraries moved from ${GLIMMERBOX_WIN_DEPS_USED} to "
        "${GLIMMERBOX_WIN_DEPS}: configure a fresh build folder")
endif()
set(GLIMMERBOX_WIN_DEPS_USED "${GLIMMERBOX_WIN_DEPS}" CACHE INTERNAL "")

# The libraries' own prefix comes first so that its static zlib wins over the import library
# that Debian's mingw zlib package also installs.
set(CMAKE_FIND_ROOT_PATH ${GLIMMERBOX_WIN_DEPS} /usr/${GLIMMERBOX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the cross libraries, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${GLIMMERBOX_WIN_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and Windows programs built here run under Wine on the build machine.
find_program(GLIMMERBOX_WINE NAMES wine wine64)
if(GLIMMERBOX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${GLIMMERBOX_WINE})
endif()
