#!/usr/bin/env bash
# A search in each of the four modes, typed in Cyrillic lower case into its
# field and started with Enter; then Back and Next clicked bring the earlier
# queries back into the fields, and the Find button searches again with
# what they hold.
# Usage: modes.sh path/to/kvarnis.exe
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init modes "$1"

# Phone 55 is in the number of lines 3 and 5 only; ПЕТРОВ is in the name
# part of lines 4 and 7; САДОВАЯ an address of line 5 (line 6 has it in its
# name part); ШКОЛА the organisation of line 2 (line 7, a subscriber, has it
# in its address).
l1='23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.'
l2='34-56-78 О ШКОЛА 5 СОВЕТСКАЯ 10'
l3='44-55-66 К ИВАНОВСКАЯ 3-4 СИДОРОВ С.С.'
l4='11-22-33 К МИРА 1-2 ПЕТРОВ П.П.'
l5='55-66-77 К САДОВАЯ 7-1 ИВАНОВА А.А.'
l6='12-34-00 К МИРА 8-8 САДОВАЯ Е.Е.'
l7='21-43-65 К ШКОЛА 2-2 ПЕТРОВА В.В.'
printf '%s\n' "$l1" "$l2" "$l3" "$l4" "$l5" "$l6" "$l7" | cp1251 "$work/tel.txt"

# The fields' centres.
phone="88 370" name="260 370" address="484 370" org="372 394"

# search FIELD TEXT EXPECTED...: types TEXT (lower case) into the empty FIELD,
# Enter, and compares the pane with the expected lines.
search() {
  local field=$1 text=$2
  shift 2
  type_into $field "$text"
  xdotool key Return
  sleep 0.6
  expect_pane "$text" "$@"
}
expect_pane() {
  local what=$1
  shift
  local expected
  expected=$(printf '%s\n' "$@")
  copy_pane || copy_pane
  if [ "$got" != "$expected" ]; then
    printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$got" >&2
    fail "the pane after '$what' does not hold the expected hits"
  fi
}
expect_field() {
  copy_field $1
  [ "$got" = "$2" ] || fail "$3: the field holds '$got', expected '$2'"
}

e2e_start
search "$phone" 55 "$l3" "$l5"
clear_field $phone
search "$name" 'петров' "$l4" "$l7"
clear_field $name
search "$address" 'садовая' "$l5"
clear_field $address
search "$org" 'школа' "$l2"
expect_field "$org" 'ШКОЛА' "typed lower case"

# Back: the address query; once more: the name query; Next: the address one.
click_at 278 337
expect_field "$address" 'САДОВАЯ' "Back once"
expect_field "$org" '' "Back once"
click_at 278 337
expect_field "$name" 'ПЕТРОВ' "Back twice"
expect_field "$address" '' "Back twice"
click_at 374 337
expect_field "$address" 'САДОВАЯ' "Back twice, then Next"
expect_field "$name" '' "Back twice, then Next"

# Find with the fields as Next left them, after the pane showed other hits.
click_at 24 44
sleep 0.6
expect_pane "Find" "$l5"

click_at 632 44
expect_exit "kvarnis.exe did not end on the close button"
echo "e2e_modes: the four modes, Back, Next and Find gave the expected hits and fields"
