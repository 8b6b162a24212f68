#pragma once
// "generalizedDualPorosity": rock cut by any number of fracture sets of any
// orientation, over the solid's "equivalentContinuum" material and the
// flow's "generalizedDualPorosity" one, which share the sets' spacings,
// apertures, dips and strikes. The stiffness and the apertures come from
// the mechanical link (its "Bfr" the aperture changes per set), the
// fracture conductivity is the cubic law of every set rotated by the flow
// link's angles, the fracture storage phi_f / Kw + cf.

#include "materials/OvpCoupledDualPorosityMaterial.h"

class OvpHydraulicMaterialGeneralizedDualPorosity;
class OvpMechanicalMaterialEquivalentContinuum;

class OvpHMGeneralizedDualPorosityMaterial : public OvpCoupledDualPorosityMaterial
{
public:
    OvpHMGeneralizedDualPorosityMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The sub-materials check their own data.
    bool checkLoadedData(const OvElement* e) const override;

    const OvpMechanicalMaterialEquivalentContinuum* equivalentContinuum() const;
    const OvpHydraulicMaterialGeneralizedDualPorosity* generalizedDualPorosity() const;
    const char* missingLink() const override;

    // D and Cf of the mechanical link, Cr its intact rock; false for a mask
    // of neither 4 nor 6 components.
    bool mechanicalConstitutiveModel(const OvElement* e, arma::mat& D, arma::mat& Cr, arma::mat& Cf,
                                     const OvpMechanicPoint* point, const arma::vec* coords,
                                     unsigned int mask) const override;
    // K = sum R^T Kl(a, s) R over the sets with a spacing above 0; false
    // (logged) when a set has no current aperture, dip or strike.
    bool fillFractureFlowMatrix(const OvElement* e, arma::mat& H, const arma::mat& B, double w,
                                const OvpMechanicPoint* point, const arma::vec* coords,
                                unsigned int mask) const override;
    void fillFractureStorage(const OvElement* e, bool consistent, arma::mat& S, const arma::vec& N, double w,
                             const OvpMechanicPoint* point, const arma::vec* coords) const override;

    // Initial aperture plus "Bfr" of every set, never below 0.
    arma::vec updatedFractureSetAperture(const OvElement* e, const OvpMechanicPoint* point,
                                         const arma::vec* coords) const;
};
