/*
 * Solves A x = F by eliminating the last m unknowns, the interior ones, and solving a smaller
 * system for the first r = n - m. The interior matrix A22 is split into uncoupled blocks, and each
 * is solved for its coupled columns of A21 and its part of F at once, which fills Z and y. The
 * reduced system (A11 - A12 Z) x1 = F1 - A12 y gives x1, and x2 = y - Z x1 follows. If either
 * solve fails, x stays as the caller passed it.
 */
#include "transient/OvpFemGuyanReduction.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <vector>

namespace {

// Interior blocks up to this size are solved densely.
const arma::uword denseBlockLimit = 256;

arma::superlu_opts solveOptions()
{
    arma::superlu_opts opts;
    // Keeps solutions of systems singular to working precision, so the callers also test the
    // result for finite values.
    opts.allow_ugly = true;
    opts.equilibrate = true;
    opts.pivot_thresh = 1.0;
    opts.permutation = arma::superlu_opts::COLAMD;
    opts.refine = arma::superlu_opts::REF_NONE;
    return opts;
}

// Climbs to the entry that is its own parent and shortens the path on the way: in the chain 3, 2,
// 1, 0 a search from 3 links 3 to 1 and visits only 1 and 0.
arma::uword findRoot(std::vector<arma::uword>& parent, arma::uword i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

// The equations of A22 grouped by the connected parts of its graph: each
// part is solved on its own (per cell for hierarchical interiors).
std::vector<std::vector<arma::uword>> independentBlocks(const arma::SpMat<double>& A22)
{
    const arma::uword m = A22.n_rows;
    std::vector<arma::uword> parent(m);
    std::iota(parent.begin(), parent.end(), arma::uword(0));
    for (auto it = A22.begin(); it != A22.end(); ++it) {
        const arma::uword a = findRoot(parent, it.row()), b = findRoot(parent, it.col());
        // The smaller root becomes the parent, so links only lead downwards and cannot form a
        // cycle.
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
    // The value m marks a root without a block yet. With m = 4 and one coupling between 0 and 2,
    // the blocks are {0, 2}, {1} and {3}.
    std::vector<arma::uword> blockOf(m, m);
    std::vector<std::vector<arma::uword>> blocks;
    for (arma::uword i = 0; i < m; ++i) {
        const arma::uword root = findRoot(parent, i);
        if (blockOf[root] == m) {
            blockOf[root] = blocks.size();
            blocks.emplace_back();
        }
        blocks[blockOf[root]].push_back(i);
    }
    return blocks;
}

// Y = A22(I, I)^-1 B for the equations I of one block.
bool solveBlock(const arma::SpMat<double>& A22, const std::vector<arma::uword>& rows, std::vector<arma::sword>& local,
                const arma::Mat<double>& B, arma::Mat<double>& Y)
{
    const arma::uword s = rows.size();
    for (arma::uword a = 0; a < s; ++a)
        local[rows[a]] = arma::sword(a);
    std::vector<arma::uword> at;
    std::vector<double> values;
    for (arma::uword a = 0; a < s; ++a)
        for (arma::uword p = A22.col_ptrs[rows[a]]; p < A22.col_ptrs[rows[a] + 1]; ++p) {
            // An entry in a column of this block has its row in the block too, since both were
            // joined, so local is not -1 here.
            at.push_back(arma::uword(local[A22.row_indices[p]]));
            at.push_back(a);
            values.push_back(A22.values[p]);
        }
    // Resets just the entries set above: local is shared by all blocks, and clearing it whole
    // would cost m steps for each.
    for (arma::uword row : rows)
        local[row] = -1;
    const arma::umat where(at.data(), 2, values.size());
    const arma::SpMat<double> block(where, arma::Col<double>(values), s, s);
    const bool ok = s <= denseBlockLimit
                        ? arma::solve(Y, arma::Mat<double>(block), B, arma::solve_opts::no_approx)
                        : arma::spsolve(Y, block, B, "superlu", solveOptions());
    return ok && Y.is_finite();
}

}  // namespace

OvpFemGuyanResult ovpFemGuyanReduction(const arma::SpMat<double>& A, const arma::Col<double>& F, arma::uword m,
                                       arma::Col<double>& x)
{
    const arma::uword n = A.n_rows;
    // With m = 0 or m = n a block would be empty and the index r - 1 or n - 1 would not bound it.
    if (A.n_cols != n || F.n_elem != n || m == 0 || m >= n)
        return OvpFemGuyanResult::BadPartition;
    const arma::uword r = n - m;
    try {
        const arma::SpMat<double> A11 = A.submat(0, 0, r - 1, r - 1);
        const arma::SpMat<double> A12 = A.submat(0, r, r - 1, n - 1);
        // Column i: the retained unknowns coupled to interior equation i.
        const arma::SpMat<double> A21t = A.submat(r, 0, n - 1, r - 1).t();
        const arma::SpMat<double> A22 = A.submat(r, r, n - 1, n - 1);

        // Z = A22^-1 A21 and y = A22^-1 F2, block by block.
        std::vector<arma::sword> local(m, -1), column(r, -1);
        std::vector<arma::uword> at;
        std::vector<double> values;
        arma::Col<double> y(m);
        for (const std::vector<arma::uword>& rows : independentBlocks(A22)) {
            std::vector<arma::uword> coupled;
            for (arma::uword i : rows)
                for (arma::uword p = A21t.col_ptrs[i]; p < A21t.col_ptrs[i + 1]; ++p)
                    if (column[A21t.row_indices[p]] < 0) {
                        // Numbers the retained unknowns in the order met: if 5 comes first and
                        // then 2, they get columns 0 and 1, and k = 2 is the column of F.
                        column[A21t.row_indices[p]] = arma::sword(coupled.size());
                        coupled.push_back(A21t.row_indices[p]);
                    }
            const arma::uword s = rows.size(), k = coupled.size();
            arma::Mat<double> B(s, k + 1, arma::fill::zeros), Y;
            for (arma::uword a = 0; a < s; ++a) {
                for (arma::uword p = A21t.col_ptrs[rows[a]]; p < A21t.col_ptrs[rows[a] + 1]; ++p)
                    B(a, arma::uword(column[A21t.row_indices[p]])) = A21t.values[p];
                B(a, k) = F(r + rows[a]);
            }
            for (arma::uword j : coupled)
                column[j] = -1;
            if (!solveBlock(A22, rows, local, B, Y))
                return OvpFemGuyanResult::InteriorSingular;
            for (arma::uword a = 0; a < s; ++a) {
                y(rows[a]) = Y(a, k);
                for (arma::uword b = 0; b < k; ++b)
                    if (Y(a, b) != 0.0) {
                        // Blocks share no rows and coupled holds no duplicates, so each position
                        // of Z is entered at most once.
                        at.push_back(rows[a]);
                        at.push_back(coupled[b]);
                        values.push_back(Y(a, b));
                    }
            }
        }
        const arma::umat where(at.data(), 2, values.size());
        const arma::SpMat<double> Z(where, arma::Col<double>(values), m, r);

        const arma::SpMat<double> S = A11 - A12 * Z;
        const arma::Col<double> b = F.head(r) - A12 * y;
        arma::Col<double> x1;
        if (!arma::spsolve(x1, S, b, "superlu", solveOptions()) || !x1.is_finite())
            return OvpFemGuyanResult::ReducedSingular;
        x.set_size(n);
        x.head(r) = x1;
        x.tail(m) = y - Z * x1;
    } catch (const std::bad_alloc&) {
        return OvpFemGuyanResult::OutOfMemory;
    }
    return OvpFemGuyanResult::Solved;
}
