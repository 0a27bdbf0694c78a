#!/usr/bin/env bash
# The zip a user downloads: made by CPack from this build, unpacked into a
# new folder, kvarnis.exe started there as a user would (its folder is its
# current one) finds the bundled directory: a search by surname gives the
# directory's lines for it.
# Usage: package.sh path/to/kvarnis.exe path/to/CPackConfig.cmake
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init package "$1"
config=$(realpath "$2")

(cd "$work" && cpack --config "$config" -G ZIP -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  fail "cpack: $(cat "$work/cpack.log")"
zip=$(ls "$work"/pkg/*.zip 2>/dev/null | head -n1)
[ -n "$zip" ] || fail "cpack made no zip"
mkdir "$work/unpacked"
python3 -m zipfile -e "$zip" "$work/unpacked" || fail "cannot unpack $zip"
folder=$(ls -d "$work"/unpacked/*/ | head -n1)
for f in kvarnis.exe tel.txt help.txt code.txt FIDO.txt; do
  [ -f "$folder/$f" ] || fail "the zip has no $f: $(python3 -m zipfile -l "$zip")"
done
cmp -s "$folder/tel.txt" "$src/data/tel.txt" || fail "the zip's tel.txt is not data/tel.txt"

# Run the unpacked copy, in its own folder.
cp "$folder/kvarnis.exe" "$work/app/kvarnis.exe"
rm -f "$work"/*.txt
cp "$folder"/*.txt "$work/"

# The subscribers (kind К in column 10) whose last two words hold МЕДВЕДЕВ,
# in file order.
expected=$(python3 - "$folder/tel.txt" <<'PY'
import sys
for line in open(sys.argv[1], encoding="cp1251", newline="").read().split("\r\n"):
    words = line.split()
    if len(line) > 10 and line[9] == "К" and "МЕДВЕДЕВ" in " ".join(words[-2:]):
        print(line)
PY
)
[ -n "$expected" ] || fail "the bundled directory has no МЕДВЕДЕВ to look for"

e2e_start
type_into 260 370 'медведев'
xdotool key Return
sleep 1
copy_pane || copy_pane
[ "$got" = "$expected" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$got" >&2; fail "the search in the unpacked program"; }
click_at 632 44
expect_exit "kvarnis.exe did not close"
echo "e2e_package: the zip holds the program and its files, and it runs from where it was unpacked"
