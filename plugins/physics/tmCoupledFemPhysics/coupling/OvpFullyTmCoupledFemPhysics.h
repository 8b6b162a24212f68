#pragma once
// Base of the monolithic thermo-mechanical physics: displacements and
// temperature in one system over a mechanical and a heat sub-physics read
// from the same physics table. It owns the element dof layout (per node the
// displacements, then on the temperature nodes T, in the order of its state
// variables whatever numbers the mesh gives them; the temperature nodes are
// every node, or the vertices when "isoParametric" is false), the model-file
// vocabulary the couplings share, the links of the coupled materials to the
// mechanical sub-physics' materials, and hands surface loads, heat
// conditions, fixed values and nodal forces to the sub-physics. The derived
// class supplies the element routine.

#include "physics/OvpFemPhysicsCoupled.h"

#include <armadillo>

class OvpHeatFemPhysics;
class OvpMechanicalPhysics;

class OvpFullyTmCoupledFemPhysics : public OvpFemPhysicsCoupled
{
public:
    OvpFullyTmCoupledFemPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                                const QString& description, const OvpFemPhysicsCommonMaterialFactory* materials,
                                const OvLogCategory& logger);
    OvpFullyTmCoupledFemPhysics(const OvpFullyTmCoupledFemPhysics&) = delete;
    OvpFullyTmCoupledFemPhysics& operator=(const OvpFullyTmCoupledFemPhysics&) = delete;
    ~OvpFullyTmCoupledFemPhysics() override;

    const char* pluginName() const override { return "TmCoupledFemPhysics"; }
    const char* pluginType() const override { return _typeName; }
    const OvElementDof* dofMapping(OvCellType type) const override;
    using OvpFemPhysicsCoupled::dofMapping;
    // Mechanical pressure loads reach the displacement rows, heat
    // conditions the temperature rows.
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int index,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    // Each sub-physics answers with its own flag; constant is both.
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                          bool& constant) const override;
    bool supportsStateDumping() override { return true; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    // The element entries of the displacements (node by node, component by
    // component) and of the temperatures (node by node).
    void fillDofIndexPosition(const OvElement* element, QList<int>& uIdx, QList<int>& tIdx) const;

protected:
    enum AttributeId { IsoParametric = 0, ReferenceTemperature, ThermalStrain };
    enum GaussId { GaussThermalStrain = 0 };

    // Positions of the element arrays: on the nT temperature nodes the d
    // displacements, then T; the other nodes' displacements after them.
    struct Layout {
        int d, n, nT;
        int u(int node, int j) const { return node < nT ? node * (d + 1) + j : nT + node * d + j; }
        int t(int node) const { return node * (d + 1) + d; }
        int size() const { return n * d + nT; }
    };
    Layout layout(const OvElement* element) const;

    // The table every derived class starts from.
    static QMap<QString, QVariant> baseDescription();
    // Creates the two sub-physics by plugin and type name.
    void createSubPhysics(const char* mechanical, const char* heat);
    // The sub-physics first (the mechanical one with "isoParametric" true:
    // its displacements live on every node), then the links of the coupled
    // materials to the mechanical materials of the same name.
    bool checkAndLoadPrivateData(LuaTable& table) override;

    OvpMechanicalPhysics* _mechanical = nullptr;
    OvpHeatFemPhysics* _thermal = nullptr;

private:
    const char* _typeName;
};
