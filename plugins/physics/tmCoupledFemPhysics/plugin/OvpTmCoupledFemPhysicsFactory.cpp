/*
 * Builds the physics object that matches a type name. create() looks through the one-way names
 * first and constructs those directly; for a monolithic name it first obtains the shared material
 * factory and passes it to the constructor. An unknown name gives null, and so does a monolithic
 * one whose material factory cannot be had.
 */
#include "plugin/OvpTmCoupledFemPhysicsFactory.h"

#include "plugin/OvpTmCoupledFemPhysicsVersion.h"

#include "coupling/OvpThermoMechanical.h"
#include "coupling/OvpTmCoupledFemPhysics.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledTMMaterial.h"
#include "materials/OvpFemMaterialRegistry.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpMaterialIsotropicTMDamage.h"
#include "model/OvSimulationData.h"

namespace {

// Names both this factory and its entry in the material registry.
// OvpTmCoupledFemPhysics::pluginName() holds the same text as its own literal, so a rename has to
// change both.
const char* const kPluginName = "TmCoupledFemPhysics";

// The one-way couplings; the monolithic types take the material registry.
const char* const kOneWayTypes[] = {"PlaneStress", "PlaneStrain"};
const char* const kMonolithicTypes[] = {"TMPlaneStress", "TMPlaneStrain", "TM3D", "TMAxisymmetric"};

// Registry order.
const struct {
    // The first entry's name is also passed to the registry on its own, so putting another
    // material first changes that argument too.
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
    static OvpFemMaterialRegistry registry;
    // The entry list is built anew on each call, while the static registry lives on between calls.
    QVector<OvpFemMaterialRegistry::Entry> entries;
    for (const auto& m : kMaterialTypes)
        entries.append({QString::fromLatin1(m.name), m.create});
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
    // The table's own string is handed on, not the text of type: the physics keeps the bare
    // pointer in _typeName, so it has to point to storage that outlives the object.
    for (const char* name : kOneWayTypes)
        if (type == QLatin1String(name))
            return new OvpTmCoupledFemPhysics(name, simulationData, id, description, logger());
    for (const char* name : kMonolithicTypes) {
        if (type != QLatin1String(name))
            continue;
        // Fetched only after a match, so the one-way types and unknown names never touch the
        // registry.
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
