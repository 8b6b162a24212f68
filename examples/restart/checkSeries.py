# Reads the restart example's series with meshio's time-series reader: every
# step once, in order, each holding c = 10 step at every node:
#   checkSeries.py <restart.xdmf>
import sys

import meshio
import numpy as np

with meshio.xdmf.TimeSeriesReader(sys.argv[1]) as reader:
    points, _ = reader.read_points_cells()
    times = []
    for k in range(reader.num_steps):
        t, point_data, _ = reader.read_data(k)
        times.append(t)
        if not np.allclose(np.ravel(point_data["c"]), 10 * t):
            sys.exit("%s: step %g holds %s" % (sys.argv[1], t, np.ravel(point_data["c"])))
if times != [1.0, 2.0, 3.0]:
    sys.exit("%s: steps at times %s, not 1, 2, 3" % (sys.argv[1], times))
print("%s: steps %s, %d nodes each" % (sys.argv[1], times, len(points)))
