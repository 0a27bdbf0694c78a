"""Writers for the two picture formats the program carries: Windows BMP
(8 bits with a palette, or 24 bits) and a one-image 16-colour ICO.

Pictures are lists of rows, top row first, each row a list of (r, g, b).
"""

import struct


def _row_stride(width, bits):
    return ((width * bits + 31) // 32) * 4


def _file_header(size, offset):
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset)


def _info_header(width, height, bits, image_size, colours):
    # BITMAPINFOHEADER, positive height: rows are stored bottom-up.
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0,
                       image_size, 3780, 3780, colours, 0)


def bmp24(pixels):
    height = len(pixels)
    width = len(pixels[0])
    stride = _row_stride(width, 24)
    body = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        body += line
    offset = 14 + 40
    return (_file_header(offset + len(body), offset)
            + _info_header(width, height, 24, len(body), 0) + bytes(body))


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
    height = len(pixels)
    width = len(pixels[0])
    colours = palette_of(pixels, 256)
    index = {c: i for i, c in enumerate(colours)}
    table = bytearray()
    for i in range(256):
        r, g, b = colours[i] if i < len(colours) else (0, 0, 0)
        table += bytes((b, g, r, 0))
    stride = _row_stride(width, 8)
    body = bytearray()
    for row in reversed(pixels):
        line = bytes(index[c] for c in row)
        body += line + b"\0" * (stride - len(line))
    offset = 14 + 40 + len(table)
    return (_file_header(offset + len(body), offset)
            + _info_header(width, height, 8, len(body), 256)
            + bytes(table) + bytes(body))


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
    None is transparent: AND bit 1 and colour index 0."""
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
