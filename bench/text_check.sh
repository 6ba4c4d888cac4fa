#!/usr/bin/env bash
# The text check (does a take say its text?) on real prompts that nobody
# here recorded: Debian's asterisk-core-sounds-en-g722 (one professional
# speaker, 16 kHz G.722), its texts from asterisk-core-sounds-en's
# core-sounds-en.txt. Each prompt is decoded to a 16 kHz WAV with ffmpeg
# and three voices are built from them:
#   right     every take under its own text
#   swapped   every take under the next prompt's text (another prompt's take)
#   changed   every take under its own text with one word replaced by a
#             word of another prompt (one word changed)
# `adlib verify --format json` then gives each take's score and decision.
# Prints the equal-error rate of the score for each kind of wrong text,
# the rates of the decision at the threshold the tool uses, and the
# check's cost: the first build's wall and processor time beside a build
# with --no-text-check (the check's own wall time from the build's
# "checked the texts of N takes in S s"), and the processor time scaled to
# 500 takes of 3.5 s on 15 idle cores.
#
#   bench/text_check.sh [--quick] [--build DIR] [--jobs N] [--prompts N]
#
# --quick:   the first 60 prompts.
# --build:   a build directory that has built tools/adlib with the media
#            part and the recogniser (default build-bench).
# --prompts: use at most N prompts (default: all with a text the
#            recogniser's dictionary knows).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

build=build-bench
jobs=$(nproc)
prompts=100000
bench_quick() { prompts=60; }
bench_parse_args --jobs jobs --prompts prompts -- "$@"

adlib=$(bench_tool "$build")
bench_require ffmpeg python3 xargs /usr/bin/time
sounds=$(dpkg -L asterisk-core-sounds-en-g722 2>/dev/null | grep '/en_US_f_Allison/[^/]*\.g722$' | head -1 || true)
texts=$(dpkg -L asterisk-core-sounds-en 2>/dev/null | grep 'core-sounds-en\.txt' | head -1 || true)
if [[ -z $sounds || -z $texts ]]; then
  echo "text_check.sh: needs the Debian packages asterisk-core-sounds-en-g722 and asterisk-core-sounds-en" >&2
  exit 2
fi
sounds=$(dirname "$sounds")
work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_text_check_bench_XXXXXX")
trap '[[ -n ${ADLIB_KEEP_BENCH:-} ]] || rm -rf "$work"' EXIT
mkdir -p "$work/takes"

# The prompts: "name: text" lines, a bracketed text being a tone, not words.
case $texts in
  *.gz) zcat "$texts" ;;
  *) cat "$texts" ;;
esac | python3 -c '
import os, sys
sounds, limit = sys.argv[1], int(sys.argv[2])
count = 0
for line in sys.stdin:
    if line.startswith(";") or ":" not in line:
        continue
    name, text = (part.strip() for part in line.split(":", 1))
    if not text or text.startswith("[") or not os.path.exists(os.path.join(sounds, name + ".g722")):
        continue
    print(name + "\t" + text)
    count += 1
    if count == limit:
        break
' "$sounds" "$prompts" >"$work/prompts.tsv"

# A prompt in a subfolder ("digits/1") is a take of its own name ("digits_1").
awk -F'\t' -v s="$sounds" -v t="$work/takes" '{ n = $1; gsub("/", "_", n); printf "%s/%s.g722\n%s/%s.wav\n", s, $1, t, n }' \
  "$work/prompts.tsv" |
  xargs -d '\n' -n 2 -P "$jobs" sh -c 'ffmpeg -nostdin -loglevel error -y -i "$0" -ar 16000 -ac 1 "$1"' 

python3 bench/text_check_sets.py manifests "$work/prompts.tsv" "$work"

# The first build of one manifest: its wall time and processor time
# (user and system, all threads) in WORK/NAME.time. A machine that others
# share makes the wall time long; the processor time is the cost.
run_build() {  # NAME [OPTIONS]
  local name=$1
  shift
  rm -rf "${work:?}/$name"
  /usr/bin/time -f '%e %U %S' -o "$work/$name.time" \
    "$adlib" build "$work/$name.manifest" -o "$work/$name" -j "$jobs" "$@" >"$work/$name.out" 2>&1 || true
}
run_build plain --no-text-check
run_build right
run_build swapped
run_build changed
for name in right swapped changed; do
  grep -q "^[0-9]* items: " "$work/$name.out" || { cat "$work/$name.out" >&2; exit 1; }
  "$adlib" verify "$work/$name" --format json >"$work/$name.json"
done
check_line=$(grep '^checked the texts of' "$work/right.out" || echo "checked the texts of 0 takes in 0 s")

python3 bench/text_check_sets.py report "$work" "$jobs" "$(cat "$work/plain.time")" "$(cat "$work/right.time")" \
  "$check_line"
