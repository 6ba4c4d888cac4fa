#!/usr/bin/env bash
# A rebuild of an unchanged manifest side by side with its floor and its
# peers. The floor (bench/rebuild_floor.c) is what such a rebuild cannot do
# without: start a process, read the voice's build state, and look at each
# clip and each recording once (one stat each). The peers: the first build
# of the same voice, and `adlib check` of it (which a rebuild must not be
# slower than). Rounds are interleaved; prints medians and the ratios, with
# the load average the rounds ran under.
#
#   bench/rebuild.sh [--quick] [--build DIR] [--clips N] [--reps N] [--large N]
#
# --quick: 40 clips and 1 round, for CI.
# --build: a build directory that has built tools/adlib with the media
#          part and bench/ (-DADLIB_BENCH=ON; default build-bench).
# --clips: the voice of bench/voice_recordings.sh, N takes of 2-5 s
#          (default 500).
# --large: instead, a voice of N short clips (0.1-0.3 s, as many as a
#          catalogue holds: 65535), rebuilt beside the floor with each
#          rebuild's peak memory (GNU time); the first build and check are
#          left out, being measured by bench/build.sh and bench/check.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
source bench/voice_recordings.sh

clips=500
reps=7
large=0
build=build-bench
bench_quick() { clips=40; reps=1; }
bench_parse_args --clips clips --reps reps --large large -- "$@"

adlib=$(bench_adlib "$build")
floor_program="$(cd "$build" && pwd)/bench/rebuild_floor"
[[ -x $floor_program ]] || { echo "missing $floor_program: configure $build with -DADLIB_BENCH=ON" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_rebuild_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

run_or_show() { "$@" >"$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }; }
rebuild() { run_or_show "$adlib" build "$manifest" -o "$work/voice"; cp "$work/out" "$work/rebuild.out"; }
floor() { run_or_show "$floor_program" "$work/voice"; }
rebuilt_nothing() {
  grep -q "nothing to convert" "$work/rebuild.out" || { echo "the rebuild converted clips:" >&2; cat "$work/rebuild.out" >&2; exit 1; }
}

if ((large > 0)); then
  bench_require node /usr/bin/time
  # Short recordings, hard links to a few files (a recording may be named
  # by many lines); the voice's clips are each a file of their own.
  node bench/make_report_voice.mjs "$work/recordings" "$large" 0.1 0.3
  manifest="$work/recordings/voice.manifest"
  awk -F'\t' '{ gsub(/\\/, "/", $3); print $1 "\t" $2 "\t" $3 }' "$work/recordings/listing.tsv" >"$manifest"
  build_start=$(now_us)
  run_or_show "$adlib" build "$manifest" -o "$work/voice"
  build_us=$(( $(now_us) - build_start ))
  rebuild  # the state as a rebuild finds it: checked once, kept
  : >"$work/memory"
  declare -A times
  for ((r = 1; r <= reps; r++)); do
    for name in rebuild floor; do
      start=$(now_us)
      case $name in
        rebuild) /usr/bin/time -f "%M" -a -o "$work/memory" "$adlib" build "$manifest" -o "$work/voice" >"$work/rebuild.out" 2>&1 ;;
        floor) floor ;;
      esac
      times[$name]+="$(( $(now_us) - start )) "
    done
  done
  rebuilt_nothing
  rebuild_us=$(echo "${times[rebuild]}" | median)
  floor_us=$(echo "${times[floor]}" | median)
  peak_kib=$(sort -g "$work/memory" | tail -1)
  printf '%d clips; %d interleaved rounds, medians, on %d cores; load average %s\n\n' \
    "$large" "$reps" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v b="$build_us" -v r="$rebuild_us" -v f="$floor_us" -v m="$peak_kib" 'BEGIN {
    printf "%-36s %10.3f s   (once, to make the voice)\n", "adlib build (first build)", b / 1e6
    printf "%-36s %10.3f s   peak memory %d MiB\n", "adlib build (unchanged manifest)", r / 1e6, m / 1024
    printf "%-36s %10.3f s   the rebuild takes %.2f x the floor\n", "floor (state read, one stat a file)", f / 1e6, r / f
  }'
  exit 0
fi

make_voice_recordings "$work" "$clips"
first_build() { run_or_show "$adlib" build "$manifest" -o "$work/first"; }
check() { run_or_show "$adlib" check "$work/voice"; }

run_or_show "$adlib" build "$manifest" -o "$work/voice"
declare -A times
for ((r = 1; r <= reps; r++)); do
  for name in first rebuild check floor; do
    # The last first build is removed before the clock starts, as no part of
    # the next one's work.
    if [[ $name == first ]]; then rm -rf "$work/first"; fi
    sync  # the first build syncs its file system: nothing else left to write
    start=$(now_us)
    case $name in
      first) first_build ;;
      rebuild) rebuild ;;
      check) check ;;
      floor) floor ;;
    esac
    times[$name]+="$(( $(now_us) - start )) "
  done
done
rebuilt_nothing

first_us=$(echo "${times[first]}" | median)
rebuild_us=$(echo "${times[rebuild]}" | median)
check_us=$(echo "${times[check]}" | median)
floor_us=$(echo "${times[floor]}" | median)
printf '%d clips, %s s of audio; %d interleaved rounds, medians, on %d cores; load average %s\n\n' \
  "$clips" "$audio_seconds" "$reps" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
awk -v f="$first_us" -v r="$rebuild_us" -v c="$check_us" -v l="$floor_us" 'BEGIN {
  printf "%-36s %10.1f ms\n", "adlib build (first build)", f / 1000
  printf "%-36s %10.1f ms   %6.2f x as fast as the first build\n", "adlib build (unchanged manifest)", r / 1000, f / r
  printf "%-36s %10.1f ms   the rebuild takes %.2f x its time\n", "adlib check of the voice", c / 1000, r / c
  printf "%-36s %10.1f ms   the rebuild takes %.2f x the floor\n", "floor (state read, one stat a file)", l / 1000, r / l
}'
