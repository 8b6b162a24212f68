// Accessor objects over value sets that the mesh destroys, and cell objects
// over cells that the mesh replaces: every use afterwards is a clear Lua
// error, never a read of freed memory (run under the asan preset too).

#include "LuaMeshFixture.h"
#include "OvLuaCell.h"

namespace
{
struct Case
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

    void expectErrors(const Case* cases, size_t n)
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
    const Case cases[] = {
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
    const Case cases[] = {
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

TEST_F(LuaLivenessTest, CellObjectAfterTheMeshReplacedItsCells)
{
    ASSERT_EQ(run("r = cellObjectR(2) assert(r:id() == 2)"), "");
    replacing.generation = 1;
    const char* stale = "Error: element object is no longer valid.";
    const Case cases[] = {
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
}  // namespace
