#!/usr/bin/env python3
"""Times the Python package against the C tool on the same library.

  1. every clip of a generated 1000-item voice loaded whole into numpy
     arrays, beside `adlib check` on that voice (goal: at most 1.3x);
  2. a 10-minute clip streamed in 64 KiB segments, beside
     `adlib decode --segment 65536 -o /dev/null` (goal: at most 1.5x),
     once as 8 kHz mu-law and once as 16 kHz PCM.

The Python side is timed inside one process (the interpreter and numpy are
started once, as in a user's script); the tool is timed as a whole process,
as a user runs it. Runs are interleaved and the medians compared. Times are
printed, not judged: this is a benchmark, not a test.

  /usr/bin/python3 bench/python_bench.py [--quick] [--build DIR] [--runs N]
"""

from __future__ import annotations

import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]


def wave(tag: int, data: bytes) -> bytes:
    rate, bits = (16000, 16) if tag == 1 else (8000, 8)
    fmt = struct.pack("<HHIIHH", tag, 1, rate, rate * bits // 8, bits // 8, bits)
    body = b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body


def write_catalogue(directory: Path, records: list) -> None:
    directory.mkdir(parents=True, exist_ok=True)
    catalogue = struct.pack("<H", len(records)) + b"".join(
        struct.pack("<H32s256s", id, name, file_name) for id, name, file_name in records)
    (directory / "audiocfg.dat").write_bytes(catalogue)


def make_voices(folder: Path, items: int, long_seconds: int) -> tuple:
    """A voice of items clips of 0.5 to 2.5 s in all three formats, and a
    voice of two long clips (mu-law and PCM)."""
    import numpy as np

    generator = np.random.default_rng(7)
    voice, records = folder / "voice", []
    (voice / "clips").mkdir(parents=True)
    for index in range(items):
        tag = (1, 6, 7)[index % 3]
        seconds = 0.5 + 2.0 * (index % 17) / 16
        if tag == 1:
            data = generator.normal(0, 3000, int(16000 * seconds)).astype("<i2").tobytes()
        else:
            data = generator.integers(0, 256, int(8000 * seconds), dtype=np.uint8).tobytes()
        (voice / "clips" / f"clip{index:04d}.wav").write_bytes(wave(tag, data))
        records.append((index + 1, b"clip%04d" % index, b"clips\\clip%04d.wav" % index))
    write_catalogue(voice, records)

    long = folder / "long"
    long.mkdir()
    (long / "mulaw.wav").write_bytes(wave(7, generator.integers(0, 256, 8000 * long_seconds, dtype=np.uint8).tobytes()))
    (long / "pcm.wav").write_bytes(wave(1, generator.normal(0, 3000, 16000 * long_seconds).astype("<i2").tobytes()))
    (long / "tiny.wav").write_bytes(wave(1, bytes(32)))
    write_catalogue(long, [(1, b"mulaw", b"mulaw.wav"), (2, b"pcm", b"pcm.wav"), (3, b"tiny", b"tiny.wav")])
    return voice, long


def time_process(command: list) -> float:
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="100 items, a 1-minute clip, 3 runs")
    parser.add_argument("--build", default=str(REPO / "build"), help="the CMake build (default: build/)")
    parser.add_argument("--runs", type=int, help="timed runs of each (default 15; 3 with --quick)")
    options = parser.parse_args()
    build = Path(options.build)
    tool = build / "tools" / "adlib"
    os.environ.setdefault("ADLIB_LIBRARY", str(build / "src" / "libadlib.so.1"))
    sys.path.insert(0, str(REPO / "python"))
    import adlib

    items, long_seconds = (100, 60) if options.quick else (1000, 600)
    runs = options.runs or (3 if options.quick else 15)

    with tempfile.TemporaryDirectory(prefix="adlib-python-bench-") as folder:
        voice_dir, long_dir = make_voices(Path(folder), items, long_seconds)

        def load_all(keep: bool) -> float:
            # Keeping every array asks the kernel for fresh pages for all of
            # them (about 48 MB here); `adlib check` frees each clip at once.
            start = time.perf_counter()
            with adlib.Voice(voice_dir) as voice:
                if keep:
                    arrays = [voice.load(item) for item in voice]
                else:
                    arrays = [len(voice.load(item)) for item in voice]
            elapsed = time.perf_counter() - start
            assert len(arrays) == items
            return elapsed

        def stream(reference: str) -> float:
            start = time.perf_counter()
            with adlib.Voice(long_dir) as voice:
                delivered = sum(segment.nbytes for segment in voice.stream(reference, segment_bytes=65536))
            elapsed = time.perf_counter() - start
            assert delivered == 32000 * long_seconds
            return elapsed

        def decode(reference: str) -> list:
            return [str(tool), "decode", "--catalog", str(long_dir), reference, "--segment", "65536",
                    "-o", "/dev/null"]

        check = [str(tool), "check", str(voice_dir)]
        comparisons = [
            (f"load {items} clips whole into numpy arrays, all kept", lambda: load_all(True), check,
             "adlib check", 1.3),
            (f"load {items} clips whole into numpy arrays, each dropped", lambda: load_all(False), check,
             "adlib check", 1.3),
            (f"stream {long_seconds} s of mu-law in 64 KiB", lambda: stream("@mulaw"), decode("@mulaw"),
             "adlib decode --segment 65536", 1.5),
            (f"stream {long_seconds} s of PCM in 64 KiB", lambda: stream("@pcm"), decode("@pcm"),
             "adlib decode --segment 65536", 1.5),
        ]
        load_all(False)
        print(f"python {sys.version.split()[0]}, library {adlib.library_path()}, {runs} runs each, medians")
        for title, ours, command, theirs, goal in comparisons:
            ours(), time_process(command)  # warm the page cache
            python_times, tool_times = [], []
            for _ in range(runs):
                python_times.append(ours())
                tool_times.append(time_process(command))
            python_median, tool_median = statistics.median(python_times), statistics.median(tool_times)
            ratio = python_median / tool_median
            print(f"{title}: python {python_median * 1000:.1f} ms, {theirs} {tool_median * 1000:.1f} ms, "
                  f"ratio {ratio:.2f} (goal <= {goal})")
        # What every run of the tool costs before it does any work: a decode of 16 samples.
        fixed = statistics.median([time_process(decode("@tiny")) for _ in range(runs)])
        print(f"(the tool's start and exit, part of its times above: {fixed * 1000:.1f} ms)")
        os.environ["PYTHONPATH"] = str(REPO / "python")
        startup = statistics.median([time_process([sys.executable, "-c", "import adlib; adlib.load_library()"])
                                     for _ in range(runs)])
        print(f"(starting python with numpy and adlib, not counted above: {startup * 1000:.1f} ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
