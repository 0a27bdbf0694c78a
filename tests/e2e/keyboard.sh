#!/usr/bin/env bash
# Russian letters from a Latin X keyboard: Wine cannot switch to the Russian
# layout, so the query fields take the keys as the Russian layout has them.
# "ghbdtn" typed into the name field reads ПРИВЕТ and finds the lines of that
# name; after Left Alt+Shift the same keys give Latin letters.
# Usage: keyboard.sh path/to/kvarnis.exe
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init keyboard "$1"

cp1251 "$work/tel.txt" <<'EOF2'
23-45-67 К ЛЕНИНА 5-12 ПРИВЕТОВ И.И.
34-56-78 О ПРИВЕТ 5 СОВЕТСКАЯ 10
11-22-33 К МИРА 1-2 ПЕТРОВ П.П.
55-66-77 К САДОВАЯ 7-1 ПРИВЕТОВА А.А.
EOF2
expected=$(printf '%s\n' '23-45-67 К ЛЕНИНА 5-12 ПРИВЕТОВ И.И.' '55-66-77 К САДОВАЯ 7-1 ПРИВЕТОВА А.А.')

e2e_start
# The keys below are named as the US layout has them (Xvfb's own).
rules=$(xprop -root _XKB_RULES_NAMES 2>&1)
case $rules in *'"us"'*) ;; *) fail "the X keyboard is not the US layout: $rules" ;; esac

# Typed key by key, as a hand does, each a key of the Latin X layout.
type_keys() {
  for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep 0.1; done
  sleep 0.3
}
field="260 370"
for attempt in 1 2; do
  clear_field $field
  type_keys g h b d t n
  copy_field $field
  [ "$got" = "ПРИВЕТ" ] && break
done
[ "$got" = "ПРИВЕТ" ] || fail "the name field holds '$got' after the keys g h b d t n"

# Shift+3 and the key right of Ю (the slash key of the US layout), behind
# the selection that the copy left.
type_keys End shift+3 slash shift+slash 1 minus space
copy_field $field
[ "$got" = "ПРИВЕТ№.,1- " ] || fail "the name field holds '$got' after Shift+3 / ? 1 - blank"

clear_field $field
type_keys g h b d t n Return
sleep 0.6
copy_pane || copy_pane
if [ "$got" != "$expected" ]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$got" >&2
  fail "the search for ПРИВЕТ typed on Latin keys did not find its lines"
fi

# Left Alt+Shift: the keys give Latin letters again (in capitals, as the
# field has it); once more, Russian again.
clear_field $field
xdotool key Alt_L+Shift_L
sleep 0.3
type_keys a b
copy_field $field
[ "$got" = "AB" ] || fail "after Left Alt+Shift the keys a b gave '$got', not AB"
xdotool key Alt_L+Shift_L
sleep 0.3
click_at $field
xdotool key End
type_keys a b
copy_field $field
[ "$got" = "ABФИ" ] || fail "after a second Left Alt+Shift the keys a b gave '$got' behind AB, not ФИ"

click_at 632 44
expect_exit "kvarnis.exe did not close"
