#!/usr/bin/env python3
"""The mouse driver's pointer under the hand, in a real window under Xvfb.

While the pointer is not grabbed, the arrow the window draws is on the
picture pixel under the desktop's pointer after any move, within one picture
pixel: in paint (where the strokes land under the hand too) at the driver's
default range, in a window of a whole scale and in one with bars beside the
picture; in showcase's mouse scene, at the place its range confines it to.

    window_pointer_test.py PAINT SHOWCASE PICTURES
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

sys.dont_write_bytecode = True  # nothing written beside the tests
from picture_match import picture_rect  # noqa: E402
from x_session import start_xvfb, window_of, x  # noqa: E402
PAINT, SHOWCASE = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
PICTURES = os.path.realpath(sys.argv[3])
WORK = tempfile.mkdtemp(prefix="tredici-pointer-")
shutil.copy(os.path.join(PICTURES, "vista.pcx"), WORK)
failures = []
# The system's GL driver and D-Bus libraries leave a few allocations behind at
# exit (in modules already unloaded): leak checking is off for the window
# runs; every other check stays.
WINDOW_ASAN = (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")


def fail(what):
    failures.append(what)
    print("FAIL:", what, flush=True)


def geometry(wid):
    g = dict(line.split("=") for line in x("xdotool", "getwindowgeometry", "--shell", wid).split())
    return int(g["WIDTH"]), int(g["HEIGHT"])


def to_window(rect, px, py):
    """The window pixel at the middle of picture pixel (px, py)."""
    rx, ry, rw, rh = rect
    return int(rx + (px + 0.5) * rw / 320), int(ry + (py + 0.5) * rh / 200)


def to_picture(rect, wx, wy):
    rx, ry, rw, rh = rect
    return (wx + 0.5 - rx) * 320 / rw, (wy + 0.5 - ry) * 200 / rh


def shot(wid):
    data = subprocess.run(["xwd", "-silent", "-id", wid], check=True, capture_output=True).stdout
    path = os.path.join(WORK, "shot.png")
    subprocess.run(["convert", "xwd:-", path], input=data, check=True)
    return Image.open(path).convert("RGB")


def arrow_tip(wid, rect, hand, away):
    """The picture pixel of the arrow's tip with the hand at `hand` (window
    pixels): the top left of what differs from a shot with the hand `away`."""
    x("xdotool", "mousemove", "--window", wid, *map(str, away))
    time.sleep(0.3)
    before = shot(wid)
    x("xdotool", "mousemove", "--window", wid, *map(str, hand))
    time.sleep(0.3)
    after = shot(wid)
    diff = ImageChops.difference(before, after).convert("L").point(lambda v: 255 if v > 40 else 0)
    # The arrow where the hand is now: what differs once the arrow left
    # `away` (inside any range) is put out of the way.
    ax, ay = away
    diff.paste(0, (max(ax - 40, 0), max(ay - 40, 0), ax + 80, ay + 80))
    box = diff.getbbox()
    return to_picture(rect, box[0], box[1]) if box else None


def check_tip(what, tip, want):
    if tip is None:
        fail(f"{what}: no arrow under the hand")
        return
    dx, dy = tip[0] - want[0], tip[1] - want[1]
    print(f"{what}: arrow at ({tip[0]:.1f}, {tip[1]:.1f}), wanted ({want[0]}, {want[1]})", flush=True)
    if abs(dx) > 1.5 or abs(dy) > 1.5:  # the tip's pixel is at most one from the wanted one
        fail(f"{what}: the arrow is {dx:+.1f}, {dy:+.1f} picture pixels from the hand")


def paint(size):
    """Dots painted and the arrow followed, at the points a person might try."""
    env = dict(os.environ, TREDICI_HOST="window", TREDICI_PNG=os.path.join(WORK, "painted.png"), ASAN_OPTIONS=WINDOW_ASAN)
    p = subprocess.Popen([PAINT, "--scale=2"], cwd=WORK, env=env)
    wid = window_of("paint")
    if size:
        x("xdotool", "windowsize", "--sync", wid, *map(str, size))
        time.sleep(0.5)
    w, h = geometry(wid)
    rect = picture_rect(w, h)
    print(f"paint: window {w} x {h}, picture at {rect}", flush=True)
    targets = [(40, 40), (200, 150), (300, 20), (120, 180), (41, 41)]
    for px, py in targets:
        hand = to_window(rect, px, py)
        check_tip(f"paint {w} x {h}, hand at ({px}, {py})", arrow_tip(wid, rect, hand, to_window(rect, 160, 100)), (px, py))
        x("xdotool", "mousemove", "--window", wid, *map(str, hand))
        time.sleep(0.3)
        x("xdotool", "mousedown", "1")
        time.sleep(0.3)
        x("xdotool", "mouseup", "1")
        time.sleep(0.2)
    x("xdotool", "windowfocus", "--sync", wid, "key", "Escape")
    if p.wait(timeout=30) != 0:
        fail(f"paint {w} x {h}: status {p.returncode}")
        return
    # Each dot (3 x 3 in the first colour, white) centred where the hand was.
    picture = Image.open(os.path.join(WORK, "painted.png")).convert("RGB")
    for px, py in targets[:-1]:
        near = [(u, v) for u in range(px - 4, px + 5) for v in range(py - 4, py + 5)
                if 0 <= u < 320 and 0 <= v < 200 and picture.getpixel((u, v)) == (255, 255, 255)]
        if not near:
            fail(f"paint {w} x {h}: no stroke near ({px}, {py})")
            continue
        cx = sum(u for u, _ in near) / len(near)
        cy = sum(v for _, v in near) / len(near)
        if abs(cx - px) > 1 or abs(cy - py) > 1:
            fail(f"paint {w} x {h}: the stroke for ({px}, {py}) landed at ({cx:.1f}, {cy:.1f})")


def showcase():
    """The mouse scene's range: the middle of the screen, x 80-240, y 50-150."""
    env = dict(os.environ, TREDICI_HOST="window", ASAN_OPTIONS=WINDOW_ASAN)
    p = subprocess.Popen([SHOWCASE, "--scale=2"], cwd=WORK, env=env)
    wid = window_of("showcase")
    rect = picture_rect(*geometry(wid))
    # A key moves on from each scene to the next: eight of them to the mouse.
    time.sleep(1.5)
    for _ in range(8):
        x("xdotool", "windowfocus", "--sync", wid, "key", "space")
        time.sleep(0.7)
    # The scene has begun once the arrow follows the hand in the middle.
    for _ in range(15):
        tip = arrow_tip(wid, rect, to_window(rect, 150, 100), to_window(rect, 100, 140))
        if tip and abs(tip[0] - 150) <= 1.5 and abs(tip[1] - 100) <= 1.5:
            break
    check_tip("showcase, hand at (150, 100)", tip, (150, 100))
    # Beyond the range the arrow stays at its edge (the scene lasts six seconds).
    for hand, want in (((10, 10), (80, 50)), ((310, 190), (240, 150)), ((200, 20), (200, 50))):
        check_tip(f"showcase, hand at {hand}", arrow_tip(wid, rect, to_window(rect, *hand), to_window(rect, 160, 100)),
                  want)
    x("xdotool", "windowfocus", "--sync", wid, "key", "Escape")
    p.wait(timeout=30)


server = start_xvfb()
try:
    paint(None)
    paint((900, 600))
    showcase()
finally:
    server.terminate()
    shutil.rmtree(WORK, ignore_errors=True)
if failures:
    sys.exit(f"{len(failures)} failed")
print("the pointer is under the hand")
