#!/usr/bin/env bash
# Side by side: `adlib decode --raw` against what users would otherwise run
# to turn an 8 kHz mu-law WAVE file into 16 kHz 16-bit PCM: sox, ffmpeg,
# and a small libsndfile program that doubles the rate by the same rule.
# Makes about an hour of speech (espeak-ng, looped with sox), runs every
# command in interleaved repetitions and prints median times, each peer's
# time as a multiple of ours, and peak memory (maximum resident set).
#
#   bench/compare.sh [--quick] [--build DIR] [--reps N]
#
# --quick: one minute of audio and 3 repetitions, for CI.
# --build: a build directory configured with -DADLIB_BENCH=ON that has
#          built tools/adlib and bench/sndfile_decode (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

seconds=3600
reps=5
build=build-bench
bench_quick() { seconds=60; reps=3; }
bench_parse_args --reps reps -- "$@"

adlib="$build/tools/adlib"
sndfile_decode="$build/bench/sndfile_decode"
for tool in "$adlib" "$sndfile_decode"; do
  [[ -x "$tool" ]] || { echo "missing $tool: build $build first" >&2; exit 1; }
done
bench_require espeak-ng sox soxi ffmpeg /usr/bin/time

work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_compare_XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- The audio: a few paragraphs of speech, looped to the length asked for.
cat >"$work/text.txt" <<'TEXT'
The audio manager keeps a catalogue of recorded clips and delivers them as
sixteen bit samples at sixteen thousand samples per second. Clips that were
stored as eight bit G seven eleven codes at eight thousand samples per second
are expanded and doubled in rate on the way. The work for each byte is tiny,
so the time it takes is mostly the time it takes to move the bytes. This
recording repeats until it is long enough to measure, about one hour of
speech in all, and every program below turns the very same file into the
very same kind of output.
TEXT
espeak-ng -f "$work/text.txt" -w "$work/speech.wav"
base=$(soxi -D "$work/speech.wav")
repeats=$(awk -v t="$seconds" -v b="$base" 'BEGIN { r = int(t / b); if (r * b < t) r++; print r - 1 }')
input="$work/speech_mulaw.wav"
sox "$work/speech.wav" -r 8000 -c 1 -e u-law -b 8 "$input" repeat "$repeats" trim 0 "$seconds"
cat "$input" >/dev/null  # into the page cache
input_bytes=$(stat -c %s "$input")

# --- The commands, by name. Each writes $work/out.raw.
names=(adlib adlib-streamed sndfile sox ffmpeg)
command_for() {
  case "$1" in
    adlib) echo "$adlib decode $input -o $work/out.raw --raw --force" ;;
    adlib-streamed) echo "$adlib decode $input -o $work/out.raw --raw --segment 65536 --force" ;;
    sndfile) echo "$sndfile_decode $input $work/out.raw" ;;
    sox) echo "sox $input -r 16000 -b 16 -e signed-integer -t raw $work/out.raw" ;;
    ffmpeg) echo "ffmpeg -nostdin -v error -y -i $input -ar 16000 -acodec pcm_s16le -f s16le $work/out.raw" ;;
  esac
}

# Same rule, same bytes: ours and the libsndfile program must agree.
$(command_for adlib) >/dev/null; mv "$work/out.raw" "$work/ours.raw"
output_bytes=$(stat -c %s "$work/ours.raw")
$(command_for sndfile) >/dev/null
if cmp -s "$work/out.raw" "$work/ours.raw"; then agree="identical"; else agree="DIFFERENT"; fi
rm -f "$work/out.raw" "$work/ours.raw"

declare -A times memory
for ((r = 1; r <= reps; r++)); do
  for name in "${names[@]}"; do
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/rss" $(command_for "$name") >/dev/null
    end=$(date +%s%N)
    times[$name]+="$(( (end - start) / 1000 )) "
    memory[$name]+="$(cat "$work/rss") "
    rm -f "$work/out.raw"
  done
done


printf 'Input: %s s of speech, 8 kHz mu-law, %d bytes; output %d bytes of 16 kHz PCM\n' \
  "$seconds" "$input_bytes" "$output_bytes"
printf 'adlib and the libsndfile program outputs: %s\n' "$agree"
printf '%d interleaved repetitions, medians\n\n' "$reps"
# Each time as a multiple of ours, whole and streamed: above 1 is slower.
ours_us=$(echo "${times[adlib]}" | median)
streamed_us=$(echo "${times[adlib-streamed]}" | median)
printf '%-15s %10s %14s %16s %14s %13s\n' command "time (ms)" "x adlib whole" "x adlib stream" "peak RSS (KB)" "RSS / output"
for name in "${names[@]}"; do
  us=$(echo "${times[$name]}" | median)
  kb=$(echo "${memory[$name]}" | median)
  awk -v n="$name" -v us="$us" -v ours="$ours_us" -v streamed="$streamed_us" -v kb="$kb" -v out="$output_bytes" \
    'BEGIN { printf "%-15s %10.1f %14.2f %16.2f %14d %13.3f\n", n, us / 1000, us / ours, us / streamed, kb, kb * 1024 / out }'
done
