/*
 * Passes construction and parameter printing straight to OvPluginObject; the solving itself is
 * left to derived classes.
 */
#include "model/OvNumSolver.h"

OvNumSolver::OvNumSolver(OvSimulationData* simulationData, const QString& id, const QString& description,
                         const OvLogCategory& logger)
    : OvPluginObject(simulationData, id, description, logger)
{
}

void OvNumSolver::printParameters(const OvLogCategory& logger)
{
    OvPluginObject::printParameters(logger);
}
