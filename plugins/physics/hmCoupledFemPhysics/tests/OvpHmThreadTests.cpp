// The Terzaghi column of the tutorial (quad8, pressures on the vertices),
// poro-elastic and jointed, consolidating over a few steps, and a row of
// joints that fluid pressed in at one end opens (elastic, and cohesive with
// the apertures following the jump), with their elements on the main thread
// and on worker threads: the same values at every node and Gauss point.

#include "OvpHmTestSupport.h"

#include "OvpFemElementThreads.h"
#include "mesh/OvElementMesh.h"
#include "testsupport/OvModelHarness.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

#include "OrvaTestPaths.h"

namespace {

// Every value of mesh meshId after the steps.
std::map<QString, std::vector<double>> run(const QByteArray& text, const char* meshId, const char* steps,
                                           std::string& log)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    const bool ok = ovpFemRunNotingElementThreads(model, OvModelHarness::withScript(text, steps));
    log = model.log();
    auto* mesh = ok ? dynamic_cast<OvElementMesh*>(model.mesh(QString::fromLatin1(meshId))) : nullptr;
    return mesh ? hmtest::meshValues(mesh) : std::map<QString, std::vector<double>>();
}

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
    return run(params + file.readAll(), "column", steps, log);
}

TEST(HmThreads, WorkerThreadsAssembleTheSameColumn)
{
    for (const bool jointed : {false, true}) {
        SCOPED_TRACE(jointed ? "jointed" : "poro-elastic");
        std::string log;
        const auto reference = column(0, jointed, log);
        ASSERT_GT(reference.count("P"), 0u) << log;
        EXPECT_EQ(ovpFemMostElementThreads(log), 1);
        for (int threads : {2, 4}) {
            SCOPED_TRACE(threads);
            hmtest::expectSameValues(reference, column(threads, jointed, log), 1e-9);
            EXPECT_GE(ovpFemMostElementWorkers(log), 1);
        }
    }
}

// A row of 24 int2dl4 joints along x, 0.25 m each: the bottom faces fixed,
// the top ones on rollers along x; the pressure at the left end rises to
// 250 kPa and falls again over 6 steps, the right end sealed. A slight
// leak-off through both faces ties each face's pressure to the mid-plane's.
std::map<QString, std::vector<double>> joints(int threads, bool cohesive, std::string& log)
{
    const int n = 24;
    QByteArray nodes, cells, bottom, top;
    for (int face = 0; face < 2; ++face)
        for (int i = 0; i <= n; ++i) {
            nodes += "{" + QByteArray::number(0.25 * i) + ", 0}, ";
            (face ? top : bottom) += QByteArray::number(face * (n + 1) + i + 1) + ", ";
        }
    for (int i = 1; i <= n; ++i)
        cells += "{" + QByteArray::number(i) + ", " + QByteArray::number(i + 1) + ", " +
                 QByteArray::number(n + 2 + i) + ", " + QByteArray::number(n + 1 + i) + "}, ";
    const QByteArray text =
        "Simulation{ name = 'hm', options = { maxThreads = " + QByteArray::number(threads) + " } }\n" +
        hmtest::declarations("'u', 'P'", 2) +
        "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'Kn', unit = 'kPa/m' }, "
        "{ id = 'Ks', unit = 'kPa/m' }, { id = 'Gap', unit = 'm' }, { id = 'uf' }, { id = 'h', unit = 'm' }, "
        "{ id = 'Iopen' }, { id = 'Lkt' }, { id = 'Lkb' }, { id = 'Sn' }, { id = 'Ts' }, { id = 'ed' } }, values = {{ "
        "id = 'one', Kn = 1e6, Ks = 1e6, Gap = 1e-3, uf = 1e-6, h = 1, Iopen = 0, Lkt = 1e-9, Lkb = 1e-9, Sn = 20, "
        "Ts = 100, ed = 2e-4 }} }\n"
        "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', stateVars = { 'u', "
        "'P' }, cellProperties = { 'mat' }, nodeData = { " + nodes + " }, cellData = {{ cellType = 'int2dl4', "
        "cellGroup = 'all', mat = 1, cellList = { " + cells + " } }}, nodeSetData = { { id = 'bottom', nodeList = { " +
        bottom + " } }, { id = 'top', nodeList = { " + top + " } } } }\n"
        "BoundaryCondition{ id = 'supports', type = 'node displacements', mesh = 'm', properties = { "
        "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 } }, nodeValues = { { 'bottom', 0, 0 }, "
        "{ 'top', 0 } } }\n"
        "BoundaryCondition{ id = 'pressure', type = 'node pore pressure', mesh = 'm', properties = { "
        "{ id = 'P', unit = 'kPa' } }, nodeValues = { { 1, 0 }, { " + QByteArray::number(n + 2) + ", 0 } } }\n"
        "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
        "PhysicalMethod{ id = 'hm', typeName = 'HmCoupledFemPhysics.Interface', type = 'fem', mesh = 'm', "
        "materials = '" + (cohesive ? "cohesiveLinearSoftening" : "elasticInterface") +
        "', boundaryConditions = { 'supports', 'pressure' }" + (cohesive ? ", permeabilityUpdate = true" : "") +
        " }\n";
    const char* const steps = "local s = fem.initTransientSolver('hm', 'ns')\n"
                              "local bc = modelData:boundaryCondition('pressure')\n"
                              "for step = 1, 6 do\n"
                              "  local p = ({ 100, 200, 250, 120, 80, 150 })[step]\n"
                              "  for line = 1, 2 do\n"
                              "    bc:propertyAccessor('P'):setValue(line, p)\n"
                              "    bc:reloadNodeBoundaryData(line)\n"
                              "  end\n"
                              "  fem.update(s, 'fixedBcsChanged')\n"
                              "  setCurrentTime(step)\n"
                              "  fem.transientStep(s, 1, true)\n"
                              "end\n";
    return run(text, "m", steps, log);
}

TEST(HmThreads, WorkerThreadsAssembleTheSameJoints)
{
    for (const bool cohesive : {false, true}) {
        SCOPED_TRACE(cohesive ? "cohesive" : "elastic");
        std::string log;
        const auto reference = joints(0, cohesive, log);
        ASSERT_GT(reference.count("P"), 0u) << log;
        // The open elastic joint has carried the pressure to the sealed end;
        // the cohesive one has opened at the inlet, its aperture following
        // the jump past the initial gap.
        if (cohesive) {
            const std::vector<double>& a = reference.at("An");
            EXPECT_GT(*std::max_element(a.begin(), a.end()), 1e-3) << log;
        } else {
            EXPECT_GT(reference.at("P")[24], 1.0) << log;
        }
        for (int threads : {2, 4}) {
            SCOPED_TRACE(threads);
            hmtest::expectSameValues(reference, joints(threads, cohesive, log), 1e-9);
            EXPECT_GE(ovpFemMostElementWorkers(log), 1);
        }
    }
}

}  // namespace
