#!/usr/bin/env bash
# Builds adlib for 32-bit x86 Linux with the host's GCC in -m32 mode (the
# library with its SSE2 and AVX2 expansion paths chosen at run time, the
# tool, and the test suite with GoogleTest built from source) and runs the
# whole suite natively: an x86-64 host runs i686 programs as they are.
# Ends with CTest's summary; exits non-zero when anything fails.
#   bash scripts/test-x86.sh            (build folder: build-x86)
#   ADLIB_BUILD_DIR=other bash scripts/test-x86.sh
# Needs: cmake g++-12-multilib googletest valgrind libc6-dbg:i386
# (valgrind's memcheck needs the debugging symbols of the 32-bit C library).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
bash scripts/install-deps.sh build x86

build_dir=$(adlib_build_dir build-x86)
gtest_source=$(adlib_gtest_source)

missing=()
# (a throw links the 32-bit C++ runtime)
echo 'int main() { throw 1; }' | g++-12 -m32 -x c++ - -o /dev/null 2>/dev/null ||
  missing+=(g++-12-multilib)
[ -f "$gtest_source/CMakeLists.txt" ] || missing+=(googletest)
command -v valgrind >/dev/null || missing+=(valgrind)
dpkg-query -W -f='${Status}' libc6-dbg:i386 2>/dev/null | grep -q "install ok installed" ||
  missing+=(libc6-dbg:i386)
if [ ${#missing[@]} -gt 0 ]; then
  echo "test-x86: missing packages: ${missing[*]}" >&2
  echo "install them with: scripts/install-deps.sh x86 (adds the i386 architecture if needed)" >&2
  exit 1
fi

start=$(date +%s)
adlib_configure_build_test "$build_dir" "" "" /dev/null \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i686-linux-gnu.cmake"
echo "test-x86: $(( $(date +%s) - start )) s"
exit $adlib_test_status
