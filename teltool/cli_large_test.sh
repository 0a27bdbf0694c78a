#!/usr/bin/env bash
# check and export of a file larger than a 32-bit process could hold whole:
# the bundled directory followed by a 3 GB line of zero bytes (sparse: it
# costs no disk). The entries are judged, the long line from its first
# bytes and its length; nothing is "too large". fix, which writes the
# mended text whole, says plainly that it is, in the 32-bit tool.
#   cli_large_test.sh SOURCE-DIR TOOL...   (kvarnis-tel, or wine kvarnis-tel.exe)
set -euo pipefail
src=$1
shift
tool=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$src/data/tel.txt" big.txt
if ! truncate -s 3G big.txt 2>/dev/null || [ "$(stat -c %s big.txt)" != 3221225472 ]; then
  echo "large cli: this file system takes no 3 GB sparse file: not run"
  exit 0
fi
line=$((3221225472 - $(stat -c %s "$src/data/tel.txt")))
fail=0
run() {  # run WANT-STATUS WHAT ARGS...
  local want=$1 what=$2 got=0
  shift 2
  timeout 600 "${tool[@]}" "$@" >out.txt 2>err.txt </dev/null || got=$?
  [ "$got" = "$want" ] || { echo "FAIL: $what: exit $got, wanted $want"; head -c 600 err.txt; fail=1; }
}
has() {  # has FILE TEXT WHAT
  grep -qF -- "$2" "$1" || { echo "FAIL: $3: no «$2» in"; head -c 600 "$1"; echo; fail=1; }
}

run 1 "check of 3 GB" check big.txt
has out.txt "big.txt:3001: cut: строка длиннее 130 символов ($line): программа хранит первые 130" "the long line's length"
has out.txt "big.txt:3001: control: управляющий символ NUL (0x00) в столбце 1 (всего таких 130)" "the long line's text"
has out.txt "big.txt: записей 3001 (абонентов 2102, организаций 898); ошибок 3, замечаний 5: cut 6, kind 1, control 1" "the summary"
[ ! -s err.txt ] || { echo "FAIL: check says on standard error: $(head -c 300 err.txt)"; fail=1; }

run 1 "export of 3 GB" export big.txt
has err.txt "big.txt:3001: cut: строка из $line байт: выгрузка берёт строки не длиннее 16777216 байт; строка не выгружена" \
  "the line export leaves out"
[ "$(wc -l <out.txt)" = 3001 ] || { echo "FAIL: export wrote $(wc -l <out.txt) lines, not the header and 3000 entries"; fail=1; }

if [ "${tool[0]}" = wine ]; then
  run 2 "fix of 3 GB in 32 bits" fix big.txt
  has err.txt "big.txt: файл слишком велик (3221225472 байт)" "fix's refusal"
fi

[ $fail = 0 ] && echo "large cli: all passed"
exit $fail
