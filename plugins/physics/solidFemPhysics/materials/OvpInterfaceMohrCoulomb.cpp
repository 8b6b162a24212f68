/*
 * Returns a joint's trial traction to a Mohr-Coulomb shear limit with a tension cut-off, in 2D or
 * 3D. An update starts from the saved old stress, strain and plastic jump, adds the elastic
 * increment, then keeps the result or corrects it in shear, in tension, or at the corner where
 * both limits meet. The new stress, plastic jump, plastic flag and yield ratio go back through
 * accessors, and the tangent is returned in D. Normal traction is positive in tension.
 */
#include "OvpInterfaceMohrCoulomb.h"

#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

// Yield ratios above this are left as they are.
const double kRatioCap = 0.99;

QMap<QString, QVariant> interfaceMohrCoulombDescription(const QMap<QString, QVariant>& elastic)
{
    // Works on a copy, so the elastic joint's own description stays as it is. The new property
    // indices carry on from the base's last one, Closure = 4, and attribute 0 remains the base's
    // MaximumClosure.
    QMap<QString, QVariant> d = elastic;
    const Common::ValueType scalar = shape(0);
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(5, "Cf", "Faul cohesion", "kPa", {scalar}, always())
               << value(6, "Phif", "Fault friction angle", "rad", {scalar}, always())
               << value(7, "Psif", "Fault dilation angle", "rad", {scalar}, always())
               << value(8, "Tcut", "Tensile normal strength", "kPa", {scalar}, always());
    d.insert("properties", QVariant::fromValue(properties));
    Common::ValueList gauss = d.value("gaussAttributes").value<Common::ValueList>();
    gauss << value(1, "Ep", "Plastic strain", "", {shape(1, -3, -1, false, 2, "12.4f")}, always())
          << stateReference(2, 1);
    d.insert("gaussAttributes", QVariant::fromValue(gauss));
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{2}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

// A zero sign counts as positive. The 2D return uses this to give a shear magnitude the direction
// of the traction.
double withSign(double magnitude, double sign) { return sign < 0.0 ? -std::abs(magnitude) : std::abs(magnitude); }

}  // namespace

OvpInterfaceMohrCoulomb::OvpInterfaceMohrCoulomb(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpElasticInterface(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpInterfaceMohrCoulomb::instance(OvSimulationData*, int typeIndex,
                                                               const QString& typeName, const OvLogCategory& logger)
{
    return new OvpInterfaceMohrCoulomb(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpInterfaceMohrCoulomb::materialMetaDataMap() const
{
    // Built on the first call and shared by all instances, so the returned pointer stays valid
    // between calls.
    static const QMap<QString, QVariant> description =
        interfaceMohrCoulombDescription(*OvpElasticInterface::materialMetaDataMap());
    return &description;
}

bool OvpInterfaceMohrCoulomb::checkLoadedData(const OvElement* e) const
{
    if (!OvpElasticInterface::checkLoadedData(e))
        return false;
    const double c = faultCohesion(e, nullptr, -1), phi = faultFrictionAngle(e, nullptr, -1);
    const double psi = faultDilationAngle(e, nullptr, -1), tcut = cutOffTension(e, nullptr, -1);
    // The ranges here are written as negated conditions so that NaN, which fails every comparison,
    // is refused too.
    if (!(std::isfinite(c) && c >= 0.0))
        return refuseProperty(Cohesion, c);
    // Staying below a right angle keeps the tangent of the friction angle finite and non-negative.
    if (!(phi >= 0.0 && phi < M_PI / 2))
        return refuseProperty(FrictionAngle, phi);
    // Only finiteness is asked of the dilation angle, so zero and negative values pass.
    if (!std::isfinite(psi))
        return refuseProperty(DilationAngle, psi);
    if (!(std::isfinite(tcut) && tcut >= 0.0))
        return refuseProperty(TensionCutOff, tcut);
    return true;
}

double OvpInterfaceMohrCoulomb::faultCohesion(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, ip);
}

double OvpInterfaceMohrCoulomb::faultFrictionAngle(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, ip);
}

double OvpInterfaceMohrCoulomb::faultDilationAngle(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, ip);
}

double OvpInterfaceMohrCoulomb::cutOffTension(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(TensionCutOff)->scalarValueAt(e, coords, ip);
}

bool OvpInterfaceMohrCoulomb::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D, const OvpMechanicPoint* mp,
                                                          const arma::vec* coords, unsigned int mask) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    const int n = OvpMechanicalUtils::componentCount(mask);
    // Half of the full components act on the joint: 4 give m = 2 and 6 give m = 3, with the normal
    // at index w.
    const int m = n / 2, w = m - 1;
    arma::vec full(n), t0(m), d0(m), d1(m), p0(m);
    full = arma::vec(mp->savedAc(P::oldStress)->valueAt(e, ip, coords), n);
    splitJoinTensorToInterface(e, full, t0, true);
    full = arma::vec(mp->savedAc(P::oldStrain)->valueAt(e, ip, coords), n);
    splitJoinTensorToInterface(e, full, d0, true);
    full = arma::vec(gaussAttrAc(OldPlasticJump)->valueAt(e, ip, coords), n);
    splitJoinTensorToInterface(e, full, p0, true);
    full = arma::vec(mp->savedAc(P::newStrain)->valueAt(e, ip, coords), n);
    splitJoinTensorToInterface(e, full, d1, true);
    fillElasticStiffnessMatrix(e, D, coords, ip, 1.0);
    const double tanPhi = std::tan(faultFrictionAngle(e, coords, ip));
    const double tanPsi = std::tan(faultDilationAngle(e, coords, ip));
    const double c = faultCohesion(e, coords, ip), tcut = cutOffTension(e, coords, ip);
    const double ks = shearElasticStiffness(e, coords, ip), kn = normalElasticStiffness(e, coords, ip);
    // D must still be the elastic stiffness here. The trial builds on the old traction, which
    // already reflects earlier slip, so p0 is not subtracted from the jump.
    arma::vec t = t0 + D * (d1 - d0), p = p0;
    double tau = std::abs(t(0)), g1 = 1.0, g2 = 1.0;
    if (m == 3) {
        tau = std::hypot(t(0), t(1));
        // No shear direction at zero shear: take the first axis.
        g1 = tau > 0.0 ? t(0) / tau : 1.0;
        g2 = tau > 0.0 ? t(1) / tau : 0.0;
    }
    const double sn = t(w);
    // S is the shear strength at the trial normal traction: with c = 1 and tanPhi = 0.5, sn = -2
    // gives 2 and sn = 1 gives 0.5.
    const double S = c - sn * tanPhi, fs = tau - S, ft = sn - tcut;
    double ratio = 1.0, plastic = 0.0;
    if (fs <= 0.0 && ft <= 0.0) {
        // Inside both limits S can be zero only when tau is zero too, at the apex, where the ratio
        // is set to 1 instead of dividing 0 by 0.
        ratio = S == 0.0 ? 1.0 : tau / S;
    } else {
        plastic = 1.0;
        D.zeros();
        const double tauC = c - tcut * tanPhi;
        // h includes the strength gained as dilation lowers the normal traction. With ks = 1, kn =
        // 4, both tangents 0.5, c = 1, sn = -2 and tau = 4, fs = 2 and h = 2, so dl = 1; the
        // return ends at tau = 3 and sn = -4, where the strength is also 3.
        const double h = ks + kn * tanPhi * tanPsi, dl = fs / h;
        arma::vec dp(m, arma::fill::zeros);
        // The shear return alone is enough only if the normal traction it leaves does not exceed
        // the cut-off.
        if (sn - dl * kn * tanPsi <= tcut) {
            if (m == 2) {
                dp = {withSign(dl, t(0)), tanPsi * dl};
                t(0) -= ks * dp(0);
                t(1) -= kn * dp(1);
                const double sPhi = withSign(tanPhi, t(0)), sPsi = withSign(tanPsi, t(0));
                D(0, 0) = kn * ks * tanPhi * tanPsi / h;
                D(0, 1) = -sPhi * kn * ks / h;
                D(1, 0) = -sPsi * kn * ks / h;
                D(1, 1) = kn * ks / h;
            } else {
                dp = {g1 * dl, g2 * dl, tanPsi * dl};
                t(0) -= ks * dp(0);
                t(1) -= ks * dp(1);
                t(2) -= kn * dp(2);
                // This is the elastic stiffness less the part lost along the slip direction,
                // shortened with g1 * g1 + g2 * g2 = 1. It is unsymmetric when the friction and
                // dilation tangents differ.
                D(0, 0) = ks * (ks * g2 * g2 + kn * tanPhi * tanPsi) / h;
                D(1, 1) = ks * (ks * g1 * g1 + kn * tanPhi * tanPsi) / h;
                D(0, 1) = D(1, 0) = -ks * ks * g1 * g2 / h;
                D(0, 2) = -ks * kn * tanPhi * g1 / h;
                D(1, 2) = -ks * kn * tanPhi * g2 / h;
                D(2, 0) = -ks * kn * tanPsi * g1 / h;
                D(2, 1) = -ks * kn * tanPsi * g2 / h;
                D(2, 2) = kn * ks / h;
            }
        } else if (std::abs(tauC) >= tau) {
            // Only the normal yields: the shear traction and its stiffness are kept, and the
            // normal row of D stays zero because the traction is held at tcut.
            dp(w) = ft / kn;
            t(w) = tcut;
            D(0, 0) = ks;
            if (m == 3)
                D(1, 1) = ks;
            ratio = tauC != 0.0 ? tau / tauC : 1.0;
        } else {
            // fs - ft * tanPhi equals tau - tauC, the shear excess at the cut-off. With c = 5,
            // tcut = 2, tanPhi = 0.5, tau = 7 and sn = 4, it is 4 - 1 = 3 = 7 - 4. Taking tanPsi *
            // dls out of dlt makes the total plastic opening ft / kn.
            const double dls = (fs - ft * tanPhi) / ks, dlt = ft / kn - tanPsi * dls;
            if (m == 2) {
                dp = {withSign(dls, t(0)), tanPsi * dls + dlt};
                t = {withSign(tauC, t(0)), tcut};
            } else {
                dp = {g1 * dls, g2 * dls, tanPsi * dls + dlt};
                const double tc = std::abs(tauC);
                t = {g1 * tc, g2 * tc, tcut};
                // At the corner, stiffness remains only across the slip direction; in 2D there is
                // no such direction and D stays zero.
                D(0, 0) = ks * g2 * g2;
                D(0, 1) = D(1, 0) = -ks * g1 * g2;
                D(1, 1) = ks * g1 * g1;
            }
        }
        p = p0 + dp;
    }
    mp->savedAc(P::newState)->setScalarValue(e, ip, plastic);
    full.zeros();
    splitJoinTensorToInterface(e, full, t, false);
    mp->savedAc(P::newStress)->setValue(e, ip, full.memptr());
    // After an elastic step p is still p0, so the old plastic jump is carried forward.
    full.zeros();
    splitJoinTensorToInterface(e, full, p, false);
    gaussAttrAc(PlasticJump)->setValue(e, ip, full.memptr());
    OvGaussAccessor* ysr = mp->savedAc(P::newYSR);
    // The ratio is optional output, skipped when there is no accessor for it.
    if (ysr && ysr->scalarValueAt(e, ip, nullptr) <= kRatioCap)
        ysr->setScalarValue(e, ip, ratio);
    return true;
}
