#!/usr/bin/env python3
"""The road from a session to a film, as docs/REPLAY.md gives it (its
```sh film block), followed as written, from a folder that stands for the
checkout (build/ and pictures/ in it): the first command, a session in a
window, under Xvfb with keys typed into its window, ending with status 0
and leaving its log; the second as it stands, leaving a video; the third,
the video opened in chromium, where it must play: a real chromium window
on the same X server (--no-sandbox, as CI runs as root, and a profile of
its own), its picture read from the screen twice, moving and not blank.

    tests/host/film_road_test.py CHECKOUT BUILD WORK
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

from x_session import start_xvfb, window_of, x

checkout, build, work = (os.path.abspath(a) for a in sys.argv[1:4])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
os.symlink(build, os.path.join(work, "build"))
os.symlink(os.path.join(checkout, "pictures"), os.path.join(work, "pictures"))

text = open(os.path.join(checkout, "docs", "REPLAY.md")).read()
block = re.search(r"^```sh film\n(.*?)^```", text, re.S | re.M)
if not block:
    raise SystemExit("FAIL docs/REPLAY.md has no ```sh film block")
commands = [line for line in block[1].splitlines() if line.strip()]
if len(commands) != 3:
    raise SystemExit(f"FAIL the film's road is {len(commands)} commands, not three")
play, replay, watch = commands
env = {k: v for k, v in os.environ.items() if not k.startswith("TREDICI_")}


def run(command, **kw):
    return subprocess.Popen(shlex.split(command), cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, **kw)


server = start_xvfb()
env["DISPLAY"] = os.environ["DISPLAY"]
try:
    # 1. The session: showcase in its window, a key now and then moving it
    # on, Esc ending it.
    session = run(play)
    window = window_of("showcase")
    time.sleep(1.5)
    for key in ["x", "x", "x", "Escape"]:
        x("xdotool", "key", "--window", window, key)
        time.sleep(1.2)
    said = session.communicate(timeout=60)[0]
    if session.returncode != 0 or not os.path.getsize(os.path.join(work, "walk.log")):
        raise SystemExit(f"FAIL {play}: status {session.returncode}, said {said!r}")
    print(f"film: {play}: played by keys in a window, {os.path.getsize(os.path.join(work, 'walk.log'))} bytes of log")

    # 2. The replay into a film.
    started = time.monotonic()
    film = run(replay)
    said = film.communicate(timeout=600)[0]
    took = time.monotonic() - started
    video = os.path.join(work, "walk.mp4")
    if film.returncode != 0 or not os.path.exists(video):
        raise SystemExit(f"FAIL {replay}: status {film.returncode}, said {said!r}")
    probe = x("ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
              "-show_entries", "format=duration", "-of", "default=nw=1", video)
    print(f"film: {replay}: {os.path.getsize(video)} bytes in {took:.1f} s ({' '.join(probe.split())})")

    # 3. The film in a browser: chromium's own window, as a person opens it.
    profile = os.path.join(work, "profile")
    words = shlex.split(watch)
    browser = subprocess.Popen(words[:1] + ["--no-sandbox", f"--user-data-dir={profile}", "--no-first-run",
                                            "--disable-gpu", "--window-size=1000,800"] + words[1:],
                               cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window_of("walk.mp4")
        shots = []
        # Inside the picture, clear of the page's bar above and the
        # controls below, a second apart while the film plays (showcase
        # fades between its scenes: one shot may fall on a dark moment).
        for wait in (2.0, 1.0, 1.0):
            time.sleep(wait)
            shot = os.path.join(work, f"screen-{len(shots)}.png")
            x("import", "-window", "root", "-crop", "700x500+150+200", shot)
            shots.append(shot)
        stats = [x("convert", s, "-colorspace", "gray", "-format", "%[fx:mean] %[fx:standard_deviation]", "info:")
                 for s in shots]
        moved = [subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                                text=True).stderr.split()[0] for a, b in zip(shots, shots[1:])]
    finally:
        browser.terminate()
        browser.wait(timeout=30)
    deviation = max(float(s.split()[1]) for s in stats)
    print(f"film: {watch}: chromium shows it playing: {' and '.join(moved)} pixels changed a second apart, the "
          f"pictures' grey mean and deviation {', '.join(stats)}")
    if max(float(m) for m in moved) < 1000 or deviation < 0.02:
        raise SystemExit(f"FAIL {watch}: the film does not play in chromium ({moved} pixels moved, {stats})")
finally:
    server.terminate()
