/*
 * Creates the plugin's property sets by type name and passes on its version lists.
 */
#include "OvpOrvaPropertySetFactory.h"

#include "OvpOrvaPropertySet.h"
#include "OvpOrvaPropertySetVersion.h"

OvpOrvaPropertySetFactory::OvpOrvaPropertySetFactory() : OvPluginObjectFactory(QStringLiteral("OrvaPropertySet")) {}

OvPluginObject* OvpOrvaPropertySetFactory::create(const QString&, const QString& type,
                                                  OvSimulationData* simulationData, const QString& id,
                                                  const QString& description)
{
    // The type alone decides: the unnamed first argument is ignored, and the comparison is case
    // sensitive, so "PS" gives null. The new object is not loaded yet; that takes a call of
    // loadPrivateData().
    if (type == QLatin1String("ps"))
        return new OvpOrvaPropertySet(simulationData, id, description, logger());
    return nullptr;
}

const QStringList& OvpOrvaPropertySetFactory::versionInfo()
{
    return OvpOrvaPropertySetVersionInfo();
}

const QStringList& OvpOrvaPropertySetFactory::revisionDependencies()
{
    return OvpOrvaPropertySetRevisionDependencies();
}
