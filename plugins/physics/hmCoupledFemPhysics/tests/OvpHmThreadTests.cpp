// The Terzaghi column of the tutorial (quad8, pressures on the vertices),
// poro-elastic and jointed, consolidating over a few steps with its
// elements on the main thread and on worker threads: the same values at
// every node and Gauss point.

#include "OvpHmTestSupport.h"

#include "mesh/OvElementMesh.h"
#include "testsupport/OvModelHarness.h"

#include <QFile>

#include <gtest/gtest.h>

#include "OrvaTestPaths.h"

namespace {

std::map<QString, std::vector<double>> column(int threads, bool jointed, std::string& log)
{
    QFile file(QStringLiteral(ORVA_TERZAGHI_MODEL));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray params = "userParams = { threads = " + QByteArray::number(threads) +
                              (jointed ? ", jointed = true" : "") + " }\n";
    const char* const steps = "local s = fem.initTransientSolver('consolidation', 'solver')\n"
                              "for step = 1, 5 do\n"
                              "  setCurrentTime(step * 1000)\n"
                              "  fem.transientStep(s, 1000, true)\n"
                              "end\n";
    OvModelHarness model(ORVA_PLUGIN_DIR);
    const bool ok = model.loadModel(OvModelHarness::withScript(params + file.readAll(), steps)) && model.run();
    log = model.log();
    auto* mesh = ok ? dynamic_cast<OvElementMesh*>(model.mesh(QStringLiteral("column"))) : nullptr;
    return mesh ? hmtest::meshValues(mesh) : std::map<QString, std::vector<double>>();
}

TEST(HmThreads, WorkerThreadsAssembleTheSameColumn)
{
    for (const bool jointed : {false, true}) {
        SCOPED_TRACE(jointed ? "jointed" : "poro-elastic");
        std::string log;
        const auto reference = column(0, jointed, log);
        ASSERT_GT(reference.count("P"), 0u) << log;
        for (int threads : {2, 4}) {
            SCOPED_TRACE(threads);
            hmtest::expectSameValues(reference, column(threads, jointed, log), 1e-9);
        }
    }
}

}  // namespace
