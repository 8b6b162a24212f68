"""Checks the monitor table that examples/cube/cube.lua writes to its log.

    checkCube.py <log file>

The run must have completed, and every one of the 60 nodes must hold T and u of the closed forms, to the
printed precision, with the columns in degC and m.
"""
import re
import sys

NX, NY, NZ = 4, 3, 2


def closed_form(n):
    i = (n - 1) % (NX + 1)
    j = (n - 1) // (NX + 1) % (NY + 1)
    k = (n - 1) // ((NX + 1) * (NY + 1))
    x, y, z = float(i), float(j), float(k)
    return 20 + 3 * x - 2 * y + 0.5 * z, (1e-3 * x, -2e-3 * y, 5e-4 * z)


def main(path):
    lines = open(path, encoding="utf-8").read().splitlines()
    if "The simulation was completed successfully." not in lines:
        sys.exit(f"{path}: the run did not complete")
    try:
        start = lines.index("Rule: fields")
        header = lines.index("Node data:", start) + 1
    except ValueError:
        sys.exit(f"{path}: no table of the rule 'fields'")
    if lines[header].split() != ["T(degC)", "u(m)"]:
        sys.exit(f"{path}: unexpected columns: {lines[header]!r}")
    row = re.compile(r"^Node (\d+)\s+(\S+)\s+\[\s*(\S+),\s*(\S+),\s*(\S+)\]$")
    seen = set()
    for line in lines[header + 1:]:
        m = row.match(line)
        if not m:
            break
        n = int(m.group(1))
        T, u = closed_form(n)
        values = [float(v) for v in m.groups()[1:]]
        # T is printed with 3 decimals, u with 5 significant digits.
        if abs(values[0] - T) > 5e-4 or any(abs(a - b) > 5e-8 for a, b in zip(values[1:], u)):
            sys.exit(f"{path}: node {n} holds {values}, expected {T} and {u}")
        seen.add(n)
    if seen != set(range(1, (NX + 1) * (NY + 1) * (NZ + 1) + 1)):
        sys.exit(f"{path}: the table has {len(seen)} nodes, expected 60")
    print(f"{path}: 60 nodes match the closed forms")


if __name__ == "__main__":
    main(sys.argv[1])
