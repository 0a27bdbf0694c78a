#!/usr/bin/env bash
# Started where there is no display, kvarnis.exe says so on its error output
# and ends at once with a failure status: no crash report, no wait.
# Usage: no-display.sh path/to/kvarnis.exe
set -uo pipefail
exe=$(realpath "$1")
src=${KV_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL (no_display): $*" >&2; exit 1; }

export WINEPREFIX=${WINEPREFIX:-$src/build/win32/wineprefix}
"$src/tools/wine-prefix" || fail "no wine prefix"
cp "$src/data/tel.txt" "$work/tel.txt" || fail "no bundled tel.txt"
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 wine "$exe" >"$work/out" 2>"$work/err")
status=$?
err=$(tr -d '\r' <"$work/err")
[ "$status" -ne 124 ] || fail "kvarnis.exe was still running after 60 s"
[ "$status" -ne 0 ] || fail "kvarnis.exe ended with status 0; error output: '$err'"
case $err in
  *terminate*|*"what()"*) fail "kvarnis.exe crashed: '$err'" ;;
  *'no display'*) ;;
  *) fail "the error output does not say there is no display: '$err'" ;;
esac
echo "e2e_no_display: status $status, '$err'"
