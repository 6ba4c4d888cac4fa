"""The module's own path completion held to the library's.

Python cannot include the library's rule (src/shared/rules/path_rules.h),
so the module repeats it: the directory the catalogue state keeps and
_completed_path. Here the library opens each name of a table itself, and
its result must be what the module's path predicts: a refusal when the
path would not fit ADLIB_PATH_BUFFER, else the WAVE file written at the
module's path, and nothing once that file is gone.
"""

from __future__ import annotations

import ctypes
import re
from pathlib import Path
from typing import List, Tuple

import pytest

import adlib
from adlib import errors
from adlib._catalogue import state
from adlib._measure import host_path
from adlib._native import PATH_BUFFER, AudioClip
from adlib._voice import _completed_path
from conftest import REPO, wave_bytes, write_catalogue

# Directory arguments: short, with and without the trailing backslash, a
# slash that is no separator, and the longest (246 bytes, or 247 with the
# backslash), each in two folders so no component passes 255 bytes.
LONG = "d" * 150 + "\\" + "e" * 95
DIRECTORIES = ["v", "v\\", "v/", "v\\\\", "C:\\voice", LONG, LONG + "\\"]


def library_opens(name: bytes) -> int:
    """The result of a streamed ADLIB_LoadAudio of ``name``."""
    library = adlib.load_library()
    clip = AudioClip()
    code = library.ADLIB_LoadAudio(name, ctypes.byref(clip), 0)
    library.ADLIB_ClearAudio(ctypes.byref(clip))
    return code


def names(kept: bytes, here: Path) -> List[bytes]:
    """File names for a kept directory: relative and absolute forms, and
    names that make the completed path 259 and 260 bytes long."""
    unc = b"\\\\" + str(here).lstrip("/").encode().replace(b"/", b"\\")
    table = [
        b"a.wav",
        b"sub\\a.wav",
        b"sub/a.wav",
        b"\\a.wav",  # one backslash is relative
        b"1:a.wav",  # a digit is no drive letter
        b":a.wav",
        b"",
        b"C:\\drive\\a.wav",
        b"c:rel.wav",
        b"Z:",
        unc + b"\\unc.wav",
    ]
    for length in (PATH_BUFFER - 1, PATH_BUFFER):
        rest = length - len(kept) - len(b"fill\\")
        table.append(b"fill\\" + b"f" * rest)
        table.append(b"C:\\long\\" + b"g" * (length - len(b"C:\\long\\")))
        table.append(unc + b"\\" + b"h" * (length - len(unc) - 1))
    return table


@pytest.mark.parametrize("directory", DIRECTORIES)
def test_the_library_opens_the_path_the_module_completes(directory, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    write_catalogue(Path(host_path(directory.encode())), [])
    wave = wave_bytes(1, 16000, 16, b"\x01\x00")
    disagreements: List[Tuple[bytes, bytes, int, int]] = []
    with adlib.Voice(directory):
        kept = state.directory
        for name in names(kept, tmp_path):
            path = _completed_path(name)
            file = tmp_path / host_path(path)
            if len(path) >= PATH_BUFFER:
                expectations = [errors.InvalidPath.code]
            elif file.is_dir():  # the empty name: the kept directory itself
                expectations = [errors.OpenFailed.code]
            elif tmp_path.resolve() not in file.resolve().parents:
                disagreements.append((name, path, -1, -1))  # the module's path leaves the test's folder
                continue
            else:
                file.parent.mkdir(parents=True, exist_ok=True)
                file.write_bytes(wave)
                expectations = [errors.OK, errors.OpenFailed.code]  # the file, then none
            for expected in expectations:
                code = library_opens(name)
                if code != expected:
                    disagreements.append((name, path, expected, code))
                if file.is_file():
                    file.unlink()
    assert not disagreements, "name, module's path, expected, library's result:\n" + "\n".join(
        repr(d) for d in disagreements)


def test_a_refused_directory_leaves_the_kept_one(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    write_catalogue(tmp_path / "v", [])
    (tmp_path / "v" / "a.wav").write_bytes(wave_bytes(1, 16000, 16, b"\x01\x00"))
    with adlib.Voice("v"):
        pass
    for refused in ("", "x" * 247, "x" * 247 + "\\"):
        with pytest.raises(errors.InvalidPath):
            adlib.Voice(refused)
        assert state.directory == b"v\\"
        assert _completed_path(b"a.wav") == b"v\\a.wav"
        assert library_opens(b"a.wav") == errors.OK


def test_the_path_buffer_is_the_headers():
    header = (REPO / "include" / "adlib.h").read_text()
    assert re.search(r"#define ADLIB_PATH_BUFFER (\d+)", header).group(1) == str(PATH_BUFFER)
