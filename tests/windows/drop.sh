#!/bin/sh
# SPDX-License-Identifier: MIT
# Files and folders dropped on a program in Explorer: Explorer starts it with a console of its own
# and the names as its arguments. Each is a source converted beside itself, two modules or five,
# a folder's modules as well, and the window shows what was written and waits for a key; started
# with nothing (a double-click), it says how to use it and waits. Under wine `script` gives a
# program such a console, as in console_pause.sh.
#   drop.sh WINE_RUN VELDRAN.exe KVL2MOD.exe MODULE
set -eu
wine_run=$1 veldran=$2 kvl2mod=$3 module=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for name in a b c d e; do cp "$module" $name.mod; done
mkdir folder
cp "$module" folder/c.mod

# Runs PROGRAM with NAMES alone in a console of its own, a key pressed some seconds later, and
# fails unless what it said holds each of the texts that follow "--".
#   dropped PROGRAM NAME... -- TEXT...
dropped() {
    command="$wine_run"
    while [ "$1" != "--" ]; do command="$command $1"; shift; done
    shift
    # What it says is checked, not its exit code (1 for a drop of nothing).
    (sleep 2; printf ' ') | script -qec "$command" /dev/null >said.txt || true
    for text in "Press any key to close this window." "$@"; do
        if ! grep -qF "$text" said.txt; then
            echo "dropped: $command did not say \"$text\"; it said:" >&2
            cat said.txt >&2
            exit 1
        fi
    done
}
same() {
    cmp -s "$1" "$2" || { echo "$1 is not as it was" >&2; exit 1; }
}

dropped "$veldran" a.mod b.mod -- "a.mod -> a.KVL: " "b.mod -> b.KVL: "
same b.mod "$module"
[ -s a.KVL ] && [ -s b.KVL ] || { echo "a dropped module was not converted" >&2; exit 1; }
rm a.KVL b.KVL
dropped "$veldran" a.mod b.mod c.mod d.mod e.mod -- "a.mod -> a.KVL: " "e.mod -> e.KVL: "
for name in a b c d e; do
    same $name.mod "$module"
    [ -s $name.KVL ] || { echo "$name.mod, dropped with four others, was not converted" >&2; exit 1; }
done
dropped "$veldran" folder -- 'folder\c.mod -> folder\c.KVL: ' "1 converted"
[ -s folder/c.KVL ] || { echo "the dropped folder's module was not converted" >&2; exit 1; }
dropped "$veldran" -- "Drop MOD modules, or folders of them, on veldran.exe"
# The way back beside the originals, which kvl2mod never replaces: a.mod is a.MOD to Windows.
dropped "$kvl2mod" a.KVL -- "a.KVL -> a (2).MOD: a.MOD exists" "a.KVL -> a (2).MOD: 4 channels"
same a.mod "$module"
dropped "$kvl2mod" -- "Drop KVL modules, or folders of them, on kvl2mod.exe"
echo "each drop converted beside itself, said so and waited; a drop of nothing said how"
