// The spline interpolation of the core solved by this solver: the two-point
// spline worked out by hand. The spline gathers its matrix in one batch, so
// only the modes whose matrices take batches serve it.

#include "OvpDirectSolver.h"

#include "InterpolatorMeshFixtures.h"
#include "OvLogTestFixture.h"

#include "interpolator/OvMeshPointCloudInterpolator.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

class DirectSolverSpline : public OvLogTest
{
};

TEST_F(DirectSolverSpline, TwoPointsInOneDimension)
{
    // A = [1, phi(1/2); phi(1/2), 1] with phi(1/2) = 3/16 gives the
    // coefficients 256/247 and -48/247; at x = 0.5 both weigh phi(1/4).
    const std::pair<const char*, bool> modes[] = {{"tripletList", true},   {"armadilloMatrix", true},
                                                  {"dense", false},        {"hashLayout", false},
                                                  {"vectorLayout", false}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.first);
        OvpDirectSolver solver(nullptr, "s", "", ovTestMeshLogger());
        {
            AutoLuaEnv env;
            LuaTable table(&env);
            if (QByteArray(mode.first) == "dense")
                table.setField("sparse", false);
            else
                table.setField("matrixBuildMode", mode.first);
            ASSERT_TRUE(solver.loadPrivateData(table));
        }
        OvTestMesh src(1, false, false);
        src.addNode(0.0, 0.0);
        src.addNode(1.0, 0.0);
        std::unique_ptr<OvValueAccessor> srcCoords(src.coordAccessor());
        const TestNodeIndex index(&src, srcCoords.get());
        TestNodeValues in("v", 1, 2);
        in.data = {1.0, 0.0};
        OvTestMesh dst(1, false, false);
        for (double x : {0.0, 0.5, 1.0, 3.0})
            dst.addNode(x, 0.0);
        TestNodeValues out("v", 1, 4, 99.0);
        lines.clear();
        const bool ok = OvMeshPointCloudInterpolator::nodeToNodeSplineInterpolation(
            2.0, OV_SEARCH_RADIUS, &index, &in.acc, &dst, &out.acc, &solver, ovTestMeshLogger());
        ASSERT_EQ(ok, mode.second) << lines.join('\n').toStdString();
        if (!ok) {
            EXPECT_TRUE(logged("Spline interpolation error. Unable to create solver matrix."));
            EXPECT_EQ(out.data, std::vector<double>(4, 99.0));
            continue;
        }
        EXPECT_NEAR(out.at(0), 1.0, 1e-12);
        EXPECT_NEAR(out.at(1), 10.125 / 19.0, 1e-12);
        EXPECT_NEAR(out.at(2), 0.0, 1e-12);
        EXPECT_EQ(out.at(3), 0.0);
    }
}
