#pragma once
// Difference systems of -laplace(u) = f on the unit interval, square and
// cube, with the solutions u = prod x_k (1 - x_k) (times 1/2 in 1-D). The
// 3-, 5- and 7-point schemes are exact for solutions quadratic in each
// variable, so the discrete solution equals u at the nodes.
//
// The grid has m nodes per direction, boundary nodes included. The matrix
// is assembled edge by edge over every node (repeated adds to one entry);
// the interior rows are the difference stencil.

#include "solver/OvSolverMatrix.h"
#include "solver/OvSparseMatrixLayoutBuilder.h"

#include <gtest/gtest.h>

#include <QList>

#include <armadillo>

#include <cmath>
#include <cstring>
#include <vector>

struct PoissonEntry {
    int row;
    int column;
    double value;
};

// Compressed columns of a triplet list, entries summed, rows ascending.
inline arma::sp_mat poissonCsc(int n, const std::vector<PoissonEntry>& entries)
{
    arma::umat at(2, entries.size());
    arma::vec v(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        at(0, k) = arma::uword(entries[k].row);
        at(1, k) = arma::uword(entries[k].column);
        v(k) = entries[k].value;
    }
    arma::sp_mat M(true, at, v, arma::uword(n), arma::uword(n), true, false);
    M.sync();
    return M;
}

struct PoissonGrid {
    PoissonGrid(int dim, int m) : dim(dim), m(m), h(1.0 / (m - 1))
    {
        n = 1;
        for (int d = 0; d < dim; ++d)
            n *= m;
        const double w = 1.0 / (h * h);
        for (int node = 0; node < n; ++node)
            for (int d = 0, stride = 1; d < dim; ++d, stride *= m)
                if (coord(node, d) + 1 < m) {
                    const int other = node + stride;
                    entries.push_back({node, node, w});
                    entries.push_back({other, other, w});
                    entries.push_back({node, other, -w});
                    entries.push_back({other, node, -w});
                }
    }

    int coord(int node, int d) const
    {
        for (int k = 0; k < d; ++k)
            node /= m;
        return node % m;
    }
    double x(int node, int d) const { return coord(node, d) * h; }
    bool boundary(int node) const
    {
        for (int d = 0; d < dim; ++d)
            if (coord(node, d) == 0 || coord(node, d) == m - 1)
                return true;
        return false;
    }
    // The closed-form solution and its right-hand side.
    double u(int node) const
    {
        double p = dim == 1 ? 0.5 : 1.0;
        for (int d = 0; d < dim; ++d)
            p *= x(node, d) * (1.0 - x(node, d));
        return p;
    }
    double f(int node) const
    {
        if (dim == 1)
            return 1.0;
        double sum = 0.0;
        for (int skip = 0; skip < dim; ++skip) {
            double p = 2.0;
            for (int d = 0; d < dim; ++d)
                if (d != skip)
                    p *= x(node, d) * (1.0 - x(node, d));
            sum += p;
        }
        return sum;
    }

    int dim, m, n;
    double h;
    std::vector<PoissonEntry> entries;
};

// Fills m as assembly does: a batch when offered, else the layout through
// its builder while it is empty, then the adds.
inline void fillSolverMatrix(OvSolverMatrix& m, const std::vector<PoissonEntry>& entries)
{
    const bool batch = m.supportsBatchInsert();
    if (batch) {
        ASSERT_TRUE(m.beginBatchInsert(entries.size()));
    } else if (m.emptyLayout()) {
        OvSparseMatrixLayoutBuilder* builder = m.layoutBuilder();
        ASSERT_NE(builder, nullptr);
        ASSERT_TRUE(builder->begin(m.nlin(), 7));
        for (const PoissonEntry& e : entries)
            ASSERT_TRUE(builder->addEntry(e.row, e.column));
        ASSERT_TRUE(builder->end());
    }
    for (const PoissonEntry& e : entries)
        m.add(e.row, e.column, e.value);
    if (batch) {
        ASSERT_TRUE(m.endBatchInsert(false));
    }
}

// Only the interior nodes: their rows and columns of the grid's system,
// u = 0 on the boundary.
inline std::vector<PoissonEntry> interiorEntries(const PoissonGrid& g, std::vector<int>& interior)
{
    std::vector<int> number(size_t(g.n), -1);
    interior.clear();
    for (int node = 0; node < g.n; ++node)
        if (!g.boundary(node)) {
            number[size_t(node)] = int(interior.size());
            interior.push_back(node);
        }
    std::vector<PoissonEntry> out;
    for (const PoissonEntry& e : g.entries)
        if (number[size_t(e.row)] >= 0 && number[size_t(e.column)] >= 0)
            out.push_back({number[size_t(e.row)], number[size_t(e.column)], e.value});
    return out;
}

inline double maxRelativeError(const arma::vec& x, const arma::vec& exact)
{
    return arma::abs(x - exact).max() / arma::abs(exact).max();
}

// A solution to make a right-hand side of.
inline arma::vec chosenSolution(int n)
{
    arma::vec x(static_cast<arma::uword>(n));
    for (int i = 0; i < n; ++i)
        x[arma::uword(i)] = std::sin(0.37 * i) + 0.1 * (i % 7);
    return x;
}

// Solutions compared bit for bit.
inline bool sameBits(const arma::vec& a, const arma::vec& b)
{
    return a.n_elem == b.n_elem && std::memcmp(a.memptr(), b.memptr(), sizeof(double) * a.n_elem) == 0;
}
