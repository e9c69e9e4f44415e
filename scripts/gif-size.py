#!/usr/bin/python3
"""The GIF recorder's sizes against gifsicle -O3's (lossless: the same pixels
and delays) and its coding time: the programs and every example, ten
seconds of each (700 retraces on the virtual clock), at each recording size.
gifsicle is run on the project's file only to measure; the project never
uses it.
    scripts/gif-size.py [BUILD] [--quick]   (--quick: one run each, razir and davuz)"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

args = [a for a in sys.argv[1:] if a != "--quick"]
quick = "--quick" in sys.argv[1:]
build = os.path.abspath(args[0] if args else "build")
programs = ["razir/razir", "davuz/davuz"]
if not quick:
    programs += ["razir/urti", "showcase/showcase"]
    examples = os.path.join(build, "examples")
    programs += sorted(os.path.join("examples", name) for name in os.listdir(examples)
                       if os.access(os.path.join(examples, name), os.X_OK) and
                       os.path.isfile(os.path.join(examples, name)))
pictures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures")
gifsicle = shutil.which("gifsicle")
work = tempfile.mkdtemp()
print("| recording | tredici | after gifsicle -O3 | ratio | coding time (median of 3, range) |")
print("|---|---|---|---|---|")
for program in programs:
    for size in ("native", "4:3", "5x6"):
        out = os.path.join(work, "run.gif")
        times = []
        for _ in range(1 if quick else 3):
            start = time.perf_counter()
            subprocess.run([os.path.join(build, program), "--host=headless", "--dir=" + pictures, "--time=1000000", "--mouse=on",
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
