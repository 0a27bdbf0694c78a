# Shared pieces of the end-to-end scripts (sourced, not run):
#   e2e_init NAME EXE   a temp folder, an X display with a window manager and
#                       the Russian letters on keys of their own, the Wine
#                       prefix; kvarnis.exe copied into the folder
#   e2e_start           starts the copy in its folder, waits for the window
#   shot NAME / pixel X Y   a picture of the window and one of its pixels
#   copy_pane / copy_field X Y   text through the clipboard
#   type_text TEXT      TEXT typed key by key
#   fail MESSAGE        a picture of the screen, the message, exit 1 (of the
#                       script, also from a command substitution)
# Everything a script starts is ended by its id when it exits.

e2e_init() {
  e2e_name=$1
  exe=$(realpath "$2")
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  src=${KV_SOURCE_DIR:-$here/../..}
  work=$(mktemp -d)
  keymap_state=$work.keymap  # beside the folder: a test may look at all it holds
  shots=${KV_E2E_SHOTS:-${TMPDIR:-/tmp}}
  pids=()
  wid=
  app=
  trap e2e_cleanup EXIT
  # fail in a $(...) or <(...) ends the script, not only the subshell.
  trap 'exit 1' USR1

  # The display of the test slot that ctest gave the test (a package test
  # brings its own Wine prefix and takes only that); else a display of its
  # own when none is set.
  source "$src/tools/slot-env"
  kv_slot_env DISPLAY || fail "no test slot"
  if [ -z "${DISPLAY:-}" ]; then
    read -r disp xpid < <("$src/tools/xvfb-start") || fail "no X server"
    export DISPLAY=$disp
    pids+=("$xpid")
  fi
  # A captioned window (a dialog, a message box) gets no keyboard without a
  # window manager; start one only when the display has none (a manager
  # that ended leaves its window's id on the root window).
  if ! wm_running; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
      wm_running && break
      sleep 0.1
    done
    wm_running || fail "the window manager did not start: $(cat "$work/openbox.log")"
  fi
  # Set before any Wine process of the test starts and left alone until the
  # end: each change of the keymap makes Wine read it anew, and a key is
  # turned into a character only later, by the keymap as it is then.
  python3 "$here/keymap.py" add "$keymap_state" || fail "cannot put the Russian letters on the keyboard"

  export WINEPREFIX=${WINEPREFIX:-$src/build/win32/wineprefix}
  export WINEDEBUG=${WINEDEBUG--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES-mscoree,mshtml=}
  "$src/tools/wine-prefix" || fail "no wine prefix"
  mkdir -p "$work/app"
  cp "$exe" "$work/app/kvarnis.exe" || fail "cannot copy $exe"
}

wm_running() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [ -n "$check" ] && xwininfo -id "$check" >/dev/null 2>&1
}

e2e_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  # The display may be another's, and outlive the test.
  python3 "$here/keymap.py" restore "$keymap_state" 2>/dev/null
  rm -rf "$work" "$keymap_state"
}

fail() {
  # A picture of the screen as the test left it, for whoever reads the log.
  if [ -n "${DISPLAY:-}" ] && import -window root "$shots/e2e_$e2e_name-failure.png" 2>/dev/null; then
    echo "screenshot: $shots/e2e_$e2e_name-failure.png" >&2
  fi
  # What the program is doing when a wait on it gave up (tools/wine-dump).
  if [ -n "${app:-}" ] && kill -0 "$app" 2>/dev/null; then
    "$src/tools/wine-dump" "${e2e_program:-kvarnis.exe}" "FAIL ($e2e_name): $*"
  fi
  echo "FAIL ($e2e_name): $*" >&2
  [ "$BASH_SUBSHELL" -gt 0 ] && kill -USR1 $$
  exit 1
}

# wine_idle WHAT: waits, for at most 120 s, until no Wine program of the
# prefix runs any more; past that, every process of the session is dumped
# (tools/wine-dump) and the test fails saying what it waited for.
wine_idle() {
  timeout 120 wineserver -w && return 0
  "$src/tools/wine-dump" '*' "$1: Wine programs still running after 120 s"
  fail "$1: Wine programs of $WINEPREFIX still running after 120 s"
}

# Lines in UTF-8 on standard input to a Windows-1251 file with CR LF.
cp1251() { sed 's/$/\r/' | iconv -f UTF-8 -t CP1251 >"$1" || fail "iconv $1"; }

# app_window TITLE: the id of the shown window of kvarnis.exe with exactly
# that title; empty while there is none. Wine makes the X window before it
# shows it, and a window of another program may have the same title.
app_window() {
  local w
  for w in $(xdotool search --all --pid "$app" --name "^$1\$" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable' && { echo "$w"; return; }
  done
}

# message_box: the texts of the application's message box (caption
# "Кварнис"), in $got; false while there is none. Needs $wintext (the
# wintext.exe of the build).
message_box() { got=$(WINEDLLOVERRIDES=mscoree,mshtml= wine "$wintext" 'Кварнис' 2>/dev/null | tr -d '\r'); }

# answer_box WHAT: Enter on the application's message box, once X shows it
# (Wine knows the box a moment before X shows it); WHAT names it in the failure.
answer_box() {
  local box
  for _ in $(seq 50); do
    box=$(app_window 'Кварнис')
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "$1 has no window on the screen"
  timeout 10 xdotool windowactivate --sync "$box" 2>/dev/null || timeout 10 xdotool windowfocus --sync "$box" 2>/dev/null
  sleep 0.3
  xdotool key Return
}

# Starts kvarnis.exe in $work (its current folder: tel.txt and the reference
# texts lie there), its process in $app; waits for nothing.
e2e_launch() {
  (cd "$work" && exec wine "$work/app/kvarnis.exe" >"$work/wine.log" 2>&1) &
  app=$!
  pids+=("$app")
}

# Starts kvarnis.exe as e2e_launch does and waits for its window, shown and
# active.
e2e_start() {
  e2e_launch
  wid=
  for _ in $(seq 300); do
    wid=$(app_window 'Кварнис 2001')
    [ -n "$wid" ] && break
    kill -0 "$app" 2>/dev/null || fail "kvarnis.exe ended early: $(cat "$work/wine.log")"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "the main window did not appear"
  for _ in $(seq 20); do
    activate
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ] && break
    sleep 0.2
  done
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ] || fail "the main window does not become active"
  sleep 0.5
  # The first key after activation can be lost: a harmless one first
  # (Backspace in the empty name field, where the focus is at start).
  xdotool key --clearmodifiers BackSpace
  sleep 0.3
}

# (xdotool's --sync waits for as long as the window takes.)
activate() { timeout 10 xdotool windowactivate --sync "$wid" 2>/dev/null || timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null; }

# Pointer to a point of the window's client area. A jump of the pointer
# alone is not always taken as a movement by Wine (a drag started right
# after it began at the old place): a small move there and back follows, as
# a hand makes one.
point() {
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.2
  xdotool mousemove_relative -- 1 1
  sleep 0.1
  xdotool mousemove_relative -- -1 -1
  sleep 0.2
}
click_at() { point "$1" "$2"; xdotool click 1; sleep 0.4; }

# Through the keys that have the characters (e2e_init gave the Russian
# letters theirs), never xdotool type: that one gives a character outside
# the keymap a spare key for its moment, and Wine may look the key up after
# the moment is over.
type_text() {
  local keys
  keys=$(python3 "$here/keymap.py" keys "$1") || fail "no keys type '$1'"
  xdotool key --delay 60 $keys
  sleep 0.3
}

# shot NAME: the window's picture as $work/NAME.png and raw RGB bytes, of
# the window's whole size (tried again while X cannot give it).
shot() {
  local size want
  sleep 0.3
  want=$(xwininfo -id "$wid" 2>/dev/null | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}')
  for _ in $(seq 10); do
    rm -f "$work/$1.png" "$work/$1.rgb"
    if import -window "$wid" "$work/$1.png" 2>/dev/null &&
       convert "$work/$1.png" -depth 8 "rgb:$work/$1.rgb" 2>/dev/null; then
      size=$(identify -format '%wx%h' "$work/$1.png" 2>/dev/null)
      [ "$size" = "$want" ] && [ "$(stat -c %s "$work/$1.rgb")" -eq $(( ${size%x*} * ${size#*x} * 3 )) ] && break
    fi
    size=
    sleep 0.3
  done
  [ -n "$size" ] || fail "no screenshot of the window (${want:-no size}) for $1"
  shot_width=${size%x*}
  shot_height=${size#*x}
  last_shot=$1
}
# pixel X Y [SHOT]: "r g b" of a client pixel in the last (or named) shot.
# (All shots are of the same window.)
pixel() {
  local f=$work/${3:-$last_shot}.rgb rgb
  [ "$1" -ge 0 ] && [ "$1" -lt "$shot_width" ] && [ "$2" -ge 0 ] && [ "$2" -lt "$shot_height" ] ||
    fail "pixel $1,$2 lies outside the ${shot_width}x$shot_height shot"
  rgb=$(od -An -tu1 -j $(( ($2 * shot_width + $1) * 3 )) -N3 "$f" | awk 'NF == 3 {print $1, $2, $3}')
  [ -n "$rgb" ] || fail "cannot read pixel $1,$2 of $f"
  echo "$rgb"
}
# expect_pixel X Y "R G B" WHAT
expect_pixel() {
  local got
  got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || fail "$4: pixel $1,$2 is $got, expected $3"
}

# clipboard_after_copy KEYS...: the clipboard's text (UTF-8, LF) in $got
# after the keys that select, then Ctrl+C, in the focused control. A key that
# X delivers before Wine has settled can be lost, so the copy is tried a
# second time when the clipboard does not change; false when it never did.
clipboard_after_copy() {
  # A marker first, so that an old copy is not taken for the new one. xclip
  # keeps serving it in the foreground until Wine takes the clipboard.
  local marker="<no copy $RANDOM>"
  printf '%s' "$marker" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
  pids+=($!)
  sleep 0.2
  for attempt in 1 2; do
    xdotool key "$@"
    sleep 0.2
    xdotool key ctrl+c
    for _ in $(seq 12); do
      got=$(xclip -selection clipboard -o 2>/dev/null | tr -d '\r')
      [ "$got" != "$marker" ] && return 0
      sleep 0.2
    done
  done
  got=
  return 1
}
# The result pane's whole text: click into it, select all, copy.
copy_pane() {
  click_at 300 120
  clipboard_after_copy ctrl+a
}
# The text of the query field at X Y; empty when nothing could be copied
# (an empty field copies nothing).
copy_field() {
  click_at "$1" "$2"
  clipboard_after_copy End shift+Home || true
}
# type_into X Y TEXT: types TEXT into the query field at X Y (emptied
# first), which shows it in capitals. A click that X delivers before Wine
# has settled can be lost, so the field is read back and typed once more
# when it does not hold the text.
type_into() {
  local want
  want=$(python3 -c 'import sys; print(sys.argv[1].upper())' "$3")
  for attempt in 1 2; do
    clear_field "$1" "$2"
    type_text "$3"
    copy_field "$1" "$2"
    [ "$got" = "$want" ] && return 0
    echo "retyping '$3': the field held '$got'" >&2
  done
  fail "the field at $1,$2 holds '$got' after typing '$3'"
}
# Empties the query field at X Y as a user would.
clear_field() {
  click_at "$1" "$2"
  xdotool key End shift+Home BackSpace
  sleep 0.3
}

# "X Y" of the window on the screen.
position() {
  local at
  for _ in $(seq 10); do
    at=$(xdotool getwindowgeometry "$wid" 2>/dev/null | sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
    [ -n "$at" ] && { echo "$at"; return; }
    sleep 0.2
  done
  fail "cannot read the position of window $wid"
}

# drag X Y: holds the left button at a client point, moves the pointer by
# 40,30 in steps and lets go; prints how far the window moved. The window
# manager runs the move and may take its grab a moment after the press, so
# the pointer rests, and stirs, before each change of the button. Under
# Wine 8 with openbox the manager's move goes on after the release until
# the next click (a bare Win32 window that starts the same move does the
# same), so a click where the pointer rests ends a move that began.
drag() {
  local x0 y0 x1 y1
  read -r x0 y0 < <(position)
  point "$1" "$2"
  xdotool mousedown 1
  sleep 0.3
  # The first step starts the move; the rest once the manager has it.
  xdotool mousemove_relative -- 8 6
  sleep 0.5
  for _ in 1 2 3 4; do xdotool mousemove_relative -- 8 6; sleep 0.1; done
  sleep 0.3
  xdotool mousemove_relative -- 1 0
  xdotool mousemove_relative -- -1 0
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
  read -r x1 y1 < <(position)
  if [ "$x1 $y1" != "$x0 $y0" ]; then
    xdotool click 1
    sleep 0.5
  fi
  echo $((x1 - x0)) $((y1 - y0))
}
# DX DY: the window followed the pointer's 40,30. The move loop starts on
# the first movement with the button held and follows the pointer from
# there, so that first step may not count.
moved_with_pointer() { [ "$1" -ge 32 ] && [ "$1" -le 40 ] && [ "$2" -ge 24 ] && [ "$2" -le 30 ]; }

# The program ends within a few seconds.
expect_exit() {
  for _ in $(seq 50); do
    kill -0 "$app" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "$1"
}
