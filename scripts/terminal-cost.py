#!/usr/bin/python3
"""CPU per picture and bytes per second of the terminal host: razir and davuz
for ten real-clock seconds in a pseudo-terminal of 80 x 24 and 200 x 60 cells
(10 x 20 pixels each), in every mode; for pixels the script answers the
terminal's question as xterm (sixels) or kitty would. Nothing reads the picture but this
script, which counts the bytes as fast as they come.
    scripts/terminal-cost.py [BUILD]"""
import fcntl
import os
import pty
import re
import struct
import sys
import termios
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
pictures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures")
print("| program | cells | mode | CPU per picture | pictures | bytes per second |")
print("|---|---|---|---|---|---|")
for program in ("razir/razir", "davuz/davuz"):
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
