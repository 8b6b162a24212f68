#pragma once
// The element vectors of the FEM solvers (external and internal forces, one
// copy per thread) and the global vectors they are assembled into, each with
// an optional saved-dof vector and an optional separate transposed-dof
// vector.

#include "assembly/OvpFemMatrixSet.h"
#include "utils/OvVectorSet.h"

class OvpFemVectorSet : public OvVectorSet
{
public:
    enum OvpFemVectorMode { MatchingVectors = 0, SingleVector = 1, SingleVectorWithDebug = 2 };

    OvpFemVectorSet();
    ~OvpFemVectorSet();

    bool initTypes(OvpFemVectorMode mode, int count, ...);
    bool adjustSizes(int numEquations, int savedSize, int elementSize);
    void clear();
    void clearGlobalVectors();

    void addSavedDofVector(int type);
    void addTransposedDofVector(int type);

    arma::Col<double>& globalVector(int type) { return _globals[tindex(type)].vector; }
    arma::Col<double>& globalVectorFromIndex(int i) { return _globals[i].vector; }
    arma::Col<double>& globalSavedDofVector(int type) { return _globals[tindex(type)].savedDofVector; }
    arma::Col<double>& globalSavedDofVectorFromIndex(int i) { return _globals[i].savedDofVector; }
    arma::Col<double>& globalTransposedDofVector(int type) { return *_globals[tindex(type)].transposed(); }
    arma::Col<double>& globalTransposedDofVectorFromIndex(int i) { return *_globals[i].transposed(); }
    // Modes 0 and 2; in mode 1 the shared global vector.
    arma::Col<double>& globalDebugPrintVector(int type);
    arma::Col<double>& globalDebugPrintVectorFromIndex(int i);

    // Whether the solver balances the external forces against the internal
    // ones (K dx = Fe - Fi); otherwise Fe is the whole right-hand side of
    // K x = Fe, and a physics whose K x leaves out a constant part of its
    // internal forces has to put that part into Fe.
    void setResidualForm(bool residual) { _residualForm = residual; }
    bool residualForm() const { return _residualForm; }

    OvpFemVectorTypes femTypeFromIndex(int i) const { return OvpFemVectorTypes(typeFromIndex(i)); }
    int mode() const { return _mode; }
    int numGlobals() const { return _numGlobals; }

    static const QStringList& typeNames();

protected:
    int tindex(int type) const { return _mode == MatchingVectors ? index(type) : 0; }

private:
    struct Global
    {
        arma::Col<double> vector;
        arma::Col<double>* separateTransposed = nullptr;
        arma::Col<double> savedDofVector;
        bool hasSavedDofVector = false;
        arma::Col<double>* transposed() { return separateTransposed ? separateTransposed : &vector; }
    };

    void destroyGlobals();

    int _mode = MatchingVectors;
    Global* _globals = nullptr;
    int _numGlobals = 0;
    bool _residualForm = false;
    arma::Col<double>* _debugPrintVectors = nullptr;
};
