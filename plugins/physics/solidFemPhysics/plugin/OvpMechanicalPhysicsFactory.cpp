/*
 * Turns a physics type name into a physics object and supplies the material factory that object
 * works with. create() finds the name in kPhysicsTypes, obtains the factory from
 * materialFactory(), and hands both to the constructor through a function pointer.
 * materialFactory() pairs each name of materialNames() with a creator looked up in kMaterialTypes,
 * falling back to one that only logs and gives null. A new material therefore needs an entry in
 * both places: a table row alone is never registered, and a listed name alone is registered with
 * the failing creator.
 */
#include "plugin/OvpMechanicalPhysicsFactory.h"

#include "plugin/OvpSolidFemPhysicsVersion.h"

#include "log/OvLogCategory.h"
#include "materials/OvpFemMaterialRegistry.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpCohesiveExponentialSoftening.h"
#include "materials/OvpElasticInterface.h"
#include "materials/OvpInterfaceMohrCoulomb.h"
#include "materials/OvpMaterialBreslerPister.h"
#include "materials/OvpMaterialCrackingCrushingDamage.h"
#include "materials/OvpMaterialCrackingCrushingPlasticDamage.h"
#include "materials/OvpMaterialCohesivePotentialSoftening.h"
#include "materials/OvpMaterialCapMohrCoulomb.h"
#include "materials/OvpMaterialCapGeneralYieldSurface.h"
#include "materials/OvpMaterialCapModel.h"
#include "materials/OvpMaterialDruckerPrager.h"
#include "materials/OvpMaterialExtendedDruckerPrager.h"
#include "materials/OvpMaterialFiberStrainHardening.h"
#include "materials/OvpMaterialFluid.h"
#include "materials/OvpMaterialIsotropicDamage.h"
#include "materials/OvpMaterialGeneralYieldSurface.h"
#include "materials/OvpMaterialLadeKim.h"
#include "materials/OvpMaterialModifiedCamClay.h"
#include "materials/OvpMaterialModifiedMohrCoulomb.h"
#include "materials/OvpMaterialMohrCoulomb.h"
#include "materials/OvpMaterialOneDimPlasticity.h"
#include "materials/OvpMaterialVonMises.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "materials/OvpMechanicalMaterialEquivalentContinuum.h"
#include "materials/OvpMechanicalMaterialHencky.h"
#include "materials/OvpMechanicalMaterialHyperelastic.h"
#include "materials/OvpMechanicalMaterialLua.h"
#include "materials/OvpMechanicalMaterialPorousElastic.h"
#include "materials/OvpMaterialDMCreep.h"
#include "materials/OvpMaterialDPCreep.h"
#include "materials/OvpMaterialEDMTCreep.h"
#include "materials/OvpMaterialMACreep.h"
#include "materials/OvpMaterialWDCreep.h"
#include "materials/OvpMaterialWDTCreep.h"
#include "materials/OvpMaterialSolidifyingKelvinChain.h"
#include "materials/OvpMaterialMDCreep.h"
#include "materials/OvpMaterialPowerLawCreep.h"
#include "mechanics/OvpMechanic.h"
#include "mechanics/OvpBar.h"
#include "mechanics/OvpMechanicalComposite.h"
#include "mechanics/OvpMechanicalEmbeddedFracture.h"
#include "mechanics/OvpMechanicalInterface.h"
#include "mechanics/OvpMechanicalLargeDisplacementSolid.h"
#include "mechanics/OvpMechanicalReinforcedInterface.h"
#include "mechanics/OvpMechanicalSolid.h"
#include "mechanics/OvpSpring.h"
#include "model/OvSimulationData.h"

namespace {

const char* const kPluginName = "SolidFemPhysics";

// Constructed at first use and kept until the program ends, so the reference can be handed to the
// registry and stored without a lifetime concern about a local object.
const OvLogCategory& registryLogger()
{
    static const OvLogCategory logger(QStringLiteral("plugin.SolidFemPhysics"));
    return logger;
}

// The creator of every registered material whose class this build lacks.
OvpFemPhysicsCommonMaterial* notAvailable(OvSimulationData*, int, const QString& typeName,
                                          const OvLogCategory& logger)
{
    // The two-argument arg() fills both places in one pass, so a type name that itself contains
    // "%1" is printed as it is.
    logger.log(ErrorLevel, QStringLiteral("%1: material type '%2' is not available in this build.")
                               .arg(QString::fromLatin1(kPluginName), typeName));
    return nullptr;
}

// One row of the material table. The name is matched whole and by case, and several rows may share
// one creator, which then has only the type name and its other arguments to tell them apart.
struct MaterialType {
    const char* name;
    OvpFemPhysicsCommonMaterialFactory::CreateFunction create;
};

// The registered names whose class is built; the others are notAvailable.
const MaterialType kMaterialTypes[] = {
    {"elastic", &OvpMechanicalMaterialElastic::instance},
    {"porousElastic", &OvpMechanicalMaterialPorousElastic::instance},
    {"fluid", &OvpMaterialFluid::instance},
    {"vonMises", &OvpMaterialVonMises::instance},
    {"druckerPrager", &OvpMaterialDruckerPrager::instance},
    {"mohrCoulomb", &OvpMaterialMohrCoulomb::instance},
    {"Plasticity1D", &OvpMaterialOneDimPlasticity::instance},
    {"breslerPister", &OvpMaterialBreslerPister::instance},
    {"extendedDruckerPrager", &OvpMaterialExtendedDruckerPrager::instance},
    {"DMCreep", &OvpMaterialDMCreep::instance},
    {"DPCreep", &OvpMaterialDPCreep::instance},
    {"PLCreep", &OvpMaterialPowerLawCreep::instance},
    {"EDMTCreep", &OvpMaterialEDMTCreep::instance},
    {"MDCreep", &OvpMaterialMDCreep::instance},
    {"MACreep", &OvpMaterialMACreep::instance},
    {"WDCreep", &OvpMaterialWDCreep::instance},
    {"WDTCreep", &OvpMaterialWDTCreep::instance},
    {"solidifyingKelvinChain", &OvpMaterialSolidifyingKelvinChain::instance},
    {"isotropicDamage", &OvpMaterialIsotropicDamage::instance},
    {"crackingCrushingDamage", &OvpMaterialCrackingCrushingDamage::instance},
    {"crackingCrushingPlasticDamage", &OvpMaterialCrackingCrushingPlasticDamage::instance},
    {"equivalentContinuum", &OvpMechanicalMaterialEquivalentContinuum::instance},
    {"elasticInterface", &OvpElasticInterface::instance},
    {"interfaceMohrCoulomb", &OvpInterfaceMohrCoulomb::instance},
    {"cohesiveLinearSoftening", &OvpCohesiveLinearSoftening::instance},
    {"cohesiveExponentialSoftening", &OvpCohesiveExponentialSoftening::instance},
    {"cohesivePotentialSoftening", &OvpMaterialCohesivePotentialSoftening::instance},
    {"fiberStrainHardening", &OvpMaterialFiberStrainHardening::instance},
    {"generalYieldSurface", &OvpMaterialGeneralYieldSurface::instance},
    {"modifiedCamClay", &OvpMaterialModifiedCamClay::instance},
    {"modifiedMohrCoulomb", &OvpMaterialModifiedMohrCoulomb::instance},
    {"capMohrCoulomb", &OvpMaterialCapMohrCoulomb::instance},
    {"ladeKim", &OvpMaterialLadeKim::instance},
    {"hyperelastic", &OvpMechanicalMaterialHyperelastic::instance},
    {"hencky", &OvpMechanicalMaterialHencky::instance},
    // One creator for the five user-material names: the block of that id.
    {"umat1", &OvpMechanicalMaterialLua::instance},
    {"umat2", &OvpMechanicalMaterialLua::instance},
    {"umat3", &OvpMechanicalMaterialLua::instance},
    {"umat4", &OvpMechanicalMaterialLua::instance},
    {"umat5", &OvpMechanicalMaterialLua::instance},
    {"capGeneralYieldSurface", &OvpMaterialCapGeneralYieldSurface::instance},
    {"capModel", &OvpMaterialCapModel::instance},
};

// Linear search in which the first matching row wins. The result is never null: "umat3" gives the
// Lua material's creator, while a name without a row, such as "Elastic" with a capital, gives
// notAvailable. The registry thus always receives a callable function, and the failure shows up
// only when such a material is created.
OvpFemPhysicsCommonMaterialFactory::CreateFunction materialCreator(const QString& name)
{
    for (const MaterialType& t : kMaterialTypes)
        if (name == QLatin1String(t.name))
            return t.create;
    return &notAvailable;
}

// The one signature through which all physics classes are built. A class can stand in
// kPhysicsTypes only if its constructor takes these six arguments in this order.
typedef OvPluginObject* (*PhysicsCreator)(const char*, OvSimulationData*, const QString&, const QString&,
                                          const OvpFemPhysicsCommonMaterialFactory*, const OvLogCategory&);

// Each instantiation is an ordinary function whose address fits PhysicsCreator, so the table needs
// no hand-written creator per class. The object comes from new and is returned as a raw pointer;
// nothing here keeps or deletes it.
template <class P>
OvPluginObject* create(const char* type, OvSimulationData* sim, const QString& id, const QString& description,
                       const OvpFemPhysicsCommonMaterialFactory* materials, const OvLogCategory& logger)
{
    return new P(type, sim, id, description, materials, logger);
}

// One row of the physics table. Different names may lead to the same class: "PlaneStrain" and "3D"
// both create OvpMechanic<OvpMechanicalSolid>, and only the type name passed to the constructor
// distinguishes the two at creation.
struct PhysicsType {
    const char* name;
    PhysicsCreator create;
};

// In the order object creation compares them; null: not built yet.
const PhysicsType kPhysicsTypes[] = {
    {"Bar", &create<OvpBar>},
    {"PlaneStress", &create<OvpMechanicPlaneStress<OvpMechanicalSolid>>},
    {"PlaneStrain", &create<OvpMechanic<OvpMechanicalSolid>>},
    {"Axisymmetric", &create<OvpMechanicAxy<OvpMechanicalSolid>>},
    {"3D", &create<OvpMechanic<OvpMechanicalSolid>>},
    {"Interface", &create<OvpInterface<OvpMechanicalInterface>>},
    {"AxInterface", &create<OvpAxiInterface<OvpMechanicalInterface>>},
    {"CompositePE", &create<OvpMechanic<OvpMechanicalComposite>>},
    {"Composite3D", &create<OvpMechanic<OvpMechanicalComposite>>},
    {"CompositePS", &create<OvpMechanicPlaneStress<OvpMechanicalComposite>>},
    {"PlaneStressLD", &create<OvpMechanicPlaneStressLargeDisplacement<OvpMechanicalLargeDisplacementSolid>>},
    {"PlaneStrainLD", &create<OvpMechanicLargeDisplacement<OvpMechanicalLargeDisplacementSolid>>},
    {"AxisymmetricLD", &create<OvpMechanicAxyLargeDisplacement<OvpMechanicalLargeDisplacementSolid>>},
    {"3DLD", &create<OvpMechanicLargeDisplacement<OvpMechanicalLargeDisplacementSolid>>},
    {"ReinforcedInterface", &create<OvpInterface<OvpMechanicalReinforcedInterface>>},
    {"Spring", &create<OvpSpring>},
    {"EmbeddedPS", &create<OvpMechanicPlaneStress<OvpMechanicalEmbeddedFracture>>},
    {"EmbeddedPE", &create<OvpMechanic<OvpMechanicalEmbeddedFracture>>},
    {"Embedded3D", &create<OvpMechanic<OvpMechanicalEmbeddedFracture>>},
};

}  // namespace

OvpMechanicalPhysicsFactory::OvpMechanicalPhysicsFactory() : OvPluginObjectFactory(QString::fromLatin1(kPluginName))
{
}

// The list decides which materials are registered and in what order the entries reach the
// registry. The spelling must equal that of the row in kMaterialTypes, case included, or the name
// ends up with the creator that always fails.
const QStringList& OvpMechanicalPhysicsFactory::materialNames()
{
    static const QStringList names{
        "elastic", "isotropicDamage", "elasticInterface", "interfaceMohrCoulomb", "cohesiveLinearSoftening",
        "cohesiveExponentialSoftening", "cohesivePotentialSoftening", "modifiedMohrCoulomb", "mohrCoulomb",
        "breslerPister", "druckerPrager", "vonMises", "DMCreep", "equivalentContinuum", "capMohrCoulomb",
        "crackingCrushingDamage", "crackingCrushingPlasticDamage", "modifiedCamClay", "porousElastic",
        "extendedDruckerPrager", "MACreep", "capModel", "fluid", "PLCreep", "DPCreep", "solidifyingKelvinChain",
        "generalYieldSurface", "WDCreep", "WDTCreep", "EDMTCreep", "MDCreep", "ladeKim", "capGeneralYieldSurface",
        "Plasticity1D", "fiberStrainHardening", "hyperelastic", "hencky", "umat1", "umat2", "umat3", "umat4",
        "umat5"};
    return names;
}

const OvpFemPhysicsCommonMaterialFactory* OvpMechanicalPhysicsFactory::materialFactory(OvSimulationData* sim)
{
    // Static, so the registry and whatever it holds outlive this call: the factory pointer it
    // returns is passed on to the new physics object. All simulations go through this one
    // registry, with the simulation given as an argument.
    static OvpFemMaterialRegistry registry;
    QVector<OvpFemMaterialRegistry::Entry> entries;
    // The entries are put together again on every call, each name with its creator, in the order
    // of materialNames().
    for (const QString& name : materialNames())
        entries.append({name, materialCreator(name)});
    return registry.factory(sim, QString::fromLatin1(kPluginName), entries, QStringLiteral("elastic"), registryLogger());
}

// Gives a new object, or null when the type is unknown, has no creator, or no material factory
// could be obtained. The first argument is not used.
OvPluginObject* OvpMechanicalPhysicsFactory::create(const QString&, const QString& type,
                                                    OvSimulationData* simulationData, const QString& id,
                                                    const QString& description)
{
    for (const PhysicsType& t : kPhysicsTypes) {
        // Whole strings are compared, so "3D" does not pick up "3DLD" and the order of the rows
        // matters only if a name occurs twice.
        if (type != QLatin1String(t.name))
            continue;
        // Tested before the material factory is requested, because calling through a null function
        // pointer would be undefined behaviour. The type is known in this case, which is why it
        // gets a message of its own.
        if (!t.create) {
            logger().log(ErrorLevel, QStringLiteral("%1: physics type '%2' is not available in this build.")
                                         .arg(QString::fromLatin1(kPluginName), type));
            return nullptr;
        }
        // Requested only once a row has matched, so a type that belongs to no row leaves the
        // material registry untouched.
        const OvpFemPhysicsCommonMaterialFactory* materials = materialFactory(simulationData);
        // The table's own name is passed instead of the type argument: the constructor takes a
        // const char*, and this one points to a string literal that lasts for the whole program.
        // Without a material factory no object is built, and nothing is logged at this point.
        return materials ? t.create(t.name, simulationData, id, description, materials, logger()) : nullptr;
    }
    // An unknown type ends here with null and no message, unlike a known type without a creator.
    return nullptr;
}

// This list and the one below are returned by reference, so the functions they forward to must
// return lists that outlive the call.
const QStringList& OvpMechanicalPhysicsFactory::versionInfo() { return OvpSolidFemPhysicsVersionInfo(); }

const QStringList& OvpMechanicalPhysicsFactory::revisionDependencies()
{
    return OvpSolidFemPhysicsRevisionDependencies();
}
