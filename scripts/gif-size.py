#!/usr/bin/python3
"""The GIF recorder's sizes against gifsicle -O3's (lossless: the same pixels
and delays) and its coding time: razir and davuz, ten seconds of each
(700 retraces on the virtual clock), native and 4:3. gifsicle is run on the
project's file only to measure; the project never uses it.
    scripts/gif-size.py [BUILD]"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
pictures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures")
gifsicle = shutil.which("gifsicle")
work = tempfile.mkdtemp()
print("| recording | tredici | after gifsicle -O3 | ratio | coding time (median of 5, range) |")
print("|---|---|---|---|---|")
for program in ("razir/razir", "davuz/davuz"):
    for size in ("native", "4:3"):
        out = os.path.join(work, "run.gif")
        times = []
        for _ in range(5):
            start = time.perf_counter()
            subprocess.run([os.path.join(build, program), "--host=headless", "--dir=" + pictures, "--time=1000000",
                            "--keys=700", "--gif=" + out, "--record=" + size], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times.append(time.perf_counter() - start)
        ours = os.path.getsize(out)
        if gifsicle:
            best = os.path.join(work, "best.gif")
            subprocess.run([gifsicle, "-O3", out, "-o", best], check=True, stderr=subprocess.DEVNULL)
            theirs = os.path.getsize(best)
            against = f"{theirs / 1000:.0f} kB | {ours / theirs:.2f}x"
        else:
            against = "(no gifsicle) | -"
        print(f"| {os.path.basename(program)}, {size} | {ours / 1000:.0f} kB | {against} | "
              f"{statistics.median(times) * 1000:.0f} ms ({min(times) * 1000:.0f}-{max(times) * 1000:.0f}) |")
shutil.rmtree(work)
