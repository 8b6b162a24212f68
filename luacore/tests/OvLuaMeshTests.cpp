// The mesh, node-set and node value-accessor objects over the in-test mesh.

#include "LuaMeshFixture.h"

namespace
{
// One row of a test table: a Lua expression with either the text of its value, when checked
// through text(), or the error message it must raise, when checked through run().
struct MeshCase
{
    const char* expr;
    const char* expected;
};

// Leaves the info object T and the accessor a behind as Lua globals for the expressions that
// follow. The assert turns a refused set into an error, so a test stops here and not at some later
// nil accessor.
const char* addTemperature = "T = ValueInfo('node attribute', {id = 'T', unit = 'K', defVal = 7}) "
                             "assert(m:addNodeValueSet(T)) a = m:nodeValueAccessor('T')";
// Lua names are case-sensitive: U is the info object and u the accessor to its three values per
// node.
const char* addVector = "U = ValueInfo('node attribute', {id = 'u', dim = 3}) "
                        "assert(m:addNodeValueSet(U)) u = m:nodeValueAccessor('u')";
}  // namespace

TEST_F(LuaMeshTest, IdentityCountsAndGhostNumbering)
{
    // Linear indices count from 1 and put the ghost nodes after the 9 geometry nodes, so the two
    // ghosts are 10 and 11. 2147483649 and -2147483647 differ by 2^32 and so are the same 32 bits,
    // which is why both give 10. The way back is 10 - 9 = 1, while 9 is still a geometry node and
    // gives nil. Unknown value ids are answered with nil or -1, not with an error.
    const MeshCase cases[] = {
        {"m", "elementMesh 'testMesh'"},
        {"type(m)", "elementMesh"},
        {"m:id()", "testMesh"},
        {"m:numNodes()", "9"},
        {"m:numGhostNodes()", "2"},
        {"m:totalNumNodes()", "11"},
        {"m:hasCapability('ghostNodes')", "true"},
        {"m:hasCapability('clear')", "false"},
        {"m:hasCapability('topology')", "true"},
        {"m:toLinearGhostIndex(5)", "5"},
        {"m:toLinearGhostIndex(-2147483647)", "10"},  // ghost node 0 after the 9 nodes
        {"m:toLinearGhostIndex(2147483649)", "10"},   // the positive form names the same node
        {"m:toLinearGhostIndex(setMeshGhostFlag(2))", "11"},
        {"m:toLocalGhostIndex(10)", "1"},
        {"m:toLocalGhostIndex(9)", "nil"},
        {"m:nodeCoordInfo():size()", "2"},
        {"m:nodeCoordAccessor():value(5):toString()", "[1], [1]"},
        {"m:nodeValueInfo('none')", "nil"},
        {"m:nodeValueAccessor('none')", "nil"},
        {"m:numNodeValueStates('none')", "-1"},
        {"#m:nodeAttributeIds()", "0"},
    };
    for (const MeshCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
}

TEST_F(LuaMeshTest, Errors)
{
    // A count of -1 is refused as an argument, while 0 passes that check and fails only in the
    // mesh itself, hence the two different texts. The last row uses a dot in place of a colon, so
    // the method gets no object to work on.
    const MeshCase cases[] = {
        {"m:addNodes(-1)", "Error: invalid number of nodes in call to mesh:addNodes()."},
        {"m:addNodes(0)", "Error: could not add nodes to the mesh."},  // the base mesh adds none
        {"m:addGhostNodes(-1)", "Error: invalid number of nodes in call to mesh:addGhostNodes()."},
        {"m:addGhostNodes(1)", "Error: could not add ghost nodes to the mesh."},
        {"m:saveState('Copy')", "Error: Invalid save mode in call to mesh:saveState()."},
        {"m:saveNodeValueState('T', 'x')", "Error: Invalid save mode in call to mesh:saveNodeValueState()."},
        {"m:nodeValueStateTag('none', 0)", "Error: Invalid state number in call to mesh:nodeValueStateTag()."},
        {"m:nodeValueStateTime('none', 0)", "Error: Invalid state number in call to mesh:nodeValueStateTime()."},
        {"m:setNodeValueStateTag('none', 0, 'x')",
         "Error: Invalid state number in call to mesh:setNodeValueStateTag()."},
        {"m:setNodeValueStateTime('none', 0, 1)",
         "Error: Invalid state number in call to mesh:setNodeValueStateTime()."},
        {"m:nodeValueAccessor('none', 0, true)", "Error: Invalid state number in call to mesh:nodeValueAccessor()."},
        {"m:addNodeValueSet(5)",
         "Error: Parameter 2 in call to 'mesh:addNodeValueSet()' should be a valueInfo object."},
        {"m:addNodeValueSet(ValueInfo('cell attribute', {id = 'c'}))",
         "Error: Invalid info object type in call to 'mesh:addNodeValueSet()' (expected a node attribute or state "
         "var value)."},
        {"m.numNodes()", "Redirector for method numNodes called on incorrect object type."},
    };
    for (const MeshCase& c : cases)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
    // Lua's own argument errors do not count the object of a colon call, so the missing tag is
    // argument 1. The module's own texts do count it: the first argument of addNodeValueSet() is
    // "Parameter 2" above.
    EXPECT_EQ(run("m:saveState()"),
              "[string \"m:saveState()\"]:1: bad argument #1 to 'saveState' (string expected, got no value)");
    // The type of the second argument selects the form of the call. A string is a unit, as in
    // nodeValueAccessor('T', 'degC'); a number is a state number and makes the boolean after it
    // mandatory.
    EXPECT_EQ(run("m:nodeValueAccessor('T', 0)"),
              "[string \"m:nodeValueAccessor('T', 0)\"]:1: bad argument #3 to 'nodeValueAccessor' (boolean "
              "expected, got no value)");
}

TEST_F(LuaMeshTest, NodeValueSets)
{
    ASSERT_EQ(run(addTemperature), "");
    // An info object can be added once. The second call with T is refused although ValueInfo() did
    // create it.
    EXPECT_EQ(run("m:addNodeValueSet(T)"),
              "Error: Invalid info object in call to 'mesh:addNodeValueSet()' The object must have been created by a "
              "call to ValueInfo().");
    // The set covers the 9 geometry nodes and not the 2 ghost nodes, and each node starts with the
    // defVal of 7. Asking for the accessor in degC changes the unit it reports, while a stays in
    // K.
    const MeshCase cases[] = {
        {"a", "valueAccessor for 'T'"},
        {"a:size()", "9"},
        {"a:unit()", "K"},
        {"m:nodeValueAccessor('T', 'degC'):unit()", "degC"},
        {"a:value(9)", "7"},
        {"a:isDefValue(9)", "true"},
        {"a:info():id()", "T"},
        {"a:defValue()", "7"},
        {"m:nodeAttributeIds()[1]", "T"},
        {"m:nodeValueInfo('T'):kind()", "node attribute"},
    };
    for (const MeshCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // A string that reads as a number is accepted as a value; 'x' in the error table below is not.
    ASSERT_EQ(run("a:setValue(2, 300) a:setValue(3, '301.5')"), "");
    EXPECT_EQ(number("a:value(2)"), 300);
    EXPECT_EQ(number("a:value(3)"), 301.5);
    // 300 K is 26.85 degC. The tolerance is 1e-12 of that value, which leaves room for the
    // rounding of the subtraction.
    EXPECT_NEAR(number("m:nodeValueAccessor('T', 'degC'):value(2)"), 300 - 273.15, 2.685e-11);
    // Writing goes through the same conversion backwards: 0 degC is stored as 273.15 K, and a sees
    // it because both accessors work on the same values.
    ASSERT_EQ(run("m:nodeValueAccessor('T', 'degC'):setValue(4, 0)"), "");
    EXPECT_NEAR(number("a:value(4)"), 273.15, 1e-12);
    // Valid indices are 1 to 9, so 0 and 10 are the nearest ones outside on either side.
    const MeshCase errors[] = {
        {"a:value(0)", "Error: Invalid index in call to 'accessor':value()."},
        {"a:value(10)", "Error: Invalid index in call to 'accessor':value()."},
        {"a:setValue(1, 'x')", "Error: Parameter 3 in call to 'accessor':setValue() should be a number."},
        {"a:isFunction(-1)", "Error: Invalid index in call to 'accessor':isFunction()."},
    };
    for (const MeshCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
    ASSERT_EQ(run("m:clearNodeValueSets()"), "");
    // Once the sets are cleared the id is unknown again, and the look-up returns nil instead of
    // raising an error.
    EXPECT_EQ(text("m:nodeValueAccessor('T')"), "nil");
}

TEST_F(LuaMeshTest, VectorValues)
{
    ASSERT_EQ(run(addVector), "");
    // The order of the rows matters, since they share one accessor. Node 1 is set to 1, 2, 3, then
    // the form with three arguments replaces component 2 by 9, and the last row formats the
    // resulting 1, 9, 3. The function wrappers allow a statement where text() needs an expression.
    const MeshCase cases[] = {
        {"u:isScalar()", "false"},
        {"u:valueSize()", "3"},
        {"#u:defValue()", "3"},
        {"(function() u:setValue(1, {1, 2, 3}) return u:value(1):toString() end)()", "[1], [2], [3]"},
        {"(function() u:setValue(2, Vector({4, 5, 6})) return u:value(2):toString() end)()", "[4], [5], [6]"},
        {"(function() u:setValue(1, 2, 9) return u:value(1):toString() end)()", "[1], [9], [3]"},
        {"u:valueStr(1, {format = '.1f'})", "[1.0,9.0,3.0]"},
    };
    for (const MeshCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // The shape counts and not just the number of elements: Matrix(1, 3) holds three values but is
    // a row, and a 3 x 1 column is expected. Component 4 lies outside 1 to 3. Every refused call
    // must leave with its own message, so the rows tell the checks apart.
    const MeshCase errors[] = {
        {"u:setValue(1, {1, 2})",
         "Error: Parameter dimension in call to 'accessor':setValue() is incompatible with expected dimension (3 x 1)."},
        {"u:setValue(1, Matrix(1, 3))",
         "Error: Parameter dimension in call to 'accessor':setValue() is incompatible with expected dimension (3 x 1)."},
        {"u:setValue(1, 5)",
         "Error: Parameter 3 in call to 'accessor':setValue() should be a table or a vector/matrix object."},
        {"u:setValue(1, 4, 5)", "Error: Invalid dimension in call to 'accessor':setValue()."},
        {"u:setValue(1, 2, 'x')", "Error: Parameter 4 in call to 'accessor':setValue() should be a number."},
        {"u:adjustLinearIndex(1, 'x')",
         "Error: Invalid mesh/firstGhostIndex parameter in call to 'accessor:':adjustLinearIndex()."},
    };
    for (const MeshCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
    EXPECT_EQ(text("u:adjustLinearIndex(9, m)"), "9");
    // Index 10 is the first ghost node in the linear numbering, and this accessor has no entry for
    // it.
    EXPECT_EQ(text("u:adjustLinearIndex(10, m)"), "nil");
}

TEST_F(LuaMeshTest, NodeSets)
{
    // nodeSets() gives a table keyed by the name of the set. The wrapper is kept in the global s
    // for all the expressions below.
    ASSERT_EQ(run("s = m:nodeSets().left"), "");
    // node() takes a position within the set, from 1 to 3, and returns the node's number in the
    // mesh, also counted from 1: the second node of this set is node 4.
    const MeshCase cases[] = {
        {"s", "node set 'left'"},
        {"s:numNodes()", "3"},
        {"s:node(2)", "4"},
        {"s:mesh():id()", "testMesh"},
    };
    for (const MeshCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // The position in the message is that of the bad entry in the list: in {1, 10} the 1 is valid
    // and the 10 exceeds the 9 nodes. Negative entries are read as ghost nodes; -2147483647 and
    // -2147483646 are ghosts 0 and 1, so -2147483645 would be ghost 2, which this mesh does not
    // have. Lists without a bad entry get past these checks and meet the refusal of the node set
    // itself.
    const MeshCase errors[] = {
        {"s:node(0)", "Error: Invalid index in call to 'nodeSet':node()."},
        {"s:node(4)", "Error: Invalid index in call to 'nodeSet':node()."},
        {"s:setNodeData({1, 10})", "Error: Invalid node index at pos 2 in call to 'nodeSet:setNodeData()'."},
        {"s:setNodeData({0})", "Error: Invalid node index at pos 1 in call to 'nodeSet:setNodeData()'."},
        {"s:setNodeData({'x'})", "Error: Invalid node index at pos 1 in call to 'nodeSet:setNodeData()'."},
        {"s:setNodeData({-2147483645})",
         "Error: Invalid ghost node index at pos 1 in call to 'nodeSet:setNodeData()'."},
        {"s:setNodeData({-1})", "Error: Invalid ghost node index at pos 1 in call to 'nodeSet:setNodeData()'."},
        // The in-test node set keeps the base behaviour: no updates, no clearing.
        {"s:setNodeData({1, -2147483647})",
         "Error: Node set does not support data updating in call to 'nodeSet':setNodeData()."},
        {"s:setNodeData({})", "Error: Node set does not support clearing data in call to 'nodeSet':setNodeData()."},
    };
    for (const MeshCase& c : errors)
        EXPECT_EQ(run(c.expr), c.expected) << c.expr;
    // None of the refused calls may have changed the set.
    EXPECT_EQ(number("s:numNodes()"), 3);
}

namespace
{
// A plugin's mesh object: the element-mesh methods plus one of its own.
class EnrichedMesh : public OvLuaElementMesh
{
public:
    using OvLuaElementMesh::OvLuaElementMesh;
    // The address of the static variable identifies the class. A derived class with methods of its
    // own needs its own override; otherwise it would report the identity of its base class.
    void* getClassMetatableID() const override
    {
        static int classID;
        return &classID;
    }
    const char* typeName() const override { return "enrichedMesh"; }
    // Each level adds its own methods after calling its base. Without the call to the base,
    // e:numNodes() and the other element-mesh methods would be absent from this class.
    void fillMetatable(lua_State* L, int index) override
    {
        OvLuaElementMesh::fillMetatable(L, index);
        addMethods(L, index, methods);
    }

private:
    // Returns the number of values it leaves on the Lua stack. The factor 2 makes the result, 18
    // for 9 nodes, distinct from that of numNodes().
    int numEnrichedNodes(lua_State* L)
    {
        lua_pushinteger(L, 2 * elementMesh()->numNodes());
        return 1;
    }
    static const OvLuaMethodEntry<EnrichedMesh> methods[];
};

// The entry with two null pointers ends the list, so new methods go before it.
const OvLuaMethodEntry<EnrichedMesh> EnrichedMesh::methods[] = {{"numEnrichedNodes", &EnrichedMesh::numEnrichedNodes},
                                                               {nullptr, nullptr}};
}  // namespace

TEST_F(LuaMeshTest, PluginMeshDerivesFromTheElementMesh)
{
    // The new userdata is left on top of the stack, from where lua_setglobal takes it and names it
    // e. The object is not deleted here, as it belongs to Lua from then on.
    OvLuaObject::pushNew(env.state(), new EnrichedMesh(mesh, luaMeshLogger()));
    lua_setglobal(env.state(), "e");
    const MeshCase cases[] = {
        {"e", "enrichedMesh 'testMesh'"},
        {"e:numEnrichedNodes()", "18"},
        {"e:numNodes() .. ' ' .. e:numCells() .. ' ' .. e:numIntegrationRuleSets()", "9 4 1"},
        {"cellParallelCall ~= nil", "true"},
    };
    for (const MeshCase& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
    // The plugin's method is its own class's: a plain mesh object does not have it.
    EXPECT_EQ(text("m.numEnrichedNodes"), "nil");
    // The method can be fetched through e and handed the plain mesh object, so the check has to be
    // made at the call, on the class of the object received.
    EXPECT_EQ(run("e.numEnrichedNodes(m)"), "Redirector for method numEnrichedNodes called on incorrect object type.");
}
