/*
 * Stores the cells of a mesh, their node lists, property rows, groups and boundaries, and saves
 * them to and restores them from a state dump. Growth runs through addCells, which enlarges the
 * parallel vectors together and rolls them back when a step fails. A save goes through
 * fillDumpControlMapData, which describes the data in a map and fills temporary buffers. A load
 * goes the other way: dumpControlMapDataLoaded checks the map and sizes the buffers, the dump
 * items fill them, and the end of the cell data item calls auxCellBuffersLoaded to validate the
 * content and rebuild cells, value sets, Gauss indices and topology. The static tables at the top
 * are shared by all storages and hand out mesh slots and hierarchical order numbers.
 */
#include "OvpCellMeshData.h"

#include "OvStateDumpSDVectorDataItem.h"

#include "OvpCellAllocators.h"
#include "OvpOrvaCellBoundary.h"

#include "topology/HafaTopology.h"

#include "dump/OvStateDump.h"
#include "dump/OvStateDumpBufferDataItem.h"
#include "dump/OvStateDumpSplitIntVecDataItem.h"
#include "geometry/OvCellGeometry.h"
#include "log/OvLog.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussValueSet.h"
#include "model/OvMeshGaussIndex.h"
#include "model/OvModelData.h"
#include "model/OvPropertySet.h"
#include "model/OvSimulationData.h"
#include "model/OvValueSet.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("OvpCellMeshData", text); }

// Returns false so that a caller can log and leave in one statement. The text needs a %1
// placeholder, which receives the mesh id.
bool fail(const OvLogCategory& logger, const char* text, const OvCellMesh* mesh)
{
    OV_LOG(logger, ErrorLevel, tr(text).arg(mesh->id()));
    return false;
}

const char* const insaneData = "Sanity check error (cell data) recovering mesh '%1' data.";

// Its type byte array and its ghost list array, read and written by the dump
// through the storage's pointers; the end of a load rebuilds the cells.
template <template <class> class V>
class OvpCellMeshDataCellDataDumpItem : public OvStateDumpBufferDataItem
{
public:
    // The item is given the addresses of the storage's pointers and sizes, not their present
    // values, so buffers allocated later by the storage are still found. Type entries take 1 byte
    // and ghost entries 4.
    OvpCellMeshDataCellDataDumpItem(qint32 id, OvpCellMeshData<V>* data, OvSimulationData* simulationData,
                                    OvCellMesh* mesh, OvpCellAllocator allocator, const OvLogCategory& logger)
        : OvStateDumpBufferDataItem(id, reinterpret_cast<char**>(&data->_auxCellTypes), &data->_auxCellTypesSize, 1,
                                    true, logger, false, QStringLiteral("CellMeshDataCellData")),
          _data(data),
          _simulationData(simulationData),
          _mesh(mesh),
          _allocator(allocator)
    {
        addBuffer(reinterpret_cast<char**>(&data->_auxCellGhosts), &data->_auxCellGhostsSize, 4);
    }

    // Op 1 is the load: the raw buffers are complete at this point and are turned into cells, and
    // a failure there fails the whole item. For another op the buffers have served their purpose
    // and are freed.
    bool opEnd(int op) override
    {
        if (!OvStateDumpBufferDataItem::opEnd(op))
            return false;
        if (op == 1)
            return _data->auxCellBuffersLoaded(_simulationData, _mesh, _allocator, logger());
        _data->releaseDumpMemory();
        return true;
    }

private:
    OvpCellMeshData<V>* _data;
    OvSimulationData* _simulationData;
    OvCellMesh* _mesh;
    OvpCellAllocator _allocator;
};

} // namespace

// A null entry marks a free slot. The data table beside it records which storage took the slot,
// which the destructor needs to tell the owner from a copy.
OvCellMesh* OvpCellMeshDataBase::_meshTable[maxMeshes] = {};
OvpCellMeshDataBase* OvpCellMeshDataBase::_meshDataTable[maxMeshes] = {};
// Row i holds the p and q orders of index i. Rows are filled from the front, so just the first
// _hTableNumUsedSlots of them are meaningful.
qint32 OvpCellMeshDataBase::_hTable[maxHTypes][2] = {};
qint32 OvpCellMeshDataBase::_hTableNumUsedSlots = 0;

// Only the address of this object is stored during construction; nothing is called through it yet.
// The id is -1 when the table has no free slot.
OvpCellMeshDataBase::OvpCellMeshDataBase(OvCellMesh* mesh) : _meshId(newMeshId(mesh, this))
{
}

OvpCellMeshDataBase::~OvpCellMeshDataBase()
{
    // Copies share the slot number but never took the slot.
    if (_meshId >= 0 && _meshId < maxMeshes && _meshDataTable[_meshId] == this)
        _meshTable[_meshId] = nullptr;
}

// Takes the lowest free slot, so a slot released by a destroyed storage is used again by the next
// one created. Returns -1 when maxMeshes slots are occupied.
int OvpCellMeshDataBase::newMeshId(OvCellMesh* mesh, OvpCellMeshDataBase* data)
{
    for (int i = 0; i < maxMeshes; ++i) {
        if (!_meshTable[i]) {
            _meshTable[i] = mesh;
            _meshDataTable[i] = data;
            return i;
        }
    }
    return -1;
}

// Finds the pair or registers it. Starting from an empty table, (2,1) gets index 0, (3,1) gets 1,
// and asking for (2,1) again returns 0. A new pair gives -1 once maxHTypes rows are used, while
// known pairs are still found.
int OvpCellMeshDataBase::hierarchicalOrderIndex(int p, int q)
{
    for (int i = 0; i < _hTableNumUsedSlots; ++i)
        if (_hTable[i][0] == p && _hTable[i][1] == q)
            return i;
    if (_hTableNumUsedSlots == maxHTypes)
        return -1;
    _hTable[_hTableNumUsedSlots][0] = p;
    _hTable[_hTableNumUsedSlots][1] = q;
    return _hTableNumUsedSlots++;
}

// Numbering starts again at 0, so an index obtained before the reset may afterwards stand for a
// different pair, or for none.
void OvpCellMeshDataBase::resetHierarchicalOrders()
{
    std::memset(_hTable, 0, sizeof(_hTable));
    _hTableNumUsedSlots = 0;
}

template <template <class> class V>
OvpCellMeshData<V>::OvpCellMeshData(OvCellMesh* mesh) : OvpCellMeshDataBase(mesh)
{
}

// Inside a destructor the call reaches this class's version and no override, which is why a
// derived class has to free its own members in its own destructor.
template <template <class> class V>
OvpCellMeshData<V>::~OvpCellMeshData()
{
    releaseMemory(true);
}

// Takes a snapshot of the three vector lengths that truncate can return to. A storage without a
// node vector reports 0 nodes.
template <template <class> class V>
typename OvpCellMeshData<V>::Sizes OvpCellMeshData<V>::sizes()
{
    V<qint32>* nodes = cellNodesVector();
    return {_cells.size(), nodes ? nodes->size() : 0, _cellProperties.size()};
}

// Extends cells, nodes and properties together or not at all. The chain stops at the first vector
// that cannot grow, and truncating to the old sizes also suits the vectors that were not reached.
// Properties need one entry per cell and property set: 5 cells with 2 sets add 10.
template <template <class> class V>
bool OvpCellMeshData<V>::grow(quint64 cells, quint64 nodes)
{
    const Sizes old = sizes();
    V<qint32>* nodeVector = cellNodesVector();
    if (_cells.addValues(cells, false) && (!nodeVector || nodeVector->addValues(nodes, false)) &&
        _cellProperties.addValues(cells * quint64(_propSets.size()), false))
        return true;
    truncate(old);
    return false;
}

// Shortens the vectors without deleting the cells behind the dropped pointers; a caller that owns
// such cells has to delete them first.
template <template <class> class V>
void OvpCellMeshData<V>::truncate(const Sizes& s)
{
    _cells.truncate(s.cells);
    if (V<qint32>* nodes = cellNodesVector())
        nodes->truncate(s.nodes);
    _cellProperties.truncate(s.properties);
}

// Adds counts[t] cells of each type t. The first call on a storage just reserves room, creates the
// attribute sets and group arrays, and returns 0. Later calls return the index of the first new
// cell. The result is -1 when a limit, an allocation or the allocator fails, and also when a later
// call asks for no cells.
template <template <class> class V>
int OvpCellMeshData<V>::addCells(OvCellMesh* mesh, const int* counts, OvpCellAllocator allocator,
                                 const QList<OvValueInfo*>& cellAttributes)
{
    quint64 newCells = 0;
    quint64 newNodes = 0;
    int maxNodes = 0;
    // Totals are summed in 64 bits, so they cannot wrap before the limit checks below. For
    // example, 2 cells with 4 nodes and 1 with 3 nodes give newCells 3, newNodes 11 and maxNodes
    // 4.
    for (int t = 0; t < OvpNumCellTypes; ++t) {
        if (counts[t] <= 0)
            continue;
        const int n = OvCell::typeToNumNodes(OvCellType(t));
        newCells += quint64(counts[t]);
        newNodes += quint64(counts[t]) * quint64(qMax(n, 0));
        maxNodes = qMax(maxNodes, n);
    }
    // A _maxNumNodes of -1 marks a storage that has not been sized yet. The first call replaces it
    // with 0 or more, even if no cells were requested.
    const bool first = _maxNumNodes == -1;
    // Cell indices share their word with the mesh id and node offsets are
    // 32-bit: totals past either limit would corrupt both.
    const quint64 cellsBefore = first ? 0 : quint64(_nCells);
    V<qint32>* nodeVector = cellNodesVector();
    const quint64 nodesBefore = first || !nodeVector ? 0 : nodeVector->size();
    // Both limits are inclusive and are tested before anything is changed, so a refused request
    // leaves the storage as it was.
    if (cellsBefore + newCells > quint64(cellLimit())) {
        OV_LOG(mesh->logger(), ErrorLevel,
               tr("Unsupported number of cells for mesh '%1'. A mesh can contain at most %2 cells.")
                   .arg(mesh->id())
                   .arg(cellLimit()));
        return -1;
    }
    if (nodesBefore + newNodes > quint64(maxCellNodes)) {
        OV_LOG(mesh->logger(), ErrorLevel,
               tr("Unsupported number of cell nodes for mesh '%1'. A mesh can contain at most %2 cell node entries.")
                   .arg(mesh->id())
                   .arg(maxCellNodes));
        return -1;
    }

    if (first) {
        _maxNumNodes = _maxTotalNumNodes = maxNodes;
        if (newCells > 0) {
            const quint64 oldCells = _cells.size();
            if (!grow(newCells, newNodes))
                return -1;
            // The reserved slots are set to null because they hold no cells yet, and later code
            // tests or deletes these pointers.
            for (quint64 i = 0; i < newCells; ++i)
                _cells[oldCells + i] = nullptr;
        }
        for (OvValueInfo* info : cellAttributes)
            if (!mesh->addCellAttributeSet(info))
                return -1;
        // The member counts of the groups are already known here, so the arrays are created at
        // full size and zeroed. An empty group gets a null entry, which keeps this list parallel
        // to _cellGroupNum.
        for (qint32 n : qAsConst(_cellGroupNum)) {
            qint32* members = n > 0 ? static_cast<qint32*>(std::calloc(size_t(n), sizeof(qint32))) : nullptr;
            if (n > 0 && !members)
                return -1;
            _cellGroupCells.append(members);
        }
        return 0;
    }

    if (newCells == 0)
        return -1;
    const Sizes old = sizes();
    if (!grow(newCells, newNodes))
        return -1;
    // Without an allocator the new slots stay null, and the caller is left to supply the cells.
    if (!allocator) {
        for (quint64 i = 0; i < newCells; ++i)
            _cells[old.cells + i] = nullptr;
    } else {
        // Cells are numbered by ascending type, and each takes the next stretch of the node
        // vector. With 10 cells and 40 node entries present, adding two 4-node cells and one
        // 3-node cell gives indices 10, 11, 12 and offsets 40, 44, 48.
        quint64 offset = old.nodes;
        int index = _nCells;
        for (int t = 0; t < OvpNumCellTypes; ++t) {
            for (int k = 0; k < counts[t]; ++k, ++index) {
                OvCell* cell = allocator(mesh, _meshId, t, _hIndex, index, int(offset));
                if (!cell) {
                    // The cells already made must be deleted while their pointers are still in the
                    // vector, because the truncation that follows forgets them.
                    for (quint64 i = old.cells; i < quint64(index); ++i)
                        delete _cells[i];
                    truncate(old);
                    return -1;
                }
                offset += quint64(OvCell::typeToNumNodes(OvCellType(t)));
                _cells[quint64(index)] = cell;
            }
        }
    }
    // Undoes the growth for the failures below. Cells are deleted only if they were created here
    // through the allocator, and before the vectors shrink.
    const auto dropNewCells = [&]() {
        if (allocator)
            for (quint64 i = old.cells; i < _cells.size(); ++i)
                delete _cells[i];
        truncate(old);
    };
    // The value sets grow before the cell counters change, so on failure _nCells still holds the
    // old count that the rollback needs.
    if (!resizeValueSets(mesh->cellValueSets(), int(newCells))) {
        dropNewCells();
        return -1;
    }
    if (auto* elements = dynamic_cast<OvElementMesh*>(mesh)) {
        // A failing Gauss resize has undone its own changes, but the cell value sets were already
        // enlarged, so they are cut back here before the new cells go.
        if (!resizeGaussValueSets(elements, counts)) {
            for (OvValueSet* set : mesh->cellValueSets())
                if (set)
                    set->restoreSize(_nCells);
            dropNewCells();
            return -1;
        }
    }
    // From here nothing can fail any more, so the counters are updated last. The old count is kept
    // because it is the index of the first new cell.
    const int firstNew = _nCells;
    increaseNumCells(int(newCells));
    _maxNumNodes = qMax(_maxNumNodes, maxNodes);
    _maxTotalNumNodes = qMax(_maxTotalNumNodes, maxNodes);
    // New cells start out active, so both per-type counters rise by the same amount.
    for (int t = 0; t < OvpNumCellTypes; ++t) {
        _nCellsByType[t] += counts[t];
        _nActiveCellsByType[t] += counts[t];
    }
    return firstNew;
}

// Adds n values to each set or leaves them at their former size. The rollback uses the length of
// the first set for the others too, so the sets must have equal lengths on entry.
template <template <class> class V>
bool OvpCellMeshData<V>::resizeValueSets(const QList<OvValueSet*>& sets, int n)
{
    if (sets.isEmpty())
        return true;
    const int old = sets.first()->numValues();
    for (int k = 0; k < sets.size(); ++k) {
        if (sets[k]->addValues(n))
            continue;
        for (int j = 0; j < k; ++j)
            sets[j]->restoreSize(old);
        return false;
    }
    return true;
}

// Works in two passes: the Gauss indices are extended first, then the value sets are sized from
// the new point counts. If either pass fails, the indices and sets extended so far are restored.
template <template <class> class V>
bool OvpCellMeshData<V>::resizeGaussValueSets(OvElementMesh* mesh, const int* counts)
{
    QList<OvMeshGaussIndex*> indices;
    int old = -1;
    for (int r = 0; r < mesh->numIntegrationRuleSets(); ++r) {
        // Integration rules that do not use an index, or have none yet, hold no per-cell entries
        // to extend.
        if (!mesh->usesGaussIndex(r))
            continue;
        OvMeshGaussIndex* index = mesh->gaussIndex(r);
        if (!index)
            continue;
        // The cell count is read once, before the first index grows, and serves as the restore
        // size for the indices in the list, which must therefore cover the same number of cells.
        if (old < 0)
            old = index->numCells();
        if (!index->addValues(counts)) {
            for (OvMeshGaussIndex* done : qAsConst(indices))
                done->restoreSize(old);
            return false;
        }
        indices << index;
    }
    const QList<OvGaussValueSet*>& sets = mesh->gaussValueSets();
    for (int k = 0; k < sets.size(); ++k) {
        const OvMeshGaussIndex* index = sets[k]->gaussIndex();
        // The amount to add is the difference to the index: with 120 points in the index and 100
        // values in the set, 20 are added. A set without an index is left alone.
        if (!index || sets[k]->addValues(index->numPoints() - sets[k]->numValues()))
            continue;
        // The indices must be restored before the sets, because the loop after this one reads
        // numPoints() to learn the old length of each set.
        for (OvMeshGaussIndex* done : qAsConst(indices))
            done->restoreSize(old);
        for (int j = 0; j < k; ++j)
            if (const OvMeshGaussIndex* own = sets[j]->gaussIndex())
                sets[j]->restoreSize(own->numPoints());
        return false;
    }
    return true;
}

// Appends an empty group and returns its position, or -1 if the name is taken. The ids, counts and
// member arrays are parallel lists, so an entry has to be added to all three.
template <template <class> class V>
int OvpCellMeshData<V>::addCellGroup(const QString& name)
{
    if (_cellGroupIds.contains(name))
        return -1;
    _cellGroupIds.append(name);
    _cellGroupNum.append(0);
    _cellGroupCells.append(nullptr);
    return _cellGroupIds.size() - 1;
}

// Appends k cell indices, taken from the array when there is one and otherwise from the ranges.
// The result is built in a new block that replaces the old one at the end, so a failure leaves the
// group unchanged. Duplicates are not filtered, and indices are not compared with the number of
// cells. The group number must be valid.
template <template <class> class V>
bool OvpCellMeshData<V>::appendToGroup(int group, const qint32* cells, quint64 k,
                                       const QVector<QPair<int, int>>* ranges)
{
    const quint64 old = quint64(_cellGroupNum[group]);
    const quint64 total = old + k;
    // A byte count that saturates makes the allocation fail.
    const size_t bytes = total > std::numeric_limits<size_t>::max() / sizeof(qint32)
                             ? std::numeric_limits<size_t>::max()
                             : size_t(total) * sizeof(qint32);
    // The member count is stored as a signed 32-bit number, so larger totals are refused before
    // any allocation.
    if (total > quint64(std::numeric_limits<qint32>::max()))
        return false;
    auto* members = static_cast<qint32*>(std::malloc(bytes));
    if (!members)
        return false;
    if (old)
        std::memcpy(members, _cellGroupCells[group], size_t(old) * sizeof(qint32));
    qint32* out = members + old;
    if (cells) {
        std::memcpy(out, cells, size_t(k) * sizeof(qint32));
    } else {
        // The 64-bit counter lets a range that ends at the largest int finish; an int counter
        // would overflow when stepping past it. A reversed range writes nothing, which matches how
        // the caller counted k.
        for (const QPair<int, int>& r : *ranges)
            for (qint64 c = r.first; c <= r.second; ++c)
                *out++ = qint32(c);
    }
    // The old array is freed only after the copies are done, so a source list that points into it
    // can still be read above.
    std::free(_cellGroupCells[group]);
    _cellGroupCells[group] = members;
    _cellGroupNum[group] = qint32(total);
    return true;
}

// An empty list succeeds without an allocation, so the helper is not asked for a block of zero
// bytes when the group is empty too.
template <template <class> class V>
bool OvpCellMeshData<V>::addCellsToGroup(int group, const QVector<int>& cells)
{
    if (cells.isEmpty())
        return true;
    return appendToGroup(group, cells.constData(), quint64(cells.size()), nullptr);
}

// Both ends of a range belong to it, and reversed ranges count as empty. The ranges 3-5, 9-8 and
// 10-10 give k = 3 + 0 + 1 = 4. The subtraction is done in 64 bits because a very wide range does
// not fit an int.
template <template <class> class V>
bool OvpCellMeshData<V>::addCellsToGroup(int group, const QVector<QPair<int, int>>& ranges)
{
    quint64 k = 0;
    for (const QPair<int, int>& r : ranges)
        if (r.first <= r.second)
            k += quint64(qint64(r.second) - r.first + 1);
    if (k == 0)
        return true;
    return appendToGroup(group, nullptr, k, &ranges);
}

namespace {

// Returns an initialised structure that the caller owns, or null after deleting one that cannot be
// used. The hybrid parameter selects the geometry adapter: 0 for cells of a single type, 1 for
// mixed types.
template <int hybrid, template <class> class V>
HafaTopologyBase* newTopology(OvCellMesh* mesh, OvpCellMeshData<V>* data, bool edgeMap)
{
    auto* topology = new HafaTopology<HafaOrvaCellMeshDataGeometry<hybrid, V>>(mesh);
    // Only the storage's own mesh reaches the storage through the adapter.
    if (static_cast<OvpCellMeshData<V>*>(topology->cellData()) != data || !topology->init(edgeMap)) {
        delete topology;
        return nullptr;
    }
    return topology;
}

}  // namespace

// Any earlier structure is dropped first, so a failed build leaves the storage with no topology
// instead of an outdated one. Structure and query are stored together, after both exist.
template <template <class> class V>
bool OvpCellMeshData<V>::buildTopologyStructure(OvCellMesh* mesh)
{
    clearTopologyStructure();
    // The mesh counts as uniform if one type accounts for all its cells; an empty mesh does too.
    // With 8 cells, per-type counts of 8 and 0 are uniform, 5 and 3 are not. The simpler adapter
    // also requires _singleCellType, so a storage that permits mixed types gets the hybrid one
    // from the start.
    bool oneType = _nCells <= 0;
    for (int t = 0; t < OvpNumCellTypes && !oneType; ++t)
        oneType = _nCellsByType[t] == _nCells;
    HafaTopologyBase* topology = _singleCellType && oneType ? newTopology<0>(mesh, this, _topologyEdgeHalfFaces)
                                                            : newTopology<1>(mesh, this, _topologyEdgeHalfFaces);
    if (!topology)
        return false;
    const HafaTopologyBase::Query query = topology->newQuery();
    if (!query.query) {
        delete topology;
        return false;
    }
    _topology = topology;
    _topologyQuery = query.query;
    _topologyQueryDelete = query.destroy;
    return true;
}

// Brings an existing structure up to date after cells were added. Without a structure there is
// nothing to do, and that counts as success.
template <template <class> class V>
bool OvpCellMeshData<V>::updateTopologyStructure()
{
    if (!_topology)
        return true;
    const bool wasSolid = _topology->isSolid();
    if (!_topology->addNewCells())
        return false;
    if (_topology->isSolid() == wasSolid)
        return true;
    // A structure built empty met its first, solid cells: it needs the solid query.
    const HafaTopologyBase::Query query = _topology->newQuery();
    // The replacement query is obtained before the present one is destroyed, so a failure here
    // leaves a valid query in place.
    if (!query.query)
        return false;
    _topologyQueryDelete(_topologyQuery);
    _topologyQuery = query.query;
    _topologyQueryDelete = query.destroy;
    return true;
}

// The query is destroyed before the structure it was created from, using the function delivered
// with it. Resetting the pointers makes repeated calls harmless.
template <template <class> class V>
void OvpCellMeshData<V>::clearTopologyStructure()
{
    if (_topologyQuery)
        _topologyQueryDelete(_topologyQuery);
    delete _topology;
    _topology = nullptr;
    _topologyQuery = nullptr;
    _topologyQueryDelete = nullptr;
}

template <template <class> class V>
quint64 OvpCellMeshData<V>::cellGroupsMemory() const
{
    quint64 members = 0;
    for (qint32 n : _cellGroupNum)
        members += quint64(n);
    return 12 * quint64(_cellGroupNum.size()) + 8 * members;
}

template <template <class> class V>
quint64 OvpCellMeshData<V>::cellBoundariesMemory() const
{
    quint64 bytes = 0;
    for (const OvCellBoundary* b : _boundaries)
        bytes += b->usedMemory();
    return bytes;
}

// Deletes the cell objects and their vector but leaves the counters to the caller. The generation
// number rises because cell pointers obtained earlier are now dangling; an empty vector has none
// to invalidate, so the number stays.
template <template <class> class V>
void OvpCellMeshData<V>::destroyCells()
{
    if (_cells.size() == 0)
        return;
    for (quint64 i = 0; i < _cells.size(); ++i)
        delete _cells[i];
    _cells.release();
    ++_cellGeneration;
}

// Frees cells, groups, topology, properties and dump buffers. Boundaries are deleted only if all
// is true; otherwise the objects survive, as clear() needs. Counters are not reset here.
template <template <class> class V>
void OvpCellMeshData<V>::releaseMemory(bool all)
{
    destroyCells();
    _cellGroupIds.clear();
    _cellGroupNum.clear();
    for (qint32* members : qAsConst(_cellGroupCells))
        std::free(members);
    _cellGroupCells.clear();
    if (all) {
        qDeleteAll(_boundaries);
        _boundaries.clear();
    }
    clearTopologyStructure();
    _cellProperties.release();
    releaseDumpMemory();
}

// Empties the storage for reuse. The boundary objects stay registered under their ids but lose
// their cells, since the indices they held no longer refer to anything.
template <template <class> class V>
void OvpCellMeshData<V>::clear(OvCellMesh* mesh)
{
    releaseMemory(false);
    _nCells = _nActiveCells = 0;
    // The value is 0 and not -1, so the next addCells treats the storage as already set up and
    // takes the path that adds cells instead of the one that reserves room.
    _maxNumNodes = 0;
    _maxNumGhostNodes = _maxTotalNumNodes = 0;
    std::memset(_nCellsByType, 0, sizeof(_nCellsByType));
    std::memset(_nActiveCellsByType, 0, sizeof(_nActiveCellsByType));
    for (OvCellBoundary* b : qAsConst(_boundaries))
        b->setBoundaryData(0, nullptr, nullptr);
    mesh->clearCellAttributeSetsData();
    mesh->clearCellGroupSetsData(true);
    if (auto* elements = dynamic_cast<OvElementMesh*>(mesh))
        elements->clearGaussAttributeSetsData();
}

// Registers the dump items for the geometry. They work on the storage's own members, so the
// storage has to stay in place while the dump uses them.
template <template <class> class V>
bool OvpCellMeshData<V>::addStateGeometryData(OvSimulationData* simulationData, OvCellMesh* mesh,
                                              OvpCellAllocator allocator, OvStateDump* dump, int group)
{
    const OvLogCategory& logger = dump->logger();
    dump->addStateItem(new OvStateDumpSDVectorDataItem<V<qint32>>(dump->nextIdInGroup(group), _cellProperties, false,
                                                                  logger, false,
                                                                  QStringLiteral("CellMeshDataCellProperties")),
                       group);
    // These two arrays have a fixed size and live inside the object, so they are registered by
    // address and byte length instead of through a pointer to an allocated block.
    auto* byType = new OvStateDumpBufferDataItem(dump->nextIdInGroup(group), reinterpret_cast<char*>(_nCellsByType),
                                                 sizeof(_nCellsByType), false, logger, false,
                                                 QStringLiteral("CellMeshDataCellsByType"));
    byType->addBuffer(reinterpret_cast<char*>(_nActiveCellsByType), sizeof(_nActiveCellsByType));
    dump->addStateItem(byType, group);
    dump->addStateItem(new OvStateDumpSplitIntVecDataItem(dump->nextIdInGroup(group), &_cellGroupCells,
                                                          &_cellGroupNum, false, logger, true,
                                                          QStringLiteral("CellMeshDataCellGroupIds")),
                       group);
    auto* boundaries = new OvStateDumpBufferDataItem(dump->nextIdInGroup(group), nullptr, 0, true, logger, false,
                                                     QStringLiteral("CellMeshDataBoundaries"));
    // Cells and borders of a boundary are two arrays of equal length, so both buffers refer to the
    // same count. The addresses of the pointers are handed over because a load may replace the
    // arrays.
    for (OvCellBoundary* b : qAsConst(_boundaries)) {
        auto* own = static_cast<OvpOrvaCellBoundary*>(b);
        boundaries->addBuffer(reinterpret_cast<char**>(own->cellsAddress()), own->countAddress(), 4);
        boundaries->addBuffer(reinterpret_cast<char**>(own->bordersAddress()), own->countAddress(), 4);
    }
    dump->addStateItem(boundaries, group);
    // This item comes last because the end of its load rebuilds the cells, and that step reads the
    // properties, type counts, groups and boundaries filled by the items before it.
    dump->addStateItem(new OvpCellMeshDataCellDataDumpItem<V>(dump->nextIdInGroup(group), this, simulationData, mesh,
                                                              allocator, logger),
                       group);
    return true;
}

// Packs per-cell data into temporary buffers and reports in flags what was written: 1 for types, 2
// for ghost nodes, 3 for both. If the cells share one type and are all active, that type is
// returned in cellType and no type buffer is needed; otherwise cellType is -1. The cell slots must
// be filled, since they are dereferenced.
template <template <class> class V>
bool OvpCellMeshData<V>::fillAuxCellBuffers(int& flags, int& cellType, OvCellMesh* mesh,
                                            const OvLogCategory& logger)
{
    flags = 0;
    cellType = -1;
    if (_nCells <= 0)
        return true;
    cellType = _cells[0]->type();
    if (_nCellsByType[cellType] != _nCells || _nActiveCells != _nCells) {
        // A buffer that already has the right length is reused. Otherwise the recorded size
        // follows the allocation result, so a failed one is not described as usable.
        if (_auxCellTypesSize != _nCells) {
            std::free(_auxCellTypes);
            _auxCellTypes = static_cast<quint8*>(std::malloc(size_t(_nCells)));
            _auxCellTypesSize = _auxCellTypes ? _nCells : 0;
            if (!_auxCellTypes)
                return fail(logger, "Error creating aux buffer to save mesh '%1' cell type data.", mesh);
        }
        flags += 1;
        cellType = -1;
        for (qint32 i = 0; i < _nCells; ++i) {
            const OvCell* cell = _cells[quint64(i)];
            // The low seven bits hold the type and the top bit the active state. Type 5 is stored
            // as 0x85 when active and as 0x05 when inactive.
            _auxCellTypes[i] = quint8(cell->type() | (cell->isActive() ? 0x80 : 0));
        }
    }
    // The ghost buffer starts with one count per cell, followed by the ghost node indices in cell
    // order. Three cells with 2, 0 and 1 ghost nodes need 3 + 3 = 6 entries: 2, 0, 1 and then the
    // three indices.
    if (_maxNumGhostNodes != 0) {
        quint64 total = 0;
        for (qint32 i = 0; i < _nCells; ++i)
            total += quint64(_cells[quint64(i)]->numGhostNodes());
        const quint64 size = quint64(_nCells) + total;
        if (size > quint64(std::numeric_limits<qint32>::max()))
            return fail(logger, "Error creating aux buffer to save mesh '%1' cell ghost data.", mesh);
        if (quint64(_auxCellGhostsSize) != size) {
            std::free(_auxCellGhosts);
            _auxCellGhosts = static_cast<qint32*>(std::malloc(size_t(size) * sizeof(qint32)));
            _auxCellGhostsSize = _auxCellGhosts ? qint32(size) : 0;
            if (!_auxCellGhosts) {
                releaseDumpMemory();
                return fail(logger, "Error creating aux buffer to save mesh '%1' cell ghost data.", mesh);
            }
        }
        flags += 2;
        qint32* out = _auxCellGhosts + _nCells;
        for (qint32 i = 0; i < _nCells; ++i) {
            const OvCell* cell = _cells[quint64(i)];
            const int nodes = cell->numNodes();
            const int ghosts = cell->numGhostNodes();
            _auxCellGhosts[i] = ghosts;
            // Ghost nodes follow the regular ones in a cell's numbering, so the first of them is
            // found at position numNodes().
            for (int k = 0; k < ghosts; ++k)
                *out++ = cell->nodeIndex(nodes + k);
        }
    }
    return true;
}

// Writes the scalar description that a load needs before it can size its buffers. Keys of list
// entries are numbered from 1, and the reader uses the same numbering. The call also fills the
// temporary buffers, which stay allocated until the dump ends or the storage releases its memory.
template <template <class> class V>
bool OvpCellMeshData<V>::fillDumpControlMapData(OvCellMesh* mesh, QMap<QString, QVariant>* map,
                                                const OvLogCategory& logger)
{
    map->insert(QStringLiteral("CellMeshData_nCells"), _nCells);
    map->insert(QStringLiteral("CellMeshData_nActiveCells"), _nActiveCells);
    map->insert(QStringLiteral("CellMeshData_ghostEnabled"), _ghostEnabled);
    map->insert(QStringLiteral("CellMeshData_maxNumNodes"), _maxNumNodes);
    map->insert(QStringLiteral("CellMeshData_maxNumGhostNodes"), _maxNumGhostNodes);
    map->insert(QStringLiteral("CellMeshData_maxTotalNumNodes"), _maxTotalNumNodes);
    map->insert(QStringLiteral("CellMeshData_nCellGroups"), _cellGroupIds.size());
    for (int i = 0; i < _cellGroupIds.size(); ++i) {
        map->insert(QStringLiteral("CellMeshData_cellGroupId_%1").arg(i + 1), _cellGroupIds[i]);
        map->insert(QStringLiteral("CellMeshData_cellGroupNum_%1").arg(i + 1), _cellGroupNum[i]);
    }
    map->insert(QStringLiteral("CellMeshData_nPropSets"), _propSets.size());
    // The rows in the property vector refer to sets by position, so the ids are saved in list
    // order. A missing set is written as an empty id.
    for (int i = 0; i < _propSets.size(); ++i)
        map->insert(QStringLiteral("CellMeshData_propSetId_%1").arg(i + 1),
                    _propSets[i] ? _propSets[i]->id() : QString());
    map->insert(QStringLiteral("CellMeshData_nBoundaryGroups"), _boundaries.size());
    int i = 1;
    for (auto it = _boundaries.cbegin(); it != _boundaries.cend(); ++it, ++i) {
        map->insert(QStringLiteral("CellMeshData_boundaryId_%1").arg(i), it.key());
        map->insert(QStringLiteral("CellMeshData_boundaryType_%1").arg(i), int(it.value()->type()));
        map->insert(QStringLiteral("CellMeshData_boundaryNum_%1").arg(i), it.value()->numCells());
    }
    map->insert(QStringLiteral("CellMeshData_hIndex"), _hIndex);
    map->insert(QStringLiteral("CellMeshData_POrder"), hierarchicalPOrder(_hIndex));
    map->insert(QStringLiteral("CellMeshData_QOrder"), hierarchicalQOrder(_hIndex));
    map->insert(QStringLiteral("CellMeshData_topology"), _topology != nullptr);
    // The buffers are filled before these last keys are written, because flags, common type and
    // ghost buffer length are known only afterwards.
    int flags = 0;
    int cellType = -1;
    if (!fillAuxCellBuffers(flags, cellType, mesh, logger))
        return false;
    map->insert(QStringLiteral("CellMeshData_cellSavedData"), flags);
    if (cellType >= 0)
        map->insert(QStringLiteral("CellMeshData_cellType"), cellType);
    if (flags >= 2)
        map->insert(QStringLiteral("CellMeshData_nCellGhostNodes"), _auxCellGhostsSize);
    return true;
}

// First half of a load: checks the map and prepares arrays of the right size for the dump items to
// fill. The cells themselves are not touched yet. The map pointer is kept for the second half, so
// the map must live until the load has finished.
template <template <class> class V>
bool OvpCellMeshData<V>::dumpControlMapDataLoaded(OvCellMesh* mesh, QMap<QString, QVariant>* map,
                                                  const OvLogCategory& logger)
{
    // The load overwrites the cells and node lists the structure indexes;
    // the end of the load builds it again when the saved mesh had one.
    clearTopologyStructure();
    // A missing key reads as 0, so an absent count means an empty list.
    const auto number = [map](const QString& key) { return map->value(key).toInt(); };
    // The order index is just a position in a table filled at run time, so the p and q values
    // behind it are compared as well. An equal index with different orders is rejected.
    if (number(QStringLiteral("CellMeshData_hIndex")) != _hIndex ||
        number(QStringLiteral("CellMeshData_POrder")) != hierarchicalPOrder(_hIndex) ||
        number(QStringLiteral("CellMeshData_QOrder")) != hierarchicalQOrder(_hIndex))
        return fail(logger, "Sanity check error (h order data) recovering mesh '%1' data.", mesh);

    // Counts come from a file: each is checked before it sizes anything.
    // Lists longer than the map itself cannot have their keys in it.
    const int n = number(QStringLiteral("CellMeshData_nCells"));
    const int active = number(QStringLiteral("CellMeshData_nActiveCells"));
    const int flags = number(QStringLiteral("CellMeshData_cellSavedData"));
    const int g = number(QStringLiteral("CellMeshData_nCellGhostNodes"));
    const int k = number(QStringLiteral("CellMeshData_nCellGroups"));
    const int b = number(QStringLiteral("CellMeshData_nBoundaryGroups"));
    const int p = number(QStringLiteral("CellMeshData_nPropSets"));
    const int type = map->value(QStringLiteral("CellMeshData_cellType"), -1).toInt();
    // A ghost buffer must hold at least one count per cell, hence g >= n when flag 2 is set.
    // Without the type buffer, a mesh with cells needs a valid common type; the default of -1
    // makes a missing key fail.
    bool sane = n >= 0 && n <= maxCells && active >= 0 && active <= n && flags >= 0 && flags <= 3 &&
                (flags < 2 || g >= n) && k >= 0 && k <= map->size() && b >= 0 && b <= map->size() && p >= 0 &&
                p <= map->size() && ((flags & 1) || n == 0 || (type >= 0 && type < OvpNumCellTypes)) &&
                number(QStringLiteral("CellMeshData_maxNumNodes")) >= -1 &&
                number(QStringLiteral("CellMeshData_maxNumGhostNodes")) >= 0 &&
                number(QStringLiteral("CellMeshData_maxTotalNumNodes")) >= 0;
    for (int i = 1; sane && i <= k; ++i)
        sane = number(QStringLiteral("CellMeshData_cellGroupNum_%1").arg(i)) >= 0;
    // Boundary types are checked here because they are later cast to the enumeration and decide
    // whether border numbers mean edges or faces.
    for (int i = 1; sane && i <= b; ++i) {
        const int t = number(QStringLiteral("CellMeshData_boundaryType_%1").arg(i));
        sane = number(QStringLiteral("CellMeshData_boundaryNum_%1").arg(i)) >= 0 &&
               (t == EDGE_BORDERS || t == FACE_BORDERS);
    }
    if (!sane)
        return fail(logger, insaneData, mesh);

    _dumpControlMap = map;
    if (flags & 1) {
        if (_auxCellTypesSize != n) {
            std::free(_auxCellTypes);
            _auxCellTypes = n > 0 ? static_cast<quint8*>(std::malloc(size_t(n))) : nullptr;
            _auxCellTypesSize = _auxCellTypes || n == 0 ? n : 0;
            if (n > 0 && !_auxCellTypes)
                return fail(logger, "Error creating aux buffer to load mesh '%1' cell type data.", mesh);
        }
    } else {
        std::free(_auxCellTypes);
        _auxCellTypes = nullptr;
        _auxCellTypesSize = 0;
    }
    // With no ghost data in the dump, an old buffer has to go: later steps take a non-null pointer
    // as the sign that ghost data was loaded.
    if (flags < 2) {
        std::free(_auxCellGhosts);
        _auxCellGhosts = nullptr;
        _auxCellGhostsSize = 0;
    } else if (_auxCellGhostsSize != g) {
        std::free(_auxCellGhosts);
        _auxCellGhosts = g > 0 ? static_cast<qint32*>(std::malloc(size_t(g) * sizeof(qint32))) : nullptr;
        _auxCellGhostsSize = _auxCellGhosts || g == 0 ? g : 0;
        if (g > 0 && !_auxCellGhosts) {
            std::free(_auxCellTypes);
            _auxCellTypes = nullptr;
            _auxCellTypesSize = 0;
            return fail(logger, "Error creating aux buffer to load mesh '%1' cell ghost data.", mesh);
        }
    }

    // The three group lists are lengthened or shortened together to k entries. Member arrays of
    // removed groups are freed as they are taken off the list.
    while (_cellGroupIds.size() < k) {
        _cellGroupIds.append(QString());
        _cellGroupNum.append(0);
        _cellGroupCells.append(nullptr);
    }
    while (_cellGroupIds.size() > k) {
        _cellGroupIds.removeLast();
        _cellGroupNum.removeLast();
        std::free(_cellGroupCells.takeLast());
    }
    for (int i = 0; i < k; ++i) {
        const int size = number(QStringLiteral("CellMeshData_cellGroupNum_%1").arg(i + 1));
        if (size != _cellGroupNum[i]) {
            std::free(_cellGroupCells[i]);
            _cellGroupCells[i] = nullptr;
            // The count is set to 0 before the allocation and to its new value after it, so a
            // failure leaves an empty group instead of a count without an array.
            _cellGroupNum[i] = 0;
            if (size > 0) {
                _cellGroupCells[i] = static_cast<qint32*>(std::malloc(size_t(size) * sizeof(qint32)));
                if (!_cellGroupCells[i])
                    return fail(logger, "Error creating buffer to load mesh '%1' group cells data.", mesh);
            }
            _cellGroupNum[i] = size;
        }
        _cellGroupIds[i] = map->value(QStringLiteral("CellMeshData_cellGroupId_%1").arg(i + 1)).toString();
    }

    // Boundaries can be created from the dump only if the mesh has none and a loader dump is set.
    // In other cases the number saved must equal the number present.
    const bool fromFile = _boundaries.isEmpty() && _loaderDump;
    if (b != _boundaries.size() && !fromFile)
        return fail(logger, "Sanity check error (boundary groups) recovering mesh '%1' data.", mesh);
    if (b == 0)
        return true;
    if (_boundaries.isEmpty()) {
        // The boundary item was registered when there were no boundaries, so it has no buffers
        // yet. It is looked up by name to receive the arrays of the boundaries created below.
        const qint32 index =
            _loaderDump->findStateItem(QStringLiteral("CellMeshDataBoundaries_\\d+"), 0xFF000000, 0x05000000, 0, 0);
        auto* item = index >= 0 ? dynamic_cast<OvStateDumpBufferDataItem*>(_loaderDump->stateItem(index)) : nullptr;
        if (!item)
            return fail(logger, "Error finding the boundary group dump item while recovering mesh '%1'.", mesh);
        for (int i = 1; i <= b; ++i) {
            const QString id = map->value(QStringLiteral("CellMeshData_boundaryId_%1").arg(i)).toString();
            if (id.isEmpty())
                return fail(logger, "Error creating boundary groups (missing id) while recovering mesh '%1'.",
                            mesh);
            // The item keeps the arrays' addresses: a repeated id must not replace a boundary.
            if (_boundaries.contains(id))
                return fail(logger, insaneData, mesh);
            const auto t = OvCellBoundaryType(number(QStringLiteral("CellMeshData_boundaryType_%1").arg(i)));
            // The boundary starts with no cells; the loop after this one gives it arrays of the
            // saved length. Registering the addresses now is enough, because the item follows them
            // to the arrays set later.
            auto* boundary = new OvpOrvaCellBoundary(id, t, mesh, 0, nullptr, nullptr);
            _boundaries.insert(id, boundary);
            item->addBuffer(reinterpret_cast<char**>(boundary->cellsAddress()), boundary->countAddress(), 4);
            item->addBuffer(reinterpret_cast<char**>(boundary->bordersAddress()), boundary->countAddress(), 4);
        }
    }
    for (int i = 1; i <= b; ++i) {
        const QString id = map->value(QStringLiteral("CellMeshData_boundaryId_%1").arg(i)).toString();
        const int m = number(QStringLiteral("CellMeshData_boundaryNum_%1").arg(i));
        OvCellBoundary* boundary = _boundaries.value(id);
        if (!boundary)
            return fail(logger, "Error creating boundary group (unknown id) while recovering mesh '%1'.", mesh);
        // Arrays that already have the right length are kept and simply overwritten by the load.
        if (boundary->numCells() == m)
            continue;
        int* cells = m > 0 ? static_cast<int*>(std::malloc(size_t(m) * sizeof(int))) : nullptr;
        int* borders = m > 0 ? static_cast<int*>(std::malloc(size_t(m) * sizeof(int))) : nullptr;
        // The boundary takes over the two arrays if it accepts them. If an allocation or the call
        // fails they still belong to this function, which frees both; freeing a null pointer has
        // no effect.
        if ((m > 0 && (!cells || !borders)) || !boundary->setBoundaryData(m, cells, borders)) {
            std::free(cells);
            std::free(borders);
            return fail(logger, "Error creating boundary group vectors while recovering mesh '%1'.", mesh);
        }
    }
    return true;
}

// Frees the temporary buffers and forgets the control map, which is not owned here and so not
// deleted. Pointers and sizes are reset, so calling it again does no harm.
template <template <class> class V>
void OvpCellMeshData<V>::releaseDumpMemory()
{
    std::free(_auxCellTypes);
    std::free(_auxCellGhosts);
    _auxCellTypes = nullptr;
    _auxCellGhosts = nullptr;
    _auxCellTypesSize = _auxCellGhostsSize = 0;
    _dumpControlMap = nullptr;
}

// Checks the loaded arrays against each other and against the mesh before anything uses them as
// indices. The types come first, because the node total and the border limits are derived from
// them. It needs the control map, and it changes nothing.
template <template <class> class V>
bool OvpCellMeshData<V>::loadedDataIsSane(OvCellMesh* mesh, int n, int defaultType) const
{
    // Masks off the active bit. With no type buffer, the common type from the map applies to each
    // cell and the cells count as active.
    const auto typeOf = [&](qint64 i) { return _auxCellTypes ? _auxCellTypes[i] & 0x7F : defaultType; };
    if (_auxCellTypes && _auxCellTypesSize != n)
        return false;
    qint32 total[OvpNumCellTypes] = {};
    qint32 active[OvpNumCellTypes] = {};
    quint64 nodes = 0;
    for (qint64 i = 0; i < n; ++i) {
        const int t = typeOf(i);
        if (t < 0 || t >= OvpNumCellTypes)
            return false;
        ++total[t];
        if (!_auxCellTypes || (_auxCellTypes[i] & 0x80))
            ++active[t];
        nodes += quint64(qMax(OvCell::typeToNumNodes(OvCellType(t)), 0));
    }
    qint32 activeCells = 0;
    for (int t = 0; t < OvpNumCellTypes; ++t) {
        // The per-type counters were loaded by an item of their own, so they are compared with
        // what the type bytes add up to.
        if (total[t] != _nCellsByType[t] || active[t] != _nActiveCellsByType[t])
            return false;
        activeCells += active[t];
    }
    if (activeCells != _dumpControlMap->value(QStringLiteral("CellMeshData_nActiveCells")).toInt())
        return false;

    const V<qint32>* nodeVector = const_cast<OvpCellMeshData*>(this)->cellNodesVector();
    if (nodeVector) {
        // The node vector must have exactly the length implied by the types: two 4-node cells and
        // one 3-node cell need 11 entries.
        if (nodeVector->size() != nodes)
            return false;
        const quint64 numNodes = quint64(qMax(mesh->numNodes(), 0));
        // The unsigned cast folds two tests into one: an index of -1 becomes 4294967295 and fails
        // the upper bound.
        for (quint64 i = 0; i < nodes; ++i)
            if (quint64(quint32((*nodeVector)[i])) >= numNodes)
                return false;
    }
    const quint64 sets = quint64(_dumpControlMap->value(QStringLiteral("CellMeshData_nPropSets")).toInt());
    if (_cellProperties.size() != quint64(n) * sets)
        return false;

    if (_auxCellGhosts) {
        if (_auxCellGhostsSize < n)
            return false;
        // The counts must add up to the number of indices behind them, otherwise the rebuild would
        // read past the buffer or assign nodes to the wrong cells. With n = 3 and counts 2, 0, 1
        // the buffer has to hold 6 entries.
        quint64 listed = 0;
        for (qint64 i = 0; i < n; ++i) {
            if (_auxCellGhosts[i] < 0)
                return false;
            listed += quint64(_auxCellGhosts[i]);
        }
        if (listed != quint64(_auxCellGhostsSize - n))
            return false;
        const int ghosts = mesh->numGhostNodes();
        // Ghost node indices carry a marker, which is removed before the value is compared with
        // the number of ghost nodes in the mesh.
        for (qint64 i = n; i < _auxCellGhostsSize; ++i)
            if (OvMesh::clearGhostFlag(_auxCellGhosts[i]) >= ghosts)
                return false;
    }

    for (int g = 0; g < _cellGroupNum.size(); ++g)
        for (qint32 i = 0; i < _cellGroupNum[g]; ++i)
            if (_cellGroupCells[g][i] < 0 || _cellGroupCells[g][i] >= n)
                return false;
    for (OvCellBoundary* b : _boundaries) {
        const bool faces = b->type() == FACE_BORDERS;
        for (int i = 0; i < b->numCells(); ++i) {
            const int cell = (*static_cast<OvpOrvaCellBoundary*>(b)->cellsAddress())[i];
            if (cell < 0 || cell >= n)
                return false;
            // The limit depends on the type of the cell and the kind of boundary. A tetrahedron
            // has 4 faces and 6 edges, so border number 5 is accepted for an edge boundary and
            // rejected for a face boundary.
            const OvCellGeometry geometry(OvCellType(typeOf(cell)));
            const int border = b->cellBorder(i);
            if (border < 0 || border >= (faces ? geometry.numFaces() : geometry.numEdges()))
                return false;
        }
    }
    return true;
}

// Second half of a load, run when the buffers are filled. The checks come before the first change
// to cells and counters. After that the steps depend on each other: counters, cell slots, cell
// objects, value sets, Gauss data, topology. A failure in one of these later steps returns false
// without going back to the earlier state.
template <template <class> class V>
bool OvpCellMeshData<V>::auxCellBuffersLoaded(OvSimulationData* simulationData, OvCellMesh* mesh,
                                              OvpCellAllocator allocator, const OvLogCategory& logger)
{
    QMap<QString, QVariant>* map = _dumpControlMap;
    if (!map)
        return fail(logger, insaneData, mesh);
    const auto number = [map](const char* key) { return map->value(QLatin1String(key)).toInt(); };
    const int n = number("CellMeshData_nCells");
    const int defaultType = map->value(QStringLiteral("CellMeshData_cellType"), -1).toInt();
    if (!loadedDataIsSane(mesh, n, defaultType))
        return fail(logger, insaneData, mesh);

    QList<OvPropertySet*> propSets;
    // Without model data no set can be found, so a dump that names property sets fails while one
    // without them still loads.
    const QMap<QString, OvPropertySet*>* sets =
        simulationData && simulationData->modelData() ? &simulationData->modelData()->propertySets() : nullptr;
    for (int i = 1; i <= number("CellMeshData_nPropSets"); ++i) {
        const QString id = map->value(QStringLiteral("CellMeshData_propSetId_%1").arg(i)).toString();
        OvPropertySet* set = sets ? sets->value(id) : nullptr;
        if (!set)
            return fail(logger, "Sanity check error (invalid proprty set name) recovering mesh '%1' data.", mesh);
        propSets.append(set);
    }
    // The model's sets may have fewer lines than the saved rows name.
    for (int k = 0; k < propSets.size(); ++k) {
        const int lines = propSets[k]->numValues();
        for (quint64 c = 0; c < quint64(n); ++c) {
            // The properties are stored cell by cell, with one entry per set. With 2 sets, the row
            // of cell 3 for set 1 is at position 3 * 2 + 1 = 7.
            const qint32 row = _cellProperties[c * quint64(propSets.size()) + quint64(k)];
            if (row < 0 || row >= lines)
                return fail(logger, insaneData, mesh);
        }
    }

    // The previous count is kept because the value sets and Gauss data further down still have
    // that size and are adjusted relative to it.
    const int old = _nCells;
    _nCells = n;
    _nActiveCells = number("CellMeshData_nActiveCells");
    _ghostEnabled = map->value(QStringLiteral("CellMeshData_ghostEnabled")).toBool();
    _maxNumNodes = number("CellMeshData_maxNumNodes");
    _maxNumGhostNodes = number("CellMeshData_maxNumGhostNodes");
    _maxTotalNumNodes = number("CellMeshData_maxTotalNumNodes");

    _propSets = propSets;

    // The first kept slots may contain cells that can be used again. If the mesh shrinks, all
    // cells are destroyed and built anew, so nothing is kept.
    int kept = qMin(old, int(_cells.size()));
    if (_nCells < old) {
        destroyCells();
        kept = 0;
    }
    if (quint64(_nCells) > _cells.size()) {
        const quint64 first = _cells.size();
        if (!_cells.addValues(quint64(_nCells) - first, false))
            return fail(logger, "Error creating new cell buffer loading mesh '%1' data.", mesh);
        // Null marks the new slots as empty, so the loop below creates cells there and does not
        // try to read or delete what the raw memory contains.
        for (quint64 i = first; i < _cells.size(); ++i)
            _cells[i] = nullptr;
    }

    // Whether the storage has its own node vector decides if a new cell still needs its offset set
    // after the allocator has received it.
    const bool ownNodeLists = cellNodesVector() != nullptr;
    // Skips the per-cell counts and points at the first ghost node index. It then advances by each
    // cell's count, which the earlier check has matched to the buffer length.
    const qint32* cursor = _auxCellGhosts ? _auxCellGhosts + _nCells : nullptr;
    int offset = 0;
    bool typesChanged = false;
    for (qint32 i = 0; i < _nCells; ++i) {
        const int type = _auxCellTypes ? _auxCellTypes[i] & 0x7F : defaultType;
        const bool active = !_auxCellTypes || (_auxCellTypes[i] & 0x80);
        OvCell*& cell = _cells[quint64(i)];
        // A cell of the right type is kept, so pointers to it stay valid. Its offset is still
        // renewed, because a type change in an earlier cell shifts the node lists behind it.
        if (i < kept && cell && cell->type() == type) {
            updateCellNodeOffset(cell, offset);
        } else {
            if (cell) {
                // Replacing a cell by one of another type invalidates pointers to it, so the
                // generation rises, and the Gauss data is rebuilt later because it depends on the
                // types.
                typesChanged = true;
                delete cell;
                ++_cellGeneration;
            }
            cell = allocator ? allocator(mesh, _meshId, type, _hIndex, i, offset) : nullptr;
            if (!cell)
                return fail(logger, "Error creating new cell while loading mesh '%1' data.", mesh);
            if (!ownNodeLists)
                updateCellNodeOffset(cell, offset);
        }
        // The top bit of the id marks an inactive cell: cell 5 gets id 5 when active and
        // 0x80000005 when inactive.
        cell->replaceCellId(active ? i : int(quint32(i) | 0x80000000u), false);
        if (cursor) {
            cell->replaceGhostNodes(cursor, _auxCellGhosts[i]);
            cursor += _auxCellGhosts[i];
        } else {
            // Kept cells may have ghost nodes from before the load, so they are cleared explicitly
            // if the dump has none.
            cell->replaceGhostNodes(nullptr, 0);
        }
        // Each cell starts where the previous one ends: cells with 4, 4 and 3 nodes get the
        // offsets 0, 4 and 8.
        offset += OvCell::typeToNumNodes(OvCellType(type));
    }

    const QList<OvValueSet*>& values = mesh->cellValueSets();
    // After a shrink the sets are emptied and filled to the full new count; otherwise just the
    // difference is added. Going from 10 to 6 cells clears and adds 6, going from 10 to 14 adds 4.
    if (_nCells < old)
        for (OvValueSet* set : values)
            set->clear();
    if (!resizeValueSets(values, _nCells < old ? _nCells : _nCells - old))
        return fail(logger, "Error adjusting cell attribute buffers while loading mesh '%1' data.", mesh);

    if (auto* elements = dynamic_cast<OvElementMesh*>(mesh)) {
        // Existing Gauss entries fit only if the old cells kept their types and number. Otherwise
        // the indices start again from cell 0; if they fit, they are extended from the old cell
        // count.
        const bool rebuild = _nCells < old || typesChanged;
        for (int r = 0; r < elements->numIntegrationRuleSets(); ++r) {
            OvMeshGaussIndex* index = elements->usesGaussIndex(r) ? elements->gaussIndex(r) : nullptr;
            if (!index)
                continue;
            if (rebuild)
                index->clear();
            if (!index->addValues(rebuild ? 0 : old))
                return fail(logger, "Error adjusting Gauss indices while loading mesh '%1' data.", mesh);
        }
        // The value sets take their size from the indices, so they must come after the loop above.
        // A cleared set receives its full number of points, an intact one just the missing ones.
        for (OvGaussValueSet* set : elements->gaussValueSets()) {
            if (rebuild)
                set->clear();
            const OvMeshGaussIndex* index = set->gaussIndex();
            if (index && !set->addValues(index->numPoints() - set->numValues()))
                return fail(logger, "Error adjusting Gauss attribute buffers while loading mesh '%1' data.", mesh);
        }
    }

    // The topology is rebuilt last, since it reads the finished cells and the new counters. It is
    // built only if the saved mesh had one.
    clearTopologyStructure();
    if (map->value(QStringLiteral("CellMeshData_topology")).toBool() && !buildTopologyStructure(mesh))
        return fail(logger, "Error rebuilding topology structure while loading mesh '%1' data.", mesh);
    // This also drops the pointer to the control map, so values from the map must be read before
    // this call.
    releaseDumpMemory();
    return true;
}

template <template <class> class V>
OvpOrvaCellMeshData<V>::OvpOrvaCellMeshData(OvCellMesh* mesh) : OvpCellMeshData<V>(mesh)
{
}

// The base destructor cannot reach the members of this class, so the memory they hold is released
// here, before the base part is destroyed.
template <template <class> class V>
OvpOrvaCellMeshData<V>::~OvpOrvaCellMeshData()
{
    releaseOwnMemory();
}

// The cells are destroyed by the base call first and the node lists they refer to are released
// afterwards.
template <template <class> class V>
void OvpOrvaCellMeshData<V>::releaseMemory(bool all)
{
    OvpCellMeshData<V>::releaseMemory(all);
    releaseOwnMemory();
}

// The node vector is registered ahead of the base items, because the last of those validates the
// node indices and rebuilds the cells at the end of its load.
template <template <class> class V>
bool OvpOrvaCellMeshData<V>::addStateGeometryData(OvSimulationData* simulationData, OvCellMesh* mesh,
                                                  OvpCellAllocator allocator, OvStateDump* dump, int group)
{
    dump->addStateItem(new OvStateDumpSDVectorDataItem<V<qint32>>(dump->nextIdInGroup(group), _cellNodes, false,
                                                                  dump->logger(), false,
                                                                  QStringLiteral("CellMeshDataCellNodes")),
                       group);
    return OvpCellMeshData<V>::addStateGeometryData(simulationData, mesh, allocator, dump, group);
}

// Accepts the types in the table apart from three interface types. Numbers outside the table are
// refused, so unchecked values can be passed.
template <template <class> class V>
bool OvpCellMeshData<V>::supportsType(int type) const
{
    return type >= 0 && type < OvpNumCellTypes && type != OV_INT2DQ8 && type != OV_INT3DQ20 && type != OV_INT3DQ15;
}

// A hook, if one is set, replaces the built-in access to the cell. The fallback needs the cell
// kind and order index to determine the concrete cell class, so both must match how the cell was
// created.
template <template <class> class V>
void OvpOrvaCellMeshData<V>::updateCellNodeOffset(OvCell* cell, int offset)
{
    if (_hooks.setNodeOffset)
        _hooks.setNodeOffset(cell, offset);
    else
        OvpCellAllocators<V>::setNodeOffset(_cellKind, this->_hIndex, cell, offset);
}

template <template <class> class V>
bool OvpOrvaCellMeshData<V>::supportsType(int type) const
{
    return _hooks.supportsType ? _hooks.supportsType(type) : OvpCellMeshData<V>::supportsType(type);
}

// Returns the function instead of the offset, so a caller going through many cells makes this
// choice once and not per cell.
template <template <class> class V>
int (*OvpOrvaCellMeshData<V>::nodeOffsetReader() const)(const OvCell*)
{
    return _hooks.nodeOffset ? _hooks.nodeOffset : OvpCellAllocators<V>::nodeOffsetReader(_cellKind, this->_hIndex);
}

template <template <class> class V>
quint32 OvpOrvaCellMeshData<V>::ghostCapacity(const OvCell* cell) const
{
    return _hooks.ghostCapacity ? _hooks.ghostCapacity(cell)
                                : OvpCellAllocators<V>::ghostCapacity(_cellKind, this->_hIndex, cell);
}

// Adds up cell objects, vectors, ghost node storage and any dump buffers held at the moment. Ghost
// storage is counted by capacity at 4 bytes per entry, and cells are visited for it only if the
// mesh has ghost nodes. Null slots are skipped.
template <template <class> class V>
quint64 OvpOrvaCellMeshData<V>::cellMemory() const
{
    const quint64 cells = quint64(qMax(this->_nCells, 0));
    quint64 bytes = OvpCellAllocators<V>::cellSize(this->_ghostEnabled) * cells + this->_cells.memory() +
                    _cellNodes.memory() + this->_cellProperties.memory();
    if (this->_maxNumGhostNodes > 0 && cells > 0)
        for (quint64 i = 0; i < this->_cells.size(); ++i)
            if (const OvCell* cell = this->_cells[i])
                bytes += 4 * quint64(ghostCapacity(cell));
    if (this->_auxCellTypes)
        bytes += quint64(this->_auxCellTypesSize);
    if (this->_auxCellGhosts)
        bytes += 4 * quint64(this->_auxCellGhostsSize);
    return bytes;
}

// The template bodies are in this source file, so the storages exist just for the vector types
// instantiated here. Another vector type needs its own pair of lines, or its users will not link.
template class OvpCellMeshData<OvSingleVector>;
template class OvpCellMeshData<OvDualVector>;
template class OvpOrvaCellMeshData<OvSingleVector>;
template class OvpOrvaCellMeshData<OvDualVector>;
