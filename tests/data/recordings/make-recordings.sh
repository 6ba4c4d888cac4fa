#!/usr/bin/env bash
# Remakes the recordings that the conform tests read: the forms voice
# builders bring (rates, depths, channel counts, containers, chunks before
# `fmt `), the three forms the library accepts, and broken files. Made with
# SoX 14.4.2, ffmpeg 5.1 and flac 1.4 (Debian 12); the files are committed,
# so the tests never run this. Every sound is a 1 kHz sine at -6 dBFS
# (amplitude 0.5), so level and frequency can be checked after conversion.
#
#   sine-44k-stereo-24.wav   sox: 44.1 kHz, 2 channels, 24-bit
#   sine-48k-float.wav       sox: 48 kHz, 1 channel, 32-bit float
#   sine-22k-3ch-ext.wav     sox: WAVE_FORMAT_EXTENSIBLE (3 channels), 22.05 kHz
#   sine-16k-rf64-junk.wav   ffmpeg -rf64 auto: 16 kHz 16-bit mono, JUNK before fmt
#   sine-44k-bext.wav        ffmpeg -write_bext 1: 44.1 kHz stereo 16-bit with a bext chunk
#   sine-48k-24.flac         flac: 48 kHz mono 24-bit
#   sine-44k.ogg             oggenc: Ogg Vorbis, 44.1 kHz stereo
#   sine-16k-stereo.wav      sox: 16 kHz 16-bit, 2 channels (not accepted as is)
#   split-16k-stereo.wav     sox: 16 kHz 16-bit, 1 kHz left, silence right
#   accepted-pcm16.wav       sox: 16 kHz 16-bit mono, with a LIST chunk put before fmt
#   accepted-alaw.wav        sox: 8 kHz A-law, 18-byte fmt and a fact chunk
#   accepted-mulaw.wav       sox: 8 kHz mu-law
#   speech-like-44k.wav      sox: bursts between silences, loud peaks (for --trim, --loudness)
#   silence-16k.wav          sox: 1 s of digital silence
#   bad-not-audio.wav        text named .wav
#   bad-truncated.wav        the first 3000 bytes of sine-48k-float.wav
#   bad-truncated.flac       the first half of sine-48k-24.flac
#   bad-zero-frames.wav      a WAVE header with an empty data chunk
#   bad-format-tag.wav       an unknown format tag (0x1234)
#   bad-rate-zero.wav        accepted-pcm16.wav's samples with a rate of 0
#   bad-rate-absurd.wav      the same with a rate of 4000000000 Hz
#   bad-ogg-page.ogg         oggenc: 2 s of noise, one byte changed in its first audio page
#   bad-flac-half-count.flac flac: 1 s at 8 kHz, STREAMINFO stating half its samples
#   bad-non-finite.wav       sox: 0.1 s 48 kHz float with NaN, +Inf and -Inf put in
#   bad-one-frame.wav        sox: one sample at 48 kHz
#   rate-500.wav             sox: 1 s at 500 Hz (below the rates conform takes)
#   clipped-44k.wav          sox: a 300 Hz sine driven 6 dB past full scale
#   short-tone-48k.wav       sox: 0.2 s of 1 kHz at -30 dBFS (a short prompt)
#   padded-48k.flac          flac: 0.5 s of a tone between 1 s silences
set -euo pipefail
cd "$(dirname "$0")"

sine() { echo "synth $1 sine 1000 gain -6.0206"; }

# shellcheck disable=SC2046
sox -D -n -r 44100 -c 2 -b 24 sine-44k-stereo-24.wav $(sine 1)
# shellcheck disable=SC2046
sox -D -n -r 48000 -c 1 -e float -b 32 sine-48k-float.wav $(sine 1)
# shellcheck disable=SC2046
sox -D -n -r 22050 -c 3 -b 16 sine-22k-3ch-ext.wav $(sine 1)
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=1000:sample_rate=16000:duration=1" \
    -af volume=0.5/0.125 -ac 1 -c:a pcm_s16le -rf64 auto sine-16k-rf64-junk.wav
ffmpeg -hide_banner -loglevel error -y -i sine-44k-stereo-24.wav -c:a pcm_s16le -write_bext 1 \
    -metadata description="take 3" sine-44k-bext.wav
# shellcheck disable=SC2046
sox -D -n -r 48000 -c 1 -b 24 flac.tmp.wav $(sine 1)
flac --silent -f -o sine-48k-24.flac flac.tmp.wav
# shellcheck disable=SC2046
sox -D -n -r 44100 -c 2 -b 16 ogg.tmp.wav $(sine 1)
oggenc --quiet --serial 20261224 -q 6 -o sine-44k.ogg ogg.tmp.wav
rm flac.tmp.wav ogg.tmp.wav
# shellcheck disable=SC2046
sox -D -n -r 16000 -c 2 -b 16 sine-16k-stereo.wav $(sine 1)
sox -D -n -r 16000 -c 1 -b 16 split-left.tmp.wav $(sine 1)
sox -D -n -r 16000 -c 1 -b 16 split-right.tmp.wav trim 0 1
sox -D -M split-left.tmp.wav split-right.tmp.wav split-16k-stereo.wav
rm split-left.tmp.wav split-right.tmp.wav
# ffmpeg places its LIST/INFO chunk after fmt; sox writes none. A LIST
# chunk is put before fmt here by hand: RIFF, WAVE, LIST, then the rest.
# shellcheck disable=SC2046
sox -D -n -r 16000 -c 1 -b 16 -t wav plain.tmp.wav $(sine 0.5)
{
    printf 'RIFF'
    size=$(( $(stat -c %s plain.tmp.wav) - 8 + 26 ))
    printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $(((size >> 8) & 255)))"
    printf "\\x$(printf %02x $(((size >> 16) & 255)))\\x$(printf %02x $(((size >> 24) & 255)))"
    printf 'WAVELIST\x12\x00\x00\x00INFOISFT\x06\x00\x00\x00adlib\x00'
    tail -c +13 plain.tmp.wav
} > accepted-pcm16.wav
rm plain.tmp.wav
# shellcheck disable=SC2046
sox -D -n -r 8000 -c 1 -e a-law accepted-alaw.wav $(sine 0.5)
# shellcheck disable=SC2046
sox -D -n -r 8000 -c 1 -e u-law accepted-mulaw.wav $(sine 0.5)
# Two bursts of a 300 Hz tone with a loud 2 kHz click, 0.4 s of silence
# before, between and after, over a noise floor of about -70 dBFS.
sox -D -n -r 44100 -c 1 -b 16 speech-like-44k.wav \
    synth 0.4 sine 300 gain -200 : synth 0.8 sine 300 gain -26 : synth 0.4 sine 300 gain -200 : \
    synth 0.8 sine 300 gain -20 : synth 0.01 sine 2000 gain -8 : synth 0.4 sine 300 gain -200
sox -D -n -r 16000 -c 1 -b 16 silence-16k.wav trim 0 1

printf 'This is a text file, not a recording.\n' > bad-not-audio.wav
head -c 3000 sine-48k-float.wav > bad-truncated.wav
head -c $(( $(stat -c %s sine-48k-24.flac) / 2 )) sine-48k-24.flac > bad-truncated.flac
sox -D -n -r 16000 -c 1 -b 16 bad-zero-frames.wav trim 0 0
# The 44-byte headers of sox's plain 16 kHz file, with one field replaced.
sox -D -n -r 16000 -c 1 -b 16 -t wav plain.tmp.wav synth 0.1 sine 1000
patch_bytes() {  # file offset bytes...
    local file=$1 offset=$2; shift 2
    printf "$(printf '\\x%s' "$@")" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
cp plain.tmp.wav bad-format-tag.wav && patch_bytes bad-format-tag.wav 20 34 12
cp plain.tmp.wav bad-rate-zero.wav && patch_bytes bad-rate-zero.wav 24 00 00 00 00
cp plain.tmp.wav bad-rate-absurd.wav && patch_bytes bad-rate-absurd.wav 24 00 28 6b ee
rm plain.tmp.wav

# Inputs that lie, and takes that are likely not what was meant. (The
# rate goes before -n here, so that sox synthesises at it rather than
# resampling from 48 kHz.)
# An Ogg Vorbis file (2 s of pink noise) with one byte changed in its first
# audio page: libogg skips the page, libsndfile states and reads a shorter
# recording.
sox -D -R -r 44100 -n -c 2 -b 16 noise.tmp.wav synth 2 pinknoise gain -12
oggenc --quiet --serial 20261225 -q 4 -o bad-ogg-page.ogg noise.tmp.wav
rm noise.tmp.wav
page=$(grep -obUa OggS bad-ogg-page.ogg | sed -n 3p | cut -d: -f1)
old=$(od -An -tu1 -j $((page + 200)) -N1 bad-ogg-page.ogg | tr -d ' ')
patch_bytes bad-ogg-page.ogg $((page + 200)) "$(printf %02x $((old ^ 0x55)))"
# A FLAC file whose STREAMINFO states half its 8000 samples (4000: the
# 36-bit count's last four bytes, at byte 22).
sox -D -r 8000 -n -c 1 -b 16 flac.tmp.wav synth 1 sine 1000 gain -6.0206
flac --silent -f -o bad-flac-half-count.flac flac.tmp.wav
rm flac.tmp.wav
patch_bytes bad-flac-half-count.flac 22 00 00 0f a0
# 0.1 s of 48 kHz float with NaN at frame 1000, +Inf at 2000, -Inf at 3000.
# shellcheck disable=SC2046
sox -D -r 48000 -n -c 1 -e float -b 32 -t wav bad-non-finite.wav $(sine 0.1)
data=$(( $(grep -obUa data bad-non-finite.wav | head -n 1 | cut -d: -f1) + 8 ))
patch_bytes bad-non-finite.wav $((data + 4 * 1000)) 00 00 c0 7f
patch_bytes bad-non-finite.wav $((data + 4 * 2000)) 00 00 80 7f
patch_bytes bad-non-finite.wav $((data + 4 * 3000)) 00 00 80 ff
sox -D -r 48000 -n -c 1 -b 16 bad-one-frame.wav synth 1s sine 1000
sox -D -r 500 -n -c 1 -b 16 rate-500.wav synth 1 sine 100 gain -6
# A take clipped on the way in: a 300 Hz sine driven 6 dB past full scale.
sox -D -r 44100 -n -c 1 -b 16 clipped-44k.wav synth 0.3 sine 300 gain 6 2>/dev/null
# A short prompt: 0.2 s of a 1 kHz tone at -30 dBFS.
sox -D -r 48000 -n -c 1 -b 16 short-tone-48k.wav synth 0.2 sine 1000 gain -30
# A padded prompt: 1 s of silence, 0.5 s of a 300 Hz tone at -14 dBFS, 1 s
# of silence. Gated loudness differs by 1.7 LU with and without --trim.
sox -D -r 48000 -n -c 1 -b 16 padded.tmp.wav \
    synth 1 sine 300 gain -200 : synth 0.5 sine 300 gain -14 : synth 1 sine 300 gain -200
flac --silent -f -o padded-48k.flac padded.tmp.wav
rm padded.tmp.wav
