// The thick cylinder of the tutorial (quad8, linear temperatures, refine 2:
// 256 cells) and a heated plate of the staggered coupling assembled on the
// main thread and on worker threads: the same displacements, temperatures
// and stresses.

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

// Every node's u, T and S of mesh meshId after the script.
arma::vec solve(const QByteArray& text, const char* meshId, const char* script, std::string& log)
{
    // The model is local to this call, so a run shares no state with the one it is compared to.
    // The mesh pointer taken from it below is used only while the model is still alive.
    OvModelHarness model(ORVA_PLUGIN_DIR);
    const bool ok = ovpFemRunNotingElementThreads(model, OvModelHarness::withScript(text, script));
    log = model.log();
    OvMesh* mesh = ok ? model.mesh(QString::fromLatin1(meshId)) : nullptr;
    // An empty vector means failure to the tests, which check n_elem and print the log. That is
    // why the log is copied before this return.
    if (!mesh)
        return {};
    arma::vec out;
    // The order of the ids fixes the layout of the result: all values of u, then T, then S, node
    // by node within each. The plate test depends on u coming first.
    for (const char* id : {"u", "T", "S"}) {
        // The accessor is handed over to the caller, so the unique_ptr releases it on the early
        // return as well.
        std::unique_ptr<OvValueAccessor> ac(mesh->nodeValueAccessor(QString::fromLatin1(id), Unit(), mesh->logger()));
        if (!ac)
            return {};
        for (int k = 0; k < mesh->numNodes(); ++k)
            out = arma::join_cols(out, arma::vec(ac->value(k), ac->info()->size()));
    }
    return out;
}

arma::vec cylinder(int threads, const char* script, std::string& log)
{
    QFile file(QStringLiteral(ORVA_CYLINDER_MODEL));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The parameters go in front of the model text so that they are defined before the text is
    // read. With threads = 4 the first line is "userParams = { refine = 2, threads = 4 }".
    const QByteArray params = "userParams = { refine = 2, threads = " + QByteArray::number(threads) + " }\n";
    return solve(params + file.readAll(), "ring", script, log);
}

TEST(TmThreads, WorkerThreadsAssembleTheSameCylinder)
{
    // The second script takes one explicit solver step instead of calling fem.solve, so both ways
    // into the assembly are compared. Its assert stops the script when the step returns anything
    // but 1.
    const char* const newton = "local s = fem.solverInit('tm', 'solver', {incrementsStrategy = 'load control', "
                               "iterationsStrategy = 'load control', loadPredictorIncrement = 1}) "
                               "local v = fem.solverStep(s, 1) assert(v == 1)";
    for (const char* script : {"fem.solve('tm', 'solver')", newton}) {
        SCOPED_TRACE(script);
        std::string log;
        // Zero threads gives the reference run, in which no workers are asked for.
        const arma::vec reference = cylinder(0, script, log);
        ASSERT_GT(reference.n_elem, 0u) << log;
        for (int threads : {2, 4}) {
            const arma::vec v = cylinder(threads, script, log);
            // The sizes must agree before the subtraction, and a failed run, which yields an empty
            // vector, ends here with its log.
            ASSERT_EQ(v.n_elem, reference.n_elem) << log;
            // Threads may add element contributions in another order, and floating-point sums then
            // round differently, so exact equality is not asked for. The bound is relative to the
            // largest entry of the joined vector.
            EXPECT_LT(arma::abs(v - reference).max(), 1e-10 * arma::abs(reference).max()) << threads << " threads";
            // Equal results would also come from a run whose workers stayed idle, so the log has
            // to show at least one worker that took elements.
            EXPECT_GE(ovpFemMostElementWorkers(log), 1) << threads << " threads";
        }
    }
}

// A 1 m plate of 12 x 12 quad4 cells in plane strain, the left edge at
// 100 K, the right one at 0, clamped on the left, on rollers at the bottom:
// heat, solid and the staggered coupling solved together.
arma::vec plate(int threads, const char* script, std::string& log)
{
    const int n = 12;
    QByteArray nodes, cells, hot, cold, left, bottom;
    // Node ids start at 1 and run along x first, 13 to a row: i = 12, j = 0 gives 13 and i = 0, j
    // = 1 gives 14.
    auto id = [&](int i, int j) { return QByteArray::number(1 + i + (n + 1) * j); };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            nodes += "{" + QByteArray::number(double(i) / n) + ", " + QByteArray::number(double(j) / n) + "}, ";
            if (i == 0) {
                hot += "{" + id(i, j) + ", 100}, ";
                left += "{" + id(i, j) + ", 0, 0}, ";
            }
            if (i == n)
                cold += "{" + id(i, j) + ", 0}, ";
            // The corner at i = 0 is already in the left list with both displacements, so it is
            // left out here. The nil stands in for ux, leaving uy = 0 as the roller condition.
            if (j == 0 && i > 0)
                bottom += "{" + id(i, j) + ", nil, 0}, ";
        }
    // Corners are listed counter-clockwise, so the first cell is 1, 2, 15, 14.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            cells += "{" + id(i, j) + ", " + id(i + 1, j) + ", " + id(i + 1, j + 1) + ", " + id(i, j + 1) + "}, ";
    // Here the thread count goes in through the maxThreads option of the Simulation, not through
    // userParams as for the cylinder.
    const QByteArray text =
        "Simulation{ name = 'tm', options = { maxThreads = " + QByteArray::number(threads) + " } }\n"
        "StateVar{ id = 'T', unit = 'K' }\n"
        "StateVar{ id = 'u', unit = 'm', dim = 2 }\n"
        "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'E', unit = 'kPa' }, "
        "{ id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'k' }, { id = 'alpha' } }, values = {{ id = 'one', "
        "E = 1e6, nu = 0.25, h = 1, k = 1, alpha = 1e-5 }} }\n"
        "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', "
        "stateVars = { 'T', 'u' }, cellProperties = { 'mat' }, nodeData = { " + nodes +
        " }, cellData = {{ cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = { " + cells + " } }} }\n"
        "BoundaryCondition{ id = 'temperatures', type = 'node temperature', mesh = 'm', properties = { { id = 'T', "
        "unit = 'K' } }, nodeValues = { " + hot + cold + " } }\n"
        "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = { { id = 'ux', "
        "unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 } }, nodeValues = { " + left + bottom +
        " } }\n"
        "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
        "PhysicalMethod{ id = 'heat', typeName = 'HeatFemPhysics.heat', type = 'fem', mesh = 'm', "
        "boundaryConditions = { 'temperatures' } }\n"
        "PhysicalMethod{ id = 'solid', typeName = 'SolidFemPhysics.PlaneStrain', type = 'fem', mesh = 'm', "
        "materials = 'elastic', stressMode = 'node', boundaryConditions = { 'fix' } }\n"
        "PhysicalMethod{ id = 'tm', typeName = 'TmCoupledFemPhysics.PlaneStrain', type = 'fem', mesh = 'm', "
        "materials = 'elastic', stressMode = 'node', referenceT = 0 }\n";
    return solve(text, "m", script, log);
}

TEST(TmThreads, WorkerThreadsAssembleTheSameStaggeredPlate)
{
    const char* const newton = "local s = fem.solverInit({'heat', 'solid', 'tm'}, 'ns', {incrementsStrategy = "
                               "'load control', iterationsStrategy = 'load control', loadPredictorIncrement = 1}) "
                               "assert(fem.solverStep(s, 1) == 1)";
    for (const char* script : {"fem.solve({'heat', 'solid', 'tm'}, 'ns')", newton}) {
        SCOPED_TRACE(script);
        std::string log;
        const arma::vec reference = plate(0, script, log);
        // This also guards the head() call below, which needs the 2 * 169 values of u: two
        // components at 13 x 13 nodes.
        ASSERT_GT(reference.n_elem, 0u) << log;
        // The plate has moved: the thermal load reached the solve.
        EXPECT_GT(arma::abs(reference.head(2 * 169)).max(), 1e-5) << log;
        for (int threads : {2, 4}) {
            const arma::vec v = plate(threads, script, log);
            ASSERT_EQ(v.n_elem, reference.n_elem) << log;
            EXPECT_LT(arma::abs(v - reference).max(), 1e-10 * arma::abs(reference).max()) << threads << " threads";
            EXPECT_GE(ovpFemMostElementWorkers(log), 1) << threads << " threads";
        }
    }
}

}  // namespace
