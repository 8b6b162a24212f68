# Reads the Gauss points of crack.xdmf back through the HDF5 datasets its
# point grid names (h5py) and checks what a viewer sees of "Em": at the
# crack's points the local jump as the program computed it, the opening in
# yy and the slip in xy, not halved as an engineering shear would be; at
# the rock's points the bar's strain sigma / E in xx. The crack of the
# default run, from (1.2, 0) to (1.8, 1) (E = 200 kPa, sigma = 10 kPa,
# Kn = 1000 kPa/m, Ks = 100 kPa/m):
#   checkCrack.py <crack.xdmf> [tolerance]
import math
import os
import sys
import xml.etree.ElementTree as ET

import h5py
import numpy as np

E, sigma, Kn, Ks = 200.0, 10.0, 1000.0, 100.0
a, b = np.array([1.2, 0.0]), np.array([1.8, 1.0])
s = (b - a) / np.linalg.norm(b - a)
n = np.array([-s[1], s[0]])
opening, slip = sigma * n[0] ** 2 / Kn, sigma * n[0] * s[0] / Ks


def gauss_grid(doc):
    """Point coordinates and "Em" of the grid that holds the Gauss data."""
    for grid in ET.parse(doc).getroot().find("Domain").iter("Grid"):
        em = [x for x in grid.findall("Attribute") if x.get("Name") == "Em"]
        if em:
            name, coords = grid.find("Geometry").find("DataItem").text.split(":")
            _, values = em[0].find("DataItem").text.split(":")
            with h5py.File(os.path.join(os.path.dirname(doc), name), "r") as f:
                return f[coords][()], f[values][()]
    sys.exit("%s: no Gauss grid with Em" % doc)


doc = sys.argv[1]
tolerance = float(sys.argv[2]) if len(sys.argv) > 2 else 1e-9
x, Em = gauss_grid(doc)
# Tensor6 columns: xx yy zz xy yz xz.
on = np.abs((x[:, :2] - a) @ n) < 1e-9
if on.sum() == 0:
    sys.exit("%s: no Gauss point on the crack" % doc)
crack, rock = Em[on], Em[~on]
jumpErr = max(np.max(np.abs(crack[:, 1] - opening)), np.max(np.abs(crack[:, 3] - slip))) / abs(slip)
strainErr = np.max(np.abs(rock[:, 0] - sigma / E)) / (sigma / E)
print("%s: %d crack points, opening %.6e m (%.6e), slip %.6e m (%.6e)"
      % (os.path.basename(doc), on.sum(), crack[0, 1], opening, crack[0, 3], slip))
print("%s: %d rock points, strain xx %.6e (%.6e)" % (os.path.basename(doc), len(rock), rock[0, 0], sigma / E))
if not (jumpErr < tolerance and strainErr < tolerance):
    sys.exit("%s: Em misses the jump or the strain by %.3e (tolerance %.1e)"
             % (doc, max(jumpErr, strainErr), tolerance))
