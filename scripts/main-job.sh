#!/usr/bin/env bash
# The main job on the bundled example voice: builds adlib in build/, then
# lists the catalogue of examples/voice, checks every item and decodes one
# to a WAV file that plays in any player. Then the whole path of a voice
# builder: a voice built from the recordings in examples/recordings (44.1
# and 48 kHz, stereo, 24-bit, float, FLAC), listed, checked, looked into and
# one clip decoded.
#
# ADLIB_TOOL=path/to/adlib skips the build and uses that tool;
# ADLIB_OUTPUT_DIR says where the WAVs and the built voice go (default: build/).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh

if [ -z "${ADLIB_TOOL:-}" ]; then
    bash scripts/install-deps.sh build
    echo "== building adlib in build/"
    cmake -S . -B build -DADLIB_WERROR=ON >/dev/null
    cmake --build build -j "$(adlib_jobs)" --target adlib_tool >/dev/null
    tool=build/tools/adlib
    [ -x "$tool" ] || tool=build/bin/adlib.exe
else
    tool=$ADLIB_TOOL
fi
out=${ADLIB_OUTPUT_DIR:-build}
mkdir -p "$out"
voice=examples/voice

# Shows each command as a user would type it, '#' references quoted.
run() {
    local shown="" arg
    for arg in "$@"; do
        case $arg in '#'*) shown+=" '$arg'" ;; *) shown+=" $arg" ;; esac
    done
    echo
    echo "\$ adlib$shown"
    "$tool" "$@"
}

run list "$voice"
run check "$voice"
# '#3' is quoted: in a shell a bare # starts a comment.
run decode --catalog "$voice" '#3' -o "$out/wait.wav" --force
echo
echo "The clip '#3' (prompts\\wait.wav, 8 kHz mu-law) is now 16 kHz 16-bit PCM in $out/wait.wav;"
echo "look at it (this works on a headless machine too): $tool info $out/wait.wav   (or: sox --i $out/wait.wav)"
echo "and where there is a sound device, play it with any player, e.g.: play $out/wait.wav"

# From recordings to a voice. A tool built without the media libraries
# lists `build` as "not in this build".
if "$tool" --help | grep -qE "^ +build .*not in this build"; then
    echo
    echo "This adlib was built without the media libraries (libsndfile, libsoxr, libebur128, libxxhash, libogg, libFLAC):"
    echo "building a voice from recordings is left out."
    exit 0
fi
recorded=$out/recorded-voice
run build examples/recordings/voice.manifest -o "$recorded"
run list "$recorded"
run check "$recorded"
run info --catalog "$recorded" @welcome @wait
run decode --catalog "$recorded" @wait -o "$out/wait-recorded.wav" --force
echo
echo "The recording examples/recordings/prompts/wait.flac (48 kHz stereo FLAC) is now the clip"
echo "prompts\\wait.wav of the voice in $recorded, and decoded in $out/wait-recorded.wav."
