#!/usr/bin/env bash
# The keeper's tables and files through the program as the keeper runs it,
# natively or the .exe under Wine: the spreadsheet's exports imported, the
# refusals with status 1 and nothing written, fix to standard output and in
# place, a table dropped on the program (the console's answer on standard
# input), export's formulas and a byte it cannot carry.
#   cli_keeper_test.sh SOURCE-DIR TOOL [ARG...]   (TOOL ARG...: wine kvarnis-tel.exe)
set -euo pipefail
src=$1
shift
tool=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
status=0
run() {  # run [<INPUT] ARGS...: the tool's output in out.txt, err.txt; status in $status
  status=0
  "${tool[@]}" "$@" >out.txt 2>err.txt </dev/null || status=$?
}
answer() {  # answer TEXT ARGS...: as run, TEXT on standard input
  local text=$1
  shift
  status=0
  printf '%s\n' "$text" | "${tool[@]}" "$@" >out.txt 2>err.txt || status=$?
}
want() {  # want STATUS WHAT
  if [ "$status" != "$1" ]; then
    echo "FAIL: $2: exit $status, wanted $1"; head -5 out.txt err.txt; fail=1
  fi
}
has() {  # has FILE TEXT WHAT
  grep -qF -- "$2" "$1" || { echo "FAIL: $3: no «$2» in $1"; head -5 "$1"; fail=1; }
}

cp "$src"/teltool/testdata/spreadsheet/*.csv "$src"/teltool/testdata/spreadsheet/*.txt .
cp "$src"/teltool/testdata/fix-all.txt "$src"/teltool/testdata/fix-left.txt "$src"/teltool/testdata/formula.txt \
   "$src"/teltool/testdata/unassigned.txt .

# Every export of the spreadsheet goes in at the first try, and passes check.
for t in city split orgs english; do
  for f in "$t"-utf8.csv "$t"-1251.csv "$t"-tab.csv "$t"-utf16.txt; do
    run import --out "$f.tel" "$f"
    want 0 "import $f"
    run check "$f.tel"
    want 0 "check of the import of $f"
  done
done
cmp -s city-utf8.csv.tel city-utf16.txt.tel || { echo "FAIL: UTF-16 and UTF-8 gave other lines"; fail=1; }

# Refused with their cause, status 1, nothing written.
printf 'ФИО;Телефон\rИванов И.И.;23-45-67\r' > cr.csv
{ printf 'ФИО;Телефон\n'; head -c $((17 << 20)) /dev/zero | tr '\0' 1; printf '\nИванов И.И.;23-45-67\n'; } > long.csv
for c in "numbers-utf8.csv|номер «234-56-78» — 9 символов" "dates-1251.csv|таблица превратила номер в дату" \
         "cr.csv|строки разделены одним символом CR" "long.csv|long.csv:2: строка длиннее 16 МиБ" \
         "fix-all.txt|нет заголовка"; do
  f=${c%%|*}
  started=$(date +%s)
  run import --out refused.txt "$f"
  want 1 "import of $f"
  has err.txt "${c#*|}" "import of $f"
  has err.txt "$f: ничего не записано" "import of $f"
  [ ! -e refused.txt ] || { echo "FAIL: import of $f wrote a file"; rm -f refused.txt; fail=1; }
  [ $(( $(date +%s) - started )) -lt 60 ] || { echo "FAIL: import of $f took a minute or more"; fail=1; }
done

# fix: the mended text on standard output passes check; what needs a person
# makes the status 1; --out onto the input mends it in place.
run fix fix-all.txt
want 0 "fix of every mechanical fault"
has err.txt "исправлено строк: utf8 1, cp866 1, lf-break 2, control 1, lower-case 1, kind 1, latin-mix 1, yo 1, trailing-blank 1" "fix summary"
cp out.txt fixed.txt
run check fixed.txt
want 0 "check of the fixed text"
run fix fix-left.txt
want 1 "fix of faults that need a person"
has err.txt "fix-left.txt:2: no-name:" "fix listing"
cp fix-all.txt in-place.txt
run fix --out in-place.txt in-place.txt
want 0 "fix --out onto the input"
cmp -s in-place.txt fixed.txt || { echo "FAIL: fix --out onto the input did not mend it in place"; fail=1; }

# A table dropped on the program (no command): tel.txt beside it, checked.
mkdir tables
cp city-utf8.csv orgs-utf16.txt numbers-utf8.csv tables/
run tables/city-utf8.csv
want 0 "a dropped CSV"
cmp -s tables/tel.txt city-utf8.csv.tel || { echo "FAIL: the dropped CSV's tel.txt"; fail=1; }
has out.txt "tables/tel.txt записан" "a dropped CSV"
has out.txt "tables/tel.txt: записей 3" "a dropped CSV's check"
answer н tables/orgs-utf16.txt
want 1 "a dropped table over an existing tel.txt, answered no"
has out.txt "уже есть. Заменить его новым? (д/н)" "the question"
cmp -s tables/tel.txt city-utf8.csv.tel || { echo "FAIL: tel.txt replaced without a yes"; fail=1; }
answer д tables/orgs-utf16.txt
want 0 "a dropped «Unicode text», answered yes"
cmp -s tables/tel.txt orgs-utf16.txt.tel || { echo "FAIL: tel.txt not replaced after a yes"; fail=1; }
rm tables/tel.txt
answer д tables/numbers-utf8.csv
want 1 "a dropped table with errors"
[ ! -e tables/tel.txt ] || { echo "FAIL: a table with errors gave a tel.txt"; fail=1; }
run fixed.txt
want 0 "a dropped directory is checked"
has out.txt "fixed.txt: записей 13" "a dropped directory"

# Export: a formula-like text as text; a byte it cannot carry leaves its line out.
run export formula.txt
want 0 "export of formula-like texts"
has out.txt "'=HYPERLINK(1)" "export of a formula-like text"
cp out.txt formula.csv
run import formula.csv
cmp -s out.txt formula.txt || { echo "FAIL: formula-like texts did not come back"; fail=1; }
run export unassigned.txt
want 1 "export of a 0x98 byte"
has err.txt "unassigned.txt:2: control:" "export of a 0x98 byte"

[ $fail = 0 ] && echo "keeper cli: all passed"
