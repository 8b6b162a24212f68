// The flow physics as the loader and the factory see them: the description
// and its defaults, the check script's result options, physics creation by
// type name and the one material registry.

#include "OvpFlowTestModel.h"

#include "hydraulics/OvpHydraulicPipe.h"

#include "hydraulics/OvpHydraulicFlow.h"
#include "materials/OvpFemPhysicsCommonMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "model/OvGaussAccessor.h"
#include "plugin/OvpFlowFemPhysicsFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace flowtest;
using Common = OvpFemPhysicsCommon;

TEST(FlowFemPhysicsDescription, DefaultsAndTheWidthRequiredIn2DOnly)
{
    for (int dim : {2, 3}) {
        SCOPED_TRACE(dim);
        Fixture f = unitCell(dim);
        // 3D without "h" at all.
        if (dim == 3) {
            f.properties = "{ id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }";
            f.constants = "K = 1e-6, gw = 10, Pht = 0.3";
        }
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        OvpHydraulic* p = model.physics();
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->pluginName(), "FlowFemPhysics");
        EXPECT_STREQ(p->pluginType(), "Flow");
        const QVariant defaults[] = {true, false, false, true, "gauss", "gauss", false, false, "none"};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(p->attribute(i), defaults[i]) << "attribute " << i;
        const Common::ValueList properties = Common::valueList(p->physicsMetaDataMap()->value("properties"));
        EXPECT_EQ(p->isRequired(properties[OvpHydraulic::PlaneWidth].required), dim == 2);
        // One map, whatever the object.
        EXPECT_EQ(p->physicsMetaDataMap(), p->physicsMetaDataMap());
    }
}

TEST(FlowFemPhysicsDescription, ResultOptionsTheCheckScriptRefuses)
{
    // A bad velocityMode warns and reads as "gauss"; a bad flowMode warns;
    // valid or absent options are silent.
    const struct {
        const char* keys;
        const char* warning;
        bool gaussVelocity;
    } cases[] = {
        {", velocityMode = 'Node'", "Invalid physics option 'velocityMode'. Expected values are: 'none', 'node', "
                                    "'gauss' or 'both'. Option will be set to 'gauss'.",
         true},
        {", flowMode = 'cell'", "Invalid physics option 'flowMode'. Expected values are: 'none', 'node', 'gauss' or "
                                "'both'. Option will be set to 'gauss'.",
         true},
        {", velocityMode = 'none'", nullptr, false},
        {"", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Fixture f = unitCell(2);
        f.physicsKeys = c.keys;
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        EXPECT_EQ(model.logged("Invalid physics option"), c.warning != nullptr) << model.log();
        if (c.warning) {
            EXPECT_TRUE(model.logged(c.warning)) << model.log();
        }
        EXPECT_EQ(model.physics()->gaussAttrAc(OvpHydraulic::GaussVelocity) != nullptr, c.gaussVelocity);
    }
}

TEST(FlowFemPhysicsFactory, TypesByExactNameAndOneRegistry)
{
    Fixture f = unitCell(2);
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvpFlowFemPhysicsFactory factory;
    OvSimulationData* sim = model.data();
    // The category is not examined; the type is matched exactly.
    std::unique_ptr<OvPluginObject> a(factory.create("Physics", "Flow", sim, "a", ""));
    std::unique_ptr<OvPluginObject> b(factory.create("anything", "Flow", sim, "b", ""));
    ASSERT_NE(dynamic_cast<OvpHydraulicFlow<OvpHydraulic>*>(a.get()), nullptr);
    ASSERT_NE(dynamic_cast<OvpHydraulicFlow<OvpHydraulic>*>(b.get()), nullptr);
    EXPECT_NE(a.get(), b.get());
    std::unique_ptr<OvPluginObject> ax(factory.create("Physics", "AxFlow", sim, "c", ""));
    auto* axial = dynamic_cast<OvpHydraulicAxFlow<OvpHydraulic>*>(ax.get());
    ASSERT_NE(axial, nullptr);
    EXPECT_TRUE(axial->isAxisymmetric());
    EXPECT_FALSE(dynamic_cast<OvpHydraulic*>(a.get())->isAxisymmetric());
    EXPECT_EQ(factory.create("Physics", "flow", sim, "d", ""), nullptr);
    EXPECT_EQ(factory.create("Physics", "", sim, "d", ""), nullptr);
    // The pipe physics needs no wrapper.
    std::unique_ptr<OvPluginObject> pipe(factory.create("Physics", "Pipe", sim, "d", ""));
    EXPECT_NE(dynamic_cast<OvpHydraulicPipe*>(pipe.get()), nullptr);
    // The registry: filled once, shared, saturated the default, ids in registry order.
    const OvpFemPhysicsCommonMaterialFactory* registry = OvpFlowFemPhysicsFactory::materialFactory(sim);
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry, OvpFlowFemPhysicsFactory::materialFactory(nullptr));
    EXPECT_EQ(registry->defaultMaterialType(), QStringLiteral("saturated"));
    // The registry is the process's: tests that run before this one may have
    // put their own materials after the plugin's.
    const QStringList& names = OvpFlowFemPhysicsFactory::materialNames();
    EXPECT_EQ(names.size(), 11);
    EXPECT_GE(registry->numMaterialTypes(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(registry->typeIndex(names[i]), i) << names[i].toStdString();
    // Every registered name creates its material, under that name.
    OvLogCategory log("t");
    for (const QString& name : names) {
        std::unique_ptr<OvpFemPhysicsCommonMaterial> m(registry->instance(sim, name, log));
        ASSERT_NE(m, nullptr) << name.toStdString();
        EXPECT_EQ(m->typeName(), name);
    }
}

}  // namespace
