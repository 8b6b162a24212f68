#include "mesh/OvBoundaryConditionBase.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"

#include <QCoreApplication>
#include <unit/Unit.h>

#include <cstdlib>
#include <new>

// Reference words keep their kind in the low three bits of the address.
static_assert(alignof(OvCellBoundary) >= 8 && alignof(OvNodeSet) >= 8,
              "application-point references need 8-byte aligned objects");

BcNodeSet::~BcNodeSet()
{
  std::free(_nodes);
}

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
  clearObjects();
  qDeleteAll(_properties);
  qDeleteAll(_appPointSets);
}

QString OvBoundaryConditionBase::bcTypeToStr(BcType type)
{
  static const char* const names[] = {"node", "edge", "face", "cell"};
  if (type < BC_NODE || type > BC_CELL) return QString();
  return QCoreApplication::translate("OvBoundaryConditionBase", names[type]);
}

int OvBoundaryConditionBase::strToBcType(const QString& name)
{
  static const QStringList names = {"node", "edge", "face", "cell"};
  return names.indexOf(name);
}

OvCellMesh* OvBoundaryConditionBase::cellMesh() const
{
  return static_cast<OvCellMesh*>(_mesh);
}

// ------------------------------------------------------------- properties

bool OvBoundaryConditionBase::addProperty(OvValueInfo* info, OvSimulationData* simData,
                                          const OvLogCategory& logger)
{
  if (_propertyIndex.contains(info->id())) {
    OV_LOG(logger, WarningLevel,
           QString("Cannot add new property '%1' to %2boundary condition '%3'. A value with the same id already exists.")
               .arg(info->id(), msgPrefix(), _id));
    return false;
  }
  OvValueSet* set = new OvValueSet(info, simData, _mesh);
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
  const int p = _propertyIndex.value(id, -1);
  return p < 0 ? nullptr : _properties.at(p)->accessor(0, true, unit, logger, _mesh);
}

// ------------------------------------------------------------------ lines

int OvBoundaryConditionBase::addLines(int n)
{
  const int old = _numValues;
  try {
    // grows geometrically, so line-by-line loading stays linear
    if (_words.capacity() < size_t(old + n)) _words.reserve(std::max(size_t(old + n), 2 * _words.capacity()));
    _words.resize(old + n, 1);
  } catch (const std::bad_alloc&) {
    return -1;
  }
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
  for (int line = first; line < first + n; ++line) releaseLineObject(line);
  _words.erase(_words.begin() + first, _words.begin() + first + n);
  _numValues -= n;
  for (OvValueSet* set : perLineValueSets()) set->removeValues(first, n);
}

void OvBoundaryConditionBase::clear()
{
  clearObjects();
  _numValues = 0;
  std::vector<quint64>().swap(_words);
  for (OvValueSet* set : perLineValueSets()) set->clear();
}

void OvBoundaryConditionBase::clearObjects()
{
  if (_bcType == BC_CELL) return;
  for (int line = 0; line < int(_words.size()); ++line) {
    releaseLineObject(line);
    _words[line] = 1;
  }
}

void OvBoundaryConditionBase::releaseLineObject(int line)
{
  const quint64 w = _words[line];
  if (isImmediate(w)) return;
  if (refKind(w) == REF_BC_NODE_SET) delete refObject<BcNodeSet>(w);
  else if (refKind(w) == REF_BC_CELL_BOUNDARY) delete refObject<BcCellBoundary>(w);
  _words[line] = 1;
}

void OvBoundaryConditionBase::setReference(int line, const void* object, RefKind kind)
{
  _words[line] = quint64(reinterpret_cast<quintptr>(object)) | (quint64(kind) << 1);
}

void OvBoundaryConditionBase::setNode(int line, int node)
{
  releaseLineObject(line);
  _words[line] = quint64(qint64(node) * 2 + 1);
}

void OvBoundaryConditionBase::setNode(int line, int n, int* nodes)
{
  releaseLineObject(line);
  setReference(line, static_cast<OvNodeSet*>(new BcNodeSet(nullptr, nodes, n)), REF_BC_NODE_SET);
}

void OvBoundaryConditionBase::setNode(int line, OvCellBoundary* boundary)
{
  releaseLineObject(line);
  int n = 0;
  int* nodes = boundary ? boundary->buildNodeList(&n) : nullptr;
  setReference(line, static_cast<OvNodeSet*>(new BcNodeSet(boundary, nodes, nodes ? n : 0)), REF_BC_NODE_SET);
}

void OvBoundaryConditionBase::setNode(int line, OvNodeSet* set)
{
  releaseLineObject(line);
  setReference(line, set, REF_MESH_NODE_SET);
}

void OvBoundaryConditionBase::setCell(int line, int cell)
{
  _words[line] = quint64(qint64(cell) * 2 + 1);
}

void OvBoundaryConditionBase::setBoundary(int line, int cell, int border)
{
  Q_ASSERT(border >= 0 && border <= 255);
  releaseLineObject(line);
  _words[line] = quint64(((qint64(cell) << 8) | border) * 2 + 1);
}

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
  if (isImmediate(w)) return cellMesh()->cell(immediateValue(w) >> 8);
  return refObject<OvCellBoundary>(w)->cell(i);
}

int OvBoundaryConditionBase::boundaryCellBorder(int line, int i) const
{
  const quint64 w = _words[line];
  if (isImmediate(w)) return immediateValue(w) & 0xFF;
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
  if (refKind(w) == REF_MESH_BOUNDARY) return refObject<OvCellBoundary>(w);
  if (refKind(w) == REF_BC_NODE_SET) return refObject<BcNodeSet>(w)->boundary();
  return nullptr;
}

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
    return n < 0 ? _mesh->numNodes() + int(unsigned(n) & 0x7FFFFFFFu) : n;
  }
  case BC_CELL:
    return cell(line)->id();
  default:
    return boundaryCell(line, i)->id();
  }
}

// ----------------------------------------------------------------- memory

quint64 OvBoundaryConditionBase::appPointUsedMemory() const
{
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
