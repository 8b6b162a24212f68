#include "OvLuaBoundaryCondition.h"

#include "mesh/OvBoundaryCondition.h"

OvLuaBoundaryCondition::OvLuaBoundaryCondition(OvBoundaryCondition* bc, const OvLogCategory& logger)
    : OvLuaBoundaryConditionBase(bc, logger)
{
}

OvLuaBoundaryCondition::~OvLuaBoundaryCondition() = default;

void* OvLuaBoundaryCondition::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaBoundaryCondition::typeName() const
{
    return "boundaryCondition";
}

QString OvLuaBoundaryCondition::toString() const
{
    return QStringLiteral("boundary cond. '%1'").arg(_bc->id());
}

OvBoundaryCondition* OvLuaBoundaryCondition::bc() const
{
    return static_cast<OvBoundaryCondition*>(_bc);
}
