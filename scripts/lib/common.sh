# shellcheck shell=bash
# Sourced by the scripts of scripts/ (not run): what they share.
#
#   ADLIB_JOBS=N        parallel jobs of builds and tests (default: the
#                       number of cores, at most 8)
#   ADLIB_BUILD_DIR=DIR the build folder of a script that has one of its own
#                       (test-x86.sh, test-arm64.sh, test-windows.sh,
#                       test-packages.sh, coverage.sh, fuzz.sh)
#   ADLIB_GTEST_SOURCE_DIR=DIR  the GoogleTest sources cross builds build
#                       their tests against (default /usr/src/googletest)

# The number of parallel jobs.
adlib_jobs() {
  if [ -n "${ADLIB_JOBS:-}" ]; then
    echo "$ADLIB_JOBS"
  else
    local cores
    cores=$(nproc)
    if [ "$cores" -gt 8 ]; then cores=8; fi
    echo "$cores"
  fi
}

# The build folder: ADLIB_BUILD_DIR, else the script's own DEFAULT.
adlib_build_dir() {  # DEFAULT
  echo "${ADLIB_BUILD_DIR:-$1}"
}

adlib_gtest_source() {
  echo "${ADLIB_GTEST_SOURCE_DIR:-/usr/src/googletest}"
}

# Configures a cross build with GoogleTest built from source and warnings as
# errors, builds it and runs its tests, saying each stage:
#   == configure DIR[ (WHAT)]   == build   == test[ under WHERE]
# The configure step's output goes to LOG; when LOG is a file, the tests it
# left out, and why (its "-- No ..." lines), are shown. A configure or build
# that fails ends the script (set -e); the tests' status is left in
# adlib_test_status, so that the script can still say how long it took.
#   adlib_configure_build_test DIR WHAT WHERE LOG CMAKE_ARG... -- CTEST_ARG...
adlib_configure_build_test() {
  local build_dir=$1 what=$2 where=$3 log=$4
  shift 4
  local configure_args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    configure_args+=("$1")
    shift
  done
  if [ $# -gt 0 ]; then shift; fi
  local jobs
  jobs=$(adlib_jobs)

  echo "== configure $build_dir${what:+ ($what)}"
  cmake -S . -B "$build_dir" "${configure_args[@]}" \
    -DADLIB_WERROR=ON \
    -DADLIB_GTEST_SOURCE_DIR="$(adlib_gtest_source)" >"$log"
  if [ "$log" != /dev/null ]; then
    grep -h '^-- No ' "$log" || true
  fi

  echo "== build"
  cmake --build "$build_dir" -j "$jobs"

  echo "== test${where:+ under $where}"
  adlib_test_status=0
  ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure --no-tests=error "$@" || adlib_test_status=$?
}
