#pragma once
// The plugin's root object: creates the spatial indices "node", "cell" and
// "gauss" (category "SpatialIndex") and the process "mm" (category
// "Process"). It keeps nothing of what it creates.

#include "plugin/OvPluginObjectFactory.h"

#include <QObject>

class OvpMeshMapRunFactory : public QObject, public OvPluginObjectFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OvPluginObjectFactory_iid)
    Q_INTERFACES(OvPluginObjectFactory)

public:
    OvpMeshMapRunFactory();

    // Category and type are matched exactly.
    OvPluginObject* create(const QString& category, const QString& type, OvSimulationData* simulationData,
                           const QString& id, const QString& description) override;
    const QStringList& versionInfo() override;
    const QStringList& revisionDependencies() override;
};
