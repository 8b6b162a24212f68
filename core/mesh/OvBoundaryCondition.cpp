/*
 * Loads an ordinary boundary condition and works out the tag bits of its points. Loading runs
 * through the base class, then the dump file if one is named, and ends with setupTags, which
 * tagMask relies on. The tag accessors read the base's value sets and are rebuilt on each setup.
 */
#include "mesh/OvBoundaryCondition.h"

#include "log/OvLog.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "dump/OvStateDump.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"

#include <unit/Unit.h>

#include <memory>

OvBoundaryCondition::OvBoundaryCondition(const QString& id, const QString& description, const QString& type,
                                         OvMesh* mesh, BcType bcType)
    : OvBoundaryConditionBase(id, description, type, mesh, bcType)
{
}

OvBoundaryCondition* OvBoundaryCondition::loadFromTable(LuaTable& table, OvSimulationData* simData,
                                                        const OvLogCategory& logger)
{
  QString dumpFile;
  // The cast is valid because the factory passed here creates an OvBoundaryCondition.
  std::unique_ptr<OvBoundaryCondition> bc(static_cast<OvBoundaryCondition*>(loadTable(
      table, simData, QString(), {},
      [](const QString& id, const QString& description, const QString& type, OvMesh* mesh, BcType kind) {
        return new OvBoundaryCondition(id, description, type, mesh, kind);
      },
      &dumpFile, logger)));
  if (!bc) return nullptr;
  OvBoundaryCondition* self = bc.get();
  if (!dumpFile.isEmpty() &&
      !bc->loadDumpFile(dumpFile, simData, [self](OvStateDump* dump) { return dump->addGroupItem(self, -1); }, logger))
    return nullptr;
  bc->setupTags();
  return bc.release();
}

// Runs before the base destructor, so the accessors go before the value sets they read.
OvBoundaryCondition::~OvBoundaryCondition()
{
  clearTags();
}

void OvBoundaryCondition::clearTags()
{
  qDeleteAll(_tagAccessors);
  _tagAccessors.clear();
  _tagProperties.clear();
  _tagNeedsPerNodeEvaluation = false;
}

void OvBoundaryCondition::setupTags()
{
  clearTags();
  const QStringList ids = propertyIds();
  for (int p = 0; p < ids.size(); ++p) {
    const OvValueInfo* info = propertyInfo(ids[p]);
    const OvBcTagInfo* tags = info->tagInfo();
    if (!tags) continue;
    // p also indexes propertySets(), as propertyIds lists the sets in order. _tagProperties and
    // _tagAccessors stay parallel, hence a null accessor is appended too.
    _tagProperties.append(p);
    OvBoundaryConditionAccessor* acc = nullptr;
    if (bcType() == BC_NODE && (tags->ignoreDef || tags->ignoreZero)) {
      acc = propertyAccessor(ids[p], Unit(), OvPanicLogger());
      if (info->canStoreFunctions()) _tagNeedsPerNodeEvaluation = true;
    }
    _tagAccessors.append(acc);
  }
}

quint64 OvBoundaryCondition::tagMask(int line, int point) const
{
  quint64 mask = 0;
  for (int k = 0; k < _tagProperties.size(); ++k) {
    const OvValueInfo* info = propertySets()[_tagProperties[k]]->info();
    const OvBcTagInfo* tags = info->tagInfo();
    const OvBoundaryConditionAccessor* acc = _tagAccessors[k];
    const double* v = acc ? acc->valueAt(line, point, nullptr) : nullptr;
    const double* d = info->defValue();
    for (int j = 0; j < info->size(); ++j) {
      const int t = tags->tags[j];
      if (t == 0) continue;
      // Without an accessor each tagged component counts. With tags {1, 0, 2}, values {0, 5, 3}
      // and ignoreZero, just the bit of tag 2 is set.
      if (v && ((tags->ignoreZero && v[j] == 0.0) || (tags->ignoreDef && v[j] == d[j]))) continue;
      mask |= OvBcTagInfo::tagMask(t);
    }
  }
  return mask;
}

OvBoundaryConditionAccessor* OvBoundaryCondition::propertyAccessor(const QString& id, const Unit& unit,
                                                                   const OvLogCategory& logger) const
{
  OvValueAccessor* acc = userValueAccessor(id, unit, logger);
  return acc ? new OvBoundaryConditionAccessor(acc, this) : nullptr;
}
