"""Checks that a screenshot of a terminal window shows the headless frame:
the picture is found as what differs from the terminal's white background,
must be 4:3, and must match the frame scaled to its size (mean difference).
Both are compared at 80 x 50, or at the size the fourth argument gives
(40x25: each sample 8 x 8 picture pixels, as the eye sees a dithered
picture from a little way off)."""
import sys
from PIL import Image, ImageChops
sys.dont_write_bytecode = True  # nothing written beside the tests
from picture_match import on_white, screenshot

shot = screenshot(sys.argv[1], border=4)  # the window's own border is no part of the picture
ref = Image.open(sys.argv[2]).convert("RGB")
limit = float(sys.argv[3]) if len(sys.argv) > 3 else 6.0
box = on_white(shot)
x0, y0, x1, y1 = box
w, h = x1 - x0, y1 - y0
if w < 200 or abs(w / h - 4 / 3) > 0.05:
    sys.exit(f"the picture is {w} x {h}, not a 4:3 picture")
# Both at a size where scaling edges and a palette's dithering even out.
size = tuple(int(v) for v in sys.argv[4].split("x")) if len(sys.argv) > 4 else (80, 50)
picture = shot.crop(box).resize(size, Image.BOX)
scaled = ref.resize(size, Image.BOX)
diff = ImageChops.difference(picture, scaled)
mean = sum(sum(c) for c in diff.getdata()) / (size[0] * size[1] * 3)
print(f"picture {w} x {h} at {x0},{y0}: mean difference {mean:.1f} (at most {limit})")
if mean > limit:
    sys.exit("the terminal does not show the headless frame")
