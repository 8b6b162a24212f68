/*
 * Turns the type name of a model's physics into a coupled physics object, or null when the type is
 * unknown or no material factory is available. The material factory is fetched first, from a
 * registry that outlives the single call, and passed to the new physics.
 */
#include "plugin/OvpThCoupledFemPhysicsFactory.h"

#include "plugin/OvpThCoupledFemPhysicsVersion.h"

#include "coupling/OvpCoupledThermoHydraulic.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledTHMaterial.h"
#include "materials/OvpFemMaterialRegistry.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "model/OvSimulationData.h"

namespace {

const char* const kPluginName = "ThCoupledFemPhysics";
const char* const kMaterial = "thermoPorous";

// One registry for every physics of the process, filled on first use.
const OvpFemPhysicsCommonMaterialFactory* materialFactory(OvSimulationData* sim, const OvLogCategory& logger)
{
    static OvpFemMaterialRegistry registry;
    const QString name = QString::fromLatin1(kMaterial);
    // The one name is both the only entry and the default, so a model that leaves out "materials"
    // gets "thermoPorous" as well.
    return registry.factory(sim, QString::fromLatin1(kPluginName), {{name, &OvpCoupledTHMaterial::instance}}, name,
                            logger);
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
    // The literal is passed, not text taken from type: the physics base holds its type name as a
    // bare const char*, which must outlive the call.
    return materials ? new OvpCoupledThermoHydraulic("heatFlow", simulationData, id, description, materials, logger())
                     : nullptr;
}

const QStringList& OvpThCoupledFemPhysicsFactory::versionInfo() { return OvpThCoupledFemPhysicsVersionInfo(); }

const QStringList& OvpThCoupledFemPhysicsFactory::revisionDependencies()
{
    return OvpThCoupledFemPhysicsRevisionDependencies();
}
