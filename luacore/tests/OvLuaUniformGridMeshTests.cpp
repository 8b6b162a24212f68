// The uniformGridMesh object over a small in-test lattice (x fastest).

#include <memory>
#include <vector>

#include "LuaCoreTestFixture.h"
#include "OvLuaUniformGridMesh.h"
#include "log/OvLogCategory.h"
#include "mesh/OvUniformGridMesh.h"
#include "mesh/tests/OvTestMesh.h"
#include "model/OvValueInfo.h"

namespace
{
// The logger is built on the first call, so it exists by the time the grids of the fixture below
// are constructed with it, and one instance serves the grids and their proxies alike.
const OvLogCategory& gridLogger()
{
    static OvLogCategory logger("luacoreGrid");
    return logger;
}

// A lattice with zero-based nodes and indices, while the Lua calls in the tests count from one.
// The virtual methods answer from _counts and _wrap, which hold three entries whatever the
// dimension.
class TestGrid : public OvUniformGridMesh
{
public:
    // counts[d] nodes along each of the counts.size() dimensions.
    TestGrid(std::vector<int> counts, std::vector<bool> wrap)
        : OvUniformGridMesh(nullptr, "grid", "Test grid", gridLogger()), _counts(counts), _wrap(wrap),
          _info(new OvValueInfo("coord", "Node coordinates", Unit(), OV_VK_NODE_COORDINATE,
                                counts.size() == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR, int(counts.size()), 1))
    {
        // Missing dimensions get one node and no wrap, so the three-factor formulas hold for a
        // line as well: {5} becomes {5, 1, 1}, which gives 5 nodes. This has to come before
        // numNodes() is called below, while the real dimension stays recorded in _info.
        _counts.resize(3, 1);
        _wrap.resize(3, false);
        // Uses the parameter, which is not padded: the 4 by 3 plane gets 12 * 2 = 24 values, all
        // zero.
        _coord.resize(size_t(numNodes()) * counts.size());
    }

    const char* pluginName() const override { return "test"; }
    const char* pluginType() const override { return "testGrid"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    // Every capability is denied. The hasCapability query and the addGhostNodes check at the end
    // rely on this.
    bool hasCapability(const QString&) const override { return false; }
    void pushProxy(lua_State* L, const OvLogCategory& logger) override
    {
        OvLuaObject::pushNew(L, new OvLuaUniformGridMesh(this, logger));
    }
    OvValueInfo* nodeCoordInfo() const override { return _info.get(); }
    OvValueAccessor* nodeCoordAccessor(const Unit&, const OvLogCategory&) const override
    {
        return new OvTestArrayAccessor(_info.get(), &_coord);
    }
    int numNodes() const override { return _counts[0] * _counts[1] * _counts[2]; }
    int numGhostNodes() const override { return 0; }
    const QMap<QString, OvNodeSet*>& nodeSets() const override { return _nodeSets; }
    quint64 nodeMemory() const override { return 0; }
    quint64 nodeSetsMemory() const override { return 0; }

    // Gives 0.5, 1 and 1.5 for x, y and z, so a mixed-up dimension shows in the result. Lua's
    // p:nodeSpacing(2) arrives here as dim 1 and yields 1.
    double nodeSpacing(int dim) const override { return 0.5 * (dim + 1); }
    int nodeCount(int dim) const override { return _counts[dim]; }
    bool nodeWrap(int dim) const override { return _wrap[dim]; }
    // A negative j or k counts as 0, so a caller with fewer dimensions can pass one for the rest.
    // In the plane (3, 2, -1) gives 3 + 4 * 2 = 11, which Lua sees as node 12.
    int nodeFromIndex(int i, int j, int k) const override
    {
        return i + _counts[0] * (std::max(j, 0) + _counts[1] * std::max(k, 0));
    }
    // The inverse of nodeFromIndex, without a range check. Node 11 of the plane gives i = 3, j =
    // 2, k = 0.
    void indexFromNode(int node, int* i, int* j, int* k) const override
    {
        *i = node % _counts[0];
        *j = (node / _counts[0]) % _counts[1];
        *k = node / (_counts[0] * _counts[1]);
    }
    // Splits the node into indices, shifts and checks each one, and joins them again. The result
    // -1 means that the step leaves the lattice; Lua gets nil for it.
    int neighbor(int node, int di, int dj, int dk) const override
    {
        int at[3];
        indexFromNode(node, &at[0], &at[1], &at[2]);
        const int d[3] = {di, dj, dk};
        for (int a = 0; a < 3; ++a) {
            at[a] += d[a];
            // The remainder keeps the sign of its left operand in C++, hence the added count and
            // second remainder: -1 in a row of 4 gives -1, then 3. A padded dimension does not
            // wrap, so a step along it ends in -1.
            if (_wrap[a])
                at[a] = ((at[a] % _counts[a]) + _counts[a]) % _counts[a];
            else if (at[a] < 0 || at[a] >= _counts[a])
                return -1;
        }
        return nodeFromIndex(at[0], at[1], at[2]);
    }

private:
    std::vector<int> _counts;
    std::vector<bool> _wrap;
    std::unique_ptr<OvValueInfo> _info;
    // Mutable because the const nodeCoordAccessor() hands out a non-const pointer to it.
    mutable std::vector<double> _coord;
    QMap<QString, OvNodeSet*> _nodeSets;
};

struct GridMeshCase
{
    const char* code;
    const char* expected;
};

class LuaGridTest : public LuaCoreTest
{
protected:
    void SetUp() override
    {
        // Each proxy is left on top of the Lua stack, and lua_setglobal pops it under the name
        // that the test code uses.
        plane.pushProxy(env.state(), gridLogger());
        lua_setglobal(env.state(), "p");
        line.pushProxy(env.state(), gridLogger());
        lua_setglobal(env.state(), "l");
        box.pushProxy(env.state(), gridLogger());
        lua_setglobal(env.state(), "b");
    }

    TestGrid plane{{4, 3}, {true, false}};  // x wraps
    TestGrid line{{5}, {false}};
    TestGrid box{{2, 2, 2}, {false, false, false}};
};
}  // namespace

TEST_F(LuaGridTest, LatticeQueries)
{
    // The number of arguments and results follows the dimension: a line returns one index and does
    // not read a second argument. As a traced step, p:neighbor(6, 1, 1) starts at zero-based node
    // 5, which is (1, 1), moves to (2, 2), which is node 10, and returns 11.
    const GridMeshCase cases[] = {
        {"getmetatable(p).__typeName", "uniformGridMesh"},
        {"p", "uniformGridMesh 'grid'"},
        {"p:numNodes()", "12"},  // a mesh method
        {"p:hasCapability('ghostNodes')", "false"},
        {"p:nodeCount(1) .. ' ' .. p:nodeCount(2)", "4 3"},
        {"p:nodeSpacing(2)", "1"},
        {"tostring(p:nodeWrap(1)) .. ' ' .. tostring(p:nodeWrap(2))", "true false"},
        {"p:nodeFromIndex(4, 3)", "12"},
        {"p:nodeFromIndex(1, 1)", "1"},
        {"select('#', p:indexFromNode(12))", "2"},
        {"table.concat({p:indexFromNode(12)}, ' ')", "4 3"},
        {"table.concat({p:indexFromNode(6)}, ' ')", "2 2"},
        {"p:neighbor(1, 0, 0)", "1"},
        {"p:neighbor(1, 0, -1)", "nil"},  // y does not wrap
        {"p:neighbor(1, -1, 0)", "4"},    // x wraps to the end of the row
        {"p:neighbor(6, 1, 1)", "11"},
        {"l:nodeFromIndex(5, 'ignored')", "5"},
        {"select('#', l:indexFromNode(3))", "1"},
        {"l:neighbor(1, -1)", "nil"},
        {"l:neighbor(1, 4)", "5"},
        {"b:nodeFromIndex(2, 2, 2)", "8"},
        {"table.concat({b:indexFromNode(7)}, ' ')", "1 2 2"},
        {"b:neighbor(1, 1, 1, 1)", "8"},
    };
    for (const GridMeshCase& c : cases)
        EXPECT_EQ(text(c.code), c.expected) << c.code;
}

// Two kinds of message are expected: range errors raised by the mesh methods, and Lua's own
// argument errors, which begin with the chunk name. Lua does not count self in a method call, so
// the missing y of nodeFromIndex is argument 2.
TEST_F(LuaGridTest, Errors)
{
    // The rows step just past the valid ranges, which for the plane are x 1 to 4, y 1 to 3 and
    // nodes 1 to 12. An invalid start node is an error in neighbor, whereas a valid start with no
    // neighbour yields nil in the test above.
    const GridMeshCase cases[] = {
        {"p:nodeCount(3)", "Error: Invalid dimension number in call to mesh:nodeCount()."},
        {"p:nodeSpacing(0)", "Error: Invalid dimension number in call to mesh:nodeSpacing()."},
        {"l:nodeWrap(2)", "Error: Invalid dimension number in call to mesh:nodeWrap()."},
        {"p:nodeFromIndex(5, 1)", "Error: Invalid x index in call to mesh:nodeFromIndex()."},
        // x is checked before y is read.
        {"p:nodeFromIndex(0)", "Error: Invalid x index in call to mesh:nodeFromIndex()."},
        {"p:nodeFromIndex(1, 4)", "Error: Invalid y index in call to mesh:nodeFromIndex()."},
        {"b:nodeFromIndex(1, 1, 3)", "Error: Invalid z index in call to mesh:nodeFromIndex()."},
        {"p:nodeFromIndex(1)",
         "[string \"p:nodeFromIndex(1)\"]:1: bad argument #2 to 'nodeFromIndex' (number expected, got no value)"},
        {"p:indexFromNode(13)", "Error: Invalid node index in call to mesh:indexFromNode()."},
        {"p:indexFromNode(0)", "Error: Invalid node index in call to mesh:indexFromNode()."},
        {"p:neighbor(0, 1, 1)", "Error: Invalid node index in call to mesh:neighbor()."},
        {"p:neighbor(1, 1)",
         "[string \"p:neighbor(1, 1)\"]:1: bad argument #3 to 'neighbor' (number expected, got no value)"},
    };
    for (const GridMeshCase& c : cases)
        EXPECT_EQ(run(c.code), c.expected) << c.code;
    // No capability: the mesh method refuses ghost nodes.
    EXPECT_NE(run("p:addGhostNodes({{0, 0}})"), "");
}
