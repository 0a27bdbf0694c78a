#!/usr/bin/env bash
# The program as the keeper runs it: exit statuses, a Cyrillic file name,
# --out written beside and put in place (its rights kept, or left as it was
# on an error; through a link; refused over a file the user may not write),
# standard output, export piped into import.
#   cli_test.sh KVARNIS-TEL SOURCE-DIR
set -euo pipefail
tool=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
expect() {  # expect STATUS WHAT COMMAND...
  local want=$1 what=$2
  shift 2
  local got=0
  "$@" >out.txt 2>err.txt || got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: exit $got, wanted $want"; cat out.txt err.txt | head -5; fail=1
  fi
}

cp "$src/data/tel.txt" .
expect 0 "check of the bundled directory" "$tool" check tel.txt
grep -q '^tel.txt: записей 3000 ' out.txt || { echo "FAIL: summary"; cat out.txt; fail=1; }
cp "$src/teltool/testdata/kind.txt" 'справочник.txt'
expect 1 "check of a file with errors, Cyrillic name" "$tool" check 'справочник.txt'
grep -q '^справочник.txt:1: kind: ' out.txt || { echo "FAIL: kind finding"; cat out.txt; fail=1; }
expect 0 "notes only" "$tool" check "$src/teltool/testdata/duplicate.txt"
expect 2 "a missing file" "$tool" check missing.txt
grep -q 'missing.txt: .*File not found' err.txt || { echo "FAIL: missing file message"; cat err.txt; fail=1; }
expect 2 "no command" "$tool" frobnicate --x

printf '\xef\xbb\xbfnumber,kind,address,name\r\n23-45-67,К,Мира 1,Иванов Иван Иванович\r\n' > good.csv
printf 'number,kind,address,name\n23-45-67,К,"Мира 1,Иванов И.И.\n' > bad.csv
printf 'old\r\n' > out-tel.txt
chmod 640 out-tel.txt
expect 1 "import of a bad CSV" "$tool" import --out out-tel.txt bad.csv
[ "$(cat out-tel.txt)" = $'old\r' ] || { echo "FAIL: the existing file was changed on an error"; fail=1; }
expect 0 "import --out" "$tool" import --out out-tel.txt good.csv
printf '23-45-67 \xca \xcc\xc8\xd0\xc0 1 \xc8\xc2\xc0\xcd\xce\xc2 \xc8.\xc8.\r\n' > want.txt
cmp -s out-tel.txt want.txt || { echo "FAIL: import --out content"; od -c out-tel.txt | head; fail=1; }
[ "$(stat -c %a out-tel.txt)" = 640 ] || { echo "FAIL: rights not kept: $(stat -c %a out-tel.txt)"; fail=1; }
[ -z "$(ls -A | grep '^\.kvarnis-tel')" ] || { echo "FAIL: a temporary file was left"; fail=1; }
# A name that is a link: the file it leads to takes the text, and the link
# stays a link.
mkdir real
printf 'old\r\n' > real/tel.txt
ln -s real/tel.txt link.txt
expect 0 "import --out through a link" "$tool" import --out link.txt good.csv
[ -L link.txt ] || { echo "FAIL: --out made the link a plain file"; fail=1; }
cmp -s real/tel.txt want.txt || { echo "FAIL: --out did not reach the linked file"; fail=1; }
# Another user's file that this user may not write, in a folder anyone may
# write to: refused, whatever the folder allows, and left as it was (as
# root, the import runs as nobody).
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  cp "$tool" own-tool && chmod 755 own-tool  # where nobody may run it, wherever the build lies
  mkdir shared && chmod 777 shared
  printf 'theirs\r\n' > shared/tel.txt && chmod 644 shared/tel.txt
  expect 2 "import --out over a file the user may not write" \
    setpriv --reuid=65534 --regid=65534 --clear-groups ./own-tool import --out shared/tel.txt good.csv
  [ "$(cat shared/tel.txt)" = $'theirs\r' ] && [ "$(stat -c %u shared/tel.txt)" = 0 ] ||
    { echo "FAIL: another user's file was replaced: $(stat -c '%U %a' shared/tel.txt)"; fail=1; }
  [ -z "$(ls -A shared | grep '^\.kvarnis-tel')" ] || { echo "FAIL: a temporary file was left"; fail=1; }
else
  echo "cli: the case of another user's file needs root and setpriv: not run"
fi
expect 0 "import to standard output" "$tool" import good.csv
cmp -s out.txt want.txt || { echo "FAIL: import to standard output"; fail=1; }

"$tool" export tel.txt > tel.csv
expect 0 "import of an export" "$tool" import --out back.txt tel.csv
cmp -s back.txt tel.txt || { echo "FAIL: export and import did not give the file back"; fail=1; }
"$tool" export --sep ';' tel.txt > semi.csv
[ "$(head -c 29 semi.csv | od -An -c | tr -s ' ')" = "$(printf '\xef\xbb\xbfnumber;kind;address;name\r\n' | od -An -c | tr -s ' ')" ] ||
  { echo "FAIL: export --sep"; head -c 40 semi.csv | od -c; fail=1; }

[ $fail = 0 ] && echo "cli: all passed"
exit $fail
