/*
 * Computes the stress, plastic strain, hardening value and tangent of a yielding material at one
 * integration point. The free helpers evaluate q, its gradient and its second derivative from one
 * floored J2, and the public criterion and gradient methods wrap them. mechanicalConstitutiveModel
 * reads the old state from Gauss accessors, tries the strain increment elastically, and corrects a
 * trial outside the yield surface by Newton passes on stress and alpha. A substep that fails is
 * retried smaller if substepping is on. Stress, strain and hardening are written once the
 * increment is covered.
 */
#include "OvpMaterialVonMises.h"

#include "OvpGaussVector.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpEmbeddedFractureGeometry.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

using namespace OvpMechanicalDescription;
using OvpGaussVector::readVector;
using OvpGaussVector::writeVector;
using OvpMechanicalUtils::invert;
using OvpMechanicalUtils::secondDeviatoricInvariant;
using OvpMechanicalUtils::SmallMatrix;

const int kNewtonPasses = 50;
// Keeps q and its derivatives finite at a zero deviator.
const double kJ2Floor = 1e-6;

// Extends the parent's property table, working on a copy so that the parent's own static map stays
// as it is.
QMap<QString, QVariant> materialVonMisesDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    // The ids 10 and 11 are the values of the Property enum, by which propertyAc and
    // scalarProperty later find these entries, so both places must change together.
    properties << value(10, "Sy0", "Initial yield stress", "kPa", {shape(0)}, always())
               << value(11, "K", "Plastic modulus", "kPa", {shape(0)}, never());
    // QVariant::value returned a copy of the list, so the extended list has to be put back or the
    // two new entries are lost.
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

// J2, floored, and dJ2/dsigma at the masked components of a stress (its
// first n entries), from one expansion of it.
struct J2Point {
    // s is packed: it holds just the components whose bits are set in mask, in bit order. The
    // gradient is taken on the full six components and packed back the same way, so g lines up
    // with s entry by entry.
    J2Point(const double* s, unsigned int mask)
    {
        double c[6], full[6];
        OvpMechanicalUtils::fullComponents(s, mask, c);
        // Only J2 is floored, not the gradient. At a zero deviator q is sqrt(3e-6), about 0.0017,
        // and the flow direction shrinks to zero instead of dividing by zero.
        J2 = std::max(OvpMechanicalUtils::secondDeviatoricInvariant(c), kJ2Floor);
        OvpMechanicalUtils::secondDeviatoricInvariantGradient(c, full);
        for (int b = 0; b < 6; ++b)
            if (mask & (1u << b)) {
                // Remembers which full component a packed entry came from; the second derivative
                // needs it to look up kJ2Hessian.
                bit[n] = b;
                g[n++] = full[b];
            }
    }
    // dq/dsigma = dJ2/dsigma times this.
    double scale() const { return 0.5 * std::sqrt(3.0 / J2); }
    // Only the first n entries of g and bit are set; the rest stay uninitialised and must not be
    // read.
    double J2, g[6];
    int bit[6], n = 0;
};

double floorJ2(const arma::vec& s, unsigned int mask)
{
    return std::max(secondDeviatoricInvariant(s, mask), kJ2Floor);
}

// The same over the first entries of s, one expansion of them.
double floorJ2(const double* s, unsigned int mask)
{
    double c[6];
    OvpMechanicalUtils::fullComponents(s, mask, c);
    return std::max(OvpMechanicalUtils::secondDeviatoricInvariant(c), kJ2Floor);
}

// q over the yield stress; 1 when that is exactly 0.
double strengthRatio(const arma::vec& s, unsigned int mask, double strength)
{
    // A ratio of 1 means the stress lies on the yield surface: q = 300 against a strength of 250
    // gives 1.2, outside it. Only an exact zero is replaced, to avoid the division.
    return strength == 0.0 ? 1.0 : std::sqrt(3.0 * floorJ2(s, mask)) / strength;
}

// df/dsigma at s; zz 0 under plane stress.
void gradient(const arma::vec& s, unsigned int mask, bool ps, arma::vec& n)
{
    // Uniaxial example: stress (300, 0, 0) has J2 = 30000 and dJ2 = (200, -100, -100). The scale
    // is 0.5 sqrt(3 / 30000) = 0.005, so the result is (1, -0.5, -0.5).
    const J2Point p(s.memptr(), mask);
    const double c = p.scale();
    n.zeros(s.n_elem);
    for (int i = 0; i < p.n; ++i)
        n[i] = p.g[i] * c;
    // Entry 2 is zz only if the mask holds all three normal components, which plane stress
    // therefore requires.
    if (ps)
        n(2) = 0.0;
}

// d2J2/dsigma2 over the six components: 2/3 on the normal diagonal, -1/3
// between normal components, 2 on the shear diagonal.
constexpr double kJ2Hessian[6][6] = {
    {2.0 / 3.0, -1.0 / 3.0, -1.0 / 3.0, 0, 0, 0}, {-1.0 / 3.0, 2.0 / 3.0, -1.0 / 3.0, 0, 0, 0},
    {-1.0 / 3.0, -1.0 / 3.0, 2.0 / 3.0, 0, 0, 0}, {0, 0, 0, 2, 0, 0},
    {0, 0, 0, 0, 2, 0},                           {0, 0, 0, 0, 0, 2}};

// d2q/dsigma2 = scale d2J2/dsigma2 - c dJ2 dJ2^T; under plane stress zz
// out of the flow.
void hessian(const arma::vec& s, unsigned int mask, bool ps, arma::mat& out)
{
    // Since dq/dJ2 is 0.5 sqrt(3 / J2), its own derivative gives the factor -0.25 sqrt(3 / J2^3)
    // on the product of gradients. For stress (300, 0, 0) the xx,xx entry is 2/3 * 0.005 - 8.33e-8
    // * 200 * 200 = 0: a longer uniaxial stress keeps its flow direction.
    const J2Point p(s.memptr(), mask);
    const double k = p.scale(), c = 0.25 * std::sqrt(3.0 / (p.J2 * p.J2 * p.J2));
    // When the mask covers all entries of s, the loop below writes the whole matrix and clearing
    // it first would be wasted work. Otherwise the rows and columns beyond p.n must be zeroed
    // here.
    if (arma::uword(p.n) == s.n_elem)
        out.set_size(s.n_elem, s.n_elem);
    else
        out.zeros(s.n_elem, s.n_elem);
    double* o = out.memptr();
    const arma::uword rows = out.n_rows;
    // Symmetric term by term: the lower triangle mirrors the upper.
    for (int j = 0; j < p.n; ++j) {
        // The constant table is indexed by full component, the output by packed position, hence
        // the step through bit.
        const double* hj = kJ2Hessian[p.bit[j]];
        for (int i = 0; i <= j; ++i)
            o[i * rows + j] = o[j * rows + i] = hj[p.bit[i]] * k - c * (p.g[i] * p.g[j]);
    }
    // Done last because it edits the finished matrix; the loop above would overwrite an earlier
    // call.
    if (ps)
        OvpMechanicalUtils::planeStressHessian(out);
}

}  // namespace

OvpMaterialVonMises::OvpMaterialVonMises(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialVonMises::instance(OvSimulationData*, int typeIndex,
                                                           const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialVonMises(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialVonMises::materialMetaDataMap() const
{
    // Built on the first call and shared by all instances, so the returned pointer stays valid for
    // the rest of the run.
    static const QMap<QString, QVariant> description =
        materialVonMisesDescription(*OvpMaterialElastoplastic::materialMetaDataMap());
    return &description;
}

// The parent's checks come first, then the two properties of this model, sampled at integration
// point 0 without coordinates. The yield stress must be finite and positive; the modulus need only
// be finite, so zero and negative values (softening) pass.
bool OvpMaterialVonMises::checkLoadedData(const OvElement* e) const
{
    if (!OvpMaterialElastoplastic::checkLoadedData(e))
        return false;
    const double sy0 = initialYieldStress(e, nullptr, 0);
    // Written as a negated conjunction so that NaN is refused along with infinities, zero and
    // negative values.
    if (!(std::isfinite(sy0) && sy0 > 0.0))
        return invalidProperty(InitialYieldStress, sy0);
    const double k = plasticModulus(e, nullptr, 0);
    if (!std::isfinite(k))
        return invalidProperty(PlasticModulus, k);
    return true;
}

double OvpMaterialVonMises::initialYieldStress(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(InitialYieldStress)->scalarValueAt(e, coords, ip);
}

double OvpMaterialVonMises::plasticModulus(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(PlasticModulus, e, coords, ip, 0.0);
}

// Positive outside the yield surface. With Sy0 = 250, K = 1000 and alpha = 0.01 the strength is
// 260, so q = 300 gives f = 40. The stress return evaluates the same formula in its own criterion
// lambda with properties read once, so a change here must be made there too.
double OvpMaterialVonMises::vonMisesCriterion(const OvElement* e, arma::vec stress, double alpha,
                                              const arma::vec* coords, int ip, unsigned int mask) const
{
    return std::sqrt(3.0 * floorJ2(stress, mask)) -
           (plasticModulus(e, coords, ip) * alpha + initialYieldStress(e, coords, ip));
}

// The stress return calls this method and vonMisesflowVectorStressGradient virtually in each pass,
// so an override of either changes the integration itself. The hardening value is not used, as the
// flow direction depends on stress alone.
bool OvpMaterialVonMises::vonMisesStressGradient(const OvElement*, arma::vec& out, arma::vec stress, double,
                                                 const arma::vec*, int, unsigned int mask, bool ps) const
{
    gradient(stress, mask, ps, out);
    return true;
}

// out must already have at least one entry. The stress return does not call this but sets the same
// value, -Kp, directly as the last entry of g.
bool OvpMaterialVonMises::vonMisesHardeningGradient(const OvElement* e, arma::vec& out, arma::vec, double,
                                                    const arma::vec* coords, int ip, unsigned int, bool) const
{
    out(0) = -plasticModulus(e, coords, ip);
    return true;
}

bool OvpMaterialVonMises::vonMisesflowVectorStressGradient(const OvElement*, arma::mat& out, arma::vec stress,
                                                           double, const arma::vec*, int, unsigned int mask,
                                                           bool ps) const
{
    hessian(stress, mask, ps, out);
    return true;
}

bool OvpMaterialVonMises::vonMisesflowVectorHardeningGradient(const OvElement*, arma::vec& out, arma::vec stress,
                                                              double, const arma::vec*, int, unsigned int,
                                                              bool) const
{
    out.zeros(stress.n_elem);
    return true;
}

// A rate of 1 makes alpha grow by exactly the plastic multiplier; the return relies on this by
// setting hh[n] to 1 and the corner of A to -1.
double OvpMaterialVonMises::hardeningLaw(const OvElement*, arma::vec, double, const arma::vec*, int, unsigned int,
                                         bool) const
{
    return 1.0;
}

// Both derivatives are zero vectors of the stress size, so the work is delegated.
bool OvpMaterialVonMises::hardeningLawStressGradient(const OvElement* e, arma::vec& out, arma::vec stress,
                                                     double alpha, const arma::vec* coords, int ip,
                                                     unsigned int mask, bool ps) const
{
    return vonMisesflowVectorHardeningGradient(e, out, stress, alpha, coords, ip, mask, ps);
}

bool OvpMaterialVonMises::hardeningLawHardeningGradient(const OvElement*, arma::vec& out, arma::vec, double,
                                                        const arma::vec*, int, unsigned int, bool) const
{
    out(0) = 0.0;
    return true;
}

double OvpMaterialVonMises::yieldStrengthRatio(const OvElement* e, arma::vec stress, double alpha,
                                               const arma::vec* coords, int ip, unsigned int mask) const
{
    return strengthRatio(stress, mask, plasticModulus(e, coords, ip) * alpha + initialYieldStress(e, coords, ip));
}

// Returns false when the compressibility test refuses the point or the increment cannot be
// completed. Old values are only read and new ones go to separate accessors, so a repeated call
// starts from the same old stress and strain.
bool OvpMaterialVonMises::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                      const OvpMechanicPoint* mp, const arma::vec* coords,
                                                      const arma::vec&, unsigned int mask, bool ps) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    const arma::uword size = arma::uword(OvpMechanicalUtils::componentCount(mask));
    // States are whole numbers stored as doubles: 0 elastic, 1 plastic, 2 elastic now but with a
    // nonzero state before, 3 a point that carries no stress.
    const double oldState = std::trunc(mp->savedAc(P::oldState)->scalarValueAt(e, ip, coords));
    const arma::vec sigR = readVector(mp->savedAc(P::residualStress), e, ip, coords, int(size));
    const double alpha0 = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
    const arma::vec ep0 = readVector(gaussAttrAc(OldPlasticStrain), e, ip, coords, int(size));
    OvGaussAccessor* newState = mp->savedAc(P::newState);
    OvGaussAccessor* ysr = mp->savedAc(P::newYSR);

    // State 3 is permanent here, because it is written back as 3. The point gets zero stress and
    // stiffness, while its plastic strain and hardening are carried forward so that the new
    // attributes hold defined values.
    if (oldState == 3.0) {
        D.zeros();
        writeVector(mp->savedAc(P::newStress), e, ip, arma::vec(size, arma::fill::zeros));
        writeVector(gaussAttrAc(PlasticStrain), e, ip, ep0);
        gaussAttrAc(Hardening)->setScalarValue(e, ip, alpha0);
        newState->setScalarValue(e, ip, 3.0);
        if (ysr)
            ysr->setScalarValue(e, ip, 1.0);
        return true;
    }
    if (!compressible(e, coords, ip, mask, ps))
        return false;

    const arma::vec sig0 = readVector(mp->savedAc(P::oldStress), e, ip, coords, int(size));
    const arma::vec dEps = readVector(mp->savedAc(P::newStrain), e, ip, coords, int(size)) -
                           readVector(mp->savedAc(P::oldStrain), e, ip, coords, int(size));
    // The return over a component count fixed at compile time for the
    // usual 6 and 4: its loops unroll, the same arithmetic in the same order.
    auto ret = [&](auto count) -> bool {
        // For 6 and 4 components count is an integral_constant, so n is known at compile time;
        // otherwise it is the plain runtime size.
        const arma::uword n = count;
        // Every matrix of the return lives on the stack (at most 7 x 7, stress
        // and alpha), and the products below run over their storage unchecked:
        // a plastic call asks the heap for nothing.
        const arma::uword N1 = n + 1;
        // De is the elastic stiffness, Ce its compliance and H the second derivative of q. The raw
        // pointers are taken once, so whatever fills these matrices must keep them n by n in the
        // same storage.
        SmallMatrix de(n), ce(n), h(n);
        const double *De = de.m.memptr(), *Ce = ce.m.memptr(), *H = h.m.memptr();
        // C + dl dm/dsigma and its inverse, written whole before any read.
        double Kb[36], Ki[36];
        // Views on the arrays above: no copy is made, and the strict flag forbids a resize that
        // would detach them from Kb and Ki.
        arma::mat kbm(Kb, n, n, false, true), kim(Ki, n, n, false, true);
        // The inverse of A = [C + dl dm/dsigma, 0; 0, -1] by blocks: Ki, the
        // column aCol and row aRow beside it and the corner aNN. A factored
        // stress block leaves them 0, 0 and -1; only the pseudo-inverse of a
        // singular A fills them, and the products below take them in either case.
        double aCol[6], aRow[6], aNN = -1.0;
        stiffness(e, mask, de.m, coords, ps, ip);
        const double FTol = yieldTolerance(e, coords, ip);
        const double Sy0 = initialYieldStress(e, coords, ip);
        const double Kp = plasticModulus(e, coords, ip);
        // What only a plastic substep needs, read at the first.
        double STol = 0.0, HTol = 0.0;
        bool sub = false, plasticRead = false;
        // Elastic increments skip these reads. Until the first plastic substep ce is unfilled, the
        // tolerances are 0 and sub is false, so none of them may be used before this has run.
        auto readPlastic = [&] {
            if (plasticRead)
                return;
            plasticRead = true;
            flexibility(e, mask, ce.m, coords, ps, ip);
            STol = stressTolerance(e, coords, ip);
            HTol = hardeningTolerance(e, coords, ip);
            sub = substepping(e, coords, ip);
        };
        auto criterion = [&](const arma::vec& s, double alpha) {
            return std::sqrt(3.0 * floorJ2(s.memptr(), mask)) - (Kp * alpha + Sy0);
        };
        // y = A x over the leading rows of A (column-major, rows r, c columns).
        auto product = [](const double* A, arma::uword r, arma::uword c, const double* x, double* y) {
            // y must not overlap x, because earlier rows are written while later rows still read
            // x. The same holds for applyInverse.
            for (arma::uword i = 0; i < r; ++i) {
                double sum = 0.0;
                for (arma::uword k = 0; k < c; ++k)
                    sum += A[k * r + i] * x[k];
                y[i] = sum;
            }
        };
        // y = Ai x, x and y of N1 entries.
        auto applyInverse = [&](const double* x, double* y) {
            for (arma::uword i = 0; i < n; ++i) {
                double sum = 0.0;
                for (arma::uword k = 0; k < n; ++k)
                    sum += Ki[k * n + i] * x[k];
                y[i] = sum + aCol[i] * x[n];
            }
            double sum = 0.0;
            for (arma::uword k = 0; k < n; ++k)
                sum += aRow[k] * x[k];
            y[n] = sum + aNN * x[n];
        };
        auto dot = [](const double* a, const double* b, arma::uword k) {
            double sum = 0.0;
            for (arma::uword i = 0; i < k; ++i)
                sum += a[i] * b[i];
            return sum;
        };

        OvGaussAccessor* counters[3] = {mp->savedAc(P::iteration), mp->savedAc(P::substep), mp->savedAc(P::linesearch)};
        // Counting is all or nothing: one absent accessor turns it off. The totals start from the
        // stored values, so they accumulate over calls.
        const bool counted = counters[0] && counters[1] && counters[2];
        double iterations = counted ? std::trunc(counters[0]->scalarValueAt(e, ip, coords)) : 0.0;
        double substeps = counted ? std::trunc(counters[1]->scalarValueAt(e, ip, coords)) : 0.0;

        D.zeros(n, n);
        // Taken after D has its final size, since resizing could move the storage.
        double* Dt = D.memptr();
        // d(alpha)/d(strain increment), chained with the stress tangent.
        arma::rowvec R(n, arma::fill::zeros);
        // The residual stress enters once, at the start of the first substep.
        arma::vec sk(n, arma::fill::none), epk = ep0, s(n, arma::fill::none), ep(n, arma::fill::none),
                                           m(n, arma::fill::none);
        for (arma::uword i = 0; i < n; ++i)
            sk[i] = sig0[i] + sigR[i];
        // X is the fraction of the increment already covered, W the fraction being tried, first
        // the whole of it, and L the summed multiplier. sk, epk and alphak hold the state at X and
        // change only when a substep is accepted.
        double alphak = alpha0, L = 0.0, X = 0.0, W = 1.0;
        bool failed = false, started = false;
        // g is the gradient of f over stress and alpha, hh the flow direction with the hardening
        // rate, d the residual, t and u the inverse applied to d and hh, and x the resulting
        // update. Seven entries hold six stresses and alpha.
        double g[7], hh[7], d[7], t[7], u[7], Rs[6], x[7];
        // The hardening law is 1 and m does not depend on alpha, so A is block
        // diagonal. The first pass (dl = 0) inverts C itself: that is De.
        auto assemble = [&](double dl) {
            for (arma::uword i = 0; i < n * n; ++i) {
                Kb[i] = Ce[i] + dl * H[i];
                if (!std::isfinite(Kb[i]))
                    return false;
            }
            // An earlier pass may have filled the border from a pseudo-inverse, so it is reset
            // each time.
            std::fill_n(aCol, n, 0.0);
            std::fill_n(aRow, n, 0.0);
            aNN = -1.0;
            if (dl == 0.0)
                std::copy(De, De + n * n, Ki);
            // C + dl dm/dsigma is symmetric, and positive definite unless dl < 0
            // makes it otherwise.
            else if (!OvpMechanicalUtils::invertSymmetricPositive(kbm, kim) && !invert(kbm, kim)) {
                SmallMatrix a(N1);
                a.m.submat(0, 0, n - 1, n - 1) = kbm;
                a.m(n, n) = -1.0;
                const arma::mat p = OvpMechanicalUtils::pseudoInverse(a.m);
                for (arma::uword j = 0; j < n; ++j) {
                    std::copy(p.colptr(j), p.colptr(j) + n, Ki + j * n);
                    aRow[j] = p(n, j);
                    aCol[j] = p(j, n);
                }
                aNN = p(n, n);
            }
            return true;
        };
        double dEpsE[6];
        // The full elastic stress increment is computed once; a substep merely scales it by W.
        product(De, n, n, dEps.memptr(), dEpsE);
        while (true) {
            // Each round starts again from the accepted state sk, so a failed attempt leaves
            // nothing to undo.
            for (arma::uword i = 0; i < n; ++i)
                s[i] = sk[i] + W * dEpsE[i];
            const double Z = X + W;
            double f = criterion(s, alphak);
            double next = 0.0;
            // An elastic substep adds its share of the stiffness: two halves give 0.5 De + 0.5 De
            // = De. Alpha does not move, so R stays as it is.
            if (f < FTol) {
                for (arma::uword i = 0; i < n * n; ++i)
                    Dt[i] += W * De[i];
                started = true;
                sk = s;
                // Overwritten by each substep, so the last one decides the reported state.
                newState->setScalarValue(e, ip, oldState != 0.0 ? 2.0 : 0.0);
                next = nextSubstepSize(W, Z, 0, SubstepOutcome::Elastic);
                X = Z;
            } else {
                readPlastic();
                newState->setScalarValue(e, ip, 1.0);
                ep = epk;
                double alpha = alphak, dl = 0.0;
                vonMisesStressGradient(e, m, s, alpha, coords, ip, mask, ps);
                vonMisesflowVectorStressGradient(e, h.m, s, alpha, coords, ip, mask, ps);
                // Flow is associated, so g and hh share the stress part m and differ only in their
                // last entry.
                for (arma::uword i = 0; i < n; ++i)
                    g[i] = hh[i] = m[i];
                g[n] = -Kp;
                hh[n] = 1.0;
                // The trial state has no residual yet: ep equals epk, alpha equals alphak and dl
                // is 0.
                std::fill_n(d, N1, 0.0);
                int passes = 0;
                for (int k = 1; k <= kNewtonPasses; ++k) {
                    iterations += 1.0;
                    if (!assemble(dl))
                        break;
                    applyInverse(d, t);
                    applyInverse(hh, u);
                    // On the first pass t is 0 and this reduces to f / (m' De m + K). With f = 40,
                    // m' De m = 199000 and K = 1000, ddl is 2e-4: to first order q drops by 39.8
                    // and the strength rises by 0.2, which closes the gap of 40.
                    const double ddl = (f - dot(g, t, N1)) / dot(g, u, N1);
                    for (arma::uword i = 0; i < N1; ++i)
                        x[i] = -(t[i] + ddl * u[i]);
                    for (arma::uword i = 0; i < n; ++i)
                        s[i] += x[i];
                    // Total strain is fixed during the correction, so elastic strain lost with the
                    // stress change x reappears as plastic strain. t is free for reuse, as x
                    // already contains it.
                    product(Ce, n, n, x, t);
                    for (arma::uword i = 0; i < n; ++i)
                        ep[i] -= t[i];
                    alpha += x[n];
                    // Direction and second derivative must follow the new stress before the
                    // residual below and the next assemble use them.
                    vonMisesStressGradient(e, m, s, alpha, coords, ip, mask, ps);
                    vonMisesflowVectorStressGradient(e, h.m, s, alpha, coords, ip, mask, ps);
                    if (!std::all_of(H, H + n * n, [](double v) { return std::isfinite(v); }))
                        break;
                    for (arma::uword i = 0; i < n; ++i)
                        g[i] = hh[i] = m[i];
                    f = criterion(s, alpha);
                    dl += ddl;
                    // The plastic strain should have grown by dl m; the difference is the
                    // residual, kept in d to drive the next pass.
                    for (arma::uword i = 0; i < n; ++i)
                        d[i] = Rs[i] = epk[i] - ep[i] + dl * m[i];
                    const double Ra = dl + alphak - alpha;
                    d[n] = Ra;
                    // NaN fails these comparisons and so cannot count as converged. The last
                    // condition rejects a solution with zero or reversed plastic flow.
                    if (std::abs(f) < FTol && std::sqrt(dot(Rs, Rs, n)) < STol && std::abs(Ra) < HTol && dl > 0.0) {
                        passes = k;
                        break;
                    }
                }
                // Ki still belongs to the multiplier and stress before the last update, so it is
                // rebuilt at the converged state; the tangent then matches the stress actually
                // returned.
                if (passes > 0 && assemble(dl)) {
                    // B = Ai - (Ai hh)(g' Ai) / (g' Ai hh): Ai is symmetric but a
                    // pseudo-inverse only to rounding, so g' Ai by its columns.
                    double Aih[7], gAi[7];
                    applyInverse(hh, Aih);
                    for (arma::uword j = 0; j < n; ++j)
                        gAi[j] = dot(g, Ki + j * n, n) + g[n] * aRow[j];
                    gAi[n] = dot(g, aCol, n) + g[n] * aNN;
                    // Dividing by g' Ai hh makes g' B = 0, so the linearised changes of stress and
                    // alpha stay on the yield surface. The leading n by n block of B is the stress
                    // tangent, its last row the derivative of alpha.
                    const double r = 1.0 / dot(g, Aih, N1);
                    double B[49];
                    arma::mat bm(B, N1, N1, false, true);
                    for (arma::uword j = 0; j < N1; ++j) {
                        const double c = gAi[j] * r;
                        for (arma::uword i = 0; i < n; ++i)
                            B[j * N1 + i] = (j < n ? Ki[j * n + i] : aCol[i]) - Aih[i] * c;
                        B[j * N1 + n] = (j < n ? aRow[j] : aNN) - Aih[n] * c;
                    }
                    // Chained through the substep's start: d(sigma_k)/d(eps) is the
                    // tangent so far, d(alpha_k)/d(eps) the row R so far. Before
                    // any substep both are zero and the chain is W B.
                    if (started) {
                        SmallMatrix mm(n);
                        // Ce D is the elastic strain carried in from earlier substeps, W the share
                        // added by this one. It must be formed before chainSubstep updates D.
                        OvpEmbeddedFractureGeometry::multiply(ce.m, D, mm.m);
                        mm.m.diag() += W;
                        OvpMechanicalUtils::chainSubstep(bm, mm.m, D, R);
                    } else {
                        for (arma::uword j = 0; j < n; ++j) {
                            for (arma::uword i = 0; i < n; ++i)
                                Dt[j * n + i] = B[j * N1 + i] * W;
                            R[j] = B[j * N1 + n] * W;
                        }
                    }
                    // Column-major index of entry (2, 2), for example 10 when n is 4; it gives zz
                    // a unit diagonal under plane stress.
                    if (ps)
                        Dt[2 * n + 2] = 1.0;
                    started = true;
                    sk = s;
                    epk = ep;
                    alphak = alpha;
                    L += dl;
                    next = nextSubstepSize(W, Z, passes, SubstepOutcome::Plastic);
                    X = Z;
                } else {
                    // Without substepping a return that does not converge fails the whole call.
                    if (!sub)
                        return false;
                    // Stays set, so from the first failure on each plastic attempt is counted: one
                    // failure and two accepted plastic substeps add 3.
                    failed = true;
                    // X is passed instead of Z because nothing was covered; the retry starts from
                    // the same point.
                    next = nextSubstepSize(W, X, 0, SubstepOutcome::Failed);
                }
                if (failed)
                    substeps += 1.0;
            }
            // nextSubstepSize answers with a negative value to give up, 0 when the increment is
            // done, or the next fraction to try.
            if (next < 0.0)
                return false;
            if (next == 0.0)
                break;
            W = next;
        }

        if (ysr)
            ysr->setScalarValue(e, ip, strengthRatio(sk, mask, Kp * alphak + Sy0));
        // Reached only with the whole increment covered, so these outputs never hold a partly
        // integrated state.
        writeVector(mp->savedAc(P::newStress), e, ip, sk);
        gaussAttrAc(Hardening)->setScalarValue(e, ip, alphak);
        gaussAttrAc(Multiplier)->setScalarValue(e, ip, L);
        writeVector(gaussAttrAc(PlasticStrain), e, ip, epk);
        if (counted) {
            counters[0]->setScalarValue(e, ip, iterations);
            counters[1]->setScalarValue(e, ip, substeps);
        }
        return true;
    };
    switch (size) {
    case 6:
        return ret(std::integral_constant<arma::uword, 6>());
    case 4:
        return ret(std::integral_constant<arma::uword, 4>());
    default:
        return ret(size);
    }
}
