#include "mesh/OvBoundaryCondition.h"

OvBoundaryCondition::OvBoundaryCondition(const QString& id, const QString& description, const QString& type,
                                         OvMesh* mesh, BcType bcType)
    : OvBoundaryConditionBase(id, description, type, mesh, bcType)
{
}

OvBoundaryCondition::~OvBoundaryCondition() = default;
