#!/usr/bin/env bash
# A person's first search: start kvarnis.exe on a small directory, type a
# surname in lower case into the name field (where the focus is at start),
# press Enter, copy the result pane and compare it with the expected hits;
# then drag the window by its background and close it.
# Usage: search.sh path/to/kvarnis.exe
set -uo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
src=${KV_SOURCE_DIR:-$here/../..}

work=$(mktemp -d)
pids=()
shots=${KV_E2E_SHOTS:-${TMPDIR:-/tmp}}
fail() {
  # A picture of the window as the test left it, for whoever reads the log.
  if [ -n "${wid:-}" ] && import -window "$wid" "$shots/e2e_search-failure.png" 2>/dev/null; then
    echo "screenshot: $shots/e2e_search-failure.png" >&2
  fi
  echo "FAIL: $*" >&2
  exit 1
}
cleanup() {
  # Only what this script started, by its id.
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  read -r disp xpid < <("$src/tools/xvfb-start") || fail "no X server"
  export DISPLAY=$disp
  pids+=("$xpid")
fi
# A captioned window gets no keyboard without a window manager; start one
# only when the display has none.
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

export WINEPREFIX=${WINEPREFIX:-$src/build/win32/wineprefix}
export WINEDEBUG=${WINEDEBUG--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES-mscoree,mshtml=}
"$src/tools/wine-prefix" || fail "no wine prefix"

# The directory, Windows-1251 with CR LF. ИВАНОВ is a hit in the name part
# of lines 1 and 5 only: line 3 has it in the address, line 2 is an
# organisation.
cat >"$work/tel.utf8" <<'EOF'
23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.
34-56-78 О ШКОЛА ИВАНОВА 5 СОВЕТСКАЯ 10
44-55-66 К ИВАНОВСКАЯ 3-4 СИДОРОВ С.С.
11-22-33 К МИРА 1-2 ПЕТРОВ П.П.
55-66-77 К САДОВАЯ 7-1 ИВАНОВА А.А.
EOF
sed 's/$/\r/' "$work/tel.utf8" | iconv -f UTF-8 -t CP1251 >"$work/tel.txt" || fail "iconv"
printf '23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.\n55-66-77 К САДОВАЯ 7-1 ИВАНОВА А.А.\n' >"$work/expected"

cd "$work"
wine "$exe" >"$work/wine.log" 2>&1 &
app=$!
pids+=("$app")

wid=
for _ in $(seq 300); do
  wid=$(xdotool search --name '^Кварнис 2001$' 2>/dev/null | head -n1)
  [ -n "$wid" ] && break
  kill -0 "$app" 2>/dev/null || fail "kvarnis.exe ended early: $(cat "$work/wine.log")"
  sleep 0.1
done
[ -n "$wid" ] || fail "the main window did not appear"

xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
sleep 0.5
# The first key after activation can be lost: a harmless one first
# (Backspace in the empty name field).
xdotool key --clearmodifiers BackSpace
sleep 0.2
# A letter outside the X keymap gets a spare key code for its moment; Wine
# needs a little while to see each new mapping, so type slowly.
xdotool type --delay 150 'иванов'
sleep 0.2
xdotool key Return
sleep 0.5

# Into the pane (clicking it places the caret), select all and copy. A key
# or click that X delivers before Wine has settled can be lost, so the copy
# is tried a second time when the clipboard stays empty.
copy_pane() {
  xdotool mousemove --window "$wid" 300 120
  sleep 0.3
  xdotool click 1
  sleep 0.3
  xdotool key ctrl+a
  sleep 0.2
  xdotool key ctrl+c
  for _ in $(seq 20); do
    got=$(xclip -selection clipboard -o 2>/dev/null | tr -d '\r')
    [ -n "$got" ] && return 0
    sleep 0.2
  done
  return 1
}
got=
copy_pane || copy_pane
expected=$(cat "$work/expected")
if [ "$got" != "$expected" ]; then
  echo "expected:"; echo "$expected"; echo "got:"; echo "$got"
  fail "the pane does not hold the expected hits"
fi

# Dragging the background (left of the labels, below the pane) moves the
# window with the pointer.
position() { xdotool getwindowgeometry "$wid" | sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'; }
read -r x0 y0 < <(position)
xdotool mousemove --window "$wid" 30 330
sleep 0.2
xdotool mousedown 1
sleep 0.2
for _ in 1 2 3 4 5; do xdotool mousemove_relative -- 8 6; sleep 0.05; done
sleep 0.2
xdotool mouseup 1
sleep 0.5
read -r x1 y1 < <(position)
# The move loop starts on the first movement with the button held and
# follows the pointer from there, so that first step may not count.
dx=$((x1 - x0)); dy=$((y1 - y0))
if [ "$dx" -lt 32 ] || [ "$dx" -gt 40 ] || [ "$dy" -lt 24 ] || [ "$dy" -gt 30 ]; then
  fail "dragging the background by 40,30 moved the window from $x0,$y0 to $x1,$y1"
fi

# Close the program as a user would (Alt+F4 on the borderless window).
xdotool windowactivate --sync "$wid" 2>/dev/null
xdotool key alt+F4
for _ in $(seq 50); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
  fail "kvarnis.exe did not close on Alt+F4"
fi
echo "e2e_search: the pane held the expected hits; the program closed"
