#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs and a fresh machine may
# lack. As root it installs them; otherwise it names them.
#
#   scripts/install-deps.sh build     building the library and the tool (the main job)
#   scripts/install-deps.sh test      everything scripts/test.sh runs (what CI needs)
#   scripts/install-deps.sh STAGE...  one stage of the tests: suite, windows, x86,
#                                     arm64, browser, python, packages
# With no argument it installs what `test` does.
set -euo pipefail

packages_for() {
  case $1 in
    build)    echo cmake g++ pkg-config libcli11-dev nlohmann-json3-dev \
                   libsndfile1-dev libsoxr-dev libebur128-dev libxxhash-dev libfftw3-dev \
                   libogg-dev libflac-dev scdoc ;;
    suite)    echo libgtest-dev libgmock-dev googletest libbenchmark-dev clang abigail-tools \
                   libclang-rt-14-dev gcovr valgrind sox ffmpeg espeak-ng flac \
                   vorbis-tools time man-db ;;
    windows)  echo g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine32:i386 \
                   llvm-14 lld-14 clang libwine-dev googletest ;;
    x86)      echo g++-12-multilib libc6-dbg:i386 googletest abigail-tools ;;
    arm64)    echo g++-aarch64-linux-gnu qemu-user googletest ;;
    browser)  echo chromium poppler-utils ;;
    python)   echo python3-numpy python3-pytest python3-venv python3-pip python3-setuptools python3-wheel ;;
    packages) echo dpkg-dev lintian debootstrap file binutils ;;
    test)     local stage
              for stage in build suite windows x86 arm64 browser python packages; do
                packages_for "$stage"
              done ;;
    *)        echo "install-deps.sh: unknown purpose '$1' (build, test, suite, windows, x86," \
                   "arm64, browser, python, packages)" >&2
              return 1 ;;
  esac
}

purposes=("$@")
[ ${#purposes[@]} -gt 0 ] || purposes=(test)
wanted=()
for purpose in "${purposes[@]}"; do
  list=$(packages_for "$purpose") || exit 2
  # shellcheck disable=SC2206
  wanted+=($list)
done

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Packages of another architecture (name:arch) need it added first.
for package in "${missing[@]}"; do
  case $package in
    *:*) arch=${package##*:}
         dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch" ;;
  esac
done
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
