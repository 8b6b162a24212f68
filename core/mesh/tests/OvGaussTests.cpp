// Gauss indices, Gauss value sets, Gauss accessors and Gauss coordinates
// over the in-test element mesh. Default rules: quad4 2x2 Gauss (4 points),
// tri3 3 points.

#include "OvTestMesh.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvFilteredCellSetGaussIndex.h"
#include "model/OvFixedMeshSetGaussIndex.h"
#include "model/OvGaussAccessor.h"
#include "model/OvGaussIndexProxy.h"
#include "model/OvGaussValueSet.h"
#include "model/OvMeshGaussIndex.h"
#include "model/OvMultiGaussCoordinates.h"
#include "model/OvValueSetEvalContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// A row of unit squares along x; types[i] picks a quad4 or a tri3 (lower
// left half of the square) for cell i.
void strip(OvTestMesh& mesh, const std::vector<OvCellType>& types)
{
  // Column i holds node 2i at the bottom and 2i + 1 at the top, so n cells need n + 1 columns.
  const int n = int(types.size());
  for (int i = 0; i <= n; ++i) {
    mesh.addNode(i, 0);
    mesh.addNode(i, 1);
  }
  for (int i = 0; i < n; ++i) {
    // Corners run counterclockwise from the lower left: cell 0 is {0, 2, 3, 1} as a quad and {0,
    // 2, 1} as a triangle. The upper right node exists even when a triangle leaves it out.
    const int a = 2 * i, b = 2 * i + 2, c = 2 * i + 3, d = 2 * i + 1;
    if (types[i] == OV_QUAD4) mesh.addCell(OV_QUAD4, {a, b, c, d});
    else mesh.addCell(OV_TRI3, {a, b, d});
  }
}

// The caller owns the result until a mesh accepts it in addGaussAttributeSet.
OvValueInfo* gaussInfo(const QString& id, int ruleSet = 0)
{
  auto* info = new OvValueInfo(id, id + " value", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
  info->setRuleSet(ruleSet);
  return info;
}

std::vector<int> pointCounts(const OvMeshGaussIndex& index)
{
  std::vector<int> counts;
  for (int c = 0; c < index.numCells(); ++c) counts.push_back(index.numPoints(c));
  return counts;
}

constexpr OvCellType Q = OV_QUAD4;
constexpr OvCellType T = OV_TRI3;

}  // namespace

TEST(OvMeshGaussIndex, UniformMeshKeepsNoOffsets)
{
  OvTestMesh mesh(2);
  strip(mesh, std::vector<OvCellType>(12, Q));
  // The index is built on first request, so asking whether it is used must not create it.
  EXPECT_FALSE(mesh.usesGaussIndex(0));
  const OvMeshGaussIndex* index = mesh.gaussIndex(0);
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(mesh.usesGaussIndex(0));
  // A non-zero value means that all cells have this many points. Positions then follow by
  // arithmetic, 10 * 4 + 3 = 43 and back again, and no table has to be stored.
  EXPECT_EQ(index->fixedPoints(), 4);
  EXPECT_EQ(index->usedMemory(), 0u);
  EXPECT_EQ(mesh.gaussIndicesMemory(), 0u);
  EXPECT_EQ(index->numPoints(), 48);
  EXPECT_EQ(index->pointIndex(10, 3), 43);
  int ip = -1;
  EXPECT_EQ(index->cellIp(43, &ip), 10);
  EXPECT_EQ(ip, 3);
  EXPECT_EQ(mesh.gaussIndex(1), nullptr);  // no such rule set
}

TEST(OvMeshGaussIndex, MixedTypesKeepOffsets)
{
  OvTestMesh mesh(2);
  strip(mesh, {T, Q, T});
  const OvMeshGaussIndex* index = mesh.gaussIndex(0);
  ASSERT_NE(index, nullptr);
  // Zero marks cells with differing point counts. The starts are then 0, 3 and 7, with 10 points
  // in total.
  EXPECT_EQ(index->fixedPoints(), 0);
  EXPECT_EQ(pointCounts(*index), (std::vector<int>{3, 4, 3}));
  EXPECT_EQ(index->pointIndex(1, 0), 3);
  EXPECT_EQ(index->pointIndex(2, 0), 7);
  EXPECT_EQ(index->numPoints(), 10);
  int ip = -1;
  // Points 6 and 7 lie on either side of a cell boundary: the last point of cell 1 and the first
  // of cell 2.
  EXPECT_EQ(index->cellIp(6, &ip), 1);
  EXPECT_EQ(ip, 3);
  EXPECT_EQ(index->cellIp(7, &ip), 2);
  EXPECT_EQ(ip, 0);
  EXPECT_GE(mesh.gaussIndicesMemory(), 4u * 4u);
}

TEST(OvMeshGaussIndex, GrowsWithTheMeshAndItsValueSets)
{
  OvTestMesh mesh(2);
  strip(mesh, {Q, Q});
  ASSERT_TRUE(mesh.addGaussAttributeSet(gaussInfo("g")));
  // Taken before the mesh grows, since the accessor has to remain usable after both changes of
  // layout below.
  std::unique_ptr<OvGaussAccessor> acc(mesh.gaussAttributeAccessor("g", Unit(), mesh.logger()));
  ASSERT_TRUE(acc);
  ASSERT_TRUE(acc->setScalarValue(mesh.cell(1), 2, 7.5));

  const int a = mesh.addNode(3, 0), b = mesh.addNode(3, 1);
  // The strip ended at nodes 4 and 5, and the new nodes are 6 and 7.
  mesh.addCell(Q, {4, a, b, 5});  // another quad keeps the uniform layout
  const OvMeshGaussIndex* index = mesh.gaussIndex(0);
  EXPECT_EQ(index->fixedPoints(), 4);
  const int c = mesh.addNode(4, 0);
  mesh.addCell(T, {a, c, b});  // a triangle turns it into offsets
  // The pointer fetched before the triangle was added is still used, so the index has to change in
  // place.
  EXPECT_EQ(index->fixedPoints(), 0);
  EXPECT_EQ(pointCounts(*index), (std::vector<int>{4, 4, 4, 3}));
  EXPECT_EQ(index->pointIndex(3, 0), 12);
  // Three quads and a triangle need 3 * 4 + 3 = 15 values. The value set grows with the index, and
  // the 7.5 written earlier keeps its cell and point.
  EXPECT_EQ(mesh.gaussValueSets().at(0)->numValues(), 15);
  EXPECT_EQ(acc->scalarValueAt(mesh.cell(1), 2, nullptr), 7.5);
  EXPECT_EQ(acc->numPoints(mesh.cell(3)), 3);
}

TEST(OvMeshGaussIndex, BatchOfTypeCountsInTypeOrder)
{
  OvTestMesh mesh(2);
  strip(mesh, {Q, Q});
  OvMeshGaussIndex index(&mesh, 0);
  ASSERT_TRUE(index.init());
  int counts[OV_NUM_CELL_TYPES] = {};
  counts[Q] = 2;
  // The counts are appended to the index's two cells without adding cells to the mesh: 4 cells of
  // 4 points make 16.
  ASSERT_TRUE(index.addValues(counts));
  EXPECT_EQ(index.fixedPoints(), 4);
  EXPECT_EQ(index.numPoints(), 16);
  // The array still holds the 2 of the first batch, so the quad entry has to be set again.
  counts[Q] = 1;
  counts[T] = 2;  // quad4 (4) comes before tri3 (9)
  ASSERT_TRUE(index.addValues(counts));
  EXPECT_EQ(pointCounts(index), (std::vector<int>{4, 4, 4, 4, 4, 3, 3}));
  // The size is given in cells, not points: the first four quads stay, and 10 points go.
  index.restoreSize(4);
  EXPECT_EQ(index.numPoints(), 16);
  index.clear();
  EXPECT_EQ(index.numPoints(), 0);
}

TEST(OvFixedMeshSetGaussIndex, ListedCellsInListOrder)
{
  OvTestMesh mesh(2);
  strip(mesh, {T, Q, T, Q});
  // Starts are counted along the list, not by cell id. For {2, 1, 0} the counts are 3, 4, 3, so
  // the starts are 0, 3, 7. In {1, 3, 0} a single triangle at the end is enough to lose the fixed
  // count.
  struct Case {
    std::vector<int> cells;
    int fixed;
    std::vector<int> starts;
  } cases[] = {{{3, 1}, 4, {0, 4}}, {{2, 1, 0}, 0, {0, 3, 7}}, {{1, 3, 0}, 0, {0, 4, 8}}};
  for (const Case& c : cases) {
    OvFixedMeshSetGaussIndex index(&mesh, c.cells.data(), int(c.cells.size()), 0);
    ASSERT_TRUE(index.init());
    EXPECT_EQ(index.fixedPoints(), c.fixed);
    for (size_t k = 0; k < c.starts.size(); ++k) EXPECT_EQ(index.pointIndex(int(k), 0), c.starts[k]);
  }
  // A null list stands for all cells of the mesh: 3 + 4 + 3 + 4 = 14 points.
  OvFixedMeshSetGaussIndex all(&mesh, nullptr, 0, 0);
  ASSERT_TRUE(all.init());
  EXPECT_EQ(all.numCells(), 4);
  EXPECT_EQ(all.numPoints(), 14);
  OvGaussIndexProxy<OvFixedMeshSetGaussIndex> proxy(&all, false);
  // Cell 3 starts at 10, so its point 1 is 11, the same answer as from the index behind the proxy.
  EXPECT_EQ(proxy.pointIndex(3, 1), 11);
}

TEST(OvFilteredCellSetGaussIndex, OnlyTheSetsCellsHavePoints)
{
  OvTestMesh mesh(2);
  strip(mesh, std::vector<OvCellType>(6, Q));
  // Groups listed 5 then 2: a disjoint set that is not ordered.
  const int g0 = mesh.addGroup("late", {5});
  const int g1 = mesh.addGroup("early", {2});
  const OvCellGroupSet* set = mesh.cellGroupSet({g0, g1}, true);
  ASSERT_FALSE(set->ordered());

  OvFilteredCellSetGaussIndex index(set, false, 0);
  ASSERT_TRUE(index.init());
  EXPECT_EQ(index.numCells(), 2);
  // Queries take mesh cell ids, and a cell outside the set gives -1.
  EXPECT_EQ(index.pointIndex(3, 0), -1);
  // Points are laid out by ascending cell id although the set lists 5 first: cell 2 has points 0
  // to 3, and cell 5 starts at 4.
  EXPECT_EQ(index.pointIndex(2, 1), 1);
  EXPECT_EQ(index.pointIndex(5, 0), 4);
  int ip = -1;
  EXPECT_EQ(index.cellIp(4, &ip), 5);
  EXPECT_EQ(ip, 0);

  mesh.cell(5)->setActive(false);
  // Built after cell 5 was switched off, with true to count only active cells. The cell is still
  // in the set but gets no points.
  OvFilteredCellSetGaussIndex active(set, true, 0);
  ASSERT_TRUE(active.init());
  EXPECT_EQ(active.numCells(), 1);
  EXPECT_EQ(active.numPoints(5), 0);
  active.clear();
  EXPECT_EQ(active.numPoints(), 0);
}

TEST(OvElementMeshGauss, AttributesByIdAfterRemoval)
{
  OvTestMesh mesh(2);
  strip(mesh, {Q, Q, Q, Q});
  // Added out of order on purpose, as the ids are expected back sorted.
  for (const char* id : {"c", "a", "b"}) ASSERT_TRUE(mesh.addGaussAttributeSet(gaussInfo(id)));
  EXPECT_EQ(mesh.gaussAttributeIds(), (QStringList{"a", "b", "c"}));
  for (const char* id : {"a", "b", "c"}) {
    std::unique_ptr<OvGaussAccessor> acc(mesh.gaussAttributeAccessor(id, Unit(), mesh.logger()));
    // The character code times 100 plus the position makes a value tell both its set and its
    // entry; with 16 entries the ranges do not meet.
    for (int i = 0; i < acc->size(); ++i) acc->accessor()->setScalarValue(i, id[0] * 100.0 + i);
  }
  // Removing the middle one checks that "c" still leads to its own values afterwards.
  mesh.removeGaussAttributeSet("b");
  EXPECT_EQ(mesh.gaussAttributeIds(), (QStringList{"a", "c"}));
  std::unique_ptr<OvGaussAccessor> c(mesh.gaussAttributeAccessor("c", Unit(), mesh.logger()));
  ASSERT_TRUE(c);
  // 4 points per cell: cell 3, ip 2 is entry 14
  EXPECT_EQ(c->queryIndex(mesh.cell(3), 2), 14);
  EXPECT_EQ(c->scalarValueAt(mesh.cell(3), 2, nullptr), 'c' * 100.0 + 14);
  EXPECT_EQ(c->numPoints(mesh.cell(0)), 4);
  // A removed id gives null, and the state queries below give -1 instead of failing.
  EXPECT_EQ(mesh.gaussAttributeAccessor("b", Unit(), mesh.logger()), nullptr);
  EXPECT_EQ(mesh.numGaussAttributeStates("b"), -1);
  EXPECT_EQ(mesh.gaussAttributeStateTime("b", 0), -1.0);

  OvGaussAccessor moved(std::move(*c));
  EXPECT_EQ(moved.scalarValueAt(mesh.cell(0), 1, nullptr), 'c' * 100.0 + 1);
  // Moving hands the inner accessor over and leaves null behind, so the source can be destroyed
  // without touching it.
  EXPECT_EQ(c->accessor(), nullptr);
}

TEST(OvElementMeshGauss, ReadsRecordCellAndPointForFunctions)
{
  OvTestMesh mesh(2);
  strip(mesh, {Q, Q, Q});
  OvValueInfo* info = gaussInfo("f");
  // Set before the mesh takes the definition, because the accessor must come with an evaluation
  // context.
  info->setCanStoreFunctions(true);
  ASSERT_TRUE(mesh.addGaussAttributeSet(info));
  std::unique_ptr<OvGaussAccessor> acc(mesh.gaussAttributeAccessor("f", Unit(), mesh.logger()));
  OvValueSetEvalContext* ctx = acc->accessor()->evalContext();
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(acc->setScalarValue(mesh.cell(2), 1, 4.0));
  EXPECT_EQ(acc->scalarValueAt(mesh.cell(2), 1, nullptr), 4.0);
  // A read leaves its cell and point in the context, where a stored function can find them.
  EXPECT_EQ(ctx->dataIndex(), 2);
  EXPECT_EQ(ctx->ipIndex(), 1);
  acc->setScalarValue(mesh.cell(0), 3, 1.0);  // writes leave the record alone
  EXPECT_EQ(ctx->dataIndex(), 2);
  EXPECT_EQ(ctx->ipIndex(), 1);
}

TEST(OvElementMeshGauss, RefusedAttributes)
{
  OvTestMesh mesh(2);
  strip(mesh, {Q});
  ASSERT_TRUE(mesh.addCellAttributeSet(
      new OvValueInfo("cellA", "cell value", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1)));
  ASSERT_TRUE(mesh.addGaussAttributeSet(gaussInfo("g")));
  // Refused definitions stay with the caller: deleting them must be safe.
  for (const char* id : {"cellA", "g"}) {
    std::unique_ptr<OvValueInfo> again(gaussInfo(id));
    EXPECT_FALSE(mesh.addGaussAttributeSet(again.get()));
  }
  // The mesh has no rule set 3, so there is no point layout on which to size the values.
  std::unique_ptr<OvValueInfo> noRules(gaussInfo("h", 3));
  EXPECT_FALSE(mesh.addGaussAttributeSet(noRules.get()));
  EXPECT_EQ(mesh.gaussAttributeIds(), QStringList{"g"});

  // An empty mesh still builds its index and takes attributes.
  OvTestMesh empty(2);
  EXPECT_TRUE(empty.addGaussAttributeSet(gaussInfo("g")));
  EXPECT_EQ(empty.gaussIndex(0)->numPoints(), 0);
}

TEST(OvElementMeshGauss, DumpControlMapCountsGaussAttributes)
{
  OvTestMesh mesh(2);
  strip(mesh, {Q});
  ASSERT_TRUE(mesh.addGaussAttributeSet(gaussInfo("g")));
  QMap<QString, QVariant> map;
  ASSERT_TRUE(mesh.fillDumpControlMapData(&map, mesh.logger()));
  // The map records the number of value sets. Loading is accepted while the mesh has the same
  // number and refused once "h" makes it two.
  EXPECT_EQ(map.value("ElementMesh_numVS").toInt(), 1);
  EXPECT_TRUE(mesh.dumpControlMapDataLoaded(&map, mesh.logger()));
  ASSERT_TRUE(mesh.addGaussAttributeSet(gaussInfo("h")));
  EXPECT_FALSE(mesh.dumpControlMapDataLoaded(&map, mesh.logger()));
}

TEST(OvElementMeshGauss, ConcurrentIndexRequestsBuildOne)
{
  OvTestMesh mesh(2);
  strip(mesh, std::vector<OvCellType>(50, T));
  const OvMeshGaussIndex* seen[4] = {};
  std::vector<std::thread> threads;
  // The lambda's s refers to the array element, so the threads write to separate slots and need no
  // lock of their own.
  for (auto& s : seen) threads.emplace_back([&mesh, &s] { s = mesh.gaussIndex(0); });
  // Joining comes first: the slots may be read only after the threads have finished.
  for (auto& t : threads) t.join();
  for (const auto* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(seen[0]->numPoints(), 150);
}

TEST(OvGaussCoordinates, QuadPointsInClosedForm)
{
  OvTestMesh mesh(2);
  mesh.addNode(0, 0);
  mesh.addNode(2, 0);
  mesh.addNode(2, 1);
  mesh.addNode(0, 1);
  mesh.addCell(Q, {0, 1, 2, 3});
  std::unique_ptr<OvValueAccessor> coord(mesh.coordAccessor());
  const OvElement* e = mesh.testCell(0);

  OvSingleGaussCoordinates gc(&mesh, 0, e, coord.get());
  EXPECT_EQ(gc.coordMatrix().n_rows, 2u);
  EXPECT_EQ(gc.coordMatrix().n_cols, 4u);
  ASSERT_EQ(gc.numPoints(), 4);
  const double g = 1.0 / std::sqrt(3.0);
  std::vector<std::pair<double, double>> got, expected;
  // Built in ascending order of x, then y: 1 -+ 0.577 and 0.5 -+ 0.289. Only the computed points
  // need sorting, so the rule's own point order does not matter.
  for (double sx : {-1.0, 1.0})
    for (double sy : {-1.0, 1.0}) expected.emplace_back(1 + sx * g, 0.5 + sy * 0.5 * g);
  for (int i = 0; i < 4; ++i) {
    arma::vec p;
    gc.coord(i, p);
    ASSERT_EQ(p.n_elem, 2u);
    got.emplace_back(p(0), p(1));
  }
  std::sort(got.begin(), got.end());
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i].first, expected[i].first, 1e-12);
    EXPECT_NEAR(got[i].second, expected[i].second, 1e-12);
  }

  // The caller owns this rule. Its single point must fall on the middle of the 2 x 1 rectangle.
  std::unique_ptr<OvIntegrationRule> one(OvIntegrationRule::instance(Q, 0, 0, GaussRule, 1, 1, -1));
  ASSERT_TRUE(one);
  ASSERT_EQ(one->numPoints(), 1);
  OvSingleGaussCoordinates centre(one.get(), e, coord.get());
  arma::vec p;
  centre.coord(0, p);
  EXPECT_NEAR(p(0), 1.0, 1e-12);
  EXPECT_NEAR(p(1), 0.5, 1e-12);
}

TEST(OvGaussCoordinates, WalkerFollowsTypeChanges)
{
  OvTestMesh mesh(2);
  strip(mesh, {Q, Q, T, Q});
  std::unique_ptr<OvValueAccessor> coord(mesh.coordAccessor());
  OvMultiGaussCoordinates walker(&mesh, 0, coord.get());
  std::vector<const OvIntegrationRule*> rules;
  std::vector<int> points;
  for (int c = 0; c < mesh.numCells(); ++c) {
    walker.setElement(mesh.testCell(c));
    rules.push_back(walker.integrationRule());
    points.push_back(walker.numPoints());
  }
  EXPECT_EQ(points, (std::vector<int>{4, 4, 3, 4}));
  // The quads share one rule object, also after the triangle in between, and the triangle's rule
  // is the one held by the mesh.
  EXPECT_EQ(rules[0], rules[1]);
  EXPECT_EQ(rules[0], rules[3]);
  EXPECT_EQ(rules[2], mesh.elementIntegrationRule(T, 0));
  // The last element set is the quad [3,4] x [0,1]: its points average to the centre.
  arma::vec sum(2, arma::fill::zeros), p;
  // Four symmetric points average to the centre; points left over from an earlier cell would shift
  // the sum.
  for (int i = 0; i < walker.numPoints(); ++i) {
    walker.coord(i, p);
    sum += p;
  }
  EXPECT_NEAR(sum(0) / 4, 3.5, 1e-12);
  EXPECT_NEAR(sum(1) / 4, 0.5, 1e-12);
}

// A mesh made without simulation data has no clock: saving a value state must
// fail with a message naming the mesh, never read the missing data.
TEST(OvMeshStateSave, WithoutSimulationDataFailsWithMessage)
{
  OvTestMesh mesh(2);
  strip(mesh, {Q});
  OvValueInfo* node = new OvValueInfo("n", "n value", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
  // The history is set before the mesh takes the definition, so the later failures are not due to
  // missing room for a saved state.
  node->setHistory(1);
  ASSERT_TRUE(mesh.addNodeValueSet(node, -1, -1));
  OvValueInfo* gauss = gaussInfo("g");
  gauss->setHistory(1);
  ASSERT_TRUE(mesh.addGaussAttributeSet(gauss));

  QStringList lines;
  // The handler must be a plain function pointer, so the lambda cannot capture the list and
  // reaches it through this static. The assignment is separate because a static is initialised
  // only once.
  static QStringList* sink = nullptr;
  sink = &lines;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { *sink << text; });
  EXPECT_FALSE(mesh.saveNodeValueState("n", OvValueSet::Copy, mesh.logger()));
  EXPECT_FALSE(mesh.saveGaussAttributeState("g", OvValueSet::Copy, mesh.logger()));
  EXPECT_FALSE(mesh.saveState(OvValueSet::Copy, mesh.logger()));
  OvStateVar* sv = nullptr;
  EXPECT_EQ(mesh.stateVarAccessorFromDof(0, Unit(), &sv), nullptr);
  // Restored before the ASSERT, which may leave the test early; a handler left installed would
  // write to a list that no longer exists.
  qInstallMessageHandler(previous);
  // Three lines for four refused calls: not every one of them logs.
  ASSERT_EQ(lines.size(), 3);
  for (const QString& line : lines)
    EXPECT_TRUE(line.contains("Mesh 'testMesh' has no simulation data")) << line.toStdString();
}
