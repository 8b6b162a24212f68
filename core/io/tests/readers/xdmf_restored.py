# Series restored from dumps across a change of S's layout (restored.json):
# every document holds one layout for S, and meshio reads each step's S with
# the values the C++ step wrote, in that layout's columns.
import copy
import json
import os
import sys
import tempfile
import xml.etree.ElementTree as ET

import meshio
import numpy as np

out = sys.argv[1]
with open(os.path.join(out, "restored.json")) as f:
    documents = json.load(f)["documents"]
for doc in documents:
    root = ET.parse(os.path.join(out, doc["file"])).getroot()
    grids = root.find("Domain").find("Grid").findall("Grid")
    times = [float(g.find("Time").attrib["Value"]) for g in grids]
    assert times == [s["time"] for s in doc["steps"]], (doc["file"], times)
    layouts = set()
    for grid, step in zip(grids, doc["steps"]):
        attribute = grid.find("Attribute")
        layouts.add((attribute.attrib["AttributeType"], attribute.find("DataItem").attrib["Dimensions"]))
        # meshio reads a series' steps one grid at a time: the step alone, in
        # a document beside the data files its items name.
        single = ET.Element("Xdmf", root.attrib)
        one = copy.deepcopy(grid)
        one.remove(one.find("Time"))
        ET.SubElement(single, "Domain").append(one)
        with tempfile.NamedTemporaryFile("wb", suffix=".xdmf", dir=out, delete=False) as f:
            ET.ElementTree(single).write(f)
        try:
            m = meshio.read(f.name)
        finally:
            os.remove(f.name)
        assert np.array_equal(m.point_data["S"], step["S"]), (doc["file"], step["time"], m.point_data["S"])
    columns = len(doc["steps"][0]["S"][0])
    assert layouts == {(doc["type"], "5 %d" % columns)}, (doc["file"], layouts)
