# SPDX-License-Identifier: MIT
"""VELDRAN's conversions of music modules, MOD to KVL and back, in Python.

A thin layer over libveldran.so.1 through ctypes: the bytes of a module go in, the converted
module comes out with what a verbose run of the programs reports of it. Nothing is compiled;
the library is found as the system finds it, or at the path in VELDRAN_LIBRARY.

    import veldran
    result = veldran.mod_to_kvl(open("song.mod", "rb").read(), losses=True)
    result.data          # the KVL module's bytes, as veldran writes them
    result.summary       # "4 channels, 3 of 3 patterns stored, 3 samples, 9757 bytes"
    result.losses        # [Loss(kind=LossKind.PANNING_DROPPED, count=3, text="3 panning ...")]
    result.song.channels # and the song's other facts

A module that cannot be converted raises veldran.Error, whose .status is the library's.
"""

from __future__ import annotations

import ctypes
import enum
import os
import sys
from dataclasses import dataclass
from typing import List, Optional

from veldran._header import LOSS_KINDS, STATUSES, LIBRARY_VERSION_MAJOR, WANT_LOSSES

__all__ = [
    "Error",
    "Loss",
    "LossKind",
    "Probe",
    "Result",
    "Song",
    "Status",
    "kvl_to_mod",
    "library_version",
    "listing",
    "mod_to_kvl",
    "probe",
]

# The numbers of veldran.h, read from it when the module was built (veldran/_header.py).
Status = enum.IntEnum("Status", STATUSES)
Status.__doc__ = "What came of a call: VELDRAN_OK, VELDRAN_NOT_A_MODULE, ... without VELDRAN_."
LossKind = enum.IntEnum("LossKind", LOSS_KINDS)
LossKind.__doc__ = "The kinds of loss a conversion reports: VELDRAN_LOSS_... without the prefix."

_LIST_ALL = -1
_LIST_NO_PATTERNS = -2


class _Options(ctypes.Structure):
    _fields_ = [("size", ctypes.c_uint32), ("wants", ctypes.c_uint32)]


class _ProbeInfo(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("format", ctypes.c_uint32),
        ("channels", ctypes.c_uint32),
        ("signature", ctypes.c_char * 8),
    ]


class _Song(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("channels", ctypes.c_uint32),
        ("patterns", ctypes.c_uint32),
        ("patterns_written", ctypes.c_uint32),
        ("samples", ctypes.c_uint32),
        ("song_length", ctypes.c_uint32),
        ("module_size", ctypes.c_uint32),
        ("title", ctypes.c_char_p),
    ]


def _load() -> ctypes.CDLL:
    name = os.environ.get("VELDRAN_LIBRARY")
    if not name:
        name = "veldran.dll" if sys.platform == "win32" else f"libveldran.so.{LIBRARY_VERSION_MAJOR}"
    library = ctypes.CDLL(name)
    result_p = ctypes.c_void_p
    bytes_p = ctypes.c_char_p
    declarations = {
        "veldran_mod_to_kvl": (ctypes.c_int, [bytes_p, ctypes.c_size_t, ctypes.POINTER(_Options),
                                              ctypes.POINTER(result_p)]),
        "veldran_kvl_to_mod": (ctypes.c_int, [bytes_p, ctypes.c_size_t, ctypes.POINTER(_Options),
                                              ctypes.POINTER(result_p)]),
        "veldran_probe": (ctypes.c_int, [bytes_p, ctypes.c_size_t, ctypes.POINTER(_ProbeInfo)]),
        "veldran_kvl_listing": (ctypes.c_int, [bytes_p, ctypes.c_size_t, ctypes.c_int32,
                                               ctypes.POINTER(result_p)]),
        "veldran_result_free": (None, [result_p]),
        "veldran_result_status": (ctypes.c_int, [result_p]),
        "veldran_result_bytes": (ctypes.c_void_p, [result_p, ctypes.POINTER(ctypes.c_size_t)]),
        "veldran_result_message": (ctypes.c_char_p, [result_p]),
        "veldran_result_warning": (ctypes.c_char_p, [result_p]),
        "veldran_result_song": (ctypes.POINTER(_Song), [result_p]),
        "veldran_result_summary": (ctypes.c_char_p, [result_p]),
        "veldran_result_loss_count": (ctypes.c_uint32, [result_p]),
        "veldran_result_loss": (ctypes.c_char_p, [result_p, ctypes.c_uint32,
                                                  ctypes.POINTER(ctypes.c_int),
                                                  ctypes.POINTER(ctypes.c_uint32)]),
        "veldran_status_text": (ctypes.c_char_p, [ctypes.c_int]),
        "veldran_version": (ctypes.c_char_p, []),
    }
    for function, (restype, argtypes) in declarations.items():
        getattr(library, function).restype = restype
        getattr(library, function).argtypes = argtypes
    return library


_library = _load()


def _text(raw: Optional[bytes]) -> str:
    # The library's texts are bytes; a title or a name may hold any, which come through as \xNN.
    return raw.decode("utf-8", "backslashreplace") if raw else ""


class Error(Exception):
    """A module the library did not convert or list: .status says why, .message in words."""

    def __init__(self, status: Status, message: str) -> None:
        super().__init__(message or _text(_library.veldran_status_text(status)))
        self.status = status
        self.message = message


@dataclass(frozen=True)
class Loss:
    """One kind of loss: its kind, how many of it the song has, and the line -v prints."""

    kind: LossKind
    count: int
    text: str


@dataclass(frozen=True)
class Song:
    """The song's facts, as the conversion found them."""

    channels: int
    patterns: int  # those the MOD order list names, or the KVL module stores
    patterns_written: int
    samples: int  # the slots with a body
    song_length: int  # the positions up to the order list's end
    module_size: int
    title: str


@dataclass(frozen=True)
class Result:
    """A conversion: the converted module's bytes and what a verbose run says of it."""

    data: bytes
    summary: str
    warning: str
    losses: List[Loss]
    song: Song


@dataclass(frozen=True)
class Probe:
    """What a module is: format "MOD", "KVL" or None for neither, its channels and signature."""

    format: Optional[str]
    channels: int
    signature: str


def _status(number: int) -> Status:
    try:
        return Status(number)
    except ValueError:  # a status of a later library
        return Status(STATUSES["INTERNAL_FAULT"])


class _Owned:
    """A result of the library, freed when the block ends."""

    def __init__(self) -> None:
        self.raw = ctypes.c_void_p()

    def __enter__(self) -> "_Owned":
        return self

    def __exit__(self, *_: object) -> None:
        _library.veldran_result_free(self.raw)

    def check(self, status: int) -> None:
        if status != STATUSES["OK"]:
            raise Error(_status(status), _text(_library.veldran_result_message(self.raw)))

    def data(self) -> bytes:
        size = ctypes.c_size_t()
        start = _library.veldran_result_bytes(self.raw, ctypes.byref(size))
        return ctypes.string_at(start, size.value) if start else b""


def _convert(function, data: bytes, losses: bool) -> Result:
    data = bytes(data)
    options = _Options(ctypes.sizeof(_Options), WANT_LOSSES if losses else 0)
    with _Owned() as result:
        result.check(function(data, len(data), ctypes.byref(options), ctypes.byref(result.raw)))
        items = []
        kind = ctypes.c_int()
        count = ctypes.c_uint32()
        for index in range(_library.veldran_result_loss_count(result.raw)):
            text = _library.veldran_result_loss(result.raw, index, ctypes.byref(kind),
                                                ctypes.byref(count))
            items.append(Loss(LossKind(kind.value), count.value, _text(text)))
        song = _library.veldran_result_song(result.raw).contents
        return Result(
            data=result.data(),
            summary=_text(_library.veldran_result_summary(result.raw)),
            warning=_text(_library.veldran_result_warning(result.raw)),
            losses=items,
            song=Song(song.channels, song.patterns, song.patterns_written, song.samples,
                      song.song_length, song.module_size, _text(song.title)),
        )


def mod_to_kvl(data: bytes, losses: bool = False) -> Result:
    """A MOD module ("M.K.", "FLT4", "6CHN", "8CHN") as a KVL module; with losses=True, what the
    KVL module cannot hold, as veldran -v names it."""
    return _convert(_library.veldran_mod_to_kvl, data, losses)


def kvl_to_mod(data: bytes, losses: bool = False) -> Result:
    """A KVL module as a 31-sample MOD module; with losses=True, what the MOD module cannot hold,
    as kvl2mod -v names it."""
    return _convert(_library.veldran_kvl_to_mod, data, losses)


def probe(data: bytes) -> Probe:
    """Whether `data` is a MOD module, a sound KVL module or neither, from its header alone."""
    data = bytes(data)
    info = _ProbeInfo(size=ctypes.sizeof(_ProbeInfo))
    status = _library.veldran_probe(data, len(data), ctypes.byref(info))
    if status not in (STATUSES["OK"], STATUSES["NOT_A_MODULE"]) and data:
        raise Error(_status(status), "")
    formats = {1: "MOD", 2: "KVL"}
    return Probe(formats.get(info.format), info.channels, _text(info.signature))


def listing(data: bytes, pattern: Optional[int] = None, patterns: bool = True) -> str:
    """A KVL module as kvldump lists it: everything, without the patterns (patterns=False), or
    the stored pattern `pattern` alone."""
    data = bytes(data)
    part = pattern if pattern is not None else (_LIST_ALL if patterns else _LIST_NO_PATTERNS)
    if part < 0 and pattern is not None:
        raise Error(Status(STATUSES["BAD_ARGUMENT"]), f"pattern is {pattern}")
    with _Owned() as result:
        result.check(_library.veldran_kvl_listing(data, len(data), part,
                                                  ctypes.byref(result.raw)))
        return result.data().decode("utf-8", "backslashreplace")


def library_version() -> str:
    """The version of the libveldran that was loaded: "1.0.0"."""
    return _text(_library.veldran_version())
