"""Writers for the two picture formats the program carries: Windows BMP
(8 bits with a palette, or 24 bits), written by Pillow, and a one-image
16-colour ICO, written here.

Pictures are lists of rows, top row first, each row a list of (r, g, b).
"""

import io
import struct

try:
    from PIL import Image
except ImportError:  # a python3 of one's own earlier on PATH, say
    raise SystemExit("Pillow is missing: tools/setup installs python3-pil for /usr/bin/python3")


def _row_stride(width, bits):
    return ((width * bits + 31) // 32) * 4


def _bmp(image):
    # Pillow writes a BITMAPINFOHEADER, rows bottom-up, at 96 dpi; nothing
    # of the moment goes in, so the same picture gives the same bytes.
    out = io.BytesIO()
    image.save(out, "BMP")
    return out.getvalue()


def bmp24(pixels):
    image = Image.new("RGB", (len(pixels[0]), len(pixels)))
    image.putdata([c for row in pixels for c in row])
    return _bmp(image)


def palette_of(pixels, limit):
    """The picture's colours in a fixed order (darkest first), so that the
    same picture always gives the same palette."""
    colours = sorted({c for row in pixels for c in row},
                     key=lambda c: (c[0] * 30 + c[1] * 59 + c[2] * 11, c))
    if len(colours) > limit:
        raise ValueError("picture has %d colours, at most %d fit"
                         % (len(colours), limit))
    return colours


def bmp8(pixels):
    """8 bits per pixel with a full 256-entry palette (unused entries
    black)."""
    colours = palette_of(pixels, 256)
    index = {c: i for i, c in enumerate(colours)}
    image = Image.new("P", (len(pixels[0]), len(pixels)))
    image.putpalette(bytes(v for c in colours for v in c) + bytes(3 * (256 - len(colours))))
    image.putdata([index[c] for row in pixels for c in row])
    return _bmp(image)


# The standard 16-colour palette of the display drivers: an icon in these
# colours looks the same at every colour depth.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def ico16(pixels):
    """One 32x32 image at 4 bits per pixel with its AND mask. A pixel of
    None is transparent: AND bit 1 and colour index 0.

    Written here because Pillow cannot: its icons hold PNG images, or BMP
    ones at 8, 24 or 32 bits with an all-clear mask, never 4 bits with the
    mask of the transparent pixels."""
    height = len(pixels)
    width = len(pixels[0])
    index = {c: i for i, c in enumerate(VGA16)}
    xor_stride = _row_stride(width, 4)
    and_stride = _row_stride(width, 1)
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, c in enumerate(row):
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
                continue
            i = index[c]
            line[x // 2] |= i << 4 if x % 2 == 0 else i
        xor += line
        mask += bits
    table = bytearray()
    for r, g, b in VGA16:
        table += bytes((b, g, r, 0))
    # Inside an icon the header's height counts the colour and the mask rows.
    image = (struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
             + bytes(table) + bytes(xor) + bytes(mask))
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + image
