/*
 * Checks how OvTaskManager::addCellTasks divides cells among tasks. A test builds a Cells
 * container, passes it with a CellRecorder to addCellTasks, and lets runTasks of the underlying
 * thread manager execute the queued tasks. Each task walks its own data set and notes the cells it
 * got, and the test compares the collected map with the expected blocks. The container and the
 * recorder have to live until the run has ended.
 */
#include "../ThreadTestSupport.h"

#include "mesh/OvCell.h"
#include "thread/OvTaskManager.h"

#include <qtaux/QtHardwareInfo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A cell that knows its index and whether it is active.
class TestCell : public OvCell
{
public:
    // Only the id and the active flag carry data; the other overrides return fixed values to
    // complete the interface.
    TestCell(int id, bool active) : _id(id), _active(active) {}
    int id() const override { return _id; }
    OvCellMesh* mesh() const override { return nullptr; }
    bool isActive() const override { return _active; }
    void pushProxy(lua_State*, const OvLogCategory&) override {}
    OvCellType type() const override { return static_cast<OvCellType>(0); }
    int numNodes() const override { return 0; }
    int nodeIndex(int) const override { return -1; }
    void nodes(int*, bool) const override {}
    int propertyIndex(int) const override { return 0; }
    void setActive(bool active) override { _active = active; }
    int meshIndex() const override { return 0; }

private:
    int _id;
    bool _active;
};

// The two operations a cell partition reads of its container.
class Cells
{
public:
    Cells(int n, std::vector<int> inactive = {})
    {
        // An index found in the inactive list gives an inactive cell, and its position is kept, so
        // cell(i) has id i.
        for (int i = 0; i < n; ++i)
            _cells.push_back(std::make_unique<TestCell>(i, std::find(inactive.begin(), inactive.end(), i) == inactive.end()));
    }
    int numCells() const { return int(_cells.size()); }
    // The container keeps ownership; tasks work with bare pointers into it.
    OvCell* cell(int i) const { return _cells[size_t(i)].get(); }

private:
    std::vector<std::unique_ptr<TestCell>> _cells;
};

// Records the cell ids of every task, by task, checking that reset starts over.
struct CellRecorder {
    // Guards the two results below, which tasks in several workers write. It also makes the
    // recorder impossible to copy, so the tasks have to work with the caller's object, where the
    // test reads the results.
    std::mutex mutex;
    std::map<int, std::vector<int>> byFirst;  // first cell of a task -> its cells
    int emptyTasks = 0;
    OvThreadTaskResult operator()(OvCellTaskDataSet* cells, const OvThread*)
    {
        std::vector<int> ids, again;
        for (OvCell* c = cells->nextCell(); c; c = cells->nextCell())
            ids.push_back(c->id());
        cells->reset();
        // The second walk must give the same cells in the same order; otherwise the task aborts
        // and the run's result shows it.
        for (OvCell* c = cells->nextCell(); c; c = cells->nextCell())
            again.push_back(c->id());
        if (ids != again)
            return OvTaskAborted;
        std::lock_guard<std::mutex> lock(mutex);
        // An empty task has no first cell to serve as key, so it is only counted. Keying by first
        // cell makes the map independent of the order in which tasks finish.
        if (ids.empty())
            ++emptyTasks;
        else
            byFirst[ids.front()] = ids;
        return OvTaskSuccess;
    }
};

std::unique_ptr<OvThreadManager> manager(int maxThreads)
{
    QtHardwareInfo hw;
    hw.numLogicalProcessors = 4;
    return std::make_unique<OvThreadManager>(&hw, QVariant(maxThreads));
}

using Ids = std::vector<int>;

}  // namespace

TEST(CellTasks, ContiguousBlocks)
{
    auto tm = manager(4);
    OvTaskManager tasks(tm.get(), QVariant(), QVariant(), QVariant());
    Cells ten(10), three(3);
    bool ok = false;

    CellRecorder f;
    ASSERT_TRUE(tasks.addCellTasks(&ten, false, f, 4, OvTaskManager::DefaultCellPartition, -1, {}, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(tm->runTasks(-1), OvTaskSuccess);
    // 10 cells in 4 tasks are 2 each with 2 left over, and the first two tasks take one more: 3,
    // 3, 2, 2.
    EXPECT_EQ(f.byFirst, (std::map<int, Ids>{{0, {0, 1, 2}}, {3, {3, 4, 5}}, {6, {6, 7}}, {8, {8, 9}}}));

    CellRecorder g;
    ASSERT_TRUE(tasks.addCellTasks(&three, false, g, 8, OvTaskManager::SequentialCellPartition, 4, {}, &ok));
    // 8 tasks were allowed for 3 cells, but no task is made without a cell.
    EXPECT_EQ(tasks.numTasks(), 3);
    EXPECT_EQ(tm->runTasks(4), OvTaskSuccess);
    EXPECT_EQ(g.byFirst, (std::map<int, Ids>{{0, {0}}, {1, {1}}, {2, {2}}}));
}

TEST(CellTasks, ActiveOnlySkipsWithinBlocks)
{
    auto tm = manager(2);
    OvTaskManager tasks(tm.get(), QVariant(), QVariant(), QVariant());
    Cells cells(10, {1, 3, 4, 5});
    CellRecorder f;
    bool ok = false;
    // The blocks are cut from all 10 cells before the inactive ones are skipped, so they are 0-2,
    // 3-5, 6-7 and 8-9 as without the filter, and the first one yields only 0 and 2.
    ASSERT_TRUE(tasks.addCellTasks(&cells, true, f, 4, OvTaskManager::DefaultCellPartition, 2, {}, &ok));
    EXPECT_EQ(tm->runTasks(2), OvTaskSuccess);
    // Block 3-5 holds inactive cells only and yields none.
    EXPECT_EQ(f.byFirst, (std::map<int, Ids>{{0, {0, 2}}, {6, {6, 7}}, {8, {8, 9}}}));
    EXPECT_EQ(f.emptyTasks, 1);
}

TEST(CellTasks, EmptySetsAndAffinityMismatch)
{
    LogCapture log;
    auto tm = manager(4);
    OvTaskManager tasks(tm.get(), QVariant(), QVariant(), QVariant());
    CellRecorder f;
    bool ok = false;
    Cells none(0), ten(10);
    // No cells means no tasks, so the call returns false, but ok stays true because this is no
    // error.
    EXPECT_FALSE(tasks.addCellTasks(&none, false, f, 4, OvTaskManager::DefaultCellPartition, 4, {}, &ok));
    EXPECT_TRUE(ok);
    // Three affinities cannot be matched to four tasks, so this time ok is false and nothing is
    // queued, not even the first three tasks.
    EXPECT_FALSE(tasks.addCellTasks(&ten, false, f, 4, OvTaskManager::DefaultCellPartition, 4, {1, 2, 3}, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(tasks.numTasks(), 0);
    EXPECT_EQ(log.count(QStringLiteral(
                  "Error creating cell tasks. Affinity vector size (3) is different from the number of tasks (4).")),
              1);
}
