#!/usr/bin/env bash
# What a save killed while writing leaves is named at the next start: the
# old text's copy (the file's name, .kvarnis-old-, six characters) in the
# folder the program starts in is shown in a message with what to do, and
# left where it is; the window then works as always.
# Usage: oldtext.sh path/to/kvarnis.exe path/to/wintext.exe
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init oldtext "$1"
wintext=$(realpath "$2")
cp "$src/data/tel.txt" "$work/tel.txt"
printf 'the old text\r\n' >"$work/tel.txt.kvarnis-old-1A2B3C"
# Not such a copy: no file name before the mark, or not six characters.
touch "$work/.kvarnis-old-1A2B3C" "$work/tel.txt.kvarnis-old-1A2"

e2e_launch
got=
for _ in $(seq 150); do
  message_box && break
  kill -0 "$app" 2>/dev/null || fail "kvarnis.exe ended without a message: $(cat "$work/wine.log")"
  sleep 0.2
done
[ -n "$got" ] || fail "no message at start about the old text left by a killed save"
grep -qF 'Сохранение файла было прервано' <<<"$got" || fail "the message says '$got'"
grep -qF 'tel.txt.kvarnis-old-1A2B3C' <<<"$got" || fail "the message does not name the copy: '$got'"
[ "$(grep -c 'kvarnis-old' <<<"$got")" = 1 ] || fail "the message names other files: '$got'"
answer_box "the message"
for _ in $(seq 150); do
  message_box || break
  sleep 0.2
done
message_box && fail "the message is still there: '$got'"
wid=$(app_window 'Кварнис 2001')
[ -n "$wid" ] || fail "no main window after the message"
[ "$(cat "$work/tel.txt.kvarnis-old-1A2B3C")" = $'the old text\r' ] || fail "the copy was changed or deleted"
click_at 632 44
expect_exit "kvarnis.exe did not end on the close button"
echo "e2e_oldtext: the copy a killed save left was named at the start and kept"
