# SPDX-License-Identifier: MIT
"""python3-veldran against the programs: the same bytes, summaries and loss lines both ways, on
modules these tests build, on the demo and on the modules of the folders in VELDRAN_MODULES; the
refusals as exceptions with the library's status; the probe and the listing.

Needs VELDRAN_PROGRAMS, the folder of the veldran, kvl2mod and kvldump to hold it to, and the
module importable with the library it loads (scripts/python sets all three)."""

import os
import pathlib
import struct
import subprocess

import pytest

import veldran

PROGRAMS = pathlib.Path(os.environ["VELDRAN_PROGRAMS"]).resolve()
DEMO = pathlib.Path(__file__).resolve().parents[2] / "examples" / "demo.mod"


def mod_module(title=b"python", cells=(), samples=(), orders=(0,), signature=b"M.K.", cut=0):
    """A 31-sample MOD module of 4 channels, by the layout's own offsets: `cells` are
    (pattern, row, channel, period, sample, effect, parameter), `samples` (name, body)."""
    header = bytearray(1084)
    header[0:20] = title[:20].ljust(20, b"\0")
    for index in range(31):  # "no loop" as trackers write it, a loop length of one word
        struct.pack_into(">H", header, 20 + 30 * index + 28, 1)
    for index, (name, body) in enumerate(samples):
        at = 20 + 30 * index
        header[at : at + 22] = name.ljust(22, b"\0")
        struct.pack_into(">HBBHH", header, at + 22, len(body) // 2, 0, 64, 0, 1)
    header[950] = len(orders)
    header[951] = 127
    header[952 : 952 + len(orders)] = bytes(orders)
    header[1080:1084] = signature
    patterns = bytearray(1024 * (max(orders) + 1))
    for pattern, row, channel, period, sample, effect, parameter in cells:
        at = 1024 * pattern + 16 * row + 4 * channel
        patterns[at : at + 4] = bytes(
            [(sample & 0xF0) | (period >> 8), period & 0xFF, ((sample & 0x0F) << 4) | effect,
             parameter])
    module = bytes(header + patterns + b"".join(body for _, body in samples))
    return module[: len(module) - cut]


def run(program, *arguments, cwd):
    return subprocess.run([str(PROGRAMS / program), *arguments], cwd=cwd, capture_output=True)


def programs_both_ways(tmp_path, module):
    """What veldran -v and kvl2mod -v write and say of `module`: (KVL bytes, lines, MOD bytes,
    lines), or None when veldran refuses it."""
    (tmp_path / "SONG.MOD").write_bytes(module)
    there = run("veldran", "-v", "SONG.MOD", "SONG.KVL", cwd=tmp_path)
    if there.returncode != 0:
        return None
    back = run("kvl2mod", "-v", "SONG.KVL", "BACK.MOD", cwd=tmp_path)
    assert back.returncode == 0, back.stderr
    said = there.stdout.decode().splitlines()[2:]  # after the banner
    return ((tmp_path / "SONG.KVL").read_bytes(), said, (tmp_path / "BACK.MOD").read_bytes(),
            back.stdout.decode().splitlines())


def report(result, source, target):
    lines = [f"{source} -> {target}: {result.summary}"]
    return lines + ["  " + loss.text for loss in result.losses]


def modules():
    found = [("demo", DEMO.read_bytes()),
             ("lossy", mod_module(cells=[(0, 0, 0, 428, 1, 8, 0x80), (0, 1, 1, 2000, 1, 0xE, 0x91),
                                         (0, 2, 2, 0, 0, 0xC, 0x80)],
                                  samples=[(b"s", bytes(range(16)))], orders=(0, 0, 0))),
             ("truncated", mod_module(samples=[(b"t", bytes(64))], cut=10))]
    for folder in filter(None, os.environ.get("VELDRAN_MODULES", "").split(":")):
        for path in sorted(pathlib.Path(folder).rglob("*")):
            name = path.name.lower()
            if path.is_file() and (name.endswith(".mod") or name.startswith("mod.")):
                found.append((str(path), path.read_bytes()))
    return found


@pytest.mark.parametrize("name,module", modules(), ids=[name for name, _ in modules()])
def test_converts_both_ways_to_the_programs_bytes_and_lines(tmp_path, name, module):
    expected = programs_both_ways(tmp_path, module)
    if expected is None:
        with pytest.raises(veldran.Error):
            veldran.mod_to_kvl(module)
        return
    kvl, kvl_said, mod, mod_said = expected
    result = veldran.mod_to_kvl(module, losses=True)
    assert result.data == kvl
    if result.warning:
        assert kvl_said[0].startswith("Warning: ")
        kvl_said = kvl_said[1:]
    assert report(result, "SONG.MOD", "SONG.KVL") == kvl_said
    back = veldran.kvl_to_mod(result.data, losses=True)
    assert back.data == mod
    assert report(back, "SONG.KVL", "BACK.MOD") == mod_said
    assert result.song.module_size == len(kvl) and back.song.module_size == len(mod)


def test_the_losses_only_when_asked_for_each_with_its_kind_and_count():
    module = mod_module(cells=[(0, 0, 0, 428, 1, 8, 0x80), (0, 1, 0, 428, 1, 8, 0x10)],
                        samples=[(b"s", bytes(8))])
    assert veldran.mod_to_kvl(module).losses == []
    (loss,) = veldran.mod_to_kvl(module, losses=True).losses
    assert loss == veldran.Loss(veldran.LossKind.PANNING_DROPPED, 2,
                                "2 panning effects (8xx) dropped")


def test_the_songs_facts():
    module = mod_module(title=b"facts", cells=[(1, 0, 3, 428, 1, 0, 0)],
                        samples=[(b"a", bytes(8)), (b"", b""), (b"c", bytes(4))], orders=(1, 0, 1))
    song = veldran.mod_to_kvl(module).song
    assert song == veldran.Song(channels=4, patterns=2, patterns_written=2, samples=2,
                                song_length=3, module_size=3197 + 2 * 1024 + 12,
                                title="facts" + " " * 15)


@pytest.mark.parametrize(
    "call,data,status,message",
    [
        (veldran.mod_to_kvl, b"", "BAD_ARGUMENT", "size is 0"),
        (veldran.mod_to_kvl, bytes(2000), "NOT_A_MODULE",
         "not a MOD module: no known signature (M.K., FLT4, 6CHN, 8CHN) at byte 1080"),
        (veldran.mod_to_kvl, mod_module(orders=(0, 64)), "DOES_NOT_FIT",
         "too many patterns for a KVL module: 65 used, at most 64 fit with 4 channels"),
        (veldran.kvl_to_mod, b"KV", "NOT_A_MODULE", None),
        (veldran.kvl_to_mod, b"MK", "NOT_A_MODULE", 'not a sound KVL module: the signature is not "KV"'),
    ],
)
def test_a_module_that_is_not_converted_raises_with_the_librarys_status(call, data, status,
                                                                        message):
    with pytest.raises(veldran.Error) as raised:
        call(data)
    assert raised.value.status == veldran.Status[status]
    assert raised.value.message.startswith(message or "not a sound KVL module: ")
    assert str(raised.value) == raised.value.message


def test_probe_says_what_a_module_is():
    kvl = veldran.mod_to_kvl(DEMO.read_bytes()).data
    assert veldran.probe(DEMO.read_bytes()) == veldran.Probe("MOD", 4, "M.K.")
    assert veldran.probe(mod_module(signature=b"FLT4")) == veldran.Probe("MOD", 4, "FLT4")
    assert veldran.probe(kvl) == veldran.Probe("KVL", 4, "KV")
    assert veldran.probe(kvl[:-1]) == veldran.Probe(None, 0, "")
    assert veldran.probe(b"text") == veldran.Probe(None, 0, "")


def test_lists_as_kvldump_does(tmp_path):
    kvl = veldran.mod_to_kvl(DEMO.read_bytes()).data
    (tmp_path / "A.KVL").write_bytes(kvl)
    for arguments, listed in [([], veldran.listing(kvl)),
                              (["--no-patterns"], veldran.listing(kvl, patterns=False)),
                              (["--pattern", "2"], veldran.listing(kvl, pattern=2))]:
        kvldump = run("kvldump", *arguments, "A.KVL", cwd=tmp_path)
        assert kvldump.returncode == 0
        assert listed == kvldump.stdout.decode()
    with pytest.raises(veldran.Error) as raised:
        veldran.listing(kvl, pattern=3)
    assert raised.value.status == veldran.Status.BAD_ARGUMENT
    assert raised.value.message == "part is 3, but the module stores patterns 0 to 2"
