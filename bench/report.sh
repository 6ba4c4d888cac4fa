#!/usr/bin/env bash
# How long `adlib report` takes beside `adlib check` of the same voice (the
# report loads every clip as check does, then measures and writes the page;
# the aim is no more than 3 times check's time), and how long the page takes
# to open in Chromium. The voice: N generated short clips (default 10 000).
#
#   bench/report.sh [--quick] [--build DIR] [--items N] [--reps N]
#
# --quick: 1000 items and one repetition, for CI.
# --build: a build directory whose tools/adlib has the report command
#          (default build-bench).
# Needs node and npm (playwright-core is installed by npm ci in
# tests/browser) and Debian's chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

items=10000
reps=3
build=build-bench
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) items=1000; reps=1 ;;
    --build) build="$2"; shift ;;
    --items) items="$2"; shift ;;
    --reps) reps="$2"; shift ;;
    *) echo "usage: $0 [--quick] [--build DIR] [--items N] [--reps N]" >&2; exit 2 ;;
  esac
  shift
done

adlib="$(cd "$build" && pwd)/tools/adlib"
[[ -x "$adlib" ]] || { echo "missing $adlib: build $build first" >&2; exit 1; }
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
[[ -d tests/browser/node_modules/playwright-core ]] ||
  (cd tests/browser && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)

work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_report_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
voice="$work/voice"
node bench/make_report_voice.mjs "$voice" "$items"
"$adlib" make-catalog "$voice/listing.tsv" -o "$voice/audiocfg.dat"

now() { date +%s.%N; }
elapsed() { awk -v from="$1" -v to="$2" 'BEGIN { printf "%.4f\n", to - from }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Interleaved, so that a slow moment of the machine hits both alike.
: >"$work/check.times"
: >"$work/report.times"
: >"$work/report-none.times"
for ((i = 0; i < reps; i++)); do
  start=$(now); "$adlib" check "$voice" >/dev/null; end=$(now)
  elapsed "$start" "$end" >>"$work/check.times"
  rm -rf "$work/report.html" "$work/report-audio"
  start=$(now); "$adlib" report "$voice" -o "$work/report.html" >"$work/report.out"; end=$(now)
  elapsed "$start" "$end" >>"$work/report.times"
  start=$(now); "$adlib" report "$voice" -o "$work/report-none.html" --audio none >/dev/null; end=$(now)
  elapsed "$start" "$end" >>"$work/report-none.times"
done
check=$(median <"$work/check.times")
report=$(median <"$work/report.times")
none=$(median <"$work/report-none.times")
size=$(du -m "$work/report.html" | cut -f1)
echo "voice: $items items, $(du -sm "$voice" | cut -f1) MiB"
echo "check:                $(printf '%.3f' "$check") s"
echo "report (default):     $(printf '%.3f' "$report") s  ($(ratio "$report" "$check") x check; page $size MiB)"
echo "  $(tail -1 "$work/report.out")"
echo "report --audio none:  $(printf '%.3f' "$none") s  ($(ratio "$none" "$check") x check)"
node bench/report_load.mjs "$work/report.html" "$reps"
