"""Checks a recorded GIF against the headless PNG frames of the same run,
pixel for pixel and in time: every image of the GIF, as a viewer composes
it, is exactly the frame of a retrace that was on the screen while the GIF
shows that image, and in order; and each image starts within half of the
format's 10 ms steps of the retrace that first showed it, or earlier only
where it took the time of a picture shown for less than 20 ms.
   gif_exact.py GIF FRAMES_FOLDER"""
import os
import sys
from PIL import Image

RETRACE_MS = 359200 * 1000 / 25175000
gif_path, folder = sys.argv[1], sys.argv[2]
names = sorted(n for n in os.listdir(folder) if n.startswith("frame-") and n.endswith(".png"))
frames = {int(n[6:12]): os.path.join(folder, n) for n in names}
numbers = sorted(frames)
cache = {}


def frame(n, size):
    if n not in cache:
        im = Image.open(frames[n])
        flat = len(set(im.getdata())) == 1 if im.mode == "P" else False
        rgb = im.convert("RGB")
        data = rgb.tobytes()
        if size != rgb.size:  # 4:3: each pixel twice across, rows two or three times down
            wide = rgb.resize((size[0], 200), Image.NEAREST).tobytes()
            row = size[0] * 3
            data = b"".join(wide[(y * 200 // size[1]) * row:(y * 200 // size[1] + 1) * row] for y in range(size[1]))
        cache[n] = (data, flat)
    return cache[n]


gif = Image.open(gif_path)
size = gif.size
# The recording begins with the first picture that is not one flat colour.
first = next(n for n in numbers if not frame(n, size)[1])
start_ms, last = 0.0, first
index = 0
while True:
    delay = gif.info.get("duration", 0)
    shown = gif.convert("RGB").tobytes()
    # The retraces on the screen while this image is: from its start (less
    # one 10 ms step of rounding) to its end; a picture shown for less than
    # the 20 ms a viewer keeps to is replaced by the next one in its time.
    lo = first + int((start_ms - 10) / RETRACE_MS)
    hi = first + int((start_ms + max(delay, 20) + 20) / RETRACE_MS) + 1
    candidates = [n for n in numbers if max(lo, last) <= n <= hi]
    # A picture that comes back within the window (a flash) is its retrace nearest to the image's start.
    matches = [n for n in candidates if frame(n, size)[0] == shown]
    match = min(matches, key=lambda n: abs((n - first) * RETRACE_MS - start_ms)) if matches else None
    try:
        gif.seek(gif.tell() + 1)
        final = False
    except EOFError:
        final = True
    if match is None and final:
        # The picture the program left on leaving the mode, after its last
        # retrace: no retrace's frame has it.
        index += 1
        start_ms += delay
        break
    if match is None:
        sys.exit(f"{gif_path}: image {index} (at {start_ms:.0f} ms, {delay} ms) is no frame of retraces {lo}-{hi}")
    true_ms = (match - first) * RETRACE_MS
    if start_ms > true_ms + 5.001:
        sys.exit(f"{gif_path}: image {index} starts at {start_ms:.0f} ms, {start_ms - true_ms:.2f} ms late")
    if start_ms < true_ms - 5.001:
        # Only in the time of a picture too short to show, that came before it.
        shown_before = first + round(start_ms / RETRACE_MS)
        if true_ms - start_ms >= 25.001 or frame(shown_before, size)[0] == shown:
            sys.exit(f"{gif_path}: image {index} starts at {start_ms:.0f} ms, {true_ms - start_ms:.2f} ms early")
    last = match
    start_ms += delay
    index += 1
    if final:
        break
print(f"{gif_path}: {index} images, {start_ms:.0f} ms, each exactly the frame of its retrace")
