#!/bin/sh
# SPDX-License-Identifier: MIT
# kvldump's listing into a pipe whose reader stops reading and goes, as "| head" does: the
# program ends quietly, with the status that says the listing was not written whole. Under wine
# the pipe is the shell's, whose end wine reports as ERROR_PIPE_NOT_CONNECTED; on Windows it is
# ERROR_NO_DATA or ERROR_BROKEN_PIPE.
#   listing_into_head.sh WINE_RUN KVLDUMP.exe
set -eu
wine_run=$1 program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# A KVL module of 64 empty stored patterns, whose listing is far more than a pipe holds: the
# header, the order list 0 to 63, 63 empty sample records, then every cell empty.
{
    printf 'KV\000\000\024'
    printf '%20s' ''
    head -c 9 /dev/zero
    printf '\100\377\004\000'
    head -c 5 /dev/zero
    i=0
    while [ $i -lt 64 ]; do printf "\\$(printf '%03o' $i)"; i=$((i + 1)); done
    printf '\377'
    head -c 191 /dev/zero
    i=0
    while [ $i -lt 63 ]; do
        printf '\026'; printf '%22s' ''; head -c 7 /dev/zero; printf '\000\100\000\041'
        head -c 12 /dev/zero
        i=$((i + 1))
    done
    head -c 65536 /dev/zero | tr '\000' '\377'
} >BIG.KVL
[ "$(wc -c <BIG.KVL)" -eq $((3197 + 65536)) ] || { echo "BIG.KVL is not as built" >&2; exit 1; }

status=0
{ "$wine_run" "$program" BIG.KVL 2>errors.txt || echo $? >status.txt; } | head -n 1 >first.txt
[ -s status.txt ] && status=$(cat status.txt)
if [ "$status" -ne 4 ] || [ -s errors.txt ]; then
    echo "the listing into \"| head -n 1\" ended with status $status and said:" >&2
    cat errors.txt >&2
    exit 1
fi
grep -q "^Title:" first.txt || { echo "the first line is not the listing's:" >&2; cat first.txt >&2; exit 1; }
echo "ended with status 4 and nothing said"
