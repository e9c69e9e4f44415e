"""Checks that a screenshot of the window shows, scaled to 4:3, the same
picture as the headless scanout of the same frame."""
import sys
from PIL import Image
sys.dont_write_bytecode = True  # nothing written beside the tests
from picture_match import at_centres, screenshot

shot = screenshot(sys.argv[1])
ref = Image.open(sys.argv[2]).convert("RGB")
w, h = shot.size
# The picture is the largest 4:3 rectangle, centred (letterboxed on black).
if w * 3 <= h * 4:
    pw, ph = w, w * 3 // 4
else:
    pw, ph = h * 4 // 3, h
ox, oy = (w - pw) // 2, (h - ph) // 2
if pw < 640:
    sys.exit(f"window picture too small: {pw} x {ph}")
same = close = 0
ref_px = ref.load()
for x, y, a in at_centres(shot, ox, oy, pw, ph):
    b = ref_px[x, y]
    d = max(abs(a[i] - b[i]) for i in range(3))
    same += d == 0
    close += d <= 24
total = 320 * 200
print(f"picture {pw}x{ph} at {ox},{oy}: {same} of {total} pixel centres exact, {close} within 24")
# Pixel centres away from colour edges are exact; the smooth step may blend the rest.
if same < total * 0.90 or close < total * 0.98:
    sys.exit("the window does not show the headless frame")
