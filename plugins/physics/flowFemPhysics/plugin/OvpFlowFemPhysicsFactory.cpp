#include "plugin/OvpFlowFemPhysicsFactory.h"

#include "plugin/OvpFlowFemPhysicsVersion.h"

#include "hydraulics/OvpHydraulic.h"
#include "hydraulics/OvpHydraulicBrinkmanFlow.h"
#include "hydraulics/OvpHydraulicDualFlow.h"
#include "hydraulics/OvpHydraulicEmbeddedFracture.h"
#include "hydraulics/OvpHydraulicEnhancedDualFlow.h"
#include "hydraulics/OvpHydraulicFlow.h"
#include "hydraulics/OvpHydraulicInterface.h"
#include "hydraulics/OvpHydraulicInterfaceTwoPhaseFlow.h"
#include "hydraulics/OvpHydraulicMultiPhaseFlow.h"
#include "hydraulics/OvpHydraulicNeuralNetwork.h"
#include "hydraulics/OvpHydraulicPipe.h"
#include "hydraulics/OvpHydraulicTwoPhaseFlow.h"
#include "log/OvLogCategory.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHydraulicMaterialBrinkman.h"
#include "materials/OvpHydraulicMaterialBrooksCorey.h"
#include "materials/OvpHydraulicMaterialDualPorosity.h"
#include "materials/OvpHydraulicMaterialEnhancedDualPorosity.h"
#include "materials/OvpHydraulicMaterialEquivalentContinuum.h"
#include "materials/OvpHydraulicMaterialGeneralizedDualPorosity.h"
#include "materials/OvpHydraulicMaterialSaturated.h"
#include "materials/OvpHydraulicMaterialVanGenuchten.h"
#include "materials/OvpMaterialInterfaceFlow.h"
#include "materials/OvpMaterialInterfaceMultiPhaseFlow.h"
#include "materials/OvpMaterialPipeFlow.h"
#include "model/OvSimulationData.h"
#include "plugin/OvPluginInfo.h"
#include "plugin/OvPluginLoader.h"

#include <memory>
#include <mutex>

namespace {

const char* const kPluginName = "FlowFemPhysics";

const OvLogCategory& registryLogger()
{
    static const OvLogCategory logger(QStringLiteral("plugin.FlowFemPhysics"));
    return logger;
}

typedef OvPluginObject* (*PhysicsCreator)(const char*, OvSimulationData*, const QString&, const QString&,
                                          const OvpFemPhysicsCommonMaterialFactory*, const OvLogCategory&);

template <class P>
OvPluginObject* create(const char* type, OvSimulationData* sim, const QString& id, const QString& description,
                       const OvpFemPhysicsCommonMaterialFactory* materials, const OvLogCategory& logger)
{
    return new P(type, sim, id, description, materials, logger);
}

struct PhysicsType {
    const char* name;
    PhysicsCreator create;
};

// In the order object creation compares them.
const PhysicsType kPhysicsTypes[] = {
    {"Flow", &create<OvpHydraulicFlow<OvpHydraulic>>},
    {"AxFlow", &create<OvpHydraulicAxFlow<OvpHydraulic>>},
    {"Interface", &create<OvpInterfaceFlow<OvpHydraulicInterface>>},
    {"AxInterface", &create<OvpInterfaceAxFlow<OvpHydraulicInterface>>},
    {"TwoPhaseFlowInterface", &create<OvpInterfaceFlow<OvpHydraulicInterfaceTwoPhaseFlow>>},
    {"DualFlow", &create<OvpHydraulicFlow<OvpHydraulicDualFlow>>},
    {"Pipe", &create<OvpHydraulicPipe>},
    {"MultiPhaseFlow", &create<OvpHydraulicFlow<OvpHydraulicMultiPhaseFlow>>},
    {"TwoPhaseFlow", &create<OvpHydraulicFlow<OvpHydraulicTwoPhaseFlow>>},
    {"Brinkman", &create<OvpHydraulicBrinkman<OvpHydraulicBrinkmanFlow>>},
    {"EmbeddedFracture", &create<OvpHydraulicFlow<OvpHydraulicEmbeddedFracture>>},
    {"EnhancedDualFlow", &create<OvpHydraulicFlow<OvpHydraulicEnhancedDualFlow>>},
    {"NeuralNetworkFlow", &create<OvpHydraulicFlow<OvpHydraulicNeuralNetwork>>},
};

struct MaterialType {
    const char* name;
    OvpFemPhysicsCommonMaterialFactory::CreateFunction create;
};

// Registry order.
const MaterialType kMaterialTypes[] = {
    {"saturated", &OvpHydraulicMaterialSaturated::instance},
    {"dualPorosity", &OvpHydraulicMaterialDualPorosity::instance},
    {"interfaceFlow", &OvpMaterialInterfaceFlow::instance},
    {"interfaceMultiPhaseFlow", &OvpMaterialInterfaceMultiPhaseFlow::instance},
    {"pipeFlow", &OvpMaterialPipeFlow::instance},
    {"vanGenuchten", &OvpHydraulicMaterialVanGenuchten::instance},
    {"brooksCorey", &OvpHydraulicMaterialBrooksCorey::instance},
    {"generalizedDualPorosity", &OvpHydraulicMaterialGeneralizedDualPorosity::instance},
    {"enhancedDualPorosity", &OvpHydraulicMaterialEnhancedDualPorosity::instance},
    {"brinkman", &OvpHydraulicMaterialBrinkman::instance},
    {"equivalentContinuum", &OvpHydraulicMaterialEquivalentContinuum::instance},
};

}  // namespace

OvpFlowFemPhysicsFactory::OvpFlowFemPhysicsFactory() : OvPluginObjectFactory(QString::fromLatin1(kPluginName)) {}

const QStringList& OvpFlowFemPhysicsFactory::materialNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const MaterialType& m : kMaterialTypes)
            list << QString::fromLatin1(m.name);
        return list;
    }();
    return names;
}

const OvpFemPhysicsCommonMaterialFactory* OvpFlowFemPhysicsFactory::materialFactory(OvSimulationData* sim)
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
        const bool isDefault = &m == &kMaterialTypes[0];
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
        fresh->registerMaterial(id, name, m.create, isDefault);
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

OvPluginObject* OvpFlowFemPhysicsFactory::create(const QString&, const QString& type, OvSimulationData* simulationData,
                                                 const QString& id, const QString& description)
{
    for (const PhysicsType& t : kPhysicsTypes) {
        if (type != QLatin1String(t.name))
            continue;
        const OvpFemPhysicsCommonMaterialFactory* materials = materialFactory(simulationData);
        return materials ? t.create(t.name, simulationData, id, description, materials, logger()) : nullptr;
    }
    return nullptr;
}

const QStringList& OvpFlowFemPhysicsFactory::versionInfo() { return OvpFlowFemPhysicsVersionInfo(); }

const QStringList& OvpFlowFemPhysicsFactory::revisionDependencies()
{
    return OvpFlowFemPhysicsRevisionDependencies();
}
