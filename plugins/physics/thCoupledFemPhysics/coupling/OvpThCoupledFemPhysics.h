#pragma once
// Base of the thermo-hydraulic couplings: pore pressure "P" and temperature
// "T" on the same nodes, solved in one system. It holds the heat and the
// flow sub-physics (read from the same physics table), hands their fixed
// values and nodal forces on, links each "thermoPorous" material to the
// flow sub-physics' material of that name, and reads the fluid's
// conductivity "kF".

#include "physics/OvpFemPhysicsCoupled.h"

#include <armadillo>

class OvpHeatFemPhysics;
class OvpHydraulic;

class OvpThCoupledFemPhysics : public OvpFemPhysicsCoupled
{
public:
    enum PropertyId { FluidConductivity = 0, SolidExpansion, FluidExpansion, FluidDensity, FluidHeatCapacity };
    enum AttributeId { IsoParametric = 0 };

    OvpThCoupledFemPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                           const QString& description, const OvpFemPhysicsCommonMaterialFactory* materials,
                           const OvLogCategory& logger);
    ~OvpThCoupledFemPhysics() override;

    const char* pluginName() const override { return "ThCoupledFemPhysics"; }
    const char* pluginType() const override { return _typeName; }
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    // Each sub-physics answers with its own flag; constant is both.
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                          bool& constant) const override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    // K (sized d x d by the caller) from "kF"; a null point with index -1
    // gives the element value.
    void fillFluidConductivityMatrix(arma::mat& K, const OvElement* element, const arma::vec* point,
                                     int index) const;

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;

    const char* _typeName;
    OvpHeatFemPhysics* _thermal = nullptr;
    OvpHydraulic* _hydraulic = nullptr;
};
