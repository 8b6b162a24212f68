/*
 * Scatters one element's local matrices and vectors into the global ones. Equation numbers steer
 * it: e >= 0 is a global row or column, e < 0 stands for fixed dof slot -e - 1. The Matching
 * classes keep one global target per type, while the Single classes fold the types through a
 * combiner into global index 0. With Reduction on, fixed columns are multiplied by their values
 * into vectors and vector entries at fixed dofs go to the saved-dof vectors. The adders keep
 * pointers they do not own, and given a locker they guard the rows they write.
 */
#include "assembly/OvpFemAssemblerAdders.h"

#include "assembly/OvpFemAssemblerCombiner.h"
#include "assembly/OvpFemLocker.h"
#include "assembly/OvpFemVectorSet.h"
#include "model/OvDofMap.h"
#include "solver/OvSolverMatrix.h"

#include <QVector>

#include <stdexcept>

namespace {

// Locks one row for its scope when a locker is given and the row needs it.
struct RowLock
{
    RowLock(OvpFemLocker* locker, int equation, bool needed) : guard(needed ? locker : nullptr, equation) {}
    OvpFemLocker::Guard guard;
};

// Finds the vector that takes the fixed columns of the matrix at this index, or null when the
// matrix names no vector type (negative) or the vector set lacks that type. Callers test the
// result for null and then skip that part of the reduction.
arma::Col<double>* transposedTarget(OvpFemMatrixSet* matrices, OvpFemVectorSet* vectors, int index)
{
    const int type = matrices->transposedDofVectorFromIndex(index);
    if (type < 0 || !vectors->containsType(type))
        return nullptr;
    return &vectors->globalTransposedDofVector(type);
}

// Works one way: a single unsymmetric local matrix clears the global flag, and later symmetric
// elements do not set it again. It has to run before the first add of the element, so that the
// matrix is already unsymmetric when differing (j, k) and (k, j) values arrive.
void prepareSymmetry(OvSolverMatrix* global, bool localSymmetric)
{
    if (global->symmetric() && !localSymmetric)
        global->setSymmetric(false);
}

// Debug: into the per-type debug-print matrices, fixed dofs skipped.
template <bool Reduction, bool Debug = false>
class MatchingMatrixAdder : public OvpFemAssemblerMatrixAdder
{
public:
    MatchingMatrixAdder(OvpFemMatrixSet* m, OvpFemVectorSet* v, const QVector<double>* const* columns,
                        const OvpFemFixedColumnProducts* const* products)
        : _matrices(m), _vectors(v), _columns(columns), _products(products)
    {
    }

    void addLocalMatrices(int n, const int* eq, const OvDofMap*, const OvpFemAssemblerMatrixCombiner*,
                          OvpFemLocker* locker) override
    {
        for (int t = 0; t < _matrices->numMatrices(); ++t) {
            if (!_matrices->filledFromIndex(t))
                continue;
            const arma::Mat<double>& local = _matrices->matrixFromIndex(t);
            // A larger local matrix passes, since just its leading n by n block is read.
            if (int(local.n_rows) < n || int(local.n_cols) < n)
                throw std::out_of_range("local matrix smaller than the element's dof count");
            OvSolverMatrix* global =
                Debug ? _matrices->globalDebugPrintMatrixFromIndex(t) : _matrices->globalMatrixFromIndex(t);
            const bool localSym = _matrices->symmetricFromIndex(t);
            prepareSymmetry(global, localSym);
            global->prefetchColumns(eq, n);
            // Looked up per matrix type, because each type may feed another vector or none.
            arma::Col<double>* rhs = Reduction ? transposedTarget(_matrices, _vectors, t) : nullptr;
            const QVector<double>& columns = **_columns;
            const OvpFemFixedColumnProducts* products = Reduction && _products ? *_products : nullptr;
            // Targets are indexed by type id, not by the position t in the set, hence the
            // translation.
            arma::Col<double>* product =
                products && products->values ? products->targets[_matrices->typeFromIndex(t)] : nullptr;
            // Row r of the fixed column f: into the transposed-dof vector and the product.
            auto fixedColumn = [&](int r, int f, double v) {
                // The column is known, so its term moves to the right-hand side with a minus sign.
                // The product below is a plain matrix times vector sum and keeps the plus sign.
                if (rhs)
                    (*rhs)(r) -= v * columns[f];
                if (product)
                    (*product)(r) += v * (*products->values)[f];
            };
            // Without a locker the upper triangle is enough: each off-diagonal value is read once
            // and added at both places. With a locker this path is not taken, because the mirrored
            // add writes to row rk while a row guard covers one row.
            if (localSym && !locker) {
                for (int j = 0; j < n; ++j)
                    for (int k = j; k < n; ++k) {
                        const double v = local(j, k);
                        const int rj = eq[j], rk = eq[k];
                        if (rj >= 0 && rk >= 0) {
                            global->add(rj, rk, v);
                            // The diagonal must not be mirrored, or it would be added twice.
                            if (k != j)
                                global->add(rk, rj, v);
                        } else if (Reduction) {
                            // One of the pair is free and the other fixed. With eq = {5, -3} and
                            // local(0, 1) = 4, row 5 gets the fixed slot -(-3) - 1 = 2, so rhs(5)
                            // drops by 4 * columns[2]. When both are fixed, nothing is added.
                            if (rj >= 0 && rk < 0)
                                fixedColumn(rj, -rk - 1, v);
                            else if (rk >= 0 && rj < 0)
                                fixedColumn(rk, -rj - 1, v);
                        }
                    }
                continue;
            }
            // The vectors are plain arrays shared by all elements, so their rows need the guard
            // even if the matrix itself does not ask for locking.
            const bool lockRow = locker && (_matrices->needsLocking() || rhs || product);
            for (int j = 0; j < n; ++j) {
                const int rj = eq[j];
                if (rj < 0)
                    continue;
                // Held for the whole row, which covers the matrix entries as well as the rhs and
                // product entries at rj. One row is held at a time.
                RowLock lock(locker, rj, lockRow);
                for (int k = 0; k < n; ++k) {
                    const int rk = eq[k];
                    if (rk >= 0)
                        global->add(rj, rk, local(j, k));
                    else if (Reduction)
                        fixedColumn(rj, -rk - 1, local(j, k));
                }
            }
        }
    }

private:
    OvpFemMatrixSet* _matrices;
    OvpFemVectorSet* _vectors;
    // A pointer to the owner's pointer: the owner can switch to another value array between calls
    // without building a new adder.
    const QVector<double>* const* _columns;
    // Also read anew at each call; the inner pointer may be null, which turns the products off.
    const OvpFemFixedColumnProducts* const* _products;
};

// Combines up to three matrix types into one global matrix, position by position. The combiner may
// also derive contributions to two vectors from the same values, so those are added along with the
// matrix entry.
template <bool Reduction>
class SingleMatrixAdder : public OvpFemAssemblerMatrixAdder
{
public:
    SingleMatrixAdder(OvpFemMatrixSet* m, OvpFemVectorSet* v, const QVector<double>* const* columns,
                      const QVector<double>* fixed, const QVector<double>* previous)
        : _matrices(m), _vectors(v), _columns(columns), _fixed(fixed), _previous(previous)
    {
    }

    void addLocalMatrices(int n, const int* eq, const OvDofMap*, const OvpFemAssemblerMatrixCombiner* c,
                          OvpFemLocker* locker) override
    {
        if (!c)
            throw std::invalid_argument("a single system matrix needs a matrix combiner");
        const int numTypes = _matrices->numMatrices();
        // Indexed by position in the set; null marks a type the element did not fill. The fixed
        // size of three bounds the number of matrices the set may hold.
        const arma::Mat<double>* locals[3] = {};
        for (int t = 0; t < numTypes; ++t)
            if (_matrices->filledFromIndex(t)) {
                locals[t] = &_matrices->matrixFromIndex(t);
                if (int(locals[t]->n_rows) < n || int(locals[t]->n_cols) < n)
                    throw std::out_of_range("local matrix smaller than the element's dof count");
            }
        OvSolverMatrix* global = _matrices->globalMatrixFromIndex(0);
        // Asked for the set as a whole, since a mirrored value is a mix of the filled types and is
        // right just when the mix is symmetric.
        const bool localSym = _matrices->filledSymmetric();
        prepareSymmetry(global, localSym);
        global->prefetchColumns(eq, n);
        const int t1 = c->localMatricesToGlobalVectorContributionType();
        const int t2 = c->localMatricesToGlobalVectorContributionType2();
        arma::Col<double>* v1 = t1 >= 0 ? &_vectors->globalVector(t1) : nullptr;
        arma::Col<double>* v2 = t2 >= 0 ? &_vectors->globalVector(t2) : nullptr;
        arma::Col<double>* rhs = Reduction ? transposedTarget(_matrices, _vectors, 0) : nullptr;
        double values[3];
        // Reorders from set position to type id, the index the combiner expects. All three values
        // are zeroed first, so nothing is left over from the last position.
        auto gather = [&](int j, int k) {
            values[0] = values[1] = values[2] = 0.0;
            for (int t = 0; t < numTypes; ++t)
                if (locals[t])
                    values[_matrices->typeFromIndex(t)] = (*locals[t])(j, k);
        };
        // Adds position (j, k) into row rj; a negative column is fixed.
        auto addAt = [&](int rj, int rk) {
            const double combined = c->localMatricesToGlobalMatrix(values);
            if (rk >= 0) {
                global->add(rj, rk, combined);
                // A free column passes its equation number and zeros for the fixed values, as its
                // solution value is not a prescribed one.
                if (v1)
                    (*v1)(rj) += c->localMatricesToGlobalVectorContribution(values, rk, 0.0, 0.0);
                if (v2)
                    (*v2)(rj) += c->localMatricesToGlobalVectorContribution2(values, rk, 0.0, 0.0);
                return;
            }
            // Column -4 gives slot 3, which indexes the column, fixed and previous values alike.
            const int f = -rk - 1;
            const double fixed = (*_fixed)[f], previous = (*_previous)[f];
            if (rhs)
                (*rhs)(rj) -= combined * (**_columns)[f];
            if (v1)
                (*v1)(rj) += c->localMatricesToGlobalVectorContribution(values, -1, fixed, previous);
            if (v2)
                (*v2)(rj) += c->localMatricesToGlobalVectorContribution2(values, -1, fixed, previous);
        };
        if (localSym && !locker) {
            for (int j = 0; j < n; ++j)
                for (int k = j; k < n; ++k) {
                    const int rj = eq[j], rk = eq[k];
                    if (rj < 0 && rk < 0)
                        continue;
                    gather(j, k);
                    // Both directions use the values gathered once for (j, k). With eq = {4, -2},
                    // the pair (0, 1) calls addAt(4, -2) for fixed slot 1 and skips the mirror
                    // because rk is no row; (0, 0) is added once and (1, 1) is dropped earlier.
                    if (rj >= 0)
                        addAt(rj, rk);
                    if (k != j && rk >= 0)
                        addAt(rk, rj);
                }
            return;
        }
        const bool lockRow = locker && (_matrices->needsLocking() || v1 || v2 || rhs);
        for (int j = 0; j < n; ++j) {
            const int rj = eq[j];
            if (rj < 0)
                continue;
            RowLock lock(locker, rj, lockRow);
            for (int k = 0; k < n; ++k) {
                gather(j, k);
                addAt(rj, eq[k]);
            }
        }
    }

private:
    OvpFemMatrixSet* _matrices;
    OvpFemVectorSet* _vectors;
    const QVector<double>* const* _columns;
    const QVector<double>* _fixed;
    const QVector<double>* _previous;
};

// Debug: into the per-type debug-print vectors, fixed dofs skipped.
template <bool Reduction, bool Debug = false>
class MatchingVectorAdder : public OvpFemAssemblerVectorAdder
{
public:
    explicit MatchingVectorAdder(OvpFemVectorSet* v) : _vectors(v) {}

    void addLocalVectors(int n, const int* eq, const OvDofMap*, const OvpFemAssemblerVectorCombiner*,
                         OvpFemLocker* locker) override
    {
        for (int t = 0; t < _vectors->numVectors(); ++t) {
            if (!_vectors->filledFromIndex(t))
                continue;
            const arma::Col<double>& local = _vectors->vectorFromIndex(t);
            arma::Col<double>& global =
                Debug ? _vectors->globalDebugPrintVectorFromIndex(t) : _vectors->globalVectorFromIndex(t);
            // An empty saved vector means that the sums at fixed dofs are not wanted for this
            // type.
            arma::Col<double>& saved = _vectors->globalSavedDofVectorFromIndex(t);
            for (int i = 0; i < n; ++i) {
                const int e = eq[i];
                if (e >= 0) {
                    OvpFemLocker::Guard g(locker, e);
                    global(e) += local(i);
                } else if (Reduction && saved.n_elem > 0) {
                    // Fixed dofs pass their negative number to the guard, which keeps them apart
                    // from the free rows; e = -1 then writes to slot 0.
                    OvpFemLocker::Guard g(locker, e);
                    saved(-e - 1) += local(i);
                }
            }
        }
    }

private:
    OvpFemVectorSet* _vectors;
};

// Combines up to two vector types into one global vector. Unlike the matching form it passes the
// local dof number from the map to the combiner, so the mix can differ between dofs.
template <bool Reduction>
class SingleVectorAdder : public OvpFemAssemblerVectorAdder
{
public:
    explicit SingleVectorAdder(OvpFemVectorSet* v) : _vectors(v) {}

    void addLocalVectors(int n, const int* eq, const OvDofMap* map, const OvpFemAssemblerVectorCombiner* c,
                         OvpFemLocker* locker) override
    {
        if (!c)
            throw std::invalid_argument("a single system vector needs a vector combiner");
        const int numTypes = _vectors->numVectors();
        arma::Col<double>& global = _vectors->globalVectorFromIndex(0);
        arma::Col<double>& saved = _vectors->globalSavedDofVectorFromIndex(0);
        double values[2];
        for (int i = 0; i < n; ++i) {
            const int e = eq[i];
            // Tested before the values are gathered, so a fixed dof without a saved vector costs
            // no combiner call.
            if (e < 0 && (!Reduction || saved.n_elem == 0))
                continue;
            values[0] = values[1] = 0.0;
            for (int t = 0; t < numTypes; ++t)
                if (_vectors->filledFromIndex(t))
                    values[_vectors->typeFromIndex(t)] = _vectors->vectorFromIndex(t)(i);
            const double v = c->localVectorsToGlobalVector(values, map->dof(i));
            OvpFemLocker::Guard g(locker, e);
            if (e >= 0)
                global(e) += v;
            else
                saved(-e - 1) += v;
        }
    }

private:
    OvpFemVectorSet* _vectors;
};

}  // namespace

// The caller owns the returned adder and must keep both sets and the value pointers alive as long
// as it is used. The set's mode and the reduction flag are read here once, so a later change of
// either needs a new adder.
OvpFemAssemblerMatrixAdder* newMatrixAdder(OvpFemMatrixSet* matrices, OvpFemVectorSet* vectors, bool reduction,
                                           const QVector<double>* const* columnValues,
                                           const QVector<double>* fixedValues,
                                           const QVector<double>* previousFixedValues,
                                           const OvpFemFixedColumnProducts* const* products)
{
    if (matrices->mode() == OvpFemMatrixSet::MatchingMatrices) {
        if (reduction)
            return new MatchingMatrixAdder<true>(matrices, vectors, columnValues, products);
        return new MatchingMatrixAdder<false>(matrices, vectors, columnValues, products);
    }
    if (reduction)
        return new SingleMatrixAdder<true>(matrices, vectors, columnValues, fixedValues, previousFixedValues);
    return new SingleMatrixAdder<false>(matrices, vectors, columnValues, fixedValues, previousFixedValues);
}

OvpFemAssemblerMatrixAdder* newDebugMatrixAdder(OvpFemMatrixSet* matrices)
{
    return new MatchingMatrixAdder<false, true>(matrices, nullptr, nullptr, nullptr);
}

OvpFemAssemblerVectorAdder* newVectorAdder(OvpFemVectorSet* vectors, bool reduction)
{
    if (vectors->mode() == OvpFemVectorSet::MatchingVectors) {
        if (reduction)
            return new MatchingVectorAdder<true>(vectors);
        return new MatchingVectorAdder<false>(vectors);
    }
    if (reduction)
        return new SingleVectorAdder<true>(vectors);
    return new SingleVectorAdder<false>(vectors);
}

// The set's mode is not looked at, because the debug vectors are kept per type.
OvpFemAssemblerVectorAdder* newDebugVectorAdder(OvpFemVectorSet* vectors)
{
    return new MatchingVectorAdder<false, true>(vectors);
}
