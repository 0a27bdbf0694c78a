#!/usr/bin/env bash
# Start-up without a directory, as a user meets it: kvarnis.exe started in a
# folder without tel.txt shows its error box first, while the main window is
# not yet on the screen; once the box is closed the window opens, centred on
# the screen, and works (a search finds nothing, Close ends the program).
# Usage: startup.sh path/to/kvarnis.exe path/to/wintext.exe
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init startup "$1"
wintext=$(realpath "$2")
[ ! -e "$work/tel.txt" ] || fail "the folder holds a tel.txt"

main_window() { app_window 'Кварнис 2001'; }

e2e_launch
got=
for _ in $(seq 150); do
  message_box && break
  kill -0 "$app" 2>/dev/null || fail "kvarnis.exe ended without a box: $(cat "$work/wine.log")"
  [ -z "$(main_window)" ] || fail "the main window came before the error box"
  sleep 0.2
done
[ -n "$got" ] || fail "no error box at start"
# Its text and its one button, in whatever order the box lists them.
[ "$(printf '%s\n' "$got" | sort)" = "$(printf '%s\n' 'File not found.' 'OK' | sort)" ] ||
  fail "the error box shows '$got'"
# The box waits for the user; the window stays away meanwhile.
sleep 1
[ -z "$(main_window)" ] || fail "the main window is on the screen while the error box is open"

answer_box "the error box"
for _ in $(seq 150); do
  wid=$(main_window)
  [ -n "$wid" ] && break
  kill -0 "$app" 2>/dev/null || fail "kvarnis.exe ended after the error box: $(cat "$work/wine.log")"
  sleep 0.2
done
[ -n "$wid" ] || fail "the main window did not open after the error box"
message_box && fail "the error box is still there: '$got'"

# Centred on the screen as always.
read -r sw sh < <(xdotool getdisplaygeometry)
read -r x y < <(position)
[ "$x $y" = "$(( (sw - 652) / 2 )) $(( (sh - 413) / 2 ))" ] || fail "the window opened at $x,$y on a ${sw}x$sh screen"

# It works: a search in an empty directory finds nothing and reports nothing.
activate
sleep 0.5
xdotool key --clearmodifiers BackSpace
sleep 0.3
type_into 260 370 'иванов'
xdotool key Return
sleep 0.5
message_box && fail "a search reported '$got'"
copy_pane || true
[ -z "$got" ] || fail "the search in an empty directory gave '$got'"

click_at 632 44
expect_exit "kvarnis.exe did not end on the close button"
echo "e2e_startup: the error box came first, then the window, centred and working"
