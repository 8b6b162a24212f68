# h5py finds the single save's datasets at their paths with the written
# values and the root attributes of the data file.
import json
import os
import sys

import h5py
import numpy as np

out = sys.argv[1]
with open(os.path.join(out, "mesh.json")) as f:
    expected = json.load(f)
with h5py.File(os.path.join(out, "mesh.h5"), "r") as f:
    assert f.attrs["fileFormat"] == b"XDMF3", f.attrs["fileFormat"]
    assert f.attrs["orvaHdf5Version"] == 1, f.attrs["orvaHdf5Version"]
    for path in expected["datasets"]:
        assert path in f, path
    assert np.allclose(np.squeeze(f["/testMesh/nodeData/p"][()]), expected["point_data"]["p"])
    u = f["/testMesh/nodeData/u"][()]
    assert u.shape[1] == 3 and np.all(u[:, 2] == 0), u
    assert np.allclose(u[:, :2], expected["point_data"]["u"])
    assert np.allclose(f["/testMesh/geometry/nodeCoordinates"][()][:, :2], expected["points"])
    assert f["/testMesh/cellData/s"].attrs["orvaTableData"] == b"cell data"
