#!/usr/bin/env bash
# tools/wine-run at its limit: a program that never ends (hangs.exe) is
# stopped after the limit; before that, the stacks of its threads (naming the
# functions they wait in), its window and the session's processes are
# written to the output and to the hang log; and the run fails.
# Usage: wine-run_test.sh path/to/hangs.exe
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
hangs=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL (wine_run_dumps_a_hang): $*" >&2; exit 1; }

start=$(date +%s)
KV_WINE_TIMEOUT=5 KV_DUMP_TIMEOUT=60 KV_HANG_LOG=$work/hang.txt "$src/tools/wine-run" "$hangs" >"$work/out" 2>&1
status=$?
took=$(($(date +%s) - start))
cat "$work/out"
[ "$status" -ne 0 ] || fail "the run of a program that never ends succeeded"
[ "$took" -lt 90 ] || fail "the run took $took s with a limit of 5 s"
grep -q 'had not ended after 5 s (KV_WINE_TIMEOUT): stopped' "$work/out" || fail "the output does not say the program was stopped"
for where in "$work/out" "$work/hang.txt"; do
  [ -f "$where" ] || fail "no $where"
  grep -Eq '#[0-9]+ +0x[0-9a-f]+ hangs!WaitsForAnEventNobodySets\+0x[0-9a-f]+ \[.*hangs.cpp:[0-9]+\]' "$where" ||
    fail "$where names no frame in WaitsForAnEventNobodySets (hangs.cpp)"
  grep -Eq 'hangs!SleepsForEver' "$where" || fail "$where names no frame of the second thread"
  grep -Eq 'hangs!main\+' "$where" || fail "$where does not show main below the wait"
  grep -Eq 'class "KvHangsWindow" title "Never ends" visible owner 0+ ' "$where" || fail "$where does not list the window"
  grep -Eq '^ +[0-9]+ parent +[0-9]+ threads +[0-9]+ hangs\.exe' "$where" || fail "$where does not list the process"
done
echo "wine_run_dumps_a_hang: status $status after $took s"
