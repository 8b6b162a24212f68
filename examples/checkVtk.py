# Runs VTK's filters on tutorial results as ParaView's XDMF reader hands
# them over, and fails when ParaView could not warp or diagonalise them:
#   checkVtk.py <result file> ...
# In every grid of every document, each attribute's array must have the
# components its AttributeType promises (Scalar 1, Vector 3, Tensor6 6,
# Tensor 9); VTK must take u as the points' vectors and S as their tensors,
# and vtkWarpVector must move each point by its u.
# Debian's VTK comes without an XDMF reader: the document and its HDF5
# arrays are read here (h5py), the rest is VTK's.
import os
import sys
import xml.etree.ElementTree as ET

import h5py
import numpy as np
import vtk
from vtk.util.numpy_support import numpy_to_vtk, vtk_to_numpy

COMPONENTS = {"Scalar": 1, "Vector": 3, "Tensor6": 6, "Tensor": 9}


def read_item(folder, item):
    name, path = item.text.strip().split(":")
    with h5py.File(os.path.join(folder, name), "r") as f:
        values = np.asarray(f[path][()], dtype=float)
    dims = [int(d) for d in item.get("Dimensions").split()]
    # A scalar's dataset is one column wide: the same values.
    if values.shape[0] != dims[0] or values.size != np.prod(dims):
        raise ValueError("%s holds %s, the document says %s" % (path, values.shape, dims))
    return values.reshape(dims[0], -1)


def check_grid(folder, grid):
    """The failures of one grid with its own geometry."""
    failures = []
    name = grid.get("Name")
    points = read_item(folder, grid.find("Geometry").find("DataItem"))
    # XY geometry: ParaView sets z = 0.
    points = np.c_[points, np.zeros((len(points), 3 - points.shape[1]))]
    data = vtk.vtkPolyData()
    vtk_points = vtk.vtkPoints()
    vtk_points.SetData(numpy_to_vtk(points, deep=True))
    data.SetPoints(vtk_points)
    u = None
    for attribute in grid.findall("Attribute"):
        field, kind = attribute.get("Name"), attribute.get("AttributeType")
        values = read_item(folder, attribute.find("DataItem"))
        if kind in COMPONENTS and values.shape[1] != COMPONENTS[kind]:
            failures.append("grid %s: %s '%s' has %d components" % (name, kind, field, values.shape[1]))
            continue
        if attribute.get("Center") != "Node":
            continue
        array = numpy_to_vtk(values, deep=True)
        array.SetName(field)
        if field == "u":
            if data.GetPointData().SetVectors(array) < 0:
                failures.append("grid %s: VTK refuses u as vectors" % name)
            u = values
        elif field == "S" and (kind != "Tensor6" or data.GetPointData().SetTensors(array) < 0):
            failures.append("grid %s: S is a %s that VTK refuses as a tensor" % (name, kind))
    if u is not None and not failures:
        warp = vtk.vtkWarpVector()
        warp.SetInputData(data)
        warp.SetScaleFactor(1.0)
        warp.Update()
        moved = vtk_to_numpy(warp.GetOutput().GetPoints().GetData())
        scale = max(np.max(np.abs(points)), np.max(np.abs(u)), 1e-300)
        if moved.shape != points.shape or np.max(np.abs(moved - points - u)) > 1e-12 * scale:
            failures.append("grid %s: vtkWarpVector does not move the points by u" % name)
    return failures, u is not None


def main():
    failures = []
    for path in sys.argv[1:]:
        folder = os.path.dirname(os.path.abspath(path))
        grids = [g for g in ET.parse(path).iter("Grid") if g.get("GridType") != "Collection"]
        warped = 0
        for grid in grids:
            try:
                found, has_u = check_grid(folder, grid)
            except (OSError, KeyError, ValueError) as e:
                found, has_u = ["grid %s: %s" % (grid.get("Name"), e)], False
            failures += ["%s: %s" % (os.path.basename(path), f) for f in found]
            warped += has_u
        print("%s: %d grids, %d warped by u" % (os.path.basename(path), len(grids), warped))
    if failures:
        sys.exit("\n".join(failures))


main()
