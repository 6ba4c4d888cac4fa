# shellcheck shell=bash
# Sourced by the benchmark scripts of bench/ (not run): their common
# arguments, how they find what they time, and how they sum up times.

# Parses a benchmark's arguments: --quick (which calls the script's own
# bench_quick to set its short settings), --build DIR (sets `build`), and the
# script's own options, given before "--" as pairs of option and variable:
#   bench_parse_args --clips clips --rounds rounds -- "$@"
# A variable written as NAME:PLACEHOLDER ("seconds:MIN-MAX") shows that
# placeholder in the usage line instead of N. Anything else prints the usage
# line and exits 2.
bench_parse_args() {
  local -A bench_variable_of=()
  local bench_usage="usage: $0 [--quick] [--build DIR]" bench_option bench_name bench_placeholder
  while [[ $1 != -- ]]; do
    bench_option=$1 bench_name=$2 bench_placeholder=N
    shift 2
    if [[ $bench_name == *:* ]]; then
      bench_placeholder=${bench_name#*:}
      bench_name=${bench_name%%:*}
    fi
    bench_variable_of[$bench_option]=$bench_name
    bench_usage+=" [$bench_option $bench_placeholder]"
  done
  shift
  while [[ $# -gt 0 ]]; do
    case "$1" in
      --quick) bench_quick ;;
      --build) build="$2"; shift ;;
      *)
        if [[ -n ${bench_variable_of[$1]:-} ]]; then
          printf -v "${bench_variable_of[$1]}" '%s' "$2"
          shift
        else
          echo "$bench_usage" >&2
          exit 2
        fi ;;
    esac
    shift
  done
}

bench_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
  done
}

# The tool of a build folder, as an absolute path.
bench_tool() {
  local adlib
  adlib="$(cd "$1" && pwd)/tools/adlib"
  [[ -x "$adlib" ]] || { echo "missing $adlib: build $1 first" >&2; exit 1; }
  echo "$adlib"
}

# Microseconds since the epoch.
now_us() { echo $(( $(date +%s%N) / 1000 )); }

# The median of numbers given one a line or separated by spaces; with an
# even count, the mean of the middle two.
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
