#pragma once
// Base of the hydro-mechanical physics: a coupled physics over a solid and
// a flow sub-physics of the same physics table. It owns the element dof
// layout (per node the displacement components, then on the pressure nodes
// the pressures, in the order of its state variables, whatever numbers the
// mesh gives them), links the coupled materials to the sub-physics'
// materials, sends surface loads and border flows to the sub-physics'
// fillers and gathers their fixed dofs and nodal forces. The derived class
// supplies the element routine.

#include "physics/OvpFemPhysicsCoupled.h"

#include <armadillo>

class OvpHydraulic;
class OvpMechanicalPhysics;

class OvpHmCoupledFemPhysics : public OvpFemPhysicsCoupled
{
public:
    OvpHmCoupledFemPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                           const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                           const OvLogCategory& logger);
    OvpHmCoupledFemPhysics(const OvpHmCoupledFemPhysics&) = delete;
    OvpHmCoupledFemPhysics& operator=(const OvpHmCoupledFemPhysics&) = delete;
    ~OvpHmCoupledFemPhysics() override;

    const char* pluginName() const override { return "HmCoupledFemPhysics"; }
    const char* pluginType() const override { return _typeName; }
    const OvElementDof* dofMapping(OvCellType type) const override;
    using OvpFemPhysicsCoupled::dofMapping;
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int k,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override;
    bool supportsStateDumping() override { return true; }
    // The sub-physics' checks first, then quadratic cells against
    // "isoParametric".
    bool checkLoadedData() override;
    // The coupled base passes only the loading steps on.
    bool stateLoaded(OvStateDump* dump) override;
    bool addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group) override;
    // The pressures of the nodes without a pressure dof, then the
    // sub-physics' results.
    bool calcDerivedResults(bool final) override;

    // The element entries of the displacements (node by node, component by
    // component) and of the pressures (node by node).
    virtual void fillDofIndexPosition(const OvElement* element, QList<int>& uIdx, QList<int>& pIdx) const;

    OvpMechanicalPhysics* mechanicalPhysics() const { return _mechanical; }
    OvpHydraulic* flowPhysics() const { return _flow; }

protected:
    // The element arrays a call asks for, zeroed at the element's dof count;
    // the force vector only for an element routine that fills one.
    struct ElementArrays {
        ElementArrays(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors, arma::uword numDof, bool forces);
        const bool wantK, wantC, wantFi, wantF;
        arma::mat& K;
        arma::mat& C;
        arma::vec& Fi;
        arma::vec& Fe;
    };
    // False (logged) when an array asked for holds a value that is not finite.
    bool finiteElementArrays(const OvElement* element, const ElementArrays& arrays) const;
    // False (logged) unless the Jacobian determinant at the point is positive.
    bool positiveJacobian(const OvElement* element, double det, int point) const;

    // The table every derived class starts from.
    static QMap<QString, QVariant> baseDescription();
    // Creates the two sub-physics, solid first.
    void createSubPhysics(const QString& solidType, const QString& flowType);
    bool checkAndLoadPrivateData(LuaTable& table) override;
    // The axisymmetric types ("Axisymmetric", "AxInterface") take
    // two-dimensional meshes only, as their sub-physics do.
    bool checkMeshDimension(int dim) override;
    // Logs the refusal of a value and gives false.
    bool outOfRange(const QString& property, const QString& owner, double value) const;
    // Quadratic cells against "isoParametric"; false (logged) when refused.
    virtual bool checkPressureNodes() const;
    // The number of pressure nodes of an element.
    int pressureNodes(const OvElement* element) const;

private:
    const char* _typeName;
    QString _solidType;
    QString _flowType;
    OvpMechanicalPhysics* _mechanical = nullptr;
    OvpHydraulic* _flow = nullptr;
};
