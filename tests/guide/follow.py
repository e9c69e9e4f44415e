#!/usr/bin/env python3
"""Follows docs/GUIDE.md and then the template's README.md as a reader does:
every shell block, in order, in one shell, from an empty home folder, with
every file a code block names written where the reader would write it. Then
it checks what the reader would see: each program a block runs shows a
picture and says nothing, and one that moves moves; each example built from
the installed copy shows the frame tredici's own build of it shows, its
pictures found; the template's page shows the native program's frame in
chromium.

A block's info string says which install it belongs to and which file it is:
    ```sh             run on both routes
    ```sh packages    only on the Debian packages route (prefix: likewise)
    ```cpp main.cpp   written as main.cpp in the current folder
    ```cmake +FILE    added to the end of FILE
    ```cmake          shown only (a snippet)
What is changed from the text, and only this: `sudo ` is dropped (CI is
root), apt-get install answers yes by itself, `git clone URL` clones the
checkout under test, and a program run (a command that is a relative path,
as build/bars) gets --host=headless --clock=virtual --mouse=on --keys=N
--png=FILE (a reader has a mouse).

    tests/guide/follow.py CHECKOUT REFERENCE-BUILD WORK --route=packages|prefix [--node-dir=DIR]
"""
import argparse
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

BLOCK = re.compile(r"^```(\w+)([^\n]*)\n(.*?)^```", re.S | re.M)
ROUTES = {"packages", "prefix"}
# A command that is a relative path with a slash: a program the reader built.
PROGRAM_RUN = re.compile(r"(^|&&\s*|;\s*)(\.?[\w.-]*/[\w./-]*[\w-])(?=\s|$)")

PREAMBLE = r"""
set -euo pipefail
shown_runs=0
# shown PROGRAM [ARGUMENTS]: the program as a block runs it, headless: it ends
# on its key with status 0 and says nothing; its picture at retrace 72 is
# tredici's own build's where that has the program (the examples), and
# differs from retrace 36's where not (it moves).
shown() {
    local program=$1 name
    shift
    name=$(basename "$program")
    shown_runs=$((shown_runs + 1))
    local at="$GUIDE_OUT/$shown_runs-$name"
    mkdir -p "$at"
    for keys in 36 72; do
        "$program" "$@" --host=headless --clock=virtual --mouse=on --keys=$keys --png="$at/$keys.png" >"$at/$keys.out" ||
            { echo "FAIL $program: status $?: $(cat "$at/$keys.out")"; exit 1; }
        [ ! -s "$at/$keys.out" ] || { echo "FAIL $program said: $(cat "$at/$keys.out")"; exit 1; }
        [ -s "$at/$keys.png" ] || { echo "FAIL $program: no picture"; exit 1; }
    done
    if [ -x "$GUIDE_REFERENCE/examples/$name" ]; then
        mkdir -p "$at/reference"
        (cd "$at/reference" && "$GUIDE_REFERENCE/examples/$name" --dir="$GUIDE_CHECKOUT/pictures" --host=headless \
            --clock=virtual --mouse=on --keys=72 --png=72.png >/dev/null)
        cmp -s "$at/72.png" "$at/reference/72.png" || { echo "FAIL $program: not the frame tredici's build shows"; exit 1; }
        echo "guide: $program shows the frame tredici's own build shows"
    else
        ! cmp -s "$at/36.png" "$at/72.png" || { echo "FAIL $program: the picture does not move"; exit 1; }
        echo "guide: $program shows a moving picture"
    fi
}
"""


def blocks(markdown, route):
    """The shell script for one document's blocks on one route."""
    text = markdown.read_text()
    script = []
    for number, m in enumerate(BLOCK.finditer(text), 1):
        language, info, body = m[1], m[2].split(), m[3]
        line = text[: m.start()].count("\n") + 1
        tags = [w for w in info if w in ROUTES]
        names = [w for w in info if w not in ROUTES]
        if tags and route not in tags:
            continue
        label = f"{markdown.name}:{line}"
        if language == "sh":
            script.append(f"echo {shlex.quote('== ' + label)}")
            for command in body.splitlines():
                script.append(reader_command(command))
        elif names:
            name = names[0]
            mode = ">>" if name.startswith("+") else ">"
            name = name.lstrip("+")
            marker = f"GUIDE_FILE_{number}"
            script.append(f"echo {shlex.quote('== ' + label + ': ' + name)}")
            script.append(f"cat {mode}{shlex.quote(name)} <<'{marker}'\n{body}{marker}")
    return script


def reader_command(command):
    command = re.sub(r"\bsudo ", "", command)
    command = re.sub(r"\bapt-get install ", "apt-get install -y -qq ", command)
    command = re.sub(r"\bgit clone (\S+)",
                     lambda m: "git clone -q \"$GUIDE_CHECKOUT\" " + pathlib.PurePath(m[1]).stem, command)
    return PROGRAM_RUN.sub(lambda m: m[1] + "shown " + m[2], command)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("checkout")
    parser.add_argument("reference")
    parser.add_argument("work")
    parser.add_argument("--route", choices=sorted(ROUTES), required=True)
    parser.add_argument("--node-dir")
    args = parser.parse_args()
    checkout = pathlib.Path(args.checkout).resolve()
    reference = pathlib.Path(args.reference).resolve()
    work = pathlib.Path(args.work).resolve() / args.route
    shutil.rmtree(work, ignore_errors=True)
    home, out = work / "home", work / "out"
    home.mkdir(parents=True)
    out.mkdir()
    node_dir = pathlib.Path(args.node_dir).resolve() if args.node_dir else work / "node"

    script = [PREAMBLE]
    script += blocks(checkout / "docs/GUIDE.md", args.route)
    # The guide leaves the reader in the copy of the template, whose README goes on.
    script.append('cd "$HOME/myprogram"')
    script += blocks(checkout / "template/README.md", args.route)
    script.append(r"""
echo "== what the reader sees: every example built from the installed copy, the template's page"
for example in "$HOME"/examples/build/*; do
    if [ -f "$example" ] && [ -x "$example" ]; then shown "$example"; fi
done
bash "$GUIDE_CHECKOUT/tests/browser/own_page.sh" "$HOME/myprogram/build-web/site" myprogram \
    "$HOME/myprogram/build/myprogram" "$GUIDE_NODE_DIR"
""")
    (work / "guide.sh").write_text("\n".join(script) + "\n")

    env = {k: v for k, v in os.environ.items() if not k.startswith("TREDICI_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(HOME=str(home), GUIDE_CHECKOUT=str(checkout), GUIDE_REFERENCE=str(reference), GUIDE_OUT=str(out),
               GUIDE_NODE_DIR=str(node_dir), NODE_PATH=env.get("NODE_PATH", "/usr/share/nodejs"))
    env.pop("PKG_CONFIG_PATH", None)
    # What the commands print goes to guide.log; what the reader would look
    # at (each block, each picture, the page) is said here too.
    log = work / "guide.log"
    said = re.compile(r"^(== |guide: |FAIL |myprogram \()")
    try:
        with open(log, "w") as kept:
            run = subprocess.Popen(["bash", str(work / "guide.sh")], cwd=home, env=env, text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            for line in run.stdout:
                kept.write(line)
                if said.match(line):
                    print(line, end="", flush=True)
            status = run.wait()
    finally:
        if args.route == "packages":
            subprocess.run(["apt-get", "remove", "-y", "-qq", "libtredici-dev", "libtredici-hosts0", "libtredici0",
                            "tredici-data", "tredici-video"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if status != 0:
        print("".join(log.read_text().splitlines(keepends=True)[-40:]), end="")
        print(f"the guide, followed on the {args.route} route, failed (the script: {work / 'guide.sh'}, all it printed: {log})")
        return 1
    print(f"the guide and the template's README, followed on the {args.route} route: every command worked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
