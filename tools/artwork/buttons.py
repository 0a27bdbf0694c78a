"""The Back and Next pictures: a grey bar, rounded at its outer end, on the
dark background, carrying the symbol |< (Back) or >| (Next).

The program shows them stretched to 60 x 18 without smoothing, so every
feature is at least two pixels tall and the symbol has hard edges (the
mouse-over picture fills exactly the symbol's pixels with yellow).
"""

import math

WIDTH, HEIGHT = 31, 23
BACKGROUND = (31, 31, 31)
SYMBOL_GREY = (58, 58, 58)
SYMBOL_YELLOW = (255, 255, 0)

BAR_LEFT, BAR_RIGHT = 1.0, 30.0      # continuous coordinates
BAR_TOP, BAR_BOTTOM = 2.0, 21.0
RADIUS_Y = (BAR_BOTTOM - BAR_TOP) / 2
# The pictures are shown about twice as wide and a fifth flatter than drawn,
# so the end cap is drawn as a narrow ellipse that looks round on screen.
RADIUS_X = 5.5


def _bar_distance(px, py):
    """Signed distance to Back's bar (approximate on the cap): an elliptical
    cap on the left, a square end on the right."""
    cy = (BAR_TOP + BAR_BOTTOM) / 2
    cx = BAR_LEFT + RADIUS_X
    if px < cx:
        u, v = (px - cx) / RADIUS_X, (py - cy) / RADIUS_Y
        k = math.hypot(u, v)
        if k == 0:
            return -RADIUS_X
        grad = math.hypot(u / RADIUS_X, v / RADIUS_Y) / k
        return (k - 1.0) / grad
    return max(abs(py - cy) - RADIUS_Y, px - BAR_RIGHT)


def _shade(t, pressed):
    """Brightness across the bar, t = 0 at its top edge, 1 at its bottom.
    Up: a lit cylinder, bright near the top. Pressed: the light moves to
    the bottom and the whole bar darkens, as if pushed in."""
    if pressed:
        t = 1.0 - t
        return 78 + 92 * (1.0 - t) ** 1.6
    return 92 + 118 * (1.0 - t) ** 1.4


def _mix(a, b, k):
    return tuple(int(round(a[i] * (1 - k) + b[i] * k)) for i in range(3))


def _symbol_back():
    """Back's symbol as a set of pixels: a stroke, then a triangle whose tip
    points left."""
    cells = set()
    mid = 11
    for y in range(mid - 5, mid + 6):
        cells.add((12, y))
        cells.add((13, y))
    for i, x in enumerate(range(15, 20)):
        half = 1 + i
        for y in range(mid - half, mid + half + 1):
            cells.add((x, y))
    return cells


def _render_back(symbol_colour, pressed):
    symbol = _symbol_back()
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if (x, y) in symbol:
                row.append(symbol_colour)
                continue
            px, py = x + 0.5, y + 0.5
            d = _bar_distance(px, py)
            if d >= 0.5:
                row.append(BACKGROUND)
                continue
            t = (py - BAR_TOP) / (BAR_BOTTOM - BAR_TOP)
            v = _shade(min(max(t, 0.0), 1.0), pressed)
            if d > -1.0:
                v *= 0.55          # a darker rim parts the bar from the ground
            colour = (int(round(v)),) * 3
            if d > -0.5:
                colour = _mix(BACKGROUND, colour, 0.5 - d)
            row.append(colour)
        rows.append(row)
    return rows


def _mirror(rows):
    return [list(reversed(r)) for r in rows]


def render():
    """All eight pictures by file name."""
    up = _render_back(SYMBOL_GREY, False)
    over = _render_back(SYMBOL_YELLOW, False)
    down = _render_back(SYMBOL_GREY, True)
    out = {}
    for name, mirror in (("back", False), ("next", True)):
        f = _mirror if mirror else (lambda r: r)
        out[name + "_up.bmp"] = f(up)
        out[name + "_over.bmp"] = f(over)
        out[name + "_down.bmp"] = f(down)
        out[name + "_disabled.bmp"] = f(up)
    return out
