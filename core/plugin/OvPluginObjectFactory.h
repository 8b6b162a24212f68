#pragma once
// The factory that the root object of every plugin library implements. A
// plugin's root class derives from QObject and this class, and declares
//   Q_OBJECT
//   Q_PLUGIN_METADATA(IID OvPluginObjectFactory_iid)
//   Q_INTERFACES(OvPluginObjectFactory)
// The platform plugin loader creates and owns the root object.

#include "log/OvLogCategory.h"

#include <QObject>
#include <QString>
#include <QStringList>

class OvPluginObject;
class OvSimulationData;

class OvPluginObjectFactory
{
public:
    // The factory logs on "plugin." followed by the plugin name.
    explicit OvPluginObjectFactory(const QString& pluginName);
    virtual ~OvPluginObjectFactory();
    OvPluginObjectFactory(const OvPluginObjectFactory&) = delete;
    OvPluginObjectFactory& operator=(const OvPluginObjectFactory&) = delete;

    // A new object (the caller owns it), or null for a category or type the
    // plugin does not create. type is the short name, without the plugin.
    virtual OvPluginObject* create(const QString& category, const QString& type, OvSimulationData* simulationData,
                                   const QString& id, const QString& description) = 0;
    // The plugin library's version list and revision-dependency list.
    virtual const QStringList& versionInfo() = 0;
    virtual const QStringList& revisionDependencies() = 0;

protected:
    const OvLogCategory& logger() const { return _logger; }

private:
    OvLogCategory _logger;
};

#define OvPluginObjectFactory_iid "Orva.PluginFactoryInterface.1.1"
Q_DECLARE_INTERFACE(OvPluginObjectFactory, OvPluginObjectFactory_iid)
