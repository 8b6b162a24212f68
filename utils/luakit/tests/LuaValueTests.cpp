// Conversions between Lua values and variants, and clearReferences.

#include "LuaTestFixture.h"

#include <QPoint>

using LuaValueTest = LuaTest;

TEST_F(LuaValueTest, PushVariantGivesOneValueOfTheRightType)
{
    const std::pair<QVariant, int> cases[] = {
        {QVariant(), LUA_TNIL},
        {QVariant(QString()), LUA_TNIL},
        {QVariant(QString("")), LUA_TSTRING},
        {QVariant::fromValue(static_cast<void*>(nullptr)), LUA_TNIL},
        {QVariant(true), LUA_TBOOLEAN},
        {QVariant(7), LUA_TNUMBER},
        {QVariant(qint64(1) << 40), LUA_TNUMBER},
        {QVariant(1.5f), LUA_TNUMBER},
        {QVariant(quint16(3)), LUA_TNUMBER},
        {QVariant(QVariantMap{{"a", 1}}), LUA_TNIL},
        {QVariant(QVariantList{1, 2}), LUA_TNIL},
        {QVariant(QPoint(1, 2)), LUA_TNIL},
        {QVariant::fromValue(LuaTable()), LUA_TNIL},  // unbound
        {QVariant::fromValue(LuaFunction()), LUA_TNIL},
        {QVariant::fromValue(LuaLightUserdata(&env, &env)), LUA_TLIGHTUSERDATA},
    };
    for (const auto& [value, type] : cases)
    {
        env.pushVariant(value);
        EXPECT_EQ(env.top(), startTop + 1) << value.typeName();
        EXPECT_EQ(lua_type(L, -1), type) << value.typeName();
        env.pop(1);
    }
    expectStackUnchanged();
}

TEST_F(LuaValueTest, NumbersAndTextsReadBack)
{
    env.pushVariant(qint64(1) << 40);
    EXPECT_EQ(env.toVariant(-1), QVariant(double(qint64(1) << 40)));
    env.pushVariant(1.5f);
    EXPECT_EQ(env.toVariant(-1).userType(), QMetaType::Double);
    env.pushVariant(QString(""));
    const QVariant empty = env.toVariant(-1);
    EXPECT_TRUE(empty.userType() == QMetaType::QString && empty.toString().isEmpty());
    expectStackUnchanged();
}

TEST_F(LuaValueTest, ByteArrayWithZeroBytesRoundTripsAsUserdata)
{
    const QByteArray bytes("a\0b\0", 4);
    env.pushVariant(bytes);
    EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    const QVariant back = env.toVariant(-1);
    EXPECT_EQ(back.userType(), QMetaType::QByteArray);
    EXPECT_EQ(back.toByteArray(), bytes);
    expectStackUnchanged();
    lua_gc(L, LUA_GCCOLLECT, 0);  // the proxy's collector frees the copy
}

TEST_F(LuaValueTest, StackOptionsAtTheTop)
{
    lua_newtable(L);
    lua_pushnumber(L, 4);
    // Any index but -1 never pops.
    for (auto option : {LuaEnv::PopAndReference, LuaEnv::KeepReferencesOnStack})
    {
        EXPECT_TRUE(env.toVariant(option, -2).canConvert<LuaTable>());
        EXPECT_EQ(env.top(), startTop + 2);
    }
    // KeepReferencesOnStack pops plain values and nil, keeps tables.
    EXPECT_EQ(env.toVariant(LuaEnv::KeepReferencesOnStack, -1).toDouble(), 4.0);
    EXPECT_EQ(env.top(), startTop + 1);
    const LuaTable kept = env.toVariant(LuaEnv::KeepReferencesOnStack, -1).value<LuaTable>();
    EXPECT_EQ(env.top(), startTop + 1);
    EXPECT_EQ(kept.objectPos(), startTop + 1);
    lua_pushnil(L);
    EXPECT_FALSE(env.toVariant(LuaEnv::KeepReferencesOnStack, -1).isValid());
    EXPECT_EQ(env.top(), startTop + 1);
    EXPECT_TRUE(env.toVariant(LuaEnv::KeepOnStack, -1).canConvert<LuaTable>());
    EXPECT_EQ(env.top(), startTop + 1);
    env.toVariant(LuaEnv::PopAndReference, -1);
    expectStackUnchanged();
}

TEST_F(LuaValueTest, LuaTypesConvertToTheirVariants)
{
    run("return true, 2, 'x', {}, print, coroutine.create(print), nil");
    EXPECT_EQ(env.toVariant(-7).userType(), QMetaType::Bool);
    EXPECT_EQ(env.toVariant(-6).userType(), QMetaType::Double);
    EXPECT_EQ(env.toVariant(-5).userType(), QMetaType::QString);
    EXPECT_EQ(env.toVariant(-4).userType(), qMetaTypeId<LuaTable>());
    EXPECT_EQ(env.toVariant(-3).userType(), qMetaTypeId<LuaFunction>());
    EXPECT_FALSE(env.toVariant(-2).isValid());  // thread
    EXPECT_FALSE(env.toVariant(-1).isValid());  // popped
    lua_pushlightuserdata(L, &env);
    EXPECT_EQ(env.toVariant(-1).value<LuaLightUserdata>().ptr(), &env);
    env.pop(6);
    expectStackUnchanged();
}

TEST(LuaMetaTypeTest, ReferenceTypesAreRegisteredUnderTheirNames)
{
    const std::pair<int, const char*> cases[] = {{qMetaTypeId<LuaTable>(), "LuaTable"},
                                                 {qMetaTypeId<LuaFunction>(), "LuaFunction"},
                                                 {qMetaTypeId<LuaLightUserdata>(), "LuaLightUserdata"}};
    for (const auto& [id, name] : cases)
    {
        EXPECT_STREQ(QMetaType::typeName(id), name);
        EXPECT_EQ(QMetaType::type(name), id);
        const auto flags = QMetaType::typeFlags(id);
        EXPECT_TRUE(flags & QMetaType::NeedsConstruction);
        EXPECT_TRUE(flags & QMetaType::NeedsDestruction);
        EXPECT_TRUE(flags & QMetaType::MovableType);
    }
    EXPECT_FALSE(QVariant(1.0).value<LuaTable>().isValid());
}

using LuaClearReferencesTest = LuaTest;

namespace
{
// Lua text -> the global t as a variant after clearReferences.
struct ClearCase
{
    const char* script;
    bool toLists;
    bool keepOuterMap;
    bool keepFunctions;
    int expectedType;
    int expectedSize;
};
}  // namespace

TEST_F(LuaClearReferencesTest, TablesBecomeListsOrMaps)
{
    const int list = QMetaType::QVariantList;
    const int map = QMetaType::QVariantMap;
    const ClearCase cases[] = {
        {"t = {1, 2, 3}", true, false, false, list, 3},
        {"t = {1, 2, 3}", true, true, false, map, 3},
        {"t = {1, 2, 3}", false, false, false, map, 3},
        {"t = {[1] = 1, [2] = 2, [4] = 4}", true, false, false, map, 3},
        {"t = {1, 2, x = 1}", true, false, false, map, 3},
        {"t = {}", true, false, false, map, 0},
        {"t = {[0] = 1, 2}", true, false, false, map, 2},
    };
    for (const ClearCase& c : cases)
    {
        QVariant v = evalGlobal(c.script, "t");
        bool ok = false;
        LuaEnv::clearReferences(v, c.toLists, c.keepOuterMap, c.keepFunctions, &ok);
        EXPECT_TRUE(ok) << c.script;
        EXPECT_EQ(v.userType(), c.expectedType) << c.script;
        EXPECT_EQ(c.expectedType == list ? v.toList().size() : v.toMap().size(), c.expectedSize)
            << c.script;
    }
    expectStackUnchanged();
}

TEST_F(LuaClearReferencesTest, NestedArraysBecomeListsUnderAnOuterMap)
{
    QVariant v = evalGlobal("t = {{1, 2}, {a = {3}}, 'x'}", "t");
    LuaEnv::clearReferences(v, true, true, false);
    const QVariantMap outer = v.toMap();
    ASSERT_EQ(outer.keys(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(outer["1"].toList(), (QVariantList{1.0, 2.0}));
    EXPECT_EQ(outer["2"].toMap()["a"].toList(), QVariantList{3.0});
    EXPECT_EQ(outer["3"].toString(), "x");
    expectStackUnchanged();
}

TEST_F(LuaClearReferencesTest, FunctionsBecomeInvalidEntriesUnlessKept)
{
    QVariant dropped = evalGlobal("t = {f = print, n = 1}", "t");
    QVariant kept = dropped;
    LuaEnv::clearReferences(dropped, true, false, false);
    ASSERT_TRUE(dropped.toMap().contains("f"));
    EXPECT_FALSE(dropped.toMap()["f"].isValid());
    LuaEnv::clearReferences(kept, true, false, true);
    EXPECT_EQ(kept.toMap()["f"].userType(), qMetaTypeId<LuaFunction>());
    QVariant plain(5);
    EXPECT_EQ(LuaEnv::clearReferences(plain, true, false, false), QVariant(5));
    expectStackUnchanged();
}

TEST_F(LuaClearReferencesTest, CyclesAndRunawayDepthAreCut)
{
    QVariant self = evalGlobal("t = {a = 1} t.self = t", "t");
    bool ok = true;
    LuaEnv::clearReferences(self, true, false, false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(self.toMap()["a"].toDouble(), 1.0);
    ASSERT_TRUE(self.toMap().contains("self"));
    EXPECT_FALSE(self.toMap()["self"].isValid());

    QVariant deep = evalGlobal("t = {} local c = t for i = 1, 1000 do c.n = {} c = c.n end", "t");
    ok = true;
    LuaEnv::clearReferences(deep, true, false, false, &ok);
    EXPECT_FALSE(ok);
    int levels = 0;
    for (QVariant v = deep; v.userType() == QMetaType::QVariantMap; v = v.toMap()["n"])
        ++levels;
    EXPECT_EQ(levels, 200);
    expectStackUnchanged();
}

TEST_F(LuaClearReferencesTest, SharedTableWithoutCycleConvertsTwice)
{
    QVariant v = evalGlobal("local s = {1} t = {a = s, b = s}", "t");
    bool ok = false;
    LuaEnv::clearReferences(v, true, false, false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v.toMap()["a"].toList(), QVariantList{1.0});
    EXPECT_EQ(v.toMap()["b"].toList(), QVariantList{1.0});
    expectStackUnchanged();
}
