#!/usr/bin/env bash
# Remakes the example recordings in examples/recordings/: a few short
# phrases spoken by espeak-ng and stored the way a voice builder's studio
# or editor would hand them over, none of them in a form the library
# accepts. `adlib build examples/recordings/voice.manifest -o DIR` makes a
# voice of them (scripts/main-job.sh does). The results are committed, so
# building the example needs neither tool.
#
#   bash examples/make-recordings.sh
#
#   welcome.wav           44.1 kHz stereo 24-bit PCM WAV
#   goodbye.wav           48 kHz mono 32-bit float WAV
#   prompts/wait.flac     48 kHz stereo 16-bit FLAC
#   prompts/sorry.wav     44.1 kHz mono 16-bit PCM WAV
#   numbers/three.wav     48 kHz stereo 32-bit float WAV (used twice by the manifest)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/recordings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf "$out/prompts" "$out/numbers" "$out"/*.wav
mkdir -p "$out/prompts" "$out/numbers"

# record FILE TEXT SOX-OUTPUT-OPTIONS...: -D (no dither), so the same
# espeak-ng output gives the same bytes.
record() {
    local file=$1 text=$2
    shift 2
    espeak-ng -v en -s 160 -w "$work/spoken.wav" "$text"
    sox -D "$work/spoken.wav" "$@" "$out/$file"
}

record welcome.wav       "Welcome."                   -r 44100 -c 2 -e signed-integer -b 24
record goodbye.wav       "Goodbye."                   -r 48000 -c 1 -e floating-point -b 32
record prompts/sorry.wav "Sorry, I did not get that." -r 44100 -c 1 -e signed-integer -b 16
record numbers/three.wav "Three."                     -r 48000 -c 2 -e floating-point -b 32
# FLAC by the reference encoder, from a 48 kHz stereo 16-bit WAV.
record prompts/wait.tmp.wav "One moment, please."     -r 48000 -c 2 -e signed-integer -b 16
flac --silent --best -f -o "$out/prompts/wait.flac" "$out/prompts/wait.tmp.wav"
rm "$out/prompts/wait.tmp.wav"
