/*
 * Builds small meshes by hand and checks what the mesh classes report, store, number and print for
 * them. A typical test fills an OvTestMesh with quadGrid, addNode and addCell, calls the mesh
 * function under test and compares the result with numbers that can be worked out on paper. Where
 * the answer is a log message, a MessageCapture replaces the Qt message handler for the rest of
 * its scope, so wording, padding and line counts become part of the check. Value infos made by
 * scalarInfo go to the mesh, and a test deletes one itself only after the mesh has refused it.
 */
#include "OvTestMesh.h"

#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvIntegrationRule.h"
#include "mesh/OvGhostNodeAccessor.h"
#include "model/OvCellAccessor.h"
#include "solver/OvSparseMatrixLayoutBuilder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// Collects every Qt message text while it lives.
class MessageCapture
{
public:
  // One capture may be alive at a time: the destructor sets the shared pointer to null and does
  // not bring back an outer capture. Tests that need the normal handler again close the capture in
  // a block of its own.
  MessageCapture() { _previous = qInstallMessageHandler(&MessageCapture::handler); instance() = this; }
  ~MessageCapture() { qInstallMessageHandler(_previous); instance() = nullptr; }
  QStringList lines;

private:
  // Qt takes a plain function as message handler, with no place for an object, so the live capture
  // is reached through this static pointer. Returning a reference lets the constructor and
  // destructor assign to it.
  static MessageCapture*& instance()
  {
    static MessageCapture* current = nullptr;
    return current;
  }
  static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
  {
    // The pointer is still null between installing the handler and setting instance(), hence the
    // check. Captured text is not passed on to the previous handler, which is why failing
    // assertions print the collected lines themselves.
    if (instance()) instance()->lines << text;
  }
  QtMessageHandler _previous;
};

// nx x ny quads of size w x h
void quadGrid(OvTestMesh& mesh, int nx, int ny, double w, double h)
{
  // Row by row with x running fastest, so node (i, j) gets index j * (nx + 1) + i. This holds only
  // if the mesh has no nodes yet, so quadGrid has to come before any addNode call.
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) mesh.addNode(i * w, j * h);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // Lower left corner of the cell; the list then runs counter-clockwise, since a clockwise
      // cell would get quality 0. With nx = 3, cell 1 has a = 1 and nodes 1, 2, 6, 5.
      const int a = j * (nx + 1) + i;
      mesh.addCell(OV_QUAD4, {a, a + 1, a + nx + 2, a + nx + 1});
    }
}

// The kind decides which add function of the mesh the info is meant for. The caller holds the new
// object until an add call succeeds.
OvValueInfo* scalarInfo(const QString& id, OvValueSetKind kind)
{
  return new OvValueInfo(id, id + " value", Unit(), kind, OV_DIM_SCALAR, 1, 1);
}

}  // namespace

TEST(OvCellMeshStatistics, EdgesAndBoxes)
{
  // With a single cell the smallest and largest box values coincide and equal the cell's diagonal:
  // sqrt(1 + 1) for the unit square, sqrt(4 + 1) for the 2 x 1 rectangle. The edge values differ
  // only in the second case, which tells the minimum from the maximum.
  struct Case {
    double w, h, edgeMin, edgeMax, boxMin, boxMax;
  } cases[] = {{1, 1, 1, 1, std::sqrt(2.0), std::sqrt(2.0)}, {2, 1, 1, 2, std::sqrt(5.0), std::sqrt(5.0)}};
  for (const Case& c : cases) {
    OvTestMesh mesh(2);
    quadGrid(mesh, 1, 1, c.w, c.h);
    // The tolerance is relative, scaled by the expected value, so it means the same for both
    // cases.
    EXPECT_NEAR(mesh.edgeMinLength(), c.edgeMin, 1e-12 * std::abs(c.edgeMin));
    EXPECT_NEAR(mesh.edgeMaxLength(), c.edgeMax, 1e-12 * std::abs(c.edgeMax));
    EXPECT_NEAR(mesh.cellBboxMinLength(), c.boxMin, 1e-12 * std::abs(c.boxMin));
    EXPECT_NEAR(mesh.cellBboxMaxLength(), c.boxMax, 1e-12 * std::abs(c.boxMax));
  }
  // Without cells there is nothing to take a minimum of; the result has to be 0 and not the start
  // value of a search.
  OvTestMesh empty(2);
  EXPECT_EQ(empty.edgeMaxLength(), 0.0);
  EXPECT_EQ(empty.cellBboxMinLength(), 0.0);
}

TEST(OvCellMeshQuality, HistogramAndReport)
{
  OvTestMesh mesh(2);
  quadGrid(mesh, 1, 1, 1, 1);
  const int a = mesh.addNode(3, 0), b = mesh.addNode(3, 1), c = mesh.addNode(4, 0);
  mesh.addCell(OV_TRI3, {a, b, c});  // clockwise: quality 0
  QVector<int> hist;
  // Four bins of width 0.25: the square with quality 1 lands in the last one, the upper limit
  // included, and the clockwise triangle with quality 0 in the first.
  mesh.qualityHistogram(hist, 4);
  EXPECT_EQ(hist, QVector<int>({1, 0, 0, 1}));
  // A negative bin count keeps the size of the vector passed in. The sevens must be cleared before
  // counting, otherwise the result would be 8, 8.
  hist = QVector<int>(2, 7);
  mesh.qualityHistogram(hist, -1);
  EXPECT_EQ(hist, QVector<int>({1, 1}));
  EXPECT_FALSE(mesh.isQualityGT(0.5));

  MessageCapture capture;
  mesh.printQualityHistogram(false);
  const QStringList& lines = capture.lines;
  // One title, ten bins and the two lines for best and worst cell make 13. The assertion must stop
  // the test here, because the checks below index into the list.
  ASSERT_EQ(lines.size(), 13) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], "##### Quality Histogram of mesh 'testMesh': 0.0 (bad) <= Q <= 1.0 (good) #####");
  // Bins are printed from the best down to the worst. The bar is 50 characters wide, so one cell
  // out of two fills 25 of them; the doubled percent sign is literally part of the text.
  EXPECT_EQ(lines[1], " [0.9; 1.0] ( 50.0%%) |" + QString(25, '>') + QString(25, ' ') + "|");
  EXPECT_EQ(lines[10], " [0.0; 0.1] ( 50.0%%) |" + QString(25, '>') + QString(25, ' ') + "|");
  EXPECT_EQ(lines[11], " best quality:  1.000 (id: 0, type: quad4)");
  // The type name is right-aligned to five characters, so tri3 has one more blank in front than
  // quad4.
  EXPECT_EQ(lines[12], " worst quality: 0.000 (id: 1, type:  tri3)");
}

// A node at a non-finite coordinate gives its cells no quality at all:
// they count as the worst, never as passing.
TEST(OvCellMeshQuality, NonFiniteCoordinatesCountAsWorst)
{
  OvTestMesh mesh(2);
  quadGrid(mesh, 1, 1, 1, 1);
  const int a = mesh.addNode(2, 0), b = mesh.addNode(std::nan(""), 1), c = mesh.addNode(3, 0);
  // With any finite x for the last node this order is counter-clockwise, so the lost quality comes
  // from the NaN alone and not from the orientation.
  mesh.addCell(OV_TRI3, {a, c, b});
  QVector<int> hist;
  mesh.qualityHistogram(hist, 4);
  EXPECT_EQ(hist, QVector<int>({1, 0, 0, 1}));
  EXPECT_FALSE(mesh.isQualityGT(0.5));
  // A limit of 0 is met even by the cell counted as worst, so the comparison must not demand a
  // value strictly above the limit.
  EXPECT_TRUE(mesh.isQualityGT(0.0));
}

TEST(OvCellMeshAttributes, AddRemove)
{
  OvTestMesh mesh(2);
  quadGrid(mesh, 3, 1, 1, 1);
  for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(mesh.addCellAttributeSet(scalarInfo(id, OV_VK_CELL_ATTRIBUTE)));
  // Cell 1 gets 10 in set a, 20 in b and 30 in c. The distinct values show later whether each id
  // still leads to its own data.
  for (int k = 0; k < 3; ++k) {
    std::unique_ptr<OvValueAccessor> acc(mesh.cellValueSets()[k]->accessor(Unit(), mesh.logger(), nullptr));
    ASSERT_TRUE(acc);
    acc->setScalarValue(1, 10.0 * (k + 1));
  }
  {
    MessageCapture capture;
    OvValueInfo* dup = scalarInfo("b", OV_VK_CELL_ATTRIBUTE);
    EXPECT_FALSE(mesh.addCellAttributeSet(dup));
    // A refused info has not been taken over by the mesh, so the test has to free it.
    delete dup;
    ASSERT_FALSE(capture.lines.isEmpty());
    EXPECT_EQ(capture.lines.last(),
              "Cannot add new cell attribute 'b' to mesh 'testMesh'. An attribute with the same id already exists.");
  }
  // Taking out the first set moves b and c one place forward in the list. Any lookup by id that
  // kept the old positions would now return a wrong set, which the values 30 and 20 below would
  // reveal.
  mesh.removeCellAttributeSet("a");
  EXPECT_EQ(mesh.cellAttributeIds(), QStringList({"b", "c"}));
  EXPECT_EQ(mesh.cellAttributeInfo("c")->id(), "c");
  EXPECT_EQ(mesh.cellAttributeInfo("a"), nullptr);
  // An unknown id is answered with a marker value, -1 for the count and -1.0 for the time, and
  // with a null pointer where an object is asked for.
  EXPECT_EQ(mesh.numCellAttributeStates("a"), -1);
  EXPECT_EQ(mesh.cellAttributeStateTime("a", 0), -1.0);
  std::unique_ptr<OvCellAccessor> c(mesh.cellAttributeAccessor("c", Unit(), mesh.logger()));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->scalarValueAt(mesh.cell(1), nullptr), 30.0);
  std::unique_ptr<OvCellAccessor> b(mesh.cellAttributeAccessor("b", Unit(), mesh.logger()));
  EXPECT_EQ(b->scalarValueAt(mesh.cell(1), nullptr), 20.0);
  EXPECT_EQ(mesh.cellAttributeAccessor("a", Unit(), mesh.logger()), nullptr);
}

// Ghosts have two numberings: a local index carrying a flag, and a linear index that continues
// after the regular nodes. With 100 regular nodes, ghost 3 is 100 + 3 = 103 in linear form, and a
// regular index such as 5 passes through unchanged.
TEST(OvMeshNodes, GhostNumbering)
{
  OvTestMesh mesh(2, false, true);
  for (int i = 0; i < 100; ++i) mesh.addNode(i, 0);
  for (int g = 0; g < 5; ++g) mesh.addGhost();
  EXPECT_EQ(mesh.toLinearGhostIndex(5), 5);
  EXPECT_EQ(mesh.toLinearGhostIndex(OvMesh::setGhostFlag(3)), 103);
  EXPECT_EQ(mesh.toLocalGhostIndex(103), 3);
  // Ghost 0 is the critical one: its flagged form has to differ from regular node 0.
  EXPECT_TRUE(OvMesh::isGhostNode(OvMesh::setGhostFlag(0)));
  EXPECT_FALSE(OvMesh::isGhostNode(7));
  EXPECT_EQ(OvMesh::clearGhostFlag(OvMesh::setGhostFlag(7)), 7);
  EXPECT_EQ(mesh.totalNumNodes(), 105);
}

TEST(OvMeshNodes, ValuesOnBothNodeKinds)
{
  OvTestMesh mesh(2, false, true);
  for (int i = 0; i < 4; ++i) mesh.addNode(i, 0);
  mesh.addGhost();
  mesh.addGhost();
  OvValueInfo* both = scalarInfo("t", OV_VK_NODE_ATTRIBUTE);
  // Values on both node kinds share one array, regular nodes first, so four nodes and two ghosts
  // give a size of 6.
  both->setAffectedNodes(OV_AFFECTED_BOTH);
  ASSERT_TRUE(mesh.addNodeValueSet(both, -1, -1));
  ASSERT_TRUE(mesh.addNodeValueSet(scalarInfo("p", OV_VK_NODE_ATTRIBUTE), -1, -1));
  OvValueInfo* ghostOnly = scalarInfo("g", OV_VK_NODE_ATTRIBUTE);
  ghostOnly->setAffectedNodes(OV_AFFECTED_GHOST);
  ASSERT_TRUE(mesh.addNodeValueSet(ghostOnly, -1, -1));
  EXPECT_EQ(mesh.nodeAttributeIds(), QStringList({"t", "p", "g"}));

  std::unique_ptr<OvValueAccessor> acc(mesh.nodeValueAccessor("t", Unit(), mesh.logger()));
  ASSERT_NE(dynamic_cast<OvGhostNodeAccessor*>(acc.get()), nullptr);
  EXPECT_EQ(acc->size(), 6);
  // Written through the linear index 4 + 1 = 5 and read back through the flagged local index 1;
  // both must reach the same entry.
  acc->setScalarValue(mesh.numNodes() + 1, 5.0);
  EXPECT_EQ(acc->scalarValue(OvMesh::setGhostFlag(1)), 5.0);
  acc->setScalarValue(2, 1.5);
  EXPECT_EQ(acc->scalarValue(2), 1.5);
  // The second argument is the number of regular nodes. Linear index 5 is the last of the six
  // entries and stays as it is, while 6 lies beyond them and gives -1.
  EXPECT_EQ(acc->adjustLinearIndex(5, 4), 5);
  EXPECT_EQ(acc->adjustLinearIndex(6, 4), -1);

  std::unique_ptr<OvValueAccessor> plain(mesh.nodeValueAccessor("p", Unit(), mesh.logger()));
  EXPECT_EQ(dynamic_cast<OvGhostNodeAccessor*>(plain.get()), nullptr);
  std::unique_ptr<OvValueAccessor> ghost(mesh.nodeValueAccessor("g", Unit(), mesh.logger()));
  // A set on ghosts only has no entries for regular nodes, so their number is subtracted: 5 - 4 =
  // 1.
  EXPECT_EQ(ghost->adjustLinearIndex(4 + 1, 4), 1);

  MessageCapture capture;
  OvValueInfo* dup = scalarInfo("p", OV_VK_NODE_ATTRIBUTE);
  EXPECT_FALSE(mesh.addNodeValueSet(dup, -1, -1));
  delete dup;
  ASSERT_FALSE(capture.lines.isEmpty());
  EXPECT_TRUE(capture.lines.last().startsWith("Cannot add new node attribute 'p' to mesh 'testMesh'."))
      << capture.lines.last().toStdString();

  // As with cell attributes, the remaining sets move up and must still be found by id. A kind of
  // -1 matches whatever kind the set has; a real kind has to agree, so p is not found as a state
  // variable.
  mesh.removeNodeValueSet("t");
  EXPECT_EQ(mesh.nodeValueInfo("g", -1)->id(), "g");
  EXPECT_EQ(mesh.nodeValueInfo("p", OV_VK_NODE_STATE_VARIABLE), nullptr);
}

TEST(OvMeshNodes, GhostOnlyNeedsSupport)
{
  // Built without the ghost option, so hasCapability denies ghost nodes and a set living on ghosts
  // alone has nowhere to go.
  OvTestMesh mesh(2);
  mesh.addNode(0, 0);
  OvValueInfo* ghostOnly = scalarInfo("g", OV_VK_NODE_ATTRIBUTE);
  ghostOnly->setAffectedNodes(OV_AFFECTED_GHOST);
  EXPECT_FALSE(mesh.addNodeValueSet(ghostOnly, -1, -1));
  delete ghostOnly;
}

TEST(OvElementMeshRules, DefaultsBordersAndInstalls)
{
  OvTestMesh mesh(2);
  quadGrid(mesh, 1, 1, 1, 1);
  const int n = mesh.addNode(2, 0);
  mesh.addCell(OV_TRI3, {1, n, 3});
  EXPECT_EQ(mesh.numIntegrationRuleSets(), 1);
  // The maximum is taken over the cell types in the mesh, here a quad and a triangle.
  EXPECT_EQ(mesh.maxNumIntPoints(0), 4);  // 2 x 2 Gauss on the quad

  EXPECT_EQ(mesh.edgeIntegrationRule(OV_BAR2, 0), nullptr);
  EXPECT_EQ(mesh.borderIntegrationRule(OV_BAR2, 0, 0), nullptr);
  EXPECT_EQ(mesh.faceIntegrationRule(OV_QUAD4, 0, 0), nullptr);
  // The borders of a surface cell are its edges, so both calls return the same object, also for
  // another border number.
  EXPECT_EQ(mesh.borderIntegrationRule(OV_TRI3, 0, 1), mesh.edgeIntegrationRule(OV_TRI3, 0));
  const OvCellGeometry wedge(OV_WEDGE6);
  const OvBorderIntegrationRule* w0 = mesh.borderIntegrationRule(OV_WEDGE6, 0, 0);
  ASSERT_NE(w0, nullptr);
  // A wedge has triangular and quadrilateral faces. Faces of one type share a single rule object,
  // and the other type needs its own.
  for (int f = 0; f < wedge.numFaces(); ++f)
    if (wedge.faceType(f) == wedge.faceType(0)) EXPECT_EQ(mesh.faceIntegrationRule(OV_WEDGE6, 0, f), w0);
    else EXPECT_NE(mesh.faceIntegrationRule(OV_WEDGE6, 0, f), w0);

  // a 2D rule does not fit a hexahedron; the old rule stays
  const OvIntegrationRule* hexRule = mesh.elementIntegrationRule(OV_HEX8, 0);
  OvIntegrationRule* quadRule = OvIntegrationRule::instance(OV_QUAD4, 0, 0, AutoRule, -1, -1, -1);
  EXPECT_FALSE(mesh.setElementIntegrationRule(OV_HEX8, quadRule, 0));
  EXPECT_EQ(mesh.elementIntegrationRule(OV_HEX8, 0), hexRule);
  // A rule made for the four-node quad is accepted for the eight-node one: the node count does not
  // have to match.
  EXPECT_TRUE(mesh.setElementIntegrationRule(OV_QUAD8, quadRule, 0));
  EXPECT_EQ(mesh.elementIntegrationRule(OV_QUAD8, 0), quadRule);

  OvBorderIntegrationRule* face = OvBorderIntegrationRule::faceInstance(OV_HEX8, 0, 0, OV_QUAD_FACE, AutoRule, -1, -1);
  // Face number -1 installs the rule on every face, which is sampled on face 3.
  EXPECT_TRUE(mesh.setFaceIntegrationRule(OV_HEX8, face, 0, -1));
  EXPECT_EQ(mesh.faceIntegrationRule(OV_HEX8, 0, 3), face);

  // A new set starts from defaults and does not copy what was installed in set 0.
  mesh.addIntegrationRuleSet();
  EXPECT_NE(mesh.elementIntegrationRule(OV_QUAD8, 1), quadRule);
}

// Rules are made on first request, so eight threads asking at once must end up with one shared
// object. Each thread writes only its own slot of got, and the joins come before any read or
// assertion, since leaving the test with an unjoined std::thread would end the program.
TEST(OvElementMeshRules, ConcurrentFirstRequest)
{
  OvTestMesh mesh(3);
  const OvIntegrationRule* got[8] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] { got[t] = mesh.elementIntegrationRule(OV_TET10, 0); });
  for (auto& th : threads) th.join();
  ASSERT_NE(got[0], nullptr);
  for (const OvIntegrationRule* r : got) EXPECT_EQ(r, got[0]);
}

TEST(OvMeshDump, ControlMap)
{
  OvTestMesh mesh(2);
  quadGrid(mesh, 1, 1, 1, 1);
  ASSERT_TRUE(mesh.addNodeValueSet(scalarInfo("p", OV_VK_NODE_ATTRIBUTE), -1, -1));
  ASSERT_TRUE(mesh.addCellAttributeSet(scalarInfo("c", OV_VK_CELL_ATTRIBUTE)));
  QMap<QString, QVariant> map;
  ASSERT_TRUE(mesh.fillDumpControlMapData(&map, mesh.logger()));
  EXPECT_EQ(map.value("Mesh_id").toString(), "testMesh");
  EXPECT_EQ(map.value("Mesh_numVS").toInt(), 1);
  EXPECT_EQ(map.value("Mesh_numCUserF").toInt(), 0);
  EXPECT_EQ(map.value("CellMesh_numVS").toInt(), 1);

  // the loaded map is checked against the mesh as it is now
  const double before = mesh.edgeMaxLength();
  // Moves node 1 from x = 1 to x = 3, so the longest edge grows from 1 to 3. Reading the length
  // beforehand made sure that an old result existed to be dropped.
  mesh.setCoord(1, 0, 3.0);
  EXPECT_TRUE(mesh.dumpControlMapDataLoaded(&map, mesh.logger()));
  EXPECT_GT(mesh.edgeMaxLength(), before);  // statistics dropped

  // The map was written with one node value set and the mesh now has two, so loading must refuse
  // it.
  ASSERT_TRUE(mesh.addNodeValueSet(scalarInfo("q", OV_VK_NODE_ATTRIBUTE), -1, -1));
  MessageCapture capture;
  EXPECT_FALSE(mesh.dumpControlMapDataLoaded(&map, mesh.logger()));
  ASSERT_FALSE(capture.lines.isEmpty());
  EXPECT_EQ(capture.lines.last(), "Sanity check error (num node value sets) recovering mesh 'testMesh' data.");
}

TEST(OvMeshPrint, NodeSetsShowGhostsNegative)
{
  OvTestMesh mesh(2, false, true);
  for (int i = 0; i < 3; ++i) mesh.addNode(i, 0);
  mesh.addGhost();
  mesh.addGhost();
  // Printed numbers start at 1: regular nodes 0 and 2 appear as 1 and 3, ghosts 0 and 1 as -1 and
  // -2. Without that shift ghost 0 could not be shown as a negative number.
  mesh.addNodeSet("mixed", {0, 2, OvMesh::setGhostFlag(0), OvMesh::setGhostFlag(1)});
  MessageCapture capture;
  mesh.printValues(mesh.logger(), 0x1 | 0x10 | 0x800);
  const int title = capture.lines.indexOf("Node set 'mixed':");
  ASSERT_GE(title, 0) << capture.lines.join('\n').toStdString();
  ASSERT_GT(capture.lines.size(), title + 1);
  EXPECT_EQ(capture.lines[title + 1].trimmed(), "1, 3, -1, -2");
}

TEST(OvElementMeshPrint, RulesOfUsedTypes)
{
  OvTestMesh mesh(3);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) mesh.addNode(i, j, k);
  // Nodes were added with x fastest, so index 2 lies above 0 and 3 above 1. Each layer is
  // therefore listed as 0, 1, 3, 2 to go round the face and not cross it.
  mesh.addCell(OV_HEX8, {0, 1, 3, 2, 4, 5, 7, 6});
  MessageCapture capture;
  mesh.printParameters(mesh.logger());
  const int title = capture.lines.indexOf(QRegExp("\\s*Rule set: 1"));
  ASSERT_GE(title, 0) << capture.lines.join('\n').toStdString();
  // Exactly one line may follow the title: hex8 is the only type in the mesh, and rules of unused
  // types must not be printed.
  ASSERT_EQ(capture.lines.size(), title + 2) << capture.lines.join('\n').toStdString();
  const QString line = capture.lines[title + 1].trimmed();
  EXPECT_TRUE(line.startsWith("hex8     - Element: ")) << line.toStdString();
  EXPECT_TRUE(line.contains(", Face: ") && line.contains(", Edge: ")) << line.toStdString();
}

// Entries per line from the first known type present; m dofs per node.
TEST(OvElementMeshLayout, SizeEstimateFromCellTypes)
{
  struct Case {
    int dim;
    std::vector<OvCellType> types;
    int expected;
  } cases[] = {
      {2, {OV_TRI3, OV_QUAD8}, 21 * 2}, {2, {OV_QUAD4}, 9 * 2}, {3, {OV_WEDGE6}, 0},
      {3, {OV_TET4, OV_HEX20}, 81 * 2}, {1, {OV_BAR2}, 0},      {2, {}, 0},
  };
  for (const Case& c : cases) {
    OvTestMesh mesh(c.dim);
    // Enough nodes for the largest type used, which takes indexes 0 to 19. They lie on one line
    // and all cells start at node 0, because the estimate depends on the cell types and not on the
    // geometry.
    for (int i = 0; i < 27; ++i) mesh.addNode(i, 0, 0);
    for (OvCellType t : c.types) {
      QVector<int> nodes;
      for (int k = 0; k < OvCell::typeToNumNodes(t); ++k) nodes << k;
      mesh.addCell(t, nodes);
    }
    EXPECT_EQ(OvSparseMatrixLayoutBuilder::nnzEstimative(&mesh, 2), c.expected) << c.dim;
  }
}
