#include "OvpCellMeshData.h"

#include "log/OvLog.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussValueSet.h"
#include "model/OvMeshGaussIndex.h"
#include "model/OvValueSet.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("OvpCellMeshData", text); }

} // namespace

OvCellMesh* OvpCellMeshDataBase::_meshTable[maxMeshes] = {};
OvpCellMeshDataBase* OvpCellMeshDataBase::_meshDataTable[maxMeshes] = {};
qint32 OvpCellMeshDataBase::_hTable[maxHTypes][2] = {};
qint32 OvpCellMeshDataBase::_hTableNumUsedSlots = 0;

OvpCellMeshDataBase::OvpCellMeshDataBase(OvCellMesh* mesh) : _meshId(newMeshId(mesh, this))
{
}

OvpCellMeshDataBase::~OvpCellMeshDataBase()
{
    // Copies share the slot number but never took the slot.
    if (_meshId >= 0 && _meshId < maxMeshes && _meshDataTable[_meshId] == this)
        _meshTable[_meshId] = nullptr;
}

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

void OvpCellMeshDataBase::resetHierarchicalOrders()
{
    std::memset(_hTable, 0, sizeof(_hTable));
    _hTableNumUsedSlots = 0;
}

template <template <class> class V>
OvpCellMeshData<V>::OvpCellMeshData(OvCellMesh* mesh) : OvpCellMeshDataBase(mesh)
{
}

template <template <class> class V>
OvpCellMeshData<V>::~OvpCellMeshData()
{
    releaseMemory(true);
}

template <template <class> class V>
typename OvpCellMeshData<V>::Sizes OvpCellMeshData<V>::sizes()
{
    V<qint32>* nodes = cellNodesVector();
    return {_cells.size(), nodes ? nodes->size() : 0, _cellProperties.size()};
}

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

template <template <class> class V>
void OvpCellMeshData<V>::truncate(const Sizes& s)
{
    _cells.truncate(s.cells);
    if (V<qint32>* nodes = cellNodesVector())
        nodes->truncate(s.nodes);
    _cellProperties.truncate(s.properties);
}

template <template <class> class V>
int OvpCellMeshData<V>::addCells(OvCellMesh* mesh, const int* counts, OvpCellAllocator allocator,
                                 const QList<OvValueInfo*>& cellAttributes)
{
    quint64 newCells = 0;
    quint64 newNodes = 0;
    int maxNodes = 0;
    for (int t = 0; t < OvpNumCellTypes; ++t) {
        if (counts[t] <= 0)
            continue;
        const int n = OvCell::typeToNumNodes(OvCellType(t));
        newCells += quint64(counts[t]);
        newNodes += quint64(counts[t]) * quint64(qMax(n, 0));
        maxNodes = qMax(maxNodes, n);
    }
    const bool first = _maxNumNodes == -1;
    // Cell indices share their word with the mesh id and node offsets are
    // 32-bit: totals past either limit would corrupt both.
    const quint64 cellsBefore = first ? 0 : quint64(_nCells);
    V<qint32>* nodeVector = cellNodesVector();
    const quint64 nodesBefore = first || !nodeVector ? 0 : nodeVector->size();
    if (cellsBefore + newCells > quint64(maxCells)) {
        OV_LOG(mesh->logger(), ErrorLevel,
               tr("Unsupported number of cells for mesh '%1'. A mesh can contain at most %2 cells.")
                   .arg(mesh->id())
                   .arg(maxCells));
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
            for (quint64 i = 0; i < newCells; ++i)
                _cells[oldCells + i] = nullptr;
        }
        for (OvValueInfo* info : cellAttributes)
            if (!mesh->addCellAttributeSet(info))
                return -1;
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
    if (!allocator) {
        for (quint64 i = 0; i < newCells; ++i)
            _cells[old.cells + i] = nullptr;
    } else {
        quint64 offset = old.nodes;
        int index = _nCells;
        for (int t = 0; t < OvpNumCellTypes; ++t) {
            for (int k = 0; k < counts[t]; ++k, ++index) {
                OvCell* cell = allocator(mesh, _meshId, t, _hIndex, index, int(offset));
                if (!cell) {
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
    const auto dropNewCells = [&]() {
        if (allocator)
            for (quint64 i = old.cells; i < _cells.size(); ++i)
                delete _cells[i];
        truncate(old);
    };
    if (!resizeValueSets(mesh->cellValueSets(), int(newCells))) {
        dropNewCells();
        return -1;
    }
    if (auto* elements = dynamic_cast<OvElementMesh*>(mesh)) {
        if (!resizeGaussValueSets(elements, counts)) {
            for (OvValueSet* set : mesh->cellValueSets())
                if (set)
                    set->restoreSize(_nCells);
            dropNewCells();
            return -1;
        }
    }
    const int firstNew = _nCells;
    increaseNumCells(int(newCells));
    _maxNumNodes = qMax(_maxNumNodes, maxNodes);
    _maxTotalNumNodes = qMax(_maxTotalNumNodes, maxNodes);
    for (int t = 0; t < OvpNumCellTypes; ++t) {
        _nCellsByType[t] += counts[t];
        _nActiveCellsByType[t] += counts[t];
    }
    return firstNew;
}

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

template <template <class> class V>
bool OvpCellMeshData<V>::resizeGaussValueSets(OvElementMesh* mesh, const int* counts)
{
    QList<OvMeshGaussIndex*> indices;
    int old = -1;
    for (int r = 0; r < mesh->numIntegrationRuleSets(); ++r) {
        if (!mesh->usesGaussIndex(r))
            continue;
        OvMeshGaussIndex* index = mesh->gaussIndex(r);
        if (!index)
            continue;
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
        if (!index || sets[k]->addValues(index->numPoints() - sets[k]->numValues()))
            continue;
        for (OvMeshGaussIndex* done : qAsConst(indices))
            done->restoreSize(old);
        for (int j = 0; j < k; ++j)
            if (const OvMeshGaussIndex* own = sets[j]->gaussIndex())
                sets[j]->restoreSize(own->numPoints());
        return false;
    }
    return true;
}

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
        for (const QPair<int, int>& r : *ranges)
            for (qint64 c = r.first; c <= r.second; ++c)
                *out++ = qint32(c);
    }
    std::free(_cellGroupCells[group]);
    _cellGroupCells[group] = members;
    _cellGroupNum[group] = qint32(total);
    return true;
}

template <template <class> class V>
bool OvpCellMeshData<V>::addCellsToGroup(int group, const QVector<int>& cells)
{
    if (cells.isEmpty())
        return true;
    return appendToGroup(group, cells.constData(), quint64(cells.size()), nullptr);
}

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

template <template <class> class V>
bool OvpCellMeshData<V>::buildTopologyStructure(OvCellMesh* mesh)
{
    OV_LOG(mesh->logger(), ErrorLevel, tr("The adjacency topology is not available yet (mesh %1).").arg(mesh->id()));
    return false;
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

template <template <class> class V>
void OvpCellMeshData<V>::releaseMemory(bool all)
{
    _cells.release();
    _cellGroupIds.clear();
    _cellGroupNum.clear();
    for (qint32* members : qAsConst(_cellGroupCells))
        std::free(members);
    _cellGroupCells.clear();
    if (all) {
        qDeleteAll(_boundaries);
        _boundaries.clear();
    }
    _cellProperties.release();
}

template <template <class> class V>
void OvpCellMeshData<V>::clear(OvCellMesh* mesh)
{
    releaseMemory(false);
    _nCells = _nActiveCells = 0;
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

template <template <class> class V>
OvpOrvaCellMeshData<V>::OvpOrvaCellMeshData(OvCellMesh* mesh) : OvpCellMeshData<V>(mesh)
{
}

template <template <class> class V>
OvpOrvaCellMeshData<V>::~OvpOrvaCellMeshData()
{
    releaseOwnMemory();
}

template <template <class> class V>
void OvpOrvaCellMeshData<V>::releaseMemory(bool all)
{
    OvpCellMeshData<V>::releaseMemory(all);
    releaseOwnMemory();
}

template class OvpCellMeshData<OvSingleVector>;
template class OvpCellMeshData<OvDualVector>;
template class OvpOrvaCellMeshData<OvSingleVector>;
template class OvpOrvaCellMeshData<OvDualVector>;
