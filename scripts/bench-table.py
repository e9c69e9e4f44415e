#!/usr/bin/python3
"""Runs the benchmarks and prints the table of docs/BENCHMARKS.md: each operation's time
beside its reference's, measured in the same run (median and range of seven,
pinned to one core), and the ratio of the medians. The PCX rows time Pillow
in-process on the same files; the recording rows are whole runs of razir on
the virtual clock, pinned to four cores and to two.
    scripts/bench-table.py [BUILD]     (TREDICI_BENCH_CORE=N: pinned to core N, razir to the cores before it)"""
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
noise = [os.path.join(work, f"noise-{n:02d}.pcx") for n in range(64)]  # written by the benchmark

# The last cores (the first ones are where the system's own work tends to
# run), or from TREDICI_BENCH_CORE: one core for the benchmarks, and the four
# and the two ending there for razir.
cores = sorted(os.sched_getaffinity(0))
last = cores.index(int(os.environ["TREDICI_BENCH_CORE"])) + 1 if "TREDICI_BENCH_CORE" in os.environ else len(cores)
one_core, four_cores, two_cores = cores[last - 1:last], cores[max(0, last - 4):last], cores[max(0, last - 2):last]


def pinned(to):
    return ["taskset", "-c", ",".join(map(str, to))]


out = subprocess.run(pinned(one_core) + [os.path.join(build, "bench", "engine_bench"), "--benchmark_format=json",
                      "--benchmark_repetitions=7", "--benchmark_min_time=0.2"],
                     env=dict(os.environ, TREDICI_BENCH_NOISE=work), check=True, capture_output=True, text=True)
runs = {}
for b in json.loads(out.stdout)["benchmarks"]:
    if b.get("run_type") == "iteration" and not b.get("error_occurred"):
        scale = {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        runs.setdefault(b["run_name"], []).append(b["real_time"] * scale)
ns = {name: statistics.median(times) for name, times in runs.items()}
spread = {name: (min(times), max(times)) for name, times in runs.items()}


def pillow_ns(paths):
    """Pillow decoding the files in turn: the median of five runs over them all, a picture."""
    try:
        from PIL import Image
    except ImportError:
        return None
    datas = [open(path, "rb").read() for path in paths]
    turns = max(1, 100 // len(datas))

    def all_once():
        for data in datas:
            Image.open(io.BytesIO(data)).load()
    runs = [timeit.timeit(all_once, number=turns) / (turns * len(datas)) for _ in range(5)]
    return statistics.median(runs) * 1e9


def razir_ns(to, *options):
    """A whole run of razir pinned to the cores `to`, seven times: its name for the table."""
    times = []
    for _ in range(7):
        frames = tempfile.mkdtemp(dir=work)
        args = [a.replace("FRAMES", frames) for a in options]
        start = time.perf_counter()
        subprocess.run(pinned(to) + [os.path.join(build, "razir", "razir"), "--dir=" + pictures, "--host=headless",
                        "--clock=virtual", "--keys=10000", "--time=1000000", *args], check=True, cwd=work)
        times.append((time.perf_counter() - start) * 1e9)
    name = f"razir {len(to)} {' '.join(options)}"
    ns[name] = statistics.median(times)
    spread[name] = (min(times), max(times))
    return name


def show(t, name=None):
    """The median, with the range of the runs after it."""
    if t is None:
        return "-"
    unit, scale = next(((u, sc) for u, sc in (("s", 1e9), ("ms", 1e6), ("us", 1e3)) if t >= sc), ("ns", 1))
    def number(v):
        return f"{v:.3g}" if v < 1000 else f"{v:.0f}"
    text = f"{number(t / scale)} {unit}"
    if name in spread:
        lo, hi = spread[name]
        text += f" ({number(lo / scale)}-{number(hi / scale)})"
    return text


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
    ("`copyimmtrasp` 320 x 142 band, 50 % transparent", "BM_copyimmtrasp_band",
     "masked stores (AVX-512) or a blend (AVX2), by hand", "BM_copyimmtrasp_band_reference", "1.2"),
    ("`copyimmtrasp` 320 x 142 band", "BM_copyimmtrasp_band", "memcpy of its bytes", "BM_copyimm_band_reference", "-"),
    ("`copyimmtrasp` 33 x 33 sprite", "BM_copyimmtrasp_sprite", "masked stores (AVX-512) or a blend (AVX2), by hand",
     "BM_copyimmtrasp_sprite_reference", "1.1"),
    ("`write_imm` of `fondo.pcx`", "BM_write_imm_fondo", "Pillow, in memory", pillow_ns([os.path.join(pictures, "fondo.pcx")]), "0.2"),
    ("`write_imm` of `fondo.pcx`", "BM_write_imm_fondo", "libpng, the same as PNG", "BM_write_imm_fondo_reference", "-"),
    ("`write_imm` of 64 noisy pictures in turn", "BM_write_imm_noise", "Pillow, in memory", pillow_ns(noise), "-"),
    ("`write_imm` of 64 noisy pictures in turn", "BM_write_imm_noise", "libpng, the same as PNG",
     "BM_write_imm_noise_reference", "1.0"),
    (f"`move_firebasso` ({path_of(widest('BM_move_firebasso'))})", widest("BM_move_firebasso"),
     "the stencil out of place, AVX-512 (else AVX2) by hand", "BM_move_firebasso_reference", "1.2"),
    (f"`move_firealto` ({path_of(widest('BM_move_firealto'))})", widest("BM_move_firealto"),
     "the stencil out of place, AVX-512 (else AVX2) by hand", "BM_move_firebasso_reference", "1.2"),
    ("`move_firebasso` (portable)", "BM_move_firebasso/0", "the stencil out of place, AVX-512 (else AVX2) by hand",
     "BM_move_firebasso_reference", "-"),
    (f"`RotateFullScreenImage`, angles and scales varied ({path_of(widest('BM_RotateFullScreenImage'))})",
     widest("BM_RotateFullScreenImage"), "the same rotation, AVX-512 by hand, column products once",
     "BM_RotateFullScreenImage_reference_avx512", "1.2"),
    (f"`RotateFullScreenImage` ({path_of(widest('BM_RotateFullScreenImage'))})", widest("BM_RotateFullScreenImage"),
     "tables stepped along the row (scalar)", "BM_RotateFullScreenImage_reference", "-"),
    ("`RotateFullScreenImage` (AVX2)", "BM_RotateFullScreenImage/2", "tables stepped along the row",
     "BM_RotateFullScreenImage_reference", "-"),
    ("`RotateFullScreenImage` (portable)", "BM_RotateFullScreenImage/0", "tables stepped along the row",
     "BM_RotateFullScreenImage_reference", "-"),
    ("`sfuma_davuz` decay and ring turn", "BM_sfuma_davuz", "the trail without the PC, AVX-512 (else AVX2) by hand", "BM_sfuma_davuz_reference", "1.2"),
    ("five port calls on the real clock", "BM_port_call", "the same five on the DAC itself, in line",
     "BM_port_call_array", "6 ns"),
    ("five port calls on the virtual clock", "BM_port_call_reference", "the same five on the DAC itself, in line",
     "BM_port_call_array", "6 ns"),
    ("`fade_out(0)` palette work", "BM_fade_out", "the same arithmetic on an array", "BM_fade_out_reference", "1.3"),
]
none = razir_ns(four_cores)
rows.append(("razir 10,000 retraces, virtual clock, GIF (4 cores)", razir_ns(four_cores, "--gif=FRAMES/run.gif"),
             "the same without a recording", none, "3"))
rows.append(("razir 10,000 retraces, PNG frames (4 cores)", razir_ns(four_cores, "--png-frames=FRAMES"),
             "the same without", none, "8"))
none_two = razir_ns(two_cores)
rows.append(("razir 10,000 retraces, PNG frames (2 cores)", razir_ns(two_cores, "--png-frames=FRAMES"),
             "the same without", none_two, "-"))

cpu = "unknown"
for line in open("/proc/cpuinfo"):
    if line.startswith("model name"):
        cpu = line.split(":", 1)[1].strip()
        break
print(f"Measured on {cpu} ({os.cpu_count()} threads): median of seven runs and their range, the benchmarks "
      f"pinned to core {one_core[0]}, razir to cores {four_cores[0]}-{four_cores[-1]} or {two_cores[0]}-{two_cores[-1]}.\n")
print("| operation | time | reference | its time | ratio | target |")
print("|---|---|---|---|---|---|")
for label, t, ref_label, r, target in rows:
    tn, rn = (t if isinstance(t, str) else None), (r if isinstance(r, str) else None)
    t = ns.get(t) if isinstance(t, str) else t
    r = ns.get(r) if isinstance(r, str) else r
    ratio = f"{t / r:.2f}" if t and r else "-"
    print(f"| {label} | {show(t, tn)} | {ref_label} | {show(r, rn)} | {ratio} | {target} |")
