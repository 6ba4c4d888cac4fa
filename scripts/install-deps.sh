#!/usr/bin/env bash
# Installs the Debian packages that building and testing adlib needs and a
# fresh machine may lack. As root it installs them; otherwise it names them.
set -euo pipefail

packages=(
  cmake g++ clang pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcli11-dev
  gcovr valgrind libclang-rt-14-dev
  sox ffmpeg espeak-ng libsndfile1-dev time
  g++-mingw-w64-x86-64-posix wine64
  g++-aarch64-linux-gnu qemu-user
)

missing=()
for package in "${packages[@]}"; do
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
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
