# Reads the series stretch.xdmf with meshio's time-series reader: one result
# set per load step at the step's load factor, and the last step's
# displacement against the closed form u = ((lambda - 1) X, (mu - 1) Y),
# where lambda is the real root of lambda^3 - lambda - 2 (1 - nu^2) q / E = 0
# (E / (1 - nu^2) lambda (lambda^2 - 1) / 2 = q with E = 200 kPa, nu = 0.3,
# q = 100 kPa) and mu^2 = 1 - nu / (1 - nu) (lambda^2 - 1):
#   checkStretch.py <output folder>
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from readSeries import read_series  # noqa: E402

steps, L, tolerance = 10, 2.0, 1e-8
E, nu, q = 200.0, 0.3, 100.0
# Cardano's formula for the one real root of x^3 - x - c = 0.
c = 2 * (1 - nu * nu) * q / E
s = np.sqrt(c * c / 4 - 1 / 27.0)
stretch = np.cbrt(c / 2 + s) + np.cbrt(c / 2 - s)
lateral = np.sqrt(1 - nu / (1 - nu) * (stretch ** 2 - 1))

points, series = read_series(os.path.join(sys.argv[1], "stretch.xdmf"))
if len(series) != steps:
    sys.exit("stretch.xdmf: %d result sets, not %d" % (len(series), steps))
for k, (t, point_data) in enumerate(series):
    if abs(t - (k + 1) / steps) > 1e-12:
        sys.exit("stretch.xdmf: result set %d at time %g, not %g" % (k + 1, t, (k + 1) / steps))
X = points[:, :2]
# Plane vectors are saved with z = 0 (earlier files: two components).
u = np.asarray(point_data["u"]).reshape(len(X), -1)[:, :2]
err = max(np.max(np.abs(u[:, 0] - (stretch - 1) * X[:, 0])), np.max(np.abs(u[:, 1] - (lateral - 1) * X[:, 1]))) / L
print("stretch.xdmf: %d steps, last stretch %.9f, max error of u / L %.3e" % (steps, stretch, err))
if not err < tolerance:
    sys.exit("stretch.xdmf: the last step misses the closed form by %.3e (tolerance %.1e)" % (err, tolerance))
