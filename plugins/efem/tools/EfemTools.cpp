#include "tools/EfemTools.h"

#include "log/OvLog.h"

#include <QCoreApplication>

EfemTools::EfemTools(OvMesh* mesh, const EfemSolverOptions* options, OvSimulationData* simulationData,
                     const QList<OvpFemPhysics*>* physics, const OvLogCategory& logger)
    : _mesh(mesh), _options(*options), _simulationData(simulationData), _physics(physics), _logger(logger)
{
}

EfemTools::~EfemTools() = default;

bool EfemTools::notAvailable() const
{
    OV_LOG(_logger, ErrorLevel,
           QCoreApplication::translate("EfemTools", "Efem: fracture pre- and post-processing are not available in "
                                                    "this build."));
    return false;
}
