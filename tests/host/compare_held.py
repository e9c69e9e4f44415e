"""Checks that a terminal window shows exactly the frame it holds: the
picture is found as what differs from the terminal's white background, and
each of the frame's pixels is compared with the picture at that pixel's
centre (the terminal's scaling aside), as a mean difference per channel.
   compare_held.py SHOT FRAME LIMIT [OTHER...]  (OTHER: frames it must not be)"""
import sys
from PIL import Image, ImageChops
sys.dont_write_bytecode = True  # nothing written beside the tests
from picture_match import at_centres, on_white, screenshot

shot = screenshot(sys.argv[1], border=1)  # the window's border
box = on_white(shot)
# The picture fills a 4:3 part of its cells, the rest black: razir's frame
# has no black at its edges, so the picture is what is neither.
cells = shot.crop(box)
black = Image.new("RGB", cells.size, (0, 0, 0))
inner = ImageChops.difference(cells, black).convert("L").point(lambda v: 255 if v > 8 else 0).getbbox()
x0, y0, x1, y1 = inner[0] + box[0], inner[1] + box[1], inner[2] + box[0], inner[3] + box[1]
w, h = x1 - x0, y1 - y0


def mean_difference(path):
    rp = Image.open(path).convert("RGB").load()
    total = 0
    for x, y, a in at_centres(shot, x0, y0, w, h):
        b = rp[x, y]
        total += abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2])
    return total / (320 * 200 * 3)


limit = float(sys.argv[3])
mean = mean_difference(sys.argv[2])
others = [mean_difference(p) for p in sys.argv[4:]]
print(f"picture {w} x {h} at {x0},{y0}: mean difference {mean:.2f} at the pixel centres (at most {limit}); "
      f"against the frames it must not be: {', '.join(f'{o:.2f}' for o in others) or 'none'}")
if mean > limit or any(o <= mean for o in others):
    sys.exit("the terminal does not show the frame it holds")
