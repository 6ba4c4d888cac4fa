"""Threads that share one ClipStream: one closes it while another reads, and
two iterate it at once. Run by test_threads.py in a process of its own (a
use of a closed file crashes the interpreter) and, in the sanitizer build,
under AddressSanitizer, which names such a use even where it does not crash:

    python3 stream_race.py LIBRARY [ROUNDS]

Exits 0 when every round delivered each sample once, at its place, and
nothing after close; otherwise prints what went wrong and exits 1.
"""

from __future__ import annotations

import os
import random
import struct
import sys
import tempfile
import threading
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import numpy as np  # noqa: E402

import adlib  # noqa: E402

SAMPLES = 20000  # each sample holds its own index, so a segment shows where it came from
SEGMENT = 256


def write_counting_clip(path: Path) -> None:
    data = np.arange(SAMPLES, dtype="<i2").tobytes()
    fmt = struct.pack("<HHIIHH", 1, 1, 16000, 32000, 2, 16)
    body = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    path.write_bytes(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)


def in_place(segment: np.ndarray) -> bool:
    return segment.size == 0 or np.array_equal(segment, np.arange(segment[0], segment[0] + segment.size))


def close_while_reading(clip: Path, rounds: int) -> list:
    faults = []
    for round in range(rounds):
        stream = adlib.stream_file(clip, SEGMENT)
        got, failure = [], []

        def read() -> None:
            try:
                for segment in stream:
                    got.append(segment)
            except BaseException as error:
                failure.append(error)

        reader = threading.Thread(target=read)
        reader.start()
        if round % 4:
            threading.Event().wait(random.random() * 0.0005)
        stream.close()
        after = list(stream)
        reader.join()
        delivered = sum(segment.nbytes for segment in got)
        if failure or after or delivered > stream.pcm_length or not all(map(in_place, got)):
            faults.append(f"close round {round}: {failure} {len(after)} segments after close, {delivered} bytes")
    return faults


def two_readers(clip: Path, rounds: int) -> list:
    faults = []
    for round in range(max(1, rounds // 20)):
        stream = adlib.stream_file(clip, SEGMENT)
        got, failure = [], []
        start = threading.Barrier(2)

        def read() -> None:
            start.wait()
            try:
                for segment in stream:
                    got.append(segment)
            except BaseException as error:
                failure.append(error)

        readers = [threading.Thread(target=read) for _ in range(2)]
        for reader in readers:
            reader.start()
        for reader in readers:
            reader.join()
        pieces = sorted(got, key=lambda segment: int(segment[0]))
        joined = np.concatenate(pieces) if pieces else np.empty(0, "<i2")
        if failure or not np.array_equal(joined, np.arange(SAMPLES)) or not all(map(in_place, got)):
            faults.append(f"two readers, round {round}: {failure}, {joined.nbytes} of {stream.pcm_length} bytes")
    return faults


def main() -> int:
    adlib.load_library(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    with tempfile.TemporaryDirectory(dir=os.environ.get("ADLIB_RACE_TMP")) as folder:
        clip = Path(folder) / "counting.wav"
        write_counting_clip(clip)
        faults = close_while_reading(clip, rounds) + two_readers(clip, rounds)
    for fault in faults[:10]:
        print(fault)
    print(f"stream race: {rounds} rounds, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
