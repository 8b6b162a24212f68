/*
 * Creates the process object for the type name "fem" and hands out the plugin's version lists. Any
 * other type name gives null, and no record is kept here of the objects created.
 */
#include "plugin/OvpFemRunFactory.h"

#include "plugin/OvpFemRunVersion.h"
#include "process/OvpFemRun.h"

OvpFemRunFactory::OvpFemRunFactory() : OvPluginObjectFactory(QStringLiteral("FemRun")) {}

OvPluginObject* OvpFemRunFactory::create(const QString&, const QString& type, OvSimulationData* simulationData,
                                         const QString& id, const QString& description)
{
    if (type == QLatin1String("fem"))
        return new OvpFemRun(simulationData, id, description, logger());
    return nullptr;
}

const QStringList& OvpFemRunFactory::versionInfo()
{
    return OvpFemRunVersionInfo();
}

const QStringList& OvpFemRunFactory::revisionDependencies()
{
    return OvpFemRunRevisionDependencies();
}
