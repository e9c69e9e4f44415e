#!/usr/bin/env python3
"""Runs recorded where people meet them, replayed headless to the same frames.

showcase in a real terminal (tmux) on the real clock, keys through its
scenes, with --record-input and --png-frames in the same run; paint in a
window under Xvfb (without a window manager and with openbox), drawn with
xdotool strokes and colour changes. Each log replays headless to PNG frames
byte for byte the recorded run's, and showcase's replays in tmux too, at its
pace, a key typed meanwhile not the program's. A key edited in the log (one
of showcase's made an Esc) is caught at the retrace it was typed in.

    replay_hosts_test.py SHOWCASE PAINT PICTURES
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written beside the tests
import input_log  # noqa: E402
from x_session import start_xvfb, window_of, x  # noqa: E402

SHOWCASE, PAINT, PICTURES = (os.path.realpath(a) for a in sys.argv[1:4])
WORK = tempfile.mkdtemp(prefix="tredici-replay-hosts-")
shutil.copy(os.path.join(PICTURES, "vista.pcx"), WORK)
failures = []
# The system's GL driver leaves a few allocations behind at exit: leak
# checking is off for the window run.
WINDOW_ASAN = (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")


def fail(what):
    failures.append(what)
    print("FAIL:", what, flush=True)


def replay_matches(program, name):
    """Replays WORK/NAME.log headless; its frames against WORK/NAME."""
    replayed = os.path.join(WORK, name + "-replayed")
    r = subprocess.run([program, "--host=headless", f"--replay={name}.log", f"--png-frames={replayed}"], cwd=WORK,
                       capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        fail(f"{name}: the replay ended with status {r.returncode}: {r.stderr.strip()}")
        return
    recorded = sorted(os.listdir(os.path.join(WORK, name)))
    if recorded != sorted(os.listdir(replayed)):
        fail(f"{name}: {len(recorded)} frames recorded, {len(os.listdir(replayed))} replayed")
        return
    differ = [f for f in recorded
              if open(os.path.join(WORK, name, f), "rb").read() != open(os.path.join(replayed, f), "rb").read()]
    if differ:
        fail(f"{name}: {len(differ)} frames differ, the first {differ[0]}")
    data = open(os.path.join(WORK, name + ".log"), "rb").read()
    kinds = {}
    for r in input_log.read(data)[1]:
        kinds[r["kind"]] = kinds.get(r["kind"], 0) + 1
    print(f"{name}: {len(recorded)} frames replayed byte for byte from a log of {len(data)} bytes: "
          + ", ".join(f"{k} {n}" for k, n in sorted(kinds.items())), flush=True)
    return kinds


def showcase_in_tmux():
    sock = os.path.join(WORK, "tmux")
    script = os.path.join(WORK, "showcase.sh")
    with open(script, "w") as f:
        f.write(f"cd '{WORK}'\n'{SHOWCASE}' --host=terminal --record-input=showcase.log --png-frames=showcase "
                f"2>showcase.err\necho $? >showcase.status\nsleep 30\n")
    x("tmux", "-S", sock, "new-session", "-d", "-s", "show", "-x", "120", "-y", "45", f"bash {script}")
    try:
        time.sleep(2)
        # A key moves on from each scene to the next; Esc ends the show.
        for _ in range(7):
            x("tmux", "-S", sock, "send-keys", "-t", "show", "x")
            time.sleep(1.0)
        x("tmux", "-S", sock, "send-keys", "-t", "show", "Escape")
        status = os.path.join(WORK, "showcase.status")
        for _ in range(100):
            if os.path.exists(status):
                break
            time.sleep(0.1)
        screen = x("tmux", "-S", sock, "capture-pane", "-p", "-t", "show")
    finally:
        subprocess.run(["tmux", "-S", sock, "kill-server"], capture_output=True)
    if not os.path.exists(status) or open(status).read().strip() != "0":
        fail(f"showcase in tmux did not end with 0: {open(os.path.join(WORK, 'showcase.err')).read()!r}")
        print(screen)
        return False
    replay_matches(SHOWCASE, "showcase")
    return True


def replay_in_tmux():
    """The showcase log replayed in the terminal: at its pace, a key typed
    meanwhile not the program's, the frames the recorded run's."""
    sock = os.path.join(WORK, "tmux-replay")
    script = os.path.join(WORK, "replay.sh")
    with open(script, "w") as f:
        f.write(f"cd '{WORK}'\n'{SHOWCASE}' --host=terminal --replay=showcase.log --png-frames=showcase-in-tmux "
                f"2>replay.err\necho $? >replay.status\nsleep 30\n")
    start = time.monotonic()
    x("tmux", "-S", sock, "new-session", "-d", "-s", "again", "-x", "120", "-y", "45", f"bash {script}")
    status = os.path.join(WORK, "replay.status")
    try:
        time.sleep(2)
        x("tmux", "-S", sock, "send-keys", "-t", "again", "x")
        for _ in range(600):
            if os.path.exists(status):
                break
            time.sleep(0.1)
    finally:
        subprocess.run(["tmux", "-S", sock, "kill-server"], capture_output=True)
    took = time.monotonic() - start
    err = os.path.join(WORK, "replay.err")
    said = open(err).read().strip() if os.path.exists(err) else ""
    if not os.path.exists(status) or open(status).read().strip() != "0":
        fail(f"the replay in tmux did not end with 0: {said!r}")
        return
    recorded = sorted(os.listdir(os.path.join(WORK, "showcase")))
    if recorded != sorted(os.listdir(os.path.join(WORK, "showcase-in-tmux"))):
        differ = ["(not the same frames)"]
    else:
        differ = [f for f in recorded if open(os.path.join(WORK, "showcase", f), "rb").read()
                  != open(os.path.join(WORK, "showcase-in-tmux", f), "rb").read()]
    # At its pace: the recorded retraces take their time (70.086 a second), less a little for the start.
    seconds = len(recorded) / 70.086
    print(f"showcase replayed in tmux: {len(recorded)} frames in {took:.1f} s ({seconds:.1f} s of retraces)", flush=True)
    if differ:
        fail(f"the replay in tmux: {len(differ)} frames differ, the first {differ[0]}")
    if took < seconds * 0.8:
        fail(f"the replay in tmux took {took:.1f} s for {seconds:.1f} s of retraces: not at the recorded pace")


def edited_key():
    """The third key typed made an Esc: the show ends there, and the replay says so."""
    data = bytearray(open(os.path.join(WORK, "showcase.log"), "rb").read())
    _, records = input_log.read(bytes(data))
    retrace, typed = 0, 0
    for r in records:
        if r["kind"] == "retrace":
            retrace += 1
        elif r["kind"] == "retrace-after":
            retrace += r["retraces"]
        elif r["kind"] == "key" and r["char"] == ord("x"):
            typed += 1
            if typed == 3:
                data[r["end"] - 2:r["end"]] = bytes([0x01, 27])
                break
    else:
        fail("showcase's log holds fewer than three keys")
        return
    open(os.path.join(WORK, "edited.log"), "wb").write(data)
    r = subprocess.run([SHOWCASE, "--host=headless", "--replay=edited.log"], cwd=WORK, capture_output=True, text=True,
                       timeout=300)
    said = r.stderr.strip()
    marker = "diverged from the recorded run at retrace "
    at = int(said.split(marker, 1)[1].split(":")[0]) if marker in said else None
    print(f"edited key at retrace {retrace}: status {r.returncode}, {said}", flush=True)
    if r.returncode != 4 or at is None or not retrace <= at <= retrace + 70:
        fail(f"the edited key (typed at retrace {retrace}) was not caught there: status {r.returncode}, {said!r}")


def paint_in_a_window(name):
    env = dict(os.environ, TREDICI_HOST="window", ASAN_OPTIONS=WINDOW_ASAN)
    p = subprocess.Popen([PAINT, "--scale=2", f"--record-input={name}.log", f"--png-frames={name}"], cwd=WORK, env=env)
    wid = window_of("paint")
    time.sleep(0.5)

    def stroke(points, button="1"):
        x("xdotool", "mousemove", "--window", wid, *map(str, points[0]))
        time.sleep(0.1)
        x("xdotool", "mousedown", button)
        for px, py in points[1:]:
            x("xdotool", "mousemove", "--window", wid, str(px), str(py))
            time.sleep(0.05)
        x("xdotool", "mouseup", button)
        time.sleep(0.1)

    stroke([(100 + 20 * i, 100 + 7 * i) for i in range(12)])
    x("xdotool", "click", "--window", wid, "3")  # the next colour
    time.sleep(0.2)
    stroke([(500, 80 + 25 * i) for i in range(12)])
    x("xdotool", "click", "--window", wid, "3")
    time.sleep(0.2)
    stroke([(200 + 15 * i, 400 - 9 * i) for i in range(15)])
    x("xdotool", "windowfocus", "--sync", wid, "key", "c")  # cleared
    time.sleep(0.3)
    stroke([(300 + 10 * i, 300) for i in range(10)])
    x("xdotool", "windowfocus", "--sync", wid, "key", "Escape")
    if p.wait(timeout=30) != 0:
        fail(f"paint in a window ended with status {p.returncode}")
        return
    kinds = replay_matches(PAINT, name) or {}
    if kinds.get("buttons", 0) < 8 or kinds.get("place", 0) < 20:
        fail(f"{name}: the log does not hold the strokes and clicks made")


server = None
try:
    if showcase_in_tmux():
        replay_in_tmux()
        edited_key()
    server = start_xvfb()
    paint_in_a_window("paint")
    # And with a window manager, as on a desktop.
    if shutil.which("openbox"):
        wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        try:
            paint_in_a_window("paint-openbox")
        finally:
            wm.terminate()
    else:
        print("no openbox: the run under a window manager left out")
finally:
    if server:
        server.terminate()
    shutil.rmtree(WORK, ignore_errors=True)
if failures:
    sys.exit(f"{len(failures)} failed")
print("runs in the terminal and the window replay to the same frames")
