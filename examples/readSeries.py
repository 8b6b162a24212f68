# A result series read with meshio's time-series reader: the points and,
# per result set, its time and node values.
#
# The reader takes only grids that spell out GridType="Uniform"; orva's grids
# leave that XDMF default out. It reads a copy of the document (beside it, so
# the data-file paths still resolve) with the default written in.
import os
import tempfile
import xml.etree.ElementTree as ET

import meshio


def read_series(path):
    tree = ET.parse(path)
    for grid in tree.iter("Grid"):
        grid.attrib.setdefault("GridType", "Uniform")
    folder = os.path.dirname(os.path.abspath(path))
    with tempfile.NamedTemporaryFile(suffix=".xdmf", dir=folder, delete=False) as f:
        copy = f.name
    try:
        tree.write(copy, encoding="utf-8", xml_declaration=True)
        with meshio.xdmf.TimeSeriesReader(copy) as reader:
            points, _ = reader.read_points_cells()
            steps = [reader.read_data(k)[:2] for k in range(reader.num_steps)]
    finally:
        os.remove(copy)
    return points, steps
