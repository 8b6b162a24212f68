/*
 * Advances a finite element solution through static load steps and transient time steps, with
 * Newton iteration for the nonlinear types. After init, runStep picks the routine of the solver
 * type, which assembles forces and matrices through prepareMatrices, solves for an increment and
 * tests it. In the iterating routines _x keeps the solution of the step's start, except for
 * prescribed entries that assemblies overwrite, while _stepIncrement gathers the step's move. A
 * converged transient step is accepted at once; a converged static step stays pending until the
 * next step or a dump accepts it. An unconverged step puts clock or load level and state back, so
 * the caller can retry.
 */
#include "nonlinear/OvpFemNLSolver.h"

#include "nonlinear/OvpFemNLShared.h"

#include "assembly/OvpFemAssembler.h"
#include "dump/OvStateDump.h"
#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvStateVar.h"
#include "model/OvValueInfo.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "solver/OvSolverMatrix.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

using OvpFemNLShared::norm;
using OvpFemNLShared::sign;
using OvpFemNLShared::StepClock;

namespace {

// A step's iterates stop improving when none is below kImprovement of the
// best ratio so far for kStall iterations in a row (a converging step of
// the two-phase suite went 12), or when the ratios of the last two repeat
// those of two iterates up to kPeriod before, to kRepeat relative: Newton
// back at an iterate it left repeats its path.
constexpr double kImprovement = 0.9;
constexpr int kStall = 15, kPeriod = 4;
constexpr double kRepeat = 1e-3;
// The line search halves a trial up to kHalvings times; a trial that
// stays above the best ratio is taken as a free move, at most kFreeMoves
// in a row (a converging step of the two-phase suite took 12 under every
// BLAS kernel).
constexpr int kHalvings = 4, kFreeMoves = 12;

// Why the transient steps cut down to the limits stop.
// The period (2 to kPeriod) with which the last two of the ratios repeat
// earlier ones; 0 where they do not.
int repeatedPeriod(const std::vector<double>& merits)
{
    // The ratios 5, 3, 5, 3 give n = 4 and, at p = 2, match the last two entries with the first
    // two, so the answer is 2. The bound n >= p + 2 keeps both earlier indices from going
    // negative. The shortest period wins because p rises from 2, and a constant ratio is also
    // reported as period 2.
    const int n = int(merits.size());
    const auto same = [&](int a, int b) {
        return std::abs(merits[size_t(a)] - merits[size_t(b)]) <= kRepeat * merits[size_t(b)];
    };
    for (int p = 2; p <= kPeriod; ++p)
        if (n >= p + 2 && same(n - 1, n - 1 - p) && same(n - 2, n - 2 - p))
            return p;
    return 0;
}

// Fifteen digits print t0 finely enough to show why a tiny increment is lost in it; the default of
// six would hide the digits that matter.
QString minIncrementText(double dt, double minimum, double t0)
{
    return OvpFemNLSolver::tr("The time increment %1 fell below timeMinIncrement (%2) or can not move the clock "
                              "from t = %3.")
        .arg(dt)
        .arg(minimum)
        .arg(t0, 0, 'g', 15);
}

// Whether a retry of an increment below dt can still be taken from t0:
// not below timeMinIncrement, and one the clock can move by.
bool retryPossible(double dt, double t0, double minimum)
{
    // The second test catches an increment lost to rounding: at t0 = 1e9 neighbouring doubles lie
    // about 1.2e-7 apart, so a dt of 1e-8 leaves t0 + dt equal to t0. The step routines pass the
    // increment that has just failed, so their smaller proposal is judged only when it comes back
    // as the next dt.
    return dt >= minimum && t0 + dt > t0;
}

// The count is a double because _attempts is counted in one; it holds the failures in a row over
// several runStep calls, not the tries made inside one call.
QString attemptsText(double attempts, unsigned attemptsMax)
{
    return OvpFemNLSolver::tr("The step did not converge in %1 attempts (attemptsMax = %2).")
        .arg(attempts)
        .arg(attemptsMax);
}

}  // namespace

OvpFemNLSolver::OvpFemNLSolver(OvElementMesh* mesh, OvSimulationData* simulationData,
                               const QList<OvpFemPhysics*>& physics, OvNumSolver* numSolver,
                               const OvpFemSolverOptions& options, const OvLogCategory& logger)
    : OvpFemSolver(mesh, simulationData, physics, numSolver, options, logger)
{
}

OvpFemNLSolver::~OvpFemNLSolver() = default;

// Options are refused before anything is allocated. A mesh without active cells is initialized but
// returns before initSolver, which is why runStep and geostatic answer true where there is no
// assembler. The vectors sized here keep their size afterwards: later code calls zeros() on them
// without a length and indexes them by equation.
bool OvpFemNLSolver::init()
{
    _initialized = false;
    const int type = _options.solverType;
    // The step test of type 4 knows all criteria; the sub-incremented types
    // accept their prediction without an iteration.
    OvpFemNLShared::OptionUse use;
    use.stepsUsed = type == StaticLinear;
    use.anyCriterion = type == TransientDc;
    // A range test on the enumerators: a type placed between these two in the enumeration is taken
    // as sub-incremented and has its DTOL checked.
    use.automatic = type >= TransientAutomatic && type <= HydraulicFracture;
    use.iterated = type == StaticNonlinear || type == TransientNonlinear || type == TransientDc ||
                   type == TransientIterative;
    use.loadSteps = type == StaticNonlinear;
    if (!OvpFemNLShared::optionsAccepted(_options, *_logger, use))
        return false;
    if (_mesh->numActiveCells() == 0) {
        _initialized = true;
        return true;
    }
    // Prescribed unknowns keep their equations in the system. The handling of fixed values below
    // depends on it, since _fixedDofs indexes _x, the forces and the matrix rows alike.
    _options.assemblerDofMode = OvpFemSolverOptions::AddFixedDofsMode;
    if (!initSolver(OvpFemAssembler::AddFixedDofs, true, _fastUpdate))
        return false;
    const int n = _assembler->numDof();
    if (!OvpFemNLShared::denseModeFits(_options, n, *_logger))
        return cleanup();
    const int groups = OvpFemNLShared::fitTolerances(*_assembler, _options.tolerance);
    if (!OvpFemNLShared::allocate({&_stepIncrement, &_newRate, &_stepStartState, &_referenceDisplacement,
                                   &_iterationIncrement, &_tangentDisplacement, &_residualDisplacement,
                                   &_previousResidual, &_stepForce, &_geostaticForce, &_rate, &_previousRate, &_r},
                                  n, *_logger))
        return cleanup();
    _fluxReference.zeros(groups);
    _fluxScale.zeros(groups);
    // Reads the solution the mesh state holds, so a solver created in the middle of a run
    // continues from there and not from zero.
    if (!_assembler->loadResultData(_x))
        return cleanup();
    _stepStartState = _x;
    // staticSolver compares the clock of a new step with this one, so a first step taken without
    // moving the time counts as taken under the accepted clock.
    _acceptedClock = OvpFemNLShared::StepClock::of(*_simulationData);
    _registration.set(_mesh, *_assembler, _physics, *_logger);
    return true;
}

bool OvpFemNLSolver::initElementSets(OvNumSolver* numSolver)
{
    // The linear types solve K x = Fe (transient: with K x of the last step).
    _vectors.setResidualForm(_options.solverType != StaticLinear && _options.solverType != TransientLinear);
    // The number ahead of each list is the count of types that follow it; a type added to or taken
    // from the list has to change that number too.
    return _vectors.initTypes(OvpFemVectorSet::MatchingVectors, 2, int(OVP_FEM_INTERNAL_FORCE_VECTOR),
                              int(OVP_FEM_FORCE_VECTOR)) &&
           _matrices.initTypes(numSolver, OvpFemMatrixSet::MatchingMatrices, 3, int(OVP_FEM_K_MATRIX),
                               int(OVP_FEM_C_MATRIX), int(OVP_FEM_M_MATRIX));
}

// The false lets prepareMatrices apply the prescribed values as well, so rows and columns of fixed
// equations come back cleared and _x holds the new values. Code that needs the matrices with their
// fixed columns calls prepareMatrices(true) after setElementSets instead.
OvpFemNLSolver::FemResultType OvpFemNLSolver::assembleSets(bool fe, bool fi, bool k, bool c, bool m)
{
    setElementSets(fe, fi, k, c, m);
    return prepareMatrices(false);
}

// _enabled has to match what the sets compute in the next pass. The boundary condition methods
// read it to touch just the vectors and matrices assembled in that pass; with stale flags they
// would clear rows of a matrix left over from an earlier one, or skip the one just filled.
void OvpFemNLSolver::setElementSets(bool fe, bool fi, bool k, bool c, bool m)
{
    _enabled = {fe, fi, k, c, m};
    OvpFemNLShared::setElementSets(_vectors, _matrices, fe, fi, k, c, m);
}

// flags and values are indexed by equation, _fixedDofs and _fixedValues run in parallel by
// position. With equations 4 and 7 fixed, values[7] = 0.2 becomes _fixedValues[1]. When the
// collection fails, the two members keep the lists of the last pass; count may be null.
bool OvpFemNLSolver::collectFixedDofs(int* count, QVector<bool>& flags, QVector<double>& values)
{
    const int n = _assembler->numDof();
    flags.fill(false, n);
    values.fill(0.0, n);
    QList<int> fixed;
    if (!collectFixedBcs(flags, values, fixed))
        return false;
    _fixedDofs = fixed;
    _fixedValues.resize(fixed.size());
    for (int i = 0; i < fixed.size(); ++i)
        _fixedValues[i] = values[fixed[i]];
    if (count)
        *count = fixed.size();
    return true;
}

// Only the solution takes the prescribed values here; no matrix or force is touched and the state
// variables are not written.
bool OvpFemNLSolver::IntialFixedBoundaryConditions(int* count)
{
    QVector<bool> flags;
    QVector<double> values;
    if (!collectFixedDofs(count, flags, values))
        return false;
    for (int e : _fixedDofs)
        _x(e) = values[e];
    return true;
}

// The flag is up just while run() works and comes down whether it succeeds or not, so that later
// steps through runStep go back to the incremental treatment of prescribed values.
bool OvpFemNLSolver::runLinear()
{
    _linearRun = true;
    const bool ok = run();
    _linearRun = false;
    return ok;
}

// Turns the fixed equations into rows that solve to a zero increment and moves their effect to the
// free equations. The order matters: the columns have to be read into _fixedMove and _fixedShare
// before they are cleared, and the static move has to be measured before _x takes the new values,
// since it is the difference between the two.
bool OvpFemNLSolver::applyFixedBoundaryConditions(int* count)
{
    // A unit diagonal row with a zero force would solve prescribed values to 0.
    if (_linearRun)
        return OvpFemSolver::applyFixedBoundaryConditions(count);
    QVector<bool> flags;
    QVector<double> values;
    if (!collectFixedDofs(count, flags, values))
        return false;
    const QList<int>& fixed = _fixedDofs;
    if (fixed.isEmpty())
        return true;
    const bool fe = _vectors.containsType(OVP_FEM_FORCE_VECTOR) && _enabled.fe;
    const bool fi = _vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR) && _enabled.fi;
    auto active = [this](int type, bool on) {
        // Null stands for a matrix that is absent or was not assembled in this pass, and each use
        // below tests for it.
        return _matrices.containsType(type) && on ? _matrices.globalMatrix(type) : nullptr;
    };
    OvSolverMatrix* K = active(OVP_FEM_K_MATRIX, _enabled.k);
    OvSolverMatrix* C = active(OVP_FEM_C_MATRIX, _enabled.c);
    OvSolverMatrix* M = active(OVP_FEM_M_MATRIX, _enabled.m);
    arma::Col<double>* Fe = fe ? &_vectors.globalVector(OVP_FEM_FORCE_VECTOR) : nullptr;
    arma::Col<double>* Fi = fi ? &_vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR) : nullptr;
    if (Fe && K && _options.solverType == StaticLinear)
        for (int e : fixed)
            K->columnMulAdd(e, *Fe, -values[e], flags.constData());
    // At the start of a static step: the prescribed values' move since the
    // last step through K's fixed columns, the load of the step's predictor.
    if (Fe && K && _options.solverType == StaticNonlinear) {
        // A prescribed value going from 0.010 to 0.015 adds -0.005 times its column to the load.
        // Values that did not move cost no column product, and a vector left all zero tells
        // staticSolver that no second predictor solve is needed.
        _fixedMove.zeros(_x.n_elem);
        for (int e : fixed)
            if (values[e] != _x(e))
                K->columnMulAdd(e, _fixedMove, -(values[e] - _x(e)), flags.constData());
    }
    takeFixedShare(K, C);
    for (int e : fixed) {
        _x(e) = values[e];
        // The solution already holds the prescribed total, so the row has to answer 0 for the
        // increment; a force left here would be added on top of it.
        if (Fe)
            (*Fe)(e) = 0.0;
        if (Fi)
            (*Fi)(e) = 0.0;
    }
    if (K)
        K->clearLineAndColumnSet(fixed, true, true);
    if (C)
        C->clearLineAndColumnSet(fixed, true, C->layoutSize() > 0);
    if (M)
        M->clearLineAndColumnSet(fixed, true, true);
    return true;
}

// Has to be called before the first assembly of a step, because that assembly overwrites the
// prescribed entries of _x and with them the start values the moves are measured from. The weights
// say how much of each fixed column of K and C belongs on the right-hand side in the routine's own
// time scheme.
void OvpFemNLSolver::startFixedShare(const arma::Col<double>& stepStart, const FixedShareWeights& weights)
{
    _fixedStepStart = stepStart;
    _fixedShareWeights = weights;
    _fixedShare.zeros(stepStart.n_elem);
}

// An assembly changes the fixed entries of _x while the free ones stay as the step found them, so
// these entries are all that a rollback has to put back. The length tests cover a step that never
// recorded its start.
void OvpFemNLSolver::restoreFixedStepStart()
{
    for (int e : _fixedDofs)
        if (e < int(_x.n_elem) && e < int(_fixedStepStart.n_elem))
            _x(e) = _fixedStepStart(e);
}

// Works only in a pass that assembled both K and C; a pass for forces alone leaves the last share
// as it is. The moves are measured from _fixedStepStart and not from _x, which holds the new
// values after the first assembly and would give moves of zero. The share is rebuilt from zero, so
// repeated assemblies do not add up.
void OvpFemNLSolver::takeFixedShare(const OvSolverMatrix* K, const OvSolverMatrix* C)
{
    const int n = int(_x.n_elem);
    if (!K || !C || int(_fixedStepStart.n_elem) != n)
        return;
    QVector<double> moves(_fixedDofs.size(), 0.0);
    for (int i = 0; i < _fixedDofs.size(); ++i)
        if (_fixedDofs[i] < n)
            moves[i] = _fixedValues[i] - _fixedStepStart(_fixedDofs[i]);
    _fixedShare.zeros(n);
    addFixedColumns(*K, *C, _fixedShareWeights, _fixedStepStart, moves, _fixedShare);
}

void OvpFemNLSolver::addFixedColumns(const OvSolverMatrix& K, const OvSolverMatrix& C, const FixedShareWeights& w,
                                     const arma::Col<double>& start, const QVector<double>& moves,
                                     arma::Col<double>& out) const
{
    const int n = int(out.n_elem);
    QVector<bool> fixed(n, false);
    for (int e : _fixedDofs)
        fixed[e] = e < n;
    for (int i = 0; i < _fixedDofs.size(); ++i) {
        const int e = _fixedDofs[i];
        if (e >= n)
            continue;
        // With k0 = 10, k1 = 10 and c1 = 1, a value going from 2 to 2.5 takes 10 * 2 + 10 * 0.5 =
        // 25 times its K column and 0.5 times its C column off the right-hand side. A k0 of 0
        // serves the schemes whose internal force already contains the start values.
        const double x0 = start(e), du = moves[i];
        if (w.k0 * x0 + w.k1 * du != 0.0)
            K.columnMulAdd(e, out, -(w.k0 * x0 + w.k1 * du), fixed.constData());
        if (w.c1 * du != 0.0)
            C.columnMulAdd(e, out, -w.c1 * du, fixed.constData());
    }
}

// Takes one small implicit step of length tau and divides: (C + theta tau K) dx = tau (Fe - Fi) +
// share, rate = dx / tau, so a dx of 2e-6 over a tau of 1e-6 is a rate of 2. Solution and clock
// are put back on success and failure alike. The call replaces the recorded step start and share
// weights, so a caller needing its own must set them again.
OvpFemNLSolver::FemResultType OvpFemNLSolver::initialRate(arma::Col<double>& rate)
{
    const double t0 = _simulationData->currentTime();
    if (!OvpFemNLShared::initialRateStepAllowed(_options.timeMinIncrement, t0, *_logger))
        return OvpFemPhysics::FemError;
    const double tau = timeConvert(_options.timeMinIncrement);
    const StepClock clock0 = StepClock::of(*_simulationData);
    const arma::Col<double> x0 = _x;
    // The rate of the state as it is, with the prescribed values' own move
    // over tau, measured from the values prescribed at t0: a jump made
    // before the step (a value the script set, one the state does not hold)
    // is no rate; the step carries it as its move.
    QVector<bool> flags;
    QVector<double> values;
    if (!collectFixedDofs(nullptr, flags, values))
        return OvpFemPhysics::FemError;
    arma::Col<double> start = _x;
    for (int e : _fixedDofs)
        start(e) = values[e];
    startFixedShare(start, {0.0, _options.integrationWeight * tau, 1.0});
    _simulationData->setCurrentTime(t0 + _options.timeMinIncrement, true);
    FemResultType code = assembleSets(true, false, false, false, false);
    if (code == OvpFemPhysics::FemOk) {
        // A copy is needed, as the next assembly belongs to another state. The forces are taken at
        // t0 + timeMinIncrement, while the internal force must be that of x0, which is therefore
        // written back into the state variables first.
        _stepForce = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
        // Fi of the start, the prescribed values' move in the share.
        code = _assembler->saveResultData(x0, 1.0) ? assembleSets(false, true, true, true, false)
                                                   : OvpFemPhysics::FemError;
    }
    if (code == OvpFemPhysics::FemOk) {
        setTransientSystem(tau);
        _r = tau * (_stepForce - _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR)) + _fixedShare;
        for (int e : _fixedDofs)
            _r(e) = 0.0;
        if (solve(_matrices.globalMatrix(OVP_FEM_C_MATRIX), _r, _iterationIncrement,
                  tr("Error solving the Eq. system: Ke.dx = R"))) {
            rate = _iterationIncrement / tau;
            // The solved rate is 0 at prescribed equations because their residual was cleared.
            // Their own pace is kept apart here; localErrorStartRate compares it with the pace of
            // a later step.
            _initialFixedRate.zeros(_x.n_elem);
            for (int i = 0; i < _fixedDofs.size(); ++i)
                if (_fixedDofs[i] < int(_x.n_elem))
                    _initialFixedRate(_fixedDofs[i]) = (_fixedValues[i] - start(_fixedDofs[i])) / tau;
        } else
            code = OvpFemPhysics::FemError;
    }
    _x = x0;
    clock0.restore(*_simulationData);
    return code;
}

bool OvpFemNLSolver::runStep(double stepValue, double* value, bool* converged, double* error, int* iterations,
                             bool flag)
{
    if (!checkInitialized())
        return false;
    if (!_assembler)
        return true;
    // Counts calls, not accepted steps: a retry of the first step is already run 2, so the tests
    // for _runCount == 1 further down hold for the very first call alone.
    ++_runCount;
    // A system marked empty in an earlier step would otherwise make solve refuse the same matrix
    // object without trying it.
    _emptySystem = nullptr;
    // The types that only answer whether they failed have taken a step that succeeded.
    auto taken = [converged](bool ok) {
        if (ok && converged)
            *converged = true;
        return ok;
    };
    switch (_options.solverType) {
    case StaticLinear:
        return staticLinearSolver(stepValue, value, converged);
    case StaticNonlinear:
        return staticSolver(stepValue, value, converged);
    case TransientLinear:
        return taken(transientLinearSolver(stepValue));
    case TransientNonlinear:
        return transientSolver(stepValue, value, converged, error, iterations, flag);
    case TransientAutomatic:
        return taken(stepTransientNonlinearAut(stepValue, value));
    case TransientDc:
        return stepStandardDc(stepValue, value, converged, error, iterations, flag);
    case TransientIterative:
        return iterativeSolver(stepValue, value, converged, error, iterations, flag);
    case StaticAutomatic:
    case HydraulicFracture:
        return taken(stepNonlinearAut(stepValue, value));
    default:
        return false;
    }
}

// update and restore pass this on to choose between moving the time and moving the load level. It
// is false for the types runStep handles, so there the load level moves and the clock is left to
// the step routines.
bool OvpFemNLSolver::isDynamic() const
{
    return _options.solverType == DynamicLinear || _options.solverType == DynamicNonlinear;
}

// True for the static and dynamic nonlinear types only; the transient ones answer false although
// they iterate as well.
bool OvpFemNLSolver::isNonlinear() const
{
    return _options.solverType == StaticNonlinear || _options.solverType == DynamicNonlinear;
}

// Measured from the accepted level, with _loadIncrement the step's total and not the last
// correction, so calling it again changes nothing. From loadOld = 1.0 an increment of 0.25 gives
// 1.25; a correction of -0.05 lowers the increment to 0.20 and the level to 1.20.
void OvpFemNLSolver::setLoad()
{
    _options.load = _options.loadOld + _loadIncrement;
}

void OvpFemNLSolver::setTime()
{
    _options.time = _options.timeOld + _timeIncrement;
}

// Writes the trial state into the state variables and leaves _x alone, so a rejected iterate can
// be undone by saving _x again. The prescribed entries replace whatever sum stands there, as
// _stepIncrement carries 0 for them.
bool OvpFemNLSolver::setState()
{
    // Prescribed values are totals: the state takes them as collected, so a
    // value moved since the last step reaches it in the step's first iterate.
    arma::Col<double> state = _x + _stepIncrement;
    for (int i = 0; i < _fixedDofs.size(); ++i)
        if (_fixedDofs[i] < int(state.n_elem))
            state(_fixedDofs[i]) = _fixedValues[i];
    return _assembler->saveResultData(state, 1.0);
}

// The state variables must already hold the converged state when this is called, since _x is read
// back from them and does not supply them.
bool OvpFemNLSolver::update()
{
    return OvpFemNLShared::acceptState(*_assembler, _registration, *_mesh, _x, _options, isDynamic(), *_logger);
}

bool OvpFemNLSolver::restore()
{
    return OvpFemNLShared::restoreState(*_assembler, _x, _options, isDynamic());
}

// Tries up to three solves: the plain one, one with nearly empty held rows stiffened, and one that
// accepts an ill-conditioned system after a refinement check. The last two are kept for physics
// that search their line, the third also needs judged, meaning that the caller tests the residual
// of the result afterwards. A stiffening stays in K for the third solve. A result with entries
// that are not finite counts as a failure.
bool OvpFemNLSolver::solve(OvSolverMatrix* K, const arma::Col<double>& rhs, arma::Col<double>& out,
                           const QString& error, bool judged)
{
    OvTimeMsg timer(*_logger, tr("  *** FEM Solver"));
    // The empty equation of a transient system is named where it was found.
    bool solved = K != _emptySystem && _numSolver->solve(K, rhs, out);
    if (!solved && K != _emptySystem && searchesLine()) {
        if (stiffenNearlyEmptyHeldRows(*K))
            solved = _numSolver->solve(K, rhs, out);
        if (!solved && judged)
            solved = solveRefinedIllConditioned(*K, rhs, out);
    }
    if (solved && isFinite(out, SolutionVector))
        return true;
    OV_LOG(*_logger, ErrorLevel, error);
    return false;
}

// Each field has its own floor, 1e-12 of its largest diagonal, because the fields differ in unit
// and size. With a largest diagonal of 5 the floor is 5e-12, and a held row at -1e-13 becomes
// -5.1e-12: the addition follows the sign, so it can not cancel the entry. A field whose diagonals
// are all 0 has a floor of 0 and no weak row. False means K is unchanged and solving it again is
// pointless.
bool OvpFemNLSolver::stiffenNearlyEmptyHeldRows(OvSolverMatrix& K) const
{
    // Two crack corners that neither store nor trade the phase, fed only by
    // a neighbour at its entry pressure, hold rows that are the same row to
    // rounding: no row decides them, and a shorter step does not either.
    // Their residuals are nothing to balance; a diagonal far below their
    // field's and far above rounding decides them, and the residual test
    // still judges the iterate.
    const int n = K.nlin();
    if (n <= 0 || K.ncol() != n)
        return false;
    std::map<const OvStateVar*, double> largest;
    for (int e = 0; e < n; ++e) {
        double& top = largest[_assembler->stateVar(e)];
        top = std::max(top, std::abs(K.at(e, e)));
    }
    constexpr double share = 1e-12;
    std::vector<double> floors(static_cast<size_t>(n));
    std::vector<char> weak(size_t(n), 0);
    for (int e = 0; e < n; ++e) {
        floors[size_t(e)] = share * largest[_assembler->stateVar(e)];
        weak[size_t(e)] = std::abs(K.at(e, e)) < floors[size_t(e)];
    }
    const std::vector<char> held = heldWhenEmpty(weak);
    int stiffened = 0;
    for (int e = 0; e < n; ++e)
        if (held[size_t(e)]) {
            const double a = K.at(e, e);
            K.set(e, e, a < 0.0 ? a - floors[size_t(e)] : a + floors[size_t(e)]);
            ++stiffened;
        }
    if (stiffened > 0)
        OV_LOG(*_logger, InfoLevel,
               tr("%1 rows that the physics holds when empty have diagonals below %2 of their field's largest; "
                  "with that much added the system is solved again.")
                   .arg(stiffened)
                   .arg(share));
    return stiffened > 0;
}

// out is written only when the refined solution is taken, so a refusal leaves the caller's vector
// alone. K has to hold the assembled values still, since the residual of the first solution is
// formed with it.
bool OvpFemNLSolver::solveRefinedIllConditioned(OvSolverMatrix& K, const arma::Col<double>& rhs,
                                                 arma::Col<double>& out) const
{
    // A stiff coupling beside a weak one (a crack's flow along itself
    // against its exchange with the rock) puts the condition estimate below
    // rounding though elimination still decides every unknown. One
    // refinement tells the two apart: it barely moves a solution that
    // elimination decided, and moves one that rounding decided by as much
    // as the solution itself.
    constexpr double kRefinedShare = 0.1;
    arma::Col<double> x, r, dx;
    if (!_numSolver->solveIllConditioned(&K, rhs, x) || !isFinite(x, SolutionVector))
        return false;
    K.mul(x, r);
    r = rhs - r;
    if (!_numSolver->solveIllConditioned(&K, r, dx) || !isFinite(dx, SolutionVector))
        return false;
    // The fields are compared one by one, because a pressure near 1e6 would hide a useless
    // saturation near 1. Changes of 1e5 on 2e6 and of 0.5 on 1 give shares of 0.05 and 0.5, and
    // the larger one refuses the solution. A field that is 0 but is moved by the refinement gives
    // an infinite share and is refused as well.
    std::map<const OvStateVar*, std::pair<double, double>> fields;  // largest |dx| and |x| of each
    for (int e = 0; e < K.nlin(); ++e) {
        auto& f = fields[_assembler->stateVar(e)];
        f.first = std::max(f.first, std::abs(dx(arma::uword(e))));
        f.second = std::max(f.second, std::abs(x(arma::uword(e))));
    }
    double share = 0.0;
    for (const auto& f : fields)
        share = std::max(share, f.second.first > 0.0 ? f.second.first / f.second.second : 0.0);
    const bool taken = share <= kRefinedShare;
    OV_LOG(*_logger, InfoLevel,
           tr("The system is singular to working precision; one refinement changes its solution by %1 of its "
              "field's largest value at most: %2")
               .arg(share, 0, 'g', 3)
               .arg(taken ? tr("the refined solution is taken, and the iterate's residual judges it.")
                          : tr("not taken.")));
    if (taken)
        out = x + dx;
    return taken;
}

// Solves for the whole solution at the step's share of the load, not for an increment on the last
// one. With stepsMax = 4 the third run takes 3 / 4 of the force vector. The matrices are assembled
// without boundary conditions and the base class version is called by name, because the override
// in this class is written for increments.
bool OvpFemNLSolver::staticLinearSolver(double, double* value, bool* converged)
{
    OV_LOG(*_logger, ExtInfoLevel, tr("step: %1").arg(_runCount, 4, 10, QLatin1Char('0')));
    setElementSets(true, false, true, false, false);
    if (prepareMatrices(true) != OvpFemPhysics::FemOk)
        return false;
    int count = 0;
    if (!OvpFemSolver::applyFixedBoundaryConditions(&count)) {
        OV_LOG(*_logger, ErrorLevel, tr("Error applying Dirichlet boundary conditions."));
        return false;
    }
    OvSolverMatrix* K = _matrices.globalMatrix(OVP_FEM_K_MATRIX);
    // A unit diagonal would solve an equation no cell stiffens to 0 without a word.
    if (!hasNoEmptyEquation({K}))
        return false;
    K->ensureDiagonal();
    const arma::Col<double> rhs = double(_runCount) / _options.stepsMax * _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    // A failed step leaves the solution and the state it started from.
    const arma::Col<double> start = _x;
    auto fail = [&]() {
        _x = start;
        _assembler->saveResultData(_x, 1.0);
        return false;
    };
    // The derived results (node stresses among them) of the solution, as a
    // linear solve forms them.
    if (!solve(K, rhs, _x, tr("Error solving the system.")) || !_assembler->saveResultData(_x, 1.0) ||
        !OvpFemNLShared::calcDerivedResults(_physics, false) ||
        assembleSets(false, true, false, false, false) != OvpFemPhysics::FemOk || !saveInternalForceAttributes(_x))
        return fail();
    OV_LOG(*_logger, ExtInfoLevel, tr("converged step: %1").arg(_runCount, 4, 10, QLatin1Char('0')));
    *value = _options.load;
    *converged = true;
    return true;
}

// The predictor and corrector return a number and have no way to report a refusal, so the failure
// goes through _controlFailed. staticSolver reads it after the prediction and in its iteration
// loop, and clears it before another attempt.
bool OvpFemNLSolver::displacementControlDivisor(double divisor)
{
    if (OvpFemNLShared::controlDivides(divisor, 0, *_logger))
        return true;
    _controlFailed = true;
    return false;
}

double OvpFemNLSolver::loadPredictor()
{
    const arma::Col<double>& du = _stepIncrement;
    const arma::Col<double>& v0 = _referenceDisplacement;
    if (_options.incrementsStrategy == 1)
        return v0.n_elem && displacementControlDivisor(v0(0)) ? du(0) / v0(0) : 0.0;
    // Prescribed displacement predicts 0 here; the arc length is not kept.
    double arcLength = 0.0;
    return OvpFemNLShared::loadPrediction(_options.incrementsStrategy,
                                          {du, _stepStartState, _stepForce, _loadIncrement, _stepStartLoad}, v0,
                                          _options, _dissipatedEnergy, arcLength);
}

// Strategy 1 picks the load change that leaves equation 0 where it is, from dl * dxt(0) + dxr(0) =
// 0. The arc-length root keeps the length of the step increment constant under the correction.
double OvpFemNLSolver::loadCorrector()
{
    const arma::Col<double>& dxt = _tangentDisplacement;
    const arma::Col<double>& dxr = _residualDisplacement;
    const arma::Col<double>& du = _stepIncrement;
    if (_options.iterationsStrategy == 1)
        return dxt.n_elem && displacementControlDivisor(dxt(0)) ? -dxr(0) / dxt(0) : 0.0;
    // The root of a1 dl^2 + 2 a2 dl + a3 = 0 on the side of du . dxt, the
    // same for the cylindrical and spherical constraint.
    auto arcRoot = [&](bool) {
        // One unknown with du = 1, dxt = 2 and dxr = 0.5 gives a1 = 4, a2 = 3 and a3 = 1.25, hence
        // dl = 0.5 - 0.75 = -0.25, and 1 + 0.5 - 0.25 * 2 is again 1. Where the path has no such
        // point the root is of a negative number; the NaN reaches staticSolver, which ends the
        // attempt on it.
        const double a1 = arma::dot(dxt, dxt), a2 = arma::dot(dxt, dxr + du), a3 = arma::dot(dxr, dxr + 2.0 * du);
        return sign(arma::dot(du, dxt)) * std::sqrt((a2 / a1) * (a2 / a1) - a3 / a1) - a2 / a1;
    };
    return OvpFemNLShared::loadCorrection(_options.iterationsStrategy,
                                          {du, _stepStartState, _stepForce, _loadIncrement, _stepStartLoad}, dxt,
                                          dxr, _r, _options.minDissipatedEnergy, _dissipatedEnergy, arcRoot);
}

// Overwrites _r, so the caller has to keep the old residual in _previousResidual first; the
// Broyden update needs both, along with the correction that led from one to the other. A code of 1
// means the attempt should be given up, other codes than FemOk are errors.
OvpFemNLSolver::FemResultType OvpFemNLSolver::updateResidualForceAndStiffnessMatrix(double load)
{
    // Full Newton: the last tangent's factor goes first where the next
    // differs, or where it would not fit beside the assembly.
    if (_options.newtonRaphsonMode == 0)
        _numSolver->releaseKept(tangentFollowsState() ? OvNumSolver::NextMatrixDiffers
                                                       : OvNumSolver::NextAssembly);
    setElementSets(false, true, true, false, false);
    const FemResultType code = prepareMatrices(false);
    if (code != OvpFemPhysics::FemOk)
        return code;
    const arma::Col<double>& Fi = _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    OvpFemNLShared::staticResidual(_r, Fi, _stepForce, load, _options.incrementsStrategy);
    return OvpFemNLShared::tangentUpdate(
        _options.newtonRaphsonMode, [this]() { return fillStiffnessMatrixBroyden(); },
        [this]() { return fillStiffnessMatrixBFGS(); });
}

OvpFemNLSolver::FemResultType OvpFemNLSolver::fillStiffnessMatrixBroyden()
{
    // Secant condition K du = y with y = R_previous - R (R = lambda Fe - Fi).
    OvpFemNLShared::broydenUpdate(_matrices.globalMatrix(OVP_FEM_K_MATRIX), _iterationIncrement,
                                  _previousResidual - _r);
    return OvpFemPhysics::FemOk;
}

OvpFemNLSolver::FemResultType OvpFemNLSolver::fillStiffnessMatrixBFGS()
{
    return FemResultType(1);
}

void OvpFemNLSolver::groupSums(const arma::Col<double>& v, arma::Col<double>& sums) const
{
    OvpFemNLShared::groupSums(*_assembler, v, numGroups(), sums);
}

bool OvpFemNLSolver::convergence()
{
    arma::Col<double> ratios, unused;
    return convergenceN(ratios, unused);
}

// Each criterion other than 0 is answered by the increment test; only convergenceDC tells the
// further ones apart.
bool OvpFemNLSolver::convergenceN(arma::Col<double>& ratios, arma::Col<double>&)
{
    return _options.convergenceCriterion == 0 ? LoadError(ratios) : DispError(ratios);
}

// Picks the group furthest above its tolerance, not the one with the largest ratio: 1e-3 against
// 1e-2 weighs 0.1, 5e-4 against 1e-4 weighs 5, so the second is returned. Nothing is written when
// all ratios are 0, so the callers set value and tolerance to 0 beforehand.
bool OvpFemNLSolver::MaxErr(const arma::Col<double>& v, double& value, double& tolerance)
{
    double largest = 0.0;
    for (int i = 0; i < int(v.n_elem) && i < numGroups(); ++i) {
        const double ratio = v(i) / _options.tolerance[i];
        if (ratio > largest) {
            largest = ratio;
            value = v(i);
            tolerance = _options.tolerance[i];
        }
    }
    return true;
}

// Doubles the increment after at most five iterations if the error lies clear of its tolerance:
// for a tolerance of 1e-5 an error of 8e-6 leaves 25 percent and doubles, 9e-6 leaves 11 and keeps
// dt. The negated comparison matters for an error and tolerance of 0: the quotient is NaN, every
// comparison with it is false, and the increment doubles.
bool OvpFemNLSolver::adaptativeTime(bool converged, int iterations, double dt, double& nextDt, double error,
                                    double tolerance)
{
    if (!converged) {
        nextDt = 0.25 * dt;
        return true;
    }
    nextDt = dt;
    if (iterations <= 5 && !((tolerance - error) / error * 100.0 < 15.0))
        nextDt = std::min(2.0 * dt, _options.timeMaxIncrement);
    return true;
}

// The first matching branch decides, so failure comes before everything and no growth happens
// until more than IncT steps have converged in a row. A slow step is scaled by DLTB even when
// growth would have been due. The cap applies to growth: with dt = 10, DLTM = 2 and a maximum of
// 15 the next increment is 15.
bool OvpFemNLSolver::adaptativeTimeAbqs(bool converged, int iterations, double dt, double& nextDt, double candidate,
                                        int convergedRun, bool quick)
{
    if (!converged)
        nextDt = dt * _options.DLTF;
    else if (convergedRun <= qint64(_options.IncT))
        nextDt = dt;
    else if (iterations > qint64(_options.IterationsL))
        nextDt = dt * _options.DLTB;
    else if (dt * _options.DLTM > _options.timeMaxIncrement)
        nextDt = _options.timeMaxIncrement;
    else if (quick)
        nextDt = dt * _options.DLTM;
    else
        nextDt = std::min(candidate * _options.DLTG, dt * _options.DLTM);
    return true;
}

// Reports divergence when the last two errors both exceed the one before them: errors of 1, 2, 3
// are reported at the third call, as min(3, 2) > 1. Each call shifts the history, so it may be
// made once per iteration only. The starting values of 1e6 keep the first two calls from reporting
// ordinary errors.
bool OvpFemNLSolver::divergingIncrement(double e, double& last, double& beforeLast)
{
    const bool diverging = std::min(e, last) > beforeLast;
    beforeLast = last;
    last = e;
    return diverging;
}

// Assembles again with the boundary conditions left out, because rows already cleared would give
// zero forces at the prescribed unknowns. The state variables must hold the state wanted. The call
// replaces Fi, K and C, so whatever is needed of them has to be read before.
bool OvpFemNLSolver::saveInternalForceAttributes(const arma::Col<double>&)
{
    if (!hasDofForceAttributes())
        return true;
    setElementSets(false, true, true, true, false);
    return prepareMatrices(true) == OvpFemPhysics::FemOk && saveDofForceAttributes();
}

// One load step: predictor solve, then up to attemptsMax attempts with a halved increment, each a
// Newton loop that corrects load and displacement together. The argument n is the step's number
// and 1 marks the start of a path. The converged state is left pending, and _x does not contain it
// until update reads it back.
bool OvpFemNLSolver::staticSolver(double n, double* value, bool* converged)
{
    OV_LOG(*_logger, InfoLevel, tr("Solving static NL at step: %1\n").arg(_runCount));
    setElementSets(true, false, true, false, false);
    *value = _options.load;
    // The assembly below refills it only when there are prescribed values; emptied, it can not
    // bring the move of an earlier step into this predictor, as the length test then fails.
    _fixedMove.reset();
    // Under the clock of the last step the predictor's assembly gives back
    // the converged state with that step's tangent, and the state is
    // accepted after it. A step under another clock (a new time, or the same
    // time set again for a zero-duration step) accepts the converged state
    // first: the predictor's evaluation there is no state a time-dependent
    // law may start from. Only a state not accepted yet is accepted: after
    // a rejected attempt or a dump the accepted state is the step's start.
    if (_acceptPending && OvpFemNLShared::StepClock::of(*_simulationData) != _acceptedClock) {
        if (!update())
            return false;
        _acceptPending = false;
    }
    if (prepareMatrices(false) != OvpFemPhysics::FemOk)
        return false;
    OvSolverMatrix* K = _matrices.globalMatrix(OVP_FEM_K_MATRIX);
    _stepForce = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    if (!isFinite(_stepForce, LoadVector) ||
        !solve(K, _stepForce, _referenceDisplacement, tr("Error solving the eq. system K.dx = Fr.")))
        return false;
    // The free equations follow the prescribed ones from the first iterate:
    // a linear step is then in equilibrium at once.
    arma::Col<double> fixedPredictor(_referenceDisplacement.n_elem, arma::fill::zeros);
    if (_fixedMove.n_elem == fixedPredictor.n_elem && arma::any(_fixedMove != 0.0) &&
        !solve(K, _fixedMove, fixedPredictor, tr("Error solving the eq. system K.dx = Fr.")))
        return false;
    _controlFailed = false;
    if (n != 1.0) {
        _predictedLoadIncrement = loadPredictor();
        // _lastIterations is the loop index at convergence, counted from 0, hence the added 1.
        // With 5 iterations desired and an index of 9 the increment is multiplied by 5 / 10. The
        // energy strategies scale their energy increment in the options instead; this step's
        // prediction is already computed, so the change shows from the next prediction on.
        if (_options.loadAdjustStep) {
            if (_dissipatedEnergy > _options.minDissipatedEnergy &&
                (_options.incrementsStrategy == 4 || _options.incrementsStrategy == 6))
                _options.initialEnergyIncrement *=
                    std::sqrt((_options.iterationsDesired + 1.0) / (_lastIterations + 1.0));
            else
                _predictedLoadIncrement *= _options.iterationsDesired / (_lastIterations + 1.0);
        }
        // Limits the size and keeps the direction, so that a path already unloading continues to
        // unload.
        _predictedLoadIncrement =
            sign(_predictedLoadIncrement) * std::min(std::abs(_predictedLoadIncrement), _options.loadMaxIncrement);
        _loadIncrement = _predictedLoadIncrement;
    } else {
        if (!OvpFemNLShared::firstIncrementMoves(_options.loadPredictorIncrement, arma::any(fixedPredictor != 0.0),
                                                 *_logger))
            return false;
        _loadIncrement = _predictedLoadIncrement = _options.loadPredictorIncrement;
        _stepStartLoad = _options.load;
        _stepStartState = _x;
        _r.zeros();
    }
    // Nothing of the step was accepted yet: the level stays the last one.
    if (_controlFailed) {
        *value = _options.load;
        return false;
    }
    // Up to here _x is still the solution the last step started from; update brings the converged
    // one into it and moves the accepted load level on. With nothing pending the state variables
    // hold the accepted state and are simply read.
    if (!(_acceptPending ? update() : _assembler->loadResultData(_x)))
        return false;
    _acceptPending = false;
    // Assemblies write the prescribed values into x: a step taken back puts
    // the accepted state back whole.
    const arma::Col<double> accepted = _x;
    auto takeBack = [&]() {
        _x = accepted;
        restore();
        *value = _options.loadOld;
        return false;
    };
    const double stepLabel = n;
    for (unsigned a = 0; a < _options.attemptsMax; ++a) {
        // Each attempt starts from the prediction again, because the corrections of the failed one
        // have changed _loadIncrement: a prediction of 0.4 is tried as 0.4, 0.2 and 0.1.
        _loadIncrement = _predictedLoadIncrement / std::pow(2.0, double(a));
        // A halving the level can not take would repeat the attempt before.
        if (!OvpFemNLShared::halvedIncrementAllowed(a, _loadIncrement, _options.loadOld, QString::number(stepLabel),
                                                    *_logger))
            return false;
        // The move of the prescribed values is added whole in every attempt. They are totals that
        // the state takes at once, so halving the load does not halve them.
        _stepIncrement = _loadIncrement * _referenceDisplacement + fixedPredictor;
        _iterationIncrement = _stepIncrement;
        bool done = false;
        unsigned j = 0;
        // A stopped assembly, a correction that is not a number or a control
        // that can not divide cost the attempt.
        for (; j < _options.iterationsMax && !_controlFailed; ++j) {
            // Load level and trial state have to be in place before the assembly, since internal
            // force, tangent and residual are all evaluated for them.
            setLoad();
            if (!setState())
                return false;
            _previousResidual = _r;
            const FemResultType code = updateResidualForceAndStiffnessMatrix(_options.load);
            if (code == FemResultType(1))
                break;
            if (code != OvpFemPhysics::FemOk || !isFinite(_r, ResidualVector))
                return takeBack();
            for (int e : _fixedDofs)
                _r(e) = 0.0;
            if (convergence()) {
                done = true;
                break;
            }
            // The two solves split the correction: the first gives the displacement per unit of
            // load, the second that of the residual at constant load. The corrector combines them,
            // and the same load correction then enters _loadIncrement and the displacement, which
            // keeps both on one path.
            if (!solve(K, _stepForce, _tangentDisplacement, tr("Error solving the tangent displacement K.dxt = Fr")) ||
                !solve(K, _r, _residualDisplacement, tr("Error solving the residual displacement K.dxr = R")))
                return takeBack();
            _loadCorrection = loadCorrector();
            if (std::isnan(_loadCorrection))
                break;
            _loadIncrement += _loadCorrection;
            _iterationIncrement = _loadCorrection * _tangentDisplacement + _residualDisplacement;
            _stepIncrement += _iterationIncrement;
        }
        if (done) {
            OV_LOG(*_logger, InfoLevel,
                   tr("Step %1 converged in iteration %2 with load %3").arg(stepLabel).arg(j).arg(_options.load));
            _stepStartLoad += _loadIncrement;
            _stepStartState = _x + _stepIncrement;
            _acceptedClock = OvpFemNLShared::StepClock::of(*_simulationData);
            // From here the next step or a dump accepts the state. Until then the old accepted
            // state remains available in the mesh.
            _acceptPending = true;
            _registration.keepStep(*_mesh, *_logger);
            *value = _options.load;
            if (!saveInternalForceAttributes(_newRate))
                return false;
            if (!OvpFemNLShared::calcDerivedResults(_physics))
                return false;
            *converged = true;
            if (std::abs(_options.load) > _options.loadMax) {
                OV_LOG(*_logger, InfoLevel, tr("\tMax load reached in step %1!").arg(stepLabel));
                OV_LOG(*_logger, InfoLevel,
                       tr("\tThe step is kept at load factor %1: loadMax (%2) does not clip the load factor; "
                          "the calling script ends the run.")
                           .arg(_options.load)
                           .arg(_options.loadMax));
                return true;
            }
            _lastIterations = j;
            return true;
        }
        // Left up, the flag would stop the next attempt's loop before its first iterate. The
        // answer of takeBack is ignored on purpose here, because the attempts go on.
        _controlFailed = false;
        takeBack();
        if (a + 1 >= _options.attemptsMax) {
            OV_LOG(*_logger, ErrorLevel, tr("\tSolution not founded in step %1!").arg(stepLabel));
            return false;
        }
        OV_LOG(*_logger, InfoLevel, tr("\tStep %1 doesn't converged in attempt %2").arg(stepLabel).arg(a));
    }
    return false;
}

bool OvpFemNLSolver::addStateItemsToGroup(OvStateDump* dump, int group)
{
    // Refused before anything is registered.
    if (!OvpFemNLShared::dumpableType(_options.solverType, dump->logger()) ||
        !OvpFemSolver::addStateItemsToGroup(dump, group))
        return false;
    // A static step never reads _geostaticForce. The transient predictor adds it to the load
    // whenever geostaticType is 1, so a restored transient run needs the vector.
    if (_options.solverType == StaticNonlinear)
        return true;
    const bool fixed = !_assembler || !_assembler->fastUpdate();
    if (dump->addStateItem(&_geostaticForce, fixed, group, QStringLiteral("NLFemVec_FeGs")) == -1) {
        OV_LOG(dump->logger(), ErrorLevel, tr("Error preparing NL FEM state dump for storing solver state."));
        return false;
    }
    return true;
}

bool OvpFemNLSolver::acceptPendingStep()
{
    return OvpFemNLShared::acceptPending(_options.solverType == StaticNonlinear && _assembler, _acceptPending,
                                            [this] { return update(); });
}

// The pending step is accepted before the base class saves; the other way round the dump would
// hold the state before the last converged step.
bool OvpFemNLSolver::stateAboutToBeSaved(OvStateDump* dump)
{
    return acceptPendingStep() && OvpFemSolver::stateAboutToBeSaved(dump);
}

bool OvpFemNLSolver::stateLoaded(OvStateDump* dump)
{
    if (!OvpFemSolver::stateLoaded(dump))
        return false;
    OvpFemNLShared::restoredAsAccepted(_options.solverType == StaticNonlinear, _acceptPending, _options);
    return true;
}

// Types other than the two named here answer false, so no control map is written for steps that
// could not be continued from it.
bool OvpFemNLSolver::fillStateControlMapData(QMap<QString, QVariant>* map)
{
    if (!OvpFemSolver::fillStateControlMapData(map))
        return false;
    if (_options.solverType == TransientNonlinear)
        return fillStateControlMapDataTransientSolver(map);
    return _options.solverType == StaticNonlinear && fillStateControlMapDataStaticSolver(map);
}

bool OvpFemNLSolver::stateControlMapDataLoaded(QMap<QString, QVariant>* map)
{
    if (!OvpFemSolver::stateControlMapDataLoaded(map))
        return false;
    if (_options.solverType == TransientNonlinear)
        return stateControlMapDataLoadedTransientSolver(map);
    return _options.solverType == StaticNonlinear && stateControlMapDataLoadedStaticSolver(map);
}

bool OvpFemNLSolver::fillStateControlMapDataStaticSolver(QMap<QString, QVariant>* map)
{
    map->insert(QStringLiteral("NL_solverType"), unsigned(_options.solverType));
    if (!OvpFemNLShared::dumpableStrategy(_options.incrementsStrategy, *_logger))
        return false;
    // These keys are read back by stateControlMapDataLoadedStaticSolver and have to stay equal in
    // both places. Without them a restored path would not know its load level or the size of its
    // next increment.
    map->insert(QStringLiteral("NL_Ln"), _options.load);
    map->insert(QStringLiteral("NL_dlo"), _predictedLoadIncrement);
    // What the next step's predictor reads: the last step's increment and
    // its iteration count.
    map->insert(QStringLiteral("NL_dl"), _loadIncrement);
    map->insert(QStringLiteral("NL_its"), _lastIterations);
    return true;
}

bool OvpFemNLSolver::fillStateControlMapDataTransientSolver(QMap<QString, QVariant>* map)
{
    return OvpFemNLShared::fillStateControlMapDataTransientSolver(map, _options.solverType);
}

bool OvpFemNLSolver::savedSolverTypeMatches(const QMap<QString, QVariant>* map)
{
    // A missing entry reads as 0, so a map without the key matches only a type whose value is 0.
    if (map->value(QStringLiteral("NL_solverType")).toInt() == _options.solverType)
        return true;
    OV_LOG(*_logger, ErrorLevel, tr("Error loading saved state data. Unexpected solver type"));
    return false;
}

bool OvpFemNLSolver::stateControlMapDataLoadedTransientSolver(QMap<QString, QVariant>* map)
{
    return savedSolverTypeMatches(map);
}

bool OvpFemNLSolver::stateControlMapDataLoadedStaticSolver(QMap<QString, QVariant>* map)
{
    if (!savedSolverTypeMatches(map))
        return false;
    if (_options.incrementsStrategy != 0 && _options.incrementsStrategy != 9)
        return false;
    _options.load = map->value(QStringLiteral("NL_Ln")).toDouble();
    _predictedLoadIncrement = map->value(QStringLiteral("NL_dlo")).toDouble();
    // An older dump lacks the predictor's items: the step goes on with the
    // last predicted increment, and an adjusted step keeps its size.
    _loadIncrement = map->value(QStringLiteral("NL_dl"), _predictedLoadIncrement).toDouble();
    // The fallback makes the adjusting factor exactly 1: with 5 iterations desired it is 4, and 5
    // / (4 + 1) leaves the increment as it was. The lower limit of 0 keeps the count from going
    // negative when no iterations are desired.
    _lastIterations =
        map->value(QStringLiteral("NL_its"), std::max(0.0, double(_options.iterationsDesired) - 1.0)).toDouble();
    return true;
}

// Returns to the accepted state, makes one linear correction towards equilibrium with the external
// forces and saves the result as accepted. No iteration follows, so a nonlinear material is
// balanced only as far as one tangent step goes.
bool OvpFemNLSolver::geostatic(const QString& displacementName, const QString& gaussAttributeName)
{
    if (!checkInitialized())
        return false;
    if (!_assembler)
        return true;
    OV_LOG(*_logger, InfoLevel, tr("Geostatic step \n"));
    _emptySystem = nullptr;
    if (!restore())
        return false;
    if (assembleSets(true, false, false, false, false) != OvpFemPhysics::FemOk)
        return false;
    _stepForce = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    if (_mesh->numGhostNodes() > 0 && !_assembler->loadResultData(_x))
        return false;
    if (!_assembler->saveResultData(_x, 1.0))
        return false;
    if (assembleSets(false, true, true, false, false) != OvpFemPhysics::FemOk)
        return false;
    const arma::Col<double>& Fi = _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    // "fixedNode": the current state is the equilibrium of the load kept.
    if (_options.geostaticType == 1) {
        // Taking the internal force as the load makes the residual, and with it the correction,
        // zero. The copy in _geostaticForce is what the transient steps later add to their own
        // forces.
        _stepForce = Fi;
        _geostaticForce = _stepForce;
    }
    _r = _stepForce - Fi;
    for (int e : _fixedDofs)
        _r(e) = 0.0;
    if (!solve(_matrices.globalMatrix(OVP_FEM_K_MATRIX), _r, _stepIncrement, tr("Error solving the system.")))
        return false;
    _x += _stepIncrement;
    if (_options.resetDisplacementToZero) {
        if (!resetGeostaticDisplacement(displacementName, gaussAttributeName))
            return false;
    } else if (!_assembler->saveResultData(_x, 1.0)) {
        return false;
    }
    return saveInternalForceAttributes(_stepIncrement) && _registration.saveState(*_mesh, *_logger);
}

// The derived results are formed while the displacement is still there; zeroing comes afterwards,
// so they keep what the geostatic step produced. Both names are looked up before anything is
// zeroed, and an unknown one fails the step.
bool OvpFemNLSolver::resetGeostaticDisplacement(const QString& displacementName, const QString& gaussAttributeName)
{
    if (!_assembler->saveResultData(_x, 1.0))
        return false;
    if (assembleSets(false, true, false, false, false) != OvpFemPhysics::FemOk)
        return false;
    if (!OvpFemNLShared::calcDerivedResults(_physics))
        return false;
    const QPair<OvStateVar*, OvValueAccessor*>* target = nullptr;
    for (const auto& sv : _assembler->stateVars())
        if (sv.first->info()->id() == displacementName)
            target = &sv;
    if (!target) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Geostatic step: no state variable '%1' to reset to zero.").arg(displacementName));
        return false;
    }
    const OvValueInfo* info = _mesh->gaussAttributeInfo(gaussAttributeName);
    std::unique_ptr<OvGaussAccessor> gauss(
        info ? _mesh->gaussAttributeAccessor(gaussAttributeName, 0, true, Unit(), *_logger) : nullptr);
    if (!gauss) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Geostatic step: no integration point attribute '%1' to reset to zero.").arg(gaussAttributeName));
        return false;
    }
    _x.zeros();
    // Only the named variable's part of the vector is written, from its base equation on, so the
    // other state variables in the mesh keep their values.
    if (!_assembler->saveResultData(_x, target->first->baseDof(), target->second, 1.0))
        return false;
    const std::vector<double> zero(size_t(std::max(1, info->size())), 0.0);
    for (int c = 0; c < _mesh->numCells(); ++c) {
        const OvCell* cell = _mesh->cell(c);
        if (!cell->isActive())
            continue;
        for (int ip = 0; ip < gauss->numPoints(cell); ++ip)
            if (!gauss->setValue(cell, ip, zero.data()))
                return false;
    }
    return true;
}

// Builds C + theta dt K in place of C: with C = 2, K = 3, theta = 0.5 and dt = 4 the entry becomes
// 8. A residual that needs the plain C has to be formed first, and a second call without a new
// assembly would add K twice. With a Brinkman physics neither the empty equation check nor the
// diagonal filling takes place.
void OvpFemNLSolver::setTransientSystem(double dt)
{
    OvSolverMatrix* C = _matrices.globalMatrix(OVP_FEM_C_MATRIX);
    OvSolverMatrix* K = _matrices.globalMatrix(OVP_FEM_K_MATRIX);
    _emptySystem = nullptr;
    bool brinkman = false;
    for (OvpFemPhysics* p : _physics)
        brinkman = brinkman || qstrcmp(p->pluginType(), "Brinkman") == 0;
    // A unit diagonal on an equation that neither K nor C holds would hide
    // it from the solver, frozen. One C alone leaves empty (theta dt of 0:
    // explicit, or an instantaneous step) gets its unit diagonal.
    // A physics that searches its line has a step whose system empties an
    // equation cut (the phase it held gone at an iterate), so its empty
    // equation is named with the step's failure rather than as an error;
    // so is one it holds that has a residual to balance (a closed crack
    // corner's gas with no way out): a unit diagonal would move its
    // unknown by that residual where no slope says which way.
    _emptyEquation.clear();
    const bool search = searchesLine();
    const bool empty = !brinkman && !hasNoEmptyEquation({C, K}, search ? &_emptyEquation : nullptr,
                                                        search && _r.n_elem == arma::uword(C->nlin()) ? &_r : nullptr);
    C->set(C, K, _options.integrationWeight * dt, C->layoutSize() == K->layoutSize());
    if (empty) {
        _emptySystem = C;
    } else if (!brinkman) {
        // A row with entries but no diagonal (a closed crack's corner
        // whose phase neither stays nor leaves at the iterate) takes a
        // diagonal of its largest entry's size: a unit one in a row of
        // 1e-7 moves its unknown by its residual alone, and Newton stalls.
        const arma::Col<double> sizes = zeroDiagonalRowSizes(*C);
        C->ensureDiagonal();
        for (arma::uword i = 0; i < sizes.n_elem; ++i)
            if (sizes(i) > 0.0)
                C->set(int(i), int(i), sizes(i));
    }
}

arma::Col<double> OvpFemNLSolver::zeroDiagonalRowSizes(const OvSolverMatrix& A)
{
    // The diagonals first: most systems have no zero one, and then the
    // matrix is not read again.
    const int n = A.nlin();
    if (n <= 0 || A.ncol() != n)
        return {};
    std::vector<char> zero(size_t(n), 0);
    bool any = false;
    // The assignment stands left of the or so that it runs for every row; with any first, the
    // search would stop marking rows after the first zero diagonal it met.
    for (int i = 0; i < n; ++i)
        any = (zero[size_t(i)] = A.at(i, i) == 0.0) || any;
    if (!any)
        return {};
    arma::Col<double> sizes(arma::uword(n), arma::fill::zeros);
    // The row maxima are formed for all rows, then dropped where the diagonal is not zero, so a
    // positive size means a zero diagonal beside other entries. A row with no entries at all also
    // ends at 0.
    A.absRowMax(sizes);
    for (int i = 0; i < n; ++i)
        if (!zero[size_t(i)])
            sizes(arma::uword(i)) = 0.0;
    return sizes;
}

// The state variables already hold the converged iterate, since its residual was evaluated from
// them; the derived results can therefore be formed without writing the solution again.
bool OvpFemNLSolver::finishConvergedStep(double t1, const QString& unit, bool saveElements)
{
    OV_LOG(*_logger, InfoLevel, tr("Step converged and updating results at time: %1 %2").arg(t1).arg(unit));
    if (!OvpFemNLShared::calcDerivedResults(_physics))
        return false;
    if (!saveElements || !_options.saveElementData)
        return true;
    OV_LOG(*_logger, InfoLevel, tr("Saving elemental data at time: %1 %2").arg(t1).arg(unit));
    return saveElementData(int(t1)) == OvpFemPhysics::FemOk;
}

// The same sum as setTransientSystem, but stored in K so that C survives, with the simple check
// for empty equations and no special treatment of zero diagonals.
void OvpFemNLSolver::setTransientSystem2(double dt)
{
    OvSolverMatrix* C = _matrices.globalMatrix(OVP_FEM_C_MATRIX);
    OvSolverMatrix* K = _matrices.globalMatrix(OVP_FEM_K_MATRIX);
    const bool empty = !hasNoEmptyEquation({C, K});
    K->set(C, K, _options.integrationWeight * dt, C->layoutSize() == K->layoutSize());
    _emptySystem = empty ? K : nullptr;
    if (!empty)
        K->ensureDiagonal();
}

// One step of the weighted scheme (C + theta h K) dx = h (theta Fnew + (1 - theta) Fold) - h K x.
// With theta = 0.5, h = 10 and forces of 2 and 4 the load part is 30. The K weight h on the start
// values is needed because the product K x is formed after the fixed columns are cleared and
// misses them.
bool OvpFemNLSolver::transientLinearSolver(double dt)
{
    OV_LOG(*_logger, ExtInfoLevel, tr("step: %1").arg(_runCount, 4, 10, QLatin1Char('0')));
    // Matrices and forces count time in the physics' unit, the simulation in its own.
    const double h = timeConvert(dt), theta = _options.integrationWeight;
    startFixedShare(_x, {h, theta * h, 1.0});
    if (assembleSets(true, false, true, true, false) != OvpFemPhysics::FemOk)
        return false;
    // Copied while the clock still stands at the start; the next assembly fills the same global
    // vector with the forces of the new time.
    const arma::Col<double> oldForce = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    const double t0 = _simulationData->currentTime();
    const StepClock clock0 = StepClock::of(*_simulationData);
    _simulationData->setCurrentTime(t0 + dt, true);
    // A failure once x is advanced also takes back the solution and the state.
    const arma::Col<double> start = _x;
    bool written = false;
    auto fail = [&]() {
        clock0.restore(*_simulationData);
        if (written) {
            _x = start;
            _assembler->saveResultData(_x, 1.0);
        }
        return false;
    };
    if (prepareMatrices(false) != OvpFemPhysics::FemOk)
        return fail();
    const arma::Col<double> newForce = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    if (assembleSets(false, false, true, true, false) != OvpFemPhysics::FemOk)
        return fail();
    OvSolverMatrix* K = _matrices.globalMatrix(OVP_FEM_K_MATRIX);
    _r = h * (theta * newForce + (1.0 - theta) * oldForce) + _fixedShare;
    K->mulSub(h * _x, _r);
    for (int e : _fixedDofs)
        _r(e) = 0.0;
    setTransientSystem(h);
    _stepIncrement.zeros();
    if (!solve(_matrices.globalMatrix(OVP_FEM_C_MATRIX), _r, _stepIncrement, tr("Error solving the system.")))
        return fail();
    _x += _stepIncrement;
    written = true;
    if (!_assembler->saveResultData(_x, 1.0))
        return fail();
    for (OvpFemPhysics* p : _physics)
        if (!p->calcDerivedResults(false))
            return fail();
    setElementSets(false, false, false, false, false);
    return prepareMatrices(false) == OvpFemPhysics::FemOk || fail();
}

// Evaluates the start state and solves once for the first increment. A code of 1 passes a stopped
// assembly on for the caller to treat as unconverged. unsolved separates a system that could not
// be solved from other errors, and passing it also permits the ill-conditioned solve, since the
// iteration will test the result.
OvpFemNLSolver::FemResultType OvpFemNLSolver::transientPredictor(double h, bool atStart, bool coupledGeostatic,
                                                                 arma::Col<double>& startForce, bool* unsolved)
{
    if (_options.resetDisplacementToZero && _runCount == 1)
        _x.zeros();
    if ((atStart && _options.geostaticType != 1 && !_assembler->loadResultData(_x)) ||
        !_assembler->saveResultData(_x, 1.0))
        return OvpFemPhysics::FemError;
    startFixedShare(_x, {0.0, _options.integrationWeight * h, 1.0});
    FemResultType code = assembleSets(true, true, false, false, false);
    if (code != OvpFemPhysics::FemOk)
        return code;
    // A copy, because iterationResidual needs the start's internal force long after the global
    // vector has been assembled for other states.
    startForce = _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    // Take an internal force of 100 and an external one of 30 at the start. Coupled, 70 is kept
    // and the step's load becomes 30 + 70 = 100, so the start is in balance. Otherwise 100 is
    // kept, the load becomes 130, and the external force acts as an addition to the balanced
    // start.
    if ((atStart || _runCount == 1) && _options.geostaticType == 1)
        _geostaticForce = coupledGeostatic
                              ? arma::Col<double>(startForce - _vectors.globalVector(OVP_FEM_FORCE_VECTOR))
                              : startForce;
    code = assembleSets(true, false, true, true, false);
    if (code != OvpFemPhysics::FemOk)
        return code;
    _stepForce = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    if (_options.geostaticType == 1)
        _stepForce += _geostaticForce;
    if (!isFinite(_stepForce, LoadVector))
        return OvpFemPhysics::FemError;
    _r = h * (_stepForce - startForce) + _fixedShare;
    for (int e : _fixedDofs)
        _r(e) = 0.0;
    setTransientSystem(h);
    // A state that is not finite is named where it is, not as a singular system.
    if (!isFinite(_r, ResidualVector))
        return OvpFemPhysics::FemError;
    if (!solve(_matrices.globalMatrix(OVP_FEM_C_MATRIX), _r, _iterationIncrement,
               tr("Error solving the Eq. system: Ke.dx = R"), unsolved != nullptr)) {
        if (unsolved)
            *unsolved = true;
        return OvpFemPhysics::FemError;
    }
    _stepIncrement = _iterationIncrement;
    return OvpFemPhysics::FemOk;
}

// Writes the trial state and forms R = h (F - theta Fi - (1 - theta) Fstart) + share - C dx. With
// h = 10, theta = 1, F = 3, Fi = 2.5, C = 4 and dx = 1 it is 5 - 4 = 1. C must be freshly
// assembled, since setTransientSystem has turned the last one into the system matrix. With
// skipFixedBcs the fixed rows stay in K and C, and the caller must clear them before solving.
OvpFemNLSolver::FemResultType OvpFemNLSolver::iterationResidual(double h, double theta,
                                                                const arma::Col<double>& startForce, bool skipFixedBcs)
{
    if (!setState())
        return OvpFemPhysics::FemError;
    // Fi holds the prescribed values already; C du lacks their move.
    _fixedShareWeights = {0.0, 0.0, 1.0};
    setElementSets(false, true, false, false, false);
    FemResultType code = prepareMatrices(skipFixedBcs);
    if (code == OvpFemPhysics::FemOk) {
        setElementSets(false, false, true, true, false);
        code = prepareMatrices(skipFixedBcs);
    }
    if (code != OvpFemPhysics::FemOk)
        return code;
    if (skipFixedBcs)
        takeFixedShare(_matrices.globalMatrix(OVP_FEM_K_MATRIX), _matrices.globalMatrix(OVP_FEM_C_MATRIX));
    const arma::Col<double>& Fi = _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    _r = h * (_stepForce - theta * Fi - (1.0 - theta) * startForce) + _fixedShare;
    _matrices.globalMatrix(OVP_FEM_C_MATRIX)->mulSub(_stepIncrement, _r);
    // Tested before the fixed rows are zeroed, so a value that is not a number in one of them is
    // still noticed.
    if (!isFinite(_r, ResidualVector))
        return OvpFemPhysics::FemError;
    for (int e : _fixedDofs)
        _r(e) = 0.0;
    // Each entry of the residual sums terms of the size of |K| |x| h and
    // |C| |dx|: its rounding, unit roundoff times that size, is as far as
    // iterations can bring it (in stiff rock over long steps, further than
    // a tolerance on a group that no load drives).
    const OvSolverMatrix* K = _matrices.globalMatrix(OVP_FEM_K_MATRIX);
    const OvSolverMatrix* C = _matrices.globalMatrix(OVP_FEM_C_MATRIX);
    _residualFloor.zeros(_r.n_elem);
    if (_stepForce.n_elem == _r.n_elem)
        _residualFloor += h * arma::abs(_stepForce);
    if (K) {
        arma::Col<double> size = h * (theta * arma::abs(_x + _stepIncrement) + (1.0 - theta) * arma::abs(_x));
        K->absMulAdd(size, _residualFloor);
    }
    if (C)
        C->absMulAdd(arma::abs(_stepIncrement), _residualFloor);
    // Terms adding up to 1e12 leave a floor of about 2.2e-4. LoadError uses the vector as long as
    // its length equals that of _r.
    _residualFloor *= std::numeric_limits<double>::epsilon();
    for (int e : _fixedDofs)
        _residualFloor(e) = 0.0;
    return code;
}

// Returns true for a converged step and also for one that may be retried with *nextDt; false means
// an error or that no retry is possible. *converged is written on success only, so the caller has
// to preset it, and iterations and error are filled only when wantDetails is set.
bool OvpFemNLSolver::transientSolver(double dt, double* nextDt, bool* converged, double* error, int* iterations,
                                     bool wantDetails)
{
    // K, C, Fe and Fi count time in the physics' unit; the simulation time and
    // the proposed increments stay in the simulation's.
    const double h = timeConvert(dt), theta = _options.integrationWeight;
    const double t0 = _simulationData->currentTime(), t1 = t0 + dt;
    // The floor belongs to this step's residuals alone.
    struct FloorReset {
        // A destructor covers each return below. A floor left behind would loosen the residual
        // test of whatever step this solver takes next.
        arma::Col<double>& floor;
        ~FloorReset() { floor.reset(); }
    } floorReset{_residualFloor};
    const QString unit = _simulationData->timeUnit().name();
    const StepClock clock0 = StepClock::of(*_simulationData);
    _simulationData->setCurrentTime(t1, true);
    OV_LOG(*_logger, InfoLevel, tr("Solving transient NL step at time: %1 %2").arg(t1).arg(unit));
    // Free entries of _x are unchanged until convergence, so restoring the clock and the
    // prescribed entries and writing _x back undoes the attempt. It returns false so that error
    // paths can return it directly.
    auto rollBack = [&]() {
        clock0.restore(*_simulationData);
        restoreFixedStepStart();
        _assembler->saveResultData(_x, 1.0);
        return false;
    };
    arma::Col<double> startForce;
    const bool backtrack = searchesLine();
    _stepFailure.clear();
    _missIteration = -1;
    // A stopped assembly in the predictor takes the step back as unconverged;
    // so does a start's system that rounding leaves singular in a step of a
    // physics that searches its line (a shorter step may solve), as an
    // iterate's does.
    bool unsolved = false;
    const FemResultType predicted =
        transientPredictor(h, t0 == 0.0, _options.couplingStrategy == 1, startForce, &unsolved);
    OvSolverMatrix* C = _matrices.globalMatrix(OVP_FEM_C_MATRIX);
    const bool cutAtStart = unsolved && backtrack;
    if (predicted != OvpFemPhysics::FemOk && predicted != 1 && !cutAtStart)
        return rollBack();
    if (cutAtStart) {
        _stepFailure = tr("the system at its start could not be solved; %1").arg(unsolvedRows(C));
        OV_LOG(*_logger, WarningLevel, tr("Time step: %1 %2 - %3").arg(t1).arg(unit).arg(_stepFailure));
    }
    // The predictor solves the start's linearisation, flat where a phase is
    // absent: it can throw a front's pc orders of magnitude past it.
    if (predicted == OvpFemPhysics::FemOk)
        limitIncrement(_x, _stepIncrement);
    const QString solveError = tr("Error solving the Eq. system: Ke.dx = R");
    double err = 0.0, tolerance = 0.0, last = 1.0e6, beforeLast = 1.0e6;
    int n = 0;
    bool done = false, quick = false;
    arma::Col<double> ratios, unused;
    // Line search on the largest ratio of a group's residual to its
    // tolerance (the phases' balances raise them), the best ratio so far
    // its reference: a trial that stays above it after up to kHalvings
    // halvings is taken as a free move (the cut blocks' ratio rises along
    // Newton's step for a few iterates before it falls), but never made the
    // reference. A step whose free moves, stalled or cycling iterates do
    // not improve on the best iterate is cut.
    arma::Col<double> taken, bestIncrement;
    double best = -1.0, anchor = -1.0;
    std::vector<double> merits;
    int halvings = 0, bestAt = 0, anchorAt = 0, sinceAnchor = 0, freeMoves = 0;
    // Only solved iterations advance n; a halving repeats the pass without counting, so a step may
    // take more residual evaluations than iterationsMax.
    while (predicted == OvpFemPhysics::FemOk && n < qint64(_options.iterationsMax)) {
        // A stopped assembly cuts the attempt; an error fails the step.
        const FemResultType code = iterationResidual(h, theta, startForce, false);
        if (code == 1)
            break;
        if (code != OvpFemPhysics::FemOk)
            return rollBack();
        OV_LOG(*_logger, InfoLevel, tr("Time step: %1 %2 - iteration %3").arg(t1).arg(unit).arg(n));
        err = tolerance = 0.0;
        const bool convergedHere = convergenceN(ratios, unused);
        if (backtrack && !convergedHere) {
            MaxErr(ratios, err, tolerance);
            const double ratio = tolerance > 0.0 ? err / tolerance : err;
            // From the best iterate a trial must fall below it; from a free
            // move, below that move's ratio: halving toward an iterate above
            // the best can not reach below the best.
            const double target = freeMoves > 0 ? merits.back() : best;
            // taken holds the part of the last correction still in the increment. A correction of
            // 8 is tried as 8, 4, 2, 1 and 0.5, each time by halving taken and subtracting it. The
            // first iterate has no reference yet and is never halved, and after kHalvings the
            // trial is kept as it stands.
            if (best >= 0.0 && !(ratio < target) && halvings < kHalvings) {
                taken *= 0.5;
                _stepIncrement -= taken;
                ++halvings;
                OV_LOG(*_logger, InfoLevel, tr("Time step: %1 %2 - step halved (%3)").arg(t1).arg(unit).arg(halvings));
                continue;
            }
            halvings = 0;
            merits.push_back(ratio);
            if (best < 0.0 || ratio < best) {
                best = ratio;
                bestAt = n;
                bestIncrement = _stepIncrement;
                freeMoves = 0;
            } else {
                ++freeMoves;
            }
            // The anchor moves only on a real gain, below 0.9 of its own ratio: from 5.0 a ratio
            // of 4.8 becomes the best but leaves the anchor, 4.4 replaces it. Tiny gains can
            // therefore not put off the stall test for ever.
            if (anchor < 0.0 || ratio < kImprovement * anchor) {
                anchor = ratio;
                anchorAt = n;
                sinceAnchor = 0;
            } else {
                ++sinceAnchor;
            }
            OV_LOG(*_logger, InfoLevel,
                   tr("Time step: %1 %2 - ratio %3, reference %4 (iteration %5)")
                       .arg(t1)
                       .arg(unit)
                       .arg(ratio, 0, 'g', 6)
                       .arg(best, 0, 'g', 6)
                       .arg(bestAt));
            const int period = repeatedPeriod(merits);
            if (freeMoves > kFreeMoves) {
                _stepFailure = tr("none of its last %1 free moves fell below iteration %2's ratio %3 to the tolerance")
                                   .arg(freeMoves)
                                   .arg(bestAt)
                                   .arg(best, 0, 'g', 3);
            } else if (sinceAnchor >= kStall || (sinceAnchor > 0 && period > 0)) {
                _stepFailure = (period > 0 ? tr("its iterates cycle with a period of %1").arg(period)
                                           : tr("its iterates stall"))
                               + tr(": none of the last %1 improved on iteration %2's ratio %3 to the tolerance")
                                     .arg(sinceAnchor)
                                     .arg(anchorAt)
                                     .arg(anchor, 0, 'g', 3);
            }
            if (!_stepFailure.isEmpty()) {
                OV_LOG(*_logger, InfoLevel,
                       tr("Time step: %1 %2 - %3; the step is cut").arg(t1).arg(unit).arg(_stepFailure));
                break;
            }
        }
        if (convergedHere) {
            MaxErr(ratios, err, tolerance);
            // The counters run across calls: converged steps in a row let the increment grow,
            // while _attempts counts failures since the last convergence and starts again from 0.
            ++_convergedInARow;
            _attempts = 0;
            _newRate = _stepIncrement / h;
            if (!saveInternalForceAttributes(_newRate))
                return rollBack();
            _x += _stepIncrement;
            if (!finishConvergedStep(t1, unit, true) || !_registration.saveState(*_mesh, *_logger))
                return false;
            *converged = true;
            done = true;
            quick = n <= qint64(_options.IterationsG);
            break;
        }
        // Comes after the residual and not before, because it overwrites the C that the residual
        // multiplies with the step's increment.
        setTransientSystem(h);
        // A system that rounding leaves singular, or whose equation the
        // iterate emptied, in a step of a physics that searches its line
        // cuts the step.
        if (!solve(C, _r, _iterationIncrement, solveError, true)) {
            if (!backtrack)
                return rollBack();
            _stepFailure = tr("iteration %1's system could not be solved; %2").arg(n).arg(unsolvedRows(C));
            OV_LOG(*_logger, WarningLevel, tr("Time step: %1 %2 - %3").arg(t1).arg(unit).arg(_stepFailure));
            break;
        }
        _stepIncrement += _iterationIncrement;
        if (backtrack)
            taken = _iterationIncrement;
        MaxErr(ratios, err, tolerance);
        // The divergence test sits behind the iteration count, so its history begins at iteration
        // IterationsG and earlier errors do not enter it.
        if (std::isnan(norm(_stepIncrement)) ||
            (_options.timeControl && n >= qint64(_options.IterationsG) && divergingIncrement(err, last, beforeLast)))
            break;
        ++n;
    }
    // A step given up reports on its best iterate.
    if (!done && backtrack && best >= 0.0) {
        // Evaluated only for the report: error, ratios and the residual named by stepMiss then
        // belong to the best iterate and not to the last bad one. The step is still rolled back
        // below.
        _stepIncrement = bestIncrement;
        if (iterationResidual(h, theta, startForce, false) == OvpFemPhysics::FemOk) {
            convergenceN(ratios, unused);
            MaxErr(ratios, err, tolerance);
            _missIteration = bestAt;
        }
    }
    const double e = err == 0.0 ? 1.0 : err;
    double next = dt;
    if (_options.timeControl)
        adaptativeTimeAbqs(done, n, dt, next, tolerance / e / dt, _convergedInARow, quick && _quickConvergence);
    else
        adaptativeTime(done, n, dt, next, err, tolerance);
    *nextDt = next;
    _quickConvergence = quick;
    if (!done) {
        _attempts += 1;
        _convergedInARow = 0;
        rollBack();
        const QString why = stepMiss();
        const QString missed = why.isEmpty() ? QString() : tr(" The step missed %1.").arg(why);
        if (!retryPossible(dt, t0, _options.timeMinIncrement)) {
            OV_LOG(*_logger, ErrorLevel, minIncrementText(dt, _options.timeMinIncrement, t0) + missed);
            return false;
        }
        // The comparison is strict, so with attemptsMax = 3 three failures in a row may be retried
        // and the fourth ends the run.
        if (_attempts > _options.attemptsMax) {
            OV_LOG(*_logger, ErrorLevel, attemptsText(_attempts, _options.attemptsMax) + missed);
            return false;
        }
    }
    if (wantDetails) {
        *iterations = n;
        *error = err;
    }
    return true;
}

// Joins the missed residual, if there is one, and the reason the step was cut. A missIteration of
// -1 means that no best iterate was evaluated again, and the text then speaks of the last
// iteration.
QString OvpFemNLSolver::stepMiss() const
{
    QStringList parts;
    const QString residual = residualMiss();
    if (!residual.isEmpty())
        parts << (_missIteration >= 0 ? tr("at its best iterate (iteration %1) %2").arg(_missIteration).arg(residual)
                                      : tr("at its last iteration %1").arg(residual));
    if (!_stepFailure.isEmpty())
        parts << _stepFailure;
    return parts.join(QStringLiteral("; "));
}

// One such physics is enough. The answer switches on the halving of trials, the two fallback
// solves and the cutting of a step whose system can not be solved, which is an error for other
// physics.
bool OvpFemNLSolver::searchesLine() const
{
    for (const OvpFemPhysics* p : _physics)
        if (p->backtracksIncrements())
            return true;
    return false;
}

QString OvpFemNLSolver::unsolvedRows(const OvSolverMatrix* A) const
{
    return A == _emptySystem ? _emptyEquation : weakestRows(A);
}

// Diagonals are compared within their group: 1e-9 against a group's largest of 1e8 scores 1e-17
// and is listed ahead of 1 against 10. At most three rows are named, with equation numbers counted
// from 1. A group without any diagonal above 0 has no reference and is left out.
QString OvpFemNLSolver::weakestRows(const OvSolverMatrix* A) const
{
    // The rows whose diagonal is the smallest against its group's largest:
    // a row that nearly empties leaves the system singular to rounding.
    const int n = A->nlin(), groups = std::max(1, numGroups());
    std::vector<double> largest(size_t(groups), 0.0);
    std::vector<std::pair<double, int>> rows;
    const auto groupOf = [&](int e) { return std::min(groups - 1, std::max(0, _assembler->svGroupId(e))); };
    for (int e = 0; e < n; ++e) {
        double& top = largest[size_t(groupOf(e))];
        // The order of the arguments matters: comparing with a NaN is false, so max keeps top.
        // Swapped, one NaN would become the group's reference.
        top = std::max(top, std::abs(A->at(e, e)));
    }
    // A diagonal that is not a number comes first: the sort needs an order.
    for (int e = 0; e < n; ++e) {
        const double top = largest[size_t(groupOf(e))], a = std::abs(A->at(e, e));
        if (top > 0.0)
            rows.emplace_back(std::isnan(a) ? -1.0 : a / top, e);
    }
    const size_t shown = std::min<size_t>(3, rows.size());
    std::partial_sort(rows.begin(), rows.begin() + long(shown), rows.end());
    QStringList names;
    for (size_t k = 0; k < shown; ++k) {
        const int e = rows[k].second;
        const EquationPlace place = equationPlace(e);
        names << tr("equation %1 (node %2, dof %3) %4 against %5")
                     .arg(e + 1)
                     .arg(place.node, place.dof)
                     .arg(std::abs(A->at(e, e)), 0, 'g', 3)
                     .arg(largest[size_t(groupOf(e))], 0, 'g', 3);
    }
    return tr("the smallest diagonals against their group's largest: %1").arg(names.join(QStringLiteral(", ")));
}

// Each physics shortens the vector in place, so a later one sees what an earlier one left. The
// result counts changes over all of them.
int OvpFemNLSolver::limitIncrement(const arma::Col<double>& state, arma::Col<double>& increment)
{
    int shortened = 0;
    for (const OvpFemPhysics* p : _physics)
        shortened += p->limitIncrement(*_assembler, state, increment);
    if (shortened > 0)
        OV_LOG(*_logger, InfoLevel, tr("  %1 changes of the predictor shortened by the physics' limit").arg(shortened));
    return shortened;
}

double OvpFemNLSolver::evalLocalError(const arma::Col<double>& a, const arma::Col<double>& b)
{
    arma::Col<double> sa, sb;
    groupSums(a, sa);
    groupSums(b, sb);
    double largest = 1e-16;
    for (int g = 0; g < numGroups(); ++g)
        if (sa(g) != 0.0)
            largest = std::max(largest, std::sqrt(sb(g)) / std::sqrt(sa(g)));
    return largest;
}

bool OvpFemNLSolver::stepNonlinearAut(double dt, double* nextDt)
{
    return stepTransientNonlinearAut(dt, nextDt);
}

// Covers dt with sub-increments, each solved by Newton iteration on the rate and judged by the
// change of the rate across it. Accepted sub-increments are stored one by one, and the proposal
// for the next call goes to *nextDt.
bool OvpFemNLSolver::stepTransientNonlinearAut(double dt, double* nextDt)
{
    OV_LOG(*_logger, ExtInfoLevel, tr("step: %1").arg(_runCount, 4, 10, QLatin1Char('0')));
    if (!(dt > 0.0)) {
        OV_LOG(*_logger, ErrorLevel, tr("The time increment must be positive (%1).").arg(dt));
        return false;
    }
    const double tStart = _simulationData->currentTime();
    const arma::Col<double> xStart = _x, rateStart = _rate;
    // A failed step leaves the state and the time it started from.
    const StepClock clock0 = StepClock::of(*_simulationData);
    auto giveUp = [&]() {
        clock0.restore(*_simulationData);
        _x = xStart;
        _rate = rateStart;
        _assembler->saveResultData(_x, 1.0);
        return false;
    };
    OvSolverMatrix* C = _matrices.globalMatrix(OVP_FEM_C_MATRIX);
    const arma::Col<double>& Fe = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    const arma::Col<double>& Fi = _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const QString solveError = tr("Error solving the system.");
    if (tStart == 0.0) {
        _subIncrement = dt;
        if (initialRate(_newRate) != OvpFemPhysics::FemOk)
            return giveUp();
        _rate = _newRate;
    }
    // Only TransientAutomatic checks the local error; the other types entering here accept each
    // sub-increment whose iteration converged, and a tiny fixed error lets the next one grow.
    const bool acceptAll = _options.solverType != TransientAutomatic;
    // A solver that starts after time 0 has no sub-increment yet: the first is dt.
    double D = _subIncrement > 0.0 ? std::min(_subIncrement, dt) : dt, elapsed = 0.0;
    // Members that hold a previous rate, a step start and a step increment elsewhere serve as work
    // space here: uOld and uNew are whole solutions, not increments.
    arma::Col<double>& vOld = _previousRate;
    arma::Col<double>& uOld = _stepStartState;
    arma::Col<double>& uNew = _stepIncrement;
    const QString stopped = tr("Newton Raphson Iteration failed!..... New subincrement dt = %1 \n");
    // The prescribed values where a sub-increment starts: the initial rate's
    // assembly and an attempt cut short have moved them in x already.
    arma::Col<double> xJ = xStart;
    // The margin absorbs the rounding of the sum: ten additions of 0.1 give 0.9999999999999999,
    // and without it a further sub-increment of about 1e-16 would be asked for and refused.
    while (elapsed < dt * (1.0 - 1e-12)) {
        const double J = _simulationData->currentTime();
        bool rejected = false;
        double L = 0.0;
        // A stopped assembly or a failed iteration retries a quarter of the sub-increment.
        auto cut = [&](const QString& message) {
            D /= 4.0;
            _simulationData->setCurrentTime(J, true);
            OV_LOG(*_logger, InfoLevel, message.arg(D));
        };
        for (;;) {
            // Stands inside the retry loop because it is what ends it: each cut makes D smaller
            // until the floor or the clock refuses it.
            if (!OvpFemNLShared::subIncrementAllowed(D, J, _options.timeMinIncrement, *_logger))
                return giveUp();
            const double Dp = timeConvert(D);
            _simulationData->setCurrentTime(J + D, true);
            startFixedShare(xJ, {0.0, 0.0, 1.0});
            const FemResultType forces = assembleSets(true, false, false, false, false);
            if (forces == 1) {
                cut(stopped);
                continue;
            }
            if (forces != OvpFemPhysics::FemOk)
                return giveUp();
            _stepForce = Fe;
            if (!_assembler->saveResultData(_x, 1.0))
                return giveUp();
            vOld = _rate;
            // The first guess extends the old rate over the sub-increment. With ITOL above 1 the
            // loop below is not entered, and this guess becomes the result.
            uOld = _x + Dp * _rate;
            _newRate = vOld;
            uNew = uOld;
            double S = norm(uOld) != 0.0 ? Dp * evalLocalError(uOld, vOld) : 1.0;
            int diverging = 0;
            bool restart = false;
            for (unsigned i = 1; _options.ITOL <= 1.0 && i <= _options.iterationsMax; ++i) {
                vOld = _newRate;
                uOld = uNew;
                if (!_assembler->saveResultData(uOld, 1.0))
                    return giveUp();
                setElementSets(false, true, true, true, false);
                const FemResultType code = prepareMatrices(false);
                if (code != OvpFemPhysics::FemOk && code != 1)
                    return giveUp();
                double Y = 0.0;
                if (code == OvpFemPhysics::FemOk) {
                    _r = Dp * _stepForce - Dp * Fi + _fixedShare;
                    C->mulSub(Dp * vOld, _r);
                    setTransientSystem(Dp);
                    for (int e : _fixedDofs)
                        _r(e) = 0.0;
                    _iterationIncrement.zeros();
                    if (!solve(C, _r, _iterationIncrement, solveError))
                        return giveUp();
                    _newRate = vOld + _iterationIncrement / Dp;
                    uNew = _x + Dp * _newRate;
                    if (!saveInternalForceAttributes(vOld))
                        return giveUp();
                    // The size of the last correction relative to the solution, which is what ITOL
                    // is compared with.
                    Y = Dp * evalLocalError(uNew, _iterationIncrement / Dp);
                    OV_LOG(*_logger, InfoLevel,
                           tr("Subincrement.....:  %1            NR Error :  %2          Iteration : %3 ")
                               .arg(D)
                               .arg(Y)
                               .arg(i));
                    if (Y < _options.ITOL)
                        break;
                }
                // A stopped assembly counts as a failed iteration.
                if (code != OvpFemPhysics::FemOk || i == _options.iterationsMax) {
                    cut(stopped);
                    restart = true;
                    break;
                }
                // A correction more than half as large as the one before counts against the
                // iteration. Corrections of 0.10, 0.06, 0.04 and 0.03 shrink by 0.60, 0.67 and
                // 0.75, so the third of these cuts the sub-increment. The count is not reset by a
                // good iteration in between.
                if (Y / S > 0.5 && ++diverging == 3) {
                    cut(tr("Newton-Raphson Iteration is diverging!..... New subincrement dt = %1 \n"));
                    restart = true;
                    break;
                }
                S = Y;
            }
            if (restart)
                continue;
            // Half the change of the rate over the sub-increment, relative to the solution: rates
            // of 2.0 and 2.2 over a length of 1 with a solution of 10 give 0.1 / 10 = 0.01.
            L = evalLocalError(uNew, 0.5 * Dp * (_rate - _newRate));
            OV_LOG(*_logger, InfoLevel, tr("Local Integration Error :  %1 ").arg(L));
            if (_options.skipLocalErrorCheck) {
                OV_LOG(*_logger, InfoLevel,
                       tr("Local integration error control was ignored (skipLocalErrorCheck = true)  user defined:"));
                L *= 0.001;
            }
            if (acceptAll) {
                L = 1e-7;
                break;
            }
            if (L <= _options.DTOL)
                break;
            rejected = true;
            // With DTOL = 0.01 and an error of 0.04 the factor is 0.8 * 0.5 = 0.4. It never falls
            // below 0.1, so one bad estimate can not shrink the sub-increment to nothing.
            D *= std::max(0.1, 0.8 * std::sqrt(_options.DTOL / L));
            _simulationData->setCurrentTime(J, true);
            OV_LOG(*_logger, InfoLevel, tr("Convergence was not reached!....... new subincrement dt = %1").arg(D));
        }
        _x = uNew;
        xJ = _x;
        _rate = _newRate;
        if (!OvpFemNLShared::storeSubIncrement(*_assembler, _registration, *_mesh, _x, J + D, *_logger))
            return giveUp();
        if (!OvpFemNLShared::calcDerivedResults(_physics))
            return false;
        elapsed += D;
        const double g = OvpFemNLShared::subIncrementGrowth(_options.DTOL, L, rejected);
        if (elapsed >= dt * (1.0 - 1e-12)) {
            *nextDt = std::min(g * dt, _options.timeMaxIncrement);
            return true;
        }
        // The size kept for the next call ignores how little of dt is left, whereas D is limited
        // to the remainder. Otherwise a short last piece would make the next call start too small.
        _subIncrement = std::min(g * D, dt);
        D = std::min(g * D, dt - elapsed);
    }
    *nextDt = dt;
    return true;
}

// Iterates one step and then judges it by how far its rate departs from the previous one. A
// converged iteration can thus still be rejected; the return value is true and *converged is false
// in that case. With repeat set, the step begins from the state and rate its first call kept.
bool OvpFemNLSolver::iterativeSolver(double dt, double* nextDt, bool* converged, double* change, int* iterations,
                                     bool repeat)
{
    const double h = timeConvert(dt);
    const double t0 = _simulationData->currentTime(), t1 = t0 + dt;
    const QString unit = _simulationData->timeUnit().name();
    const StepClock clock0 = StepClock::of(*_simulationData);
    _simulationData->setCurrentTime(t1, true);
    auto rollBack = [&]() {
        clock0.restore(*_simulationData);
        _assembler->saveResultData(_x, 1.0);
        return false;
    };
    const arma::Col<double> x0 = _x;
    // A repetition restarts from the state the first call of the step kept.
    if (!repeat || _runCount == 1) {
        _stepStartState = _x;
        _previousRate = _rate;
    } else {
        _x = _stepStartState;
        if (!_assembler->saveResultData(_x, 1.0))
            return rollBack();
    }
    OV_LOG(*_logger, InfoLevel, tr("Solving transient NL step at time: %1 %2").arg(t1).arg(unit));
    arma::Col<double> startForce;
    const FemResultType predicted = transientPredictor(h, t0 == 0.0, false, startForce);
    if (predicted != OvpFemPhysics::FemOk && predicted != 1)
        return rollBack();
    OvSolverMatrix* C = _matrices.globalMatrix(OVP_FEM_C_MATRIX);
    const QString solveError = tr("Error solving the Eq. system: Ke.dx = R");
    int n = 0;
    bool done = false;
    double a = 1.0, c = 0.0;
    while (predicted == OvpFemPhysics::FemOk && n < qint64(_options.iterationsMax)) {
        // Fully implicit: the residual takes the forces of the iterate only.
        const FemResultType code = iterationResidual(h, 1.0, startForce, false);
        if (code == 1)
            break;
        if (code != OvpFemPhysics::FemOk)
            return rollBack();
        OV_LOG(*_logger, InfoLevel, tr("Time step: %1 %2 - iteration %3").arg(t1).arg(unit).arg(n));
        if (convergence()) {
            _attempts = 0;
            _rate = _stepIncrement / h;
            if (!saveInternalForceAttributes(_rate))
                return rollBack();
            _x += _stepIncrement;
            if (!finishConvergedStep(t1, unit, false))
                return false;
            // A zero solution divides by 1, which turns the relative measures into absolute ones.
            // The very first run has no previous rate worth comparing and is accepted whatever a
            // says.
            const double size = norm(_x) == 0.0 ? 1.0 : norm(_x);
            a = 0.5 * h * norm(_rate - _previousRate) / size;
            c = norm(_x - x0) / size;
            done = !(_runCount > 1 && a >= _options.DTOL);
            break;
        }
        setTransientSystem(h);
        if (!solve(C, _r, _iterationIncrement, solveError))
            return rollBack();
        _stepIncrement += _iterationIncrement;
        if (std::isnan(norm(_stepIncrement)))
            break;
        ++n;
    }
    // Without convergence a is still 1, so g is 0.8 sqrt(DTOL); for DTOL = 0.01 that is 0.08, and
    // the retry takes the lower limit of a quarter of dt. An a of 0.04 gives g = 0.4. Growth stops
    // at twice dt, which also covers an a of 0.
    const double g = 0.8 * std::sqrt(_options.DTOL / a);
    double next = dt * std::min(g, 2.0);
    if (!done) {
        _attempts += 1;
        // A rejected step also takes back the solution it had reached.
        _x = repeat && _runCount != 1 ? _stepStartState : x0;
        rollBack();
        if (!retryPossible(dt, t0, _options.timeMinIncrement)) {
            OV_LOG(*_logger, ErrorLevel, minIncrementText(dt, _options.timeMinIncrement, t0));
            return false;
        }
        if (_attempts > _options.attemptsMax) {
            OV_LOG(*_logger, ErrorLevel, attemptsText(_attempts, _options.attemptsMax));
            return false;
        }
        next = dt * std::max(g, 0.25);
    }
    *converged = done;
    // The details are optional here as in the other transient types.
    if (change)
        *change = c;
    if (iterations)
        *iterations = n;
    *nextDt = std::min(next, _options.timeMaxIncrement);
    return true;
}

// An unknown criterion never converges here, so the step would run through its iterations and be
// cut.
bool OvpFemNLSolver::convergenceDC(arma::Col<double>& ratios)
{
    switch (_options.convergenceCriterion) {
    case 0:
        return LoadError(ratios);
    case 1:
        return DispError(ratios);
    case 2:
        return VelocityError(ratios);
    case 3:
        return FluxError(ratios);
    default:
        return false;
    }
}

bool OvpFemNLSolver::LoadError(arma::Col<double>& ratios)
{
    // The floor counts only when it was formed for this residual. transientSolver empties it on
    // leaving, so the length test fails elsewhere and the plain relative test applies.
    const bool floor = _residualFloor.n_elem == _r.n_elem && _r.n_elem > 0;
    return OvpFemNLShared::loadError(*_assembler, _options.tolerance, _r, _stepForce, ratios, *_logger,
                                     floor ? &_residualFloor : nullptr);
}

bool OvpFemNLSolver::DispError(arma::Col<double>& ratios)
{
    return OvpFemNLShared::incrementError(*_assembler, _options.tolerance, _iterationIncrement, _stepIncrement, _r,
                                          _stepForce, "erro_disp", ratios, *_logger);
}

// Compares the move of the whole step with the solution it leads to, where DispError compares the
// last correction with the step's move.
bool OvpFemNLSolver::VelocityError(arma::Col<double>& ratios)
{
    return OvpFemNLShared::incrementError(*_assembler, _options.tolerance, _stepIncrement, _x + _stepIncrement, _r,
                                          _stepForce, "erro_disp", ratios, *_logger);
}

// out is raised and never cleared, so callers pass a zeroed vector with an entry for each group.
// Equations whose group number is negative count towards group 0.
bool OvpFemNLSolver::MaxVal(arma::Col<double>& out, const arma::Col<double>& v)
{
    for (int i = 0; i < int(v.n_elem); ++i) {
        const int g = std::max(0, _assembler->svGroupId(i));
        out(g) = std::max(out(g), std::abs(v(i)));
    }
    return true;
}

bool OvpFemNLSolver::FluxError(arma::Col<double>& ratios)
{
    const int G = numGroups();
    arma::Col<double> r(G, arma::fill::zeros), dU(G, arma::fill::zeros), du(G, arma::fill::zeros);
    MaxVal(r, _r);
    MaxVal(dU, _stepIncrement);
    MaxVal(du, _iterationIncrement);
    // A group where nothing moved has no increment ratio: its residual decides.
    arma::Col<double> residual;
    OvpFemNLShared::loadRatios(*_assembler, G, _r, _stepForce, residual);
    ratios.zeros(G);
    // Having no groups passes only when there are no equations either; otherwise an empty loop
    // would report convergence without testing anything.
    bool ok = G > 0 || _r.n_elem == 0;
    double d = 0.01;
    for (int g = 0; g < G; ++g) {
        if (r(g) <= _fluxReference(g) * _options.tolerance[g] && _fluxReference(g) == 0.0)
            d = 0.001;
        ok = ok && (dU(g) == 0.0 && du(g) == 0.0 ? residual(g) < _options.tolerance[g] : du(g) <= d * dU(g));
        ratios(g) = du(g) / dU(g) == 0.0 ? 1.0 : dU(g);
        OV_LOG(*_logger, ExtInfoLevel, OvpFemNLShared::ratioLine(g, "erro_load", ratios(g)));
    }
    return ok;
}

bool OvpFemNLSolver::FluxMagnitude(arma::Col<double>& out)
{
    const int G = numGroups();
    const arma::Col<double>& Fi = _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    arma::Col<double> total(G, arma::fill::zeros), count(G, arma::fill::zeros), largest(G, arma::fill::zeros);
    arma::Col<double> significant(G, arma::fill::zeros), significantCount(G, arma::fill::zeros);
    arma::Col<double> load(G, arma::fill::zeros), loadCount(G, arma::fill::zeros);
    // The scale of a group is its largest |Fi| in this call.
    _fluxScale.zeros(G);
    MaxVal(_fluxScale, Fi);
    for (int i = 0; i < int(Fi.n_elem); ++i) {
        const int g = std::max(0, _assembler->svGroupId(i));
        const double f = std::abs(Fi(i));
        total(g) += f;
        count(g) += 1.0;
        largest(g) = std::max(largest(g), f);
        // Entries below 1e-5 of the group's largest are left out of the mean: with a largest force
        // of 1000 only those above 0.01 count, so many idle equations do not pull the reference
        // down.
        if (f > _fluxScale(g) * 1e-5) {
            significant(g) += f;
            significantCount(g) += 1.0;
        }
        if (_stepForce(i) > 1e-15) {
            load(g) += _stepForce(i) * _stepForce(i);
            loadCount(g) += 1.0;
        }
    }
    out.zeros(G);
    for (int g = 0; g < G; ++g) {
        const bool all = largest(g) < _fluxScale(g) * 0.1;
        const double n = loadCount(g) + (all ? count(g) : significantCount(g));
        out(g) = n > 0.0 ? (load(g) + (all ? total(g) : significant(g))) / n : 0.0;
    }
    return true;
}

// The answer is true whether or not the name is found. Without a match group keeps the value it
// came with, so a caller can tell the cases apart only by presetting it.
bool OvpFemNLSolver::PhygroupName(int& group, const QString& name)
{
    for (int e = 0; e < _assembler->numDof(); ++e) {
        const OvStateVar* sv = _assembler->stateVar(e);
        if (sv && sv->groupName() == name) {
            group = sv->groupId();
            return true;
        }
    }
    return true;
}

// Proposes the next increment from the largest change in one controlling group, aiming at UTOL.
// For UTOL = 10 and dt = 1, a change of 5 gives min(2, 0.8 * 2) = 1.6, a change of 8 keeps 1, and
// no change at all doubles it. A change of 20 gives 0.85 * 0.5 = 0.425 and also sets the clock
// back, as that step is to be repeated.
double OvpFemNLSolver::evalTimeIncrementSize(int iterations, double stepStartTime, double dt,
                                             const arma::Col<double>& increment)
{
    arma::Col<double> change(std::max(numGroups(), 1), arma::fill::zeros);
    MaxVal(change, increment);
    // The controlling group: 2 with more than two groups, 1 with two, the only one alone.
    const int G = int(change.n_elem);
    const double f = change(G > 2 ? 2 : (G == 2 ? 1 : 0));
    const double U = _options.UTOL;
    double proposal = dt;
    if (f <= U) {
        if (dt * U / f >= 1.9 * dt)
            proposal = std::min(2.0 * dt, 0.8 * dt * U / f);
        // The tests that follow override one another, the last match winning: an early run or a
        // slow iteration cancels the growth.
        if (_runCount < 3)
            proposal = dt;
        if (iterations >= 5)
            proposal = dt;
        if (iterations >= qint64(_options.iterationsMax))
            proposal = 0.5 * dt;
    } else {
        _simulationData->setCurrentTime(stepStartTime, true);
        proposal = 0.85 * dt * U / f;
    }
    return std::min(proposal, _options.timeMaxIncrement);
}

// The counterpart of applyFixedBoundaryConditions for matrices assembled with their fixed rows: it
// takes the share and clears rows and columns, but leaves _x and both force vectors alone. Which
// matrices it handles follows from _enabled, so it belongs right after the pass that filled them.
bool OvpFemNLSolver::applyNonzeroFixedBCsbyModification(int* count)
{
    QVector<bool> flags;
    QVector<double> values;
    if (!collectFixedDofs(count, flags, values))
        return false;
    const QList<int>& fixed = _fixedDofs;
    if (fixed.isEmpty())
        return true;
    OvSolverMatrix* K = _matrices.containsType(OVP_FEM_K_MATRIX) && _enabled.k
                            ? _matrices.globalMatrix(OVP_FEM_K_MATRIX) : nullptr;
    OvSolverMatrix* C = _matrices.containsType(OVP_FEM_C_MATRIX) && _enabled.c
                            ? _matrices.globalMatrix(OVP_FEM_C_MATRIX) : nullptr;
    takeFixedShare(K, C);
    if (K)
        K->clearLineAndColumnSet(fixed, true, true);
    if (C)
        C->clearLineAndColumnSet(fixed, true, C->layoutSize() > 0);
    return true;
}

// Gives the rate the local error is measured from. If prescribed values now move at another pace
// than at the initial rate, the difference would look like an integration error; the response of
// the free equations to that difference is therefore solved over tau and added. A value at rest
// initially and now moving at 0.5 contributes a change of 0.5.
bool OvpFemNLSolver::localErrorStartRate(double h, arma::Col<double>& rate)
{
    rate = _previousRate;
    const int n = int(_x.n_elem);
    if (int(_initialFixedRate.n_elem) != n || int(_fixedStepStart.n_elem) != n)
        return true;
    QVector<double> change(_fixedDofs.size(), 0.0);
    bool changed = false;
    for (int i = 0; i < _fixedDofs.size(); ++i) {
        const int e = _fixedDofs[i];
        if (e >= n)
            continue;
        const double own = (_fixedValues[i] - _fixedStepStart(e)) / h, initial = _initialFixedRate(e);
        // Rounding apart, a node function of time moves at the initial rate's pace.
        if (std::abs(own - initial) > 1e-12 * std::max(std::abs(own), std::abs(initial))) {
            change[i] = own - initial;
            changed = true;
        }
    }
    if (!changed)
        return true;
    const double tau = timeConvert(_options.timeMinIncrement);
    OvSolverMatrix* K = _matrices.globalMatrix(OVP_FEM_K_MATRIX);
    OvSolverMatrix* C = _matrices.globalMatrix(OVP_FEM_C_MATRIX);
    arma::Col<double> rhs(n, arma::fill::zeros), response(n, arma::fill::zeros);
    addFixedColumns(*K, *C, {0.0, _options.integrationWeight * tau, 1.0}, _fixedStepStart, change, rhs);
    // K and C are used up from here on, the latter as system matrix. That is acceptable because
    // the method is called on a converged iterate, after which the matrices are assembled anew
    // before they are read.
    K->clearLineAndColumnSet(_fixedDofs, true, true);
    C->clearLineAndColumnSet(_fixedDofs, true, C->layoutSize() > 0);
    setTransientSystem(tau);
    if (!solve(C, rhs, response, tr("Error solving the Eq. system: Ke.dx = R")))
        return false;
    rate += response;
    return true;
}

// A transient step with a choice of four criteria and, by timeIncrementStrategy, three ways to
// size the next increment: 1 uses the local error of the rate, 2 the largest change in the step,
// others the iteration counts. A true return does not mean convergence; *converged tells, and
// *nextDt holds the increment to use next.
bool OvpFemNLSolver::stepStandardDc(double dt, double* nextDt, bool* converged, double* error, int* iterations,
                                    bool wantDetails)
{
    const double h = timeConvert(dt), theta = _options.integrationWeight;
    const double t0 = _simulationData->currentTime(), t1 = t0 + dt;
    const QString unit = _simulationData->timeUnit().name();
    const bool rateBased = _options.timeIncrementStrategy == 1;
    const StepClock clock0 = StepClock::of(*_simulationData);
    const FixedShareWeights predictorShare = {0.0, theta * h, 1.0};
    startFixedShare(_x, predictorShare);
    auto rollBack = [&]() {
        clock0.restore(*_simulationData);
        restoreFixedStepStart();
        _assembler->saveResultData(_x, 1.0);
        return false;
    };
    OvSolverMatrix* C = _matrices.globalMatrix(OVP_FEM_C_MATRIX);
    const arma::Col<double>& Fi = _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const QString solveError = tr("Error solving the Eq. system: Ke.dx = R");
    const QString fixedError = tr("Error applying Dirichlet boundary conditions.");
    // R into delta u through C + theta h K.
    auto solveIncrement = [&](double step) {
        setTransientSystem(step);
        for (int e : _fixedDofs)
            _r(e) = 0.0;
        return solve(C, _r, _iterationIncrement, solveError);
    };
    arma::Col<double> startForce;
    // The initial rate, Fi at the start, then Fe, K, C and the first
    // increment; a stopped assembly answers its result, other failures FemError.
    auto start = [&]() {
        FemResultType code = OvpFemPhysics::FemOk;
        if ((_runCount == 1 || t0 == 0.0) && rateBased) {
            code = initialRate(_previousRate);
            if (code != OvpFemPhysics::FemOk)
                return code;
            // initialRate has recorded its own start and weights for its short step; without this
            // call the share of the real step would be weighted with tau.
            startFixedShare(_x, predictorShare);
        }
        // Set after the initial rate, which has to start from t0 and puts the clock back there.
        _simulationData->setCurrentTime(t1, true);
        if (_options.resetDisplacementToZero && _runCount == 1) {
            _x.zeros();
            startFixedShare(_x, predictorShare);
        }
        _stepStartState = _x;
        if (!_assembler->saveResultData(_stepStartState, 1.0))
            return OvpFemPhysics::FemError;
        code = assembleSets(true, true, false, false, false);
        if (code != OvpFemPhysics::FemOk)
            return code;
        startForce = Fi;
        _stepForce = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
        if ((t0 == 0.0 || _runCount == 1) && _options.geostaticType == 1)
            _geostaticForce = _options.couplingStrategy == 1 ? arma::Col<double>(Fi - _stepForce) : Fi;
        setElementSets(false, true, true, true, false);
        code = prepareMatrices(true);
        if (code != OvpFemPhysics::FemOk)
            return code;
        if (!applyNonzeroFixedBCsbyModification(nullptr)) {
            OV_LOG(*_logger, ErrorLevel, fixedError);
            return OvpFemPhysics::FemError;
        }
        if (_options.geostaticType == 1)
            _stepForce += _geostaticForce;
        if (rateBased) {
            // The rate of the previous step already gives a first increment, so no system is
            // solved before the first iteration.
            _stepIncrement = h * _previousRate;
            _rate = _previousRate;
        } else {
            _r = h * (_stepForce - Fi) + _fixedShare;
            if (!solveIncrement(h))
                return OvpFemPhysics::FemError;
            _stepIncrement = _iterationIncrement;
            _rate = _stepIncrement / h;
            if (_runCount == 1 || _simulationData->currentTime() == 0.0)
                _previousRate = _rate;
        }
        return code;
    };
    // A stopped assembly at the start takes the step back as unconverged.
    const FemResultType started = start();
    if (started != OvpFemPhysics::FemOk && started != 1)
        return rollBack();
    int n = 0;
    bool done = false, rejected = false;
    double err = 0.0, tolerance = 0.0, localError = 0.0, last = 1.0e6, beforeLast = 1.0e6;
    arma::Col<double> ratios(numGroups(), arma::fill::zeros);
    while (started == OvpFemPhysics::FemOk && n < qint64(_options.iterationsMax)) {
        // The matrices come back with their fixed rows, so they must pass through
        // applyNonzeroFixedBCsbyModification before the solve further down.
        const FemResultType code = iterationResidual(h, theta, startForce, true);
        if (code == 1)
            break;
        if (code != OvpFemPhysics::FemOk)
            return rollBack();
        OV_LOG(*_logger, InfoLevel, tr("Time step: %1 %2 - iteration %3").arg(t1).arg(unit).arg(n));
        err = tolerance = 0.0;
        if (_options.convergenceCriterion == 3) {
            FluxMagnitude(_fluxReference);
            _fluxReference /= double(_convergedSteps + 1);
        }
        if (convergenceDC(ratios)) {
            done = true;
            MaxErr(ratios, err, tolerance);
            ++_convergedInARow;
            _attempts = 0;
            if (rateBased) {
                arma::Col<double> startRate;
                if (!localErrorStartRate(h, startRate))
                    return rollBack();
                localError = evalLocalError(_x + _stepIncrement, 0.5 * h * (startRate - _rate));
                err = localError;
                // The iteration has converged, but the step is too long for its rate to be
                // trusted; _x is left as it was, and the rejection below takes the clock and the
                // state back.
                rejected = localError > _options.DTOL;
            } else {
                _rate = _stepIncrement / h;
            }
            if (!rejected) {
                if (!saveInternalForceAttributes(_rate))
                    return rollBack();
                _x += _stepIncrement;
                if (!finishConvergedStep(t1, unit, true))
                    return false;
                ++_convergedSteps;
                if (!_registration.saveState(*_mesh, *_logger))
                    return false;
            }
            break;
        }
        if (!applyNonzeroFixedBCsbyModification(nullptr)) {
            OV_LOG(*_logger, ErrorLevel, fixedError);
            return rollBack();
        }
        if (!solveIncrement(h))
            return rollBack();
        _rate += _iterationIncrement / h;
        // Rate and increment are kept consistent in both variants: either the increment is
        // recomputed from the rate, or both receive the same correction, one divided by h.
        if (rateBased)
            _stepIncrement = h * _rate;
        else
            _stepIncrement += _iterationIncrement;
        MaxErr(ratios, err, tolerance);
        if (std::isnan(norm(_stepIncrement)) ||
            (n >= qint64(_options.IterationsG) && divergingIncrement(err, last, beforeLast)))
            break;
        ++n;
    }
    double next = dt;
    const QString notReached = tr("Convergence of relative erro was not reached!....... new subincrement dt = %1");
    const QString reached = tr("Convergence reached!....... new time increment dt = %1");
    if (!done) {
        next = dt * _options.DLTF;
        OV_LOG(*_logger, InfoLevel, notReached.arg(next));
    } else if (rateBased && !rejected) {
        // With DTOL = 0.01 a local error of 0.0025 proposes 0.8 * 2 = 1.6 times dt, and a rejected
        // one of 0.04 proposes 0.4 times. evalLocalError never returns 0, so the quotient stays
        // finite.
        next = std::min(std::min(2.0, 0.8 * std::sqrt(_options.DTOL / localError)) * dt, _options.timeMaxIncrement);
        OV_LOG(*_logger, InfoLevel, reached.arg(next));
    } else if (rateBased) {
        next = std::max(std::max(0.25, 0.8 * std::sqrt(_options.DTOL / localError)) * dt, _options.timeMinIncrement);
        done = false;
        OV_LOG(*_logger, InfoLevel, notReached.arg(next));
    } else {
        adaptativeTimeAbqs(true, n, dt, next, tolerance / (err == 0.0 ? 1.0 : err) / dt, _convergedInARow,
                           _quickConvergence && n <= qint64(_options.IterationsG));
        OV_LOG(*_logger, InfoLevel, reached.arg(next));
    }
    *nextDt = next;
    *converged = done;
    if (done)
        _rejectedStep = {};
    const QString limit = tr("Convergence to minimum  increase is not possible!.... finished at time: = %1 \n");
    if (!done) {
        _attempts += 1;
        _convergedInARow = 0;
        rollBack();
        const QString rejectedText = tr("The step of %1 from t = %2 is rejected by its local error %3 (DTOL = %4), ")
                                         .arg(dt)
                                         .arg(t0, 0, 'g', 15)
                                         .arg(localError)
                                         .arg(_options.DTOL);
        // At the floor a retry would be the same step, rejected again.
        if (rejected && next >= dt) {
            OV_LOG(*_logger, InfoLevel, limit.arg(t0));
            OV_LOG(*_logger, ErrorLevel,
                   rejectedText + tr("and timeMinIncrement (%1) allows no smaller one.").arg(_options.timeMinIncrement));
            return false;
        }
        // Fixed steps: asked again from the same start with the same
        // increment, the step is the one rejected before.
        if (rejected && t0 == _rejectedStep.t0 && dt == _rejectedStep.dt) {
            OV_LOG(*_logger, ErrorLevel,
                   rejectedText + tr("as it was before from this start: the step must be retried with the smaller "
                                     "increment proposed (%1).")
                                      .arg(next));
            return false;
        }
        // Remembers start and length of the rejected step. The exact comparison above is meant to
        // recognise a caller who asks for the very same step again; a converged step clears the
        // record.
        if (rejected)
            _rejectedStep = {t0, dt};
        if (!retryPossible(dt, t0, _options.timeMinIncrement)) {
            OV_LOG(*_logger, InfoLevel, limit.arg(t0));
            OV_LOG(*_logger, ErrorLevel, minIncrementText(dt, _options.timeMinIncrement, t0));
            return false;
        }
        if (_attempts > _options.attemptsMax) {
            OV_LOG(*_logger, InfoLevel,
                   tr("Convergence to max attempts  increase is not possible!.... finished at time: = %1 \n").arg(t0));
            OV_LOG(*_logger, ErrorLevel, attemptsText(_attempts, _options.attemptsMax));
            return false;
        }
    }
    if (wantDetails) {
        *iterations = n;
        *error = err;
    }
    // Judges the step once more after it has converged, now by how much it changed the solution. A
    // proposal below timeMinIncrement ends the run, one below dt asks for a repetition from the
    // start state.
    if (done && _options.timeIncrementStrategy == 2) {
        next = evalTimeIncrementSize(n, t0, dt, _stepIncrement);
        *nextDt = next;
        if (next < _options.timeMinIncrement) {
            OV_LOG(*_logger, InfoLevel, limit.arg(t0));
            return false;
        }
        // A step whose change asks for a smaller increment is taken back whole.
        if (next < dt) {
            _x = _stepStartState;
            rollBack();
            *converged = false;
            OV_LOG(*_logger, InfoLevel, tr("Convergence was not reached!....... new subincrement dt = %1").arg(next));
        }
    }
    return true;
}
