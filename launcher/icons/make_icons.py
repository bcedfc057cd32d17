#!/usr/bin/env python3
"""Draws Wickstart's icon, a candle flame on a blue tile, at the ten sizes of
its icon group, and writes each as a 32-bit PNG beside this script and all of
them as ../Windows/Wickstart.ico (PNG entries, smallest first).

Only the standard library is used. The images are committed, so the Windows
build needs no image tool; run this again after changing the artwork:

    python3 launcher/icons/make_icons.py
"""

import math
import os
import struct
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)
SAMPLES = 4  # per axis and pixel, for smooth edges

HERE = os.path.dirname(os.path.abspath(__file__))
ICO_PATH = os.path.join(HERE, "..", "Windows", "Wickstart.ico")


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def in_rounded_square(x, y, margin, radius):
    """Whether (x, y) of the unit square lies in the square inset by margin
    with corners of the given radius."""
    lo, hi = margin + radius, 1.0 - margin - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius and margin <= x <= 1 - margin and margin <= y <= 1 - margin


def in_flame(x, y, cx, cy, radius, tip):
    """A drop: a circle around (cx, cy) that narrows upwards to a tip."""
    if y >= cy:
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    if y < tip:
        return False
    t = (y - tip) / (cy - tip)
    half = radius * math.sin(t * math.pi / 2) ** 1.4
    return abs(x - cx) <= half


TILE_TOP = (58, 104, 224)
TILE_BOTTOM = (24, 44, 122)
FLAME_OUTER = (255, 150, 30)
FLAME_INNER = (255, 238, 170)
WICK = (30, 22, 16)
CANDLE = (245, 240, 228)


def sample(x, y):
    """Colour and coverage (r, g, b, a) of one point of the unit square."""
    if not in_rounded_square(x, y, 0.04, 0.2):
        return (0.0, 0.0, 0.0, 0.0)
    colour = lerp(TILE_TOP, TILE_BOTTOM, y)
    if 0.36 <= x <= 0.64 and 0.70 <= y <= 0.90:
        colour = CANDLE
    if 0.485 <= x <= 0.515 and 0.63 <= y <= 0.70:
        colour = WICK
    if in_flame(x, y, 0.5, 0.52, 0.14, 0.10):
        colour = lerp(FLAME_OUTER, (236, 80, 20), max(0.0, (y - 0.4) * 2.5))
    if in_flame(x, y, 0.5, 0.56, 0.07, 0.30):
        colour = FLAME_INNER
    return colour + (255.0,)


def render(size):
    """RGBA rows of the icon at size x size pixels (premultiplied while
    averaging, so edges blend towards transparency correctly)."""
    rows = []
    step = 1.0 / (size * SAMPLES)
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px * SAMPLES + sx + 0.5) * step
                    y = (py * SAMPLES + sy + 0.5) * step
                    cr, cg, cb, ca = sample(x, y)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a == 0:
                row += bytes(4)
                continue
            n = SAMPLES * SAMPLES
            row += bytes((round(r / a), round(g / a), round(b / a), round(a / n)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    # 8 bits per channel, colour type 6 (RGBA), filter type 0 on every row.
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def ico(images):
    """An icon file of PNG entries; a size of 256 is written as 0."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    data = b""
    for size, image in images:
        side = 0 if size == 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return header + entries + data


def main():
    images = []
    for size in SIZES:
        image = png(size, render(size))
        with open(os.path.join(HERE, "wickstart-%d.png" % size), "wb") as out:
            out.write(image)
        images.append((size, image))
    with open(ICO_PATH, "wb") as out:
        out.write(ico(images))


if __name__ == "__main__":
    main()
