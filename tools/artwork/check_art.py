#!/usr/bin/python3
"""Checks the committed pictures and reference texts against the rules the
window relies on, reading the files with a reader of its own, and checks
that the generator reproduces them byte for byte.

    check_art.py [ROOT]     (ROOT: the source tree, default: this one)
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ART = "resources/art"

SCREEN = (63, 39, 549, 264)
SCREEN_RGB = (127, 143, 111)
BUTTON_BG = (31, 31, 31)
YELLOW = (255, 255, 0)
WHITE = (255, 255, 255)
WINDOW = (652, 413)
# Label boxes (left, top, width, height) in window coordinates; their
# background is black, so the wallpaper around them must be too.
LABELS = [(16, 368, 26, 17), (136, 368, 31, 17), (360, 368, 26, 17),
          (88, 392, 71, 17)]
STATES = ("up", "down", "over", "disabled")


def read(rel):
    with open(os.path.join(ROOT, rel), "rb") as f:
        return f.read()


class Bitmap:
    """A BMP file parsed by the book: headers, palette, rows top-down."""

    def __init__(self, data):
        if data[:2] != b"BM":
            raise ValueError("no BM signature")
        (self.file_size, _, _, self.offset) = struct.unpack_from("<IHHI", data, 2)
        (self.header_size, self.width, self.height, self.planes, self.bits,
         self.compression, _, _, _, self.colours_used, _) = struct.unpack_from(
             "<IiiHHIIiiII", data, 14)
        self.data = data
        self.palette = []
        if self.bits <= 8:
            n = self.colours_used or (1 << self.bits)
            base = 14 + self.header_size
            for i in range(n):
                b, g, r, _ = data[base + 4 * i: base + 4 * i + 4]
                self.palette.append((r, g, b))
        h = abs(self.height)
        stride = ((self.width * self.bits + 31) // 32) * 4
        self.stride = stride
        self.rows = []
        for y in range(h):
            stored = h - 1 - y if self.height > 0 else y
            start = self.offset + stored * stride
            line = data[start:start + stride]
            if len(line) != stride:
                raise ValueError("pixel data cut short")
            if self.bits == 24:
                row = [(line[3 * x + 2], line[3 * x + 1], line[3 * x])
                       for x in range(self.width)]
            elif self.bits == 8:
                row = [self.palette[line[x]] for x in range(self.width)]
            else:
                raise ValueError("unexpected depth %d" % self.bits)
            self.rows.append(row)

    def at(self, x, y):
        return self.rows[y][x]


def load(rel):
    return Bitmap(read(rel))


class WallpaperTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = read(ART + "/wallpaper.bmp")
        cls.bmp = Bitmap(cls.data)

    def test_format_is_8_bit_bottom_up_with_a_full_palette(self):
        b = self.bmp
        self.assertEqual((b.width, b.height), (643, 402))  # positive: bottom-up
        self.assertEqual((b.header_size, b.planes, b.bits, b.compression),
                         (40, 1, 8, 0))
        self.assertIn(b.colours_used, (0, 256))
        self.assertEqual(len(b.palette), 256)
        self.assertEqual(b.offset, 14 + 40 + 256 * 4)
        self.assertEqual(b.file_size, len(self.data))
        self.assertEqual(len(self.data), b.offset + b.stride * 402)

    def test_screen_area_is_exactly_the_pane_colour_and_no_larger(self):
        x0, y0, w, h = SCREEN
        wrong = [(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)
                 if self.bmp.at(x, y) != SCREEN_RGB]
        self.assertEqual(wrong, [], "screen area pixels of another colour")
        ring = ([(x, y0 - 1) for x in range(x0 - 1, x0 + w + 1)]
                + [(x, y0 + h) for x in range(x0 - 1, x0 + w + 1)]
                + [(x0 - 1, y) for y in range(y0, y0 + h)]
                + [(x0 + w, y) for y in range(y0, y0 + h)])
        self.assertFalse([p for p in ring if self.bmp.at(*p) == SCREEN_RGB],
                         "the screen colour spills over the rectangle")

    def window_pixel(self, x, y):
        """What the tiled wallpaper shows at (x, y) of the window."""
        return self.bmp.at(x % self.bmp.width, y % abs(self.bmp.height))

    def test_labels_sit_on_black_also_where_the_picture_repeats(self):
        for lx, ly, lw, lh in LABELS:
            with self.subTest(label=(lx, ly)):
                box = [(x, y) for y in range(ly - 2, min(ly + lh + 2, WINDOW[1]))
                       for x in range(lx - 2, lx + lw + 2)]
                self.assertEqual(
                    [p for p in box if self.window_pixel(*p) != (0, 0, 0)], [])

    def test_repeated_edges_are_plain(self):
        # The strips that come back at the window's right (9 columns) and
        # bottom (11 rows) must show no cut-off detail.
        left = {self.bmp.at(x, y) for y in range(402) for x in range(9)}
        top = {self.bmp.at(x, y) for y in range(11) for x in range(643)}
        self.assertEqual(len(left), 1, left)
        self.assertEqual(top, left)

    def test_frame_is_designed_not_a_flat_fill(self):
        x0, y0, w, h = SCREEN
        frame = {c for y, row in enumerate(self.bmp.rows)
                 for x, c in enumerate(row)
                 if not (x0 <= x < x0 + w and y0 <= y < y0 + h)}
        self.assertGreater(len(frame), 20)


class ButtonPicturesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pics = {(side, state): load("%s/%s_%s.bmp" % (ART, side, state))
                    for side in ("back", "next") for state in STATES}

    def test_format_is_31_by_23_at_24_bits(self):
        for key, b in self.pics.items():
            with self.subTest(picture=key):
                self.assertEqual((b.width, b.height), (31, 23))
                self.assertEqual((b.header_size, b.planes, b.bits, b.compression),
                                 (40, 1, 24, 0))
                self.assertEqual(b.offset, 54)
                self.assertEqual(b.file_size, len(b.data))
                self.assertEqual(len(b.data), 54 + 96 * 23)
                # Row padding bytes are zero.
                for y in range(23):
                    end = 54 + y * 96
                    self.assertEqual(b.data[end + 93:end + 96], b"\0\0\0")

    def test_no_white_and_a_dark_ground_all_round(self):
        for key, b in self.pics.items():
            with self.subTest(picture=key):
                pixels = [c for row in b.rows for c in row]
                self.assertNotIn(WHITE, pixels)
                border = b.rows[0] + b.rows[-1] + [r[0] for r in b.rows] + [
                    r[-1] for r in b.rows]
                self.assertEqual(set(border), {BUTTON_BG})

    def test_disabled_is_the_up_picture(self):
        for side in ("back", "next"):
            self.assertEqual(self.pics[side, "disabled"].rows,
                             self.pics[side, "up"].rows, side)

    def symbol(self, side):
        up, over = self.pics[side, "up"], self.pics[side, "over"]
        return {(x, y) for y in range(23) for x in range(31)
                if up.at(x, y) != over.at(x, y)}

    def test_mouse_over_fills_exactly_a_grey_symbol_yellow(self):
        for side in ("back", "next"):
            with self.subTest(side=side):
                cells = self.symbol(side)
                self.assertTrue(cells)
                up, over = self.pics[side, "up"], self.pics[side, "over"]
                self.assertEqual({over.at(*p) for p in cells}, {YELLOW})
                greys = {up.at(*p) for p in cells}
                self.assertEqual(len(greys), 1, "symbol in one grey")
                (r, g, b), = greys
                self.assertTrue(r == g == b and (r, g, b) != BUTTON_BG)

    def runs(self, cells):
        """The symbol's column groups, left to right, each as the list of
        its column heights."""
        columns = sorted({x for x, _ in cells})
        groups, last = [], None
        for x in columns:
            height = sum(1 for cx, _ in cells if cx == x)
            if last is None or x != last + 1:
                groups.append([])
            groups[-1].append(height)
            last = x
        return groups

    def test_symbol_is_stroke_and_triangle_in_the_right_order(self):
        back = self.runs(self.symbol("back"))
        nxt = self.runs(self.symbol("next"))
        self.assertEqual(len(back), 2, back)
        self.assertEqual(len(nxt), 2, nxt)
        stroke, triangle = back
        # Back: the stroke first, then a triangle growing to the right, so
        # its tip points left.
        self.assertEqual(len(set(stroke)), 1)
        self.assertEqual(triangle, sorted(set(triangle)))
        self.assertGreater(len(triangle), 2)
        # Next: a triangle shrinking to the right (tip right), then the stroke.
        triangle, stroke = nxt
        self.assertEqual(len(set(stroke)), 1)
        self.assertEqual(triangle, sorted(set(triangle), reverse=True))
        self.assertGreater(len(triangle), 2)

    def test_bar_is_rounded_at_its_outer_end_only(self):
        for side, outer in (("back", "left"), ("next", "right")):
            with self.subTest(side=side):
                up = self.pics[side, "up"]
                bar = [(x, y) for y in range(23) for x in range(31)
                       if up.at(x, y) != BUTTON_BG]
                xs = [x for x, _ in bar]
                ys = [y for _, y in bar]
                x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
                left_corners = [up.at(x0, y0), up.at(x0, y1)]
                right_corners = [up.at(x1, y0), up.at(x1, y1)]
                rounded, square = ((left_corners, right_corners)
                                   if outer == "left"
                                   else (right_corners, left_corners))
                self.assertEqual(rounded, [BUTTON_BG, BUTTON_BG])
                self.assertNotIn(BUTTON_BG, square)

    def test_pressed_look_changes_only_the_bar_shading(self):
        for side in ("back", "next"):
            with self.subTest(side=side):
                up, down = self.pics[side, "up"], self.pics[side, "down"]
                changed = {(x, y) for y in range(23) for x in range(31)
                           if up.at(x, y) != down.at(x, y)}
                self.assertGreater(len(changed), 50)
                self.assertFalse(changed & self.symbol(side))
                self.assertFalse({p for p in changed
                                  if up.at(*p) == BUTTON_BG})


class IconTest(unittest.TestCase):
    def test_one_32x32_image_in_16_colours_with_a_mask(self):
        data = read(ART + "/kvarnis.ico")
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 1))
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6)
        self.assertEqual((w, h, colours, planes, bits), (32, 32, 16, 1, 4))
        self.assertEqual(offset + size, len(data))
        hsize, bw, bh, bplanes, bbits, comp = struct.unpack_from(
            "<IiiHHI", data, offset)
        self.assertEqual((hsize, bw, bh, bplanes, bbits, comp),
                         (40, 32, 64, 1, 4, 0))
        xor_at = offset + 40 + 16 * 4
        and_at = xor_at + 32 * 16
        self.assertEqual(and_at + 32 * 4, len(data))
        opaque, indices = 0, set()
        for row in range(32):
            for x in range(32):
                byte = data[xor_at + row * 16 + x // 2]
                index = byte >> 4 if x % 2 == 0 else byte & 15
                masked = data[and_at + row * 4 + x // 8] & (0x80 >> (x % 8))
                if masked:
                    # Transparent pixels must draw nothing: colour 0.
                    self.assertEqual(index, 0, (x, row))
                else:
                    opaque += 1
                    indices.add(index)
        self.assertTrue(200 < opaque < 1000, opaque)
        self.assertGreaterEqual(len(indices), 4)


def lines_of(data):
    """Split on CR LF and fail on any other line break."""
    text = data.decode("cp1251")
    parts = text.split("\r\n")
    for i, line in enumerate(parts, 1):
        if "\r" in line or "\n" in line:
            raise AssertionError("line %d has a bare CR or LF" % i)
    return parts


class ReferenceTextsTest(unittest.TestCase):
    NAMES = ("help.txt", "code.txt", "FIDO.txt")

    def test_windows_1251_with_crlf_fitting_the_pane(self):
        for name in self.NAMES:
            with self.subTest(name=name):
                data = read("data/" + name)
                self.assertTrue(data.endswith(b"\r\n"))
                lines = lines_of(data)
                self.assertGreater(len(lines), 20)
                for i, line in enumerate(lines, 1):
                    self.assertLessEqual(len(line), 75, (i, line))
                    self.assertNotIn("\t", line)
                    self.assertNotIn("\x1a", line)
                # Russian text, not Latin-1 or UTF-8 bytes read the wrong way.
                self.assertRegex(data.decode("cp1251"), "[А-Яа-я]{5}")
                self.assertNotIn(b"\xd0\xa0", data)

    def test_texts_match_iconv_of_their_sources(self):
        for name in self.NAMES:
            with self.subTest(name=name):
                with open(os.path.join(HERE, "texts", name), "rb") as f:
                    source = f.read().replace(b"\n", b"\r\n")
                converted = subprocess.run(
                    ["iconv", "-f", "UTF-8", "-t", "CP1251"], input=source,
                    stdout=subprocess.PIPE, check=True).stdout
                self.assertEqual(read("data/" + name), converted)

    def test_help_names_every_field_and_button(self):
        text = read("data/help.txt").decode("cp1251")
        for term in ("Тел.", "ФИО", "Адр.", "Организация", "Enter", "Найти",
                     "Звонить", "Коды городов", "Зоны FIDO", "Помощь",
                     "Сохранить как...", "Печать...", "десять", "\"_\"",
                     "\"X\""):
            self.assertIn(term, text)

    def test_code_table_columns_line_up(self):
        lines = lines_of(read("data/code.txt"))
        rows = [l for l in lines if l.startswith("  Москва")]
        self.assertEqual(len(rows), 1)
        header = next(l for l in lines if l.strip().startswith("Город"))
        # Each code starts in the column of its heading "Код", in both
        # halves of the table.
        columns = [i for i in range(len(header)) if header.startswith("Код", i)]
        self.assertEqual(len(columns), 2)
        table = lines[lines.index(header) + 2:]
        table = table[:table.index("")]
        self.assertGreater(len(table), 20)
        for line in table:
            for col in columns:
                if len(line) > col:
                    self.assertRegex(line[col:col + 3], r"^\d", line)
                    self.assertEqual(line[col - 1], " ", line)
        self.assertIn("495", rows[0])


class ReproducibleTest(unittest.TestCase):
    FILES = (["%s/%s_%s.bmp" % (ART, side, state) for side in ("back", "next")
              for state in STATES]
             + [ART + "/wallpaper.bmp", ART + "/kvarnis.ico",
                "data/help.txt", "data/code.txt", "data/FIDO.txt"])

    def test_generator_gives_the_committed_bytes(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(HERE, "make_art.py"),
                            out], check=True)
            made = sorted(os.path.relpath(os.path.join(d, f), out)
                          for d, _, files in os.walk(out) for f in files)
            self.assertEqual(made, sorted(self.FILES))
            for rel in self.FILES:
                with self.subTest(file=rel):
                    with open(os.path.join(out, rel), "rb") as f:
                        self.assertEqual(f.read(), read(rel),
                                         rel + " differs from a fresh run")


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ROOT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
