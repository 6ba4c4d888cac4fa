"""Shared fixtures: the built library, the tool, the example voice, and
writers for catalogue and WAVE files.

The test runner (CTest's python_module) sets ADLIB_LIBRARY, ADLIB_TOOL,
ADLIB_EXAMPLE_VOICE and ADLIB_TEST_DATA; run by hand from the repository
they default to the build in build/.
"""

from __future__ import annotations

import gc
import os
import struct
import subprocess
import sys
from pathlib import Path
from typing import Iterable, List, Optional, Sequence, Tuple

import pytest

REPO = Path(__file__).resolve().parents[2]
os.environ.setdefault("ADLIB_LIBRARY", str(REPO / "build" / "src" / "libadlib.so.1"))
sys.path.insert(0, str(REPO / "python"))

import adlib  # noqa: E402
from adlib._catalogue import state  # noqa: E402

TOOL = Path(os.environ.get("ADLIB_TOOL", REPO / "build" / "tools" / "adlib"))
EXAMPLE_VOICE = Path(os.environ.get("ADLIB_EXAMPLE_VOICE", REPO / "examples" / "voice"))
TEST_DATA = Path(os.environ.get("ADLIB_TEST_DATA", REPO / "tests" / "data"))


def run_tool(*arguments: str) -> bytes:
    """The tool's standard output; a failure shows its standard error."""
    done = subprocess.run([str(TOOL), *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return done.stdout


def decode_raw(reference: str, catalog: Optional[Path] = None, segment: Optional[int] = None) -> bytes:
    """What `adlib decode --raw` delivers for a reference."""
    arguments = ["decode", reference, "--raw", "-o", "-"]
    if catalog is not None:
        arguments += ["--catalog", str(catalog)]
    if segment is not None:
        arguments += ["--segment", str(segment)]
    return run_tool(*arguments)


def catalogue_bytes(records: Iterable[Tuple[int, bytes, bytes]]) -> bytes:
    """audiocfg.dat: a 2-byte little-endian count, then 290-byte records
    (uint16 id, 32-byte name, 256-byte fileName, NUL-padded)."""
    records = list(records)
    body = b"".join(struct.pack("<H32s256s", id, name, file_name) for id, name, file_name in records)
    return struct.pack("<H", len(records)) + body


def write_catalogue(directory: Path, records: Sequence[Tuple[int, bytes, bytes]]) -> Path:
    directory.mkdir(parents=True, exist_ok=True)
    (directory / "audiocfg.dat").write_bytes(catalogue_bytes(records))
    return directory


def wave_bytes(tag: int, rate: int, bits: int, data: bytes, data_size: Optional[int] = None,
               with_data_chunk: bool = True) -> bytes:
    """A RIFF/WAVE file with "fmt " first; data_size may claim more than data."""
    block = bits // 8
    fmt = struct.pack("<HHIIHH", tag, 1, rate, rate * block, block, bits)
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    if with_data_chunk:
        size = len(data) if data_size is None else data_size
        chunks += b"data" + struct.pack("<I", size) + data
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def write_wave(path: Path, tag: int, data: bytes, **options: object) -> Path:
    rate, bits = (16000, 16) if tag == 1 else (8000, 8)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(wave_bytes(tag, rate, bits, data, **options))  # type: ignore[arg-type]
    return path


def example_items() -> List[Tuple[int, str, str]]:
    """The example voice's catalogue from its listing (id, name, file name)."""
    rows = []
    for line in (EXAMPLE_VOICE / "audiocfg.tsv").read_text().splitlines():
        if line and not line.startswith("#"):
            id, name, file_name = line.split("\t")
            rows.append((int(id), name, file_name))
    return rows


@pytest.fixture(autouse=True)
def no_voice_left_open():
    """Every test leaves the process's catalogue free, as it found it."""
    assert state.owner is None, "a Voice was left open before this test"
    yield
    gc.collect()
    if state.owner is not None:
        state.close(adlib.load_library(), state.owner)  # so that the next test starts clean
        pytest.fail("the test left a Voice open")


@pytest.fixture
def voice():
    with adlib.Voice(str(EXAMPLE_VOICE)) as opened:
        yield opened
