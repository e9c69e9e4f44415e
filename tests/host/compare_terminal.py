"""Checks that a screenshot of a terminal window shows the headless frame:
the picture is found as what differs from the terminal's white background,
must be 4:3, and must match the frame scaled to its size (mean difference)."""
import sys
from PIL import Image, ImageChops

shot = Image.open(sys.argv[1]).convert("RGB")
# The window's own border is no part of the picture.
shot = shot.crop((4, 4, shot.size[0] - 4, shot.size[1] - 4))
ref = Image.open(sys.argv[2]).convert("RGB")
limit = float(sys.argv[3]) if len(sys.argv) > 3 else 6.0
white = Image.new("RGB", shot.size, (255, 255, 255))
box = ImageChops.difference(shot, white).convert("L").point(lambda v: 255 if v > 40 else 0).getbbox()
if not box:
    sys.exit("no picture in the terminal")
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
