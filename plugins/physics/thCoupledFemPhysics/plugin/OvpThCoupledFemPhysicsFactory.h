#pragma once
// The plugin's root object: creates the thermo-hydraulic physics by type
// name.

#include "plugin/OvPluginObjectFactory.h"

#include <QObject>

class OvSimulationData;

class OvpThCoupledFemPhysicsFactory : public QObject, public OvPluginObjectFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OvPluginObjectFactory_iid)
    Q_INTERFACES(OvPluginObjectFactory)

public:
    OvpThCoupledFemPhysicsFactory();

    // type is matched exactly; the category is the plugin loader's to check.
    OvPluginObject* create(const QString& category, const QString& type, OvSimulationData* simulationData,
                           const QString& id, const QString& description) override;
    const QStringList& versionInfo() override;
    const QStringList& revisionDependencies() override;
};
