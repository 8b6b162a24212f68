#include "model/OvProcess.h"

#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"

OvProcess::OvProcess(OvSimulationData* simulationData, const QString& id, const QString& description,
                     const OvLogCategory& logger)
    : OvPluginObject(simulationData, id, description, logger)
{
}

void OvProcess::printParameters(const OvLogCategory& logger)
{
    OvPluginObject::printParameters(logger);
    OvLogIdenter indent;
    for (const QString& name : functionList())
        OV_LOG(logger, InfoLevel, name);
}
