// The material registry before any model: without the plugin's information
// record there are no ids, so no registry. Its own program, so that no
// earlier test has filled the registry.

#include "plugin/EfemFactory.h"
#include "physics/EfemMechanic.h"

#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanic.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <gtest/gtest.h>

TEST(EfemRegistry, NoInformationRecordGivesNoRegistry)
{
    EXPECT_EQ(EfemFactory::materialFactory(nullptr), nullptr);
    EfemFactory factory;
    EXPECT_EQ(factory.create("Physics", "PlaneStrain", nullptr, "p", ""), nullptr);
    // Nothing was kept: a later call with the record can still fill it.
    EXPECT_EQ(EfemFactory::materialFactory(nullptr), nullptr);
}

// Without the solid plugin's registry the enriched mechanics has no
// auxiliary physics, and loading refuses it.
TEST(EfemRegistry, NoSolidRegistryGivesNoAuxiliaryPhysics)
{
    const OvLogCategory logger(QStringLiteral("test.efem"));
    OvpMechanic<EfemMechanic> physics("PlaneStrain", nullptr, "p", "", nullptr, logger);
    EXPECT_EQ(physics.auxiliaryPhysics(), nullptr);
    EXPECT_STREQ(physics.pluginType(), "PlaneStrain");
    AutoLuaEnv env;
    LuaTable table(&env);
    QStringList lines;
    OvLogInit();
    OvSetStringListLogging(true, &lines);
    EXPECT_FALSE(physics.loadPrivateData(table));
    OvSetStringListLogging(false, nullptr);
    EXPECT_TRUE(lines.join('\n').contains("Efem: Error loading plugin 'SolidFemPhysics' for the auxiliary physics."))
        << lines.join('\n').toStdString();
}
