/*
 * Integrates a perfectly plastic cone f = q + tan(phi) I1 / 3 - c, where q = sqrt(3 J2), and
 * supplies the gradients the inherited returns need. Yield surface and flow potential share one
 * gradient routine and differ only in the angle passed to it. The closed-form return forms an
 * elastic trial stress, accepts it inside the cone, and otherwise maps it to the cone or to the
 * apex by coneReturn. It then writes stress, state, multiplier and plastic strain to the accessors
 * and the tangent to D.
 */
#include "OvpMaterialDruckerPrager.h"

#include "OvpConeSurface.h"
#include "OvpGaussVector.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <cmath>

namespace {

using OvpGaussVector::readVector;
using OvpGaussVector::writeVector;
namespace U = OvpMechanicalUtils;

}  // namespace

OvpMaterialDruckerPrager::OvpMaterialDruckerPrager(int typeIndex, const QString& typeName,
                                                   const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialDruckerPrager::instance(OvSimulationData*, int typeIndex,
                                                                const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialDruckerPrager(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialDruckerPrager::materialMetaDataMap() const
{
    // One description shared by all objects of the class, built on first use;
    // frictionalDescription adds cohesion and the two angles under ids 10 to 12, which the
    // Property enum repeats.
    static const QMap<QString, QVariant> description =
        frictionalDescription();
    return &description;
}

bool OvpMaterialDruckerPrager::checkLoadedData(const OvElement* e) const
{
    // The base check runs first. The angles must lie in [0, pi/2), which keeps the tangents used
    // below finite and not negative.
    return OvpMaterialElastoplastic::checkLoadedData(e) &&
           checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle});
}

double OvpMaterialDruckerPrager::cohesion(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialDruckerPrager::frictionAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialDruckerPrager::dilationAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, gauss);
}

// Tension counts as positive: mean tension raises f and mean compression lowers it. With tan(phi)
// = 0.5, c = 3, q = 6 and I1 / 3 = 2 the value is 6 + 1 - 3 = 4, outside the cone.
double OvpMaterialDruckerPrager::yieldCriterion(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                                int gauss, unsigned int mask) const
{
    return std::sqrt(3.0 * OvpConeSurface::floorJ2(stress, mask)) +
           std::tan(frictionAngle(e, coords, gauss)) * U::firstInvariant(stress, mask) / 3.0 -
           cohesion(e, coords, gauss);
}

// The potential has no cohesion term, as a constant would not alter its gradient.
double OvpMaterialDruckerPrager::plasticFPotential(const OvElement* e, const arma::vec& stress,
                                                   const arma::vec* coords, int gauss, unsigned int mask) const
{
    return std::sqrt(3.0 * OvpConeSurface::floorJ2(stress, mask)) +
           std::tan(dilationAngle(e, coords, gauss)) * U::firstInvariant(stress, mask) / 3.0;
}

bool OvpMaterialDruckerPrager::yieldStressGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                   const arma::vec* coords, int gauss, unsigned int mask,
                                                   bool ps) const
{
    // Same routine as in flowVector, with phi in place of psi. With equal angles the two vectors
    // coincide and the plastic flow is associated.
    OvpConeSurface::gradient(stress, mask, ps, std::tan(frictionAngle(e, coords, gauss)), out);
    return true;
}

bool OvpMaterialDruckerPrager::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                          const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    OvpConeSurface::gradient(stress, mask, ps, std::tan(dilationAngle(e, coords, gauss)), out);
    return true;
}

bool OvpMaterialDruckerPrager::flowVectorStressGradient(const OvElement*, arma::mat& out, const arma::vec& stress,
                                                        const arma::vec*, int, unsigned int mask, bool ps) const
{
    // No angle is needed: the I1 term is linear in the stress, so its second derivative vanishes
    // and only q contributes.
    OvpConeSurface::hessian(stress, mask, ps, out);
    return true;
}

double OvpMaterialDruckerPrager::yieldStrengthRatio(const OvElement* e, const arma::vec& stress,
                                                    const arma::vec* coords, int gauss, unsigned int mask) const
{
    return OvpConeSurface::strengthRatio(stress, mask, std::tan(frictionAngle(e, coords, gauss)),
                                         cohesion(e, coords, gauss));
}

// Splits the trial into a mean part p and a deviator, which the return scales by a, and solves f =
// 0 for dl directly. Take K = 4, G = 1, both tangents 0.5, c = 3, p = 2 and q = 6: dl = 4 / (1 +
// 3) = 1 and a = 1 - 3 / 6 = 0.5, so q becomes 3, p becomes 0 and f = 3 + 0 - 3 = 0.
bool OvpMaterialDruckerPrager::coneReturn(const arma::vec& trial, unsigned int mask, double K, double G, double tanPhi,
                                          double tanPsi, double c, arma::vec& sigma, double& dl)
{
    arma::vec u(trial.n_elem, arma::fill::zeros);
    // The gradient of I1 serves as the unit mean stress: p * u is the mean part of the trial in
    // vector form.
    U::firstInvariantGradient(trial, mask, u);
    const double p = U::firstInvariant(trial, mask) / 3.0;
    const double qTrial = std::sqrt(3.0 * U::secondDeviatoricInvariant(trial, mask));
    dl = (p * tanPhi + qTrial - c) / (K * tanPhi * tanPsi + 3.0 * G);
    // A zero trial deviator gives -infinity: the apex.
    const double a = 1.0 - 3.0 * G * dl / qTrial;
    // A negative a would turn the deviator round, which means the cone has ended before the stress
    // reached it.
    if (a >= 0.0) {
        sigma = a * (trial - p * u) + (p - K * dl * tanPsi) * u;
        return true;
    }
    // With tanPhi = 0, c >= 0 and a positive q, a equals c / q and is not negative, so this
    // division is not reached for a cylinder.
    sigma = c / tanPhi * u;
    return false;
}

bool OvpMaterialDruckerPrager::alternativeReturnAlgorithm(const OvElement* e, arma::Mat<double>& D,
                                                          const OvpMechanicPoint* mp, const arma::vec* coords,
                                                          unsigned int mask, bool ps) const
{
    // The radial return holds for the full stress only: plane stress needs
    // the zz stress kept at 0, which the implicit return does.
    if (ps)
        return implicitReturnAlgorithm(e, D, mp, coords, mask, ps);
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    const int n = U::componentCount(mask);
    const arma::vec sigR = readVector(mp->savedAc(P::residualStress), e, ip, coords, n);
    const double h0 = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
    const arma::vec ep0 = readVector(gaussAttrAc(OldPlasticStrain), e, ip, coords, n);
    // The state code is stored as a double; truncation makes the comparisons with whole codes
    // exact.
    const double oldState = std::trunc(mp->savedAc(P::oldState)->scalarValueAt(e, ip, coords));
    OvGaussAccessor* newState = mp->savedAc(P::newState);
    OvGaussAccessor* ysr = mp->savedAc(P::newYSR);
    // A point in state 3 carries no stress and no stiffness and stays so: the old plastic strain
    // and hardening are copied forward and the strain increment is ignored.
    if (oldState == 3.0) {
        D.zeros();
        writeVector(mp->savedAc(P::newStress), e, ip, arma::vec(n, arma::fill::zeros));
        writeVector(gaussAttrAc(PlasticStrain), e, ip, ep0);
        gaussAttrAc(Hardening)->setScalarValue(e, ip, h0);
        newState->setScalarValue(e, ip, 3.0);
        if (ysr)
            ysr->setScalarValue(e, ip, 1.0);
        return true;
    }
    // The matrices on the stack: a return without heap blocks.
    U::SmallMatrix de(n), ce(n), h(n), dm(n), t(n);
    arma::mat &De = de.m, &Ce = ce.m;
    stiffness(e, mask, De, coords, ps, ip);
    flexibility(e, mask, Ce, coords, ps, ip);
    // Elastic predictor: old stress plus the elastic answer to the whole strain increment, plus
    // the residual stress.
    const arma::vec trial = readVector(mp->savedAc(P::oldStress), e, ip, coords, n) +
                            De * (readVector(mp->savedAc(P::newStrain), e, ip, coords, n) -
                                  readVector(mp->savedAc(P::oldStrain), e, ip, coords, n)) +
                            sigR;
    gaussAttrAc(Hardening)->setScalarValue(e, ip, h0);
    if (yieldCriterion(e, trial, coords, ip, mask) < yieldTolerance(e, coords, ip)) {
        // State 2 marks a point that is elastic now but left state 0 earlier; a point that has
        // stayed in state 0 keeps it.
        newState->setScalarValue(e, ip, oldState != 0.0 ? 2.0 : 0.0);
        D = De;
        writeVector(mp->savedAc(P::newStress), e, ip, trial);
        writeVector(gaussAttrAc(PlasticStrain), e, ip, ep0);
        gaussAttrAc(Multiplier)->setScalarValue(e, ip, 0.0);
        if (ysr)
            ysr->setScalarValue(e, ip, yieldStrengthRatio(e, trial, coords, ip, mask));
        return true;
    }
    newState->setScalarValue(e, ip, 1.0);
    const double tanPhi = std::tan(frictionAngle(e, coords, ip));
    const double tanPsi = std::tan(dilationAngle(e, coords, ip));
    const double c = cohesion(e, coords, ip);
    const double K = bulkModulus(e, coords, ip), G = shearModulus(e, coords, ip);
    arma::vec s;
    double dl = 0.0;
    // From here on everything is evaluated at the returned stress s, not at the trial, since the
    // tangent has to belong to the stress that is written.
    if (coneReturn(trial, mask, K, G, tanPhi, tanPsi, c, s, dl)) {
        arma::vec nf(n, arma::fill::zeros), m(n, arma::fill::zeros);
        arma::mat &H = h.m, &Dm = dm.m;
        yieldStressGradient(e, nf, s, coords, ip, mask, ps);
        flowVector(e, m, s, coords, ip, mask, ps);
        flowVectorStressGradient(e, H, s, coords, ip, mask, ps);
        // The consistent tangent starts from the inverse of Ce + dl H, where the curvature of the
        // potential softens the elastic stiffness. A matrix that cannot be inverted goes to the
        // pseudo-inverse, so the point still gets a tangent.
        t.m = Ce + dl * H;
        if (!U::invert(t.m, Dm))
            Dm = U::pseudoInverse(t.m);
        const arma::vec Dmm = Dm * m;
        const arma::rowvec nDm = nf.t() * Dm;
        const double d = arma::dot(nf, Dmm);
        // Subtracting this rank-one term makes nf^T D zero, so stress changes predicted by D stay
        // tangent to the cone. The elements are assigned in place: D must arrive with n rows and
        // columns.
        for (arma::uword j = 0; j < arma::uword(n); ++j)
            for (arma::uword i = 0; i < arma::uword(n); ++i)
                D(i, j) = Dm(i, j) - (Dmm(i) * nDm(j)) / d;
    } else {
        // Replaces the state 1 set above. At the apex the stress is c / tan(phi) whatever the
        // small strain change, hence a zero tangent.
        newState->setScalarValue(e, ip, ApexState);
        D.zeros(n, n);
    }
    // The plastic part of this increment only: an initial stress is no
    // plastic strain.
    const arma::vec ep = ep0 - Ce * (s - trial);
    if (ysr)
        ysr->setScalarValue(e, ip, yieldStrengthRatio(e, s, coords, ip, mask));
    writeVector(mp->savedAc(P::newStress), e, ip, s);
    gaussAttrAc(Multiplier)->setScalarValue(e, ip, dl);
    writeVector(gaussAttrAc(PlasticStrain), e, ip, ep);
    return true;
}
