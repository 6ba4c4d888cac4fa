"""What a WAVE file holds, measured before the library is asked for a whole load.

The library takes a "data" chunk's size as stated and fills whatever the file
does not supply with zeros, so a file of a few hundred bytes that declares
4 GB would make a whole load 4 GB of zeros. The module delivers what the
file holds, never more: it walks the header as the library does (``fmt ``
first, chunks skipped by their stated size, no pad byte) only to find where
the samples start and how many bytes follow. The samples themselves still
come from the library.
"""

from __future__ import annotations

import os
import stat
import struct
import sys
from dataclasses import dataclass
from typing import Optional, Union

__all__ = ["TruncatedClipWarning", "Measured", "measure", "host_path", "size_text"]

_PCM16, _ALAW, _MULAW = 1, 6, 7
_TAGS = (_PCM16, _ALAW, _MULAW)


class TruncatedClipWarning(UserWarning):
    """A clip's "data" chunk declares more than its file holds: only what
    the file holds was delivered. Turn it into an error with
    ``warnings.simplefilter("error", adlib.TruncatedClipWarning)``."""


@dataclass(frozen=True)
class Measured:
    format_tag: int
    declared_bytes: int  # the "data" chunk's stated size: stored bytes
    held_bytes: int      # the stored bytes the file holds after the chunk's header
    pcm_length: int      # the PCM the library would deliver, as it computes it
    held_pcm: int        # the PCM that the held bytes make

    @property
    def overstated(self) -> bool:
        return self.pcm_length > self.held_pcm


_OPEN_FLAGS = os.O_RDONLY | getattr(os, "O_BINARY", 0) | getattr(os, "O_NONBLOCK", 0)
_HEADER = struct.Struct("<4s4x4s4sIH")  # RIFF, WAVE, "fmt ", its size, the format tag
_CHUNK = struct.Struct("<4sI")


def _read_at(fd: int, offset: int, count: int) -> bytes:
    if hasattr(os, "pread"):
        return os.pread(fd, count, offset)
    os.lseek(fd, offset, os.SEEK_SET)
    return os.read(fd, count)


def measure(path: Union[str, bytes]) -> Optional[Measured]:
    """The "data" chunk of the WAVE file at host path ``path``; None where
    the header is not one the library accepts (the library then says why)."""
    try:
        fd = os.open(path, _OPEN_FLAGS)  # never waits for a FIFO's writer
    except OSError:
        return None  # the library's open reports it
    try:
        status = os.fstat(fd)
        if not stat.S_ISREG(status.st_mode):
            return None
        size = status.st_size
        head = _read_at(fd, 0, 512)  # nearly every header lies within it
        if len(head) < _HEADER.size:
            return None
        riff, wave, fmt, fmt_size, tag = _HEADER.unpack_from(head)
        if riff != b"RIFF" or wave != b"WAVE" or fmt != b"fmt " or fmt_size < 16 or tag not in _TAGS:
            return None
        offset = 20 + fmt_size
        while offset + 8 <= size:
            if offset + 8 <= len(head):
                name, stated = _CHUNK.unpack_from(head, offset)
            else:
                chunk = _read_at(fd, offset, 8)
                if len(chunk) < 8:
                    return None
                name, stated = _CHUNK.unpack(chunk)
            if name == b"data":
                held = size - (offset + 8)
                if tag == _PCM16:
                    return Measured(tag, stated, held, stated, held)
                # One stored code gives four bytes; the library's length wraps to 32 bits.
                return Measured(tag, stated, held, (4 * stated) & 0xFFFFFFFF, 4 * held)
            offset += 8 + stated
        return None
    except OSError:
        return None
    finally:
        os.close(fd)


def host_path(library_path: bytes) -> str:
    """A path in the library's notation as the host names it: on POSIX the
    file layer opens every backslash as "/", so ``\\\\srv\\voice\\a.wav``
    is ``/srv/voice/a.wav``; on Windows paths reach the system unchanged."""
    if sys.platform == "win32":
        return library_path.decode("mbcs", "replace")
    path = library_path.replace(b"\\", b"/")
    if path.startswith(b"//") and not path.startswith(b"///"):
        path = path[1:]  # "//srv" and "/srv" are one folder on the hosts the library runs on
    return os.fsdecode(path)


def size_text(count: int) -> str:
    """Bytes in decimal units, as a person reads a file's size."""
    if count < 1000:
        return f"{count} byte" + ("" if count == 1 else "s")
    for unit, scale in (("GB", 10**9), ("MB", 10**6), ("kB", 10**3)):
        if count >= scale:
            return f"{count / scale:.1f} {unit}"
    return f"{count} bytes"
