// The material registry before any model: without the plugin's information
// record there are no ids, so no registry and no physics. Its own program,
// so that no earlier test has filled the registry.

#include "plugin/OvpMechanicalPhysicsFactory.h"

#include <gtest/gtest.h>

TEST(SolidFemPhysicsRegistry, NoInformationRecordGivesNoRegistryAndNoPhysics)
{
    EXPECT_EQ(OvpMechanicalPhysicsFactory::materialFactory(nullptr), nullptr);
    OvpMechanicalPhysicsFactory factory;
    EXPECT_EQ(factory.create("Physics", "PlaneStrain", nullptr, "p", ""), nullptr);
    // Nothing was kept: a later call with the record can still fill it.
    EXPECT_EQ(OvpMechanicalPhysicsFactory::materialFactory(nullptr), nullptr);
}
