#include "materials/OvpCoupledDualPorosityMaterial.h"

#include "log/OvLogCategory.h"
#include "materials/OvpHydraulicMaterialDualPorosity.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> coupledDualPorosityMaterialDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Knf", "Normal elastic stiffness", "kPa/m", {shape(0)}, always()),
                 value(1, "Ksf", "Shear elastic stiffness", "kPa/m", {shape(0)}, always()),
                 value(2, "Ktf", "Tangential elastic stiffness", "kPa/m", {shape(0)}, never()),
                 value(3, "Closure", "Fracture closure model", " ", {shape(0)}, never())}));
    return d;
}

// The point's saved value code (4 components), zero when it is not bound.
arma::vec pointValue(const OvElement* e, const OvpMechanicPoint* point, int code, const arma::vec* coords)
{
    const OvGaussAccessor* ac = point->savedAc(code);
    return ac ? arma::vec(ac->valueAt(e, point->ip, coords), 4) : arma::vec(4, arma::fill::zeros);
}

}  // namespace

OvpCoupledDualPorosityMaterial::OvpCoupledDualPorosityMaterial(int typeIndex, const QString& typeName,
                                                               const OvLogCategory& logger)
    : OvpCoupledHMMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpCoupledDualPorosityMaterial::instance(OvSimulationData*, int typeIndex,
                                                                      const QString& typeName,
                                                                      const OvLogCategory& logger)
{
    return new OvpCoupledDualPorosityMaterial(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpCoupledDualPorosityMaterial::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = coupledDualPorosityMaterialDescription();
    return &description;
}

const OvpHydraulicMaterialDualPorosity* OvpCoupledDualPorosityMaterial::dualPorosity() const
{
    return dynamic_cast<const OvpHydraulicMaterialDualPorosity*>(flowLink());
}

const OvpMechanicalMaterialElastic* OvpCoupledDualPorosityMaterial::elastic() const
{
    return dynamic_cast<const OvpMechanicalMaterialElastic*>(mechanicalLink());
}

const char* OvpCoupledDualPorosityMaterial::missingLink() const
{
    return !elastic() ? "OvpMechanicalMaterialElastic" : !dualPorosity() ? "OvpHydraulicMaterialDualPorosity" : nullptr;
}

double OvpCoupledDualPorosityMaterial::property(int i, const OvElement* e, const arma::vec* coords, int ip) const
{
    OvCellAccessor* ac = i < numPropertyAc() ? propertyAc(i) : nullptr;
    return ac ? ac->scalarValueAt(e, coords, ip) : 0.0;
}

bool OvpCoupledDualPorosityMaterial::checkLoadedData(const OvElement* e) const
{
    for (int i : {NormalStiffness, ShearStiffness}) {
        if (i >= numPropertyAc() || !propertyAc(i) || !constantProperty(i))
            continue;
        const double v = property(i, e, nullptr, -1);
        if (!(std::isfinite(v) && v > 0.0)) {
            logger().log(ErrorLevel, QStringLiteral("HmCoupledFemPhysics: Property '%1' of '%2' is out of range (%3).")
                                         .arg(i == NormalStiffness ? QStringLiteral("Knf") : QStringLiteral("Ksf"),
                                              typeName())
                                         .arg(v));
            return false;
        }
    }
    return OvpCoupledHMMaterial::checkLoadedData(e);
}

double OvpCoupledDualPorosityMaterial::fractureNormalStiffness(const OvElement* e, const arma::vec* coords,
                                                               int ip) const
{
    return property(NormalStiffness, e, coords, ip);
}

double OvpCoupledDualPorosityMaterial::fractureShearStiffness(const OvElement* e, const arma::vec* coords,
                                                              int ip) const
{
    return property(ShearStiffness, e, coords, ip);
}

bool OvpCoupledDualPorosityMaterial::fractureClosureActive(const OvElement* e, const arma::vec* coords, int ip) const
{
    return Closure < numPropertyAc() && propertyAc(Closure) && int(property(Closure, e, coords, ip)) == 1;
}

OvpCoupledDualPorosityMaterial::Sets OvpCoupledDualPorosityMaterial::fractureSets(const OvElement* e,
                                                                                 const arma::vec* coords,
                                                                                 int ip) const
{
    const OvpHydraulicMaterialDualPorosity* h = dualPorosity();
    Sets s{{h->fractureSpacingX(e, coords, ip), h->fractureSpacingY(e, coords, ip), h->fractureSpacingZ(e, coords, ip)},
           {1, 1, 1},
           0,
           0.0};
    h->setfrac(s.s[0], s.s[1], s.s[2], s.f[0], s.f[1], s.f[2], s.n, s.L);
    return s;
}

void OvpCoupledDualPorosityMaterial::updatedFractureAperture(const OvElement* e, arma::vec& a,
                                                             const arma::vec* coords, const OvpMechanicPoint* point,
                                                             unsigned int) const
{
    const int ip = point->ip;
    const OvpHydraulicMaterialDualPorosity* h = dualPorosity();
    const Sets sets = fractureSets(e, coords, ip);
    const double knf = fractureNormalStiffness(e, coords, ip);
    const double E = elastic()->elasticModulus(e, coords, ip);
    const arma::vec eps = pointValue(e, point, OvpMechanicPoint::oldStrain, coords);
    const double a0[3] = {h->fractureApertureX(e, coords, ip), h->fractureApertureY(e, coords, ip),
                          h->fractureApertureZ(e, coords, ip)};
    a.set_size(3);
    // Rock and set in series over a spacing: the set opens by sigma / Knf.
    for (int d = 0; d < 3; ++d)
        a(d) = std::max(0.0, a0[d] + sets.s[d] * E * eps(d) / (E + knf * sets.s[d]));
}

bool OvpCoupledDualPorosityMaterial::fillEquivalentStiffness(const OvElement* e, arma::mat& D, arma::mat& Cr,
                                                             arma::mat& Cf, const arma::vec* coords,
                                                             const OvpMechanicPoint* point, unsigned int mask) const
{
    if (D.n_rows != 4)
        return false;
    const int ip = point->ip;
    Sets sets = fractureSets(e, coords, ip);
    const double knf = fractureNormalStiffness(e, coords, ip), ksf = fractureShearStiffness(e, coords, ip);
    const double E = elastic()->elasticModulus(e, coords, ip), nu = elastic()->poissonRatio(e, coords, ip);
    if (fractureClosureActive(e, coords, ip)) {
        arma::vec a;
        updatedFractureAperture(e, a, coords, point, mask);
        for (int d = 0; d < 3; ++d)
            if (a(d) <= 0.0)
                sets.f[d] = 0;
    }
    Cr.zeros(4, 4);
    Cf.zeros(4, 4);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            Cr(i, j) = i == j ? 1.0 / E : -nu / E;
        Cf(i, i) = sets.f[i] / (sets.s[i] * knf);
    }
    Cr(3, 3) = 2.0 * (1.0 + nu) / E;
    // No set: no shear compliance either.
    Cf(3, 3) = sets.n > 0 ? 1.0 / (sets.L * ksf) : 0.0;
    D = arma::inv(Cr + Cf);
    return true;
}

bool OvpCoupledDualPorosityMaterial::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D, arma::mat& Cr,
                                                                 arma::mat& Cf, const OvpMechanicPoint* point,
                                                                 const arma::vec* coords, unsigned int mask) const
{
    if (!fillEquivalentStiffness(e, D, Cr, Cf, coords, point, mask))
        return false;
    const arma::vec sigma = pointValue(e, point, OvpMechanicPoint::oldStress, coords) +
                            D * (pointValue(e, point, OvpMechanicPoint::newStrain, coords) -
                                 pointValue(e, point, OvpMechanicPoint::oldStrain, coords)) +
                            pointValue(e, point, OvpMechanicPoint::residualStress, coords);
    OvGaussAccessor* out = point->savedAc(OvpMechanicPoint::newStress);
    return out && out->setValue(e, point->ip, sigma.memptr());
}

bool OvpCoupledDualPorosityMaterial::fillFractureFlowMatrix(const OvElement* e, arma::mat& H, const arma::mat& B,
                                                            double w, const OvpMechanicPoint* point,
                                                            const arma::vec* coords, unsigned int mask) const
{
    const int ip = point->ip;
    const Sets sets = fractureSets(e, coords, ip);
    arma::vec a;
    updatedFractureAperture(e, a, coords, point, mask);
    // Each direction carries the flow of the set parallel to it.
    arma::mat K(2, 2, arma::fill::zeros);
    K(0, 0) = sets.f[1] * std::pow(a(1), 3) / (12.0 * sets.s[1]);
    K(1, 1) = sets.f[0] * std::pow(a(0), 3) / (12.0 * sets.s[0]);
    H = (w / dualPorosity()->fractureViscosity(e, coords, ip)) * B.t() * K * B;
    return true;
}

void OvpCoupledDualPorosityMaterial::fillFractureStorage(const OvElement* e, bool consistent, arma::mat& S,
                                                         const arma::vec& N, double w, const OvpMechanicPoint* point,
                                                         const arma::vec* coords) const
{
    const int ip = point->ip;
    const OvpHydraulicMaterialDualPorosity* h = dualPorosity();
    const Sets sets = fractureSets(e, coords, ip);
    const double knf = fractureNormalStiffness(e, coords, ip);
    const double a0[3] = {h->fractureApertureX(e, coords, ip), h->fractureApertureY(e, coords, ip),
                          h->fractureApertureZ(e, coords, ip)};
    // The fluid of the fracture pores, and the sets opening by p / Knf.
    double phi = 0.0, opening = 0.0;
    for (int d = 0; d < 3; ++d) {
        phi += sets.f[d] * a0[d] / sets.s[d];
        opening += sets.f[d] / (sets.s[d] * knf);
    }
    const double c = phi / h->waterBulkModulus(e, coords, ip) + opening;
    if (consistent) {
        S = (c * w) * N * N.t();
    } else {
        S.zeros(N.n_elem, N.n_elem);
        S.diag() = (c * w) * N;
    }
}
