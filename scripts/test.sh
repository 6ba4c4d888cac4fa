#!/usr/bin/env bash
# Builds adlib and runs every test: the main suite (warnings as errors,
# tool and main job included), the sanitizer builds, the Windows build
# under Wine, the 64-bit ARM build under qemu, bounded fuzzing, coverage of src/, and a short run of the
# benchmarks and the side-by-side comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
bash scripts/install-deps.sh test
jobs=$(adlib_jobs)
# Every stage builds in a folder of its own; one folder given for all of
# them would have each stage configure over the one before.
unset ADLIB_BUILD_DIR

stage() { printf '\n==== %s\n' "$*"; }

stage "main suite"
cmake -S . -B build -DADLIB_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --no-tests=error

stage "main job on the bundled example"
bash scripts/main-job.sh

stage "voice report in Chromium"
bash scripts/test-browser.sh --build build

stage "sanitizers"
bash scripts/sanitize.sh

stage "Windows build under Wine"
bash scripts/test-windows.sh

stage "32-bit Windows build under Wine"
bash scripts/test-windows.sh --arch i686

stage "64-bit ARM build under qemu"
bash scripts/test-arm64.sh

stage "32-bit x86 Linux build"
bash scripts/test-x86.sh

stage "Debian packages"
bash scripts/test-packages.sh

stage "fuzzing, 60 s per target"
bash scripts/fuzz.sh 60

stage "coverage"
bash scripts/coverage.sh

# The benchmarks and the comparison must build and run; their times are
# judged by people, not here.
stage "benchmarks, briefly"
cmake -S . -B build-bench -DADLIB_WERROR=ON -DADLIB_BENCH=ON -DADLIB_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$jobs"
# Debian's Google Benchmark library is itself built without NDEBUG and says
# "Library was built as DEBUG" on every run; that is the benchmark library's
# own build, not adlib's (Release here), so the line is explained instead.
build-bench/bench/adlib_bench --benchmark_min_time=0.01 2>&1 >/dev/null |
  sed 's/^\*\*\*WARNING\*\*\* Library was built as DEBUG.*/note: the benchmark library (Debian'"'"'s libbenchmark) was built as DEBUG; adlib itself is a Release build here/'
/usr/bin/python3 bench/python_bench.py --quick --build build-bench
bash bench/compare.sh --quick --build build-bench
bash bench/report.sh --quick --build build-bench
bash bench/conform.sh --quick --build build-bench
bash bench/build.sh --quick --build build-bench
bash bench/check_json.sh --quick --build build-bench
bash bench/check.sh --quick --build build-bench
bash bench/startup.sh --quick --build build-bench
bash bench/rebuild.sh --quick --build build-bench
bash bench/text_check.sh --quick --build build-bench

stage "all stages passed"
