"""Checks a tmux pane captured with its colours (capture-pane -e) against the
headless frame: each half-block cell's two colours are the mean of the
picture's pixels under them, as the terminal host samples them."""
import re
import sys
from PIL import Image

text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
ref = Image.open(sys.argv[2]).convert("RGB").load()
limit = float(sys.argv[3]) if len(sys.argv) > 3 else 2.0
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
                    rgb = tuple(codes[i + 2:i + 5])
                    if c == 38:
                        fg = rgb
                    else:
                        bg = rgb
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
# The picture: the cells drawn with the upper half block.
picture = [(y, x, c) for y, r in enumerate(rows) for x, c in enumerate(r) if c[0] == "\u2580"]
if not picture:
    sys.exit("no half blocks in the pane")
ys = sorted({p[0] for p in picture})
xs = sorted({p[1] for p in picture})
top, left = ys[0], xs[0]
pw, ph = xs[-1] - left + 1, 2 * (ys[-1] - top + 1)


def mean(x, y):  # as the terminal host samples terminal pixel (x, y)
    x0 = x * 320 // pw
    x1 = max(x0 + 1, (x + 1) * 320 // pw)
    y0 = y * 200 // ph
    y1 = max(y0 + 1, (y + 1) * 200 // ph)
    s = [0, 0, 0]
    for yy in range(y0, y1):
        for xx in range(x0, x1):
            for k in range(3):
                s[k] += ref[xx, yy][k]
    n = (x1 - x0) * (y1 - y0)
    return tuple(v // n for v in s)


total = count = 0
for y, x, (ch, fg, bg) in picture:
    for colour, py in ((fg, 2 * (y - top)), (bg, 2 * (y - top) + 1)):
        want = mean(x - left, py)
        got = colour or (0, 0, 0)
        total += sum(abs(a - b) for a, b in zip(got, want)) / 3
        count += 1
print(f"pane picture {pw} x {ph} terminal pixels: mean difference {total / count:.2f} (at most {limit})")
if total / count > limit:
    sys.exit("the pane does not show the headless frame")
