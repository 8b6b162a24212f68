/*
 * Builds compressed sparse layouts through the vector and hash builders and compares their line
 * pointers, indices and lookups with fixed expected arrays or with std::set. The typed tests run
 * each builder over rows with int indices and over columns with quint64 ones, and C::B tells them
 * which expected arrays apply. A build goes begin(lines, hint), addEntry(row, column) in any order
 * and with repeats, then end(), which completes the layout with each line sorted and free of
 * repeats. The layout is filled through the pointer given to the builder, so each test declares it
 * first and it outlives the builder.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "SolverTestSupport.h"
#include "log/OvLog.h"
#include "solver/OvHashCSxSparseMatrixLayoutBuilder.h"
#include "solver/OvVectorCSxSparseMatrixLayoutBuilder.h"

namespace {

template <typename I_, int B_, bool Hash>
struct Config
{
    using I = I_;
    // 1 compresses rows, so linePtr runs over rows and indices hold columns; 0 compresses columns
    // and swaps the two.
    static constexpr int B = B_;
    using Layout = OvCSxSparseMatrixLayout<I, B>;
    static std::unique_ptr<OvSparseMatrixLayoutBuilder> builder(Layout* layout)
    {
        if (Hash)
            return std::make_unique<OvHashCSxSparseMatrixLayoutBuilder<I, B>>(layout);
        return std::make_unique<OvVectorCSxSparseMatrixLayoutBuilder<I, B>>(layout);
    }
};

template <typename T>
class LayoutBuilders : public ::testing::Test
{
};
using Configs = ::testing::Types<Config<int, 1, false>, Config<int, 1, true>, Config<quint64, 0, false>,
                                 Config<quint64, 0, true>>;
TYPED_TEST_SUITE(LayoutBuilders, Configs);

template <typename I>
std::vector<long long> values(const I* p, int n)
{
    return std::vector<long long>(p, p + n);
}

// Positions of a 4 x 4 pattern, out of order and with repeats.
const std::vector<std::pair<int, int>> pattern{{2, 3}, {0, 2}, {2, 1}, {3, 3}, {1, 1}, {2, 1}, {0, 0},
                                               {2, 0}, {2, 2}, {2, 1}, {0, 2}};

} // namespace

TYPED_TEST(LayoutBuilders, CompressedArraysOfASmallPattern)
{
    using C = TypeParam;
    typename C::Layout layout(false);
    auto builder = C::builder(&layout);
    int completed = 0;
    QObject::connect(&layout, &OvSparseMatrixLayout::layoutCompleted, [&completed] { ++completed; });
    ASSERT_TRUE(builder->begin(4, 2));
    EXPECT_FALSE(layout.empty());
    for (const auto& p : pattern)
        ASSERT_TRUE(builder->addEntry(p.first, p.second));
    ASSERT_TRUE(builder->end());
    EXPECT_EQ(completed, 1);
    // Eleven positions, with (2, 1) three times and (0, 2) twice, leave 8.
    EXPECT_EQ(layout.nnz(), 8);
    if (C::B == 1) {
        EXPECT_EQ(values(layout.linePtr(), 5), (std::vector<long long>{0, 2, 3, 7, 8}));
        EXPECT_EQ(values(layout.indices(), 8), (std::vector<long long>{0, 2, 1, 0, 1, 2, 3, 3}));
    } else {
        EXPECT_EQ(values(layout.linePtr(), 5), (std::vector<long long>{0, 2, 4, 6, 8}));
        EXPECT_EQ(values(layout.indices(), 8), (std::vector<long long>{0, 2, 1, 2, 0, 2, 2, 3}));
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const bool stored = std::find(pattern.begin(), pattern.end(), std::make_pair(r, c)) != pattern.end();
            EXPECT_EQ(layout.index(r, c) >= 0, stored) << r << ", " << c;
        }
    // By rows, row 2 starts at 3 and column 1 is its second entry, so (2, 1) is at 4. By columns,
    // column 1 starts at 2 and row 2 is its second entry, so it is at 3. The diagonal entry (1, 1)
    // is at 2 either way.
    EXPECT_EQ(layout.index(2, 1), C::B == 1 ? 4 : 3);
    EXPECT_EQ(layout.dindex(1), C::B == 1 ? 2 : 2);
    EXPECT_EQ(layout.index(5, 0), -1);
}

TYPED_TEST(LayoutBuilders, SentinelsFollowArmadillosShape)
{
    using C = TypeParam;
    typename C::Layout layout(true);
    auto builder = C::builder(&layout);
    ASSERT_TRUE(builder->begin(3, 1));
    ASSERT_TRUE(builder->addEntry(0, 0));
    ASSERT_TRUE(builder->addEntry(2, 1));
    ASSERT_TRUE(builder->end());
    // With sentinels on, linePtr has one more element after the closing count, the largest value
    // of the index type, and indices has a 0 after the last entry. For 3 lines and 2 entries these
    // are linePtr[4] and indices[2].
    EXPECT_EQ(layout.linePtr()[4], std::numeric_limits<typename C::I>::max());
    EXPECT_EQ(layout.indices()[2], typename C::I(0));
    EXPECT_EQ(layout.linePtr()[3], typename C::I(2));
}

TYPED_TEST(LayoutBuilders, RepeatedPositionIsStoredOnce)
{
    using C = TypeParam;
    typename C::Layout layout(false);
    auto builder = C::builder(&layout);
    // The hint is no limit on the entries of a line: with 0 the builder still accepts them.
    ASSERT_TRUE(builder->begin(6, 0));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(builder->addEntry(5, 2));
    ASSERT_TRUE(builder->end());
    EXPECT_EQ(layout.nnz(), 1);
    EXPECT_GE(layout.index(5, 2), 0);
    EXPECT_EQ(layout.index(2, 5), -1);
}

TYPED_TEST(LayoutBuilders, LongLinesAgainstTheirSortedSets)
{
    // Lines far beyond the slot hint go through overflow arrays that double.
    using C = TypeParam;
    typename C::Layout layout(false);
    auto builder = C::builder(&layout);
    const int n = 50;
    ASSERT_TRUE(builder->begin(n, 3));
    std::vector<std::set<int>> expected(n);
    for (int k = 0; k < 2000; ++k) {
        const int line = (k * 7) % n;
        const int target = (k * k + 3 * k) % n;
        ASSERT_TRUE(builder->addEntry(C::B ? line : target, C::B ? target : line));
        expected[line].insert(target);
    }
    ASSERT_TRUE(builder->end());
    for (int line = 0; line < n; ++line) {
        const std::vector<long long> stored(layout.indices() + layout.linePtr()[line],
                                            layout.indices() + layout.linePtr()[line + 1]);
        EXPECT_EQ(stored, std::vector<long long>(expected[line].begin(), expected[line].end())) << line;
    }
}

TYPED_TEST(LayoutBuilders, PositionOutsideTheLayoutFails)
{
    using C = TypeParam;
    typename C::Layout layout(false);
    auto builder = C::builder(&layout);
    ASSERT_TRUE(builder->begin(3, 2));
    // The 3 lines bound the other index too: with columns compressed, column 0 is valid and row 3
    // is what fails. The failed call also empties the layout, which is not empty after begin.
    const QStringList lines = collectLines([&] { EXPECT_FALSE(builder->addEntry(3, 0)); });
    EXPECT_TRUE(layout.empty());
    EXPECT_TRUE(lines.join('\n').contains("Position (3, 0) outside the sparse matrix of 3 lines.")) << lines.join('\n').toStdString();
}

TEST(OvVectorCSxSparseMatrixLayoutBuilder, FifthPositionOverflowsFourSlots)
{
    OvCSxSparseMatrixLayout<int, 1> layout(false);
    OvVectorCSxSparseMatrixLayoutBuilder<int, 1> builder(&layout);
    ASSERT_TRUE(builder.begin(8, 2));
    // A hint of 2 gives four slots a line here, so 7, 3, 5 and 1 fill row 0 and 4 is the first to
    // overflow. Adding 3 again must not store a sixth entry.
    EXPECT_EQ(builder.slotsPerLine(), 4);
    for (int c : {7, 3, 5, 1})
        ASSERT_TRUE(builder.addEntry(0, c));
    EXPECT_FALSE(builder.overflowUsed());
    ASSERT_TRUE(builder.addEntry(0, 4));
    EXPECT_TRUE(builder.overflowUsed());
    ASSERT_TRUE(builder.addEntry(0, 3));  // found in the overflow array
    ASSERT_TRUE(builder.end());
    EXPECT_EQ(values(layout.indices(), layout.nnz()), (std::vector<long long>{1, 3, 4, 5, 7}));
}

TEST(OvVectorCSxSparseMatrixLayoutBuilder, SeventhPositionKeepsTheTableTail)
{
    OvCSxSparseMatrixLayout<quint64, 0> layout(false);
    OvVectorCSxSparseMatrixLayoutBuilder<quint64, 0> builder(&layout);
    ASSERT_TRUE(builder.begin(10, 6));
    // Seven rows for column 1 exceed the hint of 6 by one; all must come out, in ascending order.
    for (int r : {9, 2, 6, 0, 8, 4, 5})
        ASSERT_TRUE(builder.addEntry(r, 1));
    ASSERT_TRUE(builder.end());
    EXPECT_EQ(values(layout.indices() + layout.linePtr()[1], 7), (std::vector<long long>{0, 2, 4, 5, 6, 8, 9}));
    EXPECT_EQ(layout.nnz(), 7);
}

TEST(OvCSxSparseMatrixLayout, StatisticsOnExtInfo)
{
    OvCSxSparseMatrixLayout<int, 1> layout(false);
    OvHashCSxSparseMatrixLayoutBuilder<int, 1> builder(&layout);
    ASSERT_TRUE(builder.begin(4, 2));
    // The rows hold 1, 3, 2 and 2 entries, which gives the average 8 / 4 = 2, the maximum 3 and
    // the minimum 1.
    const std::vector<std::pair<int, int>> positions{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 0}, {3, 3}};
    for (const auto& p : positions)
        builder.addEntry(p.first, p.second);
    const QStringList lines = collectLines([&] {
        // The rule must be set before end(), which logs the statistics.
        OvSetLogLevels(OvLogRuleList{{QStringLiteral("orva.sparse.*"), true}});
        builder.end();
    });
    const QString text = lines.join('\n');
    EXPECT_TRUE(text.contains("SparseMatrixStatistics:")) << text.toStdString();
    EXPECT_TRUE(text.contains("    Num rows        : 4"));
    EXPECT_TRUE(text.contains("    Layout nnz      : 8"));
    EXPECT_TRUE(text.contains("    Avg nnz/line    : 2"));
    EXPECT_TRUE(text.contains("    Max nnz/line    : 3"));
    EXPECT_TRUE(text.contains("    Min nnz/line    : 1"));
}
