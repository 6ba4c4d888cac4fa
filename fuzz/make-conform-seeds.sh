#!/usr/bin/env bash
# Writes the seeds of fuzz_conform into FOLDER: small recordings in the
# forms conform reads (WAV of several kinds, FLAC, Ogg Vorbis, MP3, an
# accepted clip, one with a NaN), each behind option bytes (the first byte
# of an input chooses conform's options, see fuzz_conform.cpp). Made with
# sox, flac, oggenc and ffmpeg, small enough for the fuzzer's -max_len.
#   fuzz/make-conform-seeds.sh FOLDER
set -euo pipefail
out=$(mkdir -p "$1" && cd "$1" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A tone burst of LENGTH between silences of PAD (default 0.02 s), for
# --trim and --loudness.
burst() {
  local pad=${2:-0.02}
  echo "synth $pad sine 300 gain -200 : synth $1 sine 440 gain -12 : synth $pad sine 300 gain -200"
}
# shellcheck disable=SC2046
sox -D -r 16000 -n -c 1 -b 16 pcm16.wav $(burst 0.05)
# shellcheck disable=SC2046
sox -D -r 8000 -n -c 1 -e a-law alaw.wav $(burst 0.1)
# shellcheck disable=SC2046
sox -D -r 8000 -n -c 1 -e u-law mulaw.wav $(burst 0.1)
# shellcheck disable=SC2046
sox -D -r 44100 -n -c 2 -b 24 stereo24.wav $(burst 0.01 0.005)
# shellcheck disable=SC2046
sox -D -r 48000 -n -c 1 -e float -b 32 float.wav $(burst 0.01 0.005)
# shellcheck disable=SC2046
sox -D -r 22050 -n -c 3 -b 16 three.wav $(burst 0.01)
# shellcheck disable=SC2046
sox -D -r 1000 -n -c 1 -b 16 slow.wav $(burst 0.5)
# shellcheck disable=SC2046
sox -D -r 22050 -n -c 1 -b 16 flac.tmp.wav $(burst 0.05)
flac --silent --no-padding -f -o flac.flac flac.tmp.wav
# shellcheck disable=SC2046
sox -D -r 44100 -n -c 2 -b 16 ogg.tmp.wav $(burst 0.2)
oggenc --quiet --serial 7 -q 0 -o vorbis.ogg ogg.tmp.wav
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=0.2" \
  -c:a libmp3lame -b:a 32k mp3.mp3
# A float recording with one NaN in it (0x7FC00000 at its 100th sample).
cp float.wav nan.wav
data=$(( $(grep -obUa data nan.wav | head -n 1 | cut -d: -f1) + 8 + 400 ))
printf '\x00\x00\xc0\x7f' | dd of=nan.wav bs=1 seek="$data" conv=notrunc status=none

# Options: 0x00 as given; 0x0D pcm16, --trim, --loudness -23; 0x3A mu-law,
# --loudness -16, --dither; 0x47 A-law, --trim, the left channel.
for file in *.wav *.flac *.ogg *.mp3; do
  case $file in *.tmp.wav) continue ;; esac
  for bits in 00 0d 3a 47; do
    { printf "\\x$bits"; cat "$file"; } >"$out/$bits-$file"
  done
done
