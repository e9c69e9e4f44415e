#!/usr/bin/python3
"""The video recorder beside the ffmpeg command line on the same pictures:
razir's run on the virtual clock recorded with --video (MP4 and WebM), and
ffmpeg fed the same run's distinct pictures (the PNG frames, each with its
own duration, enlarged to 1600 x 1200 in whole 5 x 6 blocks) with the same
codec settings and its own default threads. Wall time, median and range of
RUNS runs, each pinned to the same cores; the sizes of the files.
    scripts/video-cost.py [BUILD] [RETRACES] [RUNS]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
retraces = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
pictures = os.path.join(root, "pictures")
work = tempfile.mkdtemp()
razir = os.path.join(build, "razir", "razir")
cores = sorted(os.sched_getaffinity(0))[-8:]  # the same eight cores for both
RATE = 70.086  # retraces a second
env = dict(os.environ, TREDICI_HOST="headless", TREDICI_CLOCK="virtual", TREDICI_TIME="1000000",
           TREDICI_KEYS=str(retraces))
env.pop("DISPLAY", None)


def timed(argv):
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", ",".join(map(str, cores))] + argv, cwd=work, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


# The run's frames; a frame that repeats the one before is the same file.
subprocess.run([razir, "--dir=" + pictures, "--png-frames=frames"], cwd=work, env=env, check=True)
names = sorted(os.listdir(os.path.join(work, "frames")))
distinct = []
for n in names:
    inode = os.stat(os.path.join(work, "frames", n)).st_ino
    if not distinct or distinct[-1][1] != inode:
        distinct.append((n, inode, int(n[6:12])))
# The video begins with the first picture that is not one flat colour; the
# run's frames up to there are left out of both.
with open(os.path.join(work, "list.txt"), "w") as f:
    for i, (n, _, number) in enumerate(distinct):
        end = distinct[i + 1][2] if i + 1 < len(distinct) else int(names[-1][6:12]) + 1
        f.write(f"file 'frames/{n}'\nduration {(end - number) / RATE:.6f}\n")
    f.write(f"file 'frames/{distinct[-1][0]}'\n")

enlarge = ["-vf", "scale=1600:1200:flags=neighbor,format=yuv420p", "-color_primaries", "bt709", "-color_trc",
           "bt709", "-colorspace", "bt709", "-fps_mode", "vfr"]
codecs = {
    "mp4": ["-c:v", "libx264", "-preset", "veryfast", "-tune", "animation", "-crf", "8"],
    "webm": ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-crf", "10", "-b:v", "0",
             "-row-mt", "1"],
}
print(f"razir, {retraces} retraces ({len(distinct)} distinct pictures), pinned to {len(cores)} cores, "
      f"median (range) of {runs}:")
print()
print("| video | tredici | ffmpeg's command line | ratio | sizes |")
print("|---|---|---|---|---|")
for kind, codec in codecs.items():
    ours, theirs = [], []
    for _ in range(runs):  # interleaved, so that neither gets the quieter moments
        ours.append(timed([razir, "--dir=" + pictures, f"--video=ours.{kind}"]))
        theirs.append(timed(["ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", "list.txt"] + enlarge +
                            codec + [f"theirs.{kind}"]))
    size = lambda name: os.path.getsize(os.path.join(work, name)) / 1e6
    m, t = statistics.median(ours), statistics.median(theirs)
    print(f"| {kind.upper()} 1600 x 1200 | {m:.2f} s ({min(ours):.2f}-{max(ours):.2f}) | {t:.2f} s "
          f"({min(theirs):.2f}-{max(theirs):.2f}) | {m / t:.2f} | {size('ours.' + kind):.1f} MB, "
          f"{size('theirs.' + kind):.1f} MB |")
