#!/usr/bin/env bash
# adlib conform beside sox on 10-minute recordings (44.1 kHz stereo 24-bit
# and 48 kHz mono float): speed (interleaved runs, medians, ratios), peak
# memory (GNU time), and the quality of the result measured against the
# exact float64 reference of the test signal (bench/conform_signal.py):
# in-band (20 Hz to 7 kHz) SNR, passband flatness to 7 kHz, the -3 dB point.
#
#   bash bench/conform.sh [--quick] [--build DIR] [--runs N]
#
# --quick: 20-second recordings and 3 runs, to show that it works (the
# times are not judged then). The adlib tool is DIR/tools/adlib (default
# build-bench, else build).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

seconds=600
runs=5
build=
while [ $# -gt 0 ]; do
  case $1 in
    --quick) seconds=20; runs=3 ;;
    --build) build=$2; shift ;;
    --runs) runs=$2; shift ;;
    *) echo "conform.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$build" ]; then
  if [ -x build-bench/tools/adlib ]; then build=build-bench; else build=build; fi
fi
adlib=$PWD/$build/tools/adlib
[ -x "$adlib" ] || { echo "conform.sh: no $adlib; build the tool first" >&2; exit 2; }
# Debian's python3, which has python3-numpy (a python earlier on PATH may not).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
signal="$python $PWD/bench/conform_signal.py"
gnutime=/usr/bin/time
for tool in sox "$gnutime"; do
  command -v "$tool" >/dev/null || { echo "conform.sh: $tool is missing (scripts/install-deps.sh suite)" >&2; exit 2; }
done

work=$PWD/$build/conform-bench
mkdir -p "$work"
cd "$work"

# name: input, then the command with IN and OUT
declare -A commands=(
  [adlib]="$adlib conform IN -o OUT --force"
  [adlib-loudness]="$adlib conform IN -o OUT --force --loudness -20"
  [sox]="sox IN -r 16000 -c 1 -b 16 OUT"
  [sox-v]="sox -D IN -c 1 -b 16 OUT rate -v 16000"
)
order=(adlib sox sox-v adlib-loudness)


# Runs one command; prints "seconds kilobytes".
timed() {
  local input=$1 name=$2 output=$3
  local command=${commands[$name]}
  command=${command//IN/$input}
  command=${command//OUT/$output}
  # shellcheck disable=SC2086
  "$gnutime" -f "%e %M" -o time.txt $command >/dev/null 2>&1
  cat time.txt
}

printf '%s-second recordings, %s interleaved runs each, medians\n' "$seconds" "$runs"
for input in in44-s24 in48-f32; do
  case $input in
    in44-s24) rate=44100; channels=2; format=s24; what="44.1 kHz stereo 24-bit" ;;
    in48-f32) rate=48000; channels=1; format=f32; what="48 kHz mono float" ;;
  esac
  file=$input-$seconds.wav
  [ -f "$file" ] || $signal make "$seconds" "$rate" "$channels" "$format" "$file"
  cat "$file" >/dev/null  # in the page cache before the first run
  declare -A times=() memory=()
  for ((run = 0; run < runs; ++run)); do
    for name in "${order[@]}"; do
      read -r elapsed kilobytes < <(timed "$file" "$name" "$input-$name.wav")
      times[$name]+="$elapsed "
      memory[$name]=$kilobytes
    done
  done
  printf '\n%s (%s)\n' "$what" "$file"
  printf '  %-15s %9s %9s %9s  %s\n' command median "MB peak" "SNR dB" "flatness to 7 kHz, -3 dB point"
  declare -A medians=()
  for name in "${order[@]}"; do
    medians[$name]=$(tr ' ' '\n' <<<"${times[$name]}" | grep . | median)
    if [ "$name" = adlib-loudness ]; then
      # Its gain moves the level away from the reference's: timed only.
      printf '  %-15s %8ss %9.1f %9s  %s\n' "$name" "${medians[$name]}" \
        "$(awk -v k="${memory[$name]}" 'BEGIN { print k / 1024 }')" - "(gain applied; not compared)"
      continue
    fi
    quality=$($signal analyse "$input-$name.wav" "$seconds" "$channels")
    snr=$($python -c "import json,sys; print('%.2f' % json.loads(sys.argv[1])['snr_db'])" "$quality")
    shape=$($python -c "import json,sys; q=json.loads(sys.argv[1]); m=q['minus3_hz']; print('%+.4f..%+.4f dB, %s Hz' % (q['flat_min_db'], q['flat_max_db'], ('%.0f' % m) if isinstance(m, float) else m))" "$quality")
    printf '  %-15s %8ss %9.1f %9s  %s\n' "$name" "${medians[$name]}" "$(awk -v k="${memory[$name]}" 'BEGIN { print k / 1024 }')" "$snr" "$shape"
  done
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
  printf '  speed: adlib %sx sox, %sx sox -v; adlib --loudness %sx sox\n' \
    "$(ratio "${medians[sox]}" "${medians[adlib]}")" "$(ratio "${medians[sox-v]}" "${medians[adlib]}")" \
    "$(ratio "${medians[sox]}" "${medians[adlib-loudness]}")"
  unset times memory medians
done

# Peak memory must not grow with the length: a 20-second recording beside.
if [ "$seconds" -gt 20 ]; then
  short=in44-s24-20.wav
  [ -f "$short" ] || $signal make 20 44100 2 s24 "$short"
  read -r _ small < <(timed "$short" adlib short-adlib.wav)
  read -r _ large < <(timed "in44-s24-$seconds.wav" adlib long-adlib.wav)
  printf '\npeak memory of adlib conform: %.1f MB for 20 s, %.1f MB for %s s (44.1 kHz stereo 24-bit)\n' \
    "$(awk -v k="$small" 'BEGIN { print k / 1024 }')" "$(awk -v k="$large" 'BEGIN { print k / 1024 }')" "$seconds"
fi
