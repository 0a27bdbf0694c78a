#!/usr/bin/env bash
# The Debian package: lintian finds no error in it, the desktop entry passes
# desktop-file-validate, the package's dependencies can be met here. Then the
# package unpacked into a throwaway root, its launcher run with a home of
# its own: clear messages for a folder without tel.txt and for a system
# without Wine; the first start makes the user's Wine prefix with the fonts
# the window needs and shows the window on the bundled directory; `kvarnis
# FOLDER` searches the tel.txt of FOLDER and takes the reference texts that
# FOLDER holds; a prefix of an older font setup gets the current one.
# Usage: test-deb.sh path/to/kvarnis_VERSION_all.deb
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")
source "$here/../tests/e2e/lib.sh"
source "$here/test-lib.sh"
# The copy of kvarnis.exe that e2e_init wants is the package's own.
scratch=$(mktemp -d)
root=$scratch/root
dpkg-deb -x "$deb" "$root" || { echo "cannot unpack $deb" >&2; exit 1; }
# Still with the tests' home: e2e_init may make the tests' prefix, whose
# user folders link into the home.
e2e_init deb "$root/usr/lib/kvarnis/kvarnis.exe"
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

kvarnis=$root/usr/bin/kvarnis
# refused ARGS... MESSAGE: the launcher ends with an error and says MESSAGE
# (with no display, so no dialog comes up).
refused() {
  local msg=${*: -1}
  DISPLAY='' "$kvarnis" "${@:1:$#-1}" >"$work/out.log" 2>&1 && fail "kvarnis ${*:1:$#-1} succeeded"
  grep -qF "$msg" "$work/out.log" || fail "kvarnis ${*:1:$#-1} says '$(cat "$work/out.log")', not '$msg'"
}
mkdir -p "$work/empty" "$work/nowine"
refused "$work/empty" "holds no tel.txt"
refused "$work/none" "there is no folder $work/none"
# A system without Wine: every program of the PATH but Wine's.
for f in /usr/bin/* /bin/*; do
  case ${f##*/} in wine*) ;; *) ln -sf "$f" "$work/nowine/" ;; esac
done
PATH=$work/nowine refused "Wine is not installed"
[ ! -e "$HOME/.local/share/kvarnis/wineprefix" ] || fail "a refused start made a prefix"

# The first start: the prefix is made, then the bundled directory: the
# lines with its first line's number.
bundled=$root/usr/share/kvarnis/tel.txt
number=$(head -c 8 "$bundled")
start_window "$kvarnis"
phone_search "$number" "$(phone_hits "$bundled" "$number")"
close_window
mv "$work/start.log" "$work/launcher.log"
grep -q 'setting up Wine' "$work/launcher.log" || fail "the first start did not say it sets up Wine: $(cat "$work/launcher.log")"
[ -f "$user_prefix/drive_c/windows/Fonts/wingding.ttf" ] || fail "the user's prefix lacks Wine's fonts"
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

# A folder of one's own: its tel.txt (named as on Windows) and its help text.
mine="$work/my directory"
mkdir -p "$mine"
cp1251 "$mine/TEL.TXT" <<'EOF'
11-22-33 К ЛЕСНАЯ 5-12 КВАРНИСОВ А.Б.
11-22-34 О БИБЛИОТЕКА ЛЕСНАЯ 7
11-22-35 К ПОЛЕВАЯ 2-1 КВАРНИСОВА В.Г.
EOF
cp1251 "$mine/help.txt" <<<'Моя справка'
# As if the prefix came from an older package that registered Wine's
# Cyrillic Courier: the next start brings the fonts up to date, without
# making the prefix anew.
WINEPREFIX=$user_prefix wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
  /v 'Courier Cyrillic' /d courer.fon /f >/dev/null 2>&1
WINEPREFIX=$user_prefix wineserver -w
echo old >"$user_prefix/.kvarnis-ready"
touch "$user_prefix/kept"
start_window "$kvarnis" "$mine"
phone_search 11-22-3 "$(phone_hits "$mine/TEL.TXT" 11-22-3)"
close_window
mv "$work/start.log" "$work/launcher.log"
grep -q 'setting up Wine' "$work/launcher.log" && fail "the second start set up Wine again"
[ -f "$user_prefix/kept" ] || fail "the font update made the prefix anew"
grep -q 'updating the fonts' "$work/launcher.log" || fail "the start after an older package did not update the fonts"
fonts_as_packaged
files=$HOME/.local/share/kvarnis/files
[ "$(readlink -f "$files/help.txt")" = "$(readlink -f "$mine/help.txt")" ] ||
  fail "the program's help.txt is not the folder's"
[ "$(readlink -f "$files/code.txt")" = "$(readlink -f "$root/usr/share/kvarnis/code.txt")" ] ||
  fail "the program's code.txt is not the bundled one"
echo "deb_test: the package passes lintian and desktop-file-validate, its launcher sets up Wine once and runs the program on the bundled directory and on a folder of one's own"
