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

  // A new accessor (owned by the caller) of a property; null when unknown.
  OvBoundaryConditionAccessor* propertyAccessor(const QString& id, const Unit& unit,
                                                const OvLogCategory& logger) const;
};
