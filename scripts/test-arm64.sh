#!/usr/bin/env bash
# Builds adlib for 64-bit ARM Linux with Debian's aarch64 cross compiler
# (the library with its NEON expansion path, the tool, and the test suite
# with GoogleTest built from source) and runs the tests under user-mode
# qemu. Ends with CTest's summary; exits non-zero when anything fails.
#   bash scripts/test-arm64.sh            (build folder: build-arm64)
#   ADLIB_ARM64_BUILD_DIR=other bash scripts/test-arm64.sh
# Needs: cmake g++-aarch64-linux-gnu qemu-user googletest
#
# Left out: IoFaultUnderMemcheck, which runs the host's valgrind on the
# test program, and valgrind cannot run an ARM program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build arm64

build_dir=${ADLIB_ARM64_BUILD_DIR:-build-arm64}
jobs=${ADLIB_JOBS:-8}
gtest_source=${ADLIB_GTEST_SOURCE_DIR:-/usr/src/googletest}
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
echo "== configure $build_dir"
cmake -S . -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" \
  -DADLIB_WERROR=ON \
  -DADLIB_GTEST_SOURCE_DIR="$gtest_source" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v qemu-aarch64);-L;$sysroot" >/dev/null

echo "== build"
cmake --build "$build_dir" -j "$jobs"

echo "== test under qemu-aarch64"
# Programs that the tests start themselves (the tool, consumers built by the
# packaging tests) are ARM programs too: this host runs them through qemu
# when binfmt_misc knows it, and QEMU_LD_PREFIX gives them the ARM loader.
export QEMU_LD_PREFIX=$sysroot
status=0
ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure --no-tests=error \
  -E '^IoFaultUnderMemcheck$' || status=$?
echo "test-arm64: $(( $(date +%s) - start )) s"
exit $status
