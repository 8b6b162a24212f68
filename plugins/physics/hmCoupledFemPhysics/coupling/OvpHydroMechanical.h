#pragma once
// Biot's monolithic displacement - pore-pressure physics of saturated
// porous continua ("PlaneStrain", "Axisymmetric", "3D"): per element
//   K = [Kuu  -Q ; 0  H],  C = [0  0 ; Q^T  S],
//   Fint = [sum B^T (sigma' - alpha p m) dV ; H p],
// with Q = alpha B^T m Np^T dV, S = (1/M) Np Np^T dV (lumped unless
// "useConsistentMatrix"), 1/M = (alpha - phi) / Ks + phi / Kw and
// alpha = 1 - K / Ks. B, D and sigma' come from the solid sub-physics,
// the pressure gradients, H and the fluid gravity from the flow one; the
// pressure is interpolated linearly over the vertices. Elements assemble on
// the worker threads, on the solid's per-thread material point and D.

#include "coupling/OvpHmCoupledFemPhysics.h"

class OvpHydraulicMaterial;
class OvpMechanicalMaterialElastic;
class OvpPorousElasticMaterial;

class OvpHydroMechanical : public OvpHmCoupledFemPhysics
{
public:
    OvpHydroMechanical(const char* typeName, OvSimulationData* simulation, const QString& id,
                       const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                       const OvLogCategory& logger);

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The base's checks, the links and values of every material and
    // "permeabilityUpdate" (equivalent continua only).
    bool checkLoadedData() override;
    // With "permeabilityUpdate" the apertures follow every step, whichever
    // solver asks.
    bool calcDerivedResults(bool final) override;

private:
    // The element's material and its two links as the classes the element
    // evaluates; false (logged) when one is missing.
    struct Materials {
        const OvpPorousElasticMaterial* coupled = nullptr;
        const OvpMechanicalMaterialElastic* elastic = nullptr;
        const OvpHydraulicMaterial* hydro = nullptr;
    };
    bool permeabilityUpdate() const;
    bool elementMaterials(const OvpFemPhysicsCommonMaterial* material, Materials& out) const;
    // Constant values out of range at one element of the material.
    bool checkMaterialValues(const OvElement* element, const Materials& m) const;
};
