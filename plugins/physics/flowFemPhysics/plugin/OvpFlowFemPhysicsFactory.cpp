/*
 * Turns a type name from the input into a physics object and supplies the materials it works with.
 * Two constant tables drive it: one pairs each physics name with a function that constructs it,
 * the other pairs each material name with its creation function. Object creation searches the
 * first table, then fetches the material factory, which is built from the second table and held in
 * one registry shared by the whole process, and passes it to the new object. A new physics or
 * material is therefore added as a table row, and the row's position matters for materials.
 */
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
#include "materials/OvpFemMaterialRegistry.h"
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

namespace {

// Goes to the base factory and to the material registry alike, so both know the plugin by the same
// name.
const char* const kPluginName = "FlowFemPhysics";

// The static materialFactory has no object whose logger() it could use, so the registry gets this
// one. Being local to the function, it is built on first use and does not depend on the
// initialization order of other globals.
const OvLogCategory& registryLogger()
{
    static const OvLogCategory logger(QStringLiteral("plugin.FlowFemPhysics"));
    return logger;
}

typedef OvPluginObject* (*PhysicsCreator)(const char*, OvSimulationData*, const QString&, const QString&,
                                          const OvpFemPhysicsCommonMaterialFactory*, const OvLogCategory&);

// A constructor has no address to store in a table, so each instantiation wraps one in a plain
// function. P needs a constructor with exactly these six arguments in this order. The object comes
// from new and belongs to the caller.
template <class P>
OvPluginObject* create(const char* type, OvSimulationData* sim, const QString& id, const QString& description,
                       const OvpFemPhysicsCommonMaterialFactory* materials, const OvLogCategory& logger)
{
    return new P(type, sim, id, description, materials, logger);
}

// The name is both the key compared with the requested type and the type string handed to the
// constructor. It points to a literal, so it stays valid for the whole run.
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

// The position of a row in the table is the type index under which the registry knows the
// material: "saturated" is 0, "dualPorosity" 1. Inserting a row in the middle shifts the indices
// after it.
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

// Built from the table on the first call and shared afterwards, so names and registry entries
// cannot drift apart in content or order.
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
    // One registry for the process: every factory object and every simulation gets its materials
    // from here.
    static OvpFemMaterialRegistry registry;
    QVector<OvpFemMaterialRegistry::Entry> entries;
    for (const MaterialType& m : kMaterialTypes)
        entries.append({QString::fromLatin1(m.name), m.create});
    // The default material is whatever stands first in the table, so moving "saturated" from the
    // top would change the default too.
    return registry.factory(sim, QString::fromLatin1(kPluginName), entries, QString::fromLatin1(kMaterialTypes[0].name),
                            registryLogger());
}

// The first argument, the category, is ignored. Returns null for an unknown type and also when no
// material factory is available, so the caller has to check the result.
OvPluginObject* OvpFlowFemPhysicsFactory::create(const QString&, const QString& type, OvSimulationData* simulationData,
                                                 const QString& id, const QString& description)
{
    for (const PhysicsType& t : kPhysicsTypes) {
        // The comparison is exact and case-sensitive: "Flow" matches, "flow" and an empty string
        // fall through to the null at the end.
        if (type != QLatin1String(t.name))
            continue;
        // Asked for after the match, so an unknown type never touches the registry.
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
