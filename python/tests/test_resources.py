"""Nothing the library opens or allocates outlives its owner in the module."""

from __future__ import annotations

import gc
import os

import pytest

resource = pytest.importorskip("resource", reason="descriptor and memory limits are POSIX's")

import adlib
from conftest import write_wave


def open_descriptors() -> int:
    return len(os.listdir("/proc/self/fd"))


@pytest.fixture
def few_descriptors():
    """A descriptor limit a little above what is open now, so a leak of a
    few dozen streams fails the test instead of passing unnoticed."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (open_descriptors() + 24, hard))
    try:
        yield
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


@pytest.mark.skipif(not os.path.isdir("/proc/self/fd"), reason="counts descriptors in /proc")
def test_thousands_of_dropped_streams_leave_no_file_open(voice, few_descriptors):
    def consume_until_it_fails(reference: str) -> None:
        for _ in voice.stream(reference, segment_bytes=2048):
            raise RuntimeError("the consumer failed")

    before = open_descriptors()
    g711 = next(item for item in voice if voice.stream(item).format_tag != 1)
    for round in range(1000):
        voice.stream("@wait")                                   # never read
        next(voice.stream("#3", segment_bytes=512))             # read in part, dropped
        with pytest.raises(RuntimeError):
            consume_until_it_fails("@hello")                    # left by an exception
        with voice.stream(g711, segment_bytes=64) as stream:    # closed by the with block
            next(stream)
        with pytest.raises(ValueError):
            voice.stream(g711, segment_bytes=6)                 # refused after the open
        cycle = [voice.stream("@six")]                          # only the collector frees it
        cycle.append(cycle)
        del cycle
        if round % 10 == 0:
            gc.collect()
    gc.collect()
    assert open_descriptors() == before
    assert len(voice.load("@wait")) > 0


def test_thousands_of_whole_loads_leave_no_block_behind(tmp_path):
    # Ten seconds of PCM each: 3000 forgotten blocks would be about 1 GB.
    path = write_wave(tmp_path / "ten-seconds.wav", 1, bytes(range(256)) * 1250)
    failing = write_wave(tmp_path / "no-data.wav", 1, b"", with_data_chunk=False)

    def resident_bytes() -> int:
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

    adlib.load_file(path)
    before = resident_bytes()
    for _ in range(3000):
        assert len(adlib.load_file(path)) == 160000
        with pytest.raises(adlib.NoDataChunk):
            adlib.load_file(failing)
    assert resident_bytes() - before < 64 << 20
