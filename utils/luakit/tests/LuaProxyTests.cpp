// Object proxies: metatable cache, recognition, ownership and the typed pointer proxy.

#include "LuaTestFixture.h"

#include "luakit/LuaSimplePtrProxy.h"
#include "luakit/LuaSimpleProxy.h"

namespace
{

class CountingProxy : public LuaProxy::Base
{
public:
    static int populated;
    void* getClassMetatableID() const override
    {
        static char key;
        return &key;
    }
    void populateMetatable(lua_State* L, int index) override
    {
        ++populated;
        lua_pushstring(L, "counting");
        lua_setfield(L, index, "kind");
    }
};
int CountingProxy::populated = 0;

struct Counted
{
    static int deletions;
    virtual ~Counted() { ++deletions; }
};
int Counted::deletions = 0;

struct Other
{
};

extern const char femSolverName[] = "femSolver";
using TypedProxy = LuaSimpleTypedPtrProxy<Counted, femSolverName>;

bool hasTypeName(lua_State* L)
{
    lua_getmetatable(L, -1);
    lua_getfield(L, -1, "__typeName");
    const bool found = lua_isstring(L, -1);
    lua_pop(L, 2);
    return found;
}

}  // namespace

using LuaProxyTest = LuaTest;

TEST_F(LuaProxyTest, MetatableIsBuiltOncePerClassAndState)
{
    CountingProxy::populated = 0;
    CountingProxy a, b;
    LuaProxy::pushObject(L, &a);
    LuaProxy::pushObject(L, &b);
    EXPECT_EQ(CountingProxy::populated, 1);
    lua_getmetatable(L, -1);
    lua_getmetatable(L, -3);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_getfield(L, -1, "__index");
    EXPECT_TRUE(lua_istable(L, -1));
    env.pop(3);
    EXPECT_EQ(LuaProxy::toObject(L, -1), &b);
    EXPECT_EQ(LuaProxy::toObject(L, -2), &a);
    env.pop(2);

    AutoLuaEnv other;
    LuaProxy::pushObject(other.state(), &a);
    EXPECT_EQ(CountingProxy::populated, 2);
    expectStackUnchanged();
}

TEST_F(LuaProxyTest, OnlyProxyUserdataIsAnObject)
{
    run("return {}, io.stdout, 'text'");
    lua_pushlightuserdata(L, &env);
    for (int i = -4; i <= -1; ++i)
    {
        EXPECT_FALSE(LuaProxy::isObject(L, i)) << i;
        EXPECT_EQ(LuaProxy::toObject(L, i), nullptr);
        EXPECT_EQ(env.top(), startTop + 4);
    }
    env.pop(4);
    CountingProxy p;
    LuaProxy::pushObject(L, &p);
    EXPECT_TRUE(LuaProxy::isObject(L, -1));
    env.pop(1);
    expectStackUnchanged();
}

TEST_F(LuaProxyTest, ObjectPointersTravelAsVoidStarVariants)
{
    CountingProxy p;
    env.pushVariant(QVariant::fromValue(static_cast<void*>(&p)));
    const QVariant back = env.toVariant(-1);
    EXPECT_EQ(back.userType(), QMetaType::VoidStar);
    EXPECT_EQ(back.value<void*>(), static_cast<LuaProxy::Base*>(&p));
    expectStackUnchanged();
}

TEST_F(LuaProxyTest, CollectedPointerProxyDeletesItsObjectOnce)
{
    Counted::deletions = 0;
    LuaProxy::pushObject(L, new LuaSimplePtrProxy<Counted>(new Counted));
    lua_setglobal(L, "u");
    // A script calling the collector itself must not cause a second deletion.
    run("getmetatable(u).__gc(u) u = nil");
    EXPECT_EQ(Counted::deletions, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Counted::deletions, 1);

    auto* released = new LuaSimplePtrProxy<Counted>(new Counted);
    Counted* taken = released->ptr();
    released->setPtr(nullptr);
    LuaProxy::pushObject(L, released);
    env.pop(1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Counted::deletions, 1);
    delete taken;
    EXPECT_EQ(Counted::deletions, 2);
    expectStackUnchanged();
}

TEST_F(LuaProxyTest, CollectorRejectsOtherClasses)
{
    LuaProxy::pushObject(L, new LuaSimplePtrProxy<Counted>(new Counted));
    lua_setglobal(L, "c");
    LuaProxy::pushObject(L, new LuaSimplePtrProxy<Other>(new Other));
    lua_setglobal(L, "o");
    env.pushVariant(QByteArray("b"));
    lua_setglobal(L, "b");
    QString error;
    EXPECT_FALSE(env.runScriptStr(QString("getmetatable(c).__gc(o)"), QString(), error));
    EXPECT_TRUE(error.endsWith("LuaSimplePtrProxy garbage collector called on incorrect object type."))
        << str(error);
    EXPECT_FALSE(env.runScriptStr(QString("getmetatable(b).__gc(o)"), QString(), error));
    EXPECT_TRUE(error.endsWith("LuaSimpleProxy garbage collector called on incorrect object type."))
        << str(error);
    expectStackUnchanged();
}

TEST(LuaTypedProxyTest, TypedProxySharesTheClassKeyOfItsBase)
{
    Counted::deletions = 0;
    {
        AutoLuaEnv first;
        LuaProxy::pushObject(first.state(), new TypedProxy(new Counted));
        EXPECT_TRUE(hasTypeName(first.state()));
        // The base gc accepts the derived proxy and deletes its object.
        first.pop(1);
        lua_gc(first.state(), LUA_GCCOLLECT, 0);
        EXPECT_EQ(Counted::deletions, 1);
    }
    AutoLuaEnv second;
    LuaProxy::pushObject(second.state(), new LuaSimplePtrProxy<Counted>(new Counted));
    EXPECT_FALSE(hasTypeName(second.state()));
    LuaProxy::pushObject(second.state(), new TypedProxy(new Counted));
    EXPECT_FALSE(hasTypeName(second.state()));
    EXPECT_NE(dynamic_cast<LuaSimplePtrProxy<Counted>*>(LuaProxy::toObject(second.state(), -1)),
              nullptr);
}
