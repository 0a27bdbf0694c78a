#!/usr/bin/python3
"""Writes "Kvarnis Symbols", the program's own symbol font.

The seven command buttons carry the characters $ ( ) J 2 = ! in a symbol
font; this font draws the pictures the buttons need at those codes, so that a
system without a suitable "Wingdings" still shows them. The outlines are built
here from a few shapes; fontTools writes the TrueType file. The output depends
on nothing but this file and fontTools (fixed dates, fixed order), so a second
run gives the same bytes.

    make_symfont.py [OUTPUT]   (default: resources/symfont/KvarnisSymbols.ttf)
"""

import io
import math
import os
import sys

try:
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPointPen
    from fontTools.ttLib import newTable
    from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
    from fontTools.ttLib.tables.O_S_2f_2 import Panose
except ImportError:  # a python3 of one's own earlier on PATH, say
    raise SystemExit("fontTools is missing: tools/setup installs python3-fonttools for /usr/bin/python3")

UPM = 2048
ASCENT = 1700   # winAscent = typo ascender; ascent + descent = UPM, so the
DESCENT = 348   # character height asked for is the whole cell
ADVANCE = 2048
FAMILY = "Kvarnis Symbols"
VERSION = "Version 1.000"
# 2024-01-01 00:00:00 in seconds since 1904-01-01: fixed, never "now".
FIXED_DATE = 3786912000

# The pictures are drawn on a 100 x 100 design square that maps onto the
# glyph cell: 18 font units per design unit, centred in the cell.
SCALE = 18
X0 = (ADVANCE - 100 * SCALE) // 2
Y0 = (ASCENT - DESCENT) // 2 - 50 * SCALE


# ---------------------------------------------------------------- geometry
# A contour is a list of (x, y, on_curve) in design units; ink is on the
# right of the direction of travel (clockwise outer contours, as TrueType
# wants), holes run the other way.

def _signed_area(contour):
    a = 0.0
    n = len(contour)
    for i in range(n):
        x1, y1, _ = contour[i]
        x2, y2, _ = contour[(i + 1) % n]
        a += x1 * y2 - x2 * y1
    return a / 2.0


def ink(contour):
    """The contour running clockwise: it adds ink."""
    return contour if _signed_area(contour) < 0 else list(reversed(contour))


def hole(contour):
    """The contour running counter-clockwise: it cuts ink inside ink."""
    return contour if _signed_area(contour) > 0 else list(reversed(contour))


def polygon(*points):
    return [(x, y, True) for x, y in points]


def rect(x1, y1, x2, y2):
    return polygon((x1, y1), (x1, y2), (x2, y2), (x2, y1))


def ellipse(cx, cy, rx, ry):
    """An ellipse from eight quadratic arcs."""
    return [(cx + (x - cx) * rx, cy + (y - cy) * ry, on)
            for x, y, on in _arc_points(cx, cy, 1.0, 0, 360)[:-1]]


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def _arc_points(cx, cy, r, a1, a2):
    """On/off points of a circular arc from angle a1 to a2 (degrees),
    both ends on the curve."""
    n = max(1, int(math.ceil(abs(a2 - a1) / 45.0)))
    step = (a2 - a1) / n
    k = 1.0 / math.cos(math.radians(step) / 2)
    pts = []
    for i in range(n):
        t0 = math.radians(a1 + i * step)
        tm = math.radians(a1 + (i + 0.5) * step)
        pts.append((cx + r * math.cos(t0), cy + r * math.sin(t0), True))
        pts.append((cx + r * k * math.cos(tm), cy + r * k * math.sin(tm), False))
    t = math.radians(a2)
    pts.append((cx + r * math.cos(t), cy + r * math.sin(t), True))
    return pts


def band(cx, cy, r_in, r_out, a1, a2, round_ends=True):
    """A thick arc between radii r_in and r_out from angle a1 to a2, with
    round ends."""
    mid = (r_in + r_out) / 2.0
    half = (r_out - r_in) / 2.0
    outer = _arc_points(cx, cy, r_out, a1, a2)
    inner = list(reversed(_arc_points(cx, cy, r_in, a1, a2)))
    if not round_ends:
        return outer + inner
    # Half circles at the ends, bulging past each end of the arc.
    end2 = _arc_points(cx + mid * math.cos(math.radians(a2)), cy + mid * math.sin(math.radians(a2)),
                       half, a2, a2 + 180)
    end1 = _arc_points(cx + mid * math.cos(math.radians(a1)), cy + mid * math.sin(math.radians(a1)),
                       half, a1 + 180, a1 + 360)
    return outer[:-1] + end2[:-1] + inner[:-1] + end1[:-1]


def round_rect(x1, y1, x2, y2, r):
    """A rectangle with quarter-circle corners of radius r."""
    pts = []
    pts += _arc_points(x2 - r, y2 - r, r, 0, 90)[:-1]
    pts += _arc_points(x1 + r, y2 - r, r, 90, 180)[:-1]
    pts += _arc_points(x1 + r, y1 + r, r, 180, 270)[:-1]
    pts += _arc_points(x2 - r, y1 + r, r, 270, 360)[:-1]
    return pts


def transform(contour, angle=0.0, dx=0.0, dy=0.0, ox=0.0, oy=0.0):
    """Rotates by angle degrees about (ox, oy), then moves by (dx, dy)."""
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    out = []
    for x, y, on in contour:
        x, y = x - ox, y - oy
        out.append((ox + x * c - y * s + dx, oy + x * s + y * c + dy, on))
    return out


# ---------------------------------------------------------------- pictures

def spectacles():
    """$: a pair of spectacles, two round lenses, a bridge, two temples."""
    c = []
    for cx in (25, 75):
        c.append(ink(ellipse(cx, 38, 24, 23)))
        c.append(hole(ellipse(cx, 38, 15, 14)))
    c.append(ink(band(50, 42, 6, 14, 15, 165, round_ends=False)))    # bridge
    # The temples lean outwards, as they do on a face.
    c.append(ink(polygon((1, 38), (9, 50), (2, 90), (-5, 88))))
    c.append(ink(polygon((99, 38), (105, 88), (98, 90), (91, 50))))
    return c


def handset(cx, cy, w, angle):
    """A telephone handset seen from the front: a bar with an earpiece and a
    mouthpiece hanging from its ends, w design units wide."""
    s = w / 100.0
    parts = [
        round_rect(0, 16, 100, 34, 9),     # the grip
        round_rect(0, 0, 30, 30, 8),       # the two ends
        round_rect(70, 0, 100, 30, 8),
    ]
    out = []
    for p in parts:
        p = [((x - 50) * s + cx, (y - 17) * s + cy, on) for x, y, on in p]
        out.append(ink(transform(p, angle, ox=cx, oy=cy)))
    return out


def phone():
    """(: a push-button desk telephone, the handset on a body with a 3 x 3
    keypad."""
    c = handset(50, 82, 96, 0)
    c.append(ink(polygon((4, 0), (96, 0), (82, 60), (18, 60))))
    for x in (31, 50, 69):
        for y in (11, 27, 43):
            c.append(hole(rect(x - 5, y - 5, x + 5, y + 5)))
    return c


def phone_location():
    """): the telephone location sign, a curved handset inside a ring."""
    c = [ink(circle(50, 50, 50)), hole(circle(50, 50, 42))]
    cx = cy = 70  # the handle bends round this point, cups facing it
    c.append(ink(band(cx, cy, 29, 39, 180, 270, round_ends=False)))
    for angle, toward in ((180, 1), (270, -1)):
        # A cup: radial from the handle inwards, reaching a little past the
        # end of the handle and along it.
        cup = round_rect(19, -14 if toward > 0 else -2, 41, 2 if toward > 0 else 14, 5)
        c.append(ink(transform(cup, angle, dx=cx, dy=cy)))
    return c


def smiley():
    """J: a smiling face."""
    c = [ink(circle(50, 50, 50)), hole(circle(50, 50, 41))]
    c.append(ink(ellipse(34, 62, 7, 10)))
    c.append(ink(ellipse(66, 62, 7, 10)))
    c.append(ink(band(50, 48, 22, 31, 205, 335)))
    return c


def page():
    """2: a page with its top right corner folded, lines of writing on it."""
    s = 8
    c = [ink(polygon((14, 0), (14, 100), (62, 100), (86, 76), (86, 0)))]
    c.append(hole(polygon((14 + s, s), (14 + s, 100 - s), (62 - 3, 100 - s),
                          (62 - 3, 76 - 3), (86 - s, 76 - 3), (86 - s, s))))
    for y in (58, 42, 26):
        c.append(ink(rect(30, y, 70, y + 7)))
    c.append(ink(rect(30, 10 + s, 56, 10 + s + 7)))
    return c


def floppy():
    """=: a floppy disk, the shutter at the top, the label at the bottom."""
    c = [ink(polygon((4, 4), (4, 96), (84, 96), (96, 84), (96, 4)))]
    c.append(hole(rect(24, 62, 74, 88)))       # the shutter's opening
    c.append(ink(rect(54, 67, 66, 84)))        # the slot seen through it
    c.append(hole(rect(16, 14, 84, 52)))       # the label
    for y in (38, 26):
        c.append(ink(rect(24, y, 76, y + 5)))
    return c


def pencil():
    """!: a pencil pointing down to the left."""
    w = 12  # half width
    parts = [
        polygon((0, 0), (30, -w), (30, w)),                    # the sharpened wood
        rect(34, -w, 104, w),                                   # the body
        round_rect(108, -w, 134, w, 6),                         # the eraser
    ]
    c = []
    for p in parts:
        c.append(ink(transform(p, 45, dx=2, dy=2)))
    # A groove along the body.
    c.append(hole(transform(rect(38, -3, 100, 3), 45, dx=2, dy=2)))
    return c


# code -> (glyph name, picture)
PICTURES = [
    (0x21, "pencil", pencil),
    (0x24, "spectacles", spectacles),
    (0x28, "telephone", phone),
    (0x29, "phonelocation", phone_location),
    (0x32, "page", page),
    (0x3D, "floppy", floppy),
    (0x4A, "smiley", smiley),
]


def notdef():
    """The box shown for a character the font lacks."""
    return [ink(rect(15, 0, 85, 100)), hole(rect(23, 8, 77, 92))]


# ---------------------------------------------------------------- glyphs

class Glyph:
    def __init__(self, contours):
        # Design units to font units, rounded once.
        self.contours = [[(int(round(X0 + x * SCALE)), int(round(Y0 + y * SCALE)), on)
                          for x, y, on in c] for c in contours]
        self.bbox = self._bbox()

    def _bbox(self):
        """The bounding box of the outline itself (curve extremes, not the
        off-curve points)."""
        xs, ys = [], []
        for c in self.contours:
            n = len(c)
            for i, (x, y, on) in enumerate(c):
                if on:
                    xs.append(x)
                    ys.append(y)
                    continue
                px, py, pon = c[i - 1]
                nx, ny, non = c[(i + 1) % n]
                if not pon:
                    px, py = (px + x) / 2, (py + y) / 2
                if not non:
                    nx, ny = (nx + x) / 2, (ny + y) / 2
                for k in range(17):
                    t = k / 16.0
                    xs.append((1 - t) ** 2 * px + 2 * t * (1 - t) * x + t * t * nx)
                    ys.append((1 - t) ** 2 * py + 2 * t * (1 - t) * y + t * t * ny)
        if not xs:
            return (0, 0, 0, 0)
        return (int(math.floor(min(xs))), int(math.floor(min(ys))),
                int(math.ceil(max(xs))), int(math.ceil(max(ys))))

    def tt_glyph(self):
        pen = TTGlyphPointPen(None)
        for c in self.contours:
            pen.beginPath()
            for i, (x, y, on) in enumerate(c):
                # An on-curve point ends a straight line or a curve,
                # according to the point before it.
                kind = ("line" if c[i - 1][2] else "qcurve") if on else None
                pen.addPoint((x, y), segmentType=kind)
            pen.endPath()
        return pen.glyph()


def build_glyphs():
    glyphs = [(".notdef", Glyph(notdef())), ("space", Glyph([]))]
    cmap = {0x20: 1}
    for code, name, draw in PICTURES:
        cmap[code] = len(glyphs)
        glyphs.append((name, Glyph(draw())))
    return glyphs, cmap


# ---------------------------------------------------------------- tables

def _cmap(cmap, names):
    # Windows looks a symbol font's characters up at U+F000 + the byte; the
    # plain byte values are mapped as well for readers that use them as-is.
    # No Unicode subtable: that would make it a text font.
    symbol = CmapSubtable.newSubtable(4)
    symbol.platformID, symbol.platEncID, symbol.language = 3, 0, 0
    symbol.cmap = {}
    for code, glyph in cmap.items():
        symbol.cmap[code] = symbol.cmap[0xF000 + code] = names[glyph]
    # The old Macintosh table, one byte per code, for completeness.
    mac = CmapSubtable.newSubtable(0)
    mac.platformID, mac.platEncID, mac.language = 1, 0, 0
    mac.cmap = {code: names[glyph] for code, glyph in cmap.items()}
    table = newTable("cmap")
    table.tableVersion = 0
    table.tables = [mac, symbol]
    return table


def _name():
    names = {
        0: "Drawn for Kvarnis; free to use with the program.",
        1: FAMILY,
        2: "Regular",
        3: FAMILY + " Regular " + VERSION,
        4: FAMILY,
        5: VERSION,
        6: "KvarnisSymbols",
    }
    table = newTable("name")
    table.names = []
    # Macintosh Roman, and the Windows symbol encoding (UTF-16) that the
    # stand-in's family is looked up under.
    for nid, text in sorted(names.items()):
        table.setName(text, nid, 1, 0, 0)
        table.setName(text, nid, 3, 0, 0x409)
    return table


def _panose():
    """The classification of a picture font: family kind 5, the rest any."""
    p = Panose()
    for field in ("bFamilyType", "bSerifStyle", "bWeight", "bProportion", "bContrast",
                  "bStrokeVariation", "bArmStyle", "bLetterForm", "bMidline", "bXHeight"):
        setattr(p, field, 0)
    p.bFamilyType = 5
    return p


def build_font():
    glyphs, cmap = build_glyphs()
    order = [name for name, _ in glyphs]
    boxes = [g.bbox for _, g in glyphs if g.contours]
    assert (max(b[3] for b in boxes) <= ASCENT and -min(b[1] for b in boxes) <= DESCENT), \
        "a picture leaves the cell"

    fb = FontBuilder(UPM, isTTF=True)
    fb.setupHead(unitsPerEm=UPM, created=FIXED_DATE, modified=FIXED_DATE, fontRevision=1.0,
                 flags=0x000B, lowestRecPPEM=8)
    fb.setupGlyphOrder(order)
    fb.setupGlyf({name: g.tt_glyph() for name, g in glyphs})
    fb.setupHorizontalMetrics({name: (ADVANCE, g.bbox[0] if g.contours else 0)
                               for name, g in glyphs})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    fb.font["cmap"] = _cmap(cmap, order)
    fb.font["name"] = _name()
    fb.setupOS2(version=4, xAvgCharWidth=ADVANCE, usWeightClass=400, usWidthClass=5, fsType=0,
                ySubscriptXSize=1434, ySubscriptYSize=1331, ySubscriptXOffset=0,
                ySubscriptYOffset=283, ySuperscriptXSize=1434, ySuperscriptYSize=1331,
                ySuperscriptXOffset=0, ySuperscriptYOffset=977, yStrikeoutSize=102,
                yStrikeoutPosition=512, sFamilyClass=0,
                panose=_panose(),
                achVendID="KVRN", fsSelection=0x0040,
                sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT,
                ulCodePageRange1=1 << 31, ulCodePageRange2=0,  # the symbol character set
                sxHeight=0, sCapHeight=0, usDefaultChar=0, usBreakChar=0x20, usMaxContext=0)
    fb.setupPost(keepGlyphNames=False, underlinePosition=-200, underlineThickness=100)
    gasp = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0x000A}  # smooth at every size
    fb.font["gasp"] = gasp
    out = io.BytesIO()
    fb.font.save(out)
    return out.getvalue()


def default_output():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, "..", "..", "resources", "symfont", "KvarnisSymbols.ttf")


def main(argv):
    out = argv[1] if len(argv) > 1 else default_output()
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(build_font())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
