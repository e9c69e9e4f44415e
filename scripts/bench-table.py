#!/usr/bin/python3
"""Runs the benchmarks and prints the README's table: each operation's time
beside its reference's, measured in the same run (medians of five), and the
ratio. The PCX rows time Pillow in-process on the same files; the recording
rows are whole runs of razir on the virtual clock.
    scripts/bench-table.py [BUILD]"""
import io
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
pictures = os.path.join(root, "pictures")
work = tempfile.mkdtemp()
noise = os.path.join(work, "noise.pcx")

out = subprocess.run([os.path.join(build, "bench", "engine_bench"), "--benchmark_format=json",
                      "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                      "--benchmark_min_time=0.2"],
                     env=dict(os.environ, TREDICI_BENCH_NOISE=noise), check=True, capture_output=True, text=True)
ns = {}
for b in json.loads(out.stdout)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        scale = {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        ns[b["run_name"]] = b["real_time"] * scale


def pillow_ns(path):
    try:
        from PIL import Image
    except ImportError:
        return None
    data = open(path, "rb").read()
    runs = [timeit.timeit(lambda: Image.open(io.BytesIO(data)).load(), number=100) / 100 for _ in range(5)]
    return statistics.median(runs) * 1e9


def razir_ns(*options):
    runs = []
    for _ in range(3):
        frames = tempfile.mkdtemp(dir=work)
        args = [a.replace("FRAMES", frames) for a in options]
        start = time.perf_counter()
        subprocess.run([os.path.join(build, "razir", "razir"), "--dir=" + pictures, "--host=headless",
                        "--clock=virtual", "--keys=10000", "--time=1000000", *args], check=True, cwd=work)
        runs.append(time.perf_counter() - start)
    return statistics.median(runs) * 1e9


def show(t):
    if t is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if t >= scale:
            return f"{t / scale:.3g} {unit}"
    return f"{t:.3g} ns"


PATHS = ["portable", "SSE2", "AVX2", "AVX-512"]


def widest(name):
    """The benchmark of `name` on the widest vector path this CPU ran."""
    have = [int(k.rsplit("/", 1)[1]) for k in ns if k.startswith(name + "/")]
    return f"{name}/{max(have)}" if have else name


def path_of(name):
    return PATHS[int(name.rsplit("/", 1)[1])] if "/" in name else "-"


rows = [
    ("`clrscreen`", "BM_clrscreen", "memset of 64000", "BM_clrscreen_reference", "keep 1.0"),
    ("`copyscr`", "BM_copyscr", "memcpy of 64000", "BM_copyscr_reference", "keep 1.0"),
    ("`copyimm` 320 x 142 band", "BM_copyimm_band", "memcpy of its bytes", "BM_copyimm_band_reference", "keep 1.1-1.2"),
    ("`copyimmtrasp` 320 x 142 band, 50 % transparent", "BM_copyimmtrasp_band", "memcpy of its bytes",
     "BM_copyimmtrasp_band_reference", "1.5"),
    ("`copyimmtrasp` 33 x 33 sprite", "BM_copyimmtrasp_sprite", "33 memcpy of 33 bytes",
     "BM_copyimmtrasp_sprite_reference", "1.5"),
    ("`write_imm` of `fondo.pcx`", "BM_write_imm_fondo", "Pillow, in memory", pillow_ns(os.path.join(pictures, "fondo.pcx")), "0.2"),
    ("`write_imm` of `fondo.pcx`", "BM_write_imm_fondo", "libpng, the same as PNG", "BM_write_imm_fondo_reference", "-"),
    ("`write_imm` of a noisy picture", "BM_write_imm_noise", "Pillow, in memory", pillow_ns(noise), "-"),
    ("`write_imm` of a noisy picture", "BM_write_imm_noise", "libpng, the same as PNG", "BM_write_imm_noise_reference", "1.0"),
    (f"`move_firebasso` ({path_of(widest('BM_move_firebasso'))})", widest("BM_move_firebasso"),
     "the stencil out of place, AVX2 by hand", "BM_move_firebasso_reference", "1.2"),
    (f"`move_firealto` ({path_of(widest('BM_move_firealto'))})", widest("BM_move_firealto"),
     "the stencil out of place, AVX2 by hand", "BM_move_firebasso_reference", "1.2"),
    ("`move_firebasso` (portable)", "BM_move_firebasso/0", "the stencil out of place, AVX2 by hand",
     "BM_move_firebasso_reference", "-"),
    (f"`RotateFullScreenImage`, angles and scales varied ({path_of(widest('BM_RotateFullScreenImage'))})",
     widest("BM_RotateFullScreenImage"), "tables stepped along the row", "BM_RotateFullScreenImage_reference", "1.0"),
    ("`RotateFullScreenImage` (AVX2)", "BM_RotateFullScreenImage/2", "tables stepped along the row",
     "BM_RotateFullScreenImage_reference", "-"),
    ("`RotateFullScreenImage` (portable)", "BM_RotateFullScreenImage/0", "tables stepped along the row",
     "BM_RotateFullScreenImage_reference", "-"),
    ("`sfuma_davuz` decay and ring turn", "BM_sfuma_davuz", "the decay as a vectorised loop", "BM_sfuma_davuz_reference", "2"),
    ("five port calls on the real clock", "BM_port_call", "the same on the virtual clock", "BM_port_call_reference", "1.2"),
    ("`fade_out(0)` palette work", "BM_fade_out", "the same arithmetic on an array", "BM_fade_out_reference", "5"),
]
none = razir_ns()
rows.append(("razir 10,000 retraces, virtual clock, GIF", razir_ns("--gif=FRAMES/run.gif"), "the same without a recording", none, "4"))
rows.append(("razir 10,000 retraces, PNG frames", razir_ns("--png-frames=FRAMES"), "the same without", none, "50"))

cpu = "unknown"
for line in open("/proc/cpuinfo"):
    if line.startswith("model name"):
        cpu = line.split(":", 1)[1].strip()
        break
print(f"Measured on {cpu} ({os.cpu_count()} threads), medians of five (three for whole runs).\n")
print("| operation | time | reference | its time | ratio | target |")
print("|---|---|---|---|---|---|")
for label, t, ref_label, r, target in rows:
    t = ns.get(t) if isinstance(t, str) else t
    r = ns.get(r) if isinstance(r, str) else r
    ratio = f"{t / r:.2f}" if t and r else "-"
    print(f"| {label} | {show(t)} | {ref_label} | {show(r)} | {ratio} | {target} |")
