#pragma once
// The adders that move one element's local matrices and vectors into the
// global sets, one class per set mode and fixed dof mode; init picks them
// once so that the element path makes no mode tests.

class OvDofMap;
class OvpFemAssemblerMatrixCombiner;
class OvpFemAssemblerVectorCombiner;
class OvpFemLocker;
class OvpFemMatrixSet;
class OvpFemVectorSet;
template <typename T>
class QVector;
namespace arma
{
template <typename eT>
class Col;
}

// While set, an assembly into one global matrix per type also adds each
// matrix type's fixed columns times values (one per fixed dof) into that
// type's target (indexed by type id; null: none), apart from what the
// fixed columns multiply into the transposed-dof vectors.
struct OvpFemFixedColumnProducts
{
    const QVector<double>* values = nullptr;
    arma::Col<double>* targets[3] = {nullptr, nullptr, nullptr};
};

class OvpFemAssemblerMatrixAdder
{
public:
    virtual void addLocalMatrices(int count, const int* equations, const OvDofMap* map,
                                  const OvpFemAssemblerMatrixCombiner* combiner, OvpFemLocker* locker) = 0;
    virtual ~OvpFemAssemblerMatrixAdder() = default;
};

class OvpFemAssemblerVectorAdder
{
public:
    virtual void addLocalVectors(int count, const int* equations, const OvDofMap* map,
                                 const OvpFemAssemblerVectorCombiner* combiner, OvpFemLocker* locker) = 0;
    virtual ~OvpFemAssemblerVectorAdder() = default;
};

// columnValues (what the fixed columns multiply into the transposed-dof
// vectors), fixedValues and previousFixedValues are read at each call; they
// are only used in the reducing forms (null otherwise).
OvpFemAssemblerMatrixAdder* newMatrixAdder(OvpFemMatrixSet* matrices, OvpFemVectorSet* vectors, bool reduction,
                                           const QVector<double>* const* columnValues,
                                           const QVector<double>* fixedValues,
                                           const QVector<double>* previousFixedValues,
                                           const OvpFemFixedColumnProducts* const* products);
OvpFemAssemblerMatrixAdder* newDebugMatrixAdder(OvpFemMatrixSet* matrices);
OvpFemAssemblerVectorAdder* newVectorAdder(OvpFemVectorSet* vectors, bool reduction);
OvpFemAssemblerVectorAdder* newDebugVectorAdder(OvpFemVectorSet* vectors);
