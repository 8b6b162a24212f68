#pragma once

#include "mesh/OvBoundaryConditionBase.h"

class OvBoundaryConditionAccessor;

// An ordinary boundary condition: per-line property values on nodes, node
// sets, cells, borders or named boundaries of one mesh.
class OvBoundaryCondition : public OvBoundaryConditionBase
{
public:
  OvBoundaryCondition(const QString& id, const QString& description, const QString& type, OvMesh* mesh,
                      BcType bcType);
  ~OvBoundaryCondition() override;

  // A b.c. from its model-file section (owned by the caller), or null after
  // a logged error.
  static OvBoundaryCondition* loadFromTable(LuaTable& table, OvSimulationData* simData,
                                            const OvLogCategory& logger);

  // A new accessor (owned by the caller) of a property; null when unknown.
  OvBoundaryConditionAccessor* propertyAccessor(const QString& id, const Unit& unit,
                                                const OvLogCategory& logger) const;

  // Collects the properties whose definitions carry tags; the last step of
  // loading, after the properties are final.
  void setupTags();
  bool hasTags() const { return !_tagProperties.isEmpty(); }
  bool tagNeedsPerNodeEvaluation() const { return _tagNeedsPerNodeEvaluation; }
  // OR of the bits of the tagged components of a line's point.
  quint64 tagMask(int line, int point) const;

private:
  void clearTags();

  QVector<int> _tagProperties;
  QVector<OvBoundaryConditionAccessor*> _tagAccessors;  // null where values do not matter
  bool _tagNeedsPerNodeEvaluation = false;
};
