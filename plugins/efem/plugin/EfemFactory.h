#pragma once
// The plugin's root object: creates the enriched mesh ("Mesh" "mesh"), and
// owns the one registry of the material types every enriched physics
// shares, filled on the first "Physics" request.

#include "plugin/OvPluginObjectFactory.h"

#include <QObject>

class OvSimulationData;
class OvpFemPhysicsCommonMaterialFactory;

class EfemFactory : public QObject, public OvPluginObjectFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OvPluginObjectFactory_iid)
    Q_INTERFACES(OvPluginObjectFactory)

public:
    EfemFactory();

    // Category and type are matched exactly.
    OvPluginObject* create(const QString& category, const QString& type, OvSimulationData* simulationData,
                           const QString& id, const QString& description) override;
    const QStringList& versionInfo() override;
    const QStringList& revisionDependencies() override;

    // Filled on first use from the ids of the plugin information file; null
    // (logged) when the file's ids are missing or not 0 .. n - 1 once each.
    static const OvpFemPhysicsCommonMaterialFactory* materialFactory(OvSimulationData* simulationData);
    // The registered material names, in registry order.
    static const QStringList& materialNames();
};
