/*
 * Fills the per-thread and the single block-growing append buffers from one thread or several,
 * then checks sizes, capacities, order and the reporting of a refused entry. Workers carry ids
 * from 1, and the calling thread appends to slot 0 of a per-thread buffer. The threaded sorting
 * tests rebuild the expected keys from the same formulas and order them with std::sort, so the
 * expectation does not depend on the buffer's own sorting. Sorted or joined data is read only once
 * the appends are done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SolverTestThreads.h"
#include "SolverTestSupport.h"
#include "solver/OvPerThreadAppendBuffer.h"
#include "solver/OvSparseMatrixPerThreadTripletBuffer.h"
#include "solver/OvSparseMatrixSingleTripletBuffer.h"

namespace {

using PerThread = OvSparseMatrixPerThreadTripletBuffer<1>;
using Single = OvSparseMatrixSingleTripletBuffer<1>;

// Works on a copy of the keys, so the triplets in the buffer keep their order.
std::vector<quint64> sortedKeys(const Triplet* t, quint64 n)
{
    std::vector<quint64> keys(n);
    for (quint64 i = 0; i < n; ++i)
        keys[i] = t[i].key();
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

// The template argument picks the half that leads the order: with 1 the row is the high 32 bits,
// with 0 the column. A true fourth argument puts the row first again for 0. A default triplet has
// the largest 64-bit key, so it sorts behind every real position.
TEST(OvSparseMatrixTripletData, KeyHalvesFollowTheCompression)
{
    const OvSparseMatrixTripletData<1> rows(3, 7, 1.5);
    EXPECT_EQ(rows.key(), 3ull * (1ull << 32) + 7);
    EXPECT_EQ(rows.ptr(), 3);
    EXPECT_EQ(rows.index(), 7);
    const OvSparseMatrixTripletData<0> columns(3, 7, 1.5);
    EXPECT_EQ(columns.key(), 7ull * (1ull << 32) + 3);
    EXPECT_EQ(OvSparseMatrixTripletData<0>(3, 7, 0.0, true).key(), 3ull * (1ull << 32) + 7);
    EXPECT_EQ(OvSparseMatrixTripletData<1>().key(), ~0ull);
}

TEST(OvPerThreadAppendBuffer, SlotGrowsByDoubling)
{
    OvThreadManager manager(nullptr, QVariant(2));
    OvPerThreadAppendBuffer<double, OvAppendBuffer<double>> buffer(0, 2.0, 2);
    ASSERT_EQ(buffer.numSlots(), 3);
    for (int i = 0; i < 300; ++i)
        buffer.append(double(i));
    EXPECT_EQ(buffer.slotCapacity(0), 512);
    // Slots that took no entry count too: each of the two workers' slots holds 256 values, while
    // slot 0 went from 256 to 512 at the 257th append.
    EXPECT_EQ(buffer.usedMemory(), (512 + 256 + 256) * sizeof(double));
    EXPECT_EQ(buffer.size(), 300u);
}

TEST(OvPerThreadAppendBuffer, MainThreadStorageIsHandedOverAndFreedOnce)
{
    OvPerThreadAppendBuffer<quint64, OvAppendBuffer<quint64>> buffer(0, 2.0, 4);
    for (quint64 i = 0; i < 1000; ++i)
        buffer.append(i);
    quint64* data = buffer.data();
    ASSERT_NE(data, nullptr);
    // A second call must hand back the same storage rather than join again.
    EXPECT_EQ(buffer.data(), data);
    EXPECT_EQ(buffer.size(), 1000u);
    EXPECT_EQ(data[999], 999u);
    buffer.clear();  // must not free slot 0's storage
    EXPECT_EQ(buffer.size(), 0u);
    buffer.append(5);
    EXPECT_EQ(buffer.data()[0], 5u);
}

TEST(OvPerThreadAppendBuffer, ThreadsAppendWithoutLosingEntries)
{
    OvThreadManager manager(nullptr, QVariant(8));
    for (auto strategy : {concat_pCopySort, inplaceSort_merge}) {
        PerThread buffer(0, 2.0, 8);
        // Half of what one worker appends.
        buffer.reserve(100000);
        const int perThread = 200000;
        runOnWorkers(manager, 8, [&](int id) {
            // Within one worker i and i + 50000 give the same position, so the sort meets many
            // equal keys.
            for (int i = 0; i < perThread; ++i)
                buffer.append(Triplet((i * 7 + id) % 50000, (i + id) % 1000, 1.0));
        });
        EXPECT_EQ(buffer.size(), 8u * perThread);
        const Triplet* sorted = buffer.sortedData(50000, strategy);
        ASSERT_NE(sorted, nullptr);
        std::vector<quint64> expected;
        expected.reserve(8u * perThread);
        for (int id = 1; id <= 8; ++id)
            for (int i = 0; i < perThread; ++i)
                expected.push_back(Triplet((i * 7 + id) % 50000, (i + id) % 1000, 1.0).key());
        std::sort(expected.begin(), expected.end());
        // Only keys are compared, as the order among equal positions is left open.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(sorted[i].key(), expected[i]) << "strategy " << strategy << " at " << i;
        EXPECT_EQ(buffer.sortedData(50000, strategy), sorted);
    }
}

TEST(OvPerThreadAppendBuffer, PhasesJoinInOrderAndSlotsByIdWithinOne)
{
    OvThreadManager manager(nullptr, QVariant(2));
    OvPerThreadAppendBuffer<double, OvAppendBuffer<double>> buffer(0, 2.0, 2);
    // The values run against the slot ids, so the expected 2, 1 shows slot order whichever worker
    // finishes first.
    runOnWorkers(manager, 2, [&](int id) { buffer.append(id == 2 ? 1.0 : 2.0); });
    buffer.endPhase();
    buffer.endPhase();  // an empty phase
    buffer.append(4.0);
    runOnWorkers(manager, 2, [&](int id) {
        if (id == 2)
            buffer.append(3.0);
    });
    std::vector<double> parts;
    buffer.forEachPart([&](const double* v, quint64 n) { parts.insert(parts.end(), v, v + n); });
    // First phase: slot 1 gave 2 and slot 2 gave 1. The empty phase adds nothing. Last phase: slot
    // 0 gave 4 and slot 2 gave 3.
    EXPECT_EQ(parts, (std::vector<double>{2, 1, 4, 3}));
    const double* joined = buffer.data();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(std::vector<double>(joined, joined + 4), parts);
    // A cleared buffer starts without phases.
    buffer.clear();
    runOnWorkers(manager, 2, [&](int id) { buffer.append(double(id)); });
    EXPECT_EQ(std::vector<double>(buffer.data(), buffer.data() + 2), (std::vector<double>{1, 2}));
}

TEST(OvPerThreadAppendBuffer, UnknownThreadIsReportedAsLoss)
{
    OvPerThreadAppendBuffer<double, OvAppendBuffer<double>> buffer(0, 2.0, 1);
    // Slot ids end at numSlots() - 1, so this is the first id without a slot; the value is dropped
    // and the loss recorded.
    buffer.appendFromThread(buffer.numSlots(), 1.0);
    EXPECT_EQ(buffer.loss(), OvAppendBuffer<double>::UnknownThread);
    EXPECT_EQ(buffer.size(), 0u);
}

TEST(OvSingleAppendBuffer, BlockCapacities)
{
    Single doubling(102400, 2.0, 1);
    // One entry more than two blocks hold, which opens the third; that block is as large as the
    // 204800 before it, doubling the total.
    for (int i = 0; i <= 2 * 102400; ++i)
        doubling.append(Triplet(0, i, 1.0));
    EXPECT_EQ(doubling.blockCapacities(), (QVector<quint64>{102400, 102400, 204800}));

    // Truncated growth still covers the index being written.
    Single slow(1, 1.5, 1);
    for (int i = 0; i < 5; ++i)
        slow.append(Triplet(0, i, 1.0));
    // The total grows by half, truncated, but by at least one: 1, 2, 3, 4, then 6, so the fifth
    // entry opens a block of two.
    EXPECT_EQ(slow.blockCapacities(), (QVector<quint64>{1, 1, 1, 1, 2}));
    EXPECT_EQ(slow.usedMemory(), 6 * sizeof(Triplet));
}

TEST(OvSingleAppendBuffer, ConcurrentAppendsAcrossBlocks)
{
    OvThreadManager manager(nullptr, QVariant(8));
    for (auto strategy : {concat_pCopySort, inplaceSort_merge}) {
        Single buffer(16, 1.5, 8);  // tiny first block: many concurrent growths
        const int perThread = 200000;
        runOnWorkers(manager, 8, [&](int id) {
            // The value repeats the column, which lets the check below spot a value parted from
            // its key.
            for (int i = 0; i < perThread; ++i)
                buffer.append(Triplet(i % 3000, id, double(id)));
        });
        ASSERT_EQ(buffer.size(), 8u * perThread);
        EXPECT_GT(buffer.blockCapacities().size(), 3);
        const Triplet* sorted = buffer.sortedData(3000, strategy);
        ASSERT_NE(sorted, nullptr);
        std::vector<quint64> expected;
        for (int id = 1; id <= 8; ++id)
            for (int i = 0; i < perThread; ++i)
                expected.push_back(Triplet(i % 3000, id, 0.0).key());
        std::sort(expected.begin(), expected.end());
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(sorted[i].key(), expected[i]) << "at " << i;
            ASSERT_EQ(sorted[i].value(), double(sorted[i].index()));  // value travels with its key
        }
    }
}

TEST(OvSingleAppendBuffer, ThreeBlocksMergeWithDuplicatesAdjacent)
{
    // Blocks of 2, 2 and 4 take the seven entries; (3, 1) falls into all three and (0, 2) into the
    // first and last, so equal positions meet only through the merge.
    Single buffer(2, 2.0, 2);
    const std::vector<std::pair<int, int>> positions{{3, 1}, {0, 2}, {3, 1}, {1, 1}, {0, 2}, {2, 0}, {3, 1}};
    for (const auto& p : positions)
        buffer.append(Triplet(p.first, p.second, 1.0));
    ASSERT_EQ(buffer.blockCapacities().size(), 3);
    const Triplet* sorted = buffer.sortedData(4, inplaceSort_merge);
    ASSERT_NE(sorted, nullptr);
    std::vector<std::pair<int, int>> order;
    for (int i = 0; i < 7; ++i)
        order.emplace_back(sorted[i].ptr(), sorted[i].index());
    auto expected = positions;
    std::sort(expected.begin(), expected.end());
    // Repeats stay separate entries here: sorting does not sum them.
    EXPECT_EQ(order, expected);
}

TEST(OvPerThreadAppendBuffer, SortedDataOfMainThreadOnly)
{
    for (auto strategy : {concat_pCopySort, inplaceSort_merge}) {
        PerThread buffer(0, 2.0, 2);
        for (int i = 0; i < 500; ++i)
            buffer.append(Triplet((i * 37) % 11, (i * 13) % 17, 1.0));
        const Triplet* sorted = buffer.sortedData(17, strategy);
        ASSERT_NE(sorted, nullptr);
        std::vector<quint64> keys(500);
        for (int i = 0; i < 500; ++i)
            keys[i] = sorted[i].key();
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        EXPECT_EQ(sortedKeys(sorted, 500), keys);
    }
}
