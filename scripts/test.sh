#!/usr/bin/env bash
# Builds adlib and runs every test: the main suite (warnings as errors),
# then the sanitizer builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DADLIB_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

bash scripts/sanitize.sh

# Benchmarks and the side-by-side comparison, run for a moment: they must
# build and run; their times are judged by people, not here.
cmake -S . -B build-bench -DADLIB_WERROR=ON -DADLIB_BENCH=ON -DADLIB_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$jobs"
build-bench/bench/adlib_bench --benchmark_min_time=0.01 >/dev/null
bash bench/compare.sh --quick --build build-bench
