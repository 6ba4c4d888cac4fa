#!/usr/bin/env bash
# Remakes the real WAVE files that the library tests load, and what sox
# itself decodes from them. Run from anywhere; writes next to this script.
# Made with SoX v14.4.2 and ffmpeg 5.1 (Debian 12); the files are committed,
# so the tests never run this.
#
#   mulaw-8k-fact.wav   sox: 8 kHz mu-law, 18-byte "fmt " body, "fact" chunk
#   alaw-8k-fact.wav    sox: the same in A-law
#   pcm16-16k-list.wav  ffmpeg: 16 kHz 16-bit, a "LIST" chunk before "data"
#   *.s16               sox's own decoding of each: signed 16-bit little-endian
#                       at the file's rate (8 kHz for the G.711 files)
#   g711-codes.bin      the 256 code bytes 0x00..0xFF in order
#   g711-codes-mulaw.s16, g711-codes-alaw.s16
#                       sox's expansion of those 256 codes by each law
set -euo pipefail
cd "$(dirname "$0")"

# A rising sweep, so the clips use codes of many segments of both signs.
sox -D -n -r 8000 -c 1 -e u-law -b 8 mulaw-8k-fact.wav synth 0.05 sine 300-3000 gain -1
sox -D -n -r 8000 -c 1 -e a-law -b 8 alaw-8k-fact.wav synth 0.05 sine 300-3000 gain -1
# ffmpeg writes a LIST/INFO chunk naming its muxer unless told -bitexact.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=16000:duration=0.05" \
    -ac 1 -c:a pcm_s16le pcm16-16k-list.wav

for clip in mulaw-8k-fact alaw-8k-fact pcm16-16k-list; do
    sox -D "$clip.wav" -t raw -e signed-integer -b 16 -L "$clip.s16"
done

for i in $(seq 0 255); do printf "\\$(printf %03o "$i")"; done > g711-codes.bin
sox -D -t raw -r 8000 -e u-law -b 8 -c 1 g711-codes.bin -t raw -e signed-integer -b 16 -L g711-codes-mulaw.s16
sox -D -t raw -r 8000 -e a-law -b 8 -c 1 g711-codes.bin -t raw -e signed-integer -b 16 -L g711-codes-alaw.s16
