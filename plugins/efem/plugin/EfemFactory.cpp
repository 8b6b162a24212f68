#include "plugin/EfemFactory.h"

#include "plugin/EfemVersion.h"

#include "materials/EfemHydroMechanicalMaterial.h"
#include "materials/EfemMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHydraulicMaterialSaturated.h"
#include "materials/OvpMaterialInterfaceFlow.h"
#include "mesh/EfemOrvaMesh.h"
#include "process/EfemRun.h"

#include "log/OvLogCategory.h"
#include "model/OvSimulationData.h"
#include "plugin/OvPluginInfo.h"
#include "plugin/OvPluginLoader.h"

#include <memory>
#include <mutex>

namespace {

const char* const kPluginName = "Efem";

const OvLogCategory& registryLogger()
{
    static const OvLogCategory logger(QStringLiteral("plugin.Efem"));
    return logger;
}

// In registry order.
const OvpFemPhysicsCommonMaterialFactory::CreateFunction kCreators[] = {
    &EfemMaterial::instance,
    &EfemMaterial::instance,
    &EfemMaterial::instance,
    &EfemMaterial::instance,
    &OvpHydraulicMaterialSaturated::instance,
    &OvpMaterialInterfaceFlow::instance,
    &EfemHydroMechanicalMaterial::instance,
    &EfemHydroMechanicalMaterial::instance,
};

const char* const kPhysicsTypes[] = {"PlaneStrain",     "PlaneStress", "3D",         "HydroMechanic",
                                     "HydroMechanic3D", "embeddedPE",  "embeddedPS", "embedded3D",
                                     "embeddedHydro"};

}  // namespace

EfemFactory::EfemFactory() : OvPluginObjectFactory(QString::fromLatin1(kPluginName)) {}

const QStringList& EfemFactory::materialNames()
{
    static const QStringList names{"elastic",   "vonMises",      "druckerPrager", "modifiedMohrCoulomb",
                                   "saturated", "interfaceFlow", "poroElastic",   "poroDruckerPrager"};
    return names;
}

const OvpFemPhysicsCommonMaterialFactory* EfemFactory::materialFactory(OvSimulationData* sim)
{
    static std::mutex mutex;
    static std::unique_ptr<OvpFemPhysicsCommonMaterialFactory> registry;
    std::lock_guard<std::mutex> lock(mutex);
    if (registry)
        return registry.get();
    const QString plugin = QString::fromLatin1(kPluginName);
    const OvPluginInfo* info = sim && sim->loader() ? sim->loader()->pluginInfo(plugin) : nullptr;
    if (!info) {
        registryLogger().log(ErrorLevel, QStringLiteral("%1: The plugin information record is missing; no material "
                                                        "ids.")
                                             .arg(plugin));
        return nullptr;
    }
    const QVariantMap ids =
        info->attributes().value(QStringLiteral("constants")).toMap().value(QStringLiteral("materialModels")).toMap();
    auto fresh = std::make_unique<OvpFemPhysicsCommonMaterialFactory>();
    const QStringList& names = materialNames();
    for (int i = 0; i < names.size(); ++i) {
        bool ok = false;
        const int id = ids.value(names[i]).toInt(&ok);
        // A missing id would share another material's index.
        if (!ok) {
            registryLogger().log(ErrorLevel, QStringLiteral("%1: Material type '%2' has no id in the plugin "
                                                            "information file.")
                                                 .arg(plugin, names[i]));
            return nullptr;
        }
        fresh->registerMaterial(id, names[i], kCreators[i], false);
    }
    if (!fresh->checkTypeMap()) {
        registryLogger().log(ErrorLevel, QStringLiteral("%1: The material ids of the plugin information file are not "
                                                        "0 .. %2, each once.")
                                             .arg(plugin)
                                             .arg(names.size() - 1));
        return nullptr;
    }
    registry = std::move(fresh);
    return registry.get();
}

OvPluginObject* EfemFactory::create(const QString& category, const QString& type, OvSimulationData* simulationData,
                                    const QString& id, const QString& description)
{
    if (category == QLatin1String("Mesh")) {
        if (type == QLatin1String("mesh"))
            return new EfemOrvaMesh(simulationData, id, description, logger());
        return nullptr;
    }
    if (category == QLatin1String("Process")) {
        if (type == QLatin1String("efem"))
            return new EfemRun(simulationData, id, description, logger());
        return nullptr;
    }
    if (category == QLatin1String("Physics")) {
        // Registered first, so that an unknown type still fills the registry.
        materialFactory(simulationData);
        for (const char* name : kPhysicsTypes) {
            if (type == QLatin1String(name)) {
                logger().log(ErrorLevel, QStringLiteral("%1: physics type '%2' is not available in this build.")
                                             .arg(QString::fromLatin1(kPluginName), type));
                break;
            }
        }
        return nullptr;
    }
    return nullptr;
}

const QStringList& EfemFactory::versionInfo() { return EfemVersionInfo(); }

const QStringList& EfemFactory::revisionDependencies() { return EfemRevisionDependencies(); }
