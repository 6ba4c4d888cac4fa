#!/usr/bin/env bash
# Writes the ABI baseline of libadlib.so.1 that the test Abi.baseline
# compares every build with: abi/libadlib.so.1.abi (x86-64) or, with
# --arch i686, abi/libadlib.so.1.i686.abi (32-bit x86 Linux).
#
# The baseline is made by abidw (abigail-tools) from a release build of the
# library alone (Release, with -g: abidw reads the types from the debug
# information) whose source paths are written relative to the repository,
# so the file does not depend on where it was made. An intended change of
# the ABI runs this and commits the new baseline in the same commit.
#   bash scripts/abi-baseline.sh [--arch x86_64|i686]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
arch=x86_64
case ${1:-} in
  --arch) arch=${2:?--arch needs x86_64 or i686} ;;
  "") ;;
  *) echo "usage: scripts/abi-baseline.sh [--arch x86_64|i686]" >&2; exit 2 ;;
esac
packages=(build suite)
case $arch in
  x86_64) toolchain=(); baseline=abi/libadlib.so.1.abi ;;
  i686)   toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i686-linux-gnu.cmake"); baseline=abi/libadlib.so.1.i686.abi
          packages+=(x86) ;;
  *) echo "abi-baseline: unknown architecture '$arch' (x86_64, i686)" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh "${packages[@]}"

build_dir=build-abi-$arch
# The build type's flags, so that a toolchain's own (-m32) stay.
flags="-O3 -DNDEBUG -g -fdebug-prefix-map=$PWD=."
cmake -S . -B "$build_dir" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_CXX_FLAGS_RELEASE="$flags" \
  -DADLIB_TESTS=OFF -DADLIB_TOOLS=OFF -DADLIB_INSTALL=OFF -DADLIB_PYTHON_WHEEL=OFF >/dev/null
cmake --build "$build_dir" -j "$(adlib_jobs)" --target adlib >/dev/null
mkdir -p abi
abidw --no-corpus-path --no-comp-dir-path --short-locs --out-file "$baseline" "$build_dir/src/libadlib.so.1"
echo "abi-baseline: wrote $baseline ($(sha256sum "$baseline" | cut -c1-16)...)"
