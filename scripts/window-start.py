#!/usr/bin/python3
"""The window's first picture beside a bare SDL program's, under Xvfb with and
without a window manager (openbox): razir's time from the start to its first
present (--stats=on), and a program compiled here that opens a 1280 x 960
window, makes SDL's renderer, and presents one texture, timed from its main
to that present. Both leave out the dynamic loader's work before their own
code (scripts/start-cost.py measures it). RUNS interleaved runs, median and
range.
    scripts/window-start.py [BUILD] [RUNS]"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
work = tempfile.mkdtemp()
BARE = r"""
#include <SDL.h>
#include <chrono>
#include <cstdio>
int main(int, char**) {
    const auto start = std::chrono::steady_clock::now();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960,
                                     SDL_WINDOW_RESIZABLE);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    static Uint32 pixels[320 * 200];
    for (int i = 0; i < 320 * 200; ++i) pixels[i] = 0xff000000u | Uint32(i * 2654435761u >> 8);
    SDL_UpdateTexture(t, nullptr, pixels, 320 * 4);
    SDL_RenderCopy(r, t, nullptr, nullptr);
    SDL_RenderPresent(r);
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    SDL_Quit();
}
"""
with open(os.path.join(work, "bare.cpp"), "w") as f:
    f.write(BARE)
flags = subprocess.run(["sdl2-config", "--cflags", "--libs"], capture_output=True, text=True, check=True).stdout.split()
subprocess.run(["c++", "-O2", "-o", os.path.join(work, "bare"), os.path.join(work, "bare.cpp")] + flags, check=True)


def x_server():
    r, w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"],
                              pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = os.read(r, 64).decode().strip()
    os.close(r)
    return server, ":" + number


def razir(env):
    out = subprocess.run([os.path.join(build, "razir", "razir"), "--dir=" + os.path.join(root, "pictures"),
                          "--host=window", "--scale=4", "--stats=on", "--keys=3"], env=env, cwd=work,
                         capture_output=True, text=True, check=True).stderr
    return float(re.search(r"first picture presented ([0-9.]+) ms", out).group(1))


def bare(env):
    return float(subprocess.run([os.path.join(work, "bare")], env=env, capture_output=True, text=True,
                                check=True).stdout)


print(f"The first picture, ms from the program's own start, median (range) of {runs}:")
print()
print("| X server | razir's window | a bare SDL program | ratio |")
print("|---|---|---|---|")
for manager in (None, "openbox"):
    if manager and not shutil.which(manager):
        continue
    server, display = x_server()
    env = dict(os.environ, DISPLAY=display, HOME=work, TREDICI_CLOCK="real")
    wm = subprocess.Popen([manager], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) if manager else None
    time.sleep(1 if wm else 0.2)
    ours, theirs = [], []
    for _ in range(runs):  # interleaved, so that neither gets the quieter moments
        ours.append(razir(env))
        theirs.append(bare(env))
    m, t = statistics.median(ours), statistics.median(theirs)
    print(f"| Xvfb{', ' + manager if manager else ''} | {m:.0f} ms ({min(ours):.0f}-{max(ours):.0f}) | {t:.0f} ms "
          f"({min(theirs):.0f}-{max(theirs):.0f}) | {m / t:.2f} |")
    if wm:
        wm.terminate()
        wm.wait()
    server.terminate()
    server.wait()
shutil.rmtree(work)
