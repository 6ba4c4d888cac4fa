"""Voices, their items and their clips as numpy arrays, delivered by the library."""

from __future__ import annotations

import ctypes
import operator
import os
import sys
import threading
import warnings
import weakref
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, Dict, Iterator, List, Optional, Sequence, Tuple, Union, overload

import numpy as np

if TYPE_CHECKING:
    from numpy.typing import NDArray

    Samples = NDArray[np.int16]

from . import errors
from ._catalogue import state
from ._measure import TruncatedClipWarning, host_path, measure, size_text
from ._native import PATH_BUFFER, AudioClip, AudioItemRecord, StrPath, load_library

__all__ = ["SAMPLE_RATE", "Item", "Resolved", "Voice", "ClipStream", "TruncatedClipWarning", "load_file",
           "stream_file"]

SAMPLE_RATE = 16000
"""Samples per second of every clip the library delivers (mono, 16-bit)."""

# Little-endian, as the library delivers it; native on every host it runs on.
_PCM = np.dtype("<i2")
_FORMAT_PCM16 = 1

Reference = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", "Item"]


@dataclass(frozen=True)
class Item:
    """One catalogue record: its place in the file, id, name and file name.

    ``name`` and ``file_name`` are the stored bytes up to their NUL;
    ``name_str`` and ``file_name_str`` decode them with the voice's
    encoding (Latin-1 unless the Voice was opened with another), which
    maps every byte to one character and back.

    >>> item = Item(0, 7, b"seven", b"numbers\\\\seven.wav")
    >>> item.file_name_str
    'numbers\\\\seven.wav'
    """

    index: int
    id: int
    name: bytes
    file_name: bytes
    encoding: str = field(default="latin-1", repr=False, compare=False)

    @property
    def name_str(self) -> str:
        return self.name.decode(self.encoding)

    @property
    def file_name_str(self) -> str:
        return self.file_name.decode(self.encoding)


@dataclass(frozen=True)
class Resolved:
    """A clip reference resolved as the library resolves it.

    ``file_name`` is what ADLIB_GetRealName gave; ``path`` the path the
    library completes it to and opens (its notation: backslashes).
    """

    reference: Any
    file_name: bytes
    path: bytes
    encoding: str = field(default="latin-1", repr=False, compare=False)

    @property
    def file_name_str(self) -> str:
        return self.file_name.decode(self.encoding)

    @property
    def path_str(self) -> str:
        return self.path.decode(self.encoding)

    @property
    def host_path(self) -> str:
        """``path`` as the host names the file (on POSIX "/" for every backslash)."""
        return host_path(self.path)


def _host_bytes(path: StrPath) -> bytes:
    """A host path as the narrow string the library takes."""
    raw = os.fspath(path)
    if isinstance(raw, bytes):
        return raw
    if sys.platform == "win32":
        return raw.encode("mbcs")  # the narrow (ANSI) functions the library calls
    return os.fsencode(raw)


def _without_nul(raw: bytes, what: str, given: Any) -> bytes:
    # The library takes NUL-terminated strings: a NUL would cut the name short.
    if b"\0" in raw:
        raise ValueError(f"{what} holds no NUL byte: {given!r}")
    return raw


def _reference_bytes(reference: Any, encoding: str, what: str = "a clip reference") -> bytes:
    if isinstance(reference, (bytes, bytearray)):
        raw = bytes(reference)
    elif isinstance(reference, str):
        raw = reference.encode(encoding)
    else:
        raise TypeError(f"{what} is str or bytes, not {type(reference).__name__}")
    return _without_nul(raw, what, reference)


def _integer(value: Any, what: str) -> int:
    """An int, or anything that stands for one (numpy integers): operator.index."""
    if isinstance(value, bool):
        raise TypeError(f"{what} is an int, not bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{what} is an int, not {type(value).__name__}") from None


def _completed_path(name: bytes) -> bytes:
    """The path the library opens for file name ``name``: two leading
    backslashes or a drive letter and colon keep it as it is, any other
    name goes behind the stored directory.

    The library's rule (src/shared/rules/path_rules.h), repeated since
    Python cannot include it; python/tests/test_path_completion.py holds the
    two together."""
    if name[:2] == b"\\\\" or (len(name) >= 2 and name[1:2] == b":" and name[:1].isalpha()):
        return name
    return state.directory + name


def _resolve(library: ctypes.CDLL, reference: bytes) -> Optional[bytes]:
    buffer = ctypes.create_string_buffer(max(PATH_BUFFER, len(reference) + 1))
    if library.ADLIB_GetRealName(reference, buffer) == 0:
        return None
    return buffer.value


def _opened_path(library: ctypes.CDLL, name: bytes, by_reference: bool) -> Optional[str]:
    """The host path the library opens for ``name``, or None if it names no item."""
    resolved = _resolve(library, name) if by_reference else name
    return None if resolved is None else host_path(_completed_path(resolved))


def _failed_path(library: ctypes.CDLL, code: int, name: bytes, by_reference: bool) -> Optional[str]:
    if code == errors.NameUnresolved.code:
        return None
    return _opened_path(library, name, by_reference)


def _begin_read(token: Optional[object], directory: Any) -> None:
    """Enter as a reader; with a Voice's token, only while that Voice is open."""
    state.begin_read()
    if token is not None and not state.holds(token):
        state.end_read()
        raise ValueError(f"the Voice of {directory!r} is closed")


def _warn_overstated(path: Optional[str], measured: Any) -> None:
    warnings.warn(
        f"{path}: declares {size_text(measured.declared_bytes)} of samples but holds "
        f"{size_text(measured.held_bytes)}; delivered the {size_text(measured.held_pcm)} of PCM "
        "that the file holds",
        TruncatedClipWarning, stacklevel=4)


def _held_part(library: ctypes.CDLL, loader: Any, name: bytes, shown: Any, by_reference: bool,
               length: int) -> Samples:
    """The first ``length`` bytes of PCM, read as one streamed request: the
    library expands them as one block, as a whole load would."""
    clip = AudioClip()
    code = loader(name, ctypes.byref(clip), 0)
    try:
        if code != errors.OK:
            raise errors.error_for(code, shown, _failed_path(library, code, name, by_reference))
        length = min(length, clip.pcmLength)
        samples = np.empty((length + 1) // 2, dtype=_PCM)
        if length:
            code = library.ADLIB_GetAudioSegment(ctypes.byref(clip), length, samples.ctypes.data)
            if code != errors.OK:
                raise errors.error_for(code, shown, None, "a segment request was refused")
        return samples[: length // 2]
    finally:
        library.ADLIB_ClearAudio(ctypes.byref(clip))


def _whole(library: ctypes.CDLL, name: bytes, by_reference: bool, shown: Any,
           token: Optional[object] = None, directory: Any = None) -> Samples:
    loader = library.ADLIB_LoadAudioEx if by_reference else library.ADLIB_LoadAudio
    clip = AudioClip()
    _begin_read(token, directory)
    try:
        # A whole load is asked for only where the file can fill it.
        path = _opened_path(library, name, by_reference)
        measured = measure(path) if path is not None else None
        if measured is not None and measured.overstated:
            samples = _held_part(library, loader, name, shown, by_reference, measured.held_pcm)
            _warn_overstated(path, measured)
            return samples
        code = loader(name, ctypes.byref(clip), 1)
        try:
            if code != errors.OK:
                raise errors.error_for(code, shown, _failed_path(library, code, name, by_reference))
            whole_samples = clip.pcmLength - clip.pcmLength % 2
            if whole_samples == 0:
                return np.empty(0, dtype=_PCM)
            block = (ctypes.c_char * whole_samples).from_address(clip.pcmBuffer)
            return np.frombuffer(block, dtype=_PCM).copy()
        finally:
            library.ADLIB_ClearAudio(ctypes.byref(clip))
    finally:
        state.end_read()


def _check_segment(segment_bytes: int) -> int:
    segment_bytes = _integer(segment_bytes, "segment_bytes")
    if not 2 <= segment_bytes <= 0xFFFFFFFE or segment_bytes % 2:
        raise ValueError(
            f"segment_bytes {segment_bytes}: a segment holds whole 16-bit samples, "
            "an even number of bytes from 2 to 4294967294"
        )
    return segment_bytes


def _clear(library: ctypes.CDLL, clip: AudioClip, lock: threading.Lock) -> None:
    # Under the stream's lock: a request in progress on another thread
    # finishes before the file is closed under it.
    with lock:
        library.ADLIB_ClearAudio(ctypes.byref(clip))


class ClipStream(Iterator["Samples"]):
    """A streamed clip: an iterator of int16 arrays of at most ``segment_bytes`` bytes.

    Each segment is one ADLIB_GetAudioSegment request; the last request is
    shortened to what remains of ``pcm_length``. The clip's file is closed
    (ADLIB_ClearAudio) when the last segment has been delivered, on
    ``close()``, when a ``with`` block ends, when a request fails and when
    the stream is garbage-collected. An odd ``pcm_length`` leaves its last
    byte, half a sample, out of the last array.

    A stream may be shared among threads: its requests and its close take
    turns, each segment goes to one caller, ``close()`` waits for a request
    in progress, and nothing is read after it.

    A file whose "data" chunk declares more than the file holds streams
    what it holds: ``pcm_length`` is then less than ``declared_length``
    (the library's pcmLength), and opening it warns
    (``TruncatedClipWarning``).

    >>> with Voice("examples/voice") as voice, voice.stream("@hello", segment_bytes=4096) as segments:
    ...     sizes = [segment.nbytes for segment in segments]
    >>> sizes[:2], sum(sizes) == segments.pcm_length, segments.closed
    ([4096, 4096], True, True)
    """

    def __init__(self, library: ctypes.CDLL, name: bytes, by_reference: bool, shown: Any,
                 segment_bytes: int, token: Optional[object] = None, directory: Any = None) -> None:
        self._segment = _check_segment(segment_bytes)
        self._library = library
        self._lock = threading.Lock()
        self.reference = shown
        self.format_tag = 0
        self.pcm_length = 0
        self.declared_length = 0
        self._remaining = 0
        self._finalizer: Optional[weakref.finalize] = None
        clip = AudioClip()
        loader = library.ADLIB_LoadAudioEx if by_reference else library.ADLIB_LoadAudio
        _begin_read(token, directory)
        try:
            code = loader(name, ctypes.byref(clip), 0)
            path = _opened_path(library, name, by_reference) if code != errors.NameUnresolved.code else None
        finally:
            state.end_read()
        if code != errors.OK:
            _clear(library, clip, self._lock)
            raise errors.error_for(code, shown, path)
        self._clip = clip
        self._finalizer = weakref.finalize(self, _clear, library, clip, self._lock)
        self.format_tag = clip.formatTag
        """WAVE format tag of the file: 1 PCM, 6 A-law, 7 mu-law."""
        self.declared_length = clip.pcmLength
        """The library's pcmLength: bytes of PCM the clip's header declares."""
        measured = measure(path) if path is not None else None
        self.pcm_length = self.declared_length
        """Bytes of 16 kHz 16-bit PCM the stream yields."""
        if measured is not None and measured.pcm_length == clip.pcmLength and measured.overstated:
            self.pcm_length = measured.held_pcm
            _warn_overstated(path, measured)
        self._remaining = self.pcm_length
        if self.format_tag != _FORMAT_PCM16 and self._segment % 4:
            self.close()
            raise ValueError(
                f"segment_bytes {self._segment}: {shown!r} is A-law or mu-law, which yields 4 bytes "
                f"of PCM per stored byte, so a segment must be a multiple of 4 (try {max(4, self._segment - self._segment % 4)})"
            )

    @property
    def remaining(self) -> int:
        """Bytes of PCM not yet delivered."""
        return self._remaining

    @property
    def closed(self) -> bool:
        return self._finalizer is None or not self._finalizer.alive

    def close(self) -> None:
        """Close the clip's file; further iteration ends at once. Waits for
        a request in progress on another thread."""
        with self._lock:
            self._remaining = 0
        if self._finalizer is not None:
            self._finalizer()

    def __iter__(self) -> "ClipStream":
        return self

    def __next__(self) -> Samples:
        try:
            return self._next()
        except BaseException:
            self.close()
            raise

    def _next(self) -> Samples:
        with self._lock:
            if self._remaining == 0 or self.closed:
                finished = True
            else:
                finished = False
                request = min(self._segment, self._remaining)
                if self.format_tag != _FORMAT_PCM16:
                    request -= request % 4
                segment = np.empty((request + 1) // 2, dtype=_PCM)
                code = self._library.ADLIB_GetAudioSegment(ctypes.byref(self._clip), request, segment.ctypes.data)
                if code == errors.OK:
                    self._remaining -= request
                else:
                    self._remaining = 0
        # Closing takes the lock itself, so it happens outside.
        if finished:
            self.close()
            raise StopIteration
        if code != errors.OK:
            self.close()
            raise errors.error_for(code, self.reference, None, "a segment request was refused")
        if self._remaining == 0:
            self.close()
        return segment[: request // 2] if request % 2 else segment

    def __enter__(self) -> "ClipStream":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __repr__(self) -> str:
        status = "closed" if self.closed else f"{self._remaining} of {self.pcm_length} bytes left"
        return f"<adlib.ClipStream {self.reference!r}: format {self.format_tag}, {status}>"


class Voice(Sequence[Item]):
    """A voice: the catalogue of ``directory`` (its audiocfg.dat) and its clips.

    The library keeps one catalogue per process, so one Voice may be open
    at a time; opening a second raises ``AlreadyLoaded``. Close it with
    ``close()`` or a ``with`` block (a Voice that is dropped unclosed is
    closed when it is garbage-collected). A Voice is a sequence of
    ``Item`` in file order.

    ``directory`` is given to the library as it stands (relative names
    stay relative to the current directory); str references and names are
    encoded with ``encoding``, Latin-1 by default, the encoding of the
    items' str views, so that ``item.file_name_str`` names the same bytes.

    >>> with Voice("examples/voice") as voice:
    ...     for item in voice[:2]:
    ...         samples = voice.load(item)              # numpy int16, 16 kHz mono
    ...         print(item.id, item.name_str, len(samples) / SAMPLE_RATE)
    1 hello 0.784
    2 goodbye 0.879
    """

    def __init__(self, directory: StrPath, *, encoding: str = "latin-1", library: Optional[StrPath] = None) -> None:
        self._library = load_library(library)
        self.directory = directory
        self.encoding = encoding
        raw = _without_nul(_host_bytes(directory), "a voice's directory", directory)
        self._token = state.open(self._library, raw, directory)
        self._count = int(self._library.ADLIB_GetAudioItemCount())
        self._indices: Optional[Dict[bytes, int]] = None
        self._finalizer = weakref.finalize(self, state.close_later, self._library, self._token)

    # -- lifetime ----------------------------------------------------------
    def close(self) -> None:
        """Free the catalogue (ADLIB_FreeAudioItems). Clip streams stay open."""
        if self._finalizer.detach() is not None:
            state.close(self._library, self._token)

    @property
    def closed(self) -> bool:
        return not state.holds(self._token)

    def __enter__(self) -> "Voice":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __repr__(self) -> str:
        status = "closed" if self.closed else f"{self._count} items"
        return f"<adlib.Voice {self.directory!r}: {status}>"

    def _begin(self) -> None:
        _begin_read(self._token, self.directory)

    # -- the items ---------------------------------------------------------
    def __len__(self) -> int:
        return self._count

    @overload
    def __getitem__(self, index: int) -> Item: ...

    @overload
    def __getitem__(self, index: slice) -> List[Item]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[Item, List[Item]]:
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(self._count))]
        position = _integer(index, "an item index")
        if position < 0:
            position += self._count
        if not 0 <= position < self._count:
            raise IndexError(f"item {index} of a voice of {self._count} items")
        record = AudioItemRecord()
        self._begin()
        try:
            found = self._library.ADLIB_GetAudioItem(position, ctypes.byref(record))
        finally:
            state.end_read()
        if not found:
            raise IndexError(f"item {index}: the library has no such record")
        return self._item(position, record)

    def __iter__(self) -> Iterator[Item]:
        for position in range(self._count):
            yield self[position]

    def _item(self, index: int, record: AudioItemRecord) -> Item:
        return Item(index, record.id, record.name, record.fileName, self.encoding)

    def _index_of(self, record: AudioItemRecord) -> int:
        # The lookups copy the first matching record in file order; the
        # first record with the same 290 bytes is that one.
        if self._indices is None:
            indices: Dict[bytes, int] = {}
            scratch = AudioItemRecord()
            for position in range(self._count):
                self._library.ADLIB_GetAudioItem(position, ctypes.byref(scratch))
                indices.setdefault(bytes(scratch), position)
            self._indices = indices
        return self._indices[bytes(record)]

    def by_id(self, id: int) -> Item:
        """The first item whose id is ``id`` (ADLIB_GetAudioItemByID); KeyError if none."""
        id = _integer(id, "an item id")
        if not 0 <= id <= 0xFFFF:
            raise KeyError(id)
        record = AudioItemRecord()
        self._begin()
        try:
            if not self._library.ADLIB_GetAudioItemByID(id, ctypes.byref(record)):
                raise KeyError(id)
            return self._item(self._index_of(record), record)
        finally:
            state.end_read()

    def by_name(self, name: Union[str, bytes]) -> Item:
        """The first item named ``name``, ASCII letters in any case
        (ADLIB_GetAudioItemByName); KeyError if none."""
        raw = _reference_bytes(name, self.encoding, "an item name")
        record = AudioItemRecord()
        self._begin()
        try:
            if not self._library.ADLIB_GetAudioItemByName(raw, ctypes.byref(record)):
                raise KeyError(name)
            return self._item(self._index_of(record), record)
        finally:
            state.end_read()

    def find(self, reference: Union[str, bytes]) -> Resolved:
        """Resolve ``"@name"``, ``"#id"`` or a file name as ADLIB_GetRealName
        does; KeyError when an item reference names no item.

        >>> with Voice("examples/voice") as voice:
        ...     voice.find("@Seven").path
        b'examples/voice\\\\numbers\\\\seven.wav'
        """
        raw = _reference_bytes(reference, self.encoding)
        self._begin()
        try:
            resolved = _resolve(self._library, raw)
            if resolved is None:
                raise KeyError(reference)
            return Resolved(reference, resolved, _completed_path(resolved), self.encoding)
        finally:
            state.end_read()

    # -- the clips ---------------------------------------------------------
    def _target(self, reference: Reference) -> Tuple[bytes, bool]:
        if isinstance(reference, Item):
            # An item's own file, not "#id": an earlier item may share its id.
            return _without_nul(reference.file_name, "an item's file name", reference), False
        if isinstance(reference, os.PathLike):
            return _absolute_file_name(reference), False
        return _reference_bytes(reference, self.encoding), True

    def load(self, reference: Reference) -> Samples:
        """The whole clip as int16 samples at 16 kHz (ADLIB_LoadAudioEx, whole).

        ``reference`` is ``"@name"``, ``"#id"`` or a file name (str or
        bytes, completed against the voice's directory as the library does),
        an ``Item`` (its own file) or a ``pathlib.Path`` (a host path, read
        as ``load_file`` reads it). The
        library's block is copied into the array and released before this
        returns. An odd pcmLength leaves its last byte, half a sample, out.

        >>> with Voice("examples/voice") as voice:
        ...     voice.load("#7").shape
        (12773,)
        """
        name, by_reference = self._target(reference)
        return _whole(self._library, name, by_reference, reference, self._token, self.directory)

    def stream(self, reference: Reference, segment_bytes: int = 65536) -> ClipStream:
        """The clip streamed from its file in segments (ADLIB_GetAudioSegment).

        ``segment_bytes`` is even; for A-law and mu-law clips a multiple of 4
        (ValueError otherwise).
        """
        name, by_reference = self._target(reference)
        return ClipStream(self._library, name, by_reference, reference, segment_bytes, self._token, self.directory)


def _absolute_file_name(path: StrPath) -> bytes:
    """A host path as a name the library opens as it stands.

    The library puts every name behind the directory of the latest
    catalogue, which it keeps after the catalogue is freed, unless the name
    starts with two backslashes or a drive letter and colon. So the path is
    made absolute first; on POSIX "/a/b" becomes "\\\\a/b", which the
    library's file layer opens as "//a/b", the same file.
    """
    raw = _host_bytes(path)
    if b"\0" in raw:
        raise ValueError(f"a path holds no NUL byte: {path!r}")
    absolute = os.path.abspath(raw)
    if absolute.startswith(b"/"):
        absolute = b"\\\\" + absolute.lstrip(b"/")
    return absolute


def load_file(path: StrPath, *, library: Optional[StrPath] = None) -> Samples:
    """A WAVE file as int16 samples at 16 kHz, with no catalogue (ADLIB_LoadAudio).

    ``path`` is a host path, relative to the current directory, never to a
    Voice's directory; errors carry the name as the library got it.

    >>> load_file("tests/data/pcm16-16k-list.wav").shape
    (800,)
    """
    return _whole(load_library(library), _absolute_file_name(path), False, path)


def stream_file(path: StrPath, segment_bytes: int = 65536, *, library: Optional[StrPath] = None) -> ClipStream:
    """A WAVE file streamed in segments, with no catalogue; see ``load_file``."""
    return ClipStream(load_library(library), _absolute_file_name(path), False, path, segment_bytes)
