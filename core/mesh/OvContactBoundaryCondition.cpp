/*
 * Loads contact conditions from Lua tables and keeps a lookup from pairs of materials to property
 * lines. Loading numbers the materials, lets the base loader create the condition, adds one
 * property line per entry, then parses each entry's pair text and enters it in _pairs.
 * contactIndex later reads two application points' material numbers through _materialAccessor and
 * looks them up there. Pair texts stay in _propertyLineIds, so rebuildMaterialMapping can recreate
 * _pairs after the list or a text is edited. Texts, property values and mapped indices share the
 * same line numbering and must grow together.
 */
#include "mesh/OvContactBoundaryCondition.h"

#include "dump/OvStateDump.h"
#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"
#include "utils/OvPrintUtils.h"

#include <luakit/LuaTable.h>
#include <unit/Unit.h>

#include <memory>

OvContactBoundaryCondition::OvContactBoundaryCondition(const QString& id, const QString& description,
                                                       const QString& type, OvMesh* mesh, BcType bcType)
    : OvBoundaryConditionBase(id, description, type, mesh, bcType)
{
}

OvContactBoundaryCondition::~OvContactBoundaryCondition()
{
  // Owned here: loadFromTable stores an accessor of its own, separate from those that
  // materialAccessor hands to callers.
  delete _materialAccessor;
}

// Numbers start at 1 so that 0, the lookup default in parseMaterialPair, can mean an unknown name.
// The list steel, rubber gives steel 1 and rubber 2. A name listed twice keeps its last position.
QMap<QString, double> OvContactBoundaryCondition::materialNumbers(const QStringList& materials)
{
  QMap<QString, double> map;
  for (int k = 0; k < materials.size(); ++k) map.insert(materials[k], k + 1);
  return map;
}

OvValueInfo* OvContactBoundaryCondition::materialInfo() const
{
  return _appPointSets.isEmpty() ? nullptr : _appPointSets.first()->info();
}

// The unique_ptr holds the condition until the end, so an error return after its creation also
// destroys the partly filled object.
OvContactBoundaryCondition* OvContactBoundaryCondition::loadFromTable(LuaTable& table, OvSimulationData* simData,
                                                                      const OvLogCategory& logger)
{
  const LuaEnv::StackOption pop = LuaEnv::PopAndReference;
  const QStringList materials = table.getField("materialList", pop).value<LuaTable>().toStringList();
  const bool nodeValues = table.getField("nodeValues", pop).isValid();
  auto* material = new OvValueInfo("Material", "Contact material type", Unit(),
                                   nodeValues ? OV_VK_BC_NODE_PROPERTY : OV_VK_BC_BOUNDARY_PROPERTY, OV_DIM_SCALAR, 1,
                                   1);
  material->setStorageType(OV_STORAGE_INT16);
  // The default lies outside the 1-based material numbers and still fits the 16-bit storage.
  const double noMaterial = -999;
  material->setDefValue(&noMaterial);
  material->setFormat(15, 'g', 0);
  material->setConstantMap(materialNumbers(materials));

  const bool global = table.getField("global", pop).toBool();
  if (!global) {
    QVariant merge = table.getField("merge", pop);
    // The table's own merge field wins; the simulation option is read only when that field is
    // absent.
    if (!merge.isValid()) merge = simData->optionValue("defBCMerge", 0);
    if (merge.toInt() != 0) {
      OV_LOG(logger, WarningLevel,
             QString("Merge mode is incompatible with local contact boundary conditions and it will be disabled for "
                     "contact B.C. '%1' (use merge = 0 to disable this warning).")
                 .arg(table.getField("id", pop).toString()));
      // Written into the table before loadTable is given it, so the override is in place when the
      // base loader runs.
      table.setField("merge", 0);
    }
  }

  QString dumpFile;
  // The factory lambda creates this class, which is what the static_cast relies on.
  std::unique_ptr<OvContactBoundaryCondition> bc(static_cast<OvContactBoundaryCondition*>(loadTable(
      table, simData, QStringLiteral("contact "), {material},
      [](const QString& id, const QString& description, const QString& type, OvMesh* mesh, BcType kind) {
        return new OvContactBoundaryCondition(id, description, type, mesh, kind);
      },
      &dumpFile, logger)));
  if (!bc) return nullptr;
  if (!dumpFile.isEmpty()) {
    OvContactBoundaryCondition* self = bc.get();
    bc->loadDumpFile(dumpFile, simData, [self](OvStateDump* dump) { return dump->addGroupItem(self, -1); }, logger);
    return nullptr;  // contact b.c. have no state-dump form
  }

  bc->_global = global;
  bc->_materials = materials;
  bc->_materialAccessor = bc->materialAccessor(logger);
  const QString& id = bc->id();

  // Property lines are added before any value is written, as the loop below stores entry e at line
  // e - 1.
  LuaTable values = table.getField("propertyValues", pop).value<LuaTable>();
  const int n = values.size();
  if (bc->addPropertyLines(n) < 0) {
    OV_LOG(logger, ErrorLevel,
           QString("Error allocatong memory for contact boundary condition '%1' property data.").arg(id));
    return nullptr;
  }
  const QStringList ids = bc->propertyIds();
  // Accessors follow the order of ids, so index p picks the matching name and accessor in the loop
  // below.
  std::vector<std::unique_ptr<OvValueAccessor>> accessors;
  for (const QString& p : ids) {
    accessors.emplace_back(bc->userValueAccessor(p, Unit(), logger));
    if (!accessors.back()) return nullptr;
  }
  // Must be sized before the first mapPair call, which rejects indices beyond the table.
  bc->_pairs = QVector<QMap<int, int>>(materials.size());
  const QMap<QString, double> numbers = materialNumbers(materials);

  for (int e = 1; e <= n; ++e) {
    const QVariant entryVariant = values.getIndex(e);
    // The type is checked first because value<LuaTable>() would turn another type into a default
    // table without an error.
    if (entryVariant.userType() != qMetaTypeId<LuaTable>()) {
      OV_LOG(logger, ErrorLevel,
             QString("Invalid contact boundary condition '%1' property value at entry %2. Expecting a table.")
                 .arg(id)
                 .arg(e));
      return nullptr;
    }
    LuaTable entry = entryVariant.value<LuaTable>();
    const QString pair = entry.getField("id", pop).toString();
    int a = -1, b = -1;
    if (!parseMaterialPair(pair, numbers, &a, &b)) {
      OV_LOG(logger, ErrorLevel,
             QString("Missing or invalid property value id for contact boundary condition '%1' at entry %2. Expecting "
                     "a string fromated as 'material1:material2'.")
                 .arg(id)
                 .arg(e));
      return nullptr;
    }
    bc->_propertyLineIds[e - 1] = pair;
    // Order does not matter to mapPair, so steel:rubber followed by rubber:steel is reported as a
    // duplicate.
    if (!bc->mapPair(a, b, e - 1)) {
      OV_LOG(logger, ErrorLevel,
             QString("Invalid duplicate material definition for contact boundary condition '%1' at entry %2.")
                 .arg(id)
                 .arg(e));
      return nullptr;
    }
    for (int p = 0; p < ids.size(); ++p) {
      QString err;
      if (!accessors[p]->setValueFromVariant(e - 1, entry.getField(ids[p], pop), false, err)) {
        OV_LOG(logger, ErrorLevel,
               QString("Invalid contact boundary condition '%1' property data at entry %2, property %3. %4")
                   .arg(id, pair, ids[p], err));
        return nullptr;
      }
    }
  }
  return bc.release();
}

// Splits at the first colon and looks both names up exactly, without trimming spaces. With steel 1
// and rubber 2, rubber:steel gives 1 and 0. The outputs may be null and are left untouched on
// failure.
bool OvContactBoundaryCondition::parseMaterialPair(const QString& text, const QMap<QString, double>& map, int* first,
                                                   int* second)
{
  const int colon = text.indexOf(':');
  if (colon < 0) return false;
  const int a = int(map.value(text.left(colon), 0) - 1);
  const int b = int(map.value(text.mid(colon + 1), 0) - 1);
  if (a == -1 || b == -1) return false;
  if (first) *first = a;
  if (second) *second = b;
  return true;
}

// After the swap a is the smaller index, so testing a against 0 and b against the size covers
// both. The range tests come before _pairs[a] is read.
bool OvContactBoundaryCondition::mapPair(int a, int b, int line)
{
  if (a > b) std::swap(a, b);
  if (a < 0 || b >= _pairs.size() || _pairs[a].contains(b)) return false;
  _pairs[a].insert(b, line);
  return true;
}

// Sets grow one by one; if one fails, those already grown are cut back to the old count so that
// their lengths stay equal. New lines get empty pair texts. With 4 lines and n = 3, the result is
// 4 and the new lines are 4 to 6.
int OvContactBoundaryCondition::addPropertyLines(int n)
{
  if (numProperties() == 0) return -1;
  const QVector<OvValueSet*>& sets = propertySets();
  const int count = sets.first()->numValues();
  for (int k = 0; k < sets.size(); ++k) {
    if (sets[k]->addValues(n)) continue;
    for (int j = 0; j < k; ++j) sets[j]->restoreSize(count);
    return -1;
  }
  while (_propertyLineIds.size() < count + n) _propertyLineIds << QString();
  return count;
}

// Repeats the ordering of mapPair, so either argument order finds the same line. Material numbers
// 2 and 1 become indices 1 and 0, are swapped, and key 1 is looked up in _pairs[0].
int OvContactBoundaryCondition::contactIndex(int lineA, int lineB) const
{
  if (!_materialAccessor) return -1;
  int a = int(_materialAccessor->scalarValueAt(lineA, nullptr) - 1);
  int b = int(_materialAccessor->scalarValueAt(lineB, nullptr) - 1);
  if (a > b) std::swap(a, b);
  // the default -999 and unlisted numbers fall outside the table
  if (a < 0 || b >= _pairs.size()) return -1;
  return _pairs[a].value(b, -1);
}

OvValueAccessor* OvContactBoundaryCondition::materialAccessor(const OvLogCategory& logger) const
{
  return _appPointSets.isEmpty() ? nullptr : _appPointSets.first()->accessor(0, true, Unit(), logger, mesh());
}

OvContactBoundaryConditionAccessor* OvContactBoundaryCondition::propertyAccessor(const QString& id, const Unit& unit,
                                                                                 const OvLogCategory& logger) const
{
  OvValueAccessor* acc = userValueAccessor(id, unit, logger);
  return acc ? new OvContactBoundaryConditionAccessor(acc, this) : nullptr;
}

// The list and the value info's constant map change together so that both use one numbering.
// Numbers already stored at application points are not converted, so reordering the list changes
// which material they refer to.
void OvContactBoundaryCondition::setMaterialList(const QStringList& materials)
{
  _materials = materials;
  if (OvValueInfo* info = materialInfo()) info->setConstantMap(materialNumbers(materials));
}

// The text is checked against the current list before it is stored, so a rejected pair leaves the
// old one in place. The line must already exist. A duplicate pair is accepted here and is only
// detected by rebuildMaterialMapping.
bool OvContactBoundaryCondition::setPropertyMaterialId(int line, const QString& pair)
{
  if (!parseMaterialPair(pair, materialNumbers(_materials), nullptr, nullptr)) return false;
  _propertyLineIds[line] = pair;
  return true;
}

// Starts from an empty table and maps the texts in line order. Lines fresh from addPropertyLines
// have empty texts, which fail to parse, so give them a pair first. On failure the table keeps
// only the pairs before the bad line.
bool OvContactBoundaryCondition::rebuildMaterialMapping(const OvLogCategory& logger)
{
  _pairs = QVector<QMap<int, int>>(_materials.size());
  const QMap<QString, double> numbers = materialInfo() ? materialInfo()->constantMap() : materialNumbers(_materials);
  for (int i = 0; i < _propertyLineIds.size(); ++i) {
    int a = -1, b = -1;
    if (!parseMaterialPair(_propertyLineIds[i], numbers, &a, &b)) {
      OV_LOG(logger, ErrorLevel,
             QString("Missing or invalid property value id for contact boundary condition '%1' at entry %2. Expecting "
                     "a string fromated as 'material1:material2'.")
                 .arg(id())
                 .arg(i + 1));
      return false;
    }
    if (!mapPair(a, b, i)) {
      OV_LOG(logger, ErrorLevel,
             QString("Invalid duplicate material definition for contact boundary condition '%1' at entry %2.")
                 .arg(id())
                 .arg(i + 1));
      return false;
    }
  }
  return true;
}

void OvContactBoundaryCondition::printExtraHeaderInfo(const OvLogCategory& logger, OvLogLevel level) const
{
  OV_LOG(logger, level, QString("Global     : %1").arg(_global ? "true" : "false"));
  OV_LOG(logger, level, QString("Materials  : %1").arg(_materials.join(", ")));
}

void OvContactBoundaryCondition::printExtraPropertyValues(const OvLogCategory& logger, OvLogLevel level) const
{
  OV_LOG(logger, level, QString("Property values :"));
  OvLogIdenter indent;
  OvPrintUtils printer(logger, level, 0x119F1);
  printer.setOption(PrintEvalFunctions, false);
  printer.setOption(PrintDefNil, true);
  // The pair texts form the first column, followed by one column per property that yields an
  // accessor. The accessors must live until the table is printed and are deleted here afterwards.
  QList<OvValueAccessor*> columns;
  columns << printer.valueAccessorForStringColumn("Contact material pairs", _propertyLineIds, 30);
  for (const QString& p : propertyIds())
    if (OvValueAccessor* acc = userValueAccessor(p, Unit(), logger)) columns << acc;
  printer.printValueTable(columns, QString(), QList<int>());
  qDeleteAll(columns);
}
