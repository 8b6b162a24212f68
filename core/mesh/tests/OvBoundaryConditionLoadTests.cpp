// Loading boundary conditions from model-file tables: application points,
// their errors, and merging of equal entries.

#include "OvTestMesh.h"

#include "log/tests/OvLogTestFixture.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvUserFunction.h"

#include "dump/OvStateDump.h"

#include <QTemporaryDir>
#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <memory>

namespace {

// 2 x 1 unit quads (nodes 1-6 in the model file), two ghost nodes, an edge
// boundary "bottom", a face boundary "faces", node sets "top" and "bottom".
class BcLoadTest : public OvLogTest
{
protected:
  // Nodes are numbered row by row from zero: 0 to 2 along the bottom, 3 to 5 along the top. The
  // expected indices in the tests below depend on this order.
  void SetUp() override
  {
    OvLogTest::SetUp();
    auto* mesh = new OvTestMesh(2, false, true);
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) mesh->addNode(i, j);
    mesh->addCell(OV_QUAD4, {0, 1, 4, 3});
    mesh->addCell(OV_QUAD4, {1, 2, 5, 4});
    mesh->addGhost();
    mesh->addGhost();
    // The name "bottom" is used for both a boundary and a node set, which lets the tests check
    // which of the two a node entry picks.
    mesh->addBoundary("bottom", EDGE_BORDERS, {{0, 0}, {1, 0}});
    mesh->addBoundary("faces", FACE_BORDERS, {{0, 0}});
    mesh->addNodeSet("top", {3, 4, 5});
    mesh->addNodeSet("bottom", {0, 1, 2});
    // The mesh goes to the model data, which the loader searches by the name in the table. The
    // fixture keeps a plain pointer for comparisons and does not delete it.
    ASSERT_TRUE(sim.modelData()->addMesh(mesh));
    this->mesh = mesh;
  }

  // values: the entries of the values table; extra: further keys.
  std::unique_ptr<OvBoundaryCondition> load(const QString& kind, const QString& values, const QString& extra = "",
                                            const QString& property = "id = 'p', description = 'P'")
  {
    // The kind forms the key, so "node" gives nodeValues. An empty extra leaves a trailing comma,
    // which Lua accepts in a table.
    const QString script = QString("t = { id = 'bc', description = 'test', type = 'fix', mesh = 'testMesh', "
                                   "properties = { { %4 } }, %1Values = { %2 }, %3 }")
                               .arg(kind, values, extra, property);
    QString error;
    // EXPECT rather than ASSERT, since the fatal macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(lua.runScriptStr(script, QString(), error)) << qPrintable(error);
    LuaTable t = lua.getGlobal("t").value<LuaTable>();
    // The caller owns the result. It is null when the table is rejected, which the error cases
    // rely on.
    return std::unique_ptr<OvBoundaryCondition>(OvBoundaryCondition::loadFromTable(t, &sim, logger));
  }

  // Materials A and B, one property "mu"; pairs: the propertyValues entries.
  std::unique_ptr<OvContactBoundaryCondition> loadContact(const QString& values, const QString& pairs,
                                                          const QString& extra = "")
  {
    // Node entries here carry a material instead of a property value; the values of "mu" sit in
    // propertyValues, one entry per material pair.
    const QString script = QString("t = { id = 'c', description = 'contact', type = 'touch', mesh = 'testMesh', "
                                   "materialList = { 'A', 'B' }, properties = { { id = 'mu', description = 'Mu' } }, "
                                   "nodeValues = { %1 }, propertyValues = { %2 }, %3 }")
                               .arg(values, pairs, extra);
    QString error;
    EXPECT_TRUE(lua.runScriptStr(script, QString(), error)) << qPrintable(error);
    LuaTable t = lua.getGlobal("t").value<LuaTable>();
    return std::unique_ptr<OvContactBoundaryCondition>(OvContactBoundaryCondition::loadFromTable(t, &sim, logger));
  }

  // Reads the first point of each line, which is enough because the points of a line share its
  // value.
  std::vector<double> lineValues(OvBoundaryCondition& bc)
  {
    std::unique_ptr<OvBoundaryConditionAccessor> acc(bc.propertyAccessor("p", Unit(), logger));
    std::vector<double> v;
    for (int line = 0; line < bc.numValues(); ++line) v.push_back(acc->scalarValue(line, 0));
    return v;
  }

  // Lists the nodes of one line in stored order, so comparisons also check the order. Ghost nodes
  // keep their flag.
  std::vector<int> nodesOf(OvBoundaryCondition& bc, int line)
  {
    std::vector<int> nodes;
    for (int i = 0; i < bc.numNodes(line); ++i) nodes.push_back(bc.node(line, i));
    return nodes;
  }

  // Both maps come before sim because members are initialized in declaration order and sim's
  // constructor takes them.
  QVariantMap constants, options;
  OvSimulationData sim{nullptr, nullptr, constants, options};
  AutoLuaEnv lua;
  OvLogCategory logger{"orva.test.bc"};
  OvTestMesh* mesh = nullptr;
};

}  // namespace

// Model-file nodes count from 1 and ghosts from -1 downwards, while the loaded object counts from
// 0: entry 2 becomes node 1, and -1 becomes ghost 0 with the ghost flag set.
TEST_F(BcLoadTest, NodePoints)
{
  auto bc = load("node", "{ 2, 1.5 }, { -1 }, { 'top', 3 }, { 'bottom' }");
  ASSERT_TRUE(bc);
  ASSERT_EQ(bc->numValues(), 4);
  EXPECT_EQ(bc->node(0, 0), 1);
  EXPECT_EQ(bc->node(1, 0), OvMesh::setGhostFlag(0));
  EXPECT_EQ(bc->nodeSet(2), mesh->nodeSets().value("top"));
  // a node set wins over the boundary of the same name
  EXPECT_EQ(bc->nodeSet(3), mesh->nodeSets().value("bottom"));
  // Entries without a value, here the second and fourth, read as 0.
  EXPECT_EQ(lineValues(*bc), (std::vector<double>{1.5, 0, 3, 0}));
  EXPECT_TRUE(load("node", "{ 'faces' }"));  // a boundary's nodes when no node set has the name

  // The limits follow from the mesh: with six nodes, 7 is the first invalid number, and with two
  // ghosts, -3 is. Entry numbers in the messages count from 1, and so do columns, where column 1
  // is the application point.
  const struct {
    const char* values;
    const char* message;
  } bad[] = {
      {"{ 0 }", "references an invalid mesh node at entry 1."},
      {"{ 1 }, { 7 }", "references an invalid mesh node at entry 2."},
      {"{ -3 }", "references an invalid mesh ghost node at entry 1."},
      {"{ 'none' }", "references an unknown mesh node set / boundary at entry 1."},
      {"{ 1 }, 5", "Invalid boundary condition 'bc' value at entry 2. Expecting a table."},
      {"{ 1 }, { nil, 2 }", "Invalid boundary condition 'bc' value at entry 2. Missing application point."},
      {"{ 1, 'x' }", "Invalid boundary condition 'bc' property data at entry 1, column 2."},
  };
  for (const auto& c : bad) {
    // Emptied for each case so that a message from an earlier one cannot satisfy the check.
    lines.clear();
    EXPECT_FALSE(load("node", c.values)) << c.values;
    EXPECT_TRUE(logged(c.message)) << c.values << ": " << qPrintable(lines.join('\n'));
  }
}

TEST_F(BcLoadTest, BorderAndCellPoints)
{
  // A border is given either by a boundary name or by a cell and border pair, both counted from 1:
  // { 2, 3 } is border 2 of cell 1 internally.
  auto edges = load("edge", "{ 'bottom', 1 }, { { 2, 3 }, 2 }");
  ASSERT_TRUE(edges);
  EXPECT_EQ(edges->boundary(0), mesh->cellBoundaryGroups().value("bottom"));
  EXPECT_EQ(edges->boundaryCell(1, 0), mesh->cell(1));
  EXPECT_EQ(edges->boundaryCellBorder(1, 0), 2);
  auto cells = load("cell", "{ 2, 4 }");
  ASSERT_TRUE(cells);
  EXPECT_EQ(cells->cell(0), mesh->cell(1));

  // A name must refer to a boundary of the requested kind, so "faces" fails for edges and "bottom"
  // for faces. The mesh has two cells and a quad has four borders, which makes cell 3 and border 5
  // the first values out of range.
  const struct {
    const char* kind;
    const char* values;
    const char* message;
  } bad[] = {
      {"edge", "{ 'faces' }", "references a mesh boundary with incompatible type at entry 1."},
      {"face", "{ 'bottom' }", "references a mesh boundary with incompatible type at entry 1."},
      {"edge", "{ 'none' }", "references an unknown mesh boundary at entry 1."},
      {"edge", "{ { 2, 'x' } }", "does not specify a valid cell/border index at entry 1."},
      {"edge", "{ { 3, 1 } }", "specifies an invalid cell index at entry 1."},
      {"edge", "{ { 1, 5 } }", "specifies an invalid border index at entry 1."},
      {"edge", "{ 4 }", "does not specify a valid border at entry 1."},
      {"cell", "{ 3 }", "references an invalid mesh cell at entry 1."},
  };
  for (const auto& c : bad) {
    lines.clear();
    EXPECT_FALSE(load(c.kind, c.values)) << c.values;
    EXPECT_TRUE(logged(c.message)) << c.values << ": " << qPrintable(lines.join('\n'));
  }
}

// Merging joins entries with equal property values into one line, as long as the number of
// distinct combinations stays within the limit.
TEST_F(BcLoadTest, MergingEqualEntries)
{
  // one combination: one line listing every node in entry order
  auto one = load("node", "{ 3, 2 }, { 1, 2 }, { -2, 2 }", "merge = 1");
  ASSERT_TRUE(one);
  ASSERT_EQ(one->numValues(), 1);
  // The order is that of the entries, not sorted: 3, 1 and -2 become node 2, node 0 and ghost 1.
  EXPECT_EQ(nodesOf(*one, 0), (std::vector<int>{2, 0, OvMesh::setGhostFlag(1)}));
  EXPECT_EQ(lineValues(*one), std::vector<double>{2});

  // two combinations within a limit of 2: lines in order of first appearance
  auto two = load("node", "{ 1, 5 }, { 2, 7 }, { 3, 5 }, { 'top', 5 }", "merge = 2");
  ASSERT_TRUE(two);
  // Values 5 and 7 are the two combinations. Nodes 0 and 2 share the line for 5, node 1 has the
  // line for 7, and "top" adds a third line although its value is 5 as well.
  ASSERT_EQ(two->numValues(), 3);
  EXPECT_EQ(nodesOf(*two, 0), (std::vector<int>{0, 2}));
  EXPECT_EQ(nodesOf(*two, 1), std::vector<int>{1});
  EXPECT_EQ(two->nodeSet(2), mesh->nodeSets().value("top"));  // named sets keep lines of their own
  EXPECT_EQ(lineValues(*two), (std::vector<double>{5, 7, 5}));

  // more combinations than the limit, or merging off: one line per entry
  for (const char* extra : {"merge = 2", "merge = 0", "merge = -1"}) {
    // Values 5, 7 and 8 are three combinations, one over the limit of 2. Merging is then dropped
    // altogether: even the first and last entries, both 5, stay apart.
    auto none = load("node", "{ 1, 5 }, { 2, 7 }, { 3, 8 }, { 4, 5 }", extra);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->numValues(), 4) << extra;
  }

  // a missing value is the default, equal to an explicit 0
  auto defaults = load("edge", "{ { 1, 1 } }, { { 2, 1 }, 0 }", "merge = 5");
  ASSERT_TRUE(defaults);
  // The first entry has no value and the second an explicit 0; both count as the same combination,
  // so one line holds both borders.
  ASSERT_EQ(defaults->numValues(), 1);
  EXPECT_EQ(defaults->numBoundaryCells(0), 2);
  EXPECT_EQ(defaults->boundaryCell(0, 1), mesh->cell(1));

  // cell b.c. never merge
  auto cells = load("cell", "{ 1, 2 }, { 2, 2 }", "merge = 4");
  ASSERT_TRUE(cells);
  EXPECT_EQ(cells->numValues(), 2);
}

TEST_F(BcLoadTest, EntriesNamingOneFunctionMerge)
{
  // Registered before loading, because the entries refer to the function by its name. The property
  // must also allow functions, hence the extra key in its definition below.
  ASSERT_TRUE(sim.modelData()->addUserFunction(new OvUserFunction("f", OV_NODE_FUNCTION)));
  auto bc = load("node", "{ 1, 'f' }, { 2, 3 }, { 3, 'f' }", "merge = 2",
                 "id = 'p', description = 'P', functions = true");
  ASSERT_TRUE(bc) << qPrintable(lines.join('\n'));
  // A function name takes part in the comparison like a number: "f" and 3 are two combinations,
  // just within the limit.
  ASSERT_EQ(bc->numValues(), 2);
  EXPECT_EQ(nodesOf(*bc, 0), (std::vector<int>{0, 2}));
  std::unique_ptr<OvBoundaryConditionAccessor> p(bc->propertyAccessor("p", Unit(), logger));
  EXPECT_TRUE(p->isFunction(0));
  EXPECT_EQ(p->functionId(0), "f");
  EXPECT_FALSE(p->isFunction(1));
}

// The option supplies the limit when the table has no merge key. A merge key in the table takes
// precedence, so an explicit 0 turns merging off even though the option says 3.
TEST_F(BcLoadTest, MergeLimitFromTheSimulationOptions)
{
  sim.setSimulationGlobalInfo("sim", "", {}, {{"defBCMerge", 3}});
  auto bc = load("node", "{ 1, 5 }, { 2, 5 }");
  ASSERT_TRUE(bc);
  EXPECT_EQ(bc->numValues(), 1);
  auto off = load("node", "{ 1, 5 }, { 2, 5 }", "merge = 0");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->numValues(), 2);
}

// A contact index is looked up by two line numbers: their materials form a pair, and the result is
// the position of that pair in propertyValues, or -1 when there is none.
TEST_F(BcLoadTest, ContactMaterialPairs)
{
  auto bc = loadContact("{ 1, 'A' }, { 2, 'B' }, { 3, 2 }, { 4 }",
                        "{ id = 'B:A', mu = 0.3 }, { id = 'A:A', mu = 0.5 }");
  ASSERT_TRUE(bc);
  EXPECT_EQ(bc->numValues(), 4);
  EXPECT_EQ(bc->numPropertyValues(), 2);
  const struct {
    int a, b, index;
  } pairs[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, -1}, {0, 3, -1}, {3, 3, -1}};
  for (const auto& p : pairs) EXPECT_EQ(bc->contactIndex(p.a, p.b), p.index) << p.a << ", " << p.b;
  std::unique_ptr<OvContactBoundaryConditionAccessor> mu(bc->propertyAccessor("mu", Unit(), logger));
  ASSERT_TRUE(mu);
  EXPECT_DOUBLE_EQ(mu->scalarValue(bc->contactIndex(0, 1), 0, 0), 0.3);
  EXPECT_DOUBLE_EQ(mu->scalarValue(bc->contactIndex(0, 0), 1, 0), 0.5);
  std::unique_ptr<OvValueAccessor> material(bc->materialAccessor(logger));
  // The entry { 4 } names no material, and its line reads as -999.
  EXPECT_EQ(material->scalarValue(3), -999);

  // An id without a colon is refused and the old id stays in place.
  EXPECT_FALSE(bc->setPropertyMaterialId(1, "A-B"));
  EXPECT_EQ(bc->propertyLineIds().value(1), "A:A");
  ASSERT_TRUE(bc->setPropertyMaterialId(1, "B:B"));
  EXPECT_EQ(bc->contactIndex(1, 2), -1);  // not until the mapping is rebuilt
  ASSERT_TRUE(bc->rebuildMaterialMapping(logger));
  EXPECT_EQ(bc->contactIndex(1, 2), 1);

  // A pair counts as a duplicate in either order. Ids need two listed material names around a
  // colon; numbers are refused here, although a node entry may use them. Errors in property data
  // name the pair instead of the entry number.
  const struct {
    const char* pairs;
    const char* message;
  } bad[] = {
      {"{ id = 'A:B' }, { id = 'B:A' }", "Invalid duplicate material definition for contact boundary condition 'c' "
                                         "at entry 2."},
      {"{ id = '1:2' }", "Missing or invalid property value id for contact boundary condition 'c' at entry 1."},
      {"{ id = 'AB' }", "Missing or invalid property value id for contact boundary condition 'c' at entry 1."},
      {"{ id = 'A:C' }", "Missing or invalid property value id for contact boundary condition 'c' at entry 1."},
      {"7", "Invalid contact boundary condition 'c' property value at entry 1. Expecting a table."},
      {"{ id = 'A:B', mu = 'x' }", "Invalid contact boundary condition 'c' property data at entry A:B, property mu."},
  };
  for (const auto& c : bad) {
    lines.clear();
    EXPECT_FALSE(loadContact("{ 1, 'A' }", c.pairs)) << c.pairs;
    EXPECT_TRUE(logged(c.message)) << c.pairs << ": " << qPrintable(lines.join('\n'));
  }
  lines.clear();
  // The dump file does not exist, so the load fails even though the rest of the table is valid.
  EXPECT_FALSE(loadContact("{ 1, 'A' }", "{ id = 'A:B' }", "dumpFile = 'state.dmp'"));
  EXPECT_TRUE(logged("Error preparing contact boundary condition 'c' state dump."));
}

// Equal materials would allow one line for both nodes, but only a contact with global = true is
// merged. Without it the limit is ignored and one warning is logged.
TEST_F(BcLoadTest, LocalContactNeverMerges)
{
  const QString warning = "disabled for contact B.C. 'c' (use merge = 0 to disable this warning).";
  auto local = loadContact("{ 1, 'A' }, { 2, 'A' }", "{ id = 'A:A' }", "merge = 3");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->numValues(), 2);
  // Counts the matching lines, since the warning must appear once per load and not once per entry.
  EXPECT_EQ(lines.filter(warning).size(), 1);
  lines.clear();
  auto global = loadContact("{ 1, 'A' }, { 2, 'A' }", "{ id = 'A:A' }", "merge = 3, global = true");
  ASSERT_TRUE(global);
  EXPECT_TRUE(global->isGlobal());
  EXPECT_EQ(global->numValues(), 1);
  EXPECT_FALSE(logged(warning));
}

TEST_F(BcLoadTest, LinesAndValuesFromADumpFile)
{
  // Nodes 1 and 3 share the value 4 and merge, so the dump holds a mix of a single node, a node
  // set and a node list.
  auto saved = load("node", "{ 2, 1.5 }, { 'top', 3 }, { 1, 4 }, { 3, 4 }", "merge = 3");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->numValues(), 3);
  // Removes the directory when it goes out of scope, so it has to outlive the restoring load
  // below.
  QTemporaryDir dir;
  const QString file = dir.filePath("bc.dmp");
  {
    // The inner block destroys the dump object before the file is read back. The condition is
    // added before init(), and save() comes last.
    OvStateDump dump(&sim);
    dump.setMode(OvDumpFile);
    dump.setSaveAndRestoreSupport(true);
    dump.setDumpFile(file);
    ASSERT_GE(dump.addGroupItem(saved.get(), -1), 0);
    ASSERT_TRUE(dump.init()) << qPrintable(lines.join('\n'));
    ASSERT_TRUE(dump.save()) << qPrintable(lines.join('\n'));
  }
  lines.clear();
  // The values table is empty and no merge limit is given, so the lines and values compared below
  // can only come from the file.
  auto restored = load("node", "", QString("dumpFile = '%1'").arg(file));
  ASSERT_TRUE(restored) << qPrintable(lines.join('\n'));
  EXPECT_TRUE(logged(QString("The boundary condition 'bc' data was successfully loaded from dump file [%1].").arg(file)));
  ASSERT_EQ(restored->numValues(), 3);
  EXPECT_EQ(restored->node(0, 0), 1);
  // The set is restored as a reference to the mesh's own node set, not as a plain list of its
  // nodes.
  EXPECT_EQ(restored->nodeSet(1), mesh->nodeSets().value("top"));
  EXPECT_EQ(nodesOf(*restored, 2), (std::vector<int>{0, 2}));
  EXPECT_EQ(lineValues(*restored), (std::vector<double>{1.5, 3, 4}));

  lines.clear();
  EXPECT_FALSE(load("node", "", QString("dumpFile = '%1'").arg(dir.filePath("missing.dmp"))));
  EXPECT_TRUE(logged("boundary condition 'bc' state dump. Data could not be loaded from dump file"));
}
