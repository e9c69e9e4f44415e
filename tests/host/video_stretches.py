#!/usr/bin/python3
"""A video long enough to be coded in several stretches side by side, beside
the PNG frames of the same run: every picture is in it once, in order, at its
own retrace's time (exactly, across the stretches' joins), decoding times
rise, and each decoded picture, brought back to 320 x 200, is near its own
frame and nearer it than the pictures beside it.
    video_stretches.py VIDEO FRAMES_FOLDER LIMIT"""
import os
import subprocess
import sys
from fractions import Fraction

from PIL import Image, ImageChops, ImageStat

video, folder, limit = sys.argv[1], sys.argv[2], float(sys.argv[3])
RETRACE = Fraction(800 * 449, 25_175_000)  # seconds a retrace, the recorder's clock
names = sorted(os.listdir(folder))
numbers = [int(n[6:12]) for n in names]
# The run's distinct pictures (a repeated frame is the same file), from the
# first that is not one flat colour, as the video begins.
pictures = []
for n, number in zip(names, numbers):
    path = os.path.join(folder, n)
    inode = os.stat(path).st_ino
    if pictures and pictures[-1][2] == inode:
        continue
    if not pictures and len(set(Image.open(path).getdata())) == 1:
        continue
    pictures.append((number, path, inode))
first = pictures[0][0]
expected = [(number - first, path) for number, path, _ in pictures]
expected.append((numbers[-1] - first, pictures[-1][1]))  # the last picture again at the run's end


def fail(message):
    print(f"{video}: {message}")
    sys.exit(1)


def differs(a, b):
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3


probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=time_base:packet=pts,dts", "-of", "csv=p=0", video], capture_output=True, text=True,
                       check=True).stdout.split()
base = Fraction(next(line for line in probe if "/" in line))
packets = [tuple(int(v) for v in line.split(",")[:2]) for line in probe if "/" not in line]
dts = [d for _, d in packets]
if any(b <= a for a, b in zip(dts, dts[1:])):
    fail("decoding times do not rise")
if any(d > p for p, d in packets):
    fail("a packet is decoded after it is shown")
got = [round(p * base / RETRACE) for p in sorted(p for p, _ in packets)]
want = [pts for pts, _ in expected]
if got != want:
    wrong = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    fail(f"{len(got)} pictures, {len(want)} expected; picture {wrong} at retrace "
         f"{got[wrong] if wrong < len(got) else None}, expected {want[wrong] if wrong < len(want) else None}")
raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-vf", "scale=320:200:flags=area", "-fps_mode",
                      "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True,
                     check=True).stdout
size = 320 * 200 * 3
if len(raw) != size * len(expected):
    fail(f"{len(raw) // size} pictures decoded, {len(expected)} expected")
worst = 0.0
frames = [Image.open(path).convert("RGB") for _, path in expected]
for i, frame in enumerate(frames):
    decoded = Image.frombytes("RGB", (320, 200), raw[i * size:(i + 1) * size])
    difference = differs(decoded, frame)
    worst = max(worst, difference)
    if difference > limit:
        fail(f"picture {i} (retrace {expected[i][0] + first}) differs from its frame by {difference:.2f} a channel")
    # Nearer its own frame than the pictures beside it: none is in another's place.
    for j in (i - 1, i + 1):
        if 0 <= j < len(frames) and frames[j] != frame and differs(decoded, frames[j]) <= difference:
            fail(f"picture {i} (retrace {expected[i][0] + first}) is nearer the frame of picture {j}")
print(f"{video}: {len(expected)} pictures, each at its retrace; at most {worst:.2f} a channel from its frame")
