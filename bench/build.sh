#!/usr/bin/env bash
# Voice building side by side: `adlib build -j` of a manifest of short
# clips (2-5 s each, cut from espeak-ng speech and stored as 44.1 kHz
# stereo 24-bit WAV, 48 kHz mono float WAV, 48 kHz stereo FLAC and
# 22.05 kHz mono 16-bit WAV in turn) beside the same conversions done by
# sox one after the other (`sox IN -r 16000 -c 1 -b 16 OUT`), and a rebuild
# of the unchanged manifest beside the first build. Runs are interleaved;
# prints median times and the ratios.
#
#   bench/build.sh [--quick] [--build DIR] [--clips N] [--reps N]
#
# --quick: 40 clips and 1 repetition, for CI.
# --build: a build directory that has built tools/adlib with the media
#          part (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

clips=500
reps=3
build=build-bench
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) clips=40; reps=1 ;;
    --build) build="$2"; shift ;;
    --clips) clips="$2"; shift ;;
    --reps) reps="$2"; shift ;;
    *) echo "usage: $0 [--quick] [--build DIR] [--clips N] [--reps N]" >&2; exit 2 ;;
  esac
  shift
done

adlib="$build/tools/adlib"
[[ -x "$adlib" ]] || { echo "missing $adlib: build $build first" >&2; exit 1; }
if "$adlib" --help | grep -qE "^ +build .*not in this build"; then
  echo "$adlib was built without the media part; nothing to measure" >&2
  exit 1
fi
for tool in espeak-ng sox soxi flac; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_build_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/recordings"

# --- The recordings: one stretch of speech, cut into clips of 2 to 5 s.
cat >"$work/text.txt" <<'TEXT'
Please hold the line, your call is important to us. The next free agent
will be with you shortly. You can also reach us on the web, where most
questions are answered at once. Say yes to continue, or no to go back to
the main menu. Sorry, I did not catch that. Please say your account number
one digit at a time. Thank you. Your balance is being looked up. One moment
please. The number you have dialled is not in service. Goodbye.
TEXT
espeak-ng -f "$work/text.txt" -w "$work/speech.wav"
length=$(soxi -D "$work/speech.wav")
manifest="$work/recordings/voice.manifest"
: >"$manifest"
for ((i = 0; i < clips; i++)); do
  duration=$(awk -v i="$i" 'BEGIN { printf "%.2f", 2 + (i * 37 % 31) / 10 }')          # 2.0 .. 5.0 s
  offset=$(awk -v i="$i" -v l="$length" -v d="$duration" 'BEGIN { printf "%.2f", (i * 7.3) % (l - d) }')
  case $((i % 4)) in
    0) name="clip$i.wav";  set -- -r 44100 -c 2 -e signed-integer -b 24 ;;
    1) name="clip$i.wav";  set -- -r 48000 -c 1 -e floating-point -b 32 ;;
    2) name="clip$i.flac"; set -- -r 48000 -c 2 -b 16 ;;
    3) name="clip$i.wav";  set -- -r 22050 -c 1 -e signed-integer -b 16 ;;
  esac
  sox -D "$work/speech.wav" "$@" "$work/recordings/$name" trim "$offset" "$duration"
  printf '%d\tclip%d\t%s\n' "$i" "$i" "$name" >>"$manifest"
done
cat "$work"/recordings/* >/dev/null  # into the page cache
audio=$(awk -v n="$clips" 'BEGIN { s = 0; for (i = 0; i < n; i++) s += 2 + (i * 37 % 31) / 10; printf "%.0f", s }')

sox_serial() {
  mkdir -p "$work/sox"
  local line id name source
  while IFS=$'\t' read -r id name source; do
    sox "$work/recordings/$source" -r 16000 -c 1 -b 16 "$work/sox/$name.wav"
  done <"$manifest"
}
first_build() { rm -rf "$work/voice"; "$adlib" build "$manifest" -o "$work/voice" >/dev/null 2>&1; }
rebuild() { "$adlib" build "$manifest" -o "$work/voice" >"$work/rebuild.out" 2>&1; }
# What every build ends with, alone: the check of the voice (each clip loaded whole).
check() { "$adlib" check "$work/voice" >/dev/null; }

now_us() { echo $(( $(date +%s%N) / 1000 )); }
declare -A times
for ((r = 1; r <= reps; r++)); do
  for name in sox first rebuild check; do
    start=$(now_us)
    case $name in
      sox) sox_serial ;;
      first) first_build ;;
      rebuild) rebuild ;;
      check) check ;;
    esac
    times[$name]+="$(( $(now_us) - start )) "
  done
done
grep -q "nothing to convert" "$work/rebuild.out" || { echo "the rebuild converted clips:" >&2; cat "$work/rebuild.out" >&2; exit 1; }
grep -q "$clips items: $clips ok, 0 failed" "$work/rebuild.out" || { cat "$work/rebuild.out" >&2; exit 1; }

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
sox_us=$(echo "${times[sox]}" | median)
first_us=$(echo "${times[first]}" | median)
rebuild_us=$(echo "${times[rebuild]}" | median)
check_us=$(echo "${times[check]}" | median)
printf '%d clips, %s s of audio in all (44.1 kHz stereo 24-bit, 48 kHz float, 48 kHz FLAC, 22.05 kHz 16-bit)\n' \
  "$clips" "$audio"
printf '%d interleaved repetitions, medians, on %d cores\n\n' "$reps" "$(nproc)"
awk -v s="$sox_us" -v f="$first_us" -v r="$rebuild_us" -v c="$check_us" 'BEGIN {
  printf "%-34s %10.1f ms\n", "sox, one clip after the other", s / 1000
  printf "%-34s %10.1f ms   %6.2f x as fast as sox\n", "adlib build -j (first build)", f / 1000, s / f
  printf "%-34s %10.1f ms   %6.2f x as fast as the first build\n", "adlib build (unchanged manifest)", r / 1000, f / r
  printf "%-34s %10.1f ms   (part of every build)\n", "adlib check of the voice alone", c / 1000
}'
