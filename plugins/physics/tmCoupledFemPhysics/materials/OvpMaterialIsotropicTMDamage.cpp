/*
 * Computes stress, tangent and damage at a point whose elastic stiffness is reduced by a
 * strain-driven and a temperature-driven damage. The constitutive call reads the old state, lets
 * thermalDamageCriterion raise theta and only then has thermalDamageLaw turn theta into damage;
 * the wrapped material does the same for the strain. It writes to the new state only, so a call
 * repeated within a step starts from the same old values and adds nothing twice.
 * setInitialConditions seeds theta in both states beforehand.
 */
#include "materials/OvpMaterialIsotropicTMDamage.h"

#include "log/OvLogCategory.h"
#include "materials/OvpMaterialIsotropicDamage.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalUtils.h"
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
using OvpMechanicalUtils::SmallMatrix;

QMap<QString, QVariant> materialIsotropicTMDamageDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    // The first argument of each value is the index that propertyAc and gaussAttrAc are asked for,
    // so it has to agree with the enums Property and GaussAttribute; the order in the list does
    // not matter for that.
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{
                 value(1, "alpha", "Thermal expansion coefficient", "1/K", {shape(0)}, always()),
                 value(2, "Td0", "Thermal Damage threshold", "K", {shape(0)}, always()),
                 value(0, "TDLaw", "Thermal damage law", "", {shape(0)}, always())}));
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "TSdv", "Scalar thermal damage variable", "", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(1, 0),
                 value(2, "Tisv", "Thermal internal state variable", "", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(3, 2)}));
    // Without them a restart would lose the thermal damage and its history.
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{1, 3}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_TM"));
    return d;
}

// The upper bound stays just below 1 so that the factor 1 - damage never reaches zero and a fully
// damaged point keeps a trace of stiffness.
double clampDamage(double x) { return std::min(0.9999999999, std::max(0.0, x)); }

const char* const kInvalidLaw = "MaterialIsotropicTMDamage: Invalid Thermal damage law";

}  // namespace

OvpMaterialIsotropicTMDamage::OvpMaterialIsotropicTMDamage(int typeIndex, const QString& typeName,
                                                           const OvLogCategory& logger)
    : OvpCoupledTMMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialIsotropicTMDamage::instance(OvSimulationData*, int typeIndex,
                                                                    const QString& typeName,
                                                                    const OvLogCategory& logger)
{
    return new OvpMaterialIsotropicTMDamage(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialIsotropicTMDamage::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialIsotropicTMDamageDescription(*OvpCoupledTMMaterial::materialMetaDataMap());
    return &description;
}

double OvpMaterialIsotropicTMDamage::property(int i, const OvElement* e, const arma::vec* coords, int ip) const
{
    // A property the model does not give reads as 0, so a missing "Td0" means a threshold of 0.
    OvCellAccessor* ac = propertyAc(i);
    return ac ? ac->scalarValueAt(e, coords, ip) : 0.0;
}

double OvpMaterialIsotropicTMDamage::thermalExpansionCoeff(const OvElement* e, const arma::vec* coords, int ip) const
{
    return property(Expansion, e, coords, ip);
}

double OvpMaterialIsotropicTMDamage::thermalDamageThreshold(const OvElement* e, const arma::vec* coords, int ip) const
{
    return property(Threshold, e, coords, ip);
}

int OvpMaterialIsotropicTMDamage::thermalDamageLaw(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(DamageLaw) ? int(property(DamageLaw, e, coords, ip)) : 0;
}

bool OvpMaterialIsotropicTMDamage::thermalDamageCriterion(double temperatureChange, double& theta) const
{
    // theta never falls, which makes the damage irreversible: after 400 and then 350 it is still
    // 400.
    if (temperatureChange > theta)
        theta = temperatureChange;
    return true;
}

bool OvpMaterialIsotropicTMDamage::thermalDamageLaw(const OvElement* e, const arma::vec* coords,
                                                    const OvpMechanicPoint* mp, double& damage, double theta,
                                                    double& dDamage) const
{
    const int ip = mp->ip;
    switch (thermalDamageLaw(e, coords, ip)) {
    case 0: {
        // The law's expression is the remaining stiffness ratio (1 at about
        // 298 K, falling with theta): the damage is what it has lost.
        const double a = 1.296 - 9.92e-4 * theta, b = 312.5 / (theta + 14.5);
        // At theta = 485.5, b = 312.5 / 500 = 0.625 and a = 0.8144, so the ratio is 0.509 and the
        // damage 0.491. Below about 298 the ratio exceeds 1 and x turns negative, which the clamp
        // makes 0.
        const double x = 1.0 - a * b;
        damage = clampDamage(x);
        // The slope holds only where the clamp changed nothing; on either bound the damage is
        // constant and its derivative 0.
        dDamage = x == damage ? 9.92e-4 * b + a * b / (theta + 14.5) : 0.0;
        break;
    }
    case 1: {
        // At 100 above the threshold g = exp(-0.2) = 0.819, so the damage is 0.181; below the
        // threshold g is over 1 and the damage is clamped to 0.
        const double g = std::exp(-0.002 * (theta - thermalDamageThreshold(e, coords, ip)));
        damage = clampDamage(1.0 - g);
        dDamage = 1.0 - g == damage ? 0.002 * g : 0.0;
        break;
    }
    default:
        logger().log(ErrorLevel, QString::fromLatin1(kInvalidLaw));
        dDamage = 0.0;
    }
    return true;
}

bool OvpMaterialIsotropicTMDamage::thermoMechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                                     const OvpMechanicPoint* mp,
                                                                     const arma::vec* coords, const arma::vec&,
                                                                     double temperatureChange, unsigned int mask,
                                                                     bool ps) const
{
    // Only an isotropicDamage material offers the criterion, law and attributes used below; with
    // another one the call fails before anything is written.
    const auto* damage = dynamic_cast<const OvpMaterialIsotropicDamage*>(mechanical());
    if (!damage)
        return false;
    using P = OvpMechanicPoint;
    using M = OvpMaterialIsotropicDamage;
    const int ip = mp->ip;
    const arma::uword n = OvpMechanicalUtils::componentCount(mask);
    // Armadillo copies the n values here, so each vector stays valid whatever the next accessor
    // call does.
    auto read = [&](int code) { return arma::vec(mp->savedAc(code)->valueAt(e, ip, coords), n); };
    const arma::vec epsOld = read(P::oldStrain), sigmaOld = read(P::oldStress), sigmaR = read(P::residualStress);
    const arma::vec eps = read(P::newStrain);
    const double dmOld = damage->gaussAttrAc(M::OldDamage)->scalarValueAt(e, ip, coords);
    const double rOld = damage->gaussAttrAc(M::OldInternalVariable)->scalarValueAt(e, ip, coords);
    const double dtOld = gaussAttrAc(OldDamage)->scalarValueAt(e, ip, coords);
    const double thetaOld = gaussAttrAc(OldHistory)->scalarValueAt(e, ip, coords);

    SmallMatrix D0(n);
    damage->stiffness(e, mask, D0.m, coords, ps, ip);
    const arma::vec elastic = D0.m * eps;
    const arma::vec effective = elastic + sigmaR;
    double r = rOld;
    arma::vec g(n, arma::fill::zeros);
    damage->damageCriterion(e, mp, coords, mask, eps, r, g, ps);
    double dm = dmOld, dmPrime = 0.0;
    damage->damageLaw(e, coords, mp, mask, eps, r, effective, dm, dmPrime);
    double theta = thetaOld;
    thermalDamageCriterion(temperatureChange, theta);
    double dt = dtOld, dtPrime = 0.0;
    thermalDamageLaw(e, coords, mp, dt, theta, dtPrime);

    // The two damages combine as a product: with dm = 0.2, a dt rising from 0 to 0.25 takes the
    // factor from 0.8 to 0.6.
    const double fOld = (1.0 - dtOld) * (1.0 - dmOld), f = (1.0 - dt) * (1.0 - dm);
    // Each strain is weighted by the factor of its own state, so growing damage lowers the stress
    // even when the strain stands still.
    const arma::vec sigma = sigmaOld + D0.m * (f * eps - fOld * epsOld) + sigmaR;

    if (D.n_rows != n || D.n_cols != n)
        D.set_size(n, n);
    D = f * D0.m;
    // Only the mechanical damage depends on the strain: theta is the
    // temperature's. The derivative of f D0 eps is taken from D0 eps alone.
    if (r > rOld) {
        if (ps && n == 4)
            g(2) = 0.0;
        // Product rule on f D0 eps: f D0 is already in D, and this takes off the loss of f as the
        // strain grows, through dm(r) and g, the derivative of r. It is an outer product of two
        // different vectors, so D is in general no longer symmetric. Without growth of r the term
        // is absent and D stays the scaled elastic matrix.
        for (arma::uword i = 0; i < n; ++i)
            for (arma::uword j = 0; j < n; ++j)
                D(i, j) -= (1.0 - dt) * dmPrime * elastic(i) * g(j);
    }
    // Set last, so that the zz diagonal is exactly 1 and not scaled by f.
    if (ps && n == 4)
        D(2, 2) = 1.0;

    OvGaussAccessor* out = mp->savedAc(P::newStress);
    // The stress attribute may hold more components than the mask uses; the buffer covers the
    // larger count and the extra ones are stored as 0, for instance two of them for a size of 6
    // and n = 4.
    arma::vec stored(std::max<arma::uword>(arma::uword(out->info()->size()), n), arma::fill::zeros);
    stored.head(n) = sigma;
    // The chain stops at the first failed write, so after a false return the later attributes
    // still hold their former values.
    return out->setValue(e, ip, stored.memptr()) && damage->gaussAttrAc(M::Damage)->setValue(e, ip, &dm) &&
           damage->gaussAttrAc(M::InternalVariable)->setValue(e, ip, &r) &&
           gaussAttrAc(Damage)->setValue(e, ip, &dt) && gaussAttrAc(History)->setValue(e, ip, &theta);
}

bool OvpMaterialIsotropicTMDamage::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp,
                                                        const arma::vec* coords, unsigned int) const
{
    const int ip = mp->ip;
    double theta = gaussAttrAc(OldHistory)->scalarValueAt(e, ip, coords);
    if (theta <= 0.0)
        theta = thermalDamageThreshold(e, coords, ip);
    // Both states get the same theta, so the first step compares its temperature change with this
    // start value. A positive value from a restart, say 420, is kept and not reset to the
    // threshold.
    return gaussAttrAc(OldHistory)->setValue(e, ip, &theta) && gaussAttrAc(History)->setValue(e, ip, &theta);
}

bool OvpMaterialIsotropicTMDamage::checkLoadedData(const OvElement* e) const
{
    if (!propertyAc(Expansion)) {
        logger().log(ErrorLevel, QStringLiteral("IsotropicTMDamage: requires the thermal expansion coefficient"));
        return false;
    }
    // Only the expansion coefficient is mandatory; an absent law or threshold counts as 0 and
    // passes. A value that is not finite can come only from an existing accessor, so ac is not
    // null in the message.
    for (int p : {DamageLaw, Expansion, Threshold}) {
        OvCellAccessor* ac = propertyAc(p);
        const double v = ac ? property(p, e, nullptr, 0) : 0.0;
        if (!std::isfinite(v)) {
            logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                         .arg(QStringLiteral("TmCoupledFemPhysics"), ac->info()->id(), typeName())
                                         .arg(v));
            return false;
        }
    }
    // Compared as a double because thermalDamageLaw truncates to int: 1.5 would otherwise run as
    // law 1.
    const double law = property(DamageLaw, e, nullptr, 0);
    if (!(law == 0.0 || law == 1.0)) {
        logger().log(ErrorLevel, QString::fromLatin1(kInvalidLaw));
        return false;
    }
    return true;
}
