#!/usr/bin/env bash
# A person's first search: start kvarnis.exe on a small directory, type a
# surname in lower case into the name field (where the focus is at start),
# press Enter, copy the result pane and compare it with the expected hits;
# then drag the window by its background and close it with Alt+F4.
# Usage: search.sh path/to/kvarnis.exe
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init search "$1"

# The directory, Windows-1251 with CR LF. ИВАНОВ is a hit in the name part
# of lines 1 and 5 only: line 3 has it in the address, line 2 is an
# organisation.
cp1251 "$work/tel.txt" <<'EOF'
23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.
34-56-78 О ШКОЛА ИВАНОВА 5 СОВЕТСКАЯ 10
44-55-66 К ИВАНОВСКАЯ 3-4 СИДОРОВ С.С.
11-22-33 К МИРА 1-2 ПЕТРОВ П.П.
55-66-77 К САДОВАЯ 7-1 ИВАНОВА А.А.
EOF
expected=$(printf '%s\n' '23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.' '55-66-77 К САДОВАЯ 7-1 ИВАНОВА А.А.')

e2e_start
type_into 260 370 'иванов'
xdotool key Return
sleep 0.5
copy_pane || copy_pane
if [ "$got" != "$expected" ]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$got" >&2
  fail "the pane does not hold the expected hits"
fi

# Dragging the background (left of the labels, below the pane) moves the
# window with the pointer.
read -r dx dy < <(drag 30 330)
moved_with_pointer "$dx" "$dy" || fail "dragging the background by 40,30 moved the window by $dx,$dy"

# Close the program as a user would (Alt+F4 on the borderless window).
activate
xdotool key alt+F4
expect_exit "kvarnis.exe did not close on Alt+F4"
echo "e2e_search: the pane held the expected hits; the program closed"
