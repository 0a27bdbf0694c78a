#!/usr/bin/env bash
# The result pane's commands as a user meets them: a hit clicked and Call
# clicked while the call service refuses (the stand-in tapi32.dll): the
# message appears and the number handed over is the hit's; then Save through
# the real save dialog into another folder, the file compared byte for byte;
# then Help still shows the help text of the folder the program started in.
# Usage: actions.sh path/to/kvarnis.exe path/to/stand-in/tapi32.dll path/to/wintext.exe
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init actions "$1"
cp "$2" "$work/app/tapi32.dll" || fail "no stand-in tapi32.dll at $2"
wintext=$(realpath "$3")

l1='23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.'
l2='34-56-78 О ШКОЛА ИВАНОВА 5 СОВЕТСКАЯ 10'
l3='55-66-77 К САДОВАЯ 7-1 ИВАНОВА А.А.'
printf '%s\n' "$l1" "$l2" "$l3" | cp1251 "$work/tel.txt"
printf '%s\n' 'СПРАВКА ДЛЯ ПРОВЕРКИ' 'вторая строка' | cp1251 "$work/help.txt"

winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
# The stand-in beside the exe instead of the system's; it refuses every call
# and writes down what it was given.
export WINEDLLOVERRIDES="mscoree,mshtml=;tapi32=n"
export KV_TAPI_RESULT=-1
export KV_TAPI_LOG
KV_TAPI_LOG=$(winpath "$work/tapi.log")

# wait_window TITLE: the id of the program's shown window with exactly that
# title, in $dlg.
wait_window() {
  dlg=
  for _ in $(seq 100); do
    dlg=$(app_window "$1")
    [ -n "$dlg" ] && return 0
    sleep 0.1
  done
  return 1
}
gone() {
  for _ in $(seq 50); do
    xdotool search --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

e2e_start
type_into 260 370 'иванов'
xdotool key Return
sleep 0.6
copy_pane || copy_pane
[ "$got" = "$(printf '%s\n' "$l1" "$l3")" ] || fail "the search gave '$got'"

# ---- Call: the second hit clicked, then the call button ----
# The pane's lines are 13 pixels apart from its top at 40.
click_at 100 60
click_at 24 76
for _ in $(seq 20); do message_box && break; sleep 0.3; done
[ -n "$got" ] || fail "no message box after Call"
case $got in
  *'Не могу связаться с абонентом!'*) ;;
  *) fail "the message box says '$got'" ;;
esac
xdotool key Return
sleep 0.5
for _ in $(seq 10); do message_box || break; sleep 0.3; done
message_box && fail "the message box did not close on Enter"
# The number is the first eight characters of the line under the caret.
record=$(head -n1 "$work/tapi.log" 2>/dev/null)
hex=$(printf '%s' "$record" | cut -d'|' -f1)
number=$(printf '%b' "$(printf '%s' "$hex" | sed 's/../\\x&/g')")
[ "$number" = "55-66-77" ] || fail "the call service was given '$number' (record '$record')"

# ---- Save: into another folder, through the dialog ----
mkdir -p "$work/результаты"
activate
click_at 24 204
save_title='Сохранение результатов поиска в файл...'
wait_window "$save_title" || fail "no save dialog"
for _ in $(seq 20); do
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$dlg" ] && break
  timeout 10 xdotool windowactivate --sync "$dlg" 2>/dev/null
  sleep 0.2
done
[ "$(xdotool getactivewindow 2>/dev/null)" = "$dlg" ] || fail "the save dialog does not become active"
sleep 0.8
# The name without its extension: the dialog adds "txt". A key that X
# delivers before the dialog has settled can be lost, so the name field is
# read back (through the platform) and typed once more if it differs.
target="$work/результаты/поиск"
name_typed() { WINEDLLOVERRIDES=mscoree,mshtml= wine "$wintext" "$save_title" 2>/dev/null | tr -d '\r' | grep -qxF "$(winpath "$target")"; }
for attempt in 1 2; do
  xdotool key ctrl+a BackSpace
  sleep 0.3
  type_text "$(winpath "$target")"
  name_typed && break
done
name_typed || fail "the save dialog's name field does not hold the typed name"
xdotool key Return
gone "$save_title" || fail "the save dialog did not close"
# The file is written beside its place and flushed to the disk before it
# takes its name, which can take a moment on a busy disk.
for _ in $(seq 100); do
  [ -f "$target.txt" ] && break
  sleep 0.1
done
sleep 0.3
printf '%s\r\n' "$l1" "$l3" | iconv -f UTF-8 -t CP1251 >"$work/expected.txt"
[ -f "$target.txt" ] || fail "no file $target.txt: $(ls -la "$work/результаты")"
cmp "$work/expected.txt" "$target.txt" || fail "the saved file differs from the pane's text"
ls "$work/результаты" | grep -qv '^поиск.txt$' && fail "other files were left beside the saved one"

# ---- Help: still the start folder's help text ----
activate
click_at 24 172
sleep 0.5
copy_pane || copy_pane
[ "$got" = "$(printf '%s\n' 'СПРАВКА ДЛЯ ПРОВЕРКИ' 'вторая строка')" ] || fail "Help after Save shows '$got'"

click_at 632 44
expect_exit "kvarnis.exe did not end on the close button"
echo "e2e_actions: call refused with its message, the file saved byte for byte, help still shown"
