#!/usr/bin/env bash
# Builds adlib's Debian packages (libadlib1, libadlib-dev, adlib-tools,
# python3-adlib) with CPack and checks them as a user gets them:
#   - each package holds what it should (dpkg -c is printed) and depends on
#     what it should; libadlib1 has no maintainer script, only dpkg's
#     ldconfig trigger; adlib-tools' description names every subcommand;
#     lintian reports no error and no maintscript-calls-ldconfig (its other
#     warnings are printed);
#   - they install with dpkg -i into a fresh Debian root made by debootstrap,
#     the tool's other dependencies coming from the Debian mirror, and are
#     purged again at the end;
#   - a C consumer is built against the installed libadlib-dev, once with
#     pkg-config and once with find_package(adlib), and runs in that root,
#     as does the installed `adlib` command.
# The machine's own /usr is never written to. Where no mirror can be reached
# (debootstrap fails), the packages are unpacked with dpkg -x instead, their
# dependencies are checked against this machine with dpkg --dry-run, and the
# programs run with LD_LIBRARY_PATH pointing into the unpacked tree.
#   bash scripts/test-packages.sh            (build folder: build-packages)
#   ADLIB_BUILD_DIR=other             another build folder
#   ADLIB_PACKAGES_ROOT=extract       skip debootstrap
#   ADLIB_DEBIAN_MIRROR=URL           the mirror debootstrap uses
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
bash scripts/install-deps.sh build packages

build_dir=$(adlib_build_dir build-packages)
jobs=$(adlib_jobs)
mirror=${ADLIB_DEBIAN_MIRROR:-http://deb.debian.org/debian}
root_mode=${ADLIB_PACKAGES_ROOT:-debootstrap}
start=$(date +%s)

fail() { echo "test-packages: $*" >&2; exit 1; }
step() { printf '== %s\n' "$*"; }

# ---- build the packages in a fresh folder, as a packager would
step "configure $build_dir (prefix /usr, Release, tests off, Debian's build flags)"
rm -rf "$build_dir"
# With Debian's own build flags, hardening included, as a package build of
# Debian's uses them (CMake reads no CPPFLAGS, so they join the compilers').
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$build_dir" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release \
    -DADLIB_TESTS=OFF -DADLIB_WERROR=ON -DADLIB_PYTHON_LIBRARY_HINT=OFF >/dev/null
step "build"
cmake --build "$build_dir" -j "$jobs" >/dev/null
step "cpack -G DEB"
debs_dir=$PWD/$build_dir/debs
(cd "$build_dir" && cpack -G DEB -B "$debs_dir" >/dev/null)
rm -rf "$debs_dir/_CPack_Packages"

# The version project() gave, as CPack took it.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $build_dir/CPackConfig.cmake"
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$multiarch
deb_of() { echo "$debs_dir/${1}_${version}-1_${arch}.deb"; }
runtime_deb=$(deb_of libadlib1)
dev_deb=$(deb_of libadlib-dev)
tools_deb=$(deb_of adlib-tools)
# The Python module is the same on every architecture.
python_deb=$debs_dir/python3-adlib_${version}-1_all.deb
for deb in "$runtime_deb" "$dev_deb" "$tools_deb" "$python_deb"; do
  [ -f "$deb" ] || fail "not built: $deb"
done

# ---- contents and control fields
files_of() { dpkg-deb --fsys-tarfile "$1" | tar -t | sed 's|^\./|/|' | grep -v '/$'; }
expect_file() {  # package file
  files_of "$1" | grep -qx "$2" || fail "$(basename "$1") lacks $2"
}
expect_no_file() {  # package pattern
  if files_of "$1" | grep -q "$2"; then fail "$(basename "$1") must not hold $2"; fi
}
depends_of() { dpkg-deb -f "$1" Depends; }

for deb in "$runtime_deb" "$dev_deb" "$tools_deb" "$python_deb"; do
  echo "-- dpkg -c $(basename "$deb")"
  dpkg -c "$deb"
  package=$(dpkg-deb -f "$deb" Package)
  expect_file "$deb" "/usr/share/doc/$package/copyright"
  expect_file "$deb" "/usr/share/doc/$package/changelog.Debian.gz"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "$package has the wrong version"
done
# The runtime package holds the shared library and nothing else of it.
[ "$(files_of "$runtime_deb" | grep -v '^/usr/share/doc/' | LC_ALL=C sort)" = \
  "$(printf '/%s\n' "$libdir/libadlib.so.1" "$libdir/libadlib.so.1.0.0")" ] ||
  fail "libadlib1 must hold exactly libadlib.so.1 and libadlib.so.1.0.0"
expect_file "$dev_deb" "/$libdir/libadlib.so"
expect_file "$dev_deb" /usr/include/adlib.h
expect_file "$dev_deb" "/$libdir/pkgconfig/adlib.pc"
expect_file "$dev_deb" "/$libdir/cmake/adlib/adlibConfig.cmake"
expect_no_file "$dev_deb" 'libadlib\.so\.'
expect_file "$tools_deb" /usr/bin/adlib
expect_file "$tools_deb" /usr/libexec/adlib/adlib-media
# The manual pages: the command's and the manifest's in adlib-tools, the
# catalogue's in libadlib-dev; one page for every subcommand --help lists.
expect_file "$tools_deb" /usr/share/man/man1/adlib.1.gz
expect_file "$tools_deb" /usr/share/man/man5/adlib-manifest.5.gz
expect_file "$dev_deb" /usr/share/man/man5/audiocfg.dat.5.gz
expect_no_file "$tools_deb" 'audiocfg\.dat\.5'
expect_no_file "$tools_deb" 'libadlib\.so'
depends_of "$dev_deb" | grep -q "libadlib1 (= $version-1)" || fail "libadlib-dev must depend on libadlib1 (= $version-1)"
depends_of "$tools_deb" | grep -q "libadlib1 (= $version-1)" || fail "adlib-tools must depend on libadlib1 (= $version-1)"
depends_of "$runtime_deb" | grep -q 'libc6' || fail "libadlib1 has no shared-library dependencies"
# The loader's cache is dpkg's ldconfig trigger's work: no maintainer script.
control_of() { dpkg-deb --ctrl-tarfile "$1" | tar -t | sed 's|^\./||' | grep -v '^$'; }
for script in postinst postrm preinst prerm; do
  if control_of "$runtime_deb" | grep -qx "$script"; then fail "libadlib1 carries a $script"; fi
done
dpkg-deb -I "$runtime_deb" triggers | grep -qx 'activate-noawait ldconfig' ||
  fail "libadlib1 lacks the ldconfig trigger"
expect_file "$python_deb" /usr/lib/python3/dist-packages/adlib/__init__.py
expect_file "$python_deb" /usr/lib/python3/dist-packages/adlib/py.typed
expect_no_file "$python_deb" '_library_path\.py'
expect_file "$python_deb" /usr/lib/python3/dist-packages/adlib/_version.py
depends_of "$python_deb" | grep -q "libadlib1 (= $version-1)" || fail "python3-adlib must depend on libadlib1 (= $version-1)"
depends_of "$python_deb" | grep -q "python3-numpy" || fail "python3-adlib must depend on python3-numpy"
echo "-- Depends"
for deb in "$runtime_deb" "$dev_deb" "$tools_deb" "$python_deb"; do
  echo "$(dpkg-deb -f "$deb" Package): $(depends_of "$deb")"
done
# Installed programs find the library through the loader, not a run path.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/adlib-deb.XXXXXX")
dpkg-deb -x "$tools_deb" "$scratch/tools"
dpkg-deb -x "$runtime_deb" "$scratch/tools"
for binary in "$scratch/tools/usr/bin/adlib" "$scratch/tools/usr/libexec/adlib/adlib-media" \
              "$scratch/tools/$libdir/libadlib.so.1.0.0"; do
  if readelf -d "$binary" | grep -qE 'RPATH|RUNPATH'; then fail "$binary has a run path"; fi
  if readelf -S "$binary" | grep -q '\.symtab'; then fail "$binary is not stripped"; fi
done
# adlib-tools' description names every subcommand the packaged tool lists.
subcommands=$(LD_LIBRARY_PATH="$scratch/tools/$libdir" "$scratch/tools/usr/bin/adlib" --help |
  sed -n '/^Subcommands:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$subcommands" ] || fail "adlib --help lists no subcommands"
description=$(dpkg-deb -f "$tools_deb" Description)
for subcommand in $subcommands; do
  grep -q "^ *$subcommand:" <<<"$description" || fail "adlib-tools' description does not name $subcommand"
done
echo "adlib-tools' description names:" $subcommands
for subcommand in $subcommands; do
  expect_file "$tools_deb" "/usr/share/man/man1/adlib-$subcommand.1.gz"
done
# The module from its package finds the packaged library without help, as
# it does when both are installed in /usr: below its own prefix
# (usr/lib/<multiarch>), with no LD_LIBRARY_PATH and no ADLIB_LIBRARY. Its
# version is the packages' version.
dpkg-deb -x "$python_deb" "$scratch/tools"
env -u ADLIB_LIBRARY -u LD_LIBRARY_PATH PYTHONPATH="$scratch/tools/usr/lib/python3/dist-packages" \
  /usr/bin/python3 -c '
import sys, adlib
with adlib.Voice(sys.argv[1]) as voice:
    samples = voice.load("#3")
    assert len(voice) == 7 and samples.size > 0, (len(voice), samples.size)
assert adlib.library_path() == sys.argv[2], adlib.library_path()
assert adlib.__version__ == sys.argv[3], adlib.__version__
print("python3-adlib", adlib.__version__ + ": loaded", len(voice), "items from", adlib.library_path())
' examples/voice "$scratch/tools/$libdir/libadlib.so.1" "$version" || fail "python3-adlib does not find the packaged library"
rm -rf "$scratch"

step "lintian"
# lintian warns about running as root; that is not about the packages.
lintian_status=0
lintian --fail-on error "$runtime_deb" "$dev_deb" "$tools_deb" "$python_deb" >"$build_dir/lintian.log" 2>&1 ||
  lintian_status=$?
grep -v 'running with root privileges' "$build_dir/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"
if grep -q 'maintscript-calls-ldconfig' "$build_dir/lintian.log"; then
  fail "lintian: a maintainer script calls ldconfig"
fi
echo "lintian: no errors"

# ---- a root to install into
root=$PWD/$build_dir/root
rm -rf "$root"
if [ "$root_mode" = debootstrap ]; then
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  step "debootstrap --variant=minbase $suite into $root"
  if [ -z "$suite" ] || ! timeout 600 debootstrap --variant=minbase "$suite" "$root" "$mirror" \
       >"$build_dir/debootstrap.log" 2>&1; then
    echo "test-packages: debootstrap failed (see $build_dir/debootstrap.log): unpacking with dpkg -x instead"
    rm -rf "$root"
    root_mode=extract
  fi
fi
[ "$root_mode" = debootstrap ] || [ "$root_mode" = extract ] ||
  fail "ADLIB_PACKAGES_ROOT must be debootstrap or extract"

# Runs a command inside the root (chroot), or on this machine with the
# unpacked libraries first on the loader's path.
in_root() {
  if [ "$root_mode" = debootstrap ]; then
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"
  else
    local program=$1; shift
    case $program in "$root"/*) ;; /*) program=$root$program ;; esac
    LD_LIBRARY_PATH="$root/$libdir" "$program" "$@"
  fi
}

if [ "$root_mode" = debootstrap ]; then
  step "dpkg -i into the root"
  mkdir -p "$root/tmp/debs"
  cp "$runtime_deb" "$dev_deb" "$tools_deb" "$root/tmp/debs/"
  in_root dpkg -i "/tmp/debs/$(basename "$runtime_deb")" "/tmp/debs/$(basename "$dev_deb")"
  # The tool's further dependencies (the media libraries, where it links
  # them) come from the mirror, named by its own Depends field.
  others=$(depends_of "$tools_deb" | tr ',' '\n' | sed 's/(.*//; s/|.*//; s/ //g' | grep -v '^libadlib1$' || true)
  missing=()
  for package in $others; do
    in_root dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "from the mirror: ${missing[*]}"
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
  in_root dpkg -i "/tmp/debs/$(basename "$tools_deb")"
  in_root dpkg -s libadlib1 libadlib-dev adlib-tools | grep -E '^(Package|Status|Version):'
else
  step "dpkg -x into $root (no debootstrap)"
  for deb in "$runtime_deb" "$dev_deb" "$tools_deb"; do dpkg -x "$deb" "$root"; done
  # Would they install here? dpkg --dry-run checks every dependency and
  # changes nothing.
  dpkg --dry-run -i "$runtime_deb" "$dev_deb" "$tools_deb" >/dev/null ||
    fail "the packages' dependencies are not met on this machine"
fi

# ---- consumers built against the installed libadlib-dev
mkdir -p "$root/tmp/adlib-test"
consumer_dir=$root/tmp/adlib-test
run_consumer() {  # name
  rm -rf "$consumer_dir/run-$1" && mkdir -p "$consumer_dir/run-$1"
  if [ "$root_mode" = debootstrap ]; then
    in_root sh -c "cd /tmp/adlib-test/run-$1 && /tmp/adlib-test/$1"
  else
    (cd "$consumer_dir/run-$1" && in_root "$consumer_dir/$1")
  fi
  echo "$1: passed"
}

step "consumer through pkg-config"
flags=$(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$root/$libdir/pkgconfig" \
  pkg-config --cflags --libs "adlib >= $version")
case $flags in *"$root"*) ;; *) fail "pkg-config found adlib outside the root: $flags" ;; esac
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Werror tests/packaging/consumer/consumer.c -o "$consumer_dir/consumer-pkg-config" $flags
run_consumer consumer-pkg-config

step "consumer through find_package(adlib)"
# The root is the only place searched for the package; the
# consumer gets no run path, so it finds libadlib.so.1 as any program does.
cmake -S tests/packaging/find_package -B "$build_dir/find_package" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$root" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
  -DCMAKE_SKIP_RPATH=ON >/dev/null
grep -qx "adlib_DIR:PATH=$root/$libdir/cmake/adlib" "$build_dir/find_package/CMakeCache.txt" ||
  fail "find_package found adlib outside the root: $(grep '^adlib_DIR' "$build_dir/find_package/CMakeCache.txt")"
cmake --build "$build_dir/find_package" >/dev/null
cp "$build_dir/find_package/consumer" "$consumer_dir/consumer-find-package"
run_consumer consumer-find-package

step "the installed adlib command"
in_root /usr/bin/adlib --help
cp -r examples/voice "$consumer_dir/voice"
if [ "$root_mode" = debootstrap ]; then voice=/tmp/adlib-test/voice; else voice=$consumer_dir/voice; fi
in_root /usr/bin/adlib check "$voice"
in_root /usr/bin/adlib decode --catalog "$voice" '#3' -o "$voice/wait.wav"
[ -s "$consumer_dir/voice/wait.wav" ] || fail "adlib decode wrote nothing"
# A media command runs in the packaged media part, which starts with every
# media library it links.
in_root /usr/bin/adlib conform --help | grep -q '^Usage: adlib conform' ||
  fail "adlib conform does not run in the packaged media part"

if [ "$root_mode" = debootstrap ]; then
  step "dpkg --purge"
  in_root dpkg --purge adlib-tools libadlib-dev libadlib1 >/dev/null
  left=$(find "$root/usr" -name '*adlib*' | sed "s|^$root||")
  [ -z "$left" ] || fail "left after purging: $left"
fi
rm -rf "$root"
echo "test-packages: passed ($root_mode root), $(( $(date +%s) - start )) s"
