#include "assembly/OvpFemVectorSet.h"

#include <QCoreApplication>

#include <new>

const QStringList& OvpFemVectorSet::typeNames()
{
    static const QStringList names = {QCoreApplication::translate("OvpFemVectorSet", "force vector"),
                                      QCoreApplication::translate("OvpFemVectorSet", "int. forces vector")};
    return names;
}

OvpFemVectorSet::OvpFemVectorSet() : OvVectorSet(2, typeNames()) {}

OvpFemVectorSet::~OvpFemVectorSet()
{
    destroyGlobals();
}

void OvpFemVectorSet::destroyGlobals()
{
    for (int i = 0; i < _numGlobals; ++i)
        delete _globals[i].separateTransposed;
    delete[] _globals;
    _globals = nullptr;
    delete[] _debugPrintVectors;
    _debugPrintVectors = nullptr;
    _numGlobals = 0;
}

bool OvpFemVectorSet::initTypes(OvpFemVectorMode mode, int count, ...)
{
    if (_globals)
        clear();
    va_list ap;
    va_start(ap, count);
    const bool ok = initTypesFromList(count, ap);
    va_end(ap);
    if (!ok)
        return false;
    _mode = mode;
    _numGlobals = mode == MatchingVectors ? count : 1;
    _globals = new (std::nothrow) Global[std::max(_numGlobals, 1)];
    if (!_globals)
        return false;
    if (mode == SingleVectorWithDebug) {
        _debugPrintVectors = new (std::nothrow) arma::Col<double>[std::max(count, 1)];
        if (!_debugPrintVectors)
            return false;
    }
    return true;
}

bool OvpFemVectorSet::adjustSizes(int numEquations, int savedSize, int elementSize)
{
    if (!OvVectorSet::adjustSizes(elementSize) || !_globals)
        return false;
    try {
        for (int i = 0; i < _numGlobals; ++i) {
            Global& g = _globals[i];
            g.vector.set_size(numEquations);
            if (g.separateTransposed)
                g.separateTransposed->set_size(numEquations);
            if (g.hasSavedDofVector)
                g.savedDofVector.set_size(savedSize);
        }
        if (_debugPrintVectors)
            for (int i = 0; i < numVectors(); ++i)
                _debugPrintVectors[i].set_size(numEquations);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

void OvpFemVectorSet::clearGlobalVectors()
{
    if (!_globals)
        return;
    auto zero = [](Global& g) {
        g.vector.zeros();
        g.savedDofVector.zeros();
        if (g.separateTransposed)
            g.separateTransposed->zeros();
    };
    if (_mode != MatchingVectors)
        zero(_globals[0]);
    for (int type = 0; type < 2; ++type) {
        const int i = index(type);
        if (i < 0 || !_typeEnabled[type])
            continue;
        if (_mode == MatchingVectors)
            zero(_globals[i]);
        else if (_debugPrintVectors)
            _debugPrintVectors[i].zeros();
    }
}

void OvpFemVectorSet::clear()
{
    destroyGlobals();
    OvVectorSet::clear();
}

void OvpFemVectorSet::addSavedDofVector(int type)
{
    const int i = tindex(type);
    if (_globals && i >= 0)
        _globals[i].hasSavedDofVector = true;
}

void OvpFemVectorSet::addTransposedDofVector(int type)
{
    const int i = tindex(type);
    if (_globals && i >= 0 && !_globals[i].separateTransposed)
        _globals[i].separateTransposed = new arma::Col<double>();
}

arma::Col<double>& OvpFemVectorSet::globalDebugPrintVector(int type)
{
    return globalDebugPrintVectorFromIndex(index(type));
}

arma::Col<double>& OvpFemVectorSet::globalDebugPrintVectorFromIndex(int i)
{
    if (_mode == SingleVectorWithDebug)
        return _debugPrintVectors[i];
    return _globals[_mode == MatchingVectors ? i : 0].vector;
}
