#!/usr/bin/env python3
"""Fails when a compile definition names the checkout or the build tree.

ccache makes the include and output paths relative to the checkout
(CCACHE_BASEDIR), but not a macro's value: a definition holding an absolute
path of this clone makes every source of its target miss the cache in any
other clone. Such paths belong in a target's generated OrvaTestPaths.h
(orva_test_paths in cmake/OrvaTargets.cmake).

    checkCompileFlags.py build/release/compile_commands.json <checkout>
"""
import json
import os
import shlex
import sys


def main(commands_file, checkout):
    checkout = os.path.realpath(checkout)
    with open(commands_file) as f:
        entries = json.load(f)
    bad = []
    for entry in entries:
        args = entry.get("arguments") or shlex.split(entry["command"])
        for i, arg in enumerate(args):
            definition = None
            if arg == "-D" and i + 1 < len(args):
                definition = args[i + 1]
            elif arg.startswith("-D"):
                definition = arg[2:]
            if definition and checkout in definition:
                bad.append((entry["file"], definition))
    for source, definition in bad:
        print(f"{os.path.relpath(source, checkout)}: -D{definition}")
    if bad:
        print(f"{len(bad)} compile definitions name the checkout {checkout}; "
              "give such paths with orva_test_paths instead.")
        return 1
    print(f"{len(entries)} compiles, no definition names the checkout.")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
