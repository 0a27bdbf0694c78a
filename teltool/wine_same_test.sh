#!/usr/bin/env bash
# kvarnis-tel.exe under Wine and the native kvarnis-tel give the same output
# and exit status on the same files (LF line ends on both), a file with a
# Cyrillic name among them; import --out replaces an existing file there too.
#   wine_same_test.sh KVARNIS-TEL.EXE NATIVE-KVARNIS-TEL SOURCE-DIR
set -euo pipefail
exe=$1
native=$2
src=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$src"/teltool/testdata/*.txt "$src/data/tel.txt" .
cp kind.txt 'справочник.txt'
printf '\xef\xbb\xbfnumber;kind;address;name\r\n23-45-67;К;Мира 1;Иванов Иван Иванович\r\n34-56-78;о;;"Школа ""5"""\r\n' > good.csv
printf 'number,kind,address,name\n23-45-67,К,"Мира 1,Иванов И.И.\n1,Ж,,Иванов И.И.\n' > bad.csv
printf 'number,kind,address,name\n23-45-67,\xca,\xcc\xe8\xf0\xe0 1,\xc8\xe2\xe0\xed\xee\xe2 \xc8.\xc8.\n' > win.csv
runs=()
for f in *.txt; do runs+=("check $f"); done
runs+=("check справочник.txt tel.txt" "check missing.txt" "import good.csv" "import bad.csv"
       "import --encoding cp1251 win.csv" "export tel.txt" "export --sep ; kind.txt")
fail=0
for r in "${runs[@]}"; do
  read -r -a args <<<"$r"
  a=0; b=0
  "$native" "${args[@]}" >n.out 2>n.err || a=$?
  wine "$exe" "${args[@]}" >w.out 2>w.err </dev/null || b=$?
  if [ "$a" != "$b" ] || ! cmp -s n.out w.out || ! cmp -s n.err w.err; then
    echo "FAIL: $r: native exit $a, Wine exit $b"
    diff n.out w.out | head -5 || true
    diff n.err w.err | head -5 || true
    fail=1
  fi
done
printf 'old\r\n' > placed.txt
wine "$exe" import --out placed.txt good.csv 2>/dev/null </dev/null
"$native" import good.csv > want.txt 2>/dev/null
cmp -s placed.txt want.txt || { echo "FAIL: import --out under Wine"; fail=1; }
wine "$exe" import --out 'новый.txt' good.csv 2>/dev/null </dev/null
cmp -s 'новый.txt' want.txt || { echo "FAIL: import --out to a new file under Wine"; fail=1; }
[ -z "$(ls | grep -i '^kvt.*\.tmp$')" ] || { echo "FAIL: a temporary file was left"; fail=1; }
[ $fail = 0 ] && echo "wine and native: ${#runs[@]} runs the same"
exit $fail
