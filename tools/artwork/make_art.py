#!/usr/bin/python3
"""Writes the program's pictures and reference texts.

    make_art.py [ROOT]

ROOT is the source tree (default: the one this script lives in). Pictures go
to ROOT/resources/art, the texts to ROOT/data. The output depends on nothing
but this folder, so running it again gives the same bytes.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True   # keep the source tree clean

import bmpio      # noqa: E402
import buttons    # noqa: E402
import icon       # noqa: E402
import wallpaper  # noqa: E402

TEXTS = ("help.txt", "code.txt", "FIDO.txt")


def text_bytes(name):
    """A reference text as the program reads it: Windows-1251 with CR LF.
    The source is UTF-8 with LF so that it can be edited as usual."""
    with open(os.path.join(HERE, "texts", name), encoding="utf-8") as f:
        source = f.read()
    if "\r" in source or "\t" in source:
        raise ValueError(name + ": the source must use LF and no tabs")
    return source.replace("\n", "\r\n").encode("cp1251")


def outputs():
    """Every generated file: relative path -> bytes."""
    files = {"resources/art/wallpaper.bmp": bmpio.bmp8(wallpaper.render()),
             "resources/art/kvarnis.ico": bmpio.ico16(icon.render())}
    for name, pixels in buttons.render().items():
        files["resources/art/" + name] = bmpio.bmp24(pixels)
    for name in TEXTS:
        files["data/" + name] = text_bytes(name)
    return files


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(HERE))
    for rel, data in sorted(outputs().items()):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
