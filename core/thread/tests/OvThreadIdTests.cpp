/*
 * Checks which identity a thread sees: 0 in the test's own thread and in a plain std::thread, the
 * worker's number inside a task. Identity records both static queries in the thread that calls
 * take, and FunctionTask carries that call into a worker. Binding each task to a worker makes the
 * expected id certain.
 */
#include "log/OvLog.h"
#include "log/OvLogIdenter.h"
#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"
#include "thread/OvThreadTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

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

struct Identity {
    // Not an id that a thread can have, so a take that never ran shows up in the checks.
    int id = -1;
    bool main = false;
    void take()
    {
        id = OvThreadManager::currentId();
        main = OvThreadManager::inMainThread();
    }
};

}  // namespace

TEST(OvThreadIdTest, ZeroOutsideTheWorkers)
{
    Identity here;
    here.take();
    EXPECT_EQ(here.id, 0);
    EXPECT_TRUE(here.main);

    Identity foreign;
    std::thread([&foreign] { foreign.take(); }).join();
    EXPECT_EQ(foreign.id, 0);
    EXPECT_TRUE(foreign.main);
}

TEST(OvThreadIdTest, WorkerIdAndItsLogLine)
{
    OvLogInit();
    OvSetConsoleLogging(false);
    QStringList lines;
    OvSetStringListLogging(true, &lines);
    OvSetShowThreadId(true);
    OvSetShowLoggerName(true);
    OvLogCategory sim("orva.sim");
    Identity worker3;
    {
        // Without a hardware record the 4 is taken as it is. The scope ends the workers before the
        // log settings are put back.
        OvThreadManager manager(nullptr, QVariant(4));
        manager.addTask(new FunctionTask([&worker3] { worker3.take(); }), 3);
        manager.addTask(new FunctionTask([&sim] {
                            OvLogIdenter indent;
                            sim.log(WarningLevel, "x");
                        }),
                        2);
        // Two tasks would need two workers, but the affinity 3 raises that to three.
        EXPECT_EQ(manager.runTasks(4), OvTaskSuccess);
    }
    OvSetShowThreadId(false);
    OvSetShowLoggerName(false);
    OvSetStringListLogging(false, nullptr);
    OvSetConsoleLogging(true);
    EXPECT_EQ(worker3.id, 3);
    EXPECT_FALSE(worker3.main);
    EXPECT_TRUE(lines.contains("{2} {orva.sim.warning}   [Warning] x\n")) << lines.join("|").toStdString();
}
