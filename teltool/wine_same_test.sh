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
mkfifo fifo
mkdir folder
runs+=("check справочник.txt tel.txt" "check missing.txt" "import good.csv" "import bad.csv"
       "import --encoding cp1251 win.csv" "export tel.txt" "export --sep ; kind.txt"
       "check fifo" "check folder" "check /dev/zero" "export fifo" "import fifo" "import folder"
       "import --out folder good.csv" "import --out fifo good.csv" "import --out good.csv good.csv")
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
# Written in place as the program saves: a second name sees the text, the
# rights stay; a link that leads nowhere is refused and stays a link; no
# copy is left beside or in the prefix's temporary folder.
printf 'old\r\n' > two.txt && chmod 640 two.txt && ln two.txt second.txt
wine "$exe" import --out two.txt good.csv 2>/dev/null </dev/null || true
cmp -s two.txt want.txt && cmp -s second.txt want.txt && [ "$(stat -c '%a %h' two.txt)" = "640 2" ] ||
  { echo "FAIL: import --out over a file with two names under Wine: $(stat -c '%a %h' two.txt)"; fail=1; }
ln -s nowhere.txt dangling.txt
b=0
wine "$exe" import --out dangling.txt good.csv >/dev/null 2>w.err </dev/null || b=$?
[ "$b" = 2 ] && grep -q 'dangling.txt: файл не записан: .*(a link to a file that does not exist)' w.err &&
  [ -L dangling.txt ] && [ ! -e nowhere.txt ] || { echo "FAIL: a dangling link under Wine: exit $b, $(cat w.err)"; fail=1; }
[ -z "$(ls -A | grep -i 'kvarnis-old\|^kv.*\.tmp$')" ] || { echo "FAIL: a copy was left: $(ls -A)"; fail=1; }
# Another user's file that this user may not write, in a folder anyone may
# write to: refused, whatever the folder allows, and left as it was. As
# root, the import runs as nobody, in a Wine prefix and home of its own.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  mkdir -m 755 home && cp "$exe" good.csv home/ && chmod 644 home/good.csv
  mkdir -m 777 shared nobody
  chown 65534:65534 nobody
  printf 'theirs\r\n' > shared/tel.txt && chmod 644 shared/tel.txt
  # One of another user's files that nobody's group may write: written,
  # still that user's.
  printf 'theirs\r\n' > shared/group.txt && chown 65533:65534 shared/group.txt && chmod 664 shared/group.txt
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
  b=0
  as_nobody wine "$work/home/${exe##*/}" import --out shared/group.txt "$work/home/good.csv" >/dev/null 2>w.err </dev/null || b=$?
  as_nobody wineserver -k 2>/dev/null || true
  [ "$b" = 0 ] && cmp -s shared/group.txt want.txt && [ "$(stat -c '%u:%g %a' shared/group.txt)" = "65533:65534 664" ] ||
    { echo "FAIL: another user's file this user may write, under Wine: exit $b, $(stat -c '%u:%g %a' shared/group.txt)"; cat w.err; fail=1; }
  [ -z "$(ls shared | grep -i '^kvt.*\.tmp$\|kvarnis-old')" ] || { echo "FAIL: a temporary file was left"; fail=1; }
else
  echo "wine_same: the case of another user's file needs root and setpriv: not run"
fi
[ $fail = 0 ] && echo "wine and native: ${#runs[@]} runs the same"
exit $fail
