// The material registry before any model: without the plugin's information
// record there are no ids, so no registry and no physics. Its own program,
// so that no earlier test has filled the registry.

#include "plugin/OvpFlowFemPhysicsFactory.h"

#include <gtest/gtest.h>

TEST(FlowFemPhysicsRegistry, NoInformationRecordGivesNoRegistryAndNoPhysics)
{
    EXPECT_EQ(OvpFlowFemPhysicsFactory::materialFactory(nullptr), nullptr);
    OvpFlowFemPhysicsFactory factory;
    EXPECT_EQ(factory.create("Physics", "Flow", nullptr, "p", ""), nullptr);
    // Nothing was kept: a later call with the record can still fill it.
    EXPECT_EQ(OvpFlowFemPhysicsFactory::materialFactory(nullptr), nullptr);
}
