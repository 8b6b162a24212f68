#pragma once
// The element matrices K, C and M of the FEM solvers (one copy per thread)
// and the global solver matrices they are assembled into, created by the
// numerical solver.

#include "utils/OvMatrixSet.h"

class OvCliquePattern;
class OvNumSolver;
class OvSolverMatrix;
class OvSparseMatrixLayoutBuilder;

enum OvpFemMatrixTypes { OVP_FEM_K_MATRIX = 0, OVP_FEM_C_MATRIX = 1, OVP_FEM_M_MATRIX = 2 };
enum OvpFemVectorTypes { OVP_FEM_FORCE_VECTOR = 0, OVP_FEM_INTERNAL_FORCE_VECTOR = 1 };

class OvpFemMatrixSet : public OvMatrixSet
{
public:
    // 0: one global matrix per type; 1: one shared by every type; 2: as 1,
    // plus one matrix per type kept for debug printing.
    enum OvpFemMatrixMode { MatchingMatrices = 0, SingleMatrix = 1, SingleMatrixWithDebug = 2 };

    OvpFemMatrixSet();
    ~OvpFemMatrixSet();

    bool initTypes(const OvNumSolver* numSolver, OvpFemMatrixMode mode, int count, ...);
    bool adjustSizes(int numEquations, int elementSize, bool clear);
    void clear();
    void clearGlobalMatrices(bool keepLayout);
    bool beginBatchInsert(size_t nonZeros);
    // A batch on the pattern (OvSolverMatrix::beginPatternInsert); false,
    // with no matrix in batch mode, where one did not take it.
    bool beginPatternInsert(const OvCliquePattern& pattern);
    bool endBatchInsert(bool flag);
    // Between two phases of a batch's adds (OvSolverMatrix::endAddPhase).
    void endAddPhase();

    bool supportsBatchInsert() const;
    bool supportsPatternInsert() const;
    bool supportsSparseLayouts() const;
    bool emptyLayout() const;
    OvSparseMatrixLayoutBuilder* layoutBuilder() const;

    OvSolverMatrix* globalMatrix(int type) const;
    OvSolverMatrix* globalMatrixFromIndex(int i) const { return _globals ? _globals[i].matrix : nullptr; }
    // Modes 0 and 2 only; null in mode 1.
    OvSolverMatrix* globalDebugPrintMatrix(int type) const;
    OvSolverMatrix* globalDebugPrintMatrixFromIndex(int i) const;

    int transposedDofVector(int type) const;
    void setTransposedDofVector(int type, OvpFemVectorTypes vectorType);
    int transposedDofVectorFromIndex(int i) const;

    OvpFemMatrixTypes femTypeFromIndex(int i) const { return OvpFemMatrixTypes(typeFromIndex(i)); }
    int mode() const { return _mode; }
    bool supportsParallelAdd() const { return _supportsParallelAdd; }
    bool needsLocking() const { return _needsLocking; }
    void setNumThreads(int numThreads) { _numThreads = numThreads; }
    int numGlobals() const { return _numGlobals; }

    static const QStringList& typeNames();

protected:
    int tindex(int type) const { return _mode == MatchingMatrices ? index(type) : 0; }

private:
    struct Global
    {
        OvSolverMatrix* matrix = nullptr;
        int transposedDofVector = -1;
    };

    void destroyGlobals();
    // f on every matrix a batch insertion reaches; stops at the first false.
    template <class F>
    bool forBatchMatrices(F&& f);
    void clearMatrix(OvSolverMatrix* m, bool keepLayout);

    int _mode = MatchingMatrices;
    const OvNumSolver* _numSolver = nullptr;
    int _numThreads = -1;
    bool _supportsParallelAdd = false;
    bool _needsLocking = false;
    Global* _globals = nullptr;
    int _numGlobals = 0;
    OvSolverMatrix** _debugPrintMatrices = nullptr;
};
