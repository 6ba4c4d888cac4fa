#!/usr/bin/env bash
# Builds adlib for 64-bit ARM Linux with Debian's aarch64 cross compiler
# (the library with its NEON expansion path, the tool, and the test suite
# with GoogleTest built from source) and runs the tests under user-mode
# qemu. Ends with CTest's summary; exits non-zero when anything fails.
#   bash scripts/test-arm64.sh            (build folder: build-arm64)
#   ADLIB_BUILD_DIR=other bash scripts/test-arm64.sh
# Needs: cmake g++-aarch64-linux-gnu qemu-user googletest
#
# Left out: IoFaultUnderMemcheck, which runs the host's valgrind on the
# test program, and valgrind cannot run an ARM program.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
bash scripts/install-deps.sh build arm64

build_dir=$(adlib_build_dir build-arm64)
gtest_source=$(adlib_gtest_source)
sysroot=/usr/aarch64-linux-gnu

missing=()
command -v aarch64-linux-gnu-g++ >/dev/null || missing+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || missing+=(qemu-user)
[ -f "$gtest_source/CMakeLists.txt" ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
  echo "test-arm64: missing packages: ${missing[*]}" >&2
  echo "install them with: apt-get install -y ${missing[*]}" >&2
  exit 1
fi

start=$(date +%s)
# Programs that the tests start themselves (the tool, consumers built by the
# packaging tests) are ARM programs too: this host runs them through qemu
# when binfmt_misc knows it, and QEMU_LD_PREFIX gives them the ARM loader.
export QEMU_LD_PREFIX=$sysroot
adlib_configure_build_test "$build_dir" "" qemu-aarch64 /dev/null \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v qemu-aarch64);-L;$sysroot" \
  -- -E '^IoFaultUnderMemcheck$'
echo "test-arm64: $(( $(date +%s) - start )) s"
exit $adlib_test_status
