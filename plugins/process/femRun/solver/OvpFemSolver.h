#pragma once
// The linear static FEM solver and the base of every other FEM solver: it
// owns the assembler and the global sets, runs the assembly loop over the
// element, boundary, contact and load contributions of its physics, imposes
// prescribed forces and fixed dofs, solves through the numerical solver and
// writes the solution into the node state variables.

#include "dump/OvGroupDumpItem.h"
#include "physics/OvpFemPhysics.h"
#include "solver/OvpFemSolverOptions.h"
#include "assembly/OvpFemVectorSet.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QVariant>

#include <cstdio>
#include <functional>
#include <initializer_list>

struct lua_State;
class OvCellBoundary;
class OvCellGroupSet;
class OvNumSolver;
class OvSimulationData;
class OvpFemAssembler;
class OvpFemAssemblerMatrixCombiner;
class OvpFemAssemblerVectorCombiner;
class UnitConverter;

class OvpFemSolver : public QObject, public OvGroupDumpItem
{
    Q_OBJECT

public:
    typedef OvpFemPhysics::FemResultType FemResultType;

    OvpFemSolver(OvElementMesh* mesh, OvSimulationData* simulationData, const QList<OvpFemPhysics*>& physics,
                 OvNumSolver* numSolver, const OvpFemSolverOptions& options, const OvLogCategory& logger);
    ~OvpFemSolver() override;

    virtual bool init();
    bool run();
    bool calcLinearResidual(double* norm, double* largest, double* mean);
    bool update(int flags, QString& error);
    // The prescribed values of a (sub-)step of a solver that takes them out
    // of its system: the new ones fetched, and as the old ones (whose move
    // the step carries) those the state holds where it starts, since an
    // update between steps may have rebuilt the assembler from the new ones;
    // a retry keeps the old ones it had.
    bool updatePrescribedValues(bool retry, QString& error);

    void setMatrixCombinerObject(const OvpFemAssemblerMatrixCombiner* c) { _matrixCombiner = c; }
    void setVectorCombinerObject(const OvpFemAssemblerVectorCombiner* c) { _vectorCombiner = c; }
    // The Lua state a cancel error is raised on: the one that called the
    // fem function (null: the main thread's).
    void setLuaState(lua_State* L) { _luaState = L; }

    virtual bool fillStateControlMapData(QMap<QString, QVariant>* map);
    virtual bool stateControlMapDataLoaded(QMap<QString, QVariant>* map);
    virtual bool stateLoadedCalcDerivedResultsNonLinear() { return false; }
    // Accepts a converged step not accepted yet, so that what comes next (a
    // dump, or another solver once this one is released) starts from it;
    // false (logged) when accepting fails. Solvers that accept their steps
    // as they converge have nothing pending.
    virtual bool acceptPendingStep() { return true; }

    bool addStateItemsToGroup(OvStateDump* dump, int group) override;
    bool stateAboutToBeSaved(OvStateDump* dump) override;
    bool stateSaved(OvStateDump* dump) override;
    bool stateAboutToBeLoaded(OvStateDump* dump) override;
    bool stateLoaded(OvStateDump* dump) override;

    bool isInitialized() const { return _initialized; }
    // Whether a state dump holds items of this solver.
    bool inStateDump() const { return _inStateDump; }
    // Released while a state dump still holds its items: gives up its result
    // attributes and no longer follows the mesh, so that a next solver of
    // the same prefix initialises; the dump's items stay as they are.
    void retire();
    OvNumSolver* numSolver() const { return _numSolver; }
    // Solvers alive on the numerical solver (fem.release lets the kept
    // factor go only with the last).
    static int liveSolvers(const OvNumSolver* numSolver);
    const OvpFemAssembler* assembler() const { return _assembler; }
    const OvpFemSolverOptions& options() const { return _options; }
    const arma::Col<double>& solution() const { return _x; }
    unsigned assemblyCount() const { return _assemblyCount; }
    unsigned runCount() const { return _runCount; }
    int instanceNumber() const { return _instance; }
    int iterationAttribute() const { return _iterAttribute; }
    int iterationErrorAttribute() const { return _iterErrAttribute; }
    OvpFemMatrixSet& matrixSet() { return _matrices; }
    OvpFemVectorSet& vectorSet() { return _vectors; }

    FemResultType saveElementData(int step);

protected slots:
    virtual void meshChanged();

protected:
    bool initSolver(int fixedDofMode, bool dofToNodeIndex, bool fastUpdate);
    virtual bool initElementSets(OvNumSolver* numSolver);
    bool hasDofForceAttributes() const;
    virtual bool initResultAttributes(const QString& prefix);
    virtual bool cleanup();
    virtual bool applyFixedBoundaryConditions(int* count);
    virtual void collectGlobalContactPairs(const OvContactBoundaryCondition* bc, QList<QPair<int, int>>& pairs);

    FemResultType prepareMatrices(bool skipFixedBcs);
    // Whether a physics' stiffness follows the state: full Newton's next
    // tangent then differs from the last.
    bool tangentFollowsState() const;
    // The assembled internal forces into every physics' reaction-force
    // attributes: at the fixed equations they are the reactions; with the
    // fixed dofs removed only those are written.
    bool saveDofForceAttributes();
    FemResultType traverseElements();
    FemResultType traverseColors(int physicsIndex, const OvCellGroupSet* set);
    FemResultType fillElementData(const OvElement* element, int physicsIndex);
    // One element, boundary piece (bc given) or load region (load >= 0):
    // the physics' hook, the addition and the printing.
    FemResultType fillAndAddElement(const OvElement* element, int physicsIndex, const OvBoundaryCondition* bc,
                                    int line, int boundaryCell, int border, OvCellBoundary* boundary, int load);
    bool solveLinearSystem(bool assembledElsewhere);
    // The vectors a step checks for values that are not finite.
    enum CheckedVector { SolutionVector, ResidualVector, LoadVector };
    // Whether every entry of v is a finite number (one pass); otherwise logs
    // the physics, equation, node and dof of the first entry that is not and
    // answers false, which fails the step like a singular system.
    bool isFinite(const arma::Col<double>& v, CheckedVector kind) const;
    // Whether every equation has an entry in its row of one of the matrices
    // (square, of one size); otherwise logs the physics, equation, node and
    // dof of the first empty one, as a singular system, and answers false.
    // To be asked before a unit diagonal fills it. An empty equation that
    // the physics of its first element dof holds (holdsEmptyEquation) is
    // left to the unit diagonal, unless residual gives it a value that is
    // not 0: no increment meets that. With named, the empty one is named
    // there instead of logged.
    bool hasNoEmptyEquation(std::initializer_list<const OvSolverMatrix*> matrices, QString* named = nullptr,
                            const arma::Col<double>* residual = nullptr) const;
    // Per equation asked (one entry per equation), whether the physics of
    // its first element dof holds it when it is empty; 0 for the others.
    std::vector<char> heldWhenEmpty(const std::vector<char>& asked) const;
    // Where an equation lives: the physics, the node (1-based) and the dof
    // of the first element dof that holds it ("?" where none does).
    struct EquationPlace
    {
        QString physics, node, dof;
    };
    EquationPlace equationPlace(int equation) const;
    // Visits every element dof of every physics with its equation number,
    // in element order, until visit answers false.
    void forEachElementEquation(
        const std::function<bool(int physics, const OvElement* element, const OvElementDof* map, int k,
                                 int equation)>& visit) const;
    // The solution x on the info level when the print options ask for it.
    void printSolution();
    double timeConvert(double time) const;

    bool addFixedForces();
    bool collectFixedBcs(QVector<bool>& flags, QVector<double>& values, QList<int>& fixed);

    FemResultType traverseBoundaryElements();
    FemResultType fillElementBoundaryData(const OvElement* element, int physicsIndex, const OvBoundaryCondition* bc,
                                          int line, int boundaryCell, int border, OvCellBoundary* boundary);
    FemResultType traverseContactBoundaries();
    FemResultType fillContactData(OvMatrixDof& dof, const OvContactBoundaryCondition* bc, int physicsIndex,
                                  int first, int second);
    FemResultType traverseExternalLoads();

    void printElementData(const OvElement* element, int n, const int* equations, const OvpFemPhysics* physics,
                          const OvBoundaryCondition* bc, const OvContactBoundaryCondition* contact, int a, int b);
    void printGlobalData(bool linearSystem);
    FemResultType traverseElementsForSaving(FILE* file, int step);

    // The solver's system matrix and right-hand side.
    OvSolverMatrix* systemMatrix() const;
    arma::Col<double>* systemVector();
    [[noreturn]] void raiseCanceled();
    bool forwardStateEvent(OvStateDump* dump, bool (OvpFemPhysics::*event)(OvStateDump*), const char* message);
    bool checkInitialized();
    // The residual r of the current x: sized (with the progress line), and its
    // norm (also the iteration-error attribute), largest and mean |r_i|.
    bool sizeResidual();
    void residualStatistics(double* norm, double* largest, double* mean);

    const int _instance;
    OvElementMesh* _mesh;
    OvSimulationData* _simulationData;
    QList<OvpFemPhysics*> _physics;
    OvNumSolver* _numSolver;
    const OvLogCategory* _logger;
    QMutex _printMutex;
    bool _warnForceInvalidDof = true;
    bool _warnForceFixedDof = true;
    bool _warnFixedInvalidDof = true;
    bool _warnConflictingFixed = true;
    OvpFemSolverOptions _options;
    UnitConverter* _timeConverter = nullptr;
    OvpFemAssembler* _assembler = nullptr;
    const OvpFemAssemblerMatrixCombiner* _matrixCombiner = nullptr;
    const OvpFemAssemblerVectorCombiner* _vectorCombiner = nullptr;
    OvpFemVectorSet _vectors;
    OvpFemMatrixSet _matrices;
    arma::Col<double> _x;
    arma::Col<double> _r;
    quint32 _assemblyCount = 0;
    quint32 _runCount = 0;
    QMap<QString, QVariant> _controlMap;
    int _iterAttribute = -1;
    int _iterErrAttribute = -1;
    bool _initialized = false;
    bool _inStateDump = false;
    // The number of the last element data file written.
    bool _elementDataSaved = false;
    int _lastElementDataStep = 0;
    lua_State* _luaState = nullptr;
};
