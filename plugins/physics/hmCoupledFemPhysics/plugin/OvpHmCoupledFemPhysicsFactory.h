#pragma once
// The plugin's root object: creates the hydro-mechanical physics by type
// name and owns the one registry of coupled material names they share.

#include "plugin/OvPluginObjectFactory.h"

#include <QObject>

class OvSimulationData;
class OvpFemPhysicsCommonMaterialFactory;

class OvpHmCoupledFemPhysicsFactory : public QObject, public OvPluginObjectFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OvPluginObjectFactory_iid)
    Q_INTERFACES(OvPluginObjectFactory)

public:
    OvpHmCoupledFemPhysicsFactory();

    // type is matched exactly; the category is the plugin loader's to check.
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
