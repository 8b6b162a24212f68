/*
 * Integrates elastoplastic stress over a strain increment for materials that supply a yield
 * function, its gradient, a flow vector and the flow gradient. mechanicalConstitutiveModel picks
 * the return by code. The implicit return solves for stress and multiplier by Newton passes, with
 * optional substeps and line searches, while the semi-implicit one walks down cutting planes. Both
 * start from an elastic trial, read old values from accessors, and write the new stress, plastic
 * strain, multiplier and state back, with the tangent in D. Hardening is carried through
 * unchanged, so the surface does not move during a return.
 */
#include "OvpMaterialElastoplastic.h"

#include "OvpGaussVector.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;
using OvpGaussVector::readVector;
using OvpGaussVector::writeVector;
using OvpMechanicalUtils::invert;
using OvpMechanicalUtils::SmallMatrix;
using OvpMechanicalUtils::squareProduct;

// Limit on Newton passes in one plastic substep; reaching it counts as a failed substep, which may
// be retried at half size.
const int kNewtonPasses = 50;
// Limit on cutting-plane corrections. There is no retry behind it: running out makes the
// semi-implicit return fail.
const int kCuttingPlanePasses = 20;
// Smallest fraction of the strain increment a substep may shrink to. Halving from 1 passes 13
// times (about 1.22e-4); the fourteenth would give 6.1e-5 and ends the return.
const double kMinSubstep = 1e-4;
// A remainder this small is rounding: the increment is done.
const double kCompleteRemainder = 1e-12;
// Share of the predicted decrease a line-search step must achieve before it is accepted.
const double kSufficientDecrease = 1e-4;
// Refits allowed after the first interpolated step. An interpolation search thus evaluates the
// merit at most seven times: at 0, at 1, at the first fit and at four refits.
const int kInterpolationSteps = 4;
// Width at which the golden-section search stops. Each pass shrinks the interval to about 0.618 of
// its width, so it takes 29 passes from width 1.
const double kGoldenInterval = 1e-6;

// Adds the return controls as properties 4 to 9 and the plastic variables as Gauss attributes to a
// copy of the elastic description. The six controls are declared never() and have fallback values
// in the getters below.
QMap<QString, QVariant> materialElastoplasticDescription(const QMap<QString, QVariant>& elastic)
{
    QMap<QString, QVariant> d = elastic;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(4, "returnAlgorithm", "Return algorithm", "", {shape(0)}, never())
               << value(5, "substepping", "Substepping scheme", "", {shape(0)}, never())
               << value(6, "lineSearch", "Line search method", "", {shape(0)}, never())
               << value(7, "FTol", "Yield function tolerance", " ", {shape(0)}, never())
               << value(8, "STol", "Stress tolerance", " ", {shape(0)}, never())
               << value(9, "HTol", "Hardening variable tolerance", " ", {shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Ep", "Plastic strain", "",
                       {Common::named(shape(1, -3, -1, false, 2, "12.4f"), strainComponents())}, always()),
                 stateReference(1, 0), value(2, "Hd", "Hardening", "", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(3, 2), value(4, "Dlam", "PlasticMult", "", {shape(0, -1, -1, false, 2)}, always())}));
    // Ids 1 and 3 are the reference entries of Ep and Hd declared above. The multiplier, id 4, has
    // no such entry and is not in the list.
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{1, 3}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

// out = A B for A square (out apart from both).
void multiply(const arma::mat& A, const arma::mat& B, arma::mat& out)
{
    // Armadillo stores matrices by column, so each column is a contiguous vector that
    // squareProduct can read and write through a raw pointer.
    for (arma::uword j = 0; j < B.n_cols; ++j)
        squareProduct(A, B.colptr(j), out.colptr(j));
}

// out = Xi - (Xi b)(a^T Xi) / (a^T Xi b), the return's consistent tangent.
void consistentTangent(const arma::mat& Xi, const arma::vec& a, const arma::vec& b, arma::mat& out)
{
    // The result satisfies a^T out = 0: stress changes it predicts stay on the yield surface to
    // first order. With Xi the 2 x 2 identity and a = b = (1, 0) it is diag(0, 1). The loops run
    // over the size of out, so it must be sized beforehand.
    const arma::uword n = Xi.n_rows;
    arma::vec Xib(n), aXi(n);
    squareProduct(Xi, b.memptr(), Xib.memptr());
    for (arma::uword j = 0; j < n; ++j)
        aXi[j] = arma::dot(a, Xi.col(j));
    const double d = arma::dot(a, Xib);
    for (arma::uword i = 0; i < out.n_rows; ++i)
        for (arma::uword j = 0; j < out.n_cols; ++j)
            out(i, j) = Xi(i, j) - Xib(i) * aXi(j) / d;
}

double clampStep(double t, double lower)
{
    // A non-finite interpolation (a non-finite merit) falls back to the shortest step.
    return std::isfinite(t) ? std::min(1.0, std::max(lower, t)) : lower;
}

}  // namespace

OvpMaterialElastoplastic::OvpMaterialElastoplastic(int typeIndex, const QString& typeName,
                                                   const OvLogCategory& logger)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger)
{
}

const QMap<QString, QVariant>* OvpMaterialElastoplastic::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialElastoplasticDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap());
    return &description;
}

double OvpMaterialElastoplastic::lineSearchStrategy(const OvElement* e, const arma::vec* coords, int gauss) const
{
    // The fallback 1 selects the golden-section search; to take full Newton steps the property
    // must be set to a code other than 1, 2 and 3.
    return scalarProperty(LineSearch, e, coords, gauss, 1.0);
}

double OvpMaterialElastoplastic::returnAlgorithm(const OvElement* e, const arma::vec* coords, int gauss) const
{
    // The fallback 2 is the implicit return, which every material gets that does not name an
    // algorithm.
    return scalarProperty(ReturnAlgorithm, e, coords, gauss, 2.0);
}

bool OvpMaterialElastoplastic::substepping(const OvElement* e, const arma::vec* coords, int gauss) const
{
    // Any positive value switches substepping on. The fallback is off, so one failed Newton solve
    // then fails the whole return.
    return scalarProperty(Substepping, e, coords, gauss, 0.0) > 0.0;
}

double OvpMaterialElastoplastic::yieldTolerance(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return scalarProperty(YieldTolerance, e, coords, gauss, 1e-6);
}

double OvpMaterialElastoplastic::stressTolerance(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return scalarProperty(StressTolerance, e, coords, gauss, 1e-6);
}

double OvpMaterialElastoplastic::hardeningTolerance(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return scalarProperty(HardeningTolerance, e, coords, gauss, 1e-6);
}

// Tests the return controls after the elastic data. A control that was not given passes, as its
// fallback applies. Values are sampled with null coordinates at Gauss index 0, so variation inside
// the element is not seen here.
bool OvpMaterialElastoplastic::checkLoadedData(const OvElement* e) const
{
    if (!OvpMechanicalMaterialElastic::checkLoadedData(e))
        return false;
    auto refuse = [&](int property, double v) { return invalidProperty(property, v); };
    auto given = [&](int property, double& v) {
        if (!propertyAc(property))
            return false;
        v = propertyAc(property)->scalarValueAt(e, nullptr, 0);
        return true;
    };
    double v = 0.0;
    // The condition is written as a negated positive test so that a NaN, for which every
    // comparison is false, is refused too. Codes 0 to 5 pass here even if the material does not
    // implement them; that shows up at the return itself.
    if (given(ReturnAlgorithm, v) && !(v >= 0.0 && v <= 5.0 && v == std::floor(v)))
        return refuse(ReturnAlgorithm, v);
    for (int p : {Substepping, LineSearch})
        if (given(p, v) && !std::isfinite(v))
            return refuse(p, v);
    // A zero tolerance could not be met, since the convergence tests use a strict less-than.
    for (int p : {YieldTolerance, StressTolerance, HardeningTolerance})
        if (given(p, v) && !(std::isfinite(v) && v > 0.0))
            return refuse(p, v);
    return true;
}

// Logs the value and the property id and returns false, so that a check can end with one return
// statement. The accessor is dereferenced: call this only for a property that is present.
bool OvpMaterialElastoplastic::invalidProperty(int property, double v) const
{
    logger().log(ErrorLevel, QStringLiteral("%1: Error invalid value %2 of property '%3'.")
                                 .arg(typeName())
                                 .arg(v)
                                 .arg(propertyAc(property)->info()->id()));
    return false;
}

// Reads the running totals of passes, substeps and searches, so that a return adds to them instead
// of starting again. Counting needs all three accessors; if one is missing none is read or
// written.
OvpMaterialElastoplastic::ReturnCounters::ReturnCounters(const OvpMechanicPoint* mp, const OvElement* e, int ip,
                                                         const arma::vec* coords)
    : ac{mp->savedAc(OvpMechanicPoint::iteration), mp->savedAc(OvpMechanicPoint::substep),
         mp->savedAc(OvpMechanicPoint::linesearch)},
      counted(ac[0] && ac[1] && ac[2])
{
    if (counted) {
        iterations = ac[0]->scalarValueAt(e, ip, coords);
        substeps = ac[1]->scalarValueAt(e, ip, coords);
        searches = ac[2]->scalarValueAt(e, ip, coords);
    }
}

void OvpMaterialElastoplastic::ReturnCounters::write(const OvElement* e, int ip) const
{
    if (!counted)
        return;
    // The totals are whole numbers held as doubles, and rounding removes any fraction picked up in
    // storage.
    ac[0]->setScalarValue(e, ip, std::round(iterations));
    ac[1]->setScalarValue(e, ip, std::round(substeps));
    ac[2]->setScalarValue(e, ip, std::round(searches));
}

// Tests every listed property that is present: finite in all cases, above 0 if it is also in
// positive, and within [-1, 1] if in unit. The latter two lists only have effect for ids that are
// in ids as well. A unit value of -1 passes and 1.01 is refused.
bool OvpMaterialElastoplastic::checkProperties(const OvElement* e, std::initializer_list<int> ids,
                                               std::initializer_list<int> positive,
                                               std::initializer_list<int> unit) const
{
    auto among = [](std::initializer_list<int> list, int p) {
        return std::find(list.begin(), list.end(), p) != list.end();
    };
    for (int p : ids) {
        const OvCellAccessor* ac = propertyAc(p);
        if (!ac)
            continue;
        const double v = ac->scalarValueAt(e, nullptr, 0);
        if (!std::isfinite(v) || (among(positive, p) && !(v > 0.0)) || (among(unit, p) && std::abs(v) > 1.0))
            return invalidProperty(p, v);
    }
    return true;
}

QMap<QString, QVariant> OvpMaterialElastoplastic::frictionalDescription() const
{
    // The qualified call reads this class's own map. Derived materials call this function from
    // their materialMetaDataMap, so a virtual call here would recurse.
    QMap<QString, QVariant> d = *OvpMaterialElastoplastic::materialMetaDataMap();
    // 10 is the first id after the yield, stress and hardening tolerances, 7 to 9.
    appendFrictionalProperties(d, 10);
    return d;
}

// Takes three consecutive ids from first on, in the order cohesion, friction angle, dilation
// angle; first = 10 uses 10, 11 and 12. The caller must keep them free and its enum in the same
// order.
void OvpMaterialElastoplastic::appendFrictionalProperties(QMap<QString, QVariant>& d, int first)
{
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(first, "Coh", "Cohesion", "kPa", {shape(0)}, always())
               << value(first + 1, "Phi", "Angle of internal friction", "rad", {shape(0)}, always())
               << value(first + 2, "Psi", "Angle of dilation", "rad", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
}

// Unlike checkProperties this reads the accessors without testing them, so each id must belong to
// a property that is present. Cohesion and angles may be 0.
bool OvpMaterialElastoplastic::checkFrictionalStrength(const OvElement* e, int cohesion,
                                                       std::initializer_list<int> angles) const
{
    const double c = propertyAc(cohesion)->scalarValueAt(e, nullptr, 0);
    if (!(std::isfinite(c) && c >= 0.0))
        return invalidProperty(cohesion, c);
    for (int p : angles) {
        const double a = propertyAc(p)->scalarValueAt(e, nullptr, 0);
        // tan and 1 / cos of the angle must stay finite.
        if (!(std::isfinite(a) && a >= 0.0 && a < 0.5 * M_PI))
            return invalidProperty(p, a);
    }
    return true;
}

bool OvpMaterialElastoplastic::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                           const OvpMechanicPoint* mp, const arma::vec* coords,
                                                           const arma::vec&, unsigned int mask, bool ps) const
{
    // Stresses that the compressibility test rejects are not integrated by any of the algorithms,
    // so it comes before the choice.
    if (!compressible(e, coords, mp->ip, mask, ps))
        return false;
    // The code is compared exactly, as checkLoadedData lets only whole numbers through. The
    // implicit return is tested first; a code that matches none of the six ends in false.
    const double code = returnAlgorithm(e, coords, mp->ip);
    if (code == 2.0)
        return implicitReturnAlgorithm(e, D, mp, coords, mask, ps);
    if (code == 0.0)
        return explicitReturnAlgorithm(e, D, mp, coords, mask, ps);
    if (code == 1.0)
        return semiImplicitReturnAlgorithm(e, D, mp, coords, mask, ps);
    if (code == 3.0)
        return newtonKrylovReturnAlgorithm(e, D, mp, coords, mask, ps);
    if (code == 4.0)
        return cFunctionsReturnAlgorithm(e, D, mp, coords, mask, ps);
    if (code == 5.0)
        return alternativeReturnAlgorithm(e, D, mp, coords, mask, ps);
    return false;
}

bool OvpMaterialElastoplastic::returnNotAvailable(int code) const
{
    // Success here would leave the stress stale and D another point's tangent.
    logger().log(ErrorLevel,
                 QStringLiteral("%1: Return algorithm %2 is not available for this material.").arg(typeName()).arg(code));
    return false;
}

// This and the three other stubs below refuse the codes 0, 3, 4 and 5. A material that has such a
// return overrides the stub, and the dispatch above reaches it without change.
bool OvpMaterialElastoplastic::explicitReturnAlgorithm(const OvElement*, arma::Mat<double>&, const OvpMechanicPoint*,
                                                       const arma::vec*, unsigned int, bool) const
{
    return returnNotAvailable(0);
}

bool OvpMaterialElastoplastic::newtonKrylovReturnAlgorithm(const OvElement*, arma::Mat<double>&,
                                                           const OvpMechanicPoint*, const arma::vec*, unsigned int,
                                                           bool) const
{
    return returnNotAvailable(3);
}

bool OvpMaterialElastoplastic::cFunctionsReturnAlgorithm(const OvElement*, arma::Mat<double>&,
                                                         const OvpMechanicPoint*, const arma::vec*, unsigned int,
                                                         bool) const
{
    return returnNotAvailable(4);
}

bool OvpMaterialElastoplastic::alternativeReturnAlgorithm(const OvElement*, arma::Mat<double>&,
                                                          const OvpMechanicPoint*, const arma::vec*, unsigned int,
                                                          bool) const
{
    return returnNotAvailable(5);
}

// The three hardening functions default to 0, which stands for perfect plasticity. The implicit
// and semi-implicit returns here do not call them.
double OvpMaterialElastoplastic::hardeningLaw(const OvElement*, const OvpMechanicPoint*, const arma::vec*, int,
                                              unsigned int) const
{
    return 0.0;
}

double OvpMaterialElastoplastic::hardeningStressGradient(const OvElement*, const OvpMechanicPoint*,
                                                         const arma::vec*, int, unsigned int) const
{
    return 0.0;
}

double OvpMaterialElastoplastic::hardeningHessian(const OvElement*, const OvpMechanicPoint*, const arma::vec*, int,
                                                  unsigned int) const
{
    return 0.0;
}

// Chooses the next fraction of the strain increment: a positive size to try, 0 when the increment
// is complete, -1 to give up. W is the size just tried, Z the fraction covered so far and k the
// Newton passes used.
double OvpMaterialElastoplastic::nextSubstepSize(double W, double Z, int k, SubstepOutcome outcome)
{
    // A failed step is retried at half size, and Z plays no part because nothing was covered.
    if (outcome == SubstepOutcome::Failed) {
        const double halved = 0.5 * W;
        return halved < kMinSubstep ? -1.0 : halved;
    }
    const double remainder = 1.0 - Z;
    if (remainder <= kCompleteRemainder)
        return 0.0;
    // Easy steps grow and hard ones shrink. An elastic step grows by about 2.83; a plastic one by
    // 2 after 2 passes, stays equal after 8, and shrinks by no more than one half from 32 passes
    // on. With W = 0.25, Z = 0.5 and k = 8 the next step is 0.25; with k = 2 it is 0.5, the whole
    // remainder.
    const double f =
        outcome == SubstepOutcome::Elastic ? std::sqrt(8.0) : std::max(0.5, std::sqrt(8.0 / std::max(k, 1)));
    const double next = f * W;
    // Cut to the remainder the step is not small by choice: no minimum.
    if (next >= remainder)
        return remainder;
    // The minimum applies only to a step that has just been shrunk; a small step that is growing
    // or staying equal may continue.
    return f < 1.0 && next < kMinSubstep ? -1.0 : next;
}

// ---- implicit closest-point return ----

bool OvpMaterialElastoplastic::plasticSubstep(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                              const arma::vec* coords, unsigned int mask, bool ps,
                                              const arma::Mat<double>& Ce, const arma::vec& trial,
                                              const arma::vec& epStart, double W, double FTol, double STol,
                                              arma::vec& sigma, arma::vec& ep, double& dlam, int& passes,
                                              double& iterations, double& searches) const
{
    // Solves for the stress and multiplier that satisfy F = 0 and Ce (sigma - trial) + dlam b = 0
    // together, where b is the flow vector at the final stress. D comes in as the tangent of the
    // substeps before this one and goes out including it; it is written on convergence only.
    const int ip = mp->ip;
    const arma::uword n = trial.n_elem;
    SmallMatrix compliance(n), H(n), Xi(n), A(n);
    // lineSearch takes its matrix by non-const reference, so it gets a copy while Ce stays const.
    compliance.m = Ce;
    arma::vec a(n, arma::fill::zeros), b(n, arma::fill::zeros), r(n, arma::fill::zeros), step(n);
    // Xi r, Xi b and the stress change, then its strain.
    arma::vec Xir(n), Xib(n), change(n), strain(n);
    // Refreshes a, b and H at the current sigma and returns F. It must run after every change of
    // sigma, because xi, the residual and the tangent all read these shared arrays.
    auto evaluate = [&]() {
        a.zeros();
        b.zeros();
        H.m.zeros();
        yieldStressGradient(e, a, sigma, coords, ip, mask, ps);
        flowVector(e, b, sigma, coords, ip, mask, ps);
        flowVectorStressGradient(e, H.m, sigma, coords, ip, mask, ps);
        return yieldCriterion(e, sigma, coords, ip, mask);
    };
    // Xi = (Ce + dlam H)^-1; false for a flow gradient that is not finite.
    auto xi = [&]() {
        if (!H.m.is_finite())
            return false;
        A.m = Ce + dlam * H.m;
        return invert(A.m, Xi.m);
    };
    // The iteration starts at the trial with r = 0 and dlam = 0, so the first Xi is the inverse of
    // Ce and the first multiplier step is F / (a^T Xi b): F = 4 over 2 gives 2.
    sigma = trial;
    ep = epStart;
    dlam = 0.0;
    double F = evaluate();
    for (int pass = 1; pass <= kNewtonPasses; ++pass) {
        iterations += 1.0;
        if (!xi())
            return false;
        squareProduct(Xi.m, r.memptr(), Xir.memptr());
        squareProduct(Xi.m, b.memptr(), Xib.memptr());
        // Comes from putting the linearised flow equation, stress step = -Xi (r + ddlam b), into F
        // + a^T step = 0. The two unknowns are thus solved without a larger system.
        const double ddlam = (F - arma::dot(a, Xir)) / arma::dot(a, Xib);
        for (arma::uword i = 0; i < n; ++i)
            step[i] = -(Xir[i] + ddlam * Xib[i]);
        // The search scales the stress and the multiplier step by the same alpha, which is why
        // both updates below use it.
        const double alpha =
            lineSearch(e, compliance.m, sigma, step, trial, mp, coords, dlam, ddlam, mask, ps);
        if (alpha != 1.0)
            searches += 1.0;
        for (arma::uword i = 0; i < n; ++i) {
            change[i] = alpha * step[i];
            sigma[i] += change[i];
        }
        // Removing the elastic strain of the actual stress change keeps ep = epStart - Ce (sigma -
        // trial) after every pass, for shortened steps as well.
        squareProduct(Ce, change.memptr(), strain.memptr());
        ep -= strain;
        dlam += alpha * ddlam;
        F = evaluate();
        // The residual compares the plastic strain demanded by the flow rule with the one that
        // follows from the stress; evaluate has already renewed b for the new sigma.
        for (arma::uword i = 0; i < n; ++i)
            r[i] = epStart[i] + dlam * b[i] - ep[i];
        // Both conditions are needed: a stress can lie on the yield surface and still not be the
        // one the flow direction leads to. Xi is then rebuilt, since dlam and H have changed since
        // the last inversion.
        if (std::abs(F) < FTol && arma::norm(r) < STol) {
            if (!xi())
                return false;
            // Chained: the tangent of this substep times d(trial)/d(strain).
            SmallMatrix T(n);
            // The trial depends on the strain through earlier substeps (D) and through this one (W
            // De). Ce times that sum is Ce D + W I; for a single full step, D = 0 and W = 1, it is
            // the identity and the plain consistent tangent remains.
            multiply(Ce, D, T.m);
            T.m.diag() += W;
            consistentTangent(Xi.m, a, b, A.m);
            multiply(A.m, T.m, D);
            if (ps)
                D(2, 2) = 1.0;
            passes = pass;
            return true;
        }
    }
    return false;
}

bool OvpMaterialElastoplastic::implicitReturnAlgorithm(const OvElement* e, arma::Mat<double>& D,
                                                       const OvpMechanicPoint* mp, const arma::vec* coords,
                                                       unsigned int mask, bool ps) const
{
    using P = OvpMechanicPoint;
    // Covers the strain increment in one or more substeps, each starting from the stress and
    // plastic strain of the one before. Stress, plastic strain and multiplier reach the accessors
    // only after the whole increment is covered.
    const int ip = mp->ip;
    const int n = OvpMechanicalUtils::componentCount(mask);
    const double oldState = mp->savedAc(P::oldState)->scalarValueAt(e, ip, coords);
    const arma::vec eps0 = readVector(mp->savedAc(P::oldStrain), e, ip, coords, n);
    const arma::vec eps = readVector(mp->savedAc(P::newStrain), e, ip, coords, n);
    const arma::vec sig0 = readVector(mp->savedAc(P::oldStress), e, ip, coords, n);
    const arma::vec sigR = readVector(mp->savedAc(P::residualStress), e, ip, coords, n);
    ReturnCounters counters(mp, e, ip, coords);
    double &iterations = counters.iterations, &substeps = counters.substeps, &searches = counters.searches;
    const arma::vec epPrev = readVector(gaussAttrAc(OldPlasticStrain), e, ip, coords, n);
    const double hPrev = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
    OvGaussAccessor* newState = mp->savedAc(P::newState);

    // State 3 is final: stress and stiffness are zero, and the old plastic strain and hardening
    // are handed on.
    if (oldState == 3.0) {
        D.zeros();
        writeVector(mp->savedAc(P::newStress), e, ip, arma::vec(n, arma::fill::zeros));
        writeVector(gaussAttrAc(PlasticStrain), e, ip, epPrev);
        gaussAttrAc(Hardening)->setScalarValue(e, ip, hPrev);
        newState->setScalarValue(e, ip, 3.0);
        if (OvGaussAccessor* ysr = mp->savedAc(P::newYSR))
            ysr->setScalarValue(e, ip, 1.0);
        return true;
    }

    SmallMatrix elastic(n), compliance(n);
    arma::mat& De = elastic.m;
    arma::mat& Ce = compliance.m;
    stiffness(e, mask, De, coords, ps, ip);
    flexibility(e, mask, Ce, coords, ps, ip);
    // The tangent is built up over the substeps, so it has to start from zero with the right size.
    D.zeros(n, n);
    const double FTol = yieldTolerance(e, coords, ip);
    const double STol = stressTolerance(e, coords, ip);
    const bool sub = substepping(e, coords, ip);

    const arma::vec dEps = eps - eps0;
    // The residual stress enters once, at the start of the first substep.
    arma::vec sigStart = sig0 + sigR, epStart = epPrev, sigma, trial, ep;
    // W is the size of the current substep and X the fraction already covered, both in parts of
    // the increment, so W starts at 1 for an attempt in a single step. V sums the multipliers of
    // the plastic substeps.
    double W = 1.0, X = 0.0, V = 0.0;
    bool failed = false;
    while (true) {
        // Only the share W of the increment is applied. After a failure sigStart has not moved, so
        // the shorter trial starts again from the last accepted stress.
        trial = sigStart + De * (W * dEps);
        const double Z = X + W;
        const double F = yieldCriterion(e, trial, coords, ip, mask);
        double next = 0.0;
        if (F < FTol) {
            // An elastic substep adds its share of the elastic stiffness: two elastic halves add
            // up to De.
            D += W * De;
            sigStart = trial;
            newState->setScalarValue(e, ip, oldState != 0.0 ? 2.0 : 0.0);
            next = nextSubstepSize(W, Z, 0, SubstepOutcome::Elastic);
            X = Z;
        } else {
            newState->setScalarValue(e, ip, 1.0);
            double dlam = 0.0;
            int passes = 0;
            // plasticSubstep works on a copy of the tangent, so that a failed attempt cannot spoil
            // what the accepted substeps have built.
            SmallMatrix chained(n);
            chained.m = D;
            const bool ok = plasticSubstep(e, chained.m, mp, coords, mask, ps, Ce, trial, epStart, W, FTol, STol,
                                           sigma, ep, dlam, passes, iterations, searches);
            if (!ok) {
                if (!sub)
                    return false;
                // This flag is not reset: the substep counter runs from the first failure on. A
                // failure at size 1 followed by two plastic halves adds 3, while a return that
                // succeeds at once adds nothing.
                failed = true;
            }
            if (failed)
                substeps += 1.0;
            if (ok) {
                D = chained.m;
                sigStart = sigma;
                epStart = ep;
                V += dlam;
                next = nextSubstepSize(W, Z, passes, SubstepOutcome::Plastic);
                X = Z;
            } else {
                next = nextSubstepSize(W, X, 0, SubstepOutcome::Failed);
            }
        }
        // The increment cannot be completed with an allowed step size. Leaving here skips the
        // writes of stress and plastic strain below.
        if (next < 0.0)
            return false;
        if (next == 0.0)
            break;
        W = next;
    }

    // The strength ratio is optional and is taken at the final stress, with all substeps included.
    if (OvGaussAccessor* ysr = mp->savedAc(P::newYSR))
        ysr->setScalarValue(e, ip, yieldStrengthRatio(e, sigStart, coords, ip, mask));
    writeVector(mp->savedAc(P::newStress), e, ip, sigStart);
    // Copied even though it does not change, so that the new value is defined for this step.
    gaussAttrAc(Hardening)->setScalarValue(e, ip, hPrev);
    gaussAttrAc(Multiplier)->setScalarValue(e, ip, V);
    writeVector(gaussAttrAc(PlasticStrain), e, ip, epStart);
    counters.write(e, ip);
    return true;
}

// ---- semi-implicit cutting-plane return ----

bool OvpMaterialElastoplastic::semiImplicitReturnAlgorithm(const OvElement* e, arma::Mat<double>& D,
                                                           const OvpMechanicPoint* mp, const arma::vec* coords,
                                                           unsigned int mask, bool ps) const
{
    using P = OvpMechanicPoint;
    // Brings the stress back by explicit corrections along De b, each with the gradients at the
    // latest stress, so no matrix has to be inverted. There are no substeps and no line search,
    // and the pass counters are not touched.
    const int ip = mp->ip;
    const int n = OvpMechanicalUtils::componentCount(mask);
    const double FTol = yieldTolerance(e, coords, ip);
    const arma::vec sigR = readVector(mp->savedAc(P::residualStress), e, ip, coords, n);
    const double hPrev = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
    arma::vec ep = readVector(gaussAttrAc(OldPlasticStrain), e, ip, coords, n);
    const arma::vec sig0 = readVector(mp->savedAc(P::oldStress), e, ip, coords, n);
    const arma::vec eps0 = readVector(mp->savedAc(P::oldStrain), e, ip, coords, n);
    const double oldState = mp->savedAc(P::oldState)->scalarValueAt(e, ip, coords);
    const arma::vec eps = readVector(mp->savedAc(P::newStrain), e, ip, coords, n);
    const double m0 = gaussAttrAc(Multiplier)->scalarValueAt(e, ip, coords);

    SmallMatrix elastic(n);
    arma::mat& De = elastic.m;
    stiffness(e, mask, De, coords, ps, ip);
    arma::vec sigma = sig0 + De * (eps - eps0) + sigR;
    // Publishes the current iterate. It is called for the trial and after each correction, so
    // after a failed return the accessors hold the last iterate, not the old values.
    auto write = [&](double multiplier) {
        writeVector(mp->savedAc(P::newStress), e, ip, sigma);
        gaussAttrAc(Hardening)->setScalarValue(e, ip, hPrev);
        gaussAttrAc(Multiplier)->setScalarValue(e, ip, multiplier);
        writeVector(gaussAttrAc(PlasticStrain), e, ip, ep);
    };
    write(m0);
    OvGaussAccessor* newState = mp->savedAc(P::newState);
    // The elastic test is against 0, not against FTol. A trial with F between the two gets state 1
    // and leaves the loop in its first pass, with its stress unchanged but with the plastic
    // tangent.
    if (yieldCriterion(e, sigma, coords, ip, mask) < 0.0) {
        newState->setScalarValue(e, ip, oldState != 0.0 ? 2.0 : 0.0);
        D = De;
        return true;
    }
    newState->setScalarValue(e, ip, 1.0);
    arma::vec a(n), b(n);
    double s = 0.0;
    // Convergence is tested before the correction, so the result of the last one is not looked at:
    // a return that succeeds has used at most 19 corrections.
    for (int pass = 0; pass < kCuttingPlanePasses; ++pass) {
        const double F = yieldCriterion(e, sigma, coords, ip, mask);
        a.zeros(n);
        b.zeros(n);
        yieldStressGradient(e, a, sigma, coords, ip, mask, ps);
        flowVector(e, b, sigma, coords, ip, mask, ps);
        const arma::vec Deb = De * b;
        const double aDeb = arma::dot(a, Deb);
        if (F < FTol) {
            D.set_size(n, n);
            // Uses De itself, without the curvature term of the implicit return, as the flow
            // direction is held fixed within a correction.
            consistentTangent(De, a, b, D);
            if (ps)
                D(2, 2) = 1.0;
            return true;
        }
        // The cutting plane moves the stress along De b, so that it stays
        // De (eps - ep) and the multiplier is a strain measure.
        const double dl = F / aDeb;
        // Moves to the zero of the linearised yield function; if f is linear in the stress and b
        // constant, one correction is exact.
        sigma -= dl * Deb;
        ep += dl * b;
        // The sum of the corrections replaces the earlier multiplier that was written with the
        // trial.
        s += dl;
        write(s);
    }
    return false;
}

// ---- line searches ----

double OvpMaterialElastoplastic::residualFunction(const OvElement* e, arma::Mat<double>& compliance,
                                                  arma::vec& stress, const arma::vec& trial,
                                                  const OvpMechanicPoint* mp, const arma::vec* coords,
                                                  double multiplier, unsigned int mask, bool ps) const
{
    // Measures how far a stress and multiplier are from solving the return equations: half the
    // squares of the yield value and of the strain residual Ce (stress - trial) + multiplier b.
    // With f = 3 and a residual of length 4 it is 12.5, and it is 0 only at a solution.
    const arma::uword n = stress.n_elem;
    arma::vec b(n, arma::fill::zeros), d(n), r(n);
    flowVector(e, b, stress, coords, mp->ip, mask, ps);
    for (arma::uword i = 0; i < n; ++i)
        d[i] = stress[i] - trial[i];
    squareProduct(compliance, d.memptr(), r.memptr());
    for (arma::uword i = 0; i < n; ++i)
        r[i] += multiplier * b[i];
    const double f = yieldCriterion(e, stress, coords, mp->ip, mask);
    return 0.5 * (f * f + arma::dot(r, r));
}

double OvpMaterialElastoplastic::merit(const OvElement* e, arma::Mat<double>& compliance, const arma::vec& stress,
                                       const arma::vec& stressStep, const arma::vec& trial,
                                       const OvpMechanicPoint* mp, const arma::vec* coords, double multiplier,
                                       double multiplierStep, unsigned int mask, bool ps, double t) const
{
    // The point is built in a new vector, so trying a step changes neither the stress nor the
    // multiplier of the Newton iteration. t = 0 is the present point and t = 1 the full step.
    arma::vec point(stress.n_elem);
    for (arma::uword i = 0; i < stress.n_elem; ++i)
        point[i] = stress[i] + t * stressStep[i];
    return residualFunction(e, compliance, point, trial, mp, coords, multiplier + t * multiplierStep, mask, ps);
}

double OvpMaterialElastoplastic::lineSearch(const OvElement* e, arma::Mat<double>& compliance, arma::vec& stress,
                                            arma::vec& stressStep, const arma::vec& trial,
                                            const OvpMechanicPoint* mp, const arma::vec* coords, double multiplier,
                                            double multiplierStep, unsigned int mask, bool ps) const
{
    // Returns the fraction of the Newton step to take. All three searches try the full step first
    // and return 1 if it lowers the merit enough; a code other than 1, 2 or 3 takes it untested.
    const double code = lineSearchStrategy(e, coords, mp->ip);
    if (code == 1.0)
        return goldenSectionMethod(e, compliance, stress, stressStep, trial, mp, coords, multiplier, multiplierStep,
                                   mask, ps);
    if (code == 2.0)
        return quadraticInterpolation(e, compliance, stress, stressStep, trial, mp, coords, multiplier,
                                      multiplierStep, mask, ps);
    if (code == 3.0)
        return cubicInterpolation(e, compliance, stress, stressStep, trial, mp, coords, multiplier, multiplierStep,
                                  mask, ps);
    return 1.0;
}

double OvpMaterialElastoplastic::goldenSectionMethod(const OvElement* e, arma::Mat<double>& compliance,
                                                     arma::vec& stress, arma::vec& stressStep,
                                                     const arma::vec& trial, const OvpMechanicPoint* mp,
                                                     const arma::vec* coords, double multiplier,
                                                     double multiplierStep, unsigned int mask, bool ps) const
{
    auto psi = [&](double t) {
        return merit(e, compliance, stress, stressStep, trial, mp, coords, multiplier, multiplierStep, mask, ps, t);
    };
    const double psi0 = psi(0.0);
    // The full step is accepted when it brings the merit to 0.9998 of its starting value or less.
    if (psi(1.0) <= psi0 * (1.0 - 2.0 * kSufficientDecrease))
        return 1.0;
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double lower = 0.0, upper = 1.0;
    // The inner points lie at about 0.382 and 0.618. As ratio squared equals 1 - ratio, the point
    // that survives a cut falls exactly on one of the inner places of the smaller interval, so
    // each pass needs one new evaluation.
    double x1 = 1.0 - ratio, x2 = ratio;
    double f1 = psi(x1), f2 = psi(x2);
    while (upper - lower > kGoldenInterval) {
        // The part beyond the worse inner point is dropped. Values move before positions are
        // refilled: f2 must take f1 before f1 is computed anew. With several minima on [0, 1] this
        // finds one of them, not necessarily the lowest.
        if (f2 > f1) {
            upper = x2;
            x2 = x1;
            f2 = f1;
            x1 = lower + (1.0 - ratio) * (upper - lower);
            f1 = psi(x1);
        } else {
            lower = x1;
            x1 = x2;
            f1 = f2;
            x2 = lower + ratio * (upper - lower);
            f2 = psi(x2);
        }
    }
    return 0.5 * (lower + upper);
}

double OvpMaterialElastoplastic::quadraticInterpolation(const OvElement* e, arma::Mat<double>& compliance,
                                                        arma::vec& stress, arma::vec& stressStep,
                                                        const arma::vec& trial, const OvpMechanicPoint* mp,
                                                        const arma::vec* coords, double multiplier,
                                                        double multiplierStep, unsigned int mask, bool ps) const
{
    auto psi = [&](double t) {
        return merit(e, compliance, stress, stressStep, trial, mp, coords, multiplier, multiplierStep, mask, ps, t);
    };
    const double psi0 = psi(0.0);
    // Slope of the merit at t = 0: along a Newton step the residuals fall linearly to zero, so
    // half their squared sum starts with minus twice its own value. This saves differentiating the
    // merit.
    const double g = -2.0 * psi0;
    auto passes = [&](double t, double psit) { return psit <= psi0 + kSufficientDecrease * t * g; };
    const double psi1 = psi(1.0);
    if (passes(1.0, psi1))
        return 1.0;
    // Minimum of the parabola through psi0 with slope g and through psi1. For psi0 = 1 and psi1 =
    // 4, g = -2 and t = -2 / (2 (-2 + 1 - 4)) = 0.2; for psi1 = 11 the fit of 0.083 is raised to
    // 0.1.
    double t = clampStep(g / (2.0 * (g + psi0 - psi1)), 0.1);
    double psit = psi(t);
    for (int i = 0; i < kInterpolationSteps && !passes(t, psit); ++i) {
        // The parabola is fitted again through the last point tried. With psi0 = 1, t = 0.2 and
        // psit = 1.2 it gives -0.08 / -1.2 = 0.067. A refit cannot fall below a tenth of the last
        // step, and the last one is returned even if it fails the test.
        t = clampStep(t * t * g / (2.0 * (t * g + psi0 - psit)), 0.1 * t);
        psit = psi(t);
    }
    return t;
}

double OvpMaterialElastoplastic::cubicInterpolation(const OvElement* e, arma::Mat<double>& compliance,
                                                    arma::vec& stress, arma::vec& stressStep, const arma::vec& trial,
                                                    const OvpMechanicPoint* mp, const arma::vec* coords,
                                                    double multiplier, double multiplierStep, unsigned int mask,
                                                    bool ps) const
{
    auto psi = [&](double t) {
        return merit(e, compliance, stress, stressStep, trial, mp, coords, multiplier, multiplierStep, mask, ps, t);
    };
    const double psi0 = psi(0.0);
    const double g = -2.0 * psi0;
    auto passes = [&](double t, double psit) { return psit <= psi0 + kSufficientDecrease * t * g; };
    const double psi1 = psi(1.0);
    if (passes(1.0, psi1))
        return 1.0;
    // Two points and a slope fix only a parabola, so the first guess is quadratic; the cubic needs
    // the values at two steps.
    double t = clampStep(g / (2.0 * (g + psi0 - psi1)), 0.1);
    double psit = psi(t);
    double tp = 1.0, psip = psi1;
    for (int i = 0; i < kInterpolationSteps && !passes(t, psit); ++i) {
        // What is left of the merit after its constant and linear parts, at the last two steps;
        // dividing by the step squared leaves A t + B, from which A and B follow. With psi0 = 1,
        // psi = 4 at 1 and 1.2 at 0.2, the quotients are 5 and 15, so A = -12.5 and B = 17.5.
        const double rhs1 = psit - psi0 - t * g;
        const double rhs2 = psip - psi0 - tp * g;
        const double A = (rhs1 / (t * t) - rhs2 / (tp * tp)) / (t - tp);
        const double B = (-tp * rhs1 / (t * t) + t * rhs2 / (tp * tp)) / (t - tp);
        // The cubic then has no stationary point, so the last step is kept although it did not
        // pass the decrease test.
        if (3.0 * A * g > B * B)
            return t;
        // (-B + sqrt(B^2 - 3 A g)) / (3 A) without the cancellation at small
        // A; at A = 0 the minimum -g / (2 B) of the parabola, or a halving
        // when it opens downwards.
        const double denominator = B + std::sqrt(B * B - 3.0 * A * g);
        // Continuing those numbers, the denominator is 17.5 + 15.2 = 32.7 and the next step 2 /
        // 32.7 = 0.061, above the lower limit of 0.02.
        const double next = clampStep(denominator == 0.0 ? 0.5 * t : -g / denominator, 0.1 * t);
        const double psiNext = psi(next);
        // The older point is dropped and the pair moves on; tp and psip must be saved before t and
        // psit are overwritten.
        tp = t;
        psip = psit;
        t = next;
        psit = psiNext;
    }
    return t;
}
