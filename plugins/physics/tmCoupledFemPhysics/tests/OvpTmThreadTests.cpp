// The thick cylinder of the tutorial (quad8, linear temperatures, refine 2:
// 256 cells) assembled on the main thread and on worker threads: the same
// displacements, temperatures and stresses.

#include "mesh/OvMesh.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "testsupport/OvModelHarness.h"

#include <QFile>

#include <gtest/gtest.h>

#include <armadillo>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

// Every node's u, T and S after a linear solve and after a Newton step.
arma::vec cylinder(int threads, const char* script, std::string& log)
{
    QFile file(QStringLiteral(ORVA_CYLINDER_MODEL));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray params = "userParams = { refine = 2, threads = " + QByteArray::number(threads) + " }\n";
    OvModelHarness model(ORVA_PLUGIN_DIR);
    const bool ok = model.loadModel(OvModelHarness::withScript(params + file.readAll(), script)) && model.run();
    log = model.log();
    OvMesh* mesh = ok ? model.mesh(QStringLiteral("ring")) : nullptr;
    if (!mesh)
        return {};
    arma::vec out;
    for (const char* id : {"u", "T", "S"}) {
        std::unique_ptr<OvValueAccessor> ac(mesh->nodeValueAccessor(QString::fromLatin1(id), Unit(), mesh->logger()));
        for (int k = 0; k < mesh->numNodes(); ++k)
            out = arma::join_cols(out, arma::vec(ac->value(k), ac->info()->size()));
    }
    return out;
}

TEST(TmThreads, WorkerThreadsAssembleTheSameCylinder)
{
    const char* const newton = "local s = fem.solverInit('tm', 'solver', {incrementsStrategy = 'load control', "
                               "iterationsStrategy = 'load control', loadPredictorIncrement = 1}) "
                               "local v = fem.solverStep(s, 1) assert(v == 1)";
    for (const char* script : {"fem.solve('tm', 'solver')", newton}) {
        SCOPED_TRACE(script);
        std::string log;
        const arma::vec reference = cylinder(0, script, log);
        ASSERT_GT(reference.n_elem, 0u) << log;
        for (int threads : {2, 4}) {
            const arma::vec v = cylinder(threads, script, log);
            ASSERT_EQ(v.n_elem, reference.n_elem) << log;
            EXPECT_LT(arma::abs(v - reference).max(), 1e-10 * arma::abs(reference).max()) << threads << " threads";
        }
    }
}

}  // namespace
