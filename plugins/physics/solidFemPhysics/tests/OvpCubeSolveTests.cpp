// The cube of the benchmark (cubePressure.lua, n = 4): the same displacements
// whichever column ordering the direct solver takes, whichever matrix mode,
// and however many worker threads assemble the elements.

#include "mesh/OvMesh.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "testsupport/OvModelHarness.h"

#include <QFile>

#include <gtest/gtest.h>

#include <armadillo>

#include <memory>

namespace {

// Every node's displacement after the model's own ProcessScript.
arma::mat cubeDisplacements(const QByteArray& params, std::string& log)
{
    QFile file(QStringLiteral(ORVA_CUBE_MODEL));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    OvModelHarness model(ORVA_PLUGIN_DIR);
    const bool ok = model.loadModel("userParams = " + params + "\n" + file.readAll()) && model.run();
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
    const char* cases[] = {
        "{ n = 4, threads = 0 }",
        "{ n = 4, threads = 4 }",
        "{ n = 4, threads = 4, ordering = 'colamd' }",
        "{ n = 4, threads = 3, mode = 'vectorLayout' }",
        "{ n = 4, threads = 2, mode = 'tripletList', ordering = 'nestedDissection' }",
    };
    for (const char* params : cases) {
        SCOPED_TRACE(params);
        const arma::mat u = cubeDisplacements(params, log);
        ASSERT_EQ(u.n_cols, reference.n_cols) << log;
        EXPECT_LT(arma::abs(u - reference).max() / arma::abs(reference).max(), 1e-10);
    }
}
