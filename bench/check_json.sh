#!/usr/bin/env bash
# How long `adlib check --format json` takes beside plain `adlib check` of
# the same voice (the JSON is written item by item as check goes; the aim
# is no more than 1.3 times check's time). The voice: N generated short
# clips (default 3000). Medians of interleaved rounds.
#
#   bench/check_json.sh [--quick] [--build DIR] [--clips N] [--rounds N]
#
# --quick: 1000 clips and 3 rounds, for CI.
# --build: a build directory whose tools/adlib to time (default build-bench).
# Needs node (the clips are written by the browser fixture's WAV writer).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

clips=3000
rounds=9
build=build-bench
bench_quick() { clips=1000; rounds=3; }
bench_parse_args --clips clips --rounds rounds -- "$@"

adlib=$(bench_tool "$build")
bench_require node

work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_check_json_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
voice="$work/voice"
node bench/make_report_voice.mjs "$voice" "$clips"
"$adlib" make-catalog "$voice/listing.tsv" -o "$voice/audiocfg.dat" >/dev/null

# Seconds between two readings of the helper's clock (microseconds).
elapsed() { awk -v from="$1" -v to="$2" 'BEGIN { printf "%.4f\n", (to - from) / 1e6 }'; }

# One warm-up of each, then interleaved rounds, so that a slow moment of
# the machine hits both alike.
"$adlib" check "$voice" >/dev/null || true
"$adlib" check "$voice" --format json >/dev/null || true
: >"$work/text.times"
: >"$work/json.times"
for ((i = 0; i < rounds; i++)); do
  start=$(now_us); "$adlib" check "$voice" >/dev/null || true; end=$(now_us)
  elapsed "$start" "$end" >>"$work/text.times"
  start=$(now_us); "$adlib" check "$voice" --format json >/dev/null || true; end=$(now_us)
  elapsed "$start" "$end" >>"$work/json.times"
done
text=$(median <"$work/text.times")
json=$(median <"$work/json.times")
echo "voice: $clips clips, $(du -sm "$voice" | cut -f1) MiB; medians of $rounds interleaved rounds"
echo "check:                $(printf '%.3f' "$text") s"
echo "check --format json:  $(printf '%.3f' "$json") s  ($(awk -v a="$json" -v b="$text" 'BEGIN { printf "%.2f", a / b }') x check)"
