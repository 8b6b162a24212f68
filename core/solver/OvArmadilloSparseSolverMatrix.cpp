#include "solver/OvArmadilloSparseSolverMatrix.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "solver/OvRadixSort.h"
#include "solver/OvSparseMatrixLayout.h"
#include "thread/OvThreadManager.h"

OvArmadilloSparseSolverMatrix::OvArmadilloSparseSolverMatrix(int rows, int columns, OvSparseMatrixOptions options)
    : OvDirectSolverMatrixBase(rows, columns, options),
      _options(options),
      _locations(new LocationBuffer(0, options.resizeFactor(), options.numThreads())),
      _values(new ValueBuffer(0, options.resizeFactor(), options.numThreads()))
{
}

OvArmadilloSparseSolverMatrix::~OvArmadilloSparseSolverMatrix()
{
    delete _locations;
    delete _values;
}

bool OvArmadilloSparseSolverMatrix::beginBatchInsert(quint64 sizeHint)
{
    const quint64 n = _options.reserve() ? _options.reserve() : (sizeHint ? sizeHint : 102400);
    try {
        _locations->reserve(n);
        _values->reserve(n);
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
        _locations->clear();
        _values->clear();
        _batch = false;
        return true;
    }
    return doEnd();
}

namespace {

/*! Compressed columns from (row, column) pairs and values, in time linear in
    the count: a stable counting sort by row, then by column, then one pass
    that sums repeats in the order they were added. Sums of exactly zero stay
    stored. False when a location lies outside the matrix. */
bool buildCompressedColumns(const arma::uword* locations, const double* values, arma::uword count, arma::uword rows,
                            arma::uword columns, arma::SpMat<double>& built)
{
    std::vector<arma::uword> rowStart(rows + 1, 0);
    std::vector<arma::uword> colStart(columns + 1, 0);
    for (arma::uword k = 0; k < count; ++k) {
        const arma::uword r = locations[2 * k];
        const arma::uword c = locations[2 * k + 1];
        if (r >= rows || c >= columns) {
            OvSparseReportBadPosition(int(r), int(c), int(rows));
            return false;
        }
        ++rowStart[r + 1];
        ++colStart[c + 1];
    }
    for (arma::uword r = 0; r < rows; ++r)
        rowStart[r + 1] += rowStart[r];
    for (arma::uword c = 0; c < columns; ++c)
        colStart[c + 1] += colStart[c];

    // Scratch left uninitialised: every slot is written before it is read.
    // By row: the columns and values of row r in rowStart[r] ... rowStart[r + 1].
    std::unique_ptr<quint32[]> byRowColumn(new quint32[count]);
    std::unique_ptr<double[]> byRowValue(new double[count]);
    {
        std::vector<arma::uword> next(rowStart.begin(), rowStart.end() - 1);
        for (arma::uword k = 0; k < count; ++k) {
            const arma::uword p = next[locations[2 * k]]++;
            byRowColumn[p] = quint32(locations[2 * k + 1]);
            byRowValue[p] = values[k];
        }
    }
    // By column, rows ascending within each column, repeats adjacent.
    std::unique_ptr<quint32[]> byColumnRow(new quint32[count]);
    std::unique_ptr<double[]> byColumnValue(new double[count]);
    {
        std::vector<arma::uword> next(colStart.begin(), colStart.end() - 1);
        for (arma::uword r = 0; r < rows; ++r)
            for (arma::uword p = rowStart[r]; p < rowStart[r + 1]; ++p) {
                const arma::uword q = next[byRowColumn[p]]++;
                byColumnRow[q] = quint32(r);
                byColumnValue[q] = byRowValue[p];
            }
    }
    byRowColumn.reset();
    byRowValue.reset();

    // Repeats summed in place; colStart becomes the column pointers.
    arma::uword unique = 0;
    arma::uword begin = 0;  // the column's first gathered entry
    for (arma::uword c = 0; c < columns; ++c) {
        const arma::uword first = unique;
        const arma::uword end = colStart[c + 1];
        for (arma::uword p = begin; p < end; ++p) {
            if (unique > first && byColumnRow[unique - 1] == byColumnRow[p]) {
                byColumnValue[unique - 1] += byColumnValue[p];
            } else {
                byColumnRow[unique] = byColumnRow[p];
                byColumnValue[unique] = byColumnValue[p];
                ++unique;
            }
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
        rowIndices[p] = byColumnRow[p];
        stored[p] = byColumnValue[p];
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
        if (_locations->loss() != LocationBuffer::NoLoss || _values->loss() != ValueBuffer::NoLoss) {
            OvSparseReportTooLarge();
        } else {
            arma::uword* locations = _locations->data();
            double* values = _values->data();
            const arma::uword count = arma::uword(_values->size());
            if (count == 0) {
                _matrix = arma::SpMat<double>(_matrix.n_rows, _matrix.n_cols);
                ok = true;
            } else if (locations && values) {
                arma::SpMat<double> built;
                ok = buildCompressedColumns(locations, values, count, _matrix.n_rows, _matrix.n_cols, built);
                if (ok)
                    _matrix = std::move(built);
            } else {
                OvSparseReportOutOfMemory("layout");
            }
        }
    } catch (const std::exception&) {
        ok = false;
    }
    _locations->clear();
    _values->clear();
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
    _locations->append(arma::uword(row));
    _locations->append(arma::uword(column));
    _values->append(value);
}

void OvArmadilloSparseSolverMatrix::addFromThread(int thread, int row, int column, double value)
{
    if (value == 0.0)
        return;
    if (!_batch) {
        OvDirectSolverMatrixBase::add(row, column, value);
        return;
    }
    _locations->appendFromThread(thread, arma::uword(row));
    _locations->appendFromThread(thread, arma::uword(column));
    _values->appendFromThread(thread, value);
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
        return _locations->usedMemory() + _values->usedMemory();
    return 8 * (quint64(_matrix.n_cols) + 2 * quint64(_matrix.n_nonzero) + 4);
}
