#!/usr/bin/env python3
"""The program's icon for the desktop's icon theme.

    make-icons.py ICO ROOT

Writes ROOT/usr/share/icons/hicolor/NxN/apps/kvarnis.png from the 32 x 32
Windows icon: the size it was drawn at, and twice that with each pixel
doubled, which keeps the drawing's hard edges.
"""

import os
import sys

from PIL import Image


def main(argv):
    ico, root = argv[1], argv[2]
    with Image.open(ico) as image:
        image = image.convert("RGBA")
    for scale in (1, 2):
        size = image.width * scale
        out = image.resize((size, size), Image.NEAREST)
        folder = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps" % (size, size))
        os.makedirs(folder, exist_ok=True)
        out.save(os.path.join(folder, "kvarnis.png"), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
