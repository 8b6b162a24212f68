#include "OvpDirectSolverFactory.h"

#include "OvpDirectSolver.h"
#include "OvpDirectSolverVersion.h"

OvpDirectSolverFactory::OvpDirectSolverFactory() : OvPluginObjectFactory(QStringLiteral("DirectSolver")) {}

OvPluginObject* OvpDirectSolverFactory::create(const QString&, const QString& type, OvSimulationData* simulationData,
                                               const QString& id, const QString& description)
{
    if (type == QLatin1String("ns"))
        return new OvpDirectSolver(simulationData, id, description, logger());
    return nullptr;
}

const QStringList& OvpDirectSolverFactory::versionInfo()
{
    return OvpDirectSolverVersionInfo();
}

const QStringList& OvpDirectSolverFactory::revisionDependencies()
{
    return OvpDirectSolverRevisionDependencies();
}
