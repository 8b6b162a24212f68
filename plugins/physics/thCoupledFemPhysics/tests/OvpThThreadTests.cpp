// The groundwater layer of the tutorial (100 quad4 cells, heat carried by
// the Darcy flux) assembled on the main thread and on worker threads: the
// same pressures and temperatures, steady and over transient steps.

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

// Every node's P and T after the script; a transient run gives the rock a
// heat capacity.
arma::vec layer(int threads, const char* script, bool transient, std::string& log)
{
    QFile file(QStringLiteral(ORVA_ADVECTION_MODEL));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    if (transient)
        text.replace("{ id = 'h', unit = 'm' } },", "{ id = 'h', unit = 'm' }, { id = 'rho', unit = 'kg/m3' }, "
                                                    "{ id = 'cp', unit = 'J/(kg.K)' } },")
            .replace("h = 1.0 } }", "h = 1.0, rho = 2650.0, cp = 900.0 } }");
    const QByteArray params = "userParams = { threads = " + QByteArray::number(threads) + " }\n";
    OvModelHarness model(ORVA_PLUGIN_DIR);
    const bool ok = ovpFemRunNotingElementThreads(model, OvModelHarness::withScript(params + text, script));
    log = model.log();
    OvMesh* mesh = ok ? model.mesh(QStringLiteral("layer")) : nullptr;
    if (!mesh)
        return {};
    arma::vec out;
    for (const char* id : {"P", "T"}) {
        std::unique_ptr<OvValueAccessor> ac(mesh->nodeValueAccessor(QString::fromLatin1(id), Unit(), mesh->logger()));
        for (int k = 0; k < mesh->numNodes(); ++k)
            out = arma::join_cols(out, arma::vec(ac->value(k), ac->info()->size()));
    }
    return out;
}

TEST(ThThreads, WorkerThreadsAssembleTheSameLayer)
{
    // Steady: the pressures, then the temperatures their flux carries; a
    // Newton step; transient steps from a cold layer (C and the flux of the
    // pressures of each step).
    const char* const scripts[] = {
        "fem.solve('th', 'solver') fem.solve('th', 'solver')",
        "fem.solve('th', 'solver') local s = fem.solverInit('th', 'solver', {incrementsStrategy = 'load control', "
        "iterationsStrategy = 'load control', loadPredictorIncrement = 1}) assert(fem.solverStep(s, 1) == 1)",
        "local s = fem.initTransientSolver('th', 'solver') for k = 1, 4 do setCurrentTime(k * 1e5) "
        "fem.transientStep(s, 1e5, true) end"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        const bool transient = script == scripts[2];
        std::string log;
        const arma::vec reference = layer(0, script, transient, log);
        ASSERT_GT(reference.n_elem, 0u) << log;
        for (int threads : {2, 4}) {
            const arma::vec v = layer(threads, script, transient, log);
            ASSERT_EQ(v.n_elem, reference.n_elem) << log;
            EXPECT_LT(arma::abs(v - reference).max(), 1e-10 * arma::abs(reference).max()) << threads << " threads";
            EXPECT_GE(ovpFemMostElementWorkers(log), 1) << threads << " threads";
        }
    }
}

}  // namespace
