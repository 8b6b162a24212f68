/*
 * Hands construction and parameter printing straight to the plugin object base; the searches are
 * left to derived classes.
 */
#include "model/OvSpatialIndex.h"

OvSpatialIndex::OvSpatialIndex(OvSimulationData* simulationData, const QString& id, const QString& description,
                               const OvLogCategory& logger)
    : OvPluginObject(simulationData, id, description, logger)
{
}

void OvSpatialIndex::printParameters(const OvLogCategory& logger)
{
    OvPluginObject::printParameters(logger);
}
