/*
 * Stores a mesh's node values and handles their definition, access, saved states, dump and
 * printing. Each value id maps to one position shared by two parallel lists, ordinary-node sets
 * and ghost-node sets; one of the two entries there may be null, but not both. Lookups go from id
 * to position to sets, and a value with a ghost set is read through one joined accessor. Saving
 * treats both sets alike and stamps them with the simulation time. In a dump the control map is
 * registered before the value states, because its item id is the mark they are checked against.
 */
#include "mesh/OvMesh.h"

#include "dump/OvStateDump.h"
#include "dump/OvStateDumpVariantMapDataItem.h"
#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvGhostNodeAccessor.h"
#include "mesh/OvNodeSet.h"
#include "model/OvModelData.h"
#include "model/OvPhysicsUserFunctions.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSetEvalContext.h"
#include "utils/OvPrintUtils.h"

#include <unit/Unit.h>

#include <algorithm>

OvMesh::OvMesh(OvSimulationData* simData, const QString& id, const QString& description,
               const OvLogCategory& logger)
    : QObject(nullptr), OvPluginObject(simData, id, description, logger)
{
}

OvMesh::~OvMesh()
{
  // In a destructor this runs OvMesh's own version even if a derived mesh overrides it, so a
  // derived class must free its own additions itself.
  clearNodeValueSets();
}

int OvMesh::numGhostNodes() const { return 0; }
int OvMesh::addNodes(int) { return -1; }
int OvMesh::addGhostNodes(int) { return -1; }
void OvMesh::clear() {}

// The mesh's control map in a dump: filled before a save, checked after a load.
class OvMesh::ControlMapItem : public OvStateDumpVariantMapDataItem
{
public:
  ControlMapItem(qint32 id, OvMesh* mesh, const OvLogCategory& logger)
      : OvStateDumpVariantMapDataItem(id, mesh->controlMap, false, logger, "MeshCtrlMap"), _mesh(mesh)
  {
  }
  // The type, the contents and the check come from virtual methods of the mesh, so a derived mesh
  // can change them without a new item class.
  qint32 itemType() const override { return _mesh->controlMapStateItemType(); }
  QString nameSuffix() const override { return QString("%1_%2").arg(_mesh->id(), _mesh->pluginTypeName()); }
  bool fillMapData(QVariantMap& map) override { return _mesh->fillDumpControlMapData(&map, logger()); }
  bool mapDataLoaded(QVariantMap& map) override { return _mesh->dumpControlMapDataLoaded(&map, logger()); }

private:
  OvMesh* _mesh;
};

// A failure at one step skips the later ones; items registered before it are not taken back here.
bool OvMesh::addStateItemsToGroup(OvStateDump* dump, int group)
{
  if (!hasCapability("stateDump")) {
    OV_LOG(dump->logger(), ErrorLevel, QString("This mesh implementation does not supports mesh state dumping."));
    return false;
  }
  controlMapItemId = dump->addStateItem(new ControlMapItem(dump->nextIdInGroup(group), this, dump->logger()), group);
  if (controlMapItemId < 0) return false;
  return addStateGeometryData(dump, group) && addStateAccessorData(dump, group);
}

// Registers states 0 to history - 1 of each id: a history of 3 gives states 0, 1 and 2. A negative
// history, meaning no saved states, still gives one item for state 0.
bool OvMesh::addValueStates(OvStateDump* dump, const QStringList& ids, const char* what,
                            const std::function<const OvValueInfo*(const QString&)>& info,
                            const std::function<int(const QString&, int)>& add)
{
  for (const QString& id : ids) {
    const int history = info(id)->history();
    // Zero means an unlimited history, so there is no fixed number of items to register.
    if (history == 0) {
      OV_LOG(dump->logger(), ErrorLevel,
             QString("Sorry. The current implementation does not supports mesh state dumping for %1 data with "
                     "unlimited histories.")
                 .arg(QLatin1String(what)));
      return false;
    }
    for (int s = 0; s < std::max(history, 1); ++s) {
      const int item = add(id, s);
      if (item < 0) return false;
      // A smaller id means the accessor was in the dump before the mesh: with the control map at
      // 5, item 3 is refused.
      if (item < controlMapItemId) {
        OV_LOG(dump->logger(), ErrorLevel,
               QString("When a mesh is added to the state dump, individual accessors to mesh data can NOT be added to "
                       "the state before the mesh object."));
        return false;
      }
    }
  }
  return true;
}

bool OvMesh::addStateAccessorData(OvStateDump* dump, int group)
{
  return addValueStates(
      dump, _valueIndex.keys(), "node", [this](const QString& id) { return nodeValueInfo(id, -1); },
      [&](const QString& id, int s) {
        // A null accessor becomes -1, which addValueStates takes as a failure.
        OvValueAccessor* acc = nodeValueAccessor(id, s, true, Unit(), logger());
        return acc ? dump->addStateItem(acc, this, false, true, group) : -1;
      });
}
void OvMesh::emitMeshChanged() { emit meshChanged(); }

// Also works for a ghost-only value, whose node entry is null. pos must be a valid position.
OvValueInfo* OvMesh::positionInfo(int pos) const
{
  const OvValueSet* set = _nodeValueSets.at(pos) ? _nodeValueSets.at(pos) : _ghostNodeValueSets.at(pos);
  return set->info();
}

// Walks the positions, so ids come in the order the values were added, not sorted.
QStringList OvMesh::idsOfKind(int kind) const
{
  QStringList ids;
  for (int i = 0; i < _nodeValueSets.size(); ++i) {
    const OvValueInfo* info = positionInfo(i);
    if (info->kind() == kind) ids.append(info->id());
  }
  return ids;
}

QStringList OvMesh::nodeAttributeIds() { return idsOfKind(OV_VK_NODE_ATTRIBUTE); }
QStringList OvMesh::nodeStateVarIds() { return idsOfKind(OV_VK_NODE_STATE_VARIABLE); }

OvValueInfo* OvMesh::nodeValueInfo(const QString& id, int kind) const
{
  const int pos = _valueIndex.value(id, -1);
  if (pos < 0) return nullptr;
  OvValueInfo* info = positionInfo(pos);
  return kind == -1 || info->kind() == kind ? info : nullptr;
}

// Answers the plain node accessor for a value without a ghost set, otherwise a joined one that
// owns both parts. Null means an unknown id or a part that could not be made. The caller deletes
// the result, as printValues does.
OvValueAccessor* OvMesh::nodeValueAccessor(const QString& id, int state, bool followState, const Unit& unit,
                                           const OvLogCategory& logger) const
{
  const int pos = _valueIndex.value(id, -1);
  if (pos < 0) return nullptr;
  OvValueAccessor* nodeAcc = nullptr;
  if (OvValueSet* set = _nodeValueSets.at(pos)) {
    nodeAcc = set->accessor(state, followState, unit, logger, nullptr);
    if (!nodeAcc) return nullptr;
  }
  OvValueSet* ghostSet = _ghostNodeValueSets.at(pos);
  if (!ghostSet) return nodeAcc;
  OvValueAccessor* ghostAcc = ghostSet->accessor(state, followState, unit, logger, nullptr);
  if (!ghostAcc) {
    // No joined accessor owns it yet, so it is freed here; for a ghost-only value it is null and
    // the delete does nothing.
    delete nodeAcc;
    return nullptr;
  }
  // Must be set on the ghost part itself: the joined accessor answers null for evalContext and
  // ignores setEvalContext.
  if (OvValueSetEvalContext* ctx = ghostAcc->evalContext()) ctx->setGhostData(true);
  return new OvGhostNodeAccessor(nodeAcc, ghostAcc);
}

OvValueAccessor* OvMesh::nodeValueAccessor(const QString& id, const Unit& unit, const OvLogCategory& logger) const
{
  return nodeValueAccessor(id, 0, true, unit, logger);
}

// Finds the state variable whose range holds dof: baseDof 3 with dim 3 matches 3, 4 and 5. Only
// variables stored on this mesh are considered, and the accessor is for state 0.
OvValueAccessor* OvMesh::stateVarAccessorFromDof(int dof, const Unit& unit, OvStateVar** stateVar) const
{
  if (stateVar) *stateVar = nullptr;
  if (!simulationData()) return nullptr;
  const QMap<QString, OvStateVar*>& vars = simulationData()->modelData()->stateVars();
  for (int i = 0; i < _nodeValueSets.size(); ++i) {
    const OvValueInfo* info = positionInfo(i);
    if (info->kind() != OV_VK_NODE_STATE_VARIABLE) continue;
    // Null when the model has no state variable of this id; such a value is passed over.
    OvStateVar* sv = vars.value(info->id());
    if (sv && dof >= sv->baseDof() && dof < sv->baseDof() + sv->dim()) {
      if (stateVar) *stateVar = sv;
      return nodeValueAccessor(info->id(), unit, logger());
    }
  }
  return nullptr;
}

// Builds the sets first and adds them to the lists only at the end, so a failure leaves the mesh
// as it was.
bool OvMesh::addNodeValueSet(OvValueInfo* info, int numNodes, int numGhostNodes)
{
  const QString kind = OvValueInfo::dataKindToStr(info->kind());
  if (_valueIndex.contains(info->id())) {
    OV_LOG(logger(), WarningLevel,
           QString("Cannot add new %1 '%2' to mesh '%3'. A value with the same id already exists.")
               .arg(kind, info->id(), id()));
    return false;
  }
  if (numNodes == -1) numNodes = this->numNodes();
  if (numGhostNodes == -1) numGhostNodes = this->numGhostNodes();

  const OvAffectedNodes affected = info->affectedNodes();
  // Only a ghost-only value is refused. A value for both node kinds is accepted even without ghost
  // support and gets a ghost set of numGhostNodes entries, which may be 0.
  if (affected == OV_AFFECTED_GHOST && !hasCapability("ghostNodes")) {
    OV_LOG(logger(), WarningLevel,
           QString("Cannot add new %1 '%2' to mesh '%3'. The mesh does not support ghost values.")
               .arg(kind, info->id(), id()));
    return false;
  }
  // Reads info after the failed set was deleted, which works only because that set no longer owns
  // it.
  const auto logFailure = [&](const char* first, int count) {
    OV_LOG(logger(), ErrorLevel, QString(first).arg(info->id(), id()));
    OV_LOG(logger(), ErrorLevel,
           QString("  ValueSet required space for %1 entries of type %2")
               .arg(count)
               .arg(OvValueInfo::dimTypeToStr(info->dimType(), info->nlin(), info->ncol())));
  };
  const char* ghostFailure = "Error creating ghost ValueSet for attribute '%1' of mesh '%2'. Out of memory?";

  // A failed init drops the set's definition, so the caller keeps info. The
  // ghost copy of a value on both node kinds is built first: a node set that
  // already owned info could not be undone without deleting it.
  OvValueSet* ghostSet = nullptr;
  if (affected == OV_AFFECTED_BOTH) {
    // Each set owns its definition, so the ghost set needs a copy; sharing info would delete it
    // twice.
    OvValueInfo* copy = new OvValueInfo(*info);
    ghostSet = new OvValueSet(copy, simulationData(), this);
    if (!ghostSet->init(numGhostNodes, true)) {
      delete ghostSet;
      delete copy;
      logFailure(ghostFailure, numGhostNodes);
      return false;
    }
  }
  OvValueSet* nodeSet = nullptr;
  if (affected != OV_AFFECTED_GHOST) {
    nodeSet = new OvValueSet(info, simulationData(), this);
    if (!nodeSet->init(numNodes, true)) {
      delete nodeSet;
      // Takes its copy of the definition with it; null when the value has no ghost part.
      delete ghostSet;
      logFailure("Error creating ValueSet for attribute '%1' of mesh '%2'. Out of memory?", numNodes);
      return false;
    }
    if (numNodes == 0)
      OV_LOG(logger(), TraceLevel, QString("Attribute '%1' added to an empty mesh.").arg(info->id()));
  } else {
    ghostSet = new OvValueSet(info, simulationData(), this);
    if (!ghostSet->init(numGhostNodes, true)) {
      delete ghostSet;
      logFailure(ghostFailure, numGhostNodes);
      return false;
    }
  }

  // Both lists grow together, with null for the part the value lacks, so that one position serves
  // both.
  _nodeValueSets.append(nodeSet);
  _ghostNodeValueSets.append(ghostSet);
  _valueIndex.insert(info->id(), _nodeValueSets.size() - 1);
  return true;
}

// Closes the gap in the index: with a, b, c at 0, 1, 2, removing b moves c to 1. An unknown id is
// ignored. The definition goes with the sets, so a pointer from nodeValueInfo is invalid
// afterwards.
void OvMesh::removeNodeValueSet(const QString& id)
{
  const int pos = _valueIndex.value(id, -1);
  if (pos < 0) return;
  _valueIndex.remove(id);
  delete _nodeValueSets.takeAt(pos);
  delete _ghostNodeValueSets.takeAt(pos);
  for (auto it = _valueIndex.begin(); it != _valueIndex.end(); ++it)
    if (it.value() > pos) --it.value();
}

void OvMesh::clearNodeValueSets()
{
  qDeleteAll(_nodeValueSets);
  qDeleteAll(_ghostNodeValueSets);
  _nodeValueSets.clear();
  _ghostNodeValueSets.clear();
  _valueIndex.clear();
  // Only a full clear frees the user function objects; removeNodeValueSet leaves them alone.
  qDeleteAll(_userFunctionsObjMap);
  _userFunctionsObjMap.clear();
}

// Keeps the sets and the index, so ids and positions stay valid.
void OvMesh::clearNodeValueSetsData()
{
  for (const QList<OvValueSet*>* list : {&_nodeValueSets, &_ghostNodeValueSets})
    for (OvValueSet* set : *list)
      if (set) set->clear();
}

bool OvMesh::currentStateTime(double* t, const OvLogCategory& logger) const
{
  if (!simulationData()) {
    OV_LOG(logger, ErrorLevel,
           QString("Mesh '%1' has no simulation data; its value states can not be saved.").arg(id()));
    return false;
  }
  *t = simulationData()->currentTime();
  return true;
}

// Stamps state 0 of both parts with the same time. The time is read first, so a mesh without
// simulation data fails before either set has changed.
bool OvMesh::saveAt(int pos, OvValueSet::SaveStateMode mode, const OvLogCategory& logger)
{
  double t = 0.0;
  if (!currentStateTime(&t, logger)) return false;
  for (OvValueSet* set : {_nodeValueSets.at(pos), _ghostNodeValueSets.at(pos)}) {
    if (!set) continue;
    if (!set->saveState(mode, logger)) return false;
    set->setStateTime(0, t);
  }
  return true;
}

// Values with a negative history are skipped. The first failing value ends the loop, and those
// before it stay saved.
bool OvMesh::saveState(OvValueSet::SaveStateMode mode, const OvLogCategory& logger)
{
  for (int i = 0; i < _nodeValueSets.size(); ++i)
    if (positionInfo(i)->history() >= 0 && !saveAt(i, mode, logger)) return false;
  return true;
}

// Unlike in saveState, a negative history is a failure here, as is an unknown id; neither logs a
// message.
bool OvMesh::saveNodeValueState(const QString& id, OvValueSet::SaveStateMode mode, const OvLogCategory& logger)
{
  const int pos = _valueIndex.value(id, -1);
  if (pos < 0 || positionInfo(pos)->history() < 0) return false;
  return saveAt(pos, mode, logger);
}

// The node set answers for both parts, which are saved together; the ghost set is asked only for a
// ghost-only value. The tag and time getters choose the same way.
int OvMesh::numNodeValueStates(const QString& id) const
{
  const int pos = _valueIndex.value(id, -1);
  if (pos < 0) return -1;
  const OvValueSet* set = _nodeValueSets.at(pos) ? _nodeValueSets.at(pos) : _ghostNodeValueSets.at(pos);
  return set->numSets();
}

QString OvMesh::nodeValueStateTag(const QString& id, int state)
{
  const int pos = _valueIndex.value(id, -1);
  if (pos < 0) return QString();
  const OvValueSet* set = _nodeValueSets.at(pos) ? _nodeValueSets.at(pos) : _ghostNodeValueSets.at(pos);
  return set->stateTag(state);
}

double OvMesh::nodeValueStateTime(const QString& id, int state) const
{
  const int pos = _valueIndex.value(id, -1);
  if (pos < 0) return -1.0;
  const OvValueSet* set = _nodeValueSets.at(pos) ? _nodeValueSets.at(pos) : _ghostNodeValueSets.at(pos);
  return set->stateTime(state);
}

// Written to both parts, although nodeValueStateTag reads just one, so that they stay in step.
void OvMesh::setNodeValueStateTag(const QString& id, int state, const QString& tag)
{
  const int pos = _valueIndex.value(id, -1);
  if (pos < 0) return;
  for (OvValueSet* set : {_nodeValueSets.at(pos), _ghostNodeValueSets.at(pos)})
    if (set) set->setStateTag(state, tag);
}

void OvMesh::setNodeValueStateTime(const QString& id, int state, double time)
{
  const int pos = _valueIndex.value(id, -1);
  if (pos < 0) return;
  for (OvValueSet* set : {_nodeValueSets.at(pos), _ghostNodeValueSets.at(pos)})
    if (set) set->setStateTime(state, time);
}

// Cleared first so that no key from an earlier save or load remains. dumpControlMapDataLoaded
// checks these same keys, so the two must change together.
bool OvMesh::fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory&)
{
  map->clear();
  map->insert("Mesh_id", id());
  map->insert("Mesh_numVS", _valueIndex.size());
  map->insert("Mesh_numCUserF", _userFunctionsObjMap.size());
  return true;
}

// Compares the loaded counts with this mesh, so its values must be defined before the load. A
// missing count reads as -1, which no map size equals; only the first mismatch is reported.
bool OvMesh::dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
  const char* failure = nullptr;
  if (map->value("Mesh_id").toString() != id()) failure = "mesh id";
  else if (map->value("Mesh_numVS", -1).toInt() != _valueIndex.size()) failure = "num node value sets";
  else if (map->value("Mesh_numCUserF", -1).toInt() != _userFunctionsObjMap.size()) failure = "num C user func.";
  if (!failure) return true;
  OV_LOG(logger, ErrorLevel, QString("Sanity check error (%1) recovering mesh '%2' data.").arg(failure, id()));
  return false;
}

void OvMesh::printValues(const OvLogCategory& logger, int options)
{
  QList<OvValueAccessor*> accessors;
  accessors << nodeCoordAccessor(Unit(), logger);
  for (const QStringList& ids : {nodeStateVarIds(), nodeAttributeIds()})
    for (const QString& id : ids)
      if (OvValueAccessor* acc = nodeValueAccessor(id, Unit(), logger)) accessors << acc;
  OvPrintUtils printer(logger, InfoLevel, options);
  // The first ghost's linear index equals the ordinary node count: with 10 nodes it is 10. -1
  // stands for no ghosts.
  printer.setFirstGhostIndex(numGhostNodes() ? numNodes() : -1);
  printer.printValueTable(accessors, QString("Mesh '%1' nodal values:").arg(id()), QList<int>());
  qDeleteAll(accessors);

  for (auto it = nodeSets().cbegin(); it != nodeSets().cend(); ++it) {
    OV_LOG(logger, InfoLevel, QString("Node set '%1':").arg(it.key()));
    OvLogIdenter indent;
    const OvNodeSet* set = it.value();
    QString list;
    for (int i = 0; i < set->numNodes(); ++i) {
      const int n = set->node(i);
      // Node 4 prints as 5, and the ghost with local index 2 as -3. The 1 is added before
      // negating, so ghost 0 prints as -1.
      list += QString::number(isGhostNode(n) ? -(clearGhostFlag(n) + 1) : n + 1) + ", ";
    }
    list.chop(2);
    OvLogWrappedMsg(logger, InfoLevel, list, 120, 30);
  }
}

void OvMesh::printParameters(const OvLogCategory& logger)
{
  OvPluginObject::printParameters(logger);
  OvLogIdenter indent;
  const OvValueInfo* coord = nodeCoordInfo();
  OV_LOG(logger, InfoLevel, QString("Num dimensions : %1").arg(coord->size()));
  OV_LOG(logger, InfoLevel, QString("Coord. unit    : '%1'").arg(coord->unit().name()));
  OV_LOG(logger, InfoLevel, QString("Num. nodes     : %1").arg(numNodes()));
  if (hasCapability("ghostNodes"))
    OV_LOG(logger, InfoLevel, QString("Num. ghost nodes : %1").arg(numGhostNodes()));
  QString sets;
  for (auto it = nodeSets().cbegin(); it != nodeSets().cend(); ++it)
    sets += QString("%1(%2), ").arg(it.key()).arg(it.value()->numNodes());
  sets.chop(2);
  OV_LOG(logger, InfoLevel, QString("Node sets      : %1").arg(sets));
  printValueInfo(logger, "State variables:", nodeStateVarIds());
  printValueInfo(logger, "Node attributes:", nodeAttributeIds());
}

void OvMesh::printValueInfo(const OvLogCategory& logger, const QString& title, const QStringList& ids)
{
  OV_LOG(logger, InfoLevel, title);
  OvLogIdenter indent;
  // Each id must name a value of this mesh; nodeValueInfo answers null for others.
  for (const QString& id : ids) nodeValueInfo(id, -1)->print(logger, InfoLevel);
}
