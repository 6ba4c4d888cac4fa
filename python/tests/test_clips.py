"""Clips as the library delivers them: whole loads and streams, compared with
the tool's `decode --raw`, byte for byte."""

from __future__ import annotations

import numpy as np
import pytest

try:
    import resource
except ImportError:  # not on Windows
    resource = None  # type: ignore[assignment]

import adlib
from conftest import EXAMPLE_VOICE, TEST_DATA, decode_raw, write_wave

REAL_FILES = sorted(TEST_DATA.glob("*.wav"))
SEGMENTS = [4, 100, 4096, 65536, 1 << 20]


def test_whole_loads_equal_the_tools_decode_for_every_example_clip(voice):
    assert len(voice) > 0
    for item in voice:
        expected = decode_raw(f"#{item.id}", catalog=EXAMPLE_VOICE)
        for reference in (item, f"@{item.name_str}", f"#{item.id}", item.file_name):
            samples = voice.load(reference)
            assert samples.dtype == np.dtype("<i2") and samples.ndim == 1
            assert samples.tobytes() == expected, (item, reference)


@pytest.mark.parametrize("path", REAL_FILES, ids=[path.name for path in REAL_FILES])
def test_whole_loads_of_the_real_test_files_equal_the_tools_decode(path):
    assert adlib.load_file(path).tobytes() == decode_raw(str(path))


@pytest.mark.parametrize("segment", SEGMENTS)
def test_streams_equal_the_tools_streamed_decode(voice, segment):
    for item in voice:
        expected = decode_raw(f"#{item.id}", catalog=EXAMPLE_VOICE, segment=segment)
        stream = voice.stream(f"#{item.id}", segment_bytes=segment)
        pieces = list(stream)
        assert stream.closed and stream.remaining == 0
        assert b"".join(piece.tobytes() for piece in pieces) == expected, item
        assert all(piece.nbytes == segment for piece in pieces[:-1])
        assert 0 < pieces[-1].nbytes <= segment
    for path in REAL_FILES:
        with adlib.stream_file(path, segment) as stream:
            assert b"".join(piece.tobytes() for piece in stream) == decode_raw(str(path), segment=segment)


def test_a_streamed_g711_clip_differs_from_its_whole_load_only_at_segment_ends():
    # The library expands every segment by itself: its last value repeats
    # where a whole load holds the mean with the next code.
    path = TEST_DATA / "mulaw-8k-fact.wav"
    whole = adlib.load_file(path)
    streamed = np.concatenate(list(adlib.stream_file(path, 64)))
    assert len(whole) == len(streamed)
    differing = np.flatnonzero(whole != streamed)
    assert len(differing) > 0 and all(index % 32 == 31 for index in differing)


def test_segment_sizes_that_split_samples_or_codes_are_refused(voice):
    pcm = next(item for item in voice if voice.stream(item).format_tag == 1)
    g711 = next(item for item in voice if voice.stream(item).format_tag != 1)
    for segment in (0, 1, 3, 4097, -2, 1 << 32):
        with pytest.raises(ValueError, match="even number"):
            voice.stream(pcm, segment_bytes=segment)
    assert next(voice.stream(pcm, segment_bytes=6)).nbytes == 6
    with pytest.raises(ValueError, match="multiple of 4 \\(try 4\\)"):
        voice.stream(g711, segment_bytes=6)
    with pytest.raises(TypeError):
        voice.stream(pcm, segment_bytes=4.0)  # type: ignore[arg-type]


def test_an_odd_pcm_length_leaves_its_half_sample_out(tmp_path):
    path = write_wave(tmp_path / "odd.wav", 1, b"\x01\x00\x02\x00\x03")
    assert list(adlib.load_file(path)) == [1, 2]
    assert [list(piece) for piece in adlib.stream_file(path, 2)] == [[1], [2], []]
    assert decode_raw(str(path)) == b"\x01\x00\x02\x00\x03"


@pytest.mark.parametrize("tag, data, declared, message", [
    (7, bytes(range(200)), 4_000_000_000, "declares 4.0 GB of samples but holds 200 bytes"),  # 244 bytes in all
    (1, bytes(range(200)), 0xFFFFFFF0, "declares 4.3 GB of samples but holds 200 bytes"),
    (6, b"\x00\x80", 6, "declares 6 bytes of samples but holds 2 bytes"),
    (1, b"\x01\x00\x02", 5000, "declares 5.0 kB of samples but holds 3 bytes"),
])
def test_a_file_that_declares_more_than_it_holds_delivers_what_it_holds(tmp_path, voice, tag, data, declared,
                                                                       message):
    # What the same bytes give under an honest header: the library's own
    # delivery, never the zeros it would add for the rest of the claim.
    honest = adlib.load_file(write_wave(tmp_path / "honest.wav", tag, data))
    path = write_wave(tmp_path / "claims.wav", tag, data, data_size=declared)
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss if resource else 0
    with pytest.warns(adlib.TruncatedClipWarning, match=f"{path}: {message}"):
        samples = adlib.load_file(path)
    assert samples.tobytes() == honest.tobytes() and len(samples) == len(data) * (4 if tag != 1 else 1) // 2
    with pytest.warns(adlib.TruncatedClipWarning, match=message):
        assert voice.load(path).tobytes() == honest.tobytes()
    with pytest.warns(adlib.TruncatedClipWarning, match=message):
        stream = adlib.stream_file(path, 8)
    assert stream.pcm_length < stream.declared_length
    streamed = list(stream)
    assert sum(piece.nbytes for piece in streamed) == len(samples) * 2 and stream.closed
    if resource:
        assert resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before < 64 << 10  # KiB: no block of the claim


def test_stream_bookkeeping(voice):
    stream = voice.stream("@wait", segment_bytes=1000)
    assert stream.format_tag in (1, 6, 7) and stream.remaining == stream.pcm_length > 1000
    first = next(stream)
    assert stream.remaining == stream.pcm_length - first.nbytes
    stream.close()
    assert stream.closed and list(stream) == []
    assert "closed" in repr(stream)
    # A stream needs no catalogue once open: it outlives the voice's lookups.
    late = voice.stream("@seven")
    voice.close()
    assert np.concatenate(list(late)).tobytes() == decode_raw("#7", catalog=EXAMPLE_VOICE, segment=65536)


def test_load_file_ignores_the_directory_the_library_keeps(tmp_path, monkeypatch):
    # The library keeps the latest catalogue directory after the free and
    # completes relative names with it; load_file reads host paths.
    path = write_wave(tmp_path / "here.wav", 1, b"\x05\x00")
    with adlib.Voice(EXAMPLE_VOICE):
        pass
    monkeypatch.chdir(tmp_path)
    assert list(adlib.load_file("here.wav")) == [5]
    assert list(adlib.load_file(str(path).encode())) == [5]
