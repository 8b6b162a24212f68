// Polyline sets saved to the HDF5 data file and referenced by the document.

#include "DiscontinuityTestSupport.h"
#include "OvHdf5Probe.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvPolylineDiscontinuity.h"
#include "io/OvMeshSaveData.h"
#include "io/OvXdmfFileWriter.h"
#include "io/OvXdmfHdf5File.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Three unit quads along x; one polyline from (0, 0.5) to (3, 0.5) crosses
// all three cells.
TEST(DiscontinuitySave, OwnPolylinesAndIntersectionBars)
{
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(discGridMesh(3, 1, true));
    OvDiscontinuitySet* set = model.loadAndBuild(polylineSet({"{{0, 0.5}, {3, 0.5}}"}));
    ASSERT_NE(set, nullptr);
    const auto* line = dynamic_cast<const OvPolylineDiscontinuity*>(set->discontinuity(0));
    // The cast gives null for another kind of discontinuity, and line is dereferenced from here
    // on, so the test has to stop at this point.
    ASSERT_TRUE(line);
    ASSERT_EQ(line->numIntersections(), 3);
    // the second and third records go on from the end of the one before
    EXPECT_FALSE(line->intersections()[0]->continuous());
    EXPECT_TRUE(line->intersections()[1]->continuous());
    EXPECT_TRUE(line->intersections()[2]->continuous());

    QTemporaryDir dir;
    OvXdmfFileWriter writer(model.logger());
    OvMeshSaveData save(mesh, &writer);
    ASSERT_TRUE(save.prepare("d.xdmf", model.logger()));
    // The accessor comes back as a raw pointer that the test takes over. It is the coordinate
    // source for saveGeometry, so it has to live through the save.
    std::unique_ptr<OvValueAccessor> coord(mesh->nodeCoordAccessor(Unit(), model.logger()));
    const QString name = dir.filePath("d.xdmf");
    // Saved coordinates are value * scale + offset for each axis: the end point (3, 0.5) becomes
    // (3 * 2 + 0, 0.5 * 1 + 10) = (6, 10.5). Different factors for x and y show up a swap of the
    // axes.
    const double scale[2] = {2, 1}, offset[2] = {0, 10};
    ASSERT_TRUE(writer.prepareFile(name, nullptr, &save, {}, true, false, true, 0, "s"));
    ASSERT_TRUE(writer.beginStep(1, 1.0));
    ASSERT_TRUE(writer.saveGeometry(coord.get(), nullptr, nullptr));
    ASSERT_TRUE(writer.saveDiscontinuities({set}, 3, nullptr, scale, offset));
    ASSERT_TRUE(writer.saveData({}, {}, {}, 0, {}));
    // Both files have to be closed before they are read back below.
    ASSERT_TRUE(writer.closeFile(false));

    OvHdf5Probe h5(dir.filePath("d.h5"));
    const QString own = "/testMesh_originalDiscontinuities_" + set->id() + "/geometry/1/";
    const QString cut = "/testMesh_discontinuityIntersections_" + set->id() + "/geometry/1/";
    EXPECT_EQ(h5.doubles(qPrintable(own + "nodeCoordinates")), (std::vector<double>{0, 10.5, 6, 10.5}));
    // In a mixed topology the polyline type code 2 comes first, then the node count 2, then the
    // node indices 0 and 1.
    EXPECT_EQ(h5.ints(qPrintable(own + "cellTopology")), (std::vector<int>{2, 2, 0, 1}));
    EXPECT_EQ(h5.doubles(qPrintable(cut + "nodeCoordinates")),
              (std::vector<double>{0, 10.5, 2, 10.5, 4, 10.5, 6, 10.5}));
    // The two continuous records reuse the end node of the bar before them, so three bars need 4
    // nodes instead of 6 and neighbouring bars share an index.
    EXPECT_EQ(h5.ints(qPrintable(cut + "cellTopology")), (std::vector<int>{0, 1, 1, 2, 2, 3}));
    EXPECT_EQ(h5.stringAttribute(qPrintable(own + "nodeCoordinates"), "orvaTableData"),
              "discontinuity set original nodes");
    EXPECT_EQ(h5.stringAttribute(qPrintable(own + "nodeCoordinates"), "dataDescription"), "Coordinate values");
    EXPECT_EQ(h5.stringAttribute(qPrintable(cut + "cellTopology"), "savedCellTypes"), "bar2");

    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("<Grid CollectionType=\"Spatial\""));
    EXPECT_TRUE(text.contains("<Topology TopologyType=\"Mixed\" NumberOfElements=\"1\">"));
    EXPECT_TRUE(text.contains("<Topology TopologyType=\"Polyline\" NumberOfElements=\"3\" NodesPerElement=\"2\">"));
    // The document points to the bars as file name, colon and path within the HDF5 file; cut
    // already begins with a slash.
    EXPECT_TRUE(text.contains("d.h5:" + cut + "cellTopology</DataItem>"));
}

}  // namespace

namespace {

// Two polylines: one across the first two cells (two records, the second
// continuous), one inside the third cell (one record).
TEST(DiscontinuitySave, IntersectionRowsRestartWithEachPolyline)
{
    DiscTestModel model;
    DiscTestMesh* mesh = model.add(discGridMesh(3, 1, true));
    OvDiscontinuitySet* set = model.loadAndBuild(polylineSet({"{{0, 0.5}, {2, 0.5}}", "{{2.2, 0.2}, {2.8, 0.2}}"}));
    ASSERT_NE(set, nullptr);
    QTemporaryDir dir;
    OvXdmfFileWriter writer(model.logger());
    // The writer serves only as the format here. The HDF5 file is created directly below, without
    // prepareFile.
    const OvXdmfFileFormat* format = &writer;
    OvMeshSaveData save(mesh, format);
    ASSERT_TRUE(save.prepare("d.xdmf", model.logger()));
    int nodes = 0, bars = 0;
    {
        // The inner block ends the life of the file object before the probe opens the same d.h5.
        OvXdmfHdf5File file(model.logger());
        ASSERT_TRUE(file.createFile(dir.filePath("d.h5"), format, nullptr, false, 0));
        ASSERT_TRUE(
            file.saveDiscontinuitySet("/c", "/t", set, false, nullptr, nullptr, nullptr, &nodes, &bars, nullptr));
    }
    // The first polyline is cut at x = 1 and gives nodes 0, 1 and 2 for its two bars; the second
    // adds nodes 3 and 4 for one bar. That makes 3 + 2 nodes and 2 + 1 bars.
    EXPECT_EQ(nodes, 5);
    EXPECT_EQ(bars, 3);
    OvHdf5Probe h5(dir.filePath("d.h5"));
    // The last bar is 3-4 and not 2-3: its record is not continuous, so it may not take over the
    // end node of the first polyline.
    EXPECT_EQ(h5.ints("/t"), (std::vector<int>{0, 1, 1, 2, 3, 4}));
    EXPECT_EQ(h5.doubles("/c"), (std::vector<double>{0, 0.5, 1, 0.5, 2, 0.5, 2.2, 0.2, 2.8, 0.2}));
}

}  // namespace
