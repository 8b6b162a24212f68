#include "model/OvPhysicsUserFunctions.h"

#include "log/OvLogCategory.h"

OvPhysicsUserFunctions::OvPhysicsUserFunctions(OvSimulationData* simulationData, const QString& id,
                                               const QString& description, const OvLogCategory& logger)
    : OvPluginObject(simulationData, id, description, logger)
{
}

void OvPhysicsUserFunctions::printParameters(const OvLogCategory& logger)
{
    OvPluginObject::printParameters(logger);
    for (const QString& name : functionList())
        OV_LOG(logger, InfoLevel, QStringLiteral("  %1").arg(name));
}
