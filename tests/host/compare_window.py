"""Checks that a screenshot of the window shows, scaled to 4:3, the same
picture as the headless scanout of the same frame."""
import sys
from PIL import Image

shot = Image.open(sys.argv[1]).convert("RGB")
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
shot_px, ref_px = shot.load(), ref.load()
for y in range(200):
    for x in range(320):
        sx = ox + int((x + 0.5) * pw / 320)
        sy = oy + int((y + 0.5) * ph / 200)
        a, b = shot_px[sx, sy], ref_px[x, y]
        d = max(abs(a[i] - b[i]) for i in range(3))
        same += d == 0
        close += d <= 24
total = 320 * 200
print(f"picture {pw}x{ph} at {ox},{oy}: {same} of {total} pixel centres exact, {close} within 24")
# Pixel centres away from colour edges are exact; the smooth step may blend the rest.
if same < total * 0.90 or close < total * 0.98:
    sys.exit("the window does not show the headless frame")
