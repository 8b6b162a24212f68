// The valueInfo object: reading a definition, and the changes allowed only
// on a definition the object owns.

#include "LuaCoreTestFixture.h"
#include "OvLuaCoreLibVersion.h"
#include "OvLuaValueInfo.h"
#include "model/OvValueInfo.h"

namespace
{
OvLogCategory infoLogger("luacoreValueInfo");

// Sets up three Lua globals: scalar is node based, vec is Gauss based, and both are owned by their
// Lua objects; shared stays with the fixture. Ownership decides which setters are allowed.
class ValueInfoTest : public LuaCoreTest
{
protected:
    void SetUp() override
    {
        auto* scalar = new OvValueInfo("u", "displacement", Unit("m", false), OV_VK_NODE_ATTRIBUTE,
                                       OV_DIM_SCALAR, 1, 1);
        const double half = 0.5;
        scalar->setDefValue(&half);
        push("scalar", new OvLuaValueInfo(scalar, infoLogger, true));

        auto* vec = new OvValueInfo("v", "velocity", Unit("m/s", false), OV_VK_GAUSS_ATTRIBUTE,
                                    OV_DIM_VECTOR, 3, 1);
        // One default value for each of the three components declared above.
        const double def[] = {1, 2, 3};
        vec->setDefValue(def);
        vec->setConstantMap({{"a", 1.5}});
        push("vec", new OvLuaValueInfo(vec, infoLogger, true));

        shared = new OvValueInfo("s", "stress", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        // The default is a function name here instead of numbers, so defValue() returns a string
        // for this definition.
        shared->setDefFunction("initialStress");
        push("shared", new OvLuaValueInfo(shared, infoLogger, false));
    }
    // The state is closed first, so that the Lua object pointing to shared is gone before the
    // definition is deleted. In the other order that object would outlive what it points to.
    void TearDown() override
    {
        env.closeState();
        delete shared;  // the object did not own it
    }
    // lua_setglobal pops what pushObject left, so the stack is level again after each call.
    void push(const char* name, OvLuaValueInfo* object)
    {
        LuaProxy::pushObject(env.state(), object);
        lua_setglobal(env.state(), name);
    }
    OvValueInfo* shared = nullptr;
};

TEST_F(ValueInfoTest, ReadsTheDefinition)
{
    struct Case { const char* expr; const char* expected; };
    // The form of a result depends on the definition: a default is a number for size 1, a table
    // for size 3 and a string for a function. ruleSet() is nil for the node-based scalar and 1 for
    // the Gauss-based vec.
    const Case cases[] = {
        {"scalar:id()", "u"},               {"scalar:description()", "displacement"},
        {"scalar:unit()", "m"},             {"scalar:isNodeBased()", "true"},
        {"vec:isNodeBased()", "false"},     {"scalar:dimType()", "scalar"},
        {"vec:dimType()", "vector"},        {"vec:size()", "3"},
        {"vec:nlin()", "3"},                {"vec:ncol()", "1"},
        {"scalar:isScalar()", "true"},      {"scalar:defValue()", "0.5"},
        {"table.concat(vec:defValue(), ',')", "1,2,3"},
        {"shared:defValue()", "initialStress"},
        {"scalar:format()", "12.2f"},       {"scalar:constMap()", "nil"},
        {"vec:constMap().a", "1.5"},        {"tostring(scalar)", "valueInfo for 'u'"},
        {"getmetatable(vec).__typeName", "valueInfo"},
        {"scalar:ruleSet()", "nil"},        {"vec:ruleSet()", "1"},
        {"scalar:history()", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.expr), c.expected) << c.expr;
}

TEST_F(ValueInfoTest, ChangesOnAnOwnedDefinition)
{
    struct Case { const char* code; const char* expr; const char* expected; };
    // The rows run in order on one Lua state and build on each other: the last one expects the
    // 10.4e set by the row before it. A rule set on the node-based scalar raises no error but has
    // no effect. setFormat reports failure by its return value, which is why the calls are wrapped
    // in assert.
    const Case cases[] = {
        {"scalar:setHistory(true)", "scalar:history()", "true"},
        {"scalar:setHistory(5)", "scalar:history()", "5"},
        {"scalar:setHistory(false)", "scalar:history()", "false"},
        {"scalar:setHistory(-1)", "scalar:history()", "false"},
        {"scalar:setRuleSet(2)", "scalar:ruleSet()", "nil"},
        {"vec:setRuleSet(2)", "vec:ruleSet()", "2"},
        {"assert(vec:setFormat('10.4e'))", "vec:format()", "10.4e"},
        {"assert(not vec:setFormat('x.y'))", "vec:format()", "10.4e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.code), "") << c.code;
        EXPECT_EQ(text(c.expr), c.expected) << c.code;
    }
}

// Each test gets a fresh fixture, so vec starts again with rule set 1 and no history, whatever the
// previous test changed.
TEST_F(ValueInfoTest, RefusesChangesThatBreakStorage)
{
    struct Case { const char* code; const char* message; };
    const Case cases[] = {
        {"vec:setRuleSet(0)", "Error: Invalid rule set in call to 'valueInfo':setRuleSet()."},
        {"vec:setHistory(-2)", "Error: Invalid history in call to 'valueInfo':setHistory()."},
        {"shared:setRuleSet(1)", "Error: Definition in use in call to 'valueInfo':setRuleSet()."},
        {"shared:setHistory(true)", "Error: Definition in use in call to 'valueInfo':setHistory()."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.code), c.message) << c.code;
    // A refused call must leave the definition as it was, so the starting values are still there.
    EXPECT_EQ(text("vec:ruleSet()"), "1");
    EXPECT_EQ(text("vec:history()"), "false");
    // the print format stays free on a shared definition
    EXPECT_EQ(run("assert(shared:setFormat('8.3f'))"), "");
    EXPECT_EQ(text("shared:format()"), "8.3f");
}

// Needs no fixture, since both functions return plain lists without a Lua state.
TEST(LuaCoreLibVersion, Lists)
{
    EXPECT_EQ(OvLuaCoreLibVersionInfo(),
              QStringList({"2.1.0", "Jun-10-2024", "4119", "Jun-10-2024 19:18:11", "4121", "orvaLuaCoreLib"}));
    // The entries alternate between a name and its number, so the order matters as much as the
    // content.
    EXPECT_EQ(OvLuaCoreLibRevisionDependencies(),
              QStringList({"utils/luakit", "3871", "utils/unit", "4019", "orvaCoreLib", "4121"}));
}
}  // namespace
