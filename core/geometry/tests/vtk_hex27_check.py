"""Checks a 27-node hexahedron node order against VTK's vtkTriQuadraticHexahedron.

Input: one line per XDMF position: "position cellNode xi eta zeta", the
natural coordinates (in [-1, 1]) of the cell node written there. Point i of
VTK's cell must sit at (xi + 1) / 2 and its interpolation weights there must
be the unit vector e_i. Exit 0 on success, 1 on a mismatch, 77 without VTK.
"""
import sys

try:
    import vtk
except ImportError:
    sys.exit(77)

rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
cell = vtk.vtkTriQuadraticHexahedron()
pcoords = cell.GetParametricCoords()
failures = 0
for row in rows:
    pos, node = int(row[0]), int(row[1])
    p = [(float(v) + 1.0) / 2.0 for v in row[2:5]]
    vp = pcoords[3 * pos:3 * pos + 3]
    if max(abs(a - b) for a, b in zip(p, vp)) > 1e-12:
        print(f"position {pos} (cell node {node}): VTK point at {vp}, cell node at {p}")
        failures += 1
    w = [0.0] * 27
    vtk.vtkTriQuadraticHexahedron.InterpolationFunctions(p, w)
    if any(abs(w[i] - (1.0 if i == pos else 0.0)) > 1e-12 for i in range(27)):
        print(f"position {pos} (cell node {node}): weights {w}")
        failures += 1
sys.exit(1 if failures or len(rows) != 27 else 0)
