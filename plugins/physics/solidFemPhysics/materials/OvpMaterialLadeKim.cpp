/*
 * Evaluates a linear cone in the stress invariants q and I1 and brings trial stresses back to it.
 * The yield function, its gradient and the strength ratio use the tangent of the friction angle as
 * slope, the flow vector that of the dilation angle, and both surfaces share one Hessian.
 * closestPointReturnAlgorithm combines them: it forms an elastic trial from the saved stress and
 * strains, keeps it when it lies inside the cone, and otherwise corrects it along the flow vector.
 * Results leave through the Gauss accessors, so the old values must be in place before the call.
 */
#include "OvpMaterialLadeKim.h"

#include "OvpConeSurface.h"
#include "OvpGaussVector.h"
#include "OvpMaterialDruckerPrager.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <cmath>

namespace {

namespace U = OvpMechanicalUtils;
using OvpGaussVector::readVector;

// An absolute limit applied to two different quantities: the norm of the strain residual r and the
// yield value f, which is in stress units.
const double kTolerance = 1e-5;
// Counts Newton updates. The loop makes one more convergence test than this, so the result of the
// twentieth update is still checked.
const int kMaxIterations = 20;

}  // namespace

OvpMaterialLadeKim::OvpMaterialLadeKim(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialLadeKim::instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                          const OvLogCategory& logger)
{
    return new OvpMaterialLadeKim(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialLadeKim::materialMetaDataMap() const
{
    // Built on the first call and shared by all instances, so the returned pointer stays valid
    // after a material is deleted.
    static const QMap<QString, QVariant> description =
        frictionalDescription();
    return &description;
}

bool OvpMaterialLadeKim::checkLoadedData(const OvElement* e) const
{
    return OvpMaterialElastoplastic::checkLoadedData(e) &&
           checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle});
}

double OvpMaterialLadeKim::cohesion(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialLadeKim::frictionAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialLadeKim::dilationAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, gauss);
}

// Tension is positive, so pressure lowers f. With tan(phi) = 0.5, c = 6 and uniaxial compression
// of -10, q = 10 and I1 / 3 = -3.33, which gives f = 10 - 1.67 - 6 = 2.33, outside the cone.
double OvpMaterialLadeKim::yieldCriterion(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                          int gauss, unsigned int mask) const
{
    return std::sqrt(3.0 * U::secondDeviatoricInvariant(stress, mask)) +
           std::tan(frictionAngle(e, coords, gauss)) * U::firstInvariant(stress, mask) / 3.0 -
           cohesion(e, coords, gauss);
}

// Has no cohesion term: a constant would vanish in the derivatives, and only these steer the flow.
double OvpMaterialLadeKim::plasticFPotential(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                             int gauss, unsigned int mask) const
{
    return std::sqrt(3.0 * U::secondDeviatoricInvariant(stress, mask)) +
           std::tan(dilationAngle(e, coords, gauss)) * U::firstInvariant(stress, mask) / 3.0;
}

// Reaches 1 on the cone, where f = 0. For q = 10, I1 / 3 = -3.33, tan(phi) = 0.5 and c = 6 it is
// 10 / 7.67 = 1.30.
double OvpMaterialLadeKim::yieldStrengthRatio(const OvElement* e, const arma::vec& stress, const arma::vec* coords,
                                              int gauss, unsigned int mask) const
{
    return OvpConeSurface::strengthRatio(stress, mask, std::tan(frictionAngle(e, coords, gauss)),
                                         cohesion(e, coords, gauss));
}

bool OvpMaterialLadeKim::yieldStressGradient(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                             const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    OvpConeSurface::gradient(stress, mask, ps, std::tan(frictionAngle(e, coords, gauss)), out);
    return true;
}

// Differs from yieldStressGradient only in the slope. With equal friction and dilation angles the
// two vectors coincide and the flow is associated.
bool OvpMaterialLadeKim::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                    const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    OvpConeSurface::gradient(stress, mask, ps, std::tan(dilationAngle(e, coords, gauss)), out);
    return true;
}

// Needs neither angle nor material data: the I1 term is linear in the stress, so its second
// derivative is zero and only q contributes. That is also why yieldHessian can forward here.
bool OvpMaterialLadeKim::flowVectorStressGradient(const OvElement*, arma::mat& out, const arma::vec& stress,
                                                  const arma::vec*, int, unsigned int mask, bool ps) const
{
    OvpConeSurface::hessian(stress, mask, ps, out);
    return true;
}

bool OvpMaterialLadeKim::yieldHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                      const arma::vec* coords, int gauss, unsigned int mask, bool ps) const
{
    return flowVectorStressGradient(e, out, stress, coords, gauss, mask, ps);
}

bool OvpMaterialLadeKim::closestPointReturnAlgorithm(const OvElement* e, arma::mat&, const OvpMechanicPoint* mp,
                                                     const arma::vec* coords, unsigned int mask, bool ps) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip, n = U::componentCount(mask);
    const arma::vec residual = readVector(mp->savedAc(P::residualStress), e, ip, nullptr, n);
    const double hOld = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, nullptr);
    const arma::vec epOld = readVector(gaussAttrAc(OldPlasticStrain), e, ip, nullptr, n);
    const int oldState = int(std::trunc(mp->savedAc(P::oldState)->scalarValueAt(e, ip, nullptr)));
    OvGaussAccessor* ysr = mp->savedAc(P::newYSR);
    // Common exit for stresses that are not a plain elastic trial. Hardening is passed on
    // unchanged because the cone neither grows nor shrinks; the state code is left to the caller,
    // and the ratio is stored only if its accessor exists.
    auto finish = [&](const arma::vec& sigma, const arma::vec& ep, double ratio) {
        mp->savedAc(P::newStress)->setValue(e, ip, sigma.memptr());
        gaussAttrAc(PlasticStrain)->setValue(e, ip, ep.memptr());
        gaussAttrAc(Hardening)->setScalarValue(e, ip, hOld);
        if (ysr)
            ysr->setScalarValue(e, ip, ratio);
    };
    // State 3 is permanent here: the point carries zero stress whatever the new strain, keeps its
    // old plastic strain and stays in state 3. Testing it first skips the elastic trial.
    if (oldState == 3) {
        finish(arma::vec(n, arma::fill::zeros), epOld, 1.0);
        mp->savedAc(P::newState)->setScalarValue(e, ip, 3.0);
        return true;
    }
    arma::mat D(n, n, arma::fill::zeros), C(n, n, arma::fill::zeros);
    // D and C must be built with the same mask and ps, since C later turns a stress correction
    // made from D's trial back into strain.
    stiffness(e, mask, D, coords, ps, ip);
    flexibility(e, mask, C, coords, ps, ip);
    const arma::vec trial = readVector(mp->savedAc(P::oldStress), e, ip, nullptr, n) +
                            D * (readVector(mp->savedAc(P::newStrain), e, ip, nullptr, n) -
                                 readVector(mp->savedAc(P::oldStrain), e, ip, nullptr, n)) +
                            residual;
    // The comparison is strict, so a trial exactly on the cone goes through the return. A point
    // that has yielded before gets state 2 when it is elastic, one that never has stays 0.
    if (yieldCriterion(e, trial, coords, ip, mask) < 0.0) {
        mp->savedAc(P::newStress)->setValue(e, ip, trial.memptr());
        gaussAttrAc(PlasticStrain)->setValue(e, ip, epOld.memptr());
        gaussAttrAc(Hardening)->setScalarValue(e, ip, hOld);
        mp->savedAc(P::newState)->setScalarValue(e, ip, oldState != 0 ? 2.0 : 0.0);
        return true;
    }
    double state = 1.0, dl = 0.0;
    arma::vec sigma;
    if (!ps) {
        // The closed form needs the bulk and shear moduli instead of D. A false result marks a
        // return to the tip, where the cone has no unique normal, and sigma and dl are filled by
        // the call.
        if (!OvpMaterialDruckerPrager::coneReturn(trial, mask, bulkModulus(e, coords, ip), shearModulus(e, coords, ip),
                                                  std::tan(frictionAngle(e, coords, ip)),
                                                  std::tan(dilationAngle(e, coords, ip)), cohesion(e, coords, ip),
                                                  sigma, dl))
            state = OvpMaterialDruckerPrager::ApexState;
    } else {
        // Newton on C (sigma - trial) + dl m = 0, f = 0 with zz out of the flow.
        sigma = trial;
        dl = gaussAttrAc(Multiplier)->scalarValueAt(e, ip, nullptr);
        arma::vec r(n, arma::fill::zeros), nf(n), m(n);
        arma::mat Q(n, n);
        yieldStressGradient(e, nf, sigma, coords, ip, mask, ps);
        flowVector(e, m, sigma, coords, ip, mask, ps);
        flowVectorStressGradient(e, Q, sigma, coords, ip, mask, ps);
        bool converged = false;
        for (int it = 0; it <= kMaxIterations; ++it) {
            const double f = yieldCriterion(e, sigma, coords, ip, mask);
            if (arma::norm(r) < kTolerance && std::abs(f) < kTolerance) {
                converged = true;
                break;
            }
            if (it == kMaxIterations)
                break;
            // C + dl Q is the derivative of the residual over sigma. A pseudo-inverse still gives
            // a result when this matrix is singular, where an ordinary inverse would fail.
            const arma::mat X = U::roundOffPseudoInverse(C + dl * Q);
            // Follows from putting dsigma = -X (r + ddl m) into f + nf . dsigma = 0. In one
            // dimension with X = 2, nf = m = 1, r = 0 and f = 4, ddl is 2 and sigma drops by 4,
            // which cancels f.
            const double ddl = (f - arma::dot(nf, X * r)) / arma::dot(nf, X * m);
            dl += ddl;
            sigma -= X * (r + ddl * m);
            // The derivatives must be renewed at the moved stress before r is formed, because r
            // uses the new m together with the new dl.
            yieldStressGradient(e, nf, sigma, coords, ip, mask, ps);
            flowVector(e, m, sigma, coords, ip, mask, ps);
            flowVectorStressGradient(e, Q, sigma, coords, ip, mask, ps);
            r = C * (sigma - trial) + dl * m;
        }
        // Failure returns before finish, so no stress, plastic strain or state is written for this
        // point. The message counts elements and points from 1.
        if (!converged) {
            logger().log(ErrorLevel,
                         QStringLiteral("%1: the stress return did not converge in %2 iterations at element %3, "
                                        "point %4.")
                             .arg(typeName())
                             .arg(kMaxIterations)
                             .arg(e->id() + 1)
                             .arg(ip + 1));
            return false;
        }
    }
    // The plastic part of this increment only: an initial stress is no plastic strain.
    finish(sigma, epOld - C * (sigma - trial), yieldStrengthRatio(e, sigma, coords, ip, mask));
    // Filled by either branch; the plane-stress branch reads the same attribute as its starting
    // dl.
    gaussAttrAc(Multiplier)->setScalarValue(e, ip, dl);
    mp->savedAc(P::newState)->setScalarValue(e, ip, state);
    return true;
}
