#!/usr/bin/env bash
# Builds the whole suite with gcc's coverage instrumentation in build-cov,
# runs every test, and reports line and branch coverage of src/. The last
# line printed is always the summary: "lines: X% branches: Y%". Exits
# non-zero when a test failed (the figures are printed all the same).
# Branches that only exception unwinding or the compiler's own checks
# create are left out, as the library throws nothing.
#   bash scripts/coverage.sh            (build folder: build-cov)
#   ADLIB_BUILD_DIR=other bash scripts/coverage.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
bash scripts/install-deps.sh build suite
build=$(adlib_build_dir build-cov)
jobs=$(adlib_jobs)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DADLIB_WERROR=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DADLIB_COVERAGE=ON >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
find "$build" -name '*.gcda' -delete
# Tests that kill the tool (kill -9 loops) can end a process while it
# writes its counters; the next process then reports the damaged file on
# standard error, where tests compare the tool's messages. Those reports
# go to a log of their own instead.
export GCOV_ERROR_FILE="$PWD/$build/gcov-errors.log"
rm -f "$GCOV_ERROR_FILE"

tests=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || tests=$?

report="$build/coverage"
mkdir -p "$report"
# The library is compiled twice (the shared library and the fault-injection
# archive), and gcov leaves the exception edges of a call untagged in the
# copy that never ran the line; so the copies are merged first, which keeps
# the tag of whichever copy ran it, and those edges are dropped after.
gcovr --root . --object-directory "$build" --filter 'src/' \
  --exclude 'src/platform/memory_failing.cpp' --exclude 'src/platform/host_calls_failing.cpp' \
  --exclude 'src/platform/chosen_refusal.h' \
  --exclude-unreachable-branches \
  --exclude-directories '.*CompilerId.*' \
  --json "$report/coverage.json" --html-details "$report/index.html" 2>"$report/gcovr.log"
/usr/bin/python3 - "$report/coverage.json" <<'PY'
import json, sys

files = json.load(open(sys.argv[1]))["files"]
total_lines = hit_lines = total_branches = hit_branches = 0
print(f"{'file':40} {'lines':>12} {'branches':>12}  missed lines / branch lines")
for entry in sorted(files, key=lambda f: f["file"]):
    lines = [l for l in entry["lines"] if not l.get("gcovr/noncode")]
    missed = [l["line_number"] for l in lines if l["count"] == 0]
    branches = [(l["line_number"], b) for l in lines for b in l.get("branches", []) if not b.get("throw")]
    missed_branches = sorted({n for n, b in branches if b["count"] == 0})
    taken = sum(1 for _, b in branches if b["count"] > 0)
    total_lines += len(lines); hit_lines += len(lines) - len(missed)
    total_branches += len(branches); hit_branches += taken
    print(f"{entry['file']:40} {len(lines) - len(missed):5}/{len(lines):<6} {taken:5}/{len(branches):<6}"
          f"  {missed or ''} {missed_branches or ''}")
pct = lambda hit, total: f"{100.0 * hit / total:.1f}%" if total else "100.0%"
print(f"lines: {pct(hit_lines, total_lines)} branches: {pct(hit_branches, total_branches)}")
PY
exit "$tests"
