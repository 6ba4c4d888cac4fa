#!/usr/bin/env bash
# Remakes the example voice in examples/voice/: a few clips spoken by
# espeak-ng and converted by sox into each format the library accepts,
# their listing, and the audiocfg.dat that `adlib make-catalog` builds from
# it. The results are committed, so running the example needs neither tool.
#
#   bash examples/make-voice.sh [path/to/adlib]   (default: build/tools/adlib)
#
#   hello.wav, goodbye.wav, numbers/seven.wav    16 kHz 16-bit PCM
#   prompts/sorry.wav, numbers/five.wav          8 kHz A-law
#   prompts/wait.wav, numbers/six.wav            8 kHz mu-law
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../build/tools/adlib}
voice=$here/voice
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf "$voice"
mkdir -p "$voice/numbers" "$voice/prompts"

# speak FILE ENCODING TEXT: ENCODING is pcm16, alaw or mulaw.
speak() {
    local file=$1 encoding=$2 text=$3
    espeak-ng -v en -s 165 -w "$work/spoken.wav" "$text"
    # -D: no dither, so the same espeak-ng output gives the same bytes.
    case $encoding in
        pcm16) sox -D "$work/spoken.wav" -r 16000 -c 1 -e signed-integer -b 16 "$voice/$file" ;;
        alaw)  sox -D "$work/spoken.wav" -r 8000 -c 1 -e a-law -b 8 "$voice/$file" ;;
        mulaw) sox -D "$work/spoken.wav" -r 8000 -c 1 -e u-law -b 8 "$voice/$file" ;;
    esac
}

speak hello.wav         pcm16 "Hello."
speak goodbye.wav       pcm16 "Goodbye."
speak numbers/seven.wav pcm16 "Seven."
speak numbers/five.wav  alaw  "Five."
speak prompts/sorry.wav alaw  "Sorry, I did not catch that."
speak numbers/six.wav   mulaw "Six."
speak prompts/wait.wav  mulaw "One moment, please."

# File names in a catalogue use backslashes, as the engine writes them.
printf '# id\tname\tfileName\n' > "$voice/audiocfg.tsv"
printf '%s\t%s\t%s\n' \
    1 hello 'hello.wav' \
    2 goodbye 'goodbye.wav' \
    3 wait 'prompts\wait.wav' \
    4 sorry 'prompts\sorry.wav' \
    5 five 'numbers\five.wav' \
    6 six 'numbers\six.wav' \
    7 seven 'numbers\seven.wav' >> "$voice/audiocfg.tsv"

"$tool" make-catalog "$voice/audiocfg.tsv" -o "$voice/audiocfg.dat" --force
