# What both mingw-w64 toolchain files share; each sets ADLIB_MINGW_TRIPLET
# and CMAKE_SYSTEM_PROCESSOR first. The posix flavour of the compilers is
# the one whose libstdc++ has std::thread.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES ${ADLIB_MINGW_TRIPLET}-gcc-posix ${ADLIB_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ADLIB_MINGW_TRIPLET}-g++-posix ${ADLIB_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ADLIB_MINGW_TRIPLET}-windres)

# Further roots, such as a prefix that Windows builds of other packages were
# installed into, may be given with -DCMAKE_FIND_ROOT_PATH=...
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ADLIB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
