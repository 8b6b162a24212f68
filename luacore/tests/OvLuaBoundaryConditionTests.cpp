// The boundary-condition and cell-boundary objects over the in-test mesh.

#include "LuaMeshFixture.h"
#include "OvLuaNodeSet.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvContactBoundaryCondition.h"

namespace
{
// Every test starts from these same conditions, without any lines. Within a test the cases share
// one Lua state and run from top to bottom, so later rows may depend on lines that earlier rows
// added; reordering them changes the expected indices.
class LuaBcTest : public LuaMeshTest
{
protected:
    // "fix" a node b.c., "load" an edge b.c., "heat" a cell b.c.; the mesh
    // boundary "south" holds the bottom edges of cells 1 and 2.
    void SetUp() override
    {
        // Must come first: it creates the mesh, the simulation and the global m used below.
        LuaMeshTest::SetUp();
        // The pairs are cell and border, both counted from 0 here and from 1 in Lua, so border 0
        // of cell 1 reads as south:cellBorder(2) == 1.
        mesh->addBoundary("south", EDGE_BORDERS, {{0, 0}, {1, 0}});
        // This set belongs to the second mesh, which lets a test check that a condition refuses
        // nodes of a foreign mesh.
        other.addNodeSet("all", {0, 1});
        OvLuaObject::pushNew(env.state(), new OvLuaNodeSet(other.nodeSets().value("all"), luaMeshLogger()));
        lua_setglobal(env.state(), "other");
        OvModelData* model = simulation->modelData();
        // The node condition carries a scalar "ux" and a two-component "v", so the accessor tests
        // can cover both shapes.
        auto* fix = new OvBoundaryCondition("fix", "fixed", "dirichlet", mesh, OvBoundaryConditionBase::BC_NODE);
        ASSERT_TRUE(fix->addProperty(new OvValueInfo("ux", "ux", Unit(), OV_VK_BC_NODE_PROPERTY, OV_DIM_SCALAR, 1, 1),
                                     simulation.get(), luaMeshLogger()));
        ASSERT_TRUE(fix->addProperty(new OvValueInfo("v", "v", Unit(), OV_VK_BC_NODE_PROPERTY, OV_DIM_VECTOR, 2, 1),
                                     simulation.get(), luaMeshLogger()));
        ASSERT_TRUE(model->addBoundaryCondition(fix));
        // One condition of each further kind lets the tests call methods that do not fit the kind.
        ASSERT_TRUE(model->addBoundaryCondition(
            new OvBoundaryCondition("load", "", "neumann", mesh, OvBoundaryConditionBase::BC_EDGE)));
        ASSERT_TRUE(model->addBoundaryCondition(
            new OvBoundaryCondition("heat", "", "source", mesh, OvBoundaryConditionBase::BC_CELL)));
        // Contact conditions are looked up by a method of their own; asking it for 'fix' gives
        // nil.
        ASSERT_TRUE(model->addContactBoundaryCondition(
            new OvContactBoundaryCondition("touch", "", "contact", mesh, OvBoundaryConditionBase::BC_EDGE)));
        // The lookups run once everything has been added; a name not found would leave its global
        // nil and fail later in the tests.
        ASSERT_EQ(run("fix = modelData:boundaryCondition('fix') load = modelData:boundaryCondition('load') "
                      "heat = modelData:boundaryCondition('heat') touch = modelData:contactBoundaryCondition('touch') "
                      "south = m:cellBoundaryGroups().south"),
                  "");
    }
};

// A Lua snippet and the exact text it must give: a value turned into a string when read through
// text(), or the whole error message when executed through run().
struct BoundaryConditionCase
{
    const char* expr;
    const char* expected;
};
}  // namespace

TEST_F(LuaBcTest, IdentityAndKinds)
{
    // addLines returns the index of the first new line. The calls give 1, 2 and 3, and the total
    // of 5 shows that a count of 0 adds one line just as no argument does: 1 + 1 + 3. The nil rows
    // that follow ask for something the kind does not have; load and heat hold no lines at all,
    // yet the answer is nil and not an index error.
    const BoundaryConditionCase cases[] = {
        {"fix", "boundary cond. 'fix'"},
        {"type(fix)", "boundaryCondition"},
        {"fix:id() .. fix:description() .. fix:type()", "fixfixeddirichlet"},
        {"fix:bcType() .. load:bcType() .. heat:bcType()", "nodeedgecell"},
        {"fix:mesh():id()", "testMesh"},
        {"modelData:boundaryCondition('none')", "nil"},
        {"fix:numValues()", "0"},
        {"table.concat(fix:propertyIds(), ' ')", "ux v"},
        {"fix:propertyInfo('ux'):id()", "ux"},
        {"fix:propertyInfo('none')", "nil"},
        {"fix:addLines()", "1"},
        {"fix:addLines(0)", "2"},
        {"fix:addLines(3)", "3"},
        {"fix:numValues()", "5"},
        {"load:numNodes(1)", "nil"},
        {"heat:boundary(1)", "nil"},
        {"fix:boundaryCell(1, 1)", "nil"},
        {"south", "cell boundary 'south'"},
        {"south:type() .. south:numCells() .. south:cellBorder(2)", "edges21"},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed expression tells
    // which row failed.
    for (const BoundaryConditionCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
}

TEST_F(LuaBcTest, NodeLines)
{
    const BoundaryConditionCase cases[] = {
        {"fix:addNodeLine({3, 7, 9})", "1"},
        {"fix:numNodes(1) .. ' ' .. fix:node(1, 2)", "3 7"},
        {"fix:addNodeLine(-2147483647)", "2"},  // ghost node 0
        {"fix:node(2, 1)", "-2147483647"},
        {"fix:addNodeLine(2147483650)", "3"},  // ghost node 1, positive form
        {"fix:node(3, 1)", "-2147483646"},
        {"fix:addNodeLine(m:nodeSets().left)", "4"},
        {"fix:nodeSet(4)", "node set 'left'"},
        {"fix:addNodeLine(south)", "5"},
        {"fix:boundary(5)", "cell boundary 'south'"},
        {"fix:numNodes(5)", "3"},
    };
    for (const BoundaryConditionCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    ASSERT_EQ(run("fix:setNode(1, 5) fix:removeLines(2, 2)"), "");
    EXPECT_EQ(text("fix:node(1, 1) .. ' ' .. fix:numValues()"), "5 3");
}

TEST_F(LuaBcTest, Errors)
{
    // Four empty lines make index 4 the last valid one, so 5 is the first refused. load and heat
    // stay empty, which is why the closing count reads "400": 4, 0 and 0.
    ASSERT_EQ(run("fix:addLines(4)"), "");
    const BoundaryConditionCase cases[] = {
        {"fix:addLines(-1)", "Error: Invalid number of lines in call to 'bc:addLines()'."},
        {"fix:removeLines(3, 3)", "Error: Invalid number of lines in call to 'bc:removeLines()'."},
        {"fix:removeLines(5)", "Error: Invalid b.c. index in call to 'bc:removeLines()'."},
        {"fix:numNodes(5)", "Error: Invalid b.c. index in call to 'bc:numNodes()'."},
        {"fix:node(1, 2)", "Error: Invalid b.c. list index in call to 'bc:node()'."},
        {"fix:addNodeLine({})", "Error: Invalid b.c. node table in call to 'bc:addNodeLine()'."},
        {"fix:addNodeLine({3, 0})", "Error: Invalid b.c. list node index in call to 'bc:addNodeLine()'."},
        {"fix:addNodeLine({-2147483645})", "Error: Invalid b.c. list ghost node index in call to 'bc:addNodeLine()'."},
        {"fix:setNode(1, 10)", "Error: Invalid b.c. node index in call to 'bc:setNode()'."},
        {"fix:setNode(1, -2147483645)", "Error: Invalid b.c. ghost node index in call to 'bc:setNode()'."},
        {"fix:setNode(9, 1)", "Error: Invalid b.c. index in call to 'bc:setNode()'."},
        {"fix:setNode(1, 'x')", "Error: Invalid b.c. node/node list/node set/boundary in call to 'bc:setNode()'."},
        {"fix:setNode(1, m)", "Error: Invalid b.c. object in call to 'bc:setNode()'."},
        {"fix:addNodeLine(other)",
         "Error: Invalid b.c. node set in call to 'bc:addNodeLine()'. The node set does not belong to the same mesh "
         "as the b.c."},
        {"load:setNode(1, 1)", "Error: Invalid b.c. type in call to 'bc:setNode()'."},
        {"fix:reloadNodeBoundaryData(9)", "Error: Invalid b.c. index in call to 'bc:reloadNodeBoundaryData()'."},
        {"load:reloadNodeBoundaryData(1)", "Error: Invalid b.c. type in call to 'bc:reloadNodeBoundaryData()'."},
        {"load:addBoundaryLine(1, 5)", "Error: Invalid b.c. border index in call to 'bc:addBoundaryLine()'."},
        {"load:addBoundaryLine(5, 1)", "Error: Invalid b.c. cell index in call to 'bc:addBoundaryLine()'."},
        {"load:addBoundaryLine({1, 2}, {1})",
         "Error: Invalid b.c. cell/border tables in call to 'bc:addBoundaryLine()'.  Both tables should have the same "
         "size."},
        {"load:addBoundaryLine({1, 2}, 3)", "Error: Invalid b.c. cell border/boundary in call to 'bc:addBoundaryLine()'."},
        {"load:addBoundaryLine({1, 9}, {1, 1})", "Error: Invalid b.c. list cell index in call to 'bc:addBoundaryLine()'."},
        {"heat:addCellLine(5)", "Error: Invalid b.c. cell index in call to 'bc:addCellLine()'."},
        {"heat:addCellLine(0)", "Error: Invalid b.c. cell index in call to 'bc:addCellLine()'."},
        {"fix:addCellLine(1)", "Error: Invalid b.c. type in call to 'bc:addCellLine()'."},
        {"south:cell(3)", "Error: Invalid index in call to 'boundary':cell()."},
        {"south:setBoundaryData({1}, {1, 2})",
         "Error: Cell and border tables should have the same size in call to 'boundary':setBoundaryData()."},
        {"south:setBoundaryData({cellObjectB(1)}, {1})",
         "Error: Invalid cell value at pos 1 in call to 'boundary':setBoundaryData()."},
        {"south:setBoundaryData({1, 2}, {1, 5})",
         "Error: Invalid border value at pos 2 in call to 'boundary':setBoundaryData()."},
    };
    // run() returns an empty string on success, so a call that is wrongly accepted fails here as
    // well.
    for (const BoundaryConditionCase& c : cases)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
    // Nothing was added by the refused calls.
    EXPECT_EQ(text("fix:numValues() .. load:numValues() .. heat:numValues()"), "400");
    // A mesh object is userdata but not a kind this method takes. That is raised as a Lua argument
    // error, so unlike the messages above it begins with the chunk name and line.
    EXPECT_EQ(run("load:addBoundaryLine(m)"),
              "[string \"load:addBoundaryLine(m)\"]:1: bad argument #1 to 'addBoundaryLine' (userdata expected, got "
              "userdata)");
}

TEST_F(LuaBcTest, BorderAndCellLines)
{
    // The add methods return the index of the new line, so the first three forms, a single pair,
    // two tables of equal length and a whole boundary, give 1, 2 and 3. select(2, ...) drops the
    // cell object that boundaryCell returns first, because table.concat accepts only strings and
    // numbers. heat counts its own lines and starts again at 1.
    const BoundaryConditionCase cases[] = {
        {"load:addBoundaryLine(1, 4)", "1"},
        {"table.concat({load:numBoundaryCells(1), select(2, load:boundaryCell(1, 1))}, ' ')", "1 4"},
        {"load:addBoundaryLine({1, 2}, {1, 2})", "2"},
        {"load:numBoundaryCells(2)", "2"},
        {"load:addBoundaryLine(south)", "3"},
        {"load:boundary(3)", "cell boundary 'south'"},
        {"heat:addCellLine(4)", "1"},
        {"heat:numValues()", "1"},
    };
    for (const BoundaryConditionCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
}

TEST_F(LuaBcTest, PropertyAccessors)
{
    ASSERT_EQ(run("fix:addNodeLine({1, 2}) fix:addNodeLine(3) a = fix:propertyAccessor('ux') v = fix:propertyAccessor('v')"),
              "");
    const BoundaryConditionCase cases[] = {
        {"a", "bcAccessor for 'ux'"},
        {"fix:propertyAccessor('none')", "nil"},
        {"(function() a:setValue(2, 4.5) return a:value(2, 1) end)()", "4.5"},
        {"a:isDefValue(1)", "true"},
        {"(function() v:setValue(1, {1, 2}) return v:value(1, 2):toString() end)()", "[1], [2]"},
        {"v:valueSize()", "2"},
    };
    for (const BoundaryConditionCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    const BoundaryConditionCase errors[] = {
        {"a:value(3, 1)", "Error: Invalid boundary condition index in call to 'accessor':value()."},
        {"a:value(1, 3)", "Error: Invalid node list index in call to 'accessor':value()."},
        {"a:setValue(0, 1)", "Error: Invalid boundary condition index in call to 'accessor':setValue()."},
        {"v:setValue(1, 3, 1)", "Error: Invalid dimension in call to 'accessor':setValue()."},
    };
    for (const BoundaryConditionCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
}

TEST_F(LuaBcTest, ContactConditions)
{
    const BoundaryConditionCase cases[] = {
        {"touch", "contact boundary cond. 'touch'"},
        {"type(touch)", "contactBoundaryCondition"},
        {"touch:bcType()", "edge"},
        {"touch:numPropertyValues()", "0"},
        {"(function() touch:setMaterialList({'steel', 'rock'}) return table.concat(touch:materialList(), ' ') end)()",
         "steel rock"},
        {"touch:propertyAccessor('none')", "nil"},
        {"modelData:contactBoundaryCondition('fix')", "nil"},
        {"touch:addBoundaryLine(1, 1)", "1"},
    };
    for (const BoundaryConditionCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // addPropertyLines refuses 0, whereas addLines of an ordinary condition accepts it. The
    // setMaterialList message has no "Error: " in front, and the comparison is exact. Property
    // index 1 is out of range because no property lines were added.
    const BoundaryConditionCase errors[] = {
        {"touch:addPropertyLines(0)", "Error: Invalid number of lines in call to 'cbc:addPropertyLines()'."},
        {"touch:setMaterialList('steel')", "Invalid material table in call to 'cbc:setMaterialList()'."},
        {"touch:setPropertyMaterialId(1, 'steel:rock')",
         "Error: Invalid contact b.c. property index in call to 'cbc:setPropertyMaterialId()'."},
        {"touch:contactIndex(1, 2)", "Error: Invalid contact b.c. index in call to 'cbc:contactIndex()'."},
    };
    // These run after the rows above in the same state, so touch already has its material list and
    // one boundary line.
    for (const BoundaryConditionCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
}
