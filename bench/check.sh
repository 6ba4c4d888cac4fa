#!/usr/bin/env bash
# `adlib check` of a large voice beside its floor: reading every clip file
# whole, on as many processes as there are cores (`xargs -P`), and nothing
# else; check reads each header, loads each clip whole through the library
# and measures it, on every core. The voice: N generated clips of 0.1-0.3 s
# (default 65535), each a file of its own as in a recorded voice (hard
# links to a few files would make every core contend for the same few).
# Medians of interleaved rounds, with check's peak memory.
#
#   bench/check.sh [--quick] [--build DIR] [--clips N] [--rounds N]
#
# --quick: 2000 clips and 3 rounds, for CI.
# --build: a build directory whose tools/adlib to time (default build-bench).
# Needs node (the clips are written by the browser fixture's WAV writer)
# and GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

clips=65535
rounds=5
build=build-bench
bench_quick() { clips=2000; rounds=3; }
bench_parse_args --clips clips --rounds rounds -- "$@"

adlib=$(bench_tool "$build")
bench_require node xargs /usr/bin/time

work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_check_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
node bench/make_report_voice.mjs "$work/linked" "$clips" 0.1 0.3
cp -r "$work/linked" "$work/voice"  # without -a: every link becomes a file of its own
rm -rf "$work/linked"
voice="$work/voice"
"$adlib" make-catalog "$voice/listing.tsv" -o "$voice/audiocfg.dat" >/dev/null
find "$voice" -name '*.wav' -print0 >"$work/clips"

now() { date +%s.%N; }
elapsed() { awk -v from="$1" -v to="$2" 'BEGIN { printf "%.4f\n", to - from }'; }
floor() { xargs -0 -P "$(nproc)" -n 512 cat <"$work/clips" >/dev/null; }

floor
"$adlib" check "$voice" >/dev/null
: >"$work/check.times"
: >"$work/floor.times"
for ((i = 0; i < rounds; i++)); do
  start=$(now)
  /usr/bin/time -f "%M" -o "$work/check.memory" -a "$adlib" check "$voice" >/dev/null
  end=$(now)
  elapsed "$start" "$end" >>"$work/check.times"
  start=$(now); floor; end=$(now)
  elapsed "$start" "$end" >>"$work/floor.times"
done
check=$(median <"$work/check.times")
floor_s=$(median <"$work/floor.times")
memory=$(sort -g "$work/check.memory" | tail -1)
echo "voice: $clips clips, $(du -sm "$voice" | cut -f1) MiB; medians of $rounds interleaved rounds on $(nproc) cores"
echo "floor (cat of every clip, xargs -P$(nproc)):  $(printf '%.3f' "$floor_s") s"
printf 'adlib check:                              %.3f s  (%s x the floor), peak memory %d MiB\n' \
  "$check" "$(awk -v a="$check" -v b="$floor_s" 'BEGIN { printf "%.2f", a / b }')" $((memory / 1024))
