# meshio reads the single XDMF save: coordinates, cell blocks, point and
# cell data equal to what the C++ step wrote (mesh.json).
import json
import os
import sys

import meshio
import numpy as np

out = sys.argv[1]
with open(os.path.join(out, "mesh.json")) as f:
    expected = json.load(f)
m = meshio.read(os.path.join(out, "mesh.xdmf"))
assert np.allclose(m.points[:, :2], expected["points"]), m.points
blocks = {c.type: c.data.tolist() for c in m.cells}
assert blocks == expected["cells"], blocks
# A plane vector is read with three components, z = 0.
for name, values in expected["point_data"].items():
    got = np.squeeze(m.point_data[name])
    if got.ndim == 2:
        assert got.shape[1] == 3 and np.all(got[:, 2] == 0), (name, got)
        got = got[:, :2]
    assert np.allclose(got, values), (name, m.point_data[name])
# One value per cell block, in block order.
for name, values in expected["cell_data"].items():
    got = [float(v) for block in m.cell_data[name] for v in np.ravel(block)]
    assert sorted(got) == sorted(values), (name, got)
