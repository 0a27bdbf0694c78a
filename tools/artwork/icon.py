"""The application icon: a red desk telephone with its handset on the cradle
and a rotary dial, 32 x 32 in the 16 standard colours."""

import math

from bmpio import VGA16

SIZE = 32
BLACK, MAROON = VGA16[0], VGA16[1]
SILVER, GREY, RED, WHITE = VGA16[7], VGA16[8], VGA16[9], VGA16[15]


def _handset(x, y):
    """A bar curved upwards with a cup hanging at each end."""
    px, py = x + 0.5, y + 0.5
    # The grip: a band between two arcs of one circle centred far below.
    r = math.hypot(px - 16, py - 40)
    grip = 30.5 <= r <= 35.5 and 6.5 <= px <= 25.5
    cups = any(math.hypot((px - cx) / 1.25, py - 10.5) <= 3.6
               for cx in (6.0, 26.0))
    return grip or cups


def _base(x, y):
    """A trapezoid body, wider at the foot, with rounded shoulders."""
    px, py = x + 0.5, y + 0.5
    if not 13.0 <= py <= 29.0:
        return False
    half = 9.0 + (py - 13.0) * 5.0 / 16.0
    if abs(px - 16) > half:
        return False
    if py < 16.0:
        # Round the two top corners.
        for cx in (16 - half + 3, 16 + half - 3):
            if abs(px - 16) > abs(cx - 16) and math.hypot(px - cx, py - 16.0) > 3.0:
                return False
    return True


def _dial(x, y):
    px, py = x + 0.5, y + 0.5
    d = math.hypot(px - 16, py - 21.5)
    if d > 6.4:
        return None
    if d < 1.6:
        return "hub"
    # Seven finger holes round the dial; the gap at the lower right is where
    # the finger stop sits.
    for k in range(7):
        a = math.radians(140 + k * 40)
        hx, hy = 16 + 4.3 * math.cos(a), 21.5 + 4.3 * math.sin(a)
        if math.hypot(px - hx, py - hy) <= 1.15:
            return "hole"
    return "plate"


def _outlined(f, x, y):
    return any(not (0 <= x + dx < SIZE and 0 <= y + dy < SIZE)
               or not f(x + dx, y + dy)
               for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))


def render():
    """Rows of VGA16 colours; None is transparent. The handset lies over
    the body, each with its own black outline."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if _handset(x, y):
                if _outlined(_handset, x, y):
                    row.append(BLACK)
                else:
                    row.append(RED if y < 9 else MAROON)
            elif _base(x, y):
                dial = _dial(x, y)
                if _outlined(_base, x, y):
                    row.append(BLACK)
                elif dial == "plate":
                    row.append(WHITE if (x + 0.5 - 16) + (y + 0.5 - 21.5) < -5.5
                               else SILVER)
                elif dial == "hole":
                    row.append(GREY)
                elif dial == "hub":
                    row.append(BLACK)
                else:
                    # Lit from the upper left: shade towards the lower right.
                    half = 9.0 + (y + 0.5 - 13.0) * 5.0 / 16.0
                    shaded = x + 0.5 > 16 + half - 3.5 or y >= 26
                    row.append(MAROON if shaded else RED)
            else:
                row.append(None)
        rows.append(row)
    return rows
