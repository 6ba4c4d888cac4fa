#!/usr/bin/env bash
# The first build of a voice side by side with its peer: `adlib build` of a
# generated manifest (bench/voice_recordings.sh: clips of 2-5 s from four
# kinds of recording) beside sox converting the same recordings on as many
# processes as there are cores (`xargs -P`, `sox -D IN -c 1 -b 16 OUT rate
# -v 16000`), followed by `adlib make-catalog` so that both end with a
# catalogue. Rounds are interleaved, each run timed from after the removal
# of the output the round before left and after a `sync` (adlib syncs
# its file system once before it puts the voice in place, and should not
# wait there for what sox left unwritten); prints medians and the ratio.
#
#   bench/build.sh [--quick] [--build DIR] [--clips N] [--reps N] [--jobs N]
#
# --quick: 40 clips and 1 round, for CI.
# --build: a build directory that has built tools/adlib with the media
#          part (default build-bench).
# --jobs:  workers for both sides (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
source bench/voice_recordings.sh

clips=500
reps=5
build=build-bench
jobs=$(nproc)
bench_quick() { clips=40; reps=1; }
bench_parse_args --clips clips --reps reps --jobs jobs -- "$@"

adlib=$(bench_adlib "$build")
bench_require sox xargs
work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_build_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
make_voice_recordings "$work" "$clips"

# sox's side: the clips, then a catalogue of them.
awk -F'\t' '{ printf "%s\t%s\t%s.wav\n", $1, $2, $2 }' "$manifest" >"$work/sox.tsv"
sox_parallel() {
  mkdir -p "$work/sox"
  awk -F'\t' -v r="$work/recordings" -v o="$work/sox" '{ printf "%s/%s\n%s/%s.wav\n", r, $3, o, $2 }' "$manifest" |
    xargs -d '\n' -n 2 -P "$jobs" sh -c 'sox -D "$0" -c 1 -b 16 "$1" rate -v 16000'
  "$adlib" make-catalog "$work/sox.tsv" -o "$work/sox" >/dev/null
}
first_build() {
  "$adlib" build "$manifest" -o "$work/voice" -j "$jobs" >"$work/build.out" 2>&1 ||
    { cat "$work/build.out" >&2; exit 1; }
}

declare -A times
for ((r = 1; r <= reps; r++)); do
  for name in sox first; do
    # The last round's output is removed before the clock starts: removing
    # it is no part of either side's work. Then what the other side left
    # unwritten goes to the disk: adlib's one sync of its file system would
    # wait for it too.
    case $name in
      sox) rm -rf "$work/sox" ;;
      first) rm -rf "$work/voice" ;;
    esac
    sync
    start=$(now_us)
    case $name in
      sox) sox_parallel ;;
      first) first_build ;;
    esac
    times[$name]+="$(( $(now_us) - start )) "
  done
done
[[ $(find "$work/sox" -name '*.wav' | wc -l) -eq $clips ]] || { echo "sox made too few clips" >&2; exit 1; }
grep -q "^$clips items: " "$work/build.out" || { cat "$work/build.out" >&2; exit 1; }

sox_us=$(echo "${times[sox]}" | median)
first_us=$(echo "${times[first]}" | median)
printf '%d clips, %s s of audio in all (44.1 kHz stereo 24-bit, 48 kHz float, 48 kHz FLAC, 22.05 kHz 16-bit)\n' \
  "$clips" "$audio_seconds"
printf '%d interleaved rounds, medians, %d workers on %d cores\n\n' "$reps" "$jobs" "$(nproc)"
awk -v s="$sox_us" -v f="$first_us" -v j="$jobs" 'BEGIN {
  printf "%-44s %10.1f ms\n", "sox on " j " processes, then make-catalog", s / 1000
  printf "%-44s %10.1f ms   %6.2f x as fast as sox\n", "adlib build -j " j " (first build)", f / 1000, s / f
}'
