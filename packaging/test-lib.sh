# Pieces the package tests share (sourced after tests/e2e/lib.sh):
#   shown_windows             the shown windows named «Кварнис 2001», one a line
#   start_window CMD...       runs CMD in the background, waits for its window
#                             (one that was not on the screen before)
#   focus_window              makes the window $wid the active one
#   phone_hits FILE TEXT      the lines of FILE a phone search for TEXT finds
#   phone_search TEXT EXPECT  searches by phone, compares the pane with EXPECT
#   close_window              the close button, and the program ends
#   help_is TEXT WHAT         Help shows TEXT
#   two_cities, two_at_once   two starts of the Debian launcher at once
#   deb_unpack NAME DEB       the package unpacked in $scratch/root, e2e_init on it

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

# help_is TEXT WHAT: Help in the window $wid shows TEXT (UTF-8, LF).
help_is() {
  focus_window
  click_at 24 172
  sleep 0.5
  copy_pane || copy_pane
  [ "$got" = "$1" ] || fail "Help in $2 shows '$got', not '$1'"
}

# The Debian launcher $kvarnis started twice at once:
#   two_cities         $work/cityA and $work/cityB, each with a tel.txt and
#                      a help.txt of its own
#   two_at_once ROUND  starts `kvarnis cityA` and `kvarnis cityB` together:
#                      both windows come up, each searches its own tel.txt
#                      and shows its own help, and both launchers end well
#                      when their windows close
two_cities() {
  local city
  for city in A B; do
    mkdir -p "$work/city$city"
    cp1251 "$work/city$city/tel.txt" <<EOF
77-00-01 К УЛИЦА-$city 1-1 ГОРОД$city А.А.
77-00-02 О ПОЧТА-$city
EOF
    cp1251 "$work/city$city/help.txt" <<<"Справка города $city"
  done
  hits_A=$(phone_hits "$work/cityA/tel.txt" 77-00-0)
  hits_B=$(phone_hits "$work/cityB/tel.txt" 77-00-0)
}

two_at_once() {
  local round=$1 before wins pa pb x seen city p
  before=$(shown_windows)
  "$kvarnis" "$work/cityA" >"$work/pairA.log" 2>&1 &
  pa=$!
  "$kvarnis" "$work/cityB" >"$work/pairB.log" 2>&1 &
  pb=$!
  pids+=("$pa" "$pb")
  wins=
  for _ in $(seq 900); do
    wins=$(shown_windows | grep -vxF "${before:-none}")
    [ "$(wc -w <<<"$wins")" -eq 2 ] && break
    kill -0 "$pa" 2>/dev/null || fail "round $round: kvarnis cityA ended early: $(cat "$work/pairA.log")"
    kill -0 "$pb" 2>/dev/null || fail "round $round: kvarnis cityB ended early: $(cat "$work/pairB.log")"
    sleep 0.1
  done
  [ "$(wc -w <<<"$wins")" -eq 2 ] || fail "round $round: not two windows: $wins"
  # Side by side, so that a click meant for one cannot reach the other.
  x=0
  for wid in $wins; do
    timeout 10 xdotool windowmove --sync "$wid" "$x" 100 2>/dev/null || xdotool windowmove "$wid" "$x" 100
    x=$((x + 640))
  done
  sleep 0.5
  seen=
  for wid in $wins; do
    focus_window
    sleep 0.5
    xdotool key --clearmodifiers BackSpace
    type_into 88 370 77-00-0
    xdotool key Return
    sleep 1
    copy_pane || copy_pane
    case $got in
      "$hits_A") city=A ;;
      "$hits_B") city=B ;;
      *) fail "round $round: window $wid finds '$got'" ;;
    esac
    help_is "Справка города $city" "round $round, the window of city$city"
    seen+=$city
    click_at 632 44
  done
  [ "$seen" = AB ] || [ "$seen" = BA ] || fail "round $round: the two windows searched $seen"
  for p in "$pa" "$pb"; do
    for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$p" 2>/dev/null && fail "round $round: a launcher did not end with its window"
    wait "$p" || fail "round $round: a launcher ended with status $?: $(cat "$work/pairA.log" "$work/pairB.log")"
  done
}

# deb_unpack NAME DEB: DEB unpacked into $root in a new folder $scratch, and
# the end-to-end helpers started (e2e_init NAME) on the package's own
# kvarnis.exe.
deb_unpack() {
  scratch=$(mktemp -d)
  root=$scratch/root
  dpkg-deb -x "$2" "$root" || { echo "cannot unpack $2" >&2; exit 1; }
  e2e_init "$1" "$root/usr/lib/kvarnis/kvarnis.exe"
}
