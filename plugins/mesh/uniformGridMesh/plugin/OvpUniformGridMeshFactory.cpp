/*
 * Creates this plugin's meshes by type name and hands out its version lists. The type alone
 * decides, since the first argument is ignored.
 */
#include "OvpUniformGridMeshFactory.h"

#include "OvpUniformGridMesh.h"
#include "OvpUniformGridMeshVersion.h"

OvpUniformGridMeshFactory::OvpUniformGridMeshFactory() : OvPluginObjectFactory(QStringLiteral("UniformGridMesh")) {}

OvPluginObject* OvpUniformGridMeshFactory::create(const QString&, const QString& type,
                                                  OvSimulationData* simulationData, const QString& id,
                                                  const QString& description)
{
    // The match is exact and case-sensitive. The mesh is returned unloaded and belongs to the
    // caller; loadPrivateData fills it afterwards.
    if (type == QLatin1String("grid"))
        return new OvpUniformGridMesh(simulationData, id, description, logger());
    return nullptr;
}

const QStringList& OvpUniformGridMeshFactory::versionInfo()
{
    return OvpUniformGridMeshVersionInfo();
}

const QStringList& OvpUniformGridMeshFactory::revisionDependencies()
{
    return OvpUniformGridMeshRevisionDependencies();
}
