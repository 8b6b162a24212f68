/*
 * Gives each plugin factory its own log category, named after the plugin.
 */
#include "plugin/OvPluginObjectFactory.h"

OvPluginObjectFactory::OvPluginObjectFactory(const QString& pluginName)
    : _logger(QStringLiteral("plugin.") + pluginName)
{
}

OvPluginObjectFactory::~OvPluginObjectFactory() = default;
