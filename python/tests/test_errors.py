"""Every result code as its exception, with the reference and the path."""

from __future__ import annotations

import os
import subprocess
import sys
import textwrap

import pytest

import adlib
from conftest import REPO, write_catalogue, write_wave


@pytest.fixture
def broken(tmp_path):
    """Clips that each break the format in one way."""
    write_wave(tmp_path / "no-data.wav", 1, b"", with_data_chunk=False)
    write_wave(tmp_path / "cd-rate.wav", 1, b"\0\0")
    (tmp_path / "cd-rate.wav").write_bytes((tmp_path / "cd-rate.wav").read_bytes().replace(
        (16000).to_bytes(4, "little"), (44100).to_bytes(4, "little"), 1))
    (tmp_path / "text.wav").write_bytes(b"not a RIFF file at all")
    return tmp_path


def test_clip_errors_carry_code_reference_and_completed_path(broken):
    long_name = "x" * 300
    directory = str(broken)
    cases = [
        ("@nobody", adlib.NameUnresolved, 24, None),
        ("#99", adlib.NameUnresolved, 24, None),
        ("missing.wav", adlib.OpenFailed, 47, directory + "/missing.wav"),
        ("sub", adlib.OpenFailed, 47, directory + "/sub"),       # a directory is no file
        (long_name, adlib.InvalidPath, 27, directory + "/" + long_name),
        ("no-data.wav", adlib.NoDataChunk, 7, directory + "/no-data.wav"),
        ("cd-rate.wav", adlib.UnsupportedFormat, 13, directory + "/cd-rate.wav"),
        ("#3", adlib.UnsupportedFormat, 13, directory + "/text.wav"),
    ]
    (broken / "sub").mkdir()
    write_catalogue(broken, [(3, b"text", b"text.wav")])
    voice = adlib.Voice(broken)
    for reference, cls, code, path in cases:
        for attempt in (voice.load, voice.stream):
            with pytest.raises(cls) as raised:
                attempt(reference)
            error = raised.value
            assert isinstance(error, adlib.Error) and type(error) is cls
            assert (error.code, error.reference) == (code, reference)
            assert error.path == path
            assert repr(reference) in str(error) and error.symbol in str(error)
    # An unresolved reference is also a KeyError, like every other miss.
    with pytest.raises(KeyError):
        voice.load("@nobody")
    voice.close()


def test_file_errors_name_the_path_given(broken):
    for name, cls in [("no-data.wav", adlib.NoDataChunk), ("text.wav", adlib.UnsupportedFormat),
                      ("gone.wav", adlib.OpenFailed)]:
        with pytest.raises(cls) as raised:
            adlib.load_file(broken / name)
        assert raised.value.reference == broken / name
        assert raised.value.path == str(broken / name)
    with pytest.raises(adlib.InvalidPath):
        adlib.load_file(broken / ("y" * 300))


def test_voice_errors_carry_the_directory(tmp_path):
    missing = tmp_path / "missing"
    cases = [
        ("", adlib.InvalidPath, 27, None),
        ("d" * 248, adlib.InvalidPath, 27, None),
        (missing, adlib.OpenFailed, 47, str(missing / "audiocfg.dat")),
    ]
    for directory, cls, code, path in cases:
        with pytest.raises(cls) as raised:
            adlib.Voice(directory)
        assert (raised.value.code, raised.value.reference, raised.value.path) == (code, directory, path)


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="limits the address space as Linux does")
def test_a_block_that_cannot_be_allocated_raises_no_memory(tmp_path):
    # A file of 4 GiB of samples (sparse, so it costs no disk): the whole
    # load asks for that block, which an address-space limit refuses. In a
    # process of its own.
    huge = write_wave(tmp_path / "huge.wav", 1, b"", data_size=0xFFFFFFF0)
    os.truncate(huge, huge.stat().st_size + 0xFFFFFFF0)
    script = textwrap.dedent(f"""
        import resource, sys
        sys.path.insert(0, {str(REPO / "python")!r})
        import adlib
        adlib.load_library()
        resource.setrlimit(resource.RLIMIT_AS, (2 << 30, resource.RLIM_INFINITY))
        try:
            adlib.load_file({str(huge)!r})
        except adlib.NoMemory as error:
            print(error.code, isinstance(error, MemoryError), error.reference == {str(huge)!r})
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["3", "True", "True"]


def test_an_unknown_code_is_a_plain_error():
    error = adlib.errors.error_for(99, "@x")
    assert type(error) is adlib.Error and error.code == 99 and "99" in str(error)
