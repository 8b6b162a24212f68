/*
 * Computes the fracture part of a dual-porosity hydro-mechanical point by passing the work to two
 * linked sub-materials: the solid's equivalent continuum for stiffness, flexibility and apertures,
 * and the flow's generalized dual-porosity material for spacings, angles, viscosity and storage
 * data. Both links are looked up by type on each call, and missingLink() names the first unusable
 * one; the element routines use the links directly, so it has to return null before they run. The
 * stress update works from the old stress and strains held by the mechanic point. The flow matrix
 * takes its apertures from the solid, which is how deformation changes the fracture conductivity.
 */
#include "materials/OvpHMGeneralizedDualPorosityMaterial.h"

#include "log/OvLogCategory.h"
#include "materials/OvpHydraulicMaterialGeneralizedDualPorosity.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterialEquivalentContinuum.h"
#include "materials/OvpMechanicalUtils.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <algorithm>

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> hMGeneralizedDualPorosityMaterialDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert("properties", QVariant::fromValue(Common::ValueList{
                               value(0, "Ksfr", "fracture bulk modulus", "kPa", {shape(0)}, never())}));
    return d;
}

}  // namespace

OvpHMGeneralizedDualPorosityMaterial::OvpHMGeneralizedDualPorosityMaterial(int typeIndex, const QString& typeName,
                                                                           const OvLogCategory& logger)
    : OvpCoupledDualPorosityMaterial(typeIndex, typeName, logger)
{
}

// Hands back a raw pointer from new, so the caller takes it over. The simulation data is not used.
OvpFemPhysicsCommonMaterial* OvpHMGeneralizedDualPorosityMaterial::instance(OvSimulationData*, int typeIndex,
                                                                            const QString& typeName,
                                                                            const OvLogCategory& logger)
{
    return new OvpHMGeneralizedDualPorosityMaterial(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpHMGeneralizedDualPorosityMaterial::materialMetaDataMap() const
{
    // Built on the first call and then shared by every object of this class; the returned pointer
    // stays valid and must not be deleted.
    static const QMap<QString, QVariant> description = hMGeneralizedDualPorosityMaterialDescription();
    return &description;
}

bool OvpHMGeneralizedDualPorosityMaterial::checkLoadedData(const OvElement* e) const
{
    // Goes straight to OvpCoupledHMMaterial, so a check made by the direct base
    // OvpCoupledDualPorosityMaterial does not apply to this material.
    return OvpCoupledHMMaterial::checkLoadedData(e);
}

// Null while no mechanical link is set and also when the link is a material of another type, so
// one test by the caller covers both cases.
const OvpMechanicalMaterialEquivalentContinuum* OvpHMGeneralizedDualPorosityMaterial::equivalentContinuum() const
{
    return dynamic_cast<const OvpMechanicalMaterialEquivalentContinuum*>(mechanicalLink());
}

const OvpHydraulicMaterialGeneralizedDualPorosity* OvpHMGeneralizedDualPorosityMaterial::generalizedDualPorosity()
    const
{
    return dynamic_cast<const OvpHydraulicMaterialGeneralizedDualPorosity*>(flowLink());
}

// The mechanical link is tested first: with both links unusable only its class name is returned,
// and the flow one shows up once the first is put right. The names are string literals, so the
// pointer needs no owner.
const char* OvpHMGeneralizedDualPorosityMaterial::missingLink() const
{
    return !equivalentContinuum()           ? "OvpMechanicalMaterialEquivalentContinuum"
           : !generalizedDualPorosity() ? "OvpHydraulicMaterialGeneralizedDualPorosity"
                                        : nullptr;
}

// Besides returning the matrices this writes the new stress of the point. It starts from the old
// stress and the old strain, never from the stress it wrote last, so repeated calls with the same
// old state do not pile up increments. The new strain has to be stored before the call.
bool OvpHMGeneralizedDualPorosityMaterial::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D,
                                                                       arma::mat& Cr, arma::mat& Cf,
                                                                       const OvpMechanicPoint* point,
                                                                       const arma::vec* coords,
                                                                       unsigned int mask) const
{
    const int n = OvpMechanicalUtils::componentCount(mask), ip = point->ip;
    // Tested before anything is written, so a refused mask leaves D, Cr and Cf as the caller
    // passed them.
    if (n != 4 && n != 6)
        return false;
    const OvpMechanicalMaterialEquivalentContinuum* m = equivalentContinuum();
    Cr.zeros(n, n);
    Cf.zeros(n, n);
    // Two calls fill three matrices: flexibility() gives Cr, stiffness() gives D together with the
    // fracture part Cf. D has to come out as n x n, since it multiplies a strain vector of n
    // components below.
    m->flexibility(e, mask, Cr, coords, 0, ip);
    m->stiffness(e, mask, D, Cf, coords, 0, ip);
    // Copies the first n values of a saved attribute into a vector of its own, so the later write
    // to the new stress cannot disturb the terms of the sum. In one component: old stress 100,
    // stiffness 1000, strain going from 0.001 to 0.003 and residual stress 5 give 100 + 2 + 5 =
    // 107.
    auto read = [&](int code) { return arma::vec(point->savedAc(code)->valueAt(e, ip, coords), n); };
    // The residual stress "Sr" enters every update, as in the solid.
    const arma::vec sigma = read(OvpMechanicPoint::oldStress) +
                            D * (read(OvpMechanicPoint::newStrain) - read(OvpMechanicPoint::oldStrain)) +
                            read(OvpMechanicPoint::residualStress);
    // At this point D, Cr and Cf are already filled; false here means only that the stress had
    // nowhere to go.
    OvGaussAccessor* out = point->savedAc(OvpMechanicPoint::newStress);
    if (!out)
        return false;
    // The accessor may hold more components than the mask has. With 6 stored values and n = 4 the
    // buffer has 6 entries, the first 4 the stress and the last 2 zero, so setValue() gets a
    // buffer at least as long as the accessor's size.
    arma::vec stored(std::max<arma::uword>(arma::uword(out->info()->size()), sigma.n_elem), arma::fill::zeros);
    stored.head(n) = sigma;
    return out->setValue(e, ip, stored.memptr());
}

arma::vec OvpHMGeneralizedDualPorosityMaterial::updatedFractureSetAperture(const OvElement* e,
                                                                           const OvpMechanicPoint* point,
                                                                           const arma::vec* coords) const
{
    return equivalentContinuum()->updatedFractureAperture(e, coords, point->ip);
}

// Overwrites H with (w / viscosity) B^T K B, so adding it to an element matrix is left to the
// caller. When no set has a spacing above 0, K stays zero and the result is a zero H with true,
// not an error.
bool OvpHMGeneralizedDualPorosityMaterial::fillFractureFlowMatrix(const OvElement* e, arma::mat& H,
                                                                  const arma::mat& B, double w,
                                                                  const OvpMechanicPoint* point,
                                                                  const arma::vec* coords, unsigned int) const
{
    // The space dimension is read from the rows of B, so B needs one row per direction and one
    // column per node.
    const int ip = point->ip, d = int(B.n_rows);
    const OvpHydraulicMaterialGeneralizedDualPorosity* h = generalizedDualPorosity();
    const arma::vec s = h->fractureSetSpacing(e, coords, ip);
    const arma::vec dip = h->fractureSetDip(e, coords, ip);
    const arma::vec strike = h->fractureSetStrike(e, coords, ip);
    const arma::vec a = updatedFractureSetAperture(e, point, coords);
    // The number of spacings decides how many sets there are. With 3 spacings, 2 dips are refused,
    // while 4 dips pass and the fourth is ignored. The test comes before the loop because the loop
    // indexes all four vectors by the spacing's index.
    if (a.n_elem < s.n_elem || dip.n_elem < s.n_elem || strike.n_elem < s.n_elem) {
        logger().log(ErrorLevel,
                     QStringLiteral("HmCoupledFemPhysics: Material '%1' has %2 fracture sets but %3 apertures, %4 "
                                    "dips and %5 strikes at element %6.")
                         .arg(typeName())
                         .arg(s.n_elem)
                         .arg(a.n_elem)
                         .arg(dip.n_elem)
                         .arg(strike.n_elem)
                         .arg(e->id() + 1));
        // H has not been touched yet, so the caller must not use it after false.
        return false;
    }
    arma::mat K(d, d, arma::fill::zeros);
    // Sets add up as parallel flow paths. The test in the loop is written as a negation so that a
    // NaN spacing is skipped as well: spacings of 2, 0 and 1 leave the first and third set in the
    // sum.
    for (arma::uword i = 0; i < s.n_elem; ++i) {
        // A spacing of 0 stands for no set, as in the flow material.
        if (!(s(i) > 0.0))
            continue;
        // The permeability of a set is given in the set's own axes; R^T Kl R turns it into the
        // global axes in which B is written. Swapping R and R^T would turn it the wrong way.
        const arma::mat R = h->fillRotationMatrix(d, dip(i), strike(i));
        K += R.t() * h->fillFractureLocalPermeability(d, a(i), s(i)) * R;
    }
    H = (w / h->fractureViscosity(e, coords, ip)) * B.t() * K * B;
    return true;
}

void OvpHMGeneralizedDualPorosityMaterial::fillFractureStorage(const OvElement* e, bool consistent, arma::mat& S,
                                                               const arma::vec& N, double w,
                                                               const OvpMechanicPoint* point,
                                                               const arma::vec* coords) const
{
    const int ip = point->ip;
    const OvpHydraulicMaterialGeneralizedDualPorosity* h = generalizedDualPorosity();
    // Storage per unit of pressure change: the water's compressibility weighted by the fracture
    // porosity, plus the compressibility of the fracture pores. The bulk modulus of water is a
    // divisor and must not be 0.
    const double c = h->fillFracturePorosity(e, coords, ip) / h->waterBulkModulus(e, coords, ip) +
                     h->fracturePoreCompressibility(e, coords, ip);
    // Both forms store the same total as long as the shape functions sum to 1. With N = (0.25,
    // 0.75) and c * w = 2 the consistent rows are (0.125, 0.375) and (0.375, 1.125); their sums
    // 0.5 and 1.5 are the diagonal of the lumped form.
    if (consistent) {
        S = (c * w) * N * N.t();
    } else {
        S.zeros(N.n_elem, N.n_elem);
        S.diag() = (c * w) * N;
    }
}
