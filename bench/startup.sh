#!/usr/bin/env bash
# How long adlib takes to start: `adlib --version` beside `sox --version`
# (the aim: no more than 1.5 times sox's time), and the plain commands a
# shell loop runs, `adlib info` of one clip beside `sox --i` of the same
# file. Each round runs every command N times in a row; the rounds are
# interleaved and their medians compared.
#
#   bench/startup.sh [--quick] [--build DIR] [--runs N] [--rounds N]
#
# --quick: 50 runs in 5 rounds, for CI.
# --build: a build directory whose tools/adlib to time (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

runs=200
rounds=7
build=build-bench
bench_quick() { runs=50; rounds=5; }
bench_parse_args --runs runs --rounds rounds -- "$@"

adlib=$(bench_tool "$build")
bench_require sox
clip=examples/voice/hello.wav

work=$(mktemp -d "${TMPDIR:-/tmp}/adlib_startup_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

# Milliseconds per run of the command, over `runs` runs in a row.
per_run() {
  local start end
  start=$(now_us)
  for ((k = 0; k < runs; k++)); do "$@" >/dev/null 2>&1; done
  end=$(now_us)
  awk -v from="$start" -v to="$end" -v n="$runs" 'BEGIN { printf "%.4f\n", (to - from) / 1000 / n }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

names=(adlib-version sox-version adlib-info sox-info)
for name in "${names[@]}"; do : >"$work/$name"; done
for ((i = 0; i < rounds; i++)); do
  per_run "$adlib" --version >>"$work/adlib-version"
  per_run sox --version >>"$work/sox-version"
  per_run "$adlib" info "$clip" >>"$work/adlib-info"
  per_run sox --i "$clip" >>"$work/sox-info"
done
for name in "${names[@]}"; do declare "m_${name//-/_}=$(median <"$work/$name")"; done
echo "start-up: medians of $rounds interleaved rounds of $runs runs each; libraries loaded by adlib --version: $(ldd "$adlib" | wc -l)"
echo "adlib --version:   $(printf '%.2f' "$m_adlib_version") ms   sox --version: $(printf '%.2f' "$m_sox_version") ms   ($(ratio "$m_adlib_version" "$m_sox_version") x sox)"
echo "adlib info CLIP:   $(printf '%.2f' "$m_adlib_info") ms   sox --i CLIP:  $(printf '%.2f' "$m_sox_info") ms   ($(ratio "$m_adlib_info" "$m_sox_info") x sox)"
