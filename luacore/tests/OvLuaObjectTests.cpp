// Wrapper base: dispatch, metatables, reference counting, protection of the
// metatable and the exception guard.

#include <stdexcept>

#include "LuaCoreTestFixture.h"
#include "OvLuaObject.h"
#include "log/OvLogCategory.h"

namespace
{
OvLogCategory testLogger("luacoreTest");
// Constructors count up and destructors count down, so 0 means that no wrapper was leaked and a
// negative value would mean one was destroyed twice.
int liveWrappers = 0;
int metatablesBuilt = 0;
int sentinelsDestroyed = 0;

// Its destructor leaves a trace, which shows whether the locals of a method are destroyed when a
// Lua error passes through it.
struct Sentinel
{
    ~Sentinel() { ++sentinelsDestroyed; }
};

class TestMesh : public OvLuaObject
{
public:
    TestMesh() : OvLuaObject(testLogger) { ++liveWrappers; }
    ~TestMesh() override { --liveWrappers; }
    void* getClassMetatableID() const override
    {
        static int classID;
        return &classID;
    }
    const char* typeName() const override { return "mesh"; }
    // Counts how often a metatable is filled. TestCellMesh calls this too, so building its
    // metatable also adds one.
    void fillMetatable(lua_State* L, int index) override
    {
        ++metatablesBuilt;
        addMethods(L, index, methods);
    }

    int value(lua_State* L)
    {
        lua_pushnumber(L, 42);
        return 1;
    }
    // The object is at stack index 1, so the first argument of mesh:twice(3) is at index 2.
    int twice(lua_State* L)
    {
        lua_pushnumber(L, 2 * luaL_checknumber(L, 2));
        return 1;
    }
    int throwBadAlloc(lua_State*) { throw std::bad_alloc(); }
    int throwRuntime(lua_State*) { throw std::runtime_error("boom"); }
    // lua_error does not return. The destructor of s runs only if the error travels as a C++
    // exception; a longjmp would skip it.
    int luaErrorWithLocal(lua_State* L)
    {
        Sentinel s;
        lua_pushliteral(L, "raised");
        return lua_error(L);
    }

private:
    static const OvLuaMethodEntry<TestMesh> methods[];
};

const OvLuaMethodEntry<TestMesh> TestMesh::methods[] = {
    {"value", &TestMesh::value},
    {"twice", &TestMesh::twice},
    {"throwBadAlloc", &TestMesh::throwBadAlloc},
    {"throwRuntime", &TestMesh::throwRuntime},
    {"luaErrorWithLocal", &TestMesh::luaErrorWithLocal},
    {nullptr, nullptr}};

// A class derived from another wrapper class, for the two directions of the dispatch check: base
// methods accept its objects, but its own method refuses a base object.
class TestCellMesh : public TestMesh
{
public:
    void* getClassMetatableID() const override
    {
        static int classID;
        return &classID;
    }
    const char* typeName() const override { return "cellMesh"; }
    void fillMetatable(lua_State* L, int index) override
    {
        TestMesh::fillMetatable(L, index);
        addMethods(L, index, methods);
    }
    int cells(lua_State* L)
    {
        lua_pushnumber(L, 4);
        return 1;
    }
    // tostring() must survive this exception and fall back to the type name 'cellMesh'.
    QString toString() const override { throw std::runtime_error("no text"); }

private:
    static const OvLuaMethodEntry<TestCellMesh> methods[];
};

const OvLuaMethodEntry<TestCellMesh> TestCellMesh::methods[] = {{"cells", &TestCellMesh::cells},
                                                                {nullptr, nullptr}};

// Unrelated to TestMesh although its type name ends in "Mesh": dispatch has to go by class and
// must refuse it for the methods of TestMesh.
class TestOther : public OvLuaObject
{
public:
    TestOther() : OvLuaObject(testLogger) { ++liveWrappers; }
    ~TestOther() override { --liveWrappers; }
    void* getClassMetatableID() const override
    {
        static int classID;
        return &classID;
    }
    const char* typeName() const override { return "uniformGridMesh"; }
    void fillMetatable(lua_State*, int) override {}
};

class LuaObjectTest : public LuaCoreTest
{
protected:
    // The counters are globals and outlast a test, so each test starts them afresh.
    void SetUp() override
    {
        liveWrappers = 0;
        metatablesBuilt = 0;
    }
    // Closing the state collects every userdata still in it, so it has to come before the count. A
    // test may already have closed the state itself, as the one for shared wrappers does.
    void TearDown() override
    {
        env.closeState();
        EXPECT_EQ(liveWrappers, 0);
    }
    // Hands the object over to Lua, so callers do not delete it. One push uses up one reference;
    // pushing the same object a second time needs a ref() first.
    static void setGlobalObject(lua_State* L, const char* name, OvLuaObject* object)
    {
        LuaProxy::pushObject(L, object);
        lua_setglobal(L, name);
    }
};

TEST_F(LuaObjectTest, DispatchChecksTheDeclaringClass)
{
    setGlobalObject(env.state(), "mesh", new TestMesh);
    setGlobalObject(env.state(), "cellMesh", new TestCellMesh);
    setGlobalObject(env.state(), "grid", new TestOther);
    EXPECT_EQ(number("mesh:value()"), 42);
    EXPECT_EQ(number("mesh:twice(3)"), 6);
    EXPECT_EQ(number("cellMesh:value() + cellMesh:cells()"), 46);
    // a base method called on a derived object runs
    EXPECT_EQ(number("mesh.value(cellMesh)"), 42);

    struct Case { const char* code; const char* message; };
    // The receivers are, in order: none at all, a number, an object of an unrelated class, a base
    // object for a method of the derived class, and a plain table. All must be refused before the
    // method body runs.
    const Case cases[] = {
        {"mesh.value()", "Redirector for method value called on incorrect object type."},
        {"mesh.twice(3)", "Redirector for method twice called on incorrect object type."},
        {"mesh.value(grid)", "Redirector for method value called on incorrect object type."},
        {"cellMesh.cells(mesh)", "Redirector for method cells called on incorrect object type."},
        {"mesh.value({})", "Redirector for method value called on incorrect object type."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.code), c.message) << c.code;
}

TEST_F(LuaObjectTest, CancelIsTestedBeforeAnyArgument)
{
    setGlobalObject(env.state(), "mesh", new TestMesh);
    env.setCancelFlag(true);
    // Both calls would fail anyway, one for its argument and one for its missing object. Getting
    // the cancel text instead shows that the flag is looked at first.
    EXPECT_EQ(run("mesh:twice('not a number')"), "Script canceled.");
    EXPECT_EQ(run("mesh.twice()"), "Script canceled.");
    env.setCancelFlag(false);
    EXPECT_EQ(number("mesh:twice(2)"), 4);
}

TEST_F(LuaObjectTest, CollectedAfterCancelAndTextWithoutError)
{
    setGlobalObject(env.state(), "mesh", new TestMesh);
    setGlobalObject(env.state(), "cellMesh", new TestCellMesh);
    env.setCancelFlag(true);
    // neither __tostring nor __gc raise, whatever the flag says
    EXPECT_EQ(run("assert(tostring(mesh) == 'mesh') assert(tostring(cellMesh) == 'cellMesh')"), "");
    // With the globals gone nothing refers to the wrappers, and the full collection runs their
    // __gc while the cancel flag is still set.
    EXPECT_EQ(run("mesh = nil cellMesh = nil collectgarbage()"), "");
    EXPECT_EQ(liveWrappers, 0);
}

TEST_F(LuaObjectTest, OneMetatablePerClassAndState)
{
    setGlobalObject(env.state(), "a", new TestMesh);
    setGlobalObject(env.state(), "b", new TestMesh);
    EXPECT_EQ(metatablesBuilt, 1);
    // debug.getmetatable() reaches the real metatable; the plain getmetatable() returns only the
    // protected view of it.
    EXPECT_EQ(run("assert(debug.getmetatable(a) == debug.getmetatable(b))"), "");

    AutoLuaEnv other;
    setGlobalObject(other.state(), "c", new TestMesh);
    // Metatables belong to one Lua state, so the same class is built again for the second one.
    EXPECT_EQ(metatablesBuilt, 2);
    // a derived class builds its own, holding the base's methods too
    setGlobalObject(env.state(), "d", new TestCellMesh);
    EXPECT_EQ(metatablesBuilt, 3);
    EXPECT_EQ(run("assert(debug.getmetatable(a) ~= debug.getmetatable(d))"), "");
}

TEST_F(LuaObjectTest, SharedWrapperLivesUntilItsLastUserdata)
{
    auto* mesh = new TestMesh;
    setGlobalObject(env.state(), "mesh", mesh);
    {
        AutoLuaEnv worker;
        // The second userdata needs its own reference. Without it the closing of the first state
        // would destroy the wrapper that the worker still uses.
        mesh->ref();
        LuaEnv(worker.state()).pushVariant(mesh->ptrToVariant());
        lua_setglobal(worker.state(), "mesh");
        env.closeState();
        // The first state has given up its reference, and the worker's keeps the wrapper alive and
        // usable.
        EXPECT_EQ(liveWrappers, 1);
        EXPECT_EQ(runIn(worker.state(), "assert(mesh:value() == 42)"), "");
    }
    // The worker state closed at the end of the block and released the last reference.
    EXPECT_EQ(liveWrappers, 0);
}

TEST_F(LuaObjectTest, MetatableIsHiddenAndReadOnly)
{
    setGlobalObject(env.state(), "mesh", new TestMesh);
    // The view shows the type name but neither __gc nor __index, so a script cannot get at the
    // collector function or replace the methods this way.
    EXPECT_EQ(text("getmetatable(mesh).__typeName"), "mesh");
    EXPECT_EQ(text("getmetatable(mesh).__gc"), "nil");
    EXPECT_EQ(text("getmetatable(mesh).__index"), "nil");
    EXPECT_EQ(run("getmetatable(mesh).__index = {}"), "Error: object metatables are read-only.");
    // The view is protected in turn, so its read-only behaviour cannot be removed by giving it
    // another metatable.
    EXPECT_EQ(run("setmetatable(getmetatable(mesh), {})"),
              "[string \"setmetatable(getmetatable(mesh), {})\"]:1: cannot change a protected metatable");
    EXPECT_EQ(number("mesh:value()"), 42);
}

TEST_F(LuaObjectTest, RepeatedGcThroughDebugIsClean)
{
    setGlobalObject(env.state(), "mesh", new TestMesh);
    // Only the first call releases the wrapper. The repeated call, the one with a plain table and
    // the one without an argument must all do nothing and raise no error.
    EXPECT_EQ(run("local gc = debug.getmetatable(mesh).__gc gc(mesh) gc(mesh) gc({}) gc()"), "");
    EXPECT_EQ(liveWrappers, 0);
    // The userdata is still there but has no wrapper any more. Method calls are refused, its text
    // becomes "userdata", and the real collection at the end runs __gc on it once more without
    // effect.
    EXPECT_EQ(run("mesh:value()"), "Redirector for method value called on incorrect object type.");
    EXPECT_EQ(text("mesh"), "userdata");
    EXPECT_EQ(run("mesh = nil collectgarbage()"), "");
}

TEST_F(LuaObjectTest, ReleaseIsTheCppHoldersCollection)
{
    auto* mesh = new TestMesh;
    setGlobalObject(env.state(), "mesh", mesh);
    // A reference for the C++ side, in addition to the one held by the userdata.
    mesh->ref();
    EXPECT_EQ(mesh->refCount(), 2);
    EXPECT_EQ(run("mesh = nil collectgarbage()"), "");
    EXPECT_EQ(liveWrappers, 1);
    // Gives back the last reference, which destroys the wrapper at once, without a collection. The
    // pointer must not be used afterwards.
    mesh->release();
    EXPECT_EQ(liveWrappers, 0);
}

TEST_F(LuaObjectTest, ExceptionsBecomeLuaErrors)
{
    setGlobalObject(env.state(), "mesh", new TestMesh);
    // An exhausted memory has its own text, while other standard exceptions add their what() to
    // the message. Both name the Lua method that was called.
    EXPECT_EQ(run("mesh:throwBadAlloc()"), "Out of memory in call to throwBadAlloc.");
    EXPECT_EQ(run("mesh:throwRuntime()"), "Error in call to throwRuntime: boom");
    // pcall inside the script sees the same text, and the state goes on
    EXPECT_EQ(text("select(2, pcall(mesh.throwRuntime, mesh))"), "Error in call to throwRuntime: boom");
    EXPECT_EQ(number("mesh:value()"), 42);
}

TEST_F(LuaObjectTest, LuaErrorsUnwindLocals)
{
    setGlobalObject(env.state(), "mesh", new TestMesh);
    // SetUp does not reset this counter, so it is done here.
    sentinelsDestroyed = 0;
    EXPECT_EQ(run("mesh:luaErrorWithLocal()"), "raised");
    EXPECT_EQ(sentinelsDestroyed, 1);
}
}  // namespace

#ifndef NDEBUG
TEST_F(LuaObjectTest, DebugBuildsCatchAPushWithoutRef)
{
    // In this style the child process runs the test again from the start instead of continuing
    // from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Creates two userdata for a wrapper that holds a single reference. It runs only inside
    // EXPECT_DEATH, thus in the child process, and the counters that TearDown checks in the parent
    // stay untouched.
    const auto pushTwice = [](lua_State* L, const char* code) {
        auto* mesh = new TestMesh;
        setGlobalObject(L, "a", mesh);
        setGlobalObject(L, "b", mesh);  // no ref()
        runIn(L, code);
    };
    // Both userdata used, or one collected and the other used afterwards.
    EXPECT_DEATH(pushTwice(env.state(), "a:value() b:value()"), "pushed again without ref");
    EXPECT_DEATH(pushTwice(env.state(), "a = nil collectgarbage() b:value()"), "pushed again without ref");
}
#endif
