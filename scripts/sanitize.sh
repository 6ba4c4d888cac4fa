#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs all of it, halting on the first report and detecting leaks; then
# builds it with ThreadSanitizer and runs the concurrency tests. The
# packaging tests are left to the plain build: their consumers are built
# outside the sanitizer flags, and mixing the two only tests the setup.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
bash scripts/install-deps.sh build suite
jobs=$(adlib_jobs)

cmake -S . -B build-asan -DADLIB_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DADLIB_TOOLS=ON \
  -DADLIB_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j "$jobs"
# The speech recogniser's own leaks are suppressed (scripts/lsan-suppressions.txt).
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt" \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^Packaging\.'

cmake -S . -B build-tsan -DADLIB_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DADLIB_TOOLS=OFF \
  -DADLIB_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target adlib_api_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure --no-tests=error -R '^Concurrency'
