/*
 * Turns a category and type name into a new plugin object that logs through the factory's logger,
 * and hands the plugin's version and revision lists to the host. A pair that matches nothing
 * yields null, so a caller has to check the result.
 */
#include "OvpMeshMapRunFactory.h"

#include "OvpMeshMapRun.h"
#include "OvpMeshMapRunVersion.h"
#include "OvpMmCellBucketIndex.h"
#include "OvpMmGaussBucketIndex.h"
#include "OvpMmNodeBucketIndex.h"

OvpMeshMapRunFactory::OvpMeshMapRunFactory() : OvPluginObjectFactory(QStringLiteral("MeshMapRun")) {}

OvPluginObject* OvpMeshMapRunFactory::create(const QString& category, const QString& type,
                                             OvSimulationData* simulationData, const QString& id,
                                             const QString& description)
{
    // An unknown type in this category falls through the inner tests to the null at the end:
    // "Node" is not "node".
    if (category == QLatin1String("SpatialIndex")) {
        if (type == QLatin1String("node"))
            return new OvpMmNodeBucketIndex(simulationData, id, description, logger());
        if (type == QLatin1String("cell"))
            return new OvpMmCellBucketIndex(simulationData, id, description, logger());
        if (type == QLatin1String("gauss"))
            return new OvpMmGaussBucketIndex(simulationData, id, description, logger());
    } else if (category == QLatin1String("Process") && type == QLatin1String("mm")) {
        return new OvpMeshMapRun(simulationData, id, description, logger());
    }
    return nullptr;
}

const QStringList& OvpMeshMapRunFactory::versionInfo()
{
    return OvpMeshMapRunVersionInfo();
}

const QStringList& OvpMeshMapRunFactory::revisionDependencies()
{
    return OvpMeshMapRunRevisionDependencies();
}
