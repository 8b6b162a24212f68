/*
 * Checks point counts read during static initialisation elsewhere; a null table would have left
 * -1.
 */
#include "RegistryInitOrderProbe.h"

#include <gtest/gtest.h>

namespace {

TEST(RegistryInitOrder, StaticInitialiserElsewhereSeesFilledTables) {
  EXPECT_EQ(registryInitOrderProbe.gaussPoints, 3);
  EXPECT_EQ(registryInitOrderProbe.lobattoPoints, 5);
  EXPECT_EQ(registryInitOrderProbe.newtonPoints, 56);
}

} // namespace
