#!/usr/bin/env python3
"""Fails when a test's properties came out of CMake malformed.

A label list passed unescaped to gtest_discover_tests splits the property
list: its second label becomes a property name and every property after it
pairs up wrongly, so a test silently loses its environment and its
RESOURCE_LOCK and runs beside the tests it shares a fixed port with.
CTest's own property names are upper case; anything else is such a split.
Every test of an executable that uses the monitor port must hold its lock.
No two tests share a name: properties are set by name, so a quick case
named like a long pass's case was labelled long and left out of the suite.

    checkTestProperties.py <ctest> <build dir> <lock> <executable> ...
"""
import json
import os
import re
import subprocess
import sys


def main(ctest, build, lock, executables):
    shown = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True,
                           capture_output=True, text=True).stdout
    faults = []
    seen = set()
    for test in json.loads(shown)["tests"]:
        if test["name"] in seen:
            faults.append(f"{test['name']}: two tests of this name")
        seen.add(test["name"])
        props = test.get("properties", [])
        names = [p["name"] for p in props]
        bad = [n for n in names if not re.fullmatch(r"[A-Z_]+", n)]
        if bad:
            faults.append(f"{test['name']}: properties named {bad}")
        command = test.get("command") or [""]
        if os.path.basename(command[0]) in executables:
            locks = next((p["value"] for p in props if p["name"] == "RESOURCE_LOCK"), [])
            if lock not in locks:
                faults.append(f"{test['name']}: no RESOURCE_LOCK {lock}")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} malformed test properties")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], set(sys.argv[4:])))
