#!/usr/bin/python3
"""Writes the seed pictures of the fuzz corpus that the project makes itself:
Pillow's PCX at odd sizes, the hostile headers the tests use, and seed blits.
(The sample pictures and ImageMagick's two are copied or converted by hand.)"""
import random
import struct
import sys
from PIL import Image

root = sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus"
random.seed(13)
d = root + "/pictures/"
for (w, h) in [(1, 1), (33, 7), (321, 3), (17, 201)]:
    im = Image.new("P", (w, h))
    im.putpalette([random.randrange(256) for _ in range(768)])
    im.putdata([random.randrange(256) if random.random() < 0.3 else 5 for _ in range(w * h)])
    im.save(d + f"pillow-{w}x{h}.pcx")


def header(x0, y0, x1, y1, bpl, data, fill=0):
    f = bytearray(128)
    f[0], f[1], f[2], f[3], f[65] = 10, 5, 1, 8, 1
    struct.pack_into("<HHHH", f, 4, x0, y0, x1, y1)
    struct.pack_into("<HH", f, 66, bpl, 1)
    f += bytes([fill]) * data
    f += b"\x0c" + bytes(768)
    return bytes(f)


hostile = {
    "65535x65535": header(0, 0, 65534, 65534, 65535, 8),
    "65536-wide": header(0, 0, 65535, 9, 65535, 8),
    "negative-height": header(0, 100, 319, 10, 320, 8),
    "run-without-value": header(0, 0, 319, 199, 320, 1, 0xFF),
    "short": header(0, 0, 319, 199, 320, 0)[:500],
    "bytesperline-0": header(0, 0, 9, 9, 0, 40, 0xC5),
}
for name, data in hostile.items():
    open(d + f"hostile-{name}.pcx", "wb").write(data)

b = root + "/blits/"


# op (screens and kind), then w, h, x, y, xdest, ydest as big-endian int16, [coltrasp]
def blit(op, *v, t=None):
    s = bytes([op]) + b"".join(struct.pack(">h", x) for x in v)
    return s + (bytes([t]) if t is not None else b"")


seeds = {
    "ball": blit(1 + 3 * 2, 33, 33, 34, 0, 100, 50) + blit(9 + 1 + 3 * 2, 33, 33, 67, 0, 287, 190, t=0),
    "band": blit(2 + 3 * 1, 320, 142, 0, 58, 0, 58),
    "negative": blit(1, -1, -1, 10, 0, 20, 0) + blit(9 + 1, -2, -3, 0, 1, 0, 2, t=0),
    "copyscr-overlap": blit(18 + 1 + 3 * 1, 3, 0, 0, 0, 0, 0),
    "rotate": blit(27 + 2 + 3 * 1, 0, 0, 255, 63, 0, 0) + blit(27 + 2 + 3 * 1, 0, 0, -1, 5000, 0, 0),
}
for name, data in seeds.items():
    open(b + name, "wb").write(data)
