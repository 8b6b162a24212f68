// Grid meshes as model files define them: the check script, the lattice
// arithmetic, coordinates in other units and on many threads, node sets,
// the report and the factory. Objects loaded directly reach what the check
// script keeps out.

#include "OvpModelFixture.h"

#include "dump/OvStateDump.h"
#include "mesh/OvNodeSet.h"
#include "mesh/OvUniformGridMesh.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/tests/OvValueTestSupport.h"
#include "plugin/OvPluginObjectFactory.h"
#include "thread/OvThreadManager.h"

#include "unit/Unit.h"

#include <QPluginLoader>

#include <climits>
#include <vector>
#include "OrvaTestPaths.h"

namespace {

// The keys are pasted in verbatim and the section ends with a newline, so several results can be
// added together to define several meshes in one model.
QByteArray gridDef(const QByteArray& keys, const QByteArray& id = "g")
{
    return "Mesh{ id = '" + id + "', typeName = 'UniformGridMesh.grid', " + keys + " }\n";
}

// 3 x 2 nodes, origin {10, 20}, spacing {0.5, 2}, in metres.
const QByteArray threeByTwo =
    "coordinateDim = 2, coordinateUnit = 'm', nodeCount = {3, 2}, nodeOrigin = {10, 20}, nodeSpacing = {0.5, 2}";

// Gives null both for an unknown id and for a mesh of another type. The model keeps ownership.
OvUniformGridMesh* grid(const OvpModelFixture& model, const QString& id = "g")
{
    return dynamic_cast<OvUniformGridMesh*>(model.modelData()->meshes().value(id));
}

// The values are copied out because valueAt returns a pointer into a buffer that must not be used
// once the accessor is gone. The unit has to be compatible with the coordinate unit: otherwise the
// accessor is null and the next line would dereference it.
std::vector<double> coords(const OvMesh* mesh, int node, const char* unit = "")
{
    std::unique_ptr<OvValueAccessor> a(mesh->nodeCoordAccessor(Unit(unit), mesh->logger()));
    const double* v = a->valueAt(node, nullptr);
    return std::vector<double>(v, v + mesh->nodeCoordInfo()->size());
}

// A grid made from a definition table, past the check script.
struct Direct {
    explicit Direct(const QByteArray& definition)
    {
        // The fixture first loads a minimal valid grid of its own. The definition under test is
        // then made into a separate object, which reports itself as 'direct' in messages.
        EXPECT_TRUE(model.load(gridDef("coordinateDim = 1, nodeCount = {1}"))) << model.log();
        mesh = model.make<OvUniformGridMesh>("UniformGridMesh.grid", "Mesh", definition, &loaded);
    }
    // Declared before mesh, so it is destroyed after it and the mesh never outlives its model.
    OvpModelFixture model;
    // Outcome of loading the definition. The constructor does not check it, because some tests
    // expect a refusal.
    bool loaded = false;
    std::unique_ptr<OvUniformGridMesh> mesh;
};

TEST(UniformGridMesh, LatticeNumbersNodesWithTheFirstIndexFastest)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(gridDef(threeByTwo) +
                           gridDef("coordinateDim = 3, nodeCount = {4, 3, 2}", "g3") +
                           gridDef("coordinateDim = 1, nodeCount = {5}", "g1")))
        << model.log();
    OvUniformGridMesh* g = grid(model);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->pluginName(), "UniformGridMesh");
    EXPECT_STREQ(g->pluginType(), "grid");
    EXPECT_EQ(g->numNodes(), 6);
    EXPECT_EQ(g->nodeMemory(), 0u);
    // Distinct starting values show which outputs were written: k must still be -7 after a call on
    // the 2-dimensional grid.
    int i = -1, j = -1, k = -7;
    // With counts {3, 2}, node 4 is 1 + 1 * 3, hence i = 1 and j = 1.
    g->indexFromNode(4, &i, &j, &k);
    EXPECT_EQ(std::vector<int>({i, j, k}), std::vector<int>({1, 1, -7}));
    EXPECT_EQ(g->nodeFromIndex(2, 1, 0), 5);
    // The third index is ignored in two dimensions: 2 + 1 * 3 = 5 whatever k is.
    EXPECT_EQ(g->nodeFromIndex(2, 1, 9), 5);
    // Node 4 sits at 10 + 1 * 0.5 and 20 + 1 * 2.
    EXPECT_EQ(coords(g, 4), std::vector<double>({10.5, 22}));
    EXPECT_NEAR(g->nodeSpacing(1), 2, 2e-12);
    EXPECT_EQ(g->nodeCount(0), 3);
    EXPECT_FALSE(g->nodeWrap(0));

    OvUniformGridMesh* g3 = grid(model, "g3");
    // The last of 4 * 3 * 2 nodes: 3 + 2 * 4 + 1 * 12 = 23. Origin and spacing are not given for
    // this grid, so they default to 0 and 1 and its coordinates equal its indices.
    g3->indexFromNode(23, &i, &j, &k);
    EXPECT_EQ(std::vector<int>({i, j, k}), std::vector<int>({3, 2, 1}));
    EXPECT_EQ(g3->nodeFromIndex(3, 2, 1), 23);
    EXPECT_EQ(coords(g3, 23), std::vector<double>({3, 2, 1}));

    OvUniformGridMesh* g1 = grid(model, "g1");
    i = -1, j = -2, k = -3;
    // In one dimension the node is its own index, and both j and k keep their starting values.
    g1->indexFromNode(3, &i, &j, &k);
    EXPECT_EQ(std::vector<int>({i, j, k}), std::vector<int>({3, -2, -3}));
    std::unique_ptr<OvValueAccessor> x(g1->nodeCoordAccessor(Unit(), g1->logger()));
    EXPECT_NEAR(x->scalarValue(3), 3, 3e-12);

    for (const char* capability : {"addNodes", "clear", "stateDump", "ghostNodes", "addCells", "topology"})
        EXPECT_FALSE(g->hasCapability(capability)) << capability;
}

TEST(UniformGridMesh, NeighborsWrapFullyOrLeaveTheLattice)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(gridDef(threeByTwo) + gridDef(threeByTwo + ", nodeWrap = {true, false}", "w")))
        << model.log();
    struct Case {
        const char* mesh;
        int node, di, dj;
        int expected;
    };
    // Node 2 is (2, 0). One step along i leaves g but wraps to node 0 in w; four steps give 6,
    // which is 0 modulo 3. From node 0, -7 reduces to 2, while INT_MAX and INT_MIN both reduce to
    // 1, so the sum must neither overflow nor keep a negative remainder. Node 5 is (2, 1): the
    // step (1, -1) wraps i to 0 and lowers j to 0. Nodes -1 and 6 lie outside the mesh and give -1
    // even with zero offsets.
    const Case cases[] = {
        {"g", 2, 1, 0, -1},       {"w", 2, 1, 0, 0},        {"w", 2, 4, 0, 0},
        {"w", 0, -7, 0, 2},       {"w", 0, INT_MAX, 0, 1},  {"w", 0, INT_MIN, 0, 1},
        {"g", 0, 0, -1, -1},      {"w", 0, 0, -1, -1},      {"w", 0, 0, INT_MAX, -1},
        {"g", 0, 1, 1, 4},        {"w", 5, 1, -1, 0},       {"g", 6, 0, 0, -1},
        {"g", -1, 0, 0, -1},      {"w", 6, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mesh << " " << c.node << " " << c.di << " " << c.dj);
        // The offset 5 along the third dimension must have no effect on these 2-dimensional grids.
        EXPECT_EQ(grid(model, c.mesh)->neighbor(c.node, c.di, c.dj, 5), c.expected);
    }
}

TEST(UniformGridMesh, ScriptsWalkTheLatticeOneBased)
{
    OvpModelFixture model;
    // Scripts count nodes, indices and dimensions from 1, while offsets stay as they are. Index
    // (3, 2) is (2, 1) from zero, so node 5 becomes 6. A step off the lattice gives nil in place
    // of -1.
    ASSERT_TRUE(model.load(gridDef(threeByTwo + ", nodeWrap = {true, false}"),
                           "local g = modelData:mesh('g')\n"
                           "assert(g:nodeFromIndex(3, 2) == 6)\n"
                           "local i, j = g:indexFromNode(5)\n"
                           "assert(i == 2 and j == 2)\n"
                           "assert(g:neighbor(3, 1, 0) == 1)\n"
                           "assert(g:neighbor(1, 0, -1) == nil)\n"
                           "assert(g:nodeCount(1) == 3 and g:nodeWrap(1) and g:nodeSpacing(2) == 2)\n"))
        << model.log();
    EXPECT_TRUE(model.run()) << model.log();
}

TEST(UniformGridMesh, NodeCountsAreBoundedByTheIntegerRange)
{
    struct Case {
        const char* counts;
        const char* message;  // null: loads
    };
    // The limit is the largest int. 46341 squared is 2147488281 and is refused, 46340 squared is
    // 2147395600 and fits. The refused totals are reported in full, so the product has to be
    // formed in a type wider than int. Fractional counts are cut, not rounded: rounding 46340.5
    // and 46340.9 up would give the refused grid.
    const Case cases[] = {
        {"{2000, 2000, 2000}",
         "Invalid nodeCount field for mesh g. The grid would have 8000000000 nodes, more than the supported "
         "2147483647."},
        {"{46341, 46341}",
         "Invalid nodeCount field for mesh g. The grid would have 2147488281 nodes, more than the supported "
         "2147483647."},
        {"{46340, 46340}", nullptr},
        {"{46340.5, 46340.9}", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counts);
        OvpModelFixture model;
        // The dimension follows from the commas in the count list: one comma means two dimensions.
        const QByteArray dim = QByteArray::number(QByteArray(c.counts).count(',') + 1);
        const bool loaded = model.load(gridDef("coordinateDim = " + dim + ", nodeCount = " + c.counts));
        EXPECT_EQ(loaded, c.message == nullptr) << model.log();
        if (c.message)
            EXPECT_TRUE(model.logged(c.message)) << model.log();
        else
            EXPECT_EQ(grid(model)->numNodes(), 46340 * 46340);
    }
    // Past the script, a zero count would divide by zero in the lattice.
    Direct direct("{ coordinateDim = 2, nodeCount = {3, 0}, nodeSpacing = {1, 1} }");
    EXPECT_FALSE(direct.loaded);
    // The same wording as the check script uses for a zero count, here logged by the mesh's own
    // loading.
    EXPECT_TRUE(direct.model.logged(
        "Invalid nodeCount field for mesh direct. Count can not be less than 1 for any dimension."))
        << direct.model.log();
}

TEST(UniformGridMesh, CoordinatesConvertAndRefuseWrites)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(gridDef(threeByTwo))) << model.log();
    OvUniformGridMesh* g = grid(model);
    // Node 5 is (2, 1), at 10 + 2 * 0.5 = 11 m and 20 + 1 * 2 = 22 m.
    EXPECT_EQ(coords(g, 5, "mm"), std::vector<double>({11000, 22000}));
    EXPECT_EQ(coords(g, 5, "km"), std::vector<double>({0.011, 0.022}));
    // A length cannot be read in seconds, so no accessor is made and the log names both units.
    EXPECT_EQ(g->nodeCoordAccessor(Unit("s"), g->logger()), nullptr);
    EXPECT_TRUE(model.logged("Could not create an accessor for mesh coordinates due to incompatible units.\n"
                             "Data unit = 'm'.  Requested unit = 's'."))
        << model.log();

    std::unique_ptr<OvValueAccessor> a(g->nodeCoordAccessor(Unit(), g->logger()));
    EXPECT_EQ(a->size(), 6);
    const double v[2] = {0, 0};
    EXPECT_FALSE(a->setValue(1, v));
    EXPECT_FALSE(a->setScalarValue(1, 0));
    EXPECT_FALSE(a->setValueAsDef(1));
    // The casts pick the overload; a bare nullptr would fit both setFunctionValue signatures.
    EXPECT_FALSE(a->setFunctionValue(1, static_cast<OvUserFunction*>(nullptr)));
    EXPECT_FALSE(a->setFunctionValue(1, static_cast<OvUserFunctionEvaluator*>(nullptr)));
    EXPECT_FALSE(a->isFunction(1));
    EXPECT_FALSE(a->isDefValue(1));
    // Node 1 still has its lattice position, not the zeros offered above.
    EXPECT_EQ(coords(g, 1), std::vector<double>({10.5, 20}));
}

TEST(UniformGridMesh, ThreadsReadCoordinatesThroughOneAccessorAtOnce)
{
    OvpModelFixture model;
    model.threads = 8;
    ASSERT_TRUE(model.load(gridDef("coordinateDim = 3, coordinateUnit = 'm', nodeCount = {7, 5, 4},"
                                   "nodeOrigin = {1, 2, 3}, nodeSpacing = {0.25, 0.5, -1}")))
        << model.log();
    OvUniformGridMesh* g = grid(model);
    const int n = g->numNodes();
    // The expected values from the lattice formula, not from the mesh.
    std::vector<double> expected;
    // With k outermost and i innermost the entries come in node order, three for each of the 140
    // nodes, in millimetres. The last node, 139, is (6, 4, 3) and gives 2500, 4000 and 0, the last
    // because the third spacing is -1.
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 7; ++i)
                expected.insert(expected.end(), {1000 * (1 + 0.25 * i), 1000 * (2 + 0.5 * j), 1000 * (3.0 - k)});
    // The two passes cover both kinds of buffer: the accessor's own slices when nothing is
    // converted, and the base's when metres become millimetres.
    for (const char* unit : {"", "mm"}) {
        SCOPED_TRACE(unit);
        // Expected values are in millimetres, so the pass without conversion scales them back to
        // metres.
        const double scale = *unit ? 1 : 0.001;
        std::unique_ptr<OvValueAccessor> a(g->nodeCoordAccessor(Unit(unit), g->logger()));
        // Workers are numbered from 1 to 8, so row 0 stays unused. Each worker writes only its own
        // row, which keeps the recording itself free of locks.
        std::vector<std::vector<double>> seen(9, std::vector<double>(3 * size_t(n)));
        OvThreadManager* threads = model.data()->threadManager();
        ASSERT_NE(threads, nullptr);
        for (int w = 1; w <= 8; ++w)
            threads->addTask(new OvFunctionTask([&, w] {
                                 // Repeating the walk keeps the workers reading at the same time
                                 // for longer, so a buffer shared between threads would have a
                                 // chance to show up as mixed coordinates. Each round overwrites
                                 // the row, and the last one is compared.
                                 for (int round = 0; round < 50; ++round)
                                     for (int node = 0; node < n; ++node) {
                                         const double* v = a->value(node);
                                         // Copied at once, since the pointer leads into a buffer
                                         // that the same thread's next read may reuse.
                                         std::copy(v, v + 3, &seen[w][3 * size_t(node)]);
                                     }
                             }),
                             w);
        ASSERT_EQ(threads->runTasks(-1), OvTaskSuccess);
        // Compared only after runTasks has returned, when no worker is writing its row any more.
        for (int w = 1; w <= 8; ++w)
            for (size_t c = 0; c < expected.size(); ++c)
                ASSERT_NEAR(seen[w][c], expected[c] * scale, 1e-9) << "thread " << w << " entry " << c;
    }
}

TEST(UniformGridMesh, NodeSetsHoldZeroBasedNodesOfTheMesh)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(gridDef(threeByTwo + ", nodeSetData = {{ id = 'a', nodeList = {1, 3} },"
                                                "{ id = 'none', nodeList = {} }}")))
        << model.log();
    OvUniformGridMesh* g = grid(model);
    OvNodeSet* a = g->nodeSets().value("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->numNodes(), 2);
    // Node lists in model files count from 1, so {1, 3} is stored as {0, 2}.
    EXPECT_EQ(std::vector<int>({a->node(0), a->node(1)}), std::vector<int>({0, 2}));
    EXPECT_EQ(a->mesh(), g);
    // An empty list still makes a set, which is found by its id and counts in the memory total
    // with the size of its object.
    ASSERT_NE(g->nodeSets().value("none"), nullptr);
    EXPECT_EQ(g->nodeSets().value("none")->numNodes(), 0);
    EXPECT_EQ(g->nodeSetsMemory(), a->usedMemory() + g->nodeSets().value("none")->usedMemory());

    // The bad entry is the last one in each list: 0 is below the first node, 7 is one past the six
    // nodes, and -1 is negative.
    for (const char* list : {"{1, 0}", "{2, 7}", "{4, 5, -1}"}) {
        SCOPED_TRACE(list);
        OvpModelFixture bad;
        EXPECT_FALSE(bad.load(gridDef(threeByTwo + ", nodeSetData = {{ id = 's', nodeList = " + list + " }}")));
        // Entries are reported from 1, so the last entry's number is the commas plus one: 3 for
        // {4, 5, -1}.
        const QByteArray entry = QByteArray::number(QByteArray(list).count(',') + 1);
        EXPECT_TRUE(bad.logged("Invalid entry " + entry + " for node set 's' in mesh 'g'. Given entry references an "
                               "invalid mesh node index."))
            << bad.log();
    }

    // Past the script a repeated id replaces (and frees) the earlier set.
    Direct direct("{ coordinateDim = 1, nodeCount = {4}, nodeSpacing = {1}, nodeSetData = {"
                  "{ id = 's', nodeList = {1, 2, 3} }, { id = 's', nodeList = {4} } } }");
    ASSERT_TRUE(direct.loaded) << direct.model.log();
    // The second set takes the place of the first under the same key; its single entry 4 is node 3
    // from zero.
    ASSERT_EQ(direct.mesh->nodeSets().size(), 1);
    EXPECT_EQ(direct.mesh->nodeSets().value("s")->numNodes(), 1);
    EXPECT_EQ(direct.mesh->nodeSets().value("s")->node(0), 3);
}

TEST(UniformGridMesh, NodeValuesLiveOnEveryNode)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(gridDef(threeByTwo + ", stateVars = {'T'}, nodeAttributes = {{ id = 'k', defVal = 4 }}")))
        << model.log();
    OvUniformGridMesh* g = grid(model);
    EXPECT_EQ(g->nodeStateVarIds(), QStringList({"T"}));
    EXPECT_EQ(g->nodeAttributeIds(), QStringList({"k"}));
    std::unique_ptr<OvValueAccessor> k(g->nodeValueAccessor("k", Unit(), g->logger()));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->size(), 6);
    // The last node reads the attribute's default, so the values extend over the whole lattice
    // without being set node by node.
    EXPECT_DOUBLE_EQ(k->scalarValue(5), 4);
    std::unique_ptr<OvValueAccessor> t(g->nodeValueAccessor("T", Unit("K"), g->logger()));
    ASSERT_NE(t, nullptr);
    // Unlike the computed coordinates, values kept on the nodes accept writes.
    EXPECT_TRUE(t->setScalarValue(2, 300));
    EXPECT_EQ(t->size(), 6);
}

TEST(UniformGridMesh, CheckScriptRefusesBadSectionsAndFillsSpacing)
{
    struct Case {
        const char* keys;
        const char* message;
    };
    // Each section has to fail with its own message. The attribute clash is reported for T
    // although the keys name no state variables, so T comes from outside the section. The misspelt
    // nodeCounts must be reported as an unknown key, even though nodeCount is then missing as
    // well.
    const Case cases[] = {
        {"coordinateDim = 0, nodeCount = {}", "Invalid mesh dimension (should be equal to 1, 2 or 3)"},
        {"coordinateDim = 4, nodeCount = {1, 1, 1, 1}", "Invalid mesh dimension (should be equal to 1, 2 or 3)"},
        {"coordinateDim = 2, nodeCount = {3}",
         "Invalid nodeCount field for mesh g. Expecting a table with size equal to coordinateDim."},
        {"coordinateDim = 2", "Invalid nodeCount field for mesh g. Expecting a table with size equal to coordinateDim."},
        {"coordinateDim = 2, nodeCount = {3, 0}",
         "Invalid nodeCount field for mesh g. Count can not be less than 1 for any dimension."},
        {"coordinateDim = 2, nodeCount = {3, 2}, nodeOrigin = {1}",
         "Invalid nodeOrigin field for mesh g. Expecting a table with size equal to coordinateDim."},
        {"coordinateDim = 2, nodeCount = {3, 2}, nodeSpacing = 0",
         "Invalid nodeSpacing field for mesh g. Spacing can not be zero for any dimension."},
        {"coordinateDim = 2, nodeCount = {3, 2}, nodeSpacing = {1, 0}",
         "Invalid nodeSpacing field for mesh g. Spacing can not be zero for any dimension."},
        {"coordinateDim = 2, nodeCount = {3, 2}, nodeSpacing = {1, 2, 3}",
         "Invalid nodeSpacing field for mesh g. Expecting a table with size equal to coordinateDim or a single "
         "numeric spacing."},
        {"coordinateDim = 2, nodeCount = {3, 2}, nodeWrap = {true}",
         "Invalid nodeWrap field for mesh g. Expecting a table with size equal to coordinateDim."},
        {"coordinateDim = 1, nodeCount = {3}, nodeAttributes = 5",
         "Invalid nodeAttributes field for mesh g. Expecting a table."},
        {"coordinateDim = 1, nodeCount = {3}, nodeAttributes = {{ id = 'T' }}",
         "Mesh g attribute ids should be different from state var ids (T)"},
        {"coordinateDim = 1, nodeCount = {3}, nodeSetData = 5", "Invalid nodeSetData field for mesh g. Expecting a table."},
        {"coordinateDim = 1, nodeCount = {3}, nodeSetData = {5}",
         "Mesh g contains an invalid nodeSetData entry. Entry 1 should be a table."},
        {"coordinateDim = 1, nodeCount = {3}, nodeSetData = {{ nodeList = {} }}",
         "Mesh g contains an invalid nodeSetData entry (1). Missing or invalid set id."},
        {"coordinateDim = 1, nodeCount = {3}, nodeSetData = {{ id = 's', nodeList = {} }, { id = 's', nodeList = {} }}",
         "Mesh g contains an invalid nodeSetData entry (2). Boundary group ids should be unique."},
        {"coordinateDim = 1, nodeCount = {3}, nodeSetData = {{ id = 's' }}",
         "Mesh g contains an invalid nodeSetData entry (1). Missing or invalid node list. Expecting a table."},
        {"coordinateDim = 1, nodeCounts = {3}", "Mesh 'g': unknown key 'nodeCounts' (did you mean 'nodeCount'?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A fresh model for each case, so that a message logged by an earlier one cannot satisfy
        // the check.
        OvpModelFixture model;
        EXPECT_FALSE(model.load(gridDef(c.keys)));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }

    OvpModelFixture model;
    ASSERT_TRUE(model.load(gridDef("coordinateDim = 2, nodeCount = {3, 2}, nodeSpacing = 2") +
                           gridDef("coordinateDim = 2, nodeCount = {3, 2}, nodeSpacing = {-1, 3}", "n") +
                           gridDef("coordinateDim = 2, nodeCount = {3, 2}", "one")))
        << model.log();
    // A single number is spread over all dimensions: 2 becomes {2, 2}.
    EXPECT_EQ(std::vector<double>({grid(model)->nodeSpacing(0), grid(model)->nodeSpacing(1)}),
              std::vector<double>({2, 2}));
    // Negative spacing is allowed, only zero is refused. Node 5 is (2, 1), at 2 * -1 and 1 * 3.
    EXPECT_EQ(coords(grid(model, "n"), 5), std::vector<double>({-2, 3}));
    // Without nodeSpacing each dimension gets 1, so node 5 lies at its own indices.
    EXPECT_EQ(coords(grid(model, "one"), 5), std::vector<double>({2, 1}));
}

TEST(UniformGridMesh, ReportShowsTheLatticeInTheCoordinateFormat)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(gridDef(threeByTwo + ", coordinateFormat = '7.3f', nodeWrap = {true, false}")))
        << model.log();
    // Cleared so that the lines matched below come from printParameters and not from loading.
    model.clearLog();
    OvUniformGridMesh* g = grid(model);
    g->printParameters(g->logger());
    EXPECT_TRUE(model.logged("Num. nodes     : 6")) << model.log();
    // The format 7.3f pads each number to seven characters, which puts an extra blank before
    // 10.000. It applies to origin and spacing; counts and wrap flags are printed plainly.
    EXPECT_TRUE(model.logged("Grid origin    : [ 10.000,  20.000]")) << model.log();
    EXPECT_TRUE(model.logged("Grid spacing   : [  0.500,   2.000]")) << model.log();
    EXPECT_TRUE(model.logged("Grid count     : [3, 2]")) << model.log();
    EXPECT_TRUE(model.logged("Grid wrap      : [true, false]")) << model.log();
}

TEST(UniformGridMesh, DumpsRefuseTheGrid)
{
    OvpModelFixture model;
    ASSERT_TRUE(model.load(gridDef(threeByTwo))) << model.log();
    OvStateDump dump(model.data());
    dump.setMode(OvDumpFile);
    dump.setDumpFile(model.path("grid.dump"));
    // The grid reports no capability, so it is refused as soon as it is added, with a negative
    // result; the test never gets to writing a dump.
    EXPECT_LT(dump.addGroupItem(grid(model), -1), 0);
    EXPECT_TRUE(model.logged("This mesh implementation does not supports mesh state dumping.")) << model.log();
}

TEST(UniformGridMesh, TheFactoryMakesGridsOnly)
{
    OvpModelFixture model;  // the application object
    QPluginLoader loader(QStringLiteral(ORVA_PLUGIN_DIR "/uniformGridMesh.so"));
    // The instance is null when the library cannot be loaded, and the cast then gives null too,
    // which is why the assertion prints the loader's error. The plugin's root object belongs to
    // the loaded library and is not deleted here.
    auto* factory = qobject_cast<OvPluginObjectFactory*>(loader.instance());
    ASSERT_NE(factory, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(factory->versionInfo().value(5), "plugins/mesh/uniformGridMesh");
    // Names and revisions alternate, so index 6 is the fourth library's name.
    EXPECT_EQ(factory->revisionDependencies().value(6), "orvaLuaCoreLib");
    // The capital letter alone is enough for a refusal.
    EXPECT_EQ(factory->create("Mesh", "Grid", nullptr, "x", QString()), nullptr);
    // The first argument plays no part in the choice, so 'Process' still yields a grid, and
    // construction alone works without simulation data.
    std::unique_ptr<OvPluginObject> mesh(factory->create("Process", "grid", nullptr, "x", QString()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(dynamic_cast<OvUniformGridMesh*>(mesh.get()), nullptr);
}

}  // namespace
