# Build for 32-bit x86 Linux with the host's GCC in -m32 mode (Debian's
# g++-12-multilib, which also brings the 32-bit C and C++ runtimes).
#   cmake -S . -B build-x86 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
# An x86-64 host runs the programs natively, so no emulator is needed.
# Packages of the i386 architecture (libbenchmark-dev:i386, say) install
# their libraries in /usr/lib/i386-linux-gnu, where this build looks first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The multilib runtime belongs to GCC 12, so its drivers are preferred.
find_program(CMAKE_C_COMPILER NAMES gcc-12 gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES g++-12 g++ REQUIRED)

# Debian's libc6-dev-i386 links the C library's headers into /usr/include
# for -m32; the kernel's asm headers, which serve both widths, stay in the
# x86-64 folder, and the link to them comes only with gcc-multilib, which
# cannot be installed beside the other cross compilers. A folder of this
# build holds that one link instead, searched last.
set(ADLIB_I686_INCLUDE "${CMAKE_BINARY_DIR}/i686-include")
if(NOT EXISTS "${ADLIB_I686_INCLUDE}/asm" AND EXISTS /usr/include/x86_64-linux-gnu/asm)
  file(MAKE_DIRECTORY "${ADLIB_I686_INCLUDE}")
  file(CREATE_LINK /usr/include/x86_64-linux-gnu/asm "${ADLIB_I686_INCLUDE}/asm" SYMBOLIC)
endif()
set(CMAKE_C_FLAGS_INIT "-m32 -idirafter ${ADLIB_I686_INCLUDE}")
set(CMAKE_CXX_FLAGS_INIT "-m32 -idirafter ${ADLIB_I686_INCLUDE}")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# The i386 multiarch folders, so that find_package and find_library take
# the 32-bit libraries and never the host's 64-bit ones.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# pkg-config likewise: the i386 .pc files, and the architecture-neutral ones.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
