/*
 * Builds a plugin's material factory once and returns the same pointer to later callers. The ids
 * come from the plugin's information record, and each entry is registered under its id in a new
 * factory that becomes the shared one only after the id check has passed. A failed call therefore
 * keeps nothing half built. The registry owns the factory, so the pointer must not be used after
 * the registry is gone.
 */
#include "materials/OvpFemMaterialRegistry.h"

#include "log/OvLogCategory.h"
#include "model/OvSimulationData.h"
#include "plugin/OvPluginInfo.h"
#include "plugin/OvPluginLoader.h"

const OvpFemPhysicsCommonMaterialFactory* OvpFemMaterialRegistry::factory(OvSimulationData* sim,
                                                                          const QString& plugin,
                                                                          const QVector<Entry>& entries,
                                                                          const QString& defaultName,
                                                                          const OvLogCategory& logger)
{
    // Held through the whole build, so two physics asking at the same time cannot both create a
    // factory.
    std::lock_guard<std::mutex> lock(_mutex);
    // Once a factory exists the arguments no longer matter: entries and defaultName count only in
    // the call that builds it.
    if (_factory)
        return _factory.get();
    const OvPluginInfo* info = sim && sim->loader() ? sim->loader()->pluginInfo(plugin) : nullptr;
    if (!info) {
        logger.log(ErrorLevel, QStringLiteral("%1: The plugin information record is missing; no material ids.")
                                   .arg(plugin));
        return nullptr;
    }
    const QVariantMap ids =
        info->attributes().value(QStringLiteral("constants")).toMap().value(QStringLiteral("materialModels")).toMap();
    auto fresh = std::make_unique<OvpFemPhysicsCommonMaterialFactory>();
    for (const Entry& e : entries) {
        bool ok = false;
        const int id = ids.value(e.name).toInt(&ok);
        // A missing id would share another material's index.
        if (!ok) {
            logger.log(ErrorLevel,
                       QStringLiteral("%1: Material type '%2' has no id in the plugin information file.").arg(plugin, e.name));
            return nullptr;
        }
        // An empty defaultName matches no named entry, so no type becomes the default.
        fresh->registerMaterial(id, e.name, e.create, e.name == defaultName);
    }
    if (!fresh->checkTypeMap()) {
        logger.log(ErrorLevel, QStringLiteral("%1: The material ids of the plugin information file are not 0 .. %2, "
                                              "each once.")
                                   .arg(plugin)
                                   .arg(entries.size() - 1));
        return nullptr;
    }
    _factory = std::move(fresh);
    return _factory.get();
}
