#!/usr/bin/env bash
# The Debian package: lintian finds no error in it, the desktop entry passes
# desktop-file-validate, the package's dependencies can be met here. Then the
# package unpacked into a throwaway root, its launcher run with a home of
# its own: clear messages for a folder without tel.txt, a system without
# Wine, no HOME, no display and a folder that cannot be read; FOLDER taken
# as it is named (-P, -L, --, -, a last newline, a CDPATH). The first start
# makes the user's Wine prefix with the fonts the window needs, fills the
# data folder in the documents folder (that of user-dirs.dirs, else
# ~/Documents) and moves there what an earlier version's run folder holds;
# the user's own files there stay, a bundled text of an earlier version is
# brought up to date. `kvarnis FOLDER` searches the tel.txt of FOLDER and
# takes the reference texts that FOLDER holds, while another window is open
# and a prefix of an older font setup gets the current one; what is saved in
# its run folder goes to the data folder, also when its launcher was killed
# (collected by the next start). A data folder the user made readable by
# others is made private, with a word; the Wine prefix is private. Two
# starts at once, three times, each show their own directory and help.
# With the keeper's tool in the tree, its package too: lintian clean,
# /usr/bin/kvarnis-tel with its man page and completion, and its check of the
# bundled directory finds no error.
# Usage: test-deb.sh path/to/kvarnis_VERSION_all.deb [path/to/kvarnis-tel_VERSION_ARCH.deb]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")
tel_deb=${2:+$(realpath "$2")}
source "$here/../tests/e2e/lib.sh"
source "$here/test-lib.sh"
# Still with the tests' home: e2e_init may make the tests' prefix, whose
# user folders link into the home.
deb_unpack deb "$deb"
export HOME=$scratch/home
mkdir -p "$HOME"
unset XDG_DATA_HOME
user_prefix=$HOME/.local/share/kvarnis/wineprefix
finish() {
  WINEPREFIX=$user_prefix wineserver -k 2>/dev/null
  e2e_cleanup
  rm -rf "$scratch"
}
trap finish EXIT
# The launcher sets up its own Wine: nothing of the tests' is handed on.
unset WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

# What the package system says.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
grep '^E:' "$work/lintian.log" && fail "lintian finds errors in the package"
desktop=$root/usr/share/applications/kvarnis.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
for want in 'Name=Кварнис 2001' 'Exec=kvarnis' 'Icon=kvarnis'; do
  grep -qxF "$want" "$desktop" || fail "the desktop entry lacks $want"
done
grep -q '^GenericName=[A-Za-z ]*$' "$desktop" || fail "the desktop entry has no English generic name"
grep -q '^Categories=\(.*;\)\{0,1\}Office;' "$desktop" || fail "the desktop entry is not in the Office menu"
for size in 32 64; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/kvarnis.png
  [ "$(identify -format '%m %wx%h' "$png" 2>/dev/null)" = "PNG ${size}x${size}" ] ||
    fail "no ${size}x${size} icon in the icon theme's folder"
done
depends=$(dpkg-deb -f "$deb" Depends)
for want in wine wine32 fonts-wine; do
  grep -qE "(^|, )$want(,|$| )" <<<"$depends" || fail "the package does not depend on $want: $depends"
done
apt-get install -s "$deb" >"$work/apt.log" 2>&1 && grep -q '^Inst kvarnis ' "$work/apt.log" ||
  fail "apt-get cannot install the package here: $(cat "$work/apt.log")"
for f in tel.txt help.txt code.txt FIDO.txt; do
  cmp -s "$root/usr/share/kvarnis/$f" "$src/data/$f" || fail "the package's $f is not data/$f"
done

# The keeper's tool, where the README says it is.
if [ -d "$src/teltool" ]; then
  [ -n "$tel_deb" ] || fail "the tree has the keeper's tool, but no package of it was given"
  lintian --tag-display-limit 0 "$tel_deb" >"$work/lintian-tel.log" 2>&1
  grep '^E:' "$work/lintian-tel.log" && fail "lintian finds errors in the tool's package"
  [ "$(dpkg-deb -f "$tel_deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "the tool's package is not for this architecture"
  dpkg-deb -f "$tel_deb" Depends | grep -q 'libc6' || fail "the tool's package does not depend on libc6"
  dpkg-deb -x "$tel_deb" "$root" || fail "cannot unpack $tel_deb"
  for f in usr/bin/kvarnis-tel usr/share/man/man1/kvarnis-tel.1.gz usr/share/bash-completion/completions/kvarnis-tel; do
    [ -f "$root/$f" ] || fail "the tool's package has no /$f"
  done
  "$root/usr/bin/kvarnis-tel" check "$root/usr/share/kvarnis/tel.txt" >"$work/tel-check.log" 2>&1 ||
    fail "kvarnis-tel check of the bundled directory: $(tail -n 5 "$work/tel-check.log")"
fi

kvarnis=$root/usr/bin/kvarnis
bundled_dir=$root/usr/share/kvarnis
# The run folders of FOLDER starts lie here.
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The launcher's dialogs, as the user would see them, written down instead
# of shown (its standard error is no terminal here).
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$work/dialogs.log" >"$work/bin/zenity"
chmod +x "$work/bin/zenity"
export PATH=$work/bin:$PATH

# refused ARGS... MESSAGE: the launcher ends with an error and says MESSAGE
# (with no display, so no dialog comes up).
refused() {
  local msg=${*: -1}
  DISPLAY='' "$kvarnis" "${@:1:$#-1}" >"$work/out.log" 2>&1 && fail "kvarnis ${*:1:$#-1} succeeded"
  grep -qF -- "$msg" "$work/out.log" || fail "kvarnis ${*:1:$#-1} says '$(cat "$work/out.log")', not '$msg'"
}
mkdir -p "$work/empty" "$work/nowine"
refused "$work/empty" "holds no tel.txt"
refused "$work/none" "there is no folder $work/none"
# A system without Wine: every program of the PATH but Wine's.
for f in /usr/bin/* /bin/*; do
  case ${f##*/} in wine*) ;; *) ln -sf "$f" "$work/nowine/" ;; esac
done
PATH=$work/nowine refused "Wine is not installed"
HOME='' refused "HOME is not set"
(unset HOME; DISPLAY='' "$kvarnis") >"$work/out.log" 2>&1 && fail "kvarnis without HOME succeeded"
grep -qxF "kvarnis: HOME is not set: the program keeps its files in the home folder" "$work/out.log" ||
  fail "kvarnis without HOME says '$(cat "$work/out.log")'"
# FOLDER as it is named: relative names that cd would take as options or as
# the previous folder, a name ending in a newline, and a CDPATH that holds a
# folder of the same name.
names=$work/names
mkdir -p "$names/sub" "$work/cdpath/sub"
for n in -P -L -- - $'nl\n' sub; do
  mkdir -p "$names/$n"
  (cd "$names" && CDPATH=$work/cdpath DISPLAY='' "$kvarnis" "$n") >"$work/out.log" 2>&1
  [ "$(cat "$work/out.log"; echo x)" = "kvarnis: the folder $names/$n holds no tel.txt (the directory the program searches)"$'\nx' ] ||
    fail "kvarnis '$n' does not name the folder $names/$n: $(cat "$work/out.log")"
done
# A folder its user may not read, as a user who is not root (root reads
# every folder).
chmod 755 "$scratch"
mkdir -m 700 "$scratch/nobody"
chown 65534:65534 "$scratch/nobody"
mkdir -m 000 "$scratch/locked"
setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$scratch/nobody" DISPLAY='' \
  "$kvarnis" "$scratch/locked" >"$work/out.log" 2>&1 && fail "kvarnis with an unreadable folder succeeded"
grep -qF "cannot read the folder $scratch/locked" "$work/out.log" ||
  fail "kvarnis with an unreadable folder says '$(cat "$work/out.log")'"
[ ! -e "$HOME/.local/share/kvarnis/wineprefix" ] || fail "a refused start made a prefix"
# Without a display: a word, not Wine's failure.
(unset DISPLAY; "$kvarnis") >"$work/out.log" 2>&1 && fail "kvarnis without a display succeeded"
grep -qF "no X display" "$work/out.log" || fail "kvarnis without a display says '$(cat "$work/out.log")'"
[ ! -e "$HOME/.local/share/kvarnis/wineprefix" ] || fail "a start without a display made a prefix"

# The first start, with the documents folder the user chose, a relative
# XDG_DATA_HOME (to be ignored), and the run folder of an earlier version
# holding its links and what the user saved there: a plain tel.txt and
# hits.txt. The prefix is made, the data folder filled with the bundled
# files, the saved files moved there with a word; the window shows the
# bundled directory: the lines with its first line's number.
mkdir -p "$HOME/.config"
echo 'XDG_DOCUMENTS_DIR="$HOME/Документы"' >"$HOME/.config/user-dirs.dirs"
old=$HOME/.local/share/kvarnis/files
mkdir -p "$old"
for f in tel.txt help.txt code.txt FIDO.txt; do ln -s "$bundled_dir/$f" "$old/$f"; done
rm "$old/tel.txt"
echo "saved over tel.txt" >"$old/tel.txt"
echo "saved hits" >"$old/hits.txt"
bundled=$bundled_dir/tel.txt
number=$(head -c 8 "$bundled")
mkdir -p "$work/cwd"
cd "$work/cwd" || exit 1
start_window env XDG_DATA_HOME=relative "$kvarnis"
phone_search "$number" "$(phone_hits "$bundled" "$number")"
close_window
cd "$work" || exit 1
mv "$work/start.log" "$work/launcher.log"
grep -q 'setting up Wine' "$work/launcher.log" || fail "the first start did not say it sets up Wine: $(cat "$work/launcher.log")"
[ ! -e "$work/cwd/relative" ] || fail "the relative XDG_DATA_HOME was used"
[ -f "$user_prefix/drive_c/windows/Fonts/wingding.ttf" ] || fail "the user's prefix lacks Wine's fonts"
# A save's old text lies in the prefix's temporary folder meanwhile.
[ "$(stat -c %a "$user_prefix")" = 700 ] || fail "the user's Wine prefix is $(stat -c %a "$user_prefix"), not 700"
mydata=$HOME/Документы/Kvarnis
[ "$(stat -c %a "$mydata" 2>/dev/null)" = 700 ] || fail "the data folder $mydata is not 700: $(ls -la "$HOME/Документы")"
for f in tel.txt help.txt code.txt FIDO.txt; do
  cmp -s "$mydata/$f" "$bundled_dir/$f" || fail "the data folder has no bundled $f"
done
[ "$(cat "$mydata/tel (2).txt")" = "saved over tel.txt" ] && [ "$(cat "$mydata/hits.txt")" = "saved hits" ] ||
  fail "the files saved in $old are not in the data folder: $(ls -A "$mydata")"
[ ! -e "$old" ] || fail "the old run folder is still there: $(ls -lA "$old")"
grep -qF "the files saved in $old are now in $mydata: " "$work/launcher.log" ||
  fail "the start does not say where the saved files went: $(cat "$work/launcher.log")"
grep -qF "are now in $mydata" "$work/dialogs.log" || fail "no dialog says where the saved files went"
# fonts_as_packaged: the prefix has the font setup of the tests' prefix.
fonts_as_packaged() {
  grep -qF '"MS Sans Serif Cyrillic"="sserifer.fon"' "$user_prefix/system.reg" ||
    fail "the user's prefix does not register the Cyrillic MS Sans Serif"
  grep -qF '"Courier,204"="DejaVu Sans Mono,204"' "$user_prefix/system.reg" ||
    fail "the user's prefix does not put DejaVu Sans Mono in for the Cyrillic Courier"
  ! grep -qF '"Courier Cyrillic"=' "$user_prefix/system.reg" ||
    fail "the user's prefix registers a Cyrillic Courier, which hides the substitute"
}
fonts_as_packaged

# Without a documents folder of the user's choice: ~/Documents/Kvarnis. It
# already holds the user's own tel.txt and code.txt, and a help.txt that is
# a bundled text of an earlier version, which becomes this version's.
rm "$HOME/.config/user-dirs.dirs"
mydata=$HOME/Documents/Kvarnis
mkdir -p "$mydata"
cp1251 "$mydata/tel.txt" <<'EOF'
55-00-01 К МОЯ 1-1 СВОЙ А.А.
55-00-02 К МОЯ 1-2 СВОЙ Б.Б.
EOF
cp "$mydata/tel.txt" "$work/my-tel.txt"
echo "my codes" >"$mydata/code.txt"
echo "the help of an earlier version" >"$mydata/help.txt"
echo "$(sha256sum <"$mydata/help.txt" | cut -d' ' -f1)  help.txt" >>"$root/usr/lib/kvarnis/bundled.sha256"
bundled_help=$(iconv -f CP1251 -t UTF-8 "$bundled_dir/help.txt" | tr -d '\r')
chmod 755 "$mydata"
start_window "$kvarnis"
# The folder the user made (readable by everyone) is made hers alone, with a word.
[ "$(stat -c %a "$mydata")" = 700 ] || fail "the user's own data folder stays $(stat -c %a "$mydata")"
grep -qF "kvarnis: $mydata is now readable by you alone (it was 755)" "$work/start.log" ||
  fail "the start does not say it made $mydata private: $(cat "$work/start.log")"
phone_search 55-00-0 "$(phone_hits "$work/my-tel.txt" 55-00-0)"
help_is "$bundled_help" "the data folder's window"
a_app=$app a_wid=$wid

# While that window is open, a folder of one's own (its tel.txt named as on
# Windows, and its help text), with a prefix of an older package that
# registered Wine's Cyrillic Courier: this start brings the fonts up to date
# without making the prefix anew, and without waiting for the first window
# to close.
mine="$work/my directory"
mkdir -p "$mine"
cp1251 "$mine/TEL.TXT" <<'EOF'
11-22-33 К ЛЕСНАЯ 5-12 КВАРНИСОВ А.Б.
11-22-34 О БИБЛИОТЕКА ЛЕСНАЯ 7
11-22-35 К ПОЛЕВАЯ 2-1 КВАРНИСОВА В.Г.
EOF
cp1251 "$mine/help.txt" <<<'Моя справка'
WINEPREFIX=$user_prefix wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
  /v 'Courier Cyrillic' /d courer.fon /f >/dev/null 2>&1
echo old >"$user_prefix/.kvarnis-ready"
touch "$user_prefix/kept"
start_window "$kvarnis" "$mine"
phone_search 11-22-3 "$(phone_hits "$mine/TEL.TXT" 11-22-3)"
help_is "Моя справка" "the window of $mine"
grep -q 'setting up Wine' "$work/start.log" && fail "the second start set up Wine again"
[ -f "$user_prefix/kept" ] || fail "the font update made the prefix anew"
grep -q 'updating the fonts' "$work/start.log" || fail "the start after an older package did not update the fonts"
run=$(echo "$XDG_RUNTIME_DIR"/kvarnis.*)
[ -d "$run" ] || fail "no run folder of this start in $XDG_RUNTIME_DIR: $(ls -A "$XDG_RUNTIME_DIR")"
[ "$(readlink -f "$run/code.txt")" = "$(readlink -f "$mydata/code.txt")" ] ||
  fail "the program's code.txt is not the data folder's"
# What the user saves in the run folder while the program runs, a tel.txt in
# the place of the link among them, goes to the data folder when it ends.
rm "$run/tel.txt"
echo "saved as tel.txt" >"$run/tel.txt"
echo "saved result" >"$run/result.txt"
close_window
grep -qF "what you saved is in $mydata: tel (2).txt, result.txt" "$work/start.log" ||
  grep -qF "what you saved is in $mydata: result.txt, tel (2).txt" "$work/start.log" ||
  fail "the end of the run does not say where the saved files went: $(cat "$work/start.log")"
[ "$(cat "$mydata/tel (2).txt")" = "saved as tel.txt" ] && [ "$(cat "$mydata/result.txt")" = "saved result" ] ||
  fail "the files saved in the run folder are not in the data folder: $(ls -A "$mydata")"
[ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "the run folder is left: $(ls -lA "$XDG_RUNTIME_DIR"/*)"
app=$a_app wid=$a_wid
close_window
WINEPREFIX=$user_prefix wine_idle "the end of the packaged program"
fonts_as_packaged
cmp -s "$mydata/tel.txt" "$work/my-tel.txt" || fail "the user's tel.txt in the data folder changed"
[ "$(cat "$mydata/code.txt")" = "my codes" ] || fail "the user's code.txt in the data folder changed"
cmp -s "$mydata/help.txt" "$bundled_dir/help.txt" || fail "the earlier version's help.txt was not brought up to date"
cmp -s "$mydata/FIDO.txt" "$bundled_dir/FIDO.txt" || fail "the missing FIDO.txt was not put into the data folder"

# A launcher killed (kill -9) while its program runs: the program holds the
# run folder's lock until it ends, and the next start empties the folder
# into the data folder, with the word of a normal end.
start_window "$kvarnis" "$mine"
run=$(echo "$XDG_RUNTIME_DIR"/kvarnis.*)
[ -d "$run" ] || fail "no run folder of the start to be killed: $(ls -A "$XDG_RUNTIME_DIR")"
echo "saved before the kill" >"$run/kept.txt"
kill -9 "$app"
sleep 0.5
flock -n "$run" true && fail "the run folder of a program that still runs is not locked"
focus_window
click_at 632 44
WINEPREFIX=$user_prefix wineserver -w
[ "$(cat "$run/kept.txt" 2>/dev/null)" = "saved before the kill" ] || fail "the killed start's run folder lost what was saved"
start_window "$kvarnis"
grep -qF "what you saved is in $mydata: kept.txt" "$work/start.log" ||
  fail "the next start does not say where the stranded file went: $(cat "$work/start.log")"
[ "$(cat "$mydata/kept.txt" 2>/dev/null)" = "saved before the kill" ] || fail "the stranded file is not in $mydata"
[ ! -e "$run" ] || fail "the stranded run folder is still there: $(ls -lA "$run")"
close_window

# Two starts at once, each with a folder of its own, three times (more in
# stress-launcher.sh).
two_cities
for round in 1 2 3; do two_at_once "$round"; done
[ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "run folders are left: $(ls -A "$XDG_RUNTIME_DIR")"
# What the user saved survives the starts after it.
[ "$(cat "$mydata/tel (2).txt")" = "saved as tel.txt" ] && [ "$(cat "$mydata/result.txt")" = "saved result" ] &&
  cmp -s "$mydata/tel.txt" "$work/my-tel.txt" || fail "a later start changed what the user saved: $(ls -A "$mydata")"
echo "deb_test: the package passes lintian and desktop-file-validate; its launcher sets up Wine once, keeps the user's files in the documents folder, runs the program there and on folders of one's own, two at once, and says what is wrong"
