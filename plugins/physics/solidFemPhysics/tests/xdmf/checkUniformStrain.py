# Reads the result of uniformStrain.lua with meshio and checks that the
# displacement is a three-column Vector and the stress and strain Tensor6
# arrays with their components in the columns readers take (xx yy zz xy yz
# xz), against the uniform state computed by hand:
#   checkUniformStrain.py <output folder> <dim>
import os
import sys
import xml.etree.ElementTree as ET

import meshio
import numpy as np

out, dim = sys.argv[1], int(sys.argv[2])
doc = os.path.join(out, "uniform.xdmf")
# E = 1000, nu = 0.25: lambda = mu = 400; strains with engineering shears.
if dim == 2:
    # Plane strain: eps = 1e-3, 2e-3, 0, gamma_xy = 4e-3.
    strain = [1e-3, 2e-3, 0, 4e-3, 0, 0]
    stress = [2.0, 2.8, 1.2, 1.6, 0, 0]
else:
    # eps = 1e-3, 2e-3, 3e-3, gamma xy xz yz = 4e-3, 5e-3, 6e-3, in file order.
    strain = [1e-3, 2e-3, 3e-3, 4e-3, 6e-3, 5e-3]
    stress = [3.2, 4.0, 4.8, 1.6, 2.4, 2.0]
expected = {"S": ("Tensor6", np.array(stress)), "Em": ("Tensor6", np.array(strain))}

types = {a.get("Name"): a.get("AttributeType") for a in ET.parse(doc).getroot().iter("Attribute")}
failures = []
for name, (kind, _) in list(expected.items()) + [("u", ("Vector", None))]:
    if types.get(name) != kind:
        failures.append("%s is a %s, not a %s" % (name, types.get(name), kind))

m = meshio.read(doc)
x = np.zeros((len(m.points), 3))
x[:, : m.points.shape[1]] = m.points
eps = np.array(strain)  # file order: xx yy zz xy yz xz
gradient = np.array([[eps[0], eps[3] / 2, eps[5] / 2], [eps[3] / 2, eps[1], eps[4] / 2],
                     [eps[5] / 2, eps[4] / 2, eps[2]]])
u = np.asarray(m.point_data["u"])
if u.shape != (len(x), 3):
    failures.append("u has shape %s, not %d x 3" % (u.shape, len(x)))
elif np.max(np.abs(u - x @ gradient.T)) > 1e-12:
    failures.append("u misses eps x by %.3e" % np.max(np.abs(u - x @ gradient.T)))
for name, (_, value) in expected.items():
    v = np.asarray(m.point_data[name])
    if v.shape != (len(x), 6):
        failures.append("%s has shape %s, not %d x 6" % (name, v.shape, len(x)))
        continue
    err = np.max(np.abs(v - value)) / np.max(np.abs(value))
    print("%s: %d nodes, max relative error %.3e" % (name, len(x), err))
    if not err < 1e-9:
        failures.append("%s: columns %s, expected %s" % (name, v[0], value))
if failures:
    sys.exit("uniform.xdmf (%dD): %s" % (dim, "; ".join(failures)))
