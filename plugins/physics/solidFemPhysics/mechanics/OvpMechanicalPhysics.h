#pragma once
// Base of every displacement-based physics of the solid plugin: the shared
// description (state variable "u", stress and strain attributes, loads,
// boundary conditions), the load and boundary-condition hooks, and what the
// element kernels share: the material point, the constitutive matrix and the
// kinematic slots the element templates fill.

#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalContact.h"
#include "physics/OvpFemPhysicsCommon.h"

#include <QPair>
#include <QVector>

#include <vector>

#include <armadillo>

class OvShape;

class OvpMechanicalPhysics : public OvpFemPhysicsCommon
{
public:
    // Indices of the description lists.
    enum AttributeIndex {
        IsoParametric = 0,
        StressMode,
        StrainMode,
        PlasticStrainMode,
        EnabledBodyForce,
        EnabledGravity,
        Geometric,
        ReactionForceMode,
        ReturnMappingInfo,
        K0ManualDeterminat,
        ResetStrain,
        ContactProblem
    };
    enum PropertyIndex { PlaneWidth = 0, SelfWeight, Gravity, DryDensity, BulkDensity };
    enum GaussIndex {
        GaussStress = 0,
        GaussOldStress = 1,
        GaussResidualStress = 2,
        GaussStrain = 3,
        GaussOldStrain = 4,
        GaussYsr = 5,
        GaussOldYsr = 6,
        GaussState = 7,
        GaussOldState = 8,
        GaussIter = 9,
        GaussOldIter = 10,
        GaussSubstep = 11,
        GaussOldSubstep = 12,
        GaussLinesearch = 13,
        GaussOldLinesearch = 14
    };
    enum BcIndex { NodeDisplacements = 0, NodeForces, PressureLoad, HydrostaticLoad, WaterPressure };
    enum NodeAttributeIndex {
        NodeStress = 0,
        NodeStrain,
        ReactionForce,
        ContactForce,
        ContactDisplacement,
        ContactVariable,
        OldContactVariable
    };

    OvpMechanicalPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                         const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                         const OvLogCategory& logger);
    ~OvpMechanicalPhysics() override;

    const char* pluginName() const override { return "SolidFemPhysics"; }
    const char* pluginType() const override { return _typeName; }

    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int k,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override;
    // Warns of displacement components whose default is 0: a prescribed 0
    // reads as left at its default there, so it stays free.
    bool checkLoadedData() override;
    FemResultType fillElementDataForLoads(const OvElement* element, int load, OvpFemVectorSet& vectors) override;
    FemResultType fillContactData(const OvContactBoundaryCondition* bc, int first, int second,
                                  const OvMatrixDof& dof, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool calcDerivedResults(bool) override { return true; }
    bool supportsStateDumping() override { return true; }
    // A restored run applies no initial conditions again and starts from the
    // restored stress and strain, so the derived pass sees no increment.
    bool stateLoaded(OvStateDump* dump) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    unsigned int stress_state() const;
    virtual FemResultType fillElementDataPressBc(const OvElement* element, const OvBoundaryCondition* bc, int line,
                                                 int k, int border, arma::mat& K, arma::vec& f);
    virtual FemResultType fillElementDataHydPressBc(const OvElement* element, const OvBoundaryCondition* bc,
                                                    int line, int k, int border, arma::mat& K, arma::vec& f);
    virtual FemResultType fillElementDataWaterSheepPressBc(const OvElement* element, const OvBoundaryCondition* bc,
                                                           int line, int k, int border, arma::mat& K, arma::vec& f);
    virtual bool calcMaterialDerivedResults() { return true; }
    // B (2d x n d, sized by the caller) at one point; X has one row per node.
    virtual double fillBuMatrix(const OvElement* e, const OvShape* shape, const arma::vec& natCoord,
                                const arma::mat& X, const arma::vec& N, const arma::mat& J, arma::mat& B) = 0;
    virtual void fillMiddleCoordinates(const OvElement* e, arma::mat X, arma::mat& mid) const;
    virtual double axisymmetricFactor(const OvElement*, const arma::mat&, const arma::vec&) { return 1.0; }
    virtual bool isPlaneStress() { return false; }
    virtual bool isAxisymmetric() { return false; }
    virtual arma::vec timeSim() const;

    // The calling thread's material point and constitutive matrix: the main
    // thread's own, a worker's copy made by prepareThreadSlots.
    OvpMechanicPoint* mechanicPoint() const;
    arma::mat& dep();
    // The element's displacements, node after node.
    void fillElementDisplacements(const OvElement* e, arma::vec& u) const;

protected:
    bool checkAndLoadContactBcAccessors() override;
    void setMechanicPoint(OvpMechanicPoint* point);
    // A new material point with each (point field, Gauss attribute) of both
    // lists bound; true when every one of the first list has an accessor.
    bool bindMechanicPoint(const QVector<QPair<int, int>>& required, const QVector<QPair<int, int>>& optional = {});
    // The previous stress and strain of every point into the dump.
    bool addPointStateItems(OvStateDump* dump, bool fixedSize, int group) const;
    bool initialConditionsPending() const { return _initialConditions; }
    void setInitialConditionsPending(bool pending) { _initialConditions = pending; }
    // Copies of the main thread's material point and constitutive matrix for
    // every worker thread, so that elements assemble concurrently; on the
    // main thread before a parallel element loop.
    void prepareThreadSlots();
    // The plane width at a point in 2D, 1 otherwise.
    double planeWidth(const OvElement* e, const arma::vec* natCoord, int ip) const;
    // An inverted, collapsed or broken cell gives a determinant that is not
    // positive: logged with the cell, false. ip counts from 0.
    bool checkJacobianDet(const OvElement* e, double det, int ip) const
    {
        return det > 0.0 || jacobianDetError(e, det, ip);
    }

private:
    // The three pressure hooks: nodal pressures p (m entries, or one uniform
    // value) integrated over the border against its normal.
    enum PressureKind { Uniform, Hydrostatic, Water };
    FemResultType integratePressure(PressureKind kind, const OvElement* element, int line, int k, int border,
                                    arma::vec& f);
    bool jacobianDetError(const OvElement* e, double det, int ip) const;
    // Non-finite values of the conditions: refused with the condition, the
    // property and the entry. Constant values once at load; values of
    // functions where they are evaluated (fixed dofs, forces, pressures).
    bool checkConstantBcValues() const;
    bool nonFiniteBcValue(int value, int line) const;
    bool checkFunctionBcValues(int bc, const QList<int>& components, bool skipDefault, const QList<double>& values) const;

    OvpMechanicalContact _contact;
    struct alignas(64) ThreadSlot
    {
        OvpMechanicPoint point;
        arma::mat dep;
    };

    OvpMechanicPoint* _point = nullptr;
    arma::mat _dep;
    // Index k - 1 for worker k; the main thread uses _point and _dep.
    std::vector<ThreadSlot> _threadSlots;
    bool _initialConditions = true;
    const char* _typeName;
};
