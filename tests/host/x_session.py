"""A bare X server for the window tests, and the few xdotool calls they share."""
import os
import subprocess
import time


def x(*args, check=True):
    """A command's standard output (an X tool's, mostly)."""
    return subprocess.run(list(args), check=check, capture_output=True, text=True).stdout


def start_xvfb():
    """Xvfb on a display of its own choosing, which DISPLAY then names."""
    r, w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                              pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    os.environ["DISPLAY"] = ":" + os.read(r, 64).decode().strip()
    return server


def window_of(name):
    """The id of the visible window whose title begins with `name`."""
    for _ in range(300):
        ids = x("xdotool", "search", "--onlyvisible", "--name", f"^{name}", check=False).split()
        if ids:
            return ids[0]
        time.sleep(0.1)
    raise SystemExit(f"{name}: no window")
