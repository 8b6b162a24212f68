// Rules over an in-memory mesh: node, cell and Gauss sources from their
// definitions, evaluation sets, interpolated node values, the log tables and
// the monitored index and values.

#include "OvTestMesh.h"

#include "log/tests/OvLogTestFixture.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "results/OvResultNodeDataSrc.h"
#include "results/OvResultTrackedData.h"
#include "results/OvResultTrackedIndexData.h"
#include "results/OvResultsData.h"
#include "results/OvResultsEvalSet.h"
#include "results/OvResultsRule.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts a small mesh with known values into a simulation, so that expected results can be worked
// out by hand. Definitions are written as Lua text; nodes and cells count from one there and from
// zero in the C++ calls.
class ResultsRuleMeshTest : public OvLogTest
{
protected:
    // Two quads over a 3 x 2 grid of unit spacing, one ghost node; u is a
    // 3-vector in m with u(node n) = (n, 10 n, 100 n).
    ResultsRuleMeshTest() : sim(nullptr, nullptr, constants, options)
    {
        mesh = new OvTestMesh(2, false, true);
        // Node numbers are 3 * j + i: 0, 1, 2 along the bottom and 3, 4, 5 above them. The two
        // cells below go round their corners in order and share the edge between nodes 1 and 4.
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                mesh->addNode(i, j);
        mesh->addGhost();
        mesh->addCell(OV_QUAD4, {0, 1, 4, 3});
        mesh->addCell(OV_QUAD4, {1, 2, 5, 4});
        // Zero-based here, so a model that names this set gets its nodes 1 and 4.
        mesh->addNodeSet("left", {0, 3});
        auto* u = new OvValueInfo("u", "displacement", Unit("m"), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 3, 1);
        u->setAllocMode(OV_ALLOC_FULL);
        EXPECT_TRUE(mesh->addNodeValueSet(u, -1, -1));
        auto* g = new OvValueInfo("g", "ghost value", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        g->setAllocMode(OV_ALLOC_FULL);
        // g lives on the ghost node and u on the ordinary ones, which lets the tests meet lines
        // where a source has no value.
        g->setAffectedNodes(OV_AFFECTED_GHOST);
        EXPECT_TRUE(mesh->addNodeValueSet(g, -1, -1));
        std::unique_ptr<OvValueAccessor> a(mesh->nodeValueAccessor("u", Unit(), logger));
        for (int n = 0; n < mesh->numNodes(); ++n) {
            const double v[] = {double(n), 10.0 * n, 100.0 * n};
            a->setValue(n, v);
        }
        EXPECT_TRUE(sim.modelData()->addMesh(mesh));
    }

    QVariant table(const QString& text)
    {
        QString error;
        EXPECT_TRUE(lua.runScriptStr("t = " + text, QString(), error)) << error.toStdString();
        // The variant holds a string for a quoted name and a LuaTable for a table constructor;
        // source definitions may be either, whereas load below needs a table.
        return lua.getGlobal("t");
    }
    OvResultsRule* load(const QString& text)
    {
        LuaTable t = table(text).value<LuaTable>();
        return OvResultsRule::loadFromTable(t, true, &sim, logger, logger);
    }
    QStringList texts() const
    {
        QStringList out;
        for (QString line : lines)
            out << (line.endsWith('\n') ? line.chopped(1) : line);
        return out;
    }

    // The maps must precede sim, whose constructor takes them. The constructor body above may use
    // logger because bodies run after every member has been built.
    QVariantMap constants, options;
    OvSimulationData sim;
    OvTestMesh* mesh;
    OvLogCategory logger{"test.rules"};
    AutoLuaEnv lua;
};

}  // namespace

TEST_F(ResultsRuleMeshTest, NodeSourceDefinitions)
{
    // Components count from one in a definition and from zero in dimFilter, so u[2] gives 1. Zero
    // or empty brackets mean the whole vector, shown as -1, and the dim field says the same as
    // brackets.
    struct Case {
        const char* definition;
        int component;
        const char* alias;
        int nlin;
    } cases[] = {
        {"'u[2](mm) as uy'", 1, "uy", 1},
        {"'u[0]'", -1, "u", 3},
        {"'u[]'", -1, "u", 3},
        {"{'u', dim = 3}", 2, "u", 1},
    };
    for (const Case& c : cases) {
        QString id, error;
        // Starts out true so that a successful creation has to reset it.
        bool accessorError = true;
        std::unique_ptr<OvResultNodeDataSrc> src(OvResultsRule::createNodeDataSrc(
            0, mesh, table(c.definition), true, logger, &accessorError, id, error));
        ASSERT_TRUE(src) << c.definition << ": " << error.toStdString();
        EXPECT_FALSE(accessorError);
        EXPECT_EQ(src->dimFilter(), c.component) << c.definition;
        EXPECT_EQ(src->alias(), c.alias) << c.definition;
        EXPECT_EQ(src->nlin(), c.nlin) << c.definition;
        EXPECT_EQ(src->isScalar(), c.component >= 0) << c.definition;
    }
    QString id, error;
    bool accessorError = false;
    // u has three components, so 4 is out of range. The accessor itself could be made, hence a
    // definition error with the flag left false.
    EXPECT_EQ(OvResultsRule::createNodeDataSrc(0, mesh, table("'u[4]'"), true, logger, &accessorError, id, error),
              nullptr);
    EXPECT_EQ(error, "Invalid bound dimension for data src 'u'.");
    EXPECT_FALSE(accessorError);
    // Brackets and dim together are refused even though each is valid alone. The call also shows
    // that the flag pointer may be null.
    EXPECT_EQ(OvResultsRule::createNodeDataSrc(0, mesh, table("{'u[2]', dim = 3}"), true, logger, nullptr, id, error),
              nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(OvResultsRule::createNodeDataSrc(0, mesh, table("'nothing'"), true, logger, &accessorError, id, error),
              nullptr);
    // No value set has this name, so the failure comes from creating the accessor and the flag is
    // set.
    EXPECT_TRUE(accessorError);
    EXPECT_TRUE(error.startsWith("Error creating accessor for 'nothing'."));
}

TEST_F(ResultsRuleMeshTest, ComponentSiblingsShareTheAccessor)
{
    QString id, error;
    auto* first = OvResultsRule::createNodeDataSrc(0, mesh, table("'u'"), true, logger, nullptr, id, error);
    ASSERT_TRUE(first);
    // The split turns first itself into component 1 and adds a new source for each further
    // component. The vector does not own them, so the test deletes all three.
    QVector<OvResultNodeDataSrc*> split = first->dimensionSplit();
    ASSERT_EQ(split.size(), 3);
    EXPECT_EQ(split[0], first);
    EXPECT_EQ(split[2]->alias(), "u_3");
    EXPECT_EQ(split[2]->dimFilter(), 2);
    EXPECT_EQ(split[0]->alias(), "u_1");
    // Replacing the first source's accessor leaves the siblings reading.
    first->setAc(mesh->nodeValueAccessor("u", Unit(), logger));
    delete first;
    // The accessor still yields the whole vector, whatever component the sibling filters: node 2
    // has (2, 20, 200), so entry 1 is 20.
    EXPECT_EQ(split[1]->ac()->value(2)[1], 20.0);
    delete split[1];
    delete split[2];
}

TEST_F(ResultsRuleMeshTest, NodeEvalSets)
{
    struct Case {
        const char* table;
        QStringList lines;
    } cases[] = {
        {"{nodes = {3, 3, -1}}", {"Ghost node 1", "Node 3"}},
        {"{nodes = {'left', 2, 'mesh'}}", {"Node 1", "Node 2", "Node 3", "Node 4", "Node 5", "Node 6"}},
        {"{nodes = {'left'}, cells = {2}}", {"Node 1", "Node 4", "Cell 2 @ centroid"}},
    };
    // Repeated nodes collapse into one line and lines are sorted rather than kept in input order:
    // {3, 3, -1} gives ghost 1 and then node 3. Sets, single nodes and 'mesh' merge in the same
    // way, and cell lines follow the node lines.
    for (const Case& c : cases) {
        std::unique_ptr<OvResultsEvalSet> set(
            OvResultsEvalSet::loadFromTable(table(c.table), mesh, "nodeEvalSet", "r", true, -1, -1, logger));
        ASSERT_TRUE(set) << c.table;
        // The lines are read after prepare has succeeded, which is the order to keep when using a
        // set.
        ASSERT_TRUE(set->prepare(nullptr, false, OV_AFFECTED_GEOMETRY, "r", logger));
        QStringList lines;
        for (int line = 0; line < set->numLines(); ++line)
            lines << set->explain(line);
        EXPECT_EQ(lines, c.lines) << c.table;
    }
    // Positive numbers count nodes from one and negative ones count ghost nodes, so 0 names
    // nothing.
    EXPECT_EQ(OvResultsEvalSet::loadFromTable(table("{nodes = {0}}"), mesh, "nodeEvalSet", "r", true, -1, -1, logger),
              nullptr);
    EXPECT_TRUE(logged("Error while parsing nodeEvalSet.nodes table for r: Invalid node index"));
    // A point is a table of coordinates; a bare number in its place fails the load.
    EXPECT_EQ(OvResultsEvalSet::loadFromTable(table("{points = {1}}"), mesh, "nodeEvalSet", "r", true, -1, -1, logger),
              nullptr);
    EXPECT_TRUE(logged("Invalid entry. Expecting a sub-table at index 1."));
}

TEST_F(ResultsRuleMeshTest, CellSetsAtEveryIntegrationPointAndUserPoints)
{
    std::unique_ptr<OvResultsEvalSet> set(OvResultsEvalSet::loadFromTable(
        table("{cells = {evalAt = 'ALL', 2}}"), mesh, "cellEvalSet", "r", false, -1, -1, logger));
    ASSERT_TRUE(set);
    ASSERT_TRUE(set->prepare(nullptr, true, OV_AFFECTED_GEOMETRY, "r", logger));
    // One cell with four integration points gives four lines. The rule tests further down write
    // 'all' in lower case, and both spellings work.
    ASSERT_EQ(set->numLines(), 4);
    EXPECT_EQ(set->explain(0), "Cell 2 @ ip 1");
    EXPECT_EQ(set->explain(3), "Cell 2 @ ip 4");
    OvResultTrackedIndexData index(OvResultTrackedIndexData::CellIndex, 2);
    set->explainToIndex(index, 3);
    EXPECT_EQ(index.lineType(0), OvResultTrackedIndexData::CellIpLine);
    EXPECT_EQ(index.lineIndex(0), 1);
    EXPECT_EQ(index.lineIp(0), 3);

    std::unique_ptr<OvResultsEvalSet> points(OvResultsEvalSet::loadFromTable(
        table("{points = {{0.5, 0.5}}}"), mesh, "cellEvalSet", "r", false, -1, -1, logger));
    // Loading succeeds because it does not locate the point. That is left to prepare, which needs
    // a spatial index for it and fails on the null one.
    ASSERT_TRUE(points);
    EXPECT_FALSE(points->prepare(nullptr, false, OV_AFFECTED_GEOMETRY, "r", logger));
    EXPECT_TRUE(logged("Error building Point index for r: Invalid spatial index to locate the cells containing "
                       "given point coordinates."));
}

TEST_F(ResultsRuleMeshTest, NodeValuesAtCentroidsAreInterpolated)
{
    std::unique_ptr<OvResultsRule> rule(
        load("{id = 'r', mesh = 'testMesh', nodeData = {'u[1]'}, nodeEvalSet = {nodes = {2}, cells = {1}}}"));
    ASSERT_TRUE(rule);
    QString error;
    const double* v = rule->dataSrcValue(0, 0, error);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, 1.0);
    // Bilinear shape functions at the centre: the mean of the corners 0, 1, 4, 3.
    v = rule->dataSrcValue(0, 1, error);
    ASSERT_NE(v, nullptr) << error.toStdString();
    // The first component equals the node index, so the mean is (0 + 1 + 4 + 3) / 4 = 2.
    EXPECT_NEAR(*v, 2.0, 1e-12);
}

TEST_F(ResultsRuleMeshTest, FormatsOfTheModelAreCheckedAtLoad)
{
    std::unique_ptr<OvResultsRule> rule(
        load("{id = 'r', mesh = 'testMesh', nodeData = {{'u[3] as big', format = '12.5e'}, {'u[1] as bad', format = "
             "'s'}, 'u'}, nodeEvalSet = {nodes = {4}}}"));
    ASSERT_TRUE(rule);
    // A bad format costs a warning, not the rule: the column is still printed, as the plain 3
    // below.
    EXPECT_TRUE(logged("Invalid format 's' for data src 'bad'. The default format will be used."));
    lines.clear();
    rule->printData(logger, InfoLevel);
    const QStringList out = texts();
    ASSERT_GE(out.size(), 5);
    EXPECT_EQ(out[3], QString(25, ' ') + "big(m)  bad(m)  u(m)");
    // u has the value definition's format, 12.2f.
    EXPECT_EQ(out[4], QString("%1").arg("Node 4", -25) + " 3.00000e+02  3  [        3.00,        30.00,       300.00]");
}

TEST_F(ResultsRuleMeshTest, MonitoredEvaluationSendsTheIndexOnce)
{
    OvResultsData* data = sim.resultsData();
    OvResultsRule* rule = load("{id = 'm', mesh = 'testMesh', nodeData = {'u[2](mm)', 'g'}, nodeEvalSet = {nodes "
                               "= {2, -1}}}");
    ASSERT_TRUE(rule && data->addMonitorRule(rule));
    data->enableMonitoring();
    QList<OvResultTrackedIndexData> indices;
    QList<QPair<int, OvResultTrackedData>> values;
    int done = 0;
    // The lambdas refer to locals and run inside evalRules, so the lists are filled when it
    // returns. No evaluation may follow once the test body has ended.
    QObject::connect(data, &OvResultsData::monitoredIndexChanged,
                     [&](int, const OvResultTrackedIndexData& index) { indices << index; });
    QObject::connect(data, &OvResultsData::monitoredValueChanged,
                     [&](int trackId, const OvResultTrackedData& v, bool) { values << qMakePair(trackId, v); });
    QObject::connect(data, &OvResultsData::monitoredValueChangedDone, [&] { ++done; });
    data->evalRules("m");
    data->evalRules("m");
    // The second evaluation finds the index already sent and sends values alone: two sources times
    // two evaluations make the four entries checked below.
    ASSERT_EQ(indices.size(), 1);
    ASSERT_EQ(indices[0].numLines(), 2);
    EXPECT_EQ(indices[0].lineType(0), OvResultTrackedIndexData::GhostNodeLine);
    EXPECT_EQ(indices[0].lineType(1), OvResultTrackedIndexData::NodeLine);
    EXPECT_EQ(indices[0].coordDim(), 2);
    ASSERT_EQ(values.size(), 4);
    // Ghost line first: u has no ghost value (zero), g no node value.
    EXPECT_EQ(values[0].second.values, (QVector<double>{0.0, 10000.0}));
    EXPECT_EQ(values[1].second.values, (QVector<double>{0.0, 0.0}));
    EXPECT_EQ(values[1].first, values[0].first + 1);
    EXPECT_EQ(done, 2);
    // The signal carries 0 where a source has no value on a line, and the log marks that place as
    // NA.
    EXPECT_TRUE(logged("NA"));
}

TEST_F(ResultsRuleMeshTest, MeshKindsAndSourcesFailTheLoad)
{
    EXPECT_EQ(load("{id = 'a', mesh = 'testMesh', nodeData = {'u[7]'}}"), nullptr);
    EXPECT_TRUE(logged("Error while parsing nodeData table for monitor rule 'a': Invalid bound dimension for data "
                       "src 'u'."));
    // The centroid line needs values at the cell's corner nodes, which g does not have. This is
    // found at load, not at the first evaluation.
    EXPECT_EQ(load("{id = 'b', mesh = 'testMesh', nodeData = {'g'}, nodeEvalSet = {cells = {1}}}"), nullptr);
    EXPECT_TRUE(logged("Error creating node interpolators for monitor rule 'b': Node data interpolation is not "
                       "available for ghost only data source 'g'."));
}

TEST_F(ResultsRuleMeshTest, TransformationFunctionsShapeTheValue)
{
    // Node 3 has index 2, so each function sees u = (2, 20, 200). norm gives 2 + 20 = 22. half has
    // a bound component and gets the plain number 200, returning 100. whole reverses the vector.
    std::unique_ptr<OvResultsRule> rule(
        load("{id = 't', mesh = 'testMesh', nodeEvalSet = {nodes = {3}}, nodeData = {"
             "{'u as norm', transform = function(v) return v[1] + v[2] end, resultDim = 1},"
             "{'u[3] as half', transform = function(x) return x / 2 end},"
             "{'u as whole', transform = function(v) return {v[3], v[2], v[1]} end},"
             "{'u as short', transform = function(v) return {v[1]} end},"
             "{'u as broken', transform = function(v) error('no') end, resultDim = 1}}}"));
    ASSERT_TRUE(rule);
    struct Case {
        int source;
        QVector<double> values;
        const char* error;
    } cases[] = {
        {0, {22.0}, ""},
        {1, {100.0}, ""},
        {2, {200.0, 20.0, 2.0}, ""},
        {3, {}, "Transformation function for 'short' returned an invalid number of results"},
        {4, {}, "Error evaluating transformation function for 'broken': "},
    };
    for (const Case& c : cases) {
        QString error;
        const double* v = rule->dataSrcValue(c.source, 0, error);
        // A source keeps its declared size when its function fails: short has no resultDim and
        // stays at the 3 of u, while broken stays at its resultDim of 1.
        EXPECT_EQ(rule->dataSrcInfo(c.source)->size(), c.source == 3 ? 3 : qMax(1, int(c.values.size())));
        if (c.values.isEmpty()) {
            EXPECT_EQ(v, nullptr);
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        } else {
            ASSERT_NE(v, nullptr) << error.toStdString();
            EXPECT_EQ(QVector<double>(v, v + c.values.size()), c.values);
        }
    }
    lines.clear();
    rule->printData(logger, InfoLevel);
    // One failing source does not stop the table: the reason is logged and its place reads ERROR.
    EXPECT_TRUE(logged("Transformation function for 'short' returned an invalid number of results"));
    EXPECT_TRUE(logged("ERROR"));
}

TEST_F(ResultsRuleMeshTest, GaussValuesAtTheirPointsAndInterpolatedAtCentroids)
{
    auto* info = new OvValueInfo("s", "stress", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    info->setAllocMode(OV_ALLOC_FULL);
    ASSERT_TRUE(mesh->addGaussAttributeSet(info));
    std::unique_ptr<OvGaussAccessor> s(mesh->gaussAttributeAccessor("s", Unit(), logger));
    ASSERT_TRUE(s);
    // The value depends on the cell alone, 4 in the first and 5 in the second, which makes
    // interpolation within a cell easy to predict.
    for (int c = 0; c < 2; ++c)
        for (int ip = 0; ip < 4; ++ip)
            s->setScalarValue(mesh->cell(c), ip, 4.0 + c);
    std::unique_ptr<OvResultsRule> all(load("{id = 'g', mesh = 'testMesh', gaussData = {'s'}}"));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->dataSrcSize(0), 8);
    QString error;
    EXPECT_EQ(*all->dataSrcValue(0, 5, error), 5.0);
    EXPECT_EQ(all->explain(0, 5), "Cell 2 @ ip 2");

    // A constant field is reproduced at the centroid.
    std::unique_ptr<OvResultsRule> centroid(
        load("{id = 'c', mesh = 'testMesh', gaussData = {'s'}, gaussEvalSet = {cells = {evalAt = 'centroid', 2}}}"));
    ASSERT_TRUE(centroid);
    ASSERT_EQ(centroid->dataSrcSize(0), 1);
    const double* v = centroid->dataSrcValue(0, 0, error);
    ASSERT_NE(v, nullptr) << error.toStdString();
    // The four points of cell 2 hold 5, so the result is 5 when the interpolation weights add up
    // to one.
    EXPECT_NEAR(*v, 5.0, 1e-12);
}

TEST_F(ResultsRuleMeshTest, CellValuesAtCentroidsAndIntegrationPoints)
{
    auto* info = new OvValueInfo("k", "permeability", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    info->setAllocMode(OV_ALLOC_FULL);
    ASSERT_TRUE(mesh->addCellAttributeSet(info));
    std::unique_ptr<OvCellAccessor> k(mesh->cellAttributeAccessor("k", Unit(), logger));
    k->setScalarValue(mesh->cell(0), 2.0);
    k->setScalarValue(mesh->cell(1), 3.0);
    std::unique_ptr<OvResultsRule> centroids(load("{id = 'k', mesh = 'testMesh', cellData = {'k'}}"));
    std::unique_ptr<OvResultsRule> points(
        load("{id = 'p', mesh = 'testMesh', cellData = {'k'}, cellEvalSet = {cells = {evalAt = 'all', 2}}}"));
    ASSERT_TRUE(centroids && points);
    QString error;
    // Without a cellEvalSet there is one line per cell, at its centroid.
    ASSERT_EQ(centroids->dataSrcSize(0), 2);
    EXPECT_EQ(centroids->explain(0, 1), "Cell 2 @ centroid");
    EXPECT_EQ(*centroids->dataSrcValue(0, 1, error), 3.0);
    ASSERT_EQ(points->dataSrcSize(0), 4);
    // A cell attribute has one value for the whole cell, so the fourth integration point of cell 2
    // reads the same 3 as its centroid.
    EXPECT_EQ(*points->dataSrcValue(0, 3, error), 3.0);
}

TEST_F(ResultsRuleMeshTest, PrintedDefinitionListsSourcesAndSets)
{
    std::unique_ptr<OvResultsRule> rule(
        load("{id = 'p', description = 'probe', mesh = 'testMesh', attributes = {'it'}, nodeData = "
             "{'u[2](mm) as uy', 'u'}, nodeEvalSet = {nodes = {1, 2, 3, 4, 5, 6, 1, -1}}}"));
    ASSERT_TRUE(rule);
    lines.clear();
    rule->print(logger, InfoLevel);
    // The eight node entries name node 1 twice, which leaves seven lines, listed in ascending
    // order with the ghost node first. The attribute it is not registered, so its unit is empty.
    const QStringList expected = {
        "Id          : p",
        "Description : probe",
        "Mesh        : testMesh",
        "Data sources:",
        "  Attribute: it()",
        "  u[2](mm) as uy - scalar",
        "  u(m) - vector(3)",
        "Node eval set: (7 lines)",
        "  Nodes: 7 user defined nodes: [-1,1,2,3,4,5,6]",
    };
    EXPECT_EQ(texts(), expected);
}
