// The transient steps of the second nonlinear solver: one implicit
// (backward Euler) step with Newton-Raphson iterations on dt K + C, and a
// step covered by sub-increments sized by their convergence and by an
// estimate of the local time-integration error.

#include "nonlinear/OvpFemNonLinearSolver.h"

#include "nonlinear/OvpFemNLShared.h"

#include "assembly/OvpFemAssembler.h"
#include "assembly/OvpFemAssemblerCombiner.h"
#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "mesh/OvElementMesh.h"
#include "model/OvStateVar.h"
#include "model/OvSimulationData.h"
#include "unit/Unit.h"

#include <cmath>

namespace {

// Folds K and C into dt K + C and adds C du / dt to the internal forces, so
// that dt (Fe - Fi) is the residual of the backward Euler equations. With
// moveFixed the internal forces also take K's fixed columns times the move
// of the prescribed values, which the state does not hold yet.
class ImplicitMatCombiner : public OvpFemAssemblerMatrixCombiner
{
public:
    // Only a reference to du is kept, so the vector must outlive the combiner and is read as it
    // stands when the assembly runs.
    ImplicitMatCombiner(double dt, const arma::Col<double>& du, bool moveFixed)
        : _dt(dt), _du(du), _moveFixed(moveFixed)
    {
    }
    double localMatricesToGlobalMatrix(const double* v) const override
    {
        // With K = 4, C = 2 and dt = 0.5 the entry is 0.5 * 4 + 2 = 4. Scaling the equations by dt
        // keeps C free of a division, and the residual must carry the same factor.
        return _dt * v[OVP_FEM_K_MATRIX] + v[OVP_FEM_C_MATRIX];
    }
    int localMatricesToGlobalVectorContributionType() const override { return OVP_FEM_INTERNAL_FORCE_VECTOR; }
    double localMatricesToGlobalVectorContribution(const double* v, int column, double fixed,
                                                   double previousFixed) const override
    {
        // A negative column marks a prescribed degree of freedom. It has no entry in du, so its
        // change is taken from the two prescribed values. With C = 2, a change of 0.3 and dt = 0.5
        // this gives 1.2, which the residual's factor dt turns back into C du = 0.6.
        return v[OVP_FEM_C_MATRIX] * (column >= 0 ? _du(column) : fixed - previousFixed) / _dt;
    }
    int localMatricesToGlobalVectorContributionType2() const override
    {
        return _moveFixed ? OVP_FEM_INTERNAL_FORCE_VECTOR : -1;
    }
    double localMatricesToGlobalVectorContribution2(const double* v, int column, double fixed,
                                                    double previousFixed) const override
    {
        // Free columns add nothing here, because their K du is what the linear solve finds. Only
        // the prescribed moves have to be carried to the right-hand side.
        return column >= 0 ? 0.0 : v[OVP_FEM_K_MATRIX] * (fixed - previousFixed);
    }

private:
    double _dt;
    const arma::Col<double>& _du;
    bool _moveFixed;
};

// The solver's matrix combiner for the life of one assembly, also when it throws.
class CombinerScope
{
public:
    CombinerScope(OvpFemSolver* solver, const OvpFemAssemblerMatrixCombiner* c) : _solver(solver)
    {
        // The solver gets a bare pointer to a combiner that lives on the caller's stack. It has to
        // be cleared before that object ends.
        _solver->setMatrixCombinerObject(c);
    }
    ~CombinerScope() { _solver->setMatrixCombinerObject(nullptr); }

private:
    OvpFemSolver* _solver;
};

}  // namespace

// Assembles with the combiner in place. _deltaU must already hold the increment reached so far,
// since it enters through C du / dt. The call also sets _systemScale, which transientResidual()
// and convergenceNew() use, so it has to come before both.
OvpFemNonLinearSolver::FemResultType OvpFemNonLinearSolver::prepareTransientSystem(double dt, bool moveFixed)
{
    _systemScale = timeConvert(dt);
    const ImplicitMatCombiner combiner(_systemScale, _deltaU, moveFixed);
    // Declared after the combiner and so destroyed before it: the solver's pointer is cleared
    // while its target still exists.
    const CombinerScope scope(this, &combiner);
    return prepareMatrices(false);
}

// Writes the state a step started from: the free values from _x, which a step changes only once it
// is accepted, and the prescribed ones from the assembler's previous values. The prescribed values
// go in last, so that they replace whatever the first write leaves at the fixed degrees of
// freedom.
bool OvpFemNonLinearSolver::saveStartState()
{
    const QVector<double>& previous = _assembler->previousFixedValues();
    if (!_assembler->saveResultData(_x, 1.0))
        return false;
    // Without a full set of previous values there is nothing to put back at the fixed degrees of
    // freedom, and this counts as success.
    if (previous.size() != _assembler->numFixedDof())
        return true;
    arma::Col<double> values(previous.size());
    for (int i = 0; i < previous.size(); ++i)
        values(i) = previous[i];
    return writeFixedState(values);
}

// Takes one value for each fixed degree of freedom and writes them variable by variable. It stops
// at the first failure, so the variables before it are already written.
bool OvpFemNonLinearSolver::writeFixedState(const arma::Col<double>& values)
{
    for (const auto& stateVar : _assembler->stateVars())
        if (!_assembler->saveResultDataToFixedDofs(values, stateVar.first->baseDof(), stateVar.second, false))
            return false;
    return true;
}

// The factor matches the dt in dt K + C. It comes from the last prepareTransientSystem(), so the
// residual belongs to that assembly's increment.
void OvpFemNonLinearSolver::transientResidual()
{
    _r = _systemScale *
         (_vectors.globalVector(OVP_FEM_FORCE_VECTOR) - _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR));
}

// Sets both times explicitly and marks the next update of the boundary conditions as a retry, so
// that it does not take the values of the abandoned try for the previous ones.
void OvpFemNonLinearSolver::setSimulationTime(double t, double previous)
{
    _simulationData->setCurrentTime(t, false);
    _simulationData->setPreviousTime(previous);
    _retryBC = true;
}

// Tests each group of unknowns by itself, so that large forces in one can not hide an error in
// another. The group sums are sums of squares, hence the roots. It needs _r, _du and _deltaU of
// the same iteration, and _stepForce from the start of the step.
bool OvpFemNonLinearSolver::convergenceNew() const
{
    const int G = numGroups();
    arma::Col<double> A, B, D, E;
    const int equations = OvpFemNLShared::groupSums(*_assembler, _r, G, A);
    // Fe in the units of the residual dt (Fe - Fi).
    OvpFemNLShared::groupSums(*_assembler, _systemScale * _stepForce, G, B);
    OvpFemNLShared::groupSums(*_assembler, _du, G, D);
    OvpFemNLShared::groupSums(*_assembler, _deltaU, G, E);
    // Both verdicts start from tested() and are only narrowed by the groups: if it answers false,
    // no group can make them true again.
    bool force = OvpFemNLShared::tested(equations, _r), increment = force;
    for (int j = 0; j < G; ++j) {
        // A zero reference becomes 1, which turns the relative test of that group into an absolute
        // one. Otherwise, a residual sum of 4e-6 against a force sum of 4 gives 0.002 / 2 = 1e-3.
        const double b = B(j) == 0.0 ? 1.0 : std::sqrt(B(j)), e = E(j) == 0.0 ? 1.0 : std::sqrt(E(j));
        const double a = std::sqrt(A(j));
        // Where nothing moved (0 / 0) the residual decides.
        const double d = D(j) == 0.0 && E(j) == 0.0 ? a / b : std::sqrt(D(j));
        if (j == 1 || j == 2) {
            OV_LOG(*_logger, ExtInfoLevel,
                   (j == 1 ? tr("\tresidual force error      : %1") : tr("\tresidual volume flux error: %1"))
                       .arg(a / b, 0, 'e', 2));
            OV_LOG(*_logger, ExtInfoLevel,
                   (j == 1 ? tr("\tincrem displacement error : %1") : tr("\tincrem pore pressure error: %1"))
                       .arg(d / e, 0, 'e', 2));
        }
        // The comparison is strict, so a tolerance of 0 is not met even by a zero residual.
        force = force && a < b * _options.tolerance[j];
        increment = increment && d < e * _options.tolerance[j];
    }
    // Criterion 0 decides by the residual, other values by the last correction relative to the
    // whole increment. On a step's first pass _du equals _deltaU, so in a group that moves, the
    // second ratio is 1.
    return _options.convergenceCriterion == 0 ? force : increment;
}

// Returns the largest ratio |b| / |a| over the groups: norms of 0.01 and 5 give 0.002. A group
// whose a is zero is measured absolutely. The floor of 1e-16 keeps the result above zero, since
// the callers divide by it.
double OvpFemNonLinearSolver::calcLocalError(arma::Col<double> a, arma::Col<double> b)
{
    const int G = numGroups();
    arma::Col<double> sa, sb;
    OvpFemNLShared::groupSums(*_assembler, a, G, sa);
    OvpFemNLShared::groupSums(*_assembler, b, G, sb);
    double largest = 1e-16;
    for (int g = 0; g < G; ++g)
        largest = std::max(largest, std::sqrt(sb(g)) / (sa(g) == 0.0 ? 1.0 : std::sqrt(sa(g))));
    return largest;
}

// Solves once for a first increment, then corrects it until convergenceNew() agrees. True means
// either that the step was taken or that it was rolled back and can be tried again with
// *outNextDt. The clock tells them apart: it stands at t0 + dt only after a step that was taken.
bool OvpFemNonLinearSolver::stepTransientNonLinear(double dt, double* outNextDt)
{
    OV_LOG(*_logger, ExtInfoLevel, tr("step: %1").arg(_runCount, 4, 10, QLatin1Char('0')));
    const double t0 = _simulationData->currentTime(), previous0 = _simulationData->previousTime();
    _deltaU.zeros();
    _du.zeros();
    _referenceU = _x;
    _stepEndU = _x;
    _simulationData->setCurrentTime(t0 + dt, true);
    OV_LOG(*_logger, InfoLevel,
           tr("Solving FEM automatic non-linear transient step at t = %1 %2.")
               .arg(_simulationData->currentTime())
               .arg(_simulationData->timeUnit().name()));
    // A step that is not taken leaves the state and the time it started
    // from: the prescribed values too, from which a retry moves them again.
    // A state that can not be put back fails the step: a retry would start
    // from the new prescribed values and move them twice.
    auto rollBack = [&]() {
        const bool saved = saveStartState();
        setSimulationTime(t0, previous0);
        if (!saved)
            OV_LOG(*_logger, ErrorLevel,
                   tr("Error taking back the transient step from t = %1 %2: the state it started from could not be "
                      "written back.")
                       .arg(t0)
                       .arg(_simulationData->timeUnit().name()));
        return saved;
    };
    // A stopped assembly asks for a quarter of the increment, an error fails the step.
    auto assemblyFailed = [&](FemResultType code) {
        *outNextDt = 0.25 * dt;
        // The rollback comes first in the condition, so it runs for each failure code. Only a
        // stopped assembly with a restored state lets the caller try again.
        return rollBack() && code == FemResultType(1);
    };
    // No trial values have been written to the state yet, so only the clock needs to go back.
    if (!updateBC(dt, -1, true)) {
        setSimulationTime(t0, previous0);
        return false;
    }
    OvSolverMatrix* S = systemMatrix();
    setElementSets(true, true, true, true, false);
    FemResultType code;
    {
        OvTimeMsg timer(*_logger, tr("  *** step_transient_nonlinear prepareMatrices(Fe, Fi, K, C)"));
        // The state holds the previous prescribed values: the first solve
        // moves the free equations with the new ones.
        code = prepareTransientSystem(dt, true);
    }
    if (code != OvpFemPhysics::FemOk)
        return assemblyFailed(code);
    OvLogMemoryUsage(*_logger, tr("at step_transient_nonlinear after prepareMatrices(Fe, Fi, K, C)"));
    // Kept as the scale of the force test. The iterations do not assemble Fe again.
    _stepForce = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    transientResidual();
    if (!solveLinearSystem(S, _r, _du)) {
        rollBack();
        return false;
    }
    _deltaU = _du;
    bool converged = false;
    // Each pass tests the increment it starts with and then corrects it. The correction solved at
    // the end of the last pass is therefore never tested and the step counts as not converged.
    for (unsigned i = 0; i < _options.iterationsMax && !converged; ++i) {
        // The trial values go to the state only. _x stays at the start of the step, which is what
        // a rollback writes back.
        if (!_assembler->saveResultData(_x + _deltaU, 1.0)) {
            rollBack();
            return false;
        }
        // Fe is left out, while K and C are rebuilt along with Fi, so each correction uses the
        // matrix of the current iterate. The state now holds the new prescribed values, so
        // moveFixed is not asked for again: it would count their move twice.
        setElementSets(false, true, true, true, false);
        {
            OvTimeMsg timer(*_logger, tr("  *** step_transient_nonlinear prepareMatrices(Fi)"));
            code = prepareTransientSystem(dt);
        }
        if (code != OvpFemPhysics::FemOk)
            return assemblyFailed(code);
        OvLogMemoryUsage(*_logger, tr("at step_transient_nonlinear after prepareMatrices(Fi)"));
        transientResidual();
        OV_LOG(*_logger, ExtInfoLevel, tr("\titeration: %1").arg(i, 4, 10, QLatin1Char('0')));
        if (convergenceNew()) {
            converged = true;
            if (!saveInternalForceAttributes())
                return false;
            _x += _deltaU;
            if (!_assembler->loadResultData(_x) || !_registration.saveState(*_mesh, *_logger))
                return false;
            if (!OvpFemNLShared::calcDerivedResults(_physics))
                return false;
            break;
        }
        if (!solveLinearSystem(S, _r, _du)) {
            rollBack();
            return false;
        }
        _deltaU += _du;
    }
    if (converged) {
        *outNextDt = std::min(2.0 * dt, _options.timeMaxIncrement);
        return true;
    }
    *outNextDt = 0.25 * dt;
    if (!rollBack())
        return false;
    // The second condition catches a quarter step lost in rounding: at t0 = 1e9 an increment of
    // 2.5e-8 leaves a double unchanged, and the retries would stand still.
    if (0.25 * dt > _options.timeMinIncrement && t0 + 0.25 * dt > t0)
        return true;
    OV_LOG(*_logger, ErrorLevel,
           tr("The step from t = %1 %2 did not converge and its next time increment %3 is not above timeMinIncrement "
              "(%4) or can not move the clock.")
               .arg(t0)
               .arg(_simulationData->timeUnit().name())
               .arg(0.25 * dt)
               .arg(_options.timeMinIncrement));
    return false;
}

// Finds the rate at the start of a step from one trial solve over tau, divided by tau. _deltaU
// must be zero on entry, so that C du / dt holds the prescribed moves alone. On success _startRate
// and _endRate are both set. The clock goes back in either case.
bool OvpFemNonLinearSolver::initialRate(double tau)
{
    const double t0 = _simulationData->currentTime(), previous0 = _simulationData->previousTime();
    // The rate of the state as it is, with the prescribed values' own move
    // over tau, measured from the values prescribed at t0: a jump made
    // before the step (a value the script set, one the state does not hold)
    // is no rate; the step carries it as its move, from the values the
    // state holds (the old ones kept for it).
    arma::Col<double> held(_assembler->numFixedDof());
    bool ok = _assembler->loadFixedData(held) && updateBC(0.0, -1, true);
    // Copies, because the assembler's own lists change with the update at t0 + tau below.
    const QVector<double> stepPrevious = _assembler->previousFixedValues();
    const QVector<double> atStart = _assembler->fixedValues();
    if (ok) {
        // The values at t0 the old ones of the update at t0 + tau.
        _assembler->setPreviousFixedValues(atStart);
        // Treated as a retry, the coming update keeps the values at t0 just set as the previous
        // ones.
        _retryBC = true;
        _simulationData->setCurrentTime(t0 + tau, true);
        ok = updateBC(tau, -1, true);
    }
    if (ok) {
        setElementSets(true, false, false, false, false);
        ok = prepareTransientSystem(tau) == OvpFemPhysics::FemOk && _assembler->saveResultData(_x, 1.0);
    }
    if (ok) {
        const QVector<double>& atEnd = _assembler->fixedValues();
        // Adds only the move over tau to what the state holds. With 5 held, 7 prescribed at t0 and
        // 7.1 at t0 + tau, the state gets 5.1 and the jump of 2 stays out of the rate.
        for (int i = 0; i < atEnd.size() && i < int(held.n_elem); ++i)
            held(i) += atEnd[i] - atStart[i];
        ok = writeFixedState(held);
    }
    if (ok) {
        // Fi, K and C are assembled only now, on the state with the moved prescribed values. Their
        // stiffness forces are thus already in Fi and need no moveFixed.
        setElementSets(false, true, true, true, false);
        ok = prepareTransientSystem(tau) == OvpFemPhysics::FemOk;
    }
    if (ok) {
        transientResidual();
        ok = solveLinearSystem(systemMatrix(), _r, _du);
    }
    if (ok) {
        // The rate is per converted time unit: a change of 0.002 over 0.01 gives 0.2. Users of the
        // rate must multiply by a converted increment too.
        _endRate = _du / _systemScale;
        _startRate = _endRate;
    }
    // The clock set back marks the step's next update a retry, which keeps these.
    _assembler->setPreviousFixedValues(stepPrevious);
    setSimulationTime(t0, previous0);
    return ok;
}

// Covers dt with sub-increments. Each starts from a prediction with the start rate, is corrected
// by Newton-Raphson, and is then accepted or shortened by its local error. The size and the end
// rate carry over to the next call through _subIncrement and _startRate.
bool OvpFemNonLinearSolver::stepTransientNonlinearAut(double dt, double* outNextDt)
{
    OV_LOG(*_logger, ExtInfoLevel, tr("step: %1").arg(_runCount, 4, 10, QLatin1Char('0')));
    const QString unit = _simulationData->timeUnit().name();
    const double t0 = _simulationData->currentTime(), previous0 = _simulationData->previousTime();
    OV_LOG(*_logger, InfoLevel, tr("Solving FEM automatic nonlinear step at t = %1 %2").arg(t0).arg(unit));
    // Written as a negation so that a NaN is refused as well.
    if (!(dt > 0.0)) {
        OV_LOG(*_logger, ErrorLevel, tr("The time increment must be positive (%1).").arg(dt));
        return false;
    }
    // Copies, since accepted sub-increments overwrite both _x and _startRate before a later one
    // may fail.
    const arma::Col<double> x0 = _x, v00 = _startRate;
    arma::Col<double> fixed0(_assembler->numFixedDof());
    const bool fixedKept = _assembler->loadFixedData(fixed0);
    // A failed step leaves the state, the rate and the time it started
    // from, its prescribed values too: the next step moves from them.
    auto giveUp = [&]() {
        _x = x0;
        _startRate = v00;
        if (_assembler->saveResultData(_x, 1.0) && fixedKept)
            writeFixedState(fixed0);
        setSimulationTime(t0, previous0);
        return false;
    };
    if (t0 == 0.0)
        _stepEndU.zeros();
    _deltaU.zeros();
    _referenceU.zeros();
    // At the start there is no rate or sub-increment from an earlier step, so the whole dt is
    // tried first and the rate is solved for.
    if (t0 == 0.0 || _runCount == 1) {
        _subIncrement = dt;
        if (!OvpFemNLShared::initialRateStepAllowed(_options.timeMinIncrement, t0, *_logger) ||
            !initialRate(_options.timeMinIncrement))
            return giveUp();
    }
    // These are other names for the members, not copies: v0 and v are the rates at the start and
    // end of the sub-increment, vi and p the previous iterate's rate and solution, and q the
    // newest solution.
    arma::Col<double>& v0 = _startRate;
    arma::Col<double>& v = _endRate;
    arma::Col<double>& vi = _iterationRate;
    arma::Col<double>& p = _stepEndU;
    arma::Col<double>& q = _referenceU;
    const arma::Col<double>& saved = _vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR)
                                         ? _vectors.globalSavedDofVector(OVP_FEM_INTERNAL_FORCE_VECTOR)
                                         : _r;
    const QList<QPair<int, OvValueAccessor*>> forceAttributes =
        _physics.isEmpty() ? QList<QPair<int, OvValueAccessor*>>() : _physics.first()->dofForceAttributes();
    double D = std::min(_subIncrement, dt), T = 0.0, f = 1.0;
    // The margin absorbs rounding in T. Ten increments of 0.1 add up to 0.9999999999999999, and
    // without it a last sliver of about 1e-16 would still be tried.
    while (T < dt * (1.0 - 1e-12)) {
        const double ts = _simulationData->currentTime(), previousTs = _simulationData->previousTime();
        bool rejected = false;
        double E = 1.0, h = 0.0;
        // Quarters D and sets the clock back to the start of this sub-increment. _x and v0 are
        // untouched until acceptance, so the next try starts from the same point.
        auto cut = [&](const QString& message) {
            D *= 0.25;
            setSimulationTime(ts, previousTs);
            OV_LOG(*_logger, InfoLevel, message.arg(D));
        };
        for (;;) {
            bool restart = true;
            while (restart) {
                restart = false;
                // Below the smallest increment the step can not be covered.
                if (!OvpFemNLShared::subIncrementAllowed(D, ts, _options.timeMinIncrement, *_logger)) {
                    OV_LOG(*_logger, InfoLevel,
                           tr("Convergence to minimum  increase is not possible!.... finished at time: = %1 \n").arg(t0));
                    return giveUp();
                }
                // Rates are per converted time, so h multiplies them, while D moves the clock.
                h = timeConvert(D);
                vi = v0;
                // The prediction runs on at the start rate: with x = 10, v0 = 2 and h = 0.5 it
                // gives p = 11 and an increment of 1.
                p = _x + h * v0;
                v = vi;
                q = p;
                _deltaU = h * v0;
                _simulationData->setCurrentTime(ts + D, true);
                if (!updateBC(D, -1, true))
                    return giveUp();
                // Fe is assembled once for each try. The iterations below leave it alone and renew
                // Fi, K and C.
                setElementSets(true, false, false, false, false);
                FemResultType code = prepareTransientSystem(D);
                if (code == FemResultType(1)) {
                    cut(tr("Stress integration failed!..... New subincrement dt = %1 \n"));
                    restart = true;
                    continue;
                }
                if (code != OvpFemPhysics::FemOk)
                    return giveUp();
                // The size of the predicted change relative to the solution, to which the first
                // correction is compared. A zero prediction has no such scale, so 1 stands in.
                const double eps0 = arma::norm(p) != 0.0 ? calcLocalError(p, vi) * h : 1.0;
                double epsPrevious = eps0;
                int diverging = 0;
                // An ITOL above 1 skips the corrections altogether. The prediction then stands, v
                // equals v0, and the local error comes out at its floor of 1e-16.
                for (unsigned k = 1; _options.ITOL <= 1.0 && k <= _options.iterationsMax; ++k) {
                    _du.zeros();
                    vi = v;
                    p = q;
                    if (!_assembler->saveResultData(p, 1.0))
                        return giveUp();
                    setElementSets(false, true, true, true, false);
                    code = prepareTransientSystem(D);
                    if (code == FemResultType(1)) {
                        cut(tr("Stress integration failed!..... New subincrement dt = %1 \n"));
                        restart = true;
                        break;
                    }
                    if (code != OvpFemPhysics::FemOk)
                        return giveUp();
                    transientResidual();
                    if (!solveLinearSystem(systemMatrix(), _r, _du))
                        return giveUp();
                    if (!forceAttributes.isEmpty() &&
                        !_assembler->saveResultDataToFixedDofs(saved, forceAttributes.first().first,
                                                               forceAttributes.first().second, true))
                        return giveUp();
                    // The correction goes into the rate, and the solution is rebuilt from _x.
                    // Following the example above, du = 0.1 gives v = 2.2, q = 11.1 and _deltaU =
                    // 1.1, which the next assembly uses in C du / dt.
                    v = vi + _du / h;
                    q = _x + h * v;
                    _deltaU = h * v;
                    // The two factors h cancel, so this is the last correction relative to the
                    // solution.
                    const double eps = calcLocalError(q, _du / h) * h;
                    OV_LOG(*_logger, InfoLevel,
                           tr("Subincrement.....:  %1            NR Error :  %2          Iteration : %3 ")
                               .arg(D)
                               .arg(eps)
                               .arg(k));
                    if (eps < _options.ITOL)
                        break;
                    if (k == _options.iterationsMax) {
                        cut(tr("Newton Raphson Iteration failed!..... New subincrement dt = %1 \n"));
                        restart = true;
                        break;
                    }
                    // Counts corrections that shrink to no less than about half of the one before,
                    // and cuts at the third. From 0.01 to 0.006 counts, from 0.006 to 0.002 does
                    // not, but a good one does not reset the count.
                    if (eps / epsPrevious > 0.5 && ++diverging == 3) {
                        cut(tr("Newton-Raphson Iteration is diverging!..... New subincrement dt = %1 \n"));
                        restart = true;
                        break;
                    }
                    epsPrevious = eps;
                }
            }
            // Half of h times the change of rate is the gap between backward Euler, h v, and the
            // trapezoidal rule, h (v0 + v) / 2. With the values above it is -0.05, about 0.0045 of
            // q.
            arma::Col<double> localChange = (v0 - v) * (h * 0.5);
            // In the sub-increment that starts at time 0, entries still close to zero are left out
            // of the error estimate.
            if (ts == 0.0)
                for (arma::uword j = 0; j < localChange.n_elem; ++j)
                    if (std::abs(q(j)) < _options.ITOL)
                        localChange(j) = 0.0;
            E = calcLocalError(q, localChange);
            OV_LOG(*_logger, InfoLevel, tr("Local Error :  %1 ").arg(E));
            // The error is scaled down, not dropped: 0.5 counts as 0.0005, and one still above
            // DTOL shortens the sub-increment.
            if (_options.skipLocalErrorCheck) {
                OV_LOG(*_logger, InfoLevel, tr("Local integration error was ignored (skipLocalError = true):"));
                E *= 0.001;
            }
            if (E <= _options.DTOL)
                break;
            rejected = true;
            // The error falls with about the square of the increment, hence the root. DTOL = 0.01
            // and E = 0.04 give a factor of 0.4. As E is above DTOL the factor stays below 0.8,
            // and 0.1 limits a single cut.
            D *= std::max(0.1, 0.8 * std::sqrt(_options.DTOL / E));
            setSimulationTime(ts, previousTs);
            OV_LOG(*_logger, InfoLevel, tr("Convergence was not reached!....... new subincrement dt = %1").arg(D));
        }
        // The sub-increment ends at the last corrected iterate.
        _x = q;
        if (!OvpFemNLShared::storeSubIncrement(*_assembler, _registration, *_mesh, _x, ts + D, *_logger))
            return giveUp();
        if (!OvpFemNLShared::calcDerivedResults(_physics))
            return false;
        T += D;
        // The end rate becomes the next start rate. Through the reference this also sets
        // _startRate for the next call.
        v0 = v;
        f = OvpFemNLShared::subIncrementGrowth(_options.DTOL, E, rejected);
        if (T < dt * (1.0 - 1e-12)) {
            // The size for later steps is stored before D is trimmed to what is left. With dt = 1,
            // T = 0.9, D = 0.3 and f = 1.5, 0.45 is remembered while the next sub-increment is
            // only 0.1.
            _subIncrement = std::min(f * D, dt);
            D = std::min(f * D, dt - T);
        }
    }
    *outNextDt = std::min(dt * f, _options.timeMaxIncrement);
    return true;
}
