// The bar, interface and large-displacement kernels allocate nothing per
// integration point: one element's call costs as many heap blocks with 2n
// points as with n.

#include "OvpKernelModels.h"

#include <gtest/gtest.h>

namespace {

using namespace solidtest;

// The heap blocks of a call after a first one, and the points it visited.
std::pair<long, int> allocationsOfACall(const KernelCase& c, const char* rule)
{
    KernelElement k;
    EXPECT_TRUE(k.load(c, rule)) << k.model.log();
    if (!k.physics)
        return {-1, 0};
    EXPECT_EQ(k.fill(), OvpFemPhysics::FemOk) << k.model.log();
    const long before = heapAllocations();
    EXPECT_EQ(k.fill(), OvpFemPhysics::FemOk) << k.model.log();
    return {heapAllocations() - before, k.points()};
}

TEST(SolidFemPhysicsKernels, NoAllocationPerIntegrationPoint)
{
    for (const KernelCase& c : kernelCases()) {
        SCOPED_TRACE(c.name);
        const auto n = allocationsOfACall(c, c.rule);
        const auto twice = allocationsOfACall(c, c.doubled);
        EXPECT_EQ(twice.second, 2 * n.second);
        EXPECT_EQ(twice.first, n.first);
        std::printf("%s: %d points %ld allocations, %d points %ld\n", c.name, n.second, n.first, twice.second,
                    twice.first);
    }
}

}  // namespace
