/*
 * Holds the identity shared by plugin objects and prints it, taking the category, name and type
 * from the derived class's overrides.
 */
#include "plugin/OvPluginObject.h"

#include "log/OvLogCategory.h"

#include <QCoreApplication>

// Stores the logger's address, so the logger must outlive this object and its copies.
OvPluginObject::OvPluginObject(OvSimulationData* simulationData, const QString& id, const QString& description,
                               const OvLogCategory& logger)
    : _simulationData(simulationData), _id(id), _description(description), _logger(&logger)
{
}

OvPluginObject::~OvPluginObject() = default;

const OvLogCategory& OvPluginObject::logger() const
{
    return *_logger;
}

QString OvPluginObject::pluginTypeName() const
{
    // These calls are pure virtual here, so a base constructor or destructor must not reach them.
    return QString::fromUtf8(pluginName()) + QLatin1Char('.') + QString::fromUtf8(pluginType());
}

void OvPluginObject::printParameters(const OvLogCategory& logger)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("OvPluginObject", text); };
    OV_LOG(logger, InfoLevel, tr("Object id          : %1").arg(_id));
    OV_LOG(logger, InfoLevel, tr("Object description : %1").arg(_description));
    OV_LOG(logger, ExtInfoLevel, tr("Plugin category    : %1").arg(QString::fromUtf8(pluginCategory())));
    OV_LOG(logger, InfoLevel, tr("Plugin type name   : %1").arg(pluginTypeName()));
}
