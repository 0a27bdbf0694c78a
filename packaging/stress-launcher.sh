#!/usr/bin/env bash
# Two starts of the Debian package's launcher at once, each with a folder of
# its own, ROUNDS times (30 by default): both windows come up, each searches
# its own tel.txt and shows its own help, both launchers end well, and no run
# folder is left. The first round also sets up the user's Wine prefix, both
# starts asking for it at once. Not part of ./test, which runs three rounds
# in test-deb.sh.
# Usage: stress-launcher.sh path/to/kvarnis_VERSION_all.deb [ROUNDS]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")
rounds=${2:-30}
source "$here/../tests/e2e/lib.sh"
source "$here/test-lib.sh"
deb_unpack stress "$deb"
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XDG_DATA_HOME WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
finish() {
  WINEPREFIX=$HOME/.local/share/kvarnis/wineprefix wineserver -k 2>/dev/null
  e2e_cleanup
  rm -rf "$scratch"
}
trap finish EXIT
kvarnis=$root/usr/bin/kvarnis
# A message the launcher would show in a dialog is written down instead: a
# dialog waits for a click that nobody gives here.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$work/dialogs.log" >"$work/bin/zenity"
chmod +x "$work/bin/zenity"
export PATH=$work/bin:$PATH
two_cities
start=$(date +%s)
for round in $(seq "$rounds"); do
  two_at_once "$round"
  [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "round $round: run folders are left: $(ls -A "$XDG_RUNTIME_DIR")"
done
echo "stress-launcher: $rounds rounds of two starts at once, each with its own directory and help, in $(( $(date +%s) - start )) s"
