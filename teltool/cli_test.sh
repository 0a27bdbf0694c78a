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

# --- What the tool reads and writes: plain files only, --out written in
# place as the program saves (owner, group, rights, other names and links
# kept), nothing left beside it, and the old text of a killed run named.
cd "$work" && mkdir safe && cd safe
printf 'old\r\n' > old.txt
mkfifo fifo
mkdir folder
# Nodes made here as root, so that a mistake harms no device of the system.
nodes=(fifo folder)
if [ "$(id -u)" = 0 ]; then mknod null c 1 3 && nodes+=(null); fi
# Not plain files: each input refused at once with what it is, whichever
# command reads it.
for cmd in check export import; do
  for n in "${nodes[@]}" /dev/zero; do
    expect 2 "$cmd of $n" timeout 20 "$tool" "$cmd" "$n"
    grep -qE "$n: это (канал|папка|устройство), а не файл" err.txt || { echo "FAIL: $cmd of $n says: $(cat err.txt)"; fail=1; }
  done
done
# Not plain files as --out: refused, the node still what it was.
for n in "${nodes[@]}" /dev/stdout; do
  kind=$(stat -L -c %F "$n")
  expect 2 "import --out $n" "$tool" import --out "$n" ../good.csv
  grep -qE "$n: это (канал|папка|устройство|поток процесса)" err.txt || { echo "FAIL: --out $n says: $(cat err.txt)"; fail=1; }
  [ "$(stat -L -c %F "$n")" = "$kind" ] || { echo "FAIL: --out $n made it a $(stat -c %F "$n")"; fail=1; }
done
[ "$(ls -A | grep -c kvarnis-tel)" = 0 ] || { echo "FAIL: left beside: $(ls -A)"; fail=1; }
# The input named as --out, by its name, a link or another hard link:
# refused, the CSV as it was.
cp ../good.csv in.csv
ln -s in.csv in-link.csv
ln in.csv in-hard.csv
for n in in.csv in-link.csv in-hard.csv; do
  expect 2 "import --out onto its input as $n" "$tool" import --out "$n" in.csv
  grep -q "$n: это тот же файл, что и читаемый in.csv" err.txt || { echo "FAIL: --out $n says: $(cat err.txt)"; fail=1; }
  cmp -s in.csv ../good.csv || { echo "FAIL: --out $n changed the input"; fail=1; }
done
# A second hard link sees the new text; a link that leads nowhere makes its
# target and stays a link.
ln old.txt other-name.txt
expect 0 "import --out onto a file with two names" "$tool" import --out old.txt ../good.csv
cmp -s old.txt ../want.txt && cmp -s other-name.txt ../want.txt || { echo "FAIL: the other name lost the text"; fail=1; }
ln -s made/by-link.txt dangling.txt
mkdir made
expect 0 "import --out onto a dangling link" "$tool" import --out dangling.txt ../good.csv
[ -L dangling.txt ] && cmp -s made/by-link.txt ../want.txt || { echo "FAIL: the dangling link: $(ls -l dangling.txt made)"; fail=1; }
[ "$(ls -A made)" = by-link.txt ] || { echo "FAIL: left beside the link's target: $(ls -A made)"; fail=1; }
# Killed during the write (at the cut of the new text to its length): the
# old text is kept aside, and the next run names the copy and leaves it.
if command -v strace >/dev/null; then
  printf 'the old text, longer than the new one\r\n' > killed.txt
  (strace -f -qq -o /dev/null -e trace=ftruncate -e inject=ftruncate:signal=KILL \
    "$tool" import --out killed.txt ../good.csv >/dev/null 2>&1) 2>/dev/null || true
  copies=(killed.txt.kvarnis-old-??????)
  [ -f "${copies[0]}" ] && [ "$(cat "${copies[0]}")" = $'the old text, longer than the new one\r' ] &&
    [ "$(stat -c %a "${copies[0]}")" = 600 ] || { echo "FAIL: no private copy of the old text: $(ls -l)"; fail=1; }
  expect 0 "check after a killed run" "$tool" check killed.txt
  grep -qF "${copies[0]}: прежний текст файла «killed.txt», оставленный прерванной записью" err.txt ||
    { echo "FAIL: the next run does not name the copy: $(cat err.txt)"; fail=1; }
  [ -f "${copies[0]}" ] || { echo "FAIL: the next run deleted the copy"; fail=1; }
  rm -f "${copies[@]}"
  # Killed while it writes a new file: nothing is left, under any name.
  (strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:signal=KILL \
    "$tool" import --out new-killed.txt ../good.csv >/dev/null 2>&1) 2>/dev/null || true
  [ -z "$(ls -A | grep -e new-killed -e '^\.kvarnis')" ] || { echo "FAIL: a killed write of a new file left: $(ls -A)"; fail=1; }
else
  echo "cli: the killed --out needs strace: not run"
fi
# As other users (numeric ids: no account needed): alice (5001) shares a
# folder with the group staff (5000), where bob (5002, of staff) writes her
# directory and plants links.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work" "$work/safe"
  cp "$tool" "$work/safe/tool" && chmod 755 "$work/safe/tool"
  as() { local u=$1; shift; setpriv --reuid="$u" --regid="$u" --groups=5000 "$@"; }
  mkdir -m 2775 shared && chown 5001:5000 shared && chmod 2775 shared
  mkdir -m 700 alice && chown 5001:5001 alice
  cp ../good.csv ../want.txt alice/ && chown 5001:5001 alice/* && chmod 644 alice/good.csv
  printf 'hers\r\n' > shared/tel.txt && chown 5001:5000 shared/tel.txt && chmod 660 shared/tel.txt
  printf 'notes\r\n' > alice/notes.txt && chown 5001:5001 alice/notes.txt && chmod 600 alice/notes.txt
  chmod 711 alice
  expect 0 "bob's import --out over alice's file in their shared folder" as 5002 ./tool import --out shared/tel.txt alice/good.csv
  [ "$(stat -c '%u:%g %a' shared/tel.txt)" = "5001:5000 660" ] || { echo "FAIL: the file was taken from alice: $(stat -c '%u:%g %a' shared/tel.txt)"; fail=1; }
  cmp -s shared/tel.txt alice/want.txt || { echo "FAIL: bob's text did not go in"; fail=1; }
  [ "$(ls -A shared)" = tel.txt ] || { echo "FAIL: left beside: $(ls -A shared)"; fail=1; }
  # A file alice may write in a folder she may not: written in place.
  mkdir -m 755 ro && printf 'x\r\n' > ro/tel.txt && chown 5001:5001 ro/tel.txt && chmod 644 ro/tel.txt
  expect 0 "import --out over a writable file in a folder the user may not write" as 5001 ./tool import --out ro/tel.txt alice/good.csv
  cmp -s ro/tel.txt alice/want.txt || { echo "FAIL: the file in the locked folder: $(cat err.txt)"; fail=1; }
  # Bob's link in the shared folder to alice's notes: refused, the notes kept.
  rm shared/tel.txt && as 5002 ln -s "$work/safe/alice/notes.txt" shared/tel.txt
  expect 2 "alice's import --out through bob's link" as 5001 ./tool import --out shared/tel.txt alice/good.csv
  grep -q "ссылка shared/tel.txt .* сделана другим пользователем (5002)" err.txt || { echo "FAIL: bob's link: $(cat err.txt)"; fail=1; }
  [ "$(cat alice/notes.txt)" = $'notes\r' ] || { echo "FAIL: alice's notes were overwritten"; fail=1; }
  # Her own link there is followed.
  rm shared/tel.txt && as 5001 ln -s "$work/safe/alice/notes.txt" shared/tel.txt
  expect 0 "alice's import --out through her own link" as 5001 ./tool import --out shared/tel.txt alice/good.csv
  cmp -s alice/notes.txt alice/want.txt && [ "$(stat -c %a alice/notes.txt)" = 600 ] || { echo "FAIL: her own link: $(cat err.txt)"; fail=1; }
else
  echo "cli: the cases of other users need root and setpriv: not run"
fi
cd "$work"

[ $fail = 0 ] && echo "cli: all passed"
exit $fail
