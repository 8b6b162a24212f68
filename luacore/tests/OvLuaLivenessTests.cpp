// Accessor objects over value sets that the mesh destroys, and cell objects
// over cells that the mesh replaces: every use afterwards is a clear Lua
// error, never a read of freed memory (run under the asan preset too). The
// same for what holds accessor objects: valueInfo objects, interpolators
// and state dumps.

#include <QTemporaryDir>

#include "LuaInterpolationFixture.h"
#include "OvLuaCell.h"
#include "model/tests/OvLogCapture.h"

namespace
{
struct LivenessCase
{
    const char* expr;
    const char* expected;
};

// A mesh whose cell generation the test raises, as a mesh that destroys or
// replaces its cells does.
class GenerationMesh : public LuaTestMesh
{
public:
    using LuaTestMesh::LuaTestMesh;
    quint64 cellGeneration() const override { return generation; }
    quint64 generation = 0;
};

class LuaLivenessTest : public LuaMeshTest
{
protected:
    void SetUp() override
    {
        LuaMeshTest::SetUp();
        fillGrid(&replacing, 2, 1);
        lua_pushlightuserdata(env.state(), &replacing);
        lua_pushcclosure(env.state(), &cellObject, 1);
        lua_setglobal(env.state(), "cellObjectR");
        ASSERT_EQ(run("x = m:nodeCoordAccessor() c = cellObject(1)"), "");
    }

    void expectErrors(const LivenessCase* cases, size_t n)
    {
        for (size_t k = 0; k < n; ++k)
            EXPECT_EQ(run(cases[k].expr), cases[k].expected) << cases[k].expr;
    }

    GenerationMesh replacing{2, true, false};
};

#define EXPECT_ERRORS(cases) expectErrors(cases, sizeof(cases) / sizeof(cases[0]))

const char* staleNode = "Error: valueAccessor object is no longer valid.";

TEST_F(LuaLivenessTest, NodeAccessorOfARemovedSet)
{
    ASSERT_EQ(run("T = ValueInfo('node attribute', {id = 'T'}) m:addNodeValueSet(T) "
                  "a = m:nodeValueAccessor('T') a:setValue(2, 5) m:removeNodeValueSet('T')"),
              "");
    const LivenessCase cases[] = {
        {"a:value(2)", staleNode},
        {"a:setValue(2, 1)", staleNode},
        {"a:size()", staleNode},
        {"a:info()", staleNode},
        {"a:unit()", staleNode},
        {"a:valueStr(2)", staleNode},
        {"a:defValue()", staleNode},
        {"a:adjustLinearIndex(1, m)", staleNode},
        // Taken as an argument.
        {"c:nodeMatrix(a)", staleNode},
        {"c:deformedNodeMatrix(x, a)", staleNode},
    };
    EXPECT_ERRORS(cases);
    EXPECT_EQ(text("a"), "valueAccessor");
    // A set of the same id made afterwards is another set.
    ASSERT_EQ(run("m:addNodeValueSet(ValueInfo('node attribute', {id = 'T'}))"), "");
    EXPECT_EQ(run("a:value(2)"), staleNode);
    EXPECT_EQ(text("m:nodeValueAccessor('T'):value(2)"), "0");
    // Accessors of sets that stay keep working.
    EXPECT_EQ(text("c:nodeMatrix(x):toString()"), "[0, 0], [1, 0], [1, 1], [0, 1]");
    EXPECT_EQ(run("a = nil collectgarbage() collectgarbage()"), "");
}

TEST_F(LuaLivenessTest, EveryKindOfAccessorAfterItsSetsAreCleared)
{
    ASSERT_EQ(run("m:addNodeValueSet(ValueInfo('node attribute', {id = 'T'})) "
                  "assert(m:addCellAttributeSet(ValueInfo('cell attribute', {id = 'E'}))) "
                  "assert(m:addGaussAttributeSet(ValueInfo('gauss attribute', {id = 's'}))) "
                  "a = m:nodeValueAccessor('T') e = m:cellAttributeAccessor('E') "
                  "g = m:gaussAttributeAccessor('s') e:setValue(c, 3) g:setValue(c, 1, 4)"),
              "");
    ASSERT_EQ(run("m:clearNodeValueSets() m:clearCellAttributeSets() m:clearGaussAttributeSets()"), "");
    const LivenessCase cases[] = {
        {"a:value(1)", staleNode},
        {"e:value(c)", "Error: cellAccessor object is no longer valid."},
        {"e:setValue(c, 1)", "Error: cellAccessor object is no longer valid."},
        {"e:isDefValue(c)", "Error: cellAccessor object is no longer valid."},
        {"g:value(c, 1)", "Error: gaussAccessor object is no longer valid."},
        {"g:numPoints(c)", "Error: gaussAccessor object is no longer valid."},
        {"g:setValue(c, 1, 2)", "Error: gaussAccessor object is no longer valid."},
    };
    EXPECT_ERRORS(cases);
    EXPECT_EQ(text("e"), "cellAccessor");
    EXPECT_EQ(text("g"), "gaussAccessor");
    EXPECT_EQ(run("a, e, g = nil, nil, nil collectgarbage() collectgarbage()"), "");
}

// accessor:info() shares the set's definition; a valueInfo that owns its
// definition never goes stale.
TEST_F(LuaLivenessTest, ValueInfoOfARemovedSet)
{
    ASSERT_EQ(run("m:addNodeValueSet(ValueInfo('node attribute', {id = 'T'})) "
                  "assert(m:addCellAttributeSet(ValueInfo('cell attribute', {id = 'E'}))) "
                  "assert(m:addGaussAttributeSet(ValueInfo('gauss attribute', {id = 's'}))) "
                  "i = m:nodeValueAccessor('T'):info() e = m:cellAttributeAccessor('E'):info() "
                  "g = m:gaussAttributeAccessor('s'):info() o = ValueInfo('node attribute', {id = 'O'}) "
                  "assert(i:id() == 'T' and e:id() == 'E' and g:id() == 's') "
                  "collectgarbage() collectgarbage()"),
              "");
    EXPECT_EQ(text("i"), "valueInfo for 'T'");
    ASSERT_EQ(run("m:removeNodeValueSet('T') m:clearCellAttributeSets() m:clearGaussAttributeSets()"), "");
    const char* stale = "Error: valueInfo object is no longer valid.";
    const LivenessCase cases[] = {
        {"i:id()", stale},
        {"i:size()", stale},
        {"i:defValue()", stale},
        {"i:setHistory(true)", stale},
        {"i:print()", stale},
        {"e:kind()", stale},
        {"g:ruleSet()", stale},
        // Taken as an argument.
        {"m:addNodeValueSet(i)", stale},
    };
    EXPECT_ERRORS(cases);
    EXPECT_EQ(text("i"), "valueInfo");
    EXPECT_EQ(text("o:id()"), "O");
    // The info of a set added afterwards is valid.
    ASSERT_EQ(run("m:addNodeValueSet(ValueInfo('node attribute', {id = 'T'}))"), "");
    EXPECT_EQ(text("m:nodeValueAccessor('T'):info():id()"), "T");
    EXPECT_EQ(run("i:id()"), stale);
    EXPECT_EQ(run("i, e, g = nil, nil, nil collectgarbage() collectgarbage()"), "");
}

// A ValueInfo object handed to a mesh belongs to the new set from then on,
// and goes stale with it, as do those the mesh's getters give.
TEST_F(LuaLivenessTest, ValueInfoGivenToAMeshGoesWithItsSet)
{
    ASSERT_EQ(run("n = ValueInfo('node attribute', {id = 'N'}) c = ValueInfo('cell attribute', {id = 'C'}) "
                  "g = ValueInfo('gauss attribute', {id = 'G'}) "
                  "assert(m:addNodeValueSet(n) and m:addCellAttributeSet(c) and m:addGaussAttributeSet(g)) "
                  "assert(n:id() == 'N' and c:id() == 'C' and g:id() == 'G')"),
              "");
    // The mesh's own getters hand out the same kind of object.
    ASSERT_EQ(run("mn = m:nodeValueInfo('N') mc = m:cellAttributeInfo('C') mg = m:gaussAttributeInfo('G') "
                  "assert(mn:id() == 'N' and mc:id() == 'C' and mg:id() == 'G')"),
              "");
    ASSERT_EQ(run("m:removeNodeValueSet('N') m:removeCellAttributeSet('C') m:removeGaussAttributeSet('G')"), "");
    const char* stale = "Error: valueInfo object is no longer valid.";
    const LivenessCase cases[] = {{"n:id()", stale},  {"c:size()", stale},   {"g:ruleSet()", stale},
                          {"mn:id()", stale}, {"mc:kind()", stale}, {"mg:size()", stale}};
    EXPECT_ERRORS(cases);
    EXPECT_EQ(run("n, c, g, mn, mc, mg = nil collectgarbage() collectgarbage()"), "");
}

// A state dump whose accessor item lost its value set refuses every
// transfer that would read it, logs why and leaves the dump as it was.
TEST_F(LuaLivenessTest, StateDumpWithAStaleAccessor)
{
    ASSERT_EQ(run("m:addNodeValueSet(ValueInfo('node attribute', {id = 'T'})) "
                  "m:addNodeValueSet(ValueInfo('node attribute', {id = 'K'})) "
                  "a = m:nodeValueAccessor('T') k = m:nodeValueAccessor('K') d = StateDump({}) "
                  "M = Matrix({{1, 2}}) im = d:addStateItem(M) it = d:addStateItem(a, m) "
                  "ik = d:addStateItem(k, m) k:setValue(2, 5) "
                  "assert(d:init()) assert(d:save()) a = nil collectgarbage() collectgarbage()"),
              "");
    ASSERT_EQ(run("m:removeNodeValueSet('T') M:set(1, 1, 9) k:setValue(2, 0)"), "");
    const_cast<OvLogCategory&>(luaMeshLogger()).setEnabled(ErrorLevel, true);
    OvLogCapture log("luacoreMesh");
    const char* refused[] = {"d:save()",          "d:load()",          "d:saveActiveGroups()",
                             "d:loadActiveGroups()", "d:saveItem(it)", "d:loadItem(it)"};
    for (const char* call : refused)
        EXPECT_EQ(text(call), "false") << call;
    ASSERT_EQ(log.texts().size(), int(std::size(refused)));
    for (const QString& t : log.texts())
        EXPECT_EQ(t, "State dump: the accessor of item 'T' is no longer valid.");
    // Nothing was loaded; items of live objects still go alone.
    EXPECT_EQ(number("M:at(1, 1)"), 9);
    EXPECT_EQ(number("k:value(2)"), 0);
    EXPECT_EQ(text("d:loadItem(ik)"), "true");
    EXPECT_EQ(number("k:value(2)"), 5);
    EXPECT_EQ(text("d:loadItem(im)"), "true");
    EXPECT_EQ(number("M:at(1, 1)"), 1);
    EXPECT_EQ(log.texts().size(), int(std::size(refused)));
    // clear() empties the stored data but keeps the items: still refused.
    ASSERT_EQ(run("d:clear()"), "");
    EXPECT_EQ(text("d:save()"), "false");
    EXPECT_EQ(log.texts().size(), int(std::size(refused)) + 1);
    EXPECT_EQ(run("d = nil collectgarbage() collectgarbage()"), "");
}

// clear() empties the stored data only: a file item closed afterwards is
// still refused, never written through its freed stream.
TEST_F(LuaLivenessTest, StateDumpFileClosedAfterClear)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = (dir.path() + "/out.txt").toStdString();
    ASSERT_EQ(run(("d = StateDump({}) f = io.open('" + path + "', 'w') d:addStateItem(f, 'out') "
                   "assert(d:init()) assert(d:save()) d:clear() f:close()")
                      .c_str()),
              "");
    const_cast<OvLogCategory&>(luaMeshLogger()).setEnabled(ErrorLevel, true);
    OvLogCapture log("luacoreMesh");
    EXPECT_EQ(text("d:save()"), "false");
    EXPECT_EQ(text("d:loadItem(0)"), "false");
    ASSERT_EQ(log.texts().size(), 2);
    EXPECT_EQ(log.texts()[0], "State dump: file item 'out' refers to a closed file.");
}

TEST_F(LuaLivenessTest, CellObjectAfterTheMeshReplacedItsCells)
{
    ASSERT_EQ(run("r = cellObjectR(2) assert(r:id() == 2)"), "");
    replacing.generation = 1;
    const char* stale = "Error: element object is no longer valid.";
    const LivenessCase cases[] = {
        {"r:id()", stale},
        {"r:nodes()", stale},
        {"r:area()", stale},
        {"r:nodeMatrix(x)", stale},
        {"r:shape()", stale},
        // Taken as an argument.
        {"m:adjacentCell(r, 1)", stale},
    };
    EXPECT_ERRORS(cases);
    EXPECT_EQ(text("r"), "element");
    // cell() gives null from then on; a cell object made now is valid.
    lua_getglobal(env.state(), "r");
    auto* object = dynamic_cast<OvLuaCell*>(LuaProxy::toObject(env.state(), -1));
    lua_pop(env.state(), 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->cell(), nullptr);
    EXPECT_EQ(run("assert(cellObjectR(2):id() == 2)"), "");
    // Cells of a mesh whose generation stays are not affected.
    EXPECT_EQ(text("c:id()"), "1");
}

// Interpolators hold their accessor objects; once a value set behind one is
// destroyed (value, list or result accessor) interpolate is refused.
class LuaInterpolatorLivenessTest : public LuaInterpolationTest
{
};

TEST_F(LuaInterpolatorLivenessTest, InterpolatorsOverDestroyedSets)
{
    ASSERT_EQ(run("E = NodeToElementPointInterpolator('shape', nil, f, x, m) "
                  "L = NodeToElementPointInterpolator('SHAPE', nil, {u, f}, x) "
                  "W = NodeToElementPointInterpolator('shape', nil, u, x, m, g) "
                  "V = NodeToElementPointInterpolator('default', nil, u, x, m) "
                  "C = NodeToCellPointInterpolator('idw', nil, f, x) "
                  "P = GaussToElementPointInterpolator('shape', nil, {g}, x, m) "
                  "N = GaussToElementNodeInterpolator('default', nil, g, x, m) "
                  "A = GaussNeighborsToNodeInterpolator('idw', nil, false, g, x, m, true) "
                  "NN = NodeCloudToPointInterpolator('nn', nil, 1, 'closest', si, f) "
                  "G = GaussCloudToPointInterpolator('nn', nil, 1, 'closest', si, g) "
                  "f, g = nil, nil collectgarbage() collectgarbage()"),
              "");
    EXPECT_NEAR(number("E:interpolate(c, {-0.4, 0.4}, false)"), 3.7, 1e-12);
    ASSERT_EQ(run("m:removeNodeValueSet('f') m:clearGaussAttributeSets()"), "");
    const LivenessCase cases[] = {
        {"E:interpolate(c, {-0.4, 0.4}, false)", "Error: nodeToPointInterpolator object is no longer valid."},
        {"L:interpolate(c, {-0.4, 0.4}, false)", "Error: nodeToPointInterpolator object is no longer valid."},
        {"W:interpolate(c, {-0.4, 0.4}, false)", "Error: nodeToPointInterpolator object is no longer valid."},
        {"C:interpolate(c, {0.5, 0.5})", "Error: nodeToPointInterpolator object is no longer valid."},
        {"P:interpolate(c, {-0.4, 0.4}, false)", "Error: gaussToPointInterpolator object is no longer valid."},
        {"N:interpolate(c)", "Error: gaussToNodeInterpolator object is no longer valid."},
        {"A:interpolate(1)", "Error: gaussNeighborsToNodeInterpolator object is no longer valid."},
        {"NN:interpolate({0.5, 0.5})", "Error: nodeCloudToPointInterpolator object is no longer valid."},
        {"G:interpolate({0.5, 0.5})", "Error: gaussCloudToPointInterpolator object is no longer valid."},
    };
    for (const LivenessCase& k : cases)
        EXPECT_EQ(run(k.expr), k.expected) << k.expr;
    EXPECT_EQ(text("E"), "nodeToPointInterpolator");
    // One over sets that stay keeps working.
    EXPECT_NEAR(number("V:interpolate(c, {-0.4, 0.4}, false, 2)"), 0.7, 1e-12);
    EXPECT_EQ(run("E, L, W, C, P, N, A, NN, G = nil collectgarbage() collectgarbage()"), "");
}
}  // namespace

// Local to this source, which a unity build shares with others.
#undef EXPECT_ERRORS
