/*
 * Tests Lua functions that are kept as one copy per thread, in plugin data and in user functions.
 * The fixture builds a Lua table, turns it into a map for OvPluginData and can run a check on a
 * chosen worker thread. Lookups pick the slot of the calling thread, so the same call gives
 * different results on the main thread and on a worker. Installed copies pass to the object that
 * holds them.
 */
#include "model/OvPerThreadLuaFunction.h"
#include "model/OvPluginData.h"
#include "model/OvUserFunction.h"

#include "log/OvLogCategory.h"
#include "plugin/OvPluginObjectFactory.h"
#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"

#include "luakit/LuaEnv.h"

#include "OvLogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs f once on worker `worker`.
class FunctionTask : public OvThreadTask
{
public:
    explicit FunctionTask(std::function<void()> f) : _f(std::move(f)) {}
    OvThreadTaskResult run(const OvThread*) override
    {
        _f();
        return OvTaskSuccess;
    }

private:
    std::function<void()> _f;
};

class NoObjectFactory : public OvPluginObjectFactory
{
public:
    NoObjectFactory() : OvPluginObjectFactory(QStringLiteral("myPlugin")) {}
    OvPluginObject* create(const QString&, const QString&, OvSimulationData*, const QString&,
                           const QString&) override
    {
        return nullptr;
    }
    const QStringList& versionInfo() override { return _list; }
    const QStringList& revisionDependencies() override { return _list; }

private:
    QStringList _list;
};

class OvPluginDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // Mixes strings, a number and a function, so that lookups can meet both a value of the
        // wrong kind and a missing key.
        ASSERT_TRUE(lua.runScriptStr(QStringLiteral("pd = { id = 'mat', typeName = 'UserMaterial', "
                                                    "description = 'a material', k = 2.5, "
                                                    "f = function(x) return 2 * x end }"),
                                     QString(), error))
            << qPrintable(error);
        data = lua.getGlobal("pd").value<LuaTable>();
    }

    // Runs f on one worker and returns after the run, so callers can let f write to their locals
    // and read them afterwards. The assertion in here leaves just this helper, not the calling
    // test.
    void onWorker(int worker, std::function<void()> f)
    {
        threads.addTask(new FunctionTask(std::move(f)), worker);
        ASSERT_EQ(threads.runTasks(-1), OvTaskSuccess);
    }

    // Copies the named fields into a map; `f` arrives as a Lua function and `k` as a number.
    QVariantMap tableMap()
    {
        QVariantMap map;
        for (const char* key : {"id", "typeName", "description", "k", "f"})
            map[QString::fromLatin1(key)] = data.getField(key, LuaEnv::PopAndReference);
        return map;
    }

    // Members are destroyed in reverse order: the table goes before the Lua environment it refers
    // to, and the thread manager goes last.
    OvThreadManager threads{nullptr, QVariant(3)};
    AutoLuaEnv lua;
    LuaTable data;
};

}  // namespace

TEST_F(OvPluginDataTest, ValuesAndFunctionsPerThread)
{
    OvPluginData pd(tableMap());
    EXPECT_EQ(pd.id(), "mat");
    EXPECT_EQ(pd.typeName(), "UserMaterial");
    EXPECT_EQ(pd.description(), "a material");
    EXPECT_DOUBLE_EQ(pd.value("k").toDouble(), 2.5);
    EXPECT_FALSE(pd.value("missing").isValid());
    // A key that holds something other than a function gives null, the same as a missing key.
    EXPECT_EQ(pd.luaFunction("k"), nullptr);
    EXPECT_EQ(pd.luaFunction("missing"), nullptr);

    LuaFunction* mainCopy = pd.luaFunction("f");
    ASSERT_NE(mainCopy, nullptr);
    QString error;
    ASSERT_TRUE(mainCopy->call(QVariant(21.0), 1, error)) << qPrintable(error);
    // The call asked for one result, which is left on top of the Lua stack: 2 * 21 = 42.
    EXPECT_DOUBLE_EQ(lua.toVariant(-1).toDouble(), 42.0);

    // Starts non-null, so that the null seen afterwards must have been written by the worker.
    LuaFunction* seen = mainCopy;
    onWorker(2, [&] { seen = pd.luaFunction("f"); });
    EXPECT_EQ(seen, nullptr);

    // Worker 2 finds nothing until a copy is installed for its slot. Installing it changes neither
    // worker 1 nor the main thread.
    auto* copy = new LuaFunction(*mainCopy);
    pd.setLuaFunction("f", 2, copy);
    onWorker(2, [&] { seen = pd.luaFunction("f"); });
    EXPECT_EQ(seen, copy);
    onWorker(1, [&] { seen = pd.luaFunction("f"); });
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(pd.luaFunction("f"), mainCopy);
}

// A destroyed copy releases its registry reference, which Lua hands out
// again to the next reference made.
TEST_F(OvPluginDataTest, SecondInstallDestroysTheFirst)
{
    OvPluginData pd(tableMap());
    LuaFunction* mainCopy = pd.luaFunction("f");
    auto* first = new LuaFunction(*mainCopy);
    // Read now, because `first` is gone after the second install.
    const int firstRef = first->ref();
    pd.setLuaFunction("f", 3, first);
    // This copy is made while `first` still holds its reference, so it gets a different one. The
    // old number becomes free when the install destroys `first`, and the probe below then receives
    // it.
    pd.setLuaFunction("f", 3, new LuaFunction(*mainCopy));
    const LuaFunction probe(*mainCopy);
    EXPECT_EQ(probe.ref(), firstRef);
#ifdef NDEBUG
    // Caller errors in a release build: f is deleted, nothing changes.
    auto* stray = new LuaFunction(*mainCopy);
    const int strayRef = stray->ref();
    // `k` is a number, not a function, so there is no slot to fill. The freed reference shows that
    // the copy was deleted.
    pd.setLuaFunction("k", 1, stray);
    EXPECT_EQ(LuaFunction(*mainCopy).ref(), strayRef);
    // With three workers the slots run from 0 to 3, so 4 is out of range.
    pd.setLuaFunction("f", 4, new LuaFunction(*mainCopy));
    EXPECT_EQ(pd.luaFunction("f"), mainCopy);
    EXPECT_DOUBLE_EQ(pd.value("k").toDouble(), 2.5);
#endif
}

TEST_F(OvPluginDataTest, PrintParameters)
{
    OvPluginData pd(tableMap());
    OvLogCategory logger(QStringLiteral("test.plugindata"));
    OvLogCapture capture("test.plugindata");
    pd.printParameters(logger);
    // The further fields `k` and `f` are not part of the summary.
    EXPECT_EQ(capture.texts(), QStringList({"Object id          : mat", "Object description : a material",
                                            "Object type        : UserMaterial"}));
}

TEST_F(OvPluginDataTest, UserFunctionHoldsOneFormAtATime)
{
    OvUserFunction uf(QStringLiteral("load"), OV_NODE_FUNCTION);
    EXPECT_EQ(uf.luaFunction(), nullptr);
    EXPECT_FALSE(uf.isCFunction());

    uf.addParameter(QStringLiteral("time"), Unit(), -1, -3, OV_INTERP_DEFAULT, QVariant());
    ASSERT_EQ(uf.parameterList().size(), 1);
    // The negative history of -3 passed above is stored as 0.
    EXPECT_EQ(uf.parameterList()[0].history, 0);

    OvPluginData pd(tableMap());
    // A separate copy, since the plugin data keeps its own function.
    auto* f = new LuaFunction(*pd.luaFunction("f"));
    uf.setLuaMethod(0, f);
    EXPECT_EQ(uf.luaFunction(), f);
    LuaFunction* seen = f;
    onWorker(1, [&] { seen = uf.luaFunction(); });
    EXPECT_EQ(seen, nullptr);

    NoObjectFactory factoryObject;
    OvPluginObjectFactory* factory = &factoryObject;
    uf.setCMethod(QStringLiteral("myPlugin"), QStringLiteral("myFunction"), factory);
    EXPECT_TRUE(uf.isCFunction());
    // Setting the C function removes the Lua form; setting a Lua method further down clears the C
    // names in turn.
    EXPECT_EQ(uf.luaFunction(), nullptr);
    EXPECT_EQ(uf.cFunctionPlugin(), "myPlugin");
    EXPECT_EQ(uf.cFunctionName(), "myFunction");
    EXPECT_EQ(uf.cFunctionFactory(), factory);

    uf.setLuaMethod(0, new LuaFunction(*pd.luaFunction("f")));
    EXPECT_FALSE(uf.isCFunction());
    EXPECT_TRUE(uf.cFunctionName().isEmpty());
    EXPECT_NE(uf.luaFunction(), nullptr);
}

TEST(OvPerThreadLuaFunction, OneSlotBeforeAnyThreadManager)
{
    // -1 means that no thread manager exists. The slot count is taken from this value, so a
    // manager still alive from another test would spoil the check.
    ASSERT_EQ(OvThreadManager::maxWorkerThreads(), -1);
    OvPerThreadLuaFunction table;
    EXPECT_EQ(table.numSlots(), 1);
    EXPECT_EQ(table.current(), nullptr);
    {
        OvThreadManager threads(nullptr, QVariant(3));
        OvPerThreadLuaFunction sized;
        // Three workers plus the main thread.
        EXPECT_EQ(sized.numSlots(), 4);
    }
}
