#!/usr/bin/env python3
"""Readies the pages' folder for serving: every file a page loads gets its
content's hash in its name (so that a visitor never gets an old script with
a new .wasm; such names may be kept for a year), the pages name them so, and
each file gets pre-compressed .br and .gz copies beside it.

    scripts/web-finish.py SITE
"""
import gzip
import hashlib
import pathlib
import re
import shutil
import subprocess
import sys

HASHED = re.compile(r"^(?P<stem>.+)\.(?P<ext>js|wasm|data|css)$")
COMPRESSED = (".html", ".js", ".wasm", ".data", ".css", ".svg")


def main():
    site = pathlib.Path(sys.argv[1])
    # Names already hashed by an earlier run are left; the fresh build's plain ones are hashed.
    already = re.compile(r"\.[0-9a-f]{10}\.(js|wasm|data|css)$")
    for old in site.iterdir():
        if already.search(old.name) or old.suffix in (".br", ".gz"):
            old.unlink()
    renames = {}
    for f in sorted(site.iterdir()):
        m = HASHED.match(f.name)
        if not f.is_file() or not m:
            continue
        digest = hashlib.sha256(f.read_bytes()).hexdigest()[:10]
        renames[f.name] = f"{m['stem']}.{digest}.{m['ext']}"
    for page in site.glob("*.html"):
        text = page.read_text()
        # Only whole attribute values: a page names its files in attributes.
        text = re.sub(r'="([^"]*)"', lambda m: '="' + renames.get(m[1], m[1]) + '"', text)
        page.write_text(text)
    for plain, hashed in renames.items():
        (site / plain).rename(site / hashed)
    brotli = shutil.which("brotli")
    for f in sorted(site.iterdir()):
        if f.suffix not in COMPRESSED:
            continue
        data = f.read_bytes()
        (site / (f.name + ".gz")).write_bytes(gzip.compress(data, 9, mtime=0))
        if brotli:
            subprocess.run([brotli, "-q", "11", "-f", "-k", "-o", str(site / (f.name + ".br")), str(f)], check=True)


if __name__ == "__main__":
    main()
