#include "plugin/OvpTmCoupledFemPhysicsFactory.h"

#include "plugin/OvpTmCoupledFemPhysicsVersion.h"

#include "coupling/OvpThermoMechanical.h"
#include "coupling/OvpTmCoupledFemPhysics.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledTMMaterial.h"
#include "materials/OvpFemMaterialRegistry.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "model/OvSimulationData.h"

namespace {

const char* const kPluginName = "TmCoupledFemPhysics";

// The one-way couplings; the monolithic types take the material registry.
const char* const kOneWayTypes[] = {"PlaneStress", "PlaneStrain"};
const char* const kMonolithicTypes[] = {"TMPlaneStress", "TMPlaneStrain", "TM3D", "TMAxisymmetric"};

// The creator of every registered material whose class this build lacks.
OvpFemPhysicsCommonMaterial* notAvailable(OvSimulationData*, int, const QString& typeName,
                                          const OvLogCategory& logger)
{
    logger.log(ErrorLevel, QStringLiteral("%1: material type '%2' is not available in this build.")
                               .arg(QString::fromLatin1(kPluginName), typeName));
    return nullptr;
}

// Registry order; null: the mechanical material it wraps is not built yet.
const struct {
    const char* name;
    OvpFemPhysicsCommonMaterialFactory::CreateFunction create;
} kMaterialTypes[] = {
    {"elastic", &OvpCoupledTMMaterial::instance},   {"druckerPrager", &OvpCoupledTMMaterial::instance},
    {"modifiedMohrCoulomb", nullptr},               {"PLCreep", nullptr},
    {"DMCreep", nullptr},                           {"EDMTCreep", nullptr},
    {"MDCreep", nullptr},                           {"isotropicDamage", nullptr},
    {"isotropicTMDamage", nullptr},                 {"WDTCreep", nullptr},
};

// One registry for every monolithic physics of the process, filled on first use.
const OvpFemPhysicsCommonMaterialFactory* materialFactory(OvSimulationData* sim, const OvLogCategory& logger)
{
    static OvpFemMaterialRegistry registry;
    QVector<OvpFemMaterialRegistry::Entry> entries;
    for (const auto& m : kMaterialTypes)
        entries.append({QString::fromLatin1(m.name), m.create ? m.create : &notAvailable});
    return registry.factory(sim, QString::fromLatin1(kPluginName), entries, QString::fromLatin1(kMaterialTypes[0].name),
                            logger);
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
