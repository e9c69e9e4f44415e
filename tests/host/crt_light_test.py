#!/usr/bin/env python3
"""The CRT look's light in a real window under Xvfb, at every size from
640 x 480 to full screen in steps of 40 pixels across:

- the picture's mean light (the shot over the sharp one) changes by at
  most 3 % from one size to the next, the grille's coming in included;
- each picture row gets the same light at every size, within 5 %, however
  the window's pixel rows fall on it (its scanline taken by area).

Prints the table it checks.

    crt_light_test.py RAZIR PICTURES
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
RAZIR, PICTURES = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
WORK = tempfile.mkdtemp(prefix="tredici-crt-")
shutil.copy(os.path.join(PICTURES, "fondo.pcx"), WORK)
SCREEN = (1920, 1080)


def run(*args, **kw):
    return subprocess.run(list(args), check=True, capture_output=True, **kw).stdout


def shot(wid):
    path = os.path.join(WORK, "shot.png")
    subprocess.run(["convert", "xwd:-", path], input=run("xwd", "-silent", "-id", wid), check=True)
    return Image.open(path).convert("RGB")


def steady_shot(wid):
    """A shot once the window has drawn its new size (two alike in a row)."""
    last = None
    for _ in range(40):
        time.sleep(0.3)
        now = shot(wid)
        if last is not None and now.size == last.size and not ImageChops.difference(now, last).getbbox():
            return now
        last = now
    return last


def light(crt, sharp):
    """The mean light and each picture row's: the CRT shot over the sharp one
    at the same size, so the picture's own content drops out (its dark
    colours, which say little, left out); a pixel row counts towards each
    picture row by the part of it that row covers."""
    x0, y0, w, h = picture_rect(*crt.size)
    c, s = crt.load(), sharp.load()
    k = h / 200
    rows = [[0.0, 0.0] for _ in range(200)]
    total = [0.0, 0.0]
    for y in range(h):
        got = want = 0.0
        for x in range(0, w, 2):  # every grille column in turn
            q = s[x0 + x, y0 + y]
            if min(q) < 40:
                continue
            got += sum(c[x0 + x, y0 + y])
            want += sum(q)
        total[0] += got
        total[1] += want
        for j in range(int(y / k), min(int((y + 1) / k) + 1, 200)):
            part = min(y + 1, (j + 1) * k) - max(y, j * k)
            if part > 0:
                rows[j][0] += got * part
                rows[j][1] += want * part
    return total[0] / total[1], [g / f if f else None for g, f in rows]


def row_difference(ref, a, b):
    """The mean difference of two rows of the frame, a channel."""
    p = ref.load()
    return sum(abs(u - v) for x in range(320) for u, v in zip(p[x, a], p[x, b])) / 960


def sweep(look, sizes):
    """Shots of razir's held frame in the window at each size, in a look."""
    env = dict(os.environ, TREDICI_HOST="window", TREDICI_CLOCK="virtual", TREDICI_TIME="1000000",
               TREDICI_HOLD="72", TREDICI_LOOK=look, ASAN_OPTIONS=(os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":"))
    program = subprocess.Popen([RAZIR, "--scale=2"], cwd=WORK, env=env)
    paths = []
    try:
        wid = run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^razir$").split()[0].decode()
        run("xdotool", "windowmove", "--sync", wid, "0", "0")  # room for every size
        for size in sizes:
            if size == "full screen":
                run("xdotool", "windowfocus", "--sync", wid, "key", "F11")
            else:
                run("xdotool", "windowsize", "--sync", wid, *map(str, size))
            paths.append(os.path.join(WORK, f"{look}-{len(paths)}.png"))
            steady_shot(wid).save(paths[-1])
    finally:
        program.terminate()
        program.wait()
    return paths


def main():
    r, w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    os.environ["DISPLAY"] = ":" + os.read(r, 64).decode().strip()
    env = dict(os.environ, TREDICI_TIME="1000000")
    env.pop("DISPLAY")
    subprocess.run([RAZIR, "--host=headless", "--keys=70", "--png=ref.png"], cwd=WORK, env=env, check=True)
    ref = Image.open(os.path.join(WORK, "ref.png")).convert("RGB")
    try:
        sizes = [(w, w * 3 // 4) for w in range(640, SCREEN[1] * 4 // 3 + 1, 40)] + ["full screen"]
        results = []
        for crt, sharp in zip(sweep("crt", sizes), sweep("sharp", sizes)):
            im = Image.open(crt).convert("RGB")
            results.append((im.size, *light(im, Image.open(sharp).convert("RGB"))))
    finally:
        server.terminate()
        shutil.rmtree(WORK, ignore_errors=True)

    # Each picture row's light at every size against its median over the sizes.
    # The pattern, not the picture: rows whose neighbours hold much the same
    # colours (where rows of other colours meet, the bloom of the colours the
    # scaling mixes there changes with the size, as it should).
    usable = [j for j in range(1, 199) if all(res[2][j] is not None for res in results) and
              all(row_difference(ref, j, j + d) < 6 for d in (-1, 1))]
    median = {j: sorted(res[2][j] for res in results)[len(results) // 2] for j in usable}
    failures = []
    print("| window | picture rows a pixel row | mean light | change | rows off their light (most) |")
    print("|---|---|---|---|---|")
    previous = None
    for (w, h), mean, rows in results:
        ph = picture_rect(w, h)[3]
        worst = max(abs(rows[j] / median[j] - 1) for j in usable)
        change = (mean / previous - 1) if previous else 0.0
        print(f"| {w} x {h} | {ph / 200:.2f} | {mean:.3f} | {change * 100:+.1f} % | {worst * 100:.1f} % |")
        if abs(change) > 0.03:
            failures.append(f"{w} x {h}: the mean light changes by {change * 100:+.1f} % from the size before")
        if worst > 0.05:
            failures.append(f"{w} x {h}: a picture row is {worst * 100:.1f} % off its light")
        previous = mean
    print(f"({len(usable)} of the 200 rows: those whose neighbours hold much the same colours)")
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


main()
