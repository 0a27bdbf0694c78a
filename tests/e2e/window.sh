#!/usr/bin/env bash
# The borderless window handled as a user would: dragging the wallpaper
# moves it, dragging that starts on a command button or on Back does not;
# Minimise hides it while the application stays on the taskbar, from where
# it comes back where it was; Close ends the program at once, with unsaved
# hits in the pane and nothing asked.
# Usage: window.sh path/to/kvarnis.exe
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init window "$1"
printf '%s\n' '23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.' '55-66-77 К САДОВАЯ 7-1 ИВАНОВА А.А.' | cp1251 "$work/tel.txt"

e2e_start
type_into 260 370 'иванов'
xdotool key Return
sleep 0.5

# ---- Dragging ----
# Below the pane: the window follows the pointer.
read -r dx dy < <(drag 300 320)
moved_with_pointer "$dx" "$dy" || fail "dragging the wallpaper below the pane moved the window by $dx,$dy"
for start in "24 44" "24 236" "632 44" "278 337" "374 337"; do  # FindBtn, print, close, Back, Next
  read -r dx dy < <(drag $start)
  [ "$dx" -eq 0 ] && [ "$dy" -eq 0 ] || fail "a drag that started on the button at $start moved the window by $dx,$dy"
  # A press dragged off a button is no click: the program is still there,
  # and no dialog (print) took the focus from its window.
  kill -0 "$app" 2>/dev/null || fail "a drag off the button at $start closed the program"
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ] || fail "a drag off the button at $start opened a window"
done
# The wallpaper between the command buttons and the pane.
read -r dx dy < <(drag 40 300)
moved_with_pointer "$dx" "$dy" || fail "dragging the wallpaper left of the pane moved the window by $dx,$dy"

# ---- Minimise and restore ----
read -r px py < <(position)
taskbar=$(xdotool search --name '^Кварнис$' | head -n1)
[ -n "$taskbar" ] || fail "no application window titled Кварнис"
click_at 632 76
sleep 0.5
xwininfo -id "$wid" | grep -q 'IsUnMapped' || fail "the window is still shown after Minimise"
xprop -id "$taskbar" WM_STATE | grep -q 'Iconic' || fail "the application is not minimised on the taskbar"
kill -0 "$app" 2>/dev/null || fail "the program ended on Minimise"
xdotool windowactivate "$taskbar" 2>/dev/null
for _ in $(seq 30); do
  xwininfo -id "$wid" | grep -q 'IsViewable' && break
  sleep 0.1
done
xwininfo -id "$wid" | grep -q 'IsViewable' || fail "the window did not come back from the taskbar"
read -r rx ry < <(position)
[ "$rx $ry" = "$px $py" ] || fail "the window came back at $rx,$ry, not at $px,$py"
copy_pane || copy_pane
[ "$got" = "$(printf '%s\n' '23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.' '55-66-77 К САДОВАЯ 7-1 ИВАНОВА А.А.')" ] ||
  fail "the pane changed over Minimise: '$got'"

# ---- Close, with unsaved hits in the pane ----
click_at 632 44
expect_exit "kvarnis.exe did not end at once on the close button"
[ -z "$(ls "$work" | grep -v -e '^app$' -e '^tel.txt$' -e '^wine.log$' -e '^openbox.log$')" ] ||
  fail "the program left files behind: $(ls "$work")"
echo "e2e_window: drags, minimise and restore, and close behaved as expected"
