// User-function evaluators over the in-test mesh: binding messages, Lua and
// native evaluation, and evaluation on several threads at once.

#include "OvTestMesh.h"

#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvPhysicsUserFunctions.h"
#include "model/OvSimulationData.h"
#include "model/OvUserFunction.h"
#include "model/OvUserFunctionEvaluator.h"
#include "model/OvValueSetEvalContext.h"
#include "plugin/OvPluginObjectFactory.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaFunction.h"

#include "../OvValueTestSupport.h"

#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Two unit quads side by side: nodes 0-2 on y = 0, 3-5 on y = 1.
struct TwoQuads : OvTestMesh {
    // Node n lies at (n % 3, n / 3). The cells list their nodes counter-clockwise and share the
    // edge between nodes 1 and 4.
    TwoQuads() : OvTestMesh(2)
    {
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                addNode(i, j);
        addCell(OV_QUAD4, {0, 1, 4, 3});
        addCell(OV_QUAD4, {1, 2, 5, 4});
    }
};

// A mesh of nodes only.
class NodeMesh : public OvMesh
{
public:
    // Serves to show that a cell function cannot be bound on a mesh without cells. It reports no
    // nodes and gives no coordinate accessor, so it is not fit for evaluation.
    NodeMesh() : OvMesh(nullptr, "nodes", "node cloud", ovTestMeshLogger()) {}
    const char* pluginName() const override { return "test"; }
    const char* pluginType() const override { return "nodeMesh"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    bool hasCapability(const QString&) const override { return false; }
    void pushProxy(lua_State*, const OvLogCategory&) override {}
    OvValueInfo* nodeCoordInfo() const override { return _coord.get(); }
    OvValueAccessor* nodeCoordAccessor(const Unit&, const OvLogCategory&) const override { return nullptr; }
    int numNodes() const override { return 0; }
    const QMap<QString, OvNodeSet*>& nodeSets() const override { return _sets; }
    quint64 nodeMemory() const override { return 0; }
    quint64 nodeSetsMemory() const override { return 0; }

private:
    std::unique_ptr<OvValueInfo> _coord{
        new OvValueInfo("coord", "c", Unit(), OV_VK_NODE_COORDINATE, OV_DIM_VECTOR, 2, 1)};
    QMap<QString, OvNodeSet*> _sets;
};

// One row gives a scalar, more give a vector. The mesh that the definition is added to takes it
// over.
OvValueInfo* valueInfo(const char* id, OvValueSetKind kind, int nlin = 1, const char* unit = "")
{
    auto* info = new OvValueInfo(id, QString(id) + " value", Unit(unit, false), kind,
                                 nlin == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR, nlin, 1);
    info->setAllocMode(OV_ALLOC_FULL);
    return info;
}

// Native functions of an in-test plugin: "scaled" returns 10 * p1 + p2 and
// fails at index 3.
class TestUserFunctions : public OvPhysicsUserFunctions
{
public:
    TestUserFunctions() : OvPhysicsUserFunctions(nullptr, "User Functions", QString(), ovTestMeshLogger()) {}
    const char* pluginName() const override { return "testFunctions"; }
    QStringList functionList() override { return {"scaled"}; }
    OvUserFunctionCall findFunction(const QString& name) override
    {
        // An empty callable tells the binding code that the plugin has no such function, which it
        // turns into a "does not implements" message.
        if (name != "scaled")
            return {};
        return [](const OvUserFunctionCallRecord& call, double* result, int n) {
            // n is the number of parameters, not the size of the result: the test passes two
            // parameters and binds to a scalar. call.index is zero-based, so index 3 is the node
            // whose number is 4.
            if (call.index == 3 || n != 2)
                return false;
            result[0] = 10 * call.parameter(0)[0] + call.parameter(1)[0];
            return true;
        };
    }
};

class TestFactory : public OvPluginObjectFactory
{
public:
    TestFactory() : OvPluginObjectFactory("testFunctions") {}
    OvPluginObject* create(const QString& category, const QString& type, OvSimulationData*, const QString&,
                           const QString&) override
    {
        // Counts every call, including those that return null, so the sharing test notices any
        // additional request to the plugin.
        ++created;
        return category == "Physics" && type == "userFunctions" ? new TestUserFunctions : nullptr;
    }
    const QStringList& versionInfo() override { return _list; }
    const QStringList& revisionDependencies() override { return _list; }
    int created = 0;

private:
    QStringList _list;
};

// Provides the mesh, its values, a clock and one Lua state per thread. Tests make a function with
// luaFunction, tie it to a value with bound and evaluate it by zero-based index, or use bindError
// when the binding itself must fail.
class EvaluatorTest : public OvValueTest
{
protected:
    // Four workers and the main thread make five threads, which is why envs holds five states.
    EvaluatorTest() : OvValueTest(4) {}

    void SetUp() override
    {
        // The clock is set to 7200 s, so a time parameter requested in hours reads 2.
        sim.setCurrentTimeUnit(Unit("s", false));
        sim.setCurrentTime(7200, false);
        // The target's size fixes what a function has to return: "out" needs a table of four
        // numbers, while "h" and "load" take one number.
        ASSERT_TRUE(mesh.addNodeValueSet(valueInfo("h", OV_VK_NODE_ATTRIBUTE, 1, "m"), -1, -1));
        ASSERT_TRUE(mesh.addNodeValueSet(valueInfo("v", OV_VK_NODE_ATTRIBUTE, 3), -1, -1));
        ASSERT_TRUE(mesh.addNodeValueSet(valueInfo("out", OV_VK_NODE_ATTRIBUTE, 4), -1, -1));
        ASSERT_TRUE(mesh.addCellAttributeSet(valueInfo("E", OV_VK_CELL_ATTRIBUTE)));
        ASSERT_TRUE(mesh.addCellAttributeSet(valueInfo("load", OV_VK_CELL_ATTRIBUTE)));
        std::unique_ptr<OvValueAccessor> h(mesh.nodeValueAccessor("h", Unit(), logger));
        for (int n = 0; n < 6; ++n)
            h->setScalarValue(n, n % 3);  // h = x
        std::unique_ptr<OvCellAccessor> e(mesh.cellAttributeAccessor("E", Unit(), logger));
        // Only the second cell gets a value, so a mix-up of the cells would show up as the default
        // instead of 30.
        e->setScalarValue(mesh.cell(1), 30.0);
    }

    // The same Lua code on every thread's state.
    OvUserFunction* luaFunction(const char* id, OvUserFunctionType type, const char* code)
    {
        auto* f = new OvUserFunction(id, type);
        // A Lua state must not be used by two threads at once. The code is therefore compiled
        // separately in each state and registered under the thread's index, with 0 for the main
        // thread.
        for (int t = 0; t < int(envs.size()); ++t) {
            lua_State* L = envs[size_t(t)].state();
            EXPECT_EQ(luaL_loadstring(L, code), LUA_OK);
            // Running the chunk leaves the function it returns on top of the stack. LuaFunction
            // takes it from there, and the pop afterwards restores the stack.
            EXPECT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
            f->setLuaMethod(t, new LuaFunction(&envs[size_t(t)], -1, true));
            lua_pop(L, 1);
        }
        // The model owns the function from here on, and the returned pointer is for use only.
        sim.modelData()->addUserFunction(f);
        return f;
    }

    // Node values are searched first, with -1 accepting any kind, and then the cell attributes.
    OvValueInfo* target(const char* id) { return mesh.nodeValueInfo(id, -1) ? mesh.nodeValueInfo(id, -1) : mesh.cellAttributeInfo(id); }

    // Binds f to the value id; the message when binding fails.
    QString bindError(OvUserFunction* f, const char* id, const OvMesh* on = nullptr)
    {
        // The evaluator only lives for this attempt; what the tests compare is the message. The
        // mesh can be replaced to provoke a mismatch between function and mesh type.
        OvUserFunctionEvaluator e(f);
        QString err;
        const OvValueInfo* info = target(id);
        EXPECT_FALSE(e.bind(info, &sim, on ? on : &mesh, logger, err));
        return err;
    }

    std::unique_ptr<OvUserFunctionEvaluator> bound(OvUserFunction* f, const char* id)
    {
        std::unique_ptr<OvUserFunctionEvaluator> e(new OvUserFunctionEvaluator(f));
        QString err;
        // A failed binding is recorded but does not stop the test, because this function returns a
        // value and cannot use ASSERT. The evaluator is returned in either case.
        EXPECT_TRUE(e->bind(target(id), &sim, &mesh, logger, err)) << qPrintable(err);
        return e;
    }

    // The Lua states outlive the functions that refer into them.
    std::vector<AutoLuaEnv> envs = std::vector<AutoLuaEnv>(5);
    // Both maps come before sim, which is constructed from them. One test adds an option after
    // that, and evaluators bound later follow it, so sim works on these maps and not on an early
    // copy.
    QVariantMap constants;
    QVariantMap options;
    OvSimulationData sim{nullptr, nullptr, constants, options};
    TwoQuads mesh;
};

}  // namespace

TEST_F(EvaluatorTest, BindingFailuresNameWhatIsWrong)
{
    const QString tail = " for user function f when tied to mesh testMesh.";
    struct Case
    {
        const char* param;
        const char* unit;
        int dim;
        int history;
        QString message;
    };
    // Each row breaks one property of a parameter that is otherwise acceptable: its dimension,
    // history, name or unit. Time and dt refuse metres as not being a time unit, while h in
    // seconds fails later, when its accessor is created, and so gets the additional hint with both
    // units.
    const std::vector<Case> nodeCases = {
        {"v", "", 3, 0, "Invalid dimension for parameter v" + tail},
        {"h", "", -1, 1, "Invalid history value for parameter h" + tail},
        {"missing", "", -1, 0, "Unknown parameter missing" + tail},
        {"time", "m", -1, 0, "Invalid unit for parameter time" + tail},
        {"dt", "m", -1, 0, "Invalid unit for parameter dt" + tail},
        {"h", "s", -1, 0,
         "Could not create an accessor for parameter h" + tail
             + "\n  Check compatibility between the source unit (m) and the requested unit (s)."},
    };
    // A new function per case keeps the parameters from adding up, since the first bad one would
    // hide the others.
    for (const Case& c : nodeCases) {
        OvUserFunction f("f", OV_NODE_FUNCTION);
        f.addParameter(c.param, Unit(c.unit, false), c.dim, c.history, OV_INTERP_DEFAULT, QVariant());
        EXPECT_EQ(bindError(&f, "out"), c.message) << c.param;
    }

    // A node function is evaluated per node and cannot fill a value stored per cell. The target's
    // kind is checked even though the function has no parameters.
    OvUserFunction nodeFunction("f", OV_NODE_FUNCTION);
    EXPECT_EQ(bindError(&nodeFunction, "E"), "Incompatible function type while trying to bind user function f to "
                                             "cell attribute 'E'.");
    OvUserFunction cellFunction("c", OV_CELL_FUNCTION);
    NodeMesh nodes;
    EXPECT_EQ(bindError(&cellFunction, "out", &nodes),
              "Mesh nodes type is not compatible with user function c type.");
    OvUserFunction badMode("f", OV_CELL_FUNCTION);
    badMode.addParameter("h", Unit(), -1, 0, OV_INTERP_RESERVED, QVariant());
    EXPECT_EQ(bindError(&badMode, "load"), "Invalid interpolation mode for parameter h" + tail);
}

TEST_F(EvaluatorTest, GaussParametersShareOneRuleSet)
{
    // The second rule set makes index 1 valid, so that g1 can be defined on other integration
    // points than g0.
    mesh.addIntegrationRuleSet();
    for (int set : {0, 1}) {
        OvValueInfo* info = valueInfo(set ? "g1" : "g0", OV_VK_GAUSS_ATTRIBUTE);
        info->setRuleSet(set);
        ASSERT_TRUE(mesh.addGaussAttributeSet(info));
    }
    std::unique_ptr<OvGaussAccessor> g(mesh.gaussAttributeAccessor("g0", Unit(), logger));
    ASSERT_TRUE(g->setScalarValue(mesh.cell(1), 2, 4.5));

    OvUserFunction* both = luaFunction("both", OV_CELL_FUNCTION, "return function(a, b) return a + b end");
    both->addParameter("g0", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    both->addParameter("g1", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    // The two parameters belong to rule sets 0 and 1, so one integration point index could not
    // mean the same place for both. Binding must fail here, before any evaluation.
    EXPECT_EQ(bindError(both, "load"),
              "Could not create an accessor for parameter g1 for user function both when tied to mesh testMesh.\n"
              "  This function has more than one Gauss attribute parameter with conflicting integration rules.");

    OvUserFunction* one = luaFunction("one", OV_CELL_FUNCTION, "return function(g) return 2 * g end");
    one->addParameter("g0", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    auto e = bound(one, "load");
    // The evaluator takes its rule set from its Gauss parameter, which tells callers which points
    // their index must refer to.
    EXPECT_EQ(e->gaussRuleSet(), 0);
    QString err;
    // Reads integration point 2 of the second cell directly, so the function returns 2 * 4.5 = 9
    // and no point coordinates are needed.
    const double* r = e->evaluate(1, nullptr, 2, err);
    ASSERT_NE(r, nullptr) << qPrintable(err);
    EXPECT_EQ(r[0], 9.0);
    // Without an integration point a point is required.
    EXPECT_EQ(e->evaluate(1, nullptr, -1, err), nullptr);
    EXPECT_EQ(err, "Error evaluating user function one at index 2: No evaluation point was given.");
    // A field g = 1 at every point of the cell interpolates to 1 anywhere.
    for (int ip = 0; ip < 4; ++ip)
        ASSERT_TRUE(g->setScalarValue(mesh.cell(0), ip, 1.0));
    const arma::vec centre{0.3, -0.2};
    r = e->evaluate(0, &centre, -1, err);
    ASSERT_NE(r, nullptr) << qPrintable(err);
    // A tolerance is needed because interpolating from the integration points rounds, even for a
    // constant field.
    EXPECT_NEAR(r[0], 2.0, 1e-12) << qPrintable(err);
}

TEST_F(EvaluatorTest, NodeFunctionReceivesTimeCoordinatesAndNumber)
{
    // The five arguments arrive in the order in which the parameters are added below. The mesh id
    // is received but not returned, since the target has room for four numbers.
    OvUserFunction* f = luaFunction("f", OV_NODE_FUNCTION,
                                    "return function(t, x, n, id, h) return { t, x[1] + 10 * x[2], n, h } end");
    f->addParameter("time", Unit("h", false), -1, 0, OV_INTERP_DEFAULT, QVariant());
    f->addParameter("coordinate", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    f->addParameter("nodeid", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    f->addParameter("meshid", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    f->addParameter("h", Unit("mm", false), -1, 0, OV_INTERP_DEFAULT, QVariant());
    auto e = bound(f, "out");
    QString err;
    const double* r = e->evaluate(0, nullptr, -1, err);
    ASSERT_NE(r, nullptr) << qPrintable(err);
    EXPECT_TRUE(err.isEmpty());
    // At node 0 the time is 7200 s = 2 h, the coordinates are (0, 0) and h is 0. The node number
    // is 1 because functions receive one-based numbers.
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{2.0, 0.0, 1.0, 0.0}));
    r = e->evaluate(5, nullptr, -1, err);  // node (2, 1), h = 2 m
    ASSERT_NE(r, nullptr);
    // The second entry is 2 + 10 * 1 = 12, which shows both coordinates at once. The node number
    // is 6, and 2 m become 2000 mm.
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{2.0, 12.0, 6.0, 2000.0}));

    // dt in minutes: previous 5400 s, current 7200 s.
    OvUserFunction* step = luaFunction("step", OV_NODE_FUNCTION, "return function(dt) return dt end");
    step->addParameter("dt", Unit("min", false), -1, 0, OV_INTERP_DEFAULT, QVariant());
    // Bound to a scalar, so the Lua function returns a plain number instead of a table.
    auto dt = bound(step, "h");
    sim.setPreviousTime(5400);
    r = dt->evaluate(0, nullptr, -1, err);
    ASSERT_NE(r, nullptr) << qPrintable(err);
    // (7200 - 5400) s / 60 = 30 min. The previous time is set after binding, so the evaluator must
    // read the clock on each evaluation.
    EXPECT_NEAR(r[0], 30.0, 3e-11);

    // The clock's unit changed after binding: reported, not passed as -1.
    sim.setCurrentTimeUnit(Unit("m", false));
    r = e->evaluate(0, nullptr, -1, err);
    EXPECT_EQ(err, "Error evaluating user function f at index 1: Time parameter 'time' can not be converted "
                   "from the time unit 'm'.");
    // The evaluation still delivers a result, with 0 in place of the time, and reports the problem
    // only through err. Checking the pointer alone is not enough to detect this.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 0.0);
}

TEST_F(EvaluatorTest, LuaResultsAndFailures)
{
    OvValueInfo* out = mesh.nodeValueInfo("out", -1);
    // The vector is a temporary that dies at the end of the statement, so setDefValue has to copy
    // the four numbers during the call.
    out->setDefValue(std::vector<double>{1, 2, 3, 4}.data());
    OvUserFunction* nil = luaFunction("nil", OV_NODE_FUNCTION, "return function() return nil end");
    OvUserFunction* number = luaFunction("number", OV_NODE_FUNCTION, "return function() return 5 end");
    // Level 0 in error() stops Lua from adding a chunk name and line, so the message is exactly
    // "bad node". The function fails for node number 4, which is index 3.
    OvUserFunction* raise = luaFunction("raise", OV_NODE_FUNCTION,
                                        "return function(n) if n == 4 then error('bad node', 0) end return {} end");
    raise->addParameter("nodeid", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    QString err;

    auto nilEvaluator = bound(nil, "out");
    // A nil result stands for the default of the target value, so the evaluation succeeds with 1,
    // 2, 3, 4.
    const double* r = nilEvaluator->evaluate(0, nullptr, -1, err);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{1, 2, 3, 4}));

    // A target with four components needs a table; a single number is refused instead of being
    // spread over the components.
    EXPECT_EQ(bound(number, "out")->evaluate(0, nullptr, -1, err), nullptr);
    EXPECT_EQ(err, "Error evaluating user function number at index 1: Error: user function number result should "
                   "be a table.");

    auto e = bound(raise, "out");
    EXPECT_EQ(e->evaluate(3, nullptr, -1, err), nullptr);
    EXPECT_EQ(err, "Error evaluating user function raise at index 4: bad node");
    // The failed call left nothing on the stack.
    EXPECT_EQ(lua_gettop(envs[0].state()), 0);
    // The same evaluator must work again after a failure, here with a node whose function returns
    // an empty table.
    EXPECT_NE(e->evaluate(2, nullptr, -1, err), nullptr);
}

TEST_F(EvaluatorTest, InvalidNodeIndicesAreZeroedAndReported)
{
    OvUserFunction* f = luaFunction("f", OV_NODE_FUNCTION, "return function(v) return { v[1], v[2], v[3], 1 } end");
    f->addParameter("v", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    QString err;
    auto e = bound(f, "out");
    // The mesh has six nodes, so index 40 has no value for v. The function still runs with a zero
    // vector, which the constant 1 in the fourth entry proves, and err carries the message
    // although the pointer is not null.
    const double* r = e->evaluate(40, nullptr, -1, err);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(err, "Error evaluating user function f at index 41: Parameter 'v' can not be evaluated at this index. "
                   "Its value will be set to the zero vector (dim=3).");

    options.insert("disabledWarnings", QStringList{"InvalidFunctionParameterIndex"});
    // With the warning disabled the zero vector is used without a message. err still held the
    // earlier text, so it being empty shows that evaluate resets it.
    EXPECT_NE(bound(f, "out")->evaluate(40, nullptr, -1, err), nullptr);
    EXPECT_TRUE(err.isEmpty()) << qPrintable(err);
}

TEST_F(EvaluatorTest, CellFunctionReadsCellValuesAndInterpolatesNodes)
{
    OvUserFunction* f = luaFunction("f", OV_CELL_FUNCTION,
                                    "return function(id, e, x, h, hs, nat) "
                                    "return 1000 * id + e + x[1] + 10 * x[2] + 100 * h + hs[2] + nat[1] end");
    f->addParameter("cellid", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    f->addParameter("E", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    f->addParameter("ipoint", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    // The same value is added twice with different modes: the default one arrives as a number
    // interpolated at the point, and the other as a table of the values at the cell's nodes.
    f->addParameter("h", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    f->addParameter("h", Unit(), -1, 0, OV_INTERP_NO, QVariant());
    f->addParameter("nipoint", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    auto e = bound(f, "load");
    // The evaluator reports in advance that a point is needed, so callers can supply one instead
    // of running into the error below.
    EXPECT_TRUE(e->needsPoint());
    QString err;
    EXPECT_EQ(e->evaluate(1, nullptr, -1, err), nullptr);
    EXPECT_EQ(err, "Error evaluating user function f at index 2: No evaluation point was given.");

    // Natural (0.5, 0) in the second quad is (1.75, 0.5): h = x there; the
    // no-interpolation parameter lists h at the cell's nodes (1, 2, 2, 1).
    const arma::vec natural{0.5, 0.0};
    const double* r = e->evaluate(1, &natural, -1, err);
    ASSERT_NE(r, nullptr) << qPrintable(err);
    // The terms are 1000 * 2 for the one-based cell number, 30 for E, 1.75 + 10 * 0.5 for the
    // point, 100 * 1.75 for the interpolated h, 2 for the second node value and 0.5 for the
    // natural coordinate. They add up to 2214.25, and the tolerance is 1e-12 of that.
    EXPECT_NEAR(r[0], 2000 + 30 + 1.75 + 5 + 175 + 2 + 0.5, 2.21425e-09);
}

TEST_F(EvaluatorTest, NativeFunctionsShareOneObjectPerPlugin)
{
    TestFactory factory;
    auto* f = new OvUserFunction("nf", OV_NODE_FUNCTION);
    f->setCMethod("testFunctions", "scaled", &factory);
    f->addParameter("h", Unit("mm", false), -1, 0, OV_INTERP_DEFAULT, QVariant());
    f->addParameter("nodeid", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    sim.modelData()->addUserFunction(f);
    auto e = bound(f, "h");
    // The second binding must reuse the plugin object that the mesh keeps from the first, so the
    // factory is asked once and the map holds a single entry.
    auto again = bound(f, "h");
    EXPECT_EQ(factory.created, 1);
    EXPECT_EQ(mesh.userFunctionsObjMap().size(), 1);

    QString err;
    const double* r = e->evaluate(2, nullptr, -1, err);
    ASSERT_NE(r, nullptr) << qPrintable(err);
    // Node 2 has h = 2 m, passed as 2000 mm, and the node number 3, which gives 10 * 2000 + 3 =
    // 20003.
    EXPECT_EQ(r[0], 10 * 2000.0 + 3);
    EXPECT_EQ(e->evaluate(3, nullptr, -1, err), nullptr);
    // The message of a failed native function shows the zero-based index, whereas those of the Lua
    // functions count from one.
    EXPECT_EQ(err, "Error evaluating C user function nf at index 3");

    OvUserFunction missing("mf", OV_NODE_FUNCTION);
    missing.setCMethod("testFunctions", "absent", &factory);
    // The plugin object exists, but its findFunction returns an empty callable for this name, so
    // binding fails before anything is called.
    EXPECT_EQ(bindError(&missing, "h"),
              "Plugin 'testFunctions' does not implements function 'absent', referenced by user function mf.");
}

TEST_F(EvaluatorTest, ContextCachesOneEvaluatorPerFunction)
{
    OvUserFunction* f = luaFunction("f", OV_NODE_FUNCTION, "return function() return 1 end");
    OvUserFunction* broken = luaFunction("broken", OV_NODE_FUNCTION, "return function() return 1 end");
    // The parameter names a value that does not exist yet, so the first binding of this function
    // has to fail.
    broken->addParameter("later", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    OvValueSetEvalContext context(&sim, &mesh);
    const OvValueInfo* h = mesh.nodeValueInfo("h", -1);
    QString err;
    OvUserFunctionEvaluator* e = context.userFunctionEvaluator("f", h, logger, err);
    ASSERT_NE(e, nullptr);
    // Looking up by name and by pointer must lead to the same cached evaluator; otherwise the
    // function would be bound twice.
    EXPECT_EQ(context.userFunctionEvaluator(f, h, logger, err), e);
    EXPECT_EQ(OvValueSetEvalContext::evaluatorFunction(e), f);

    EXPECT_EQ(context.userFunctionEvaluator(broken, h, logger, err), nullptr);
    EXPECT_EQ(err, "Unknown parameter later for user function broken when tied to mesh testMesh.");
    // A failed binding is not cached. Were it kept, the request after adding the value "later"
    // could not succeed.
    EXPECT_EQ(context.evaluatorMap().size(), 1);
    ASSERT_TRUE(mesh.addNodeValueSet(valueInfo("later", OV_VK_NODE_ATTRIBUTE), -1, -1));
    EXPECT_NE(context.userFunctionEvaluator(broken, h, logger, err), nullptr);
    EXPECT_EQ(context.evaluatorMap().size(), 2);
}

TEST_F(EvaluatorTest, ThreadsEvaluateOneEvaluatorAtOnce)
{
    OvUserFunction* f = luaFunction("f", OV_NODE_FUNCTION,
                                    "return function(n, x, h) return { n, x[1], x[2], h } end");
    f->addParameter("nodeid", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    f->addParameter("coordinate", Unit(), -1, 0, OV_INTERP_DEFAULT, QVariant());
    f->addParameter("h", Unit("mm", false), -1, 0, OV_INTERP_DEFAULT, QVariant());
    auto e = bound(f, "out");
    // Workers are numbered from 1 to 4, so slot 0 stays unused. Each worker writes only its own
    // slot, and for that reason no lock is needed.
    std::vector<const double*> pointers(5, nullptr);
    // Atomic because the workers all count into it. EXPECT macros are left to the main thread
    // after the run.
    std::atomic<int> wrong{0};
    onWorkers(4, [&](int w) {
        // The message string belongs to the worker, since the evaluator writes to it on each call.
        QString err;
        for (int round = 0; round < 500; ++round)
            for (int n = 0; n < 6; ++n) {
                const double* r = e->evaluate(n, nullptr, -1, err);
                // For n = 5 this is node number 6 at (2, 1) with h = 2 m: {6, 2, 1, 2000}. Results
                // mixed up between threads would show as another node's numbers.
                const double expected[4] = {n + 1.0, double(n % 3), double(n / 3), 1000.0 * (n % 3)};
                // The null check comes first, so a failed evaluation is counted before the
                // comparison could read through the pointer.
                if (!r || !err.isEmpty() || !std::equal(expected, expected + 4, r))
                    ++wrong;
                pointers[size_t(w)] = r;
            }
    });
    EXPECT_EQ(wrong.load(), 0);
    for (int w = 1; w <= 4; ++w) {
        // The result buffers start on 64-byte boundaries and differ between the workers. If two
        // shared one, a thread could overwrite a result that another is still reading.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointers[size_t(w)]) % 64, 0u);
        for (int v = w + 1; v <= 4; ++v)
            EXPECT_NE(pointers[size_t(w)], pointers[size_t(v)]);
    }
}
