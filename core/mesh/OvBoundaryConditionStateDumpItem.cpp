#include "mesh/OvBoundaryConditionStateDumpItem.h"

#include "dump/OvStateDump.h"
#include "dump/OvStateDumpBufferDataItem.h"
#include "dump/OvStateDumpMapDataItem.h"
#include "dump/OvStateDumpVariantMapDataItem.h"
#include "geometry/OvCellGeometry.h"
#include "log/OvLogCategory.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "model/OvValueSet.h"

#include <unit/Unit.h>

#include <cstdlib>
#include <new>

using Base = OvBoundaryConditionBase;

// The b.c.'s control map in a dump.
class OvBoundaryConditionStateDumpItem::ControlMapItem : public OvStateDumpVariantMapDataItem
{
public:
  ControlMapItem(qint32 id, OvBoundaryConditionStateDumpItem* owner, const OvLogCategory& logger)
      : OvStateDumpVariantMapDataItem(id, owner->_controlMap, false, logger, "BcCtrlMap"), _owner(owner)
  {
  }
  qint32 itemType() const override { return 0xA000000; }
  QString nameSuffix() const override { return _owner->_bc->id(); }
  bool fillMapData(QVariantMap& map) override { return _owner->fillDumpControlMapData(&map, logger()); }
  bool mapDataLoaded(QVariantMap& map) override { return _owner->dumpControlMapDataLoaded(&map, logger()); }

private:
  OvBoundaryConditionStateDumpItem* _owner;
};

OvBoundaryConditionStateDumpItem::OvBoundaryConditionStateDumpItem(OvBoundaryCondition* bc) : _bc(bc) {}

OvBoundaryConditionStateDumpItem::~OvBoundaryConditionStateDumpItem()
{
  if (_restoring) abandonRestore();
  qDeleteAll(_restoredNodeSets);
  qDeleteAll(_restoredBoundaries);
}

bool OvBoundaryConditionStateDumpItem::addStateItemsToGroup(OvStateDump* dump, int group)
{
  const OvLogCategory& logger = dump->logger();
  const int control = dump->addStateItem(new ControlMapItem(dump->nextIdInGroup(group), this, logger), group);
  if (control < 0) return false;
  if (_bc->bcType() != Base::BC_CELL) {
    if (dump->addStateItem(new OvStateDumpMapDataItem<quint64, QString>(dump->nextIdInGroup(group), _translation,
                                                                         false, logger, "BcTransMap"),
                           group) < 0)
      return false;
    _aux = new OvStateDumpBufferDataItem(dump->nextIdInGroup(group), static_cast<char*>(nullptr), 0, true, logger,
                                         false, "BcAuxData");
    if (dump->addStateItem(_aux, group) < 0) return false;
  }
  if (dump->addStateItem(new OvStateDumpBufferDataItem(dump->nextIdInGroup(group), &_data, &_dataCount, 8, true,
                                                       logger, false, "BcData"),
                         group) < 0)
    return false;
  for (const QString& id : _bc->propertyIds()) {
    const int item = dump->addStateItem(_bc->propertyAccessor(id, Unit(), logger), _bc, false, true, group);
    if (item < 0) return false;
    if (item < control) {
      OV_LOG(logger, ErrorLevel,
             QString("When a BC is added to the state dump, individual accessors to BC attributes can NOT be added to "
                     "the state before the BC object."));
      return false;
    }
  }
  return true;
}

bool OvBoundaryConditionStateDumpItem::fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory&)
{
  std::vector<quint64>& words = _bc->_words;
  map->clear();
  map->insert("Bc_id", _bc->id());
  map->insert("Bc_type", int(_bc->bcType()));
  map->insert("Bc_numValues", _bc->numValues());
  map->insert("Bc_numVS", _bc->numProperties());
  _data = reinterpret_cast<char*>(words.data());
  _dataCount = _bc->numValues();
  if (_bc->bcType() == Base::BC_CELL) return true;

  _aux->clearBuffers();
  _translation.clear();
  int objects = 0;
  for (quint64 w : words) {
    if (Base::isImmediate(w)) continue;
    const QString k = QString::number(objects + 1);
    switch (Base::refKind(w)) {
    case Base::REF_MESH_BOUNDARY:
      _translation.insert(w, Base::refObject<OvCellBoundary>(w)->id());
      break;
    case Base::REF_MESH_NODE_SET:
      _translation.insert(w, Base::refObject<OvNodeSet>(w)->id());
      break;
    case Base::REF_BC_NODE_SET: {
      auto* set = static_cast<BcNodeSet*>(Base::refObject<OvNodeSet>(w));
      _translation.insert(w, QString::number(objects++));
      map->insert("Bc_NS_numNodes_" + k, set->numNodes());
      if (set->boundary()) map->insert("Bc_NS_boundary_" + k, set->boundary()->id());
      _aux->addBuffer(reinterpret_cast<char*>(set->nodeData()), 4 * qint64(set->numNodes()));
      break;
    }
    case Base::REF_BC_CELL_BOUNDARY: {
      auto* list = static_cast<BcCellBoundary*>(Base::refObject<OvCellBoundary>(w));
      _translation.insert(w, QString::number(objects++));
      map->insert("Bc_CB_numCells_" + k, list->numCells());
      _aux->addBuffer(reinterpret_cast<char*>(list->cellData()), 4 * qint64(list->numCells()));
      _aux->addBuffer(reinterpret_cast<char*>(list->borderData()), 4 * qint64(list->numCells()));
      break;
    }
    }
  }
  map->insert("Bc_numObj", objects);
  return true;
}

bool OvBoundaryConditionStateDumpItem::fail(const OvLogCategory& logger, const QString& text)
{
  OV_LOG(logger, ErrorLevel, text.arg(_bc->id()));
  abandonRestore();
  if (_aux) _aux->clearBuffers();
  return false;
}

void OvBoundaryConditionStateDumpItem::abandonRestore()
{
  // Loaded words may hold addresses of another run: never follow them.
  std::fill(_bc->_words.begin(), _bc->_words.end(), 1);
  qDeleteAll(_restoredNodeSets);
  qDeleteAll(_restoredBoundaries);
  _restoredNodeSets.clear();
  _restoredBoundaries.clear();
  _bc->clear();
  _translation.clear();
  _data = nullptr;
  _dataCount = 0;
  _restoring = false;
}

bool OvBoundaryConditionStateDumpItem::dumpControlMapDataLoaded(QMap<QString, QVariant>* map,
                                                                const OvLogCategory& logger)
{
  const char* mismatch = nullptr;
  if (map->value("Bc_id").toString() != _bc->id()) mismatch = "bc id";
  else if (map->value("Bc_type", -1).toInt() != int(_bc->bcType())) mismatch = "bc type";
  else if (map->value("Bc_numVS", -1).toInt() != _bc->numProperties()) mismatch = "num attribute value sets";
  if (mismatch) {
    OV_LOG(logger, ErrorLevel,
           QString("Sanity check error (%1) recovering boundary condition '%2' data.").arg(mismatch, _bc->id()));
    return false;
  }
  const QString badPoints = "Sanity check error (application points) recovering boundary condition '%1' data.";
  _restoring = true;
  const bool cells = _bc->bcType() == Base::BC_CELL;
  if (!cells) _bc->clearObjects();

  bool ok = false;
  const int n = map->value("Bc_numValues").toInt(&ok);
  if (!ok || n < 0) return fail(logger, badPoints);
  const int old = _bc->numValues();
  if (n != old) {
    try {
      _bc->_words.resize(size_t(n), 1);
    } catch (const std::bad_alloc&) {
      return fail(logger, "Error resizing application points while recovering boundary condition '%1' data.");
    }
    const QVector<OvValueSet*>& sets = _bc->perLineValueSets();
    for (int k = 0; k < sets.size(); ++k) {
      const bool grown = n < old ? (sets[k]->clear(), sets[k]->addValues(n)) : sets[k]->addValues(n - old);
      if (grown) continue;
      if (n > old)
        for (int j = 0; j < k; ++j) sets[j]->restoreSize(old);
      return fail(logger, "Error resizing attributes while recovering boundary condition '%1' data.");
    }
    _bc->_numValues = n;
  }
  _data = reinterpret_cast<char*>(_bc->_words.data());
  _dataCount = n;
  if (cells) return true;

  _aux->clearBuffers();
  const int objects = map->value("Bc_numObj").toInt(&ok);
  if (!ok || objects < 0) return fail(logger, badPoints);
  const bool nodes = _bc->bcType() == Base::BC_NODE;
  for (int k = 1; k <= objects; ++k) {
    const QString key = (nodes ? "Bc_NS_numNodes_" : "Bc_CB_numCells_") + QString::number(k);
    const int count = map->value(key).toInt(&ok);
    if (!ok || count < 0) return fail(logger, badPoints);
    const size_t bytes = sizeof(int) * size_t(count > 0 ? count : 1);
    if (nodes) {
      const QString name = map->value("Bc_NS_boundary_" + QString::number(k)).toString();
      OvCellBoundary* boundary = nullptr;
      if (!name.isEmpty()) {
        const OvCellMesh* mesh = qobject_cast<const OvCellMesh*>(_bc->mesh());
        boundary = mesh ? mesh->cellBoundaryGroups().value(name) : nullptr;
        if (!boundary) return fail(logger, "Unknown boundary name while recovering boundary condition '%1' data.");
      }
      int* list = static_cast<int*>(std::malloc(bytes));
      if (!list) return fail(logger, "Error resizing application points while recovering boundary condition '%1' data.");
      _restoredNodeSets << new BcNodeSet(boundary, list, count);
      _aux->addBuffer(reinterpret_cast<char*>(list), 4 * qint64(count));
    } else {
      int* cellList = static_cast<int*>(std::malloc(bytes));
      int* borderList = static_cast<int*>(std::malloc(bytes));
      if (!cellList || !borderList) {
        std::free(cellList);
        std::free(borderList);
        return fail(logger, "Error resizing application points while recovering boundary condition '%1' data.");
      }
      _restoredBoundaries << new BcCellBoundary(_bc->cellMesh(), cellList, borderList, count);
      _aux->addBuffer(reinterpret_cast<char*>(cellList), 4 * qint64(count));
      _aux->addBuffer(reinterpret_cast<char*>(borderList), 4 * qint64(count));
    }
  }
  return true;
}

bool OvBoundaryConditionStateDumpItem::pointsValid() const
{
  const OvMesh* mesh = _bc->mesh();
  const OvCellMesh* cellMesh = qobject_cast<const OvCellMesh*>(mesh);
  auto nodeValid = [mesh](int node) {
    return OvMesh::isGhostNode(node) ? OvMesh::clearGhostFlag(node) < mesh->numGhostNodes()
                                     : node >= 0 && node < mesh->numNodes();
  };
  auto cellValid = [cellMesh](qint64 c) { return cellMesh && c >= 0 && c < cellMesh->numCells(); };
  const bool edges = _bc->bcType() == Base::BC_EDGE;
  auto borderValid = [&](qint64 c, int border) {
    if (!cellValid(c)) return false;
    const OvCellGeometry g = cellMesh->cell(int(c))->geometry();
    return border >= 0 && border < (edges ? g.numEdges() : g.numFaces());
  };

  for (int line = 0; line < _bc->numValues(); ++line) {
    const quint64 w = _bc->_words[size_t(line)];
    switch (_bc->bcType()) {
    case Base::BC_NODE:
      if (Base::isImmediate(w)) {
        if (!nodeValid(Base::immediateValue(w))) return false;
      } else if (Base::refKind(w) == Base::REF_BC_NODE_SET) {
        const OvNodeSet* set = Base::refObject<OvNodeSet>(w);
        for (int i = 0; i < set->numNodes(); ++i)
          if (!nodeValid(set->node(i))) return false;
      }
      break;
    case Base::BC_CELL:
      if (!Base::isImmediate(w) || !cellValid(qint64(w) >> 1)) return false;
      break;
    default:
      if (Base::isImmediate(w)) {
        if (!borderValid(qint64(w) >> 9, int((w >> 1) & 0xFF))) return false;
      } else if (Base::refKind(w) == Base::REF_BC_CELL_BOUNDARY) {
        const auto* list = static_cast<const BcCellBoundary*>(Base::refObject<OvCellBoundary>(w));
        for (int i = 0; i < list->numCells(); ++i)
          if (!borderValid(list->cellData()[i], list->borderData()[i])) return false;
      }
    }
  }
  return true;
}

bool OvBoundaryConditionStateDumpItem::stateLoaded(OvStateDump* dump)
{
  const OvLogCategory& logger = dump->logger();
  const QString badPoints = "Sanity check error (application points) recovering boundary condition '%1' data.";
  if (_bc->bcType() == Base::BC_CELL) {
    if (!pointsValid()) return fail(logger, badPoints);
    _controlMap.clear();
    _data = nullptr;
    _restoring = false;
    return true;
  }

  std::vector<quint64>& words = _bc->_words;
  std::vector<quint64> rebound(words);
  QVector<bool> usedSets(_restoredNodeSets.size(), false), usedLists(_restoredBoundaries.size(), false);
  const OvCellMesh* cellMesh = qobject_cast<const OvCellMesh*>(_bc->mesh());
  const QString badTranslation = "Translation error while recovering boundary condition '%1' data.";
  for (size_t line = 0; line < words.size(); ++line) {
    const quint64 w = words[line];
    if (Base::isImmediate(w)) continue;
    if (!_translation.contains(w)) return fail(logger, badTranslation);
    const QString t = _translation.value(w);
    const void* object = nullptr;
    const int kind = Base::refKind(w);
    bool ok = false;
    const int i = t.toInt(&ok);
    // each restored list gets exactly one owner
    if (kind == Base::REF_BC_NODE_SET && ok && i >= 0 && i < usedSets.size() && !usedSets[i]) {
      usedSets[i] = true;
      object = static_cast<OvNodeSet*>(_restoredNodeSets[i]);
    } else if (kind == Base::REF_BC_CELL_BOUNDARY && ok && i >= 0 && i < usedLists.size() && !usedLists[i]) {
      usedLists[i] = true;
      object = static_cast<OvCellBoundary*>(_restoredBoundaries[i]);
    } else if (kind == Base::REF_MESH_BOUNDARY && cellMesh) {
      object = cellMesh->cellBoundaryGroups().value(t);
    } else if (kind == Base::REF_MESH_NODE_SET) {
      object = _bc->mesh()->nodeSets().value(t);
    }
    if (!object) return fail(logger, badTranslation);
    rebound[line] = quint64(reinterpret_cast<quintptr>(object)) | (quint64(kind) << 1);
  }
  words.swap(rebound);
  if (!pointsValid()) return fail(logger, badPoints);

  // The words own the used lists now; lists no line names are dropped.
  for (int i = 0; i < usedSets.size(); ++i)
    if (!usedSets[i]) delete _restoredNodeSets[i];
  for (int i = 0; i < usedLists.size(); ++i)
    if (!usedLists[i]) delete _restoredBoundaries[i];
  _restoredNodeSets.clear();
  _restoredBoundaries.clear();
  _controlMap.clear();
  _translation.clear();
  _data = nullptr;
  _aux->clearBuffers();
  _restoring = false;
  return true;
}
