/*
 * Builds a regular grid over the padded bounding box of the mesh nodes, stores references in
 * buckets that serve one or more grid cells, and answers nearest, radius and count queries from
 * them. build() reads the options, sizes box and grid, inserts the values and then computes a
 * tight box per bucket. When a bucket is full, insertion splits it if cells share it, otherwise
 * halves the grid along one dimension, and as a last resort lets the bucket grow. Searches leave
 * the buckets unchanged and keep their work lists and visit marks in a per-thread Scratch.
 * Distances handed back are squared.
 */
#include "OvpMmBucketIndexBase.h"

#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvMesh.h"
#include "mesh/OvNodeSet.h"
#include "model/OvModelData.h"
#include "model/OvMultiGaussCoordinates.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "thread/OvThreadManager.h"

#include "luakit/LuaTable.h"
#include "luakit/LuaTraverse.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvpMmBucketIndex", text);
}

// The integer at key, rounded, or def when absent; false for a value that is
// no finite number within int (a variant would read 'x' or a table as 0).
bool readInt(const QVariantMap& options, const char* key, int def, int* out)
{
    const QVariant v = options.value(QLatin1String(key));
    if (!v.isValid() || v.isNull()) {
        *out = def;
        return true;
    }
    bool ok = false;
    const double d = std::round(v.toDouble(&ok));
    if (!ok || v.userType() == QMetaType::Bool || !(std::fabs(d) <= std::numeric_limits<int>::max()))
        return false;
    *out = int(d);
    return true;
}

// An absent or null key gives def, so an option that defaults to true has to be set to false
// explicitly.
bool readBool(const QVariantMap& options, const char* key, bool def)
{
    const QVariant v = options.value(QLatin1String(key));
    return v.isValid() && !v.isNull() ? v.toBool() : def;
}

// The grid grows by refinement only while it stays below this many cells.
qint64 gridCellLimit(qint64 references)
{
    // At least 2^20 cells, or 16 per reference if that is more: 1000 references give 1048576,
    // 100000 give 1600000. The upper bound of 2^30 keeps the cell count, and the cell ids, within
    // int.
    return std::min<qint64>(std::max<qint64>(qint64(1) << 20, 16 * references), qint64(1) << 30);
}

}  // namespace

template <class T>
OvpMmBucketIndexBase<T>::Scratch::Scratch() = default;

template <class T>
OvpMmBucketIndexBase<T>::Scratch::~Scratch() = default;

// Takes no lock: a thread whose id is below _numScratch has a slot of its own, and two leases
// taken in one thread refer to the same Scratch. Code that holds a lease must therefore not call a
// method that refills lists it is still reading.
template <class T>
OvpMmBucketIndexBase<T>::ScratchLease::ScratchLease(const OvpMmBucketIndexBase* index)
{
    const int id = OvThreadManager::currentId();
    if (id >= 0 && id < index->_numScratch) {
        _scratch = &index->_scratch[id];
        return;
    }
    // A thread beyond the slots (the index was built before the workers
    // existed) keeps one scratch for the index it searched last.
    thread_local quint64 owner = 0;
    thread_local std::unique_ptr<Scratch> spare;
    // Serials start at 1, so owner 0 matches no built index and the first use allocates. Comparing
    // serials instead of addresses keeps a new index, placed where a destroyed one was, from
    // picking up stale visit marks.
    if (owner != index->_serial || !spare) {
        spare.reset(new Scratch);
        owner = index->_serial;
    }
    _scratch = spare.get();
}

template <class T>
OvpMmBucketIndexBase<T>::OvpMmBucketIndexBase(OvSimulationData* simulationData, const QString& id,
                                              const QString& description, const OvLogCategory& logger,
                                              GSBIType type)
    : OvpMmBucketIndex(simulationData, id, description, logger, type)
{
}

template <class T>
OvpMmBucketIndexBase<T>::OvpMmBucketIndexBase(OvSimulationData* simulationData, const OvMesh* mesh,
                                              const OvLogCategory& logger, GSBIType type)
    : OvpMmBucketIndex(simulationData, mesh, logger, type)
{
}

template <class T>
OvpMmBucketIndexBase<T>::~OvpMmBucketIndexBase() = default;

// The mesh must be bound before build(), which needs the coordinate accessor and the dimension. A
// missing mesh or a refused option is logged here from _buildError; when acceptMesh says no, the
// method just returns false.
template <class T>
bool OvpMmBucketIndexBase<T>::loadPrivateData(LuaTable& table)
{
    const QString meshId = table.getField("mesh").toString();
    OvMesh* mesh = simulationData()->modelData()->meshes().value(meshId);
    if (!mesh) {
        refuse("mesh");
        OV_LOG(logger(), ErrorLevel, _buildError);
        return false;
    }
    if (!acceptMesh(mesh, meshId))
        return false;
    bindMesh(mesh);
    QVariantMap options;
    table.traverse(LuaTraverseQVariantMap(options));
    if (build(options))
        return true;
    OV_LOG(logger(), ErrorLevel, _buildError);
    return false;
}

// Its result is false in every case, so build() can record the message and leave in one statement.
template <class T>
bool OvpMmBucketIndexBase<T>::refuse(const char* key)
{
    _buildError = tr("Spatial index: Invalid value for '%1' while loading '%2' spatial index.")
                      .arg(QLatin1String(key), id());
    return false;
}

// Leaves at the first refused option with _buildError set and _built untouched. The checks on
// capacity and starting size come before the grid is made: a capacity of 0 would divide by zero in
// autoGridStartingSize and could not be doubled by a growing bucket.
template <class T>
bool OvpMmBucketIndexBase<T>::build(const QVariantMap& options)
{
    _activeOnly = readBool(options, "activeOnly", true);
    _info = readBool(options, "info", false);
    int ruleSet = 1;
    if (!readInt(options, "capacity", 10, &_capacity) || _capacity < 1)
        return refuse("capacity");
    if (!readInt(options, "gridStartingSize", -1, &_gridStartingSize) || _gridStartingSize == 0)
        return refuse("gridStartingSize");
    if (!readInt(options, "nRefineMax", 4, &_nRefineMax) || _nRefineMax < 0)
        return refuse("nRefineMax");
    if (!coordAccessor() || ndim() < 1)
        return refuse("mesh");
    if (!readInt(options, "ruleSet", 1, &ruleSet))
        return refuse("ruleSet");
    // Options count rule sets from 1, the index from 0: ruleSet 1 is stored as 0.
    _ruleSet = ruleSet - 1;
    if (!initKind(options))
        return refuse("ruleSet");
    // Any negative size, including the default -1, asks for an automatic one; 0 was refused above.
    if (_gridStartingSize < 0)
        _gridStartingSize = autoGridStartingSize();

    const int n = ndim();
    _gridLevels.fill(0, n);
    _boxMin.set_size(n);
    _boxMax.set_size(n);
    // The box starts inverted, so the first node sets both bounds in each dimension.
    _boxMin.fill(std::numeric_limits<double>::max());
    _boxMax.fill(-std::numeric_limits<double>::max());
    const OvValueAccessor* coords = coordAccessor();
    const int numNodes = coords->size();
    for (int i = 0; i < numNodes; ++i) {
        const double* x = coords->valueAt(i, nullptr);
        for (int d = 0; d < n; ++d) {
            _boxMin[d] = std::min(_boxMin[d], x[d]);
            _boxMax[d] = std::max(_boxMax[d], x[d]);
        }
    }
    if (numNodes == 0) {
        // Without nodes the box would stay inverted; a box from -1 to 1 keeps the cell lengths
        // positive.
        _boxMin.fill(-1.0);
        _boxMax.fill(1.0);
    } else {
        // Each side gets a margin of 5 percent, which keeps the outermost nodes off the upper
        // edge, where a coordinate counts as outside. An extent from 0 to 10 becomes -0.5 to 10.5.
        // A flat dimension beside it takes its margin from the longest extent, again 0.5, and a
        // mesh whose nodes all coincide gets 1.0 on each side.
        double longest = 0.0;
        for (int d = 0; d < n; ++d)
            longest = std::max(longest, _boxMax[d] - _boxMin[d]);
        // A flat dimension (a planar mesh in three coordinates) still needs cells.
        const double flat = longest > 0.0 ? 0.05 * longest : 1.0;
        for (int d = 0; d < n; ++d) {
            const double delta = _boxMax[d] > _boxMin[d] ? 0.05 * (_boxMax[d] - _boxMin[d]) : flat;
            _boxMin[d] -= delta;
            _boxMax[d] += delta;
        }
    }

    // Computed in double so that the range can be tested before the conversion to int. In two
    // dimensions a starting size of 50000 gives 2.5e9 cells, above the int maximum, and is
    // refused.
    const double cells = std::pow(double(_gridStartingSize), n);
    if (cells > double(std::numeric_limits<int>::max()))
        return refuse("gridStartingSize");
    const int numCells = int(cells);
    _buckets.clear();
    _buckets.reserve(numCells);
    _gridToBucket.resize(numCells);
    // At the start each cell has its own bucket, with bucket id, list position and cell id equal.
    // Sharing begins with the first refinement.
    for (int i = 0; i < numCells; ++i) {
        _buckets.append(Bucket(i, i, _capacity));
        _gridToBucket[i] = i;
    }
    _storedRefs = 0;
    _maxGridCells = gridCellLimit(expectedReferences());

    static std::atomic<quint64> serials{0};
    // The counter is atomic, so indexes built in parallel get different serials. Serial and
    // scratch slots must be in place before insertValues(), because a full bucket takes a
    // ScratchLease during insertion.
    _serial = ++serials;
    _numScratch = std::max(OvThreadManager::maxWorkerThreads(), 0) + 1;
    _scratch.reset(new Scratch[_numScratch]);

    // The bucket boxes are computed from the final contents, so this has to follow the last
    // insertion. A reference added later could lie outside its bucket's box and be skipped by a
    // search.
    insertValues();
    computeBucketBoxes();
    _built = true;
    if (_info)
        printInfo();
    return true;
}

// Aims at about one full bucket per cell. With 1000 references, capacity 10 and three dimensions,
// 100 buckets are wanted; the cube root is 4.64, cut to 4, plus 1 gives 5 cells per dimension, 125
// in all. The added 1 also keeps the size from being 0 when there are no references.
template <class T>
int OvpMmBucketIndexBase<T>::autoGridStartingSize() const
{
    const double perBucket = double(autoReferenceCount()) / _capacity;
    return int(std::pow(perBucket, 1.0 / ndim())) + 1;
}

// ------------------------------------------------------------ grid arithmetic

template <class T>
int OvpMmBucketIndexBase<T>::getGridSize(int d) const
{
    // Each level doubles the starting size: 5 cells at level 2 are 20.
    return int(std::ldexp(double(_gridStartingSize), _gridLevels[d]));
}

template <class T>
void OvpMmBucketIndexBase<T>::getGridSizes(QVector<int>& sizes) const
{
    sizes.resize(ndim());
    for (int d = 0; d < ndim(); ++d)
        sizes[d] = getGridSize(d);
}

// Writes a valid cell index to c even when it returns false, and clampedCrd relies on that. With 5
// cells of length 2 starting at 0, x = 7 gives t = 3.5 and cell 3; x = -1 gives t = -0.5 and still
// counts as inside cell 0; x = -3 is outside with c = 0; x = 10 gives t = 5 and is outside with c
// = 4.
template <class T>
bool OvpMmBucketIndexBase<T>::getGridDimCrd(int d, double x, int& c) const
{
    const int size = getGridSize(d);
    const double t = (x - _boxMin[d]) / (getGridLength(d) / size);
    // Truncation toward zero: less than one cell below the box is cell 0.
    if (!(t > -1.0)) {
        c = 0;
        return false;
    }
    if (t >= size) {
        c = size - 1;
        return false;
    }
    c = int(t);
    return true;
}

template <class T>
bool OvpMmBucketIndexBase<T>::getGridCrd(const arma::Col<double>& point, QVector<int>& crd) const
{
    checkPoint(point);
    crd.resize(ndim());
    bool inside = true;
    // The call stands to the left of && so that it still runs, and sets crd[d], after an earlier
    // dimension was found outside.
    for (int d = 0; d < ndim(); ++d)
        inside = getGridDimCrd(d, point[d], crd[d]) && inside;
    return inside;
}

// Gives -1 for a point outside the grid, unlike clampedGridId, which moves it to an edge cell.
template <class T>
int OvpMmBucketIndexBase<T>::getGridId(const arma::Col<double>& point) const
{
    QVector<int> crd;
    if (!getGridCrd(point, crd))
        return -1;
    QVector<int> sizes;
    getGridSizes(sizes);
    return gridLinearizeCrd(crd, sizes);
}

// Dimension 0 varies fastest. With sizes 5, 4, 6 the coordinates (2, 1, 3) give 2 + 1*5 + 3*20 =
// 67.
template <class T>
int OvpMmBucketIndexBase<T>::gridLinearizeCrd(const QVector<int>& crd, const QVector<int>& sizes) const
{
    int id = 0;
    int stride = 1;
    for (int d = 0; d < crd.size(); ++d) {
        id += crd[d] * stride;
        stride *= sizes[d];
    }
    return id;
}

// Inverse of gridLinearizeCrd, taking the largest stride first. With sizes 5, 4, 6, id 67 gives
// 67/20 = 3 with rest 7, then 7/5 = 1 with rest 2, then 2: the coordinates (2, 1, 3).
template <class T>
void OvpMmBucketIndexBase<T>::gridExtractId(int id, const QVector<int>& sizes, QVector<int>& crd) const
{
    const int n = sizes.size();
    crd.resize(n);
    for (int d = n - 1; d >= 0; --d) {
        int stride = 1;
        for (int k = 0; k < d; ++k)
            stride *= sizes[k];
        crd[d] = id / stride;
        id %= stride;
    }
}

// The strict comparison lets the lowest dimension win among equal cell lengths, so refining cubic
// cells starts with dimension 0.
template <class T>
int OvpMmBucketIndexBase<T>::getMaxCellLengthDim() const
{
    int best = -1;
    for (int d = 0; d < ndim(); ++d)
        if (best < 0 || getCellLength(d) > getCellLength(best))
            best = d;
    return best;
}

// Ignores the inside result on purpose of clamping: a position beyond the grid belongs to the
// nearest edge cell. Insertion and searches both place positions this way, so a reference outside
// the box can still be found.
template <class T>
void OvpMmBucketIndexBase<T>::clampedCrd(const double* x, GridCrd& crd) const
{
    crd.resize(ndim());
    for (int d = 0; d < ndim(); ++d)
        getGridDimCrd(d, x[d], crd[d]);
}

// Must number cells exactly as gridLinearizeCrd does, since ids from both index _gridToBucket.
// This one reads the current grid sizes itself and needs no size vector.
template <class T>
int OvpMmBucketIndexBase<T>::linearId(const GridCrd& crd) const
{
    int id = 0;
    int stride = 1;
    for (int d = 0; d < crd.size(); ++d) {
        id += crd[d] * stride;
        stride *= getGridSize(d);
    }
    return id;
}

template <class T>
int OvpMmBucketIndexBase<T>::clampedGridId(const double* x) const
{
    GridCrd crd;
    clampedCrd(x, crd);
    return linearId(crd);
}

template <class T>
void OvpMmBucketIndexBase<T>::getBoxGridIds(const QVector<int>& lo, const QVector<int>& hi, QList<int>& ids) const
{
    ids.clear();
    GridCrd l(lo.constBegin(), lo.constEnd()), h(hi.constBegin(), hi.constEnd());
    // The callback returns true to go on to the next cell; a search returns false to stop the walk
    // early.
    forEachCell(l, h, nullptr, 0, [&](int id) {
        ids.append(id);
        return true;
    });
}

// The box around center is clipped to the limits, both inclusive: center 3, layer 2 and limits 0
// to 4 give 1 to 4. The clipped corners go back in lo and hi, which must already hold one entry
// per dimension because they are written by index.
template <class T>
void OvpMmBucketIndexBase<T>::getLayerGridIds(const QVector<int>& center, int layer, QList<int>& ids,
                                              QVector<int>& lo, QVector<int>& hi, const QVector<int>& minLimit,
                                              const QVector<int>& maxLimit) const
{
    ids.clear();
    const int n = ndim();
    GridCrd c(center.constBegin(), center.constEnd()), l(n), h(n);
    for (int d = 0; d < n; ++d) {
        l[d] = std::max(center[d] - layer, minLimit[d]);
        h[d] = std::min(center[d] + layer, maxLimit[d]);
    }
    forEachCell(l, h, &c, layer, [&](int id) {
        ids.append(id);
        return true;
    });
    for (int d = 0; d < n; ++d) {
        lo[d] = l[d];
        hi[d] = h[d];
    }
}

// ---------------------------------------------------------------- construction

template <class T>
int OvpMmBucketIndexBase<T>::createBucket(int gridId)
{
    const int id = _buckets.size();
    _gridToBucket[gridId] = id;
    _buckets.append(Bucket(id, gridId, _capacity));
    return id;
}

// Compares exactly, without tolerance: two references that differ in the last bit can in principle
// still be separated by refinement, equal ones cannot.
template <class T>
bool OvpMmBucketIndexBase<T>::allAt(const Bucket& bucket, const double* x) const
{
    ScratchLease lease(this);
    for (int i = 0; i < bucket.getNumberOfStoredReferences(); ++i) {
        const double* y = getCrdFromRef(bucket.reference(i).value(), lease.get());
        for (int d = 0; d < ndim(); ++d)
            if (y[d] != x[d])
                return false;
    }
    return true;
}

// Loops until the value is stored, looking up the bucket again after each change to the grid or
// the map. Splitting gives the cell a bucket of its own, which may fill up again with the moved
// references; the next pass then refines or grows. Refinements are counted per inserted value, so
// _nRefineMax limits one insertion, while _maxGridCells limits the grid as a whole.
template <class T>
void OvpMmBucketIndexBase<T>::insertValue(const T& value, const double* x)
{
    const Reference ref(value);
    int gridId = clampedGridId(x);
    int b = _gridToBucket[gridId];
    int refinements = 0;
    for (;;) {
        if (!_buckets[b].isFull()) {
            _buckets[b].addReference(ref);
            break;
        }
        // Splitting comes before refining because it costs one new bucket, whereas a refinement
        // doubles the cell map. The cell id stays valid here, as the grid itself does not change.
        if (_buckets[b].isShared()) {
            splitSharedBucket(b, gridId);
            b = _gridToBucket[gridId];
            continue;
        }
        // Refinement cannot separate references at one point, and is bounded.
        if (refinements == _nRefineMax || 2 * qint64(numGridCells()) > _maxGridCells || allAt(_buckets[b], x)) {
            _buckets[b].addReferenceGrowing(ref);
            break;
        }
        refineGrid(b, x);
        ++refinements;
        // The refinement renumbered the cells, so the old id now means another place.
        gridId = clampedGridId(x);
        b = _gridToBucket[gridId];
    }
    ++_storedRefs;
}

// The cell is given its new bucket before the references are redistributed, because redistribution
// follows the map. Those lying in gridId move to the new bucket and the rest return to the old
// one.
template <class T>
void OvpMmBucketIndexBase<T>::splitSharedBucket(int bucketId, int gridId)
{
    _buckets[bucketId].detachToCellGrid(gridId);
    createBucket(gridId);
    redistributeBucket(bucketId);
}

// Doubles the cells along the dimension with the longest cells. The new cell that holds x gets a
// fresh bucket; the others inherit the bucket of the cell they were cut from. Thus only the
// references of bucketId can need to move, since any other bucket still covers its former region.
template <class T>
void OvpMmBucketIndexBase<T>::refineGrid(int bucketId, const double* x)
{
    // Cell ids change with the grid sizes, so the old attachments are dropped and made anew below.
    for (Bucket& bucket : _buckets)
        bucket.detachToAllGridCells();
    const QVector<int> oldMap = _gridToBucket;
    QVector<int> oldSizes, newSizes;
    getGridSizes(oldSizes);
    const int d = getMaxCellLengthDim();
    ++_gridLevels[d];
    getGridSizes(newSizes);
    _gridToBucket.resize(2 * oldMap.size());
    // Has to follow the level increment, as the id is wanted in the new numbering.
    const int refCell = clampedGridId(x);
    QVector<int> crd;
    for (int g = 0; g < _gridToBucket.size(); ++g) {
        if (g == refCell) {
            createBucket(g);
            continue;
        }
        // Halving the coordinate along d finds the old cell. When a 4 x 3 grid becomes 8 x 3, new
        // cell 13 is (5, 1); 5/2 = 2 gives the old cell (2, 1), whose id is 2 + 1*4 = 6.
        gridExtractId(g, newSizes, crd);
        crd[d] /= 2;
        const int parent = oldMap[gridLinearizeCrd(crd, oldSizes)];
        _gridToBucket[g] = parent;
        _buckets[parent].attachToCellGrid(g);
    }
    redistributeBucket(bucketId);
}

template <class T>
void OvpMmBucketIndexBase<T>::redistributeBucket(int bucketId)
{
    ScratchLease lease(this);
    Scratch& s = lease.get();
    Bucket& source = _buckets[bucketId];
    // The references are copied out before the bucket is emptied, because the same bucket may
    // receive some of them again. No bucket is created in this method, so source stays valid.
    s.moved.clear();
    for (int i = 0; i < source.getNumberOfStoredReferences(); ++i)
        s.moved.push_back(source.reference(i));
    source.empty();
    // Every reference finds a place: the bucket that now serves its cell grows when full.
    for (const Reference& ref : s.moved) {
        const double* x = getCrdFromRef(ref.value(), s);
        // The receiver can be smaller than the source: a bucket that had grown to 20 references
        // may send more than 10 of them to a new bucket of capacity 10.
        _buckets[_gridToBucket[clampedGridId(x)]].addReferenceGrowing(ref);
    }
}

// Stores 2n numbers per bucket, the n lower bounds and then the n upper ones. In three dimensions
// bucket 4 starts at 24, with its upper bounds at 27. The boxes enclose the references rather than
// the grid cells, so they also cover references clamped in from outside the grid.
template <class T>
void OvpMmBucketIndexBase<T>::computeBucketBoxes()
{
    const int n = ndim();
    _bucketBoxes.assign(size_t(2 * n) * _buckets.size(), 0.0);
    ScratchLease lease(this);
    for (int b = 0; b < _buckets.size(); ++b) {
        double* lo = &_bucketBoxes[size_t(2 * n) * b];
        double* hi = lo + n;
        std::fill(lo, hi, std::numeric_limits<double>::max());
        std::fill(hi, hi + n, -std::numeric_limits<double>::max());
        const Bucket& bucket = _buckets[b];
        for (int i = 0; i < bucket.getNumberOfStoredReferences(); ++i) {
            const double* x = getCrdFromRef(bucket.reference(i).value(), lease.get());
            for (int d = 0; d < n; ++d) {
                lo[d] = std::min(lo[d], x[d]);
                hi[d] = std::max(hi[d], x[d]);
            }
        }
    }
}

// -------------------------------------------------------------------- searches

template <class T>
double OvpMmBucketIndexBase<T>::bucketDistance(const arma::Col<double>& point, int b) const
{
    if (_buckets[b].getNumberOfStoredReferences() == 0)
        return std::numeric_limits<double>::max();
    const int n = ndim();
    const double* lo = &_bucketBoxes[size_t(2 * n) * b];
    const double* hi = lo + n;
    double sum = 0.0;
    for (int d = 0; d < n; ++d) {
        const double delta = point[d] < lo[d] ? lo[d] - point[d] : point[d] > hi[d] ? point[d] - hi[d] : 0.0;
        sum += delta * delta;
    }
    return sum;
}

// Public searches call this before they read the point, since the helpers index it by ndim()
// without a length test of their own.
template <class T>
void OvpMmBucketIndexBase<T>::checkPoint(const arma::Col<double>& point) const
{
    if (int(point.n_elem) != ndim())
        throw std::invalid_argument(tr("Spatial index '%1': a point of %2 coordinates given to an index of %3 "
                                       "dimensions.")
                                        .arg(id())
                                        .arg(point.n_elem)
                                        .arg(ndim())
                                        .toStdString());
}

template <class T>
double OvpMmBucketIndexBase<T>::squaredDistance(const arma::Col<double>& point, const double* x) const
{
    double sum = 0.0;
    for (int d = 0; d < ndim(); ++d) {
        const double delta = point[d] - x[d];
        sum += delta * delta;
    }
    return sum;
}

// Starts a search by raising the epoch, which makes all earlier marks stale without clearing the
// array: after a move from 2 to 3, a bucket stamped 2 counts as unvisited. A changed bucket count
// resizes the stamps and starts again at 1.
template <class T>
void OvpMmBucketIndexBase<T>::newEpoch(Scratch& s) const
{
    if (s.stamp.size() != size_t(_buckets.size())) {
        s.stamp.assign(_buckets.size(), 0);
        s.epoch = 0;
    }
    // Epoch 0 is reserved for "not visited". When the counter wraps, old stamps could match new
    // epochs, so they are cleared and counting restarts at 1.
    if (++s.epoch == 0) {
        std::fill(s.stamp.begin(), s.stamp.end(), 0);
        std::fill(s.cellStamp.begin(), s.cellStamp.end(), 0);
        s.epoch = 1;
    }
}

// True on the first visit in this epoch. A bucket shared by several cells is reached once per
// cell, and without the mark its references would be reported repeatedly.
template <class T>
bool OvpMmBucketIndexBase<T>::visit(Scratch& s, int b) const
{
    if (s.stamp[b] == s.epoch)
        return false;
    s.stamp[b] = s.epoch;
    return true;
}

// Works in two passes: rings of cells around the point yield some candidate, then a box search
// proves or improves it. The distance is squared. With nothing stored, found is false, the
// distance is the largest double and a default reference is returned; found may be null.
template <class T>
typename OvpMmBucketIndexBase<T>::Reference OvpMmBucketIndexBase<T>::getClosestReference(
    const arma::Col<double>& point, double& distance, bool* found) const
{
    checkPoint(point);
    ScratchLease lease(this);
    Scratch& s = lease.get();
    const int n = ndim();
    GridCrd c, lo(n), hi(n);
    clampedCrd(point.memptr(), c);

    // First candidate: the first reference of the first non-empty bucket, layer by layer.
    int maxLayer = 0;
    // The layer count needed to reach the farthest grid edge: in cell 1 of 5 that is max(1, 3) =
    // 3.
    for (int d = 0; d < n; ++d)
        maxLayer = std::max(maxLayer, std::max(c[d], getGridSize(d) - 1 - c[d]));
    const Reference* candidate = nullptr;
    int firstCell = 0;
    for (int layer = 0; layer <= maxLayer && !candidate; ++layer) {
        for (int d = 0; d < n; ++d) {
            lo[d] = std::max(c[d] - layer, 0);
            hi[d] = std::min(c[d] + layer, getGridSize(d) - 1);
        }
        forEachCell(lo, hi, &c, layer, [&](int g) {
            const Bucket& bucket = _buckets[_gridToBucket[g]];
            if (bucket.getNumberOfStoredReferences() == 0)
                return true;
            candidate = &bucket.reference(0);
            firstCell = g;
            return false;
        });
    }
    if (!candidate) {
        if (found)
            *found = false;
        distance = std::numeric_limits<double>::max();
        return Reference();
    }

    // Exact search in the box that the nearest reference of the candidate's
    // bucket spans; the candidate itself stays the one to beat.
    double best = squaredDistance(point, getCrdFromRef(candidate->value(), s));
    const Bucket& first = _buckets[_gridToBucket[firstCell]];
    // Any nearer reference must lie within the smallest distance seen in this bucket, so that sets
    // the box size. If the candidate is at 25 and another reference in the bucket at 9, the box
    // extends 3 to each side instead of 5. best stays 25 until the scan below reaches the nearer
    // one.
    double reach = best;
    for (int i = 1; i < first.getNumberOfStoredReferences(); ++i)
        reach = std::min(reach, squaredDistance(point, getCrdFromRef(first.reference(i).value(), s)));
    const double r = std::sqrt(reach);
    for (int d = 0; d < n; ++d) {
        getGridDimCrd(d, point[d] - r, lo[d]);
        getGridDimCrd(d, point[d] + r, hi[d]);
    }
    newEpoch(s);
    forEachCell(lo, hi, nullptr, 0, [&](int g) {
        const int b = _gridToBucket[g];
        // A bucket whose bound equals best cannot win, because a replacement has to be strictly
        // nearer. On a tie the earlier candidate is kept.
        if (!visit(s, b) || bucketDistance(point, b) >= best)
            return true;
        const Bucket& bucket = _buckets[b];
        for (int i = 0; i < bucket.getNumberOfStoredReferences(); ++i) {
            const double d2 = squaredDistance(point, getCrdFromRef(bucket.reference(i).value(), s));
            if (d2 < best) {
                best = d2;
                candidate = &bucket.reference(i);
            }
        }
        return true;
    });
    if (found)
        *found = true;
    distance = best;
    return *candidate;
}

// Fills s.hits with pairs of squared distance and position in s.hitRefs, so sorting moves small
// pairs and leaves the values in place. A negative radius gives no hits; a radius of 0 still finds
// references at the point itself.
template <class T>
void OvpMmBucketIndexBase<T>::radiusSearch(const arma::Col<double>& point, double radius, Scratch& s) const
{
    s.hits.clear();
    s.hitRefs.clear();
    if (radius < 0.0 || _storedRefs == 0)
        return;
    const int n = ndim();
    GridCrd lo(n), hi(n);
    for (int d = 0; d < n; ++d) {
        getGridDimCrd(d, point[d] - radius, lo[d]);
        getGridDimCrd(d, point[d] + radius, hi[d]);
    }
    // A reference on the rim is accepted within 1e-12 absolute or 1e-8 relative. countSearch
    // depends on this: it passes a square root, and squaring the root of 3 gives slightly less
    // than 3, which would otherwise drop the farthest reference.
    const double r2 = radius * radius;
    // Beyond every acceptance margin below.
    const double reach = r2 + 1e-12 + 2e-8 * r2;
    newEpoch(s);
    forEachCell(lo, hi, nullptr, 0, [&](int g) {
        const int b = _gridToBucket[g];
        if (!visit(s, b) || bucketDistance(point, b) > reach)
            return true;
        const Bucket& bucket = _buckets[b];
        for (int i = 0; i < bucket.getNumberOfStoredReferences(); ++i) {
            const T& value = bucket.reference(i).value();
            const double d2 = squaredDistance(point, getCrdFromRef(value, s));
            const double gap = std::abs(d2 - r2);
            if (d2 < r2 || gap < 1e-12 || gap <= 1e-8 * std::max(std::abs(d2), std::abs(r2))) {
                s.hits.emplace_back(d2, int(s.hitRefs.size()));
                s.hitRefs.push_back(value);
            }
        }
        return true;
    });
    // Ascending distance; equal distances latest examined first.
    std::sort(s.hits.begin(), s.hits.end(), [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
        return a.first < b.first || (a.first == b.first && a.second > b.second);
    });
}

// Returns how many leading entries of s.hits to use, at most count and at most the number stored.
// The hit list itself may be longer. A count of 0 or less leaves the lists empty and returns 0.
template <class T>
int OvpMmBucketIndexBase<T>::countSearch(const arma::Col<double>& point, int count, Scratch& s) const
{
    const int wanted = std::min(count, _storedRefs);
    s.hits.clear();
    s.hitRefs.clear();
    if (wanted < 1)
        return 0;
    const int n = ndim();
    GridCrd c, lo(n), hi(n);
    clampedCrd(point.memptr(), c);

    // A radius that holds at least the wanted number of references.
    int examined = 0;
    double farthest = 0.0;
    newEpoch(s);
    // The references met first need not be the nearest, but their farthest distance bounds the
    // answer. For count 3 and squared distances 1, 9 and 4 the radius becomes 3; the radius search
    // may then find five hits, of which the first three are the result.
    for (int layer = 0; examined < wanted; ++layer) {
        bool covers = true;
        for (int d = 0; d < n; ++d) {
            lo[d] = std::max(c[d] - layer, 0);
            hi[d] = std::min(c[d] + layer, getGridSize(d) - 1);
            // True once the clipped box spans the whole grid; further layers would add no cells,
            // so the loop ends.
            covers = covers && lo[d] == 0 && hi[d] == getGridSize(d) - 1;
        }
        forEachCell(lo, hi, &c, layer, [&](int g) {
            const int b = _gridToBucket[g];
            if (!visit(s, b))
                return true;
            const Bucket& bucket = _buckets[b];
            for (int i = 0; i < bucket.getNumberOfStoredReferences() && examined < wanted; ++i) {
                farthest = std::max(farthest, squaredDistance(point, getCrdFromRef(bucket.reference(i).value(), s)));
                ++examined;
            }
            return examined < wanted;
        });
        if (covers)
            break;
    }
    // This starts a new epoch, so the buckets marked above are examined again, this time in full.
    radiusSearch(point, std::sqrt(farthest), s);
    return std::min(wanted, int(s.hits.size()));
}

// Copies the first size hits in sorted order, so size must not exceed s.hits.size(). The output
// lists are replaced, not extended, and both have the same length and order.
template <class T>
template <class L, class F>
void OvpMmBucketIndexBase<T>::fillLists(const Scratch& s, int size, L& list, QList<double>& distances, F&& convert)
{
    list.clear();
    distances.clear();
    list.reserve(size);
    distances.reserve(size);
    for (int i = 0; i < size; ++i) {
        list.append(convert(s.hitRefs[s.hits[i].second]));
        distances.append(s.hits[i].first);
    }
}

template <class T>
void OvpMmBucketIndexBase<T>::getClosestReferences(const arma::Col<double>& point, double radius,
                                                   QList<Reference>& refs, QList<double>& distances) const
{
    checkPoint(point);
    ScratchLease lease(this);
    radiusSearch(point, radius, lease.get());
    fillLists(lease.get(), int(lease.get().hits.size()), refs, distances, [](const T& v) { return Reference(v); });
}

template <class T>
void OvpMmBucketIndexBase<T>::getClosestReferences(const arma::Col<double>& point, int count,
                                                   QList<Reference>& refs, QList<double>& distances) const
{
    checkPoint(point);
    ScratchLease lease(this);
    // The count may be smaller than the hit list, so this size, not that of the hits, is passed
    // on. The results are copied out before another search in this thread reuses the scratch.
    const int size = countSearch(point, count, lease.get());
    fillLists(lease.get(), size, refs, distances, [](const T& v) { return Reference(v); });
}

template <class T>
void OvpMmBucketIndexBase<T>::getClosestValues(const arma::Col<double>& point, double radius, QList<T>& values,
                                               QList<double>& distances) const
{
    checkPoint(point);
    ScratchLease lease(this);
    radiusSearch(point, radius, lease.get());
    fillLists(lease.get(), int(lease.get().hits.size()), values, distances, [](const T& v) { return v; });
}

template <class T>
void OvpMmBucketIndexBase<T>::getClosestValues(const arma::Col<double>& point, int count, QList<T>& values,
                                               QList<double>& distances) const
{
    checkPoint(point);
    ScratchLease lease(this);
    const int size = countSearch(point, count, lease.get());
    fillLists(lease.get(), size, values, distances, [](const T& v) { return v; });
}

// For a point outside the grid the reference is to bucket 0, which has no relation to the point,
// so callers must test inside first. The index must have been built, or there is no bucket to
// return.
template <class T>
const typename OvpMmBucketIndexBase<T>::Bucket& OvpMmBucketIndexBase<T>::getBucket(const arma::Col<double>& point,
                                                                                   bool& inside) const
{
    const int g = getGridId(point);
    inside = g != -1;
    return _buckets[inside ? _gridToBucket[g] : 0];
}

// --------------------------------------------------------------------- reports

template <class T>
void OvpMmBucketIndexBase<T>::printParameters(const OvLogCategory& logger)
{
    OvSpatialIndex::printParameters(logger);
    if (!logger.isEnabled(InfoLevel))
        return;
    OvLogIdenter indent;
    const auto line = [&](const char* label, const QString& value) {
        logger.log(InfoLevel, QStringLiteral("%1: %2").arg(QLatin1String(label), value));
    };
    line("Mesh               ", mesh() ? mesh()->id() : QString());
    if (_cellGroupSet)
        line("Cell group         ", _cellGroupSet->cellGroupNames().join(QLatin1Char(',')));
    if (_nodeSet)
        line("Node set           ", _nodeSet->id());
    line("Bucket type        ", bucketTypeToStr(type()));
    line("Bucket capacity    ", QString::number(_capacity));
    line("Grid starting size ", QString::number(_gridStartingSize));
    line("Max refinements    ", QString::number(_nRefineMax));
    if (type() != NodeType)
        line("Active only        ", _activeOnly ? QStringLiteral("true") : QStringLiteral("false"));
    // Shown counted from 1 again, as it is given in the options.
    if (type() == GaussType)
        line("Rule set           ", QString::number(_ruleSet + 1));
}

template <class T>
void OvpMmBucketIndexBase<T>::printInfo() const
{
    const OvLogCategory& log = logger();
    if (!log.isEnabled(InfoLevel))
        return;
    const auto line = [&](const char* label, const QString& value) {
        log.log(InfoLevel, QStringLiteral("  %1%2").arg(QString::fromLatin1(label).leftJustified(30), value));
    };
    const auto line3 = [&](const char* label, const QString& before, const QString& after) {
        log.log(InfoLevel,
                QStringLiteral("  %1%2 -> %3").arg(QString::fromLatin1(label).leftJustified(30), before, after));
    };
    QStringList start, current;
    // Multiplied in 64 bits, apart from the int ids used by the grid.
    qint64 cells = 1;
    for (int d = 0; d < ndim(); ++d) {
        start << QString::number(_gridStartingSize);
        current << QString::number(getGridSize(d));
        cells *= getGridSize(d);
    }
    qint64 stored = 0;
    // Counted from the buckets themselves rather than taken from _storedRefs, so the report shows
    // what they really hold.
    for (const Bucket& bucket : _buckets)
        stored += bucket.getNumberOfStoredReferences();
    // Kept as double so that the averages below are not cut to integers: 64 cells over 40 buckets
    // print as 1.6.
    const double numBuckets = _buckets.size();
    log.log(InfoLevel, QStringLiteral("##### Bucket Index on mesh '%1' #####").arg(mesh() ? mesh()->id() : QString()));
    line("type:", bucketTypeToStr(type()));
    line("dimensions:", QString::number(ndim()));
    line3("grid size:", start.join(QLatin1Char('x')), current.join(QLatin1Char('x')));
    line3("nb buckets:", QStringLiteral("%1").arg(std::pow(double(_gridStartingSize), ndim())),
          QString::number(_buckets.size()));
    line("avg cells/bucket:", QStringLiteral("%1").arg(double(cells) / numBuckets));
    line("bucket capacity:", QString::number(_capacity));
    line("nb stored references:", QString::number(stored));
    line("avg refs/bucket:", QStringLiteral("%1").arg(double(stored) / numBuckets));
}

// The member definitions live in this source file, so these two value types are the ones other
// sources can link against. An index over another value type needs its own line here.
template class OvpMmBucketIndexBase<int>;
template class OvpMmBucketIndexBase<QPair<int, int>>;
