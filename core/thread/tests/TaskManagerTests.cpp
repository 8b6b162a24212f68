#include "thread/OvTaskManager.h"

#include <qtaux/QtHardwareInfo.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Blocks = QVector<QPair<int, int>>;

std::unique_ptr<OvThreadManager> manager(int maxThreads)
{
    QtHardwareInfo hw;
    hw.numLogicalProcessors = 4;
    return std::make_unique<OvThreadManager>(&hw, QVariant(maxThreads));
}

}  // namespace

TEST(TaskPartition, SequentialBlocks)
{
    EXPECT_EQ(OvTaskManager::sequentialBlocks(10, 4), Blocks({{0, 2}, {3, 5}, {6, 7}, {8, 9}}));
    EXPECT_EQ(OvTaskManager::sequentialBlocks(3, 8), Blocks({{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(OvTaskManager::sequentialBlocks(7, 1), Blocks({{0, 6}}));
    EXPECT_TRUE(OvTaskManager::sequentialBlocks(0, 4).isEmpty());
}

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

TEST(TaskManagerDefaults, AdjustExecParameters)
{
    auto tm = manager(4);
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
    };
    for (const Case& c : cases) {
        int tasks = c.tasks, threads = c.threads;
        c.m->adjustExecParameters(&tasks, &threads);
        EXPECT_EQ(tasks, c.expectedTasks) << c.tasks << " tasks, " << c.threads << " threads";
        EXPECT_EQ(threads, c.expectedThreads) << c.tasks << " tasks, " << c.threads << " threads";
    }
}

TEST(TaskManagerDefaults, OptionValues)
{
    auto tm = manager(2);
    OvTaskManager zero(tm.get(), QVariant(0), QVariant(QStringLiteral("sequential")), QVariant(QStringLiteral("zigzag")));
    EXPECT_EQ(zero.defaultNumTasks(), -1);
    EXPECT_EQ(zero.defaultNodePartitionStrategy(), OvTaskManager::SequentialNodePartition);
    EXPECT_EQ(zero.defaultCellPartitionStrategy(), OvTaskManager::SequentialCellPartition);
    OvTaskManager text(tm.get(), QVariant(QStringLiteral("many")), QVariant(), QVariant());
    EXPECT_EQ(text.defaultNumTasks(), -1);
    EXPECT_EQ(text.threadManager(), tm.get());

    EXPECT_EQ(OvTaskManager::str2CellPartitionStrategy(QStringLiteral("sequential")),
              OvTaskManager::SequentialCellPartition);
    EXPECT_EQ(OvTaskManager::str2CellPartitionStrategy(QStringLiteral("zigzag")), OvTaskManager::DefaultCellPartition);
    EXPECT_EQ(OvTaskManager::str2NodePartitionStrategy(QStringLiteral("Sequential")),
              OvTaskManager::DefaultNodePartition);
}
