/*
 * Checks how the block vectors grow, shrink, refuse oversized requests and pass through a state
 * dump. Growth is first tested as plain functions of requested size and capacity, then through
 * addValues, whose second argument asks for an exact fit. A dual vector puts later values into a
 * second block so that the first keeps its address, while a single vector keeps everything in one
 * block. The dump tests then check the item's header and buffers by themselves and finally run a
 * whole save and load.
 */
#include "OvPodVector.h"
#include "OvStateDumpSDVectorDataItem.h"

#include "dump/OvMemoryBufferList.h"
#include "dump/OvStateDump.h"
#include "log/tests/OvLogTestFixture.h"

#include <QtEndian>

#include <limits>

namespace {

using VectorTest = OvLogTest;

// Writes consecutive values through the vector's own index, so in a dual vector the numbering runs
// on from the first block into the second.
template <class V>
void fill(V& v, double first)
{
    for (quint64 i = 0; i < v.size(); ++i)
        v[i] = first + double(i);
}

}  // namespace

TEST_F(VectorTest, GrowthPolicies)
{
    // The first argument is the size needed and the second the present capacity. growByHalf(5, 10)
    // gives 10 + 5 = 15, but for 20 the half step is too small and the request itself is returned.
    // Doubling 0x80000000 leaves the 32-bit range, so growDouble32 also falls back to the request.
    const quint64 max = std::numeric_limits<quint64>::max();
    EXPECT_EQ(growExact(7, 100), 7u);
    EXPECT_EQ(growByHalf(5, 10), 15u);
    EXPECT_EQ(growByHalf(20, 10), 20u);
    EXPECT_EQ(growByHalf(11, max - 2), 11u);  // capacity + capacity/2 would overflow
    EXPECT_EQ(growDouble32(5, 8), 16u);
    EXPECT_EQ(growDouble32(5, 0x80000000u), 5u);
}

TEST_F(VectorTest, DualVectorKeepsItsFirstBlock)
{
    OvDualVector<double> v;
    EXPECT_TRUE(v.addValues(0, false));
    EXPECT_EQ(v.size(), 0u);

    ASSERT_TRUE(v.addValues(5, false));
    EXPECT_EQ(v.firstSize(), 5u);
    EXPECT_EQ(v.second().capacity(), 0u);
    // Remembered to show that later appends do not move the first block.
    const double* first = &v[0];

    ASSERT_TRUE(v.addValues(3, false));
    EXPECT_EQ(v.second().size(), 3u);
    EXPECT_EQ(v.second().capacity(), 3u);
    ASSERT_TRUE(v.addValues(1, false));
    EXPECT_EQ(v.second().capacity(), 4u);  // 3 + 3/2
    EXPECT_EQ(&v[0], first);
    EXPECT_EQ(v.size(), 9u);
    EXPECT_EQ(v.memory(), (5u + 4u) * sizeof(double));

    fill(v, 0);
    // Index 6 lies past the 5 entries of the first block, so it is entry 6 - 5 = 1 of the second.
    EXPECT_EQ(&v[6], &v.second()[1]);
    EXPECT_EQ(v.second()[1], 6.0);

    // Cutting to 6 leaves one value in the second block and keeps its capacity of 4; cutting to 0
    // gives back the memory of both blocks.
    v.truncate(6);
    EXPECT_EQ(v.size(), 6u);
    EXPECT_EQ(v.second().capacity(), 4u);
    v.truncate(0);
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.memory(), 0u);
}

TEST_F(VectorTest, ExactAppendOnEmptySecondBlockGrowsTheFirst)
{
    OvDualVector<qint32> v;
    ASSERT_TRUE(v.addValues(4, true));
    // While the second block is empty, an exact append enlarges the first, 4 + 2 = 6. Once the
    // second holds a value, even an exact append goes there, as the new value must follow it in
    // index order.
    ASSERT_TRUE(v.addValues(2, true));
    EXPECT_EQ(v.firstSize(), 6u);
    ASSERT_TRUE(v.addValues(1, false));
    ASSERT_TRUE(v.addValues(1, true));
    EXPECT_EQ(v.firstSize(), 6u);
    EXPECT_EQ(v.second().size(), 2u);
}

TEST_F(VectorTest, SingleVectorGrowsByHalf)
{
    OvSingleVector<qint32> v;
    EXPECT_TRUE(v.addValues(0, false));
    ASSERT_TRUE(v.addValues(10, false));
    EXPECT_EQ(v.capacity(), 10u);
    ASSERT_TRUE(v.addValues(1, false));
    // One value more than fits raises the capacity to 10 + 10 / 2 = 15; the truncation afterwards
    // changes the size alone.
    EXPECT_EQ(v.capacity(), 15u);
    v.truncate(3);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.capacity(), 15u);
}

TEST_F(VectorTest, OverflowingCountsAreRefused)
{
    const quint64 max = std::numeric_limits<quint64>::max();
    OvDualVector<double> dual;
    ASSERT_TRUE(dual.addValues(2, false));
    // 2 + (max - 1) is one more than 64 bits hold and would wrap to 0, so the sum has to be
    // checked before it is used.
    EXPECT_FALSE(dual.addValues(max - 1, false));
    EXPECT_TRUE(logged("Dual vector: Error adding 18446744073709551614 values. Vector size would surpass the "
                       "maximum possible capacity."));
    EXPECT_EQ(dual.size(), 2u);

    OvSingleVector<double> single;
    ASSERT_TRUE(single.addValues(2, false));
    EXPECT_FALSE(single.addValues(max, false));
    EXPECT_TRUE(logged("Single vector: Error adding values. Vector size would surpass the maximum possible "
                       "capacity."));
    // A size whose bytes do not fit 64 bits.
    EXPECT_FALSE(single.addValues(max / 4, false));
    EXPECT_TRUE(logged("POD vector: Error resizing. Requested byte size can not be represented by a size_t value."));
    EXPECT_EQ(single.size(), 2u);
    EXPECT_FALSE(dual.addValues(max / 4, false));
    EXPECT_EQ(dual.size(), 2u);
}

TEST_F(VectorTest, DumpItemHeaderAndBuffers)
{
    OvSingleVector<double> empty;
    OvStateDumpSDVectorDataItem<OvSingleVector<double>> item(0, empty, true, OvPanicLogger(), false);
    EXPECT_EQ(item.itemName(), "SDVector_0");
    EXPECT_EQ(item.itemType(), 0x0C000000);
    char header[16];
    ASSERT_TRUE(item.fillDataHeader(header));
    // The header is two little-endian 64-bit numbers: the block count, then the bytes of data. The
    // empty vector still reports one block but adds no buffer; the dual one reports 2 blocks and 5
    // * 4 = 20 bytes, with one buffer per block.
    EXPECT_EQ(qFromLittleEndian<quint64>(header), 1u);
    EXPECT_EQ(qFromLittleEndian<quint64>(header + 8), 0u);
    OvMemoryBufferList list;
    item.getDataBuffer(list, 0, 0);
    EXPECT_EQ(list.count(), 0);

    OvDualVector<qint32> dual;
    dual.addValues(3, false);
    dual.addValues(2, false);
    OvStateDumpSDVectorDataItem<OvDualVector<qint32>> dualItem(4, dual, true, OvPanicLogger(), false, "Cells");
    ASSERT_TRUE(dualItem.fillDataHeader(header));
    EXPECT_EQ(qFromLittleEndian<quint64>(header), 2u);
    EXPECT_EQ(qFromLittleEndian<quint64>(header + 8), 20u);
    dualItem.getDataBuffer(list, 0, 0);
    EXPECT_EQ(list.count(), 2);
    // A size that disagrees with the header, or is no whole entry count.
    qToLittleEndian<quint64>(24, header + 8);
    EXPECT_FALSE(dualItem.setDataBuffer(list, header, 20, 0));
    qToLittleEndian<quint64>(22, header + 8);
    EXPECT_FALSE(dualItem.setDataBuffer(list, header, 22, 0));
}

TEST_F(VectorTest, RestoreRefitsOnlyNonStrictVectors)
{
    for (const bool strict : {false, true}) {
        // Declared before the dump, whose item works on this vector, so the vector is destroyed
        // after the dump.
        OvDualVector<double> v;
        v.addValues(10, false);
        fill(v, 1);
        OvStateDump dump(nullptr);
        const int index = dump.addStateItem(
            new OvStateDumpSDVectorDataItem<OvDualVector<double>>(dump.nextIdInGroup(-1), v, strict, OvPanicLogger(),
                                                                  false),
            -1);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(dump.init());
        ASSERT_TRUE(dump.save());

        // Leaves 4 values in two blocks where 10 in one block were saved. A strict item must
        // refuse this mismatch; the other kind refits the vector to a single block of 10.
        v.release();
        v.addValues(2, false);
        v.addValues(2, false);
        if (strict) {
            EXPECT_FALSE(dump.load());
            continue;
        }
        ASSERT_TRUE(dump.load());
        EXPECT_EQ(v.size(), 10u);
        EXPECT_EQ(v.firstSize(), 10u);
        EXPECT_EQ(v.numBlocks(), 1u);
        for (quint64 i = 0; i < 10; ++i)
            EXPECT_EQ(v[i], 1.0 + double(i));
    }
}
