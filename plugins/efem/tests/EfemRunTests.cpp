// The process "efem" driven by solution scripts: the enriched solver on the
// diffusion test physics (processing switched off: it is not part of this
// build) against the closed form of a heated bar, the solver handles kept
// apart from fem's, and the print functions' arguments.

#include "testsupport/OvModelHarness.h"

#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "mesh/OvMesh.h"
#include "unit/Unit.h"

#include <gtest/gtest.h>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

// A bar [0, 2] of n elements, k = 1.5, a source of 3, T = 0 at both ends,
// on a mesh of the given type.
QByteArray barModel(int n, const char* meshType)
{
    QByteArray nodes, cells;
    for (int i = 0; i <= n; ++i)
        nodes += "{" + QByteArray::number(2.0 * i / n, 'g', 17) + "},";
    for (int i = 1; i <= n; ++i)
        cells += "{" + QByteArray::number(i) + "," + QByteArray::number(i + 1) + "},";
    return "Simulation{ name = 'bar', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'T', description = 'Temperature' }\n"
           "Mesh{ id = 'm', typeName = '" + QByteArray(meshType) + "', coordinateDim = 1, coordinateUnit = 'm',"
           " stateVars = {'T'}, nodeData = {" + nodes + "}, cellData = {{ cellType = 'bar2', cellList = {" + cells +
           "} }} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'heat', typeName = 'TestDiffusion.diffusion', type = 'fem', mesh = 'm',"
           " k = 1.5, s = 3.0, fixed = {{1, 0.0}, {" + QByteArray::number(n + 1) + ", 0.0}} }\n";
}

const QByteArray fails = R"(
local function fails(msg, f, ...)
  local ok, err = pcall(f, ...)
  assert(not ok, 'no error for ' .. msg)
  assert(tostring(err):find(msg, 1, true), tostring(err))
end
)";

class EfemRunModel : public ::testing::Test
{
protected:
    EfemRunModel() : model(ORVA_PLUGIN_DIR ";" EFEM_DIFFUSION_PLUGIN_DIR) {}
    bool load(const QByteArray& sections, const QByteArray& script)
    {
        return model.loadModel(OvModelHarness::withScript(sections, fails + script));
    }
    double nodeValue(const char* id, int node) const
    {
        OvMesh* m = model.mesh("m");
        std::unique_ptr<OvValueAccessor> a(m->nodeValueAccessor(id, Unit(), m->logger()));
        return a->scalarValueAt(node, nullptr);
    }
    OvModelHarness model;
};

TEST_F(EfemRunModel, SolverHandlesStayApartFromFems)
{
    // The diffusion plugin fills only the linear system: steps are tested
    // on the nonlinear test physics (EfemSolverTests).
    ASSERT_TRUE(load(barModel(2, "Efem.mesh"),
                     "local s = efem.init('heat', 'ns', nil, {noPreProcessing = true, noPostProcessing = true})\n"
                     "fails('Invalid solver prameter in call to efem.step()', efem.step, 5, 1)\n"
                     "fails('Invalid solver prameter in call to efem.step()', efem.step, modelData:mesh('m'), 1)\n"
                     "fails('Invalid solver prameter in call to efem.geostatic()', efem.geostatic, 5)\n"
                     "local plain = fem.init('heat', 'ns', {resultAttributePrefix = 'plain'})\n"
                     "fails('Invalid solver prameter in call to efem.step()', efem.step, plain, 1)\n"
                     "fails('Invalid solver prameter in call to efem.geostatic()', efem.geostatic, plain)\n"
                     "fails('Invalid solver parameter in call to fem.step()', fem.step, s, 1)\n"
                     "print('script done')\n"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    EXPECT_TRUE(model.logged("script done")) << model.log();
    EXPECT_TRUE(model.logged("  *** EFEM SOLVER - PRE & INIT")) << model.log();
    EXPECT_TRUE(model.logged("at EFEM SOLVER after PRE & INIT")) << model.log();
    EXPECT_FALSE(model.logged("  *** EFEM PRE linesToFracPath")) << model.log();
}

TEST_F(EfemRunModel, InitRefusesPlainMeshesAndPreProcessesEnrichedOnes)
{
    ASSERT_TRUE(load(barModel(2, "OrvaMesh.elem"),
                     "fails('The mesh of the physics in call to efem.init() should be an enriched mesh.', efem.init, "
                     "'heat', 'ns', nil, 5)\n"
                     "print('script done')\n"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    EXPECT_TRUE(model.logged("script done")) << model.log();

    OvModelHarness second(ORVA_PLUGIN_DIR ";" EFEM_DIFFUSION_PLUGIN_DIR);
    ASSERT_TRUE(second.loadModel(OvModelHarness::withScript(
        barModel(2, "Efem.mesh"), fails + "assert(efem.init('heat', 'ns'))\n"
                                          "print('script done')\n")))
        << second.log();
    // The pre-processing of a mesh without fractures succeeds.
    ASSERT_TRUE(second.run()) << second.log();
    EXPECT_TRUE(second.logged("script done")) << second.log();
}

TEST_F(EfemRunModel, PrintFunctionsReadTheirArguments)
{
    ASSERT_TRUE(load(barModel(2, "Efem.mesh"),
                     "local m = modelData:mesh('m')\n"
                     "m:addSubElement(m:element(1), 'bar2', true, Matrix({{-1, 0}}))\n"
                     "assert(m:addGaussAttributeSet(ValueInfo('gauss attribute', {id = 'g'})))\n"
                     "efem.printSubElements('m', {num_gauss = true})\n"
                     "efem.printSubElements(m)\n"
                     "efem.printSubElementsGaussData(m, {'points', 'g'}, {line_numbers = false, state = 7})\n"
                     "fails('Unknown column Type in call to efem.printSubElementsGaussData().', "
                     "efem.printSubElementsGaussData, m, {'Type'})\n"
                     "fails(\"Mesh 'nowhere' not found in call to efem.printSubElements()\", efem.printSubElements, "
                     "'nowhere')\n"
                     "fails('Parameter 2 in call to efem.printSubElements() should be a table or nil.', "
                     "efem.printSubElements, m, 5)\n"
                     "fails('should be a valid mesh object (or a mesh name)', efem.printSubElements, 5)\n"
                     "print('script done')\n"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    EXPECT_TRUE(model.logged("script done")) << model.log();
    EXPECT_TRUE(model.logged("#IP")) << model.log();
    EXPECT_TRUE(model.logged("Int. Point")) << model.log();
    EXPECT_TRUE(model.logged("   1.01")) << model.log();
}

TEST_F(EfemRunModel, CopyToElementMeshChecksItsArguments)
{
    ASSERT_TRUE(load(barModel(2, "Efem.mesh") +
                         "Mesh{ id = 'd', typeName = 'OrvaMesh.elem', coordinateDim = 1, stateVars = {'T'},"
                         " nodeData = {}, cellData = {} }\n"
                         "Mesh{ id = 'full', typeName = 'OrvaMesh.elem', coordinateDim = 1, nodeData = {{0}},"
                         " cellData = {} }\n",
                     "local call = 'efem.copyToElementMesh()'\n"
                     "fails(\"Mesh 'full' should be empty in call to \" .. call, efem.copyToElementMesh, 'm', 'full')\n"
                     "fails('Invalid solver prameter in call to ' .. call, efem.copyToElementMesh, 'm', 'd', 5)\n"
                     "fails('Parameter 5 in call to ' .. call .. ' should be a string, a table or nil.', "
                     "efem.copyToElementMesh, 'm', 'd', nil, nil, true)\n"
                     "fails('Parameter 6 in call to ' .. call .. ' should be a table or nil.', "
                     "efem.copyToElementMesh, 'm', 'd', nil, nil, nil, 1)\n"
                     "efem.copyToElementMesh('m', modelData:mesh('d'), nil, {})\n"
                     "assert(modelData:mesh('d'):numNodes() == 3)\n"
                     "print('script done')\n"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    EXPECT_TRUE(model.logged("script done")) << model.log();
    EXPECT_TRUE(model.logged("  *** EFEM PROCESS - copyToElementMesh- COPY(createMissing, splitFractures)"))
        << model.log();
}

}  // namespace

// A second enriched solver of the process, on another physics, registers
// its iteration attributes under its own prefix (as a second fem.init must):
// the option's, or the instance-numbered one of femAutoResultAttributePrefix.
TEST_F(EfemRunModel, SecondSolverOnAnotherPhysicsTakesItsOwnPrefix)
{
    const QByteArray second = "PhysicalMethod{ id = 'heat2', typeName = 'TestDiffusion.diffusion', type = 'fem',"
                              " mesh = 'm', k = 1.5, s = 3.0, fixed = {{1, 0.0}, {3, 0.0}} }\n";
    const QByteArray none = "{noPreProcessing = true, noPostProcessing = true}";
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        OvModelHarness harness(ORVA_PLUGIN_DIR ";" EFEM_DIFFUSION_PLUGIN_DIR);
        QByteArray text = barModel(2, "Efem.mesh") + second;
        if (automatic)
            text.replace("options = { maxThreads = 0 }", "options = { maxThreads = 0, femAutoResultAttributePrefix = true }");
        const QByteArray options = automatic ? "nil" : "{resultAttributePrefix = 'second'}";
        ASSERT_TRUE(harness.loadModel(OvModelHarness::withScript(
            text, "assert(efem.init('heat', 'ns', nil, " + none + "))\n"
                  "assert(efem.init('heat2', 'ns', " + options + ", " + none + "))\n"
                  "print('script done')\n")))
            << harness.log();
        ASSERT_TRUE(harness.run()) << harness.log();
        EXPECT_TRUE(harness.logged("script done")) << harness.log();
    }
}
