/*
 * Stores a square matrix as compressed lines, which are rows when B is 1 and columns when B is 0.
 * The pattern lives in a layout object that several matrices may share, while each matrix holds
 * its own _values array, parallel to the layout's indices. Adds go straight to a stored position
 * or, in tripletList mode, into a buffer that endBatchInsert() sorts, sums and merges. A pattern
 * change that cannot be made in place is built in a separate Arrays object first, and
 * adoptArrays() then installs it, so a failed allocation leaves the old matrix usable.
 */
#include "solver/OvSparseMatrix.h"

#include <omp.h>

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "solver/OvHashCSxSparseMatrixLayoutBuilder.h"
#include "solver/OvOrderFreeSum.h"
#include "solver/OvRadixSort.h"
#include "solver/OvSparseMatrixPerThreadTripletBuffer.h"
#include "solver/OvSparseMatrixSingleTripletBuffer.h"
#include "solver/OvVectorCSxSparseMatrixLayoutBuilder.h"
#include "thread/OvThreadManager.h"

namespace {

// Zero, negative and too large requests all mean the OpenMP maximum: with a maximum of 8, both 0
// and 12 give 8, while 3 stays 3.
int effectiveThreads(int numThreads)
{
    const int maxThreads = omp_get_max_threads();
    return (numThreads < 1 || numThreads > maxThreads) ? maxThreads : numThreads;
}

// The products index their vectors without a bounds check of their own, so a wrong length has to
// be stopped here by an exception.
void checkSize(const arma::Col<double>& v, int n, const char* what)
{
    if (v.n_elem != arma::uword(n))
        throw std::invalid_argument(QStringLiteral("Sparse matrix %1: vector of %2 entries for %3 lines.")
                                        .arg(QLatin1String(what))
                                        .arg(v.n_elem)
                                        .arg(n)
                                        .toStdString());
}

} // namespace

//! Compressed arrays in the making; released unless handed to a layout.
template <typename I, int B>
struct OvSparseMatrix<I, B>::Arrays
{
    // Holds n + 1 offsets: line l takes the positions linePtr[l] up to, but not including,
    // linePtr[l + 1]. Lines with 2, 0 and 3 entries give 0, 2, 2, 5.
    I*      linePtr = nullptr;
    I*      indices = nullptr;
    double* values = nullptr;
    int     nnz = 0;

    Arrays() = default;
    // The destructor frees the arrays, so a copy would free them twice.
    Arrays(const Arrays&) = delete;
    Arrays& operator=(const Arrays&) = delete;
    ~Arrays() { release(); }

    // Works on a half-allocated or already handed over object too, since deleting null does
    // nothing.
    void release()
    {
        delete[] linePtr;
        delete[] indices;
        delete[] values;
        linePtr = indices = nullptr;
        values = nullptr;
    }
    // The offsets are left uninitialised for the caller to fill; only the sentinel behind the
    // closing offset is set. A null pointer converts to false.
    bool allocateLinePtr(int n, int sentinels)
    {
        linePtr = new (std::nothrow) I[size_t(n) + 1 + size_t(sentinels)];
        if (linePtr && sentinels)
            linePtr[n + 1] = Layout::sentinelValue();
        return linePtr;
    }
    //! Index and value arrays of count positions, the sentinel entries 0.
    bool allocateEntries(int count, int sentinels)
    {
        nnz = count;
        // If just one of the two allocations succeeds, the destructor releases it after the caller
        // gives up.
        indices = new (std::nothrow) I[size_t(count) + size_t(sentinels)];
        values = new (std::nothrow) double[size_t(count) + size_t(sentinels)];
        if (!indices || !values)
            return false;
        if (sentinels) {
            indices[count] = I(0);
            values[count] = 0.0;
        }
        return true;
    }
};

template <typename I, int B>
OvSparseMatrix<I, B>::OvSparseMatrix(int n, const OvSparseMatrix* other, OvSparseMatrixOptions options,
                                     bool sentinels)
    : _options(options), _n(n)
{
    if (n < 0)
        throw std::invalid_argument("Sparse matrix with a negative number of lines.");
    // A borrowed layout is marked as shared so that its arrays are not rewritten under another
    // matrix. The borrower keeps a bare pointer with no ownership, so the matrix that owns the
    // layout must outlive its use. In tripletList mode the other matrix is not looked at.
    if (other && _options.mode() != tripletList) {
        _layout = other->_layout;
        _ownedLayout = nullptr;
        _layout->setShared(true);
    } else {
        _ownedLayout = _layout = new Layout(sentinels);
        _builder = createLayoutBuilder(_options.mode(), _layout);
    }
    // A layout that is complete already will not announce it again to this matrix, so the values
    // are allocated here.
    if (!_layout->empty())
        matrixLayoutReady();
    if (_options.mode() != tripletList) {
        _connection = connect(_layout, &OvSparseMatrixLayout::layoutCompleted, this,
                              &OvSparseMatrix::matrixLayoutReady);
    } else if (_options.lowMemory()) {
        _buffer = new OvSparseMatrixSingleTripletBuffer<B>(0, _options.resizeFactor(), _options.numThreads());
    } else {
        _buffer = new OvSparseMatrixPerThreadTripletBuffer<B>(0, _options.resizeFactor(), _options.numThreads());
    }
}

// Only layouts made by this matrix are freed; _ownedLayout is null for a borrowed one. Retired
// layouts are kept until now because other matrices may still have been reading them.
template <typename I, int B>
OvSparseMatrix<I, B>::~OvSparseMatrix()
{
    delete[] _values;
    delete _builder;
    delete _buffer;
    delete _ownedLayout;
    qDeleteAll(_retiredLayouts);
}

// An add to a stored position is a plain read, add and write, so two threads on one entry could
// lose a value. Triplet adds only append to the buffer.
template <typename I, int B>
OvSolverMatrix::ParallelAddMode OvSparseMatrix<I, B>::supportedParallelAddMode() const
{
    // "tripletList" gathers every batch, also once its layout exists.
    return _options.mode() == tripletList ? unlockedParallelAdd : lockedParallelAdd;
}

// In tripletList mode this is false even before the first batch, because that mode takes adds
// without a prepared pattern.
template <typename I, int B>
bool OvSparseMatrix<I, B>::emptyLayout() const
{
    return _options.mode() != tripletList && _layout->empty();
}

// Gives null for tripletList, which set() uses to choose between building the pattern first and
// inserting a batch. The caller owns the result.
template <typename I, int B>
OvSparseMatrixLayoutBuilder* OvSparseMatrix<I, B>::createLayoutBuilder(OvSparseMatrixLayoutMode mode, Layout* layout)
{
    switch (mode) {
    case hashLayout:
        return new OvHashCSxSparseMatrixLayoutBuilder<I, B>(layout);
    case vectorLayout:
        return new OvVectorCSxSparseMatrixLayoutBuilder<I, B>(layout);
    default:
        return nullptr;
    }
}

// Slot for a completed layout: replaces the values by zeros, one for each position and sentinel.
// During a batch it must return at once, since endBatchInsert() calls it after the summed values
// are in place and a fresh array would wipe them.
template <typename I, int B>
void OvSparseMatrix<I, B>::matrixLayoutReady()
{
    if (_batch)
        return;
    delete[] _values;
    _values = new double[size_t(_layout->nnz()) + size_t(_layout->sentinels())]();
}

// Moves this matrix to an empty layout of its own while other matrices go on reading the old one.
// _values is not touched, so until the caller replaces it, it still belongs to the old pattern.
template <typename I, int B>
void OvSparseMatrix<I, B>::useNewOwnedLayout(bool sentinels)
{
    // Disconnecting comes first, while _connection still refers to the old layout; otherwise its
    // completion signal would go on resetting the values of this matrix.
    QObject::disconnect(_connection);
    if (_ownedLayout)
        _retiredLayouts.append(_ownedLayout);  // other matrices still read it
    _ownedLayout = _layout = new Layout(sentinels);
    delete _builder;
    _builder = createLayoutBuilder(_options.mode(), _layout);
    if (_options.mode() != tripletList)
        _connection = connect(_layout, &OvSparseMatrixLayout::layoutCompleted, this,
                              &OvSparseMatrix::matrixLayoutReady);
}

// Takes ownership of the arrays and frees the old values, and the old pattern too if it was
// private. Pointers read from the layout before this call must not be used after it. The arrays
// must have been allocated with this layout's sentinels, because the layout keeps that setting.
template <typename I, int B>
void OvSparseMatrix<I, B>::adoptArrays(Arrays& arrays)
{
    if (!privateLayout()) {
        useNewOwnedLayout(_layout->sentinels());
    } else {
        delete[] _layout->_linePtr;
        delete[] _layout->_indices;
    }
    _layout->_linePtr = arrays.linePtr;
    _layout->_indices = arrays.indices;
    _layout->_numLines = _n;
    _layout->_nnz = arrays.nnz;
    delete[] _values;
    _values = arrays.values;
    // Without this the destructor of arrays would free what the layout and the matrix now hold.
    arrays.linePtr = arrays.indices = nullptr;
    arrays.values = nullptr;
}

// Adds only count their misses, so a bad loop gives one message instead of thousands. The exchange
// reads and resets the counter in one step, so no miss is reported twice.
template <typename I, int B>
void OvSparseMatrix<I, B>::reportIgnored()
{
    const quint64 ignored = _ignored.exchange(0, std::memory_order_relaxed);
    if (ignored)
        OV_LOG(OvSparseLogger(), ErrorLevel, tr("%1 values outside the sparse matrix layout were ignored.").arg(ignored));
}

// No more threads than lines, but at least one even for an empty matrix: 3 lines with 8 threads
// available give 3.
template <typename I, int B>
int OvSparseMatrix<I, B>::lineThreads() const
{
    return std::max(1, std::min(_n, effectiveThreads(_options.numThreads())));
}

// A position outside the pattern reads as 0, and so does every position while the layout exists
// without values, as after clear(false) on a borrowed layout.
template <typename I, int B>
double OvSparseMatrix<I, B>::at(int row, int column) const
{
    if (_layout->empty() || !_values)
        return 0.0;
    const int p = _layout->index(row, column);
    return p < 0 ? 0.0 : _values[p];
}

template <typename I, int B>
bool OvSparseMatrix<I, B>::inLayout(int row, int column) const
{
    return !_layout->empty() && _layout->index(row, column) >= 0;
}

// Overwrites a stored position and never extends the pattern. Unlike add() it does not look at the
// batch state, so it never reaches the triplet buffer. Without values the search is skipped and
// the write counts as ignored.
template <typename I, int B>
void OvSparseMatrix<I, B>::set(int row, int column, double value)
{
    const int p = _values ? _layout->index(row, column) : -1;
    if (p < 0)
        countIgnored();
    else
        _values[p] = value;
}

template <typename I, int B>
void OvSparseMatrix<I, B>::add(int row, int column, double value)
{
    // The test comes before the lookup, so a zero outside the pattern is not counted as ignored.
    if (value == 0.0)
        return;
    if (_batch) {
        addBatch(row, column, value);
        return;
    }
    const int p = _values ? _layout->index(row, column) : -1;
    if (p < 0)
        countIgnored();
    else
        _values[p] += value;
}

template <typename I, int B>
void OvSparseMatrix<I, B>::addBatch(int row, int column, double value)
{
    if (value == 0.0)
        return;
    // buildFromTriplets() uses the line number as an array index without checking it, so nothing
    // out of range may enter the buffer.
    if (!inRange(row, column)) {
        countIgnored();
        return;
    }
    _buffer->append(Triplet(row, column, value));
}

// Takes the position in storage order: line is the row when B is 1 and the column when B is 0. The
// caller names its buffer slot, which must exist and, in a per-thread buffer, must not be used by
// two threads at once.
template <typename I, int B>
void OvSparseMatrix<I, B>::addToPtrIndexFromThread(int thread, int line, int index, double value)
{
    if (value == 0.0)
        return;
    if (!inRange(line, index)) {
        countIgnored();
        return;
    }
    _buffer->appendFromThread(thread, Triplet(line, index, value, true));
}

// Outside tripletList mode this changes nothing and adds keep going to the stored positions.
// Otherwise the first reservation size comes from the options, then from the hint, then from the
// default of 102400.
template <typename I, int B>
bool OvSparseMatrix<I, B>::beginBatchInsert(quint64 sizeHint)
{
    if (_options.mode() != tripletList)
        return true;
    const quint64 n = _options.reserve() ? _options.reserve() : (sizeHint ? sizeHint : 102400);
    try {
        _buffer->reserve(n);
    } catch (const std::length_error&) {
        // length_error derives from std::exception, so its handler has to stand first to keep the
        // two messages apart.
        OvSparseReportTooLarge();
        return false;
    } catch (const std::exception&) {
        OvSparseReportOutOfMemory("layout");
        return false;
    }
    // Set only after the reservation worked; after a failed begin, adds still take the direct
    // path.
    _batch = true;
    return true;
}

// Needs the triplets sorted by line and then index, all within the matrix. A serial pass counts
// the distinct positions and fills the line pointers, then a parallel pass sums the repeats into
// those positions. For lines and indices (0,1), (0,1), (2,0) with three lines the pointers become
// 0, 1, 1, 2. On failure the caller's Arrays object frees whatever was allocated.
template <typename I, int B>
bool OvSparseMatrix<I, B>::buildFromTriplets(const Triplet* t, quint64 count, Arrays& out)
{
    const int sentinels = _layout->sentinels();
    if (!out.allocateLinePtr(_n, sentinels)) {
        OvSparseReportOutOfMemory("layout");
        return false;
    }
    I* linePtr = out.linePtr;
    const int threads = lineThreads();
    // Rounded up, so 10 lines on 4 threads give chunks of 3 lines. An empty matrix gets 1, which
    // avoids a chunk size of 0.
    const qint64 chunk = _n > 0 ? (qint64(_n) + threads - 1) / threads : 1;

    // Line pointers and chunk starts; every chunk begins at the first triplet of a line.
    QVector<quint64> chunkStart;
    qint64 prevLine = -1;
    int prevIndex = -1;
    quint64 u = 0;
    qint64 nextChunkLine = 0;
    for (quint64 i = 0; i < count; ++i) {
        const int line = t[i].ptr();
        const int index = t[i].index();
        if (line == prevLine) {
            if (index != prevIndex)
                ++u;
        } else {
            // Runs over skipped lines as well: an empty line gets the same offset as the line
            // after it. u is raised only afterwards, so it still points at the first position of
            // the new line.
            for (qint64 l = prevLine + 1; l <= line; ++l)
                linePtr[l] = I(u);
            ++u;
            // Only a new line can open a chunk, so two threads never share a line or a repeated
            // position. The limit moves on by one chunk per start, which keeps the number of
            // chunks at or below the number of threads.
            if (line >= nextChunkLine) {
                chunkStart.append(i);
                nextChunkLine += chunk;
            }
        }
        prevLine = line;
        prevIndex = index;
    }
    // Positions and nnz are int, whatever the index type. Offsets that wrapped in the loop do no
    // harm, since they are dropped with the failed build.
    if (u > quint64(INT_MAX)) {
        OvSparseReportTooLarge();
        return false;
    }
    for (qint64 l = prevLine + 1; l <= _n; ++l)
        linePtr[l] = I(u);
    // The closing entry is the end of the last chunk. With no triplets it is the only entry and
    // the number of chunks is 0.
    chunkStart.append(count);

    if (!out.allocateEntries(int(u), sentinels)) {
        OvSparseReportOutOfMemory("layout");
        return false;
    }
    I* indices = out.indices;
    double* values = out.values;
    const int numChunks = chunkStart.size() - 1;
    // Chunks are shared by index, so any team size fills each exactly once.
#pragma omp parallel num_threads(threads) if (count >= OvParallelMinElements)
    {
        // One vector per thread, reused from position to position so that its memory is not
        // allocated anew each time.
        std::vector<double> repeats;
#pragma omp for schedule(static)
        for (int k = 0; k < numChunks; ++k) {
            const quint64 end = chunkStart[k + 1];
            // Only the first line of a chunk needs its pointer: the positions of consecutive lines
            // follow each other without gaps, so pos just counts on.
            qint64 pos = qint64(linePtr[t[chunkStart[k]].ptr()]);
            for (quint64 i = chunkStart[k]; i < end; ++pos) {
                repeats.clear();
                const quint64 first = i;
                for (; i < end && t[i].key() == t[first].key(); ++i)
                    repeats.push_back(t[i].value());
                // The values of a key are gathered first and summed in one call, so each position
                // is written exactly once.
                values[pos] = ovOrderFreeSum(repeats.data(), repeats.data() + repeats.size());
                indices[pos] = I(t[first].index());
            }
        }
    }
    return true;
}

template <typename I, int B>
bool OvSparseMatrix<I, B>::mergeIntoLayout(Arrays& batch)
{
    const I* oldPtr = _layout->_linePtr;
    const I* oldIdx = _layout->_indices;
    // clear(false) on a borrowed layout drops the values but keeps the pattern, so the old values
    // count as zeros here.
    if (!_values)
        _values = new double[size_t(_layout->nnz()) + size_t(_layout->sentinels())]();

    quint64 total = 0;
    for (int l = 0; l < _n; ++l) {
        I p = oldPtr[l], q = batch.linePtr[l];
        const I pe = oldPtr[l + 1], qe = batch.linePtr[l + 1];
        while (p < pe || q < qe) {
            // The end tests stand before the index reads, so neither side is read past the end of
            // its line once it is used up.
            if (q == qe || (p < pe && oldIdx[p] < batch.indices[q]))
                ++p;
            else if (p == pe || batch.indices[q] < oldIdx[p])
                ++q;
            else
                ++p, ++q;
            ++total;
        }
    }
    if (total > quint64(INT_MAX)) {
        OvSparseReportTooLarge();
        return false;
    }
    if (total == quint64(_layout->nnz())) {
        // Every gathered position is stored already: add in place.
        for (int l = 0; l < _n; ++l) {
            I p = oldPtr[l];
            for (I q = batch.linePtr[l]; q < batch.linePtr[l + 1]; ++q) {
                // Needs no end test: the union is no larger than the stored pattern, so each batch
                // index is certain to be found in this line.
                while (oldIdx[p] < batch.indices[q])
                    ++p;
                _values[p] += batch.values[q];
            }
        }
        return true;
    }

    // New positions: the layout becomes the union, old values kept.
    Arrays merged;
    const int sentinels = _layout->sentinels();
    if (!merged.allocateLinePtr(_n, sentinels) || !merged.allocateEntries(int(total), sentinels)) {
        OvSparseReportOutOfMemory("layout");
        return false;
    }
    I k = 0;
    for (int l = 0; l < _n; ++l) {
        merged.linePtr[l] = k;
        I p = oldPtr[l], q = batch.linePtr[l];
        const I pe = oldPtr[l + 1], qe = batch.linePtr[l + 1];
        while (p < pe || q < qe) {
            if (q == qe || (p < pe && oldIdx[p] < batch.indices[q])) {
                merged.indices[k] = oldIdx[p];
                merged.values[k] = _values[p++];
            } else if (p == pe || batch.indices[q] < oldIdx[p]) {
                merged.indices[k] = batch.indices[q];
                merged.values[k] = batch.values[q++];
            } else {
                merged.indices[k] = oldIdx[p];
                merged.values[k] = _values[p++] + batch.values[q++];
            }
            ++k;
        }
    }
    merged.linePtr[_n] = k;
    // Frees the arrays behind oldPtr and oldIdx, so it must follow the last read of them.
    adoptArrays(merged);
    matrixLayoutReady();
    return true;
}

// Turns the gathered triplets into stored values; outside a batch it only reports the ignored
// adds. A batch that lost values is refused as a whole, and after a failure the matrix keeps what
// it held before. In each case the buffer ends up empty and the batch mode is off.
template <typename I, int B>
bool OvSparseMatrix<I, B>::endBatchInsert(bool discard)
{
    reportIgnored();
    if (_options.mode() != tripletList || !_batch)
        return true;
    if (discard) {
        _buffer->clear();
        _batch = false;
        return true;
    }

    bool ok = false;
    if (_buffer->loss() == OvAppendBuffer<Triplet>::TooLarge) {
        OvSparseReportTooLarge();
    } else if (_buffer->loss() == OvAppendBuffer<Triplet>::UnknownThread) {
        OV_LOG(OvSparseLogger(), ErrorLevel,
               tr("Values added from a thread without an insertion buffer were lost."));
    } else if (const Triplet* sorted = _buffer->sortedData(_n, _options.tripletSortStrategy())) {
        Arrays arrays;
        if (buildFromTriplets(sorted, _buffer->size(), arrays)) {
            // The triplets are no longer needed, and freeing them now makes room before a merge
            // allocates the union. The clear further down serves the failed paths.
            _buffer->clear();
            if (_layout->empty()) {
                adoptArrays(arrays);
                matrixLayoutReady();  // batch is still set: a derived matrix takes up the arrays
                ok = true;
            } else {
                ok = mergeIntoLayout(arrays);
            }
        }
    } else {
        OvSparseReportOutOfMemory("layout");
    }
    _buffer->clear();
    _batch = false;
    return ok;
}

// With keepLayout the pattern stays and its values become 0. Otherwise the values go, and the
// pattern too if this matrix owns it; a borrowed layout is left as it is for the others.
template <typename I, int B>
void OvSparseMatrix<I, B>::clear(bool keepLayout)
{
    setSymmetric(false);
    reportIgnored();
    if (!_values)
        return;
    if (keepLayout) {
        std::fill(_values, _values + _layout->nnz(), 0.0);
        return;
    }
    delete[] _values;
    _values = nullptr;
    if (_ownedLayout && _layout == _ownedLayout)
        _layout->clear();
}

// Inserts a diagonal entry of 1.0 into each flagged line and rebuilds the arrays once for all of
// them. The flags must be 0 or 1, because the size comes from counting the ones, and a flagged
// line must not store its diagonal yet, or the position would appear twice. False means that
// nothing was changed.
template <typename I, int B>
bool OvSparseMatrix<I, B>::insertDiagonals(const QVector<char>& lines)
{
    const int missing = int(std::count(lines.begin(), lines.end(), char(1)));
    if (missing == 0)
        return true;
    // An empty layout offers no line pointers to read, so each line is then treated as empty.
    const bool hasLayout = !_layout->empty();
    const quint64 total = quint64(_layout->nnz()) + quint64(missing);
    if (total > quint64(INT_MAX)) {
        OvSparseReportTooLarge();
        return false;
    }
    Arrays arrays;
    const int sentinels = _layout->sentinels();
    if (!arrays.allocateLinePtr(_n, sentinels) || !arrays.allocateEntries(int(total), sentinels)) {
        OvSparseReportOutOfMemory("layout");
        return false;
    }
    I k = 0;
    for (int l = 0; l < _n; ++l) {
        I p = hasLayout ? _layout->_linePtr[l] : I(0);
        const I e = hasLayout ? _layout->_linePtr[l + 1] : I(0);
        arrays.linePtr[l] = k;
        auto copyWhile = [&](auto keep) {
            for (; p < e && keep(_layout->_indices[p]); ++p, ++k) {
                arrays.indices[k] = _layout->_indices[p];
                arrays.values[k] = _values ? _values[p] : 0.0;
            }
        };
        copyWhile([l](I index) { return index < I(l); });
        if (lines[l]) {
            arrays.indices[k] = I(l);
            arrays.values[k++] = 1.0;
        }
        copyWhile([](I) { return true; });
    }
    arrays.linePtr[_n] = k;
    // Installs the values as well, so no matrixLayoutReady() may follow outside a batch; it would
    // zero them.
    adoptArrays(arrays);
    return true;
}

// Stored zeros are changed on the spot, and missing positions are only flagged, so that one
// rebuild inserts them all instead of one for each line.
template <typename I, int B>
void OvSparseMatrix<I, B>::ensureDiagonal()
{
    QVector<char> missing(_n, 0);
    bool any = false;
    for (int i = 0; i < _n; ++i) {
        const int p = _layout->empty() ? -1 : _layout->dindex(i);
        if (p >= 0) {
            if (_values && _values[p] == 0.0)
                _values[p] = 1.0;
        } else {
            missing[i] = 1;
            any = true;
        }
    }
    if (any)
        insertDiagonals(missing);
}

// Removes or zeroes the given rows and columns, with 1.0 on their diagonal if asked. Duplicate
// indices do no harm, since they set the same mark again, and indices out of range are reported
// and skipped. Even with keepLayout the pattern can grow by missing diagonal positions.
template <typename I, int B>
void OvSparseMatrix<I, B>::clearLineAndColumnSet(const QList<int>& list, bool setDiagonal, bool keepLayout)
{
    if (list.isEmpty())
        return;
    QVector<char> marked(_n, 0);
    bool anyMarked = false;
    for (int i : list) {
        // The cast turns a negative index into a huge one, so a single comparison catches both
        // ends of the range.
        if (unsigned(i) >= unsigned(_n)) {
            OV_LOG(OvSparseLogger(), ErrorLevel,
                   tr("Index %1 outside 0 to %2 skipped in clearLineAndColumnSet.").arg(i).arg(_n - 1));
            continue;
        }
        marked[i] = 1;
        anyMarked = true;
    }
    if (!anyMarked)
        return;

    // A unit diagonal needs a stored position: insert the missing ones.
    if (setDiagonal) {
        QVector<char> missing(_n, 0);
        for (int i = 0; i < _n; ++i)
            missing[i] = marked[i] && (_layout->empty() || _layout->dindex(i) < 0);
        // Done before any value is cleared, so a failed insertion leaves the matrix as it was.
        if (!insertDiagonals(missing))
            return;
    }
    if (_layout->empty())
        return;
    if (!_values)
        _values = new double[size_t(_layout->nnz()) + size_t(_layout->sentinels())]();

    I* linePtr = _layout->_linePtr;
    I* indices = _layout->_indices;
    if (keepLayout) {
        for (int l = 0; l < _n; ++l) {
            if (marked[l]) {
                std::fill(_values + linePtr[l], _values + linePtr[l + 1], 0.0);
                // The search is sure to succeed, since missing diagonal positions were inserted
                // above; a failed one would give a negative position.
                if (setDiagonal)
                    _values[_layout->indexWorker(linePtr[l], linePtr[l + 1], l)] = 1.0;
            } else {
                for (I p = linePtr[l]; p < linePtr[l + 1]; ++p)
                    if (marked[int(indices[p])])
                        _values[p] = 0.0;
            }
        }
        return;
    }

    // Counts what remains, which gives the exact size of fresh arrays: one entry per marked line
    // with setDiagonal, plus the entries of the other lines in unmarked columns.
    qint64 kept = 0;
    for (int l = 0; l < _n; ++l) {
        if (marked[l]) {
            kept += setDiagonal ? 1 : 0;
        } else {
            for (I p = linePtr[l]; p < linePtr[l + 1]; ++p)
                kept += marked[int(indices[p])] ? 0 : 1;
        }
    }
    const qint64 removed = qint64(_layout->nnz()) - kept;
    // Fresh, smaller arrays need both a large gain, from 1747627 removed entries on, and more than
    // a fifth of the total. Removing 2 million of 8 million (0.25) reallocates; 2 million of 20
    // million (0.1) compacts in place.
    const bool freeMemory = removed * 12 > 20971520 && double(removed) / double(_layout->nnz()) > 0.2;
    const int sentinels = _layout->sentinels();
    Arrays fresh;
    // A layout that is not private must not be compacted in place, because other matrices read the
    // same arrays.
    const bool inPlace = privateLayout() && !freeMemory;
    if (!inPlace && (!fresh.allocateLinePtr(_n, sentinels) || !fresh.allocateEntries(int(kept), sentinels))) {
        OvSparseReportOutOfMemory("layout");
        return;
    }
    I* outPtr = inPlace ? linePtr : fresh.linePtr;
    I* outIdx = inPlace ? indices : fresh.indices;
    double* outVal = inPlace ? _values : fresh.values;
    I k = 0;
    for (int l = 0; l < _n; ++l) {
        // In place, outPtr and linePtr are the same array, so both ends of the line are read
        // before its pointer is overwritten.
        const I s = linePtr[l];
        const I e = linePtr[l + 1];
        outPtr[l] = k;
        if (marked[l]) {
            // The write position never overtakes the read position: a marked line stored its
            // diagonal already, so the one entry written fits in the space the line gives up.
            if (setDiagonal) {
                outIdx[k] = I(l);
                outVal[k++] = 1.0;
            }
            continue;
        }
        for (I p = s; p < e; ++p)
            if (!marked[int(indices[p])]) {
                outIdx[k] = indices[p];
                outVal[k++] = _values[p];
            }
    }
    outPtr[_n] = k;
    if (inPlace) {
        // The arrays keep their allocated length; only the count shrinks, and the sentinels move
        // to just behind the last kept entry.
        _layout->_nnz = int(k);
        if (sentinels) {
            outPtr[_n + 1] = Layout::sentinelValue();
            outIdx[k] = I(0);
            outVal[k] = 0.0;
        }
    } else {
        adoptArrays(fresh);
    }
}

// zeros() also sets the size of y, so y may come in with any length, but it must not be the same
// vector as x, whose values would be lost.
template <typename I, int B>
void OvSparseMatrix<I, B>::mul(const arma::Col<double>& x, arma::Col<double>& y) const
{
    y.zeros(_n);
    mulAdd(x, y);
}

// Shared loop of mulAdd() and absMulAdd(), which differ only in what entry makes of a stored
// value. x and y must be different vectors, since y changes while x is still read. The lengths are
// checked first, so a wrong one throws even for an empty matrix.
template <typename I, int B>
template <typename Entry>
void OvSparseMatrix<I, B>::productAdd(const arma::Col<double>& x, arma::Col<double>& y, Entry entry) const
{
    checkSize(x, _n, "product");
    checkSize(y, _n, "product");
    if (_layout->empty() || !_values)
        return;
    const I* linePtr = _layout->_linePtr;
    const I* indices = _layout->_indices;
    for (int l = 0; l < _n; ++l) {
        // Stored rows gather a whole sum for one y entry; stored columns scatter one x entry over
        // many rows. Both give y += A x.
        if (B) {
            double sum = 0.0;
            for (I p = linePtr[l]; p < linePtr[l + 1]; ++p)
                sum += entry(_values[p]) * x[indices[p]];
            y[l] += sum;
        } else {
            const double xl = x[l];
            for (I p = linePtr[l]; p < linePtr[l + 1]; ++p)
                y[indices[p]] += xl * entry(_values[p]);
        }
    }
}

template <typename I, int B>
void OvSparseMatrix<I, B>::mulAdd(const arma::Col<double>& x, arma::Col<double>& y) const
{
    productAdd(x, y, [](double v) { return v; });
}

template <typename I, int B>
void OvSparseMatrix<I, B>::absMulAdd(const arma::Col<double>& x, arma::Col<double>& y) const
{
    productAdd(x, y, [](double v) { return std::abs(v); });
}

// y takes part in the maximum, so it must be initialised by the caller, with zeros for the plain
// row maxima. Stored columns spread a row over many lines, which is why the target is then picked
// by index.
template <typename I, int B>
void OvSparseMatrix<I, B>::absRowMax(arma::Col<double>& y) const
{
    checkSize(y, _n, "absRowMax");
    if (_layout->empty() || !_values)
        return;
    const I* linePtr = _layout->_linePtr;
    const I* indices = _layout->_indices;
    for (int l = 0; l < _n; ++l)
        for (I p = linePtr[l]; p < linePtr[l + 1]; ++p) {
            double& top = y[B ? l : int(indices[p])];
            top = std::max(top, std::abs(_values[p]));
        }
}

// The product goes into its own vector first, so y may be the same vector as x here.
template <typename I, int B>
void OvSparseMatrix<I, B>::mulSub(const arma::Col<double>& x, arma::Col<double>& y) const
{
    arma::Col<double> product;
    mul(x, product);
    checkSize(y, _n, "product");
    y -= product;
}

template <typename I, int B>
void OvSparseMatrix<I, B>::columnMulAdd(int column, arma::Col<double>& y, double factor, const bool* skip) const
{
    if (unsigned(column) >= unsigned(_n))
        throw std::out_of_range("Sparse matrix columnMulAdd: column outside the matrix.");
    checkSize(y, _n, "columnMulAdd");
    if (_layout->empty() || !_values)
        return;
    // With stored rows a column is scattered, so each row needs a search; with stored columns it
    // is one contiguous line.
    if (B) {
        for (int r = 0; r < _n; ++r) {
            if (skip && skip[r])
                continue;
            const int p = _layout->index(r, column);
            if (p >= 0)
                y[r] += factor * _values[p];
        }
    } else {
        const I* linePtr = _layout->_linePtr;
        for (I p = linePtr[column]; p < linePtr[column + 1]; ++p) {
            const int r = int(_layout->_indices[p]);
            if (!skip || !skip[r])
                y[r] += factor * _values[p];
        }
    }
}

// Computes each entry of the sum in a temporary triplet matrix and then takes over its arrays. The
// tolerance applies to the sum, so a stored entry can vanish: -3 stored plus 1 * 3 gives 0 and is
// dropped. The work is O(n^2) even for sparse vectors. If the batch fails, this matrix stays
// unchanged.
template <typename I, int B>
void OvSparseMatrix<I, B>::matAdd(const arma::Col<double>& a, const arma::Col<double>& b, double tolerance)
{
    checkSize(a, _n, "matAdd");
    checkSize(b, _n, "matAdd");
    OvSparseMatrixOptions options = _options;
    // The temporary gathers triplets whatever the mode of this matrix, so no pattern has to be
    // known beforehand.
    options.setMode(tripletList);
    OvSparseMatrix temp(_n, nullptr, options, _layout->sentinels());

    // The product has at most na * nb nonzero entries, which serves as the size hint unless more
    // positions are stored already.
    const quint64 na = quint64(arma::accu(a != 0.0));
    const quint64 nb = quint64(arma::accu(b != 0.0));
    if (!temp.beginBatchInsert(std::max(na * nb, quint64(_layout->nnz())))) {
        OvSparseReportOutOfMemory("matAdd");
        return;
    }

    const bool stored = !_layout->empty() && _values;
    auto addLine = [&](int l, int slot) {
        I p = stored ? _layout->_linePtr[l] : I(0);
        const I e = stored ? _layout->_linePtr[l + 1] : I(0);
        for (int j = 0; j < _n; ++j) {
            // The line is the row for B 1 and the column for B 0, so the two vectors swap roles.
            double v = B ? a[l] * b[j] : b[l] * a[j];
            // Stored indices ascend, so p keeps pace with j. It moves on even if the sum is
            // dropped below; otherwise later entries of the line would never match.
            if (p < e && _layout->_indices[p] == I(j))
                v += _values[p++];
            if (std::fabs(v) > tolerance && v != 0.0)
                temp.addToPtrIndexFromThread(slot, l, j, v);
        }
    };
    // Slots 1 to t must exist in the buffer, so the team stays within the
    // thread manager's workers; without workers it runs serially in slot 0.
    int threads = 0;
    // Here an option of 0 means serial, while lineThreads() would read it as the maximum.
    if (_options.numThreads() != 0)
        threads = std::min(lineThreads(), OvThreadManager::maxWorkerThreads());
    if (threads < 1) {
        for (int l = 0; l < _n; ++l)
            addLine(l, 0);
    } else {
#pragma omp parallel for schedule(static) num_threads(threads) if (quint64(_n) * quint64(_n) >= OvParallelMinElements)
        // Each line belongs to one thread and each position is added once, so the result does not
        // depend on the schedule. Without a team, slot 1 takes all lines.
        for (int l = 0; l < _n; ++l)
            addLine(l, omp_get_thread_num() + 1);
    }

    if (!temp.endBatchInsert(false)) {
        OvSparseReportOutOfMemory("matAdd");
        return;
    }
    setSymmetric(false);
    Arrays arrays;
    // Moves the arrays out of the temporary. Its pointers must become null and its counts 0, or
    // its destructor would free the memory that this matrix now owns.
    arrays.linePtr = temp._layout->_linePtr;
    arrays.indices = temp._layout->_indices;
    arrays.nnz = temp._layout->_nnz;
    arrays.values = temp._values;
    temp._layout->_linePtr = temp._layout->_indices = nullptr;
    temp._layout->_numLines = temp._layout->_nnz = 0;
    temp._values = nullptr;
    adoptArrays(arrays);
}

// All three arrays must follow one pattern. a or b may be _values itself, since position p is read
// before it is written and no other position is touched.
template <typename I, int B>
void OvSparseMatrix<I, B>::combine(const double* a, const double* b, double factor)
{
    const int nnz = _layout->nnz();
    for (int p = 0; p < nnz; ++p)
        _values[p] = factor * b[p] + a[p];
}

// Takes one of three ways: scaling when both operands are this matrix, a position by position sum
// over one common pattern, or a walk over the full n x n grid for anything else, including other
// matrix classes. The last costs O(n^2) lookups in each operand.
template <typename I, int B>
void OvSparseMatrix<I, B>::set(OvSolverMatrix* a, OvSolverMatrix* b, double factor, bool sameLayoutSize)
{
    // Read before anything changes, as a or b may be this matrix; it stays symmetric only if all
    // three were.
    const bool keepSymmetric = symmetric() && a->symmetric() && b->symmetric();
    if (symmetric() && !keepSymmetric)
        setSymmetric(false);

    // this + factor * this is a scaling by 1 + factor, so a factor of 1 doubles each value.
    if (a == this && b == this) {
        if (_values)
            for (int p = 0; p < _layout->nnz(); ++p)
                _values[p] *= 1.0 + factor;
        return;
    }

    auto* A = dynamic_cast<OvSparseMatrix*>(a);
    auto* Bm = dynamic_cast<OvSparseMatrix*>(b);
    // Position by position only over one pattern: the flag alone proves nothing.
    auto samePattern = [sameLayoutSize](const OvSparseMatrix* x, const OvSparseMatrix* y) {
        return x->_layout == y->_layout || (sameLayoutSize && x->_layout->samePattern(*y->_layout));
    };
    if (A && Bm && A->_values && Bm->_values && samePattern(A, Bm)) {
        // Neither operand can be this matrix in this branch, as its pattern would then match.
        // Installing the copied pattern therefore cannot free values that combine() still reads.
        if (!samePattern(this, A)) {
            Arrays arrays;
            const Layout& source = *A->_layout;
            const int sentinels = _layout->sentinels();
            if (!arrays.allocateLinePtr(_n, sentinels) || !arrays.allocateEntries(source.nnz(), sentinels)) {
                OvSparseReportOutOfMemory("set");
                return;
            }
            std::copy(source._linePtr, source._linePtr + _n + 1, arrays.linePtr);
            std::copy(source._indices, source._indices + source.nnz(), arrays.indices);
            adoptArrays(arrays);
            // The adopted values were never initialised. They are dropped and matrixLayoutReady()
            // allocates zeros, for which the batch flag must be off for a moment, since it returns
            // early during a batch.
            delete[] _values;
            _values = nullptr;
            const bool batch = _batch;
            _batch = false;
            matrixLayoutReady();
            _batch = batch;
        } else if (!_values) {
            matrixLayoutReady();
        }
        combine(A->_values, Bm->_values, factor);
        setSymmetric(keepSymmetric);
        return;
    }

    // General path over the n x n grid; a and b are read through the interface.
    OvSparseMatrix* detached = nullptr;
    // An operand that is this matrix hands its contents to a helper object, so they can still be
    // read while this matrix is rebuilt. Both operands being this matrix was dealt with above.
    if (a == this) {
        detached = detachAndClear();
        a = detached;
    } else if (b == this) {
        detached = detachAndClear();
        b = detached;
    } else {
        delete[] _values;
        _values = nullptr;
        if (privateLayout())
            _layout->clear();
        else
            useNewOwnedLayout(_layout->sentinels());
    }
    // The union in the middle row serves as an estimate for all rows: 7 positions there and 100
    // lines give a batch hint of 700. It only guides sizes, so a poor guess changes no result.
    int k = 0;
    for (int c = 0; c < _n; ++c)
        k += (a->inLayout(_n / 2, c) || b->inLayout(_n / 2, c)) ? 1 : 0;
    if (_builder) {
        bool ok = _builder->begin(_n, k);
        for (int r = 0; ok && r < _n; ++r)
            for (int c = 0; ok && c < _n; ++c)
                if (a->inLayout(r, c) || b->inLayout(r, c))
                    ok = _builder->addEntry(r, c);
        if (ok && _builder->end()) {
            // Values follow in a second walk, because set() reaches only positions of a finished
            // pattern. Positions where both operands are 0 stay stored as zeros.
            for (int r = 0; r < _n; ++r)
                for (int c = 0; c < _n; ++c) {
                    const double av = a->at(r, c);
                    const double bv = b->at(r, c);
                    if (av != 0.0 || bv != 0.0)
                        set(r, c, bv * factor + av);
                }
        }
    } else if (beginBatchInsert(quint64(_n) * quint64(k))) {
        // add() skips zeros, so a position whose sum is 0 is not stored on this path, unlike on
        // the one with a builder.
        for (int r = 0; r < _n; ++r)
            for (int c = 0; c < _n; ++c)
                if (a->inLayout(r, c) || b->inLayout(r, c))
                    add(r, c, a->at(r, c) + b->at(r, c) * factor);
        endBatchInsert(false);
    } else {
        OvSparseReportOutOfMemory("set");
    }
    // Deleted only now, since a or b may point to it up to the last read.
    delete detached;
    setSymmetric(keepSymmetric);
}

// Moves pattern and values into a new matrix that the caller must delete, and leaves this one
// empty with a fresh layout. The layout and builder made by the constructor are thrown away to
// make room for the moved ones.
template <typename I, int B>
OvSparseMatrix<I, B>* OvSparseMatrix<I, B>::detachAndClear()
{
    auto* detached = new OvSparseMatrix(_n, nullptr, _options, _layout->sentinels());
    // The connection belongs to the layout deleted below. The moved layout is not connected again,
    // so it cannot reset the detached values.
    QObject::disconnect(detached->_connection);
    delete detached->_builder;
    delete detached->_ownedLayout;
    detached->_layout = _layout;
    detached->_values = _values;
    // Deleting the detached matrix must not free a layout that others read, so that matrix only
    // borrows it and the retired list keeps it alive. An unshared layout moves over with its
    // builder.
    if (_ownedLayout && _layout->shared()) {
        // Other matrices read this layout: it stays with this matrix.
        _retiredLayouts.append(_ownedLayout);
        detached->_ownedLayout = nullptr;
        detached->_builder = nullptr;
        delete _builder;
    } else {
        detached->_ownedLayout = _ownedLayout;
        detached->_builder = _builder;
    }
    QObject::disconnect(_connection);
    // The detached matrix owns the array now; keeping the pointer would free it twice.
    _values = nullptr;
    _ownedLayout = _layout = new Layout(detached->_layout->sentinels());
    _builder = createLayoutBuilder(_options.mode(), _layout);
    if (_options.mode() != tripletList)
        _connection = connect(_layout, &OvSparseMatrixLayout::layoutCompleted, this,
                              &OvSparseMatrix::matrixLayoutReady);
    return detached;
}

// The definitions above are only in this file, so other combinations of index type and line order
// would need an instantiation here. The first stores rows with int indices, the second columns
// with the 64-bit type that Armadillo uses.
template class OvSparseMatrix<int, 1>;
template class OvSparseMatrix<quint64, 0>;
