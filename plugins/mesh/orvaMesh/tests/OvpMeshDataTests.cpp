/*
 * Checks the node storage of a mesh together with its coordinate accessors, node sets, cell
 * boundaries and dump support, for single and dual vectors of doubles. The fixtures inherit a
 * storage that has no nodes until make() sets its coordinate description and adds nodes and ghost
 * nodes. The dump tests take two products from the storage, its dump items and a control map with
 * the sizes. On loading, the map goes first because it resizes the arrays and node sets that the
 * dump then fills.
 */
#include "OvpMeshCoordAccessor.h"
#include "OvpMeshData.h"
#include "OvpMeshTestSupport.h"
#include "OvpOrvaCellBoundary.h"
#include "OvpOrvaNodeSet.h"

#include "dump/OvStateDump.h"
#include "dump/OvStateDumpBaseDataItem.h"
#include "dump/OvStateDumpBufferDataItem.h"
#include "log/tests/OvLogTestFixture.h"
#include "mesh/tests/OvTestMesh.h"
#include "model/OvValueInfo.h"

#include <unit/Unit.h>
#include <unit/UnitConverter.h>

#include <cstdlib>

namespace {

// A storage with ghost support over a test mesh that holds its value sets.
template <class V>
struct MeshDataStorage {
    // Ghost support has to be on before the ghost nodes are added. A failed ASSERT_EQ returns from
    // this helper alone, so the calling test still runs on after it.
    void make(int dim, int nodes, int ghosts)
    {
        // With dim components per node, the coordinate array holds dim times the node count: 13
        // nodes in 2 dimensions take 26 values.
        data.setCoordInfo(new OvValueInfo("Coord", "Coordinate values", Unit("m", false), OV_VK_NODE_COORDINATE,
                                          OV_DIM_VECTOR, dim, 1));
        data.setGhostEnabled(true);
        ASSERT_EQ(data.addFirstNodes(&mesh, nodes, ghosts, {}), 0);
        ASSERT_EQ(data.addFirstGhostNodes(&mesh, ghosts, {}), 0);
    }
    // Declared before data, which keeps the mesh pointer; members are destroyed in reverse order,
    // so the mesh outlives the storage.
    OvTestMesh mesh{2, false, true};
    OvpOrvaMeshData<V> data{&mesh};
};

OvValueInfo* attribute(const char* id)
{
    return new OvValueInfo(id, id, Unit("m", false), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
}

template <class V>
class MeshDataTest : public OvLogTest, public MeshDataStorage<V>
{
};

using Kinds = ::testing::Types<OvSingleVector<double>, OvDualVector<double>>;
TYPED_TEST_SUITE(MeshDataTest, Kinds);

}  // namespace

TYPED_TEST(MeshDataTest, GrowsNodesAndValueSetsTogether)
{
    // The dimensions 1 to 3 are accepted, and the values just outside the range, 0 and 4, are
    // refused.
    for (int dim : {0, 1, 2, 3, 4})
        EXPECT_EQ(this->data.setCoordinateDimension(dim), dim >= 1 && dim <= 3) << dim;

    this->make(2, 10, 0);
    OvValueInfo* temperature = attribute("T");
    ASSERT_TRUE(this->data.addNodeValueSets(&this->mesh, {temperature}, 10, 0, false));
    // Growth by zero returns -1. A successful growth returns the index of the first new node, so
    // adding 3 nodes to 10 gives 10, and the new nodes are 10 to 12.
    EXPECT_EQ(this->data.addNewNodes(&this->mesh, 0), -1);
    EXPECT_EQ(this->data.addNewGhostNodes(&this->mesh, 0), -1);
    EXPECT_EQ(this->data.addNewNodes(&this->mesh, 3), 10);
    EXPECT_EQ(this->data.numNodes(), 13);
    EXPECT_EQ(this->data.coordinates().size(), 26u);
    // The value set was made for 10 nodes and follows the growth to 13 without a call of its own.
    EXPECT_EQ(this->mesh.nodeValueSets().first()->numValues(), 13);
}

TYPED_TEST(MeshDataTest, CoordinateAccessorConvertsUnits)
{
    this->make(3, 2, 3);
    // Ghost 2, component 1 lies at 2 * 3 + 1 = 7 in the flat ghost array.
    this->data.setGhostCoordinatesData(2, 1, 4.5);
    EXPECT_EQ(this->data.ghostCoordinates()[7], 4.5);

    OvpOrvaMeshCoordAccessor<TypeParam> plain(this->data, OvPanicLogger(), nullptr, QString());
    const double p[3] = {1.0, 2.0, 3.0};
    ASSERT_TRUE(plain.setValue(1, p));
    // The size covers the 2 nodes and leaves out the 3 ghosts, which have their own accessor
    // below.
    EXPECT_EQ(plain.size(), 2);
    EXPECT_EQ(plain.valueAt(1, nullptr)[2], 3.0);

    bool ok = false;
    UnitConverter* toMm = Unit::converter(Unit("m", false), Unit("mm", false), &ok);
    ASSERT_TRUE(ok && toMm);
    OvpOrvaMeshCoordAccessor<TypeParam> mm(this->data, OvPanicLogger(), toMm, "mm");
    EXPECT_NEAR(mm.valueAt(1, nullptr)[0], 1000.0, 1e-09);
    // Scalar indices run over components: 4 = 1 * 3 + 1 is the second component of node 1, so 2 m
    // reads as 2000 mm.
    EXPECT_NEAR(mm.scalarValueAt(4, nullptr), 2000.0, 2e-09);
    // Writing converts the other way. 500 mm goes to index 5, the last component of node 1, and
    // the plain accessor reads 0.5 because both work on the same storage.
    ASSERT_TRUE(mm.setScalarValue(5, 500.0));
    EXPECT_DOUBLE_EQ(plain.valueAt(1, nullptr)[2], 0.5);

    OvpOrvaMeshGhostCoordAccessor<TypeParam> ghosts(this->data, OvPanicLogger(), nullptr, QString());
    EXPECT_EQ(ghosts.size(), 3);
    EXPECT_EQ(ghosts.valueAt(2, nullptr)[1], 4.5);
    // The accessor follows later growth.
    ASSERT_GE(this->data.addNewNodes(&this->mesh, 5), 0);
    EXPECT_EQ(plain.size(), 7);
}

TYPED_TEST(MeshDataTest, ClearKeepsNodeSetsReleaseKeepsThemToo)
{
    this->make(2, 6, 0);
    auto* set = new OvpOrvaNodeSet("left", &this->mesh, 5, intArray({0, 1, 2, 3, 4}));
    // A set without nodes gives the base size; the five entries of 4 bytes add 20 to it.
    const quint64 empty = OvpOrvaNodeSet("e", &this->mesh, 0, nullptr).usedMemory();
    EXPECT_EQ(set->usedMemory(), empty + 20);
    this->data.nodeSets().insert("left", set);
    EXPECT_EQ(this->data.nodeSetsMemory(), empty + 20);

    // Clearing drops the nodes and empties the set, but the set object stays registered under its
    // id and the coordinate description survives. Releasing the memory drops that description as
    // well.
    this->data.clear(&this->mesh);
    EXPECT_EQ(this->data.numNodes(), 0);
    ASSERT_EQ(this->data.nodeSets().size(), 1);
    EXPECT_EQ(this->data.nodeSets().value("left")->numNodes(), 0);
    EXPECT_NE(this->data.coordInfo(), nullptr);

    this->data.releaseMemory();
    EXPECT_EQ(this->data.coordInfo(), nullptr);
    EXPECT_EQ(this->data.nodeSets().size(), 1);
}

TEST(CellBoundaryTest, OwnsItsArrays)
{
    OvTestMesh mesh(2);
    OvpOrvaCellBoundary empty("e", EDGE_BORDERS, &mesh, 0, nullptr, nullptr);
    // Two arrays of five 4-byte integers, cells and borders, account for the 40 bytes compared
    // below.
    OvpOrvaCellBoundary five("b", FACE_BORDERS, &mesh, 5, intArray({0, 1, 2, 3, 4}), intArray({1, 1, 2, 2, 3}));
    EXPECT_EQ(five.usedMemory(), empty.usedMemory() + 40);
    EXPECT_EQ(five.cellBorder(4), 3);
    // New data may differ in length from the old: the group shrinks from five cells to one.
    EXPECT_TRUE(five.setBoundaryData(1, intArray({7}), intArray({0})));
    EXPECT_EQ(five.numCells(), 1);
}

namespace {

template <class V>
class MeshDumpTest : public MeshDataTest<V>
{
protected:
    // Saves the storage's control map and items into a fresh dump.
    QMap<QString, QVariant> saveMap()
    {
        // This fills the control map alone; a test that needs the item contents builds its own
        // OvStateDump.
        QMap<QString, QVariant> map;
        this->data.fillDumpControlMapData(&this->mesh, &map, OvPanicLogger());
        return map;
    }
};

TYPED_TEST_SUITE(MeshDumpTest, Kinds);

}  // namespace

TYPED_TEST(MeshDumpTest, ControlMapNumbersNodeSetsInIdOrder)
{
    this->make(2, 4, 0);
    this->data.nodeSets().insert("left", new OvpOrvaNodeSet("left", &this->mesh, 2, intArray({0, 1})));
    this->data.nodeSets().insert("bottom", new OvpOrvaNodeSet("bottom", &this->mesh, 1, intArray({3})));
    const QMap<QString, QVariant> map = this->saveMap();
    EXPECT_EQ(map.value("MeshData_nodeDim").toInt(), 2);
    EXPECT_EQ(map.value("MeshData_nGhostNodes").toInt(), 0);
    // Numbering starts at 1 and follows the ids, not the insertion order: "bottom" is 1 and
    // "left", with its two nodes, is 2.
    EXPECT_EQ(map.value("MeshData_nodeSetId_1").toString(), "bottom");
    EXPECT_EQ(map.value("MeshData_nodeSetNum_2").toInt(), 2);
    EXPECT_EQ(map.value("OMeshData_nNodes").toInt(), 4);
}

TYPED_TEST(MeshDumpTest, LoadedControlMapResizesOrRefuses)
{
    // The changes overwrite entries of a map filled from a valid storage. ghostsAfter counts for
    // accepted cases, message for refused ones.
    struct Case {
        const char* what;
        int ghostsBefore;
        QMap<QString, QVariant> changes;
        bool ghostSupport;
        bool ok;
        int ghostsAfter;
        const char* message;
    } cases[] = {
        {"more ghosts", 4, {{"MeshData_nGhostNodes", 7}}, true, true, 7, nullptr},
        {"fewer ghosts", 9, {{"MeshData_nGhostNodes", 7}}, true, true, 7, nullptr},
        {"no ghosts", 9, {{"MeshData_nGhostNodes", 0}}, true, true, 0, nullptr},
        {"no ghost support", 0, {{"MeshData_nGhostNodes", 5}}, false, false, 0,
         "Sanity check error (ghost support) recovering mesh"},
        {"negative ghosts", 0, {{"MeshData_nGhostNodes", -3}}, true, false, 0,
         "Sanity check error (cell data) recovering mesh"},
        {"no dimension", 0, {{"MeshData_nodeDim", QVariant()}}, true, false, 0,
         "Sanity check error (node dim) recovering mesh"},
        {"node set count", 0, {{"MeshData_nNodeSets", 2}}, true, false, 0,
         "Sanity check error (node set number) recovering mesh"},
        {"fewer nodes", 0, {{"OMeshData_nNodes", 3}}, true, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Without this, a message logged by an earlier case could satisfy the check of a later
        // one.
        this->lines.clear();
        MeshDataStorage<TypeParam> fresh;
        fresh.make(2, 6, c.ghostsBefore);
        // Set after make(), which turns the support on and would override the case's choice.
        fresh.data.setGhostEnabled(c.ghostSupport);
        QMap<QString, QVariant> map;
        fresh.data.fillDumpControlMapData(&fresh.mesh, &map, OvPanicLogger());
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            map.insert(it.key(), it.value());
        EXPECT_EQ(fresh.data.dumpControlMapDataLoaded(&fresh.mesh, &map, OvPanicLogger()), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(fresh.data.numGhostNodes(), c.ghostsAfter) << c.what;
        } else {
            EXPECT_TRUE(this->logged(c.message)) << c.what;
        }
        if (c.changes.contains("OMeshData_nNodes")) {
            EXPECT_EQ(fresh.data.numNodes(), 3) << c.what;
        }
    }
}

TYPED_TEST(MeshDumpTest, RoundTripRestoresCoordinatesAndNodeSets)
{
    this->make(2, 3, 2);
    for (int i = 0; i < 6; ++i)
        this->data.coordinates()[i] = i + 0.5;
    this->data.setGhostCoordinatesData(1, 1, -2.0);
    this->data.nodeSets().insert("top", new OvpOrvaNodeSet("top", &this->mesh, 2, intArray({1, 2})));

    OvStateDump dump(nullptr);
    // The order of the items is fixed as node sets, ghost nodes, nodes; the whole mesh test below
    // relies on the sets being item 0.
    ASSERT_TRUE(this->data.addStateGeometryData(&dump, 0));
    ASSERT_EQ(dump.numStateItems(), 3);
    EXPECT_TRUE(dump.stateItem(0)->itemName().startsWith("MeshDataNodeSets_"));
    EXPECT_TRUE(dump.stateItem(1)->itemName().startsWith("MeshDataGhostNodes_"));
    EXPECT_TRUE(dump.stateItem(2)->itemName().startsWith("MeshDataNodes_"));
    const QMap<QString, QVariant> saved = this->saveMap();
    ASSERT_TRUE(dump.init());
    ASSERT_TRUE(dump.save());

    // Change everything, then bring the sizes back and read the items.
    this->data.coordinates()[5] = 99;
    // Shrinks the set to one node, so the control map must bring it back to two before the dump
    // can fill it.
    this->data.nodeSets().value("top")->setNodeData(1, intArray({0}));
    this->data.setGhostCoordinatesData(1, 1, 7.0);
    QMap<QString, QVariant> map = saved;
    ASSERT_TRUE(this->data.dumpControlMapDataLoaded(&this->mesh, &map, OvPanicLogger()));
    ASSERT_TRUE(dump.load());
    EXPECT_EQ(this->data.coordinates()[5], 5.5);
    EXPECT_EQ(this->data.ghostCoordinates()[3], -2.0);
    OvNodeSet* top = this->data.nodeSets().value("top");
    ASSERT_EQ(top->numNodes(), 2);
    EXPECT_EQ(top->node(1), 2);
}

TYPED_TEST(MeshDumpTest, LoadRefusesNodeSetEntriesPastTheNodes)
{
    // 3 nodes and 2 ghost nodes.
    struct Case {
        // With 3 nodes and 2 ghosts the last valid entries are 2 and flagged 1; 3 and flagged 2
        // are the first ones past the end.
        int entry;
        bool ok;
    } cases[] = {{2, true}, {OvMesh::setGhostFlag(1), true}, {3, false}, {OvMesh::setGhostFlag(2), false}};
    for (const Case& c : cases) {
        this->lines.clear();
        MeshDataStorage<TypeParam> s;
        s.make(2, 3, 2);
        s.data.nodeSets().insert("top", new OvpOrvaNodeSet("top", &s.mesh, 2, intArray({0, c.entry})));
        OvStateDump dump(nullptr);
        ASSERT_TRUE(s.data.addStateGeometryData(&dump, 0));
        QMap<QString, QVariant> map;
        s.data.fillDumpControlMapData(&s.mesh, &map, OvPanicLogger());
        ASSERT_TRUE(dump.init());
        ASSERT_TRUE(dump.save());
        // The sizes are in order even for a bad entry, so this step passes and the refusal comes
        // from reading the items.
        ASSERT_TRUE(s.data.dumpControlMapDataLoaded(&s.mesh, &map, OvPanicLogger()));
        EXPECT_EQ(dump.load(), c.ok) << c.entry;
        EXPECT_EQ(this->logged("Sanity check error (cell data) recovering mesh"), !c.ok) << c.entry;
    }
}

TYPED_TEST(MeshDumpTest, WholeMeshLoadRecreatesNodeSets)
{
    for (bool repeatedId : {false, true}) {
        this->lines.clear();
        MeshDataStorage<TypeParam> s;
        s.make(2, 3, 0);
        s.data.nodeSets().insert("a", new OvpOrvaNodeSet("a", &s.mesh, 2, intArray({0, 2})));
        s.data.nodeSets().insert("b", new OvpOrvaNodeSet("b", &s.mesh, 1, intArray({1})));
        OvStateDump dump(nullptr);
        ASSERT_TRUE(s.data.addStateGeometryData(&dump, 0));
        QMap<QString, QVariant> map;
        s.data.fillDumpControlMapData(&s.mesh, &map, OvPanicLogger());
        ASSERT_TRUE(dump.init());
        ASSERT_TRUE(dump.save());
        // Both entries now name "a", so the two saved sets can't be recreated under distinct ids.
        if (repeatedId)
            map.insert("MeshData_nodeSetId_2", "a");

        // A mesh loaded from a dump file starts without node sets.
        qDeleteAll(s.data.nodeSets());
        // qDeleteAll leaves the deleted pointers in the container, so it must be emptied before
        // the storage looks at it again.
        s.data.nodeSets().clear();
        auto* item = dynamic_cast<OvStateDumpBufferDataItem*>(dump.stateItem(0));
        ASSERT_NE(item, nullptr);
        item->clearBuffers();
        // With a loader dump set, missing node sets are created from the control map. Without one,
        // a differing set count is refused, as the "node set count" case above shows.
        s.data.setLoaderDump(&dump);
        const bool loaded = s.data.dumpControlMapDataLoaded(&s.mesh, &map, OvPanicLogger()) && dump.load();
        EXPECT_EQ(loaded, !repeatedId);
        if (repeatedId) {
            EXPECT_TRUE(this->logged("Sanity check error (cell data) recovering mesh"));
            continue;
        }
        ASSERT_EQ(s.data.nodeSets().size(), 2);
        EXPECT_EQ(s.data.nodeSets().value("a")->node(1), 2);
        EXPECT_EQ(s.data.nodeSets().value("b")->node(0), 1);
    }
}
