"""Decodes a recorded GIF and checks its frames and delays."""
import sys
from PIL import Image

path, min_frames, total_ms = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
im = Image.open(path)
assert im.size == (320, 200), im.size
durations = []
while True:
    durations.append(im.info.get("duration", 0))
    im.convert("RGB")  # decodes the frame
    try:
        im.seek(im.tell() + 1)
    except EOFError:
        break
print(f"{len(durations)} frames, {sum(durations)} ms")
assert len(durations) >= min_frames, durations
assert all(d >= 20 for d in durations), durations
# True timing: the delays add up to the run's length, to within one frame.
assert abs(sum(durations) - total_ms) <= 30, (sum(durations), total_ms)
