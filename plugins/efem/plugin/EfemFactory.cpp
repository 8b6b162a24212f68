/*
 * Maps a category and type, both given as text, to a new mesh, process or physics object, and
 * answers null for a pair it does not know. A physics request first fetches the shared material
 * registry, which pairs materialNames() with kCreators by position, and passes it to the physics
 * it creates. The type tables decide which enriched class is wrapped. The registry is a function
 * static, so every EfemFactory object works with the same one.
 */
#include "plugin/EfemFactory.h"

#include "plugin/EfemVersion.h"

#include "materials/EfemHydroMechanicalMaterial.h"
#include "materials/EfemMaterial.h"
#include "materials/OvpFemMaterialRegistry.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHydraulicMaterialSaturated.h"
#include "materials/OvpMaterialInterfaceFlow.h"
#include "mesh/EfemOrvaMesh.h"
#include "physics/EfemHydraulicEmbeddedFracture.h"
#include "physics/EfemHMCoupled.h"
#include "physics/EfemMechanic.h"
#include "physics/EfemMechanicEmbeddedFracture.h"
#include "process/EfemRun.h"

#include "log/OvLogCategory.h"
#include "hydraulics/OvpHydraulicFlow.h"
#include "mechanics/OvpMechanic.h"
#include "model/OvSimulationData.h"

namespace {

// Given to the base class and to the material registry, so that both go by the same plugin name.
const char* const kPluginName = "Efem";

// materialFactory() is static and has no object whose logger() it could use, so the registry logs
// through this one, built on the first call.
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

// The enriched mechanics; the type name is kept by the physics.
const char* const kMechanicTypes[] = {"PlaneStrain", "PlaneStress", "3D"};
const char* const kCoupledTypes[] = {"HydroMechanic", "HydroMechanic3D"};
// Only the mechanical embedded types: "embeddedHydro" is tested by itself in create(), as it is
// wrapped in OvpHydraulicFlow.
const char* const kEmbeddedTypes[] = {"embeddedPE", "embeddedPS", "embedded3D"};

}  // namespace

EfemFactory::EfemFactory() : OvPluginObjectFactory(QString::fromLatin1(kPluginName)) {}

const QStringList& EfemFactory::materialNames()
{
    // Entry i is created by kCreators[i]: "saturated", at index 4, gets
    // OvpHydraulicMaterialSaturated::instance. A new name needs its creator at the same position,
    // since materialFactory() indexes kCreators up to the length of this list.
    static const QStringList names{"elastic",   "vonMises",      "druckerPrager", "modifiedMohrCoulomb",
                                   "saturated", "interfaceFlow", "poroElastic",   "poroDruckerPrager"};
    return names;
}

const OvpFemPhysicsCommonMaterialFactory* EfemFactory::materialFactory(OvSimulationData* sim)
{
    // Constructed on the first call and kept until the program ends, while the entries below are
    // put together again at each call.
    static OvpFemMaterialRegistry registry;
    QVector<OvpFemMaterialRegistry::Entry> entries;
    const QStringList& names = materialNames();
    for (int i = 0; i < names.size(); ++i)
        entries.append({names[i], kCreators[i]});
    return registry.factory(sim, QString::fromLatin1(kPluginName), entries, QString(), registryLogger());
}

// Allocates a new object at each call and keeps no pointer to it. Null stands for an unknown pair
// or for a physics whose materials could not be registered.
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
        const OvpFemPhysicsCommonMaterialFactory* materials = materialFactory(simulationData);
        // The loops may stand in any order, since no name is in two tables. The matched name is
        // passed on because several types share one class.
        for (const char* name : kMechanicTypes)
            if (type == QLatin1String(name))
                return materials ? new OvpMechanic<EfemMechanic>(name, simulationData, id, description, materials,
                                                                 logger())
                                 : nullptr;
        for (const char* name : kEmbeddedTypes)
            if (type == QLatin1String(name))
                return materials ? new OvpMechanic<EfemMechanicEmbeddedFracture>(name, simulationData, id, description,
                                                                                 materials, logger())
                                 : nullptr;
        if (type == QLatin1String("embeddedHydro"))
            return materials ? new OvpHydraulicFlow<EfemHydraulicEmbeddedFracture>("embeddedHydro", simulationData, id,
                                                                                   description, materials, logger())
                             : nullptr;
        for (const char* name : kCoupledTypes)
            if (type == QLatin1String(name))
                return materials ? new OvpMechanic<EfemHMCoupled>(name, simulationData, id, description, materials,
                                                                  logger())
                                 : nullptr;
        return nullptr;
    }
    return nullptr;
}

const QStringList& EfemFactory::versionInfo() { return EfemVersionInfo(); }

const QStringList& EfemFactory::revisionDependencies() { return EfemRevisionDependencies(); }
