#pragma once
// "DualPorosity": fractured rock as two overlapping continua, the matrix
// pressure "P" and the fracture pressure "Pf", over one skeleton, in plane
// strain or in 3D. Per element, with D the equivalent stiffness of the rock and its
// fracture sets and Cr, Cf their compliances (D (Cr + Cf) = I):
//   K = [Kuu  -Q1  -Q2 ; 0  H1 + T  -T ; 0  -T  H2 + T],
//   C = [0 ; Q1^T  S1 ; Q2^T  S2],  Qx = B^T D Cx m Np^T dV,
// the matrix terms from the "DualFlow" sub-physics, the fracture storage
// (and with "permeabilityUpdate" the cubic law of the current apertures)
// from the "coupledDualPorosity" material. Elements assemble on the worker
// threads, on the solid's per-thread material point.

#include "coupling/OvpHmCoupledFemPhysics.h"

class OvpCoupledDualPorosityMaterial;

class OvpDualPorosityDualPermeability : public OvpHmCoupledFemPhysics
{
public:
    OvpDualPorosityDualPermeability(const char* typeName, OvSimulationData* simulation, const QString& id,
                                    const QString& description,
                                    const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                    const OvLogCategory& logger);

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The sub-physics' checks, then every material a "coupledDualPorosity"
    // one over an elastic and a "dualPorosity" material, its values in range.
    bool checkLoadedData() override;
    // The stresses of the equivalent stiffness at every point, then the
    // solid's node results of those, then the flow's.
    bool calcDerivedResults(bool final) override;

protected:
    // Without a material list the registry's default, a continuum one,
    // would be taken: refused before the sub-physics load.
    bool checkAndLoadPrivateData(LuaTable& table) override;

private:
    // The element's material with both links; null (logged) otherwise.
    const OvpCoupledDualPorosityMaterial* dualMaterial(const OvpFemPhysicsCommonMaterial* material) const;
    // The stress update at every point of an element; false when one fails.
    bool updateElementStresses(const OvElement* element);
};
