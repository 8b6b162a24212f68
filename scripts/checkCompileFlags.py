#!/usr/bin/env python3
"""Fails when a compile definition or a unity source names the checkout.

ccache makes the include and output paths relative to the checkout
(CCACHE_BASEDIR), but not a macro's value nor a source's text: a definition
holding an absolute path of this clone makes every source of its target miss
the cache in any other clone. Such paths belong in a target's generated
OrvaTestPaths.h (orva_test_paths in cmake/OrvaTargets.cmake). The unity
sources (orva_unity_sources) include theirs by relative paths for the same
reason.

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
    unity = [entry["file"] for entry in entries
             if os.path.basename(os.path.dirname(entry["file"])).endswith(".unity")]
    bad_unity = []
    for source in unity:
        with open(source, errors="replace") as f:
            if checkout in f.read():
                bad_unity.append(source)
    for source, definition in bad:
        print(f"{os.path.relpath(source, checkout)}: -D{definition}")
    for source in bad_unity:
        print(f"{os.path.relpath(source, checkout)}: includes by the checkout's path")
    if bad:
        print(f"{len(bad)} compile definitions name the checkout {checkout}; "
              "give such paths with orva_test_paths instead.")
    if bad_unity:
        print(f"{len(bad_unity)} unity sources name the checkout {checkout}.")
    if bad or bad_unity:
        return 1
    if not unity:
        print("no unity sources among the compiles.")
        return 1
    print(f"{len(entries)} compiles, {len(unity)} unity sources, none names the checkout.")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
