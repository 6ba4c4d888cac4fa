# Windows builds with mingw-w64. Every binary carries its own copy of the
# compiler's runtime, so adlib.dll, the tool and the tests run on a machine
# that has none of the toolchain's DLLs: without -static even a C++ DLL of
# this toolchain still needs libwinpthread-1.dll.
if(MINGW)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# Windows finds a DLL next to the program that loads it, so the programs of
# this build are put in one folder with adlib.dll.
if(WIN32 AND NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endif()
