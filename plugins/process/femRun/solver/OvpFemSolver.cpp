/*
 * Assembles and solves a linear finite element system for a list of physics that share one mesh.
 * Initialization sets up the matrix and vector sets, the assembler that numbers the equations, the
 * time unit converter and the result attributes; the run and residual calls rely on all of these.
 * An assembly passes from the physics' element, boundary, contact and load contributions through
 * the assembler into the global matrix and vector, then adds nodal forces and, in one of the two
 * fixed-dof modes, imposes the prescribed values. Two counters, one of assemblies and one of
 * completed runs, let a run reuse a system that a residual calculation has already built. A mesh
 * change discards everything and initializes again, and the last part saves and restores the
 * solution, the counters and the physics' data through a state dump.
 */
#include "solver/OvpFemSolver.h"

#include "OvLuakit.h"
#include "assembly/OvpFemAssembler.h"
#include "assembly/OvpFemAssemblerCombiner.h"
#include "assembly/OvpFemElementColoring.h"
#include "assembly/OvpFemElementWalk.h"
#include "dump/OvStateDump.h"
#include "dump/OvStateDumpVariantMapDataItem.h"
#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "luakit/LuaEnv.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvMatrixDof.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "results/OvResultsData.h"
#include "solver/OvSolverMatrix.h"
#include "thread/OvTaskManager.h"
#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"
#include "unit/UnitConverter.h"
#include "utils/OvMatrixUtils.h"
#include "utils/OvVectorUtils.h"

#include <QAtomicInt>
#include <QHash>
#include <QMutexLocker>

#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Source of the instance numbers: the first solver gets 1, the next 2. The counter is never
// decreased, so destroying a solver does not free its number for a later one.
QAtomicInt instanceCounter(0);

// Guards liveCounts, which the constructor, the destructor and liveSolvers() all touch.
QMutex liveMutex;
// Number of existing solver objects per numerical solver. An entry is dropped when its count
// reaches 0, so a missing key means that no solver object uses it.
QHash<const OvNumSolver*, int> liveCounts;

const QString dashLine = QStringLiteral("---------------------------------------------------");

// The control map item: fills the map from the solver before a save and
// hands it back after a load.
class OvSolverControlMapDumpItem : public OvStateDumpVariantMapDataItem
{
public:
    // The item works on the solver's own control map and keeps a bare pointer to the solver, so
    // the solver has to outlive every save or load that goes through the item.
    OvSolverControlMapDumpItem(qint32 id, QVariantMap& map, const OvLogCategory& logger, OvpFemSolver* solver)
        : OvStateDumpVariantMapDataItem(id, map, false, logger, QStringLiteral("FemSolverCtrlMap")),
          _solver(solver)
    {
    }
    bool fillMapData(QMap<QString, QVariant>& map) override { return _solver->fillStateControlMapData(&map); }
    bool mapDataLoaded(QMap<QString, QVariant>& map) override { return _solver->stateControlMapDataLoaded(&map); }

private:
    OvpFemSolver* _solver;
};

}  // namespace

// Only stores its arguments and registers the object. No matrix, assembler or result attribute
// exists until init() or initSolver() has succeeded, and until then _initialized has to be false
// for checkInitialized() to refuse work.
OvpFemSolver::OvpFemSolver(OvElementMesh* mesh, OvSimulationData* simulationData,
                           const QList<OvpFemPhysics*>& physics, OvNumSolver* numSolver,
                           const OvpFemSolverOptions& options, const OvLogCategory& logger)
    : QObject(nullptr), _instance(instanceCounter.fetchAndAddOrdered(1) + 1), _mesh(mesh),
      _simulationData(simulationData), _physics(physics), _numSolver(numSolver), _logger(&logger),
      _options(options)
{
    {
        const QMutexLocker lock(&liveMutex);
        ++liveCounts[numSolver];
    }
    // The option lists the names of warnings to silence. If it is not set, the empty default gives
    // an empty list and all four warnings stay on; a list holding only "FixedBcForInvalidDof"
    // turns off just _warnFixedInvalidDof.
    const QStringList disabled = simulationData->optionValue(QStringLiteral("disabledWarnings"), QVariant())
                                     .toStringList();
    _warnForceInvalidDof = !disabled.contains(QStringLiteral("PrescribedForceForInvalidDof"));
    _warnForceFixedDof = !disabled.contains(QStringLiteral("PrescribedForceForFixedDof"));
    _warnFixedInvalidDof = !disabled.contains(QStringLiteral("FixedBcForInvalidDof"));
    _warnConflictingFixed = !disabled.contains(QStringLiteral("ConflictingFixedBcValue"));
    // From here on a mesh change rebuilds the solver without any call from its owner; retire()
    // ends this link.
    connect(mesh, &OvMesh::meshChanged, this, &OvpFemSolver::meshChanged);
}

OvpFemSolver::~OvpFemSolver()
{
    // The qualified name makes it plain that this class's own version runs: a derived part is
    // already destroyed at this point, so no override could be reached.
    OvpFemSolver::cleanup();
    const QMutexLocker lock(&liveMutex);
    // Removing the entry at zero keeps the table from collecting keys of numerical solvers that no
    // solver object uses any more.
    if (--liveCounts[_numSolver] == 0)
        liveCounts.remove(_numSolver);
}

// Takes the solver out of service without destroying it, for the case where a state dump still
// refers to it. The solution vector and the assembler are left in place; only the links to the
// mesh signal and to the results data are cut.
void OvpFemSolver::retire()
{
    // Without this, a later mesh change would initialize the retired solver again and register its
    // result attributes once more.
    disconnect(_mesh, &OvMesh::meshChanged, this, &OvpFemSolver::meshChanged);
    if (_simulationData->resultsData())
        _simulationData->resultsData()->removeRegisteredAttributes(this);
    _iterAttribute = _iterErrAttribute = -1;
}

// Returns 0 for a numerical solver that was never used or whose last solver object is gone.
int OvpFemSolver::liveSolvers(const OvNumSolver* numSolver)
{
    const QMutexLocker lock(&liveMutex);
    return liveCounts.value(numSolver);
}

// One physics whose tangent depends on the state is enough to make the answer true for the whole
// system.
bool OvpFemSolver::tangentFollowsState() const
{
    for (const OvpFemPhysics* p : _physics)
        if (p->tangentFollowsState())
            return true;
    return false;
}

bool OvpFemSolver::init()
{
    // The plain linear solver asks for fixed dofs to be left out of the system. This is only a
    // default: a mode set explicitly in the options wins in initSolver().
    return initSolver(OvpFemAssembler::RemoveFixedDofs, false, false);
}

// Builds everything the solver needs, in an order where each step uses the one before. Once the
// element sets are being built, each failure returns through cleanup(), which frees the partial
// state and yields false; the dependency check fails earlier, with nothing built yet.
bool OvpFemSolver::initSolver(int mode, bool dofToNodeIndex, bool fastUpdate)
{
    // Cleared first, so that a failure at any later step leaves the solver refusing work.
    _initialized = false;
    // With no active cells there is nothing to solve, which counts as success. _assembler stays
    // null in this state, and that is why run(), update() and calcLinearResidual() return true
    // when they find it null.
    if (_mesh->numActiveCells() == 0) {
        _initialized = true;
        return true;
    }
    OV_LOG(*_logger, ExtInfoLevel, tr("Initializing the FEM solver..."));
    OvTimeMsg timer(*_logger, tr("  *** FEM solver initialization"));
    // Each physics gets the full list and its own position in it, so it can check which others are
    // present and where they stand relative to it.
    for (int i = 0; i < _physics.size(); ++i)
        if (!_physics[i]->checkPhysicsDependencies(_physics, i))
            return false;

    // The automatic choice is settled here and written back to the options. Later code compares
    // against one definite mode, and a new initialization after a mesh change keeps the same
    // choice.
    if (_options.assemblerDofMode == OvpFemSolverOptions::AutomaticDofMode)
        _options.assemblerDofMode = mode == OvpFemAssembler::RemoveFixedDofs ? OvpFemSolverOptions::RemoveFixedDofsMode
                                                                             : OvpFemSolverOptions::AddFixedDofsMode;
    const OvpFemAssembler::FixedDofMode fixedMode = _options.assemblerDofMode == OvpFemSolverOptions::RemoveFixedDofsMode
                                                        ? OvpFemAssembler::RemoveFixedDofs
                                                        : OvpFemAssembler::AddFixedDofs;

    // Has to follow the choice of the mode, which initElementSets() reads, and precede the
    // assembler, which receives the two sets.
    if (!initElementSets(_numSolver)) {
        OV_LOG(*_logger, ErrorLevel, tr("Error preparing FEM local/global solver matrices/vectors"));
        return cleanup();
    }
    _assembler = new OvpFemAssembler(_mesh, _physics);
    QString error;
    if (!_assembler->init(&_matrices, &_vectors, fixedMode, OvpFemAssembler::GhostDofsAuto, fastUpdate,
                          dofToNodeIndex, _options.numThreads, error)) {
        OV_LOG(*_logger, ErrorLevel, error);
        return cleanup();
    }
    // The assembler can succeed and still leave a text in error; such a text is only a warning.
    if (!error.isEmpty())
        OV_LOG(*_logger, WarningLevel, error);

    const Unit physicsUnit = _assembler->timeUnit();
    const Unit& simulationUnit = _simulationData->timeUnit();
    // A converter is made only if both units have a name. Otherwise _timeConverter stays null and
    // timeConvert() hands times back unchanged.
    if (!physicsUnit.name().isEmpty() && !simulationUnit.name().isEmpty()) {
        _timeConverter = new UnitConverter(simulationUnit, physicsUnit);
        if (!_timeConverter->isValid()) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("Current time unit and the physics units are incompatible (%1 x %2)!")
                       .arg(simulationUnit.name(), physicsUnit.name()));
            return cleanup();
        }
    }
    try {
        // One entry per equation, so the size can be known only after the assembler has numbered
        // the dofs.
        _x.zeros(_assembler->numDof());
    } catch (const std::bad_alloc&) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Error allocating memory for FEM solver vectors (%1 degrees of freedom)").arg(_assembler->numDof()));
        return cleanup();
    }
    // A new numbering makes earlier assemblies worthless. With both counters at 0, the next run()
    // has to assemble.
    _assemblyCount = _runCount = 0;

    QString prefix = _options.resultAttributePrefix;
    // With the option on, later solvers get their number appended so that attribute names do not
    // clash: a prefix "fem" stays "fem" for instance 1 and becomes "fem3", hence "fem3.iter", for
    // instance 3.
    if (_simulationData->optionValue(QStringLiteral("femAutoResultAttributePrefix"), false).toBool() && _instance > 1)
        prefix += QString::number(_instance);
    if (!initResultAttributes(prefix)) {
        OV_LOG(*_logger, ErrorLevel, tr("Error creating FEM result attributes"));
        return cleanup();
    }
    _initialized = true;
    return true;
}

// Declares which global matrices and vectors exist: one matrix and the external force vector, plus
// the internal force vector if some physics wants forces saved at its dofs.
bool OvpFemSolver::initElementSets(OvNumSolver* numSolver)
{
    if (!_matrices.initTypes(numSolver, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX)))
        return false;
    // The internal forces only for the reactions, in an assembly of their own
    // after the solve.
    const bool reactions = hasDofForceAttributes();
    if (!(reactions ? _vectors.initTypes(OvpFemVectorSet::MatchingVectors, 2, int(OVP_FEM_FORCE_VECTOR),
                                         int(OVP_FEM_INTERNAL_FORCE_VECTOR))
                    : _vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_FORCE_VECTOR))))
        return false;
    // Ordinary assemblies skip the internal forces; run() switches them on just for its extra
    // pass.
    if (reactions)
        _vectors.setTypeEnabled(OVP_FEM_INTERNAL_FORCE_VECTOR, false);
    // These settings matter only where fixed dofs have no equation. The saved dof vector is where
    // saveDofForceAttributes() then finds the internal forces of the fixed dofs.
    if (_options.assemblerDofMode == OvpFemSolverOptions::RemoveFixedDofsMode) {
        _matrices.setTransposedDofVector(OVP_FEM_K_MATRIX, OVP_FEM_FORCE_VECTOR);
        if (reactions)
            _vectors.addSavedDofVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    }
    return true;
}

bool OvpFemSolver::hasDofForceAttributes() const
{
    for (const OvpFemPhysics* p : _physics)
        if (!p->dofForceAttributes().isEmpty())
            return true;
    return false;
}

// Writes the internal forces to the attributes the physics named. If the saved vector for fixed
// dofs has entries, the values come from it; if it is empty, they come from the full global
// vector. The first attribute that cannot be written ends the loop with false.
bool OvpFemSolver::saveDofForceAttributes()
{
    const arma::Col<double>& Fi = _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const arma::Col<double>& fixed = _vectors.globalSavedDofVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    for (OvpFemPhysics* p : _physics)
        for (const auto& attribute : p->dofForceAttributes())
            if (!(fixed.n_elem > 0 ? _assembler->saveResultDataToFixedDofs(fixed, attribute.first, attribute.second, true)
                                   : _assembler->saveResultData(Fi, attribute.first, attribute.second, 1.0)))
                return false;
    return true;
}

// Registers the iteration number and error attributes under this object as owner, which is how
// cleanup() and retire() can remove them later. An id of -1 marks a failed registration.
bool OvpFemSolver::initResultAttributes(const QString& prefix)
{
    OvResultsData* results = _simulationData->resultsData();
    _iterAttribute = results->registerResultAttribute(this, prefix + QStringLiteral(".iter"),
                                                      tr("Fem iteration number"), Unit(), 1, 1, QString());
    _iterErrAttribute = results->registerResultAttribute(this, prefix + QStringLiteral(".iterErr"),
                                                         tr("Fem iteration error"), Unit(), 1, 1, QString());
    return _iterAttribute != -1 && _iterErrAttribute != -1;
}

// Brings the solver back to its state before initialization and can be called repeatedly, since
// deleted pointers are set to null. It returns false in every case so that a failing step can end
// with "return cleanup()".
bool OvpFemSolver::cleanup()
{
    delete _assembler;
    _assembler = nullptr;
    delete _timeConverter;
    _timeConverter = nullptr;
    _x.reset();
    _r.reset();
    _matrices.clear();
    _vectors.clear();
    if (_simulationData->resultsData())
        _simulationData->resultsData()->removeRegisteredAttributes(this);
    _initialized = false;
    return false;
}

// Nobody receives the result of init() here. If it fails, _initialized stays false and the next
// call that uses the solver reports it through checkInitialized().
void OvpFemSolver::meshChanged()
{
    OV_LOG(*_logger, ExtInfoLevel, tr("Mesh changed."));
    // The old objects have to go first: initSolver() assigns _assembler and _timeConverter without
    // deleting what they held.
    cleanup();
    init();
}

bool OvpFemSolver::checkInitialized()
{
    if (_initialized)
        return true;
    OV_LOG(*_logger, ErrorLevel,
           tr("FEM solver is not initialized (re-initialization after a mesh change failed)."));
    return false;
}

// Ends the current calculation by an error instead of a return code. The Lua state given to the
// solver is preferred, then the one of thread 0; with neither, a C++ exception is thrown. Callers
// have no return statement after it and count on it not coming back.
void OvpFemSolver::raiseCanceled()
{
    lua_State* L = _luaState;
    if (!L) {
        LuaEnv* env = _simulationData->threadManager()->threadLuaEnv(0);
        L = env ? env->state() : nullptr;
    }
    if (!L)
        throw std::runtime_error("Fem solver canceled by the user");
    OvLuakit::raise(L, tr("Fem solver canceled by the user"));
}

// Converts from the simulation's time unit to the one of the physics.
double OvpFemSolver::timeConvert(double time) const
{
    return _timeConverter ? _timeConverter->convert(time) : time;
}

// With matching matrices the system matrix is found by its type. In the other modes the element
// matrices are combined into one global matrix, which sits at index 0.
OvSolverMatrix* OvpFemSolver::systemMatrix() const
{
    return _matrices.mode() == OvpFemMatrixSet::MatchingMatrices ? _matrices.globalMatrix(OVP_FEM_K_MATRIX)
                                                                 : _matrices.globalMatrixFromIndex(0);
}

// The vector counterpart of systemMatrix(). It can return null when matching vectors are in use
// and no external force vector was declared, so callers test the pointer.
arma::Col<double>* OvpFemSolver::systemVector()
{
    if (_vectors.mode() != OvpFemVectorSet::MatchingVectors)
        return &_vectors.globalVectorFromIndex(0);
    return _vectors.containsType(OVP_FEM_FORCE_VECTOR) ? &_vectors.globalVector(OVP_FEM_FORCE_VECTOR) : nullptr;
}

// One linear solve: assemble unless a system is waiting, solve, save the solution, then compute
// derived results and the dof forces. _runCount grows only at the very end, so a run that fails
// anywhere does not count.
bool OvpFemSolver::run()
{
    if (!checkInitialized())
        return false;
    if (!_assembler)
        return true;
    OV_LOG(*_logger, InfoLevel, tr("Solving FEM system..."));
    OvLogMemoryUsage(*_logger, tr("at fem solver begining"));
    bool assembledElsewhere = false;
    // More assemblies than runs means that a system was built since the last completed run. After
    // calcLinearResidual() on a new solver the counts are 1 and 0, so this run skips the assembly;
    // once it completes they are 1 and 1, and the next run assembles again.
    if (_assemblyCount > _runCount) {
        _simulationData->resultsData()->setResultAttributeValue(_iterAttribute, double(_assemblyCount));
        assembledElsewhere = true;
    } else {
        {
            OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly"));
            if (prepareMatrices(false) != 0)
                return false;
        }
        OvLogMemoryUsage(*_logger, tr("at fem solver after preparing matrices"));
    }
    if (!solveLinearSystem(assembledElsewhere))
        return false;
    OvLogMemoryUsage(*_logger, tr("at fem solver after solving"));
    OV_LOG(*_logger, ExtInfoLevel, tr("  Saving calculated results"));
    // The solution goes to the mesh before calcDerivedResults(), so that the derived values can be
    // based on the new state and not on the previous one.
    if (!_assembler->saveResultData(_x, 1.0))
        return false;
    OV_LOG(*_logger, ExtInfoLevel, tr("  Calculating derived results"));
    for (OvpFemPhysics* p : _physics)
        if (!p->calcDerivedResults(false))
            return false;
    // The index is negative unless initElementSets() declared this vector, that is, unless some
    // physics has dof force attributes.
    if (_vectors.index(OVP_FEM_INTERNAL_FORCE_VECTOR) >= 0) {
        // The internal forces of the solution alone: K and F stay those of
        // the solve, and the pass is no assembly a next run could reuse.
        _matrices.setTypeEnabled(OVP_FEM_K_MATRIX, false);
        _vectors.setTypeEnabled(OVP_FEM_FORCE_VECTOR, false);
        _vectors.setTypeEnabled(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
        // prepareMatrices() counts itself, and this pass must not be counted. With counts 1 and 0
        // it would leave 2 and, after the run, 1; the next run would then see 2 > 1 and solve
        // without assembling. Restoring 1 avoids that.
        const int assemblies = _assemblyCount;
        // Fixed conditions are skipped, since they would alter the system and not the internal
        // forces. The result is kept in a variable so that the enabled types are put back before a
        // failure is returned.
        const bool saved = prepareMatrices(true) == OvpFemPhysics::FemOk && saveDofForceAttributes();
        _assemblyCount = assemblies;
        _matrices.setTypeEnabled(OVP_FEM_K_MATRIX, true);
        _vectors.setTypeEnabled(OVP_FEM_FORCE_VECTOR, true);
        _vectors.setTypeEnabled(OVP_FEM_INTERNAL_FORCE_VECTOR, false);
        if (!saved)
            return false;
    }
    OV_LOG(*_logger, ExtInfoLevel, tr("  Done!"));
    ++_runCount;
    return true;
}

// Builds the global system and returns 0 on success or the code of the first step that failed. The
// order is fixed: physics hooks, opening the assembly, the four traversals, closing it, nodal
// forces, fixed values, closing hooks. The counter moves only after all of these.
OvpFemSolver::FemResultType OvpFemSolver::prepareMatrices(bool skipFixedBcs)
{
    if (_simulationData->threadManager()->cancelRequested())
        raiseCanceled();
    OV_LOG(*_logger, ExtInfoLevel, tr("  Preparing physics"));
    {
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - beforeElementStiffnessLoop"));
        // Each physics can prepare its data or refuse the assembly before any global matrix is
        // touched.
        for (OvpFemPhysics* p : _physics)
            if (!p->beforeElementStiffnessLoop(_matrices, _vectors))
                return OvpFemPhysics::FemError;
    }
    OV_LOG(*_logger, ExtInfoLevel, tr("  Filling global stiffness matrix & force vector"));
    {
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - preparing global matrices/vectors"));
        if (!_assembler->beginAssembly()) {
            OV_LOG(*_logger, ErrorLevel, tr("Error while preparing global matrices/vectors for assembly"));
            return OvpFemPhysics::FemError;
        }
    }
    // The traversals are kept in a table so that each gets its own timing message and the same
    // error handling.
    typedef FemResultType (OvpFemSolver::*Traversal)();
    const struct
    {
        const char* timer;
        Traversal fn;
    } traversals[] = {
        {QT_TR_NOOP("  *** FEM matrix assembly - traverseElements"), &OvpFemSolver::traverseElements},
        {QT_TR_NOOP("  *** FEM matrix assembly - traverseBoundaryElements"), &OvpFemSolver::traverseBoundaryElements},
        {QT_TR_NOOP("  *** FEM matrix assembly - traverseContactBoundaries"), &OvpFemSolver::traverseContactBoundaries},
        {QT_TR_NOOP("  *** FEM matrix assembly - traverseExternalLoads"), &OvpFemSolver::traverseExternalLoads},
    };
    for (const auto& t : traversals) {
        FemResultType code;
        {
            OvTimeMsg timer(*_logger, tr(t.timer));
            code = (this->*t.fn)();
        }
        if (code != 0) {
            // An assembly that was begun has to be ended on failure too; the argument true tells
            // the assembler that it was broken off.
            _assembler->endAssembly(true);
            return code;
        }
    }
    {
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - wrapping up global matrices/vectors"));
        if (!_assembler->endAssembly(false)) {
            OV_LOG(*_logger, ErrorLevel, tr("Error while wrapping up global matrices/vectors for assembly"));
            return OvpFemPhysics::FemError;
        }
    }
    {
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - addFixedForces"));
        // Nodal forces have to come before the fixed conditions: those overwrite the load entry of
        // a fixed equation with its prescribed value, and a force added afterwards would falsify
        // it.
        if (!addFixedForces())
            return OvpFemPhysics::FemError;
    }
    printGlobalData(false);
    // Only the mode that keeps equations for fixed dofs needs this step. In the other mode those
    // dofs have no row to modify.
    if (_options.assemblerDofMode == OvpFemSolverOptions::AddFixedDofsMode && !skipFixedBcs) {
        OV_LOG(*_logger, ExtInfoLevel, tr("  Applying fixed (Dirichlet) boundary conditions"));
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - applyFixedBoundaryConditions"));
        int count = 0;
        if (!applyFixedBoundaryConditions(&count))
            return OvpFemPhysics::FemError;
        OV_LOG(*_logger, ExtInfoLevel, tr("    %1 degrees of freedom where removed").arg(count));
    }
    {
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - afterElementStiffnessLoop"));
        for (OvpFemPhysics* p : _physics)
            p->afterElementStiffnessLoop();
    }
    ++_assemblyCount;
    return OvpFemPhysics::FemOk;
}

// Solves the assembled system into _x. The flag tells the numerical solver whether the system was
// built by an earlier call or by this run.
bool OvpFemSolver::solveLinearSystem(bool assembledElsewhere)
{
    if (_simulationData->threadManager()->cancelRequested())
        raiseCanceled();
    OvSolverMatrix* K = systemMatrix();
    arma::Col<double>* F = systemVector();
    printGlobalData(true);
    OvTimeMsg timer(*_logger, tr("  *** FEM Solver"));
    OV_LOG(*_logger, ExtInfoLevel, tr("  Solving the linear system"));
    // Checking the load first lets the message name the equation, node and dof with the bad value,
    // which would be lost once the solve has spread it over the solution.
    if (F && !isFinite(*F, LoadVector)) {
        OV_LOG(*_logger, ErrorLevel, tr("Error solving the system."));
        return false;
    }
    // A failed solve keeps the solution it started from.
    const arma::Col<double> previous = _x;
    // The conditions are tested left to right: missing matrix or vector, then the solve, then the
    // check of its result. A solver that reports success but delivers a value that is not finite
    // therefore counts as failed too.
    if (!K || !F || !_numSolver->solve(K, *F, _x, assembledElsewhere) || !isFinite(_x, SolutionVector)) {
        _x = previous;
        OV_LOG(*_logger, ErrorLevel, tr("Error solving the system."));
        return false;
    }
    printSolution();
    return true;
}

// Calls visit for each dof of each active element with the physics index, the element, its dof
// map, the local position and the equation index. A visit that returns false ends the whole walk,
// across elements and physics. An equation shared by several elements is visited once for each of
// them.
void OvpFemSolver::forEachElementEquation(
    const std::function<bool(int, const OvElement*, const OvElementDof*, int, int)>& visit) const
{
    if (!_assembler)
        return;
    // One buffer serves all elements. It has at least one entry, so data() can be handed on even
    // when the largest element dof count is 0.
    std::vector<int> indices(std::max(_assembler->maxElementDof(), 1));
    bool more = true;
    for (int p = 0; more && p < _physics.size(); ++p)
        forEachActiveElement(_physics[p], [&](const OvElement* element) {
            const OvElementDof* map = nullptr;
            int n = 0;
            try {
                // An element that would not fit in the buffer is passed over. The walk serves
                // error messages and checks, so it goes on with the others instead of failing.
                if (_assembler->numElementDof(element, p) > int(indices.size()))
                    return true;
                n = _assembler->fillIndexMap(element, p, indices.data(), map);
            } catch (const std::out_of_range&) {
                // Same policy for an element whose dofs cannot be mapped: skip it and continue.
                return true;
            }
            for (int k = 0; k < n && more; ++k)
                more = visit(p, element, map, k, indices[k]);
            return more;
        });
}

// Translates an equation index into names for a message by searching for an element dof that maps
// to it. The first match is used.
OvpFemSolver::EquationPlace OvpFemSolver::equationPlace(int equation) const
{
    // The element dof that holds the equation names the physics, node and dof.
    EquationPlace place;
    // These marks stay in the message when no element holds the equation.
    place.node = QStringLiteral("?");
    place.dof = QStringLiteral("?");
    forEachElementEquation([&](int p, const OvElement* element, const OvElementDof* map, int k, int e) {
        if (e != equation)
            return true;
        place.physics = _physics[p]->id();
        // A ghost node's index carries the mesh's flag: name it by its own number.
        const int node = element->nodeIndex(map->node(k));
        place.node = OvMesh::isGhostNode(node) ? tr("ghost %1").arg(OvMesh::clearGhostFlag(node) + 1)
                                               : QString::number(node + 1);
        const int dof = map->dof(k);
        place.dof = QString::number(dof);
        // A state variable covers the dofs from baseDof() up to baseDof() + dim() - 1. With base 3
        // and dimension 2, dof 4 lies in the range and is shown as component 4 - 3 + 1 = 2.
        for (const auto& sv : _assembler->stateVars())
            if (dof >= sv.first->baseDof() && dof < sv.first->baseDof() + sv.first->dim())
                place.dof = tr("%1 (component %2 of '%3')")
                                .arg(dof)
                                .arg(dof - sv.first->baseDof() + 1)
                                .arg(sv.first->id());
        return false;
    });
    // With no match, the message still names a physics, the first in the list.
    if (place.physics.isEmpty() && !_physics.isEmpty())
        place.physics = _physics.first()->id();
    return place;
}

// Returns true if all entries are finite; otherwise it logs the first one that is not, with its
// place. The search by elements is paid for only in that failing case.
bool OvpFemSolver::isFinite(const arma::Col<double>& v, CheckedVector kind) const
{
    if (v.is_finite())
        return true;
    arma::uword e = 0;
    while (e < v.n_elem && std::isfinite(v(e)))
        ++e;
    const EquationPlace place = equationPlace(int(e));
    // Indexed by kind, so the order of the names has to follow the enumerators of CheckedVector.
    static const char* const names[] = {QT_TR_NOOP("solution"), QT_TR_NOOP("residual"), QT_TR_NOOP("load vector")};
    OV_LOG(*_logger, ErrorLevel,
           tr("Physics '%1': the %2 holds the value %3, which is not a finite number, at equation %4 (node %5, dof "
              "%6).")
               .arg(place.physics, tr(names[kind]))
               .arg(v(e))
               .arg(int(e) + 1)
               .arg(place.node, place.dof));
    return false;
}

// Looks for equations without any matrix entry, which would make the system singular. A row is
// empty only if it is empty in all the given matrices. Empty rows are accepted if their physics
// holds them and no residual is left on them; the first other one is reported and gives false.
bool OvpFemSolver::hasNoEmptyEquation(std::initializer_list<const OvSolverMatrix*> matrices, QString* named,
                                      const arma::Col<double>* residual) const
{
    if (matrices.size() == 0)
        return true;
    // The first matrix sets the size that the others are compared with.
    const int n = (*matrices.begin())->nlin();
    if (n <= 0)
        return true;
    // A row without entries gives exactly 0 against any weights; a row with
    // entries gives 0 against two unrelated sets of positive weights only
    // by a coincidence of both. The weights depend on the column alone.
    const arma::uword size = arma::uword(n);
    // All weights lie in [1, 2), so none is zero or negative. With step 0.618 the first three are
    // about 1.618, 1.236 and 1.854.
    auto weights = [size](double step) {
        arma::Col<double> w(size);
        for (arma::uword j = 0; j < size; ++j)
            w(j) = 1.0 + std::fmod(double(j + 1) * step, 1.0);
        return w;
    };
    const arma::Col<double> w1 = weights(0.6180339887498949), w2 = weights(0.4142135623730951);
    std::vector<char> empty(size, 1);
    arma::Col<double> y1(size), y2(size);
    for (const OvSolverMatrix* A : matrices) {
        // A matrix of another size, or one that is not square, cannot be compared row by row, so
        // the check is given up and nothing is reported.
        if (A->nlin() != n || A->ncol() != n)
            return true;
        A->mul(w1, y1);
        A->mul(w2, y2);
        // A row starts as empty and loses that mark at the first sign of an entry, which it never
        // regains. The diagonal is read as a further test only when both products are 0.
        for (arma::uword i = 0; i < size; ++i)
            if (empty[i] && (y1(i) != 0.0 || y2(i) != 0.0 || A->at(int(i), int(i)) != 0.0))
                empty[i] = 0;
    }
    std::vector<int> rows;
    for (arma::uword i = 0; i < size; ++i)
        if (empty[i])
            rows.push_back(int(i));
    if (rows.empty())
        return true;
    // Asked only when there are empty rows, because it walks over the elements of the physics.
    const std::vector<char> held = heldWhenEmpty(empty);
    // A row without entries always yields 0, so it cannot balance a residual other than 0, even if
    // the physics holds it. Without a residual vector, or past its end, nothing counts as unmet.
    const auto unmet = [&](int i) {
        return residual && arma::uword(i) < residual->n_elem && (*residual)(arma::uword(i)) != 0.0;
    };
    for (int i : rows)
        if (!held[size_t(i)] || unmet(i)) {
            const EquationPlace place = equationPlace(i);
            QString what = tr("Physics '%1': equation %2 (node %3, dof %4) has no entry in the system matrix")
                               .arg(place.physics)
                               .arg(i + 1)
                               .arg(place.node, place.dof);
            if (held[size_t(i)])
                what += tr(" against a residual of %1").arg((*residual)(arma::uword(i)), 0, 'g', 3);
            // A caller that passes named gets the text and does its own reporting; otherwise the
            // error is logged here. Row 4 appears as equation 5 in both cases.
            if (named)
                *named = what;
            else
                OV_LOG(*_logger, ErrorLevel, tr("%1: the system is singular.").arg(what));
            return false;
        }
    return true;
}

// Returns one mark per equation, set if the physics accepts that this row is empty. Only rows
// marked in asked are looked up.
std::vector<char> OvpFemSolver::heldWhenEmpty(const std::vector<char>& asked) const
{
    // The physics of the first element dof that holds a row says whether it
    // holds that row by the unit diagonal.
    const int n = int(asked.size());
    // found makes the first element dof decide, even if a later one belongs to another physics. A
    // row that no element holds keeps 0 and so counts as not held.
    std::vector<char> held(asked.size(), 0), found(asked.size(), 0);
    forEachElementEquation([&](int p, const OvElement* element, const OvElementDof* map, int k, int e) {
        if (e >= 0 && e < n && asked[size_t(e)] && !found[size_t(e)]) {
            found[size_t(e)] = 1;
            held[size_t(e)] = _physics[p]->holdsEmptyEquation(element->nodeIndex(map->node(k)), map->dof(k));
        }
        return true;
    });
    return held;
}

void OvpFemSolver::printSolution()
{
    if ((_options.printOptions & OvpFemSolverOptions::PrintLinearSystemResult) && _logger->isEnabled(InfoLevel)) {
        _logger->log(InfoLevel, tr("\nCalculated results (%1 dof)").arg(_assembler->numDof()));
        _logger->log(InfoLevel, dashLine);
        OvVectorUtils::print(_x, *_logger, InfoLevel, _options.printWidth, _options.printFormat,
                             _options.printPrecision);
        _logger->log(InfoLevel, QString());
    }
}

// Gives the residual the length of the solution. If the length already fits, the old values stay
// in place, since the caller computes the residual anew.
bool OvpFemSolver::sizeResidual()
{
    OV_LOG(*_logger, InfoLevel, tr("Calculating residual..."));
    const int n = int(_x.n_elem);
    if (int(_r.n_elem) == n)
        return true;
    try {
        _r.zeros(n);
    } catch (const std::bad_alloc&) {
        OV_LOG(*_logger, ErrorLevel, tr("Error allocating memory for residual vectors"));
        return false;
    }
    return true;
}

// Publishes the Euclidean norm as the iteration error and returns it; largest and mean are
// optional and may be null. For a residual of (3, -4) the norm is 5, the largest absolute value 4
// and the mean absolute value 3.5.
void OvpFemSolver::residualStatistics(double* norm, double* largest, double* mean)
{
    *norm = arma::norm(_r, 2);
    _simulationData->resultsData()->setResultAttributeValue(_iterErrAttribute, *norm);
    const arma::uword n = _r.n_elem;
    // An empty residual has no maximum and would divide by zero in the mean, so both are set to 0
    // for it.
    if (largest)
        *largest = n > 0 ? arma::max(arma::abs(_r)) : 0.0;
    if (mean)
        *mean = n > 0 ? arma::accu(arma::abs(_r)) / double(n) : 0.0;
}

// Computes K x - F for the current solution with a fresh assembly. That assembly stays counted, so
// a following run() solves this same system without building it again.
bool OvpFemSolver::calcLinearResidual(double* norm, double* largest, double* mean)
{
    if (!checkInitialized())
        return false;
    // With no active cells the call succeeds without writing to the outputs, so the caller has to
    // give them a value beforehand.
    if (!_assembler)
        return true;
    if (!sizeResidual() || prepareMatrices(false) != 0)
        return false;
    OvSolverMatrix* K = systemMatrix();
    arma::Col<double>* F = systemVector();
    // The subtraction below needs vectors of equal length.
    if (!K || !F || F->n_elem != _x.n_elem)
        return false;
    K->mul(_x, _r);
    _r -= *F;
    residualStatistics(norm, largest, mean);
    return true;
}

// Passes the update flags on to the assembler. Failures come back as text in error instead of
// being logged, so that the caller decides how to report them.
bool OvpFemSolver::update(int flags, QString& error)
{
    if (!_initialized) {
        error = tr("FEM solver is not initialized (re-initialization after a mesh change failed).");
        return false;
    }
    if (!_assembler)
        return true;
    const int before = _assembler->numDof();
    if (!_assembler->update(flags, error))
        return false;
    // A changed count means a new numbering, so the solution is resized and refilled from the
    // stored results. The residual is dropped, and sizeResidual() allocates it again when needed.
    // With an unchanged count both vectors keep their values.
    if (_assembler->numDof() != before) {
        // The old vectors no longer match the numbering.
        _x.zeros(_assembler->numDof());
        _assembler->loadResultData(_x);
        _r.reset();
    }
    return true;
}

bool OvpFemSolver::updatePrescribedValues(bool retry, QString& error)
{
    // The previous fixed values have to be taken from the state before update() brings in new
    // ones. On a retry they are not read again.
    if (_initialized && _assembler && _assembler->isValid() && !retry)
        _assembler->previousFixedValuesFromState();
    return update(OvpFemAssembler::FixedBcsUpdate | OvpFemAssembler::FixedBcsKeepOld, error);
}

// ---- element loop

namespace {

// The work of one thread on the cells of one colour. It takes cells until none is left, the thread
// is cancelled or an element fails.
struct ElementTask
{
    OvpFemSolver* solver;
    int physicsIndex;
    QVector<int>* results;
    OvpFemPhysics::FemResultType (*fill)(OvpFemSolver*, const OvElement*, int);

    OvThreadTaskResult operator()(OvCellTaskDataSet* cells, const OvThread* thread)
    {
        while (OvCell* cell = cells->nextCell()) {
            // Tested before each cell, so a cancel request waits for at most the element in
            // progress.
            if (thread->cancelPending())
                return OvTaskCanceled;
            const int code = fill(solver, static_cast<const OvElement*>(cell), physicsIndex);
            // Each thread writes only to the slot of its own id, so no lock is needed. The task
            // result says only that the work was aborted; the code stored here tells the reason.
            if (code != 0) {
                (*results)[OvThreadManager::currentId()] = code;
                return OvTaskAborted;
            }
        }
        return OvTaskSuccess;
    }
};

}  // namespace

OvpFemSolver::FemResultType OvpFemSolver::traverseElements()
{
    for (int i = 0; i < _physics.size(); ++i) {
        OvpFemPhysics* physics = _physics[i];
        // A physics without a group set has no elements to fill here.
        const OvCellGroupSet* set = physics->meshGroupSet();
        if (!set)
            continue;
        FemResultType code = OvpFemPhysics::FemOk;
        // A physics that may assemble in parallel goes colour by colour on
        // one thread too, so that its sums have one order on every count.
        if (_matrices.supportsParallelAdd() && physics->supportsParallel(OvpFemPhysics::FemParallelElementAssembly))
            code = traverseColors(i, set);
        else
            forEachActiveElement(physics, [&](const OvElement* e) { return (code = fillElementData(e, i)) == 0; });
        if (code != 0)
            return code;
    }
    return OvpFemPhysics::FemOk;
}

// Fills the elements of physics i one colour at a time. Elements of one colour share no equation,
// so threads can add their contributions at the same moment without touching the same row.
OvpFemSolver::FemResultType OvpFemSolver::traverseColors(int i, const OvCellGroupSet* set)
{
    OvpFemElementColoring coloring;
    if (!coloring.build(*_assembler, i, set)) {
        OV_LOG(*_logger, ErrorLevel,
               tr("An element of physics '%1' maps to an equation outside the system's numbering.")
                   .arg(_physics[i]->id()));
        return OvpFemPhysics::FemError;
    }
    // Switches the assembler to disjoint rows and back through the destructor, so that each early
    // return and an exception also restore the normal mode.
    struct DisjointRows
    {
        explicit DisjointRows(OvpFemAssembler* a) : assembler(a) { assembler->setDisjointRows(true); }
        ~DisjointRows() { assembler->setDisjointRows(false); }
        OvpFemAssembler* assembler;
    } disjoint(_assembler);
    OvThreadManager* tm = _simulationData->threadManager();
    // Without worker threads, or with 0 threads requested, the calling thread goes through the
    // same colours in the same order.
    const bool workers = OvThreadManager::maxWorkerThreads() > 0 && _options.numThreads != 0;
    // One error slot per thread id, with one more than the number of workers; 0 means no error.
    QVector<int> results(OvThreadManager::maxWorkerThreads() + 1, 0);
    ElementTask task{this, i, &results, [](OvpFemSolver* s, const OvElement* e, int p) {
                         return s->fillElementData(e, p);
                     }};
    // Each colour a phase of the matrices' adds of its own, so that the
    // repeats of an entry are summed in colour order on any thread count.
    for (int c = 0; c < coloring.numColors(); ++c) {
        _assembler->endColor();
        OvpFemElementColoring::Color color = coloring.color(c);
        if (!workers) {
            for (int k = 0; k < color.numCells(); ++k)
                if (const FemResultType code = fillElementData(static_cast<const OvElement*>(color.cell(k)), i))
                    return code;
            continue;
        }
        bool ok = true;
        // A false result has two meanings: with ok false the tasks could not be created, with ok
        // still true there was nothing to run for this colour and the next one follows.
        if (!_simulationData->taskManager()->addCellTasks(
                &color, false, task, _options.numTasks,
                OvTaskManager::CellPartitionStrategy(_options.cellPartitionStrategy), _options.numThreads,
                QVector<int>(), &ok)) {
            if (!ok)
                return OvpFemPhysics::FemError;
            continue;
        }
        const OvThreadTaskResult result = tm->runTasks(_options.numThreads);
        if (result == OvTaskSuccess)
            continue;
        // A cancel by the user leaves through an error here, not through a return code.
        if (result == OvTaskCanceled && tm->cancelRequested())
            raiseCanceled();
        // Returns the code a thread left behind: slots of 0, 0, 2 give 2. If the run failed
        // without any code, the general error below is used.
        for (int code : results)
            if (code != 0)
                return FemResultType(code);
        return OvpFemPhysics::FemError;
    }
    // The loop ends the previous colour at its start, so the last one still has to be ended here.
    _assembler->endColor();
    OV_LOG(*_logger, ExtInfoLevel,
           tr("  Elements of physics '%1' filled on %2 threads, %3 of them workers")
               .arg(_physics[i]->id())
               .arg(_assembler->elementThreads())
               .arg(_assembler->elementWorkerThreads()));
    return OvpFemPhysics::FemOk;
}

OvpFemSolver::FemResultType OvpFemSolver::fillElementData(const OvElement* element, int i)
{
    return fillAndAddElement(element, i, nullptr, 0, 0, -1, nullptr, -1);
}

// The common path of interior, boundary and load contributions: let the physics fill the local
// matrices and vectors, then add them to the global ones. A load index of 0 or more selects the
// loads; otherwise a condition selects the boundary form, and without one the element itself is
// filled.
OvpFemSolver::FemResultType OvpFemSolver::fillAndAddElement(const OvElement* element, int i,
                                                            const OvBoundaryCondition* bc, int line, int k,
                                                            int border, OvCellBoundary* boundary, int load)
{
    // An element on which this physics has no dofs contributes nothing, which is not an error.
    const int n = _assembler->numElementDof(element, i);
    if (n == 0)
        return OvpFemPhysics::FemOk;
    // The local sets have to be sized to this element before the physics writes into them.
    _matrices.prepareSet(n);
    _vectors.prepareSet(n);
    OvpFemPhysics* physics = _physics[i];
    // The message names the element, and the condition or the load.
    auto report = [&](const char* elementText, const char* bcText, const char* boundaryText, const char* loadText,
                      const QString* what) {
        // arg() replaces the lowest number still open, so the order of the calls matters: element,
        // type and physics take %1 to %3, the condition %4, the boundary %5, and the exception
        // text whatever comes next. That is %6 with a boundary, %5 with a condition alone and %4
        // without either.
        const char* text = load >= 0 ? loadText : !bc ? elementText : boundary ? boundaryText : bcText;
        QString message = tr(text).arg(element->id() + 1).arg(QLatin1String(element->typeStr()), physics->id());
        if (bc && load < 0)
            message = message.arg(bc->id());
        if (boundary && load < 0)
            message = message.arg(boundary->id());
        OV_LOG(*_logger, ErrorLevel, what ? message.arg(*what) : message);
    };
    try {
        const FemResultType code = load >= 0 ? physics->fillElementDataForLoads(element, load, _vectors)
                                   : bc      ? physics->fillElementDataForBc(element, bc, line, k, border, _matrices,
                                                                             _vectors)
                                             : physics->fillElementData(element, _matrices, _vectors);
        // A code returned by the physics is passed on without a message; only exceptions and
        // failed additions are logged here.
        if (code != 0)
            return code;
    } catch (const std::exception& e) {
        const QString what = QString::fromLocal8Bit(e.what());
        report(QT_TR_NOOP("Exception cought while filling local element matrix/force vector for element '%1' (%2) "
                          "with physics '%3':\n  %4"),
               QT_TR_NOOP("Exception cought while filling local element matrix/force vector for element '%1' (%2) "
                          "with physics '%3' for bc '%4':\n  %5"),
               QT_TR_NOOP("Exception cought while filling local element matrix/force vector for element '%1' (%2) "
                          "with physics '%3' for bc '%4', boundary '%5':\n  %6"),
               QT_TR_NOOP("Exception cought while filling local external loads contribution to force vector for "
                          "element '%1' (%2) with physics '%3':\n  %4"),
               &what);
        return OvpFemPhysics::FemError;
    }
    // Returns the equation indices of the element, used below for printing, or null if the
    // contribution could not be added.
    const int* eq = _assembler->addElementData(element, i, _matrixCombiner, _vectorCombiner);
    if (!eq) {
        report(QT_TR_NOOP("Error cought while assembling local element matrix/force vector for element '%1' (%2) "
                          "with physics '%3'"),
               QT_TR_NOOP("Error cought while assembling local element matrix/force vector for element '%1' (%2) "
                          "with physics '%3' for bc '%4'"),
               QT_TR_NOOP("Error cought while assembling local element matrix/force vector for element '%1' (%2) "
                          "with physics '%3' for bc '%4', boundary '%5'"),
               QT_TR_NOOP("Error cought while assembling local external loads contribution to force vector for "
                          "element '%1' (%2) with physics '%3'"),
               nullptr);
        return OvpFemPhysics::FemError;
    }
    printElementData(element, n, eq, physics, bc, nullptr, load, -1);
    return OvpFemPhysics::FemOk;
}

// ---- fixed dofs and prescribed forces

bool OvpFemSolver::addFixedForces()
{
    // An assembly without external forces adds none; on a single system
    // vector the forces take the combiner's weight, as element forces do.
    arma::Col<double>* F = systemVector();
    if (!F || !_vectors.containsType(OVP_FEM_FORCE_VECTOR) || !_vectors.typeEnabled(OVP_FEM_FORCE_VECTOR))
        return true;
    const bool combine = _vectors.mode() != OvpFemVectorSet::MatchingVectors && _vectorCombiner;
    for (OvpFemPhysics* physics : _physics) {
        QList<int> nodes, dofs;
        QList<double> values;
        try {
            if (!physics->fixedNodalForcesBc(nodes, dofs, values))
                return false;
        } catch (const std::exception& e) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("Exception cought while retrieving global force vector for physics '%1':\n  %2")
                       .arg(physics->id(), QString::fromLocal8Bit(e.what())));
            return false;
        }
        // The three lists are read in parallel up to the shortest one: 5 nodes, 5 dofs and 4
        // values give 4 forces.
        const int count = std::min(nodes.size(), std::min(dofs.size(), values.size()));
        for (int k = 0; k < count; ++k) {
            // An index of 0 or more is an equation. The two negative cases are kept apart: -1 for
            // a dof that does not exist at the node, -2 for a fixed one. In both the force is
            // ignored, with a warning unless that was disabled.
            const int e = _assembler->dofIndex(nodes[k], dofs[k]);
            if (e >= 0) {
                // The combiner expects one value per vector type, so the force goes into the place
                // of the external force type and the other stays 0.
                double byType[2] = {0.0, 0.0};
                byType[OVP_FEM_FORCE_VECTOR] = values[k];
                (*F)(e) += combine ? _vectorCombiner->localVectorsToGlobalVector(byType, dofs[k]) : values[k];
            } else if (e == -1 && _warnForceInvalidDof) {
                OV_LOG(*_logger, WarningLevel,
                       tr("Physics '%1' returned a prescribed force at node %2 for an invalid dof (%3). The force "
                          "value will be ignored.")
                           .arg(physics->id())
                           .arg(nodes[k] + 1)
                           .arg(dofs[k]));
            } else if (e == -2 && _warnForceFixedDof) {
                OV_LOG(*_logger, WarningLevel,
                       tr("Physics '%1' returned an prescribed force at node %2 for a fixed dof (%3). The force "
                          "value will be ignored.")
                           .arg(physics->id())
                           .arg(nodes[k] + 1)
                           .arg(dofs[k]));
            }
        }
    }
    return true;
}

// Gathers the prescribed values of all physics by equation. flags and values have one entry per
// equation; fixed lists each fixed equation once, in the order it was first named, so that no
// column is eliminated twice.
bool OvpFemSolver::collectFixedBcs(QVector<bool>& flags, QVector<double>& values, QList<int>& fixed)
{
    for (OvpFemPhysics* physics : _physics) {
        QList<int> nodes, dofs;
        QList<double> v;
        bool constant = true;
        try {
            if (!physics->fixedNodalDofsBc(nodes, dofs, v, constant))
                return false;
        } catch (const std::exception& e) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("Exception cought while retrieving fixed boundary conditions for physics '%1':\n  %2")
                       .arg(physics->id(), QString::fromLocal8Bit(e.what())));
            return false;
        }
        const int count = std::min(nodes.size(), std::min(dofs.size(), v.size()));
        for (int k = 0; k < count; ++k) {
            const int e = _assembler->dofIndex(nodes[k], dofs[k]);
            if (e < 0 || e >= flags.size()) {
                if (_warnFixedInvalidDof)
                    OV_LOG(*_logger, WarningLevel,
                           tr("Physics '%1' returned a fixed boundary condition at node %2 for an invalid dof (%3). "
                              "The boundary condition will be ignored.")
                               .arg(physics->id())
                               .arg(nodes[k] + 1)
                               .arg(dofs[k]));
                continue;
            }
            // The first value given for an equation stays in force, so the order of the physics
            // decides between conflicting ones.
            if (!flags[e]) {
                flags[e] = true;
                values[e] = v[k];
                fixed.append(e);
                continue;
            }
            // Values count as equal within 1e-12, or within 1e-8 of the larger magnitude. 1 and
            // 1.000000001 differ by 1e-9 and pass silently; 1 and 1.001 give a warning. The
            // absolute limit covers values near 0, where the relative one becomes too strict.
            const double a = values[e], b = v[k], diff = std::abs(a - b);
            if (diff < 1e-12 || diff <= std::max(std::abs(a), std::abs(b)) * 1e-8 || !_warnConflictingFixed)
                continue;
            OV_LOG(*_logger, WarningLevel,
                   tr("Physics '%1' returned a fixed boundary condition for node %2, dof %3, with value %4, that "
                      "conflicted with a previously returned value (%5). The new value will be ignored.")
                       .arg(physics->id())
                       .arg(nodes[k] + 1)
                       .arg(dofs[k])
                       .arg(b)
                       .arg(a));
        }
    }
    return true;
}

// Imposes prescribed values on a system that still has equations for the fixed dofs, and returns
// their number in count. The three steps depend on their order: move the known terms to the load
// vector, set the fixed entries of it, and only then clear the matrix.
bool OvpFemSolver::applyFixedBoundaryConditions(int* count)
{
    *count = 0;
    OvSolverMatrix* K = systemMatrix();
    arma::Col<double>* F = systemVector();
    // An assembly without the matrix or the external forces has no system to constrain, which
    // counts as success.
    if (!K || !F || !_matrices.containsType(OVP_FEM_K_MATRIX) || !_vectors.containsType(OVP_FEM_FORCE_VECTOR))
        return true;
    const int n = _assembler->numDof();
    QVector<bool> flags(n, false);
    QVector<double> values(n, 0.0);
    QList<int> fixed;
    {
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - applyFixedBC: collectFixedBcs"));
        if (!collectFixedBcs(flags, values, fixed))
            return false;
    }
    *count = fixed.size();
    if (fixed.isEmpty())
        return true;
    {
        // Needs the original columns, so it comes before the clearing. For K = [2 -1; -1 2], F =
        // (0, 0) and the first dof fixed at 3, the second load becomes 0 - (-1)(3) = 3, and the
        // remaining equation 2 x = 3 gives 1.5.
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - applyFixedBC: adjust forces"));
        for (int c : fixed)
            K->columnMulAdd(c, *F, -values[c], flags.constData());
    }
    OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - applyFixedBC: adjust matrix"));
    // Written only after all columns have been moved, so that no later column can change a
    // prescribed value again.
    for (int c : fixed)
        (*F)(c) = values[c];
    K->clearLineAndColumnSet(fixed, true, true);
    return true;
}

// ---- boundary, contact and load traversals

OvpFemSolver::FemResultType OvpFemSolver::traverseBoundaryElements()
{
    for (int i = 0; i < _physics.size(); ++i) {
        OvpFemPhysics* physics = _physics[i];
        const QMap<QString, const OvBoundaryCondition*> bcs = physics->boundaryConditions();
        for (const OvBoundaryCondition* bc : bcs) {
            // Node conditions name no element to integrate over. Prescribed nodal forces and
            // values are fetched from the physics in addFixedForces() and collectFixedBcs().
            if (bc->bcType() == OvBoundaryConditionBase::BC_NODE || !physics->bcAffectsCalc(bc))
                continue;
            for (int j = 0; j < bc->numValues(); ++j) {
                FemResultType code = OvpFemPhysics::FemOk;
                // A cell condition names one cell per line of values and has no border, hence the
                // -1 and the null boundary. A boundary condition leads to all cells of the
                // boundary on that line, each with the border that lies on it.
                if (bc->bcType() == OvBoundaryConditionBase::BC_CELL) {
                    const OvCell* cell = bc->cell(j);
                    if (cell)
                        code = fillElementBoundaryData(static_cast<const OvElement*>(cell), i, bc, j, 0, -1, nullptr);
                } else {
                    OvCellBoundary* boundary = bc->boundary(j);
                    // The test of code ends the inner loop at the first failing cell; the check
                    // after it then leaves the function.
                    for (int k = 0; code == 0 && k < bc->numBoundaryCells(j); ++k) {
                        const OvCell* cell = bc->boundaryCell(j, k);
                        if (cell)
                            code = fillElementBoundaryData(static_cast<const OvElement*>(cell), i, bc, j, k,
                                                           bc->boundaryCellBorder(j, k), boundary);
                    }
                }
                if (code != 0)
                    return code;
            }
        }
    }
    return OvpFemPhysics::FemOk;
}

OvpFemSolver::FemResultType OvpFemSolver::fillElementBoundaryData(const OvElement* element, int i,
                                                                  const OvBoundaryCondition* bc, int line, int k,
                                                                  int border, OvCellBoundary* boundary)
{
    // Conditions refer to cells directly, without the filter for active elements that the other
    // element traversals use, so inactive ones are dropped here.
    if (!element->isActive())
        return OvpFemPhysics::FemOk;
    return fillAndAddElement(element, i, bc, line, k, border, boundary, -1);
}

void OvpFemSolver::collectGlobalContactPairs(const OvContactBoundaryCondition* bc, QList<QPair<int, int>>&)
{
    OV_LOG(*_logger, WarningLevel,
           tr("Global contact boundary conditions are not implemented yet. Sorry...\nThe global '%1' contact boundary "
              "condition will be ignored.")
               .arg(bc->id()));
}

OvpFemSolver::FemResultType OvpFemSolver::traverseContactBoundaries()
{
    // One object is shared by all contact pairs, and fillContactData() clears it before each use.
    OvMatrixDof dof;
    for (int i = 0; i < _physics.size(); ++i) {
        const QMap<QString, const OvContactBoundaryCondition*> contacts = _physics[i]->contactBoundaryConditions();
        for (const OvContactBoundaryCondition* c : contacts) {
            if (c->isGlobal()) {
                QList<QPair<int, int>> pairs;
                collectGlobalContactPairs(c, pairs);
                for (const auto& p : pairs) {
                    const FemResultType code = fillContactData(dof, c, i, p.first, p.second);
                    if (code != 0)
                        return code;
                }
                continue;
            }
            const int lines = c->numValues();
            for (int j = 0; j + 1 < lines; j += 2) {
                const FemResultType code = fillContactData(dof, c, i, j, j + 1);
                if (code != 0)
                    return code;
            }
            if (lines % 2)
                OV_LOG(*_logger, WarningLevel,
                       tr("Contact condition '%1': line %2 has no partner and is ignored.").arg(c->id()).arg(lines));
        }
    }
    return OvpFemPhysics::FemOk;
}

// Handles one pair of contact lines. Unlike an element, a pair has no dof count known beforehand:
// the physics sets the dofs in dof while filling, and the assembler reads them from there.
OvpFemSolver::FemResultType OvpFemSolver::fillContactData(OvMatrixDof& dof, const OvContactBoundaryCondition* c,
                                                          int i, int first, int second)
{
    _matrices.prepareSet(-1);
    _vectors.prepareSet(-1);
    // A pair missing from the table only gives a warning; the physics is still asked to fill it.
    if (c->contactIndex(first, second) == -1)
        OV_LOG(*_logger, WarningLevel,
               tr("Contact BC '%1' pair (%2,%3) is not defined in the contact's property values table")
                   .arg(c->id())
                   .arg(first + 1)
                   .arg(second + 1));
    OvpFemPhysics* physics = _physics[i];
    dof.clear();
    try {
        const FemResultType code = physics->fillContactData(c, first, second, dof, _matrices, _vectors);
        if (code != 0)
            return code;
    } catch (const std::exception& e) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Exception cought while filling local matrix/force vector for contact BC '%1' pair (%2,%3) with "
                  "physics '%4':\n  %5")
                   .arg(c->id())
                   .arg(first + 1)
                   .arg(second + 1)
                   .arg(physics->id(), QString::fromLocal8Bit(e.what())));
        return OvpFemPhysics::FemError;
    }
    if (!_assembler->addLocalMatrixData(dof, _matrixCombiner, _vectorCombiner)) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Error cought while assembling local matrix/force vector for contact BC '%1' pair (%2,%3) with "
                  "physics '%4'")
                   .arg(c->id())
                   .arg(first + 1)
                   .arg(second + 1)
                   .arg(physics->id()));
        return OvpFemPhysics::FemError;
    }
    printElementData(nullptr, dof.numDof(), dof.globalDofMap().constData(), physics, nullptr, c, first, second);
    return OvpFemPhysics::FemOk;
}

OvpFemSolver::FemResultType OvpFemSolver::traverseExternalLoads()
{
    for (int i = 0; i < _physics.size(); ++i) {
        OvpFemPhysics* physics = _physics[i];
        // Each physics numbers its loads from 0, and each load has its own group set. The index w
        // also tells fillAndAddElement() to fill the vectors only, as loads add nothing to the
        // local matrices.
        for (int w = 0; w < physics->numSupportedExternalLoads(); ++w) {
            FemResultType code = OvpFemPhysics::FemOk;
            forEachActiveElement(physics->externalLoadGroupSet(w), [&](const OvElement* e) {
                return (code = fillAndAddElement(e, i, nullptr, 0, 0, -1, nullptr, w)) == 0;
            });
            if (code != 0)
                return code;
        }
    }
    return OvpFemPhysics::FemOk;
}

// ---- state dump

bool OvpFemSolver::addStateItemsToGroup(OvStateDump* dump, int group)
{
    // All physics are asked before anything is added, so an unsupported one leaves the dump as it
    // was.
    for (OvpFemPhysics* p : _physics)
        if (!p->supportsStateDumping()) {
            OV_LOG(dump->logger(), ErrorLevel,
                   tr("Error preparing FEM state dump. Physics '%1' does not support dumping.").arg(p->id()));
            return false;
        }
    auto* item = new OvSolverControlMapDumpItem(dump->nextIdInGroup(group), _controlMap, *_logger, this);
    if (dump->addStateItem(item, group) == -1)
        return false;
    // Set as soon as the dump holds an item that points to this solver, and kept even if a later
    // step fails, because the item remains in the dump.
    _inStateDump = true;
    const bool fixed = !_assembler || !_assembler->fastUpdate();
    if (_assembler) {
        // Accessors of the dump's own: the assembler's go with it when the
        // solver is initialised again (a mesh change, a restore), and the
        // dump may still be saved or loaded after that.
        for (const auto& sv : _assembler->stateVars())
            if (dump->addStateItem(_mesh->nodeValueAccessor(sv.second->info()->id(), 0, true, Unit(), *_logger),
                                   _mesh, fixed, true, group) == -1) {
                OV_LOG(dump->logger(), ErrorLevel,
                       tr("Error preparing FEM state dump for '%1' state variable.").arg(sv.second->info()->id()));
                return false;
            }
    }
    // The physics add their own items after the state variables and before the solution vector.
    for (OvpFemPhysics* p : _physics)
        if (!p->addStateItemsToGroup(dump, fixed, group)) {
            OV_LOG(dump->logger(), ErrorLevel, tr("Error preparing FEM state dump by physics '%1'.").arg(p->id()));
            return false;
        }
    // The dump receives the address of _x, so this member has to stay the same object; cleanup()
    // and initSolver() resize it in place.
    if (dump->addStateItem(&_x, fixed, group, QStringLiteral("FemVec_x")) == -1) {
        OV_LOG(dump->logger(), ErrorLevel, tr("Error preparing FEM state dump for storing solver state."));
        return false;
    }
    return true;
}

// Called before a save. The counters go in after the physics' entries, so they win if a physics
// used one of these two keys.
bool OvpFemSolver::fillStateControlMapData(QMap<QString, QVariant>* map)
{
    for (OvpFemPhysics* p : _physics)
        if (!p->fillStateControlMapData(*map)) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("Error filling the FEM state control map to be saved by physics '%1'.").arg(p->id()));
            return false;
        }
    map->insert(QStringLiteral("FemSolverPreCount"), _assemblyCount);
    map->insert(QStringLiteral("FemSolverRunCount"), _runCount);
    return true;
}

bool OvpFemSolver::stateControlMapDataLoaded(QMap<QString, QVariant>* map)
{
    for (OvpFemPhysics* p : _physics)
        if (!p->stateControlMapDataLoaded(*map)) {
            OV_LOG(*_logger, ErrorLevel, tr("Error loading the FEM state control map by physics '%1'.").arg(p->id()));
            return false;
        }
    // A counter missing from the map is read as 0. With both at 0 the next run() starts with an
    // assembly of its own.
    _assemblyCount = map->value(QStringLiteral("FemSolverPreCount"), 0u).toUInt();
    _runCount = map->value(QStringLiteral("FemSolverRunCount"), 0u).toUInt();
    return true;
}

// Sends one dump event to the physics in list order. The first refusal is logged with the given
// text and ends the loop, so the physics after it are not told.
bool OvpFemSolver::forwardStateEvent(OvStateDump* dump, bool (OvpFemPhysics::*event)(OvStateDump*),
                                     const char* message)
{
    for (OvpFemPhysics* p : _physics)
        if (!(p->*event)(dump)) {
            OV_LOG(dump->logger(), ErrorLevel, tr(message).arg(p->id()));
            return false;
        }
    return true;
}

bool OvpFemSolver::stateAboutToBeSaved(OvStateDump* dump)
{
    return forwardStateEvent(dump, &OvpFemPhysics::stateAboutToBeSaved,
                             QT_TR_NOOP("Error preparing FEM state to be saved by physics '%1'."));
}

bool OvpFemSolver::stateSaved(OvStateDump* dump)
{
    return forwardStateEvent(dump, &OvpFemPhysics::stateSaved,
                             QT_TR_NOOP("Error after FEM state was saved by physics '%1'."));
}

bool OvpFemSolver::stateAboutToBeLoaded(OvStateDump* dump)
{
    return forwardStateEvent(dump, &OvpFemPhysics::stateAboutToBeLoaded,
                             QT_TR_NOOP("Error preparing FEM state to be loaded by physics '%1'."));
}

bool OvpFemSolver::stateLoaded(OvStateDump* dump)
{
    // Not done through forwardStateEvent(), because each physics also has to compute its derived
    // results from the restored state before the next one is handled.
    for (OvpFemPhysics* p : _physics) {
        if (!p->stateLoaded(dump)) {
            OV_LOG(dump->logger(), ErrorLevel, tr("Error after FEM state was loaded by physics '%1'.").arg(p->id()));
            return false;
        }
        // run() always passes false here; after a load the flag comes from
        // stateLoadedCalcDerivedResultsNonLinear(), so that it can suit the kind of solver being
        // restored.
        if (!p->calcDerivedResults(stateLoadedCalcDerivedResultsNonLinear()))
            return false;
    }
    return true;
}
