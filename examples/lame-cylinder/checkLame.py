# Reads lame.xdmf with meshio and compares the radial displacement of the
# nodes on the inner and outer arcs with Lame's closed form; then reads the
# Gauss-point stresses of lame_gauss.xdmf through the HDF5 datasets its
# point grid names (h5py) and compares them with the closed-form stresses
# (in units of the pressure):
#   checkLame.py <output folder> <u tolerance> <stress tolerance>
import os
import sys
import xml.etree.ElementTree as ET

import h5py
import meshio
import numpy as np

a, b, E, nu, p = 1.0, 2.0, 2.0e5, 0.3, 100.0


def radial_displacement(r):
    return p * a * a * (1 + nu) / (E * (b * b - a * a)) * ((1 - 2 * nu) * r + b * b / r)


def gauss_stresses(doc):
    """Coordinates and stresses of the Gauss-point grid, as the document names them."""
    grid = ET.parse(doc).getroot().find("Domain").findall("Grid")[1]
    name, coords = grid.find("Geometry").find("DataItem").text.split(":")
    attribute = [a for a in grid.findall("Attribute") if a.get("Name") == "S"][0]
    _, stress = attribute.find("DataItem").text.split(":")
    with h5py.File(os.path.join(os.path.dirname(doc), name), "r") as f:
        return f[coords][()], f[stress][()]


out, tolerance, stressTolerance = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
m = meshio.read(os.path.join(out, "lame.xdmf"))
x = m.points[:, :2]
# Plane vectors are saved with z = 0, tensors as xx, yy, zz, xy, yz, xz
# (earlier files: two and four components).
u = np.asarray(m.point_data["u"]).reshape(len(x), -1)[:, :2]
r = np.hypot(x[:, 0], x[:, 1])
arcs = (np.abs(r - a) < 1e-9) | (np.abs(r - b) < 1e-9)
if arcs.sum() == 0 or not np.isclose(r[arcs].min(), a) or not np.isclose(r[arcs].max(), b):
    sys.exit("lame.xdmf: no nodes on both arcs")
ur = np.sum(u[arcs] * x[arcs], axis=1) / r[arcs]
err = np.max(np.abs(ur - radial_displacement(r[arcs]))) / radial_displacement(a)
# The stresses interpolated from the Gauss points are saved beside them.
if "S" not in m.point_data:
    sys.exit("lame.xdmf: no node stresses S, only %s" % sorted(m.point_data))
print("lame.xdmf: %d arc nodes, max relative error of u_r %.3e" % (arcs.sum(), err))
if not err < tolerance:
    sys.exit("lame.xdmf: u_r misses the closed form by %.3e (tolerance %.1e)" % (err, tolerance))

# sigma_r = A - B / r^2, sigma_t = A + B / r^2, sigma_z = nu (sigma_r + sigma_t);
# saved as xx, yy, zz, xy (Tensor6 files: then yz = xz = 0), tension positive.
xg, S = gauss_stresses(os.path.join(out, "lame_gauss.xdmf"))
A, B = p * a * a / (b * b - a * a), p * a * a * b * b / (b * b - a * a)
rg = np.hypot(xg[:, 0], xg[:, 1])
c, s = xg[:, 0] / rg, xg[:, 1] / rg
sr, st = A - B / rg**2, A + B / rg**2
expected = np.c_[sr * c * c + st * s * s, sr * s * s + st * c * c, nu * (sr + st), (sr - st) * s * c]
stressErr = np.max(np.abs(S[:, :4] - expected)) / p
print("lame_gauss.xdmf: %d Gauss points, max stress error / p %.3e" % (len(xg), stressErr))
if not stressErr < stressTolerance:
    sys.exit("lame_gauss.xdmf: the stresses miss the closed form by %.3e p (tolerance %.1e)"
             % (stressErr, stressTolerance))
