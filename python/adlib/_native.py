"""The shared library, its two records and its eleven functions, through ctypes.

The library is found once per process and kept: it holds the one catalogue of
the process, so every Voice and every clip goes through the same copy.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import importlib
import os
import sys
import sysconfig
import threading
from pathlib import Path
from typing import List, Optional, Tuple, Union

__all__ = [
    "AudioItemRecord",
    "AudioClip",
    "LibraryNotFound",
    "load_library",
    "library_path",
    "PATH_BUFFER",
]

# Paths, with their NUL, fit in this many bytes (ADLIB_PATH_BUFFER).
PATH_BUFFER = 260

StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class AudioItemRecord(ctypes.Structure):
    """One catalogue record as stored in audiocfg.dat: 290 bytes, id little-endian."""

    _fields_ = [
        ("id", ctypes.c_uint16),
        ("name", ctypes.c_char * 32),
        ("fileName", ctypes.c_char * 256),
    ]


class AudioClip(ctypes.Structure):
    """One clip, owned by the caller; stream and pcmBuffer belong to the library."""

    _fields_ = [
        ("stream", ctypes.c_void_p),  # FILE*
        ("pcmBuffer", ctypes.c_void_p),
        ("formatTag", ctypes.c_int32),
        ("pcmLength", ctypes.c_uint32),
        ("position", ctypes.c_int32),
    ]


# The layout the header asserts; a mismatch here would corrupt memory.
assert ctypes.sizeof(AudioItemRecord) == 290
assert AudioItemRecord.name.offset == 2 and AudioItemRecord.fileName.offset == 34
_POINTER_SIZE = ctypes.sizeof(ctypes.c_void_p)
assert AudioClip.pcmBuffer.offset == _POINTER_SIZE
assert AudioClip.formatTag.offset == 2 * _POINTER_SIZE
assert AudioClip.pcmLength.offset == 2 * _POINTER_SIZE + 4
assert AudioClip.position.offset == 2 * _POINTER_SIZE + 8

_RecordPointer = ctypes.POINTER(AudioItemRecord)
_ClipPointer = ctypes.POINTER(AudioClip)

# name: (restype, argtypes), exactly as include/adlib.h declares them.
_PROTOTYPES = {
    "ADLIB_LoadAudioItems": (ctypes.c_int32, [ctypes.c_char_p]),
    "ADLIB_FreeAudioItems": (None, []),
    "ADLIB_GetAudioItemCount": (ctypes.c_int32, []),
    "ADLIB_GetAudioItem": (ctypes.c_int32, [ctypes.c_int32, _RecordPointer]),
    "ADLIB_GetAudioItemByID": (ctypes.c_int32, [ctypes.c_int32, _RecordPointer]),
    "ADLIB_GetAudioItemByName": (ctypes.c_int32, [ctypes.c_char_p, _RecordPointer]),
    "ADLIB_GetRealName": (ctypes.c_int32, [ctypes.c_char_p, ctypes.c_char_p]),
    "ADLIB_LoadAudio": (ctypes.c_int32, [ctypes.c_char_p, _ClipPointer, ctypes.c_int32]),
    "ADLIB_LoadAudioEx": (ctypes.c_int32, [ctypes.c_char_p, _ClipPointer, ctypes.c_int32]),
    "ADLIB_ClearAudio": (None, [_ClipPointer]),
    "ADLIB_GetAudioSegment": (ctypes.c_int32, [_ClipPointer, ctypes.c_uint32, ctypes.c_void_p]),
}


class LibraryNotFound(OSError):
    """The shared library could not be loaded from any of the places tried."""

    def __init__(self, attempts: List[str]) -> None:
        self.attempts = list(attempts)
        lines = "\n  ".join(self.attempts)
        super().__init__(
            "the adlib library could not be loaded; tried:\n  " + lines + "\n"
            "pass its path (adlib.load_library(path)) or set ADLIB_LIBRARY to it"
        )


def _file_names() -> List[str]:
    """The library's file names on this host, the versioned name first."""
    if sys.platform == "win32" or sys.platform == "cygwin":
        return ["adlib.dll", "libadlib.dll"]
    if sys.platform == "darwin":
        return ["libadlib.1.dylib", "libadlib.dylib"]
    return ["libadlib.so.1", "libadlib.so"]


def _package_candidates() -> List[str]:
    """The package's own folder: the library itself, or the install's hint."""
    # Not resolved: the install computed the hint from the paths as named.
    here = Path(os.path.dirname(os.path.abspath(__file__)))
    found = [str(here / name) for name in _file_names() if (here / name).is_file()]
    try:
        # Written by the CMake install beside this file.
        hint = Path(importlib.import_module(__package__ + "._library_path").LIBRARY)
        found.append(str(hint) if hint.is_absolute() else os.path.normpath(here / hint))
    except ImportError:
        pass
    return found


def _library_folders() -> List[str]:
    """Where an install below a prefix puts the library, relative to it."""
    if sys.platform == "win32" or sys.platform == "cygwin":
        return ["bin"]
    multiarch = getattr(sys.implementation, "_multiarch", None) or sysconfig.get_config_var("MULTIARCH")
    folders = [f"lib/{multiarch}"] if multiarch else []
    return folders + ["lib64", "lib"]


def _prefixes() -> List[Path]:
    """The prefix of the install this module came from (the folder above the
    lib/ that holds its site-packages or dist-packages), then sys.prefix:
    a library installed with it lies below the same prefix."""
    here = Path(os.path.dirname(os.path.abspath(__file__)))
    found = []
    for parent in here.parents:
        if parent.name.lower() in ("lib", "lib64"):
            found.append(parent.parent)
            break
    found.append(Path(sys.prefix))
    unique: List[Path] = []
    for prefix in found:
        if prefix not in unique:
            unique.append(prefix)
    return unique


def _prefix_candidates() -> Tuple[List[str], List[str]]:
    """The library below the install's prefixes; and, where there is none,
    the places looked at, for the error."""
    found, looked = [], []
    for prefix in _prefixes():
        for folder in _library_folders():
            for name in _file_names()[:1]:
                path = prefix / folder / name
                if path.is_file():
                    found.append(str(path))
        if not found:
            looked.append(f"the install's prefix {prefix}: no {_file_names()[0]} in "
                          + ", ".join(_library_folders()))
    return found, looked


def _system_candidates() -> List[str]:
    names = []
    located = ctypes.util.find_library("adlib")
    if located:
        names.append(located)
    names.extend(name for name in _file_names()[:1] if name not in names)
    return names


def _bind(handle: ctypes.CDLL) -> ctypes.CDLL:
    for name, (restype, argtypes) in _PROTOTYPES.items():
        function = getattr(handle, name)
        function.restype = restype
        function.argtypes = argtypes
    return handle


_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None
_loaded_from: Optional[str] = None


def _open(candidate: str) -> ctypes.CDLL:
    # cdecl on every platform, 32-bit Windows included: CDLL, never WinDLL.
    return _bind(ctypes.CDLL(candidate))


def load_library(path: Optional[StrPath] = None) -> ctypes.CDLL:
    """Load the library once per process and return its handle.

    The search order: ``path`` if given, else the ``ADLIB_LIBRARY``
    environment variable (when given, nothing else is tried); then the
    package's own folder (where an install places the library or a hint to
    it); then the prefix of the install the package belongs to, and
    sys.prefix (``lib/<multiarch>``, ``lib64``, ``lib``; ``bin`` on
    Windows); then the system's loader (``ctypes.util.find_library``, then
    the versioned name). The first
    call decides: later calls return the same library, and one naming
    another file raises ``RuntimeError``, since a second copy would hold a
    second catalogue.

    >>> lib = load_library()
    >>> lib.ADLIB_GetAudioItemCount()   # no catalogue loaded
    0
    """
    global _library, _loaded_from
    with _lock:
        explicit = os.fsdecode(os.fspath(path)) if path is not None else None
        if _library is not None:
            if explicit is not None and not _same_file(explicit, _loaded_from):
                raise RuntimeError(
                    f"the adlib library is loaded from {_loaded_from} already; "
                    f"one process uses one copy, so {explicit} cannot be loaded beside it"
                )
            return _library
        if explicit is not None:
            candidates = [(explicit, "the path given")]
        elif os.environ.get("ADLIB_LIBRARY"):
            candidates = [(os.environ["ADLIB_LIBRARY"], "ADLIB_LIBRARY")]
        else:
            in_prefix, looked = _prefix_candidates()
            candidates = [(c, "the package's folder") for c in _package_candidates()]
            candidates += [(c, "the install's prefix") for c in in_prefix]
            candidates += [(c, "the system's loader") for c in _system_candidates()]
        attempts = []
        if explicit is None and not os.environ.get("ADLIB_LIBRARY"):
            attempts.append("ADLIB_LIBRARY: not set")
            if not any(source == "the package's folder" for _, source in candidates):
                attempts.append(f"the package's folder {os.path.dirname(os.path.abspath(__file__))}: "
                                "no library and no install hint (_library_path.py)")
            attempts.extend(looked)
        for candidate, source in candidates:
            try:
                handle = _open(candidate)
            except (OSError, AttributeError) as error:
                attempts.append(f"{candidate} ({source}): {error}")
                continue
            _library, _loaded_from = handle, candidate
            return handle
        raise LibraryNotFound(attempts)


def _same_file(a: str, b: Optional[str]) -> bool:
    if b is None:
        return False
    try:
        return os.path.samefile(a, b)
    except OSError:
        return a == b


def library_path() -> Optional[str]:
    """The file the library was loaded from, or None before it is loaded."""
    return _loaded_from
