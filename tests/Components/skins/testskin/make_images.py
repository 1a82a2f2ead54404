#!/usr/bin/env python3
"""Writes the image files of the team's test skin "Tarn" into a folder, for its packed
twin: the master bitmap of the painter tests, a 30 x 12 bitmap, a 4 x 4 PNG with alpha,
a PNG cut short, and JPEG textures of 300 x 300 and 299 x 300 (plain grey: only their
sizes matter to the tests).

    make_images.py FOLDER
"""
import os
import struct
import sys
import zlib

KEY = (255, 0, 255)
CELL = 12
MARGIN = 4


def band(offset, size, low, high):
    return 0 if offset < low else 1 if offset < size - high else 2


def border_pixel(cell, x, y, masked=True):
    if x in (0, CELL - 1) and y in (0, CELL - 1):
        return KEY
    region = 3 * band(y, CELL, MARGIN, MARGIN) + band(x, CELL, MARGIN, MARGIN)
    return (40 + 70 * cell, 5 + 20 * region, (200 if masked else 100) - 10 * region)


def glyph_pixel(cell, x, y):
    if x in (0, 7) and y in (0, 7):
        return KEY
    return (10 + 80 * cell, 8 * x, 8 * y + 3)


def master():
    width, height = 64, 40
    pixels = [[(255, 255, 255)] * width for _ in range(height)]
    for cell in range(3):
        for y in range(CELL):
            for x in range(CELL):
                left = cell * CELL + x
                pixels[y][left] = border_pixel(cell, x, y)
                centre = band(x, CELL, MARGIN, MARGIN) == 1 and band(y, CELL, MARGIN, MARGIN) == 1
                mask = 128 if centre else 0
                pixels[CELL + y][left] = (mask, mask, mask)
                pixels[24 + y][left] = border_pixel(cell, x, y, False)
    for cell in range(3):
        for y in range(8):
            for x in range(8):
                pixels[y][40 + 8 * cell + x] = glyph_pixel(cell, x, y)
    for y in range(4):
        for x in range(5):
            pixels[10 + y][40 + x] = (30 + 40 * x, 60 + 50 * y, 7)
    for y in range(3):
        for x in range(4):
            pixels[10 + y][50 + x] = KEY if (x, y) == (3, 0) else (200, 20 * x, 20 * y)
            pixels[13 + y][50 + x] = (255, 255, 255) if x == 1 else (0, 0, 0)
    return pixels


def bmp(pixels):
    """A 24-bit bottom-up BMP file of rows of (R, G, B)."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    bits = b"".join(bytes(c for p in row for c in (p[2], p[1], p[0])).ljust(stride, b"\0")
                    for row in reversed(pixels))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(bits), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 0, 0, 0, 0)
    return header + info + bits


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def alpha_png():
    """4 x 4 RGBA, 8 bits: the samples of the PNG tests' pattern."""
    rows = b""
    for y in range(4):
        rows += b"\0" + bytes((x * 2654435761 + y * 40503 + k * 977) % 256 for x in range(4) for k in range(4))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


def grey_jpeg(width, height):
    """A baseline JPEG of one grey component: every block holds the DC level 0 (grey 128)
    and nothing else, coded with one-symbol Huffman tables (one 0 bit each)."""
    def segment(marker, body):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    one_code = bytes([1] + [0] * 15)
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    bits = 2 * blocks
    data = bytearray(bits // 8)
    if bits % 8:
        data.append((1 << (8 - bits % 8)) - 1)
    return (b"\xff\xd8" + segment(0xDB, b"\0" + b"\1" * 64) +
            segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00") +
            segment(0xC4, b"\x00" + one_code + b"\x00") + segment(0xC4, b"\x10" + one_code + b"\x00") +
            segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + bytes(data) + b"\xff\xd9")


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    alpha = alpha_png()
    files = {
        "Master.bmp": bmp(master()),
        "Face.bmp": bmp([[(200, 30, 60)] * 30 for _ in range(12)]),
        "Alpha.PNG": alpha,
        "Broken.png": alpha[:40],
        "Big.jpg": grey_jpeg(300, 300),
        "Small.JPEG": grey_jpeg(299, 300),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
