# A 3-step XDMF series: each grid's Time value and the values its data item
# names in the HDF5 file, as the C++ step wrote them (steps.json).
import json
import os
import sys
import xml.etree.ElementTree as ET

import h5py
import numpy as np

out = sys.argv[1]
with open(os.path.join(out, "steps.json")) as f:
    expected = json.load(f)["steps"]
doc = os.path.join(out, "steps.xdmf")
grids = ET.parse(doc).getroot().find("Domain").find("Grid").findall("Grid")
assert len(grids) == len(expected), len(grids)
for grid, step in zip(grids, expected):
    assert float(grid.find("Time").attrib["Value"]) == step["time"], grid.find("Time").attrib
    name, path = grid.find("Attribute").find("DataItem").text.split(":")
    with h5py.File(os.path.join(out, name), "r") as f:
        assert np.allclose(np.squeeze(f[path][()]), step["p"]), (path, f[path][()])
        assert f[os.path.dirname(path)].attrs["simTime"] == step["time"]
