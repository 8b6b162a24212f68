/*
 * Checks how work is cut into blocks, how task and thread counts are settled from arguments and
 * options, and how node tasks reach the thread manager. A manager with a made-up record of four
 * processors keeps the expected counts the same on every machine. The node tests go the whole way:
 * addNodeTasks queues one task per block, runTasks runs them, and a recorder shared by the tasks
 * shows which nodes were visited.
 */
#include "thread/OvTaskManager.h"

#include "ThreadTestSupport.h"

#include <qtaux/QtHardwareInfo.h>

#include <gtest/gtest.h>

#include <limits>

#include <memory>

namespace {

using Blocks = QVector<QPair<int, int>>;

// The two counts a node partition reads of a mesh.
struct NodeCounts {
    int geometry;
    int ghosts;
    int numNodes() const { return geometry; }
    int numGhostNodes() const { return ghosts; }
};

// Counts and sums the nodes of every task, reading each block twice.
struct NodeRecorder {
    // Several workers add to one recorder, hence the atomics. They also make it impossible to
    // copy, so the tasks have to share the object that the test reads.
    std::atomic<int> sum{0};
    std::atomic<int> count{0};
    OvThreadTaskResult operator()(OvNodeTaskDataSet* nodes, const OvThread*)
    {
        for (int pass = 0; pass < 2; ++pass) {  // reset starts the block again
            for (int n = nodes->nextNode(); n >= 0; n = nodes->nextNode()) {
                // Only the second pass counts, so a reset that did not go back to the start would
                // leave both totals at 0.
                if (pass == 1) {
                    sum += n;
                    ++count;
                }
            }
            nodes->reset();
        }
        return OvTaskSuccess;
    }
};

// With four processors, up to 16 workers are accepted without being clamped, so the sizes used
// here are taken as given.
std::unique_ptr<OvThreadManager> fourCpuManager(int maxThreads)
{
    QtHardwareInfo hw;
    hw.numLogicalProcessors = 4;
    return std::make_unique<OvThreadManager>(&hw, QVariant(maxThreads));
}

}  // namespace

TEST(TaskPartition, SequentialBlocks)
{
    // Ten items in four blocks leave a remainder of 2, which goes to the first two blocks: sizes
    // 3, 3, 2, 2. With fewer items than blocks each item gets its own, and no block is empty.
    EXPECT_EQ(OvTaskManager::sequentialBlocks(10, 4), Blocks({{0, 2}, {3, 5}, {6, 7}, {8, 9}}));
    EXPECT_EQ(OvTaskManager::sequentialBlocks(3, 8), Blocks({{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(OvTaskManager::sequentialBlocks(7, 1), Blocks({{0, 6}}));
    EXPECT_TRUE(OvTaskManager::sequentialBlocks(0, 4).isEmpty());
}

// Both bounds belong to the block, and -1 marks its end, as no node has a negative index.
TEST(TaskPartition, NodeBlockIteratesAndResets)
{
    OvSeqBlockNodeTaskDataSet block(3, 5);
    EXPECT_EQ(block.nextNode(), 3);
    EXPECT_EQ(block.nextNode(), 4);
    EXPECT_EQ(block.nextNode(), 5);
    EXPECT_EQ(block.nextNode(), -1);
    block.reset();
    EXPECT_EQ(block.nextNode(), 3);
}

// A negative task count means that many per thread, so -3 with 4 threads gives 12; with 0 threads
// it counts as for one and gives 3. A task count of 0 takes the manager's default, and 9 threads
// are cut to the pool's 4. -2^30 with 4 threads would give 2^32 and stops at the largest int.
TEST(TaskManagerDefaults, AdjustExecParameters)
{
    auto tm = fourCpuManager(4);
    OvTaskManager defaults(tm.get(), QVariant(), QVariant(), QVariant());
    OvTaskManager three(tm.get(), QVariant(3), QVariant(), QVariant());
    struct Case {
        const OvTaskManager* m;
        int tasks, threads, expectedTasks, expectedThreads;
    };
    const Case cases[] = {
        {&defaults, 0, 4, 4, 4},   // the default -1: one task per thread
        {&defaults, -3, 4, 12, 4},
        {&defaults, -3, 0, 3, 0},
        {&defaults, 0, -5, 4, 4},  // any negative thread count means the maximum
        {&defaults, 2, 9, 2, 4},
        {&three, 0, 2, 3, 2},
        // a product past int asks for one item a task, whatever the count
        {&defaults, -(1 << 30), 4, 2147483647, 4},
        {&defaults, std::numeric_limits<int>::min(), 1, 2147483647, 1},
    };
    for (const Case& c : cases) {
        // Both values are changed in place, so each case works on copies.
        int tasks = c.tasks, threads = c.threads;
        c.m->adjustExecParameters(&tasks, &threads);
        EXPECT_EQ(tasks, c.expectedTasks) << c.tasks << " tasks, " << c.threads << " threads";
        EXPECT_EQ(threads, c.expectedThreads) << c.tasks << " tasks, " << c.threads << " threads";
    }
}

TEST(TaskManagerDefaults, OptionValues)
{
    auto tm = fourCpuManager(2);
    // An option of 0 falls back to the default of -1, just as text that is no number does below,
    // and an unknown strategy name ends as the sequential one.
    OvTaskManager zero(tm.get(), QVariant(0), QVariant(QStringLiteral("sequential")), QVariant(QStringLiteral("zigzag")));
    EXPECT_EQ(zero.defaultNumTasks(), -1);
    EXPECT_EQ(zero.defaultNodePartitionStrategy(), OvTaskManager::SequentialNodePartition);
    EXPECT_EQ(zero.defaultCellPartitionStrategy(), OvTaskManager::SequentialCellPartition);
    OvTaskManager text(tm.get(), QVariant(QStringLiteral("many")), QVariant(), QVariant());
    EXPECT_EQ(text.defaultNumTasks(), -1);
    EXPECT_EQ(text.threadManager(), tm.get());

    // The conversion alone returns the Default value for an unknown name, and it is
    // case-sensitive: Sequential with a capital is unknown.
    EXPECT_EQ(OvTaskManager::str2CellPartitionStrategy(QStringLiteral("sequential")),
              OvTaskManager::SequentialCellPartition);
    EXPECT_EQ(OvTaskManager::str2CellPartitionStrategy(QStringLiteral("zigzag")), OvTaskManager::DefaultCellPartition);
    EXPECT_EQ(OvTaskManager::str2NodePartitionStrategy(QStringLiteral("Sequential")),
              OvTaskManager::DefaultNodePartition);
}

TEST(NodeTasks, KindsBlocksAndAffinities)
{
    LogCapture log;
    auto tm = fourCpuManager(4);
    OvTaskManager tasks(tm.get(), QVariant(), QVariant(), QVariant());
    const NodeCounts mesh{10, 3};
    struct Case {
        OvAffectedNodes kind;
        int numTasks, blocks, count, sum;
    };
    // Ghost nodes count from 0 within their kind; 0 tasks is one per thread,
    // -2 two per thread.
    for (const Case& c : {Case{OV_AFFECTED_GEOMETRY, 4, 4, 10, 45}, Case{OV_AFFECTED_GHOST, 0, 3, 3, 3},
                          Case{OV_AFFECTED_BOTH, -2, 8, 13, 78}}) {
        // A fresh recorder for each case, since the totals only grow.
        NodeRecorder f;
        bool ok = false;
        ASSERT_TRUE(tasks.addNodeTasks(&mesh, c.kind, f, c.numTasks, OvTaskManager::DefaultNodePartition, -1, {}, &ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(tasks.numTasks(), c.blocks);
        EXPECT_EQ(tm->runTasks(-1), OvTaskSuccess);
        EXPECT_EQ(f.count.load(), c.count);
        EXPECT_EQ(f.sum.load(), c.sum);
    }

    // One affinity per block binds it; the record shows who ran each block.
    NodeRecorder f;
    bool ok = false;
    ASSERT_TRUE(tasks.addNodeTasks(&mesh, OV_AFFECTED_GEOMETRY, f, 4, OvTaskManager::SequentialNodePartition, 4,
                                   {4, 3, 2, 1}, &ok));
    EXPECT_EQ(tm->runTasks(4), OvTaskSuccess);
    // Listed by task index, which follows the order of the blocks, so it repeats the affinities
    // passed in.
    EXPECT_EQ(tm->taskAffinity(), QVector<int>({4, 3, 2, 1}));

    // Three affinities for four tasks are an error: nothing is queued, and ok turns false.
    EXPECT_FALSE(tasks.addNodeTasks(&mesh, OV_AFFECTED_GEOMETRY, f, 4, OvTaskManager::DefaultNodePartition, 4,
                                    {0, 0, 0}, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(tasks.numTasks(), 0);
    EXPECT_EQ(log.count(QStringLiteral(
                  "Error creating node tasks. Affinity vector size (3) is different from the number of tasks (4).")),
              1);

    const NodeCounts empty{0, 0};
    // Also returns false, but with ok true: no nodes means no tasks, not an error. Callers need ok
    // to tell the two apart.
    EXPECT_FALSE(tasks.addNodeTasks(&empty, OV_AFFECTED_BOTH, f, 4, OvTaskManager::DefaultNodePartition, 4, {}, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(tasks.numTasks(), 0);
}
