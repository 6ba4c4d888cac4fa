"""adlib for Python: a voice's catalogue and clips as numpy arrays, delivered
by the adlib library itself (through ctypes), exactly as the engine gets them.

>>> import adlib
>>> with adlib.Voice("examples/voice") as voice:
...     samples = voice.load("@hello")                  # int16, 16 kHz, mono
...     segments = list(voice.stream("#3", segment_bytes=8192))
>>> samples.dtype, len(samples) / adlib.SAMPLE_RATE
(dtype('int16'), 0.784)
>>> segments[0].nbytes
8192

The library is found through ``adlib.load_library(path)``, else the
``ADLIB_LIBRARY`` environment variable, else the package's own folder (where
an install puts it or a hint to it), else the system's loader.
"""

from ._native import AudioClip, AudioItemRecord, LibraryNotFound, library_path, load_library
from ._voice import SAMPLE_RATE, ClipStream, Item, Resolved, TruncatedClipWarning, Voice, load_file, stream_file
from .errors import (
    AlreadyLoaded,
    Error,
    InvalidPath,
    NameUnresolved,
    NoDataChunk,
    NoMemory,
    OpenFailed,
    UnsupportedFormat,
)


def _version() -> str:
    # Written by the build (the wheel, the CMake install, the Debian
    # package); a source checkout reads project() in the CMakeLists.txt above.
    try:
        from ._version import VERSION
        return VERSION
    except ImportError:
        import re
        from pathlib import Path

        cmake = Path(__file__).resolve().parents[2] / "CMakeLists.txt"
        try:
            found = re.search(r"^project\(\s*adlib\s+VERSION\s+([0-9][0-9.]*)", cmake.read_text(), re.M)
        except OSError:
            found = None
        return found.group(1) if found else "unknown"


__version__ = _version()
"""The version set in the top-level project(): the library's, the tool's and the packages'."""

__all__ = [
    "SAMPLE_RATE",
    "Voice",
    "Item",
    "Resolved",
    "ClipStream",
    "TruncatedClipWarning",
    "load_file",
    "stream_file",
    "load_library",
    "library_path",
    "LibraryNotFound",
    "AudioClip",
    "AudioItemRecord",
    "Error",
    "AlreadyLoaded",
    "NoMemory",
    "NoDataChunk",
    "UnsupportedFormat",
    "NameUnresolved",
    "InvalidPath",
    "OpenFailed",
]
