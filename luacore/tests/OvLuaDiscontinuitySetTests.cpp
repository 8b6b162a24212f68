// The discontinuity-set object's cell intersections over a polyline traced
// through a grid of unit quads (the records the discontinuity area builds).

#include "DiscontinuityTestSupport.h"
#include "LuaCoreTestFixture.h"
#include "OvLuaDiscontinuitySet.h"

namespace
{
// One table row: a Lua expression with the text it should give. The same struct serves value rows,
// evaluated by text(), and error rows, where run() returns the message.
struct DiscontinuitySetCase
{
    const char* expr;
    const char* expected;
};

class LuaDiscontinuitySetTest : public LuaCoreTest
{
protected:
    // 4 x 4 unit quads (coordinates in m) and the line y = 0.5 across them.
    void SetUp() override
    {
        model.add(discGridMesh(4, 4, true, OV_QUAD4, QStringList(), "m"));
        // The polyline starts at x = -0.5 and ends at x = 4.5, outside the 0..4 grid on both
        // sides, so it crosses the bottom row of cells from edge to edge and has no end point
        // inside a cell.
        OvDiscontinuitySet* set = model.loadAndBuild(polylineSet({"{{-0.5, 0.5}, {4.5, 0.5}}"}, "snapTol = 0.1"));
        // A fatal failure here also keeps the test body from running, so no script works with a
        // missing global d.
        ASSERT_NE(set, nullptr);
        OvLuaObject::pushNew(env.state(), new OvLuaDiscontinuitySet(set, model.logger()));
        lua_setglobal(env.state(), "d");
    }

    DiscTestModel model;
};

TEST_F(LuaDiscontinuitySetTest, CellIntersections)
{
    // The results stay in the globals r, p, q and mm for the expressions of the table. The key is
    // written ['in'] because in is a reserved word in Lua, while out is not.
    ASSERT_EQ(run("r = d:cellIntersections(2) p, q = r[1]['in'], r[1].out "
                  "mm = d:cellIntersections(2, 'mm')[1].out.cartCoord"),
              "");
    // Cells count from 1 along the bottom row, so cell 2 covers x = 1..2 and y = 0..1. The line
    // enters at (1, 0.5), natural (-1, 0), and leaves at (2, 0.5), natural x = 1. Cells 6 and 16
    // lie in higher rows and give nil, not an empty list.
    const DiscontinuitySetCase cases[] = {
        {"#r", "1"},
        {"r[1].cellId", "2"},
        {"r[1].discontinuityIndex", "1"},
        {"r[1].segmentIndex", "2"},
        {"r[1].edge", "nil"},
        {"r[1].intersectionElement", "nil"},
        // Enters through the left edge (edge 4 of the quad), leaves through the right one (2).
        {"p.kind .. ' ' .. p.border .. ' ' .. q.kind .. ' ' .. q.border", "edge 4 edge 2"},
        {"p.cartCoord:nlin() .. ' ' .. p.cartCoord(1) .. ' ' .. p.cartCoord(2)", "2 1 0.5"},
        {"q.cartCoord(1) .. ' ' .. q.cartCoord(2)", "2 0.5"},
        {"p.natCoord(1) .. ' ' .. p.natCoord(2) .. ' ' .. q.natCoord(1)", "-1 0 1"},
        {"mm(1) .. ' ' .. mm(2)", "2000 500"},
        {"#d:cellIntersections(4)", "1"},
        // Cells the line does not cross.
        {"d:cellIntersections(6)", "nil"},
        {"d:cellIntersections(16)", "nil"},
    };
    for (const DiscontinuitySetCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // Valid ids are 1 to 16 for the 4 x 4 grid, so 0 and 17 are the nearest ones outside. Cell 1
    // is valid, but a length cannot be expressed in 'kg'.
    const DiscontinuitySetCase errors[] = {
        {"d:cellIntersections(0)", "Error: Invalid cell id in call to 'discSet':cellIntersections()."},
        {"d:cellIntersections(17)", "Error: Invalid cell id in call to 'discSet':cellIntersections()."},
        {"d:cellIntersections(1, 'kg')",
         "Error: Unable to create coord accessor in call to 'discSet':cellIntersections()."},
    };
    for (const DiscontinuitySetCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
}

TEST_F(LuaDiscontinuitySetTest, SetAndDiscontinuityLookups)
{
    // An unknown name is no error in these lookups: they answer nil, and the state count answers
    // -1.
    const DiscontinuitySetCase cases[] = {
        {"d", "discontinuity set 'set'"},
        {"d:type()", "polyline"},
        {"d:numDiscontinuities()", "1"},
        {"d:discontinuity(1)", "discontinuity 'p1'"},
        {"d:discontinuityIndex('p1')", "1"},
        {"d:discontinuityIndex('none')", "nil"},
        {"d:discontinuity(1):index()", "1"},
        {"d:discontinuity(1):cellGroupIndex()", "nil"},
        {"d:numAttributeStates('none')", "-1"},
        {"d:attributeAccessor('none')", "nil"},
        {"d:attributeInfo('none')", "nil"},
        {"d:propertySetIndex('none')", "nil"},
    };
    for (const DiscontinuitySetCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // The set holds one discontinuity, so 1 is the sole valid index, with 0 and 2 on either side
    // of it.
    const DiscontinuitySetCase errors[] = {
        {"d:discontinuity(0)", "Error: Invalid index in call to 'discSet':discontinuity()."},
        {"d:discontinuity(2)", "Error: Invalid index in call to 'discSet':discontinuity()."},
        // The state count of a missing attribute is -1: every state is refused.
        {"d:attributeAccessor('none', 0, true)", "Error: Invalid state number in call to discSet:attributeAccessor()."},
        {"d:discontinuity(1):propertyIndex(0)", "Error: Invalid index in call to 'disc':propertyIndex()."},
    };
    for (const DiscontinuitySetCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
    // The third argument must be a real boolean; Lua's truthiness does not let 'yes' pass. The
    // message is searched for a part because an argument error has its chunk position in front.
    EXPECT_NE(run("d:attributeAccessor('none', 0, 'yes')").find("boolean expected, got string"), std::string::npos);
}
}  // namespace
