#!/usr/bin/env bash
# The window's chrome as a user sees it: the wallpaper with its strips and
# the screen area in the pane's colour, a command button's face (gradient
# rows, raised edge), its symbol turning yellow under the pointer and black
# after it, the sunken edge while pressed, the tool tips of the command
# buttons and none on Back; then the close button ends the program at once.
# Usage: chrome.sh path/to/kvarnis.exe path/to/wintext.exe
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init chrome "$1"
wintext=$(realpath "$2")
cp "$src/data/tel.txt" "$src/data/help.txt" "$src/data/code.txt" "$src/data/FIDO.txt" "$work/" || fail "data"

# The wallpaper's own pixels, to compare the screen with.
convert "$src/resources/art/wallpaper.bmp" -depth 8 "rgb:$work/wallpaper.rgb" || fail "wallpaper.bmp"
picture() { od -An -tu1 -j $(( ($2 * 643 + $1) * 3 )) -N3 "$work/wallpaper.rgb" | awk '{print $1, $2, $3}'; }

e2e_start
point 200 330  # on the wallpaper, away from every button
shot start

# ---- The wallpaper: tiles from the top left, the screen area merges with
# the pane ----
green="127 143 111"
for p in "63 39" "63 302" "611 302" "300 301" "63 150" "300 150" "500 250"; do
  set -- $p
  expect_pixel "$1" "$2" "$green" "the screen area and the empty pane"
done
# Window point, then the picture point it shows: inside the picture, and in
# the right strip (columns 643-651 repeat the picture's left edge) and the
# bottom strip (rows 402-412 repeat its top edge).
for p in "30 330 30 330" "600 20 600 20" "230 337 230 337" "645 10 2 10" "651 200 8 200" \
         "10 405 10 3" "300 412 300 10" "648 408 5 6"; do
  set -- $p
  expect_pixel "$1" "$2" "$(picture "$3" "$4")" "the wallpaper at $1,$2 (picture $3,$4)"
done

# ---- A command button's face: FindBtn at 12,32, 25 x 25, before any hover ----
x0=12 y0=32
face_row() { pixel $((x0 + $1)) $((y0 + $2)); }
# Column 3 lies left of the symbol: rows 1 to 22 are the gradient from the
# highlight colour (white) to black in 25 steps, 255 - round(10.2 y).
levels=(255 245 235 224 214 204 194 184 173 163 153 143 133 122 112 102 92 82 71 61 51 41 31)
for y in $(seq 1 22); do
  v=${levels[$y]}
  [ "$(face_row 3 "$y")" = "$v $v $v" ] || fail "FindBtn row $y is $(face_row 3 "$y"), expected grey $v"
done
# The raised edge: highlight along the top row and the left column, the dark
# shadow along the bottom row and the right column, the lighter shadow just
# inside them.
light=$(face_row 0 0)
dark=$(face_row 24 24)
inner=$(face_row 23 23)
[ "$light" = "255 255 255" ] || fail "the raised edge's top left is $light, not the highlight colour"
[ "$dark" != "$light" ] && [ "$inner" != "$dark" ] && [ "$inner" != "$light" ] || fail "raised edge colours $light / $inner / $dark"
for i in 0 5 12 18 23; do
  [ "$(face_row "$i" 0)" = "$light" ] && [ "$(face_row 0 "$i")" = "$light" ] || fail "top or left edge at $i"
  [ "$(face_row "$i" 24)" = "$dark" ] && [ "$(face_row 24 "$i")" = "$dark" ] || fail "bottom or right edge at $i"
done
[ "$(face_row 12 23)" = "$inner" ] && [ "$(face_row 23 12)" = "$inner" ] || fail "the inner shadow of the raised edge"

# count_colour X Y "R G B": pixels of exactly that colour inside the face of
# the 25 x 25 button at X,Y (within its edge).
count_colour() {
  local n=0 xx yy
  for yy in $(seq 2 21); do
    for xx in $(seq 2 21); do
      [ "$(pixel $(($1 + xx)) $(($2 + yy)))" = "$3" ] && n=$((n + 1))
    done
  done
  echo "$n"
}
black="0 0 0" yellow="255 255 0"
# The symbol in the window-text colour (black in this scheme); no gradient
# row inside the edge is black.
[ "$(count_colour 12 32 "$black")" -gt 5 ] || fail "FindBtn shows no symbol in the window-text colour"

# ---- Hover: yellow under the pointer, black once it left ----
point 24 44
shot hover_find
[ "$(count_colour 12 32 "$yellow")" -gt 5 ] || fail "FindBtn's symbol is not yellow under the pointer"
[ "$(count_colour 12 32 "$black")" -eq 0 ] || fail "FindBtn still shows black under the pointer"
point 24 76  # straight onto CallBtn
shot hover_call
[ "$(count_colour 12 32 "$yellow")" -eq 0 ] || fail "FindBtn stayed yellow after the pointer left"
[ "$(count_colour 12 32 "$black")" -gt 5 ] || fail "FindBtn's symbol is not black after the pointer left"
[ "$(count_colour 12 64 "$yellow")" -gt 5 ] || fail "CallBtn's symbol is not yellow under the pointer"
point 200 330
shot hover_none
[ "$(count_colour 12 64 "$black")" -gt 5 ] || fail "CallBtn's symbol is not black after the pointer left"
[ "$(count_colour 12 64 "$yellow")" -eq 0 ] || fail "CallBtn stayed yellow"

# ---- Tool tips: a command button's hint shows, Back and Next have none ----
# tooltip: the text of the tool tip on screen, empty when none shows.
tooltip() { WINEDLLOVERRIDES=mscoree,mshtml= wine "$wintext" --tooltip 2>/dev/null | tr -d '\r'; }
for p in "24 140 Зоны FIDO" "632 76 Свернуть" "24 236 Печать..."; do
  set -- $p
  point "$1" "$2"
  want=${p#* * }
  tip=
  for _ in $(seq 15); do
    tip=$(tooltip)
    [ -n "$tip" ] && break
    sleep 0.2
  done
  [ "$tip" = "$want" ] || fail "pointing at $1,$2 shows the tool tip '$tip', expected '$want'"
done
for p in "278 337" "374 337"; do
  point 200 330
  sleep 0.5
  point $p
  sleep 2
  tip=$(tooltip)
  [ -z "$tip" ] || fail "pointing at Back or Next ($p) shows the tool tip '$tip'"
done
point 200 330

# ---- Pressed: the edge is sunken while the button is held ----
x0=12 y0=160  # HelpBtn
point 24 172
xdotool mousedown 1
shot pressed
[ "$(face_row 12 0)" = "$dark" ] && [ "$(face_row 0 12)" = "$dark" ] || fail "pressed: top or left is $(face_row 12 0), not the dark shadow"
[ "$(face_row 12 24)" = "$light" ] && [ "$(face_row 24 12)" = "$light" ] || fail "pressed: bottom or right is $(face_row 12 24), not the highlight"
[ "$(face_row 12 1)" = "$inner" ] || fail "pressed: the second row is $(face_row 12 1), not the inner shadow"
[ "$(count_colour 12 160 "$yellow")" -gt 5 ] || fail "a pressed button under the pointer is not yellow"
xdotool mouseup 1
sleep 0.5
shot released
[ "$(face_row 12 0)" = "$light" ] && [ "$(face_row 12 24)" = "$dark" ] || fail "released: the edge is not raised again"

# ---- Close: the program ends at once, asking nothing ----
click_at 632 44
expect_exit "kvarnis.exe did not end on the close button"
echo "e2e_chrome: wallpaper, button faces, hover, press and close as expected"
