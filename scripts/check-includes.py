#!/usr/bin/env python3
"""Checks every quoted #include of the project's C++ against the table in
docs/ARCHITECTURE.md ("Who may include whom"): each row names folders and
what their files may include (what follows "never" in a row is what they may
not). `dir/` is the files directly in that folder,
`dir/**` those at any depth under it, a path one file; `*` anything. A file
in a folder no row names, or an include no row of its folder allows, fails.

    scripts/check-includes.py [ROOT] [--pretend=FILE:INCLUDE ...]

--pretend adds an include that is not in the tree, so that a test can show a
breach is caught.
"""
import os
import re
import subprocess
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--pretend")]
root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
pretend = [a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--pretend=")]


def table():
    text = open(os.path.join(root, "docs", "ARCHITECTURE.md"), encoding="utf-8").read()
    section = text.split("## Who may include whom", 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 2 or not cells[0].startswith("`"):
            continue
        allowed = re.split(r"\bnever\b", cells[1])[0]  # what follows "never" is what it may not include
        rows.append((re.findall(r"`([^`]+)`", cells[0]), re.findall(r"`([^`]+)`", allowed)))
    if not rows:
        sys.exit("check-includes: no table under 'Who may include whom' in docs/ARCHITECTURE.md")
    return rows


def matches(pattern, path):
    if pattern == "*":
        return True
    if pattern.endswith("/**"):
        return path.startswith(pattern[:-2])
    if pattern.endswith("/"):
        return os.path.dirname(path) + "/" == pattern
    return path == pattern


def main():
    rows = table()
    listed = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.h"], capture_output=True, text=True)
    files = listed.stdout.split()
    if listed.returncode != 0:  # not a checkout: the tree as it stands, without its build folders
        files = sorted(os.path.relpath(os.path.join(d, n), root) for d, subs, names in os.walk(root)
                       if not os.path.relpath(d, root).split(os.sep)[0].startswith(("build", ".", "node_modules"))
                       for n in names if n.endswith((".cpp", ".h")))
    includes = []
    for f in files:
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as src:
            for n, line in enumerate(src, 1):
                m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if m:
                    includes.append((f, n, m.group(1)))
    for p in pretend:
        f, inc = p.split(":", 1)
        includes.append((f, 0, inc))
    breaches = []
    for f, n, inc in includes:
        # An include beside the file (template/picture.h) is named from the root.
        if not os.path.exists(os.path.join(root, inc)) and os.path.exists(os.path.join(root, os.path.dirname(f), inc)):
            inc = os.path.normpath(os.path.join(os.path.dirname(f), inc))
        mine = [allowed for folders, allowed in rows if any(matches(p, f) for p in folders)]
        if not mine:
            breaches.append(f"{f}: in a folder the table does not name")
        elif not any(matches(p, inc) for allowed in mine for p in allowed):
            breaches.append(f"{f}:{n}: includes {inc}, which the table does not allow there")
    for b in sorted(set(breaches)):
        print(b)
    if breaches:
        sys.exit(1)
    print(f"includes: {len(includes)} in {len(files)} files, each as the table allows")


main()
