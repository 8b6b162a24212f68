// Save layout over the in-test mesh: counts, node map, extra nodes, ranges.

#include "io/OvMeshSaveData.h"
#include "io/OvSaveExtraNodes.h"
#include "io/OvSaveNodeMap.h"
#include "io/OvXdmfFileFormat.h"
#include "IoTestSupport.h"
#include "OvLogTestFixture.h"
#include "OvTestMesh.h"

#include <memory>

namespace {

// prepared() hands the address of format to the save data, so the results must not outlive the
// fixture. The same holds for the mesh, which is passed as a plain pointer as well.
class MeshSaveDataTest : public OvLogTest
{
protected:
    // Two quads over a 3 x 2 node grid (nodes 0..5), plus what a test adds.
    void addTwoQuads(OvTestMesh& m)
    {
        // Node number is 3 * j + i, so the second quad 1 2 5 4 shares the edge between nodes 1 and
        // 4 with the first.
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                m.addNode(i, j);
        m.addCell(OV_QUAD4, {0, 1, 4, 3});
        m.addCell(OV_QUAD4, {1, 2, 5, 4});
    }
    std::unique_ptr<OvMeshSaveData> prepared(OvTestMesh& m, int mode = 0, bool skip = false, bool active = false)
    {
        std::unique_ptr<OvMeshSaveData> d(new OvMeshSaveData(&m, &format));
        d->setNodeOptions(mode, skip);
        d->setCellFilter(active, nullptr);
        // A failed prepare() is reported but the object is still returned, since ASSERT can not be
        // used in a function with a result.
        EXPECT_TRUE(d->prepare("out.xdmf", ovTestMeshLogger()));
        return d;
    }
    XdmfFormat format;
};

TEST_F(MeshSaveDataTest, SavedCellTypeAndCounts)
{
    OvTestMesh none(2);
    none.addNode(0, 0);
    // -1 means that there is no single cell type. It stands for a mesh without cells here and for
    // a mixed mesh further down.
    EXPECT_EQ(prepared(none)->savedCellType, -1);

    OvTestMesh one(2);
    addTwoQuads(one);
    auto d1 = prepared(one);
    EXPECT_EQ(d1->savedCellType, OV_QUAD4);
    EXPECT_EQ(d1->savedNumCells, 2);
    EXPECT_EQ(d1->savedNumCellNodes, 8);

    OvTestMesh two(2);
    addTwoQuads(two);
    two.addCell(OV_TRI3, {2, 5, 4});
    auto d2 = prepared(two);
    EXPECT_EQ(d2->savedCellType, -1);
    EXPECT_EQ(d2->savedNumCells, 3);
    // Two quads with 4 nodes and a triangle with 3 make 11. Nodes shared between cells count once
    // per cell here, while savedMeshNodes stays at 6.
    EXPECT_EQ(d2->savedNumCellNodes, 11);
    EXPECT_EQ(d2->maxCellNodes, 4);
    EXPECT_EQ(d2->cellTypeCounts[OV_TRI3], 1);
    EXPECT_EQ(d2->savedMeshNodes, 6);
}

TEST_F(MeshSaveDataTest, UnsupportedTypeIsInvalidAndItsNodesAreSkipped)
{
    OvTestMesh m(3);
    addTwoQuads(m);
    for (int i = 0; i < 6; ++i)
        m.addNode(10 + i, 0, 1);  // nodes 6..11, used only by the unsupported cell
    m.addCell(OV_INT3DL6, {6, 7, 8, 9, 10, 11});
    auto d = prepared(m, 0, true);
    EXPECT_EQ(d->savedNumInvalidCells, 1);
    EXPECT_EQ(d->savedNumCells, 2);
    EXPECT_EQ(d->savedCellType, OV_QUAD4);
    // The unsupported cell is not saved, so its nodes count as unused and a map is needed. Nodes 0
    // to 5 keep their numbers, and 6 to 11 map to -1.
    ASSERT_TRUE(d->nodeMap && d->nodeMap->map);
    EXPECT_EQ(d->nodeMap->numSavedNodes, 6);
    EXPECT_EQ(d->nodeMap->map[5], 5);
    EXPECT_EQ(d->nodeMap->map[6], -1);
}

TEST_F(MeshSaveDataTest, SkipUnusedWithEveryCellSavedMakesNoMap)
{
    OvTestMesh m(2);
    addTwoQuads(m);
    m.addNode(9, 9);  // used by no cell
    auto d = prepared(m, 0, true);
    // Node 6 belongs to no cell, yet skipping is on and it is still kept: without a cell left out
    // no map is built, and all 7 nodes are saved.
    EXPECT_FALSE(d->nodeMap);
    EXPECT_EQ(d->numSavedNodes(), 7);
}

TEST_F(MeshSaveDataTest, NodeMapInBothModeNumbersMeshNodesThenGhosts)
{
    OvTestMesh m(2, false, true);
    addTwoQuads(m);
    m.addNode(5, 5);  // node 6, of the cell outside the group only
    const int g0 = m.addGhost();
    const int g1 = m.addGhost();
    // addGhost() returns an index with a flag in it. The cell wants the plain index, so the flag
    // is taken off first.
    m.testCell(1)->addGhostNode(OvMesh::clearGhostFlag(g1));
    m.addCell(OV_TRI3, {2, 5, 6});
    m.testCell(2)->addGhostNode(OvMesh::clearGhostFlag(g0));
    const int group = m.addGroup("quads", {0, 1});
    // Ghost nodes can be saved with the mesh nodes only if the coordinates cover both. Otherwise
    // prepare() refuses this mode.
    m.nodeCoordInfo()->setAffectedNodes(OV_AFFECTED_BOTH);
    std::unique_ptr<OvMeshSaveData> d(new OvMeshSaveData(&m, &format));
    d->setNodeOptions(2, true);
    d->setCellFilter(false, m.cellGroupSet({group}, false));
    ASSERT_TRUE(d->prepare("out.xdmf", ovTestMeshLogger()));
    ASSERT_TRUE(d->nodeMap && d->nodeMap->map);
    // The group leaves out the triangle, and with it node 6 and ghost g0. The ghost g1 in slot 8
    // gets 6, the next free number, so the saved nodes are numbered without a gap.
    const int expected[] = {0, 1, 2, 3, 4, 5, -1, -1, 6};  // slots: 7 mesh nodes, then g0, g1
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(d->nodeMap->map[s], expected[s]) << "slot " << s;
    EXPECT_EQ(d->nodeMap->numSavedNodes, 7);
    EXPECT_EQ(d->nodeMap->numSavedGhostNodes, 1);
    int out[4];
    d->mapCellNodes(out, m.cell(1), {0, 1, 2, 3});
    EXPECT_EQ(out[0], 1);
    m.nodeCoordInfo()->setAffectedNodes(OV_AFFECTED_GEOMETRY);
}

TEST_F(MeshSaveDataTest, ExtraNodePairsFollowTheSavedNodes)
{
    OvTestMesh m(3);
    for (int i = 0; i < 12; ++i)
        m.addNode(i, 0, 0);
    m.addCell(OV_INT2DL6, {0, 1, 2, 3, 4, 5});
    m.addCell(OV_INT3DL12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    auto d = prepared(m);
    ASSERT_TRUE(d->extraNodes);
    const QVector<QPair<int, int>> pairs = {{0, 1}, {2, 3},  // int2dl6
                                            {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 1}, {1, 2}, {2, 3}, {3, 0}};
    // The pair 0, 1 appears for both cells and is not merged, so two cells give 2 + 8 = 10 extra
    // nodes. They are numbered from 12, right after the mesh nodes.
    EXPECT_EQ(d->extraNodes->pairs, pairs);
    EXPECT_EQ(d->extraNodes->firstIndex, 12);
    // mapCellNodes takes the numbers of extra nodes from nextIndex, so it has to be set to the
    // first one before the first cell is mapped, and the cells must come in the order of the
    // pairs.
    d->extraNodes->nextIndex = d->extraNodes->firstIndex;
    int out[8];
    d->mapCellNodes(out, m.cell(0), format.cellNodeOrder(OV_INT2DL6));
    // Positions 4 and 6 are extra nodes and get 12 and 13, which belong to the pairs 0, 1 and 2, 3
    // of this cell. The other positions hold its own nodes.
    const int expected[] = {0, 1, 2, 3, 12, 5, 13, 4};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(out[k], expected[k]) << "position " << k;
}

TEST_F(MeshSaveDataTest, GhostModeChecksAndNodeRange)
{
    OvTestMesh m(2, false, true);
    addTwoQuads(m);
    m.addGhost();
    // Six mesh nodes and one ghost node make 7 values.
    std::vector<double> data(7, 0.0);
    OvValueInfo both("v", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    both.setAffectedNodes(OV_AFFECTED_BOTH);
    OvValueInfo ghost("g", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    ghost.setAffectedNodes(OV_AFFECTED_GHOST);
    OvTestArrayAccessor bothAc(&both, &data), ghostAc(&ghost, &data);

    // coordinates of the ordinary nodes only, on a mesh with ghost nodes
    OvMeshSaveData refused(&m, &format);
    refused.setNodeOptions(2, false);
    EXPECT_FALSE(refused.prepare("out.xdmf", ovTestMeshLogger()));
    EXPECT_TRUE(logged("The requested ghost saving mode is incompatible with the mesh."));

    m.nodeCoordInfo()->setAffectedNodes(OV_AFFECTED_BOTH);
    auto d = prepared(m, 1);
    int count = 0, first = -1;
    // In mode 1 only ghost nodes are saved. A field over both kinds has them behind the 6 mesh
    // nodes, so the range starts at 6, while a field of ghosts alone starts at 0.
    d->nodeRange(&bothAc, &count, &first);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, 6);
    d->nodeRange(&ghostAc, &count, &first);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(d->isCompatible(&ghostAc));
    auto g = prepared(m, 0);
    EXPECT_FALSE(g->isCompatible(&ghostAc));
    m.nodeCoordInfo()->setAffectedNodes(OV_AFFECTED_GEOMETRY);
}

TEST_F(MeshSaveDataTest, SecondPrepareAfterMeshChangeRecounts)
{
    OvTestMesh m(2);
    addTwoQuads(m);
    auto d = prepared(m);
    m.addCell(OV_TRI3, {2, 5, 4});
    ASSERT_TRUE(d->prepare("out.xdmf", ovTestMeshLogger()));
    // prepare() has to start its counts afresh. If it added to the old ones, there would be 5
    // cells and 4 quads here.
    EXPECT_EQ(d->savedNumCells, 3);
    EXPECT_EQ(d->savedCellType, -1);
    EXPECT_EQ(d->cellTypeCounts[OV_QUAD4], 2);
}

}  // namespace
