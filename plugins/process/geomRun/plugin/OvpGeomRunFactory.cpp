/*
 * Creates the geometry process on request and passes on the plugin's version lists.
 */
#include "OvpGeomRunFactory.h"

#include "OvpGeomRun.h"
#include "OvpGeomRunVersion.h"

OvpGeomRunFactory::OvpGeomRunFactory() : OvPluginObjectFactory(QStringLiteral("GeomRun")) {}

OvPluginObject* OvpGeomRunFactory::create(const QString&, const QString& type, OvSimulationData* simulationData,
                                          const QString& id, const QString& description)
{
    // The match is exact and case-sensitive, and the string must agree with
    // OvpGeomRun::pluginType(). Other types give nullptr.
    if (type == QLatin1String("geom"))
        return new OvpGeomRun(simulationData, id, description, logger());
    return nullptr;
}

const QStringList& OvpGeomRunFactory::versionInfo()
{
    return OvpGeomRunVersionInfo();
}

const QStringList& OvpGeomRunFactory::revisionDependencies()
{
    return OvpGeomRunRevisionDependencies();
}
