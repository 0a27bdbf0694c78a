#!/usr/bin/env bash
# Libraries planted where the program lies and where it starts are never
# run: the system's own dialogs (Save, Print) load their helpers from the
# system folder only. shcore.dll and compstui.dll are the ones Wine's
# dialogs were seen to take from the program's folder; each planted copy
# leaves a mark beside itself when it is loaded.
# Usage: dll-search.sh path/to/kvarnis.exe path/to/planted.dll
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init dll_search "$1"
planted=$(realpath "$2")
cp "$src/data/tel.txt" "$work/tel.txt" || fail "no bundled tel.txt"
for folder in "$work/app" "$work"; do
  for name in shcore compstui; do cp "$planted" "$folder/$name.dll" || fail "cannot plant $name.dll"; done
done

# A printer to choose from, or the print dialog does not open at all.
export CUPS_SERVER
CUPS_SERVER=$("$src/tests/cups/cups-start" "$work/cups") || fail "no print server"
stop_cups() { "$src/tests/cups/cups-stop" "$work/cups"; e2e_cleanup; }
trap stop_cups EXIT

marks() { (cd "$work" && ls app/*.ran ./*.ran 2>/dev/null | tr '\n' ' '); }
# open_dialog X Y WHAT TITLE...: clicks the command button at X Y, waits
# for a window of the program with one of the titles, then closes it.
open_dialog() {
  local x=$1 y=$2 what=$3 title dlg=
  shift 3
  activate
  click_at "$x" "$y"
  for _ in $(seq 100); do
    for title in "$@"; do
      dlg=$(app_window "$title")
      [ -n "$dlg" ] && break 2
    done
    sleep 0.1
  done
  [ -n "$dlg" ] || fail "no $what dialog"
  sleep 1
  [ -z "$(marks)" ] || fail "with the $what dialog open, planted libraries ran: $(marks)"
  timeout 10 xdotool windowactivate --sync "$dlg" 2>/dev/null
  xdotool key Escape
  for _ in $(seq 50); do
    [ -z "$(app_window "$title")" ] && return 0
    sleep 0.1
  done
  fail "the $what dialog did not close"
}

e2e_start
[ -z "$(marks)" ] || fail "planted libraries ran at start: $(marks)"
open_dialog 24 204 save 'Сохранение результатов поиска в файл...'
open_dialog 24 236 print 'Print' 'Печать'
click_at 632 44
expect_exit "kvarnis.exe did not end on the close button"
[ -z "$(marks)" ] || fail "planted libraries ran: $(marks)"
echo "e2e_dll_search: Save and Print opened, no planted library ran"
