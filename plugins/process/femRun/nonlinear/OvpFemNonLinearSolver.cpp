/*
 * Solves nonlinear FEM steps on a system whose equations are the free dofs only, plus a one-off
 * geostatic step. The solver type in the options steers everything: init uses it to decide which
 * options to check, initElementSets to lay out the matrices, and step to pick the static,
 * transient or automatic routine. The state lives in _x and the increment on it in _deltaU;
 * setState writes their sum to the model without touching either. Prescribed values change through
 * updateBC, which may alter the number of equations and then resizes the work vectors. The dump
 * methods accept a pending static step before saving and restore only data written by the same
 * solver type.
 */
#include "nonlinear/OvpFemNonLinearSolver.h"

#include "nonlinear/OvpFemNLShared.h"

#include "assembly/OvpFemAssembler.h"
#include "dump/OvStateDump.h"
#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "mesh/OvElementMesh.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "solver/OvpFemSolverOptions.h"
#include "solver/OvSolverMatrix.h"
#include "thread/OvThreadManager.h"
#include "utils/OvVectorUtils.h"

OvpFemNonLinearSolver::OvpFemNonLinearSolver(OvElementMesh* mesh, OvSimulationData* simulationData,
                                             const QList<OvpFemPhysics*>& physics, OvNumSolver* numSolver,
                                             const OvpFemSolverOptions& options, const OvLogCategory& logger)
    : OvpFemSolver(mesh, simulationData, physics, numSolver, options, logger)
{
}

OvpFemNonLinearSolver::~OvpFemNonLinearSolver() = default;

bool OvpFemNonLinearSolver::init()
{
    // Cleared before the first check, so that refused options leave the solver uninitialised even
    // when an earlier init had succeeded.
    _initialized = false;
    const int type = _options.solverType;
    // A type the step can not run is refused by the step: the geostatic
    // step runs every type.
    OvpFemNLShared::OptionUse use;
    // TransientAutomatic sets only automatic, TransientNonlinear only iterated, StaticNonlinear
    // both iterated and loadSteps. Other types set none of the three and still go on, since step
    // is what refuses them.
    use.automatic = type == TransientAutomatic;
    use.iterated = type == StaticNonlinear || type == TransientNonlinear;
    use.loadSteps = type == StaticNonlinear;
    if (!OvpFemNLShared::optionsAccepted(_options, *_logger, use))
        return false;
    // Success without building an assembler: step and geostatic take a missing assembler as
    // nothing to do and answer true.
    if (_mesh->numActiveCells() == 0) {
        _initialized = true;
        return true;
    }
    // Newton iterations write prescribed values into the state: fixed dofs
    // are never equations of this solver.
    _options.assemblerDofMode = OvpFemSolverOptions::RemoveFixedDofsMode;
    // Has to come before everything below: the dense mode test, the tolerances and the vector
    // sizes all need the assembler and its equation count.
    if (!initSolver(OvpFemAssembler::RemoveFixedDofs, true, _fastUpdate))
        return false;
    // Only the static step updates K by Broyden or BFGS.
    if (type == StaticNonlinear && !OvpFemNLShared::denseModeFits(_options, _assembler->numDof(), *_logger))
        return cleanup();
    OvpFemNLShared::fitTolerances(*_assembler, _options.tolerance);
    if (!sizeVectors())
        return cleanup();
    // The results the model holds now become the state that the first step starts from.
    if (!_assembler->loadResultData(_x))
        return cleanup();
    _acceptedClock = OvpFemNLShared::StepClock::of(*_simulationData);
    // Reset on each init, so that an equation found for an earlier displacement control does not
    // survive a change of strategy.
    _controlEquation = 0;
    if (_options.incrementsStrategy == 1 && !findControlEquation())
        return cleanup();
    // Registered last, once everything that can fail in init has passed.
    _registration.set(_mesh, *_assembler, _physics, *_logger);
    return true;
}

// Turns the {node, dof} table into an equation number. For example {5, 1} in a mesh of 10 nodes
// asks the assembler for dofIndex(4, 1), the node index being 0-based there.
bool OvpFemNonLinearSolver::findControlEquation()
{
    const QVector<int>& control = _options.dispControlData;
    if (control.size() != 2) {
        OV_LOG(*_logger, ErrorLevel, tr("Invalid dispControlData: displacement control needs a table {node, dof}."));
        return false;
    }
    // The node ids are 1-based; one outside the mesh names no index, a ghost
    // one neither.
    const int node = control[0], dof = control[1], nodes = _mesh->numNodes();
    if (node < 1 || node > nodes) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Invalid dispControlData: node %1 is not a node of the mesh (1 to %2).").arg(node).arg(nodes));
        return false;
    }
    // The index is looked up only for dof 0 to 3. For {5, 7} _controlEquation keeps the 0 that
    // init gave it, a valid equation number, which is why the test below checks the range of dof
    // again and not just the sign.
    if (dof >= 0 && dof <= 3)
        _controlEquation = _assembler->dofIndex(node - 1, dof);
    // A control on a fixed or missing dof would divide by zero in every step.
    if (dof < 0 || dof > 3 || _controlEquation < 0) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Invalid dispControlData: node %1 has no free equation for dof %2.").arg(node).arg(dof));
        return false;
    }
    return true;
}

// Run by init and again by updateBC when the equation count changes. _x is not among the vectors
// sized here; init fills it from the model. _iterationRate is emptied rather than sized.
bool OvpFemNonLinearSolver::sizeVectors()
{
    _iterationRate.reset();
    return OvpFemNLShared::allocate({&_startRate, &_deltaU, &_endRate, &_stepEndU, &_referenceU, &_du,
                                     &_referenceUIter, &_residualU, &_previousResidual, &_r, &_stepForce},
                                    _assembler->numDof(), *_logger);
}

bool OvpFemNonLinearSolver::initElementSets(OvNumSolver* numSolver)
{
    const int type = _options.solverType;
    OvpFemMatrixSet::OvpFemMatrixMode mode = OvpFemMatrixSet::MatchingMatrices;
    // These two types keep K and C in one combined matrix, the others one matrix per type.
    // geostatic reads this mode back to decide how to scale its residual.
    if (type == TransientNonlinear || type == TransientAutomatic)
        mode = (_options.printOptions & OvpFemSolverOptions::PrintGlobalMatrices) ? OvpFemMatrixSet::SingleMatrixWithDebug
                                                                                   : OvpFemMatrixSet::SingleMatrix;
    if (!_matrices.initTypes(numSolver, mode, 2, int(OVP_FEM_K_MATRIX), int(OVP_FEM_C_MATRIX)) ||
        !_vectors.initTypes(OvpFemVectorSet::MatchingVectors, 2, int(OVP_FEM_INTERNAL_FORCE_VECTOR),
                            int(OVP_FEM_FORCE_VECTOR)))
        return false;
    _vectors.setResidualForm(true);
    if (_options.assemblerDofMode == OvpFemSolverOptions::RemoveFixedDofsMode) {
        // K u of the prescribed values belongs in Fe only where the residual
        // leaves Fe out; elsewhere Fi of the state already holds it.
        // Other static strategies take K's fixed columns times the move of
        // the prescribed values apart, for the step's predictor.
        if (type == StaticNonlinear) {
            _matrices.setTransposedDofVector(OVP_FEM_K_MATRIX, OVP_FEM_FORCE_VECTOR);
            if (_options.incrementsStrategy != 9)
                _vectors.addTransposedDofVector(OVP_FEM_FORCE_VECTOR);
        }
        // Keeps Fi at the removed fixed dofs, which have no equation; saveInternalForceAttributes
        // reads it from there.
        _vectors.addSavedDofVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
        _vectors.addSavedDofVector(OVP_FEM_FORCE_VECTOR);
    }
    return true;
}

// The unnamed pointer arguments are not written, so a caller learns nothing about convergence from
// them.
bool OvpFemNonLinearSolver::step(double value, double* outValue, bool*, double*, int*, bool)
{
    if (!checkInitialized())
        return false;
    if (!_assembler)
        return true;
    const int type = _options.solverType;
    if (type != StaticNonlinear && type != TransientNonlinear && type != TransientAutomatic) {
        const char** names = OvpFemSolverOptions::solverTypeOptions();
        QStringList stepped;
        for (int t : {StaticNonlinear, TransientNonlinear, TransientAutomatic})
            stepped << QStringLiteral("'%1'").arg(OvpFemNLShared::optionName(names, t));
        OV_LOG(*_logger, ErrorLevel,
               tr("fem.solverStep can not step a solver of type '%1'; it steps %2.")
                   .arg(OvpFemNLShared::optionName(names, type), stepped.join(QStringLiteral(", "))));
        return false;
    }
    // Counts attempts, not successes: a refused type is not counted, a step that fails afterwards
    // is.
    ++_runCount;
    if (type == StaticNonlinear)
        return stepStaticNonlinear(value, outValue);
    if (type == TransientNonlinear)
        return stepTransientNonLinear(value, outValue);
    return stepTransientNonlinearAut(value, outValue);
}

// The same three types that step accepts; a type added to one test belongs in the other too.
bool OvpFemNonLinearSolver::isNonLinear() const
{
    const int type = _options.solverType;
    return type == StaticNonlinear || type == TransientNonlinear || type == TransientAutomatic;
}

void OvpFemNonLinearSolver::setElementSets(bool externalForces, bool internalForces, bool K, bool C, bool M)
{
    OvpFemNLShared::setElementSets(_vectors, _matrices, externalForces, internalForces, K, C, M);
}

// Compares vectors already in place, so _r, _stepForce, _du and _deltaU must belong to the current
// iterate when this is called.
bool OvpFemNonLinearSolver::convergence()
{
    return OvpFemNLShared::convergence(*_assembler, _options.tolerance, _options.convergenceCriterion, _r,
                                       _stepForce, _du, _deltaU, *_logger);
}

bool OvpFemNonLinearSolver::update()
{
    return OvpFemNLShared::acceptState(*_assembler, _registration, *_mesh, _x, _options, isTransient(), *_logger);
}

bool OvpFemNonLinearSolver::restore()
{
    return OvpFemNLShared::restoreState(*_assembler, _x, _options, isTransient());
}

// Built from loadOld each time, so repeated calls within a step do not add up: with loadOld 0.4 an
// increment of 0.1 gives 0.5, and one corrected to 0.08 then gives 0.48.
void OvpFemNonLinearSolver::setLoad()
{
    _options.load = _options.loadOld + _loadIncrement;
}

// Starts from timeOld as setLoad does from loadOld, so a shortened increment replaces the earlier
// one.
void OvpFemNonLinearSolver::setTime()
{
    _options.time = _options.timeOld + _timeIncrement;
}

// Writes the trial state while _x stays at the start, so an iterate can be dropped by changing
// _deltaU alone. Under strategy 9 the current load is passed along, so setLoad has to run first.
bool OvpFemNonLinearSolver::setState()
{
    return _assembler->saveResultData(_x + _deltaU, _options.incrementsStrategy == 9 ? _options.load : 1.0);
}

// Without an Fi vector there is nothing to write and that counts as success. Otherwise the first
// attribute that fails ends the loop, with those before it already written.
bool OvpFemNonLinearSolver::saveInternalForceAttributes()
{
    if (!_vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR))
        return true;
    const arma::Col<double>& saved = _vectors.globalSavedDofVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    for (OvpFemPhysics* p : _physics)
        for (const auto& attribute : p->dofForceAttributes())
            if (!_assembler->saveResultDataToFixedDofs(saved, attribute.first, attribute.second, true))
                return false;
    return true;
}

bool OvpFemNonLinearSolver::updateBC(double, int, bool update)
{
    // Leaves a pending retry mark in place for the next real update.
    if (!update)
        return true;
    // A retry (the time set back) moves from the values the first try moved from.
    const bool retry = _retryBC;
    // Cleared before the update runs, so one mark serves one update, whether that succeeds or not.
    _retryBC = false;
    // Taken before the update, which can fix or free dofs: going from 100 to 98 equations, say,
    // would leave every work vector two entries too long.
    const int before = _assembler->numDof();
    QString text;
    // A failed update leaves the solver uninitialised, so that later steps
    // report it instead of running on stale values; the assembler stays, so
    // that the step can put back the state it started from.
    if (!updatePrescribedValues(retry, text)) {
        OV_LOG(*_logger, ErrorLevel, text);
        _initialized = false;
        return false;
    }
    // The same text is the error message when the update fails and a warning when it succeeds.
    if (!text.isEmpty())
        OV_LOG(*_logger, WarningLevel, text);
    if (_assembler->numDof() != before && !sizeVectors()) {
        _initialized = false;
        return false;
    }
    return true;
}

bool OvpFemNonLinearSolver::solveLinearSystem(OvSolverMatrix* matrix, arma::Col<double>& rhs,
                                              arma::Col<double>& solution)
{
    // Asked once per solve, before the expensive part, so an iterating step can be stopped between
    // its solves.
    if (_simulationData->threadManager()->cancelRequested())
        raiseCanceled();
    printGlobalData(true);
    {
        OvTimeMsg timer(*_logger, tr("  *** Nonlinear FEM Solver 'Ke. x = Fe'"));
        OV_LOG(*_logger, ExtInfoLevel, tr("  Solving the linear system"));
        // The order matters: a missing matrix never reaches the solver, and the solution is read
        // only after the solver reports success. A solver can report success and still return NaN
        // or infinity, which would spread into the state.
        if (!matrix || !_numSolver->solve(matrix, rhs, solution) || !isFinite(solution, SolutionVector)) {
            OV_LOG(*_logger, ErrorLevel, tr("Error solving the system."));
            return false;
        }
    }
    if ((_options.printOptions & OvpFemSolverOptions::PrintLinearSystemResult) && _logger->isEnabled(InfoLevel)) {
        _logger->log(InfoLevel, tr("\nCalculated results (%1 dof)").arg(_assembler->numDof()));
        _logger->log(InfoLevel, QString(51, QLatin1Char('-')));
        OvVectorUtils::print(solution, *_logger, InfoLevel, _options.printWidth, _options.printFormat,
                             _options.printPrecision);
        _logger->log(InfoLevel, QString());
    }
    return true;
}

// One Newton correction from _x: the prescribed values are updated, the system is assembled and
// the solution for Fe - Fi is added to _x.
bool OvpFemNonLinearSolver::geostatic()
{
    if (!checkInitialized())
        return false;
    if (!_assembler)
        return true;
    OV_LOG(*_logger, ExtInfoLevel, tr("step: Geostatic"));
    _deltaU.zeros();
    setElementSets(true, false, false, false, false);
    if (prepareMatrices(false) != OvpFemPhysics::FemOk)
        return false;
    if (!_assembler->saveResultData(_x, 1.0) || !updateBC(1.0, -1, true))
        return false;
    // The combiner folds K and C where the system is one matrix and is
    // ignored where the types stay apart.
    setElementSets(true, true, true, true, false);
    {
        OvTimeMsg timer(*_logger, tr("  *** step Geostatic prepareMatrices(Fe, Fi, K, C)"));
        if (prepareTransientSystem(1.0) != OvpFemPhysics::FemOk)
            return false;
    }
    OvLogMemoryUsage(*_logger, tr("at step Geostatic after prepareMatrices(Fe, Fi, K, C)"));
    // Fetched only after updateBC, which can change the number of equations and with it the length
    // of these vectors.
    arma::Col<double>& Fe = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    const arma::Col<double>& Fi = _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    // With Fe set equal to Fi the residual is zero, so a regular system gives a zero increment and
    // the free dofs stay where they are.
    if (_options.geostaticType == 1 || _options.geostaticType == 2)
        Fe = Fi;
    // Where K and C share the system, its forces count time in the physics' unit too.
    const bool combined = _matrices.mode() != OvpFemMatrixSet::MatchingMatrices;
    // With a combined matrix and a timeConvert(1.0) of 60, a force difference of 2 enters as 120;
    // with separate matrices it stays 2.
    _r = (combined ? timeConvert(1.0) : 1.0) * (Fe - Fi);
    if (!solveLinearSystem(systemMatrix(), _r, _deltaU))
        return false;
    // Reached only after a successful solve, so a failed one leaves _x as it was. _deltaU still
    // holds the increment now contained in _x.
    _x += _deltaU;
    return _assembler->saveResultData(_x, 1.0) && _registration.saveState(*_mesh, *_logger);
}

// Detection comes first, and when it fails propagation is not tried. Both failures are logged at
// info level only, so the return value is what tells the caller.
bool OvpFemNonLinearSolver::pos()
{
    if (!_options.crackTracking)
        return true;
    if (!crackDetection()) {
        OV_LOG(*_logger, InfoLevel, tr("Error running new crack detection!"));
        return false;
    }
    if (!crackPropagation()) {
        OV_LOG(*_logger, InfoLevel, tr("Error running crack propagation!"));
        return false;
    }
    return true;
}

bool OvpFemNonLinearSolver::addStateItemsToGroup(OvStateDump* dump, int group)
{
    // Refused before anything is registered.
    return OvpFemNLShared::dumpableType(_options.solverType, dump->logger()) &&
           OvpFemSolver::addStateItemsToGroup(dump, group);
}

// Only a static solver with an assembler can have a step to accept; update does the accepting.
bool OvpFemNonLinearSolver::acceptPendingStep()
{
    return OvpFemNLShared::acceptPending(_options.solverType == StaticNonlinear && _assembler, _acceptPending,
                                            [this] { return update(); });
}

bool OvpFemNonLinearSolver::stateAboutToBeSaved(OvStateDump* dump)
{
    // Accepting comes first, and if it fails the base class is not called.
    return acceptPendingStep() && OvpFemSolver::stateAboutToBeSaved(dump);
}

bool OvpFemNonLinearSolver::stateLoaded(OvStateDump* dump)
{
    if (!OvpFemSolver::stateLoaded(dump))
        return false;
    OvpFemNLShared::restoredAsAccepted(_options.solverType == StaticNonlinear, _acceptPending, _options);
    return true;
}

bool OvpFemNonLinearSolver::fillStateControlMapData(QMap<QString, QVariant>* map)
{
    if (!OvpFemSolver::fillStateControlMapData(map))
        return false;
    switch (_options.solverType) {
    case StaticNonlinear:
        return fillStateControlMapDataStaticSolver(map);
    case TransientNonlinear:
        return fillStateControlMapDataTransientSolver(map);
    // TransientAutomatic ends here as well: it can be stepped, but its control data is not saved.
    default:
        return false;
    }
}

bool OvpFemNonLinearSolver::fillStateControlMapDataStaticSolver(QMap<QString, QVariant>* map)
{
    // Inserted before the strategy is checked, so a refused map already holds this key and is not
    // to be used after false.
    map->insert(QStringLiteral("NL_solverType"), _options.solverType);
    if (!OvpFemNLShared::dumpableStrategy(_options.incrementsStrategy, *_logger))
        return false;
    map->insert(QStringLiteral("NL_Ln"), _options.load);
    map->insert(QStringLiteral("NL_dl"), _loadIncrement);
    return true;
}

bool OvpFemNonLinearSolver::fillStateControlMapDataTransientSolver(QMap<QString, QVariant>* map)
{
    return OvpFemNLShared::fillStateControlMapDataTransientSolver(map, _options.solverType);
}

// The load and its increment are overwritten only once the saved type matches. A key the map lacks
// reads as 0, as Qt converts an invalid QVariant, so the names here must stay the same as those
// used when filling the map.
bool OvpFemNonLinearSolver::stateControlMapDataLoaded(QMap<QString, QVariant>* map)
{
    if (!OvpFemSolver::stateControlMapDataLoaded(map))
        return false;
    if (map->value(QStringLiteral("NL_solverType")).toInt() != _options.solverType) {
        OV_LOG(*_logger, ErrorLevel, tr("Error loading saved state data. Unexpected solver type"));
        return false;
    }
    _options.load = map->value(QStringLiteral("NL_Ln")).toDouble();
    _loadIncrement = map->value(QStringLiteral("NL_dl")).toDouble();
    return true;
}
