/*
 * Integrates stress, plastic strain and hardening at an integration point whose material has
 * several yield surfaces, and builds the matching tangent. multiSurfaceReturn() cuts the strain
 * increment into fractions: one that stays below the surfaces is taken elastically, a yielding one
 * goes to the substep solver passed in, here closestPointSubstep(). That solver runs a Newton
 * iteration on stress, hardening and the active surfaces' multipliers, with an optional line
 * search on the merit of residualFunction(). A PlasticSubstep carries inputs and results between
 * the two, and the results are read only after the solver reports success. The surface functions
 * are defaults that return false without writing, so a concrete material has to supply them.
 */
#include "OvpMaterialElastoplasticMultiSurface.h"

#include "OvpGaussVector.h"
#include "OvpGoldenSection.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"
#include "OvpMultiSurfaceSubstep.h"

#include "mechanics/OvpEmbeddedFractureGeometry.h"
#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using OvpGaussVector::readVector;
using OvpGaussVector::writeVector;
using OvpEmbeddedFractureGeometry::multiply;
using OvpGoldenSection::kSufficientDecrease;
namespace U = OvpMechanicalUtils;

// The fiftieth pass only tests convergence and then fails, so at most 49 Newton steps are taken.
const int kNewtonPasses = 50;
// With 5, the first interpolated step can be refined four times. After that the last step is
// returned even if it still misses the decrease test.
const int kInterpolationSteps = 5;

// out = C (sigma - trial), each difference formed once.
void plasticStrainChange(const arma::mat& C, const arma::vec& trial, const arma::vec& sigma, double* out)
{
    // The size is checked before use because d is a fixed array of 16. trial must be as long as
    // sigma, and out needs room for n entries.
    const arma::uword n = SmallColumn::checked(sigma.n_elem);
    double d[16];
    for (arma::uword j = 0; j < n; ++j)
        d[j] = sigma[j] - trial[j];
    U::squareProduct(C, d, out);
}

// U::chainSubstep(B, M, D, R) from a zero tangent and sensitivity (C D and R
// zero): M is a I, and each of its sums keeps the one term 0 + B(i, j) a, bit
// for bit, where B is finite.
void chainFromZero(const arma::mat& B, double a, arma::mat& D, arma::rowvec& R)
{
    // B is one larger than D: its last row and column belong to the hardening, so B.at(n, n) is
    // the hardening's own term.
    const arma::uword n = SmallColumn::checked(D.n_rows);
    double next[16];
    for (arma::uword j = 0; j < n; ++j) {
        // The new sensitivity waits in next because the column of D formed below still reads R[j]
        // as it came in.
        next[j] = (0.0 + B.at(n, j) * a) - B.at(n, n) * R[j];
        for (arma::uword i = 0; i < n; ++i)
            D.at(i, j) = (0.0 + B.at(i, j) * a) - B.at(i, n) * R[j];
    }
    for (arma::uword j = 0; j < n; ++j)
        R[j] = next[j];
}

// residualFunction's merit at a pass's iterate from its residual t (n + 1
// entries, hardening last) and the active surfaces' values, summed as
// there.
double passMerit(const arma::vec& t, const arma::vec& fAct)
{
    const arma::uword n = SmallColumn::checked(t.n_elem - 1);
    double rs[16];
    std::copy(t.memptr(), t.memptr() + n, rs);
    const arma::vec Rs(rs, n, false, true);
    double sumF2 = 0.0;
    for (arma::uword j = 0; j < fAct.n_elem; ++j)
        sumF2 += fAct[j] * fAct[j];
    // Stress part, hardening and surface values weigh the same: t = (3, 4, 0) with one active
    // value 2 gives 0.5 * (25 + 0 + 4) = 14.5. The line search compares this number with values
    // from residualFunction(), so the two formulas must stay in step.
    return 0.5 * (arma::dot(Rs, Rs) + t[n] * t[n] + sumF2);
}

// LU factors with partial pivoting of an m-square matrix (m <= 10), on the
// stack, row-major; the pivots and the refusals those of
// OvpMechanicalUtils::invert. M when known (the 3D state's 7, unrolled).
template <arma::uword M>
struct SmallLU {
    // With M zero the size is known only at run time and must not exceed 10, which
    // borderedNewtonStep() checks before it gets here.
    static constexpr arma::uword capacity = M ? M : 10;
    explicit SmallLU(arma::uword size) : m(M ? M : size) {}
    bool factor(const double* a, double relativePivot);
    // x = A^-1 b, m entries each.
    void solve(const double* b, double* x) const;
    const arma::uword m;
    double lu[capacity * capacity];
    double inverseDiagonal[capacity];
    arma::uword row[capacity];
};

// Gaussian elimination that leaves the unit lower factor below the diagonal of lu and the upper
// factor on and above it. After a false return lu is only partly filled, so solve() may follow a
// true return only.
template <arma::uword M>
bool SmallLU<M>::factor(const double* a, double relativePivot)
{
    // This local hides the member of the same name: when M is given it is a compile-time constant,
    // so the loops below have fixed bounds to unroll.
    const arma::uword m = M ? M : this->m;
    // zero stays 0 unless an entry is not finite.
    double largest = 0.0, zero = 0.0;
#pragma GCC unroll 7
    for (arma::uword j = 0; j < m; ++j)
#pragma GCC unroll 7
        for (arma::uword i = 0; i < m; ++i) {
            // a is column-major, as Armadillo stores it, so entry (i, j) sits at j * m + i. It is
            // turned to row-major here so that elimination runs along contiguous rows.
            const double v = a[j * m + i];
            lu[i * m + j] = v;
            largest = std::max(largest, std::abs(v));
            // Infinity or NaN times zero is NaN, which compares unequal to zero below. largest
            // alone would not show a NaN, since std::max(largest, NaN) keeps largest.
            zero += v * 0.0;
        }
    if (zero != 0.0)
        return false;
    // The bound scales with the matrix, so multiplying all entries by a constant leaves the
    // verdict alone. With a relative pivot of 1e-12 and a largest entry of 1e6, a pivot must
    // exceed 1e-6.
    const double smallest = relativePivot * largest;
#pragma GCC unroll 7
    for (arma::uword i = 0; i < m; ++i)
        row[i] = i;
#pragma GCC unroll 7
    for (arma::uword k = 0; k < m; ++k) {
        arma::uword pivot = k;
        for (arma::uword i = k + 1; i < m; ++i)
            if (std::abs(lu[i * m + k]) > std::abs(lu[pivot * m + k]))
                pivot = i;
        const double p = lu[pivot * m + k];
        if (!(std::isfinite(p) && p != 0.0 && std::abs(p) > smallest))
            return false;
        if (pivot != k) {
#pragma GCC unroll 7
            // Whole rows are swapped, including the multipliers already stored in earlier columns,
            // so that the lower factor stays in line with the order recorded in row.
            for (arma::uword j = 0; j < m; ++j)
                std::swap(lu[k * m + j], lu[pivot * m + j]);
            std::swap(row[k], row[pivot]);
        }
        const double r = 1.0 / p;
        inverseDiagonal[k] = r;
        const double* uk = lu + k * m;
#pragma GCC unroll 7
        for (arma::uword i = k + 1; i < m; ++i) {
            double* li = lu + i * m;
            const double l = li[k] * r;
            // The multiplier takes the place of the entry it eliminates; solve() reads it back in
            // the forward pass.
            li[k] = l;
#pragma GCC unroll 7
            for (arma::uword j = k + 1; j < m; ++j)
                li[j] -= l * uk[j];
        }
    }
    return true;
}

// Takes b in pivot order, substitutes forward into y, then back into x. For A = [0 2; 4 0] and b =
// (6, 8) the rows are swapped, y = (8, 6) and x = (8 / 4, 6 / 2) = (2, 3).
template <arma::uword M>
void SmallLU<M>::solve(const double* b, double* x) const
{
    const arma::uword m = M ? M : this->m;
    double y[capacity];
#pragma GCC unroll 7
    for (arma::uword i = 0; i < m; ++i) {
        double sum = b[row[i]];
        const double* li = lu + i * m;
#pragma GCC unroll 7
        for (arma::uword j = 0; j < i; ++j)
            sum -= li[j] * y[j];
        y[i] = sum;
    }
    for (arma::uword i = m; i-- > 0;) {
        double sum = y[i];
        const double* ui = lu + i * m;
#pragma GCC unroll 7
        for (arma::uword j = i + 1; j < m; ++j)
            sum -= ui[j] * x[j];
        x[i] = sum * inverseDiagonal[i];
    }
}

// y = A^-1 t and X = A^-1 W (p columns) from A's LU factors; false where A
// is refused.
template <arma::uword M>
bool factoredSolutions(const arma::mat& A, const arma::mat& W, const double* t, double* y, double* X)
{
    // One factorisation serves t and the columns of W. X is packed with a stride of the matrix
    // size, so the caller needs that many entries for each column of W.
    SmallLU<M> lu(A.n_rows);
    if (!lu.factor(A.memptr(), U::kRegularPivot))
        return false;
    lu.solve(t, y);
    for (arma::uword j = 0; j < W.n_cols; ++j)
        lu.solve(W.colptr(j), X + j * lu.m);
    return true;
}

}  // namespace

OvpMaterialElastoplasticMultiSurface::OvpMaterialElastoplasticMultiSurface(int typeIndex, const QString& typeName,
                                                                           const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

bool OvpMaterialElastoplasticMultiSurface::pseudoInverse(const arma::mat& A, arma::mat& out)
{
    // A regular matrix's pseudo-inverse is its inverse: on the stack, without
    // the decomposition's workspace (the inverse refuses a matrix that is not
    // finite). Near-singular ones take the decomposition.
    if (OvpMechanicalUtils::invert(A, out, OvpMechanicalUtils::kRegularPivot))
        return true;
    if (!A.is_finite())
        return false;
    arma::mat U, V;
    arma::vec s;
    // Only the success of the decomposition is used here, as a test that it converges for this
    // matrix; the factors themselves are dropped.
    if (!arma::svd(U, s, V, A))
        return false;
    out = OvpMechanicalUtils::pseudoInverse(A, 0.0);
    return out.is_finite();
}

// Solves A0 u + W dl = -t together with V' u + P dl = -f by eliminating u, where a null P counts
// as zero. With 1 x 1 blocks A0 = 2, V = W = 1, t = 0 and f = 4: X = 0.5, G = 0.5, dl = 8 and u =
// -4, so V' u = -f. On failure dl and u are left as they came.
bool OvpMaterialElastoplasticMultiSurface::borderedNewtonStep(const arma::mat& A0, const arma::mat& V,
                                                              const arma::mat& W, const arma::mat* P,
                                                              const arma::vec& t, const arma::vec& f, arma::vec& dl,
                                                              arma::vec& u)
{
    const arma::uword m = A0.n_rows, p = V.n_cols;
    // The stack arrays below hold at most ten rows and ten surfaces; larger systems are refused
    // before anything is written to them.
    if (m > 10 || p > 10)
        return false;
    // y = A0^-1 t and X = A0^-1 W.
    double y[10], X[10 * 10];
    // Size 7, six stress components plus hardening, gets the version with compile-time loop
    // bounds. Other sizes use the run-time one, with the same arithmetic.
    const bool factored = m == 7 ? factoredSolutions<7>(A0, W, t.memptr(), y, X)
                                 : factoredSolutions<0>(A0, W, t.memptr(), y, X);
    // A matrix the factorisation refuses gets a second chance through pseudoInverse(), which can
    // still handle a singular one. A matrix that is not finite fails there too.
    if (!factored) {
        double aStore[100];
        arma::mat A(aStore, m, m, false, true);
        if (!pseudoInverse(A0, A))
            return false;
        U::squareProduct(A, t.memptr(), y);
        for (arma::uword j = 0; j < p; ++j)
            U::squareProduct(A, W.colptr(j), X + j * m);
    }
    double gStore[100], rhs[10];
    arma::mat G(gStore, p, p, false, true);
    for (arma::uword i = 0; i < p; ++i) {
        const double* vi = V.colptr(i);
        for (arma::uword j = 0; j < p; ++j) {
            double sum = 0.0;
            for (arma::uword r = 0; r < m; ++r)
                sum += vi[r] * X[j * m + r];
            // G is the system left for the multipliers once u is eliminated. It is p-square, so
            // its cost depends on the number of active surfaces and not on the stress size.
            G.at(i, j) = P ? sum - P->at(i, j) : sum;
        }
        double sum = 0.0;
        for (arma::uword r = 0; r < m; ++r)
            sum += vi[r] * y[r];
        rhs[i] = f[i] - sum;
    }
    arma::mat Gi;
    if (!pseudoInverse(G, Gi))
        return false;
    // closestPointSubstep() passes dl and u as fixed-size views over its own stack arrays. The
    // sizes asked for here must therefore equal the ones those views already have.
    dl.set_size(p);
    for (arma::uword i = 0; i < p; ++i) {
        double sum = 0.0;
        for (arma::uword j = 0; j < p; ++j)
            sum += Gi.at(i, j) * rhs[j];
        dl[i] = sum;
    }
    u.set_size(m);
    for (arma::uword r = 0; r < m; ++r) {
        double sum = y[r];
        for (arma::uword j = 0; j < p; ++j)
            sum += X[j * m + r] * dl[j];
        u[r] = -sum;
    }
    return true;
}

bool OvpMaterialElastoplasticMultiSurface::semiImplicitReturnAlgorithm(const OvElement*, arma::Mat<double>&,
                                                                       const OvpMechanicPoint*,
                                                                       const arma::Col<double>*, unsigned int,
                                                                       bool) const
{
    return returnNotAvailable(1);
}

// This default does not forward to multiSurfaceImplicitReturn(); a material that wants that return
// has to call it itself.
bool OvpMaterialElastoplasticMultiSurface::implicitReturnAlgorithm(const OvElement*, arma::Mat<double>&,
                                                                   const OvpMechanicPoint*, const arma::Col<double>*,
                                                                   unsigned int, bool) const
{
    return returnNotAvailable(2);
}

double OvpMaterialElastoplasticMultiSurface::hardemningHessian(const OvElement*, const OvpMechanicPoint*,
                                                               const arma::Col<double>*, int, unsigned int) const
{
    return 0.0;
}

// This default and the eight evaluators after it return false and leave their output as it came.
// Callers in the return do not read the result, so what they put in the output beforehand counts.
// For yieldSurfaces() that is zeros, which with a positive tolerance means a point that stays
// elastic.
bool OvpMaterialElastoplasticMultiSurface::yieldSurfaces(const OvElement*, arma::vec&, const arma::vec&, double,
                                                         const arma::vec*, int, unsigned int) const
{
    return false;
}

bool OvpMaterialElastoplasticMultiSurface::flowVectors(const OvElement*, arma::vec&, int, const arma::vec&, double,
                                                       const arma::vec*, int, unsigned int, bool) const
{
    return false;
}

bool OvpMaterialElastoplasticMultiSurface::hardeningLaws(const OvElement*, arma::vec&, int, const arma::vec&, double,
                                                         const arma::vec*, int, unsigned int) const
{
    return false;
}

bool OvpMaterialElastoplasticMultiSurface::gradientVectors_Stress(const OvElement*, arma::vec&, int, const arma::vec&,
                                                                  double, const arma::vec*, int, unsigned int,
                                                                  bool) const
{
    return false;
}

bool OvpMaterialElastoplasticMultiSurface::gradientVectors_Hardening(const OvElement*, arma::vec&, int,
                                                                     const arma::vec&, double, const arma::vec*, int,
                                                                     unsigned int) const
{
    return false;
}

bool OvpMaterialElastoplasticMultiSurface::flowVectorDerivatives_Stress(const OvElement*, arma::mat&, int,
                                                                        const arma::vec&, double, const arma::vec*, int,
                                                                        unsigned int, bool) const
{
    return false;
}

bool OvpMaterialElastoplasticMultiSurface::flowVectorDerivatives_Hardening(const OvElement*, arma::vec&, int,
                                                                           const arma::vec&, double, const arma::vec*,
                                                                           int, unsigned int, bool) const
{
    return false;
}

bool OvpMaterialElastoplasticMultiSurface::hardeningLawDerivatives_Stress(const OvElement*, arma::vec&, int,
                                                                          const arma::vec&, double, const arma::vec*,
                                                                          int, unsigned int, bool) const
{
    return false;
}

bool OvpMaterialElastoplasticMultiSurface::hardeningLawDerivatives_Hardening(const OvElement*, arma::mat&, int,
                                                                             const arma::vec&, double, const arma::vec*,
                                                                             int, unsigned int) const
{
    return false;
}

// Gathers what one surface i adds to a Newton pass. The vectors and dms are handed straight to the
// evaluators, so the caller must size and zero them first. Without derivatives, the arguments dms,
// dmk, dhs and dhk are not touched.
void OvpMaterialElastoplasticMultiSurface::surfaceTerms(const OvElement* e, int i, const arma::vec& stress,
                                                        double kappa, const arma::vec* coords, int gauss,
                                                        unsigned int mask, bool ps, bool derivatives, arma::vec& m,
                                                        arma::vec& nv,
                                                        double& fk, double& h, arma::mat& dms, arma::vec& dmk,
                                                        arma::vec& dhs, double& dhk) const
{
    // The evaluators write vectors and matrices even for a single number, so one-entry holders
    // take the results and the scalars are copied out.
    SmallColumn fkS(1), hS(1);
    U::SmallMatrix dhkS(1);
    flowVectors(e, m, i, stress, kappa, coords, gauss, mask, ps);
    hardeningLaws(e, hS.v, i, stress, kappa, coords, gauss, mask);
    gradientVectors_Stress(e, nv, i, stress, kappa, coords, gauss, mask, ps);
    gradientVectors_Hardening(e, fkS.v, i, stress, kappa, coords, gauss, mask);
    fk = fkS.v[0];
    h = hS.v[0];
    if (!derivatives)
        return;
    flowVectorDerivatives_Stress(e, dms, i, stress, kappa, coords, gauss, mask, ps);
    flowVectorDerivatives_Hardening(e, dmk, i, stress, kappa, coords, gauss, mask, ps);
    hardeningLawDerivatives_Stress(e, dhs, i, stress, kappa, coords, gauss, mask, ps);
    hardeningLawDerivatives_Hardening(e, dhkS.m, i, stress, kappa, coords, gauss, mask);
    dhk = dhkS.m(0, 0);
}

// The sign of tol decides how strict the count is. With a tolerance of 0.01, passing -0.01 counts
// surfaces with f >= 0.01, those really exceeded, while passing 0.01 counts f >= -0.01 and so
// keeps surfaces the stress lies on.
int OvpMaterialElastoplasticMultiSurface::numberActiveSurface(const arma::vec& f, double tol) const
{
    int count = 0;
    for (arma::uword i = 0; i < f.n_elem; ++i)
        if (f(i) >= -tol)
            ++count;
    return count;
}

// out must already have as many entries as numberActiveSurface() gives for the same f and tol. The
// indices come out in ascending order and are held as doubles, so users cast them back.
void OvpMaterialElastoplasticMultiSurface::indexActiveSurfaces(arma::vec& out, const arma::vec& f, int,
                                                               double tol) const
{
    arma::uword next = 0;
    for (arma::uword i = 0; i < f.n_elem; ++i)
        if (f(i) >= -tol)
            out.at(next++) = double(i);
}

// act holds surface numbers while drop holds a flag for each surface. With three surfaces, act =
// {0, 2} and drop = {0, 0, 1}, the marks become {1, 0, 0} and act shrinks to {0}. The result may
// be empty, which the caller must handle.
void OvpMaterialElastoplasticMultiSurface::deactivateSurfaces(arma::vec& act, const arma::vec& drop, int n) const
{
    arma::vec m(drop.n_elem, arma::fill::zeros);
    for (int j = 0; j < n; ++j)
        m.at(arma::uword(act.at(j))) = 1.0;
    // A surface flagged in drop but not active ends at -1, and the test for exactly 1 passes over
    // it.
    m -= drop;
    arma::vec kept(arma::uword(std::count(m.begin(), m.end(), 1.0)));
    arma::uword next = 0;
    for (arma::uword i = 0; i < m.n_elem; ++i)
        if (m(i) == 1.0)
            kept(next++) = double(i);
    act = kept;
}

// increments follows the order of the active list, multipliers the surface numbering: index {0, 2}
// with increments {0.1, 0.3} changes entries 0 and 2 and leaves entry 1 alone.
void OvpMaterialElastoplasticMultiSurface::updateDLamb(arma::vec& multipliers, const arma::vec& index,
                                                       const arma::vec& increments) const
{
    for (arma::uword j = 0; j < index.n_elem; ++j)
        multipliers.at(arma::uword(index.at(j))) += increments.at(j);
}

// ---- line search ----

double OvpMaterialElastoplasticMultiSurface::residualFunction(const OvElement* e, const arma::mat& C,
                                                              const OvpMechanicPoint* mp, const arma::vec* coords,
                                                              const arma::vec& act, const arma::vec& sigmaTrial,
                                                              const arma::vec& sigma, double kappaN, double kappa,
                                                              const arma::vec& DLamb, unsigned int mask, bool ps) const
{
    const int ip = mp->ip;
    const arma::uword n = sigma.n_elem;
    SmallColumn F{arma::uword(surfaceCount())}, Rs(n), m(n), h(1);
    yieldSurfaces(e, F.v, sigma, kappa, coords, ip, mask);
    // Rs starts as C (sigma - trial) and gains multiplier times flow vector for the active
    // surfaces. It vanishes when the stress correction matches the plastic flow.
    plasticStrainChange(C, sigmaTrial, sigma, Rs.v.memptr());
    double Rk = kappaN - kappa, sumF2 = 0.0;
    // Inactive surfaces are left out: a stress well inside one of them has a large negative value
    // there, which is no error to be driven to zero.
    for (arma::uword k = 0; k < act.n_elem; ++k) {
        const int i = int(act.at(k));
        m.v.zeros();
        h.v.zeros();
        flowVectors(e, m.v, i, sigma, kappa, coords, ip, mask, ps);
        hardeningLaws(e, h.v, i, sigma, kappa, coords, ip, mask);
        const double l = DLamb.at(arma::uword(i));
        for (arma::uword r = 0; r < n; ++r)
            Rs.v[r] += m.v[r] * l;
        Rk += l * h.v[0];
        sumF2 += F.v.at(arma::uword(i)) * F.v.at(arma::uword(i));
    }
    return 0.5 * (arma::dot(Rs.v, Rs.v) + Rk * Rk + sumF2);
}

// Evaluates the merit at the fraction t of a Newton step, moving stress, hardening and active
// multipliers together. ddl is ordered like act. The inputs stay unchanged, so the searches can
// try any number of steps from the same iterate.
double OvpMaterialElastoplasticMultiSurface::meritAt(const OvElement* e, const arma::mat& C, const arma::vec& act,
                                                     const arma::vec& sigmaTrial, const arma::vec& sigma,
                                                     const arma::vec& dsigma, double kappaN, double kappa,
                                                     double dkappa, const arma::vec& DLamb, const arma::vec& ddl,
                                                     const OvpMechanicPoint* mp, const arma::vec* coords,
                                                     unsigned int mask, bool ps, double t) const
{
    // Both written in full: not zeroed first.
    const arma::uword n = SmallColumn::checked(sigma.n_elem), nl = SmallColumn::checked(DLamb.n_elem);
    double lambdaStore[16], atStore[16];
    arma::vec lambda(lambdaStore, nl, false, true), at(atStore, n, false, true);
    std::copy(DLamb.begin(), DLamb.end(), lambda.begin());
    for (arma::uword j = 0; j < act.n_elem; ++j)
        lambda.at(arma::uword(act.at(j))) += ddl.at(j) * t;
    for (arma::uword i = 0; i < n; ++i)
        at[i] = sigma[i] + dsigma[i] * t;
    return residualFunction(e, C, mp, coords, act, sigmaTrial, at, kappaN, kappa + t * dkappa, lambda, mask, ps);
}

// Returns the factor to apply to the Newton step. Any strategy value other than 1, 2 or 3 takes
// the full step without evaluating the merit. psiStart is the merit at step 0, or NaN when the
// caller does not have it, in which case the search computes it.
double OvpMaterialElastoplasticMultiSurface::lineSearch(
    const OvElement* e, const arma::mat& C, const arma::vec& act, const arma::vec& sigmaTrial,
    const arma::vec& sigma, const arma::vec& dsigma, double kappaN, double kappa, double dkappa, const arma::vec& DLamb,
    const arma::vec& ddl, double psiStart, const OvpMechanicPoint* mp, const arma::vec* coords, unsigned int mask,
    bool ps) const
{
    const double option = lineSearchStrategy(e, coords, mp->ip);
    if (option == 1.0)
        return goldenSectionMethod(e, C, act, sigmaTrial, sigma, dsigma, kappaN, kappa, dkappa, DLamb, ddl, psiStart,
                                   mp, coords, mask, ps);
    if (option == 2.0)
        return quadraticInterpolation(e, C, act, sigmaTrial, sigma, dsigma, kappaN, kappa, dkappa, DLamb, ddl, psiStart,
                                      mp, coords, mask, ps);
    if (option == 3.0)
        return cubicInterpolation(e, C, act, sigmaTrial, sigma, dsigma, kappaN, kappa, dkappa, DLamb, ddl, psiStart, mp,
                                  coords, mask, ps);
    return 1.0;
}

double OvpMaterialElastoplasticMultiSurface::goldenSectionMethod(
    const OvElement* e, const arma::mat& C, const arma::vec& act, const arma::vec& sigmaTrial,
    const arma::vec& sigma, const arma::vec& dsigma, double kappaN, double kappa, double dkappa, const arma::vec& DLamb,
    const arma::vec& ddl, double psiStart, const OvpMechanicPoint* mp, const arma::vec* coords, unsigned int mask,
    bool ps) const
{
    // The section asks for step 0 first, and for no other at 0.
    auto psi = [&](double t) {
        return t == 0.0 && !std::isnan(psiStart)
                   ? psiStart
                   : meritAt(e, C, act, sigmaTrial, sigma, dsigma, kappaN, kappa, dkappa, DLamb, ddl, mp, coords,
                             mask, ps, t);
    };
    return OvpGoldenSection::step(psi);
}

double OvpMaterialElastoplasticMultiSurface::quadraticInterpolation(
    const OvElement* e, const arma::mat& C, const arma::vec& act, const arma::vec& sigmaTrial,
    const arma::vec& sigma, const arma::vec& dsigma, double kappaN, double kappa, double dkappa, const arma::vec& DLamb,
    const arma::vec& ddl, double psiStart, const OvpMechanicPoint* mp, const arma::vec* coords, unsigned int mask,
    bool ps) const
{
    auto psi = [&](double t) {
        return meritAt(e, C, act, sigmaTrial, sigma, dsigma, kappaN, kappa, dkappa, DLamb, ddl, mp, coords, mask, ps,
                       t);
    };
    // For a merit of half the squared residual, a full Newton step has the initial slope -|r|^2,
    // which is -2 psi0. No derivative has to be evaluated for it.
    const double psi0 = std::isnan(psiStart) ? psi(0.0) : psiStart, slope = -2.0 * psi0, psi1 = psi(1.0);
    if (psi1 <= psi0 + kSufficientDecrease * slope)
        return 1.0;
    // Minimiser of the parabola through psi0 with that slope and through psi1 at step 1. For psi0
    // = 1 and psi1 = 2 the slope is -2 and the step -2 / (2 * (-2 + 1 - 2)) = 1/3.
    double alpha = std::clamp(slope / (2.0 * (slope + psi0 - psi1)), 0.1, 1.0);
    double psiA = psi(alpha);
    int counter = 1;
    while (psiA > psi0 + kSufficientDecrease * alpha * slope) {
        if (++counter > kInterpolationSteps)
            break;
        // The parabola is fitted again through the latest trial. With psi0 = 1, alpha = 1/3 and
        // psiA = 1.5 the new step is about 0.095. The floor of a tenth of the old step stops a
        // poor fit from shrinking it to almost nothing.
        alpha = std::min(1.0, std::max(0.1 * alpha, alpha * alpha * slope / (2.0 * (alpha * slope + psi0 - psiA))));
        psiA = psi(alpha);
    }
    return alpha;
}

double OvpMaterialElastoplasticMultiSurface::cubicInterpolation(
    const OvElement* e, const arma::mat& C, const arma::vec& act, const arma::vec& sigmaTrial,
    const arma::vec& sigma, const arma::vec& dsigma, double kappaN, double kappa, double dkappa, const arma::vec& DLamb,
    const arma::vec& ddl, double psiStart, const OvpMechanicPoint* mp, const arma::vec* coords, unsigned int mask,
    bool ps) const
{
    auto psi = [&](double t) {
        return meritAt(e, C, act, sigmaTrial, sigma, dsigma, kappaN, kappa, dkappa, DLamb, ddl, mp, coords, mask, ps,
                       t);
    };
    const double psi0 = std::isnan(psiStart) ? psi(0.0) : psiStart, slope = -2.0 * psi0, psi1 = psi(1.0);
    if (psi1 <= psi0 + kSufficientDecrease * slope)
        return 1.0;
    // The first guess is the parabola's, as in quadraticInterpolation(). The rejected full step
    // stays on as the second point, which the cubic needs.
    double alpha1 = std::clamp(slope / (2.0 * (slope + psi0 - psi1)), 0.1, 1.0);
    double psiA1 = psi(alpha1), alpha2 = 1.0, psiA2 = psi1;
    int counter = 1;
    while (psiA1 > psi0 + kSufficientDecrease * alpha1 * slope) {
        if (++counter > kInterpolationSteps)
            break;
        // r1 and r2 are what the line psi0 + slope * t leaves unexplained at the two latest steps.
        // a and b then solve b t^2 + a t^3 = r at both, giving the cubic through them.
        const double r1 = psiA1 - psi0 - alpha1 * slope, r2 = psiA2 - psi0 - alpha2 * slope;
        const double den = alpha1 * alpha1 * alpha2 * alpha2 * (alpha1 - alpha2);
        const double a = (alpha2 * alpha2 * r1 - alpha1 * alpha1 * r2) / den;
        const double b = (-alpha2 * alpha2 * alpha2 * r1 + alpha1 * alpha1 * alpha1 * r2) / den;
        // The cubic has no stationary point when this holds, and the square root below would be of
        // a negative number. The search settles for the current step.
        if (3.0 * a * slope > b * b)
            break;
        // A vanishing cubic term leaves the parabola's minimiser.
        double next = a == 0.0 ? (b > 0.0 ? -slope / (2.0 * b) : 0.5 * alpha1)
                               : (-b + std::sqrt(b * b - 3.0 * a * slope)) / (3.0 * a);
        next = std::min(1.0, std::max(next, 0.1 * alpha1));
        // The current point becomes the older one before alpha1 is overwritten, so the next fit
        // uses the two most recent steps.
        alpha2 = alpha1;
        psiA2 = psiA1;
        alpha1 = next;
        psiA1 = psi(alpha1);
    }
    return alpha1;
}

// ---- the substepped return over the indexed surfaces ----

bool OvpMaterialElastoplasticMultiSurface::multiSurfaceReturn(const OvElement* e, arma::mat& D,
                                                              const OvpMechanicPoint* mp, const arma::vec* coords,
                                                              unsigned int mask, bool ps, SubstepSolver solver) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    const arma::uword n = arma::uword(OvpMechanicalUtils::componentCount(mask));
    const arma::uword ns = arma::uword(surfaceCount());
    const double oldState = mp->savedAc(P::oldState)->scalarValueAt(e, ip, coords);
    const arma::vec eps0 = readVector(mp->savedAc(P::oldStrain), e, ip, coords, int(n));
    const arma::vec eps = readVector(mp->savedAc(P::newStrain), e, ip, coords, int(n));
    const arma::vec sig0 = readVector(mp->savedAc(P::oldStress), e, ip, coords, int(n));
    const arma::vec sigR = readVector(mp->savedAc(P::residualStress), e, ip, coords, int(n));
    ReturnCounters counters(mp, e, ip, coords);
    // The references let the loop add to the counters directly. They are stored by
    // counters.write() at the very end, so a return that fails midway stores none of them.
    double &iterations = counters.iterations, &substeps = counters.substeps, &searches = counters.searches;
    const arma::vec epPrev = readVector(gaussAttrAc(OldPlasticStrain), e, ip, coords, int(n));
    const double kappaPrev = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
    OvGaussAccessor* newState = mp->savedAc(P::newState);

    // Old state 3 is final: the point gives no stress and no stiffness, its plastic strain and
    // hardening carry over unchanged, and the strain increment is not looked at.
    if (oldState == 3.0) {
        D.zeros();
        writeVector(mp->savedAc(P::newStress), e, ip, arma::vec(n, arma::fill::zeros));
        writeVector(gaussAttrAc(PlasticStrain), e, ip, epPrev);
        gaussAttrAc(Hardening)->setScalarValue(e, ip, kappaPrev);
        newState->setScalarValue(e, ip, 3.0);
        if (OvGaussAccessor* ysr = mp->savedAc(P::newYSR))
            ysr->setScalarValue(e, ip, 1.0);
        return true;
    }

    PlasticSubstep s(n);
    stiffness(e, mask, s.De, coords, ps, ip);
    s.FTol = yieldTolerance(e, coords, ip);
    s.STol = stressTolerance(e, coords, ip);
    s.HTol = hardeningTolerance(e, coords, ip);
    const bool sub = substepping(e, coords, ip);

    D.zeros(n, n);
    // Until a substep adds to it D is zero, and so (to the bit) is C D.
    bool zeroTangent = true;
    U::SmallMatrix dTrialStore(n);
    arma::mat& dTrial = dTrialStore.m;
    bool complianceRead = false;
    arma::rowvec N(n, arma::fill::zeros);
    arma::vec lamAcc(ns, arma::fill::zeros), sigS = sig0, epS = epPrev;
    double kappaS = kappaPrev;
    const arma::vec dEps = eps - eps0;
    // a is the fraction of the strain increment now being tried and done the fraction already
    // integrated. The first try takes the whole increment.
    double a = 1.0, done = 0.0;
    bool failed = false;
    while (true) {
        // The residual stress enters once, with the first substep.
        const arma::vec sigRes = done == 0.0 ? sigR : arma::vec(n, arma::fill::zeros);
        // A failed first substep leaves done at 0, so its retry with a smaller fraction still
        // includes the residual stress.
        s.start = sigS + sigRes;
        s.deps = a * dEps;
        s.trial = s.start + s.De * s.deps;
        s.f.zeros(ns);
        yieldSurfaces(e, s.f, s.trial, kappaS, coords, ip, mask);
        const double reached = done + a;
        double next;
        // The negated tolerance counts only surfaces with f >= FTol. This complements the f < FTol
        // that the solver asks for at convergence, so both branches accept a stress by the same
        // bound.
        if (numberActiveSurface(s.f, -s.FTol) == 0) {
            // The tangent grows by a De; the hardening sensitivity is kept.
            D += a * s.De;
            zeroTangent = false;
            sigS = s.trial;
            // An elastic fraction leaves a point at 0 if its old state was 0, and otherwise marks
            // it 2.
            newState->setScalarValue(e, ip, oldState != 0.0 ? 2.0 : 0.0);
            next = nextSubstepSize(a, reached, 0, SubstepOutcome::Elastic);
            done = reached;
        } else {
            newState->setScalarValue(e, ip, 1.0);
            // The compliance only where a substep yields.
            if (!complianceRead) {
                flexibility(e, mask, s.C, coords, ps, ip);
                complianceRead = true;
            }
            // The solver starts from s.trial and s.f set above and from the hardening given here.
            // Its own counts are reset for each try and added to the totals whether or not it
            // converges.
            s.kappaS = kappaS;
            s.done = done;
            s.iterations = s.searches = 0.0;
            s.k = 0;
            const bool converged = (this->*solver)(e, mp, coords, mask, ps, s);
            iterations += s.iterations;
            searches += s.searches;
            if (converged) {
                // The chain rule through this substep, from the tangent and
                // hardening sensitivity it started with.
                if (zeroTangent && s.Dalg.is_finite()) {
                    chainFromZero(s.Dalg, a, D, N);
                } else {
                    // In terms of strain, the trial stress changes by C D from the stress this
                    // substep started with, plus a times the identity from its own share of the
                    // increment.
                    if (zeroTangent)
                        dTrial.zeros();
                    else
                        multiply(s.C, D, dTrial);
                    dTrial.diag() += a;
                    U::chainSubstep(s.Dalg, dTrial, D, N);
                }
                zeroTangent = false;
                if (ps)
                    D(2, 2) = 1.0;
                lamAcc += s.lambda;
                // Ep_s + a deps - C (sigma - sigma_s - sigma_r).
                for (arma::uword j = 0; j < n; ++j)
                    for (arma::uword i = 0; i < n; ++i)
                        epS[i] += s.C.at(i, j) * (s.trial[j] - s.sigma[j]);
                sigS = s.sigma;
                kappaS = s.kappa;
            } else {
                // Without substepping the first failure ends the return, and the new stress,
                // hardening and plastic strain are not written.
                if (!sub)
                    return false;
                failed = true;
            }
            // Counting begins with the first failure and covers that failure too. If the whole
            // step fails and then goes through as two yielding halves, 3 is added; a step that
            // succeeds in one piece adds nothing.
            if (failed)
                substeps += 1.0;
            if (converged) {
                next = nextSubstepSize(a, reached, s.k, SubstepOutcome::Plastic);
                // done, like the stress, hardening, tangent and plastic strain, moves only on
                // success. A failed try is therefore repeated from exactly the same state, with
                // whatever size nextSubstepSize() gives.
                done = reached;
            } else {
                next = nextSubstepSize(a, done, 0, SubstepOutcome::Failed);
            }
        }
        // A negative size means giving up, zero means the increment is finished, and anything else
        // is the next fraction to try.
        if (next < 0.0)
            return false;
        if (next == 0.0)
            break;
        a = next;
    }

    if (OvGaussAccessor* ysr = mp->savedAc(P::newYSR))
        ysr->setScalarValue(e, ip, yieldStrengthRatio(e, sigS, coords, ip, mask));
    writeVector(mp->savedAc(P::newStress), e, ip, sigS);
    gaussAttrAc(Hardening)->setScalarValue(e, ip, kappaS);
    // Passed as a raw pointer, so lamAcc must hold one entry for each surface. It is the sum over
    // the plastic substeps, with zeros for surfaces that took no part.
    gaussAttrAc(SurfaceMultipliers)->setValue(e, ip, lamAcc.memptr());
    writeVector(gaussAttrAc(PlasticStrain), e, ip, epS);
    counters.write(e, ip);
    return true;
}

// Stores kappa0 as the starting hardening only where the base class left zero: a stored 0 with
// kappa0 = 5 becomes 5, while a stored 2 stays 2. The base class must run first, because its
// result is what is tested.
bool OvpMaterialElastoplasticMultiSurface::setInitialHardening(const OvElement* e, OvpMechanicPoint* mp,
                                                               const arma::vec* coords, unsigned int mask,
                                                               double kappa0) const
{
    if (!OvpMaterialElastoplastic::setInitialConditions(e, mp, coords, mask))
        return false;
    OvGaussAccessor* ac = gaussAttrAc(OldHardening);
    const double kappa = ac->scalarValueAt(e, mp->ip, coords);
    return ac->setScalarValue(e, mp->ip, kappa == 0.0 ? kappa0 : kappa);
}

bool OvpMaterialElastoplasticMultiSurface::multiSurfaceImplicitReturn(const OvElement* e, arma::mat& D,
                                                                      const OvpMechanicPoint* mp,
                                                                      const arma::vec* coords, unsigned int mask,
                                                                      bool ps) const
{
    return multiSurfaceReturn(e, D, mp, coords, mask, ps, &OvpMaterialElastoplasticMultiSurface::closestPointSubstep);
}

// Returns the trial stress to the yield surfaces by closest-point projection, solving for stress,
// hardening and multipliers at once. sigma, kappa, lambda and Dalg in s are written only on
// success; s.k and s.iterations change in any case. The caller must have found at least one
// surface with f >= FTol.
bool OvpMaterialElastoplasticMultiSurface::closestPointSubstep(const OvElement* e, const OvpMechanicPoint* mp,
                                                               const arma::vec* coords, unsigned int mask, bool ps,
                                                               PlasticSubstep& s) const
{
    const int ip = mp->ip;
    const arma::uword n = s.trial.n_elem, N1 = n + 1;
    const arma::uword ns = arma::uword(surfaceCount());
    const arma::mat& C = s.C;
    arma::vec f = s.f;
    arma::vec act(arma::uword(numberActiveSurface(f, -s.FTol)));
    indexActiveSurfaces(act, f, int(act.n_elem), -s.FTol);
    // Kept as a fallback: the active set can run empty during the iteration, and a pass needs at
    // least one surface to work with.
    const arma::vec act0 = act;
    arma::vec sigma = s.trial, lambda(ns, arma::fill::zeros);
    double kappa = s.kappaS;
    // The (n + 1)-square matrices on the stack, the (n + 1) x active ones
    // over storage of their own below, products term by term.
    U::SmallMatrix a0(N1), ai(N1), dmsStore(n);
    arma::mat &A0 = a0.m, &A = ai.m, &dms = dmsStore.m;
    // Room for seven rows, six stress components plus hardening, and eight active surfaces. The
    // size test at the top of each pass guards these arrays, so the limits there and here must
    // change together.
    double vStore[7 * 8], wStore[7 * 8], awStore[7 * 8], vaStore[7 * 8];
    // G and its inverse, the active values, the multipliers' change and the step.
    double gStore[8 * 8], giStore[8 * 8], fStore[8], dlStore[8], uStore[7];
    const arma::uword maxActive = std::min<arma::uword>(ns, 8);
    // A surface's terms at the iterate, zeroed before each.
    SmallColumn t(N1), mS(n), nvS(n), dmkS(n), dhsS(n);
    arma::vec &m = mS.v, &nv = nvS.v, &dmk = dmkS.v, &dhs = dhsS.v;
    // A0 before any multiplier adds to it is [C 0; 0 -1]: its inverse is kept
    // on the thread with C, which one material's consecutive points share to
    // the bit.
    struct BareInverse {
        arma::uword n = 0;
        double c[36], a[49];
    };
    thread_local BareInverse kept;
    auto invertA0 = [&](bool bare) {
        // kept.n is set only for n <= 6, so when it matches, both the comparison and the copy stay
        // within the arrays. The comparison is bitwise; a mismatch merely costs a new inversion.
        if (bare && kept.n == n && std::memcmp(kept.c, C.memptr(), n * n * sizeof(double)) == 0) {
            std::copy(kept.a, kept.a + N1 * N1, A.memptr());
            return true;
        }
        if (!pseudoInverse(A0, A))
            return false;
        if (bare && n <= 6) {
            // The entry is marked empty while its arrays are overwritten, and its size is set
            // last, so a match implies a matrix and an inverse that belong together.
            kept.n = 0;
            std::copy(C.memptr(), C.memptr() + n * n, kept.c);
            std::copy(A.memptr(), A.memptr() + N1 * N1, kept.a);
            kept.n = n;
        }
        return true;
    };
    for (int k = 1; k <= kNewtonPasses; ++k) {
        s.k = k;
        s.iterations += 1.0;
        const arma::uword na = act.n_elem;
        // This has to come before the views below, which are laid directly over the fixed arrays
        // without a bounds check of their own.
        if (na > maxActive || N1 > 7)
            return false;
        arma::mat V(vStore, N1, na, false, true), W(wStore, N1, na, false, true);
        arma::mat AW(awStore, N1, na, false, true), VA(vaStore, na, N1, false, true);
        // The plastic strain of the iterate less that at the substep's start
        // is C (trial - sigma).
        plasticStrainChange(C, s.trial, sigma, t.v.memptr());
        // The hardening residual is the start value less the iterate plus multiplier times
        // hardening law, hence the -1 on the last diagonal entry of A0.
        t.v[n] = s.kappaS - kappa;
        // [C 0; 0 -1], entry by entry; every column of V and W is written below.
        for (arma::uword j = 0; j < n; ++j) {
            const double* c = C.colptr(j);
            double* a = A0.colptr(j);
            for (arma::uword i = 0; i < n; ++i)
                a[i] = c[i];
            a[n] = 0.0;
        }
        for (arma::uword i = 0; i < n; ++i)
            A0.at(i, n) = 0.0;
        A0.at(n, n) = -1.0;
        // Stays true only while no multiplier has added to A0, which is the condition for using
        // the kept inverse. Marking a changed A0 as bare would return the inverse of another
        // matrix.
        bool bare = true;
        for (arma::uword j = 0; j < na; ++j) {
            const int i = int(act(j));
            const double l = lambda.at(arma::uword(i));
            m.zeros();
            nv.zeros();
            // The derivatives only with a multiplier, which alone reads them.
            if (l != 0.0) {
                dmk.zeros();
                dhs.zeros();
                dms.zeros();
            }
            double fk = 0.0, h = 0.0, dhk = 0.0;
            surfaceTerms(e, i, sigma, kappa, coords, ip, mask, ps, l != 0.0, m, nv, fk, h, dms, dmk, dhs, dhk);
            // V collects the yield gradients and W the flow directions, each with its hardening
            // entry last. They are kept apart because the flow direction need not equal the
            // gradient.
            for (arma::uword r = 0; r < n; ++r) {
                t.v[r] += l * m[r];
                V.at(r, j) = nv[r];
                W.at(r, j) = m[r];
            }
            t.v[n] += l * h;
            V.at(n, j) = fk;
            W.at(n, j) = h;
            if (l != 0.0) {
                U::addSurfaceTerms(A0, l, dms, dmk, dhs, dhk);
                bare = false;
            }
        }
        // Every surface within tolerance at this very iterate.
        bool allBelow = true;
        for (arma::uword i = 0; i < ns; ++i)
            allBelow = allBelow && f(i) < s.FTol;
        // The tests cover the surfaces outside the active set as well, so one left out wrongly
        // cannot be missed. The first pass does not converge, since at the trial stress at least
        // one surface is at or above FTol.
        if (allBelow && arma::norm(t.v.head(n), 2) < s.STol && std::abs(t.v(n)) < s.HTol) {
            // A W and V' A: G = V' A W, the tangent A - A W G^-1 V' A.
            if (!invertA0(bare))
                return false;
            VA.zeros();
            arma::mat G(gStore, na, na, false, true), Gi(giStore, na, na, false, true);
            G.zeros();
            U::addNewtonProducts(A, V, W, AW, VA, G);
            if (!pseudoInverse(G, Gi))
                return false;
            U::subtractTripleProduct(A, AW, Gi, VA, s.Dalg);
            s.sigma = sigma;
            s.kappa = kappa;
            s.lambda.zeros(ns);
            // A surface dropped on the way may still have an old value in lambda. Copying through
            // act keeps such leftovers out of the result.
            for (arma::uword j = 0; j < act.n_elem; ++j)
                s.lambda.at(arma::uword(act(j))) = lambda.at(arma::uword(act(j)));
            return true;
        }
        // A step taken now would not be tested any more, so the last pass ends in failure instead.
        if (k == kNewtonPasses)
            return false;
        // dl = G^-1 (f - V' A0^-1 t) and the step u = -A0^-1 (t + W dl).
        arma::vec fAct(fStore, na, false, true), dl(dlStore, na, false, true), u(uStore, N1, false, true);
        for (arma::uword j = 0; j < na; ++j)
            fAct[j] = f.at(arma::uword(act(j)));
        // Both branches give the same step in exact arithmetic. The first solves by factors and
        // leaves the explicit inverse to the converged pass, where the tangent needs it; the
        // second forms the inverse on each pass.
        if (solvesNewtonPasses()) {
            if (!borderedNewtonStep(A0, V, W, nullptr, t.v, fAct, dl, u))
                return false;
        } else {
            arma::mat G(gStore, na, na, false, true), Gi(giStore, na, na, false, true);
            G.zeros();
            VA.zeros();
            if (!invertA0(bare))
                return false;
            U::addNewtonProducts(A, V, W, AW, VA, G);
            if (!pseudoInverse(G, Gi))
                return false;
            U::borderedStep(A, W, VA, Gi, t.v, fAct, dl, u);
        }
        const arma::vec lam0 = lambda;
        updateDLamb(lambda, act, dl);
        // A negative multiplier would mean plastic flow in reverse, so that surface is released.
        // From lambda = (0, 0), an increment of (3, -1) puts lambda back to zero and drops the
        // second surface. Stress, hardening and f stay put, and the next pass solves again from
        // the same iterate with fewer surfaces.
        if (lambda.min() < 0.0) {
            arma::vec drop(ns, arma::fill::zeros);
            for (arma::uword i = 0; i < ns; ++i)
                drop(i) = lambda(i) < 0.0 ? 1.0 : 0.0;
            lambda = lam0;
            deactivateSurfaces(act, drop, int(act.n_elem));
        } else {
            // A view over the first n entries of u, without a copy; the entry after them is the
            // hardening step.
            const arma::vec dsigma(u.memptr(), n, false, true);
            const double dkappa = u(n);
            // t and fAct already hold the residual at step 0 for the same active set and
            // multipliers, so the merit can be had without new surface evaluations. NaN makes the
            // search compute it.
            const double psi0 = meritIsPassResidual() ? passMerit(t.v, fAct) : std::nan("");
            const double step = lineSearch(e, C, act, s.trial, sigma, dsigma, s.kappaS, kappa, dkappa, lam0, dl, psi0,
                                           mp, coords, mask, ps);
            if (step != 1.0)
                s.searches += 1.0;
            sigma += step * dsigma;
            // lambda holds the full increment from the sign test above. It goes back to the old
            // values first so that just the searched fraction is added.
            lambda = lam0;
            for (arma::uword j = 0; j < act.n_elem; ++j)
                lambda.at(arma::uword(act.at(j))) += step * dl.at(j);
            kappa += step * dkappa;
            f.zeros();
            yieldSurfaces(e, f, sigma, kappa, coords, ip, mask);
            // Here the tolerance is passed with a plus sign, unlike on entry: a surface stays
            // active down to f = -FTol. As the iterate settles on a surface, its value scatters
            // around zero, and the strict test would keep switching it off.
            act.set_size(arma::uword(numberActiveSurface(f, s.FTol)));
            indexActiveSurfaces(act, f, int(act.n_elem), s.FTol);
        }
        // Reached when the iterate has moved well inside the surfaces or when the sign test
        // dropped the last one. The next pass starts again from the surfaces the trial stress
        // violated.
        if (act.is_empty())
            act = act0;
    }
    return false;
}
