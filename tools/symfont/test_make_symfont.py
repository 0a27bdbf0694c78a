#!/usr/bin/python3
"""The committed Kvarnis Symbols font is what the generator makes, byte for
byte, every time."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import make_symfont  # noqa: E402

COMMITTED = os.path.join(HERE, "..", "..", "resources", "symfont", "KvarnisSymbols.ttf")


class Generator(unittest.TestCase):
    def test_two_runs_give_the_committed_bytes(self):
        with open(COMMITTED, "rb") as f:
            committed = f.read()
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "again.ttf")
            self.assertEqual(make_symfont.main(["make_symfont.py", out]), 0)
            with open(out, "rb") as f:
                again = f.read()
        self.assertEqual(make_symfont.build_font(), again, "a second run differs from the first")
        self.assertEqual(again, committed,
                         "resources/symfont/KvarnisSymbols.ttf is not the generator's output: run "
                         "tools/symfont/make_symfont.py and commit the result")

    def test_every_picture_stays_inside_the_cell_and_off_the_box(self):
        glyphs, cmap = make_symfont.build_glyphs()
        self.assertEqual(sorted(chr(c) for c in cmap if c != 0x20), sorted("$()J2=!"))
        for name, g in glyphs[2:]:
            xmin, ymin, xmax, ymax = g.bbox
            with self.subTest(name):
                self.assertGreaterEqual(ymin, -make_symfont.DESCENT)
                self.assertLessEqual(ymax, make_symfont.ASCENT)
                self.assertGreaterEqual(xmin, 0)
                self.assertLessEqual(xmax, make_symfont.ADVANCE)
                # Big enough to read at 16 pixels: at least 12 of them across
                # its longer side.
                self.assertGreaterEqual(max(xmax - xmin, ymax - ymin), make_symfont.UPM * 12 // 16)


if __name__ == "__main__":
    unittest.main()
