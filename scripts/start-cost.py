#!/usr/bin/python3
"""Start-up beside its floor: razir's headless start and first retrace
(--keys=1 on the virtual clock) beside an empty C++ program compiled here,
RUNS interleaved runs each, median and range, pinned to one core.
    scripts/start-cost.py [BUILD] [RUNS]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 40
work = tempfile.mkdtemp()
with open(os.path.join(work, "empty.cpp"), "w") as f:
    f.write("int main() { return 0; }\n")
subprocess.run(["c++", "-O2", "-o", os.path.join(work, "empty"), os.path.join(work, "empty.cpp")], check=True)
core = str(sorted(os.sched_getaffinity(0))[-1])
env = dict(os.environ, TREDICI_CLOCK="virtual")
env.pop("DISPLAY", None)
razir = os.path.join(build, "razir", "razir")
libraries = sum(1 for line in subprocess.run(["ldd", razir], capture_output=True, text=True).stdout.splitlines()
                if "=>" in line)
programs = {"an empty C++ program": [os.path.join(work, "empty")],
            f"razir --host=headless --keys=1 ({libraries} shared libraries)": [razir, "--host=headless", "--keys=1"]}
times = {name: [] for name in programs}
for _ in range(runs):  # interleaved, so that neither gets the quieter moments
    for name, argv in programs.items():
        start = time.perf_counter()
        subprocess.run(["taskset", "-c", core] + argv, env=env, cwd=work, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        times[name].append((time.perf_counter() - start) * 1000)
for name, t in times.items():
    print(f"{name}: {statistics.median(t):.1f} ms ({min(t):.1f}-{max(t):.1f}), median of {runs}")
