#!/usr/bin/env python3
"""The shared libraries export what the installed headers declare and nothing
else: every function and variable of the public headers is a dynamic symbol
of libtredici, each dynamic symbol of libtredici is one of those or a name the
project's own libraries share (files/exported.h), and libtredici-hosts
exports only its table of drivers. Each library has its SONAME.

  exported_names.py LIBDIR SOVERSION HEADER...
"""
import re
import subprocess
import sys
from pathlib import Path

# Shared by the project's libraries across their boundary; declared in no
# installed header.
WITHIN = ("ending::", "files::", "pc_host::Display::", "typeinfo for pc_host::Display",
          "typeinfo name for pc_host::Display", "vtable for pc_host::Display")
LINKER = {"_edata", "_end", "__bss_start", "_init", "_fini"}


def dynamic_symbols(library):
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", str(library)], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[2] not in LINKER:
            names.add(parts[2])
    return names


def plain_name(symbol):
    """pc_test::describe of pc_test::describe[abi:cxx11](pc_trace::Event const&)."""
    return re.sub(r"\[abi:\w+\]", "", symbol.split("(")[0])


def soname(library):
    out = subprocess.run(["readelf", "-d", str(library)], check=True, capture_output=True, text=True).stdout
    found = re.search(r"Library soname: \[([^\]]+)\]", out)
    return found.group(1) if found else None


def declared(header):
    """(qualified name, kind) of each function and variable declared at
    namespace scope: not in a struct, not inline, not constexpr."""
    text = re.sub(r"//[^\n]*", "", Path(header).read_text())
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"^\s*#[^\n]*", "", text, flags=re.M)
    text = re.sub(r"\{\s*\}", "", text)  # an empty brace (a default argument's {}) opens no scope
    names = []
    namespace = []  # None for a brace that is not a namespace's
    statement = ""
    for ch in text:
        if ch == "{":
            found = re.search(r"namespace\s+(\w+)\s*$", statement)
            namespace.append(found.group(1) if found else None)
            statement = ""
        elif ch == "}":
            namespace.pop()
            statement = ""
        elif ch == ";":
            if None not in namespace:
                names += statement_names(statement.strip(), namespace)
            statement = ""
        else:
            statement += ch
    return names


def statement_names(statement, namespace):
    if not statement or re.match(r"(typedef|using|constexpr|inline|struct|class|enum|static_assert)\b", statement):
        return []
    prefix = "".join(n + "::" for n in namespace)
    function = re.match(r"(?:\[\[\w+\]\]\s*)?[\w:<>\s\*&,]+?[\s\*&](\w+)\s*\(", statement)
    if function:
        return [(prefix + function.group(1), "function")]
    variable = re.match(r"extern\s+[\w:<>\s\*&]+?[\s\*&](\w+)\s*(\[[^\]]*\])?$", statement)
    if variable:
        return [(prefix + variable.group(1), "variable")]
    return []


def main():
    libdir, soversion, headers = Path(sys.argv[1]), sys.argv[2], sys.argv[3:]
    faults = []
    engine, hosts = libdir / "libtredici.so", libdir / "libtredici-hosts.so"
    for library in (engine, hosts):
        want = f"{library.name}.{soversion}"
        if soname(library) != want:
            faults.append(f"{library.name}: SONAME {soname(library)}, not {want}")

    public = {}
    for header in headers:
        for name, kind in declared(header):
            public[name] = kind
    if len(public) < 50:
        faults.append(f"only {len(public)} declarations read from the headers: the reading is broken")
    exported = dynamic_symbols(engine)
    exported_names = {plain_name(symbol) for symbol in exported}
    for symbol in sorted(exported):
        name = plain_name(symbol)
        if name not in public and not symbol.startswith(WITHIN):
            faults.append(f"libtredici exports {symbol}, which no installed header declares")
    for name, kind in sorted(public.items()):
        if name not in exported_names:
            faults.append(f"libtredici does not export the {kind} {name}")
    hosts_exported = dynamic_symbols(hosts)
    if hosts_exported != {"tredici_hosts_drivers"}:
        faults.append(f"libtredici-hosts exports {sorted(hosts_exported)}, not only tredici_hosts_drivers")

    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"libtredici exports the {len(public)} names its headers declare and {len(exported) - len(public)} the "
          "project's libraries share; libtredici-hosts only its drivers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
