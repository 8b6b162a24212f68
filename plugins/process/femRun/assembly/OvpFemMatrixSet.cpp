#include "assembly/OvpFemMatrixSet.h"

#include "model/OvNumSolver.h"
#include "solver/OvSolverMatrix.h"

#include <QCoreApplication>

#include <new>

const QStringList& OvpFemMatrixSet::typeNames()
{
    static const QStringList names = {QCoreApplication::translate("OvpFemMatrixSet", "K matrix"),
                                      QCoreApplication::translate("OvpFemMatrixSet", "C matrix"),
                                      QCoreApplication::translate("OvpFemMatrixSet", "M matrix")};
    return names;
}

OvpFemMatrixSet::OvpFemMatrixSet() : OvMatrixSet(3, typeNames()) {}

OvpFemMatrixSet::~OvpFemMatrixSet()
{
    destroyGlobals();
}

void OvpFemMatrixSet::destroyGlobals()
{
    for (int i = 0; i < _numGlobals; ++i)
        delete _globals[i].matrix;
    delete[] _globals;
    _globals = nullptr;
    if (_debugPrintMatrices) {
        for (int i = 0; i < numMatrices(); ++i)
            delete _debugPrintMatrices[i];
        delete[] _debugPrintMatrices;
        _debugPrintMatrices = nullptr;
    }
    _numGlobals = 0;
}

bool OvpFemMatrixSet::initTypes(const OvNumSolver* numSolver, OvpFemMatrixMode mode, int count, ...)
{
    if (_globals)
        clear();
    va_list ap;
    va_start(ap, count);
    const bool ok = initTypesFromList(count, ap);
    va_end(ap);
    if (!ok)
        return false;
    _numSolver = numSolver;
    _mode = mode;
    _numGlobals = mode == MatchingMatrices ? count : 1;
    _globals = new (std::nothrow) Global[std::max(_numGlobals, 1)];
    if (!_globals)
        return false;
    if (mode == SingleMatrixWithDebug) {
        _debugPrintMatrices = new (std::nothrow) OvSolverMatrix*[std::max(count, 1)]();
        if (!_debugPrintMatrices)
            return false;
    }
    return true;
}

bool OvpFemMatrixSet::adjustSizes(int numEquations, int elementSize, bool clear)
{
    if (!OvMatrixSet::adjustSizes(elementSize) || !_globals)
        return false;
    OvSolverMatrix* first = _numGlobals > 0 ? _globals[0].matrix : nullptr;
    if (first && first->nlin() == numEquations) {
        if (clear && first->supportsSparseLayouts())
            clearGlobalMatrices(false);
        return true;
    }
    // The solver's newMatrix is not const; the set only creates through it.
    OvNumSolver* solver = const_cast<OvNumSolver*>(_numSolver);
    if (!solver)
        return false;
    const OvSolverMatrix* layoutSource = nullptr;
    for (int i = 0; i < _numGlobals; ++i) {
        delete _globals[i].matrix;
        _globals[i].matrix = solver->newMatrix(numEquations, numEquations, layoutSource, _numThreads);
        if (!_globals[i].matrix)
            return false;
        if (i == 0 && _globals[0].matrix->supportsSparseLayouts())
            layoutSource = _globals[0].matrix;
    }
    if (_debugPrintMatrices) {
        for (int i = 0; i < numMatrices(); ++i) {
            delete _debugPrintMatrices[i];
            _debugPrintMatrices[i] = solver->newMatrix(numEquations, numEquations, layoutSource, _numThreads);
            if (!_debugPrintMatrices[i])
                return false;
        }
    }
    const OvSolverMatrix::ParallelAddMode m = _globals[0].matrix->supportedParallelAddMode();
    _supportsParallelAdd = m != OvSolverMatrix::noParallelAdd;
    _needsLocking = m == OvSolverMatrix::lockedParallelAdd;
    return true;
}

void OvpFemMatrixSet::clearMatrix(OvSolverMatrix* m, bool keepLayout)
{
    if (!m)
        return;
    m->clear(keepLayout);
    m->setSymmetric(true);
}

void OvpFemMatrixSet::clearGlobalMatrices(bool keepLayout)
{
    if (!_globals || !_globals[0].matrix)
        return;
    const bool enabledOnly = keepLayout || !_globals[0].matrix->supportsSparseLayouts();
    if (enabledOnly && numEnabledTypes() == 0)
        return;
    if (_mode != MatchingMatrices)
        clearMatrix(_globals[0].matrix, keepLayout);
    if (_mode == MatchingMatrices || _mode == SingleMatrixWithDebug) {
        for (int type = 0; type < 3; ++type) {
            const int i = index(type);
            if (i < 0 || (enabledOnly && !_typeEnabled[type]))
                continue;
            clearMatrix(_mode == MatchingMatrices ? _globals[i].matrix : _debugPrintMatrices[i], keepLayout);
        }
    }
}

template <class F>
bool OvpFemMatrixSet::forBatchMatrices(F&& f)
{
    if (!supportsBatchInsert())
        return true;
    if (_mode != MatchingMatrices && !f(_globals[0].matrix))
        return false;
    if (_mode == SingleMatrix)
        return true;
    for (int type = 0; type < 3; ++type) {
        const int i = index(type);
        if (i >= 0 && _typeEnabled[type] &&
            !f(_mode == MatchingMatrices ? _globals[i].matrix : _debugPrintMatrices[i]))
            return false;
    }
    return true;
}

bool OvpFemMatrixSet::beginBatchInsert(size_t nonZeros)
{
    return forBatchMatrices([=](OvSolverMatrix* m) { return m->beginBatchInsert(nonZeros); });
}

bool OvpFemMatrixSet::beginPatternInsert(const OvCliquePattern& pattern)
{
    if (forBatchMatrices([&](OvSolverMatrix* m) { return m->beginPatternInsert(pattern); }))
        return true;
    endBatchInsert(true);
    return false;
}

bool OvpFemMatrixSet::endBatchInsert(bool flag)
{
    return forBatchMatrices([=](OvSolverMatrix* m) { return m->endBatchInsert(flag); });
}

void OvpFemMatrixSet::endAddPhase()
{
    forBatchMatrices([](OvSolverMatrix* m) {
        m->endAddPhase();
        return true;
    });
}

void OvpFemMatrixSet::clear()
{
    destroyGlobals();
    OvMatrixSet::clear();
    _supportsParallelAdd = false;
    _needsLocking = false;
}

bool OvpFemMatrixSet::supportsBatchInsert() const
{
    return _globals && _globals[0].matrix && _globals[0].matrix->supportsBatchInsert();
}

bool OvpFemMatrixSet::supportsPatternInsert() const
{
    return supportsBatchInsert() && _globals[0].matrix->supportsPatternInsert();
}

bool OvpFemMatrixSet::supportsSparseLayouts() const
{
    return _globals && _globals[0].matrix && _globals[0].matrix->supportsSparseLayouts();
}

bool OvpFemMatrixSet::emptyLayout() const
{
    return !_globals || !_globals[0].matrix || _globals[0].matrix->emptyLayout();
}

OvSparseMatrixLayoutBuilder* OvpFemMatrixSet::layoutBuilder() const
{
    return _globals && _globals[0].matrix ? _globals[0].matrix->layoutBuilder() : nullptr;
}

OvSolverMatrix* OvpFemMatrixSet::globalMatrix(int type) const
{
    const int i = tindex(type);
    return _globals && i >= 0 ? _globals[i].matrix : nullptr;
}

OvSolverMatrix* OvpFemMatrixSet::globalDebugPrintMatrix(int type) const
{
    return globalDebugPrintMatrixFromIndex(index(type));
}

OvSolverMatrix* OvpFemMatrixSet::globalDebugPrintMatrixFromIndex(int i) const
{
    if (!_globals || i < 0)
        return nullptr;
    if (_mode == MatchingMatrices)
        return _globals[i].matrix;
    return _debugPrintMatrices ? _debugPrintMatrices[i] : nullptr;
}

int OvpFemMatrixSet::transposedDofVector(int type) const
{
    const int i = tindex(type);
    return _globals && i >= 0 ? _globals[i].transposedDofVector : -1;
}

void OvpFemMatrixSet::setTransposedDofVector(int type, OvpFemVectorTypes vectorType)
{
    const int i = tindex(type);
    if (_globals && i >= 0)
        _globals[i].transposedDofVector = vectorType;
}

int OvpFemMatrixSet::transposedDofVectorFromIndex(int i) const
{
    return _globals ? _globals[tindex(typeFromIndex(i))].transposedDofVector : -1;
}
