/*
 * Indexes a cell mesh by the nodes of its cells, with one (cell id, local node) reference per node
 * of each cell that passes the group filter and the activity check. The base class drives
 * construction and relies on the overrides here to accept the mesh, read the filter, count the
 * references and insert them; the mesh pointer and the filter have to be set before the counting
 * and inserting. Searches then turn a reference back into a mesh node, or walk the grid outward
 * from a point until a cell contains it.
 */
#include "OvpMmCellBucketIndex.h"

#include "OvpMmCellFilter.h"

#include "log/OvLogCategory.h"
#include "model/OvValueAccessor.h"

#include <QCoreApplication>

OvpMmCellBucketIndex::OvpMmCellBucketIndex(OvSimulationData* simulationData, const QString& id,
                                           const QString& description, const OvLogCategory& logger)
    : OvpMmBucketIndexBase<QPair<int, int>>(simulationData, id, description, logger, CellType)
{
}

OvpMmCellBucketIndex::OvpMmCellBucketIndex(OvSimulationData* simulationData, OvCellMesh* mesh,
                                           const OvLogCategory& logger, const QVariantMap& options)
    : OvpMmBucketIndexBase<QPair<int, int>>(simulationData, mesh, logger, CellType), _cellMesh(mesh)
{
    // Called here and not in the base constructor: the virtual hooks reach this class only once
    // the base part is complete, and they need _cellMesh, which is set by now.
    build(options);
}

bool OvpMmCellBucketIndex::hasCapability(const QString& capability) const
{
    return capability == QLatin1String("containingCell");
}

bool OvpMmCellBucketIndex::acceptMesh(OvMesh* mesh, const QString& meshId)
{
    _cellMesh = dynamic_cast<OvCellMesh*>(mesh);
    if (!_cellMesh)
        OV_LOG(logger(), ErrorLevel,
               QCoreApplication::translate("OvpMmBucketIndex", "Spatial index: Mesh '%1' is not a cell mesh while "
                                                               "loading '%2' cell spatial index.")
                   .arg(meshId, id()));
    return _cellMesh;
}

bool OvpMmCellBucketIndex::initKind(const QVariantMap& options)
{
    _cellGroupSet = OvpMmCellGroupFilter(_cellMesh, options, logger(), id());
    return true;
}

int OvpMmCellBucketIndex::autoReferenceCount() const
{
    // An upper bound that ignores group and activity: 100 cells of at most 8 nodes give 800, even
    // when the filter leaves 10 cells of 4 nodes, for which expectedReferences() returns 40.
    return _cellMesh->numCells() * _cellMesh->maxNumCellNodes();
}

qint64 OvpMmCellBucketIndex::expectedReferences() const
{
    qint64 n = 0;
    // The same walk and filter as in insertValues(), so the count equals the number of insertions.
    OvpMmForEachIndexedCell(_cellMesh, _cellGroupSet, activeOnly(), [&](const OvCell* cell) { n += cell->numNodes(); });
    return n;
}

void OvpMmCellBucketIndex::insertValues()
{
    const OvValueAccessor* coords = coordAccessor();
    OvpMmForEachIndexedCell(_cellMesh, _cellGroupSet, activeOnly(), [&](const OvCell* cell) {
        // The id later serves as the argument of cell() and as the position in cellStamp, so it
        // must be the cell's index in the mesh.
        for (int k = 0; k < cell->numNodes(); ++k)
            insertValue(qMakePair(cell->id(), k), coords->valueAt(cell->nodeIndex(k), nullptr));
    });
}

int OvpMmCellBucketIndex::getNodeId(const Reference& ref) const
{
    return _cellMesh->cell(ref.value().first)->nodeIndex(ref.value().second);
}

const double* OvpMmCellBucketIndex::getCrdFromRef(const QPair<int, int>& ref, Scratch&) const
{
    return coordAccessor()->valueAt(getNodeId(Reference(ref)), nullptr);
}

int OvpMmCellBucketIndex::getClosestNode(const arma::Col<double>& point, double& sqDist) const
{
    bool found = false;
    const Reference ref = getClosestReference(point, sqDist, &found);
    return found ? getNodeId(ref) : -1;
}

const OvCell* OvpMmCellBucketIndex::getContainingCell(const arma::Col<double>& point) const
{
    checkPoint(point);
    // A cell containing the point has its nodes within r of it along each axis, so grid cells
    // beyond lo and hi need no look.
    const double r = _cellMesh->cellBboxMaxLength();
    const int n = ndim();
    GridCrd c(n), lo(n), hi(n), layerLo(n), layerHi(n);
    for (int d = 0; d < n; ++d)
        if (!getGridDimCrd(d, point[d], c[d]))
            return nullptr;  // outside the grid box
    for (int d = 0; d < n; ++d) {
        getGridDimCrd(d, point[d] - r, lo[d]);
        getGridDimCrd(d, point[d] + r, hi[d]);
    }
    ScratchLease lease(this);
    Scratch& s = lease.get();
    // Resized only when the number of cells differs; otherwise the new epoch alone makes the old
    // stamps stale, without clearing them.
    if (s.cellStamp.size() != size_t(_cellMesh->numCells()))
        s.cellStamp.assign(_cellMesh->numCells(), 0);
    newEpoch(s);
    const OvValueAccessor* coords = coordAccessor();
    const OvCell* found = nullptr;
    for (int layer = 0;; ++layer) {
        bool covers = true;
        for (int d = 0; d < n; ++d) {
            // With c = 5, lo = 3 and hi = 6 in one dimension, layer 1 spans 4 to 6 and layer 2 is
            // clamped to 3 to 6, which covers the range and makes it the last layer.
            layerLo[d] = std::max(c[d] - layer, lo[d]);
            layerHi[d] = std::min(c[d] + layer, hi[d]);
            covers = covers && layerLo[d] == lo[d] && layerHi[d] == hi[d];
        }
        forEachCell(layerLo, layerHi, &c, layer, [&](int g) {
            // Grid cells can share a bucket, so the same one may turn up again in this layer or a
            // later one.
            const int b = getBucketId(g);
            if (!visit(s, b))
                return true;
            const Bucket& bucket = this->bucket(b);
            for (int i = 0; i < bucket.getNumberOfStoredReferences(); ++i) {
                // A cell is met once per node; its answer does not change.
                const int c = bucket.reference(i).value().first;
                if (s.cellStamp[c] == s.epoch)
                    continue;
                s.cellStamp[c] = s.epoch;
                const OvCell* cell = _cellMesh->cell(c);
                if (cell->contains(coords, point)) {
                    found = cell;
                    return false;
                }
            }
            return true;
        });
        if (found || covers)
            return found;
    }
}
