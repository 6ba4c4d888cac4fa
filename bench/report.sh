#!/usr/bin/env bash
# `adlib report` beside its peer `adlib check` on the same generated voice
# (the report loads every clip as check does, then measures and writes the
# page; the aim is at most 3 times check's time), the page's size against
# its items and its audio, the report's peak memory, and how long the page
# takes to paint its first rows in Chromium. The voice: N generated clips
# of 2-5 s (default 500). Rounds are interleaved (check, report, report
# --audio none, report --audio link in turn), and the figures are medians
# (peak memory: the largest).
#
#   bench/report.sh [--quick] [--build DIR] [--clips N] [--runs N] [--seconds MIN-MAX]
#                   [--files links|copies] [--audio MODES]
#
# --quick: 100 clips and 3 runs, for CI.
# --build: a build directory whose tools/adlib has the report command
#          (default build-bench).
# --seconds: clip lengths (default 2-5).
# --files: the clips as hard links to 48 distinct files (default), or each
#          a file of its own, as in a recorded voice (as bench/check.sh
#          makes them; linked audio then has a WAV file an item).
# --audio: the reports timed, comma-separated, of embed (the default
#          page), none and link (default all three); the page load is
#          timed for the pages made.
# A large voice, as bench/check.sh times check on it:
#   bench/report.sh --clips 65535 --seconds 0.1-0.3 --files copies --audio none --runs 5
# Needs node and npm (playwright-core is installed by npm ci in
# tests/browser), Debian's chromium and GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

clips=500
runs=7
build=build-bench
seconds=2-5
files=links
audio=embed,none,link
bench_quick() { clips=100; runs=3; }
bench_parse_args --clips clips --runs runs --seconds seconds:MIN-MAX --files files:links\|copies \
  --audio audio:MODES -- "$@"
[[ $files == links || $files == copies ]] || { echo "--files: links or copies" >&2; exit 2; }
modes=()
for mode in ${audio//,/ }; do
  case $mode in
    embed) modes+=(report) ;;
    none | link) modes+=("$mode") ;;
    *) echo "--audio: embed, none or link, comma-separated" >&2; exit 2 ;;
  esac
done

adlib=$(bench_tool "$build")
bench_require node npm /usr/bin/time
[[ -d tests/browser/node_modules/playwright-core ]] ||
  (cd tests/browser && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)

work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_report_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
voice="$work/voice"
if [[ $files == copies ]]; then
  node bench/make_report_voice.mjs "$work/linked" "$clips" "${seconds%-*}" "${seconds#*-}"
  cp -r "$work/linked" "$voice"  # without -a: every link becomes a file of its own
  rm -rf "$work/linked"
else
  node bench/make_report_voice.mjs "$voice" "$clips" "${seconds%-*}" "${seconds#*-}"
fi
"$adlib" make-catalog "$voice/listing.tsv" -o "$voice/audiocfg.dat" >/dev/null

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Runs a command under GNU time; appends its wall seconds to $1.times and
# its peak memory in KiB to $1.memory.
# (GNU time's own clock counts hundredths, too coarse for check.)
timed() {
  local name=$1; shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/$name.last" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }' >>"$work/$name.times"
  cat "$work/$name.last" >>"$work/$name.memory"
}

for ((i = 0; i < runs; i++)); do
  timed check "$adlib" check "$voice"
  rm -rf "$work/report.html" "$work/report-audio" "$work/none.html" "$work/link.html" "$work/link-audio"
  for mode in "${modes[@]}"; do
    case $mode in
      report) timed report "$adlib" report "$voice" -o "$work/report.html" ;;
      *) timed "$mode" "$adlib" report "$voice" -o "$work/$mode.html" --audio "$mode" ;;
    esac
  done
done

check=$(median <"$work/check.times")
pcm=$("$adlib" check "$voice" --format json | node -e '
  let text = ""; process.stdin.on("data", (d) => text += d).on("end", () => {
    console.log(JSON.parse(text).items.reduce((sum, item) => sum + (item.pcmLength || 0), 0)); });')
size() { stat -c %s "$1"; }
echo "voice: $clips clips of $seconds s, $((pcm / 1048576)) MiB of PCM; $(nproc) cores"
echo "check:               $(printf '%.3f' "$check") s"
for mode in "${modes[@]}"; do
  t=$(median <"$work/$mode.times")
  memory=$(sort -g "$work/$mode.memory" | tail -1)
  label=$([[ $mode == report ]] && echo "report (default)" || echo "report --audio $mode")
  printf '%-21s%.3f s  (%s x check), peak memory %d MiB\n' "$label:" "$t" "$(ratio "$t" "$check")" $((memory / 1024))
done
if [[ -f $work/report.html ]]; then
  echo "  default: $(grep -o 'Audio [a-z]*' "$work/report.html" | head -1 | tr -d '\n') ($(size "$work/report.html") bytes)"
fi
if [[ -f $work/none.html ]]; then
  awk -v page="$(size "$work/none.html")" -v n="$clips" \
    'BEGIN { printf "page --audio none:   %.2f KB per item\n", page / n / 1000 }'
fi
if [[ -f $work/report.html ]] && grep -q 'Audio embedded' "$work/report.html"; then
  awk -v page="$(size "$work/report.html")" -v pcm="$pcm" \
    'BEGIN { printf "page embedded:       %.3f x the base64 of its PCM\n", page / (4 * pcm / 3) }'
fi
if [[ -f $work/report.html ]]; then
  echo "page load (default page, $runs runs):"
  node bench/report_load.mjs "$work/report.html" "$runs" | sed 's/^/  /'
fi
if [[ -f $work/link.html ]] && ! grep -q 'Audio linked' "$work/report.html" 2>/dev/null; then
  echo "page load (--audio link):"
  node bench/report_load.mjs "$work/link.html" "$runs" | sed 's/^/  /'
fi
