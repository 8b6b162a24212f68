#pragma once
// Zero-thickness joints with a pore pressure ("Interface" over
// "SolidFemPhysics.Interface" and "FlowFemPhysics.Interface", "AxInterface"
// over their axisymmetric types): per point, with Bu the jump matrix, e the
// normal and A the mid-plane mapping of the element pressures,
//   K = [Bu^T D Bu s  -Q ; 0  H],  C = [0  0 ; Q^T  S],
//   Fint = [Bu^T (tau - e p) s ; H p],  Q = Bu^T e N^T A s.
// The joint material gives D and tau, the interface flow S and H of the
// conductance and leak-off the coupled material judges from the joint's
// state. Nodes carry (u, p) in that order; the mid-plane nodes of int2dl6
// only p. Joints assemble on the worker threads, each on the solid
// interface's per-thread material point and D.

#include "coupling/OvpHmCoupledFemPhysics.h"

class OvpHMInterfaceMaterial;

class OvpHydroMechanicalInterface : public OvpHmCoupledFemPhysics
{
public:
    OvpHydroMechanicalInterface(const char* typeName, OvSimulationData* simulation, const QString& id,
                                const QString& description,
                                const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger);
    ~OvpHydroMechanicalInterface() override;

    const OvElementDof* dofMapping(OvCellType type) const override;
    using OvpHmCoupledFemPhysics::dofMapping;
    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    // The displacements of the mid-plane nodes of int2dl6, then the base's results.
    bool calcDerivedResults(bool final) override;
    // A restored state keeps its open states: the initial pass is not repeated.
    bool stateLoaded(OvStateDump* dump) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The base's checks and the two links of every material.
    bool checkLoadedData() override;

    // The element entries of the displacements and of the pressures.
    void fillDofIndexPosition(const OvElement* element, QList<int>& uIdx, QList<int>& pIdx) const;

protected:
    // Interface cells are linear; the mid-plane nodes of int2dl6 carry their own pressure.
    bool checkPressureNodes() const override { return true; }

private:
    // The element's material with both links; null (logged) otherwise.
    const OvpHMInterfaceMaterial* interfaceMaterial(const OvpFemPhysicsCommonMaterial* material) const;
    // Marks the initially open points of every element.
    bool setInitialOpenStates();

    bool _openStatePending = true;
    mutable std::atomic<OvElementDof*> _maps[OV_NUM_CELL_TYPES] = {};
};
