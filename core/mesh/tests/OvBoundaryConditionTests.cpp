/*
 * Checks boundary conditions built through direct calls, without a model file. Lines are added
 * first or alongside properties, and a line addresses its points by an index, a list, a node set
 * or a named boundary; property values and tag masks are then read per line. Each test except the
 * one for type names builds its own small mesh, declared before the condition that points to it so
 * that it is destroyed later. Indices in calls count from 0, while printed texts count from 1.
 */
#include "MeshTestSupport.h"
#include "OvTestMesh.h"

#include "mesh/OvBoundaryCondition.h"
#include "model/OvValueSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

namespace {

// 2 x 1 unit quads, a named boundary on the bottom edges and a node set.
struct TwoQuads : OvTestMesh {
  // Numbers the nodes row by row, 0 to 2 at the bottom and 3 to 5 at the top. The two ghosts are
  // counted separately from these six.
  TwoQuads() : OvTestMesh(2, false, true)
  {
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) addNode(i, j);
    addCell(OV_QUAD4, {0, 1, 4, 3});
    addCell(OV_QUAD4, {1, 2, 5, 4});
    addGhost();
    addGhost();
    addBoundary("bottom", EDGE_BORDERS, {{0, 0}, {1, 0}});
    addNodeSet("top", {3, 4, 5});
  }
};

}  // namespace

TEST(OvBoundaryCondition, TypeNames)
{
  EXPECT_EQ(OvBoundaryConditionBase::strToBcType("face"), 2);
  // Matching is case-sensitive, and an unknown name gives -1.
  EXPECT_EQ(OvBoundaryConditionBase::strToBcType("Face"), -1);
  EXPECT_EQ(OvBoundaryConditionBase::bcTypeToStr(OvBoundaryConditionBase::BC_CELL), "cell");
  // A value outside the enumeration gives an empty text.
  EXPECT_EQ(OvBoundaryConditionBase::bcTypeToStr(OvBoundaryConditionBase::BcType(7)), "");
}

TEST(OvBoundaryCondition, NodeLines)
{
  TwoQuads mesh;
  OvBoundaryCondition bc("bc", "test", "fix", &mesh, OvBoundaryConditionBase::BC_NODE);
  EXPECT_EQ(bc.addNodeLine(2), 0);
  EXPECT_EQ(bc.addNodeLine(OvMesh::setGhostFlag(1)), 1);
  // The condition takes over the list and frees it, so it must come from malloc and must not be
  // shared between lines.
  EXPECT_EQ(bc.addNodeLine(3, mallocInts({5, 0, 2})), 2);
  EXPECT_EQ(bc.addNodeLine(mesh.nodeSets()["top"]), 3);
  EXPECT_EQ(bc.addNodeLine(mesh.cellBoundaryGroups()["bottom"]), 4);
  ASSERT_EQ(bc.numValues(), 5);

  EXPECT_EQ(bc.node(0, 0), 2);
  EXPECT_EQ(bc.node(1, 0), OvMesh::setGhostFlag(1));
  EXPECT_EQ(bc.numNodes(2), 3);
  EXPECT_EQ(bc.node(2, 1), 0);
  EXPECT_EQ(bc.nodeSet(3), mesh.nodeSets()["top"]);
  EXPECT_EQ(bc.nodeSet(2), nullptr);
  // The two bottom edges, 0-1 and 1-2, share node 1, which counts once.
  EXPECT_EQ(bc.numNodes(4), 3);
  EXPECT_EQ(bc.node(4, 2), 2);
  EXPECT_EQ(bc.boundary(4), mesh.cellBoundaryGroups()["bottom"]);
  EXPECT_EQ(bc.boundary(2), nullptr);

  // replacing an owned list releases it; removing lines shifts the rest down
  bc.setNode(2, 4);
  EXPECT_EQ(bc.numNodes(2), 1);
  bc.removeLines(0, 2);
  EXPECT_EQ(bc.numValues(), 3);
  EXPECT_EQ(bc.node(0, 0), 4);
  EXPECT_EQ(bc.nodeSet(1), mesh.nodeSets()["top"]);

  bc.clear();
  EXPECT_EQ(bc.numValues(), 0);
}

TEST(OvBoundaryCondition, BorderAndCellLines)
{
  TwoQuads mesh;
  OvBoundaryCondition edges("e", "test", "load", &mesh, OvBoundaryConditionBase::BC_EDGE);
  edges.addBoundaryLine(1, 3);
  // The two lists run in parallel, cells first and borders second: the pairs are cell 1 with
  // border 2 and cell 0 with border 0. Both lists are taken over.
  edges.addBoundaryLine(2, mallocInts({1, 0}), mallocInts({2, 0}));
  edges.addBoundaryLine(mesh.cellBoundaryGroups()["bottom"]);
  EXPECT_EQ(edges.boundaryCell(0, 0), mesh.cell(1));
  EXPECT_EQ(edges.boundaryCellBorder(0, 0), 3);
  EXPECT_EQ(edges.numBoundaryCells(1), 2);
  EXPECT_EQ(edges.boundaryCell(1, 0), mesh.cell(1));
  EXPECT_EQ(edges.boundaryCellBorder(1, 0), 2);
  EXPECT_EQ(edges.numBoundaryCells(2), 2);
  EXPECT_EQ(edges.boundary(2), mesh.cellBoundaryGroups()["bottom"]);
  EXPECT_GT(edges.usedMemory(), 3 * sizeof(quint64));

  OvBoundaryCondition cells("c", "test", "source", &mesh, OvBoundaryConditionBase::BC_CELL);
  cells.addCellLine(1);
  EXPECT_EQ(cells.cell(0), mesh.cell(1));
}

// Properties and lines may be added in any order: "ux" sees the line count grow from one to three,
// and "uy" joins when three lines already exist.
TEST(OvBoundaryCondition, PropertiesFollowLines)
{
  TwoQuads mesh;
  OvBoundaryCondition bc("bc", "test", "fix", &mesh, OvBoundaryConditionBase::BC_NODE);
  bc.addNodeLine(0);
  auto info = [](const char* id) {
    return new OvValueInfo(id, id, Unit(), OV_VK_BC_NODE_PROPERTY, OV_DIM_SCALAR, 1, 1);
  };
  ASSERT_TRUE(bc.addProperty(info("ux"), nullptr, ovTestMeshLogger()));
  bc.addLines(2);
  ASSERT_TRUE(bc.addProperty(info("uy"), nullptr, ovTestMeshLogger()));
  EXPECT_EQ(bc.propertyIds(), QStringList({"ux", "uy"}));
  OvValueInfo* dup = info("ux");
  EXPECT_FALSE(bc.addProperty(dup, nullptr, ovTestMeshLogger()));
  // A refused property stays with the caller, so it is deleted here; accepted ones are left to the
  // condition.
  delete dup;
  EXPECT_EQ(bc.numProperties(), 2);
  EXPECT_EQ(bc.propertyInfo("uy")->id(), "uy");
  EXPECT_EQ(bc.propertyInfo("uz"), nullptr);
  EXPECT_EQ(bc.numValues(), 3);
  bc.removeLines(1, 1);
  EXPECT_EQ(bc.numValues(), 2);
}

namespace {
// Makes appPointIndex callable from the test and inherits the constructors.
struct IndexedBc : OvBoundaryCondition {
  using OvBoundaryCondition::OvBoundaryCondition;
  using OvBoundaryCondition::appPointIndex;
};
}  // namespace

TEST(OvBoundaryCondition, AppPointIndices)
{
  TwoQuads mesh;
  IndexedBc nodes("n", "test", "fix", &mesh, OvBoundaryConditionBase::BC_NODE);
  nodes.addNodeLine(OvMesh::setGhostFlag(1));
  nodes.addNodeLine(mesh.nodeSets()["top"]);
  EXPECT_EQ(nodes.appPointIndex(0, 0), 6 + 1);  // ghosts after the ordinary nodes
  // Point 2 of the set { 3, 4, 5 } is node 5.
  EXPECT_EQ(nodes.appPointIndex(1, 2), 5);
  IndexedBc faces("f", "test", "load", &mesh, OvBoundaryConditionBase::BC_EDGE);
  faces.addBoundaryLine(mesh.cellBoundaryGroups()["bottom"]);
  EXPECT_EQ(faces.appPointIndex(0, 1), 1);
}

#include "mesh/OvBoundaryConditionAccessor.h"

TEST(OvBoundaryCondition, PropertyAccessorReadsPerLine)
{
  TwoQuads mesh;
  OvBoundaryCondition bc("bc", "test", "fix", &mesh, OvBoundaryConditionBase::BC_NODE);
  ASSERT_TRUE(bc.addProperty(new OvValueInfo("ux", "ux", Unit(), OV_VK_BC_NODE_PROPERTY, OV_DIM_SCALAR, 1, 1),
                             nullptr, ovTestMeshLogger()));
  bc.addNodeLine(1);
  bc.addNodeLine(mesh.nodeSets()["top"]);
  std::unique_ptr<OvBoundaryConditionAccessor> acc(bc.propertyAccessor("ux", Unit(), ovTestMeshLogger()));
  ASSERT_TRUE(acc);
  acc->setScalarValue(1, 2.5);
  EXPECT_EQ(acc->scalarValue(1, 2), 2.5);  // every point of a line shares its value
  EXPECT_EQ(acc->scalarValue(0, 0), 0.0);
  // An unknown property gives null instead of an accessor.
  EXPECT_EQ(bc.propertyAccessor("uz", Unit(), ovTestMeshLogger()), nullptr);
}

TEST(OvBoundaryCondition, TagMasks)
{
  TwoQuads mesh;
  OvBoundaryCondition bc("bc", "test", "fix", &mesh, OvBoundaryConditionBase::BC_NODE);
  bc.addNodeLine(0);
  // With no properties there is nothing to collect, so the mask stays empty.
  bc.setupTags();
  EXPECT_FALSE(bc.hasTags());
  EXPECT_EQ(bc.tagMask(0, 0), 0u);

  OvValueInfo* a = new OvValueInfo("a", "a", Unit(), OV_VK_BC_NODE_PROPERTY, OV_DIM_SCALAR, 1, 1);
  OvBcTagInfo* aTags = new OvBcTagInfo(1);
  aTags->tags[0] = 65;  // wraps to bit 0
  a->setTagInfo(aTags);
  OvValueInfo* b = new OvValueInfo("b", "b", Unit(), OV_VK_BC_NODE_PROPERTY, OV_DIM_VECTOR, 2, 1);
  OvBcTagInfo* bTags = new OvBcTagInfo(2);
  bTags->tags[0] = 3;
  // Tag 3 sets bit 2, that is 0x4, while tag 0 leaves the second component without a bit.
  bTags->tags[1] = 0;
  // With this flag a component adds its bit only while its value is not zero. Property a does not
  // set it, so its bit appears although its value is 0.
  bTags->ignoreZero = true;
  b->setTagInfo(bTags);
  ASSERT_TRUE(bc.addProperty(a, nullptr, ovTestMeshLogger()));
  ASSERT_TRUE(bc.addProperty(b, nullptr, ovTestMeshLogger()));
  // Has to run again after properties with tags are added, because the earlier call found none.
  bc.setupTags();
  ASSERT_TRUE(bc.hasTags());
  EXPECT_EQ(bc.tagMask(0, 0), 0x1u);  // b's tagged component is 0.0
  std::unique_ptr<OvBoundaryConditionAccessor> acc(bc.propertyAccessor("b", Unit(), ovTestMeshLogger()));
  const double v[2] = {1.0, 0.0};
  acc->setValue(0, v);
  // Bit 0 from a and bit 2 from b give 0x1 | 0x4 = 0x5. The mask follows the current values
  // without another setupTags().
  EXPECT_EQ(bc.tagMask(0, 0), 0x5u);
}

namespace {
struct ListedBc : OvBoundaryCondition {
  using OvBoundaryCondition::OvBoundaryCondition;
  using OvBoundaryCondition::cellBoundaryListStr;
  using OvBoundaryCondition::nodeListStr;
};

// Collects Qt log messages for as long as it lives and then restores the previous handler.
// Messages are not passed on meanwhile. Only one instance may exist at a time, since the static
// handler finds its object through a single shared pointer.
class LineCapture
{
public:
  LineCapture() { _previous = qInstallMessageHandler(&LineCapture::handler); instance() = this; }
  ~LineCapture() { qInstallMessageHandler(_previous); instance() = nullptr; }
  QStringList lines;

private:
  static LineCapture*& instance()
  {
    static LineCapture* current = nullptr;
    return current;
  }
  static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
  {
    if (instance()) instance()->lines << text;
  }
  QtMessageHandler _previous;
};
}  // namespace

TEST(OvBoundaryCondition, ListTexts)
{
  TwoQuads mesh;
  ListedBc bc("bc", "test", "fix", &mesh, OvBoundaryConditionBase::BC_NODE);
  bc.addNodeLine(6, mallocInts({0, 1, 2, 3, 4, OvMesh::setGhostFlag(0)}));
  bc.addNodeLine(2);
  // A list with zero entries but a valid pointer, to test the text of an empty line.
  bc.addNodeLine(0, static_cast<int*>(std::malloc(sizeof(int))));
  bool truncated = false;
  // Nodes are shown counting from 1 and ghosts from -1 downwards, so ghost 0 becomes -1. The text
  // has 12 characters and fits the limit of 20.
  EXPECT_EQ(bc.nodeListStr(0, 20, false, &truncated), "1,2,3,4,5,-1");
  EXPECT_FALSE(truncated);
  const QString cut = bc.nodeListStr(0, 8, false, &truncated);
  EXPECT_TRUE(truncated);
  EXPECT_TRUE(cut.endsWith(",...")) << cut.toStdString();
  // The limit includes the dots.
  EXPECT_LE(cut.size(), 8);
  // Here the text is padded on the left to the full width of 5; an empty list stays empty even so.
  EXPECT_EQ(bc.nodeListStr(1, 5, true, &truncated), "    3");
  EXPECT_EQ(bc.nodeListStr(2, 5, true, &truncated), "");

  ListedBc edges("e", "test", "load", &mesh, OvBoundaryConditionBase::BC_EDGE);
  edges.addBoundaryLine(2, mallocInts({0, 1}), mallocInts({0, 2}));
  // Each pair is cell and border, both counted from 1: cell 1 with border 2 shows as (2,3).
  EXPECT_EQ(edges.cellBoundaryListStr(0, 20, &truncated), "(1,1),(2,3)");
  EXPECT_EQ(edges.cellBoundaryListStr(0, 8, &truncated), "(1,1),...");
  EXPECT_TRUE(truncated);
}

TEST(OvBoundaryCondition, PrintLimitsRows)
{
  TwoQuads mesh;
  OvBoundaryCondition bc("bc", "test", "fix", &mesh, OvBoundaryConditionBase::BC_NODE);
  ASSERT_TRUE(bc.addProperty(new OvValueInfo("ux", "ux", Unit(), OV_VK_BC_NODE_PROPERTY, OV_DIM_SCALAR, 1, 1),
                             nullptr, ovTestMeshLogger()));
  // Ten lines on six nodes: nodes 0 to 3 appear twice, and repeated nodes keep separate lines.
  for (int i = 0; i < 10; ++i) bc.addNodeLine(i % 6);
  // Created just before printing, so that the first captured line is the start of the printed
  // text.
  LineCapture capture;
  bc.print(ovTestMeshLogger(), InfoLevel, 3);
  ASSERT_FALSE(capture.lines.isEmpty());
  // Three of the ten rows are printed, which leaves seven.
  EXPECT_EQ(capture.lines.last(), "... Table continues for another 7 rows.");
  EXPECT_EQ(capture.lines.first(), "Id         : bc");
}
