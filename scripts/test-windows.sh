#!/usr/bin/env bash
# Builds adlib for Windows with mingw-w64 (adlib.dll with adlib.def and the
# MSVC import library adlib.lib, the tool when tools/ exists, and the test
# suite with GoogleTest built from source) and runs every test under Wine,
# in a fresh Wine prefix that is removed again. Ends with CTest's summary;
# exits non-zero when anything fails.
#   bash scripts/test-windows.sh                 64-bit (x86_64), build folder build-win
#   bash scripts/test-windows.sh --arch i686     32-bit (x86), build folder build-win32
#   ADLIB_BUILD_DIR=other bash scripts/test-windows.sh [--arch ...]
# Needs: cmake g++-mingw-w64-x86-64-posix or g++-mingw-w64-i686-posix, wine64
# (and wine32:i386 for 32-bit), googletest, llvm-14 (adlib.lib), and for the
# MSVC-style consumer clang, lld-14 and libwine-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
bash scripts/install-deps.sh build windows

arch=x86_64
while [ $# -gt 0 ]; do
  case $1 in
    --arch) arch=${2:-}; shift 2 || { echo "test-windows: --arch needs a value" >&2; exit 2; } ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    *) echo "test-windows: unknown argument '$1' (use --arch i686|x86_64)" >&2; exit 2 ;;
  esac
done
case $arch in
  x86_64) triplet=x86_64-w64-mingw32; compiler_package=g++-mingw-w64-x86-64-posix
          toolchain=cmake/mingw-w64-x86_64.cmake; default_build_dir=build-win ;;
  i686)   triplet=i686-w64-mingw32; compiler_package=g++-mingw-w64-i686-posix
          toolchain=cmake/mingw-w64-i686.cmake; default_build_dir=build-win32 ;;
  *) echo "test-windows: unknown architecture '$arch' (i686 or x86_64)" >&2; exit 2 ;;
esac

build_dir=$(adlib_build_dir "$default_build_dir")
gtest_source=$(adlib_gtest_source)

missing=()
command -v "$triplet-g++-posix" >/dev/null || missing+=("$compiler_package")
command -v llvm-dlltool-14 >/dev/null || command -v llvm-dlltool >/dev/null || missing+=(llvm-14)
wine=""
for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then wine=$candidate; break; fi
done
[ -n "$wine" ] || missing+=(wine64)
# A win64 prefix runs 32-bit programs with Wine's 32-bit loader, which
# wine64 finds beside itself.
if [ "$arch" = i686 ] && [ -n "$wine" ] && [ ! -x "$(dirname "$wine")/wine" ]; then
  missing+=(wine32:i386)
fi
[ -f "$gtest_source/CMakeLists.txt" ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
  echo "test-windows: missing packages: ${missing[*]}" >&2
  echo "install them with: bash scripts/install-deps.sh windows (as root)" >&2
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

# Wine now and then drops a test program's connection to its server
# ("wine client error: recvmsg: Connection reset by peer") before the
# program has run; such a test gets one more run. A test that really fails
# fails both times.
adlib_configure_build_test "$build_dir" "$arch" "$wine" "$scratch/configure.log" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
  -- --repeat until-pass:2
echo "test-windows ($arch): $(( $(date +%s) - start )) s"
exit $adlib_test_status
