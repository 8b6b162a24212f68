# Reads lame.xdmf with meshio and compares the radial displacement of the
# nodes on the inner and outer arcs with Lame's closed form:
#   checkLame.py <output folder> <tolerance>
import os
import sys

import meshio
import numpy as np

a, b, E, nu, p = 1.0, 2.0, 2.0e5, 0.3, 100.0


def radial_displacement(r):
    return p * a * a * (1 + nu) / (E * (b * b - a * a)) * ((1 - 2 * nu) * r + b * b / r)


out, tolerance = sys.argv[1], float(sys.argv[2])
m = meshio.read(os.path.join(out, "lame.xdmf"))
x = m.points[:, :2]
u = np.asarray(m.point_data["u"]).reshape(len(x), 2)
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
