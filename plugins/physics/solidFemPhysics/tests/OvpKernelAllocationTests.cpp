// The bar, interface and large-displacement kernels allocate nothing per
// integration point: one element's call costs as many heap blocks with 2n
// points as with n.

#include "OvpKernelModels.h"

#include <gtest/gtest.h>

#include <new>

namespace {

using namespace solidtest;

TEST(SolidFemPhysicsKernels, TheCountersSeeEveryKindOfBlock)
{
    // operator new, its nothrow form, and a matrix above the library's
    // in-object buffer of 16 entries (none for one within it).
    const long start = OvAllocationCount();
    int* volatile plain = new int(1);
    int* volatile nothrow = new (std::nothrow) int(2);
    EXPECT_EQ(OvAllocationCount() - start, 2);
    delete plain;
    delete nothrow;
    const long aligned = OvpAlignedAllocationCount();
    {
        arma::mat small(4, 4, arma::fill::ones), large(5, 4, arma::fill::ones);
        EXPECT_EQ(OvpAlignedAllocationCount() - aligned, 1);
        EXPECT_EQ(arma::accu(small) + arma::accu(large), 36.0);
    }
}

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
