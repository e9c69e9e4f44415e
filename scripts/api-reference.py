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
    """(section, declaration, lead, trailing, group, kind) in order. A group
    is a run of declarations with no blank line or comment between them; its
    lead is the block of // lines right above it, which speaks for every
    declaration of the group, and `trailing` the // text at a declaration's
    end."""
    items, section, comment, depth, statement = [], "", [], 0, []
    lead, group, in_group = [], 0, False
    for line in text.splitlines():
        stripped = line.strip()
        found = SECTION.match(stripped)
        if found:
            section, comment, in_group = found.group(1), [], False
            continue
        if depth == 0 and not statement and stripped.startswith("//"):
            comment.append(stripped[2:].strip())
            in_group = False
            continue
        if not stripped or stripped.startswith("#"):
            if not statement:
                comment, in_group = [], False
            continue
        code, _, trailing = line.partition("//")
        opens, closes = code.count("{"), code.count("}")
        if depth == 0 or statement:
            statement.append(code.strip())
        depth += opens - closes
        if depth == 0 and (code.rstrip().endswith(";") or code.rstrip().endswith("}")):
            whole = " ".join(statement)
            if not in_group:
                group, lead, in_group = group + 1, comment, True
            kind = "type" if re.match(r"(namespace|using|typedef|constexpr|struct|enum|class)\b", whole) or \
                "{" in whole else "name"
            items.append((section, whole, lead, trailing.strip(), group, kind))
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
        shown = [item for item in declarations((ROOT / header).read_text())
                 if item[5] == "name" or re.match(r"(struct|typedef|constexpr|using)\b", item[1])]
        for group in sorted({item[4] for item in shown}):
            members = [item for item in shown if item[4] == group]
            sec, lead = members[0][0], members[0][2]
            if sec and sec != section:
                out += [f"### {sec}", ""]
                section = sec
            code = []
            for _, declaration, _, trailing, _, kind in members:
                if kind == "name" and not lead and not trailing:
                    missing.append(f"{header}: {declaration}")
                text = declaration if len(declaration) < 300 else declaration.split("{")[0] + "{ ... };"
                code.append(text + (f"  // {trailing}" if trailing else ""))
            out += ["```cpp"] + code + ["```", ""]
            if lead:
                out += [" ".join(lead), ""]
            uses = sorted({u for item in members if item[5] == "name" for u in used_by(name_of(item[1]))})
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
