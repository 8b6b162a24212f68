# Reads the result file of every tutorial with meshio and checks that each
# field that examples/README.md names for it is there and finite:
#   checkResults.py <README.md> <result file> ...
# A tutorial's README entry ends with a paragraph that names its file and
# fields:
#   ParaView: `name.xdmf`, `u` (what it shows), `S` (...).
# A series (FileIO:open / step / close) is checked at its last result set.
import os
import re
import sys
import xml.etree.ElementTree as ET

import meshio
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readSeries import read_series  # noqa: E402


def readme_fields(path):
    fields = {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for k, line in enumerate(lines):
        if not line.lstrip().startswith("ParaView:"):
            continue
        # The entry runs on to the end of its paragraph.
        end = k + 1
        while end < len(lines) and lines[end].strip():
            end += 1
        entry = " ".join(lines[k:end])
        names = re.findall(r"`([^`]+)`", entry)
        if not names or not names[0].endswith(".xdmf"):
            sys.exit("%s: a ParaView entry that names no result file first: %s" % (path, entry.strip()))
        if len(names) < 2:
            sys.exit("%s: the ParaView entry of %s names no field" % (path, names[0]))
        fields[names[0]] = names[1:]
    return fields


def read_fields(path):
    # Several grids in time: the series reader, at the last set.
    if any(g.get("GridType") == "Collection" for g in ET.parse(path).iter("Grid")):
        _, steps = read_series(path)
        if not steps:
            raise ValueError("a series without result sets")
        return dict(steps[-1][1])
    mesh = meshio.read(path)
    data = dict(mesh.point_data)
    for name, blocks in mesh.cell_data.items():
        data[name] = np.concatenate([np.asarray(b).ravel() for b in blocks])
    return data


def main():
    fields = readme_fields(sys.argv[1])
    failures = []
    for path in sys.argv[2:]:
        name = os.path.basename(path)
        if name not in fields:
            failures.append("%s: the README names no fields for it" % name)
            continue
        try:
            data = read_fields(path)
        except Exception as e:
            failures.append("%s: meshio cannot read it (%s)" % (path, e))
            continue
        for field in fields[name]:
            if field not in data:
                failures.append("%s: no field '%s' (it has %s)" % (path, field, ", ".join(sorted(data))))
            elif not np.all(np.isfinite(np.asarray(data[field], dtype=float))):
                failures.append("%s: field '%s' is not finite everywhere" % (path, field))
        print("%s: %s" % (name, ", ".join(fields[name])))
    if failures:
        sys.exit("\n".join(failures))


main()
