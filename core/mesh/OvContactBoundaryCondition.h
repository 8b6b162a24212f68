#pragma once

#include "mesh/OvBoundaryConditionBase.h"

#include <QMap>
#include <QStringList>
#include <QVector>

class OvContactBoundaryConditionAccessor;

// Contact between parts of a mesh: each line is an application point with a
// contact material ("Material", material k of the list numbered k + 1); the
// properties hold one value per pair of materials, a property line, found
// with contactIndex. A local contact b.c. never merges its lines.
class OvContactBoundaryCondition : public OvBoundaryConditionBase
{
public:
  OvContactBoundaryCondition(const QString& id, const QString& description, const QString& type, OvMesh* mesh,
                             BcType bcType);
  ~OvContactBoundaryCondition() override;

  QString msgPrefix() const override { return QStringLiteral("contact "); }
  void printExtraHeaderInfo(const OvLogCategory& logger, OvLogLevel level) const override;
  void printExtraPropertyValues(const OvLogCategory& logger, OvLogLevel level) const override;

  // Owned by the caller; null after a logged error.
  static OvContactBoundaryCondition* loadFromTable(LuaTable& table, OvSimulationData* simData,
                                                   const OvLogCategory& logger);

  bool isGlobal() const { return _global; }
  const QStringList& materialList() const { return _materials; }
  int numPropertyValues() const { return _propertyLineIds.size(); }
  // The 'material1:material2' text of each property line.
  const QStringList& propertyLineIds() const { return _propertyLineIds; }

  // Index of the first new property line; -1 without properties or memory.
  int addPropertyLines(int n);
  // The property line for the materials of two lines (symmetric); -1 when
  // a material is not listed or the pair has no line.
  int contactIndex(int lineA, int lineB) const;
  // New accessors owned by the caller.
  OvValueAccessor* materialAccessor(const OvLogCategory& logger) const;
  OvContactBoundaryConditionAccessor* propertyAccessor(const QString& id, const Unit& unit,
                                                       const OvLogCategory& logger) const;

  // Neither rebuilds the pair table: call rebuildMaterialMapping after.
  void setMaterialList(const QStringList& materials);
  bool setPropertyMaterialId(int line, const QString& pair);
  bool rebuildMaterialMapping(const OvLogCategory& logger);

private:
  static QMap<QString, double> materialNumbers(const QStringList& materials);
  // 0-based material indices of a 'name1:name2' text, unordered.
  static bool parseMaterialPair(const QString& text, const QMap<QString, double>& map, int* first, int* second);
  // Maps a parsed pair to a property line; false when already mapped.
  bool mapPair(int a, int b, int line);
  OvValueInfo* materialInfo() const;

  bool _global = false;
  QStringList _materials;
  OvValueAccessor* _materialAccessor = nullptr;
  QStringList _propertyLineIds;
  QVector<QMap<int, int>> _pairs;  // lower material -> (higher material -> property line)
};
