/*
 * Manages the integration rules and the Gauss-point attributes of a mesh. Rules and Gauss indices
 * sit in atomic slots of a rule set: a getter reads its slot, and fills it under a mutex if it is
 * empty. A Gauss attribute needs the index of its rule set, so adding one builds that index. Value
 * sets are kept in a list, with a map from id to list position that has to change along with it.
 * Saving, dumping and printing run the cell mesh's part first and then go through the Gauss sets.
 * Custom rules belong in the set-up phase, before getters have handed out pointers.
 */
#include "mesh/OvElementMesh.h"

#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvCellGeometry.h"
#include "geometry/OvIntegrationRule.h"
#include "shape/OvShape.h"

#include "dump/OvStateDump.h"
#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"
#include "model/OvGaussValueSet.h"
#include "model/OvMeshGaussIndex.h"
#include "model/OvSimulationData.h"
#include "model/OvValueInfo.h"
#include "utils/OvPrintUtils.h"

#include <QMutexLocker>
#include <QStringList>

#include <algorithm>

namespace {

// One acquire load for a cached rule; creation once under the kind's mutex.
template <class Rule, class Make>
Rule* cachedRule(std::atomic<Rule*>& entry, QMutex& mutex, Make make)
{
  // Pairs with the release store below: a thread that sees the pointer also sees the finished
  // rule. Once the slot is filled, the mutex is no longer touched.
  Rule* rule = entry.load(std::memory_order_acquire);
  if (rule) return rule;
  QMutexLocker lock(&mutex);
  // Another thread may have filled the slot while this one waited for the lock. Without this
  // second look a second rule would be made, the first would leak, and callers would hold
  // different pointers.
  rule = entry.load(std::memory_order_acquire);
  if (!rule) {
    // A null from make leaves the slot empty, so the next request calls make again.
    rule = make();
    entry.store(rule, std::memory_order_release);
  }
  return rule;
}

// The new rule is in the slot before the old one is deleted, and an empty slot just deletes null.
// Pointers to the old rule that getters returned earlier are invalid afterwards. The rule passed
// in must not be the one already in the slot, as it would be deleted while still stored there.
template <class Rule> void replaceRule(std::atomic<Rule*>& entry, Rule* rule)
{
  delete entry.exchange(rule, std::memory_order_acq_rel);
}

}  // namespace

// The rule set owns whatever its slots hold; slots that were never requested are null, which
// delete accepts. No other thread may be using the mesh by now.
OvElementMesh::RuleSet::~RuleSet()
{
  for (auto& r : element) delete r.load();
  for (auto& r : face) delete r.load();
  for (auto& r : edge) delete r.load();
  delete gaussIndex.load();
}

OvElementMesh::OvElementMesh(OvSimulationData* simData, const QString& id, const QString& description,
                             const OvLogCategory& logger)
    : OvCellMesh(simData, id, description, logger)
{
  // Makes rule set 0 available from the start, so further calls add sets 1, 2 and so on.
  addIntegrationRuleSet();
}

OvElementMesh::~OvElementMesh()
{
  // Runs while the rule sets still exist. Members are destroyed after this body, so the value sets
  // are gone before the Gauss indices they refer to. Inside a destructor the virtual call reaches
  // this class's version, not an override.
  clearGaussAttributeSets();
}

// Overrides of the two orders change both the default rules and the shape that custom rules are
// checked against. A rule that is already cached is not remade when an order changes later.
int OvElementMesh::hPOrder() const { return 0; }
int OvElementMesh::hQOrder() const { return 0; }

void OvElementMesh::addIntegrationRuleSet()
{
  // Sets are held by pointer because their atomic slots cannot be moved. When the vector grows
  // only the pointers move, so existing sets keep their addresses.
  _ruleSets.emplace_back(new RuleSet);
}

const OvIntegrationRule* OvElementMesh::elementIntegrationRule(OvCellType type, int ruleSet) const
{
  // The set number indexes the vector directly here and in the other rule getters and setters, so
  // it must lie in 0 .. numIntegrationRuleSets() - 1.
  return cachedRule(_ruleSets[ruleSet]->element[type], _elementMutex, [&] {
    return OvIntegrationRule::instance(type, hPOrder(), hQOrder(), AutoRule, -1, -1, -1);
  });
}

const OvBorderIntegrationRule* OvElementMesh::edgeIntegrationRule(OvCellType type, int ruleSet) const
{
  if (OvCellGeometry(type).numFaces() == 0) return nullptr;
  return cachedRule(_ruleSets[ruleSet]->edge[type], _edgeMutex, [&] {
    return OvBorderIntegrationRule::edgeInstance(type, hPOrder(), hQOrder(), AutoRule, -1);
  });
}

const OvBorderIntegrationRule* OvElementMesh::faceRuleOfType(OvCellType type, int ruleSet, int faceType) const
{
  // The face array has two blocks of N = OV_NUM_CELL_TYPES slots, one per face type. Cell type 3
  // uses slot 3 for face type 0 and slot N + 3 for face type 1, so faceType must be 0 or 1.
  return cachedRule(_ruleSets[ruleSet]->face[faceType * OV_NUM_CELL_TYPES + type], _faceMutex, [&] {
    return OvBorderIntegrationRule::faceInstance(type, hPOrder(), hQOrder(), faceType, AutoRule, -1, -1);
  });
}

const OvBorderIntegrationRule* OvElementMesh::faceIntegrationRule(OvCellType type, int ruleSet, int face) const
{
  const OvCellGeometry g(type);
  // A single face means a surface cell, which is served by the edge rule. For a solid, the face
  // number only selects a face type, so faces of the same type share one rule.
  if (g.numFaces() < 2) return nullptr;
  return faceRuleOfType(type, ruleSet, g.faceType(face));
}

const OvBorderIntegrationRule* OvElementMesh::borderIntegrationRule(OvCellType type, int ruleSet,
                                                                    int border) const
{
  const int faces = OvCellGeometry(type).numFaces();
  if (faces == 0) return nullptr;
  // The border number is ignored for a surface cell, since one edge rule serves all its edges; for
  // a solid it is the face number.
  return faces == 1 ? edgeIntegrationRule(type, ruleSet) : faceIntegrationRule(type, ruleSet, border);
}

bool OvElementMesh::acceptsRule(OvCellType type, int numNaturalCoord) const
{
  const OvShape* shape = OvShape::shapeFromElementType(type, hPOrder(), hQOrder());
  // A type that has no shape for the current orders is refused as well.
  return shape && shape->numNaturalCoord() == numNaturalCoord;
}

bool OvElementMesh::setElementIntegrationRule(OvCellType type, OvIntegrationRule* rule, int ruleSet)
{
  // A null rule is refused; it does not reset the slot to the default. Ownership passes only at
  // replaceRule, after the checks.
  if (!rule || !acceptsRule(type, rule->numNaturalCoord())) return false;
  replaceRule(_ruleSets[ruleSet]->element[type], rule);
  return true;
}

bool OvElementMesh::setEdgeIntegrationRule(OvCellType type, OvBorderIntegrationRule* rule, int ruleSet)
{
  if (!rule || !acceptsRule(type, rule->numNaturalCoord())) return false;
  replaceRule(_ruleSets[ruleSet]->edge[type], rule);
  return true;
}

bool OvElementMesh::setFaceIntegrationRule(OvCellType type, OvBorderIntegrationRule* rule, int ruleSet,
                                           int faceType)
{
  const OvCellGeometry g(type);
  // Types without faces are turned away before faceType(0) is asked for below.
  if (!rule || g.numFaces() == 0 || !acceptsRule(type, rule->numNaturalCoord())) return false;
  if (faceType == -1) faceType = g.faceType(0);
  // Tested after -1 has been resolved, because the value becomes part of the slot number; another
  // value would index outside the two blocks.
  if (faceType != OV_QUAD_FACE && faceType != OV_TRI_FACE) return false;
  replaceRule(_ruleSets[ruleSet]->face[faceType * OV_NUM_CELL_TYPES + type], rule);
  return true;
}

OvMeshGaussIndex* OvElementMesh::gaussIndex(int ruleSet) const
{
  // The range check lets addGaussAttributeSet pass the rule set number of a definition without
  // testing it first.
  if (ruleSet < 0 || ruleSet >= numIntegrationRuleSets()) return nullptr;
  std::atomic<OvMeshGaussIndex*>& entry = _ruleSets[ruleSet]->gaussIndex;
  OvMeshGaussIndex* index = entry.load(std::memory_order_acquire);
  if (index) return index;
  QMutexLocker lock(&_gaussIndexMutex);
  index = entry.load(std::memory_order_acquire);
  if (index) return index;
  index = new OvMeshGaussIndex(this, ruleSet);
  // Creation can fail here, so the index is stored only after init has succeeded. Readers that
  // take no lock therefore never see an unfinished index, and after a failure the slot is still
  // null.
  if (!index->init()) {
    delete index;
    return nullptr;
  }
  entry.store(index, std::memory_order_release);
  return index;
}

bool OvElementMesh::usesGaussIndex(int ruleSet) const
{
  // Unlike gaussIndex, this only looks at the slot and never builds an index.
  return ruleSet >= 0 && ruleSet < numIntegrationRuleSets() &&
         _ruleSets[ruleSet]->gaussIndex.load(std::memory_order_acquire) != nullptr;
}

quint64 OvElementMesh::gaussIndicesMemory() const
{
  quint64 bytes = 0;
  for (const auto& set : _ruleSets)
    if (const OvMeshGaussIndex* index = set->gaussIndex.load(std::memory_order_acquire)) bytes += index->usedMemory();
  return bytes;
}

bool OvElementMesh::gaussCellsAdded(int firstNewCell)
{
  struct Grown {
    OvMeshGaussIndex* index;
    int cells;
  };
  QList<Grown> grown;
  QList<QPair<OvGaussValueSet*, int>> grownSets;
  bool ok = true;
  for (int r = 0; r < numIntegrationRuleSets() && ok; ++r) {
    OvMeshGaussIndex* index = _ruleSets[r]->gaussIndex.load(std::memory_order_acquire);
    // No index means nothing to extend, and no attribute depends on it, since addGaussAttributeSet
    // requires the index first.
    if (!index) continue;
    const Grown before{index, index->numCells()};
    // An index or value set whose own addValues fails is not recorded for the undo below, so it
    // has to leave itself at its old size.
    if (!index->addValues(firstNewCell)) {
      ok = false;
      break;
    }
    grown << before;
    for (OvGaussValueSet* set : qAsConst(_gaussValueSets)) {
      if (set->gaussIndex() != index) continue;
      const int old = set->numValues();
      // The set grows to the index's new point total. With 100 cells of 4 points and 10 more
      // cells, the index goes from 400 to 440 points, and a set holding 400 values gets 40 more.
      if (!set->addValues(index->numPoints() - old)) {
        ok = false;
        break;
      }
      grownSets << qMakePair(set, old);
    }
  }
  if (ok) return true;
  // The undo covers the rule sets that had already grown, not just the one that failed. Value sets
  // shrink first, then the indices that number them.
  for (const auto& s : grownSets) s.first->restoreSize(s.second);
  for (const Grown& g : grown) g.index->restoreSize(g.cells);
  return false;
}

// ------------------------------------------------------------ Gauss attributes

OvGaussValueSet* OvElementMesh::gaussSet(const QString& id) const
{
  // Positions start at 0, so -1 is free to mean an unknown id.
  const int pos = _valueIndex.value(id, -1);
  return pos < 0 ? nullptr : _gaussValueSets.at(pos);
}

OvGaussValueSet* OvElementMesh::createGaussValueSet(OvValueInfo* info)
{
  // Derived meshes can supply their own kind of value set here; addGaussAttributeSet treats a null
  // result as a failed creation.
  return new OvGaussValueSet(info, simulationData(), this);
}

bool OvElementMesh::addGaussAttributeSet(OvValueInfo* info)
{
  // Cell and Gauss attributes share one id space, so both are searched.
  if (_valueIndex.contains(info->id()) || cellAttributeInfo(info->id())) {
    // The multi-argument arg() fills placeholders by rank, not by number: %2 receives the
    // attribute id and %3 the mesh id.
    OV_LOG(logger(), WarningLevel,
           QString("Cannot add new Gauss attribute '%2' to mesh '%3'. A cell/Gauss attribute with the same id "
                   "already exists.")
               .arg(info->id(), id()));
    return false;
  }
  // Checked before the set exists: a set failing for want of an index
  // would keep (and delete) the caller's definition.
  const bool hasIndex = gaussIndex(info->ruleSet()) != nullptr;
  OvGaussValueSet* set = hasIndex ? createGaussValueSet(info) : nullptr;
  if (!set || !set->init(true)) {
    OV_LOG(logger(), ErrorLevel,
           QString("Error creating ValueSet for Gauss attribute '%1' of mesh '%2'. Out of memory?").arg(info->id(), id()));
    delete set;
    return false;
  }
  if (numCells() == 0)
    OV_LOG(logger(), TraceLevel, QString("Gauss attribute '%1' added to an empty mesh.").arg(info->id()));
  _gaussValueSets.append(set);
  // Registered only once the set is ready, so a failed add leaves neither the list nor the map
  // changed.
  _valueIndex.insert(info->id(), _gaussValueSets.size() - 1);
  return true;
}

void OvElementMesh::removeGaussAttributeSet(const QString& id)
{
  const int pos = _valueIndex.value(id, -1);
  if (pos < 0) return;
  _valueIndex.remove(id);
  delete _gaussValueSets.takeAt(pos);
  // Taking a set out closes the gap in the list, so later positions drop by one. Removing position
  // 1 of 0, 1, 2, 3 turns 2 and 3 into 1 and 2, while 0 stays.
  for (auto it = _valueIndex.begin(); it != _valueIndex.end(); ++it)
    if (it.value() > pos) --it.value();
}

void OvElementMesh::clearGaussAttributeSets()
{
  qDeleteAll(_gaussValueSets);
  _gaussValueSets.clear();
  _valueIndex.clear();
}

void OvElementMesh::clearGaussAttributeSetsData()
{
  // The sets stay registered under their ids, in contrast to clearGaussAttributeSets.
  for (OvGaussValueSet* set : qAsConst(_gaussValueSets)) set->clear();
}

// Map keys come sorted by id, not in the order of adding. Print-outs and dumped states follow this
// order.
QStringList OvElementMesh::gaussAttributeIds() const { return _valueIndex.keys(); }

OvValueInfo* OvElementMesh::gaussAttributeInfo(const QString& id) const
{
  const OvGaussValueSet* set = gaussSet(id);
  return set ? set->info() : nullptr;
}

OvGaussAccessor* OvElementMesh::gaussAttributeAccessor(const QString& id, int state, bool followState,
                                                       const Unit& unit, const OvLogCategory& logger) const
{
  OvGaussValueSet* set = gaussSet(id);
  if (!set) return nullptr;
  OvValueAccessor* acc = set->accessor(state, followState, unit, logger, nullptr);
  return acc ? new OvGaussAccessor(acc, set) : nullptr;
}

OvGaussAccessor* OvElementMesh::gaussAttributeAccessor(const QString& id, const Unit& unit,
                                                       const OvLogCategory& logger) const
{
  return gaussAttributeAccessor(id, 0, true, unit, logger);
}

bool OvElementMesh::saveGaussAttributeState(const QString& id, OvValueSet::SaveStateMode mode,
                                            const OvLogCategory& logger)
{
  OvGaussValueSet* set = gaussSet(id);
  double t = 0.0;
  // The time is fetched before anything is saved, so when no time is available the states stay
  // untouched. A negative history excludes the attribute from saving.
  if (!set || set->info()->history() < 0 || !currentStateTime(&t, logger) || !set->saveState(mode, logger))
    return false;
  set->setStateTime(0, t);
  return true;
}

int OvElementMesh::numGaussAttributeStates(const QString& id) const
{
  const OvGaussValueSet* set = gaussSet(id);
  // An unknown id gives -1, which no real count can be.
  return set ? set->numSets() : -1;
}

QString OvElementMesh::gaussAttributeStateTag(const QString& id, int state)
{
  const OvGaussValueSet* set = gaussSet(id);
  return set ? set->stateTag(state) : QString();
}

double OvElementMesh::gaussAttributeStateTime(const QString& id, int state) const
{
  const OvGaussValueSet* set = gaussSet(id);
  return set ? set->stateTime(state) : -1.0;
}

void OvElementMesh::setGaussAttributeStateTag(const QString& id, int state, const QString& tag)
{
  if (OvGaussValueSet* set = gaussSet(id)) set->setStateTag(state, tag);
}

void OvElementMesh::setGaussAttributeStateTime(const QString& id, int state, double time)
{
  if (OvGaussValueSet* set = gaussSet(id)) set->setStateTime(state, time);
}

bool OvElementMesh::saveState(OvValueSet::SaveStateMode mode, const OvLogCategory& logger)
{
  if (!OvCellMesh::saveState(mode, logger)) return false;
  for (OvGaussValueSet* set : qAsConst(_gaussValueSets)) {
    double t = 0.0;
    // Attributes with a negative history are skipped here, whereas saveGaussAttributeState returns
    // false for them.
    if (set->info()->history() < 0) continue;
    // A failure ends the loop at once; the cell mesh and the Gauss sets handled before it have
    // then already been saved.
    if (!currentStateTime(&t, logger) || !set->saveState(mode, logger)) return false;
    set->setStateTime(0, t);
  }
  return true;
}

bool OvElementMesh::addStateAccessorData(OvStateDump* dump, int group)
{
  if (!OvCellMesh::addStateAccessorData(dump, group)) return false;
  return addValueStates(
      dump, gaussAttributeIds(), "Gauss attribute", [this](const QString& id) { return gaussAttributeInfo(id); },
      [&](const QString& id, int s) {
        OvGaussAccessor* acc = gaussAttributeAccessor(id, s, true, Unit(), logger());
        // Returning -1 tells the helper that no accessor could be made for this state.
        return acc ? dump->addStateItem(acc, this, false, true, group) : -1;
      });
}

void OvElementMesh::printValues(const OvLogCategory& logger, int options)
{
  const bool gauss = !_gaussValueSets.isEmpty();
  // the Gauss table closes the print-out when nothing follows the cell table
  const bool lastIsCellTable = cellGroupIds().isEmpty() && cellBoundaryGroups().isEmpty();
  // Only the cell table loses the trailer flag. The Gauss table below gets the full options, so it
  // prints the trailer at the very end.
  OvCellMesh::printValues(logger, gauss && lastIsCellTable ? options & ~PrintTrailler : options);
  if (!gauss) return;
  QList<OvGaussAccessor*> accessors;
  for (const QString& id : gaussAttributeIds())
    if (OvGaussAccessor* acc = gaussAttributeAccessor(id, Unit(), logger)) accessors << acc;
  OvPrintUtils printer(logger, InfoLevel, options);
  printer.setFirstGhostIndex(-1);
  printer.printGaussTable(this, accessors, QString("Mesh '%1' Gauss attribute values:").arg(id()), QList<int>());
  // These accessors belong to this method and are needed until the table has been printed.
  qDeleteAll(accessors);
}

bool OvElementMesh::fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
  if (!OvCellMesh::fillDumpControlMapData(map, logger)) return false;
  map->insert("ElementMesh_numVS", _gaussValueSets.size());
  return true;
}

bool OvElementMesh::dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
  if (!OvCellMesh::dumpControlMapDataLoaded(map, logger)) return false;
  // A missing entry reads as -1, which no list size equals, so a map without the count is refused
  // too. The Gauss attributes must be registered before the data is recovered.
  if (map->value("ElementMesh_numVS", -1).toInt() != _gaussValueSets.size()) {
    OV_LOG(logger, ErrorLevel,
           QString("Sanity check error (num Gauss attribute value sets) recovering mesh '%1' data.").arg(id()));
    return false;
  }
  return true;
}

int OvElementMesh::maxNumIntPoints(int ruleSet) const
{
  const int* counts = numCellTypes();
  int most = 0;
  for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
    if (counts[t]) most = std::max(most, elementIntegrationRule(OvCellType(t), ruleSet)->numPoints());
  return most;
}

void OvElementMesh::printParameters(const OvLogCategory& logger)
{
  OvCellMesh::printParameters(logger);
  OvLogIdenter indent;
  if (hPOrder() || hQOrder())
    OV_LOG(logger, InfoLevel, QString("Hierarchical element order: P = %1, Q = %2").arg(hPOrder()).arg(hQOrder()));
  OV_LOG(logger, InfoLevel, QString("Gauss attributes:"));
  {
    OvLogIdenter deeper;
    for (const QString& id : gaussAttributeIds()) gaussAttributeInfo(id)->print(logger, InfoLevel);
  }
  OV_LOG(logger, InfoLevel, QString("Element / border integration rules:"));
  const int* counts = numCellTypes();
  for (int r = 0; r < numIntegrationRuleSets(); ++r) {
    // Printed from 1, while the methods count from 0: set 0 appears as 1.
    OV_LOG(logger, InfoLevel, QString("  Rule set: %1").arg(r + 1));
    const RuleSet& set = *_ruleSets[r];
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
      const OvCellType type = OvCellType(t);
      const OvCellGeometry g(type);
      const OvBorderIntegrationRule* faces[2] = {set.face[t].load(std::memory_order_acquire),
                                                 set.face[OV_NUM_CELL_TYPES + t].load(std::memory_order_acquire)};
      const OvBorderIntegrationRule* edge = set.edge[t].load(std::memory_order_acquire);
      int k = (faces[0] != nullptr) + (faces[1] != nullptr);
      // A type without cells is still listed if one of its rules has been set or requested before.
      if (!set.element[t].load(std::memory_order_acquire) && k == 0 && !edge && counts[t] == 0) continue;
      const OvIntegrationRule* element = elementIntegrationRule(type, r);
      // Fills in the face types of a solid that have no rule yet. For a prism, with triangular and
      // quadrilateral faces, k goes from 0 to 2 at the first face of each type; later faces find
      // their entry filled and are passed over.
      if (g.numFaces() >= 2 && k != g.numFaceTypes()) {
        for (int f = 0; f < g.numFaces(); ++f)
          if (!faces[g.faceType(f)]) {
            faces[g.faceType(f)] = faceIntegrationRule(type, r, f);
            ++k;
          }
      }
      if (!edge && g.numFaces() > 0) edge = edgeIntegrationRule(type, r);
      QString suffix;
      if (k == 1) {
        const OvBorderIntegrationRule* face = faces[g.faceType(0)];
        // A negative field width pads on the right, which keeps the columns aligned.
        suffix = QString(", Face: %1 (degree: %2)").arg(face->ruleName(), -6).arg(face->degree());
      } else if (k == 2) {
        QStringList names, degrees;
        for (int ft = 0; ft < 2; ++ft) {
          names << QString("%1-%2").arg(OvCellGeometry::faceTypeToStr(OvCellFaceType(ft)), faces[ft]->ruleName());
          degrees << QString::number(faces[ft]->degree());
        }
        suffix = QString(", Face: %1 (degree: %2)").arg(names.join(", "), -6).arg(degrees.join(", "));
      }
      if (edge) suffix += QString(", Edge: %1 (degree: %2)").arg(edge->ruleName(), -6).arg(edge->degree());
      OV_LOG(logger, InfoLevel,
             QString("    %1 - Element: %2 (degree: %3)%4")
                 .arg(QString(OvCell::typeToStr(type)), -8)
                 .arg(element->ruleName(), -9)
                 .arg(element->degree())
                 .arg(suffix));
    }
  }
}
