// A Lua user material called on eight worker threads at once, each with its
// own Lua state and copy of the function, gives the closed-form values.

#include "OvpFemLuaMaterialRig.h"
#include "OvpFemTestCommandLine.h"

#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(FemLuaMaterialThreads, EightThreadsGiveTheClosedForm)
{
    // Inside the test, so the rig's names stay out of the sources built with this one.
    using namespace OvpFemLuaMaterialRig;
    char* argv[] = {testArg0, nullptr};
    QCoreApplication app(testArgc, argv);
    Rig rig(8, 8 * 2500);  // 10^4 points per thread
    ASSERT_TRUE(rig.loaded);
    ASSERT_NE(rig.material, nullptr);
    ASSERT_TRUE(rig.run(8));
    const QVector<int> ranOn = rig.manager.taskAffinity();
    EXPECT_GT(QSet<int>(ranOn.begin(), ranOn.end()).size(), 1);

    OvGaussAccessor* s = rig.material->gaussAttrAc(0);
    ASSERT_NE(s, nullptr);
    auto wrongValues = [&] {
        int wrong = 0;
        for (int c = 0; c < rig.mesh->numCells(); ++c)
            for (int ip = 0; ip < 4; ++ip)
                wrong += std::abs(s->scalarValueAt(rig.mesh->cell(c), ip, nullptr) - expected(c + 1.0, 0.25, ip)) > 1e-9;
        return wrong;
    };
    EXPECT_EQ(wrongValues(), 0);
    // One thread gives the same.
    for (int c = 0; c < rig.mesh->numCells(); ++c)
        for (int ip = 0; ip < 4; ++ip)
            s->setScalarValue(rig.mesh->cell(c), ip, 0.0);
    ASSERT_TRUE(rig.run(0));
    EXPECT_EQ(wrongValues(), 0);
}

}  // namespace
