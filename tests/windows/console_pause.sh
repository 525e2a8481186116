#!/bin/sh
# SPDX-License-Identifier: MIT
# A program started from Explorer (a module dropped on it, a double-click) has a console of its
# own, which closes the moment it ends: alone in its console, the program waits for a key first,
# so that what it said can be read. Under wine a program started from a terminal is alone in a
# console of that terminal, so `script` gives it one, and the key comes through the terminal as
# a user types it, some seconds later. In a console shared with another program (a cmd.exe), or
# with its words going into a file, it must not wait: that run ends at once.
#   console_pause.sh WINE_RUN PROGRAM.exe MODULE
set -eu
wine_run=$1 program=$2 module=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$module" "$work/SONG.MOD"
cd "$work"
delay=3

started=$(date +%s)
(sleep "$delay"; printf ' ') | script -qec "$wine_run $program SONG.MOD" /dev/null >said.txt
took=$(($(date +%s) - started))
if ! grep -q "Press any key to close this window." said.txt; then
    echo "alone in its console, the program did not ask for a key; it said:" >&2
    cat said.txt >&2
    exit 1
fi
if [ "$took" -lt "$delay" ]; then
    echo "alone in its console, the program ended after $took s, before the key came" >&2
    exit 1
fi
[ -s SONG.KVL ] || { echo "no SONG.KVL was written" >&2; exit 1; }

rm SONG.KVL
started=$(date +%s)
"$wine_run" "$program" SONG.MOD >said.txt 2>&1 </dev/null
took=$(($(date +%s) - started))
if grep -q "Press any key" said.txt || [ "$took" -ge "$delay" ]; then
    echo "with its words going into a file, the program asked for a key or waited ($took s)" >&2
    exit 1
fi
[ -s SONG.KVL ] || { echo "no SONG.KVL was written" >&2; exit 1; }
echo "waited for the key alone in its console, not with its words in a file"
