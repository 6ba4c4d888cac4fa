"""The catalogue through a Voice: items, lookups, references, the one-per-process rule."""

from __future__ import annotations

import ctypes
import gc
import os
import threading

import pytest

import adlib
from conftest import EXAMPLE_VOICE, example_items, run_tool, write_catalogue, write_wave


def test_every_item_of_the_example_voice_in_file_order(voice):
    expected = example_items()
    assert len(voice) == len(expected) == 7
    for index, (item, (id, name, file_name)) in enumerate(zip(voice, expected)):
        assert (item.index, item.id, item.name_str, item.file_name_str) == (index, id, name, file_name)
        assert voice[index] == item
        assert voice.by_id(id) == item
        assert voice.by_name(name.upper()) == item
        assert voice.by_name(name.encode()) == item
        assert voice.find("@" + name).file_name == file_name.encode()
        assert voice.find(f"#{id}").path == b"%s\\%s" % (str(EXAMPLE_VOICE).encode(), file_name.encode())
    assert voice[-1] == voice[6] and voice[1:3] == [voice[1], voice[2]]
    # The same listing the tool prints, through the same library.
    listed = run_tool("list", str(EXAMPLE_VOICE), "--format", "tsv").decode().splitlines()
    assert [line.split("\t") for line in listed if not line.startswith("#")] == [
        [str(item.id), item.name_str, item.file_name_str] for item in voice
    ]


def test_misses_raise_key_error_and_bad_indices_index_error(voice):
    for lookup, key in [(voice.by_id, 99), (voice.by_id, -1), (voice.by_id, 65536 + 7),
                        (voice.by_name, "hello "), (voice.by_name, "hel"), (voice.find, "@nobody"),
                        (voice.find, "#-7"), (voice.find, "#65543")]:
        with pytest.raises(KeyError):
            lookup(key)
    # "#" with blanks, a sign and digits reads the decimal as the library does.
    assert voice.find("# +007xyz").file_name == b"numbers\\seven.wav"
    # A file name resolves to itself, also "@" or "#" in later places.
    assert voice.find("a@b#c.wav").path == str(EXAMPLE_VOICE).encode() + b"\\a@b#c.wav"
    assert voice.find("C:\\clips\\x.wav").path == b"C:\\clips\\x.wav"
    # The host's names: on POSIX the library opens every backslash as "/".
    if os.name == "posix":
        assert voice.find("a@b#c.wav").host_path == f"{EXAMPLE_VOICE}/a@b#c.wav"
        assert voice.find("\\\\srv\\voice\\a.wav").host_path == "/srv/voice/a.wav"
    for index in (7, -8):
        with pytest.raises(IndexError):
            voice[index]


def test_names_that_are_not_utf8_stay_bytes(tmp_path):
    directory = tmp_path / "voice"
    clip = "café-\udcff.wav".encode("utf-8", "surrogateescape")  # bytes 0xC3 0xA9 ... 0xFF on disk
    write_wave(directory / clip.decode("utf-8", "surrogateescape"), 1, b"\x01\x00\x02\x00")
    records = [
        (1, b"caf\xe9", b"caf\xe9.wav"),          # Latin-1, not UTF-8: no such file
        (2, b"\xff\xfe\x80", clip),                # the file above, by its raw bytes
        (3, b"N" * 32, b"full-name.wav"),          # no NUL in the name field
        (2, b"shadow", b"other.wav"),              # id 2 again: reached by index only
    ]
    write_catalogue(directory, records)
    with adlib.Voice(str(directory)) as voice:
        first, second, full, shadow = voice
        assert (first.name, first.file_name, first.name_str) == (b"caf\xe9", b"caf\xe9.wav", "café")
        assert second.name == b"\xff\xfe\x80" and second.file_name == clip
        assert second.name_str == "\xff\xfe\x80" and second.name_str.encode("latin-1") == second.name
        assert full.name == b"N" * 32
        assert voice.by_name("CAFÉ"[:3] + "é") == first     # é is not an ASCII letter: exact byte only
        with pytest.raises(KeyError):
            voice.by_name("CAFÉ")
        with pytest.raises(KeyError):
            voice.by_name(b"N" * 32)                       # a name without its NUL matches nothing
        assert voice.by_id(2) == second and shadow.index == 3
        assert voice.by_name(b"\xff\xfe\x80").index == 1
        # str references are encoded as the str views decode: Latin-1.
        assert voice.find("@\xff\xfe\x80").file_name == clip
        assert list(voice.load("@\xff\xfe\x80")) == [1, 2]
        assert list(voice.load(second)) == list(voice.load(b"@\xff\xfe\x80")) == [1, 2]
        with pytest.raises(adlib.OpenFailed) as refused:
            voice.load(first)
        assert refused.value.path == os.fsdecode(os.fsencode(directory) + b"/caf\xe9.wav")  # the host's path


def test_a_second_voice_is_refused_while_the_first_is_open(tmp_path):
    other = write_catalogue(tmp_path / "other", [(1, b"x", b"x.wav")])
    first = adlib.Voice(EXAMPLE_VOICE)
    try:
        with pytest.raises(adlib.AlreadyLoaded) as refused:
            adlib.Voice(other)
        assert refused.value.code == 1 and refused.value.reference == other
        assert "close that Voice first" in str(refused.value)
        assert len(first) == 7 and first.by_id(7).name == b"seven"   # the first is untouched
    finally:
        first.close()
    assert first.closed
    with pytest.raises(ValueError, match="closed"):
        first.by_id(7)
    with pytest.raises(ValueError, match="closed"):
        first.load("@seven")
    with adlib.Voice(other) as second:
        assert [item.name for item in second] == [b"x"]
    first.close()  # closing twice is harmless and frees nobody else's catalogue


def test_a_catalogue_loaded_behind_the_module_is_reported_by_the_library():
    library = adlib.load_library()
    assert library.ADLIB_LoadAudioItems(str(EXAMPLE_VOICE).encode()) == 0
    try:
        with pytest.raises(adlib.AlreadyLoaded) as refused:
            adlib.Voice(EXAMPLE_VOICE)
        assert refused.value.code == 1 and "keeps one catalogue" not in str(refused.value)
    finally:
        library.ADLIB_FreeAudioItems()


def test_a_dropped_voice_is_closed_by_the_collector():
    voice = adlib.Voice(EXAMPLE_VOICE)
    assert len(voice) == 7
    del voice
    with adlib.Voice(EXAMPLE_VOICE) as again:
        assert len(again) == 7
    # One in a reference cycle is found when the next Voice opens.
    gc.disable()
    try:
        cycle = [adlib.Voice(EXAMPLE_VOICE)]
        cycle.append(cycle)
        del cycle
        with adlib.Voice(EXAMPLE_VOICE) as again:
            assert len(again) == 7
    finally:
        gc.enable()


def test_threads_opening_at_once_get_one_voice_and_readers_never_meet_a_free():
    opened, refused, errors = [], [], []
    start = threading.Barrier(8)

    def open_one() -> None:
        start.wait()
        try:
            opened.append(adlib.Voice(EXAMPLE_VOICE))
        except adlib.AlreadyLoaded:
            refused.append(1)

    threads = [threading.Thread(target=open_one) for _ in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(opened) == 1 and len(refused) == 7
    voice = opened[0]

    def read() -> None:
        try:
            for _ in range(300):
                assert voice.by_name("six").id == 6 and len(voice.load("@six")) > 0
        except ValueError:
            pass  # closed under us: refused cleanly, never a lookup during the free
        except BaseException as error:  # pragma: no cover - reported below
            errors.append(error)

    readers = [threading.Thread(target=read) for _ in range(4)]
    for thread in readers:
        thread.start()
    voice.close()
    for thread in readers:
        thread.join()
    assert errors == []


def test_the_records_have_the_headers_layout():
    assert ctypes.sizeof(adlib.AudioItemRecord) == 290
    assert adlib.AudioItemRecord.fileName.offset == 34
    pointer = ctypes.sizeof(ctypes.c_void_p)
    assert adlib.AudioClip.position.offset == 2 * pointer + 8


def test_arguments_of_the_wrong_kind_or_with_a_nul_are_refused(voice, tmp_path):
    np = pytest.importorskip("numpy")
    # numpy integers serve wherever an int does.
    assert voice[np.int64(0)] == voice[0] and voice[np.int32(-1)] == voice[6]
    assert voice.by_id(np.uint16(7)) == voice.by_id(7)
    assert next(voice.stream("@wait", segment_bytes=np.int64(4096))).nbytes == 4096
    cases = [
        (lambda: voice["x"], TypeError),
        (lambda: voice[1.0], TypeError),
        (lambda: voice.by_id("7"), TypeError),
        (lambda: voice.by_id(True), TypeError),
        (lambda: voice.by_name(7), TypeError),
        (lambda: voice.by_name(None), TypeError),
        (lambda: voice.stream("@wait", segment_bytes=4096.0), TypeError),
        # A NUL would cut the string the library gets short.
        (lambda: voice.by_name("hello\0junk"), ValueError),
        (lambda: voice.find("@hello\0junk"), ValueError),
        (lambda: voice.load("hello.wav\0junk"), ValueError),
        (lambda: voice.load(adlib.Item(0, 1, b"hello", b"hello.wav\0x")), ValueError),
        (lambda: adlib.load_file(str(EXAMPLE_VOICE / "hello.wav") + "\0junk"), ValueError),
    ]
    for call, error in cases:
        with pytest.raises(error):
            call()
    voice.close()
    with pytest.raises(ValueError, match="NUL"):
        adlib.Voice(str(EXAMPLE_VOICE) + "\0junk")
