#include "solver/OvArmadilloSparseSolverMatrix.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "solver/OvCliquePattern.h"
#include "solver/OvKeptMemory.h"
#include "solver/OvRadixSort.h"
#include "solver/OvSparseMatrixLayout.h"
#include "thread/OvPhaseThreads.h"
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
        _inPlace.reset();
        std::vector<std::vector<quint32>>().swap(_cursors);
        _batch = false;
        return true;
    }
    return doEnd();
}

void OvArmadilloSparseSolverMatrix::endAddPhase()
{
    if (_batch)
        _triplets->endPhase();
}

namespace {

using Triplet = OvSparseMatrixTripletData<1>;

// The gathered triplets as the joined array would hold them, cut into
// chunks of consecutive entries.
class TripletChunks
{
public:
    TripletChunks(const OvSparseMatrixPerThreadTripletBuffer<1>& triplets, int chunks)
    {
        triplets.forEachPart([this](const Triplet* t, quint64 n) {
            if (n)
                _parts.push_back({t, n});
            _count += n;
        });
        chunks = OvPhaseThreads::forWork(double(_count), OvBatchBuildEntriesPerThread, chunks);
        _chunks = int(std::max<quint64>(1, std::min<quint64>(quint64(std::max(chunks, 1)), _count)));
    }

    quint64 count() const { return _count; }
    int chunks() const { return _chunks; }

    //! f(const Triplet&) for the entries of chunk c, in order.
    template <class F>
    void forEach(int c, F&& f) const
    {
        quint64 begin = _count * quint64(c) / quint64(_chunks);
        const quint64 end = _count * quint64(c + 1) / quint64(_chunks);
        quint64 offset = 0;
        for (const Part& part : _parts) {
            if (begin >= end)
                return;
            if (begin < offset + part.count) {
                const quint64 stop = std::min(end, offset + part.count);
                for (quint64 k = begin - offset; k < stop - offset; ++k)
                    f(part.data[k]);
                begin = stop;
            }
            offset += part.count;
        }
    }

private:
    struct Part
    {
        const Triplet* data;
        quint64 count;
    };
    std::vector<Part> _parts;
    quint64 _count = 0;
    int _chunks = 1;
};

/*! Compressed columns from the gathered (row, column, value) triplets, in
    time linear in their count: a stable counting sort by column (chunks of
    the adds on several threads, each chunk's entries after the earlier
    chunks'), repeats summed in the order of the joined adds through a row
    marker, then each column's few rows sorted. Every team size gives the
    same bits. Sums of exactly zero stay stored. Returns the chunks (threads)
    it ran on, 0 when a location lies outside the matrix. */
int buildCompressedColumns(const TripletChunks& chunks, arma::uword rows, arma::uword columns,
                           arma::SpMat<double>& built)
{
    const int numChunks = chunks.chunks();
    const quint64 count = chunks.count();
    // counts[t][c]: the entries of chunk t in column c, then where they start.
    std::vector<std::vector<arma::uword>> counts(static_cast<size_t>(numChunks));
    std::vector<quint64> bad(static_cast<size_t>(numChunks), count);  // a chunk's first entry outside
#pragma omp parallel for schedule(static, 1) num_threads(numChunks) if (numChunks > 1)
    for (int t = 0; t < numChunks; ++t) {
        std::vector<arma::uword>& own = counts[size_t(t)];
        own.assign(columns, 0);
        quint64 k = 0;
        chunks.forEach(t, [&](const Triplet& e) {
            const arma::uword r = quint32(e.ptr()), c = quint32(e.index());
            if (r >= rows || c >= columns)
                bad[size_t(t)] = std::min(bad[size_t(t)], k);
            else
                ++own[c];
            ++k;
        });
    }
    for (int t = 0; t < numChunks; ++t) {
        if (bad[size_t(t)] == count)
            continue;
        quint64 k = 0;
        chunks.forEach(t, [&](const Triplet& e) {
            if (k++ == bad[size_t(t)])
                OvSparseReportBadPosition(e.ptr(), e.index(), int(rows));
        });
        return 0;
    }
    std::vector<arma::uword> colStart(columns + 1, 0);
    arma::uword running = 0;
    for (arma::uword c = 0; c < columns; ++c) {
        colStart[c] = running;
        for (int t = 0; t < numChunks; ++t) {
            const arma::uword n = counts[size_t(t)][c];
            counts[size_t(t)][c] = running;
            running += n;
        }
    }
    colStart[columns] = running;

    // Scratch left uninitialised: every slot is written before it is read.
    std::unique_ptr<quint32[]> row(new quint32[count]);
    std::unique_ptr<double[]> value(new double[count]);
#pragma omp parallel for schedule(static, 1) num_threads(numChunks) if (numChunks > 1)
    for (int t = 0; t < numChunks; ++t) {
        std::vector<arma::uword>& next = counts[size_t(t)];
        chunks.forEach(t, [&](const Triplet& e) {
            const arma::uword p = next[quint32(e.index())]++;
            row[p] = quint32(e.ptr());
            value[p] = e.value();
        });
    }
    counts.clear();

    // Each column compacted in its own range (the write position never
    // passes the read one); unique[c] its distinct rows.
    std::vector<arma::uword> unique(columns + 1, 0);
    const qint64 numColumns = qint64(columns);
    constexpr arma::uword none = ~arma::uword(0);
#pragma omp parallel num_threads(numChunks) if (numChunks > 1)
    {
        std::vector<arma::uword> at(rows, none);
        std::vector<std::pair<quint32, double>> column;
#pragma omp for schedule(static)
        for (qint64 ci = 0; ci < numColumns; ++ci) {
            const arma::uword c = arma::uword(ci);
            const arma::uword first = colStart[c];
            arma::uword last = first;
            for (arma::uword p = first; p < colStart[c + 1]; ++p) {
                const quint32 r = row[p];
                if (at[r] == none) {
                    at[r] = last;
                    row[last] = r;
                    value[last] = value[p];
                    ++last;
                } else {
                    value[at[r]] += value[p];
                }
            }
            column.clear();
            for (arma::uword p = first; p < last; ++p) {
                at[row[p]] = none;
                column.emplace_back(row[p], value[p]);
            }
            std::sort(column.begin(), column.end(),
                      [](const std::pair<quint32, double>& a, const std::pair<quint32, double>& b) {
                          return a.first < b.first;
                      });
            for (arma::uword p = first; p < last; ++p) {
                row[p] = column[p - first].first;
                value[p] = column[p - first].second;
            }
            unique[c + 1] = last - first;
        }
    }
    for (arma::uword c = 0; c < columns; ++c)
        unique[c + 1] += unique[c];

    // Written straight into the matrix: its CSC constructor would drop the
    // stored zeros, its batch constructor would copy once more.
    built.zeros(rows, columns);
    built.mem_resize(unique[columns]);
    auto* rowIndices = arma::access::rwp(built.row_indices);
    auto* colPtrs = arma::access::rwp(built.col_ptrs);
    auto* stored = arma::access::rwp(built.values);
#pragma omp parallel for schedule(static) num_threads(numChunks) if (numChunks > 1)
    for (qint64 ci = 0; ci < numColumns; ++ci) {
        const arma::uword c = arma::uword(ci);
        for (arma::uword q = 0; q < unique[c + 1] - unique[c]; ++q) {
            rowIndices[unique[c] + q] = row[colStart[c] + q];
            stored[unique[c] + q] = value[colStart[c] + q];
        }
    }
    for (arma::uword c = 0; c <= columns; ++c)
        colPtrs[c] = unique[c];
    return numChunks;
}

} // namespace

/*! The pattern of the last one-thread build, and once a build has found
    its adds there, where each add went. A build of adds that fill that
    pattern exactly (an assembly repeated on one mesh) sums each add
    straight into its slot, in the order of the adds as the full build
    does: the same bits, without the sort. */
struct OvArmadilloSparseSolverMatrix::AddSlots
{
    std::vector<arma::uword> colPtr;
    std::vector<quint32> rows;
    std::vector<quint32> slot;  // one per add, where bySlots
    bool bySlots = false;
    OvKeptMemory kept;

    void account() { kept.set(4 * (slot.capacity() + rows.capacity()) + 8 * colPtr.capacity()); }
    void drop()
    {
        std::vector<arma::uword>().swap(colPtr);
        std::vector<quint32>().swap(rows);
        std::vector<quint32>().swap(slot);
        bySlots = false;
        account();
    }

    //! After a full build: its pattern (nothing where it does not fit).
    void keep(const arma::SpMat<double>& built)
    {
        drop();
        if (built.n_nonzero >= (quint64(1) << 32))
            return;
        try {
            colPtr.assign(built.col_ptrs, built.col_ptrs + built.n_cols + 1);
            rows.assign(built.row_indices, built.row_indices + built.n_nonzero);
        } catch (const std::bad_alloc&) {
            drop();
        }
        account();
    }

    //! The matrix of the adds where they fill the kept pattern: by the
    //! slots of the last such build, each add checked against its own,
    //! else each add found in its column, then every entry of the pattern
    //! to have had one. False where they do not (built is then discarded).
    bool sum(const TripletChunks& chunks, arma::uword numRows, arma::uword columns, arma::SpMat<double>& built)
    {
        if (colPtr.size() != columns + 1)
            return false;
        const quint64 count = chunks.count();
        const bool known = bySlots && slot.size() == count;
        if (!known) {
            bySlots = false;
            try {
                slot.resize(count);
            } catch (const std::bad_alloc&) {
                return false;
            }
            account();
        }
        built.zeros(numRows, columns);
        built.mem_resize(rows.size());
        std::copy(colPtr.begin(), colPtr.end(), arma::access::rwp(built.col_ptrs));
        std::copy(rows.begin(), rows.end(), arma::access::rwp(built.row_indices));
        // A slot starts at -0.0, which its first add replaces bit for bit.
        double* stored = arma::access::rwp(built.values);
        std::fill(stored, stored + rows.size(), -0.0);
        quint32* at = slot.data();
        bool same = true;
        if (known) {
            const quint32* const last = at + count - 1;
            chunks.forEach(0, [&](const Triplet& e) {
                // The slots are known ahead: asking for those some adds on
                // hides the misses of an order that jumps across the matrix.
                constexpr ptrdiff_t ahead = 48;
                const quint32 later = at + ahead <= last ? at[ahead] : 0;
                __builtin_prefetch(stored + later, 1);
                __builtin_prefetch(rows.data() + later, 0);
                const quint32 s = *at++;
                const arma::uword r = quint32(e.ptr()), c = quint32(e.index());
                same = same && c < columns && rows[s] == r && s >= colPtr[c] && s < colPtr[c + 1];
                if (same)
                    stored[s] += e.value();
            });
            return same;
        }
        std::vector<bool> touched(rows.size(), false);
        quint64 distinct = 0;
        chunks.forEach(0, [&](const Triplet& e) {
            const quint32 r = quint32(e.ptr());
            const arma::uword c = quint32(e.index());
            if (!same || c >= columns) {
                same = false;
                return;
            }
            const quint32* begin = rows.data() + colPtr[c];
            const quint32* end = rows.data() + colPtr[c + 1];
            const quint32* found = std::lower_bound(begin, end, r);
            same = found != end && *found == r;
            if (!same)
                return;
            const quint32 s = quint32(found - rows.data());
            *at++ = s;
            if (!touched[s]) {
                touched[s] = true;
                ++distinct;
            }
            stored[s] += e.value();
        });
        bySlots = same && distinct == rows.size();
        return bySlots;
    }
};

namespace {

// An entry of the pattern that no add has reached: adds of exactly zero are
// dropped, and a sum from a first non-zero add is never -0.0.
inline bool untouched(double v)
{
    return std::signbit(v) && v == 0.0;
}

// The entries of a and b (no position in both) in one matrix.
void mergeDisjoint(const arma::SpMat<double>& a, const arma::SpMat<double>& b, arma::SpMat<double>& merged)
{
    merged.zeros(a.n_rows, a.n_cols);
    merged.mem_resize(a.n_nonzero + b.n_nonzero);
    auto* rows = arma::access::rwp(merged.row_indices);
    auto* values = arma::access::rwp(merged.values);
    auto* colPtrs = arma::access::rwp(merged.col_ptrs);
    arma::uword q = 0;
    for (arma::uword c = 0; c < a.n_cols; ++c) {
        colPtrs[c] = q;
        arma::uword p = a.col_ptrs[c], r = b.col_ptrs[c];
        while (p < a.col_ptrs[c + 1] || r < b.col_ptrs[c + 1]) {
            const bool fromA = r == b.col_ptrs[c + 1] || (p < a.col_ptrs[c + 1] && a.row_indices[p] < b.row_indices[r]);
            rows[q] = fromA ? a.row_indices[p] : b.row_indices[r];
            values[q++] = fromA ? a.values[p++] : b.values[r++];
        }
    }
    colPtrs[a.n_cols] = q;
}

}  // namespace

bool OvArmadilloSparseSolverMatrix::beginPatternInsert(const OvCliquePattern& pattern)
{
    if (_batch || _matrix.n_rows != _matrix.n_cols)
        return false;
    // The pattern replaces a kept one, and its bytes.
    _addSlots.reset();
#if defined(__SANITIZE_THREAD__)
    const int team = 1;
#else
    const int team = _options.numThreads() != 0 ? teamSize() : 1;
#endif
    const int threads = std::max(1, OvPhaseThreads::forWork(double(pattern.work()), OvBatchBuildEntriesPerThread, team));
    auto built = std::make_unique<arma::SpMat<double>>();
    bool ok = false;
    try {
        ok = pattern.columns(int(_matrix.n_cols), threads, [&](quint64 nnz, quint64*& colPtr, quint64*& rows) {
            built->zeros(_matrix.n_rows, _matrix.n_cols);
            built->mem_resize(nnz);
            colPtr = arma::access::rwp(built->col_ptrs);
            rows = arma::access::rwp(built->row_indices);
            return true;
        });
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok)
        return false;
    // On the pattern's threads: the first touch of the pages is most of it.
    double* values = arma::access::rwp(built->values);
    const qint64 nnz = qint64(built->n_nonzero);
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const qint64 t = omp_get_thread_num(), team = omp_get_num_threads();
        std::fill(values + nnz * t / team, values + nnz * (t + 1) / team, -0.0);
    }
    _inPlace = std::move(built);
    _cursors.assign(size_t(std::max(OvThreadManager::maxWorkerThreads(), 0)) + 1, {});
    _buildThreads = threads;
    _batch = true;
    return true;
}

namespace {

// The first of the length rows at at not below row, without branches: the
// element's adds jump between columns, so a search's turns are not
// predicted.
inline arma::uword lowerBound(const arma::uword* at, arma::uword length, arma::uword row)
{
    arma::uword base = 0;
    while (length > 1) {
        const arma::uword half = length / 2;
        base += arma::uword(at[base + half - 1] < row) * half;
        length -= half;
    }
    return base + arma::uword(length == 1 && at[base] < row);
}

}  // namespace

void OvArmadilloSparseSolverMatrix::prefetchColumns(const int* columns, int count) const
{
    if (!_inPlace)
        return;
    // The columns of an element lie apart in the matrix: fetched one by one
    // as its adds reach them, each would wait for memory in turn.
    const arma::SpMat<double>& m = *_inPlace;
    const int thread = OvThreadManager::currentId();
    const quint32* cursor =
        unsigned(thread) < _cursors.size() && !_cursors[size_t(thread)].empty() ? _cursors[size_t(thread)].data()
                                                                                 : nullptr;
    for (int i = 0; i < count; ++i) {
        const unsigned c = unsigned(columns[i]);
        if (c >= unsigned(m.n_cols))
            continue;
        const arma::uword first = m.col_ptrs[c], end = m.col_ptrs[c + 1];
        if (cursor)
            __builtin_prefetch(cursor + c, 1);
        for (arma::uword p = first; p < end; p += 8) {
            __builtin_prefetch(m.row_indices + p, 0);
            __builtin_prefetch(m.values + p, 1);
        }
    }
}

bool OvArmadilloSparseSolverMatrix::addInPlace(int thread, int row, int column, double value)
{
    const arma::SpMat<double>& m = *_inPlace;
    if (unsigned(row) >= unsigned(m.n_rows) || unsigned(column) >= unsigned(m.n_cols))
        return false;
    const arma::uword* rows = m.row_indices + m.col_ptrs[column];
    const arma::uword length = m.col_ptrs[column + 1] - m.col_ptrs[column];
    if (length == 0)
        return false;
    // An element's next add in a column mostly lies a few rows after its
    // last one there (the next dof, node or row of nodes), or a few before.
    quint32* cursor = nullptr;
    if (unsigned(thread) < _cursors.size()) {
        std::vector<quint32>& own = _cursors[size_t(thread)];
        if (own.empty())
            own.assign(m.n_cols, 0);
        cursor = &own[size_t(column)];
    }
    const arma::uword r = arma::uword(row);
    arma::uword p = cursor && *cursor < length ? *cursor : 0;
    if (rows[p] < r) {
        const arma::uword stop = std::min(length, p + 12);
        ++p;
        while (p < stop && rows[p] < r)
            ++p;
        if (p == stop && p < length)
            p += lowerBound(rows + p, length - p, r);
    } else if (rows[p] > r) {
        // The nodes of a face go round, not by number.
        const arma::uword stop = p > 4 ? p - 4 : 0;
        while (p > stop && rows[p - 1] >= r)
            --p;
        if (p == stop && p > 0 && rows[p] > r)
            p = lowerBound(rows, p, r);
    }
    if (p == length || rows[p] != r)
        return false;
    if (cursor)
        *cursor = quint32(p);
    arma::access::rwp(m.values)[m.col_ptrs[column] + p] += value;
    return true;
}

bool OvArmadilloSparseSolverMatrix::endInPlace()
{
    arma::SpMat<double>& m = *_inPlace;
    auto* rows = arma::access::rwp(m.row_indices);
    auto* values = arma::access::rwp(m.values);
    auto* colPtrs = arma::access::rwp(m.col_ptrs);
    // Read only up to the first entry to drop: mostly there is none.
    const arma::uword nnz = m.n_nonzero;
    arma::uword q = 0;
    while (q < nnz && !untouched(values[q]))
        ++q;
    if (q < nnz) {
        arma::uword c = arma::uword(std::upper_bound(colPtrs, colPtrs + m.n_cols + 1, q) - colPtrs) - 1;
        arma::uword begin = q, end = colPtrs[c + 1];
        for (;;) {
            for (arma::uword p = begin; p < end; ++p)
                if (!untouched(values[p])) {
                    rows[q] = rows[p];
                    values[q++] = values[p];
                }
            if (++c == m.n_cols)
                break;
            begin = end;
            end = colPtrs[c + 1];
            colPtrs[c] = q;
        }
        colPtrs[m.n_cols] = q;
    }
    // The arrays keep their spare entries: a smaller copy would hold the
    // matrix twice for a moment.
    rows[q] = 0;
    values[q] = 0.0;
    arma::access::rw(m.n_nonzero) = q;
    if (_triplets->size() == 0) {
        _matrix = std::move(m);
        return true;
    }
    arma::SpMat<double> outside;
    const TripletChunks chunks(*_triplets, _buildThreads);
    if (buildCompressedColumns(chunks, m.n_rows, m.n_cols, outside) == 0)
        return false;
    _triplets->clear();
    mergeDisjoint(m, outside, _matrix);
    return true;
}

bool OvArmadilloSparseSolverMatrix::doEnd()
{
    bool ok = false;
    _reusedSlots = false;
    try {
        if (_triplets->loss() != TripletBuffer::NoLoss) {
            OvSparseReportTooLarge();
        } else if (_inPlace) {
            ok = endInPlace();
        } else if (_triplets->size() == 0) {
            _matrix = arma::SpMat<double>(_matrix.n_rows, _matrix.n_cols);
            ok = true;
        } else {
            arma::SpMat<double> built;
            // ThreadSanitizer cannot see libgomp's joins: under it the build
            // runs on one thread (every thread count gives the same bits).
#if defined(__SANITIZE_THREAD__)
            const int threads = 1;
#else
            const int threads = _options.numThreads() != 0 ? teamSize() : 1;
#endif
            const TripletChunks chunks(*_triplets, threads);
            // A build on several threads is cheap enough without the kept
            // pattern and slots, which would cost their memory.
            if (chunks.chunks() > 1)
                _addSlots.reset();
            else if (!_addSlots)
                _addSlots = std::make_unique<AddSlots>();
            int ran = 1;
            if (_addSlots && _addSlots->sum(chunks, _matrix.n_rows, _matrix.n_cols, built)) {
                _reusedSlots = true;
            } else {
                ran = buildCompressedColumns(chunks, _matrix.n_rows, _matrix.n_cols, built);
                if (ran > 0 && _addSlots)
                    _addSlots->keep(built);
            }
            ok = ran > 0;
            if (ok) {
                _matrix = std::move(built);
                _buildThreads = ran;
            }
        }
    } catch (const std::bad_alloc&) {
        _addSlots.reset();
        OvSparseReportOutOfMemory("layout");
        ok = false;
    } catch (const std::exception&) {
        _addSlots.reset();
        ok = false;
    }
    _triplets->clear();
    _inPlace.reset();
    std::vector<std::vector<quint32>>().swap(_cursors);
    _batch = false;
    return ok;
}

int OvArmadilloSparseSolverMatrix::teamSize() const
{
    const int maxThreads = omp_get_max_threads();
    int n = _options.numThreads();
    if (n < 0)
        n = OvThreadManager::maxWorkerThreads();
    return n < 0 ? maxThreads : std::clamp(n, 1, maxThreads);
}

void OvArmadilloSparseSolverMatrix::add(int row, int column, double value)
{
    if (value == 0.0)
        return;
    if (!_batch) {
        OvDirectSolverMatrixBase::add(row, column, value);
        return;
    }
    const int thread = OvThreadManager::currentId();
    if (_inPlace && addInPlace(thread, row, column, value))
        return;
    _triplets->TripletBuffer::appendFromThread(thread, Triplet(row, column, value));
}

void OvArmadilloSparseSolverMatrix::addFromThread(int thread, int row, int column, double value)
{
    if (value == 0.0)
        return;
    if (!_batch) {
        OvDirectSolverMatrixBase::add(row, column, value);
        return;
    }
    if (_inPlace && addInPlace(thread, row, column, value))
        return;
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
    // Indexed by rows and columns alike.
    std::vector<bool> marked(std::max(_matrix.n_rows, columns), false);
    for (int i : valid)
        marked[arma::uword(i)] = true;

    // Counted, then written straight into the new matrix: no copy of the
    // entries on the way. Stored zeros are dropped, as the matrix's own
    // compressed-column constructor drops them.
    _matrix.sync();
    const arma::uword* colPtr = _matrix.col_ptrs;
    const arma::uword* rowIdx = _matrix.row_indices;
    const double* vals = _matrix.values;
    auto kept = [&](arma::uword p) { return !marked[rowIdx[p]] && vals[p] != 0.0; };
    std::vector<arma::uword> newColPtr(columns + 1, 0);
    for (arma::uword c = 0; c < columns; ++c) {
        arma::uword n = 0;
        if (marked[c])
            n = setDiagonal ? 1 : 0;
        else
            for (arma::uword p = colPtr[c]; p < colPtr[c + 1]; ++p)
                n += kept(p) ? 1 : 0;
        newColPtr[c + 1] = newColPtr[c] + n;
    }
    arma::SpMat<double> rebuilt;
    rebuilt.zeros(_matrix.n_rows, columns);
    rebuilt.mem_resize(newColPtr[columns]);
    auto* rows = arma::access::rwp(rebuilt.row_indices);
    auto* values = arma::access::rwp(rebuilt.values);
    for (arma::uword c = 0; c < columns; ++c) {
        arma::uword q = newColPtr[c];
        if (marked[c]) {
            if (setDiagonal) {
                rows[q] = c;
                values[q] = 1.0;
            }
            continue;
        }
        for (arma::uword p = colPtr[c]; p < colPtr[c + 1]; ++p)
            if (kept(p)) {
                rows[q] = rowIdx[p];
                values[q++] = vals[p];
            }
    }
    std::copy(newColPtr.begin(), newColPtr.end(), arma::access::rwp(rebuilt.col_ptrs));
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
    if (_options.numThreads() != 0)
        threads = std::min({teamSize(), int(columns), OvThreadManager::maxWorkerThreads()});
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
    const quint64 slotBytes = _addSlots ? _addSlots->kept.bytes() : 0;
    const quint64 inPlaceBytes =
        _inPlace ? 8 * (quint64(_inPlace->n_cols) + 2 * quint64(_inPlace->n_nonzero) + 4) : 0;
    if (_batch)
        return _triplets->usedMemory() + slotBytes + inPlaceBytes;
    return 8 * (quint64(_matrix.n_cols) + 2 * quint64(_matrix.n_nonzero) + 4) + slotBytes;
}
