#!/usr/bin/env python3
"""Test signal and analysis for bench/conform.sh.

The signal is a sum of tones at whole frequencies in Hz, so one second of
it repeats exactly and its 16 kHz version is known in closed form:
  - 60 tones from 100 Hz to 7 kHz (the band that must survive),
  - tones every 25 Hz from 7 to 8 kHz (to find the -3 dB point),
  - a few tones from 8.5 to 20 kHz (which a resampler must reject; what it
    lets through folds back into the band as noise).
Each tone has the same amplitude and a fixed pseudo-random phase; a second
channel has every phase 0.5 rad later. The peak is scaled to 0.7.

  make SECONDS RATE CHANNELS {s24|f32} OUT.wav    write the recording
  analyse CLIP.wav SECONDS CHANNELS               measure a 16 kHz 16-bit mono clip

The analysis takes whole seconds from the middle of the clip (one second
cut at each end) and compares their spectrum with the exact one of the
reference (the mean of the channels, float64): in-band SNR is the
reference's power over the power of the difference between 20 Hz and 7 kHz
(noise, aliases, passband error together); flatness is the largest gain
error of the in-band tones; the -3 dB point is interpolated between the
tones of 7 to 8 kHz.
"""
import json
import struct
import sys

import numpy as np

IN_BAND = sorted(set(int(round(f)) for f in np.geomspace(100, 7000, 60)))
TRANSITION = list(range(7000, 8001, 25))
REJECTED = [8500, 10000, 12000, 15000, 18000, 20000]
PEAK = 0.7
CHANNEL_PHASE_STEP = 0.5


def tones(rate):
    freqs = np.array(sorted(set(IN_BAND + TRANSITION + [f for f in REJECTED if f < rate / 2])), dtype=np.float64)
    phases = np.random.default_rng(20261224).uniform(0, 2 * np.pi, len(freqs))
    return freqs, phases


def one_second(rate, channels):
    freqs, phases = tones(rate)
    t = np.arange(rate, dtype=np.float64) / rate
    out = np.zeros((rate, channels))
    for ch in range(channels):
        for f, p in zip(freqs, phases):
            out[:, ch] += np.sin(2 * np.pi * f * t + p + ch * CHANNEL_PHASE_STEP)
    return out


def scale(rate, channels):
    # The same amplitude for every rate, from the 48 kHz signal's peak.
    return PEAK / np.max(np.abs(one_second(48000, 2)))


def wav_header(rate, channels, fmt, frames):
    bits = 24 if fmt == "s24" else 32
    tag = 1 if fmt == "s24" else 3
    block = channels * bits // 8
    data = frames * block
    header = b"RIFF" + struct.pack("<I", 4 + 24 + 8 + data) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, tag, channels, rate, rate * block, block, bits)
    header += b"data" + struct.pack("<I", data)
    return header


def make(seconds, rate, channels, fmt, path):
    second = one_second(rate, channels) * scale(rate, channels)
    if fmt == "s24":
        ints = np.round(second * 8388608).clip(-8388608, 8388607).astype("<i4")
        raw = ints.reshape(-1).view(np.uint8).reshape(-1, 4)[:, :3].tobytes()
    else:
        raw = second.astype("<f4").reshape(-1).tobytes()
    with open(path, "wb") as out:
        out.write(wav_header(rate, channels, fmt, rate * seconds))
        for _ in range(seconds):
            out.write(raw)


def read_clip(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if cid == b"fmt ":
            tag, ch, rate, _, _, bits = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
            assert (tag, ch, rate, bits) in ((1, 1, 16000, 16), (0xFFFE, 1, 16000, 16)), (path, tag, ch, rate, bits)
        if cid == b"data":
            return np.frombuffer(data[pos + 8:pos + 8 + size], dtype="<i2").astype(np.float64) / 32768.0
        pos += 8 + size + (size & 1)
    raise SystemExit(f"{path}: no data chunk")


def analyse(path, seconds, channels):
    clip = read_clip(path)
    rate = 16000
    first, count = 1, seconds - 2
    segment = clip[first * rate:(first + count) * rate]
    assert len(segment) == count * rate, f"{path}: {len(clip)} samples, expected {seconds * rate}"
    spectrum = np.fft.rfft(segment)
    freqs, phases = tones(48000)
    amp = scale(48000, channels)
    # The mean of the channels: each tone's phases averaged as phasors.
    mean = np.zeros(len(freqs), dtype=np.complex128)
    for ch in range(channels):
        mean += np.exp(1j * (phases + ch * CHANNEL_PHASE_STEP))
    mean *= amp / channels
    # sin(x) = Im(e^{ix}); in an FFT of length N a whole-period tone
    # A sin(2 pi f t + p) gives N A / 2 e^{i (p - pi/2)} at bin f * count
    # (the segment starts at t = first s, a whole number of periods).
    n = len(segment)
    reference = np.zeros_like(spectrum)
    bins = (freqs * count).astype(int)
    for b, f, c in zip(bins, freqs, mean):
        if f <= 7000:
            reference[b] = n / 2 * c * np.exp(-1j * np.pi / 2)
    band = np.zeros(len(spectrum), dtype=bool)
    band[20 * count:7000 * count + 1] = True
    signal = np.sum(np.abs(reference[band]) ** 2)
    error = np.sum(np.abs(spectrum[band] - reference[band]) ** 2)
    gains = {}
    for b, f, c in zip(bins, freqs, mean):
        if f <= 8000:
            gains[f] = 20 * np.log10(np.abs(spectrum[b]) / (n / 2 * np.abs(c)))
    in_band = [gains[f] for f in freqs if f <= 7000]
    minus3 = None
    for lo, hi in zip(TRANSITION, TRANSITION[1:]):
        if gains[lo] >= -3 > gains[hi]:
            minus3 = lo + (hi - lo) * (gains[lo] + 3) / (gains[lo] - gains[hi])
            break
    result = {
        "snr_db": 10 * np.log10(signal / error),
        "flat_min_db": min(in_band),
        "flat_max_db": max(in_band),
        "minus3_hz": minus3 if minus3 is not None else (">8000" if gains[8000] > -3 else "<7000"),
    }
    print(json.dumps(result))


if __name__ == "__main__":
    if len(sys.argv) == 7 and sys.argv[1] == "make":
        make(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6])
    elif len(sys.argv) == 5 and sys.argv[1] == "analyse":
        analyse(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(__doc__)
