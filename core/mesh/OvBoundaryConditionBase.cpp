/*
 * Stores the lines of a boundary condition and loads them from a Lua table or a dump file. A line
 * is one 64-bit word in _words plus an entry in each per-line value set, so adding, removing and
 * clearing must keep both in step. An odd word holds a node, a cell or a cell/border pair
 * directly; an even one holds an object's address and its kind. Queries decode the word again on
 * every call. Loading creates the properties, may merge entries with equal values, adds the lines
 * and then fills in points and values.
 */
#include "mesh/OvBoundaryConditionBase.h"

#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "dump/OvStateDump.h"
#include "model/OvFVectorValueSetData.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessorBase.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"
#include "model/OvValueSetEvalContext.h"
#include "utils/OvPrintUtils.h"

#include <QCoreApplication>
#include <QHash>
#include <QVarLengthArray>
#include <luakit/LuaTable.h>
#include <qtaux/QtHash.h>
#include <unit/Unit.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// Reference words keep their kind in the low three bits of the address.
static_assert(alignof(OvCellBoundary) >= 8 && alignof(OvNodeSet) >= 8,
              "application-point references need 8-byte aligned objects");

// The array must come from malloc, since it is released with free here and in replaceNodes.
BcNodeSet::~BcNodeSet()
{
  std::free(_nodes);
}

// Takes ownership of nodes. The old array is freed first, so the caller must pass a newly built
// list and not the one already held.
void BcNodeSet::replaceNodes(int* nodes, int n)
{
  std::free(_nodes);
  _nodes = nodes;
  _numNodes = n;
}

BcCellBoundary::~BcCellBoundary()
{
  std::free(_cells);
  std::free(_borders);
}

// _cells holds mesh cell indices; i is not range-checked.
OvCell* BcCellBoundary::cell(int i) const
{
  return _mesh->cell(_cells[i]);
}

// ------------------------------------------------------------------- base

OvBoundaryConditionBase::OvBoundaryConditionBase(const QString& id, const QString& description,
                                                 const QString& type, OvMesh* mesh, BcType bcType)
    : _id(id), _description(description), _type(type), _mesh(mesh), _bcType(bcType)
{
}

OvBoundaryConditionBase::~OvBoundaryConditionBase()
{
  // Deletes the objects this b.c. made for its lines; mesh node sets and boundaries they refer to
  // are left alone.
  clearObjects();
  qDeleteAll(_properties);
  qDeleteAll(_appPointSets);
}

QString OvBoundaryConditionBase::bcTypeToStr(BcType type)
{
  // Indexed by the enum value, so the words must keep the order of BcType.
  static const char* const names[] = {"node", "edge", "face", "cell"};
  if (type < BC_NODE || type > BC_CELL) return QString();
  return QCoreApplication::translate("OvBoundaryConditionBase", names[type]);
}

// Compares with the untranslated words and gives the BcType number, or -1 for an unknown word.
int OvBoundaryConditionBase::strToBcType(const QString& name)
{
  static const QStringList names = {"node", "edge", "face", "cell"};
  return names.indexOf(name);
}

// An unchecked cast, valid when the mesh really is a cell mesh. loadTable verifies that for cell,
// edge and face data, while a node b.c. may use another mesh type.
OvCellMesh* OvBoundaryConditionBase::cellMesh() const
{
  return static_cast<OvCellMesh*>(_mesh);
}

// ------------------------------------------------------------- properties

bool OvBoundaryConditionBase::addProperty(OvValueInfo* info, OvSimulationData* simData,
                                          const OvLogCategory& logger)
{
  // Ids must be unique because _propertyIndex maps each to a position in _properties. Whenever
  // this method returns false, the info is still the caller's to delete, as loadTable does.
  if (_propertyIndex.contains(info->id())) {
    OV_LOG(logger, WarningLevel,
           QString("Cannot add new property '%1' to %2boundary condition '%3'. A value with the same id already exists.")
               .arg(info->id(), msgPrefix(), _id));
    return false;
  }
  OvValueSet* set = new OvValueSet(info, simData, _mesh);
  // A new property gets as many values as its siblings. The first one gets a value for each
  // existing line, or none if the properties are not per line.
  const int count = !_properties.isEmpty() ? _properties.first()->numValues() : _perLine ? _numValues : 0;
  if (!set->init(count, true)) {
    OV_LOG(logger, ErrorLevel,
           QString("Error creating ValueSet for property '%1' of %2boundary condition '%3'. Out of memory?")
               .arg(info->id(), msgPrefix(), _id));
    OV_LOG(logger, ErrorLevel,
           QString("  ValueSet required space for %1 entries of type %2")
               .arg(count)
               .arg(OvValueInfo::dimTypeToStr(info->dimType(), info->nlin(), info->ncol())));
    delete set;
    return false;
  }
  _properties.append(set);
  _propertyIndex.insert(info->id(), _properties.size() - 1);
  return true;
}

QStringList OvBoundaryConditionBase::propertyIds() const
{
  QStringList ids;
  for (const OvValueSet* set : _properties) ids << set->info()->id();
  return ids;
}

OvValueInfo* OvBoundaryConditionBase::propertyInfo(const QString& id) const
{
  const int p = _propertyIndex.value(id, -1);
  return p < 0 ? nullptr : _properties.at(p)->info();
}

OvValueAccessor* OvBoundaryConditionBase::userValueAccessor(const QString& id, const Unit& unit,
                                                            const OvLogCategory& logger) const
{
  // An unknown id gives null; otherwise the caller must delete the accessor it receives.
  const int p = _propertyIndex.value(id, -1);
  return p < 0 ? nullptr : _properties.at(p)->accessor(0, true, unit, logger, _mesh);
}

// ------------------------------------------------------------------ lines

int OvBoundaryConditionBase::addLines(int n)
{
  // Returns the index of the first new line, or -1 with the line count unchanged when memory runs
  // out: with 4 lines and n = 3 the result is 4. New words start as 1, an immediate 0, so a setter
  // finds nothing to release.
  const int old = _numValues;
  try {
    // grows geometrically, so line-by-line loading stays linear
    if (_words.capacity() < size_t(old + n)) _words.reserve(std::max(size_t(old + n), 2 * _words.capacity()));
    _words.resize(old + n, 1);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // The sets grow one after another. If set k fails, the words and the k sets before it are cut
  // back, or words and values would differ in length. _numValues is raised last, when all have
  // grown.
  const QVector<OvValueSet*>& sets = perLineValueSets();
  for (int k = 0; k < sets.size(); ++k) {
    if (sets[k]->addValues(n)) continue;
    _words.resize(old);
    for (int j = 0; j < k; ++j) sets[j]->restoreSize(old);
    return -1;
  }
  _numValues += n;
  return old;
}

void OvBoundaryConditionBase::removeLines(int first, int n)
{
  // Owned objects must go while their words are still in place; after the erase the same indices
  // would name other lines.
  for (int line = first; line < first + n; ++line) releaseLineObject(line);
  _words.erase(_words.begin() + first, _words.begin() + first + n);
  _numValues -= n;
  for (OvValueSet* set : perLineValueSets()) set->removeValues(first, n);
}

void OvBoundaryConditionBase::clear()
{
  clearObjects();
  _numValues = 0;
  // Swapping with an empty vector gives the memory back, which the vector's own clear does not
  // promise.
  std::vector<quint64>().swap(_words);
  for (OvValueSet* set : perLineValueSets()) set->clear();
}

void OvBoundaryConditionBase::clearObjects()
{
  // Cell lines hold immediate words, so there is no object to delete.
  if (_bcType == BC_CELL) return;
  for (int line = 0; line < int(_words.size()); ++line) {
    releaseLineObject(line);
    _words[line] = 1;
  }
}

// Deletes the object behind a word if this b.c. made it. References to mesh objects are just
// dropped. The word ends as an immediate 0, so a second call does nothing.
void OvBoundaryConditionBase::releaseLineObject(int line)
{
  const quint64 w = _words[line];
  if (isImmediate(w)) return;
  if (refKind(w) == REF_BC_NODE_SET) delete refObject<BcNodeSet>(w);
  else if (refKind(w) == REF_BC_CELL_BOUNDARY) delete refObject<BcCellBoundary>(w);
  _words[line] = 1;
}

// An 8-byte aligned address has three zero bits at the bottom: bits 1 and 2 take the kind, and bit
// 0 stays 0 to mark a reference. Kind 2 at address 0x1000, for example, gives 0x1004.
void OvBoundaryConditionBase::setReference(int line, const void* object, RefKind kind)
{
  _words[line] = quint64(reinterpret_cast<quintptr>(object)) | (quint64(kind) << 1);
}

void OvBoundaryConditionBase::setNode(int line, int node)
{
  releaseLineObject(line);
  // Node 6 becomes 13. Widening to 64 bits before doubling matters for ghost nodes, whose flag
  // makes the int negative: doubled as an int they would overflow.
  _words[line] = quint64(qint64(node) * 2 + 1);
}

// Takes ownership of the malloc-allocated array, which is freed together with the BcNodeSet.
void OvBoundaryConditionBase::setNode(int line, int n, int* nodes)
{
  releaseLineObject(line);
  // The address stored is that of the OvNodeSet base, because node and numNodes read both kinds of
  // node reference as an OvNodeSet.
  setReference(line, static_cast<OvNodeSet*>(new BcNodeSet(nullptr, nodes, n)), REF_BC_NODE_SET);
}

void OvBoundaryConditionBase::setNode(int line, OvCellBoundary* boundary)
{
  releaseLineObject(line);
  // The nodes are collected once, here; after the boundary changes, reloadNodeBoundaryData has to
  // renew them. A null list is stored with count 0, whatever n says.
  int n = 0;
  int* nodes = boundary ? boundary->buildNodeList(&n) : nullptr;
  setReference(line, static_cast<OvNodeSet*>(new BcNodeSet(boundary, nodes, nodes ? n : 0)), REF_BC_NODE_SET);
}

// The set is not owned: it must stay alive as long as the line refers to it.
void OvBoundaryConditionBase::setNode(int line, OvNodeSet* set)
{
  releaseLineObject(line);
  setReference(line, set, REF_MESH_NODE_SET);
}

void OvBoundaryConditionBase::setCell(int line, int cell)
{
  // Nothing is released first, as the line of a cell b.c. cannot hold a reference.
  _words[line] = quint64(qint64(cell) * 2 + 1);
}

void OvBoundaryConditionBase::setBoundary(int line, int cell, int border)
{
  Q_ASSERT(border >= 0 && border <= 255);
  releaseLineObject(line);
  // Cell 5 with border 2 gives 1282 and then 2565. boundaryCell gets 5 back by shifting right by
  // 9, and boundaryCellBorder gets 2 from the eight bits above the lowest. A border over 255 would
  // spill into the cell's bits.
  _words[line] = quint64(((qint64(cell) << 8) | border) * 2 + 1);
}

// Takes ownership of both malloc-allocated arrays, which run in parallel: borders[i] is a border
// of cells[i].
void OvBoundaryConditionBase::setBoundary(int line, int n, int* cells, int* borders)
{
  releaseLineObject(line);
  setReference(line, static_cast<OvCellBoundary*>(new BcCellBoundary(cellMesh(), cells, borders, n)),
               REF_BC_CELL_BOUNDARY);
}

void OvBoundaryConditionBase::setBoundary(int line, OvCellBoundary* boundary)
{
  releaseLineObject(line);
  setReference(line, boundary, REF_MESH_BOUNDARY);
}

namespace {
// Common body of the add functions: appends a line, then lets set store its application point. If
// addLines fails, set is not called and the result is -1.
template <class F> int addAndSet(OvBoundaryConditionBase* bc, F set)
{
  const int line = bc->addLines(1);
  if (line >= 0) set(line);
  return line;
}
}  // namespace

int OvBoundaryConditionBase::addNodeLine(int node)
{
  return addAndSet(this, [&](int l) { setNode(l, node); });
}
// The array passes to the b.c. when the result is a line index; on -1 no BcNodeSet was made and
// the caller still has to free it.
int OvBoundaryConditionBase::addNodeLine(int n, int* nodes)
{
  return addAndSet(this, [&](int l) { setNode(l, n, nodes); });
}
int OvBoundaryConditionBase::addNodeLine(OvCellBoundary* boundary)
{
  return addAndSet(this, [&](int l) { setNode(l, boundary); });
}
int OvBoundaryConditionBase::addNodeLine(OvNodeSet* set)
{
  return addAndSet(this, [&](int l) { setNode(l, set); });
}
int OvBoundaryConditionBase::addCellLine(int cell)
{
  return addAndSet(this, [&](int l) { setCell(l, cell); });
}
int OvBoundaryConditionBase::addBoundaryLine(int cell, int border)
{
  return addAndSet(this, [&](int l) { setBoundary(l, cell, border); });
}
// As with a node list, on -1 both arrays are still the caller's.
int OvBoundaryConditionBase::addBoundaryLine(int n, int* cells, int* borders)
{
  return addAndSet(this, [&](int l) { setBoundary(l, n, cells, borders); });
}
int OvBoundaryConditionBase::addBoundaryLine(OvCellBoundary* boundary)
{
  return addAndSet(this, [&](int l) { setBoundary(l, boundary); });
}

// ---------------------------------------------------------------- queries

OvNodeSet* OvBoundaryConditionBase::nodeSet(int line) const
{
  const quint64 w = _words[line];
  // Answers for node sets of the mesh; a single node or a list owned by the b.c. gives null.
  return !isImmediate(w) && refKind(w) == REF_MESH_NODE_SET ? refObject<OvNodeSet>(w) : nullptr;
}

int OvBoundaryConditionBase::numNodes(int line) const
{
  const quint64 w = _words[line];
  if (isImmediate(w)) return 1;
  const int k = refKind(w);
  return k == REF_MESH_NODE_SET || k == REF_BC_NODE_SET ? refObject<OvNodeSet>(w)->numNodes() : 1;
}

int OvBoundaryConditionBase::node(int line, int i) const
{
  const quint64 w = _words[line];
  if (isImmediate(w)) return immediateValue(w);
  // The kind is not checked, so the line must belong to a node b.c. For a single node, i is
  // ignored.
  return refObject<OvNodeSet>(w)->node(i);
}

int OvBoundaryConditionBase::numBoundaryCells(int line) const
{
  const quint64 w = _words[line];
  if (isImmediate(w)) return 1;
  const int k = refKind(w);
  return k == REF_MESH_BOUNDARY || k == REF_BC_CELL_BOUNDARY ? refObject<OvCellBoundary>(w)->numCells() : 1;
}

OvCell* OvBoundaryConditionBase::boundaryCell(int line, int i) const
{
  const quint64 w = _words[line];
  if (isImmediate(w)) return cellMesh()->cell(int(qint64(w) >> 9));
  return refObject<OvCellBoundary>(w)->cell(i);
}

int OvBoundaryConditionBase::boundaryCellBorder(int line, int i) const
{
  const quint64 w = _words[line];
  if (isImmediate(w)) return int((w >> 1) & 0xFF);
  return refObject<OvCellBoundary>(w)->cellBorder(i);
}

OvCell* OvBoundaryConditionBase::cell(int line) const
{
  return cellMesh()->cell(immediateValue(_words[line]));
}

OvCellBoundary* OvBoundaryConditionBase::boundary(int line) const
{
  const quint64 w = _words[line];
  if (isImmediate(w)) return nullptr;
  // Two kinds lead to a boundary: a direct reference to it, and a node list, which remembers the
  // boundary it was built from. For a list given as plain nodes that is null, as it is for the
  // b.c.'s own cell/border list.
  if (refKind(w) == REF_MESH_BOUNDARY) return refObject<OvCellBoundary>(w);
  if (refKind(w) == REF_BC_NODE_SET) return refObject<BcNodeSet>(w)->boundary();
  return nullptr;
}

// Renews a node list after its boundary has changed. Single nodes, mesh node sets and plain lists
// are left alone, and if no new list can be built the old one stays.
void OvBoundaryConditionBase::reloadNodeBoundaryData(int line)
{
  const quint64 w = _words[line];
  if (isImmediate(w) || refKind(w) != REF_BC_NODE_SET) return;
  BcNodeSet* set = static_cast<BcNodeSet*>(refObject<OvNodeSet>(w));
  if (!set->boundary()) return;
  int n = 0;
  if (int* nodes = set->boundary()->buildNodeList(&n)) set->replaceNodes(nodes, n);
}

int OvBoundaryConditionBase::appPointIndex(int line, int i) const
{
  switch (_bcType) {
  case BC_NODE: {
    const int n = node(line, i);
    // Ghost nodes are numbered after the ordinary ones: in a mesh of 100 nodes, ghost node 2 has
    // index 102.
    return n < 0 ? _mesh->numNodes() + int(unsigned(n) & 0x7FFFFFFFu) : n;
  }
  case BC_CELL:
    return cell(line)->id();
  default:
    // Borders of the same cell share that cell's index.
    return boundaryCell(line, i)->id();
  }
}

// ----------------------------------------------------------------- memory

quint64 OvBoundaryConditionBase::appPointUsedMemory() const
{
  // Counts reserved words as well as used ones. Of the objects behind them, those owned by the
  // b.c. are added and mesh objects are left out.
  quint64 bytes = 8 * quint64(_words.capacity());
  for (quint64 w : _words) {
    if (isImmediate(w)) continue;
    if (refKind(w) == REF_BC_NODE_SET) bytes += refObject<OvNodeSet>(w)->usedMemory();
    else if (refKind(w) == REF_BC_CELL_BOUNDARY) bytes += refObject<OvCellBoundary>(w)->usedMemory();
  }
  return bytes;
}

quint64 OvBoundaryConditionBase::usedMemory() const
{
  quint64 bytes = appPointUsedMemory();
  for (const OvValueSet* set : _properties) bytes += set->usedMemory();
  for (const OvValueSet* set : _appPointSets) bytes += set->usedMemory();
  return bytes;
}

// --------------------------------------------------------------- printing

namespace {

// Nodes print 1-based, ghost node g as -(g + 1).
QString nodeNumber(int node)
{
  // Node 6 prints as 7, and ghost node 2, whose flag is masked off first, as -3.
  return QString::number(node < 0 ? -(int(unsigned(node) & 0x7FFFFFFFu) + 1) : node + 1);
}

// Items while they fit below maxLen; ",..." when some remain.
QString cutList(const QStringList& items, int maxLen, bool nodes, bool* truncated)
{
  // For nodes 1 to 12 and maxLen 20, the items up to 9 take 17 characters and ",10" would reach
  // 20, so the loop stops. With the ellipsis the text would have 21, so 9 is dropped too, giving
  // "1,2,3,4,5,6,7,8,...".
  QString text;
  QVector<int> ends;  // text length after each added item
  int added = 0;
  for (; added < items.size(); ++added) {
    const QString next = (added ? "," : "") + items[added];
    if (text.size() >= maxLen || text.size() + next.size() >= maxLen) break;
    text += next;
    ends << text.size();
  }
  *truncated = added < items.size();
  if (!*truncated) return text;
  const QString ellipsis = ",...";
  // A node with its comma may be just two characters long, so dropping one may not make room for
  // the ellipsis and a second goes. A border pair with its comma has at least six, so one is
  // enough.
  if (nodes) {
    if (added > 1 && text.size() + ellipsis.size() > maxLen) {
      text.truncate(ends[added - 2]);
      if (text.size() + ellipsis.size() > maxLen && added > 2) text.truncate(ends[added - 3]);
    }
  } else if (added > 1 && text.size() + ellipsis.size() > maxLen) {
    text.truncate(ends[added - 2]);
  }
  return text + ellipsis;
}

}  // namespace

QString OvBoundaryConditionBase::nodeListStr(int line, int maxLen, bool pad, bool* truncated) const
{
  *truncated = false;
  const int n = numNodes(line);
  // In the narrow column a lone node is right-justified like a number; without pad it goes through
  // cutList as a list of one.
  if (n == 1 && pad) return nodeNumber(node(line, 0)).rightJustified(maxLen);
  QStringList items;
  for (int i = 0; i < n; ++i) items << nodeNumber(node(line, i));
  return cutList(items, maxLen, true, truncated);
}

QString OvBoundaryConditionBase::cellBoundaryListStr(int line, int maxLen, bool* truncated) const
{
  QStringList items;
  for (int i = 0; i < numBoundaryCells(line); ++i)
    items << QString("(%1,%2)").arg(boundaryCell(line, i)->id() + 1).arg(boundaryCellBorder(line, i) + 1);
  return cutList(items, maxLen, false, truncated);
}

void OvBoundaryConditionBase::print(const OvLogCategory& logger, OvLogLevel level, int maxLines) const
{
  if (!logger.isEnabled(level)) return;
  logger.log(level, QString("Id         : %1").arg(_id));
  logger.log(level, QString("Description: %1").arg(_description));
  logger.log(level, QString("Type       : %1").arg(_type));
  logger.log(level, QString("Bc type    : %1").arg(bcTypeToStr(_bcType)));
  logger.log(level, QString("Mesh       : %1").arg(_mesh->id()));
  printExtraHeaderInfo(logger, level);
  logger.log(level, QString("Properties :"));
  {
    OvLogIdenter indent;
    for (const OvValueSet* set : _properties) set->info()->print(logger, level);
  }
  if (!_perLine) printExtraPropertyValues(logger, level);
  // Zero or a negative maxLines prints all lines.
  const int rows = maxLines > 0 && maxLines < _numValues ? maxLines : _numValues;
  logger.log(level, QString("Values     :"));
  OvLogIdenter indent;

  // the application-point column
  QString title;
  int width;
  if (_bcType == BC_NODE) {
    title = "node";
    width = 5;
    // Five characters are enough while each line is a single node. The first named set, boundary
    // or longer list widens the column and ends the loop; lines beyond rows are looked at too.
    for (int line = 0; line < _numValues && width == 5; ++line)
      if (!isImmediate(_words[line]) && (refKind(_words[line]) != REF_BC_NODE_SET || boundary(line) ||
                                         numNodes(line) > 1))
        width = 20;
  } else if (_bcType == BC_CELL) {
    title = "cell";
    width = 5;
  } else {
    title = "boundary";
    width = 20;
  }
  QStringList texts;
  QVector<int> cutLines;
  for (int line = 0; line < rows; ++line) {
    bool truncated = false;
    QString text;
    if (_bcType == BC_CELL) {
      text = QString::number(cell(line)->id() + 1).rightJustified(5);
    } else if (_bcType == BC_NODE) {
      // A line with a named source shows its id: first a mesh node set, then the boundary a list
      // was built from. Others list their nodes.
      if (OvNodeSet* set = nodeSet(line)) text = set->id();
      else if (OvCellBoundary* b = boundary(line)) text = b->id();
      else text = nodeListStr(line, width, width == 5, &truncated);
    } else {
      OvCellBoundary* b = boundary(line);
      text = b ? b->id() : cellBoundaryListStr(line, 20, &truncated);
    }
    // Just a full print, with maxLines 0, writes the shortened lists out below the table.
    if (maxLines == 0 && truncated) cutLines << line;
    texts << text;
  }

  OvPrintUtils printer(logger, level, 0x119F1);
  printer.setOption(PrintEvalFunctions, false);
  printer.setOption(PrintDefNil, true);
  printer.setOption(PrintConstMap, !_perLine);
  QList<OvValueAccessor*> columns;
  // The accessors in columns are owned here and deleted after printing. The text column comes
  // first; a value set that gives no accessor is left out.
  columns << printer.valueAccessorForStringColumn(title, texts, width);
  for (OvValueSet* set : perLineValueSets())
    if (OvValueAccessor* acc = set->accessor(0, true, Unit(), logger, _mesh)) columns << acc;
  printer.printValueTable(columns, QString(), QList<int>());
  qDeleteAll(columns);

  if (rows < _numValues)
    logger.log(level, QString("... Table continues for another %1 rows.").arg(_numValues - rows));
  if (cutLines.isEmpty()) return;
  logger.log(level, QString(25, '-'));
  for (int line : cutLines) {
    QString list;
    if (_bcType == BC_NODE) {
      for (int i = 0; i < numNodes(line); ++i) list += nodeNumber(node(line, i)) + ", ";
    } else {
      for (int i = 0; i < numBoundaryCells(line); ++i)
        list += QString("(%1,%2), ").arg(boundaryCell(line, i)->id() + 1).arg(boundaryCellBorder(line, i) + 1);
    }
    // Removes the separator after the last item. The blanks that remain give OvLogWrappedMsg
    // places to break the line.
    list.chop(2);
    OvLogWrappedMsg(logger, level,
                    QString("- line %1 %2: %3").arg(line + 1).arg(_bcType == BC_NODE ? "nodes" : "boundaries", list),
                    120, 30);
  }
}

quint64 OvBoundaryConditionBase::printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level) const
{
  // The total covers the point data and all value sets, which are listed below it, and is returned
  // so that a caller can sum several.
  const quint64 bytes = usedMemory();
  OV_LOG(logger, level, QString("%1 - %2").arg(_id, -12).arg(OvLogFormatMemory(bytes)));
  OvLogIdenter indent;
  OV_LOG(logger, level,
         QString("Application point [%1] data: %2").arg(bcTypeToStr(_bcType), OvLogFormatMemory(appPointUsedMemory())));
  for (OvValueSet* set : _properties) set->printMemoryStatistics(logger, level);
  for (OvValueSet* set : _appPointSets) set->printMemoryStatistics(logger, level);
  return bytes;
}

// ---------------------------------------------------------------- loading

namespace {

bool isTable(const QVariant& v)
{
  return v.userType() == qMetaTypeId<LuaTable>();
}

bool isString(const QVariant& v)
{
  return v.type() == QVariant::String || v.type() == QVariant::ByteArray;
}

// Negative quiet NaNs and the boxed range collapse to one pattern, so that
// a plain double never reads as a reference.
quint64 canonical(double v)
{
  quint64 bits;
  std::memcpy(&bits, &v, 8);
  // 1.5 keeps its bits, and so does minus infinity, 0xFFF0000000000000, which lies below the
  // limit.
  return bits >= 0xFFF8000000000000ull ? 0xFFF8000000000000ull : bits;
}

void deleteAll(QList<OvValueAccessor*>& accessors)
{
  qDeleteAll(accessors);
  accessors.clear();
}

}  // namespace

// Turns one table value into info->size() words that mergeLines can compare. A missing value
// stands for the default, and a string for a named constant or a user function. Otherwise a scalar
// needs a number and other shapes need a table. False means the value cannot be read.
bool OvBoundaryConditionBase::parseValueFromVariant(OvValueAccessor* accessor, const QVariant& value, quint64* out,
                                                    const OvLogCategory& logger)
{
  const OvValueInfo* info = accessor->info();
  const int n = info->size();
  auto boxFunction = [&](const QString& name) {
    OvValueSetEvalContext* ctx = accessor->evalContext();
    QString err;
    OvUserFunctionEvaluator* e = ctx ? ctx->userFunctionEvaluator(name, info, logger, err) : nullptr;
    if (!e) return false;
    // All components carry the same boxed reference, so entries naming a function match when they
    // got the same evaluator.
    const quint64 boxed = OvFVectorValueSetData::box(OvValueSetData::EvaluatorRef, e);
    for (int j = 0; j < n; ++j) out[j] = boxed;
    return true;
  };
  auto copyDefaults = [&] {
    for (int j = 0; j < n; ++j) out[j] = canonical(info->defValue()[j]);
  };

  if (!value.isValid()) {
    if (info->defIsFunction()) return boxFunction(info->defFunction());
    copyDefaults();
    return true;
  }
  if (isString(value)) {
    const QString text = value.toString();
    // Constants are looked up before functions. The constant sets component 0 and the others keep
    // their defaults: defaults {0, 0, 0} and a constant of -1 give {-1, 0, 0}.
    if (info->constantMap().contains(text)) {
      copyDefaults();
      out[0] = canonical(info->constantMap().value(text));
      return true;
    }
    return info->canStoreFunctions() && boxFunction(text);
  }
  if (info->isScalar()) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok) return false;
    out[0] = canonical(v);
    return true;
  }
  if (!isTable(value)) return false;
  LuaTable table = value.value<LuaTable>();
  QVarLengthArray<double, 64> tmp(n);
  QString err;
  if (!OvValueAccessorBase::fillMatrixFromLuaTable(tmp.data(), info->nlin(), info->ncol(), table, info,
                                                   info->defValue(), err))
    return false;
  for (int j = 0; j < n; ++j) out[j] = canonical(tmp[j]);
  return true;
}

bool OvBoundaryConditionBase::mergeLines(LuaTable& values, int numEntries, const QList<OvValueAccessor*>& accessors,
                                         int mergeLimit, QVector<int>& entryLines, QVector<int>& lineEntries,
                                         const OvLogCategory& logger)
{
  // Gives entries with equal values a common line. Values 5, 5 and 7 at three nodes fill
  // entryLines with {0, 0, 1} and lineEntries with {2, 1}. On false the caller uses one line per
  // entry and ignores both lists. An unreadable entry also ends this way, and the loop in
  // loadTable then checks it again.
  int width = 0;
  for (const OvValueAccessor* acc : accessors) width += acc->info()->size();
  QVarLengthArray<quint64, 64> buffer(width);
  // Groups in creation order; a hash lists its groups in that order too, so
  // the first bitwise-equal one is the one a linear search finds.
  std::vector<quint64> groupValues;
  QVector<int> groupLines;
  QHash<quint32, QVector<int>> byHash;
  entryLines.clear();
  lineEntries.clear();
  const size_t bytes = size_t(width) * sizeof(quint64);

  for (int e = 1; e <= numEntries; ++e) {
    const QVariant entryVariant = values.getIndex(e);
    if (!isTable(entryVariant)) return false;
    LuaTable entry = entryVariant.value<LuaTable>();
    const QVariant point = entry.getIndex(1);
    if (!point.isValid()) return false;
    // A line can refer to one named object, so such an entry gets a line of its own. It joins no
    // group and does not count towards mergeLimit.
    if (isString(point)) {
      entryLines << lineEntries.size();
      lineEntries << 1;
      continue;
    }
    quint32 hash = 0x811C9DC5u;
    int offset = 0;
    for (int k = 0; k < accessors.size(); ++k) {
      quint64* out = buffer.data() + offset;
      if (!parseValueFromVariant(accessors[k], entry.getIndex(k + 2), out, logger)) return false;
      const int n = accessors[k]->info()->size();
      // The hash continues from column to column, so it covers the values of the whole entry.
      hash = QtHashDataBufferAdd(out, size_t(n) * sizeof(quint64), hash);
      offset += n;
    }
    int found = -1;
    // The hash just preselects groups; the comparison of the words decides. Being bitwise, it
    // keeps 0.0 and -0.0 apart.
    for (int g : byHash.value(hash))
      if (std::memcmp(groupValues.data() + size_t(g) * width, buffer.data(), bytes) == 0) {
        found = g;
        break;
      }
    if (found >= 0) {
      const int line = groupLines[found];
      entryLines << line;
      ++lineEntries[line];
      continue;
    }
    // One group too many gives up merging altogether: with a limit of 2, the third distinct set of
    // values returns false.
    if (groupLines.size() >= mergeLimit) return false;
    const int g = groupLines.size();
    groupValues.insert(groupValues.end(), buffer.begin(), buffer.end());
    groupLines << lineEntries.size();
    byHash[hash] << g;
    entryLines << lineEntries.size();
    lineEntries << 1;
  }
  // Equal counts mean that no two entries shared a line, so nothing was gained.
  return lineEntries.size() != numEntries;
}

// Checks the application point of one entry and stores it in its line. entry is 1-based and serves
// the messages; fill and arrays matter when a merged line collects several points. On false the
// error has been logged, and the b.c. must be dropped because a list may be partly filled.
bool OvBoundaryConditionBase::setLoadedPoint(int line, const QVariant& point, int entry, int lineCount, int* fill,
                                             int** arrays, const QString& prefix, const OvLogCategory& logger)
{
  auto fatal = [&](const char* text) {
    OV_LOG(logger, FatalLevel, QString(text).arg(prefix, _id).arg(entry));
    return false;
  };
  // A merged line of several numeric points gets a list filled entry by entry.
  auto listSlots = [&](int count) -> bool {
    // The first entry of a merged line allocates room for lineCount points and hands the arrays to
    // the b.c.; later ones write through the same pointers, with fill as the next free slot. If
    // the second allocation fails, the first has no owner yet and is freed here.
    if (*fill > 0) return true;
    for (int a = 0; a < count; ++a) {
      arrays[a] = static_cast<int*>(std::malloc(sizeof(int) * size_t(lineCount)));
      if (arrays[a]) continue;
      for (int b = 0; b < a; ++b) {
        std::free(arrays[b]);
        arrays[b] = nullptr;
      }
      return false;
    }
    if (count == 1) setNode(line, lineCount, arrays[0]);
    else setBoundary(line, lineCount, arrays[0], arrays[1]);
    return true;
  };

  // Null for a mesh without cells, where a name can then match a node set but no boundary.
  OvCellMesh* cells = qobject_cast<OvCellMesh*>(_mesh);
  if (_bcType == BC_NODE) {
    if (isString(point)) {
      const QString name = point.toString();
      // Looked up first, so a node set hides a boundary of the same name.
      if (OvNodeSet* set = _mesh->nodeSets().value(name)) {
        setNode(line, set);
      } else if (OvCellBoundary* b = cells ? cells->cellBoundaryGroups().value(name) : nullptr) {
        setNode(line, b);
      } else {
        return fatal("Bad %1boundary condition '%2' data references an unknown mesh node set / boundary at entry %3.");
      }
      return true;
    }
    bool ok = false;
    const double v = point.toDouble(&ok);
    // The range test comes before the cast, since converting a NaN or a huge double to an integer
    // is undefined. Such input becomes 0, which is no valid node number.
    const qint64 n = ok && std::abs(v) < 4.0e9 ? qint64(v) : 0;
    int node;
    // Numbers are 1-based, and negative ones name ghost nodes: 7 is node 6, and -3 is ghost node
    // 2, which needs a mesh with at least three ghost nodes.
    if (n >= 1) {
      if (n > _mesh->numNodes())
        return fatal("Bad %1boundary condition '%2' data references an invalid mesh node at entry %3.");
      node = int(n - 1);
    } else if (n <= -1) {
      if (-n - 1 >= _mesh->numGhostNodes())
        return fatal("Bad %1boundary condition '%2' data references an invalid mesh ghost node at entry %3.");
      node = OvMesh::setGhostFlag(int(-n - 1));
    } else {
      return fatal("Bad %1boundary condition '%2' data references an invalid mesh node at entry %3.");
    }
    if (lineCount < 2) {
      setNode(line, node);
      return true;
    }
    if (!listSlots(1)) return fatal("Error allocating memory for %1boundary condition '%2' at entry %3.");
    arrays[0][(*fill)++] = node;
    return true;
  }

  if (_bcType == BC_CELL) {
    bool ok = false;
    const double v = point.toDouble(&ok);
    // Cell 1 becomes index 0; an unreadable or huge number becomes -1 and fails the next test.
    const qint64 c = ok && std::abs(v) < 4.0e9 ? qint64(v) - 1 : -1;
    if (c < 0 || c >= cells->numCells())
      return fatal("Bad %1boundary condition '%2' data references an invalid mesh cell at entry %3.");
    setCell(line, int(c));
    return true;
  }

  if (isString(point)) {
    OvCellBoundary* b = cells->cellBoundaryGroups().value(point.toString());
    if (!b) return fatal("Bad %1boundary condition '%2' data references an unknown mesh boundary at entry %3.");
    if (b->type() != (_bcType == BC_EDGE ? EDGE_BORDERS : FACE_BORDERS))
      return fatal("Bad %1boundary condition '%2' data references a mesh boundary with incompatible type at entry %3.");
    setBoundary(line, b);
    return true;
  }
  if (!isTable(point)) return fatal("Bad %1boundary condition '%2' data does not specify a valid border at entry %3.");
  LuaTable pair = point.value<LuaTable>();
  bool okCell = false, okBorder = false;
  const QVariant cv = pair.getIndex(1), bv = pair.getIndex(2);
  // For a nested table the ok flag stays false, which rejects the pair below.
  const double cd = isTable(cv) ? 0 : cv.toDouble(&okCell);
  const double bd = isTable(bv) ? 0 : bv.toDouble(&okBorder);
  if (!okCell || !okBorder || std::abs(cd) >= 4.0e9 || std::abs(bd) >= 4.0e9)
    return fatal("Bad %1boundary condition '%2' data does not specify a valid cell/border index at entry %3.");
  const qint64 c = qint64(cd) - 1, border = qint64(bd) - 1;
  if (c < 0 || c >= cells->numCells())
    return fatal("Bad %1boundary condition '%2' data specifies an invalid cell index at entry %3.");
  // How many borders are valid depends on the shape of this cell. The pair {6, 3} means cell 5,
  // border 2, and needs at least three borders.
  const OvCellGeometry g = cells->cell(int(c))->geometry();
  if (border < 0 || border >= (_bcType == BC_EDGE ? g.numEdges() : g.numFaces()))
    return fatal("Bad %1boundary condition '%2' data specifies an invalid border index at entry %3.");
  if (lineCount < 2) {
    setBoundary(line, int(c), int(border));
    return true;
  }
  if (!listSlots(2)) return fatal("Error allocating memory for %1boundary condition '%2' at entry %3.");
  arrays[0][*fill] = int(c);
  arrays[1][(*fill)++] = int(border);
  return true;
}

// Builds a b.c. through create. If appPointInfos are given, the table's columns fill value sets
// made from them instead of the properties. The infos are owned here from the start, on failure
// too. If a dump file is named, the b.c. comes back without lines and the caller has to load them.
OvBoundaryConditionBase* OvBoundaryConditionBase::loadTable(LuaTable& table, OvSimulationData* simData,
                                                            const QString& prefix, QList<OvValueInfo*> appPointInfos,
                                                            const Factory& create, QString* dumpFile,
                                                            const OvLogCategory& logger)
{
  const LuaEnv::StackOption pop = LuaEnv::PopAndReference;
  const QString id = table.getField("id", pop).toString();
  const QString description = table.getField("description", pop).toString();
  const QString type = table.getField("type", pop).toString();
  const QString meshId = table.getField("mesh", pop).toString();
  *dumpFile = table.getField("dumpFile", pop).toString();
  QVariant merge = table.getField("merge", pop);
  // The b.c.'s own entry wins over the simulation option; with neither, the limit is 0 and merging
  // is off.
  if (!merge.isValid()) merge = simData->optionValue("defBCMerge", 0);
  int mergeLimit = merge.toInt();

  auto fail = [&](OvLogLevel level, const QString& text) -> OvBoundaryConditionBase* {
    OV_LOG(logger, level, text);
    qDeleteAll(appPointInfos);
    return nullptr;
  };

  // The first key that holds a table decides, so nodeValues hides the others. keys and kinds must
  // keep the same order.
  static const char* const keys[] = {"nodeValues", "cellValues", "edgeValues", "faceValues"};
  static const BcType kinds[] = {BC_NODE, BC_CELL, BC_EDGE, BC_FACE};
  LuaTable values;
  BcType kind = BC_NODE;
  bool found = false;
  for (int k = 0; k < 4 && !found; ++k) {
    const QVariant v = table.getField(keys[k], pop);
    if (!isTable(v)) continue;
    values = v.value<LuaTable>();
    kind = kinds[k];
    found = true;
  }
  if (!found)
    return fail(FatalLevel, QString("Missing values table for %1boundary condition '%2'.").arg(prefix, id));
  // A cell line holds a single cell and no list, so its entries cannot share a line.
  if (kind == BC_CELL) mergeLimit = 0;
  const int numEntries = values.size();

  OvMesh* mesh = simData->modelData()->meshes().value(meshId);
  if (!mesh)
    return fail(FatalLevel, QString("Unknown mesh '%1' for %2boundary condition '%3'.").arg(meshId, prefix, id));
  // Later code uses the mesh of these kinds as an OvCellMesh without testing it again.
  if (kind != BC_NODE && !qobject_cast<OvCellMesh*>(mesh))
    return fail(FatalLevel,
                QString("Mesh type for %1boundary condition '%2' is incompatible with data table type.").arg(prefix, id));

  std::unique_ptr<OvBoundaryConditionBase> bc(create(id, description, type, mesh, kind));
  QList<OvValueAccessor*> columns;
  // Deletes the accessors while bc, and with it the value sets they were made from, still exists.
  auto failBc = [&](OvLogLevel level, const QString& text) -> OvBoundaryConditionBase* {
    deleteAll(columns);
    return fail(level, text);
  };

  LuaTable properties = table.getField("properties", pop).value<LuaTable>();
  QList<OvValueInfo*> infos =
      OvValueInfo::loadFromTableList(properties, kind == BC_NODE ? OV_VK_BC_NODE_PROPERTY : OV_VK_BC_BOUNDARY_PROPERTY);
  for (int p = 0; p < infos.size(); ++p) {
    if (!bc->addProperty(infos[p], simData, logger)) {
      // The property that failed and those after it were not taken over, so their infos are
      // deleted here.
      qDeleteAll(infos.mid(p));
      deleteAll(columns);
      qDeleteAll(appPointInfos);
      return nullptr;
    }
    if (appPointInfos.isEmpty()) columns << bc->userValueAccessor(infos[p]->id(), Unit(), logger);
  }

  if (!appPointInfos.isEmpty()) bc->_perLine = false;
  while (!appPointInfos.isEmpty()) {
    // Taken off the list before use, so that failBc, which deletes the infos left there, cannot
    // free this one twice.
    OvValueInfo* info = appPointInfos.takeFirst();
    auto* set = new OvValueSet(info, simData, mesh);
    if (!set->init(0, true)) {
      delete set;
      const QString text = QString("Error creating ValueSet for app point property '%1' of %2boundary condition "
                                   "'%3'. Out of memory?")
                               .arg(info->id(), prefix, id);
      delete info;
      return failBc(ErrorLevel, text);
    }
    bc->_appPointSets << set;
    columns << set->accessor(0, true, Unit(), logger, mesh);
  }
  if (columns.contains(nullptr)) {  // the value set has logged why
    // appPointInfos is empty by now, so the remaining accessors are all that needs deleting by
    // hand.
    columns.removeAll(nullptr);
    deleteAll(columns);
    return nullptr;
  }

  if (!dumpFile->isEmpty()) {
    deleteAll(columns);
    return bc.release();
  }

  QVector<int> entryLines, lineEntries;
  const bool merged =
      mergeLimit != 0 && numEntries > 0 && mergeLines(values, numEntries, columns, mergeLimit, entryLines, lineEntries,
                                                      logger);
  // When merging is off or gave up, entry e goes to line e - 1, and entryLines and lineEntries are
  // not used.
  const int numLines = merged ? lineEntries.size() : numEntries;
  if (bc->addLines(numLines) < 0)
    return failBc(FatalLevel, QString("Error allocating memory for %1boundary condition '%2' at entry %3.")
                                  .arg(prefix, id)
                                  .arg(1));

  QVector<int> fill(numLines, 0);
  // Two slots per line, for the node or cell list and for the borders. The b.c. owns the arrays
  // once they are set, so returning early does not leak them.
  std::vector<int*> arrays(2 * size_t(numLines), nullptr);
  int lastLine = -1;
  for (int e = 1; e <= numEntries; ++e) {
    const QVariant entryVariant = values.getIndex(e);
    if (!isTable(entryVariant))
      return failBc(ErrorLevel,
                    QString("Invalid %1boundary condition '%2' value at entry %3. Expecting a table.").arg(prefix, id).arg(e));
    LuaTable entry = entryVariant.value<LuaTable>();
    const QVariant point = entry.getIndex(1);
    if (!point.isValid())
      return failBc(ErrorLevel, QString("Invalid %1boundary condition '%2' value at entry %3. Missing application point.")
                                    .arg(prefix, id)
                                    .arg(e));
    const int line = merged ? entryLines[e - 1] : e - 1;
    // Lines are numbered by first appearance, so one above the highest so far is new. With
    // entryLines {0, 1, 0, 2} the third entry adds its point and skips the values, which equal
    // those already set.
    const bool first = line > lastLine;
    lastLine = std::max(lastLine, line);
    const int count = merged ? lineEntries[line] : 1;
    if (!bc->setLoadedPoint(line, point, e, count, &fill[line], &arrays[2 * size_t(line)], prefix, logger)) {
      deleteAll(columns);
      return nullptr;
    }
    if (!first) continue;
    // Element 1 of an entry is the point, so column k is element k + 2.
    for (int k = 0; k < columns.size(); ++k) {
      QString err;
      if (!columns[k]->setValueFromVariant(line, entry.getIndex(k + 2), true, err))
        return failBc(ErrorLevel, QString("Invalid %1boundary condition '%2' property data at entry %3, column %4. %5")
                                      .arg(prefix, id)
                                      .arg(e)
                                      .arg(k + 2)
                                      .arg(err));
    }
  }
  deleteAll(columns);
  return bc.release();
}

bool OvBoundaryConditionBase::loadDumpFile(const QString& file, OvSimulationData* simData,
                                           const std::function<qint32(OvStateDump*)>& addGroup,
                                           const OvLogCategory& logger)
{
  // The dump is configured first, then gets its group, is initialised and loaded; the first step
  // that fails ends the chain and chooses the message. addGroup reports failure by a negative
  // result. On false the b.c. should be discarded, as OvBoundaryCondition::loadFromTable does.
  OvStateDump dump(simData);
  dump.setMode(OvDumpRestore);
  dump.setSaveAndRestoreSupport(true);
  dump.setDumpFile(file);
  const char* failure = nullptr;
  if (addGroup(&dump) < 0)
    failure = "Error preparing %1boundary condition '%2' state dump. Data could not be loaded from dump file [%3].";
  else if (!dump.init())
    failure = "Error initializing %1boundary condition '%2' state dump. Data could not be loaded from dump file [%3].";
  else if (!dump.load())
    failure = "Error loading %1boundary condition '%2' data from dump file [%3].";
  if (failure) {
    OV_LOG(logger, ErrorLevel, QString(failure).arg(msgPrefix(), _id, file));
    return false;
  }
  OV_LOG(logger, InfoLevel,
         QString("The %1boundary condition '%2' data was successfully loaded from dump file [%3].").arg(msgPrefix(), _id, file));
  return true;
}
