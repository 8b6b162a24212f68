/*
 * Turns the properties of intact rock and of its fracture sets into a stiffness, a stress, a
 * fracture flow matrix and a storage matrix at one integration point. The evaluations start from
 * fractureSets, which reads spacings through the flow link, so both links must have the right
 * class (missingLink() null) before any of them runs. The strain of the previous step gives the
 * current apertures, which feed the closure test and the flow matrix, while storage works from the
 * unstrained apertures. Nothing is cached in the material: results go to the caller's matrices,
 * and the new stress to the point's accessor.
 */
#include "materials/OvpCoupledDualPorosityMaterial.h"

#include "log/OvLogCategory.h"
#include "materials/OvpHydraulicMaterialDualPorosity.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "materials/OvpMechanicalUtils.h"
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
    // The first number of each entry is the index that property() looks up, so it has to agree
    // with the Property enum: Knf 0, Ksf 1, Ktf 2, Closure 3.
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Knf", "Normal elastic stiffness", "kPa/m", {shape(0)}, always()),
                 value(1, "Ksf", "Shear elastic stiffness", "kPa/m", {shape(0)}, always()),
                 value(2, "Ktf", "Tangential elastic stiffness", "kPa/m", {shape(0)}, never()),
                 value(3, "Closure", "Fracture closure model", " ", {shape(0)}, never())}));
    return d;
}

// The point's saved value code (n components), zero when it is not bound.
arma::vec pointValue(const OvElement* e, const OvpMechanicPoint* point, int code, const arma::vec* coords,
                     arma::uword n)
{
    // The vector copies n doubles from the accessor's storage, so a bound accessor must hold at
    // least n components. An unbound one counts as zero, which lets a sum such as the stress
    // update leave out a term that is not stored.
    const OvGaussAccessor* ac = point->savedAc(code);
    return ac ? arma::vec(ac->valueAt(e, point->ip, coords), n) : arma::vec(n, arma::fill::zeros);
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
    // Built on the first call and shared by all instances; callers get a pointer to the static map
    // and must not delete it.
    static const QMap<QString, QVariant> description = coupledDualPorosityMaterialDescription();
    return &description;
}

const OvpHydraulicMaterialDualPorosity* OvpCoupledDualPorosityMaterial::dualPorosity() const
{
    // The cast runs on each call, so a link replaced later is picked up at once. The result is
    // null for an unset link as well as for one of another class.
    return dynamic_cast<const OvpHydraulicMaterialDualPorosity*>(flowLink());
}

const OvpMechanicalMaterialElastic* OvpCoupledDualPorosityMaterial::elastic() const
{
    return dynamic_cast<const OvpMechanicalMaterialElastic*>(mechanicalLink());
}

const char* OvpCoupledDualPorosityMaterial::missingLink() const
{
    // The mechanical link is tested first, so when both are unfit the elastic class is the one
    // reported. The evaluation methods dereference elastic() and dualPorosity() without a test and
    // rely on this having returned null.
    return !elastic() ? "OvpMechanicalMaterialElastic" : !dualPorosity() ? "OvpHydraulicMaterialDualPorosity" : nullptr;
}

double OvpCoupledDualPorosityMaterial::property(int i, const OvElement* e, const arma::vec* coords, int ip) const
{
    // The index is compared with the accessor count before the lookup, as a material may have
    // fewer accessors than the enum has entries. A property without an accessor reads as 0.
    OvCellAccessor* ac = i < numPropertyAc() ? propertyAc(i) : nullptr;
    return ac ? ac->scalarValueAt(e, coords, ip) : 0.0;
}

bool OvpCoupledDualPorosityMaterial::checkLoadedData(const OvElement* e) const
{
    for (int i : {NormalStiffness, ShearStiffness}) {
        // A varying property has no single value to test here, and an absent one is not judged by
        // this loop; both are passed over.
        if (i >= numPropertyAc() || !propertyAc(i) || !constantProperty(i))
            continue;
        // Being constant, the value needs neither coordinates nor a real point, hence null and -1.
        const double v = property(i, e, nullptr, -1);
        // Written as a negated conjunction so that NaN is refused too. Both stiffnesses end up as
        // divisors in the compliances, where 0 would give an infinite term.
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

double OvpCoupledDualPorosityMaterial::fractureTangentialStiffness(const OvElement* e, const arma::vec* coords,
                                                                   int ip) const
{
    return property(TangentialStiffness, e, coords, ip);
}

bool OvpCoupledDualPorosityMaterial::fractureClosureActive(const OvElement* e, const arma::vec* coords, int ip) const
{
    // The value is truncated to an integer, so 1.0 and 1.7 both switch closure on, while 0.9 does
    // not. Without an accessor closure is off.
    return Closure < numPropertyAc() && propertyAc(Closure) && int(property(Closure, e, coords, ip)) == 1;
}

OvpCoupledDualPorosityMaterial::Sets OvpCoupledDualPorosityMaterial::fractureSets(const OvElement* e,
                                                                                 const arma::vec* coords,
                                                                                 int ip) const
{
    const OvpHydraulicMaterialDualPorosity* h = dualPorosity();
    // The initialisers follow the member order s, f, n, L. The spacings are read here and handed
    // to setfrac together with the flags, the count and the length that the compliance terms use
    // afterwards.
    Sets s{{h->fractureSpacingX(e, coords, ip), h->fractureSpacingY(e, coords, ip), h->fractureSpacingZ(e, coords, ip)},
           {1, 1, 1},
           0,
           0.0};
    h->setfrac(s.s[0], s.s[1], s.s[2], s.f[0], s.f[1], s.f[2], s.n, s.L);
    return s;
}

void OvpCoupledDualPorosityMaterial::updatedFractureAperture(const OvElement* e, arma::vec& a,
                                                             const arma::vec* coords, const OvpMechanicPoint* point,
                                                             unsigned int mask) const
{
    const int ip = point->ip;
    const OvpHydraulicMaterialDualPorosity* h = dualPorosity();
    const Sets sets = fractureSets(e, coords, ip);
    const double knf = fractureNormalStiffness(e, coords, ip);
    const double E = elastic()->elasticModulus(e, coords, ip);
    // The strain is that of the previous step, so the apertures do not move while newStrain is
    // being iterated. The mask must yield at least three components, since the loop below reads
    // the normal strains at 0 to 2.
    const arma::vec eps =
        pointValue(e, point, OvpMechanicPoint::oldStrain, coords, OvpMechanicalUtils::componentCount(mask));
    const double a0[3] = {h->fractureApertureX(e, coords, ip), h->fractureApertureY(e, coords, ip),
                          h->fractureApertureZ(e, coords, ip)};
    // Positive strain opens a set and negative strain closes it. With a0 = 0.001, s = 1 and E =
    // knf = 1e7, a strain of -0.001 changes the aperture by -0.0005 and leaves 0.0005; a strain of
    // -0.003 would give -0.0005, which is cut to 0.
    a.set_size(3);
    // Rock and set in series over a spacing: the set opens by sigma / Knf.
    for (int d = 0; d < 3; ++d)
        a(d) = std::max(0.0, a0[d] + sets.s[d] * E * eps(d) / (E + knf * sets.s[d]));
}

bool OvpCoupledDualPorosityMaterial::fillEquivalentStiffness(const OvElement* e, arma::mat& D, arma::mat& Cr,
                                                             arma::mat& Cf, const arma::vec* coords,
                                                             const OvpMechanicPoint* point, unsigned int mask) const
{
    // The size of D is an input: it selects the 2D or 3D layout before D is overwritten with the
    // result.
    const arma::uword r = D.n_rows;
    if (r != 4 && r != 6)
        return false;
    const int ip = point->ip;
    Sets sets = fractureSets(e, coords, ip);
    const double knf = fractureNormalStiffness(e, coords, ip), ksf = fractureShearStiffness(e, coords, ip);
    const double E = elastic()->elasticModulus(e, coords, ip), nu = elastic()->poissonRatio(e, coords, ip);
    // Sets is a local copy, so clearing a flag affects this evaluation alone. A cleared flag makes
    // that set's normal term in Cf zero, leaving the rock's own compliance along the axis.
    if (fractureClosureActive(e, coords, ip)) {
        arma::vec a;
        updatedFractureAperture(e, a, coords, point, mask);
        for (int d = 0; d < 3; ++d)
            if (a(d) <= 0.0)
                sets.f[d] = 0;
    }
    Cr.zeros(r, r);
    Cf.zeros(r, r);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            Cr(i, j) = i == j ? 1.0 / E : -nu / E;
        // Cf gets no off-diagonal terms: opening one set strains no other axis, and the Poisson
        // coupling comes from Cr alone. With E = knf = 1e7, s = 1 and nu = 0, rock and set each
        // give 1e-7, so the inverse is 5e6, half the rock's stiffness.
        Cf(i, i) = sets.f[i] / (sets.s[i] * knf);
    }
    // Shear xy with "Ksf" (no set: no shear compliance either); xz and yz,
    // in 3D, with "Ktf" on the sets normal to either axis of their plane.
    const double G = 2.0 * (1.0 + nu) / E;
    // Despite its name, G holds a compliance, the inverse of the shear modulus, and so can be
    // added to Cf before the inversion.
    Cr(3, 3) = G;
    Cf(3, 3) = sets.n > 0 ? 1.0 / (sets.L * ksf) : 0.0;
    if (r == 6) {
        const double ktf = fractureTangentialStiffness(e, coords, ip);
        // Row 4 is xz and takes the flags of x and z; row 5 is yz and takes those of y and z.
        // Hence the index k - 4 beside the fixed 2.
        for (int k = 4; k < 6; ++k) {
            Cr(k, k) = G;
            Cf(k, k) = sets.f[k - 4] + sets.f[2] > 0 ? 1.0 / (sets.L * ktf) : 0.0;
        }
    }
    D = arma::inv(Cr + Cf);
    return true;
}

bool OvpCoupledDualPorosityMaterial::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D, arma::mat& Cr,
                                                                 arma::mat& Cf, const OvpMechanicPoint* point,
                                                                 const arma::vec* coords, unsigned int mask) const
{
    // This call must come first: it fills the D used below and rejects a size other than 4 or 6
    // before any stress is written.
    if (!fillEquivalentStiffness(e, D, Cr, Cf, coords, point, mask))
        return false;
    const arma::uword n = D.n_rows;
    // The stress is incremental: D multiplies only the strain gained since the previous step. As D
    // itself depends on oldStrain and not on newStrain, repeating the call within a step starts
    // from the same stress and stiffness and does not accumulate.
    const arma::vec sigma = pointValue(e, point, OvpMechanicPoint::oldStress, coords, n) +
                            D * (pointValue(e, point, OvpMechanicPoint::newStrain, coords, n) -
                                 pointValue(e, point, OvpMechanicPoint::oldStrain, coords, n)) +
                            pointValue(e, point, OvpMechanicPoint::residualStress, coords, n);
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
    // Each direction carries the flow of the sets parallel to it: those
    // normal to the other axes (z only in 3D).
    const arma::uword d = B.n_rows;
    double k[3];
    // Cubic law smeared over the spacing: a = 0.001 and s = 1 give 1e-9 / 12, about 8.3e-11.
    // Halving the aperture divides this by eight, and a closed set conducts nothing.
    for (int i = 0; i < 3; ++i)
        k[i] = sets.f[i] * std::pow(a(i), 3) / (12.0 * sets.s[i]);
    arma::mat K(d, d, arma::fill::zeros);
    // A set does not conduct along its own normal, hence j != i. In 2D, K(0,0) is k[1] and K(1,1)
    // is k[0]; the set normal to z stays out because j stops at d.
    for (arma::uword i = 0; i < d; ++i)
        for (arma::uword j = 0; j < d; ++j)
            if (j != i)
                K(i, i) += k[j];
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
    // Example for one set with a0 = 0.001, s = 0.5, knf = 1e7 and a bulk modulus of 2e6: the fluid
    // gives 0.002 / 2e6 = 1e-9 and the opening 1 / (0.5 * 1e7) = 2e-7, so c is 2.01e-7.
    const double c = phi / h->waterBulkModulus(e, coords, ip) + opening;
    if (consistent) {
        S = (c * w) * N * N.t();
    } else {
        // Shape functions that sum to 1 make each row of N N^T sum to its own N, so the diagonal
        // form stores the same total as the consistent one.
        S.zeros(N.n_elem, N.n_elem);
        S.diag() = (c * w) * N;
    }
}
