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

# A 32-bit program may use the upper half of its 4 GiB address space only
# when it is marked large-address-aware; without the mark it gets 2 GiB,
# too little for the 1 GiB whole clip that a test loads beside the test
# program itself. The mark means nothing on a DLL: the program decides.
if(MINGW AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-Wl,--large-address-aware>")
endif()
