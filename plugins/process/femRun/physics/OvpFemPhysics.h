#pragma once
// Abstract base of every finite-element physics: what all of them share
// (mesh, element groups, rule set, discontinuity set, bound boundary
// conditions and load regions) and the hooks through which the FEM solvers
// drive them. The defaults let a physics override only what it supports;
// element hooks that are not overridden return 2, which stops the solver.

#include "model/OvPhysics.h"

#include "geometry/OvCellType.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class OvAccessorProxy;
class OvBorderIntegrationRule;
class OvCellGroupSet;
class OvElement;
class OvElementDof;
class OvElementMesh;
class OvGaussAccessor;
class OvIntegrationRule;
class OvMatrixDof;
class OvStateDump;
class OvpFemAssembler;
class OvpFemMatrixSet;
class OvpFemVectorSet;
namespace arma {
template <typename eT>
class Col;
}  // namespace arma

class OvpFemPhysics : public OvPhysics
{
public:
    enum FemResultType { FemOk = 0, FemError = 2 };
    enum FemSupportedParallelMethods { FemParallelElementAssembly = 1 };

    OvpFemPhysics(OvSimulationData* simData, const QString& id, const QString& description,
                  const OvLogCategory& logger);
    // A copy would share the accessors a derived physics owns.
    OvpFemPhysics(const OvpFemPhysics&) = delete;
    OvpFemPhysics& operator=(const OvpFemPhysics&) = delete;
    ~OvpFemPhysics() override;

    const char* pluginName() const override = 0;
    const char* pluginType() const override = 0;
    bool loadPrivateData(LuaTable& table) override;
    void printParameters(const OvLogCategory& logger) override;

    // Whether the equation of a node's dof (the node's mesh index), which
    // this physics left empty, is meant to be held by a unit diagonal (a
    // phase absent from a saturated zone keeps its pressure): the solvers
    // then do not refuse it. Every other empty equation is refused.
    virtual bool holdsEmptyEquation(int, int) const { return false; }
    // Whether a Newton step of the transient nonlinear solver that raises
    // the residual is to be halved (up to four times) before the next solve:
    // for kernels whose equations change character within a step (a phase
    // that enters or leaves), where a full step can overshoot far.
    virtual bool backtracksIncrements() const { return false; }
    // Shortens the transient nonlinear step's predicted change of the
    // physics' own equations where it would change their character too far
    // at once (a saturation that jumps across a front): increment holds
    // each equation's change from state, both in the assembler's equation
    // order. Answers the number of equations shortened.
    virtual int limitIncrement(const OvpFemAssembler&, const arma::Col<double>&, arma::Col<double>&) const
    {
        return 0;
    }
    // Whether the stiffness it assembles may change with the state it is
    // evaluated at (a material that yields, contact, large displacements):
    // full Newton then lets the last tangent's kept factor go before the
    // next assembly, which would otherwise hold it beside the new matrix.
    // A physics whose stiffness does not (linear elasticity) says false:
    // the factor then stays where it fits, and the next matrix's values
    // decide whether it serves.
    virtual bool tangentFollowsState() const { return true; }
    virtual bool checkPhysicsDependencies(const QList<OvpFemPhysics*>& physics, int index);
    virtual bool dofByElement(bool* a = nullptr, bool* b = nullptr, bool* c = nullptr) const;
    virtual const OvElementDof* dofMapping(const OvElement* element) const;
    virtual const OvElementDof* dofMapping(OvCellType type) const = 0;
    virtual Unit dofUnit(int dof) = 0;
    virtual Unit timeUnit() = 0;
    virtual const QList<QPair<int, OvValueAccessor*>>& dofForceAttributes() const;
    virtual bool supportsCellType(OvCellType type) const = 0;
    virtual bool supportsParallel(FemSupportedParallelMethods method) const;
    virtual bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors);
    virtual void afterElementStiffnessLoop();
    virtual FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                          OvpFemVectorSet& vectors) = 0;
    virtual const QStringList& supportedBcTypes() const;
    virtual bool bcAffectsCalc(const OvBoundaryCondition* bc) const;
    virtual FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int a,
                                               int b, int c, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors);
    virtual bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const;
    virtual bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                  bool& constant) const;
    virtual const QStringList& supportedContactBcTypes() const;
    virtual FemResultType fillContactData(const OvContactBoundaryCondition* bc, int a, int b,
                                          const OvMatrixDof& dof, OvpFemMatrixSet& matrices,
                                          OvpFemVectorSet& vectors);
    virtual const QStringList& supportedExternalLoads() const;
    virtual FemResultType fillElementDataForLoads(const OvElement* element, int load, OvpFemVectorSet& vectors);
    virtual bool calcDerivedResults(bool final);
    virtual bool supportsStateDumping();
    virtual bool addStateItemsToGroup(OvStateDump* dump, bool a, int b);
    virtual bool fillStateControlMapData(QMap<QString, QVariant>& map);
    virtual bool stateControlMapDataLoaded(const QMap<QString, QVariant>& map);
    virtual bool stateAboutToBeSaved(OvStateDump* dump);
    virtual bool stateSaved(OvStateDump* dump);
    virtual bool stateAboutToBeLoaded(OvStateDump* dump);
    virtual bool stateLoaded(OvStateDump* dump);
    virtual QList<int> changedElements();
    virtual void clearChangedElements();

    OvElementMesh* mesh() const { return _mesh; }
    const OvCellGroupSet* meshGroupSet() const { return _groupSet; }
    int integrationRuleSet() const { return _ruleSet; }
    // False, keeping the old set, for an index the mesh does not have.
    bool setIntegrationRuleSet(int ruleSet);
    OvDiscontinuitySet* discontinuitySet() const { return _discontinuitySet; }
    const QMap<QString, const OvBoundaryCondition*>& boundaryConditions() const { return _bcMap; }
    const QMap<QString, const OvContactBoundaryCondition*>& contactBoundaryConditions() const
    {
        return _contactBcMap;
    }
    int numSupportedExternalLoads() const { return _loadGroupSets.size(); }
    const OvCellGroupSet* externalLoadGroupSet(int load) const { return _loadGroupSets[load]; }

    const OvIntegrationRule* elementIntegrationRule(OvCellType type) const;
    const OvBorderIntegrationRule* borderIntegrationRule(OvCellType type, int border) const;
    const OvBorderIntegrationRule* edgeIntegrationRule(OvCellType type) const;
    const OvBorderIntegrationRule* faceIntegrationRule(OvCellType type, int face) const;

    // The mesh values with history (beyond its state variables) whose
    // previous state the physics reads: the state a step of its solver
    // accepts. Where several solvers step one mesh, each accepts its own.
    const QStringList& historyValues() const { return _historyValues; }

    // "id(unit)" per non-null accessor, joined with ", ".
    static QString accessorListText(const QVector<OvValueAccessor*>& accessors);
    static QString accessorListText(const QVector<OvAccessorProxy*>& accessors);

protected:
    virtual bool checkMeshDimension(int dim) = 0;
    virtual bool checkAndLoadPrivateData(LuaTable& table) = 0;
    virtual bool checkAndLoadDofMapping(LuaTable& stateVars) = 0;
    virtual bool checkAndLoadPropertyAccessors(LuaTable& properties) = 0;
    virtual bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) = 0;
    virtual bool checkAndLoadExternalLoadAccessors(LuaTable& externalLoads) = 0;
    virtual bool checkAndLoadBcAccessors() = 0;
    virtual bool checkAndLoadContactBcAccessors() = 0;
    virtual bool checkAndLoadDiscontinuitySetAccessors(LuaTable& properties) = 0;
    virtual OvGaussAccessor* createGaussAttributeAccessor(const OvElementMesh* mesh, const QString& name, int state,
                                                          bool locked, const Unit& unit,
                                                          const OvLogCategory& logger) const;
    // Every key of the physics table (table empty) or of one of its mapping
    // tables ("stateVars", "properties", ...) that a reader of this physics
    // takes; loading refuses the others.
    virtual QStringList definitionKeys(const QString& table) const;

    // A new accessor (caller owns it) of a Gauss attribute, checked against
    // the requested shape, rule set, function policy and history; with
    // create, a required attribute that is missing is added to the mesh.
    OvGaussAccessor* gaussAttributeAccessor(OvElementMesh* mesh, QString name, const QString& description,
                                            LuaTable& names, const Unit& unit, bool required, int dimType,
                                            int nlin, int ncol, int history, bool acceptFunctions, bool create,
                                            const QString& format, int createHistory, bool quiet) const;

    void addHistoryValue(const QString& id)
    {
        if (!_historyValues.contains(id))
            _historyValues << id;
    }

    // For a coupled physics setting up its auxiliary physics.
    void setMesh(OvElementMesh* mesh) { _mesh = mesh; }
    void setMeshGroupSet(const OvCellGroupSet* set) { _groupSet = set; }

private:
    bool checkDefinitionKeys(LuaTable& definition, const QString& table);

    // A coupled physics hands its mesh, groups, rule set and conditions to
    // its auxiliary physics.
    friend class OvpFemPhysicsCoupled;

    bool loadGroupSet(LuaTable& groups, QList<int>& ids, bool& disjoint, QString& err) const;
    template <class Bc>
    bool bindConditions(LuaTable& table, const char* key, QMap<QString, const Bc*>& map, bool contact);

    OvElementMesh* _mesh = nullptr;
    const OvCellGroupSet* _groupSet = nullptr;
    int _ruleSet = 0;
    OvDiscontinuitySet* _discontinuitySet = nullptr;
    QMap<QString, const OvBoundaryCondition*> _bcMap;
    QMap<QString, const OvContactBoundaryCondition*> _contactBcMap;
    QVector<const OvCellGroupSet*> _loadGroupSets;
    QStringList _historyValues;
};
