#include "transient/OvpFemGuyanReduction.h"

#include <vector>

namespace {

arma::superlu_opts solveOptions()
{
    arma::superlu_opts opts;
    opts.allow_ugly = true;
    opts.equilibrate = true;
    opts.pivot_thresh = 1.0;
    opts.permutation = arma::superlu_opts::COLAMD;
    opts.refine = arma::superlu_opts::REF_NONE;
    return opts;
}

}  // namespace

OvpFemGuyanResult ovpFemGuyanReduction(const arma::SpMat<double>& A, const arma::Col<double>& F, arma::uword m,
                                       arma::Col<double>& x)
{
    const arma::uword n = A.n_rows;
    if (A.n_cols != n || F.n_elem != n || m == 0 || m >= n)
        return OvpFemGuyanResult::BadPartition;
    const arma::uword r = n - m;
    const arma::SpMat<double> A11 = A.submat(0, 0, r - 1, r - 1);
    const arma::SpMat<double> A12 = A.submat(0, r, r - 1, n - 1);
    const arma::SpMat<double> A21 = A.submat(r, 0, n - 1, r - 1);
    const arma::SpMat<double> A22 = A.submat(r, r, n - 1, n - 1);

    // Only the retained unknowns coupled to the interior need a column of
    // A22^-1 A21; with A22^-1 F2 they share one factorisation of A22.
    std::vector<arma::uword> coupled;
    for (arma::uword j = 0; j < r; ++j)
        if (A21.col_ptrs[j + 1] > A21.col_ptrs[j])
            coupled.push_back(j);
    const arma::uword k = coupled.size();
    arma::Mat<double> B(m, k + 1);
    for (arma::uword j = 0; j < k; ++j)
        B.col(j) = arma::Col<double>(A21.col(coupled[j]));
    B.col(k) = F.tail(m);
    const arma::superlu_opts opts = solveOptions();
    arma::Mat<double> Y;
    if (!arma::spsolve(Y, A22, B, "superlu", opts) || !Y.is_finite())
        return OvpFemGuyanResult::InteriorSingular;
    const arma::SpMat<double> Z(Y.head_cols(k));
    const arma::Col<double> interiorForce = Y.col(k);

    // A12 Z holds the columns `coupled` of A12 A22^-1 A21.
    const arma::SpMat<double> W = A12 * Z;
    arma::umat locations(2, W.n_nonzero);
    arma::Col<double> values(W.n_nonzero);
    arma::uword p = 0;
    for (auto it = W.begin(); it != W.end(); ++it, ++p) {
        locations(0, p) = it.row();
        locations(1, p) = coupled[it.col()];
        values(p) = *it;
    }
    const arma::SpMat<double> S = A11 - arma::SpMat<double>(locations, values, r, r);
    const arma::Col<double> b = F.head(r) - A12 * interiorForce;
    arma::Col<double> x1;
    if (!arma::spsolve(x1, S, b, "superlu", opts) || !x1.is_finite())
        return OvpFemGuyanResult::ReducedSingular;

    arma::Col<double> x1Coupled(k);
    for (arma::uword j = 0; j < k; ++j)
        x1Coupled(j) = x1(coupled[j]);
    x.set_size(n);
    x.head(r) = x1;
    x.tail(m) = interiorForce - Z * x1Coupled;
    return OvpFemGuyanResult::Solved;
}
