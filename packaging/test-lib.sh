# Pieces the package tests share (sourced after tests/e2e/lib.sh):
#   shown_windows             the shown windows named «Кварнис 2001», one a line
#   start_window CMD...       runs CMD in the background, waits for its window
#                             (one that was not on the screen before)
#   focus_window              makes the window $wid the active one
#   phone_hits FILE TEXT      the lines of FILE a phone search for TEXT finds
#   phone_search TEXT EXPECT  searches by phone, compares the pane with EXPECT
#   close_window              the close button, and the program ends

shown_windows() {
  local w
  for w in $(xdotool search --name '^Кварнис 2001$' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable' && echo "$w"
  done
}

start_window() {
  local before
  before=$(shown_windows)
  "$@" >"$work/start.log" 2>&1 &
  app=$!
  pids+=("$app")
  for _ in $(seq 900); do
    wid=$(shown_windows | grep -vxF "${before:-none}" | head -n1)
    [ -n "$wid" ] && break
    kill -0 "$app" 2>/dev/null || fail "$1 ended early: $(cat "$work/start.log")"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "the main window did not appear: $(cat "$work/start.log")"
  activate
  sleep 0.5
  xdotool key --clearmodifiers BackSpace
  sleep 0.3
}

# Windows of two starts lie one over the other: a click goes to the one
# that is active, so it must be the one meant.
focus_window() {
  for _ in $(seq 20); do
    activate
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ] && return 0
    sleep 0.2
  done
  fail "the window $wid does not become active"
}

# A phone search finds the lines in which TEXT first occurs within the
# first nine columns, in file order.
phone_hits() {
  python3 - "$1" "$2" <<'PY'
import sys
text = sys.argv[2]
for line in open(sys.argv[1], encoding="cp1251", newline="").read().split("\r\n"):
    if 0 <= line.find(text) <= 8:
        print(line)
PY
}

# Digits and dashes: keys of every X keymap, so none is lost to a new
# mapping in a Wine session that has just started.
phone_search() {
  [ -n "$2" ] || fail "nothing to look for with $1"
  type_into 88 370 "$1"
  xdotool key Return
  sleep 1
  copy_pane || copy_pane
  [ "$got" = "$2" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$2" "$got" >&2; fail "the phone search for $1"; }
}

close_window() {
  focus_window
  click_at 632 44
  for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "the program did not end when its window closed"
}
