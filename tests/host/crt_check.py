"""The CRT look in a picture: its scanlines repeat once a picture row (the
picture's height / 200) and, where there is room (3 pixels a column), its
grille lights red, green and blue in turn, every 3 pixels.

    crt_check.py SHOT REF [LEFT TOP WIDTH HEIGHT]

SHOT holds the picture (at LEFT, TOP, WIDTH x HEIGHT; the whole of it when
not given), REF is the 320 x 200 frame it shows. The pattern is the shot
divided by the frame enlarged, so that the picture's own content drops out.
"""
import cmath
import sys

from PIL import Image


def strongest(profile, lo, hi):
    """The frequency (cycles over the profile) with the most power in lo..hi."""
    n = len(profile)
    mean = sum(profile) / n
    best, at = -1.0, None
    for f in range(lo, hi + 1):
        s = sum((v - mean) * cmath.exp(-2j * cmath.pi * f * i / n) for i, v in enumerate(profile))
        if abs(s) > best:
            best, at = abs(s), f
    return at


def main():
    shot, ref = Image.open(sys.argv[1]).convert("RGB"), Image.open(sys.argv[2]).convert("RGB")
    box = [int(v) for v in sys.argv[3:7]] if len(sys.argv) >= 7 else [0, 0, *shot.size]
    left, top, w, h = box
    s, r = shot.load(), ref.load()
    rows, reds = [0.0] * h, [0.0] * w
    counts = [0] * h
    for y in range(0, h):
        for x in range(0, w, 7):
            c, q = s[left + x, top + y], r[x * 320 // w, y * 200 // h]
            if min(q) < 40:  # dark colours say little about the pattern
                continue
            rows[y] += sum(c) / sum(q)
            counts[y] += 1
    rows = [rows[y] / counts[y] if counts[y] else 1.0 for y in range(h)]
    lines = strongest(rows, 100, 300)
    print(f"{sys.argv[1]}: {w} x {h}, scanlines {lines} over the height (a period of {h / lines:.2f} pixels)")
    ok = lines == 200
    if w >= 960:
        for x in range(w):
            n = 0
            for y in range(0, h, 9):
                c, q = s[left + x, top + y], r[x * 320 // w, y * 200 // h]
                if q[0] >= 40:
                    reds[x] += c[0] / q[0]
                    n += 1
            reds[x] = reds[x] / n if n else 1.0
        grille = strongest(reds, w // 3 - 5, w // 3 + 5)
        print(f"  grille: {grille} red columns across (a period of {w / grille:.2f} pixels)")
        ok = ok and abs(grille - w / 3) < 1
    sys.exit(0 if ok else 1)


main()
