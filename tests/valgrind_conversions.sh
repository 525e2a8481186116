#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the program, linked dynamically, under valgrind's memcheck over the command line's
# conversions of the demo module, whole and cut short in a pattern and in a body (that one
# verbose, with its report): every run must convert, and memcheck must report no error, leaks
# and uninitialised bytes written to the target included.
#   valgrind_conversions.sh VELDRAN DEMO_MOD
set -euo pipefail
veldran=$1 demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size=$(stat -c %s "$demo")
cp "$demo" "$work/WHOLE.MOD"
head -c 3000 "$demo" >"$work/PATTERN.MOD"           # ends inside the second pattern
head -c $((size - 1000)) "$demo" >"$work/BODY.MOD"  # ends inside the last body
warning="Warning: source file is truncated, missing data filled with silence."

# One conversion under memcheck; says what is wrong with it and fails, or says it is clean.
#   convert NAME [OPTION]
convert() {
    local name=$1
    shift
    if ! valgrind --quiet --error-exitcode=1 --leak-check=full --track-origins=yes \
        "$veldran" "$@" "$name" >"$name.out" 2>"$name.valgrind"; then
        echo "$name: valgrind reported errors or the run failed"
        cat "$name.out" "$name.valgrind"
        return 1
    fi
    if [ ! -f "$name.KVL" ]; then
        echo "$name: no target written"
        return 1
    fi
    if [ "$name" != WHOLE ] && ! grep -qxF "$warning" "$name.out"; then
        echo "$name: the truncation warning is missing"
        cat "$name.out"
        return 1
    fi
    if [ $# -gt 0 ] && ! grep -q "^$name.MOD -> $name.KVL: " "$name.out"; then
        echo "$name: the report is missing"
        cat "$name.out"
        return 1
    fi
    echo "$name: converted, 0 valgrind errors"
}

cd "$work"
# Valgrind starts slowly: the three runs go side by side.
convert WHOLE >WHOLE.report 2>&1 &
pids=($!)
convert PATTERN >PATTERN.report 2>&1 &
pids+=($!)
convert BODY -v >BODY.report 2>&1 &
pids+=($!)
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
cat WHOLE.report PATTERN.report BODY.report
exit "$failed"
