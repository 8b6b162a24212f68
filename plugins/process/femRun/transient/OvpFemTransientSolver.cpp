/*
 * Carries the solution vector _x over a time step: load the state, refresh the prescribed values,
 * assemble, solve, then save and derive results. The scheme chosen at construction decides the
 * storage: the implicit path folds K, C and F into one system through combiner objects, while the
 * explicit path keeps them apart and builds its stages from them. In the iterated mode (_linear)
 * _oldSolution keeps the solution a step started from, so a caller has to begin each step with
 * iteration 1. A residual request assembles the same implicit system, which the next iteration may
 * then reuse.
 */
#include "transient/OvpFemTransientSolver.h"

#include "assembly/OvpFemAssembler.h"
#include "assembly/OvpFemAssemblerAdders.h"
#include "assembly/OvpFemAssemblerCombiner.h"
#include "dump/OvStateDump.h"
#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "results/OvResultsData.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"
#include "solver/OvSolverMatrix.h"
#include "thread/OvThreadManager.h"
#include "transient/OvpFemGuyanReduction.h"
#include "unit/Unit.h"

#include <new>

namespace {

// Values of the option linearTransientMethod. explicitStep() tests for RungeKutta2 and uses the
// four-stage formula otherwise, which is why init() has to refuse RungeKutta6.
enum { Implicit = 0, RungeKutta2 = 1, RungeKutta4 = 2, RungeKutta6 = 3 };
enum { GuyanReduction = 1 };

// Folds K and C into dt K + C; the C part of the old solution goes to the
// force vector, so the system is (dt K + C) u = dt F + C u_old.
class ImplicitMatCombiner : public OvpFemAssemblerMatrixCombiner
{
public:
    ImplicitMatCombiner(double dt, const arma::Col<double>& base) : _dt(dt), _base(base) {}
    double localMatricesToGlobalMatrix(const double* v) const override
    {
        // With dt = 0.5, a K entry of 4 and a C entry of 3 give 0.5 * 4 + 3 = 5.
        return _dt * v[OVP_FEM_K_MATRIX] + v[OVP_FEM_C_MATRIX];
    }
    int localMatricesToGlobalVectorContributionType() const override { return OVP_FEM_FORCE_VECTOR; }
    double localMatricesToGlobalVectorContribution(const double* v, int column, double,
                                                   double previousFixed) const override
    {
        // A negative column belongs to a prescribed value, which has no entry in _base, so its
        // previous value is used instead. A C entry of 3 with an old value of 2 adds 6 to the
        // force vector.
        return v[OVP_FEM_C_MATRIX] * (column >= 0 ? _base(column) : previousFixed);
    }

private:
    double _dt;
    // Held by reference: the vector must outlive the combiner and keep its size during the
    // assembly.
    const arma::Col<double>& _base;
};

// Scales the force by dt, because the whole equation was multiplied by it. It has to be used
// together with ImplicitMatCombiner and the same dt, which adds the C u_old part.
class ImplicitVecCombiner : public OvpFemAssemblerVectorCombiner
{
public:
    explicit ImplicitVecCombiner(double dt) : _dt(dt) {}
    double localVectorsToGlobalVector(const double* v, int) const override { return _dt * v[OVP_FEM_FORCE_VECTOR]; }

private:
    double _dt;
};

}  // namespace

OvpFemTransientSolver::OvpFemTransientSolver(OvElementMesh* mesh, OvSimulationData* simulationData,
                                             const QList<OvpFemPhysics*>& physics, OvNumSolver* numSolver,
                                             bool linear, const OvpFemSolverOptions& options,
                                             const OvLogCategory& logger)
    : OvpFemSolver(mesh, simulationData, physics, numSolver, options, logger),
      _implicitScheme(options.linearTransientMethod == Implicit), _linear(linear)
{
}

OvpFemTransientSolver::~OvpFemTransientSolver()
{
    _oldSolution.reset();
}

bool OvpFemTransientSolver::init()
{
    // The scheme belongs to the first nonlinear solver's transient types: a
    // run asking for it here must hear that its steps are not trapezoidal.
    if (_options.integrationWeight != 1.0)
        OV_LOG(*_logger, WarningLevel,
               tr("fem.initTransientSolver(): option 'integrationScheme' is not used by the transient solver, whose "
                  "implicit steps are backward Euler; use fem.init with a transient type for the generalized "
                  "trapezoidal scheme."));
    // A scheme that would leave the solution untouched must not pass for one.
    if (_options.linearTransientMethod == RungeKutta6) {
        OV_LOG(*_logger, ErrorLevel, tr("Runge-Kutta-6 is not available."));
        return false;
    }
    // Nothing to solve, yet a valid state: the step functions look for a missing assembler and
    // then succeed without doing anything.
    if (_mesh->numActiveCells() == 0) {
        _initialized = true;
        return true;
    }
    if (!initSolver(OvpFemAssembler::RemoveFixedDofs, false, false))
        return false;
    // Iterations overwrite _x while C u_old needs the start of the step, so the iterated mode
    // needs a second vector. Without iterations _x itself still holds the old solution during the
    // assembly.
    if (_linear) {
        try {
            _oldSolution.zeros(_assembler->numDof());
        } catch (const std::bad_alloc&) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("Error allocating memory for transient auxiliary solver vectors (%1 degrees of freedom)")
                       .arg(_assembler->numDof()));
            return cleanup();
        }
    }
    return _assembler->loadResultData(_x);
}

// Chooses the storage that the step functions later read: one combined matrix and vector for
// prepareLinearSystem(), or separate K, C and F for explicitStep(). The debug modes are requested
// just for printing the globals.
bool OvpFemTransientSolver::initElementSets(OvNumSolver* numSolver)
{
    const bool printMatrices = _options.printOptions & OvpFemSolverOptions::PrintGlobalMatrices;
    const bool printVectors = _options.printOptions & OvpFemSolverOptions::PrintGlobalVectors;
    // The explicit schemes read K, C and F apart, so they keep one global per
    // type even when printing.
    OvpFemMatrixSet::OvpFemMatrixMode matrixMode = OvpFemMatrixSet::MatchingMatrices;
    OvpFemVectorSet::OvpFemVectorMode vectorMode = OvpFemVectorSet::MatchingVectors;
    if (_implicitScheme) {
        matrixMode = printMatrices ? OvpFemMatrixSet::SingleMatrixWithDebug : OvpFemMatrixSet::SingleMatrix;
        vectorMode = printVectors ? OvpFemVectorSet::SingleVectorWithDebug : OvpFemVectorSet::SingleVector;
    }
    // The number before the types must match how many types follow it; the same goes for the
    // vectors below.
    if (!_matrices.initTypes(numSolver, matrixMode, 2, int(OVP_FEM_K_MATRIX), int(OVP_FEM_C_MATRIX)))
        return false;
    if (!_vectors.initTypes(vectorMode, 1, int(OVP_FEM_FORCE_VECTOR)))
        return false;
    // With the fixed unknowns taken out of the system, K's columns for them become known terms.
    // This names the force vector as their target, and explicitStep() counts on finding them in F.
    if (_options.assemblerDofMode == OvpFemSolverOptions::RemoveFixedDofsMode)
        _matrices.setTransposedDofVector(OVP_FEM_K_MATRIX, OVP_FEM_FORCE_VECTOR);
    return true;
}

// init() and updateAssembler() return this result as their own when they fail, so changing it
// changes how a failed step is reported.
bool OvpFemTransientSolver::cleanup()
{
    _oldSolution.reset();
    return OvpFemSolver::cleanup();
}

bool OvpFemTransientSolver::addStateItemsToGroup(OvStateDump* dump, int group)
{
    if (!OvpFemSolver::addStateItemsToGroup(dump, group))
        return false;
    // Outside the iterated mode _oldSolution is never filled, so there is nothing to store. In
    // that mode it is needed to go on with a step whose iterations had begun.
    if (!_linear)
        return true;
    const bool fixed = !_assembler || !_assembler->fastUpdate();
    if (dump->addStateItem(&_oldSolution, fixed, group, QStringLiteral("FemVec_oldx")) == -1) {
        OV_LOG(dump->logger(), ErrorLevel, tr("Error preparing FEM state dump for storing transient solver state."));
        return false;
    }
    return true;
}

bool OvpFemTransientSolver::transientStep(double dt, bool loadResults)
{
    if (!checkInitialized())
        return false;
    if (!_assembler)
        return true;
    OV_LOG(*_logger, InfoLevel,
           tr("Solving FEM transient step at t = %1 %2")
               .arg(_simulationData->currentTime())
               .arg(_simulationData->timeUnit().name()));
    // Iteration -1 stands for a step without iterations: being below 1 it makes implicitStep()
    // assemble anew, and not being 1 it leaves _oldSolution alone.
    return assembleAndSolve(dt, -1, loadResults, true);
}

bool OvpFemTransientSolver::transientLinearStep(double dt, int iteration, bool loadResults)
{
    if (!checkInitialized())
        return false;
    if (!_assembler)
        return true;
    OV_LOG(*_logger, InfoLevel,
           tr("Solving FEM linear transient step at t = %1 %2. Iteration %3.")
               .arg(_simulationData->currentTime())
               .arg(_simulationData->timeUnit().name())
               .arg(iteration));
    _simulationData->resultsData()->setResultAttributeValue(_iterAttribute, double(iteration));
    // Just the first iteration refreshes the prescribed values; later ones keep the old and new
    // values the step began with.
    return assembleAndSolve(dt, iteration, loadResults, iteration == 1);
}

bool OvpFemTransientSolver::assembleAndSolve(double dt, int iteration, bool loadResults, bool updateAssembler)
{
    OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly"));
    // The iteration is not passed to explicitStep(), which has no use for it: a call advances the
    // solution it starts from by the full dt.
    return _implicitScheme ? implicitStep(dt, iteration, loadResults, updateAssembler)
                           : explicitStep(dt, loadResults, updateAssembler);
}

bool OvpFemTransientSolver::updateAssembler()
{
    QString error;
    // Every step starts from the state the mesh holds now (a restore after
    // the solver's init included): its prescribed values are the old ones
    // of C u_old. A failed update leaves the solver uninitialised, so that
    // later steps report it instead of running on a stale numbering.
    if (!updatePrescribedValues(false, error)) {
        OV_LOG(*_logger, ErrorLevel, error);
        return cleanup();
    }
    // Text left by a successful update is a warning, and the step goes on.
    if (!error.isEmpty())
        OV_LOG(*_logger, WarningLevel, error);
    return true;
}

bool OvpFemTransientSolver::saveAndPostProcess()
{
    OV_LOG(*_logger, ExtInfoLevel, tr("  Saving calculated results"));
    if (!_assembler->saveResultData(_x, 1.0))
        return false;
    OV_LOG(*_logger, ExtInfoLevel, tr("  Calculating derived results"));
    for (OvpFemPhysics* p : _physics)
        if (!p->calcDerivedResults(false))
            return false;
    OV_LOG(*_logger, ExtInfoLevel, tr("  Done!"));
    // Counted after everything else has succeeded. implicitStep() compares this count with
    // _assemblyCount to tell whether an assembly is still unused.
    ++_runCount;
    return true;
}

// Backward Euler for one step or one iteration of it. The load, the update, the copy of the old
// solution and the assembly must stay in this order, since each works on what the one before it
// left behind.
bool OvpFemTransientSolver::implicitStep(double dt, int iteration, bool loadResults, bool update)
{
    if (loadResults && !_assembler->loadResultData(_x))
        return false;
    if (update && !updateAssembler())
        return false;
    // Taken after the load and the update, so it has the values and the length that _x has when
    // the system is assembled. Later iterations must not repeat this, or C u_old would use an
    // intermediate solution.
    if (_linear && iteration == 1)
        _oldSolution = _x;
    // A residual's assembly serves the next iteration of its step only: a new
    // step starts from another old solution and perhaps other fixed values.
    bool assembledElsewhere = true;
    // With 5 assemblies against 4 runs, iteration 2 solves the system a residual call left behind;
    // with 4 against 4, or at iteration 1, it assembles its own.
    if (_assemblyCount <= _runCount || iteration <= 1) {
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly"));
        if (!prepareLinearSystem(dt))
            return false;
        assembledElsewhere = false;
    }
    const bool solved = _options.reductionMethod == GuyanReduction ? solveGuyanReduction()
                                                                    : solveLinearSystem(assembledElsewhere);
    return solved && saveAndPostProcess();
}

// Checks that the system can be split, works out how many equations are interior and leaves the
// algebra to ovpFemGuyanReduction(). When it returns false, _x holds what it held on entry.
bool OvpFemTransientSolver::solveGuyanReduction()
{
    if (_simulationData->threadManager()->cancelRequested())
        raiseCanceled();
    printGlobalData(true);
    OvTimeMsg timer(*_logger, tr("  *** FEM Solver"));
    OV_LOG(*_logger, ExtInfoLevel, tr("  Solving the linear system"));
    auto refuse = [this](const QString& reason) {
        OV_LOG(*_logger, ErrorLevel, tr("Guyan reduction is not possible: %1.").arg(reason));
        return false;
    };
    // The interior unknowns of the hierarchical cells are the last
    // equations: per active cell the face functions of order q.
    const OvCellType type = _mesh->cell(0)->type();
    if (type != OV_HQUADP && type != OV_HHEXP)
        return refuse(tr("the first cell is not a hierarchical quadrilateral or hexahedron"));
    const qint64 q = _mesh->hQOrder(), cells = _mesh->numActiveCells();
    // For q = 2 and 10 cells this gives 3 * 2 * 10 * 2 = 120 equations for quadrilaterals and 3 *
    // 3 * 2 * 10 * 3 = 540 for hexahedra. The type of cell 0 stands for the whole mesh, so the
    // count presumes cells of one type and one order.
    const qint64 m = type == OV_HQUADP ? (q + 1) * q * cells * 2 : (q + 1) * (q + 1) * q * cells * 3;
    const qint64 n = _x.n_elem;
    // An order of 0 gives m = 0, with nothing to condense; m = n would leave no equations for the
    // reduced system.
    if (m <= 0 || m >= n)
        return refuse(tr("%1 interior equations do not fit a system of %2").arg(m).arg(n));
    const auto* A = dynamic_cast<const OvArmadilloSparseSolverMatrix*>(systemMatrix());
    const arma::Col<double>* F = systemVector();
    if (!A || !F)
        return refuse(tr("the system matrix is not an Armadillo sparse matrix"));
    auto notFinite = [this]() {
        OV_LOG(*_logger, ErrorLevel, tr("Error solving the system."));
        return false;
    };
    if (!isFinite(*F, LoadVector))
        return notFinite();
    // A failed solve keeps the solution it started from.
    const arma::Col<double> previous = _x;
    switch (ovpFemGuyanReduction(A->armadilloMatrix(), *F, arma::uword(m), _x)) {
    case OvpFemGuyanResult::Solved:
        // The reduction can report Solved and still hold infinities or NaN, and by then _x has
        // been overwritten, hence the copy.
        if (!isFinite(_x, SolutionVector)) {
            _x = previous;
            return notFinite();
        }
        break;
    case OvpFemGuyanResult::BadPartition:
        return refuse(tr("the system matrix and force vector do not match (%1 equations)").arg(n));
    case OvpFemGuyanResult::InteriorSingular:
        return refuse(tr("the interior block can not be solved"));
    case OvpFemGuyanResult::ReducedSingular:
        return refuse(tr("the reduced system can not be solved"));
    case OvpFemGuyanResult::OutOfMemory:
        return refuse(tr("not enough memory for the condensed system of %1 equations").arg(n - m));
    }
    printSolution();
    return true;
}

bool OvpFemTransientSolver::prepareLinearSystem(double dt)
{
    // Both combiners need the same converted time step, otherwise K and F would be weighted
    // differently.
    const ImplicitMatCombiner matrixCombiner(timeConvert(dt), _linear ? _oldSolution : _x);
    const ImplicitVecCombiner vectorCombiner(timeConvert(dt));
    setMatrixCombinerObject(&matrixCombiner);
    setVectorCombinerObject(&vectorCombiner);
    // The combiners live on this stack frame, so the solver must drop its pointers on every way
    // out, exceptions included. Declared last, the guard is destroyed first, while both combiners
    // still exist.
    struct Reset
    {
        OvpFemTransientSolver* s;
        ~Reset()
        {
            s->setMatrixCombinerObject(nullptr);
            s->setVectorCombinerObject(nullptr);
        }
    } reset{this};
    return prepareMatrices(false) == OvpFemPhysics::FemOk;
}

bool OvpFemTransientSolver::explicitStep(double dt, bool loadResults, bool update)
{
    if (loadResults && !_assembler->loadResultData(_x))
        return false;
    if (update && !updateAssembler())
        return false;
    // The explicit stages solve with C alone, so a singular C rules them out, whereas the implicit
    // scheme solves with dt K + C.
    for (OvpFemPhysics* p : _physics)
        if (p->id() == QLatin1String("Darcy_Problem")) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("*** In the High Order Stabilized FEM Physics, C matrix is singular. Please use a implicit "
                      "temporal integration method."));
            OV_LOG(*_logger, ExtInfoLevel,
                   tr("In the High Order Stabilized FEM Physics, C matrix is singular. Please use a implicit temporal "
                      "integration method!!"));
            return false;
        }
    // A prescribed value moves from where the state holds it to its new
    // value, linearly over the step: F has K's fixed columns times the new
    // values, and the assembly also gives K's and C's times the move, so
    // that a stage at t0 + c h takes K's at its own time and C's times the
    // move's rate.
    const QVector<double>& to = _assembler->fixedValues();
    const QVector<double>& from = _assembler->previousFixedValues();
    QVector<double> move(to.size(), 0.0);
    bool moved = false;
    // If the old values do not match the new ones in number, the loop does not run: nothing counts
    // as moved and the new values hold during the whole step.
    for (int i = 0; i < to.size() && from.size() == to.size(); ++i) {
        move[i] = to[i] - from[i];
        moved = moved || move[i] != 0.0;
    }
    arma::Col<double> Kmove(_x.n_elem, arma::fill::zeros), Cmove(_x.n_elem, arma::fill::zeros);
    OvpFemFixedColumnProducts products;
    products.values = &move;
    products.targets[OVP_FEM_K_MATRIX] = &Kmove;
    products.targets[OVP_FEM_C_MATRIX] = &Cmove;
    FemResultType assembled;
    {
        // The products point to local vectors, so the assembler must forget them before this
        // function ends, also when the assembly throws.
        struct Reset
        {
            OvpFemAssembler* a;
            ~Reset() { a->setFixedColumnProducts(nullptr); }
        } reset{_assembler};
        if (moved)
            _assembler->setFixedColumnProducts(&products);
        // One assembly of every physics, then one advance: C k = dt (F - K u)
        // for each stage.
        assembled = prepareMatrices(false);
    }
    if (assembled != OvpFemPhysics::FemOk)
        return false;
    OvSolverMatrix* K = _matrices.globalMatrix(OVP_FEM_K_MATRIX);
    OvSolverMatrix* C = _matrices.globalMatrix(OVP_FEM_C_MATRIX);
    const arma::Col<double>& F = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    const double h = timeConvert(dt);
    arma::Col<double> Ku(_x.n_elem), u;
    bool factored = false;
    auto failed = [this]() {
        OV_LOG(*_logger, ErrorLevel, tr("Error solving the system."));
        return false;
    };
    if (!isFinite(F, LoadVector))
        return failed();
    // The stage at t0 + c h.
    auto rate = [&](const arma::Col<double>& at, double c, double scale, arma::Col<double>& k) {
        K->mul(at, Ku);
        // At c the prescribed value is its new value less (1 - c) times the move, and F already
        // contains the new value. For a move from 10 to 14 with h = 2 and c = 0.5, the value is
        // 12: K's part is corrected by half the move and C's part takes the rate 4 / 2 = 2. At c =
        // 1 the K correction vanishes.
        arma::Col<double> rhs = F - Ku;
        if (moved)
            rhs += (1.0 - c) * Kmove - Cmove / h;
        rhs *= scale;
        // C is the same for all stages, so the first one passes false and the later ones true. The
        // flag is local, which makes the next step start over with its own C.
        const bool ok = _numSolver->solve(C, rhs, k, factored);
        factored = true;
        return ok || failed();
    };
    arma::Col<double> k1, k2, k3, k4, next;
    // Midpoint rule: k1 is already scaled to half a step, so it is added whole to reach the
    // midpoint. For C = K = 1, F = 0, u = 1 and h = 0.2, k1 = -0.1, k2 = 0.2 * -0.9 = -0.18 and
    // the new u is 0.82.
    if (_options.linearTransientMethod == RungeKutta2) {
        if (!rate(_x, 0.0, 0.5 * h, k1) || !rate(_x + k1, 0.5, h, k2))
            return false;
        next = _x + k2;
    } else {
        // Here each k is a full-step increment, so the midpoint stages add half of it. The same
        // example gives -0.2, -0.18, -0.182 and -0.1636, and a new u of about 0.81873. The ||
        // chain keeps the stages in order and stops at the first failure.
        if (!rate(_x, 0.0, h, k1) || !rate(_x + 0.5 * k1, 0.5, h, k2) || !rate(_x + 0.5 * k2, 0.5, h, k3) ||
            !rate(_x + k3, 1.0, h, k4))
            return false;
        next = _x + (k1 + 2.0 * k2 + 2.0 * k3 + k4) / 6.0;
    }
    // The step keeps the solution it started from unless the new one is finite.
    if (!isFinite(next, SolutionVector))
        return failed();
    _x = next;
    return saveAndPostProcess();
}

// Measures how far the current _x is from solving the system assembled for dt, without changing
// _x. Without an assembler it returns true and leaves the outputs as the caller set them.
bool OvpFemTransientSolver::transientLinearResidual(double dt, double* norm, double* maxAbs, double* meanAbs)
{
    if (!checkInitialized())
        return false;
    if (!_assembler)
        return true;
    if (!sizeResidual() || !prepareLinearSystem(dt))
        return false;
    OvSolverMatrix* A = systemMatrix();
    const arma::Col<double>* b = systemVector();
    const int n = int(_x.n_elem);
    if (!A || !b || int(b->n_elem) != n)
        return false;
    A->mul(_x, _r);
    // Relative where the force is not negligible.
    for (int i = 0; i < n; ++i)
        if (std::abs((*b)(i)) >= 1e-12)
            _r(i) = (_r(i) - (*b)(i)) / (*b)(i);
    // The statistics mix relative and absolute entries: A x = 4.2 against b = 4 counts as 0.05,
    // and A x = 0.05 against b = 0 counts as 0.05 too.
    residualStatistics(norm, maxAbs, meanAbs);
    return true;
}
