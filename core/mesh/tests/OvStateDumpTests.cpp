// Meshes and boundary conditions in a state dump: registration, and a save
// and restore through a memory dump that must rebuild the b.c.'s lists and
// rebind named mesh objects, or leave the b.c. empty when the data does not
// fit the mesh.

#include "MeshTestSupport.h"
#include "OvTestMesh.h"

#include "dump/OvStateDump.h"
#include "log/tests/OvLogTestFixture.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvBoundaryConditionStateDumpItem.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSimulationData.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace {

// Gives each test a fresh mesh of two quads side by side, with nodes 0 to 2 in the lower row, 3 to
// 5 in the upper row and one ghost node. The named boundary and node set are there to be found
// again by name when a dump is loaded.
class StateDumpTest : public OvLogTest
{
protected:
  void SetUp() override
  {
    OvLogTest::SetUp();
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) mesh.addNode(i, j);
    mesh.addCell(OV_QUAD4, {0, 1, 4, 3});
    mesh.addCell(OV_QUAD4, {1, 2, 5, 4});
    mesh.addGhost();
    // Pairs of cell and local edge: edge 0 of both quads, which together cover nodes 0, 1 and 2.
    mesh.addBoundary("bottom", EDGE_BORDERS, {{0, 0}, {1, 0}});
    mesh.addNodeSet("top", {3, 4, 5});
  }

  OvValueInfo* scalar(const QString& id, OvValueSetKind kind, int history)
  {
    auto* info = new OvValueInfo(id, id, Unit(), kind, OV_DIM_SCALAR, 1, 1);
    // The history sets how many states are kept: 2 gives two dump items for a Gauss attribute, and
    // 0 means unlimited, which the dump refuses.
    info->setHistory(history);
    return info;
  }

  // A node b.c. with one property "p" and the given lines.
  std::unique_ptr<OvBoundaryCondition> nodeBc()
  {
    auto bc = std::make_unique<OvBoundaryCondition>("bc", "test", "fix", &mesh, OvBoundaryConditionBase::BC_NODE);
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot be used in
    // a function that returns one.
    EXPECT_TRUE(bc->addProperty(scalar("p", OV_VK_BC_NODE_PROPERTY, -1), &sim, logger));
    // One line of each form, in a fixed order the tests rely on: 0 a single node, 1 a list that
    // includes a ghost, 2 a named node set, 3 a named boundary.
    bc->addNodeLine(2);
    bc->addNodeLine(3, mallocInts({5, 0, OvMesh::setGhostFlag(0)}));
    bc->addNodeLine(mesh.nodeSets()["top"]);
    bc->addNodeLine(mesh.cellBoundaryGroups()["bottom"]);
    std::unique_ptr<OvBoundaryConditionAccessor> p(bc->propertyAccessor("p", Unit(), logger));
    // Line n gets the value 10 + n, so a value restored to the wrong line would show.
    for (int line = 0; line < bc->numValues(); ++line) p->setScalarValue(line, 10.0 + line);
    return bc;
  }

  // Keeps the order of the nodes and leaves the ghost flag in place, so a restored list can be
  // compared as a whole.
  std::vector<int> nodesOf(const OvBoundaryCondition& bc, int line)
  {
    std::vector<int> nodes;
    for (int i = 0; i < bc.numNodes(line); ++i) nodes.push_back(bc.node(line, i));
    return nodes;
  }

  // Members are initialised in the order they are declared, so both maps have to stand before sim,
  // which is built from them.
  QVariantMap constants, options;
  OvSimulationData sim{nullptr, nullptr, constants, options};
  OvTestMesh mesh{2, false, true};
  OvLogCategory logger{"orva.test.dump"};
};

}  // namespace

TEST_F(StateDumpTest, MeshValuesRoundTrip)
{
  ASSERT_TRUE(mesh.addNodeValueSet(scalar("n", OV_VK_NODE_ATTRIBUTE, -1), -1, -1));
  ASSERT_TRUE(mesh.addGaussAttributeSet(scalar("g", OV_VK_GAUSS_ATTRIBUTE, 2)));
  std::unique_ptr<OvGaussAccessor> g(mesh.gaussAttributeAccessor("g", Unit(), logger));
  g->setScalarValue(mesh.cell(1), 3, 4.5);

  OvStateDump dump(&sim);
  // The order of calls matters here: mode, items, init, then save and load. Items are registered
  // before init so that they are part of the dump.
  dump.setMode(OvDumpMemory);
  const int before = dump.numStateItems();
  ASSERT_GE(dump.addGroupItem(&mesh, -1), 0) << qPrintable(lines.join('\n'));
  // control map, one node item, two Gauss states
  EXPECT_EQ(dump.numStateItems() - before, 4);
  ASSERT_TRUE(dump.init());
  ASSERT_TRUE(dump.save()) << qPrintable(lines.join('\n'));
  // Overwrites the saved value, so that the 4.5 read below can only come from the dump. The
  // accessor made before the load is used again on purpose: it must see the restored data.
  g->setScalarValue(mesh.cell(1), 3, -1.0);
  ASSERT_TRUE(dump.load()) << qPrintable(lines.join('\n'));
  EXPECT_EQ(g->scalarValueAt(mesh.cell(1), 3, nullptr), 4.5);
}

TEST_F(StateDumpTest, MeshRegistrationFailures)
{
  {
    OvTestMesh plain(2);
    // Switches off the stateDump capability that hasCapability reports, and registration answers
    // with a negative index and a message.
    plain.setStateDump(false);
    OvStateDump dump(&sim);
    EXPECT_LT(dump.addGroupItem(&plain, -1), 0);
    EXPECT_TRUE(logged("This mesh implementation does not supports mesh state dumping."));
  }
  // History 0 is unlimited, so there is no fixed number of states to register.
  ASSERT_TRUE(mesh.addGaussAttributeSet(scalar("g", OV_VK_GAUSS_ATTRIBUTE, 0)));
  OvStateDump dump(&sim);
  EXPECT_LT(dump.addGroupItem(&mesh, -1), 0);
  EXPECT_TRUE(logged("mesh state dumping for Gauss attribute data with unlimited histories."));
}

TEST_F(StateDumpTest, BcRestoresListsAndNamedObjects)
{
  auto bc = nodeBc();
  OvStateDump dump(&sim);
  dump.setMode(OvDumpMemory);
  ASSERT_GE(dump.addGroupItem(bc.get(), -1), 0) << qPrintable(lines.join('\n'));
  ASSERT_TRUE(dump.init());
  ASSERT_TRUE(dump.save()) << qPrintable(lines.join('\n'));

  bc->clear();
  bc->addNodeLine(1);  // a different line count is resized to the dumped one
  ASSERT_TRUE(dump.load()) << qPrintable(lines.join('\n'));
  ASSERT_EQ(bc->numValues(), 4);
  EXPECT_EQ(nodesOf(*bc, 0), std::vector<int>{2});
  EXPECT_EQ(nodesOf(*bc, 1), (std::vector<int>{5, 0, OvMesh::setGhostFlag(0)}));
  // Compared by pointer: the line must refer to the mesh's own object again, found by its name,
  // and not to a copy with equal nodes.
  EXPECT_EQ(bc->nodeSet(2), mesh.nodeSets()["top"]);
  EXPECT_EQ(bc->boundary(3), mesh.cellBoundaryGroups()["bottom"]);
  // The two edges of the boundary meet in node 1, which is listed once.
  EXPECT_EQ(nodesOf(*bc, 3), (std::vector<int>{0, 1, 2}));
  std::unique_ptr<OvBoundaryConditionAccessor> p(bc->propertyAccessor("p", Unit(), logger));
  EXPECT_EQ(p->scalarValue(3, 0), 13.0);
}

TEST_F(StateDumpTest, BcWithPointsOutsideTheMeshIsEmptied)
{
  auto bc = nodeBc();
  // Wraps the condition in an explicit item so that the test can call the load steps one by one
  // and change the data between them.
  OvBoundaryConditionStateDumpItem item(bc.get());
  OvStateDump dump(&sim);
  dump.setMode(OvDumpMemory);
  ASSERT_GE(dump.addGroupItem(&item, -1), 0);

  // What a save writes, replayed by hand with a node beyond the mesh.
  QVariantMap map;
  ASSERT_TRUE(item.fillDumpControlMapData(&map, logger));
  EXPECT_EQ(map.value("Bc_numObj").toInt(), 2);
  EXPECT_EQ(map.value("Bc_NS_numNodes_1").toInt(), 3);
  EXPECT_EQ(map.value("Bc_NS_boundary_2").toString(), "bottom");
  // The raw words and the name table are copied first, because dumpControlMapDataLoaded prepares
  // the condition anew and its buffers cannot be expected to keep their contents. Both copies are
  // put back afterwards, as a real load would do.
  const std::vector<quint64> words(reinterpret_cast<quint64*>(*item.dataPointer()),
                                   reinterpret_cast<quint64*>(*item.dataPointer()) + *item.dataCount());
  const QMap<quint64, QString> translation = item.translationMap();
  // The map itself is still valid, so this step succeeds; the bad node sits in the words and can
  // only be noticed in stateLoaded.
  ASSERT_TRUE(item.dumpControlMapDataLoaded(&map, logger));
  std::copy(words.begin(), words.end(), reinterpret_cast<quint64*>(*item.dataPointer()));
  reinterpret_cast<quint64*>(*item.dataPointer())[0] = quint64(99) * 2 + 1;
  item.translationMap() = translation;
  EXPECT_FALSE(item.stateLoaded(&dump));
  EXPECT_TRUE(logged("Sanity check error (application points) recovering boundary condition 'bc' data."));
  EXPECT_EQ(bc->numValues(), 0);

  // Negative counts are refused before anything is allocated.
  map["Bc_numValues"] = -4;
  EXPECT_FALSE(item.dumpControlMapDataLoaded(&map, logger));
  // Puts the valid count back, so that the next refusal is caused by the negative list length
  // alone.
  map["Bc_numValues"] = 4;
  map["Bc_NS_numNodes_1"] = -1;
  EXPECT_FALSE(item.dumpControlMapDataLoaded(&map, logger));
  EXPECT_EQ(bc->numValues(), 0);
  map["Bc_id"] = "other";
  // Removes earlier messages, so the one found below stems from this call. The list length in the
  // map is still -1, yet the id is what gets reported.
  lines.clear();
  EXPECT_FALSE(item.dumpControlMapDataLoaded(&map, logger));
  EXPECT_TRUE(logged("Sanity check error (bc id) recovering boundary condition 'bc' data."));
}

TEST_F(StateDumpTest, EdgeBcRestoresBorderLists)
{
  OvBoundaryCondition bc("edges", "test", "load", &mesh, OvBoundaryConditionBase::BC_EDGE);
  ASSERT_TRUE(bc.addProperty(scalar("q", OV_VK_BC_BOUNDARY_PROPERTY, -1), &sim, logger));
  bc.addBoundaryLine(1, 2);
  // The cells are deliberately not in ascending order, and each has its own edge number. The
  // checks below expect both lists back in this order, still paired.
  bc.addBoundaryLine(2, mallocInts({1, 0}), mallocInts({3, 1}));
  bc.addBoundaryLine(mesh.cellBoundaryGroups()["bottom"]);
  OvStateDump dump(&sim);
  dump.setMode(OvDumpMemory);
  ASSERT_GE(dump.addGroupItem(&bc, -1), 0);
  ASSERT_TRUE(dump.init());
  ASSERT_TRUE(dump.save()) << qPrintable(lines.join('\n'));
  // Here nothing is added after clearing, so the load has to create all three lines from an empty
  // condition.
  bc.clear();
  ASSERT_TRUE(dump.load()) << qPrintable(lines.join('\n'));
  ASSERT_EQ(bc.numValues(), 3);
  EXPECT_EQ(bc.boundaryCell(0, 0), mesh.cell(1));
  EXPECT_EQ(bc.boundaryCellBorder(0, 0), 2);
  ASSERT_EQ(bc.numBoundaryCells(1), 2);
  EXPECT_EQ(bc.boundaryCell(1, 0), mesh.cell(1));
  EXPECT_EQ(bc.boundaryCellBorder(1, 0), 3);
  EXPECT_EQ(bc.boundaryCell(1, 1), mesh.cell(0));
  EXPECT_EQ(bc.boundary(2), mesh.cellBoundaryGroups()["bottom"]);
}
