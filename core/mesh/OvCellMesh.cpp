/*
 * Keeps the data a mesh stores or derives beside its cells: attribute value sets, cached group
 * sets, and edge and bounding box lengths, plus quality checks and print-outs. The cells
 * themselves come from subclasses through calls such as cell() and numCells(). Attributes live in
 * a list, with a map from id to list position that must change in step with it. Group sets and
 * statistics are built on first request and then reused, so a change to cells or coordinates has
 * to be followed by the matching clear call.
 */
#include "mesh/OvCellMesh.h"

#include "dump/OvStateDump.h"
#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvCellMeshTopology.h"
#include "model/OvAttributeCellAccessor.h"
#include "model/OvPropertyCellAccessor.h"
#include "model/OvPropertySet.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "utils/OvPrintUtils.h"

#include <QMutexLocker>
#include <unit/Unit.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

OvCellMesh::OvCellMesh(OvSimulationData* simData, const QString& id, const QString& description,
                       const OvLogCategory& logger)
    : OvMesh(simData, id, description, logger)
{
}

OvCellMesh::~OvCellMesh()
{
  // Group sets hold a bare pointer back to this mesh, so they are deleted here together with the
  // attribute sets and the statistics. Pointers handed out earlier by cellGroupSet end with the
  // mesh.
  clearCellAttributeSets();
  clearCellGroupSetsData(false);
  clearCellStatistics();
}

// Defaults for a mesh without topology, ghost nodes, cell groups or cells added later. Lookups
// answer null, zero or an empty list and the adding calls answer -1 or false, so callers must test
// the result.
const OvCellMeshTopology* OvCellMesh::topology(bool) const { return nullptr; }
void OvCellMesh::clearTopology() {}

quint64 OvCellMesh::cellGeneration() const { return 0; }
int OvCellMesh::maxNumCellGhostNodes() const { return 0; }
int OvCellMesh::maxTotalNumCellNodes() const { return maxNumCellNodes(); }
void OvCellMesh::ghostNodesUpdated(int, int) {}
QStringList OvCellMesh::cellGroupIds() const { return QStringList(); }
int OvCellMesh::numCellsInGroup(int) const { return 0; }
OvCell* OvCellMesh::cellInGroup(int, int) { return nullptr; }
const OvCell* OvCellMesh::cellInGroup(int, int) const { return nullptr; }
int OvCellMesh::addCells(const int*) { return -1; }
QList<int> OvCellMesh::addedCells() const { return QList<int>(); }
void OvCellMesh::clearAddedCells() {}
int OvCellMesh::addCellGroup(const QString&) { return -1; }
bool OvCellMesh::addCellsToGroup(int, const QVector<QPair<int, int>>&) { return false; }
bool OvCellMesh::addCellsToGroup(int, const QVector<int>&) { return false; }

// ------------------------------------------------------------ attributes

const OvValueSet* OvCellMesh::attributeSet(const QString& id) const
{
  const int pos = _cellAttributeIndex.value(id, -1);
  return pos < 0 ? nullptr : _cellValueSets.at(pos);
}

bool OvCellMesh::addCellAttributeSet(OvValueInfo* info)
{
  if (_cellAttributeIndex.contains(info->id())) {
    OV_LOG(logger(), WarningLevel,
           QString("Cannot add new cell attribute '%2' to mesh '%3'. An attribute with the same id already exists.")
               .arg(info->id(), id()));
    return false;
  }
  OvValueSet* set = new OvValueSet(info, simulationData(), this);
  // The set is sized for the current number of cells and enters the list only after init succeeds,
  // so a failed allocation leaves list and map as they were.
  if (!set->init(numCells(), true)) {
    OV_LOG(logger(), ErrorLevel,
           QString("Error creating ValueSet for cell attribute '%1' of mesh '%2'. Out of memory?").arg(info->id(), id()));
    OV_LOG(logger(), ErrorLevel,
           QString("  ValueSet required space for %1 entries of type %2")
               .arg(numCells())
               .arg(OvValueInfo::dimTypeToStr(info->dimType(), info->nlin(), info->ncol())));
    delete set;
    return false;
  }
  if (numCells() == 0)
    OV_LOG(logger(), TraceLevel, QString("Cell attribute '%1' added to an empty mesh.").arg(info->id()));
  _cellValueSets.append(set);
  _cellAttributeIndex.insert(info->id(), _cellValueSets.size() - 1);
  return true;
}

void OvCellMesh::removeCellAttributeSet(const QString& id)
{
  const int pos = _cellAttributeIndex.value(id, -1);
  if (pos < 0) return;
  _cellAttributeIndex.remove(id);
  delete _cellValueSets.takeAt(pos);
  // Taking a set out moves the later ones down by one, so their stored positions follow. With a, b
  // and c at 0, 1 and 2, removing b leaves a at 0 and moves c from 2 to 1.
  for (auto it = _cellAttributeIndex.begin(); it != _cellAttributeIndex.end(); ++it)
    if (it.value() > pos) --it.value();
}

void OvCellMesh::clearCellAttributeSets()
{
  qDeleteAll(_cellValueSets);
  _cellValueSets.clear();
  _cellAttributeIndex.clear();
}

void OvCellMesh::clearCellAttributeSetsData()
{
  for (OvValueSet* set : _cellValueSets) set->clear();
}

QStringList OvCellMesh::cellAttributeIds() const
{
  return _cellAttributeIndex.keys();
}

OvValueInfo* OvCellMesh::cellAttributeInfo(const QString& id) const
{
  const OvValueSet* set = attributeSet(id);
  return set ? set->info() : nullptr;
}

const OvValueInfo* OvCellMesh::cellPropertyInfo(const QString& property) const
{
  const int p = propertySetIndex(property);
  return p < 0 ? nullptr : propertySets().at(p)->propertyInfo(property);
}

OvCellAccessor* OvCellMesh::cellPropertyAccessor(const QString& property, const Unit& unit,
                                                 const OvLogCategory& logger) const
{
  const int p = propertySetIndex(property);
  if (p < 0) return nullptr;
  OvValueAccessor* acc = propertySets().at(p)->propertyAccessor(property, unit, logger, this);
  // The wrapper is given the property set's position along with the value accessor. The result is
  // null for an unknown property or when the set yields no accessor, and the caller deletes it, as
  // printValues does.
  return acc ? new OvPropertyCellAccessor(acc, p) : nullptr;
}

OvCellAccessor* OvCellMesh::cellAttributeAccessor(const QString& id, int state, bool followState,
                                                  const Unit& unit, const OvLogCategory& logger) const
{
  const int pos = _cellAttributeIndex.value(id, -1);
  if (pos < 0) return nullptr;
  OvValueAccessor* acc = _cellValueSets.at(pos)->accessor(state, followState, unit, logger, nullptr);
  return acc ? new OvAttributeCellAccessor(acc) : nullptr;
}

OvCellAccessor* OvCellMesh::cellAttributeAccessor(const QString& id, const Unit& unit,
                                                  const OvLogCategory& logger) const
{
  return cellAttributeAccessor(id, 0, true, unit, logger);
}

bool OvCellMesh::saveCellAttributeState(const QString& id, OvValueSet::SaveStateMode mode,
                                        const OvLogCategory& logger)
{
  const int pos = _cellAttributeIndex.value(id, -1);
  if (pos < 0) return false;
  OvValueSet* set = _cellValueSets.at(pos);
  // A negative history marks an attribute whose states are not saved, so the request is refused;
  // saveState skips such attributes instead and carries on.
  if (set->info()->history() < 0 || !set->saveState(mode, logger)) return false;
  set->setStateTime(0, simulationData()->currentTime());
  return true;
}

int OvCellMesh::numCellAttributeStates(const QString& id) const
{
  const OvValueSet* set = attributeSet(id);
  return set ? set->numSets() : -1;
}

QString OvCellMesh::cellAttributeStateTag(const QString& id, int state) const
{
  const OvValueSet* set = attributeSet(id);
  return set ? set->stateTag(state) : QString();
}

double OvCellMesh::cellAttributeStateTime(const QString& id, int state) const
{
  const OvValueSet* set = attributeSet(id);
  return set ? set->stateTime(state) : -1.0;
}

void OvCellMesh::setCellAttributeStateTag(const QString& id, int state, const QString& tag)
{
  const int pos = _cellAttributeIndex.value(id, -1);
  if (pos >= 0) _cellValueSets.at(pos)->setStateTag(state, tag);
}

void OvCellMesh::setCellAttributeStateTime(const QString& id, int state, double time)
{
  const int pos = _cellAttributeIndex.value(id, -1);
  if (pos >= 0) _cellValueSets.at(pos)->setStateTime(state, time);
}

bool OvCellMesh::saveState(OvValueSet::SaveStateMode mode, const OvLogCategory& logger)
{
  if (!OvMesh::saveState(mode, logger)) return false;
  // The time is read once, so that the cell attributes saved in this pass carry the same stamp.
  // The first failure ends the pass, and the sets handled before it keep their new state.
  const double t = simulationData()->currentTime();
  for (OvValueSet* set : _cellValueSets) {
    if (set->info()->history() < 0) continue;
    if (!set->saveState(mode, logger)) return false;
    set->setStateTime(0, t);
  }
  return true;
}

bool OvCellMesh::addStateAccessorData(OvStateDump* dump, int group)
{
  if (!OvMesh::addStateAccessorData(dump, group)) return false;
  return addValueStates(
      dump, cellAttributeIds(), "cell attribute", [this](const QString& id) { return cellAttributeInfo(id); },
      [&](const QString& id, int s) {
        OvCellAccessor* acc = cellAttributeAccessor(id, s, true, Unit(), logger());
        return acc ? dump->addStateItem(acc, this, false, true, group) : -1;
      });
}

void OvCellMesh::printValues(const OvLogCategory& logger, int options)
{
  OvMesh::printValues(logger, nodeSets().isEmpty() ? options & ~PrintTrailler : options);
  QList<OvCellAccessor*> accessors;
  for (const QString& id : cellAttributeIds())
    if (OvCellAccessor* acc = cellAttributeAccessor(id, Unit(), logger)) accessors << acc;
  for (OvPropertySet* set : propertySets())
    for (const QString& property : set->propertyIds())
      if (OvCellAccessor* acc = cellPropertyAccessor(property, Unit(), logger)) accessors << acc;
  OvPrintUtils printer(logger, InfoLevel, options);
  printer.printCellTable(this, accessors, QString("Mesh '%1' element values:").arg(id()), QList<int>(), -1);
  qDeleteAll(accessors);

  const QStringList groups = cellGroupIds();
  for (int g = 0; g < groups.size(); ++g) {
    OV_LOG(logger, InfoLevel, QString("Cell group '%1'   :").arg(groups[g]));
    OvLogIdenter indent;
    QString list;
    // Cell numbers are printed from one, so cell 0 appears as 1, and the border numbers further
    // down follow the same rule. chop(2) drops the last comma and space and does nothing to an
    // empty list.
    for (int i = 0; i < numCellsInGroup(g); ++i) list += QString::number(cellInGroup(g, i)->id() + 1) + ", ";
    list.chop(2);
    OvLogWrappedMsg(logger, InfoLevel, list, 120, 30);
  }
  for (auto it = cellBoundaryGroups().cbegin(); it != cellBoundaryGroups().cend(); ++it) {
    OvCellBoundary* b = it.value();
    OV_LOG(logger, InfoLevel,
           QString("Boundary group '%1' (%2):").arg(b->id(), QLatin1String(OvCellBoundary::typeToStr(b->type()))));
    OvLogIdenter indent;
    QString list;
    for (int i = 0; i < b->numCells(); ++i)
      list += QString("{%1,%2}, ").arg(b->cell(i)->id() + 1).arg(b->cellBorder(i) + 1);
    list.chop(2);
    OvLogWrappedMsg(logger, InfoLevel, list, 120, 30);
  }
}

bool OvCellMesh::fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
  if (!OvMesh::fillDumpControlMapData(map, logger)) return false;
  map->insert("CellMesh_numVS", _cellValueSets.size());
  return true;
}

bool OvCellMesh::dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger)
{
  if (!OvMesh::dumpControlMapDataLoaded(map, logger)) return false;
  // A missing entry reads as -1, which no list size can equal, so a map without the count fails
  // the check just like a wrong count.
  if (map->value("CellMesh_numVS", -1).toInt() != _cellValueSets.size()) {
    OV_LOG(logger, ErrorLevel,
           QString("Sanity check error (num cell attribute value sets) recovering mesh '%1' data.").arg(id()));
    return false;
  }
  // Statistics cached before the load may describe other coordinates and must be computed again.
  clearCellStatistics();
  return true;
}

// ------------------------------------------------------------ group sets

const OvCellGroupSet* OvCellMesh::cellGroupSet(const QList<int>& groups, bool disjoint) const
{
  // The sets sort their group lists, so the request is sorted before comparing: {3, 1} and {1, 3}
  // find the same cached set. An empty request matches the whole-mesh set, whose group list is
  // empty.
  QList<int> sorted = groups;
  std::sort(sorted.begin(), sorted.end());
  for (OvCellGroupSet* set : _groupSets)
    if (set->cellGroups() == sorted) return set;
  // Group sets reach the cells through the non-const mesh.
  OvCellMesh* self = const_cast<OvCellMesh*>(this);
  OvCellGroupSet* set;
  // Overlap needs at least two groups, so a single group takes the disjoint set whatever the flag
  // says. For several groups the caller vouches through the flag that no cell is in two of them;
  // otherwise shared cells would be counted and visited twice.
  if (sorted.isEmpty()) set = new OvCellMeshGroupSet(self);
  else if (sorted.size() > 1 && !disjoint) set = new OvCellGenericGroupSet(self, sorted);
  else set = new OvCellDisjointGroupSet(self, sorted);
  // The mesh keeps ownership; the returned pointer is good until clearCellGroupSetsData deletes
  // the set.
  _groupSets.append(set);
  return set;
}

void OvCellMesh::clearCellGroupSetsData(bool keepMeshSet)
{
  OvCellGroupSet* kept = nullptr;
  if (keepMeshSet) {
    // The whole-mesh set keeps just the mesh pointer and asks the mesh on each call, so it stays
    // right after the cells change. It is taken out of the list first, so that qDeleteAll does not
    // reach it, and put back afterwards.
    for (int i = 0; i < _groupSets.size() && !kept; ++i)
      if (dynamic_cast<OvCellMeshGroupSet*>(_groupSets.at(i))) kept = _groupSets.takeAt(i);
  }
  qDeleteAll(_groupSets);
  _groupSets.clear();
  if (kept) _groupSets.append(kept);
}

// ------------------------------------------------------------ statistics

void OvCellMesh::clearCellStatistics()
{
  // Exchanging with null before deleting means that a second call finds nothing to delete and the
  // next request computes anew. Pointers from edgeStatistics or bboxStatistics must no longer be
  // in use.
  delete _edgeStatistics.exchange(nullptr, std::memory_order_acq_rel);
  delete _bboxStatistics.exchange(nullptr, std::memory_order_acq_rel);
}

namespace {
// Smallest and largest squared values, as lengths.
struct MinMax {
  // Starting from opposite extremes lets the first value replace both. Squares keep the order of
  // lengths, so only the final two need a root.
  double min2 = std::numeric_limits<double>::max();
  double max2 = std::numeric_limits<double>::lowest();
  void add(double v2)
  {
    min2 = std::min(min2, v2);
    max2 = std::max(max2, v2);
  }
  template <class S> S* result(bool empty) const
  {
    // Without any value added, the extreme start values would be returned as lengths, hence the
    // zeros. S must take the minimum first.
    return empty ? new S{0.0, 0.0} : new S{std::sqrt(min2), std::sqrt(max2)};
  }
};

double squaredDistance(const double* a, const double* b, int n)
{
  double s = 0.0;
  for (int j = 0; j < n; ++j) s += (b[j] - a[j]) * (b[j] - a[j]);
  return s;
}
}  // namespace

const OvCellMesh::OvCellEdgeStatistics* OvCellMesh::edgeStatistics()
{
  // A ready result is returned without the lock. The second load under the mutex catches a thread
  // that finished while this one waited, and the release store at the end pairs with the acquire
  // load, so that readers see filled fields.
  OvCellEdgeStatistics* s = _edgeStatistics.load(std::memory_order_acquire);
  if (s) return s;
  QMutexLocker lock(&_mutex);
  s = _edgeStatistics.load(std::memory_order_acquire);
  if (s) return s;
  std::unique_ptr<OvValueAccessor> acc(nodeCoordAccessor(Unit(), logger()));
  const int dim = nodeCoordInfo()->size();
  MinMax mm;
  // Tracks edges rather than cells, since a mesh of cells without edges would leave the extremes
  // at their start values.
  bool any = false;
  for (int i = 0; i < numCells(); ++i) {
    const OvCell* c = cell(i);
    const OvCellGeometry g = c->geometry();
    for (int e = 0; e < g.numEdges(); ++e) {
      // The length is the straight distance between an edge's end nodes, so a curved edge with
      // nodes between them is measured by its chord.
      const double* a = acc->valueAt(c->nodeIndex(g.firstEdgeNode(e)), nullptr);
      const double* b = acc->valueAt(c->nodeIndex(g.lastEdgeNode(e)), nullptr);
      mm.add(squaredDistance(a, b, dim));
      any = true;
    }
  }
  s = mm.result<OvCellEdgeStatistics>(!any);
  _edgeStatistics.store(s, std::memory_order_release);
  return s;
}

const OvCellMesh::OvCellBboxStatistics* OvCellMesh::bboxStatistics()
{
  OvCellBboxStatistics* s = _bboxStatistics.load(std::memory_order_acquire);
  if (s) return s;
  // The same mutex guards edgeStatistics, so neither function should call the other while holding
  // it.
  QMutexLocker lock(&_mutex);
  s = _bboxStatistics.load(std::memory_order_acquire);
  if (s) return s;
  std::unique_ptr<OvValueAccessor> acc(nodeCoordAccessor(Unit(), logger()));
  const int dim = nodeCoordInfo()->size();
  std::vector<double> lo(dim), hi(dim);
  MinMax mm;
  for (int i = 0; i < numCells(); ++i) {
    const OvCell* c = cell(i);
    std::fill(lo.begin(), lo.end(), std::numeric_limits<double>::max());
    std::fill(hi.begin(), hi.end(), std::numeric_limits<double>::lowest());
    for (int k = 0; k < c->numNodes(); ++k) {
      const double* x = acc->valueAt(c->nodeIndex(k), nullptr);
      for (int j = 0; j < dim; ++j) {
        lo[j] = std::min(lo[j], x[j]);
        hi[j] = std::max(hi[j], x[j]);
      }
    }
    // The measure is the diagonal of the cell's axis-aligned box: with lo (0, 0) and hi (3, 4) the
    // squared value 25 becomes the length 5.
    mm.add(squaredDistance(lo.data(), hi.data(), dim));
  }
  s = mm.result<OvCellBboxStatistics>(numCells() == 0);
  _bboxStatistics.store(s, std::memory_order_release);
  return s;
}

double OvCellMesh::edgeMinLength() { return edgeStatistics()->minLength; }
double OvCellMesh::edgeMaxLength() { return edgeStatistics()->maxLength; }
double OvCellMesh::cellBboxMinLength() { return bboxStatistics()->minLength; }
double OvCellMesh::cellBboxMaxLength() { return bboxStatistics()->maxLength; }

// ------------------------------------------------------- validity, quality

bool OvCellMesh::isValid(QList<int>* invalid, double tol) const
{
  std::unique_ptr<OvValueAccessor> acc(nodeCoordAccessor(Unit(), logger()));
  // Passing a list asks for a full scan, and it is emptied first so that it holds just this run's
  // cell indices. Without a list the first bad cell settles the answer.
  if (invalid) invalid->clear();
  for (int i = 0; i < numCells(); ++i) {
    if (cell(i)->isValid(acc.get(), tol)) continue;
    if (!invalid) return false;
    invalid->append(i);
  }
  return !invalid || invalid->isEmpty();
}

namespace {

// A cell whose quality is not a number (non-finite coordinates) is as bad
// as a cell can be: it must neither pass a check nor index past a table.
double checkedQuality(const OvCell* cell, OvValueAccessor* coordinates)
{
  const double q = cell->quality(coordinates, 1e-5);
  return std::isfinite(q) ? std::max(q, 0.0) : 0.0;
}

}  // namespace

// Equality passes despite the name: a cell of quality 0.3 meets q = 0.3. An empty mesh passes too.
bool OvCellMesh::isQualityGT(double q) const
{
  std::unique_ptr<OvValueAccessor> acc(nodeCoordAccessor(Unit(), logger()));
  for (int i = 0; i < numCells(); ++i)
    if (checkedQuality(cell(i), acc.get()) < q) return false;
  return true;
}

void OvCellMesh::qualityHistogram(QVector<int>& hist, int numBins) const
{
  // A negative numBins keeps the caller's bin count; zero bins end the call before any cell is
  // read.
  if (numBins >= 0) hist.resize(numBins);
  hist.fill(0);
  const int n = hist.size();
  if (n == 0) return;
  std::unique_ptr<OvValueAccessor> acc(nodeCoordAccessor(Unit(), logger()));
  for (int i = 0; i < numCells(); ++i) {
    const double b = checkedQuality(cell(i), acc.get()) * n;
    // With five bins a quality of 0.5 gives 2.5 and lands in bin 2. Quality 1.0 gives 5, which is
    // past the end, and goes to the last bin, 4.
    ++hist[b >= n ? n - 1 : int(b)];
  }
}

void OvCellMesh::printQualityHistogram(bool activeOnly) const
{
  const OvLogCategory& log = logger();
  OV_LOG(log, InfoLevel,
         QString("##### Quality Histogram of mesh '%1': 0.0 (bad) <= Q <= 1.0 (good) #####").arg(id()));
  std::unique_ptr<OvValueAccessor> acc(nodeCoordAccessor(Unit(), log));
  int counts[11] = {};
  int best = -1, worst = -1;
  double bestQ = 0.0, worstQ = 0.0;
  for (int i = 0; i < numCells(); ++i) {
    const OvCell* c = cell(i);
    if (activeOnly && !c->isActive()) continue;
    const double q = checkedQuality(c, acc.get());
    // Quality 0.37 gives 3.7 and goes to slot 3. Values of 1 and above are cut to slot 10, which
    // is folded into the top bin after the loop.
    ++counts[std::min(10, int(10.0 * std::min(q, 1.0)))];
    // A negative index marks that no cell has been counted yet, so the first one becomes both best
    // and worst; on ties the earlier cell stays.
    if (best < 0 || q > bestQ) {
      best = i;
      bestQ = q;
    }
    if (worst < 0 || q < worstQ) {
      worst = i;
      worstQ = q;
    }
  }
  if (best < 0) return;
  counts[9] += counts[10];
  // The total must count the same cells as the loop, or the shares would not add up to 100.
  const int total = activeOnly ? numActiveCells() : numCells();
  for (int k = 9; k >= 0; --k) {
    const double p = double(counts[k]) / total * 100.0;
    // The bar is 50 characters for 100 percent, so a share of 30 percent gives 15 marks and 35
    // blanks.
    const int m = int(p * 0.5);
    OV_LOG(log, InfoLevel,
           QString(" [%1; %2] (%3%%) |")
                   .arg(k * 0.1, 3, 'f', 1)
                   .arg((k + 1) * 0.1, 3, 'f', 1)
                   .arg(p, 5, 'f', 1) +
               QString(m, '>') + QString(50 - m, ' ') + "|");
  }
  const QString bestId = QString::number(best), worstId = QString::number(worst);
  const QString bestType = cell(best)->typeStr(), worstType = cell(worst)->typeStr();
  const int idWidth = std::max(bestId.size(), worstId.size());
  const int typeWidth = std::max(bestType.size(), worstType.size());
  OV_LOG(log, InfoLevel,
         QString(" best quality:  %1 (id: %2, type: %3)")
             .arg(bestQ, 3, 'f', 3)
             .arg(bestId, idWidth)
             .arg(bestType, typeWidth));
  OV_LOG(log, InfoLevel,
         QString(" worst quality: %1 (id: %2, type: %3)")
             .arg(worstQ, 3, 'f', 3)
             .arg(worstId, idWidth)
             .arg(worstType, typeWidth));
}

// ------------------------------------------------------------ print-outs

void OvCellMesh::printParameters(const OvLogCategory& log)
{
  OvMesh::printParameters(log);
  OvLogIdenter indent;
  OV_LOG(log, InfoLevel, QString("Num cells      : %1").arg(numCells()));
  QString types;
  // The counts are indexed by OvCellType value, so the array must have OV_NUM_CELL_TYPES entries;
  // types with no cells are left out.
  const int* counts = numCellTypes();
  for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
    if (counts[t]) types += QString("%1(%2), ").arg(OvCell::typeToStr(OvCellType(t))).arg(counts[t]);
  types.chop(2);
  OV_LOG(log, InfoLevel, QString("Cell types     : %1").arg(types));
  QString groups;
  const QStringList names = cellGroupIds();
  for (int g = 0; g < names.size(); ++g) groups += QString("%1(%2), ").arg(names[g]).arg(numCellsInGroup(g));
  groups.chop(2);
  OV_LOG(log, InfoLevel, QString("Cell groups    : %1").arg(groups));
  QString boundaries;
  for (auto it = cellBoundaryGroups().cbegin(); it != cellBoundaryGroups().cend(); ++it)
    boundaries += QString("%1(%2 - %3), ")
                      .arg(it.value()->id(), OvCellBoundary::typeToStr(it.value()->type()))
                      .arg(it.value()->numCells());
  boundaries.chop(2);
  OV_LOG(log, InfoLevel, QString("Boundary groups: %1").arg(boundaries));
  QString props;
  for (const OvPropertySet* p : propertySets()) props += p->id() + ", ";
  props.chop(2);
  OV_LOG(log, InfoLevel, QString("Property sets  : %1").arg(props));
  OV_LOG(log, InfoLevel, QString("Cell attributes:"));
  {
    OvLogIdenter deeper;
    for (const QString& a : cellAttributeIds()) cellAttributeInfo(a)->print(log, InfoLevel);
  }
  // The default topology() answers null, and this section is then left out.
  if (const OvCellMeshTopology* topo = topology(false)) {
    topo->printParameters(log, InfoLevel);
  }
}
