#include "plugin/OvpTmCoupledFemPhysicsFactory.h"

#include "plugin/OvpTmCoupledFemPhysicsVersion.h"

#include "coupling/OvpThermoMechanical.h"
#include "coupling/OvpTmCoupledFemPhysics.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledTMMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpMaterialIsotropicTMDamage.h"
#include "model/OvSimulationData.h"
#include "plugin/OvPluginInfo.h"
#include "plugin/OvPluginLoader.h"

#include <memory>
#include <mutex>

namespace {

const char* const kPluginName = "TmCoupledFemPhysics";

// The one-way couplings; the monolithic types take the material registry.
const char* const kOneWayTypes[] = {"PlaneStress", "PlaneStrain"};
const char* const kMonolithicTypes[] = {"TMPlaneStress", "TMPlaneStrain", "TM3D", "TMAxisymmetric"};

// Registry order.
const struct {
    const char* name;
    OvpFemPhysicsCommonMaterialFactory::CreateFunction create;
} kMaterialTypes[] = {
    {"elastic", &OvpCoupledTMMaterial::instance},
    {"druckerPrager", &OvpCoupledTMMaterial::instance},
    {"modifiedMohrCoulomb", &OvpCoupledTMMaterial::instance},
    {"PLCreep", &OvpCoupledTMMaterial::instance},
    {"DMCreep", &OvpCoupledTMMaterial::instance},
    {"EDMTCreep", &OvpCoupledTMMaterial::instance},
    {"MDCreep", &OvpCoupledTMMaterial::instance},
    {"isotropicDamage", &OvpCoupledTMMaterial::instance},
    {"isotropicTMDamage", &OvpMaterialIsotropicTMDamage::instance},
    {"WDTCreep", &OvpCoupledTMMaterial::instance},
};

// One registry for every monolithic physics of the process, filled on first use.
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
    auto fresh = std::make_unique<OvpFemPhysicsCommonMaterialFactory>();
    for (const auto& m : kMaterialTypes) {
        const QString name = QString::fromLatin1(m.name);
        bool ok = false;
        const int id = ids.value(name).toInt(&ok);
        // A missing id would share another material's index.
        if (!ok) {
            logger.log(ErrorLevel,
                       QStringLiteral("%1: Material type '%2' has no id in the plugin information file.").arg(plugin, name));
            return nullptr;
        }
        fresh->registerMaterial(id, name, m.create, &m == &kMaterialTypes[0]);
    }
    if (!fresh->checkTypeMap()) {
        logger.log(ErrorLevel, QStringLiteral("%1: The material ids of the plugin information file are not 0 .. 9, "
                                              "each once.")
                                   .arg(plugin));
        return nullptr;
    }
    registry = std::move(fresh);
    return registry.get();
}

}  // namespace

OvpTmCoupledFemPhysicsFactory::OvpTmCoupledFemPhysicsFactory()
    : OvPluginObjectFactory(QString::fromLatin1(kPluginName))
{
}

OvPluginObject* OvpTmCoupledFemPhysicsFactory::create(const QString&, const QString& type,
                                                      OvSimulationData* simulationData, const QString& id,
                                                      const QString& description)
{
    for (const char* name : kOneWayTypes)
        if (type == QLatin1String(name))
            return new OvpTmCoupledFemPhysics(name, simulationData, id, description, logger());
    for (const char* name : kMonolithicTypes) {
        if (type != QLatin1String(name))
            continue;
        const OvpFemPhysicsCommonMaterialFactory* materials = materialFactory(simulationData, logger());
        return materials ? new OvpThermoMechanical(name, simulationData, id, description, materials, logger())
                         : nullptr;
    }
    return nullptr;
}

const QStringList& OvpTmCoupledFemPhysicsFactory::versionInfo() { return OvpTmCoupledFemPhysicsVersionInfo(); }

const QStringList& OvpTmCoupledFemPhysicsFactory::revisionDependencies()
{
    return OvpTmCoupledFemPhysicsRevisionDependencies();
}
