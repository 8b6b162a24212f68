// The static step of the second nonlinear solver: load steps under load,
// displacement or arc-length control with full, modified or quasi-Newton
// iterations, and halved increments for failed attempts.

#include "nonlinear/OvpFemNonLinearSolver.h"

#include "nonlinear/OvpFemNLShared.h"

#include "assembly/OvpFemAssembler.h"
#include "log/OvLog.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "solver/OvSolverMatrix.h"

#include <cmath>

using OvpFemNLShared::norm;
using OvpFemNLShared::sign;

namespace {

// The assembler's fixed columns multiply values for the life of one
// assembly, also when it throws.
class FixedColumnScope
{
public:
    FixedColumnScope(OvpFemAssembler& assembler, const QVector<double>* values) : _assembler(assembler)
    {
        _assembler.setFixedColumnValues(values);
    }
    ~FixedColumnScope() { _assembler.setFixedColumnValues(nullptr); }

private:
    OvpFemAssembler& _assembler;
};

}  // namespace

bool OvpFemNonLinearSolver::fixedMove(QVector<double>& move) const
{
    const QVector<double>& fixed = _assembler->fixedValues();
    arma::Col<double> state(_assembler->numFixedDof());
    if (int(state.n_elem) != fixed.size() || !_assembler->loadFixedData(state))
        return false;
    move.resize(fixed.size());
    bool moved = false;
    for (int i = 0; i < fixed.size(); ++i) {
        move[i] = fixed[i] - state(i);
        moved = moved || move[i] != 0.0;
    }
    return moved;
}

bool OvpFemNonLinearSolver::controlDivisor(double divisor)
{
    if (OvpFemNLShared::controlDivides(divisor, _controlEquation, *_logger))
        return true;
    _controlFailed = true;
    return false;
}

double OvpFemNonLinearSolver::loadPredictor()
{
    const int c = _controlEquation;
    switch (_options.incrementsStrategy) {
    case 1:
        return controlDivisor(_referenceU(c)) ? _deltaU(c) / _referenceU(c) : 0.0;
    case 9:
        return _loadIncrement;
    default:
        // Measured from the end of the previous step at the total level.
        return OvpFemNLShared::loadPrediction(_options.incrementsStrategy,
                                              {_deltaU, _stepEndU, _stepForce, _loadIncrement, _totalLoad},
                                              _referenceU, _options, _dissipatedEnergy, _arcLength);
    }
}

double OvpFemNonLinearSolver::loadCorrector()
{
    const arma::Col<double>& Du = _deltaU;
    const arma::Col<double>& uFi = _referenceUIter;
    const arma::Col<double>& uR = _residualU;
    const arma::Col<double>& uE = _stepEndU;
    const arma::Col<double>& Fe = _stepForce;
    const double dl = _loadIncrement, lt = _totalLoad, dL = _arcLength, FF = arma::dot(Fe, Fe);
    const arma::Col<double> a = Du + uR;
    // The root of the quadratic constraint that keeps the step going forward.
    auto quadratic = [&](bool spherical) {
        const double a1 = arma::dot(uFi, uFi) + (spherical ? FF : 0.0);
        const double b = ((spherical ? FF * dl : 0.0) + arma::dot(a, uFi)) / a1;
        const double d =
            std::sqrt(b * b - (arma::dot(a, a) + (spherical ? FF * dl * dl : 0.0) - dL * dL) / a1);
        const double r1 = d - b, r2 = -b - d;
        const double p1 = arma::dot(a + r1 * uFi, Du), p2 = arma::dot(a + r2 * uFi, Du);
        return p1 < p2 ? r2 : r1;
    };
    if (_options.iterationsStrategy == 1) {
        const int c = _controlEquation;
        return controlDivisor(uFi(c)) ? -uR(c) / uFi(c) : 0.0;
    }
    return OvpFemNLShared::loadCorrection(_options.iterationsStrategy, {Du, uE, Fe, dl, lt}, uFi, uR, _r,
                                          _options.minDissipatedEnergy, _dissipatedEnergy, quadratic);
}

OvpFemNonLinearSolver::FemResultType OvpFemNonLinearSolver::updateResidualForceAndStiffnessMatrix(double load)
{
    _previousResidual = _r;
    const int mode = _options.newtonRaphsonMode;
    // Full Newton: the last tangent's factor goes first where the next
    // differs, or where it would not fit beside the assembly.
    if (mode == 0)
        _numSolver->releaseKept(tangentFollowsState() ? OvNumSolver::NextMatrixDiffers
                                                       : OvNumSolver::NextAssembly);
    setElementSets(false, true, mode == 0, false, false);
    const FemResultType code = prepareMatrices(false);
    if (code != OvpFemPhysics::FemOk)
        return code;
    OvpFemNLShared::staticResidual(_r, _vectors.globalVector(OVP_FEM_INTERNAL_FORCE_VECTOR), _stepForce, load,
                                   _options.incrementsStrategy);
    // The first iteration of an attempt keeps the tangent of the step start:
    // the previous residual then belongs to another load level.
    if (_firstIteration && (mode == 2 || mode == 3))
        return OvpFemPhysics::FemOk;
    return OvpFemNLShared::tangentUpdate(
        mode, [this]() { return fillStiffnessMatrixBroyden(); }, [this]() { return fillStiffnessMatrixBFGS(); });
}

// Secant condition K s = y, s the last correction, y = R_previous - R.
OvpFemNonLinearSolver::FemResultType OvpFemNonLinearSolver::fillStiffnessMatrixBroyden()
{
    OvpFemNLShared::broydenUpdate(_matrices.globalMatrix(OVP_FEM_K_MATRIX), _du, _previousResidual - _r);
    return OvpFemPhysics::FemOk;
}

OvpFemNonLinearSolver::FemResultType OvpFemNonLinearSolver::fillStiffnessMatrixBFGS()
{
    OvpFemNLShared::bfgsUpdate(_matrices.globalMatrix(OVP_FEM_K_MATRIX), _du, _previousResidual - _r);
    return OvpFemPhysics::FemOk;
}

bool OvpFemNonLinearSolver::stepStaticNonlinear(double n, double* outLoad)
{
    OV_LOG(*_logger, InfoLevel, tr("Solving static NL at step = %1 \n").arg(_runCount));
    *outLoad = _options.load;
    setElementSets(true, false, true, false, false);
    // Under another clock than the last step's (a new time, or the same time
    // set again for a zero-duration step) the converged state is accepted
    // before the predictor's assembly: its evaluation there is no state a
    // time-dependent law may start from.
    if (_acceptPending && OvpFemNLShared::StepClock::of(*_simulationData) != _acceptedClock) {
        if (!update())
            return false;
        _acceptPending = false;
    }
    // The prescribed values of the state, which a rejected attempt puts back
    // (its iterates wrote the moved ones): a retry then moves them from
    // there once.
    arma::Col<double> startFixed(_assembler->numFixedDof());
    if (!_assembler->loadFixedData(startFixed))
        return false;
    // Without it a retry would start from where no step ended: the step fails.
    auto takeBack = [&]() {
        *outLoad = _options.loadOld;
        const bool restored = restore();
        if (restored && writeFixedState(startFixed))
            return true;
        OV_LOG(*_logger, ErrorLevel,
               tr("Error taking back static step %1: the state it started from could not be written back.").arg(n));
        return false;
    };
    // The prescribed values moved since the state act on the free equations
    // through K's fixed columns; under prescribed displacement the reference
    // solution already carries them.
    QVector<double> move;
    const bool moved = _options.incrementsStrategy != 9 && fixedMove(move);
    FemResultType code;
    {
        const FixedColumnScope columns(*_assembler, moved ? &move : nullptr);
        code = prepareMatrices(false);
    }
    if (code != OvpFemPhysics::FemOk)
        return false;
    OvSolverMatrix* K = _matrices.globalMatrix(OVP_FEM_K_MATRIX);
    _stepForce = _vectors.globalVector(OVP_FEM_FORCE_VECTOR);
    if (!isFinite(_stepForce, LoadVector) || !solveLinearSystem(K, _stepForce, _referenceU))
        return false;
    const arma::Col<double>& uF = _referenceU;
    // The free equations follow the moved prescribed values from the first
    // iterate: a linear step is then in equilibrium at once.
    arma::Col<double> movePredictor(uF.n_elem, arma::fill::zeros);
    if (moved) {
        arma::Col<double> moveForce = _vectors.globalTransposedDofVector(OVP_FEM_FORCE_VECTOR);
        if (!isFinite(moveForce, LoadVector) || !solveLinearSystem(K, moveForce, movePredictor))
            return false;
    }
    _controlFailed = false;
    if (n == 1.0) {
        if (!OvpFemNLShared::firstIncrementMoves(_options.loadPredictorIncrement, moved, *_logger))
            return false;
        _options.load = _options.loadOld;
        _loadIncrement = _stepLoadIncrement = _options.loadPredictorIncrement;
        _totalLoad = _options.load;
        _stepEndU.zeros(_x.n_elem);
    } else {
        const double p = loadPredictor();
        // Nothing of the step was accepted yet: the level stays the last one.
        if (_controlFailed)
            return false;
        _loadIncrement = _stepLoadIncrement = sign(p) * std::min(std::abs(p), _options.loadMaxIncrement);
        if (_options.loadMax <= _options.load + _loadIncrement)
            _loadIncrement = _stepLoadIncrement = _options.loadMax - _options.load;
    }
    // The converged state of the last step, when not accepted yet (a dump
    // accepts it, a rejected attempt leaves the accepted one).
    if (!(_acceptPending ? update() : _assembler->loadResultData(_x)))
        return false;
    _acceptPending = false;
    const QString stepLabel = QString::number(n);
    const double FF = arma::dot(_stepForce, _stepForce);
    for (unsigned k = 0; k < _options.attemptsMax; ++k) {
        _loadIncrement = _stepLoadIncrement / std::pow(2.0, double(k));
        // A halving the level can not take would repeat the attempt before.
        if (!OvpFemNLShared::halvedIncrementAllowed(k, _loadIncrement, _options.loadOld, stepLabel, *_logger))
            return false;
        _deltaU = _loadIncrement * uF + movePredictor;
        // The arc-length constraint holds at the increment the iterations
        // start from, the move of the prescribed values included, in the
        // form the corrector keeps (spherical: with the load term). A retry
        // halves it with its increment: divided again in every attempt it
        // would start off the constraint and cut the increment further.
        _arcLength = std::sqrt(arma::dot(_deltaU, _deltaU) +
                               (_options.iterationsStrategy == 4 ? FF * _loadIncrement * _loadIncrement : 0.0));
        _du = _deltaU;
        if (_options.newtonRaphsonMode != 0)
            _referenceUIter = uF;
        bool converged = false;
        unsigned i = 0;
        _controlFailed = false;
        // A stopped assembly, a failed solve of K uFi = Fe, a correction that
        // is not a number or a control that can not divide cost the attempt.
        for (; i < _options.iterationsMax; ++i) {
            setLoad();
            if (!setState())
                return false;
            _firstIteration = i == 0;
            const FemResultType code = updateResidualForceAndStiffnessMatrix(_options.load);
            if (code == FemResultType(1))
                break;
            if (code != OvpFemPhysics::FemOk || !isFinite(_r, ResidualVector)) {
                takeBack();
                return false;
            }
            if (convergence()) {
                converged = true;
                break;
            }
            if (!solveLinearSystem(K, _stepForce, _referenceUIter))
                break;
            if (!solveLinearSystem(K, _r, _residualU)) {
                takeBack();
                return false;
            }
            _loadCorrection = loadCorrector();
            if (_controlFailed || std::isnan(_loadCorrection))
                break;
            _loadIncrement += _loadCorrection;
            _du = _residualU + _loadCorrection * _referenceUIter;
            if (_options.normalFlow) {
                const double q = norm(_referenceUIter);
                _du -= (arma::dot(_du, _referenceUIter) / q) * _referenceUIter;
            }
            _deltaU += _du;
        }
        if (!converged) {
            if (!takeBack())
                return false;
            if (k + 1 >= _options.attemptsMax) {
                OV_LOG(*_logger, ErrorLevel, tr("\tSolution not founded in step %1!").arg(stepLabel));
                return false;
            }
            OV_LOG(*_logger, InfoLevel, tr("\tStep %1 doesn't converged in attempt %2").arg(stepLabel).arg(k));
            continue;
        }
        OV_LOG(*_logger, InfoLevel,
               tr("Step %1 converged in iteration %2 with load factor %3").arg(stepLabel).arg(i).arg(_options.load));
        _totalLoad += _loadIncrement;
        _stepEndU = _x + _deltaU;
        _acceptPending = true;
        _registration.keepStep(*_mesh, *_logger);
        _acceptedClock = OvpFemNLShared::StepClock::of(*_simulationData);
        *outLoad = _options.load;
        if (!saveInternalForceAttributes())
            return false;
        if (!OvpFemNLShared::calcDerivedResults(_physics))
            return false;
        if (_options.loadAdjustStep) {
            if (_dissipatedEnergy <= _options.minDissipatedEnergy) {
                const double q = std::sqrt(double(_options.iterationsDesired) / (i + 1.0));
                _loadIncrement *= q;
                _deltaU *= q;
            } else {
                _options.initialEnergyIncrement *= std::sqrt((_options.iterationsDesired + 1.0) / (i + 1.0));
            }
        }
        if (std::abs(_options.load) > _options.loadMax)
            OV_LOG(*_logger, InfoLevel, tr("\tMax load reached in step %1!").arg(stepLabel));
        return true;
    }
    return false;
}
