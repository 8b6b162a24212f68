// The stateDump object over the in-test mesh: argument rules, round trips
// of a matrix, a node accessor and a Gauss accessor, and the lifetimes of
// what a dump registers.

#include <QTemporaryDir>

#include "LuaMeshFixture.h"
#include "OvLuaMatrixLoan.h"
#include "model/tests/OvLogCapture.h"

namespace
{
struct StateDumpCase
{
    const char* code;
    const char* expected;
};

class LuaStateDumpTest : public LuaMeshTest
{
protected:
    void SetUp() override
    {
        LuaMeshTest::SetUp();
        ASSERT_EQ(run("T = ValueInfo('node attribute', {id = 'T'}) assert(m:addNodeValueSet(T)) "
                      "a = m:nodeValueAccessor('T') d = StateDump({})"),
                  "");
    }

    void expectErrors(const StateDumpCase* cases, size_t n)
    {
        for (size_t k = 0; k < n; ++k)
            EXPECT_EQ(run(cases[k].code), cases[k].expected) << cases[k].code;
    }
};
}  // namespace

TEST_F(LuaStateDumpTest, ConstructorAndArgumentRules)
{
    EXPECT_EQ(text("d"), "stateDump");
    EXPECT_EQ(text("type(d)"), "stateDump");
    EXPECT_EQ(text("d:numItems()"), "0");
    EXPECT_EQ(text("d:addStateItem(a, m)"), "0");  // the first item of a new dump
    EXPECT_EQ(text("d:itemGroup(0)"), "0");
    EXPECT_EQ(text("d:addStateItem({'ga', 'gb'})"), "1");
    // Without a local list the table name is not read.
    EXPECT_EQ(text("d:addStateItem({'ga'}, nil, '1bad')"), "2");
    EXPECT_EQ(text("d:addStateItem({'ga'}, {'l'}, 'mine')"), "3");
    EXPECT_EQ(text("d:numItems()"), "4");
    EXPECT_EQ(text("(d:findItem('Zz'))"), "nil");

    const StateDumpCase errors[] = {
        {"StateDump(1)", "[string \"StateDump(1)\"]:1: bad argument #1 to 'StateDump' (table expected, got number)"},
        {"StateDump({compression = 12})",
         "Error creating state dump object: Invalid value for the 'compression' field. The default dump compression "
         "factor will be used."},
        {"d:addStateItem(a)", "Missing mesh object in call to addStateItem() with an accessor object."},
        {"d:addStateItem(a, 5)", "Missing mesh object in call to addStateItem() with an accessor object."},
        {"d:addStateItem(5)", "Invalid dump object type in call to addStateItem()."},
        {"d:addStateItem('a')", "Invalid dump object type in call to addStateItem()."},
        {"d:addStateItem({'ga'}, {'l'}, '1bad')", "Invalid local table name in call to addStateItem()."},
        {"d:addStateItem({'ga'}, {'l'}, 'end')", "Invalid local table name in call to addStateItem()."},
        {"d:addGroupItem(5)", "Invalid dump object type in call to addGroupItem()."},
        {"d:addGroupItem(a)", "Invalid dump object type in call to addGroupItem()."},
        {"d:itemGroup(4)", "Invalid item id in call to itemGroup()."},
        {"d:itemGroup(-1)", "Invalid item id in call to itemGroup()."},
        {"d:saveItem(4)", "Invalid item id in call to saveItem()."},
        {"d:loadItem(-1)", "Invalid item id in call to loadItem()."},
        {"d:saveItem(0, -1)", "Invalid item part in call to saveItem()."},
        {"d:loadItem(0, 0, -5)", "Invalid item part in call to loadItem()."},
        {"d:loadItem(0, 1/0)", "Invalid item part in call to loadItem()."},
    };
    expectErrors(errors, std::size(errors));
}

TEST_F(LuaStateDumpTest, FindItemMatchesWholeNames)
{
    ASSERT_EQ(run("M = Matrix(2, 2) d:addStateItem(M)"), "");
    // Item names are "<name>_<id>"; a pattern for part of it finds nothing.
    EXPECT_EQ(text("d:findItem('.*')"), "0");
    EXPECT_EQ(text("(d:findItem('Matrix'))"), "nil");
    EXPECT_EQ(text("(d:findItem('.*', 0, 0, 5))"), "nil");  // another group
    EXPECT_EQ(text("(d:findItem('.*', 0, 0, -1, 1))"), "nil");  // from item 1 on
}

// A matrix, a node accessor and a Gauss accessor saved, changed, then
// restored; the matrix and accessor objects are dropped and collected
// before the round trip.
TEST_F(LuaStateDumpTest, RoundTripAfterCollection)
{
    ASSERT_EQ(run("S = ValueInfo('gauss attribute', {id = 's'}) assert(m:addGaussAttributeSet(S)) "
                  "local M = Matrix({{1, 2}, {3, 4}}) d:addStateItem(M) "
                  "local g = m:gaussAttributeAccessor('s') d:addStateItem(g, m) "
                  "d:addStateItem(m:nodeValueAccessor('T'), m) "
                  "g2 = g M = nil g = nil"),
              "");
    ASSERT_EQ(run("c1 = cellObject(1) g2:setValue(c1, 2, 7) a:setValue(5, 42)"), "");
    ASSERT_EQ(run("collectgarbage() collectgarbage()"), "");
    ASSERT_EQ(text("d:init()"), "true");
    ASSERT_EQ(text("d:save()"), "true");
    ASSERT_EQ(run("g2:setValue(c1, 2, 0) a:setValue(5, 0)"), "");
    ASSERT_EQ(text("d:load()"), "true");
    EXPECT_EQ(number("g2:value(c1, 2)"), 7);
    EXPECT_EQ(number("a:value(5)"), 42);

    // One item alone.
    ASSERT_EQ(run("a:setValue(5, 1)"), "");
    EXPECT_EQ(text("d:loadItem(d:numItems() - 1)"), "true");
    EXPECT_EQ(number("a:value(5)"), 42);
}

TEST_F(LuaStateDumpTest, MatrixRestored)
{
    ASSERT_EQ(run("M = Matrix({{1, 2}, {3, 4}}) d:addStateItem(M) assert(d:init()) assert(d:save()) "
                  "M:set(2, 1, -3) assert(d:load())"),
              "");
    EXPECT_EQ(number("M:at(2, 1)"), 3);
}

// Globals and locals of the state: arrays, records and nested tables come
// back with their contents, the locals under the table name given.
TEST_F(LuaStateDumpTest, GlobalsAndLocalsRestored)
{
    ASSERT_EQ(run("arr = {1, 2, 3} t = {x = 1, list = {7, 8}, name = 'n'} s = 'text' "
                  "local loc = {4, 5} local k = 6 "
                  "d:addStateItem({'arr', 't', 's'}, {'loc', 'k'}, 'saved') "
                  "assert(d:init()) assert(d:save()) "
                  "arr = nil t = {y = 2} s = nil saved = nil "
                  "assert(d:load())"),
              "");
    const StateDumpCase cases[] = {
        {"#arr", "3"},
        {"arr[1] + 10 * arr[2] + 100 * arr[3]", "321"},
        {"t.x", "1"},
        {"t.y", "nil"},
        {"#t.list", "2"},
        {"t.list[2]", "8"},
        {"t.name", "n"},
        {"s", "text"},
        {"#saved.loc", "2"},
        {"saved.loc[1] + 10 * saved.loc[2]", "54"},
        {"saved.k", "6"},
    };
    for (const StateDumpCase& c : cases)
        EXPECT_EQ(text(c.code), c.expected) << c.code;
}

TEST_F(LuaStateDumpTest, FileItems)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = (dir.path() + "/out.txt").toStdString();
    const std::string open = "f = io.open('" + path + "', 'w') f:write('abc') ";
    ASSERT_EQ(run((open + "assert(d:addStateItem(f, 'out') == 0) f = nil").c_str()), "");
    // The handle the dump holds is never collected.
    ASSERT_EQ(run("collectgarbage() collectgarbage()"), "");
    ASSERT_EQ(text("d:init()"), "true");
    EXPECT_EQ(text("d:save()"), "true");
    EXPECT_EQ(text("d:load()"), "true");

    // A file the script closed: logged, false, nothing touched.
    const_cast<OvLogCategory&>(luaMeshLogger()).setEnabled(ErrorLevel, true);
    OvLogCapture log("luacoreMesh");
    ASSERT_EQ(run((open + "id = d:addStateItem(f, 'closed') f:close()").c_str()), "");
    EXPECT_EQ(text("d:save()"), "false");
    EXPECT_EQ(text("d:loadActiveGroups()"), "false");
    EXPECT_EQ(text("d:saveItem(id)"), "false");
    EXPECT_EQ(text("d:saveItem(0)"), "true");  // the open one
    EXPECT_EQ(text("(d:addStateItem(f, 'again'))"), "nil");
    ASSERT_EQ(log.texts().size(), 4);
    EXPECT_EQ(log.texts()[0], "State dump: file item 'closed' refers to a closed file.");
    EXPECT_EQ(log.texts()[3], "State dump: file item 'again' refers to a closed file.");
}

TEST_F(LuaStateDumpTest, GroupItems)
{
    EXPECT_EQ(text("d:addGroupItem(m)"), "0");
    const_cast<OvLogCategory&>(luaMeshLogger()).setEnabled(ErrorLevel, true);
    OvLogCapture log("luacoreMesh");
    EXPECT_EQ(text("d:addGroupItem(m, 0)"), "nil");  // the group is taken
    // A dump that lacks an item it was given is neither written nor read.
    EXPECT_EQ(text("d:init()"), "false");
    ASSERT_FALSE(log.texts().isEmpty());
    EXPECT_EQ(log.texts().last(), "State dump: 1 of the items given to it were refused (see the messages above); a "
                                  "dump without them would not restore the run.");
    ASSERT_EQ(run("d:setGroupActive(0, false)"), "");
    EXPECT_EQ(run("d:setGroupActive()"),
              "[string \"d:setGroupActive()\"]:1: bad argument #1 to 'setGroupActive' (number expected, got no value)");
}

// A lent matrix turns into a copy when the loan ends; the dump would keep
// the lender's.
TEST_F(LuaStateDumpTest, LentMatrixRefused)
{
    arma::Mat<double> outside(2, 2, arma::fill::ones);
    OvLuaMatrixLoan loan(env.state(), outside, luaMeshLogger());
    lua_setglobal(env.state(), "lent");
    EXPECT_EQ(run("d:addStateItem(lent)"), "Invalid dump object type in call to addStateItem().");
}

// Main and worker states both get the dump, interpolator and mesh-to-mesh
// globals.
TEST_F(LuaStateDumpTest, RegisteredInEveryState)
{
    AutoLuaEnv worker;
    OvLuaPrepareEnvironment(&worker, simulation.get(), luaMeshLogger(), false);
    const char* names[] = {"StateDump", "NodeToCellPointInterpolator", "NodeToElementPointInterpolator",
                           "GaussToElementPointInterpolator", "GaussToElementNodeInterpolator",
                           "GaussNeighborsToNodeInterpolator", "NodeCloudToPointInterpolator",
                           "GaussCloudToPointInterpolator", "meshNodesToMeshNodes", "meshNodesToMeshGauss",
                           "meshGaussToMeshNodes", "meshGaussToMeshGauss", "splineMeshNodesToMeshNodes",
                           "splineMeshNodesToMeshGauss", "splineMeshGaussToMeshNodes", "splineMeshGaussToMeshGauss",
                           "nodeBasedMeshGaussToNodes", "elementBasedMeshGaussToNodes"};
    for (const char* name : names) {
        const std::string check = std::string("assert(type(") + name + ") == 'function')";
        EXPECT_EQ(run(check.c_str()), "") << name;
        EXPECT_EQ(runIn(worker.state(), check.c_str()), "") << name;
    }
    EXPECT_EQ(runIn(worker.state(), "assert(type(StateDump({})) == 'stateDump')"), "");
}
