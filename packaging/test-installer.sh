#!/usr/bin/env bash
# The Windows installer in a Wine prefix of its own, made for this test (the
# tests' prefix is never touched).
# - Its manifest asks for no elevation. A silent install is the user's own:
#   the program in %LOCALAPPDATA%\Programs\Kvarnis, the four files in
#   Documents\Kvarnis, the Start-menu shortcut starting the program there,
#   the uninstall entry under HKCU; nothing is added to drive_c outside the
#   user's profile, nothing to HKLM. The program started as the shortcut
#   starts it finds the bundled directory.
# - A second install into another folder is refused and changes nothing.
# - An upgrade (a later version made here) keeps the tel.txt the user
#   changed and replaces the bundled help.txt; the uninstall then keeps the
#   user's files byte for byte and removes the rest.
# - 1.0.0's install for all users (made here from its script) stays when a
#   user installs for themselves, and its own tel.txt comes along.
# - /ALLUSERS: the install for all users over 1.0.0 goes to its folder and
#   keeps the tel.txt changed there; a fresh one into a folder of the user's
#   choice keeps the user's tel.txt found there and its uninstall leaves
#   exactly the user's files.
# Usage: test-installer.sh path/to/kvarnis-VERSION-setup.exe path/to/wintext.exe
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# (e2e_init sets here to its own folder.)
pack=$here
setup=$(realpath "$1")
wintext=$(realpath "$2")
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
data_files=(tel.txt help.txt code.txt FIDO.txt)
profile=$(cd "$c/users" && ls -d */ | grep -vx 'Public/' | head -n1)
profile=$c/users/${profile%/}
[ -d "$profile/Documents" ] || fail "no Documents folder in the prefix's profile $profile"
user_dir=$profile/AppData/Local/Programs/Kvarnis
user_data=$profile/Documents/Kvarnis
user_shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Кварнис 2001 (Документы).lnk"
machine_shortcut="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Кварнис 2001.lnk"
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\Kvarnis'

# The prefix's files outside the user's profile, to compare before and after.
snapshot() { (cd "$c" && find . -path "./users/${profile##*/}" -prune -o -print | sort) >"$work/$1.list"; }
# regedit_export KEY FILE: KEY as the 32-bit side sees it (the installer is
# 32-bit), as UTF-8; an empty file when there is no such key.
regedit_export() {
  rm -f "$work/export.reg"
  wine 'C:\windows\syswow64\regedit.exe' /E 'Z:'"${work//\//\\}"'\export.reg' "$1" >/dev/null 2>&1
  wine_idle "the export of $1 from the registry"
  if [ -f "$work/export.reg" ]; then iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r'; fi >"$2"
}
# entry ROOT: the uninstall entry under HKEY_LOCAL_MACHINE or
# HKEY_CURRENT_USER; empty when there is none.
entry() { regedit_export "$1\\$uninstall" "$work/entry.reg"; cat "$work/entry.reg"; }
# expect_entry ROOT FOLDER NAME VERSION: the entry names FOLDER (a Unix
# path), NAME and VERSION.
expect_entry() {
  local reg win
  reg=$(entry "$1")
  win=$(winepath -w "$2" 2>/dev/null)
  for want in "\"DisplayName\"=\"$3\"" "\"DisplayVersion\"=\"$4\"" \
              "\"DisplayIcon\"=\"${win//\\/\\\\}\\\\kvarnis.exe,0\"" \
              "\"UninstallString\"=\"\\\"${win//\\/\\\\}\\\\uninstall.exe\\\"\""; do
    grep -qxF "$want" <<<"$reg" || fail "the uninstall entry under $1 lacks $want: $reg"
  done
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
# expect_shortcut LNK WORKDIR PROGRAM-FOLDER (Unix paths)
expect_shortcut() {
  local workdir target
  [ -f "$1" ] || fail "no Start-menu shortcut ${1##*/}"
  { read -r workdir; read -r target; } < <(lnk_fields "$1")
  [ "$workdir" = "$(winepath -w "$2" 2>/dev/null)" ] || fail "the shortcut ${1##*/} starts in '$workdir', not in $2"
  # The target's path is kept in the ANSI code page, where Cyrillic letters
  # are lost: compared where the folder's name is ASCII.
  if LC_ALL=C grep -q '^[ -~]*$' <<<"$3"; then
    [ "$target" = "$(winepath -w "$3" 2>/dev/null)\\kvarnis.exe" ] || fail "the shortcut ${1##*/} starts '$target'"
  fi
}
# bundled_in FOLDER NAMES...: each of NAMES in FOLDER is the bundled one.
bundled_in() {
  local d=$1 f
  shift
  for f; do cmp -s "$d/$f" "$src/data/$f" || fail "$d/$f is not the bundled $f"; done
}
# hklm_changes BEFORE AFTER: the keys of two exports of HKLM that differ,
# one a line; false when there are any. Wine's display driver writes the
# devices of the display (its adapter and monitor classes and the DISPLAY
# devices) anew at the start of every process that opens the display, and
# the host's fonts it offers (values of the Fonts key naming a Z: path) at
# the start of a process that loads fonts: those are not the installer's. The
# order of a key's values means nothing to Windows, so it is not compared.
hklm_changes() {
  python3 - "$1" "$2" <<'PY'
import sys
wine_own = ("[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}",
            "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Class\\{4D36E96E-E325-11CE-BFC1-08002BE10318}",
            "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\DISPLAY\\")
fonts = "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]"
def keys(path):
    found, key = {}, None
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("["):
            key = line
            found[key] = []
        elif key is not None and not (key == fonts and '"="Z:\\\\' in line):
            found[key].append(line)
    return {k: sorted(v) for k, v in found.items() if not k.startswith(wine_own)}
a, b = keys(sys.argv[1]), keys(sys.argv[2])
changed = sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k))
print("\n".join(changed))
sys.exit(1 if changed else 0)
PY
}
# setup_run EXE ARGS...: runs an installer or uninstaller, its exit status
# in $status.
setup_run() {
  wine "$@" >"$work/setup.log" 2>&1
  status=$?
  wine_idle "the end of the installer run $*"
}

grep -aqF 'level="asInvoker"' "$setup" || fail "the installer's manifest asks for more than the user's rights"

# ---- The user's own install ----
snapshot before
regedit_export HKEY_LOCAL_MACHINE "$work/hklm-before.reg"
setup_run "$setup" /S
[ "$status" = 0 ] || fail "the silent install failed ($status): $(cat "$work/setup.log")"
snapshot installed
diff "$work/before.list" "$work/installed.list" >"$work/added.diff" ||
  fail "the install for the user added outside the profile: $(cat "$work/added.diff")"
regedit_export HKEY_LOCAL_MACHINE "$work/hklm-after.reg"
hklm_changes "$work/hklm-before.reg" "$work/hklm-after.reg" >"$work/hklm.diff" ||
  fail "the install for the user changed HKLM: $(head -c 2000 "$work/hklm.diff")"
[ -f "$user_dir/kvarnis.exe" ] && [ -f "$user_dir/uninstall.exe" ] ||
  fail "the program is not in $user_dir: $(ls -A "$user_dir" 2>&1)"
# The keeper's tool, where the tree has it, beside the program; its check of
# the bundled directory passes.
if [ -d "$src/teltool" ]; then
  [ -f "$user_dir/kvarnis-tel.exe" ] || fail "the install has no kvarnis-tel.exe"
  (cd "$user_data" && wine "$user_dir/kvarnis-tel.exe" check tel.txt) >"$work/tel-check.log" 2>&1 ||
    fail "kvarnis-tel.exe check of the bundled directory: $(tail -n 5 "$work/tel-check.log")"
fi
for f in "${data_files[@]}"; do
  [ ! -e "$user_dir/$f" ] || fail "the program folder holds $f"
done
bundled_in "$user_data" "${data_files[@]}"
expect_shortcut "$user_shortcut" "$user_data" "$user_dir"
expect_entry HKEY_CURRENT_USER "$user_dir" "Кварнис 2001 (Документы)" "$version"

# The program as the shortcut starts it, in the data folder, finds the
# bundled directory's lines: those with the first line's number.
number=$(head -c 8 "$user_data/tel.txt")
cd "$user_data" || fail "no folder $user_data"
start_window wine "$user_dir/kvarnis.exe"
phone_search "$number" "$(phone_hits "$user_data/tel.txt" "$number")"
close_window
cd "$work" || exit 1
wine_idle "the end of the installed program"

# ---- A second install into another folder: refused, nothing changed ----
snapshot first
regedit_export "HKEY_CURRENT_USER\\$uninstall" "$work/entry-first.reg"
setup_run "$setup" /S '/D=C:\Другая' 'папка'
[ "$status" != 0 ] || fail "a second install into another folder succeeded"
snapshot second
diff "$work/first.list" "$work/second.list" >"$work/second.diff" ||
  fail "the refused install changed files: $(cat "$work/second.diff")"
regedit_export "HKEY_CURRENT_USER\\$uninstall" "$work/entry-second.reg"
cmp -s "$work/entry-first.reg" "$work/entry-second.reg" || fail "the refused install changed the uninstall entry"
[ -f "$user_dir/kvarnis.exe" ] || fail "the refused install removed the program"

# ---- An upgrade: the tel.txt the user changed stays, a bundled text is
# replaced. The later version is this script with other texts. ----
mkdir -p "$work/stage-next"
cp "$user_dir/kvarnis.exe" "$work/stage-next/"
tel_define=
if [ -d "$src/teltool" ]; then
  cp "$user_dir/kvarnis-tel.exe" "$work/stage-next/"
  tel_define=-DKV_TEL=1
fi
cp "$src/data/code.txt" "$src/data/FIDO.txt" "$work/stage-next/"
printf 'later tel.txt\r\n' >"$work/stage-next/tel.txt"
printf 'later help.txt\r\n' >"$work/stage-next/help.txt"
makensis -V1 -INPUTCHARSET UTF8 -DVERSION=9.9.9 -DSTAGE="$work/stage-next" $tel_define \
  -DICON="$src/resources/art/kvarnis.ico" -DOUTFILE="$work/kvarnis-9.9.9-setup.exe" \
  "$pack/kvarnis.nsi" >"$work/makensis.log" 2>&1 || fail "cannot make the later installer: $(cat "$work/makensis.log")"
printf '55-00-01 К МОЯ 1-1 СВОЙ А.А.\r\n' >"$user_data/tel.txt"
cp "$user_data/tel.txt" "$work/my-tel.txt"
echo "my hits" >"$user_data/hits.txt"
# /D= naming the install's own folder, in other letter case and with a
# last backslash, is the same folder.
same=$(winepath -w "$user_dir" 2>/dev/null | tr '[:lower:]' '[:upper:]')
setup_run "$work/kvarnis-9.9.9-setup.exe" /S "/D=$same\\"
[ "$status" = 0 ] || fail "the upgrade with /D=$same\\ failed ($status): $(cat "$work/setup.log")"
cmp -s "$user_data/tel.txt" "$work/my-tel.txt" || fail "the upgrade changed the user's tel.txt"
cmp -s "$user_data/help.txt" "$work/stage-next/help.txt" || fail "the upgrade did not replace the bundled help.txt"
bundled_in "$user_data" code.txt FIDO.txt
expect_entry HKEY_CURRENT_USER "$user_dir" "Кварнис 2001 (Документы)" 9.9.9

# ---- The uninstall keeps what the user changed or put there ----
setup_run "$user_dir/uninstall.exe" /S
[ "$status" = 0 ] || fail "the silent uninstall failed ($status): $(cat "$work/setup.log")"
[ ! -e "$user_dir" ] || fail "the uninstall left the program folder: $(ls -A "$user_dir")"
[ ! -e "$user_shortcut" ] || fail "the uninstall left the shortcut"
[ -z "$(entry HKEY_CURRENT_USER)" ] || fail "the uninstall entry is still there"
[ "$(cd "$user_data" && ls -A | sort | paste -sd' ')" = "hits.txt tel.txt" ] ||
  fail "the uninstall should leave exactly the user's files in $user_data: $(ls -A "$user_data")"
cmp -s "$user_data/tel.txt" "$work/my-tel.txt" || fail "the uninstall changed the user's tel.txt"
snapshot removed
diff "$work/before.list" "$work/removed.list" >"$work/left.diff" ||
  fail "the uninstall left files behind: $(cat "$work/left.diff")"
rm -rf "$user_data"

# ---- 1.0.0 for all users, made from its script, then the user's own ----
mkdir -p "$work/stage-1.0.0"
cp "$work/stage-next/kvarnis.exe" "$work/stage-1.0.0/"
for f in "${data_files[@]}"; do
  git -C "$src" show "fd59aab:data/$f" >"$work/stage-1.0.0/$f" || fail "no data/$f of 1.0.0 in the repository"
done
git -C "$src" show fd59aab:packaging/kvarnis.nsi >"$work/kvarnis-1.0.0.nsi" || fail "no installer script of 1.0.0"
makensis -V1 -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSTAGE="$work/stage-1.0.0" \
  -DICON="$src/resources/art/kvarnis.ico" -DOUTFILE="$work/kvarnis-1.0.0-setup.exe" \
  "$work/kvarnis-1.0.0.nsi" >"$work/makensis.log" 2>&1 || fail "cannot make the 1.0.0 installer: $(cat "$work/makensis.log")"
setup_run "$work/kvarnis-1.0.0-setup.exe" /S
[ "$status" = 0 ] || fail "the 1.0.0 install failed"
machine_dir="$c/Program Files (x86)/Kvarnis"
[ -d "$machine_dir" ] || machine_dir="$c/Program Files/Kvarnis"
[ -f "$machine_dir/kvarnis.exe" ] || fail "1.0.0 is not under Program Files"
# The city's own directory, put there for everyone.
printf '66-00-01 К ГОРОДСКАЯ 1-1 ОБЩИЙ А.А.\r\n' >"$machine_dir/tel.txt"
cp "$machine_dir/tel.txt" "$work/city-tel.txt"
(cd "$machine_dir" && ls -A | sort) >"$work/machine-before.list"
# Not into the folder of the install for all users: the two would share one
# uninstaller. (/D= takes the rest of the command line, spaces and all.)
read -ra into <<<"/D=$(winepath -w "$machine_dir" 2>/dev/null)"
setup_run "$setup" /S "${into[@]}"
[ "$status" != 0 ] || fail "the user's install went into the folder of the install for all users"
[ ! -e "$user_shortcut" ] || fail "the refused install made a shortcut"
# Started by hand, the user's install says first that the one for all users
# stays, and where each is.
wine "$setup" >"$work/setup.log" 2>&1 &
pids+=($!)
said=
for _ in $(seq 100); do
  said=$(wine "$wintext" 'Установка Кварнис 2001' 2>/dev/null | tr -d '\r')
  [ -n "$said" ] && break
  sleep 0.3
done
for want in "для всех пользователей (папка $(winepath -w "$machine_dir" 2>/dev/null)" "Она остаётся как есть" \
            "«Кварнис 2001 (Документы)»" 'Документы\Kvarnis'; do
  grep -qF "$want" <<<"$said" || fail "the user's install beside 1.0.0 does not say '$want': $said"
done
wineserver -k
wine_idle "the end of the stopped installer"
[ ! -e "$user_dir" ] || fail "the installer left alone on its first page installed something"
setup_run "$setup" /S
[ "$status" = 0 ] || fail "the user's install beside 1.0.0 failed ($status)"
[ "$(cd "$machine_dir" && ls -A | sort)" = "$(cat "$work/machine-before.list")" ] ||
  fail "the user's install changed the install for all users"
cmp -s "$machine_dir/tel.txt" "$work/city-tel.txt" || fail "the user's install changed the tel.txt of 1.0.0"
[ -f "$machine_shortcut" ] || fail "the user's install removed the shortcut of 1.0.0"
expect_entry HKEY_LOCAL_MACHINE "$machine_dir" "Кварнис 2001" 1.0.0
expect_shortcut "$user_shortcut" "$user_data" "$user_dir"
cmp -s "$user_data/tel.txt" "$work/city-tel.txt" || fail "the user's data folder did not get the tel.txt of 1.0.0"
bundled_in "$user_data" help.txt code.txt FIDO.txt
setup_run "$user_dir/uninstall.exe" /S
[ "$(cd "$user_data" && ls -A)" = "tel.txt" ] || fail "the uninstall removed the copied tel.txt: $(ls -A "$user_data")"
[ -f "$machine_dir/kvarnis.exe" ] || fail "the user's uninstall removed 1.0.0"

# ---- /ALLUSERS over 1.0.0: its folder, its changed tel.txt kept ----
setup_run "$setup" /S /ALLUSERS
[ "$status" = 0 ] || fail "the install for all users failed ($status): $(cat "$work/setup.log")"
cmp -s "$machine_dir/tel.txt" "$work/city-tel.txt" || fail "the upgrade for all users changed the tel.txt there"
bundled_in "$machine_dir" help.txt code.txt FIDO.txt
expect_entry HKEY_LOCAL_MACHINE "$machine_dir" "Кварнис 2001" "$version"
expect_shortcut "$machine_shortcut" "$machine_dir" "$machine_dir"
setup_run "$machine_dir/uninstall.exe" /S
[ "$status" = 0 ] || fail "the uninstall for all users failed ($status)"
[ "$(cd "$machine_dir" && ls -A)" = "tel.txt" ] || fail "the uninstall for all users should leave the changed tel.txt: $(ls -A "$machine_dir")"
[ ! -e "$machine_shortcut" ] || fail "the uninstall for all users left the shortcut"
[ -z "$(entry HKEY_LOCAL_MACHINE)" ] || fail "the uninstall entry for all users is still there"
rm -rf "$machine_dir"

# ---- /ALLUSERS into a folder of the user's choice that holds the user's
# tel.txt; /D= takes the rest of the command line as it is, unquoted. ----
snapshot before
chosen="$c/Мои программы/Справочник"
mkdir -p "$chosen"
printf '77-00-01 К МОЯ 2-2 СВОЙ Б.Б.\r\n' >"$chosen/tel.txt"
cp "$chosen/tel.txt" "$work/chosen-tel.txt"
setup_run "$setup" /S /ALLUSERS '/D=C:\Мои' 'программы\Справочник'
[ "$status" = 0 ] || fail "the install for all users with /D= failed ($status)"
for f in kvarnis.exe uninstall.exe "${data_files[@]}"; do
  [ -f "$chosen/$f" ] || fail "the install into the chosen folder has no $f"
done
cmp -s "$chosen/tel.txt" "$work/chosen-tel.txt" || fail "the install overwrote the tel.txt in the chosen folder"
bundled_in "$chosen" help.txt code.txt FIDO.txt
expect_entry HKEY_LOCAL_MACHINE "$chosen" "Кварнис 2001" "$version"
expect_shortcut "$machine_shortcut" "$chosen" "$chosen"
echo "saved hits" >"$chosen/hits.txt"
setup_run "$chosen/uninstall.exe" /S
[ "$status" = 0 ] || fail "the uninstall for all users from the chosen folder failed"
[ "$(cd "$chosen" && ls -A | sort | paste -sd' ')" = "hits.txt tel.txt" ] ||
  fail "the uninstall should leave exactly the user's files, left: $(ls -A "$chosen")"
cmp -s "$chosen/tel.txt" "$work/chosen-tel.txt" || fail "the uninstall changed the user's tel.txt"
rm -rf "$c/Мои программы"
snapshot removed
diff "$work/before.list" "$work/removed.list" >"$work/left.diff" ||
  fail "the uninstall for all users left files behind: $(cat "$work/left.diff")"
echo "installer_test: installs for the user alone without touching the machine, refuses a second folder, keeps the user's files through an upgrade and the uninstall, leaves 1.0.0 for all users and takes its directory; /ALLUSERS installs and uninstalls as before, keeping the user's files"
