#!/usr/bin/env bash
# Builds adlib for 64-bit Windows with mingw-w64 (adlib.dll, the tool when
# tools/ exists, and the test suite with GoogleTest built from source) and
# runs every test under Wine, in a fresh Wine prefix that is removed again.
# Ends with CTest's summary; exits non-zero when anything fails.
#   bash scripts/test-windows.sh            (build folder: build-win)
#   ADLIB_WIN_BUILD_DIR=other bash scripts/test-windows.sh
# Needs: cmake g++-mingw-w64-x86-64-posix wine64 googletest
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build windows

build_dir=${ADLIB_WIN_BUILD_DIR:-build-win}
jobs=${ADLIB_JOBS:-8}
gtest_source=${ADLIB_GTEST_SOURCE_DIR:-/usr/src/googletest}

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
wine=""
for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then wine=$candidate; break; fi
done
[ -n "$wine" ] || missing+=(wine64)
[ -f "$gtest_source/CMakeLists.txt" ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
  echo "test-windows: missing packages: ${missing[*]}" >&2
  echo "install them with: apt-get install -y ${missing[*]}" >&2
  exit 1
fi
wineserver=$(dirname "$wine")/wineserver
command -v wineserver >/dev/null && wineserver=$(command -v wineserver)

# A prefix of its own for every run, so no state of an earlier run (or of
# the developer's own Wine) reaches the tests.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/adlib-wine.XXXXXX")
export WINEPREFIX="$scratch/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is created.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

start=$(date +%s)
echo "== Wine prefix $WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1 || true
# Keep one wineserver for the whole run instead of one per test program.
"$wineserver" -p >/dev/null 2>&1 || true

echo "== configure $build_dir"
cmake -S . -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DADLIB_WERROR=ON \
  -DADLIB_GTEST_SOURCE_DIR="$gtest_source" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" >/dev/null

echo "== build"
cmake --build "$build_dir" -j "$jobs"

echo "== test under $wine"
status=0
ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure --no-tests=error || status=$?
echo "test-windows: $(( $(date +%s) - start )) s"
exit $status
