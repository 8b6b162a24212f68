#pragma once
// The grid and the buckets of a bucket index over references of type T (a
// node index, or a (cell or element, number) pair), their construction and
// the three searches: nearest reference, references within a radius, the n
// nearest. Instantiated for int and QPair<int, int> in the source.
//
// Construction never drops a reference: a full bucket is split when shared,
// else the grid is halved along its longest cells, at most nRefineMax times
// per insertion and while the grid stays below max(2^20, 16 N) cells; a
// bucket that is still full (or full of references at one point) grows.
//
// After construction the index is read-only. Searches are const and may run
// concurrently: each thread works in its own 64-byte aligned scratch slot,
// chosen by OvThreadManager::currentId(); a thread beyond the slots keeps a
// spare one.

#include "OvpMmBIBucket.h"
#include "OvpMmBucketIndex.h"

#include <QVariantMap>
#include <QVarLengthArray>

#include <memory>
#include <utility>
#include <vector>

class OvMultiGaussCoordinates;

template <class T>
class OvpMmBucketIndexBase : public OvpMmBucketIndex
{
public:
    using Reference = OvpMmBIReference<T>;
    using Bucket = OvpMmBIBucket<T>;
    using GridCrd = QVarLengthArray<int, 4>;

    // What one thread's searches work in.
    struct alignas(64) Scratch {
        Scratch();
        ~Scratch();
        std::vector<quint32> stamp;      // per bucket: the epoch of its last visit
        std::vector<quint32> cellStamp;  // per cell: the epoch of its last containment test
        quint32 epoch = 0;
        std::vector<std::pair<double, int>> hits;  // (squared distance, position in hitRefs)
        std::vector<T> hitRefs;
        std::vector<Reference> moved;        // references being redistributed
        arma::Col<double> crd;               // a Gauss point's coordinates
        std::unique_ptr<OvMultiGaussCoordinates> gauss;
    };

    ~OvpMmBucketIndexBase() override;

    const char* pluginName() const override { return "MeshMapRun"; }
    bool loadPrivateData(LuaTable& table) override;
    void printParameters(const OvLogCategory& logger) override;
    bool activeOnly() const override { return _activeOnly; }
    int ruleSet() const override { return _ruleSet; }
    bool isOutsideOfDomain(const arma::Col<double>& point) const override { return getGridId(point) == -1; }
    int numReferences() const override { return _storedRefs; }

    // False when the options were refused; buildError() says why.
    bool isBuilt() const { return _built; }
    const QString& buildError() const { return _buildError; }

    // The nearest reference and its squared distance; without references
    // found is false and distance the largest double.
    Reference getClosestReference(const arma::Col<double>& point, double& distance, bool* found = nullptr) const;
    // Both lists replaced, ascending squared distance; equal distances in the
    // reverse of the order examined. A negative radius gives empty lists.
    void getClosestReferences(const arma::Col<double>& point, double radius, QList<Reference>& refs,
                              QList<double>& distances) const;
    // The min(count, numReferences()) nearest; a count below 1 gives empty lists.
    void getClosestReferences(const arma::Col<double>& point, int count, QList<Reference>& refs,
                              QList<double>& distances) const;
    // The bucket of the point's grid cell; outside the box, bucket 0 and inside false.
    virtual const Bucket& getBucket(const arma::Col<double>& point, bool& inside) const;

    // Grid arithmetic: integer conversions truncate toward zero, the first
    // dimension varies fastest in a linear id.
    int getGridSize(int d) const;
    void getGridSizes(QVector<int>& sizes) const;
    double getGridLength(int d) const { return _boxMax[d] - _boxMin[d]; }
    double getCellLength(int d) const { return getGridLength(d) / getGridSize(d); }
    bool getGridDimCrd(int d, double x, int& c) const;
    bool getGridCrd(const arma::Col<double>& point, QVector<int>& crd) const;
    int getGridId(const arma::Col<double>& point) const;
    int gridLinearizeCrd(const QVector<int>& crd, const QVector<int>& sizes) const;
    void gridExtractId(int id, const QVector<int>& sizes, QVector<int>& crd) const;
    int getMaxCellLengthDim() const;
    void getBoxGridIds(const QVector<int>& lo, const QVector<int>& hi, QList<int>& ids) const;
    // lo and hi (ndim entries) receive the layer's box clamped to the limits.
    void getLayerGridIds(const QVector<int>& center, int layer, QList<int>& ids, QVector<int>& lo,
                         QVector<int>& hi, const QVector<int>& minLimit, const QVector<int>& maxLimit) const;

    int numGridCells() const { return _gridToBucket.size(); }
    int numBuckets() const { return _buckets.size(); }
    const Bucket& bucket(int id) const { return _buckets[id]; }
    int getBucketId(int gridId) const { return _gridToBucket[gridId]; }
    int gridStartingSize() const { return _gridStartingSize; }
    int capacity() const { return _capacity; }
    int nRefineMax() const { return _nRefineMax; }
    const arma::Col<double>& boxMin() const { return _boxMin; }
    const arma::Col<double>& boxMax() const { return _boxMax; }

    void printInfo() const;

protected:
    OvpMmBucketIndexBase(OvSimulationData* simulationData, const QString& id, const QString& description,
                         const OvLogCategory& logger, GSBIType type);
    OvpMmBucketIndexBase(OvSimulationData* simulationData, const OvMesh* mesh, const OvLogCategory& logger,
                         GSBIType type);

    // The whole construction over the bound mesh.
    bool build(const QVariantMap& options);
    // Stores value at the point x (ndim coordinates).
    void insertValue(const T& value, const double* x);
    // The coordinates of a reference: a view into the mesh, or into the scratch.
    virtual const double* getCrdFromRef(const T& ref, Scratch& scratch) const = 0;
    // The calling thread's scratch slot, or a private one.
    class ScratchLease
    {
    public:
        explicit ScratchLease(const OvpMmBucketIndexBase* index);
        Scratch& get() { return *_scratch; }

    private:
        Scratch* _scratch;
    };

    void newEpoch(Scratch& s) const;
    // True when bucket b was not visited yet in the scratch's epoch.
    bool visit(Scratch& s, int b) const;
    void clampedCrd(const double* x, GridCrd& crd) const;
    // Calls f(linear id) over the cells of [lo, hi] (first dimension
    // outermost), or over the cells of that box at Chebyshev distance layer
    // from center; stops when f returns false. Returns false when stopped.
    template <class F>
    bool forEachCell(const GridCrd& lo, const GridCrd& hi, const GridCrd* center, int layer, F&& f) const;
    void checkPoint(const arma::Col<double>& point) const;
    // The list searches with the plain values of the references.
    void getClosestValues(const arma::Col<double>& point, double radius, QList<T>& values,
                          QList<double>& distances) const;
    void getClosestValues(const arma::Col<double>& point, int count, QList<T>& values,
                          QList<double>& distances) const;

private:
    // Per kind: the mesh kind loadPrivateData accepts, the filters and
    // options only a kind reads, the references it inserts.
    virtual bool acceptMesh(OvMesh* mesh, const QString& meshId) = 0;
    virtual bool initKind(const QVariantMap& options) = 0;
    virtual int autoReferenceCount() const = 0;
    virtual qint64 expectedReferences() const = 0;
    virtual void insertValues() = 0;

    bool refuse(const char* key);
    int autoGridStartingSize() const;
    int createBucket(int gridId);
    void splitSharedBucket(int bucketId, int gridId);
    void refineGrid(int bucketId, const double* x);
    void redistributeBucket(int bucketId);
    bool allAt(const Bucket& bucket, const double* x) const;
    int clampedGridId(const double* x) const;
    double squaredDistance(const arma::Col<double>& point, const double* x) const;
    void computeBucketBoxes();
    // Squared distance from the point to bucket b's box; the largest double for an empty bucket.
    double bucketDistance(const arma::Col<double>& point, int b) const;
    void radiusSearch(const arma::Col<double>& point, double radius, Scratch& s) const;
    // The wanted nearest references into the scratch's sorted hits.
    int countSearch(const arma::Col<double>& point, int count, Scratch& s) const;
    template <class L, class F>
    static void fillLists(const Scratch& s, int size, L& list, QList<double>& distances, F&& convert);
    int linearId(const GridCrd& crd) const;

    bool _activeOnly = true;
    bool _info = false;
    int _ruleSet = 0;
    QVector<Bucket> _buckets;
    QVector<int> _gridToBucket;
    int _capacity = 10;
    int _gridStartingSize = -1;
    int _nRefineMax = 4;
    int _storedRefs = 0;
    QVector<int> _gridLevels;
    arma::Col<double> _boxMin;
    arma::Col<double> _boxMax;
    qint64 _maxGridCells = 0;
    // Per bucket, the lower then the upper corner of its references: buckets
    // that cannot hold a nearer reference are skipped without reading one.
    std::vector<double> _bucketBoxes;
    bool _built = false;
    QString _buildError;
    std::unique_ptr<Scratch[]> _scratch;
    int _numScratch = 0;
    quint64 _serial = 0;  // tells the indices apart for a thread's spare scratch
};

template <class T>
template <class F>
bool OvpMmBucketIndexBase<T>::forEachCell(const GridCrd& lo, const GridCrd& hi, const GridCrd* center, int layer,
                                          F&& f) const
{
    const int n = lo.size();
    for (int d = 0; d < n; ++d)
        if (lo[d] > hi[d])
            return true;
    GridCrd strides(n);
    int stride = 1;
    for (int d = 0; d < n; ++d) {
        strides[d] = stride;
        stride *= getGridSize(d);
    }
    GridCrd cur = lo;
    for (;;) {
        bool take = !center;
        for (int d = 0; d < n && !take; ++d)
            take = cur[d] == (*center)[d] - layer || cur[d] == (*center)[d] + layer;
        if (take) {
            int id = 0;
            for (int d = 0; d < n; ++d)
                id += cur[d] * strides[d];
            if (!f(id))
                return false;
        }
        // The last dimension varies fastest in the walk.
        int d = n - 1;
        while (d >= 0 && cur[d] == hi[d]) {
            cur[d] = lo[d];
            --d;
        }
        if (d < 0)
            return true;
        ++cur[d];
    }
}
