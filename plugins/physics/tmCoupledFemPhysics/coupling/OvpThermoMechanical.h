#pragma once
// The monolithic thermo-mechanical physics ("TMPlaneStrain",
// "TMPlaneStress", "TM3D", "TMAxisymmetric"): displacements and
// temperature in one system over a mechanical and a heat sub-physics read
// from the same physics table. Per node the displacements, then T. The
// mechanical material of each point gets the strain B u - alpha (T - T0) m;
// K holds K_uu, the
// coupling -alpha B^T D m N^T (displacement rows, temperature columns) and
// the conduction on T; C the heat capacity. The temperature rows carry no
// displacement term. Single-threaded: it writes the mechanical
// sub-physics' one material point and D.

#include "physics/OvpFemPhysicsCoupled.h"

#include <armadillo>

class OvpHeatFemPhysics;
class OvpMechanicalPhysics;

class OvpThermoMechanical : public OvpFemPhysicsCoupled
{
public:
    OvpThermoMechanical(const char* typeName, OvSimulationData* simulation, const QString& id,
                        const QString& description, const OvpFemPhysicsCommonMaterialFactory* materials,
                        const OvLogCategory& logger);
    ~OvpThermoMechanical() override;

    const char* pluginName() const override { return "TmCoupledFemPhysics"; }
    const char* pluginType() const override { return _typeName; }
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    // Mechanical pressure loads reach the displacement rows, heat
    // conditions the temperature rows.
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int index,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    // Each sub-physics answers with its own flag; constant is both.
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                          bool& constant) const override;
    bool calcDerivedResults(bool final) override;
    bool supportsStateDumping() override { return true; }
    bool addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group) override;
    bool stateLoaded(OvStateDump* dump) override;
    bool checkLoadedData() override;
    // The coupled materials' initial conditions, once and after a restore.
    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;

private:
    enum AttributeId { IsoParametric = 0, ReferenceTemperature };
    // Positions of the element arrays: per node the d displacements, then
    // T, the list's order whatever the dof numbers.
    struct Layout {
        int d, n, nT;
        int u(int node, int j) const { return node * (d + 1) + j; }
        int t(int node) const { return node * (d + 1) + d; }
        int size() const { return n * (d + 1); }
    };
    Layout layout(const OvElement* element) const;
    // The element at its points: the mechanical material evaluated with the
    // mechanical strain, and the arrays the sets ask for (all null: only the
    // stresses). referenceLoad: the reference temperature's load into Fe.
    FemResultType evaluate(const OvElement* element, arma::mat* K, arma::mat* C, arma::vec* Fi, arma::vec* Fe,
                           bool referenceLoad);
    arma::vec thermalDirection() const;

    const char* _typeName;
    OvpMechanicalPhysics* _mechanical = nullptr;
    OvpHeatFemPhysics* _thermal = nullptr;
    bool _initialConditionsPending = true;
};
