"""The window's background picture: a graphite device with a recessed
screen, on black.

The picture is tiled over a 652 x 413 window, so its top rows come back
under its bottom and its left columns beside its right edge: those rows and
columns are plain black, and everything that sits near the window's bottom
(the labels, the query fields) sits on black as well.
"""

import math

WIDTH, HEIGHT = 643, 402

SCREEN = (63, 39, 549, 264)          # left, top, width, height
SCREEN_RGB = (127, 143, 111)

BODY = (9.0, 11.0, 643.0, 354.0)     # the device panel, continuous coords
BODY_RADIUS = 12.0
# Side channels in which the two columns of command buttons sit.
NOTCHES = [(-30.0, 27.0, 41.0, 255.0), (617.0, 27.0, 700.0, 95.0)]
NOTCH_RADIUS = 7.0
WELL = (56.0, 32.0, 615.0, 309.0)    # bezel around the screen
WELL_RADIUS = 7.0
GROOVE = (241.0, 323.0, 411.0, 351.0)  # behind Back and Next
GROOVE_RADIUS = 8.0
GROOVE_RGB = (31, 31, 31)            # the background of the Back/Next pictures
LIGHT = (-0.6, -0.8)                 # light falls from the upper left


def _rrect(px, py, rect, r):
    """Signed distance from a point to a rounded rectangle (negative inside)."""
    x0, y0, x1, y1 = rect
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    qx = abs(px - cx) - ((x1 - x0) / 2 - r)
    qy = abs(py - cy) - ((y1 - y0) / 2 - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def _smooth_max(a, b, k):
    """max(a, b) with the corner where the two shapes meet rounded off."""
    h = min(max(0.5 - 0.5 * (b - a) / k, 0.0), 1.0)
    return b + (a - b) * h + k * h * (1.0 - h)


def _body_sdf(px, py):
    d = _rrect(px, py, BODY, BODY_RADIUS)
    for n in NOTCHES:
        d = _smooth_max(d, -_rrect(px, py, n, NOTCH_RADIUS), 4.0)
    return d


def _normal(f, px, py):
    e = 0.5
    nx = f(px + e, py) - f(px - e, py)
    ny = f(px, py + e) - f(px, py - e)
    length = math.hypot(nx, ny) or 1.0
    return nx / length, ny / length


def _lit(f, px, py):
    """How much an edge of shape f faces the light, -1 to 1."""
    nx, ny = _normal(f, px, py)
    return nx * LIGHT[0] + ny * LIGHT[1]


def _surface(x, y):
    """Brushed graphite: a slow vertical fall-off and a fine horizontal
    grille, both exact functions of the position."""
    base = 54 - 14 * (y - BODY[1]) / (BODY[3] - BODY[1])
    if y % 3 == 2:
        base -= 5
    return base


def _grey(v):
    v = max(0, min(255, int(round(v))))
    return (v, v, v)


def _speaker_hole(x, y):
    """The speaker grille on the right side panel: rows of small round holes."""
    gx0, gy0, gx1, gy1 = 620, 112, 640, 292
    if not (gx0 <= x < gx1 and gy0 <= y < gy1):
        return None
    cx = gx0 + 3 + round((x - gx0 - 3) / 7) * 7
    cy = gy0 + 3 + round((y - gy0 - 3) / 7) * 7
    if cx > gx1 - 3 or cy > gy1 - 3:
        return None
    d = math.hypot(x + 0.5 - (cx + 0.5), y + 0.5 - (cy + 0.5))
    if d <= 1.9:
        return "hole"
    if d <= 2.9 and (y > cy):
        return "lip"      # the lower rim of a hole catches the light
    return None


# The maker's name engraved on the panel, in a 5 x 7 pixel face.
BRAND_AT = (552, 334)
GLYPHS = {
    "К": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "В": ["XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."],
    "А": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "Р": ["XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."],
    "Н": ["X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "И": ["X...X", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", "X...X"],
    "С": [".XXX.", "X...X", "X....", "X....", "X....", "X...X", ".XXX."],
}


def _brand_cells(word="КВАРНИС", spacing=3):
    cells = set()
    bx, by = BRAND_AT
    for i, letter in enumerate(word):
        for gy, line in enumerate(GLYPHS[letter]):
            for gx, mark in enumerate(line):
                if mark == "X":
                    cells.add((bx + i * (5 + spacing) + gx, by + gy))
    return cells


LED = (27.5, 337.5)          # the power lamp, lower left of the panel


def _led(x, y):
    d = math.hypot(x + 0.5 - LED[0], y + 0.5 - LED[1])
    if d > 3.6:
        return None
    if d > 2.6:
        return (12, 16, 12)                  # its socket
    if x + 0.5 < LED[0] and y + 0.5 < LED[1] and d < 1.6:
        return (150, 255, 150)               # the glint
    return (40, 200, 40)


def render():
    body_f = _body_sdf
    well_f = lambda px, py: _rrect(px, py, WELL, WELL_RADIUS)
    groove_f = lambda px, py: _rrect(px, py, GROOVE, GROOVE_RADIUS)
    sx, sy, sw, sh = SCREEN
    brand = _brand_cells()
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if sx <= x < sx + sw and sy <= y < sy + sh:
                row.append(SCREEN_RGB)
                continue
            px, py = x + 0.5, y + 0.5
            d = body_f(px, py)
            if d >= 0.5:
                row.append((0, 0, 0))
                continue
            v = _surface(x, y)
            depth = -d
            if depth < 1.0:
                v += 46 * _lit(body_f, px, py)
            elif depth < 3.0:
                v += 16 * _lit(body_f, px, py)

            hole = _speaker_hole(x, y)
            if hole == "hole":
                v = 10
            elif hole == "lip":
                v += 14

            dw = well_f(px, py)
            if dw < 0:
                # Recessed bezel: dark inside, its walls lit opposite to the
                # raised edges.
                v = 22 - 12 * _lit(well_f, px, py) if dw > -2 else 14
            elif dw < 1.0:
                v += 30 * _lit(well_f, px, py)

            dg = groove_f(px, py)
            if dg < -2:
                row.append(GROOVE_RGB)
                continue
            if dg < 0:
                v = 31 - 14 * _lit(groove_f, px, py)
            elif dg < 1.0:
                v += 26 * _lit(groove_f, px, py)

            if (x, y) in brand:
                v -= 17
            elif (x - 1, y - 1) in brand:
                v += 11          # the lit lower edge of the engraving
            lamp = _led(x, y)
            if lamp:
                row.append(lamp)
                continue

            if depth < 1.0:
                # Smooth the outer silhouette against the black.
                v *= min(1.0, 0.5 + depth)
            row.append(_grey(v))
        rows.append(row)
    return rows
