#include <gtest/gtest.h>

#include <vector>

#include "solver/OvCliquePattern.h"

namespace {

struct Columns
{
    std::vector<quint64> colPtr;
    std::vector<quint64> rows;
};

Columns columnsOf(const OvCliquePattern& pattern, int n, int threads)
{
    Columns c;
    EXPECT_TRUE(pattern.columns(n, threads, [&](quint64 nnz, quint64*& colPtr, quint64*& rows) {
        c.colPtr.resize(size_t(n) + 1);
        c.rows.resize(nnz);
        colPtr = c.colPtr.data();
        rows = c.rows.data();
        return true;
    }));
    return c;
}

}  // namespace

// Fixed equations (negative) and those beyond the matrix are left out; a
// coupling twice, or an equation twice in a clique, is one entry; rows
// ascend in every column on any thread count.
TEST(OvCliquePattern, ColumnsOfTheCliques)
{
    OvCliquePattern pattern;
    const int a[] = {3, 0, -1};
    const int b[] = {0, 3, 3, 2};
    const int c[] = {5, 1};
    pattern.addClique(a, 3);
    pattern.addClique(b, 4);
    pattern.addClique(c, 2);
    pattern.addClique(nullptr, 0);
    EXPECT_EQ(pattern.numCliques(), 4u);
    EXPECT_EQ(pattern.work(), 4u + 16u + 4u);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const Columns got = columnsOf(pattern, 5, threads);
        EXPECT_EQ(got.colPtr, (std::vector<quint64>{0, 3, 4, 7, 10, 10}));
        EXPECT_EQ(got.rows, (std::vector<quint64>{0, 2, 3, 1, 0, 2, 3, 0, 2, 3}));
    }
    pattern.clear();
    EXPECT_EQ(pattern.numCliques(), 0u);
    const Columns empty = columnsOf(pattern, 3, 1);
    EXPECT_EQ(empty.colPtr, (std::vector<quint64>{0, 0, 0, 0}));
}

TEST(OvCliquePattern, RefusedWhereTheArraysAreNotHad)
{
    OvCliquePattern pattern;
    const int a[] = {0, 1};
    pattern.addClique(a, 2);
    EXPECT_FALSE(pattern.columns(2, 1, [](quint64, quint64*&, quint64*&) { return false; }));
}
