# Reads the restart example's series with meshio's time-series reader: every
# step once, in order, each holding c = 10 step at every node:
#   checkSeries.py <restart.xdmf>
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from readSeries import read_series  # noqa: E402

points, steps = read_series(sys.argv[1])
for t, point_data in steps:
    if not np.allclose(np.ravel(point_data["c"]), 10 * t):
        sys.exit("%s: step %g holds %s" % (sys.argv[1], t, np.ravel(point_data["c"])))
times = [t for t, _ in steps]
if times != [1.0, 2.0, 3.0]:
    sys.exit("%s: steps at times %s, not 1, 2, 3" % (sys.argv[1], times))
print("%s: steps %s, %d nodes each" % (sys.argv[1], times, len(points)))
