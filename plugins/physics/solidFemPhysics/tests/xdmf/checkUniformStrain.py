# Reads the result of uniformStrain.lua with meshio and checks that the
# displacement is a three-column Vector and the stress and strain Tensor6
# arrays with their components in the columns readers take (xx yy zz xy yz
# xz; tensor components, so a strain's shears are gamma / 2), against the
# uniform state computed by hand. With gamma, the run of a pure shear gamma
# (xy in the plane, xz in 3D), whose principal strains are -gamma / 2, 0
# and gamma / 2:
#   checkUniformStrain.py <output folder> <dim> [gamma]
import os
import sys
import xml.etree.ElementTree as ET

import meshio
import numpy as np

out, dim = sys.argv[1], int(sys.argv[2])
gamma = float(sys.argv[3]) if len(sys.argv) > 3 else None
doc = os.path.join(out, "uniform.xdmf")
# E = 1000, nu = 0.25: lambda = mu = 400; sigma_ij = 2 mu eps_ij off the diagonal.
if gamma is not None:
    strain = [0, 0, 0, gamma / 2, 0, 0] if dim == 2 else [0, 0, 0, 0, 0, gamma / 2]
    stress = [400 * gamma if s else 0 for s in strain]
elif dim == 2:
    # Plane strain: eps = 1e-3, 2e-3, 0, gamma_xy = 4e-3.
    strain = [1e-3, 2e-3, 0, 2e-3, 0, 0]
    stress = [2.0, 2.8, 1.2, 1.6, 0, 0]
else:
    # eps = 1e-3, 2e-3, 3e-3, gamma xy xz yz = 4e-3, 5e-3, 6e-3, in file order.
    strain = [1e-3, 2e-3, 3e-3, 2e-3, 3e-3, 2.5e-3]
    stress = [3.2, 4.0, 4.8, 1.6, 2.4, 2.0]
expected = {"S": ("Tensor6", np.array(stress)), "Em": ("Tensor6", np.array(strain))}

types = {a.get("Name"): a.get("AttributeType") for a in ET.parse(doc).getroot().iter("Attribute")}
failures = []
for name, (kind, _) in list(expected.items()) + [("u", ("Vector", None))]:
    if types.get(name) != kind:
        failures.append("%s is a %s, not a %s" % (name, types.get(name), kind))


def tensor(t):
    """The symmetric tensor of a Tensor6 row (xx yy zz xy yz xz)."""
    return np.array([[t[0], t[3], t[5]], [t[3], t[1], t[4]], [t[5], t[4], t[2]]])


m = meshio.read(doc)
x = np.zeros((len(m.points), 3))
x[:, : m.points.shape[1]] = m.points
gradient = tensor(strain)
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
if gamma is not None and "Em" in m.point_data:
    principal = np.array([np.linalg.eigvalsh(tensor(row)) for row in np.asarray(m.point_data["Em"])])
    err = np.max(np.abs(principal - [-gamma / 2, 0, gamma / 2])) / gamma
    print("principal strains of Em: %s, relative error %.3e" % (principal[0], err))
    if not err < 1e-9:
        failures.append("principal strains %s, expected -+gamma / 2 = %g" % (principal[0], gamma / 2))
if failures:
    sys.exit("uniform.xdmf (%dD): %s" % (dim, "; ".join(failures)))
