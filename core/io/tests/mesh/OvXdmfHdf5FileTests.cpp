// The HDF5 data file: datasets and attributes read back through the library.

#include "io/OvMeshSaveData.h"
#include "io/OvXdmfFileFormat.h"
#include "IoTestSupport.h"
#include "io/OvXdmfHdf5File.h"
#include "OvHdf5Probe.h"
#include "OvLogTestFixture.h"
#include "OvTestMesh.h"

#include <QTemporaryDir>

#include <cstddef>
#include <memory>

namespace {

// An accessor of values held in metres, read in millimetres.
class MillimetreAccessor : public OvTestArrayAccessor
{
public:
    using OvTestArrayAccessor::OvTestArrayAccessor;
    // The numbers are handed on as stored and just the reported unit differs. A value declared in
    // m therefore reaches the file as 2 and 5, not 2000 and 5000, with the conversion noted in its
    // "dataUnit" attribute.
    Unit unit() override { return Unit("mm"); }
};

// GoogleTest builds a new fixture for each test, so every test starts with its own empty
// directory. File names need to differ just within one test, unless a file is meant to be
// replaced.
class XdmfHdf5FileTest : public OvLogTest
{
protected:
    QString path(const char* name) const { return dir.filePath(name); }
    // The tests call this once the mesh has its nodes and cells, because prepare() works on the
    // mesh as it is at that moment. A failure is recorded with EXPECT, since the ASSERT macros
    // cannot be used in a function that returns a value.
    std::unique_ptr<OvMeshSaveData> layout(OvTestMesh& m)
    {
        std::unique_ptr<OvMeshSaveData> d(new OvMeshSaveData(&m, &format));
        EXPECT_TRUE(d->prepare("out.xdmf", ovTestMeshLogger()));
        return d;
    }
    // Creates the file with the "/testMesh/geometry" and "/testMesh/nodeData" groups.
    std::unique_ptr<OvXdmfHdf5File> create(const char* name, int sequence = 0)
    {
        std::unique_ptr<OvXdmfHdf5File> f(new OvXdmfHdf5File(ovTestMeshLogger()));
        EXPECT_TRUE(f->createFile(path(name), &format, nullptr, false, sequence));
        // Parents come before their children because HDF5 does not, by default, create missing
        // intermediate groups. Dataset paths used by the tests rely on these groups being there.
        EXPECT_TRUE(f->createGroups({"/testMesh", "/testMesh/geometry", "/testMesh/nodeData"}));
        return f;
    }
    // Removed with its contents when the fixture is destroyed, which is after the writers and
    // probes local to the test body are gone.
    QTemporaryDir dir;
    // Passed by address to both the save data and the file writer, so it lives in the fixture and
    // outlasts the objects a test creates from it.
    XdmfFormat format;
};

TEST_F(XdmfHdf5FileTest, MixedTopologyCarriesCodesAndBarNodeCounts)
{
    OvTestMesh m(2);
    for (int i = 0; i < 6; ++i)
        m.addNode(i % 3, i / 3);
    m.addCell(OV_QUAD4, {0, 1, 4, 3});
    m.addCell(OV_TRI3, {1, 2, 4});
    m.addCell(OV_BAR2, {2, 5});
    auto save = layout(m);
    {
        // The inner block destroys the writer before the probe opens the same path, so the probe
        // reads a finished, closed file. The other tests follow the same order.
        auto f = create("mixed.h5");
        ASSERT_TRUE(f->saveCellTopology("/testMesh/geometry/cellTopology", &m, *save));
    }
    OvHdf5Probe p(path("mixed.h5"));
    // Each cell is a type code followed by its nodes: 5 and four nodes for the quad, 4 and three
    // nodes for the triangle. The bar is written as a polyline, code 2, whose length is variable,
    // so a node count of 2 stands between the code and nodes 2 and 5. That gives 5 + 4 + 4 = 13
    // entries in one flat list.
    const std::vector<int> expected = {5, 0, 1, 4, 3, 4, 1, 2, 4, 2, 2, 2, 5};
    EXPECT_EQ(p.ints("/testMesh/geometry/cellTopology"), expected);
    EXPECT_EQ(p.stringAttribute("/testMesh/geometry/cellTopology", "savedCellTypes"), "Mixed");
    EXPECT_TRUE(p.attributeIs("/testMesh/geometry/cellTopology", "savedNumInvalidCells", H5T_NATIVE_HBOOL));
}

TEST_F(XdmfHdf5FileTest, OneTypeTopologyIsTwoDimensional)
{
    OvTestMesh m(3);
    for (int i = 0; i < 6; ++i)
        m.addNode(i, 0, i % 2);
    m.addCell(OV_WEDGE6, {0, 1, 2, 3, 4, 5});
    auto save = layout(m);
    {
        auto f = create("wedge.h5");
        ASSERT_TRUE(f->saveCellTopology("/testMesh/geometry/cellTopology", &m, *save));
    }
    OvHdf5Probe p(path("wedge.h5"));
    // With a single cell type no code is stored per cell: one row per cell, one column per node.
    EXPECT_EQ(p.dims("/testMesh/geometry/cellTopology"), (std::vector<hsize_t>{1, 6}));
    // The cell lists its nodes as 0 to 5, so the expected numbers are the permutation itself: the
    // second and third node of each triangle change places, which reverses the winding of both
    // triangles.
    EXPECT_EQ(p.ints("/testMesh/geometry/cellTopology"), (std::vector<int>{0, 2, 1, 3, 5, 4}));
}

TEST_F(XdmfHdf5FileTest, ExtraNodeHoldsTheMeanAndNodeIdMinusOne)
{
    OvTestMesh m(2);
    for (int i = 0; i < 6; ++i)
        m.addNode(i, 0);
    m.addCell(OV_INT2DL6, {0, 1, 2, 3, 4, 5});
    // The cell's extra nodes average nodes 0 and 1, (1 + 3) / 2 = 2, and nodes 2 and 3, (5 + 7) /
    // 2 = 6. They follow the six mesh nodes, giving eight rows.
    std::vector<double> values = {1.0, 3.0, 5.0, 7.0, 0.0, 0.0};
    OvValueInfo info("p", "pressure", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    OvTestArrayAccessor ac(&info, &values);
    auto save = layout(m);
    {
        auto f = create("extra.h5");
        ASSERT_TRUE(f->saveNodeData("/testMesh/nodeData/p", &m, *save, &ac, -1, {}));
        ASSERT_TRUE(f->saveNodeIds("/testMesh/nodeData/nodeId", &m, *save));
    }
    OvHdf5Probe p(path("extra.h5"));
    EXPECT_EQ(p.doubles("/testMesh/nodeData/p"), (std::vector<double>{1, 3, 5, 7, 0, 0, 2, 6}));
    // Mesh nodes are numbered from 1 in the file although the mesh indexes them from 0; -1 marks a
    // row that belongs to no mesh node.
    EXPECT_EQ(p.ints("/testMesh/nodeData/nodeId"), (std::vector<int>{1, 2, 3, 4, 5, 6, -1, -1}));
    EXPECT_EQ(p.numberAttribute("/testMesh/nodeData/nodeId", "savedExtraNodes"), 2.0);
}

TEST_F(XdmfHdf5FileTest, TransformedCoordinatesAndDataAttributes)
{
    OvTestMesh m(3);
    m.addNode(1, 2, 3);
    m.addNode(-1, 0.5, 0);
    auto save = layout(m);
    const double scale[3] = {2, 2, 1}, offset[3] = {0, 0, 10};
    // The test owns the returned accessor, and it has to stay alive until the coordinates are
    // saved.
    std::unique_ptr<OvValueAccessor> coord(m.coordAccessor());
    {
        auto f = create("coord.h5");
        ASSERT_TRUE(f->saveNodeCoordinates("/testMesh/geometry/nodeCoordinates", &m, *save, coord.get(), scale, offset));
    }
    OvHdf5Probe p(path("coord.h5"));
    const char* ds = "/testMesh/geometry/nodeCoordinates";
    // The stored coordinates are already transformed: for the first node 1 * 2 = 2, 2 * 2 = 4 and
    // 3 * 1 + 10 = 13. Scale and offset are written beside them as attributes, so a reader must
    // not apply them a second time.
    EXPECT_EQ(p.doubles(ds), (std::vector<double>{2, 4, 13, -2, 1, 10}));
    EXPECT_EQ(p.arrayAttribute(ds, "dataScaleFactor"), (std::vector<double>{2, 2, 1}));
    EXPECT_EQ(p.arrayAttribute(ds, "dataOffset"), (std::vector<double>{0, 0, 10}));
    EXPECT_EQ(p.stringAttribute(ds, "orvaTableData"), "node geometry data");
    EXPECT_EQ(p.stringAttribute(ds, "dataDim"), "vector(3)");
    // The filter attribute is written when one component is picked out, and is absent when the
    // whole vector is saved.
    EXPECT_FALSE(p.hasAttribute(ds, "dataDimFilter"));
}

TEST_F(XdmfHdf5FileTest, ComponentFilterAndConvertedUnit)
{
    OvTestMesh m(2);
    m.addNode(0, 0);
    m.addNode(1, 0);
    std::vector<double> values = {1, 2, 3, 4, 5, 6};
    OvValueInfo info("u", "displacement", Unit("m"), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 3, 1);
    MillimetreAccessor ac(&info, &values);
    auto save = layout(m);
    {
        auto f = create("filter.h5");
        // The component argument counts from 0, while the dataset name and "dataDimFilter" count
        // from 1. Index 1 takes the second number of each node's triple, 2 from {1, 2, 3} and 5
        // from {4, 5, 6}.
        ASSERT_TRUE(f->saveNodeData("/testMesh/nodeData/u_2", &m, *save, &ac, 1, {}));
    }
    OvHdf5Probe p(path("filter.h5"));
    EXPECT_EQ(p.doubles("/testMesh/nodeData/u_2"), (std::vector<double>{2, 5}));
    EXPECT_EQ(p.numberAttribute("/testMesh/nodeData/u_2", "dataDimFilter"), 2.0);
    EXPECT_EQ(p.stringAttribute("/testMesh/nodeData/u_2", "dataUnit"), "m converted to mm");
}

// Two nodes of a value with components 1, 2, ... and 11, 12, ...: the file
// columns that XDMF readers take as a vector or a symmetric tensor, as the
// value's components name them, with the int2dl6 extra node's mean row.
// Other names, and no names at all, keep the value's shape whatever its
// length: a value that does not say what it is is neither padded nor
// reordered.
TEST_F(XdmfHdf5FileTest, VectorsAndSymmetricTensorsInReadersLayout)
{
    struct Case
    {
        int nlin, ncol;
        QStringList components;
        const char* type;
        // Expected file columns of node 0; its length is also the expected column count. A 0
        // stands for a padded column.
        std::vector<double> firstRow;
    };
    // Tensor columns run xx, yy, zz, xy, yz, xz. A value ordered xy, xz, yz holds 4, 5, 6 there
    // and comes out as 4, 6, 5. The name yx counts as xy, so {"xx", "yy", "yx"} puts its 3 in the
    // fourth column and leaves zz at 0. For the same reason {"xy", "yx"} claims one column twice
    // and falls back to the plain shape.
    const Case cases[] = {
        {2, 1, {"x", "y"}, "Vector", {1, 2, 0}},
        {2, 1, {"y", "x"}, "Vector", {2, 1, 0}},
        {3, 1, {"x", "y", "z"}, "Vector", {1, 2, 3}},
        {4, 1, {"xx", "yy", "zz", "xy"}, "Tensor6", {1, 2, 3, 4, 0, 0}},
        {6, 1, {"xx", "yy", "zz", "xy", "xz", "yz"}, "Tensor6", {1, 2, 3, 4, 6, 5}},
        {3, 1, {"xx", "yy", "yx"}, "Tensor6", {1, 2, 0, 3, 0, 0}},
        // Names of no vector or tensor, or twice the same place.
        {2, 1, {"n", "s"}, "Vector", {1, 2}},
        {4, 1, {"a", "b", "c", "d"}, "Vector", {1, 2, 3, 4}},
        {6, 1, {"a", "b", "c", "d", "e", "f"}, "Vector", {1, 2, 3, 4, 5, 6}},
        {2, 1, {"xy", "yx"}, "Vector", {1, 2}},
        // No names.
        {2, 1, {}, "Vector", {1, 2}},
        {3, 1, {}, "Vector", {1, 2, 3}},
        {4, 1, {}, "Vector", {1, 2, 3, 4}},
        {6, 1, {}, "Vector", {1, 2, 3, 4, 5, 6}},
        {3, 3, {}, "Tensor", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {2, 2, {}, "Matrix", {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nlin << " x " << c.ncol << " "
                                        << c.components.join(' ').toStdString());
        OvTestMesh m(2);
        for (int i = 0; i < 6; ++i)
            m.addNode(i, 0);
        m.addCell(OV_INT2DL6, {0, 1, 2, 3, 4, 5});
        const int n = c.nlin * c.ncol;
        std::vector<double> values;
        // Components start at 1, so no source value of node 0 is 0 and a zero in the expected row
        // can only mean padding. The mean check below depends on this.
        for (int node = 0; node < 6; ++node)
            for (int k = 0; k < n; ++k)
                values.push_back(10 * node + k + 1);
        OvValueInfo info("v", "", Unit(), OV_VK_NODE_ATTRIBUTE, c.ncol == 1 ? OV_DIM_VECTOR : OV_DIM_MATRIX, c.nlin,
                         c.ncol);
        // The names must be set before attributeLayout() is called, as the layout is derived from
        // them.
        info.setComponents(c.components);
        const OvXdmfFileFormat::AttributeLayout attribute = OvXdmfFileFormat::attributeLayout(info, -1);
        EXPECT_EQ(attribute.type, c.type);
        OvTestArrayAccessor ac(&info, &values);
        auto save = layout(m);
        {
            // The same file name is used on every pass, so createFile() has to replace the file
            // left by the previous case.
            auto f = create("layout.h5");
            ASSERT_TRUE(f->saveNodeData("/testMesh/nodeData/v", &m, *save, &ac, -1, attribute));
        }
        OvHdf5Probe p(path("layout.h5"));
        const size_t cols = c.firstRow.size();
        EXPECT_EQ(p.dims("/testMesh/nodeData/v"), (std::vector<hsize_t>{8, cols}));
        const std::vector<double> all = p.doubles("/testMesh/nodeData/v");
        // Stops the case here on a wrong size, because the iterator ranges and indexes below would
        // otherwise run past the end.
        ASSERT_EQ(all.size(), 8 * cols);
        EXPECT_EQ(std::vector<double>(all.begin(), all.begin() + std::ptrdiff_t(cols)), c.firstRow);
        // The first extra node is the mean of nodes 0 and 1: 5 above node 0.
        for (size_t k = 0; k < cols; ++k)
            EXPECT_EQ(all[6 * cols + k], c.firstRow[k] == 0 ? 0.0 : c.firstRow[k] + 5) << "column " << k;
        // "dataDim" describes the value's own shape, not the file's columns: a 4 x 1 value padded
        // to six columns is still described as 4 x 1.
        EXPECT_EQ(p.stringAttribute("/testMesh/nodeData/v", "dataDim"),
                  OvValueInfo::dimTypeToStr(info.dimType(), c.nlin, c.ncol).toStdString());
    }
    // One component of a tensor is a scalar.
    OvValueInfo stress("S", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 4, 1);
    stress.setComponents({"xx", "yy", "zz", "xy"});
    EXPECT_EQ(OvXdmfFileFormat::attributeLayout(stress, 3), (OvXdmfFileFormat::AttributeLayout{"Scalar", {}, {}}));
    // A name list of another length is no declaration.
    stress.setComponents({"xx", "yy", "xy"});
    // The rejected list also clears the four names set before, so the value ends up unnamed
    // instead of keeping its old declaration.
    EXPECT_TRUE(stress.components().isEmpty());
}

// Strains that name their shears gxy, gyz, gxz hold engineering shears
// (gamma): the Tensor6 columns take gamma / 2, the tensor's component, at
// the nodes and at the int2dl6 extra node (the mean of two nodes, halved).
// Normal components and one component saved alone keep their value.
TEST_F(XdmfHdf5FileTest, EngineeringShearsGoOutAsTensorComponents)
{
    struct Case
    {
        QStringList components;
        std::vector<double> node0, extra;
    };
    // Node n holds 10 n + k + 1 in component k; the extra node the mean of nodes 0 and 1.
    const Case cases[] = {
        {{"xx", "yy", "zz", "gxy"}, {1, 2, 3, 2, 0, 0}, {6, 7, 8, 4.5, 0, 0}},
        {{"xx", "yy", "zz", "gyx"}, {1, 2, 3, 2, 0, 0}, {6, 7, 8, 4.5, 0, 0}},
        {{"xx", "yy", "zz", "gxy", "gxz", "gyz"}, {1, 2, 3, 2, 3, 2.5}, {6, 7, 8, 4.5, 5.5, 5}},
        {{"xx", "yy", "zz", "xy", "gzx", "gzy"}, {1, 2, 3, 4, 3, 2.5}, {6, 7, 8, 9, 5.5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components.join(' ').toStdString());
        OvTestMesh m(2);
        for (int i = 0; i < 6; ++i)
            m.addNode(i, 0);
        m.addCell(OV_INT2DL6, {0, 1, 2, 3, 4, 5});
        const int n = c.components.size();
        std::vector<double> values;
        for (int node = 0; node < 6; ++node)
            for (int k = 0; k < n; ++k)
                values.push_back(10 * node + k + 1);
        OvValueInfo info("Em", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, n, 1);
        info.setComponents(c.components);
        const OvXdmfFileFormat::AttributeLayout attribute = OvXdmfFileFormat::attributeLayout(info, -1);
        EXPECT_EQ(attribute.type, "Tensor6");
        OvTestArrayAccessor ac(&info, &values);
        auto save = layout(m);
        {
            auto f = create("shear.h5");
            ASSERT_TRUE(f->saveNodeData("/testMesh/nodeData/Em", &m, *save, &ac, -1, attribute));
            // Component 3 saved alone is a scalar and stays as the value defines it: node 0 reads
            // back 4, where the tensor column of a gxy holds 2.
            ASSERT_TRUE(f->saveNodeData("/testMesh/nodeData/Em_4", &m, *save, &ac, 3,
                                        OvXdmfFileFormat::attributeLayout(info, 3)));
        }
        // Read back as written: halving and the mean of two small integers
        // are exact in binary, so the columns compare exactly.
        OvHdf5Probe p(path("shear.h5"));
        const std::vector<double> all = p.doubles("/testMesh/nodeData/Em");
        ASSERT_EQ(all.size(), 8 * 6u);
        EXPECT_EQ(std::vector<double>(all.begin(), all.begin() + 6), c.node0);
        // Row 6 of six columns, elements 36 to 41, is the first extra node after the six mesh
        // nodes.
        EXPECT_EQ(std::vector<double>(all.begin() + 36, all.begin() + 42), c.extra);
        EXPECT_NEAR(p.doubles("/testMesh/nodeData/Em_4")[0], 4.0, 4.0 * 1e-15);
    }
}

TEST_F(XdmfHdf5FileTest, GhostValueRefusedInGeometryModeCreatesNothing)
{
    OvTestMesh m(2, false, true);
    m.addNode(0, 0);
    m.addGhost();
    std::vector<double> values = {1};
    OvValueInfo info("g", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    // Declaring the value as living on ghost nodes is what makes the save below fail.
    info.setAffectedNodes(OV_AFFECTED_GHOST);
    OvTestArrayAccessor ac(&info, &values);
    auto save = layout(m);
    {
        auto f = create("ghost.h5");
        EXPECT_FALSE(f->saveNodeData("/testMesh/nodeData/g", &m, *save, &ac, -1, {}));
    }
    EXPECT_TRUE(logged("Node data is incompatible with file filter ghost node options."));
    // The file itself exists with its groups, so the probe can open it; the refusal has to come
    // before the dataset is created, or an empty one would be left behind.
    EXPECT_FALSE(OvHdf5Probe(path("ghost.h5")).exists("/testMesh/nodeData/g"));
}

TEST_F(XdmfHdf5FileTest, RootAndSequenceAttributes)
{
    {
        auto single = create("single.h5");
        ASSERT_TRUE(single->writeTimeAttributes(0, false, 1.5, 1.5, "s"));
        // Sequence number 2 is recorded in the root attributes, whereas the default 0 used for the
        // first file means no sequence and leaves "fileSequenceNumber" out.
        auto second = create("seq_2.h5", 2);
        ASSERT_TRUE(second->writeTimeAttributes(2, true, 1.0, 2.0, "s"));
    }
    {
    // These probes sit in their own block so that they are closed before seq_2.h5 is reopened for
    // writing below; HDF5 refuses to open a file for writing while the same process holds it open
    // read-only.
    OvHdf5Probe single(path("single.h5"));
    size_t size = 0;
    EXPECT_EQ(single.stringAttribute("/", "fileFormat", &size), "XDMF3");
    // Five characters plus the terminating null, which is part of the stored string size.
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(single.numberAttribute("/", "orvaHdf5Version"), 1.0);
    EXPECT_FALSE(single.hasAttribute("/", "fileSequenceNumber"));
    EXPECT_EQ(single.numberAttribute("/", "simTime"), 1.5);
    EXPECT_FALSE(single.hasAttribute("/", "simStartTime"));

    OvHdf5Probe second(path("seq_2.h5"));
    EXPECT_EQ(second.numberAttribute("/", "fileSequenceNumber"), 2.0);
    EXPECT_EQ(second.numberAttribute("/", "fileEndTime"), 2.0);
    EXPECT_EQ(second.stringAttribute("/", "fileTimeUnit"), "s");
    }

    // Works on a closed file by its path, without a writer object, and adds the totals for the
    // whole sequence to the root of the existing file.
    ASSERT_TRUE(OvXdmfHdf5File::writeSequenceAttributes(path("seq_2.h5"), 3, 0.5, 9.0, "s", ovTestMeshLogger()));
    OvHdf5Probe reopened(path("seq_2.h5"));
    EXPECT_EQ(reopened.numberAttribute("/", "fileNumSequences"), 3.0);
    EXPECT_EQ(reopened.numberAttribute("/", "simEndTime"), 9.0);
}

TEST_F(XdmfHdf5FileTest, Utf8StringAttributeAndFailures)
{
    auto f = create("groups.h5");
    ASSERT_TRUE(f->createTimeGroup("/testMesh/nodeData/1", 0.25, QString::fromUtf8("µs")));
    // create() has already made this group, so a duplicate must be reported as a failure and
    // logged, not silently accepted.
    EXPECT_FALSE(f->createGroups({"/testMesh"}));
    EXPECT_TRUE(logged("Error creating HDF5 group:\n"));
    // Closes the file before the probe opens it; here the writer is not confined to a block. The
    // time group made before the failed call must still be readable.
    f.reset();
    OvHdf5Probe p(path("groups.h5"));
    // The micro sign is the two UTF-8 bytes C2 B5. The escape ends at the s, which is not a
    // hexadecimal digit.
    EXPECT_EQ(p.stringAttribute("/testMesh/nodeData/1", "simTimeUnit"), "\xc2\xb5s");

    OvXdmfHdf5File bad(ovTestMeshLogger());
    // HDF5 does not create missing directories, so a path below one that does not exist makes the
    // creation fail.
    EXPECT_FALSE(bad.createFile(path("missing/dir/x.h5"), &format, nullptr, false, 0));
    // The text stops at the opening quote, so the check does not depend on the temporary
    // directory's path.
    EXPECT_TRUE(logged("Error creating HDF5 file '"));
}

}  // namespace
