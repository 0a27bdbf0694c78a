# Shared pieces of the end-to-end scripts (sourced, not run):
#   e2e_init NAME EXE   a temp folder, an X display with a window manager, the
#                       Wine prefix; kvarnis.exe copied into the folder
#   e2e_start           starts the copy in its folder, waits for the window
#   shot NAME / pixel X Y   a picture of the window and one of its pixels
#   copy_pane / copy_field X Y   text through the clipboard
#   fail MESSAGE        a picture of the screen, the message, exit 1
# Everything a script starts is ended by its id when it exits.

e2e_init() {
  name=$1
  exe=$(realpath "$2")
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  src=${KV_SOURCE_DIR:-$here/../..}
  work=$(mktemp -d)
  shots=${KV_E2E_SHOTS:-${TMPDIR:-/tmp}}
  pids=()
  wid=
  app=
  trap e2e_cleanup EXIT

  if [ -z "${DISPLAY:-}" ]; then
    read -r disp xpid < <("$src/tools/xvfb-start") || fail "no X server"
    export DISPLAY=$disp
    pids+=("$xpid")
  fi
  # A captioned window (a dialog, a message box) gets no keyboard without a
  # window manager; start one only when the display has none.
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
  mkdir -p "$work/app"
  cp "$exe" "$work/app/kvarnis.exe" || fail "cannot copy $exe"
}

e2e_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}

fail() {
  # A picture of the screen as the test left it, for whoever reads the log.
  if [ -n "${DISPLAY:-}" ] && import -window root "$shots/e2e_$name-failure.png" 2>/dev/null; then
    echo "screenshot: $shots/e2e_$name-failure.png" >&2
  fi
  echo "FAIL ($name): $*" >&2
  exit 1
}

# Lines in UTF-8 on standard input to a Windows-1251 file with CR LF.
cp1251() { sed 's/$/\r/' | iconv -f UTF-8 -t CP1251 >"$1" || fail "iconv $1"; }

# Starts kvarnis.exe in $work (its current folder: tel.txt and the reference
# texts lie there) and waits for its window.
e2e_start() {
  (cd "$work" && exec wine "$work/app/kvarnis.exe" >"$work/wine.log" 2>&1) &
  app=$!
  pids+=("$app")
  for _ in $(seq 300); do
    wid=$(xdotool search --name '^Кварнис 2001$' 2>/dev/null | head -n1)
    [ -n "$wid" ] && break
    kill -0 "$app" 2>/dev/null || fail "kvarnis.exe ended early: $(cat "$work/wine.log")"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "the main window did not appear"
  activate
  sleep 0.5
  # The first key after activation can be lost: a harmless one first
  # (Backspace in the empty name field, where the focus is at start).
  xdotool key --clearmodifiers BackSpace
  sleep 0.3
}

activate() { xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null; }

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

# A letter outside the X keymap gets a spare key code for its moment; Wine
# needs a little while to see each new mapping, so type slowly.
type_text() { xdotool type --delay 150 "$1"; sleep 0.3; }

# shot NAME: the window's picture as $work/NAME.png and raw RGB bytes.
shot() {
  sleep 0.3
  import -window "$wid" "$work/$1.png" 2>/dev/null || fail "no screenshot"
  convert "$work/$1.png" -depth 8 "rgb:$work/$1.rgb" || fail "cannot convert the screenshot"
  shot_width=$(identify -format '%w' "$work/$1.png")
  last_shot=$1
}
# pixel X Y [SHOT]: "r g b" of a client pixel in the last (or named) shot.
pixel() {
  local f=$work/${3:-$last_shot}.rgb
  od -An -tu1 -j $(( ($2 * shot_width + $1) * 3 )) -N3 "$f" | awk '{print $1, $2, $3}'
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
# first), which shows it in capitals. A letter can be lost while Wine takes
# in a new key mapping, so the field is read back and typed once more when
# it does not hold the text.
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

position() { xdotool getwindowgeometry "$wid" | sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'; }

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
