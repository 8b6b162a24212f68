#include "plugin/OvpThCoupledFemPhysicsFactory.h"

#include "plugin/OvpThCoupledFemPhysicsVersion.h"

#include "coupling/OvpCoupledThermoHydraulic.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledTHMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "model/OvSimulationData.h"
#include "plugin/OvPluginInfo.h"
#include "plugin/OvPluginLoader.h"

#include <memory>
#include <mutex>

namespace {

const char* const kPluginName = "ThCoupledFemPhysics";
const char* const kMaterial = "thermoPorous";

// One registry for every physics of the process, filled on first use.
const OvpFemPhysicsCommonMaterialFactory* materialFactory(OvSimulationData* sim, const OvLogCategory& logger)
{
    static std::mutex mutex;
    static std::unique_ptr<OvpFemPhysicsCommonMaterialFactory> registry;
    std::lock_guard<std::mutex> lock(mutex);
    if (registry)
        return registry.get();
    const QString plugin = QString::fromLatin1(kPluginName);
    const OvPluginInfo* info = sim && sim->loader() ? sim->loader()->pluginInfo(plugin) : nullptr;
    const QVariantMap ids = info ? info->attributes()
                                       .value(QStringLiteral("constants"))
                                       .toMap()
                                       .value(QStringLiteral("materialModels"))
                                       .toMap()
                                 : QVariantMap();
    bool ok = false;
    const int id = ids.value(QString::fromLatin1(kMaterial)).toInt(&ok);
    // Without its id the material would take one no information file gave.
    if (!ok) {
        logger.log(ErrorLevel, QStringLiteral("%1: Material type '%2' has no id in the plugin information file.")
                                   .arg(plugin, QString::fromLatin1(kMaterial)));
        return nullptr;
    }
    auto fresh = std::make_unique<OvpFemPhysicsCommonMaterialFactory>();
    fresh->registerMaterial(id, QString::fromLatin1(kMaterial), &OvpCoupledTHMaterial::instance, true);
    if (!fresh->checkTypeMap()) {
        logger.log(ErrorLevel, QStringLiteral("%1: The material id of the plugin information file is not 0.").arg(plugin));
        return nullptr;
    }
    registry = std::move(fresh);
    return registry.get();
}

}  // namespace

OvpThCoupledFemPhysicsFactory::OvpThCoupledFemPhysicsFactory()
    : OvPluginObjectFactory(QString::fromLatin1(kPluginName))
{
}

OvPluginObject* OvpThCoupledFemPhysicsFactory::create(const QString&, const QString& type,
                                                      OvSimulationData* simulationData, const QString& id,
                                                      const QString& description)
{
    // The plugin's one type; an axisymmetric variant is not among them.
    if (type != QLatin1String("heatFlow"))
        return nullptr;
    const OvpFemPhysicsCommonMaterialFactory* materials = materialFactory(simulationData, logger());
    return materials ? new OvpCoupledThermoHydraulic("heatFlow", simulationData, id, description, materials, logger())
                     : nullptr;
}

const QStringList& OvpThCoupledFemPhysicsFactory::versionInfo() { return OvpThCoupledFemPhysicsVersionInfo(); }

const QStringList& OvpThCoupledFemPhysicsFactory::revisionDependencies()
{
    return OvpThCoupledFemPhysicsRevisionDependencies();
}
