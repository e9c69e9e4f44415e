#!/usr/bin/env python3
"""The API reference (docs/API.md), made from the comments of the installed
headers: each function and variable with the comment above it or beside it,
under its header's sections, and the examples that use it.

  scripts/api-reference.py            write docs/API.md
  scripts/api-reference.py --check    fail when a public name has no comment,
                                      or docs/API.md is not what the headers make
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
HEADERS = [("engine/engine.h", "The engine"), ("pc/pc.h", "The stand-in PC"),
           ("pc/testing.h", "Testing a program (the testing face)")]
OUTPUT = ROOT / "docs" / "API.md"
SECTION = re.compile(r"^// ---- (.+?) -*$")


def declarations(text):
    """(section, declaration, comment) in order. A comment is the block of
    // lines right above a declaration, or the // text at its end."""
    items, section, comment, depth, statement = [], "", [], 0, []
    for line in text.splitlines():
        stripped = line.strip()
        found = SECTION.match(stripped)
        if found:
            section, comment = found.group(1), []
            continue
        if depth == 0 and not statement and stripped.startswith("//"):
            comment.append(stripped[2:].strip())
            continue
        if not stripped or stripped.startswith("#"):
            if not statement:
                comment = []
            continue
        code, _, trailing = line.partition("//")
        opens, closes = code.count("{"), code.count("}")
        if depth == 0 or statement:
            statement.append(code.strip())
        depth += opens - closes
        if depth == 0 and (code.rstrip().endswith(";") or code.rstrip().endswith("}")):
            whole = " ".join(statement)
            if re.match(r"(namespace|using|typedef|constexpr|struct|enum|class)\b", whole) or "{" in whole:
                if whole.startswith("namespace"):
                    pass
                items.append((section, whole, comment + ([trailing.strip()] if trailing.strip() else []), "type"))
            else:
                items.append((section, whole, comment + ([trailing.strip()] if trailing.strip() else []), "name"))
            statement, comment = [], []
        elif depth > 0 and code.rstrip().endswith("{") and re.match(r"\s*namespace\b", code):
            depth -= 1  # a namespace's contents are declarations like any other
            statement = []
    return items


def name_of(declaration):
    found = re.search(r"(\w+)\s*(\(|\[|;|=)", declaration)
    return found.group(1) if found else declaration


def used_by(name):
    uses = []
    for example in sorted((ROOT / "examples").glob("*.cpp")):
        if re.search(r"\b%s\b" % re.escape(name), example.read_text()):
            uses.append(example.stem)
    return uses


def reference():
    out = ["# API reference", "",
           "Made by `scripts/api-reference.py` from the comments of the installed headers; do not edit.",
           "Each name with what it does and the examples (`examples/`) that use it. The engine's "
           "ideas, one by one, are in the [guide](GUIDE.md).", ""]
    missing = []
    for header, title in HEADERS:
        out += [f"## {title}: `{header}`", ""]
        section = None
        for sec, declaration, comment, kind in declarations((ROOT / header).read_text()):
            if kind == "type" and not re.match(r"(struct|typedef|constexpr|using)\b", declaration):
                continue
            if sec and sec != section:
                out += [f"### {sec}", ""]
                section = sec
            name = name_of(declaration)
            if kind == "name" and not comment:
                missing.append(f"{header}: {declaration}")
            shown = declaration if len(declaration) < 300 else declaration.split("{")[0] + "{ ... };"
            out += ["```cpp", shown, "```", ""]
            if comment:
                out += [" ".join(comment), ""]
            uses = used_by(name) if kind == "name" else []
            if uses:
                out += ["Used by: " + ", ".join(f"[{u}](../examples/{u}.cpp)" for u in uses) + ".", ""]
    return "\n".join(out).rstrip() + "\n", missing


def main():
    text, missing = reference()
    if "--check" in sys.argv:
        faults = [f"no comment: {m}" for m in missing]
        if not OUTPUT.exists() or OUTPUT.read_text() != text:
            faults.append("docs/API.md is not what the headers make: run scripts/api-reference.py")
        for fault in faults:
            print(fault)
        if faults:
            return 1
        print("every public name has its comment, and docs/API.md is current")
        return 0
    OUTPUT.write_text(text)
    for m in missing:
        print(f"no comment: {m}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
