#include "plugin/OvpHmCoupledFemPhysicsFactory.h"

#include "plugin/OvpHmCoupledFemPhysicsVersion.h"

#include "coupling/OvpDualPorosityDualPermeability.h"
#include "coupling/OvpHydroMechanical.h"
#include "coupling/OvpHydroMechanicalInterface.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledDualPorosityMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHMInterfaceMaterial.h"
#include "materials/OvpPorousElasticMaterial.h"
#include "materials/OvpPorousMohrCoulombMaterial.h"
#include "model/OvSimulationData.h"
#include "plugin/OvPluginInfo.h"
#include "plugin/OvPluginLoader.h"

#include <memory>
#include <mutex>

namespace {

const char* const kPluginName = "HmCoupledFemPhysics";

const OvLogCategory& registryLogger()
{
    static const OvLogCategory logger(QStringLiteral("plugin.HmCoupledFemPhysics"));
    return logger;
}

// The creator of every registered material whose class this build lacks.
OvpFemPhysicsCommonMaterial* notAvailable(OvSimulationData*, int, const QString& typeName,
                                          const OvLogCategory& logger)
{
    logger.log(ErrorLevel, QStringLiteral("%1: material type '%2' is not available in this build.")
                               .arg(QString::fromLatin1(kPluginName), typeName));
    return nullptr;
}

struct MaterialType {
    const char* name;
    OvpFemPhysicsCommonMaterialFactory::CreateFunction create;
};

// In registry order; null: the class is not built yet. The first is the default.
const MaterialType kMaterialTypes[] = {
    {"poroElastic", &OvpPorousElasticMaterial::instance},
    {"coupledDualPorosity", &OvpCoupledDualPorosityMaterial::instance},
    {"generalizedDualPorosity", nullptr},
    {"elasticInterface", &OvpHMInterfaceMaterial::instance},
    {"cohesiveLinearSoftening", &OvpHMInterfaceMaterial::instance},
    {"poroInterfaceMC", &OvpHMInterfaceMaterial::instance},
    {"modifiedMohrCoulomb", &OvpPorousMohrCoulombMaterial::instance},
    {"isotropicDamage", &OvpPorousElasticMaterial::instance},
    {"equivalentContinuum", &OvpPorousElasticMaterial::instance},
};

typedef OvPluginObject* (*PhysicsCreator)(const char*, OvSimulationData*, const QString&, const QString&,
                                          const OvpFemPhysicsCommonMaterialFactory*, const OvLogCategory&);

template <class P>
OvPluginObject* create(const char* type, OvSimulationData* sim, const QString& id, const QString& description,
                       const OvpFemPhysicsCommonMaterialFactory* materials, const OvLogCategory& logger)
{
    return new P(type, sim, id, description, materials, logger);
}

// In the order object creation compares them; null: not built yet.
const struct {
    const char* name;
    PhysicsCreator create;
} kPhysicsTypes[] = {{"PlaneStrain", &create<OvpHydroMechanical>},
                     {"Axisymmetric", &create<OvpHydroMechanical>},
                     {"3D", &create<OvpHydroMechanical>},
                     {"Interface", &create<OvpHydroMechanicalInterface>},
                     {"AxInterface", &create<OvpHydroMechanicalInterface>},
                     {"DualPorosity", &create<OvpDualPorosityDualPermeability>}};

}  // namespace

OvpHmCoupledFemPhysicsFactory::OvpHmCoupledFemPhysicsFactory() : OvPluginObjectFactory(QString::fromLatin1(kPluginName))
{
}

const QStringList& OvpHmCoupledFemPhysicsFactory::materialNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const MaterialType& t : kMaterialTypes)
            n << QString::fromLatin1(t.name);
        return n;
    }();
    return names;
}

const OvpFemPhysicsCommonMaterialFactory* OvpHmCoupledFemPhysicsFactory::materialFactory(OvSimulationData* sim)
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
    for (const MaterialType& m : kMaterialTypes) {
        const QString name = QString::fromLatin1(m.name);
        bool ok = false;
        const int id = ids.value(name).toInt(&ok);
        // A missing id would share another material's index.
        if (!ok) {
            registryLogger().log(ErrorLevel, QStringLiteral("%1: Material type '%2' has no id in the plugin "
                                                            "information file.")
                                                 .arg(plugin, name));
            return nullptr;
        }
        fresh->registerMaterial(id, name, m.create ? m.create : &notAvailable, &m == &kMaterialTypes[0]);
    }
    if (!fresh->checkTypeMap()) {
        registryLogger().log(ErrorLevel, QStringLiteral("%1: The material ids of the plugin information file are not "
                                                        "0 .. %2, each once.")
                                             .arg(plugin)
                                             .arg(materialNames().size() - 1));
        return nullptr;
    }
    registry = std::move(fresh);
    return registry.get();
}

OvPluginObject* OvpHmCoupledFemPhysicsFactory::create(const QString&, const QString& type,
                                                      OvSimulationData* simulationData, const QString& id,
                                                      const QString& description)
{
    const OvpFemPhysicsCommonMaterialFactory* materials = materialFactory(simulationData);
    for (const auto& t : kPhysicsTypes) {
        if (type != QLatin1String(t.name))
            continue;
        if (!t.create) {
            logger().log(ErrorLevel, QStringLiteral("%1: physics type '%2' is not available in this build.")
                                         .arg(QString::fromLatin1(kPluginName), type));
            return nullptr;
        }
        return materials ? t.create(t.name, simulationData, id, description, materials, logger()) : nullptr;
    }
    return nullptr;
}

const QStringList& OvpHmCoupledFemPhysicsFactory::versionInfo() { return OvpHmCoupledFemPhysicsVersionInfo(); }

const QStringList& OvpHmCoupledFemPhysicsFactory::revisionDependencies()
{
    return OvpHmCoupledFemPhysicsRevisionDependencies();
}
