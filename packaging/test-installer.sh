#!/usr/bin/env bash
# The Windows installer in a Wine prefix of its own, made for this test (the
# tests' prefix is never touched): a silent install into the default folder
# puts the program, its four files, the Start-menu shortcut and the entry in
# the list of installed programs there; the program started in the
# shortcut's working folder finds the bundled directory; a silent uninstall
# leaves none of it behind. A second install into a folder given with /D=
# lands there, and its uninstall keeps a file the user put into the folder.
# Usage: test-installer.sh path/to/kvarnis-VERSION-setup.exe
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
setup=$(realpath "$1")
prefix=$(mktemp -d)/prefix
# A home of its own too: Wine links the prefix's user folders into it.
export HOME=${prefix%/prefix}/home
mkdir -p "$HOME"
export WINEPREFIX=$prefix
# No menu entries of the host made from the Start menu.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
source "$here/../tests/e2e/lib.sh"
source "$here/test-lib.sh"
# This prefix and home are the test's own (e2e_init makes the prefix); the
# copy of an exe that e2e_init wants goes unused.
e2e_init installer "$setup"
finish() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  e2e_cleanup
  rm -rf "${prefix%/prefix}"
}
trap finish EXIT

c=$prefix/drive_c
version=$(basename "$setup" | sed -n 's/^kvarnis-\(.*\)-setup\.exe$/\1/p')
[ -n "$version" ] || fail "cannot tell the version from $setup"
files=(kvarnis.exe tel.txt help.txt code.txt FIDO.txt)
shortcut="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Кварнис 2001.lnk"
key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kvarnis'

# The prefix's files as a list, to compare before and after.
snapshot() { (cd "$c" && find . -path ./windows -prune -o -print | sort) >"$work/$1.list"; }
# The uninstall entry as the 32-bit side sees it (the installer is 32-bit),
# as UTF-8; empty when there is none.
entry() {
  rm -f "$work/entry.reg"
  wine 'C:\windows\syswow64\regedit.exe' /E 'Z:'"${work//\//\\}"'\entry.reg' "$key" >/dev/null 2>&1
  wineserver -w
  [ -f "$work/entry.reg" ] && iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r'
}
# The working folder and the target of a shortcut (.lnk), one a line.
lnk_fields() {
  python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", d, 0x14)[0]
at = 0x4C
if flags & 0x1:                      # the target as an item list
    at += 2 + struct.unpack_from("<H", d, at)[0]
target = ""
if flags & 0x2:                      # the target as a path (ANSI)
    size, _, _, _, base = struct.unpack_from("<IIIII", d, at)
    target = d[at + base:d.index(b"\0", at + base)].decode("latin-1")
    at += size
strings = {}
for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"),
                  (0x20, "args"), (0x40, "icon")):
    if flags & bit:
        n = struct.unpack_from("<H", d, at)[0]
        width = 2 if flags & 0x80 else 1
        raw = d[at + 2:at + 2 + n * width]
        strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1")
        at += 2 + n * width
print(strings.get("workdir", ""))
print(target)
PY
}

snapshot before
wine "$setup" /S >"$work/setup.log" 2>&1 || fail "the silent install failed: $(cat "$work/setup.log")"
wineserver -w
snapshot installed

dir="$c/Program Files (x86)/Kvarnis"
[ -d "$dir" ] || dir="$c/Program Files/Kvarnis"
[ -d "$dir" ] || fail "no Kvarnis folder under Program Files: $(diff "$work/before.list" "$work/installed.list")"
for f in "${files[@]}"; do
  [ -f "$dir/$f" ] || fail "the install has no $f"
done
for f in tel.txt help.txt code.txt FIDO.txt; do
  cmp -s "$dir/$f" "$src/data/$f" || fail "the installed $f is not data/$f"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut «Кварнис 2001»"
{ read -r workdir; read -r target; } < <(lnk_fields "$shortcut")
windir=$(winepath -w "$dir" 2>/dev/null)
[ "$workdir" = "$windir" ] || fail "the shortcut starts in '$workdir', not in '$windir'"
[ "$target" = "$windir\\kvarnis.exe" ] || fail "the shortcut starts '$target'"

reg=$(entry)
for want in "\"DisplayName\"=\"Кварнис 2001\"" "\"DisplayVersion\"=\"$version\"" \
            "\"DisplayIcon\"=\"${windir//\\/\\\\}\\\\kvarnis.exe,0\"" \
            "\"UninstallString\"=\"\\\"${windir//\\/\\\\}\\\\uninstall.exe\\\"\""; do
  grep -qxF "$want" <<<"$reg" || fail "the uninstall entry lacks $want: $reg"
done

# The program as the shortcut starts it, in the shortcut's working folder,
# finds the bundled directory's lines: those with the first line's number.
number=$(head -c 8 "$dir/tel.txt")
cd "$(winepath -u "$workdir")" || fail "no folder $workdir"
start_window wine "$target"
phone_search "$number" "$(phone_hits "$dir/tel.txt" "$number")"
close_window
cd "$work" || exit 1
wineserver -w

wine "$dir/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the silent uninstall failed: $(cat "$work/uninstall.log")"
# The uninstaller runs on from a copy of itself in the user's temp folder,
# which it leaves to the next start of the system to delete: wait for it,
# then start the system anew. That start deletes the copy; its folder stays
# (the uninstaller marks the folder before the file inside it, and the
# system takes the marks in that order), empty, in the temp folder.
wineserver -w
DISPLAY='' wineboot -r >/dev/null 2>&1
wineserver -w
snapshot removed
for d in $(grep -x '\./users/[^/]*/Temp/~nsu[0-9A-F]*\.tmp' "$work/removed.list"); do
  rmdir "$c/$d" 2>/dev/null || fail "the uninstaller's temp folder $d is not empty: $(ls -A "$c/$d")"
done
snapshot removed
diff "$work/before.list" "$work/removed.list" >"$work/left.diff" ||
  fail "the uninstall left files behind: $(cat "$work/left.diff")"
[ -z "$(entry)" ] || fail "the uninstall entry is still there: $(entry)"

# A folder of the user's choice; a file saved there outlives the uninstall.
# /D= takes the rest of the command line as it is, spaces and all, unquoted.
wine "$setup" /S '/D=C:\Мои' 'программы\Справочник' >"$work/setup2.log" 2>&1 || fail "the install with /D= failed"
wineserver -w
chosen="$c/Мои программы/Справочник"
for f in "${files[@]}" uninstall.exe; do
  [ -f "$chosen/$f" ] || fail "the install into the chosen folder has no $f"
done
[ ! -e "$dir" ] || fail "the install with /D= went to the default folder too"
grep -qF 'Мои программы' <<<"$(entry)" || fail "the uninstall entry does not name the chosen folder: $(entry)"
echo "saved hits" >"$chosen/hits.txt"
wine "$chosen/uninstall.exe" /S >/dev/null 2>&1 || fail "the second silent uninstall failed"
wineserver -w
left=$(cd "$chosen" && ls -A)
[ "$left" = "hits.txt" ] || fail "the uninstall should leave exactly the user's file, left: $left"
[ ! -e "$shortcut" ] || fail "the second uninstall left the shortcut"
echo "installer_test: installs silently with its shortcut and entry, the program runs from the shortcut's folder, the uninstall removes exactly what was installed"
