/*
 * Holds the flow and mechanical materials that a coupled material draws on, and computes a
 * permeability that follows the fracture apertures left by the mechanics. The links must be set
 * first; the type name then decides whether a permeability law exists, and the law checks the
 * class of both links before it touches K.
 */
#include "materials/OvpCoupledHMMaterial.h"

#include "log/OvLogCategory.h"
#include "materials/OvpHydraulicMaterial.h"
#include "materials/OvpHydraulicMaterialEquivalentContinuum.h"
#include "materials/OvpMechanicalMaterialEquivalentContinuum.h"

#include <armadillo>

OvpCoupledHMMaterial::OvpCoupledHMMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

const QMap<QString, QVariant>* OvpCoupledHMMaterial::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description;
    return &description;
}

// Stores the bare pointers, so both materials must outlive their use here.
void OvpCoupledHMMaterial::setPhysicsMaterials(OvpFemPhysicsCommonMaterial* flow,
                                               OvpFemPhysicsCommonMaterial* mechanical)
{
    _flow = flow;
    _mechanical = mechanical;
}

const OvpHydraulicMaterial* OvpCoupledHMMaterial::hydro() const
{
    return dynamic_cast<const OvpHydraulicMaterial*>(_flow);
}

// Any type name but the one tested is logged as an error and returns false with K untouched.
bool OvpCoupledHMMaterial::hydroMechanicalConstitutiveModel(const OvElement* e, const arma::Col<double>* coords,
                                                            int ip, arma::Mat<double>& K) const
{
    if (typeName() == QLatin1String("equivalentContinuum"))
        return updatePermeabilityEquivalentContinuum(e, coords, ip, K);
    logger().log(ErrorLevel, QStringLiteral("Material Not supported by HM coupled material"));
    return false;
}

bool OvpCoupledHMMaterial::updatePermeabilityEquivalentContinuum(const OvElement* e, const arma::Col<double>* coords,
                                                                 int ip, arma::Mat<double>& K) const
{
    const auto* flow = dynamic_cast<const OvpHydraulicMaterialEquivalentContinuum*>(_flow);
    const auto* solid = dynamic_cast<const OvpMechanicalMaterialEquivalentContinuum*>(_mechanical);
    if (!flow || !solid)
        return false;
    const arma::vec s = flow->fractureSpacing(e, coords, ip);
    const arma::vec dip = flow->fracturedDip(e, coords, ip);
    const arma::vec strike = flow->fractureStrike(e, coords, ip);
    // The apertures the derived results of the last step left.
    const arma::vec a = solid->updatedFractureAperture(e, coords, ip);
    // Turns the sets' local permeability into the conductivity that is summed in K.
    const double scale = flow->gammaWater(e, coords, ip) / flow->fractureViscosity(e, coords, ip);
    // K must arrive already sized, as its row count gives the dimension of the rotation and of the
    // local matrix.
    const int d = int(K.n_rows);
    flow->permeabilityStiffness(e, coords, ip, K);
    // Contributions add up onto the matrix just filled. If a later set lacks an aperture, dip or
    // strike, the method returns false with K partly summed, so the caller must not use it.
    for (arma::uword j = 0; j < s.n_elem; ++j) {
        // As the flow material: a spacing of 0 or below stands for no set.
        if (!(s(j) > 0.0))
            continue;
        if (j >= a.n_elem || j >= dip.n_elem || j >= strike.n_elem)
            return false;
        const arma::mat R = flow->fillRotationMatrix(d, dip(j), strike(j));
        // R^T k R carries the set's local matrix back to the global axes.
        K += R.t() * flow->fillFractureLocalPermeability(d, a(j), s(j)) * R * scale;
    }
    return true;
}
