"""The one catalogue of the process, as the module shares it among threads.

The library takes no lock: loading or freeing its catalogue must not overlap
any call that reads the catalogue or its stored directory (lookups,
reference resolution, clip loads). Readers here may overlap one another;
a load or a free waits until no reader is inside, and readers wait for it.
"""

from __future__ import annotations

import ctypes
import gc
import threading
from typing import Any, List, Optional

from . import errors
from ._measure import host_path

# Codes after which the library has not stored the directory it was given.
_DIRECTORY_KEPT_BEFORE = (errors.AlreadyLoaded.code, errors.InvalidPath.code)


class CatalogueState:
    """Who holds the catalogue, and the directory the library completes names with."""

    def __init__(self) -> None:
        self._condition = threading.Condition(threading.RLock())
        self._readers = 0
        self._changing = False
        self._pending_frees: List[Any] = []
        self.owner: Optional[object] = None
        self.owner_directory: Any = None
        # What the library keeps as its directory: empty until a load gets
        # past its argument tests, then that argument with a backslash (its
        # rule repeated; python/tests/test_path_completion.py holds it to it).
        self.directory = b""

    # -- readers -----------------------------------------------------------
    def begin_read(self) -> None:
        with self._condition:
            while self._changing:
                self._condition.wait()
            self._readers += 1

    def end_read(self) -> None:
        with self._condition:
            self._readers -= 1
            if self._readers == 0:
                self._run_pending_frees()
                self._condition.notify_all()

    # -- changes -----------------------------------------------------------
    def _begin_change(self) -> None:
        with self._condition:
            while self._changing or self._readers:
                self._condition.wait()
            self._changing = True

    def _end_change(self) -> None:
        with self._condition:
            self._changing = False
            self._run_pending_frees()
            self._condition.notify_all()

    def open(self, library: ctypes.CDLL, directory: bytes, shown: Any) -> object:
        """Load the catalogue of ``directory``; the token returned names the holder."""
        self._begin_change()
        try:
            if self.owner is not None:
                # The holder may be a Voice dropped in a reference cycle,
                # which only the collector closes.
                gc.collect()
                self._run_pending_frees()
            if self.owner is not None:
                raise errors.AlreadyLoaded(
                    shown,
                    detail=f"a Voice of {self.owner_directory!r} is open in this process, and the library "
                    "keeps one catalogue per process; close that Voice first",
                )
            code = library.ADLIB_LoadAudioItems(directory)
            if code not in _DIRECTORY_KEPT_BEFORE:
                self.directory = directory if directory.endswith(b"\\") else directory + b"\\"
            if code != errors.OK:
                path = host_path(self.directory + b"audiocfg.dat") if code not in _DIRECTORY_KEPT_BEFORE else None
                raise errors.error_for(code, shown, path)
            token = object()
            self.owner, self.owner_directory = token, shown
            return token
        finally:
            self._end_change()

    def close(self, library: ctypes.CDLL, token: object) -> None:
        """Free the catalogue if ``token`` still holds it; waits for readers."""
        self._begin_change()
        try:
            self._free(library, token)
        finally:
            self._end_change()

    def close_later(self, library: ctypes.CDLL, token: object) -> None:
        """The same from a finalizer: never waits, since the collector may run
        inside a reader on this very thread; the last reader frees instead."""
        with self._condition:
            if self._readers or self._changing:
                self._pending_frees.append((library, token))
            else:
                self._free(library, token)

    def _run_pending_frees(self) -> None:
        while self._pending_frees:
            library, token = self._pending_frees.pop()
            self._free(library, token)

    def _free(self, library: ctypes.CDLL, token: object) -> None:
        if self.owner is token:
            library.ADLIB_FreeAudioItems()
            self.owner, self.owner_directory = None, None

    def holds(self, token: object) -> bool:
        return token is not None and self.owner is token


state = CatalogueState()
