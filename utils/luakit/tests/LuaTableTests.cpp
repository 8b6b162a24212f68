// Table and function references, calls, list and map filling, walks and protected calls.

#include "LuaTestFixture.h"

#include <QPoint>

#include <stdexcept>

using LuaReferenceTest = LuaTest;

TEST_F(LuaReferenceTest, RegistryReferenceSurvivesClearedStack)
{
    run("return {x = 1}");
    LuaTable t(&env, -1, true);
    env.setTop(0);
    EXPECT_EQ(t.getField("x").toDouble(), 1.0);
    EXPECT_EQ(env.top(), 0);
}

TEST_F(LuaReferenceTest, CopiesAreIndependent)
{
    run("return {x = 2}");
    auto* first = new LuaTable(&env, -1, true);
    env.pop(1);
    LuaTable copy = *first;
    EXPECT_NE(copy.ref(), first->ref());
    delete first;
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(copy.getField("x").toDouble(), 2.0);
    LuaTable assigned;
    assigned = copy;
    assigned = assigned;
    EXPECT_EQ(assigned.getField("x").toDouble(), 2.0);
    expectStackUnchanged();
}

TEST_F(LuaReferenceTest, MakeRefAndStackIndices)
{
    lua_pushnumber(L, 0);
    run("return {y = 3}");
    LuaTable t(&env, -1);
    EXPECT_EQ(t.objectPos(), startTop + 2);
    lua_remove(L, startTop + 1);
    t.adjustStackIndex(-1);
    EXPECT_EQ(t.getField("y").toDouble(), 3.0);
    t.makeRef();
    env.pop(1);
    EXPECT_EQ(t.getField("y").toDouble(), 3.0);
    expectStackUnchanged();
}

TEST_F(LuaReferenceTest, FieldsAndIndicesReadAndWrite)
{
    LuaTable t(&env);
    t.setField("a", 1);
    t.setField(QString::fromUtf8("é"), "text", true);
    t.setField(QVariant(2.5), true);
    t.setIndex(1, "one");
    t.setIndex(2, QVariant(), true);
    t.setIndex(3, 3);
    EXPECT_EQ(env.top(), startTop + 1);
    EXPECT_EQ(t.getField("a").toDouble(), 1.0);
    EXPECT_EQ(t.getField(QString::fromUtf8("é")).toString(), "text");
    EXPECT_EQ(t.getIndex(1).toString(), "one");
    EXPECT_FALSE(t.getIndex(2).isValid());
    t.pushField("a");
    EXPECT_EQ(lua_tonumber(L, -1), 1.0);
    env.pop(1);
    env.setGlobal("t", t.toVariant());
    EXPECT_EQ(evalGlobal("r = t[2.5]", "r").toBool(), true);
    env.pop(1);
    expectStackUnchanged();
}

TEST_F(LuaReferenceTest, UnboundReferencesAreHarmless)
{
    LuaTable t;
    EXPECT_FALSE(t.isValid());
    EXPECT_FALSE(t.getField("x").isValid());
    EXPECT_EQ(t.size(), 0);
    EXPECT_TRUE(t.toStringList().isEmpty());
    t.setField("x", 1);
    t.fromVariantMap({{"a", 1}}, false);
    QString error;
    EXPECT_FALSE(t.callFunction("f", 0, error));
    EXPECT_FALSE(LuaFunction().call(0, error));
    EXPECT_EQ(error, "Function (null reference) not found");
    int visited = 0;
    t.traverse([&](QVariant, QVariant) { return ++visited > 0; });
    EXPECT_EQ(visited, 0);
}

using LuaCallTest = LuaTest;

TEST_F(LuaCallTest, CallMethodPassesTheTableFirst)
{
    run("t = {f = function(a, b) return a == t, b end}");
    LuaTable t = env.getGlobal("t").value<LuaTable>();
    QString error;
    ASSERT_TRUE(t.callMethod("f", 1, 2, error)) << str(error);
    EXPECT_TRUE(lua_toboolean(L, -2));
    EXPECT_EQ(lua_tonumber(L, -1), 1.0);
    env.pop(2);
    ASSERT_TRUE(t.callFunction("f", 1, 2, error));
    EXPECT_FALSE(lua_toboolean(L, -2));  // a = 1
    EXPECT_TRUE(lua_isnil(L, -1));
    env.pop(2);
    ASSERT_TRUE(t.callMethod("f", "a", 2, 3, 4, 5, 6, 7, -1, error));
    EXPECT_EQ(env.top(), startTop + 2);
    env.pop(2);
    expectStackUnchanged();
}

TEST_F(LuaCallTest, NonFunctionFieldIsNotFound)
{
    run("t = {f = 1}");
    LuaTable t = env.getGlobal("t").value<LuaTable>();
    QString error;
    EXPECT_FALSE(t.callFunction("f", 0, error));
    EXPECT_EQ(error, "Function f not found");
    EXPECT_FALSE(t.callMethod("g", 1, 0, error));
    EXPECT_EQ(error, "Function g not found");
    expectStackUnchanged();
}

TEST_F(LuaCallTest, FunctionCallsAndErrors)
{
    run("function add(a, b, c) return a + b + c end function bad() error({}) end");
    const LuaFunction add = env.getGlobal("add").value<LuaFunction>();
    QString error;
    ASSERT_TRUE(add.call(1, 2, 3, 1, error)) << str(error);
    EXPECT_EQ(env.toVariant(-1).toDouble(), 6.0);
    EXPECT_FALSE(add.call(1, 1, error));
    EXPECT_FALSE(error.isEmpty());
    expectStackUnchanged();

    // The global stays below the results.
    ASSERT_TRUE(LuaFunction::callFunction(&env, "add", 1, 2, 3, 1, error));
    EXPECT_EQ(env.top(), startTop + 2);
    EXPECT_EQ(lua_type(L, -2), LUA_TFUNCTION);
    env.pop(2);
    EXPECT_FALSE(LuaFunction::callFunction(&env, "bad", 0, error));
    EXPECT_TRUE(error.isEmpty());
    env.pop(1);
    EXPECT_FALSE(LuaFunction::callFunction(&env, "missing", 0, error));
    EXPECT_EQ(error, "Function missing not found");
    expectStackUnchanged();
}

using LuaListTest = LuaTest;

TEST_F(LuaListTest, ListsConvertElementwise)
{
    run("return {1, '2', true}");
    LuaTable t(&env, -1);
    EXPECT_EQ(t.toDoubleList(), (QList<double>{1, 2, 1}));
    EXPECT_EQ(t.toStringList(), (QStringList{"1", "2", "true"}));
    EXPECT_EQ(t.toBoolList(), (QList<bool>{true, true, true}));
    EXPECT_EQ(t.size(), 3);
    EXPECT_EQ(env.top(), startTop + 1);
    env.pop(1);

    run("return {{}, 5}");
    LuaTable nested(&env, -1, true);
    env.pop(1);
    const QVariantList list = nested.toVariantList();
    // The sub-table stays on the stack and its reference names its slot.
    ASSERT_EQ(env.top(), startTop + 1);
    EXPECT_EQ(list[0].value<LuaTable>().objectPos(), startTop + 1);
    EXPECT_EQ(list[1].toDouble(), 5.0);
    env.pop(1);
    expectStackUnchanged();
}

TEST_F(LuaListTest, FromVariantMapWithAndWithoutIntegerKeys)
{
    const QVariantMap map{{"3", "n"}, {"3a", "t"}, {"sub", QVariantMap{{"4", 1}}}};
    for (bool integerKeys : {true, false})
    {
        LuaTable t(&env);
        t.fromVariantMap(map, integerKeys);
        env.setGlobal("t", t.toVariant());
        env.pop(1);
        EXPECT_EQ(evalGlobal("r = tostring(t[3]) .. tostring(t['3']) .. t['3a'] .. "
                             "tostring(t.sub[4])",
                             "r")
                      .toString(),
                  integerKeys ? "nnilt1" : "nilntnil");
    }
    expectStackUnchanged();
}

TEST_F(LuaListTest, FromVariantListNestsAndLeavesHoles)
{
    LuaTable t(&env);
    t.fromVariantList({1, QVariantMap{{"a", 2}}, QPoint(1, 1), QStringList{"x"}, true, "s"});
    env.setGlobal("t", t.toVariant());
    env.pop(1);
    EXPECT_EQ(evalGlobal("r = t[1] .. t[2].a .. tostring(t[3]) .. t[4][1] .. tostring(t[5]) .. t[6]",
                         "r")
                  .toString(),
              "12nilxtrues");
    LuaTable s(&env);
    s.fromStringList({"a", QString::fromUtf8("°")});
    EXPECT_EQ(s.toStringList(), (QStringList{"a", QString::fromUtf8("°")}));
    env.pop(1);
    expectStackUnchanged();
}

using LuaTraverseTest = LuaTest;

TEST_F(LuaTraverseTest, FunctorsFillTheirContainers)
{
    run("return {a = 1, b = 'x', c = {'p', 'q', {}}, [2] = true}");
    LuaTable t(&env, -1);

    QMap<QString, QVariant> variants;
    t.traverse(LuaTraverseQVariantMap(variants));
    EXPECT_EQ(variants.keys(), (QStringList{"2", "a", "b", "c"}));

    QMap<QString, double> doubles;
    t.traverse(LuaTraverseDoubleMap(doubles));
    EXPECT_EQ(doubles["a"], 1.0);
    EXPECT_FALSE(doubles.contains("c"));

    QMap<QString, QString> strings;
    t.traverse(LuaTraverseQStringMap(strings));
    EXPECT_EQ(strings["b"], "x");
    EXPECT_EQ(strings["2"], "true");

    QMap<QString, QStringList> lists;
    t.traverse(LuaTraverseQStringListMap(lists));
    EXPECT_EQ(lists.keys(), QStringList{"c"});
    QStringList sorted = lists["c"];
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"p", "q"}));

    int visited = 0;
    t.traverse([&](QVariant, QVariant) { return ++visited < 2; });
    EXPECT_EQ(visited, 2);
    env.pop(1);
    expectStackUnchanged();
}

TEST_F(LuaTraverseTest, LightUserdataFromOtherValuesIsNull)
{
    lua_pushnumber(L, 1);
    EXPECT_TRUE(LuaLightUserdata(&env, -1).isNull());
    lua_pushlightuserdata(L, &env);
    EXPECT_EQ(LuaLightUserdata(&env, -1).ptr(), &env);
    env.pop(2);
    LuaLightUserdata(&env, &env).push();
    EXPECT_EQ(lua_touserdata(L, -1), &env);
    env.pop(1);
    expectStackUnchanged();
}

using LuaProtectedCallTest = LuaTest;

TEST_F(LuaProtectedCallTest, LuaErrorsFailInsteadOfAborting)
{
    run("return setmetatable({}, {__len = function() return 'long' end})");
    LuaTable t(&env, -1);
    QString error;
    int n = -1;
    EXPECT_FALSE(env.protectedCall([&] { n = t.size(); }, error));
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(error.contains("object length is not a number")) << str(error);
    EXPECT_EQ(env.top(), startTop + 1);

    // A strict-globals guard raising from __index.
    run("setmetatable(_G, {__index = function(_, k) error('undefined ' .. k, 0) end})");
    EXPECT_FALSE(env.protectedCall([&] { env.getGlobal("nothing"); }, error));
    EXPECT_EQ(error, "undefined nothing");

    EXPECT_FALSE(env.protectedCall([] { throw std::runtime_error("bad input"); }, error));
    EXPECT_EQ(error, "bad input");
    env.pop(1);
    expectStackUnchanged();
}

TEST_F(LuaProtectedCallTest, CallerStackSlotsAreVisible)
{
    run("return {n = 4}");
    LuaTable t(&env, -1);  // a stack reference
    QString error;
    double n = 0;
    ASSERT_TRUE(env.protectedCall(
        [&] {
            n = t.getField("n").toDouble();
            t.setField("m", 5);
            lua_pushnumber(L, 1);  // dropped
        },
        error))
        << str(error);
    EXPECT_EQ(n, 4.0);
    EXPECT_EQ(env.top(), startTop + 1);
    EXPECT_EQ(t.getField("m").toDouble(), 5.0);
    env.pop(1);
    expectStackUnchanged();
}
