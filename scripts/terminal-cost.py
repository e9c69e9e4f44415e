#!/usr/bin/python3
"""CPU per picture and bytes per second of the terminal host: razir and davuz
for ten real-clock seconds in a pseudo-terminal of 80 x 24 and 200 x 60 cells
(10 x 20 pixels each), in every mode; for pixels the script answers the
terminal's question as xterm (sixels) or kitty would. Nothing reads the picture but this
script, which counts the bytes as fast as they come.
    scripts/terminal-cost.py [BUILD] [--xterm | --kitty]   (CPU % in a real xterm or kitty instead)"""
import fcntl
import os
import pty
import re
import struct
import sys
import termios
import time

args = [a for a in sys.argv[1:] if not a.startswith("--")]
build = os.path.abspath(args[0] if args else "build")
pictures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures")
xterm_only = "--xterm" in sys.argv
kitty_only = "--kitty" in sys.argv
if not (xterm_only or kitty_only):
    print("| program | cells | mode | CPU per picture | pictures | bytes per second |")
    print("|---|---|---|---|---|---|")
for program in () if xterm_only or kitty_only else ("razir/razir", "davuz/davuz"):
    for cols, rows in ((80, 24), (200, 60)):
        for mode in ("half-blocks", "quadrants", "sextants", "sixels", "kitty"):
            pid, fd = pty.fork()
            if pid == 0:
                os.environ.update(TREDICI_HOST="terminal", TREDICI_KEYS="701", TREDICI_STATS="on",
                                  TERM="xterm-256color", COLORTERM="truecolor")
                os.execv(os.path.join(build, program),
                         [program, "--dir=" + pictures, "--time=1000000",
                          "--terminal=" + ("pixels" if mode in ("sixels", "kitty") else mode)])
            fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, cols * 10, rows * 20))
            total, out, asked = 0, b"", False
            start = time.time()
            while True:
                try:
                    data = os.read(fd, 1 << 16)
                except OSError:
                    break
                if not data:
                    break
                total += len(data)
                out = (out + data)[-4096:]
                if not asked and b"\x1b[c" in data:
                    # The terminal's answers: the kitty protocol, or sixels.
                    asked = True
                    os.write(fd, b"\x1b_Gi=31;OK\x1b\\\x1b[?62;c" if mode == "kitty" else b"\x1b[?62;4c")
            _, status, usage = os.wait4(pid, 0)
            seconds = time.time() - start
            drawn = re.search(rb"(\d+) pictures drawn", out)
            n = int(drawn.group(1)) if drawn else 0
            cpu = usage.ru_utime + usage.ru_stime
            print(f"| {os.path.basename(program)} | {cols} x {rows} | {mode} | "
                  f"{cpu / max(n, 1) * 1000:.2f} ms | {n} | {total / seconds / 1000:.0f} kB |")

# CPU in a real terminal: razir and davuz for twenty real seconds under
# Xvfb, the program's share and the terminal's own, as % of one core:
# xterm as a VT340 (sixels, 256 colour registers) at 160 x 60 cells, or
# kitty at 1280 x 800 pixels (its graphics protocol, and quadrants to
# compare), drawing with Mesa's software renderer as on a machine without a GPU.
if xterm_only or kitty_only:
    import shutil
    import subprocess
    import tempfile
    terminal = "kitty" if kitty_only else "xterm"
    if not (shutil.which("Xvfb") and shutil.which(terminal)):
        sys.exit(f"--{terminal} needs Xvfb and {terminal}")
    work = tempfile.mkdtemp()
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    display = os.read(r, 64).decode().strip()
    env = dict(os.environ, DISPLAY=":" + display, LIBGL_ALWAYS_SOFTWARE="1")
    print()
    print(f"| program | terminal | mode | program's CPU | {terminal}'s CPU | pictures drawn |")
    print("|---|---|---|---|---|---|")
    runs = [(p, m) for p in ("razir/razir", "davuz/davuz") for m in (("pixels", "quadrants") if kitty_only else ("pixels",))]
    for program, mode in runs:
        out = os.path.join(work, "usage")
        # The program's own use, as its parent inside the terminal sees it.
        inner = (f"import os,resource,subprocess;"
                 f"p=subprocess.run([{os.path.join(build, program)!r},'--dir='+{pictures!r},'--keys=1402',"
                 f"'--stats=on','--terminal={mode}'],env=dict(os.environ,TREDICI_HOST='terminal'),"
                 f"stderr=open({out + '.err'!r},'w'));"
                 f"u=resource.getrusage(resource.RUSAGE_CHILDREN);"
                 f"open({out!r},'w').write(str(u.ru_utime+u.ru_stime))")
        if kitty_only:
            where = "kitty, 1280 x 800 pixels"
            command = ["kitty", "--config", "NONE", "-o", "initial_window_width=1280", "-o",
                       "initial_window_height=800", "-o", "remember_window_size=no", sys.executable, "-c", inner]
        else:
            where = "xterm -ti vt340, 160 x 60"
            command = ["xterm", "-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256", "-fa", "Mono",
                       "-fs", "8", "-geometry", "160x60+0+0", "-e", sys.executable, "-c", inner]
        start = time.time()
        x = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(x.pid, 0)
        seconds = time.time() - start
        own = float(open(out).read())
        total = usage.ru_utime + usage.ru_stime
        drawn = re.search(r"(\d+) pictures drawn", open(out + ".err").read())
        print(f"| {os.path.basename(program)} | {where} | {mode} | {own / seconds * 100:.1f} % | "
              f"{(total - own) / seconds * 100:.1f} % | {drawn.group(1) if drawn else '?'} |")
    xvfb.terminate()
