"""Checks that a screenshot of a terminal window shows the headless frame:
the picture is found as what differs from the terminal's white background,
must be 4:3, and must match the frame scaled to its size (mean difference)."""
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
picture = shot.crop(box).resize((80, 50), Image.BOX)
scaled = ref.resize((80, 50), Image.BOX)
diff = ImageChops.difference(picture, scaled)
mean = sum(sum(c) for c in diff.getdata()) / (80 * 50 * 3)
print(f"picture {w} x {h} at {x0},{y0}: mean difference {mean:.1f} (at most {limit})")
if mean > limit:
    sys.exit("the terminal does not show the headless frame")
