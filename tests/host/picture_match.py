"""Finding the program's picture in a screenshot and sampling it, for the
host checks: the picture on a terminal's white background, where a window
draws it, and the screenshot's pixel under each of the 320 x 200 frame's
pixel centres."""
import sys
from PIL import Image, ImageChops


def screenshot(path, border=0):
    """The screenshot as RGB, without `border` pixels of the window's frame on each side."""
    shot = Image.open(path).convert("RGB")
    return shot.crop((border, border, shot.size[0] - border, shot.size[1] - border)) if border else shot


def on_white(shot):
    """The box (x0, y0, x1, y1) of what differs from a terminal's white background; the check ends if nothing does."""
    white = Image.new("RGB", shot.size, (255, 255, 255))
    box = ImageChops.difference(shot, white).convert("L").point(lambda v: 255 if v > 40 else 0).getbbox()
    if not box:
        sys.exit("no picture in the terminal")
    return box


def picture_rect(w, h):
    """Where the window draws the 4:3 picture (fitted, centred)."""
    if w * 3 <= h * 4:
        pw, ph = w, w * 3 // 4
    else:
        pw, ph = h * 4 // 3, h
    return (w - pw) // 2, (h - ph) // 2, pw, ph


def at_centres(shot, x0, y0, w, h):
    """For each of the frame's pixels (x, y), the screenshot's pixel at its centre, the picture being w x h at x0, y0."""
    px = shot.load()
    xs = [x0 + int((x + 0.5) * w / 320) for x in range(320)]
    for y in range(200):
        sy = y0 + int((y + 0.5) * h / 200)
        for x in range(320):
            yield x, y, px[xs[x], sy]
