#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds
# (default 60), starting from the seed corpora and growing a corpus of its
# own in build-fuzz/corpus. Prints each target's execution count; exits
# non-zero when a target finds a fault (its input lands in
# build-fuzz/artifacts/TARGET/).
#   scripts/fuzz.sh [SECONDS]
#   ADLIB_BUILD_DIR=other scripts/fuzz.sh [SECONDS]   (instead of build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh
bash scripts/install-deps.sh build suite
seconds=${1:-60}
build=$(adlib_build_dir build-fuzz)
jobs=$(adlib_jobs)

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DADLIB_WERROR=ON -DADLIB_FUZZ=ON \
  -DADLIB_TESTS=OFF -DADLIB_TOOLS=ON -DADLIB_BENCH=OFF >/dev/null
targets=(fuzz_wave fuzz_catalog fuzz_manifest)
# fuzz_conform only where the media libraries are found (see fuzz/CMakeLists.txt).
buildable=$(cmake --build "$build" --target help 2>/dev/null || true)
if grep -qw fuzz_conform <<<"$buildable"; then
  targets+=(fuzz_conform)
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" fuzz_seed_writer >/dev/null

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/fuzz_wave" "$seeds/fuzz_catalog" "$seeds/fuzz_manifest" "$seeds/fuzz_conform"
"$build/fuzz/fuzz_seed_writer" "$seeds/fuzz_wave" "$seeds/fuzz_catalog"
# The real files made by sox and ffmpeg for the library tests, as they are.
for file in tests/data/*.wav; do
  if [ -f "$file" ]; then cp "$file" "$seeds/fuzz_wave/"; fi
done

# Listings and manifests, behind the byte that chooses the kind (even: a
# catalogue listing, odd: a manifest).
for file in examples/voice/audiocfg.tsv; do
  { printf 'L'; cat "$file"; } >"$seeds/fuzz_manifest/$(basename "$file")"
done
for file in examples/recordings/*.manifest; do
  { printf 'M'; cat "$file"; } >"$seeds/fuzz_manifest/$(basename "$file")"
done

# Small recordings of every kind conform reads, behind option bytes.
if [[ " ${targets[*]} " == *" fuzz_conform "* ]]; then
  bash fuzz/make-conform-seeds.sh "$seeds/fuzz_conform"
fi

# Each input is written to a file: a memory-backed directory keeps that cheap.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=$(mktemp -d /dev/shm/adlib-fuzz.XXXXXX)
else scratch=$(mktemp -d); fi
trap 'rm -rf "$scratch"' EXIT
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/$target.log"
  mkdir -p "$corpus" "$artifacts"
  # Inputs that once found a fault, kept as regressions.
  regressions=()
  if [ -d "fuzz/corpus/$target" ]; then regressions=("fuzz/corpus/$target"); fi
  if TMPDIR="$scratch" \
     ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan-suppressions.txt" \
     "$build/fuzz/$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
       -print_final_stats=1 -artifact_prefix="$artifacts/" \
       "$corpus" "$seeds/$target" "${regressions[@]}" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    tail -n 40 "$log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  echo "$target: ${runs:-0} executions in ${seconds} s ($result)"
done
exit "$status"
