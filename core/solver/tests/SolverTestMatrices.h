#ifndef SOLVERTESTMATRICES_H
#define SOLVERTESTMATRICES_H

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "SolverTestThreads.h"
#include "solver/OvSolverMatrix.h"
#include "solver/OvSparseMatrixLayoutBuilder.h"

struct Entry
{
    int row;
    int column;
    double value;
};

// Random small integers (sums stay exact), with zeros and many repeats.
inline std::vector<Entry> randomEntries(int n, int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> index(0, n - 1);
    std::uniform_int_distribution<int> value(-3, 3);
    std::vector<Entry> entries;
    for (int k = 0; k < count; ++k)
        entries.push_back({index(gen), index(gen), double(value(gen))});
    return entries;
}

inline arma::mat denseOf(int n, const std::vector<Entry>& entries)
{
    arma::mat d(n, n, arma::fill::zeros);
    for (const Entry& e : entries)
        d(e.row, e.column) += e.value;
    return d;
}

/* Fills m the way assembly does: batch mode when offered, the layout through
   the builder when it is empty, then the adds from `threads` workers (rows
   split among them, so in-place adds never meet on one entry). */
inline void fillMatrix(OvSolverMatrix& m, const std::vector<Entry>& entries, int threads,
                       OvThreadManager* manager)
{
    if (m.supportsBatchInsert()) {
        ASSERT_TRUE(m.beginBatchInsert(0));
    }
    if (m.emptyLayout()) {
        OvSparseMatrixLayoutBuilder* builder = m.layoutBuilder();
        ASSERT_NE(builder, nullptr);
        ASSERT_TRUE(builder->begin(m.nlin(), 5));
        for (const Entry& e : entries)
            ASSERT_TRUE(builder->addEntry(e.row, e.column));
        ASSERT_TRUE(builder->end());
    }
    if (threads <= 1 || !manager) {
        for (const Entry& e : entries)
            m.add(e.row, e.column, e.value);
    } else {
        runOnWorkers(*manager, threads, [&](int id) {
            for (const Entry& e : entries)
                if (e.row % threads == id - 1)
                    m.add(e.row, e.column, e.value);
        });
    }
    if (m.supportsBatchInsert()) {
        ASSERT_TRUE(m.endBatchInsert(false));
    }
}

inline void expectEqualDense(const OvSolverMatrix& m, const arma::mat& d, const char* what)
{
    ASSERT_EQ(m.nlin(), int(d.n_rows)) << what;
    for (int r = 0; r < m.nlin(); ++r)
        for (int c = 0; c < m.ncol(); ++c)
            ASSERT_DOUBLE_EQ(m.at(r, c), d(r, c)) << what << " at (" << r << ", " << c << ")";
}

#endif
