#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer.

The layers are the lines of the fenced "layers" block in SRC/README.md, lowest first; folders
named on one line are siblings and include neither each other nor anything above them. A file
belongs to the layer of the first folder of its path below SRC. Only quoted includes are read;
an include without a folder is taken from the including file's own folder.

Generated data lives in no layer: CMake writes it from resources/ into the build folder as
<BinaryData.h>, below every layer, so any file may include it, in angle brackets, which this check
does not read.

Usage: check_layers.py [SRC]   (default: the src folder beside this script's folder)
Exit status: 0 when every include runs downwards or stays in its folder, 1 otherwise, 2 when the
layer list cannot be read.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".c", ".inl")


def read_layers(src):
    """Maps each folder to its rank, lowest 0, from the README's layers block."""
    readme = os.path.join(src, "README.md")
    try:
        with open(readme, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise SystemExit(f"check_layers: cannot read {readme}: {e.strerror}")
    block = re.search(r"^```layers\n(.*?)^```", text, re.M | re.S)
    if block is None:
        raise SystemExit(f"check_layers: {readme} has no ```layers block")
    ranks = {}
    for rank, line in enumerate(l for l in block.group(1).splitlines() if l.strip()):
        for folder in line.split():
            ranks[folder] = rank
    return ranks


def included_folder(include, including_folder):
    parts = include.split("/")
    return parts[0] if len(parts) > 1 else including_folder


def check(src):
    """Returns the list of violations as printable lines."""
    ranks = read_layers(src)
    problems = []
    for folder, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src).replace(os.sep, "/")
            if "/" not in relative:
                problems.append(f"{relative}: lies outside every layer folder")
                continue
            own = relative.split("/")[0]
            if own not in ranks:
                problems.append(f"{relative}: folder '{own}' is not in the layer list")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if match is None:
                        continue
                    include = match.group(1)
                    if ".." in include.split("/"):
                        problems.append(f"{relative}:{number}: \"{include}\" climbs out with '..'")
                        continue
                    target = included_folder(include, own)
                    if target == own:
                        continue
                    if target not in ranks:
                        problems.append(f"{relative}:{number}: \"{include}\" is in no layer")
                    elif ranks[target] == ranks[own]:
                        problems.append(f"{relative}:{number}: \"{include}\" reaches into sibling layer '{target}'")
                    elif ranks[target] > ranks[own]:
                        problems.append(f"{relative}:{number}: \"{include}\" reaches up from '{own}' to '{target}'")
    return problems


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    problems = check(os.path.normpath(src))
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the layer order in {os.path.join(src, 'README.md')}")
        return 1
    print("check_layers: every include runs downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
