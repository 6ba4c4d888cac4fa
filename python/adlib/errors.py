"""The library's result codes as exceptions, one class for each failure value."""

from __future__ import annotations

from typing import Any, Dict, Optional, Type

__all__ = [
    "Error",
    "AlreadyLoaded",
    "NoMemory",
    "NoDataChunk",
    "UnsupportedFormat",
    "NameUnresolved",
    "InvalidPath",
    "OpenFailed",
    "error_for",
]

OK = 0


class Error(Exception):
    """A call of the library returned a result code other than ADLIB_OK (0).

    ``code`` is the result code, ``reference`` what the caller asked for (a
    clip reference, a file name or a catalogue directory, as given) and
    ``path`` the path that the library completed and tried to open, as the
    host names it (a str: on POSIX ``/srv/voice/a.wav``, where the library
    writes ``\\\\srv\\voice\\a.wav``), or None where no path was reached.
    """

    code: int = -1
    symbol: str = "ADLIB_ERR_UNKNOWN"
    meaning: str = "an unknown result code"

    def __init__(self, reference: Any = None, path: Optional[str] = None, code: Optional[int] = None,
                 detail: Optional[str] = None) -> None:
        if code is not None:
            self.code = code
        self.reference = reference
        self.path = path
        self.detail = detail
        super().__init__(self._message())

    def _message(self) -> str:
        text = f"{self.symbol} ({self.code}): {self.detail or self.meaning}"
        if self.reference is not None:
            text += f": {self.reference!r}"
        if self.path is not None:
            text += f" (path {self.path})"
        return text

    def __str__(self) -> str:
        # KeyError, a base of NameUnresolved, would show the message's repr.
        return self._message()

    def __reduce__(self) -> Any:
        return (_rebuild, (type(self), self.reference, self.path, self.code, self.detail))


def _rebuild(cls: Type[Error], reference: Any, path: Optional[str], code: int, detail: Optional[str]) -> Error:
    return cls(reference, path, code, detail)


class AlreadyLoaded(Error):
    """1: a catalogue is loaded in this process; close (free) it first."""

    code = 1
    symbol = "ADLIB_ERR_ALREADY_LOADED"
    meaning = "a catalogue is loaded in this process already; close it first"


class NoMemory(Error, MemoryError):
    """3: a memory block could not be allocated."""

    code = 3
    symbol = "ADLIB_ERR_NO_MEMORY"
    meaning = "a memory block could not be allocated"


class NoDataChunk(Error):
    """7: the WAVE file ended before its "data" chunk."""

    code = 7
    symbol = "ADLIB_ERR_NO_DATA_CHUNK"
    meaning = 'the WAVE file ended before its "data" chunk'


class UnsupportedFormat(Error):
    """13: not an accepted RIFF/WAVE file or format."""

    code = 13
    symbol = "ADLIB_ERR_UNSUPPORTED_FORMAT"
    meaning = "not an accepted RIFF/WAVE file or format (16 kHz 16-bit PCM, 8 kHz A-law or mu-law)"


class NameUnresolved(Error, KeyError):
    """24: the clip reference named no catalogue item (also a KeyError)."""

    code = 24
    symbol = "ADLIB_ERR_NAME_UNRESOLVED"
    meaning = "the clip reference named no catalogue item"


class InvalidPath(Error, ValueError):
    """27: a directory null, empty or too long, or a path that does not fit 260 bytes."""

    code = 27
    symbol = "ADLIB_ERR_INVALID_PATH"
    meaning = "the directory is empty or too long, or the path does not fit in 260 bytes"


class OpenFailed(Error, OSError):
    """47: a file could not be opened for reading."""

    code = 47
    symbol = "ADLIB_ERR_OPEN_FAILED"
    meaning = "the file could not be opened for reading"


_BY_CODE: Dict[int, Type[Error]] = {
    cls.code: cls
    for cls in (AlreadyLoaded, NoMemory, NoDataChunk, UnsupportedFormat, NameUnresolved, InvalidPath, OpenFailed)
}


def error_for(code: int, reference: Any = None, path: Optional[str] = None, detail: Optional[str] = None) -> Error:
    """The exception for a non-zero result code (a plain Error for an unknown one)."""
    cls = _BY_CODE.get(code)
    if cls is None:
        return Error(reference, path, code, detail)
    return cls(reference, path, None, detail)
