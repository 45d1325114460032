# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix). Programs are
# linked statically, so that they import nothing but the system's own DLLs; they run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FENNELPAD_MINGW_TRIPLE x86_64-w64-mingw32)
# The POSIX threading variant: its C++ library has std::thread and std::mutex, which GoogleTest uses.
find_program(CMAKE_C_COMPILER NAMES ${FENNELPAD_MINGW_TRIPLE}-gcc-posix ${FENNELPAD_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${FENNELPAD_MINGW_TRIPLE}-g++-posix ${FENNELPAD_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${FENNELPAD_MINGW_TRIPLE}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${FENNELPAD_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libgcc, libstdc++ or winpthread DLL beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and other built programs run through Wine; 64-bit Wine alone is enough for them.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(FENNELPAD_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
  if(FENNELPAD_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${FENNELPAD_WINE})
  endif()
endif()
