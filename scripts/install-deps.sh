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
                   libogg-dev libflac-dev libmpg123-dev libcpp-httplib-dev scdoc \
                   libpocketsphinx-dev pocketsphinx-en-us ;;
    suite)    echo libgtest-dev libgmock-dev googletest libbenchmark-dev clang abigail-tools \
                   libclang-rt-14-dev gcovr valgrind sox ffmpeg espeak-ng flac \
                   vorbis-tools time man-db asterisk-core-sounds-en-g722 asterisk-core-sounds-en ;;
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

# Another apt-get or dpkg (an unattended upgrade, a second install) may hold
# the package locks for a while. Rather than fail at once, wait for them,
# and say so: a silent wait looks like a hang. ADLIB_LOCK_TIMEOUT (seconds)
# bounds the wait.
lock_timeout=${ADLIB_LOCK_TIMEOUT:-600}
case $lock_timeout in
  ''|*[!0-9]*) echo "install-deps.sh: ADLIB_LOCK_TIMEOUT=$lock_timeout is not a number of seconds" >&2; exit 2 ;;
esac
# The locks where apt's configuration puts them (APT_CONFIG may move them).
dpkg_status=/var/lib/dpkg/status
apt_lists=/var/lib/apt/lists/
eval "$(apt-config shell dpkg_status Dir::State::status/f apt_lists Dir::State::lists/d 2>/dev/null)" || true
package_locks=("${dpkg_status%/*}/lock-frontend" "${dpkg_status%/*}/lock" "${apt_lists%/}/lock")

# The process that holds `lock` (any kind of lock on it, from /proc/locks),
# or nothing.
lock_holder() {
  local inode
  [ -e "$1" ] && [ -r /proc/locks ] || return 0
  inode=$(stat -c %i "$1" 2>/dev/null) || return 0
  awk -v inode="$inode" '{ for (i = 1; i <= NF; i++) if ($i ~ /^[0-9a-f]+:[0-9a-f]+:[0-9]+$/) {
                             split($i, id, ":"); if (id[3] == inode) { print $(i - 1); exit } } }' /proc/locks
}

# Waits until none of the package locks is held, telling once per lock what
# it waits for; gives up after lock_timeout seconds in all.
wait_for_package_locks() {
  local lock holder name told=""
  while :; do
    holder=""
    for lock in "${package_locks[@]}"; do
      holder=$(lock_holder "$lock")
      [ -n "$holder" ] && break
    done
    [ -z "$holder" ] && return 0
    if [ "$told" != "$lock" ]; then
      name=$(cat "/proc/$holder/comm" 2>/dev/null || echo "?")
      echo "install-deps.sh: waiting for $lock, held by process $holder ($name); up to $lock_timeout s in all" >&2
      told=$lock
    fi
    if [ "$SECONDS" -ge "$lock_timeout" ]; then
      echo "install-deps.sh: $lock is still held by process $holder after $lock_timeout s; try again when it is done" >&2
      exit 1
    fi
    sleep 1
  done
}

# apt-get itself waits for dpkg's lock too, for what a check cannot see
# coming (a lock taken between the check and the call).
apt_get() {
  wait_for_package_locks
  apt-get -o DPkg::Lock::Timeout="$lock_timeout" "$@"
}

SECONDS=0
# Packages of another architecture (name:arch) need it added first.
for package in "${missing[@]}"; do
  case $package in
    *:*) arch=${package##*:}
         dpkg --print-foreign-architectures | grep -qx "$arch" && continue
         wait_for_package_locks
         dpkg --add-architecture "$arch" ;;
  esac
done
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
