#!/usr/bin/env bash
# kvarnis-tel.exe under Wine and the native kvarnis-tel give the same output
# and exit status on the same files (LF line ends on both), a file with a
# Cyrillic name among them; import --out replaces an existing file there too,
# through a link the file it leads to, and never a file the user may not
# write.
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
# Through a link: the linked file takes the text (Wine's replace of the
# link itself lost that file), and the link stays.
mkdir real
printf 'old\r\n' > real/tel.txt
ln -s real/tel.txt link.txt
wine "$exe" import --out link.txt good.csv 2>/dev/null </dev/null || true
[ -L link.txt ] || { echo "FAIL: import --out made the link a plain file under Wine"; fail=1; }
cmp -s real/tel.txt want.txt || { echo "FAIL: import --out did not reach the linked file under Wine"; fail=1; }
[ -z "$(ls . real | grep -i '^kvt.*\.tmp$')" ] || { echo "FAIL: a temporary file was left"; fail=1; }
# Another user's file that this user may not write, in a folder anyone may
# write to: refused, whatever the folder allows, and left as it was. As
# root, the import runs as nobody, in a Wine prefix and home of its own.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  mkdir -m 755 home && cp "$exe" good.csv home/ && chmod 644 home/good.csv
  mkdir -m 777 shared nobody
  chown 65534:65534 nobody
  printf 'theirs\r\n' > shared/tel.txt && chmod 644 shared/tel.txt
  as_nobody() {
    setpriv --reuid=65534 --regid=65534 --clear-groups env -u DISPLAY HOME="$work/nobody" USER=nobody \
      WINEPREFIX="$work/nobody/prefix" "$@"
  }
  b=0
  as_nobody wine "$work/home/${exe##*/}" import --out shared/tel.txt "$work/home/good.csv" >/dev/null 2>w.err </dev/null || b=$?
  as_nobody wineserver -k 2>/dev/null || true
  [ "$b" = 2 ] || { echo "FAIL: import --out over a file the user may not write: exit $b"; cat w.err; fail=1; }
  [ "$(cat shared/tel.txt)" = $'theirs\r' ] && [ "$(stat -c %u shared/tel.txt)" = 0 ] ||
    { echo "FAIL: another user's file was replaced under Wine: $(stat -c '%U %a' shared/tel.txt)"; fail=1; }
  [ -z "$(ls shared | grep -i '^kvt.*\.tmp$')" ] || { echo "FAIL: a temporary file was left"; fail=1; }
else
  echo "wine_same: the case of another user's file needs root and setpriv: not run"
fi
[ $fail = 0 ] && echo "wine and native: ${#runs[@]} runs the same"
exit $fail
