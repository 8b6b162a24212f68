#include "mesh/OvBoundaryCondition.h"

#include "mesh/OvBoundaryConditionAccessor.h"

OvBoundaryCondition::OvBoundaryCondition(const QString& id, const QString& description, const QString& type,
                                         OvMesh* mesh, BcType bcType)
    : OvBoundaryConditionBase(id, description, type, mesh, bcType)
{
}

OvBoundaryCondition::~OvBoundaryCondition() = default;

OvBoundaryConditionAccessor* OvBoundaryCondition::propertyAccessor(const QString& id, const Unit& unit,
                                                                   const OvLogCategory& logger) const
{
  OvValueAccessor* acc = userValueAccessor(id, unit, logger);
  return acc ? new OvBoundaryConditionAccessor(acc, this) : nullptr;
}
