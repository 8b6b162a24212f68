// The test physics as a plugin, for models that run fem functions.

#include "OvpDiffusionTestPhysics.h"

#include "plugin/OvPluginObjectFactory.h"

#include <QObject>

// Makes the diffusion test physics available to a host that loads plugins: create builds one
// object for the type "diffusion", passing on the simulation data, id and description, and returns
// null for any other type.
class OvpDiffusionTestFactory : public QObject, public OvPluginObjectFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OvPluginObjectFactory_iid)
    Q_INTERFACES(OvPluginObjectFactory)

public:
    OvpDiffusionTestFactory() : OvPluginObjectFactory(QStringLiteral("TestDiffusion")) {}

    OvPluginObject* create(const QString&, const QString& type, OvSimulationData* simulationData,
                           const QString& id, const QString& description) override
    {
        if (type == QLatin1String("diffusion"))
            return new OvpDiffusionTestPhysics(simulationData, id, description, logger());
        return nullptr;
    }
    const QStringList& versionInfo() override
    {
        // Static because the caller gets a reference, which must outlive the call; the list is
        // built on the first call.
        static const QStringList info{"1.0", "test", "0", "test", "0", "plugins/process/femRun/tests/solver"};
        return info;
    }
    const QStringList& revisionDependencies() override
    {
        static const QStringList none;
        return none;
    }
};

#include "OvpDiffusionTestFactory.moc"
