/*
 * Checks how cells are collected from mesh groups and how neighbouring cells are found, on meshes
 * small enough to number by hand. The tests on groups start from a row of three quads in which two
 * groups overlap in cell 1, and compare results with lists worked out from the connectivity. The
 * boundary and topology tests build their own meshes and look local face and edge numbers up in
 * the cell geometry instead of fixing them. Sets and cells are used only while the mesh that gave
 * them is in scope.
 */
#include "OvTestMesh.h"

#include "mesh/OvCellGroupSet.h"
#include "thread/OvCellTaskDataSet.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// 3 x 1 row of unit quads: nodes 0..3 on y = 0, 4..7 on y = 1.
struct QuadRow : OvTestMesh {
  QuadRow() : OvTestMesh(2)
  {
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 4; ++i) addNode(i, j);
    // Node (i, j) has index 4 * j + i, so cell 1 is {1, 2, 6, 5}, counterclockwise.
    for (int i = 0; i < 3; ++i) addCell(OV_QUAD4, {i, i + 1, i + 5, i + 4});
    // Tests refer to groups by the order added here: left 0, right 1, empty 2, middle 3. Right
    // lists its cells in descending order and shares cell 1 with middle.
    addGroup("left", {0});
    addGroup("right", {2, 1});
    addGroup("empty", {});
    addGroup("middle", {1});
  }
};

QVector<int> cellIds(const OvCellGroupSet* set)
{
  QVector<int> ids;
  for (int i = 0; i < set->numCells(); ++i) ids << set->cell(i)->id();
  return ids;
}

QVector<int> nodeList(const OvCellGroupSet* set)
{
  QVector<int> nodes;
  for (int i = 0; i < set->numNodes(); ++i) nodes << set->node(i);
  return nodes;
}

}  // namespace

TEST(OvCellGroupSet, DisjointAndGeneric)
{
  QuadRow mesh;
  // group order is sorted, empty groups take no entry
  OvCellDisjointGroupSet disjoint(&mesh, {2, 1, 0});
  // Left gives 0, then right gives 2, 1 as listed: cells are not sorted across or within groups,
  // hence ordered() is false.
  EXPECT_EQ(cellIds(&disjoint), QVector<int>({0, 2, 1}));
  EXPECT_FALSE(disjoint.ordered());
  EXPECT_EQ(disjoint.cellGroups(), QList<int>({0, 1, 2}));
  EXPECT_EQ(nodeList(&disjoint), QVector<int>({0, 1, 2, 3, 4, 5, 6, 7}));

  // Groups 1 and 3 both hold cell 1, which must come out once, and the ids ascend whatever the
  // group order.
  OvCellGenericGroupSet generic(&mesh, {3, 1});
  EXPECT_EQ(cellIds(&generic), QVector<int>({1, 2}));
  EXPECT_TRUE(generic.ordered());
  EXPECT_EQ(nodeList(&generic), QVector<int>({1, 2, 3, 5, 6, 7}));
  EXPECT_EQ(generic.cellGroupNames(), QStringList({"right", "middle"}));

  generic.clear();
  EXPECT_EQ(generic.numCells(), 0);
  disjoint.clear();
  EXPECT_EQ(disjoint.numCells(), 0);

  OvCellDisjointGroupSet none(&mesh, {2});
  EXPECT_EQ(none.numCells(), 0);
  EXPECT_EQ(none.numNodes(), 0);
}

TEST(OvCellGroupSet, NamesToIndices)
{
  QuadRow mesh;
  QList<int> groups;
  QString err;
  // The repeated name is dropped and the order of first appearance kept.
  EXPECT_TRUE(OvCellGroupSet::cellGroupIds(&mesh, {"right", "left", "right"}, groups, err));
  EXPECT_EQ(groups, QList<int>({1, 0}));
  // Names are case-sensitive. On failure the list holds what was found in this call, not the
  // earlier {1, 0}.
  EXPECT_FALSE(OvCellGroupSet::cellGroupIds(&mesh, {"left", "Right"}, groups, err));
  EXPECT_EQ(err, "Unknown cell group 'Right' in mesh 'testMesh'.");
  EXPECT_EQ(groups, QList<int>({0}));
}

TEST(OvCellGroupSet, MeshCache)
{
  QuadRow mesh;
  const OvCellGroupSet* a = mesh.cellGroupSet({1, 3}, false);
  // The order of the group indices must not matter to the cache: the same object comes back.
  EXPECT_EQ(mesh.cellGroupSet({3, 1}, false), a);
  EXPECT_NE(dynamic_cast<const OvCellGenericGroupSet*>(a), nullptr);
  const OvCellGroupSet* whole = mesh.cellGroupSet({}, false);
  ASSERT_NE(dynamic_cast<const OvCellMeshGroupSet*>(whole), nullptr);
  EXPECT_EQ(whole->numCells(), 3);
  EXPECT_EQ(whole->numNodes(), 8);
  EXPECT_TRUE(whole->cellGroups().isEmpty());
  // A single group cannot overlap itself, so the disjoint type is chosen even with false.
  EXPECT_NE(dynamic_cast<const OvCellDisjointGroupSet*>(mesh.cellGroupSet({3}, false)), nullptr);
  EXPECT_NE(dynamic_cast<const OvCellDisjointGroupSet*>(mesh.cellGroupSet({0, 3}, true)), nullptr);

  // The whole-mesh set must survive this call at the same address.
  mesh.clearCellGroupSetsData(true);
  EXPECT_EQ(mesh.cellGroupSet({}, false), whole);
}

TEST(OvCellBoundary, NodeList)
{
  // two unit hexes sharing the face x = 1
  OvTestMesh mesh(3);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) mesh.addNode(i, j, k);
  auto n = [](int i, int j, int k) { return k * 6 + j * 3 + i; };
  for (int i = 0; i < 2; ++i)
    mesh.addCell(OV_HEX8, {n(i, 0, 0), n(i + 1, 0, 0), n(i + 1, 1, 0), n(i, 1, 0), n(i, 0, 1), n(i + 1, 0, 1),
                           n(i + 1, 1, 1), n(i, 1, 1)});
  // the bottom faces (z = 0) of both cells: find the local face number
  const OvCellGeometry g(OV_HEX8);
  int bottom = -1;
  for (int f = 0; f < g.numFaces() && bottom < 0; ++f) {
    bool allLow = true;
    // Both hexes list their z = 0 nodes first, so the bottom face is the one using only local
    // nodes 0 to 3.
    for (int j = 0; j < g.numFaceNodes(f); ++j) allLow = allLow && g.faceNode(f, j) < 4;
    if (allLow) bottom = f;
  }
  ASSERT_GE(bottom, 0);
  mesh.addBoundary("bottom", FACE_BORDERS, {{0, bottom}, {1, bottom}});
  int count = -1;
  // The caller owns the returned array and releases it with std::free.
  int* nodes = mesh.cellBoundaryGroups()["bottom"]->buildNodeList(&count);
  ASSERT_NE(nodes, nullptr);
  ASSERT_EQ(count, 6);  // the shared nodes once
  for (int i = 0; i < 6; ++i) EXPECT_EQ(nodes[i], i);
  std::free(nodes);
}

TEST(OvCellTopology, AdjacencyThroughTheMesh)
{
  OvTestMesh plain(2);
  plain.addNode(0, 0);
  plain.addNode(1, 0);
  plain.addNode(0, 1);
  plain.addCell(OV_TRI3, {0, 1, 2});
  EXPECT_EQ(plain.cell(0)->adjacentCell(0, nullptr), nullptr);  // no topology support

  // two quads side by side, sharing nodes 1 and 4
  OvTestMesh mesh(2, true);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) mesh.addNode(i, j);
  mesh.addCell(OV_QUAD4, {0, 1, 4, 3});
  mesh.addCell(OV_QUAD4, {1, 2, 5, 4});
  const OvCellGeometry g(OV_QUAD4);
  // Local nodes 1 and 2 of cell 0 are mesh nodes 1 and 4. In cell 1 these are local nodes 0 and 3,
  // which gives the neighbour's border number expected below.
  int shared = g.edgeFromNodes(1, 2);  // local edge from node 1 to node 2 of cell 0
  ASSERT_GE(shared, 0);
  int adjBorder = -1;
  EXPECT_EQ(mesh.cell(0)->adjacentCell(shared, &adjBorder), mesh.cell(1));
  EXPECT_EQ(adjBorder, g.edgeFromNodes(0, 3));
  EXPECT_EQ(mesh.cell(0)->adjacentCell(g.edgeFromNodes(0, 1), &adjBorder), nullptr);
  const OvCellMeshTopology* topo = mesh.topology(false);
  ASSERT_NE(topo, nullptr);
  QVector<const OvCell*> cells;
  topo->nodeAdjacentCells(0, cells);
  EXPECT_EQ(cells, QVector<const OvCell*>({mesh.cell(0)}));
  // The vector still holds cell 0 from the last call; a size of 2 shows it is refilled, not
  // appended to.
  topo->nodeAdjacentCells(4, cells);
  EXPECT_EQ(cells.size(), 2);
  EXPECT_TRUE(topo->isBorderNode(4));
}

// A task's block of a mesh: inactive cells skipped when asked, reset starts over.
TEST(OvCellGroupSet, TaskBlocksOfAMesh)
{
  QuadRow mesh;
  mesh.cell(1)->setActive(false);
  for (bool activeOnly : {false, true}) {
    // The block given by 0 and 2 includes cell 2.
    OvSeqBlockCellTaskDataSet<OvCellMesh> block(&mesh, 0, 2, activeOnly);
    QVector<int> ids;
    while (OvCell* c = block.nextCell()) ids << c->id();
    EXPECT_EQ(ids, activeOnly ? QVector<int>({0, 2}) : QVector<int>({0, 1, 2}));
    // The loop above ran the block to its null end, so only a reset can make a cell appear again.
    block.reset();
    ASSERT_NE(block.nextCell(), nullptr);
  }
}

