// The plugin frame as the driver loads it from the build's plugin folder:
// case-sensitive types, the material registry from the information file.

#include "plugin/EfemFactory.h"

#include "materials/EfemHydroMechanicalMaterial.h"
#include "physics/EfemHMCoupled.h"
#include "materials/OvpMaterialInterfaceFlow.h"
#include "process/EfemRun.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "physics/EfemMechanic.h"
#include "physics/OvpFemPhysicsCommon.h"
#include "testsupport/OvModelHarness.h"
#include "tests/EfemModelFixture.h"

#include "log/OvLogCategory.h"

#include <gtest/gtest.h>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

// One unit-square quad4 cell is the whole model. The cell list counts nodes from 1, so {1,2,3,4}
// names the four nodeData rows in order.
const QByteArray plainMesh = "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2,"
                             " nodeData = {{0,0},{1,0},{1,1},{0,1}},"
                             " cellData = {{ cellType = 'quad4', cellList = {{1,2,3,4}} }} }\n";

TEST(EfemFactory, TypesAreCaseSensitiveAndPhysicsFillsTheRegistry)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(load(model, plainMesh)) << model.log();
    EfemFactory factory;
    EXPECT_EQ(factory.create("Mesh", "Mesh", model.data(), "x", ""), nullptr);
    EXPECT_EQ(factory.create("mesh", "mesh", model.data(), "x", ""), nullptr);
    // The type is refused, yet the request has to stand before the registry lookup below, which
    // expects the material types to be registered by then.
    EXPECT_EQ(factory.create("Physics", "unknown", model.data(), "p", ""), nullptr);
    const OvpFemPhysicsCommonMaterialFactory* registry = EfemFactory::materialFactory(model.data());
    ASSERT_NE(registry, nullptr) << model.log();
    ASSERT_EQ(registry->numMaterialTypes(), 8);
    const QStringList& names = EfemFactory::materialNames();
    // The registry index of a type must equal its position in materialNames(), so a name inserted
    // in the middle of one list but not the other shifts the rest and fails here.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(registry->typeIndex(names[i]), i) << names[i].toStdString();
    // A second request registers nothing more.
    EXPECT_EQ(factory.create("Physics", "Unknown", model.data(), "p", ""), nullptr);
    // Comparing pointers, not contents, shows that the model data still leads to the same registry
    // object after another request.
    EXPECT_EQ(EfemFactory::materialFactory(model.data()), registry);
    for (const char* type : {"embeddedPE", "embeddedPS", "embedded3D", "embeddedHydro"}) {
        // The caller owns what create() returns; each object is deleted before the next one is
        // made under the same name "p".
        std::unique_ptr<OvPluginObject> physics(factory.create("Physics", type, model.data(), "p", ""));
        EXPECT_NE(physics, nullptr) << type;
    }
    for (const char* type : {"PlaneStrain", "PlaneStress", "3D", "HydroMechanic", "HydroMechanic3D"}) {
        std::unique_ptr<OvPluginObject> physics(factory.create("Physics", type, model.data(), "p", ""));
        // A dynamic_cast of null is null, so the one assertion below catches both a refused type
        // and an object of the wrong class.
        auto* mechanic = dynamic_cast<EfemMechanic*>(physics.get());
        ASSERT_NE(mechanic, nullptr) << type;
        EXPECT_STREQ(mechanic->pluginName(), "Efem");
        EXPECT_STREQ(mechanic->pluginType(), type);
        // Plane stress has no auxiliary solid physics.
        EXPECT_EQ(mechanic->auxiliaryPhysics() == nullptr, QByteArray(type) == "PlaneStress") << type;
        // Of the five types only HydroMechanic and HydroMechanic3D match; they must also be
        // coupled objects that carry a hydraulic physics.
        if (QByteArray(type).startsWith("Hydro")) {
            auto* coupled = dynamic_cast<EfemHMCoupled*>(mechanic);
            ASSERT_NE(coupled, nullptr) << type;
            EXPECT_NE(coupled->hydraulicPhysics(), nullptr) << type;
        }
    }
    std::unique_ptr<OvPluginObject> process(factory.create("Process", "efem", model.data(), "e", ""));
    // Stopping here on a wrong class is what makes the static_cast below valid.
    ASSERT_NE(dynamic_cast<EfemRun*>(process.get()), nullptr);
    // List equality includes the order, so reordering the functions fails as well as adding or
    // dropping one.
    EXPECT_EQ(static_cast<EfemRun*>(process.get())->functionList(),
              QStringList({"init", "step", "geostatic", "printSubElements", "printSubElementsGaussData",
                           "copyToElementMesh"}));
    // value(5) yields an empty default when there is no such entry, so a shorter result fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(factory.versionInfo().value(5), QStringLiteral("plugins/efem"));
    EXPECT_EQ(factory.revisionDependencies().size(), 16);

    // The registry's creators make the concrete objects, with their metadata.
    std::unique_ptr<OvpFemPhysicsCommonMaterial> poro(
        registry->instance(model.data(), QStringLiteral("poroElastic"), OvLogCategory(QStringLiteral("test"))));
    ASSERT_NE(dynamic_cast<EfemHydroMechanicalMaterial*>(poro.get()), nullptr);
    std::unique_ptr<OvpFemPhysicsCommonMaterial> gap(
        registry->instance(model.data(), QStringLiteral("interfaceFlow"), OvLogCategory(QStringLiteral("test"))));
    ASSERT_NE(dynamic_cast<OvpMaterialInterfaceFlow*>(gap.get()), nullptr);
    EXPECT_EQ(gap->typeName(), QStringLiteral("interfaceFlow"));
    const OvpFemPhysicsCommon::ValueList list =
        OvpFemPhysicsCommon::valueList(poro->materialMetaDataMap()->value(QStringLiteral("properties")));
    // The fixed indices below reach up to 13, so a wrong size must end the test first.
    ASSERT_EQ(list.size(), 36);
    EXPECT_EQ(list[0].name, QStringLiteral("SPMax"));
    EXPECT_EQ(list[11].name, QStringLiteral("Gap"));
    // An id is independent of the position in the list: entry 11 has id 1 and entry 13 has id 21.
    EXPECT_EQ(list[11].id, 1);
    EXPECT_EQ(list[12].name, QStringLiteral("Kss"));
    EXPECT_EQ(list[13].id, 21);
    QSet<int> ids;
    for (const OvpFemPhysicsCommon::Value& v : list)
        ids.insert(v.id);
    // The set drops duplicates, so 36 ids left from 36 entries means that no two properties share
    // one.
    EXPECT_EQ(ids.size(), 36);
    // Without property accessors the defaults of the missing properties.
    auto* hm = static_cast<EfemHydroMechanicalMaterial*>(poro.get());
    // The default is returned unchanged, so exact comparison of the doubles holds.
    EXPECT_EQ(hm->solidBulkModulus(nullptr, nullptr, 0), 1e25);
    EXPECT_EQ(hm->bubblingPressure(nullptr, nullptr, 0), 0.0);
    EXPECT_EQ(hm->hydraulicMaterial, nullptr);
}

}  // namespace
