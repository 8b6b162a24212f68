/*
 * Keeps coordinates, node counts and value sets of a mesh in step while nodes are added, cleared
 * or restored from a dump. The first batch creates the value sets; later batches go through
 * growNodes, which grows coordinates and sets together or leaves both at the old size. For a dump,
 * the control map carries the counts and ids, and dumpControlMapDataLoaded resizes the storage to
 * them so that the registered items have room for the data. The base template handles ghost nodes
 * and node sets, the derived one the geometry nodes, calling the base first in clearing, saving
 * and restoring.
 */
#include "OvpMeshData.h"

#include "OvStateDumpSDVectorDataItem.h"
#include "OvpOrvaNodeSet.h"

#include "dump/OvStateDump.h"
#include "dump/OvStateDumpBufferDataItem.h"
#include "log/OvLog.h"
#include "mesh/OvMesh.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"

#include <QCoreApplication>

#include <cstdlib>
#include <new>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("OvpMeshData", text); }

// The text needs a %1 for the mesh id. Returning false lets callers log and leave in one
// statement.
bool fail(const OvLogCategory& logger, const char* text, OvMesh* mesh)
{
    OV_LOG(logger, ErrorLevel, tr(text).arg(mesh->id()));
    return false;
}

// The node sets' arrays; a load's data are checked once they are in.
template <class V>
class OvpNodeSetsDumpItem : public OvStateDumpBufferDataItem
{
public:
    // Starts without a buffer; addStateGeometryData, or the restore from a file, adds one for each
    // node set.
    OvpNodeSetsDumpItem(qint32 id, const OvpMeshData<V>* data, const OvLogCategory& logger)
        : OvStateDumpBufferDataItem(id, nullptr, 0, true, logger, false, QStringLiteral("MeshDataNodeSets")),
          _data(data)
    {
    }
    bool opEnd(int op) override
    {
        // The base class finishes first, and only for op 1 are the entries then checked against
        // the node counts.
        return OvStateDumpBufferDataItem::opEnd(op) && (op != 1 || _data->nodeSetsAreSane(logger()));
    }

private:
    const OvpMeshData<V>* _data;
};

} // namespace

template <class V>
OvpMeshData<V>::OvpMeshData(OvMesh* mesh) : _mesh(mesh)
{
}

// Ghost entries carry a flag that is removed before the comparison. With 8 nodes and 2 ghost
// nodes, plain entries up to 7 and flagged entries 0 and 1 pass.
template <class V>
bool OvpMeshData<V>::nodeSetsAreSane(const OvLogCategory& logger) const
{
    const int nodes = numNodes();
    // The count is -1 until the first batch, which means no ghost nodes here.
    const int ghosts = qMax(_numGhostNodes, 0);
    for (const OvNodeSet* set : _nodeSets) {
        for (int i = 0; i < set->numNodes(); ++i) {
            const int node = set->node(i);
            if (OvMesh::isGhostNode(node) ? OvMesh::clearGhostFlag(node) >= ghosts : node >= nodes)
                return fail(logger, "Sanity check error (cell data) recovering mesh '%1' data.", _mesh);
        }
    }
    return true;
}

// In a destructor the call to releaseMemory reaches this class's version, not an override, so a
// derived storage has to release its own arrays in its own destructor.
template <class V>
OvpMeshData<V>::~OvpMeshData()
{
    releaseMemory();
    qDeleteAll(_nodeSets);
    _nodeSets.clear();
}

template <class V>
bool OvpMeshData<V>::setCoordinateDimension(int dim)
{
    return dim >= 1 && dim <= 3;
}

// Takes ownership and deletes the definition held so far, so info must not be that same object.
// The dimension changes with it, since dim() reads the definition's size.
template <class V>
void OvpMeshData<V>::setCoordInfo(OvValueInfo* info)
{
    delete _coordInfo;
    _coordInfo = info;
}

template <class V>
int OvpMeshData<V>::dim() const
{
    return _coordInfo ? _coordInfo->size() : 0;
}

// Empties the mesh but keeps its structure: the node sets stay in the map without entries, and the
// coordinate definition stays, so nodes can be added again with the same dimension.
template <class V>
void OvpMeshData<V>::clear(OvMesh* mesh)
{
    mesh->clearNodeValueSetsData();
    for (OvNodeSet* set : qAsConst(_nodeSets))
        static_cast<OvpOrvaNodeSet*>(set)->clear();
    releaseGhostNodes();
}

// Goes further than clear by deleting the coordinate definition; dim() is 0 afterwards until a new
// one is set. Node sets and value sets are not touched here.
template <class V>
void OvpMeshData<V>::releaseMemory()
{
    delete _coordInfo;
    _coordInfo = nullptr;
    releaseGhostNodes();
}

// The count becomes 0, not the initial -1, so a later growth starts from a plain count.
template <class V>
void OvpMeshData<V>::releaseGhostNodes()
{
    _ghostCoords.release();
    _numGhostNodes = 0;
}

template <class V>
quint64 OvpMeshData<V>::nodeSetsMemory() const
{
    quint64 bytes = 0;
    for (const OvNodeSet* set : _nodeSets)
        bytes += set->usedMemory();
    return bytes;
}

// Example with 10 nodes, dimension 3 and n = 4: 12 doubles are added to the 30 present, each value
// set grows by 4, the count becomes 14 and 10 is returned as the first new index. The count
// changes last, so accessors holding a reference to it do not see nodes whose values are not there
// yet.
template <class V>
int OvpMeshData<V>::growNodes(V& coords, int& count, int dim, const QList<OvValueSet*>& sets, int n)
{
    if (n <= 0)
        return -1;
    const quint64 oldEntries = quint64(qMax(count, 0)) * dim;
    if (!coords.addValues(quint64(n) * dim, false))
        return -1;
    // The sets undo their own growth on failure; cutting the coordinates back to the old number of
    // entries completes the rollback.
    if (!resizeValueSets(sets, n)) {
        coords.truncate(oldEntries);
        return -1;
    }
    const int old = qMax(count, 0);
    count = old + n;
    return old;
}

// Meant for an empty storage: the count is set to n, not increased by it. The coordinate
// definition must be in place, as it gives the doubles per node. Zero is accepted and still
// creates the value sets, which a load from a dump relies on.
template <class V>
int OvpMeshData<V>::addFirstGhostNodes(OvMesh* mesh, int n, QList<OvValueInfo*> ghostValues)
{
    if (n < 0 || !_ghostCoords.addValues(quint64(n) * dim(), false))
        return -1;
    _numGhostNodes = n;
    return addNodeValueSets(mesh, ghostValues, 0, n, true) ? 0 : -1;
}

template <class V>
int OvpMeshData<V>::addNewGhostNodes(OvMesh* mesh, int n)
{
    return growNodes(_ghostCoords, _numGhostNodes, dim(), mesh->ghostNodeValueSets(), n);
}

// Stops at the first set the mesh refuses; the sets added before it stay, and the caller is left
// to clean up.
template <class V>
bool OvpMeshData<V>::addNodeValueSets(OvMesh* mesh, QList<OvValueInfo*> defs, int nNodes, int nGhostNodes,
                                      bool ghostOnly)
{
    for (OvValueInfo* def : defs) {
        // A definition for both node kinds already got its ghost entries together with the
        // geometry nodes; adding it again would give the mesh a second set for it.
        if (ghostOnly && def->affectedNodes() == OV_AFFECTED_BOTH)
            continue;
        if (!mesh->addNodeValueSet(def, nNodes, nGhostNodes))
            return false;
    }
    return true;
}

// Relies on the sets having equal length, since one old count serves for all. If three sets hold
// 10 values and the third can not grow by 4, the first two go from 14 back to 10. Null entries are
// skipped.
template <class V>
bool OvpMeshData<V>::resizeValueSets(const QList<OvValueSet*>& sets, int n)
{
    int oldCount = -1;
    for (int i = 0; i < sets.size(); ++i) {
        OvValueSet* set = sets[i];
        if (!set)
            continue;
        // Read before the first growth; afterwards the set would report the new length.
        if (oldCount < 0)
            oldCount = set->numValues();
        if (set->addValues(n))
            continue;
        for (int j = 0; j < i; ++j)
            if (sets[j])
                sets[j]->restoreSize(oldCount);
        return false;
    }
    return true;
}

// Registers the storage with a dump. Ids are drawn in the order node sets, ghost coordinates and,
// in the derived class, node coordinates.
template <class V>
bool OvpMeshData<V>::addStateGeometryData(OvStateDump* dump, int group)
{
    auto* sets = new OvpNodeSetsDumpItem<V>(dump->nextIdInGroup(group), this, dump->logger());
    for (OvNodeSet* set : qAsConst(_nodeSets)) {
        auto* own = static_cast<OvpOrvaNodeSet*>(set);
        // The item gets the addresses of the array pointer and of the count, so it still finds the
        // array after a restore has replaced it with one of another length.
        sets->addBuffer(reinterpret_cast<char**>(own->nodesAddress()), own->countAddress(), sizeof(int));
    }
    dump->addStateItem(sets, group);
    dump->addStateItem(new OvStateDumpSDVectorDataItem<V>(dump->nextIdInGroup(group), _ghostCoords, true,
                                                          dump->logger(), false,
                                                          QStringLiteral("MeshDataGhostNodes")),
                       group);
    return true;
}

// Writes what dumpControlMapDataLoaded needs to size the storage before the data arrive. The keys
// must match the ones read there; node sets are numbered from 1 in the order of the map.
template <class V>
bool OvpMeshData<V>::fillDumpControlMapData(OvMesh*, QMap<QString, QVariant>* map, const OvLogCategory&)
{
    map->insert(QStringLiteral("MeshData_nodeDim"), dim());
    map->insert(QStringLiteral("MeshData_nGhostNodes"), _numGhostNodes);
    map->insert(QStringLiteral("MeshData_nNodeSets"), _nodeSets.size());
    int i = 1;
    for (auto it = _nodeSets.cbegin(); it != _nodeSets.cend(); ++it, ++i) {
        map->insert(QStringLiteral("MeshData_nodeSetId_%1").arg(i), it.key());
        map->insert(QStringLiteral("MeshData_nodeSetNum_%1").arg(i), it.value()->numNodes());
    }
    return true;
}

// Brings ghost nodes and node sets to the sizes in the map. The checks on dimension, set number
// and counts come first, so a map that fails them changes nothing.
template <class V>
bool OvpMeshData<V>::dumpControlMapDataLoaded(OvMesh* mesh, QMap<QString, QVariant>* map,
                                              const OvLogCategory& logger)
{
    if (map->value(QStringLiteral("MeshData_nodeDim")).toInt() != dim())
        return fail(logger, "Sanity check error (node dim) recovering mesh '%1' data.", mesh);

    const int numSets = map->value(QStringLiteral("MeshData_nNodeSets")).toInt();
    // Only a mesh still without node sets, during a load from a dump file, may take over the
    // file's sets; in other cases the number must match.
    const bool fromFile = _nodeSets.isEmpty() && _loaderDump;
    if (numSets < 0 || (numSets != _nodeSets.size() && !fromFile))
        return fail(logger, "Sanity check error (node set number) recovering mesh '%1' data.", mesh);

    const int ghosts = map->value(QStringLiteral("MeshData_nGhostNodes")).toInt();
    // Counts come from a file: a negative one must not reach the storage.
    if (ghosts < 0 || map->value(QStringLiteral("OMeshData_nNodes")).toInt() < 0)
        return fail(logger, "Sanity check error (cell data) recovering mesh '%1' data.", mesh);
    if (ghosts != 0 && !_ghostEnabled)
        return fail(logger, "Sanity check error (ghost support) recovering mesh '%1' data.", mesh);
    // Storage only grows in place. Going from 10 ghost nodes to 4 first drops all of them with
    // their values and then adds 4 - 0; going from 4 to 10 adds 6.
    if (ghosts != _numGhostNodes) {
        if (ghosts < _numGhostNodes) {
            releaseGhostNodes();
            for (OvValueSet* set : mesh->ghostNodeValueSets())
                if (set)
                    set->clear();
        }
        if (ghosts != 0 && addNewGhostNodes(mesh, ghosts - _numGhostNodes) < 0)
            return fail(logger, "Error resizing ghost node data while recovering mesh '%1'.", mesh);
    }
    if (numSets == 0)
        return true;

    // The sets are made from the ids in the map. The file's item has no buffers for them yet, so
    // each new set is added to it here.
    if (_nodeSets.isEmpty()) {
        const qint32 index =
            _loaderDump->findStateItem(QStringLiteral("MeshDataNodeSets_\\d+"), 0xFF000000, 0x05000000, 0, 0);
        auto* item = index >= 0 ? dynamic_cast<OvStateDumpBufferDataItem*>(_loaderDump->stateItem(index)) : nullptr;
        if (!item)
            return fail(logger, "Error finding the node set dump item while recovering mesh '%1'.", mesh);
        for (int i = 1; i <= numSets; ++i) {
            const QString id = map->value(QStringLiteral("MeshData_nodeSetId_%1").arg(i)).toString();
            if (id.isEmpty())
                return fail(logger, "Error creating node sets (missing id) while recovering mesh '%1'.", mesh);
            // A repeated id would orphan the set whose arrays the item holds.
            if (_nodeSets.contains(id))
                return fail(logger, "Sanity check error (cell data) recovering mesh '%1' data.", mesh);
            auto* set = new OvpOrvaNodeSet(id, mesh, 0, nullptr);
            _nodeSets.insert(id, set);
            // The set is still empty at this point; its array is allocated in the loop below and
            // reached through the address given here.
            item->addBuffer(reinterpret_cast<char**>(set->nodesAddress()), set->countAddress(), sizeof(int));
        }
    }
    for (int i = 1; i <= numSets; ++i) {
        const QString id = map->value(QStringLiteral("MeshData_nodeSetId_%1").arg(i)).toString();
        const int n = map->value(QStringLiteral("MeshData_nodeSetNum_%1").arg(i)).toInt();
        OvNodeSet* set = _nodeSets.value(id);
        if (!set)
            return fail(logger, "Error creating node sets (unknown id) while recovering mesh '%1'.", mesh);
        if (set->numNodes() == n)
            continue;
        // The array is left unfilled: the dump item writes the entries later, and they are checked
        // when its load ends.
        int* nodes = n > 0 ? static_cast<int*>(std::malloc(sizeof(int) * size_t(n))) : nullptr;
        // The set takes the array only if setNodeData succeeds; otherwise it is freed here. A
        // negative count ends here too, with a null pointer that free ignores.
        if (n < 0 || (n > 0 && !nodes) || !set->setNodeData(n, nodes)) {
            std::free(nodes);
            return fail(logger, "Error creating node set vector while recovering mesh '%1'.", mesh);
        }
    }
    return true;
}

template <class V>
OvpOrvaMeshData<V>::OvpOrvaMeshData(OvMesh* mesh) : OvpMeshData<V>(mesh)
{
}

// The base destructor can not reach this class's arrays, so they are released here.
template <class V>
OvpOrvaMeshData<V>::~OvpOrvaMeshData()
{
    releaseMeshNodes();
}

template <class V>
void OvpOrvaMeshData<V>::releaseMeshNodes()
{
    _coords.release();
    _numNodes = 0;
}

// The base part runs first and drops value data, node set entries and ghost nodes; the node
// coordinates follow.
template <class V>
void OvpOrvaMeshData<V>::clear(OvMesh* mesh)
{
    OvpMeshData<V>::clear(mesh);
    releaseMeshNodes();
}

template <class V>
void OvpOrvaMeshData<V>::releaseMemory()
{
    OvpMeshData<V>::releaseMemory();
    releaseMeshNodes();
}

// Sets the count instead of adding to it, so it is for an empty storage. Value sets get both
// counts, because a definition may cover geometry and ghost nodes at once.
template <class V>
int OvpOrvaMeshData<V>::addFirstNodes(OvMesh* mesh, int nNodes, int nGhostNodes, QList<OvValueInfo*> nodeValues)
{
    if (nNodes < 0 || !_coords.addValues(quint64(nNodes) * this->dim(), false))
        return -1;
    _numNodes = nNodes;
    return this->addNodeValueSets(mesh, nodeValues, nNodes, nGhostNodes, false) ? 0 : -1;
}

template <class V>
int OvpOrvaMeshData<V>::addNewNodes(OvMesh* mesh, int n)
{
    return this->growNodes(_coords, _numNodes, this->dim(), mesh->nodeValueSets(), n);
}

template <class V>
quint64 OvpOrvaMeshData<V>::nodeMemory() const
{
    return _coords.memory() + this->ghostCoordinates().memory();
}

template <class V>
bool OvpOrvaMeshData<V>::addStateGeometryData(OvStateDump* dump, int group)
{
    if (!OvpMeshData<V>::addStateGeometryData(dump, group))
        return false;
    dump->addStateItem(new OvStateDumpSDVectorDataItem<V>(dump->nextIdInGroup(group), _coords, true, dump->logger(),
                                                          false, QStringLiteral("MeshDataNodes")),
                       group);
    return true;
}

template <class V>
bool OvpOrvaMeshData<V>::fillDumpControlMapData(OvMesh* mesh, QMap<QString, QVariant>* map,
                                                const OvLogCategory& logger)
{
    OvpMeshData<V>::fillDumpControlMapData(mesh, map, logger);
    map->insert(QStringLiteral("OMeshData_nNodes"), _numNodes);
    return true;
}

// The base class goes first: it checks the dimension and also refuses a negative OMeshData_nNodes,
// so n is at least 0 below.
template <class V>
bool OvpOrvaMeshData<V>::dumpControlMapDataLoaded(OvMesh* mesh, QMap<QString, QVariant>* map,
                                                  const OvLogCategory& logger)
{
    if (!OvpMeshData<V>::dumpControlMapDataLoaded(mesh, map, logger))
        return false;
    const int n = map->value(QStringLiteral("OMeshData_nNodes")).toInt();
    if (n == _numNodes)
        return true;
    // Shrinking drops nodes and values and starts again from 0: from 100 nodes to 60, the call
    // below adds 60 - 0.
    if (n < _numNodes) {
        releaseMeshNodes();
        for (OvValueSet* set : mesh->nodeValueSets())
            if (set)
                set->clear();
        // Needed because growNodes treats a growth of 0 as a failure.
        if (n == 0)
            return true;
    }
    if (addNewNodes(mesh, n - _numNodes) < 0)
        return fail(logger, "Error resizing node data while recovering mesh '%1'.", mesh);
    return true;
}

// The header declares these instances extern, so their code comes from here; another vector type
// needs a line in both places.
template class OvpMeshData<OvSingleVector<double>>;
template class OvpMeshData<OvDualVector<double>>;
template class OvpOrvaMeshData<OvSingleVector<double>>;
template class OvpOrvaMeshData<OvDualVector<double>>;
