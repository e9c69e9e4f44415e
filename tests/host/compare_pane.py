"""Checks a tmux pane captured with its colours (capture-pane -e) against the
headless frame, sampled as the terminal host samples it: each part of a cell
(the two halves of a half block, the four quadrants or six sextants) is the
mean of the picture's pixels under it, and a cell of quadrants or sextants
shows its parts in the two colours that come closest. The pane's colours may
differ from that by at most LIMIT on average.
    compare_pane.py PANE FRAME [LIMIT] [half-blocks|quadrants|sextants]"""
import itertools
import re
import sys
from PIL import Image

text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
ref = Image.open(sys.argv[2]).convert("RGB").load()
limit = float(sys.argv[3]) if len(sys.argv) > 3 else 2.0
shape = sys.argv[4] if len(sys.argv) > 4 else "half-blocks"

# Each glyph's parts drawn in the foreground, row by row.
if shape == "half-blocks":
    sx, sy, glyphs = 1, 2, {"\u2580": (1, 0)}
elif shape == "quadrants":
    sx, sy = 2, 2
    order = " \u2598\u259d\u2580\u2596\u258c\u259e\u259b\u2597\u259a\u2590\u259c\u2584\u2599\u259f\u2588"
    glyphs = {ch: tuple(bits >> k & 1 for k in range(4)) for bits, ch in enumerate(order)}
else:
    sx, sy = 2, 3
    glyphs = {" ": (0,) * 6, "\u2588": (1,) * 6, "\u258c": (1, 0, 1, 0, 1, 0), "\u2590": (0, 1, 0, 1, 0, 1)}
    for bits in range(1, 63):
        if bits not in (21, 42):
            glyphs[chr(0x1FB00 + bits - 1 - (bits > 21) - (bits > 42))] = tuple(bits >> k & 1 for k in range(6))

rows = []
for line in text.split("\n"):
    fg = bg = None
    cells = []
    for m in re.finditer(r"\x1b\[([0-9;]*)m|(.)", line):
        if m.group(1) is not None:
            codes = [int(c) for c in m.group(1).split(";") if c] or [0]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c in (38, 48) and i + 4 < len(codes) + 1 and codes[i + 1] == 2:
                    if c == 38:
                        fg = tuple(codes[i + 2:i + 5])
                    else:
                        bg = tuple(codes[i + 2:i + 5])
                    i += 5
                    continue
                if c == 0:
                    fg = bg = None
                elif c == 39:
                    fg = None
                elif c == 49:
                    bg = None
                i += 1
        else:
            cells.append((m.group(2), fg, bg))
    rows.append(cells)
# The picture: the cells drawn with its glyphs (a space only on a colour).
picture = [(y, x, c) for y, r in enumerate(rows) for x, c in enumerate(r)
           if c[0] in glyphs and (c[0] != " " or c[2] is not None)]
if not picture:
    sys.exit(f"no picture in {shape} in the pane")
ys = sorted({p[0] for p in picture})
xs = sorted({p[1] for p in picture})
top, left = ys[0], xs[0]
cols, nrows = xs[-1] - left + 1, ys[-1] - top + 1
gw, gh = cols * sx, nrows * sy


def part(x, y):  # the mean of the picture's pixels under part (x, y)
    x0 = x * 320 // gw
    x1 = max(x0 + 1, (x + 1) * 320 // gw)
    y0 = y * 200 // gh
    y1 = max(y0 + 1, (y + 1) * 200 // gh)
    s = [0, 0, 0]
    for yy in range(y0, y1):
        for xx in range(x0, x1):
            for k in range(3):
                s[k] += ref[xx, yy][k]
    n = (x1 - x0) * (y1 - y0)
    return tuple(v // n for v in s)


def difference(a, b):
    return sum(abs(p - q) for p, q in zip(a, b)) / 3


def best_split(parts):  # the two-colour split with the least squared difference
    n = len(parts)
    best = None
    for split in itertools.product((0, 1), repeat=n):
        groups = [[p for p, s in zip(parts, split) if s == g] for g in (0, 1)]
        means = [tuple(sum(c[k] for c in g) / len(g) for k in range(3)) if g else None for g in groups]
        shown = [means[s] for s in split]
        e = sum((a - b) ** 2 for p, q in zip(parts, shown) for a, b in zip(p, q))
        if best is None or e < best[0]:
            best = (e, shown)
    return best[1]


total = ideal = count = 0
for y, x, (ch, fg, bg) in picture:
    parts = [part((x - left) * sx + k % sx, (y - top) * sy + k // sx) for k in range(sx * sy)]
    shown = [(fg if on else bg) or (0, 0, 0) for on in glyphs[ch]]
    closest = parts if shape == "half-blocks" else best_split(parts)
    for p, s, c in zip(parts, shown, closest):
        total += difference(p, s)
        ideal += difference(p, c)
        count += 1
print(f"pane picture {cols} x {nrows} cells of {shape}: mean difference {total / count:.2f}, "
      f"at best {ideal / count:.2f} (at most {limit} more)")
if total / count > ideal / count + limit:
    sys.exit("the pane does not show the headless frame")
