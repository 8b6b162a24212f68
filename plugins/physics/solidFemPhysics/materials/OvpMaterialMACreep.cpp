/*
 * Computes the stress of a creeping material whose strain rate has primary, secondary and
 * damage-driven parts. Each call forms an elastic trial stress, derives a damage value w and a
 * scalar creep rate from its invariants and the total time, spreads the rate over the strain
 * components, and subtracts the creep of the step before the final stress is computed. Damage
 * follows in closed form from the current stress and time instead of being accumulated from the
 * last step. The creep constants come from property accessors at each Gauss point, and results are
 * written only after the stress has proved finite.
 */
#include "OvpMaterialMACreep.h"

#include "OvpCreepSupport.h"
#include "OvpGaussVector.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;
using OvpGaussVector::writeVector;

// Extends a copy of the elastic description, so the base map is untouched. The first number of
// each entry is its code, and the list order does not follow it: N has code 8 but comes last. The
// properties are appended, whereas insert replaces the Gauss attributes.
QMap<QString, QVariant> materialMACreepDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(4, "C1", "first parameter of primary creep", "1/kPa", {shape(0)}, always())
               << value(5, "C2", "second parameter of primary creep", "1/(kPa*s)", {shape(0)}, always())
               << value(6, "A1", "first parameter of secondary creep", "1/(kPa*s)", {shape(0)}, always())
               << value(7, "A2", "first parameter of tertiary creep", "1/(kPa*s)", {shape(0)}, always())
               << value(9, "B", "first damage parameter", "1/(kPa*s)", {shape(0)}, always())
               << value(10, "R", "second damage parameter", "", {shape(0)}, always())
               << value(8, "N", "stress exponential", "", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Ec", "Creep strain", "",
                       {Common::named(shape(1, -3, -1, false, 2, "12.4f"), strainComponents())}, always()),
                 stateReference(1, 0), value(2, "Sdv", "scalar damage variable", "", {shape(0, -1, -1, false, 2)},
                                             always()),
                 stateReference(3, 2)}));
    return d;
}

}  // namespace

// The simulation data is kept only as a pointer, used to convert times, and must outlive the
// material.
OvpMaterialMACreep::OvpMaterialMACreep(int typeIndex, const QString& typeName, const OvLogCategory& logger,
                                       const OvSimulationData* sim)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger), _sim(sim)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialMACreep::instance(OvSimulationData* simData, int typeIndex,
                                                          const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialMACreep(typeIndex, typeName, logger, simData);
}

const QMap<QString, QVariant>* OvpMaterialMACreep::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialMACreepDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap());
    return &description;
}

bool OvpMaterialMACreep::checkLoadedData(const OvElement* e) const
{
    // The chain stops at the first check that fails, so the creep constants are examined only once
    // the elastic data has passed.
    return OvpCreepSupport::requireElasticConstants(this) && OvpMechanicalMaterialElastic::checkLoadedData(e) &&
           OvpCreepSupport::finiteProperties(this, e, FirstPrimary, SecondDamage);
}

void OvpMaterialMACreep::elasticStiffness(const OvElement* e, unsigned int mask, arma::mat& D, const arma::vec* coords,
                                          bool ps, int ip) const
{
    OvpCreepSupport::elasticMatrix(this, e, mask, D, coords, ps, ip);
}

// D comes back as the plain elastic stiffness, with no contribution from creep. It is already
// overwritten when a later check ends the call early, while the Gauss values are not.
bool OvpMaterialMACreep::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                     const OvpMechanicPoint* mp, const arma::vec* coords,
                                                     const arma::vec& times, unsigned int mask, bool ps) const
{
    const int ip = mp->ip;
    const arma::uword n = arma::uword(OvpMechanicalUtils::componentCount(mask));
    if (!compressible(e, coords, ip, mask, ps))
        return false;
    double t = 0.0, tPrev = 0.0;
    // The rate constants are given per second, so both times must be in seconds before they are
    // used.
    if (!OvpCreepSupport::convertTimes(this, _sim, times, QStringLiteral("s"), t, tPrev))
        return false;
    // Copies n values out of the accessor, so the vectors do not change when results are written
    // later.
    auto read = [&](int code) { return arma::vec(mp->savedAc(code)->valueAt(e, ip, coords), n); };
    const arma::vec epsOld = read(OvpMechanicPoint::oldStrain), epsNew = read(OvpMechanicPoint::newStrain);
    const arma::vec sigOld = read(OvpMechanicPoint::oldStress);
    const double C1 = firstprimarycreepConstant(e, coords, ip), C2 = secondprimarycreepConstant(e, coords, ip);
    const double A1 = firstsecondarycreepConstant(e, coords, ip), A2 = firsttertiarycreepConstant(e, coords, ip);
    const double N = stressExponential(e, coords, ip), B = firstdamageConstant(e, coords, ip);
    const double R = seconddamageConstant(e, coords, ip), nu = poissonRatio(e, coords, ip);
    elasticStiffness(e, mask, D, coords, ps, ip);
    arma::vec deps = epsNew - epsOld;
    // Treats the whole strain increment as elastic. Damage and creep rate are evaluated at this
    // stress, not at the final one.
    const arma::vec trial = sigOld + D * deps;
    const double I1 = OvpMechanicalUtils::firstInvariant(trial, mask);
    const double q = std::sqrt(3.0 * OvpMechanicalUtils::secondDeviatoricInvariant(trial, mask)), p = I1 / 3.0;
    const double G = shearModulus(e, coords, ip);
    // The bracket multiplied out: finite at q = 0, the same value above.
    const double sigmaEq = std::sqrt(2.0 / 3.0 * (1.0 + nu) * q * q + 2.0 * (1.0 - 2.0 * nu) * p * p);
    // Equals (1 - w)^(R + 1), from integrating dw/dt = (sigmaEq / (B (1 - w)))^R from time 0 at
    // constant stress. With R = 1, sigmaEq / B = 0.1 and t = 3.75 it is 0.25, so w = 0.5; at t = 5
    // it reaches 0.
    const double intact = 1.0 - (R + 1.0) * t * std::pow(sigmaEq / B, R);
    // Written as a negated comparison so that NaN is caught too. Past this point 1 - w is
    // positive, which the root and the divisions below need.
    if (!(intact > 0.0))
        return OvpCreepSupport::rupture(this, e);
    const double w = 1.0 - std::pow(intact, 1.0 / (R + 1.0));
    // Time derivative of the creep strain at fixed q: steady term, decaying primary term, and two
    // terms from A2 t (q / (1 - w))^N, the last through the growth of w. With N = R = 1, q = 10, w
    // = 0.5, t = 3.75 and sigmaEq / B = 0.1 these two are 20 A2 and 30 A2.
    const double rate = A1 * std::pow(q, N) + G * q / (C1 * C2) * std::exp(-G * t / C2) +
                        A2 * std::pow(q / (1.0 - w), N) +
                        A2 * N * t * std::pow(q, N) * std::pow(sigmaEq, R) /
                            (std::pow(1.0 - w, R + N + 1.0) * std::pow(B, R));
    arma::vec epsdot(n, arma::fill::zeros);
    // Without deviatoric stress there is no flow direction and q would divide by zero, so the rate
    // stays zero. Shears take 3 instead of 1.5 because they are engineering strains. Uniaxial
    // stress 9 gives p = 3 and q = 9, hence factors 1, -0.5 and -0.5: creep keeps the volume.
    if (q > 0.0)
        for (arma::uword i = 0; i < n; ++i)
            epsdot(i) = (i < 3 ? 1.5 * (trial(i) - p) : 3.0 * trial(i)) * rate / q;
    // One explicit step using the rate at the end time t; a step of zero length adds no creep.
    arma::vec creep = (t - tPrev) * epsdot;
    // Under plane stress the zz row of D is the identity: sigma_zz stays 0.
    if (ps)
        creep(2) = 0.0;
    deps -= creep;
    // Starts again from the old stress with the reduced increment. In one dimension with D = 100,
    // old stress 5, increment 0.02 and creep 0.005, the trial is 7 and the result 6.5.
    const arma::vec sigma = sigOld + D * deps;
    // Overflow in the powers or a zero constant shows up here, before anything is stored.
    if (!sigma.is_finite())
        return OvpCreepSupport::notFinite(this, e);
    writeVector(mp->savedAc(OvpMechanicPoint::newStress), e, ip, sigma);
    gaussAttrAc(Damage)->setScalarValue(e, ip, w);
    writeVector(gaussAttrAc(CreepStrainRate), e, ip, epsdot);
    return true;
}

// Divides the primary term together with C2, so a zero in either gives a non-finite stress as soon
// as q is positive.
double OvpMaterialMACreep::firstprimarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(FirstPrimary)->scalarValueAt(e, c, ip);
}
// Also sets how fast primary creep fades: its factor is exp(-G t / C2), about 0.05 once t is three
// times C2 / G.
double OvpMaterialMACreep::secondprimarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(SecondPrimary)->scalarValueAt(e, c, ip);
}
double OvpMaterialMACreep::firstsecondarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(FirstSecondary)->scalarValueAt(e, c, ip);
}
// Scales both damage terms. At t = 0, where w = 0, it simply adds A2 q^N to the steady A1 q^N.
double OvpMaterialMACreep::firsttertiarycreepConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(FirstTertiary)->scalarValueAt(e, c, ip);
}
double OvpMaterialMACreep::stressExponential(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(StressExponent)->scalarValueAt(e, c, ip);
}
double OvpMaterialMACreep::firstdamageConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(FirstDamage)->scalarValueAt(e, c, ip);
}
// With B it fixes the time at which intact reaches zero, 1 / ((R + 1) (sigmaEq / B)^R): 5 s for R
// = 1 and sigmaEq / B = 0.1.
double OvpMaterialMACreep::seconddamageConstant(const OvElement* e, const arma::vec* c, int ip) const
{
    return propertyAc(SecondDamage)->scalarValueAt(e, c, ip);
}
