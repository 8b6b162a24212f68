// The cube of the benchmark (cubePressure.lua, n = 4): the same displacements
// whichever factorisation the direct solver takes (Cholesky for the
// automatic ordering, LU for a forced one) and whichever column ordering,
// whichever matrix mode,
// and however many worker threads assemble the elements, for the small-strain
// and the large-displacement solid.

#include "mesh/OvMesh.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "OvpFemElementThreads.h"
#include "testsupport/OvModelHarness.h"

#include <QFile>

#include <gtest/gtest.h>

#include <armadillo>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

// Every node's displacement after the model's own ProcessScript; with
// largeDisplacement the large-displacement solid, solved twice so that the
// second assembly starts from a deformed cube (F not the identity).
arma::mat cubeDisplacements(const QByteArray& params, std::string& log, bool largeDisplacement = false,
                            const QByteArray& userMaterial = QByteArray())
{
    QFile file(QStringLiteral(ORVA_CUBE_MODEL));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    if (!userMaterial.isEmpty()) {
        text.replace("materials = { 'elastic' }", "materials = { 'umat1' }");
        text += userMaterial;
    }
    if (largeDisplacement) {
        text.replace("'SolidFemPhysics.3D'", "'SolidFemPhysics.3DLD'");
        text.replace("fem.solve('solid', 'solver')", "fem.solve('solid', 'solver') fem.solve('solid', 'solver')");
    }
    OvModelHarness model(ORVA_PLUGIN_DIR);
    const bool ok = ovpFemRunNotingElementThreads(model, "userParams = " + params + "\n" + text);
    log = model.log();
    OvMesh* mesh = ok ? model.mesh(QStringLiteral("cube")) : nullptr;
    if (!mesh)
        return {};
    std::unique_ptr<OvValueAccessor> u(mesh->nodeValueAccessor(QStringLiteral("u"), Unit(), mesh->logger()));
    arma::mat values(3, arma::uword(mesh->numNodes()));
    for (int k = 0; k < mesh->numNodes(); ++k)
        values.col(arma::uword(k)) = arma::vec(u->value(k), 3);
    return values;
}

}  // namespace

TEST(SolidCube, SameDisplacementsWithEitherOrderingModeAndThreadCount)
{
    std::string log;
    const arma::mat reference = cubeDisplacements("{ n = 4, threads = 0, ordering = 'colamd' }", log);
    ASSERT_EQ(reference.n_cols, 125u) << log;
    ASSERT_GT(arma::abs(reference).max(), 0.0);
    const struct
    {
        const char* params;
        int threads;
    } cases[] = {
        {"{ n = 4, threads = 0 }", 0},
        {"{ n = 4, threads = 4 }", 4},
        {"{ n = 4, threads = 4, ordering = 'colamd' }", 4},
        {"{ n = 4, threads = 3, mode = 'vectorLayout' }", 3},
        {"{ n = 4, threads = 2, mode = 'tripletList', ordering = 'nestedDissection' }", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        const arma::mat u = cubeDisplacements(c.params, log);
        ASSERT_EQ(u.n_cols, reference.n_cols) << log;
        EXPECT_LT(arma::abs(u - reference).max() / arma::abs(reference).max(), 1e-10);
        // Workers asked for filled elements.
        EXPECT_EQ(ovpFemMostElementWorkers(log) >= 1, c.threads >= 1);
    }
}

TEST(SolidCube, LargeDisplacementSameWithZeroToFourWorkers)
{
    std::string log;
    const arma::mat reference = cubeDisplacements("{ n = 4, threads = 0 }", log, true);
    ASSERT_EQ(reference.n_cols, 125u) << log;
    const arma::mat small = cubeDisplacements("{ n = 4, threads = 0 }", log);
    ASSERT_EQ(small.n_cols, 125u) << log;
    // The second solve moved the cube on: the large-displacement road was taken.
    ASSERT_GT(arma::abs(reference - small).max(), 1e-3 * arma::abs(small).max());
    for (int threads = 1; threads <= 4; ++threads) {
        SCOPED_TRACE(threads);
        const arma::mat u =
            cubeDisplacements("{ n = 4, threads = " + QByteArray::number(threads) + " }", log, true);
        ASSERT_EQ(u.n_cols, reference.n_cols) << log;
        EXPECT_LT(arma::abs(u - reference).max() / arma::abs(reference).max(), 1e-10);
        EXPECT_EQ(ovpFemMostElementWorkers(log) >= 1, threads >= 1);
    }
}

TEST(SolidCube, LuaMaterialSameAsElasticOnZeroToFourWorkers)
{
    // Linear elasticity in Lua: each worker calls its own copy in its own Lua state.
    const QByteArray elastic = R"(
MechanicalFemUserMaterial{
  id = 'umat1',
  metadataMap = { properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' } } },
  constitutiveModel = function(input, output)
    local E, nu, ns = input.properties.E, input.properties.nu, input.ns
    local l, g = E * nu / ((1 + nu) * (1 - 2 * nu)), E / (2 * (1 + nu))
    local D = Matrix(ns, ns)
    for i = 1, 3 do
      for j = 1, 3 do D:set(i, j, l) end
      D:set(i, i, l + 2 * g)
    end
    for i = 4, ns do D:set(i, i, g) end
    local mp = input.mp
    output.De = D
    output.mp.newStress = mp.oldStress + D * (mp.newStrain - mp.oldStrain)
  end,
}
)";
    std::string log;
    const arma::mat reference = cubeDisplacements("{ n = 4, threads = 0 }", log);
    ASSERT_EQ(reference.n_cols, 125u) << log;
    for (int threads = 0; threads <= 4; threads += 2) {
        SCOPED_TRACE(threads);
        const arma::mat u =
            cubeDisplacements("{ n = 4, threads = " + QByteArray::number(threads) + " }", log, false, elastic);
        ASSERT_EQ(u.n_cols, reference.n_cols) << log;
        EXPECT_LT(arma::abs(u - reference).max() / arma::abs(reference).max(), 1e-10);
        EXPECT_EQ(ovpFemMostElementWorkers(log) >= 1, threads >= 1);
    }
}
