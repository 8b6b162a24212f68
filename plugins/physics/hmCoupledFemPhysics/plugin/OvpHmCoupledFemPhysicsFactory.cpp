/*
 * Turns type names into coupled physics objects and hands each of them the shared factory of
 * coupled materials. Two tables drive it: one maps material names to creation functions, the other
 * maps physics names to constructors. Creating a physics fetches the material factory first and
 * then looks for the name, and a null result stands for failure. A new material or physics type is
 * added as a row in its table.
 */
#include "plugin/OvpHmCoupledFemPhysicsFactory.h"

#include "plugin/OvpHmCoupledFemPhysicsVersion.h"

#include "coupling/OvpDualPorosityDualPermeability.h"
#include "coupling/OvpHydroMechanical.h"
#include "coupling/OvpHydroMechanicalInterface.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledDualPorosityMaterial.h"
#include "materials/OvpFemMaterialRegistry.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHMGeneralizedDualPorosityMaterial.h"
#include "materials/OvpHMInterfaceMaterial.h"
#include "materials/OvpPorousElasticMaterial.h"
#include "materials/OvpPorousMohrCoulombMaterial.h"
#include "model/OvSimulationData.h"

namespace {

const char* const kPluginName = "HmCoupledFemPhysics";

// materialFactory() is static and has no object whose logger() it could use, so the registry gets
// this one, built on first use.
const OvLogCategory& registryLogger()
{
    static const OvLogCategory logger(QStringLiteral("plugin.HmCoupledFemPhysics"));
    return logger;
}

// Several names may share one creation function; the type name passed to it is then what tells the
// materials apart, as with the three interface entries.
struct MaterialType {
    const char* name;
    OvpFemPhysicsCommonMaterialFactory::CreateFunction create;
};

// In registry order; the first is the default.
const MaterialType kMaterialTypes[] = {
    {"poroElastic", &OvpPorousElasticMaterial::instance},
    {"coupledDualPorosity", &OvpCoupledDualPorosityMaterial::instance},
    {"generalizedDualPorosity", &OvpHMGeneralizedDualPorosityMaterial::instance},
    {"elasticInterface", &OvpHMInterfaceMaterial::instance},
    {"cohesiveLinearSoftening", &OvpHMInterfaceMaterial::instance},
    {"poroInterfaceMC", &OvpHMInterfaceMaterial::instance},
    {"modifiedMohrCoulomb", &OvpPorousMohrCoulombMaterial::instance},
    {"isotropicDamage", &OvpPorousElasticMaterial::instance},
    {"equivalentContinuum", &OvpPorousElasticMaterial::instance},
};

// The one signature that lets constructors of different physics classes sit in the same table.
typedef OvPluginObject* (*PhysicsCreator)(const char*, OvSimulationData*, const QString&, const QString&,
                                          const OvpFemPhysicsCommonMaterialFactory*, const OvLogCategory&);

// Wraps the constructor of P, since a constructor has no address to put in a table. P has to
// derive from OvPluginObject and take these six arguments in this order.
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
    // Filled once from the table, so the list cannot drift from what is registered, and the
    // returned reference stays valid for later calls.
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
    // Static, so all physics of the plugin share one registry, and it outlives the single call.
    // The entries are put together anew on each call and passed along with the simulation data.
    static OvpFemMaterialRegistry registry;
    QVector<OvpFemMaterialRegistry::Entry> entries;
    for (const MaterialType& m : kMaterialTypes)
        entries.append({QString::fromLatin1(m.name), m.create});
    // The first row's name is passed as the default, so putting another material at the top of the
    // table changes the default too.
    return registry.factory(sim, QString::fromLatin1(kPluginName), entries, QString::fromLatin1(kMaterialTypes[0].name),
                            registryLogger());
}

OvPluginObject* OvpHmCoupledFemPhysicsFactory::create(const QString&, const QString& type,
                                                      OvSimulationData* simulationData, const QString& id,
                                                      const QString& description)
{
    // Fetched before the type is looked up, so a problem with the material ids is logged even for
    // a type name that matches nothing.
    const OvpFemPhysicsCommonMaterialFactory* materials = materialFactory(simulationData);
    for (const auto& t : kPhysicsTypes) {
        if (type != QLatin1String(t.name))
            continue;
        // Tells a type that is listed without a constructor from an unknown name: the first is
        // logged, the second falls through to the null at the end without a message.
        if (!t.create) {
            logger().log(ErrorLevel, QStringLiteral("%1: physics type '%2' is not available in this build.")
                                         .arg(QString::fromLatin1(kPluginName), type));
            return nullptr;
        }
        // Passes t.name, a string literal that outlives the call, instead of a pointer into the
        // caller's type string. Without a material factory no physics is built.
        return materials ? t.create(t.name, simulationData, id, description, materials, logger()) : nullptr;
    }
    return nullptr;
}

const QStringList& OvpHmCoupledFemPhysicsFactory::versionInfo() { return OvpHmCoupledFemPhysicsVersionInfo(); }

const QStringList& OvpHmCoupledFemPhysicsFactory::revisionDependencies()
{
    return OvpHmCoupledFemPhysicsRevisionDependencies();
}
