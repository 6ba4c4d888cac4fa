#!/usr/bin/env bash
# The first build of a voice side by side with its peer and its floor:
# `adlib build` of a generated manifest (bench/voice_recordings.sh: clips of
# 2-5 s from four kinds of recording) beside
#  - sox converting the same recordings on as many processes as there are
#    cores (`xargs -P`, `sox -D IN -c 1 -b 16 OUT rate -v 16000`), followed
#    by `adlib make-catalog` so that both end with a catalogue;
#  - the floor (bench/build_floor.cpp): the same decode, mix, resample and
#    write of every recording in one process on every core, and nothing
#    else; once as it is and once ending with one syncfs, as a build
#    flushes its staged version once before it puts it in place.
# Rounds are interleaved, each run timed from after the removal of the
# output the round before left and after a `sync` (adlib syncs its file
# system once before it puts the voice in place, and should not wait there
# for what another side left unwritten); prints medians and the ratios.
#
#   bench/build.sh [--quick] [--build DIR] [--clips N] [--reps N] [--jobs N] [--short N]
#
# --quick: 40 clips and 1 round, for CI.
# --build: a build directory that has built tools/adlib with the media
#          part and bench/build_floor (default build-bench).
# --jobs:  workers for every side (default: the number of cores).
# --short: N short recordings of 0.1-0.3 s instead (bench/short_recordings.sh,
#          e.g. 65535, the most a voice holds), each a file of its own in
#          folders of 500; sox is left out (a process per clip measures
#          only process starts), and the peak memory (GNU time) of adlib
#          and the floor is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
source bench/voice_recordings.sh
source bench/short_recordings.sh

clips=500
reps=5
build=build-bench
jobs=$(nproc)
short=0
bench_quick() { clips=40; reps=1; }
bench_parse_args --clips clips --reps reps --jobs jobs --short short -- "$@"
((short > 0)) && clips=$short

adlib=$(bench_adlib "$build")
floor_program="$(cd "$build" && pwd)/bench/build_floor"
[[ -x $floor_program ]] || { echo "missing $floor_program: build $build with the media libraries first" >&2; exit 1; }
bench_require sox xargs /usr/bin/time
work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_build_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
if ((short > 0)); then
  make_short_recordings "$work" "$clips"
  sides=(first floor floor-sync)
else
  make_voice_recordings "$work" "$clips"
  sides=(sox first floor floor-sync)
fi

# sox's side: the clips, then a catalogue of them.
awk -F'\t' '{ printf "%s\t%s\t%s.wav\n", $1, $2, $2 }' "$manifest" >"$work/sox.tsv"
sox_parallel() {
  mkdir -p "$work/sox"
  awk -F'\t' -v r="$work/recordings" -v o="$work/sox" '{ printf "%s/%s\n%s/%s.wav\n", r, $3, o, $2 }' "$manifest" |
    xargs -d '\n' -n 2 -P "$jobs" sh -c 'sox -D "$0" -c 1 -b 16 "$1" rate -v 16000'
  "$adlib" make-catalog "$work/sox.tsv" -o "$work/sox" >/dev/null
}
# adlib and the floor under GNU time, for their peak memory (KiB, one a
# line in $work/NAME.memory).
measured() {
  local name=$1
  shift
  /usr/bin/time -f %M -a -o "$work/$name.memory" "$@"
}
first_build() {
  measured first "$adlib" build "$manifest" -o "$work/voice" -j "$jobs" >"$work/build.out" 2>&1 ||
    { cat "$work/build.out" >&2; exit 1; }
}
floor() { measured floor "$floor_program" "$manifest" "$work/floor" --jobs "$jobs"; }
floor_sync() { measured floor-sync "$floor_program" "$manifest" "$work/floor-sync" --jobs "$jobs" --syncfs; }

declare -A times
for ((r = 1; r <= reps; r++)); do
  for name in "${sides[@]}"; do
    # The last round's output is removed before the clock starts: removing
    # it is no part of any side's work. Then what the other side left
    # unwritten goes to the disk: adlib's one sync of its file system would
    # wait for it too.
    case $name in
      sox) rm -rf "$work/sox" ;;
      first) rm -rf "$work/voice" ;;
      floor) rm -rf "$work/floor" ;;
      floor-sync) rm -rf "$work/floor-sync" ;;
    esac
    sync
    start=$(now_us)
    case $name in
      sox) sox_parallel ;;
      first) first_build ;;
      floor) floor ;;
      floor-sync) floor_sync ;;
    esac
    times[$name]+="$(( $(now_us) - start )) "
  done
done
if ((short == 0)); then
  [[ $(find "$work/sox" -name '*.wav' | wc -l) -eq $clips ]] || { echo "sox made too few clips" >&2; exit 1; }
fi
grep -q "^$clips items: " "$work/build.out" || { cat "$work/build.out" >&2; exit 1; }
for side in floor floor-sync; do
  [[ $(find "$work/$side" -name '*.wav' | wc -l) -eq $clips ]] || { echo "the floor made too few clips" >&2; exit 1; }
done

median_of() { echo "${times[$1]:-0}" | median; }
peak_mib() { sort -g "$work/$1.memory" | tail -1 | awk '{ printf "%.0f", $1 / 1024 }'; }
if ((short > 0)); then
  printf '%d short recordings of 0.1-0.3 s, %s s of audio in all, in folders of 500\n' "$clips" "$audio_seconds"
else
  printf '%d clips, %s s of audio in all (44.1 kHz stereo 24-bit, 48 kHz float, 48 kHz FLAC, 22.05 kHz 16-bit)\n' \
    "$clips" "$audio_seconds"
fi
printf '%d interleaved rounds, medians, %d workers on %d cores; load average %s\n\n' "$reps" "$jobs" "$(nproc)" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
awk -v s="$(median_of sox)" -v f="$(median_of first)" -v fl="$(median_of floor)" -v fs="$(median_of floor-sync)" \
  -v j="$jobs" -v short="$short" -v mf="$(peak_mib first)" -v mfl="$(peak_mib floor)" -v mfs="$(peak_mib floor-sync)" 'BEGIN {
  if (!short) printf "%-44s %10.1f ms\n", "sox on " j " processes, then make-catalog", s / 1000
  printf "%-44s %10.1f ms   peak %4d MiB\n", "floor: decode, mix, resample, write", fl / 1000, mfl
  printf "%-44s %10.1f ms   peak %4d MiB\n", "floor, then one syncfs", fs / 1000, mfs
  printf "%-44s %10.1f ms   peak %4d MiB\n", "adlib build -j " j " (first build)", f / 1000, mf
  print ""
  if (!short) printf "adlib is %.2f x as fast as sox plus make-catalog\n", s / f
  printf "adlib takes %.2f x the floor, %.2f x the floor with its syncfs\n", f / fl, f / fs
}'
