#include "solver/OvArmadilloSparseSolverMatrix.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "solver/OvRadixSort.h"
#include "solver/OvSparseMatrixLayout.h"
#include "thread/OvThreadManager.h"

OvArmadilloSparseSolverMatrix::OvArmadilloSparseSolverMatrix(int rows, int columns, OvSparseMatrixOptions options)
    : OvDirectSolverMatrixBase(rows, columns, options),
      _options(options),
      _triplets(new TripletBuffer(0, options.resizeFactor(), options.numThreads()))
{
}

OvArmadilloSparseSolverMatrix::~OvArmadilloSparseSolverMatrix()
{
    delete _triplets;
}

bool OvArmadilloSparseSolverMatrix::beginBatchInsert(quint64 sizeHint)
{
    const quint64 n = _options.reserve() ? _options.reserve() : (sizeHint ? sizeHint : 102400);
    try {
        _triplets->reserve(n);
    } catch (const std::exception&) {
        return false;
    }
    _batch = true;
    return true;
}

bool OvArmadilloSparseSolverMatrix::endBatchInsert(bool discard)
{
    if (!_batch)
        return true;
    if (discard) {
        _triplets->clear();
        _batch = false;
        return true;
    }
    return doEnd();
}

namespace {

/*! Compressed columns from the gathered (row, column, value) triplets, in
    time linear in their count: bucketed by column in the order added, repeats
    summed in that order through a row marker, then each column's few rows
    sorted. Sums of exactly zero stay stored. False when a location lies
    outside the matrix. */
bool buildCompressedColumns(const OvSparseMatrixPerThreadTripletBuffer<1>& triplets, arma::uword rows,
                            arma::uword columns, arma::SpMat<double>& built)
{
    using Triplet = OvSparseMatrixTripletData<1>;
    std::vector<arma::uword> colStart(columns + 1, 0);
    arma::uword count = 0;
    bool inside = true;
    triplets.forEachPart([&](const Triplet* t, quint64 n) {
        for (quint64 k = 0; inside && k < n; ++k) {
            const arma::uword r = quint32(t[k].ptr());
            const arma::uword c = quint32(t[k].index());
            if (r >= rows || c >= columns) {
                OvSparseReportBadPosition(t[k].ptr(), t[k].index(), int(rows));
                inside = false;
            } else {
                ++colStart[c + 1];
            }
        }
        count += n;
    });
    if (!inside)
        return false;
    for (arma::uword c = 0; c < columns; ++c)
        colStart[c + 1] += colStart[c];

    // Scratch left uninitialised: every slot is written before it is read.
    std::unique_ptr<quint32[]> row(new quint32[count]);
    std::unique_ptr<double[]> value(new double[count]);
    {
        std::vector<arma::uword> next(colStart.begin(), colStart.end() - 1);
        triplets.forEachPart([&](const Triplet* t, quint64 n) {
            for (quint64 k = 0; k < n; ++k) {
                const arma::uword p = next[quint32(t[k].index())]++;
                row[p] = quint32(t[k].ptr());
                value[p] = t[k].value();
            }
        });
    }

    // Compacted in place (the write position never passes the read one);
    // colStart becomes the column pointers.
    constexpr arma::uword none = ~arma::uword(0);
    std::vector<arma::uword> at(rows, none);
    std::vector<std::pair<quint32, double>> column;
    arma::uword unique = 0;
    arma::uword begin = 0;  // the column's first gathered entry
    for (arma::uword c = 0; c < columns; ++c) {
        const arma::uword first = unique;
        const arma::uword end = colStart[c + 1];
        for (arma::uword p = begin; p < end; ++p) {
            const quint32 r = row[p];
            if (at[r] == none) {
                at[r] = unique;
                row[unique] = r;
                value[unique] = value[p];
                ++unique;
            } else {
                value[at[r]] += value[p];
            }
        }
        column.clear();
        for (arma::uword p = first; p < unique; ++p) {
            at[row[p]] = none;
            column.emplace_back(row[p], value[p]);
        }
        std::sort(column.begin(), column.end(),
                  [](const std::pair<quint32, double>& a, const std::pair<quint32, double>& b) {
                      return a.first < b.first;
                  });
        for (arma::uword p = first; p < unique; ++p) {
            row[p] = column[p - first].first;
            value[p] = column[p - first].second;
        }
        colStart[c + 1] = unique;
        begin = end;
    }
    // Written straight into the matrix: its CSC constructor would drop the
    // stored zeros, its batch constructor would copy once more.
    built.zeros(rows, columns);
    built.mem_resize(unique);
    auto* rowIndices = arma::access::rwp(built.row_indices);
    auto* colPtrs = arma::access::rwp(built.col_ptrs);
    auto* stored = arma::access::rwp(built.values);
    for (arma::uword p = 0; p < unique; ++p) {
        rowIndices[p] = row[p];
        stored[p] = value[p];
    }
    for (arma::uword c = 0; c <= columns; ++c)
        colPtrs[c] = colStart[c];
    return true;
}

} // namespace

bool OvArmadilloSparseSolverMatrix::doEnd()
{
    bool ok = false;
    try {
        if (_triplets->loss() != TripletBuffer::NoLoss) {
            OvSparseReportTooLarge();
        } else if (_triplets->size() == 0) {
            _matrix = arma::SpMat<double>(_matrix.n_rows, _matrix.n_cols);
            ok = true;
        } else {
            arma::SpMat<double> built;
            ok = buildCompressedColumns(*_triplets, _matrix.n_rows, _matrix.n_cols, built);
            if (ok)
                _matrix = std::move(built);
        }
    } catch (const std::bad_alloc&) {
        OvSparseReportOutOfMemory("layout");
        ok = false;
    } catch (const std::exception&) {
        ok = false;
    }
    _triplets->clear();
    _batch = false;
    return ok;
}

void OvArmadilloSparseSolverMatrix::add(int row, int column, double value)
{
    if (value == 0.0)
        return;
    if (!_batch) {
        OvDirectSolverMatrixBase::add(row, column, value);
        return;
    }
    _triplets->TripletBuffer::appendFromThread(OvThreadManager::currentId(), Triplet(row, column, value));
}

void OvArmadilloSparseSolverMatrix::addFromThread(int thread, int row, int column, double value)
{
    if (value == 0.0)
        return;
    if (!_batch) {
        OvDirectSolverMatrixBase::add(row, column, value);
        return;
    }
    _triplets->TripletBuffer::appendFromThread(thread, Triplet(row, column, value));
}

void OvArmadilloSparseSolverMatrix::set(OvSolverMatrix* a, OvSolverMatrix* b, double factor, bool sameLayoutSize)
{
    auto* A = dynamic_cast<OvArmadilloSparseSolverMatrix*>(a);
    auto* B = dynamic_cast<OvArmadilloSparseSolverMatrix*>(b);
    if (sameLayoutSize || (A && B)) {
        OvDirectSolverMatrixBase::set(a, b, factor, sameLayoutSize);
        return;
    }
    const arma::uword rows = _matrix.n_rows;
    const arma::uword columns = _matrix.n_cols;
    auto addAll = [this, rows, columns](OvSolverMatrix* m, double f) {
        for (arma::uword j = 0; j < columns; ++j)
            for (arma::uword i = 0; i < rows; ++i) {
                const double addend = f * m->at(int(i), int(j));
                if (addend != 0.0)
                    _matrix(i, j) += addend;
            }
    };
    if (A) {
        if (A != this)
            _matrix = A->_matrix;
        addAll(b, factor);
    } else if (B) {
        if (B != this)
            _matrix = B->_matrix;
        if (factor == 0.0) {
            _matrix.zeros();
        } else {
            _matrix *= factor;
            _matrix.clean(0.0);
        }
        addAll(a, 1.0);
    } else {
        // Neither is an Armadillo matrix: gather and build in one step.
        const quint64 bound = quint64(rows) * quint64(columns);
        const quint64 hint = std::min(bound, quint64(a->layoutSize()) + quint64(b->layoutSize()));
        if (!beginBatchInsert(hint)) {
            OvSparseReportOutOfMemory("set");
            return;
        }
        for (arma::uword j = 0; j < columns; ++j)
            for (arma::uword i = 0; i < rows; ++i) {
                const double bv = b->at(int(i), int(j));
                add(int(i), int(j), a->at(int(i), int(j)) + factor * bv);
            }
        doEnd();
    }
    updateSymmetric(a, b);
}

void OvArmadilloSparseSolverMatrix::clearLineAndColumnSet(const QList<int>& indices, bool setDiagonal, bool)
{
    const arma::uword columns = _matrix.n_cols;
    const QList<int> valid = validIndices(indices, int(std::min(_matrix.n_rows, columns)));
    if (valid.isEmpty())
        return;
    std::vector<bool> marked(columns, false);
    for (int i : valid)
        marked[arma::uword(i)] = true;

    _matrix.sync();
    const arma::uword* colPtr = _matrix.col_ptrs;
    const arma::uword* rowIdx = _matrix.row_indices;
    const double* vals = _matrix.values;
    QVarLengthArray<arma::uword, 256> newRows;
    QVarLengthArray<double, 256> newValues;
    if (_matrix.n_nonzero > 256) {
        newRows.reserve(int(_matrix.n_nonzero));
        newValues.reserve(int(_matrix.n_nonzero));
    }
    arma::uvec newColPtr(columns + 1);
    for (arma::uword c = 0; c < columns; ++c) {
        newColPtr[c] = arma::uword(newRows.size());
        if (marked[c]) {
            if (setDiagonal) {
                newRows.append(c);
                newValues.append(1.0);
            }
            continue;
        }
        for (arma::uword p = colPtr[c]; p < colPtr[c + 1]; ++p)
            if (!marked[rowIdx[p]]) {
                newRows.append(rowIdx[p]);
                newValues.append(vals[p]);
            }
    }
    newColPtr[columns] = arma::uword(newRows.size());
    const arma::uvec rowView(newRows.data(), arma::uword(newRows.size()), false, true);
    const arma::vec valueView(newValues.data(), arma::uword(newValues.size()), false, true);
    arma::SpMat<double> rebuilt(rowView, newColPtr, valueView, _matrix.n_rows, columns);
    _matrix = std::move(rebuilt);
}

void OvArmadilloSparseSolverMatrix::matAdd(const arma::Col<double>& a, const arma::Col<double>& b, double tolerance)
{
    const arma::uword rows = _matrix.n_rows;
    const arma::uword columns = _matrix.n_cols;
    if (a.n_elem != rows || b.n_elem != columns)
        throw std::invalid_argument("matAdd: vector sizes differ from the matrix.");
    OvArmadilloSparseSolverMatrix temp(int(rows), int(columns), _options);
    const quint64 na = quint64(arma::accu(a != 0.0));
    const quint64 nb = quint64(arma::accu(b != 0.0));
    if (!temp.beginBatchInsert(std::max(na * nb, quint64(_matrix.n_nonzero)))) {
        OvSparseReportOutOfMemory("matAdd");
        return;
    }
    _matrix.sync();
    const arma::uword* colPtr = _matrix.col_ptrs;
    const arma::uword* rowIdx = _matrix.row_indices;
    const double* vals = _matrix.values;
    auto addColumn = [&](arma::uword j, int slot) {
        const double bj = b[j];
        arma::uword p = colPtr[j];
        const arma::uword e = colPtr[j + 1];
        for (arma::uword i = 0; i < rows; ++i) {
            double v = bj * a[i];
            if (p < e && rowIdx[p] == i)
                v += vals[p++];
            if (std::fabs(v) > tolerance)
                temp.addFromThread(slot, int(i), int(j), v);
        }
    };
    // Slots 1 to t must exist in the buffers: the team stays within the
    // thread manager's workers, and runs serially in slot 0 without them.
    int threads = 0;
    if (_options.numThreads() != 0) {
        const int maxThreads = omp_get_max_threads();
        const int t = (_options.numThreads() < 1 || _options.numThreads() > maxThreads) ? maxThreads
                                                                                       : _options.numThreads();
        threads = std::min({t, int(columns), OvThreadManager::maxWorkerThreads()});
    }
    if (threads < 1) {
        for (arma::uword j = 0; j < columns; ++j)
            addColumn(j, 0);
    } else {
        const qint64 numColumns = qint64(columns);
#pragma omp parallel for schedule(static) num_threads(threads) if (quint64(rows) * quint64(columns) >= OvParallelMinElements)
        for (qint64 j = 0; j < numColumns; ++j)
            addColumn(arma::uword(j), omp_get_thread_num() + 1);
    }
    if (!temp.doEnd()) {
        OvSparseReportOutOfMemory("matAdd");
        return;
    }
    _matrix = std::move(temp._matrix);
    setSymmetric(false);  // a rank-one update is not symmetric in general
}

void OvArmadilloSparseSolverMatrix::columnMulAdd(int column, arma::Col<double>& y, double factor,
                                                 const bool* skip) const
{
    if (unsigned(column) >= unsigned(_matrix.n_cols))
        throw std::out_of_range("columnMulAdd: column outside the matrix.");
    if (y.n_elem < _matrix.n_rows)
        throw std::invalid_argument("columnMulAdd: vector shorter than the matrix.");
    _matrix.sync();
    for (arma::uword p = _matrix.col_ptrs[column]; p < _matrix.col_ptrs[column + 1]; ++p) {
        const arma::uword r = _matrix.row_indices[p];
        if (!skip || !skip[r])
            y[r] += factor * _matrix.values[p];
    }
}

quint64 OvArmadilloSparseSolverMatrix::usedMemory() const
{
    if (_batch)
        return _triplets->usedMemory();
    return 8 * (quint64(_matrix.n_cols) + 2 * quint64(_matrix.n_nonzero) + 4);
}
