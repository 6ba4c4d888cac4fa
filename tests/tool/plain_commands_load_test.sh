#!/usr/bin/env bash
# The plain commands of adlib load no media library: every shared object
# the loader initialises for list, resolve, info, decode, check,
# make-catalog, say, help and --version is looked at (LD_DEBUG=libs), and none
# may be libsndfile, libsoxr, libebur128, libxxhash or FFTW. The media part
# is asked too, so that a media library's name is known to show there.
#
#   plain_commands_load_test.sh ADLIB EXAMPLE_VOICE WORK_DIR
set -euo pipefail
adlib=$1
voice=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
media='lib(sndfile|soxr|ebur128|xxhash|fftw3[a-z_]*)\.so'

# The objects initialised while `adlib ARGS...` runs, one a line.
loaded() {
  rm -f "$work"/ld.*
  LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" "$adlib" "$@" >/dev/null 2>&1 || true
  cat "$work"/ld.* | sed -n 's/.*calling init: //p' | sort -u
}

failed=0
check_plain() {
  local objects
  objects=$(loaded "$@")
  [ -n "$objects" ] || { echo "FAIL: adlib $*: LD_DEBUG showed nothing"; failed=1; return; }
  if grep -E "$media" <<<"$objects"; then
    echo "FAIL: adlib $* loads the media libraries above"
    failed=1
  else
    echo "ok: adlib $* ($(wc -l <<<"$objects") objects)"
  fi
}

check_plain list "$voice"
check_plain resolve --catalog "$voice" @hello
check_plain info --catalog "$voice" @hello
check_plain decode --catalog "$voice" @hello -o "$work/hello.wav"
check_plain check "$voice"
check_plain make-catalog "$voice/audiocfg.tsv" -o "$work/audiocfg.dat"
check_plain say --catalog "$voice" @hello @goodbye -o "$work/said.wav"
check_plain help
check_plain --help
check_plain --version

# The media part does load them; a command of it proves the test can see them.
if ! loaded conform --help | grep -qE 'libsndfile\.so'; then
  echo "FAIL: adlib conform --help shows no libsndfile: the test cannot see media libraries"
  failed=1
fi
exit "$failed"
