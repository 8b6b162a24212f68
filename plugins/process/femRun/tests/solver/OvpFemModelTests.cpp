// The fem functions as a model file meets them: the driver loads femRun, the
// direct solver, the mesh plugin and the diffusion test physics from their
// folders, and the solution script calls the fem table.

#include "log/OvLog.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "solver/OvKeptMemory.h"
#include "testsupport/OvModelHarness.h"

#include <luakit/LuaEnv.h>

#include <gtest/gtest.h>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

// Gives the tests a short cycle: load() joins the model text with the solution script, run()
// executes that script, and nodeValue() then reads the computed state back from the mesh.
// nodeValue() looks the mesh up by the fixed id 'm', so a model text used with it has to give its
// mesh that id. The tests stop at a failed load() or run() and print the captured log, because the
// values read afterwards would mean nothing.
class Model : public OvModelHarness
{
public:
    // The base class takes the plugin folders as one string separated by ';'. Both are needed, as
    // the model texts name the test physics as well as the mesh and solver types.
    Model() : OvModelHarness(ORVA_PLUGIN_DIR ";" ORVA_DIFFUSION_PLUGIN_DIR) {}
    bool load(const QByteArray& text, const QByteArray& script) { return loadModel(withScript(text, script)); }
    // Nodes count from 0 here but from 1 in the model text: nodeValue("T", 0) reads the node that
    // a cell list calls 1. The result is the first component of the value.
    double nodeValue(const QString& id, int node) const
    {
        const OvMesh* m = mesh("m");
        // The caller owns the accessor. The double is copied out by the return before unique_ptr
        // frees it, so no pointer into the accessor escapes.
        std::unique_ptr<OvValueAccessor> acc(m->nodeValueAccessor(id, Unit(), m->logger()));
        return *acc->value(node);
    }
};

// A bar of n bar2 elements over [0, 2] with k = 1.5, s = 3 and T = 0 at both
// ends; the closed form is s x (L - x) / (2 k).
QByteArray barModel(int n, const QByteArray& physicsKeys = QByteArray())
{
    QByteArray nodes, cells;
    // n elements need n + 1 nodes, hence the inclusive bound. Seventeen significant digits let the
    // text read back as the same double, so the x that a test recomputes is the x of the node.
    for (int i = 0; i <= n; ++i)
        nodes += "{" + QByteArray::number(2.0 * i / n, 'g', 17) + "},";
    // Cell lists count nodes from 1: n = 2 gives {1,2},{2,3}.
    for (int i = 1; i <= n; ++i)
        cells += "{" + QByteArray::number(i) + "," + QByteArray::number(i + 1) + "},";
    // physicsKeys lands behind the fixed list inside the PhysicalMethod table, so a non-empty
    // value has to start with a comma. The fixed list holds the two end nodes, 1 and n + 1, at 0;
    // for n = 8 these are nodes 1 and 9. Some tests replace pieces of this text, such as "s =
    // 3.0," and "NumericalSolver{", and depend on their exact spelling.
    return "Simulation{ name = 'bar', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'T', description = 'Temperature' }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 1, coordinateUnit = 'm', stateVars = {'T'},"
           " nodeData = {" + nodes + "}, cellData = {{ cellType = 'bar2', cellGroup = 'all', cellList = {" + cells +
           "} }} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'heat', typeName = 'TestDiffusion.diffusion', type = 'fem', mesh = 'm',"
           " k = 1.5, s = 3.0, fixed = {{1, 0.0}, {" + QByteArray::number(n + 1) + ", 0.0}}" + physicsKeys + " }\n";
}

// Raises unless f(...) fails with exactly the message.
const QByteArray expectError =
    "local function expectError(message, f, ...)\n"
    "  local ok, err = pcall(f, ...)\n"
    "  if ok then error('no error, expecting: ' .. message) end\n"
    "  if err ~= message then error('got \"' .. tostring(err) .. '\" expecting \"' .. message .. '\"') end\n"
    "end\n";

// With s = 3 and k = 1.5 the closed form reduces to x (2 - x), which is 0 at both ends and 1 in
// the middle. Linear elements under a constant source are exact at the nodes of a bar, so eight
// elements are enough for a tolerance at rounding level.
TEST(FemModel, SolveGivesTheClosedFormInTheNodeStateVariable)
{
    const int n = 8;
    Model model;
    ASSERT_TRUE(model.load(barModel(n), "fem.solve('heat', 'ns')")) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    for (int i = 0; i <= n; ++i) {
        const double x = 2.0 * i / n, exact = 3.0 * x * (2.0 - x) / (2 * 1.5);
        // The tolerance is relative above 1 and absolute below, so the end nodes, where the exact
        // value is 0, can be compared too.
        EXPECT_NEAR(model.nodeValue("T", i), exact, 1e-12 * std::max(1.0, exact)) << i;
    }
}

// Moves the source of 3 out of the physics and feeds it in through another traversal. The expected
// field stays x (2 - x), so a traversal that is skipped gives 0 and one that is visited twice
// gives double the values.
TEST(FemModel, CellConditionsAndExternalLoadsAddTheirSourceThroughTheTraversals)
{
    const int n = 4;
    QByteArray cells;
    // The cell values list cells from 1 and give 'q' the value 0; the strength of 3 comes from the
    // physics key bcSource.
    for (int i = 1; i <= n; ++i)
        cells += "{" + QByteArray::number(i) + ", 0},";
    // The same closed form, with the source given by a cell condition on
    // every cell, or by an external load over every cell, instead of the
    // physics.
    const QByteArray sources[] = {", boundaryConditions = {'src'}, bcSource = 3.0",
                                  ", externalLoads = { source = 'T' }, loadSource = 3.0"};
    // The model text is built afresh in each pass, since the two replacements below change it in
    // place.
    for (const QByteArray& source : sources) {
        QByteArray model = barModel(n, source);
        // This replaces literal text and does nothing when the text is not found. The physics
        // would then keep its own source of 3 beside the added one, and T at x = 1 would be 2
        // instead of 1.
        model.replace("s = 3.0,", "s = 0.0,");
        // The condition goes in ahead of the solver and the physics, so 'src' is defined before
        // the physics names it. It is present in both passes, but just the first one refers to it.
        model.replace("NumericalSolver{", "BoundaryCondition{ id = 'src', type = 'cellSource', mesh = 'm', properties = "
                                          "{{ id = 'q' }}, cellValues = {" + cells + "} }\nNumericalSolver{");
        Model m;
        ASSERT_TRUE(m.load(model, "fem.solve('heat', 'ns')")) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        for (int i = 0; i <= n; ++i) {
            const double x = 2.0 * i / n, exact = 3.0 * x * (2.0 - x) / (2 * 1.5);
            EXPECT_NEAR(m.nodeValue("T", i), exact, 1e-12 * std::max(1.0, exact)) << source.constData() << " " << i;
        }
    }
}

// Nodes 3 and 4 both lie at x = 1 but are separate unknowns, and no cell connects them. The right
// bar has a flux at its end and no prescribed value, so its temperature level is determined
// through the contact pair alone.
TEST(FemModel, ContactPairsJoinTwoBarsThroughTheContactTraversal)
{
    // Bars [0, 1] and [1, 2] joined at x = 1 by a conductance of 2: with T = 0
    // at x = 0 and a flux of 3 into x = 2, T jumps by 3 / 2 across the joint.
    const QByteArray model =
        "Simulation{ name = 'bars', options = { maxThreads = 0 } }\n"
        "StateVar{ id = 'T' }\n"
        "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 1, stateVars = {'T'},"
        " nodeData = {{0}, {0.5}, {1}, {1}, {1.5}, {2}},"
        " cellData = {{ cellType = 'bar2', cellList = {{1, 2}, {2, 3}, {4, 5}, {5, 6}} }} }\n"
        "ContactBoundaryCondition{ id = 'joint', type = 'link', mesh = 'm', properties = {{ id = 'h' }},"
        " materialList = {'a'}, propertyValues = {{ id = 'a:a', h = 1 }}, nodeValues = {{3, 'a'}, {4, 'a'}} }\n"
        "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
        "PhysicalMethod{ id = 'heat', typeName = 'TestDiffusion.diffusion', type = 'fem', mesh = 'm', k = 1.5,"
        " s = 0, contactStiffness = 2, contactConditions = {'joint'}, fixed = {{1, 0}}, fluxes = {{6, 3}} }\n";
    Model m;
    ASSERT_TRUE(m.load(model, "fem.solve('heat', 'ns')")) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    // A flux of 3 with k = 1.5 gives a slope of 2, so T rises by 1 over each element of length
    // 0.5: 0, 1, 2 on the left bar. The joint adds 1.5, and the right bar continues with 3.5, 4.5,
    // 5.5.
    const double expected[] = {0.0, 1.0, 2.0, 3.5, 4.5, 5.5};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(m.nodeValue("T", i), expected[i], 1e-12) << i;
}

// Follows one handle through its life: init, step, residual, update, another step, release. A
// second release of the same handle passes quietly, while a step on it, or a release of something
// that is no handle, raises an error.
TEST(FemModel, HandleFunctionsRunAndReleaseTheLinearSolver)
{
    Model model;
    // fem.linearResidual returns one value by default and three when its second argument is true;
    // select('#', ...) counts them, so an extra nil would be noticed. The residual is taken after
    // a step, which is why it has to be near zero.
    ASSERT_TRUE(model.load(barModel(4), expectError +
                                            "local s = fem.initLinearSolver({'heat'}, 'ns', { assemblerDofMode = "
                                            "'add fixed dofs' })\n"
                                            "fem.linearStep(s)\n"
                                            "local r = fem.linearResidual(s)\n"
                                            "assert(select('#', fem.linearResidual(s)) == 1)\n"
                                            "local a, b, c = fem.linearResidual(s, true)\n"
                                            "assert(math.abs(r) < 1e-9 and b ~= nil and c ~= nil)\n"
                                            "fem.update(s, {'DOFSADDED'})\n"
                                            "fem.update(s)\n"
                                            "fem.linearStep(s)\n"
                                            "expectError('Invalid mode parameter type in call to fem.update()', "
                                            "fem.update, s, true)\n"
                                            "fem.release(s)\n"
                                            "fem.release(s)\n"
                                            "expectError('Invalid solver parameter in call to fem.linearStep()', "
                                            "fem.linearStep, s)\n"
                                            "expectError('Invalid solver parameter in call to fem.linearResidual()', "
                                            "fem.linearResidual, io.stdout)\n"
                                            "expectError('Invalid solver prameter in call to fem.release()', "
                                            "fem.release, 3)\n"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    // Node 2 of the five sits at x = 1, where s x (L - x) / (2 k) = 3 x 1 x 1 / 3 = 1. The step
    // after the updates has to arrive at this value again.
    EXPECT_NEAR(model.nodeValue("T", 2), 3.0 * 1.0 * 1.0 / 3.0, 1e-12);
}

// What the direct solver keeps for its next solve, as the script sees it
// through a global keptBytes(), and its factorisations, counted from its
// trace between the script's marks: the same system solved again takes the
// kept factor (fem.solve, fem.run, a linear full Newton run in either
// nonlinear solver, a second handle's step), fem.release of one of two
// handles on the solver keeps the factor the other uses, and the release of
// the last live one (a released handle a state dump still holds is not), or
// the end of the run, gives everything back.
TEST(FemModel, AKeptFactorServesTheSameSystemUntilItsLastHandleIsReleased)
{
    // The kept total is compared with this starting value instead of 0, so the test does not
    // depend on what was kept before it began.
    const quint64 keptBefore = OvKeptMemory::total();
    {
        Model model;
        // Each print opens a section of the log, and the loop further down counts the solver's
        // trace lines per section. Four steps of 0.25 bring the load to 1 in the newton sections.
        // keptBytes is not defined yet when this text is loaded; the script looks the global up
        // when it runs. The last fem.solve leaves a factor behind on purpose, for the check made
        // after the run.
        ASSERT_TRUE(model.load(
            barModel(8),
            "local newton = { type = 'static nonlinear', newtonRaphsonMode = 'full', loadPredictorIncrement = 0.25,"
            " loadMaxIncrement = 0.25, tolerance = 1e-10 }\n"
            "assert(keptBytes() == 0)\n"
            "print('mark solves')\n"
            "fem.solve('heat', 'ns')\n"
            "local kept = keptBytes()\n"
            "assert(kept > 0, 'fem.solve keeps its factor')\n"
            "fem.solve('heat', 'ns')\n"
            "fem.solve('heat', 'ns')\n"
            "assert(keptBytes() == kept, 'the same factor')\n"
            "for _, init in ipairs({ fem.init, fem.solverInit }) do\n"
            "  print('mark newton')\n"
            "  local s = init('heat', 'ns', newton)\n"
            "  local step = init == fem.init and fem.step or fem.solverStep\n"
            "  for k = 1, 4 do step(s, k) end\n"
            "  fem.release(s)\n"
            "  assert(keptBytes() == 0, 'the last handle released')\n"
            "end\n"
            "print('mark handles')\n"
            "local a = fem.initLinearSolver('heat', 'ns')\n"
            "local b = fem.initLinearSolver('heat', 'ns', { resultAttributePrefix = 'second' })\n"
            "fem.linearStep(a)\n"
            "fem.linearStep(b)\n"
            "fem.release(a)\n"
            "assert(keptBytes() > 0, 'the other handle keeps its factor')\n"
            "fem.linearStep(b)\n"
            "fem.release(b)\n"
            "assert(keptBytes() == 0, 'after the last fem.release')\n"
            "print('mark dumped')\n"
            "local dump = StateDump({})\n"
            "a = fem.initLinearSolver('heat', 'ns')\n"
            "b = fem.initLinearSolver('heat', 'ns', { resultAttributePrefix = 'second' })\n"
            "assert(dump:addGroupItem(a), 'a in the state dump')\n"
            "fem.linearStep(a)\n"
            "fem.linearStep(b)\n"
            "fem.release(a)\n"
            "assert(keptBytes() > 0, 'b keeps its factor')\n"
            "fem.release(b)\n"
            "assert(keptBytes() == 0, 'a released handle the dump holds is not live: ' .. keptBytes() ..\n"
            "  ' bytes kept')\n"
            "print('mark runs')\n"
            "for k = 1, 3 do fem.run('heat', 'ns') end\n"
            "print('mark end')\n"
            "fem.solve('heat', 'ns')\n"))
            << model.log();
        // The solver object exists once the model is loaded. It is checked for null here because
        // the Lua function below dereferences it without a test.
        OvNumSolver* solver = model.data()->solutionData()->numSolvers().value("ns");
        ASSERT_NE(solver, nullptr);
        lua_State* L = model.simulation().env()->state();
        // A lambda used as a C function for Lua cannot capture, so the solver pointer travels as
        // the closure's first upvalue. Light userdata is a bare pointer that Lua neither owns nor
        // frees, so the solver has to live as long as the script may call keptBytes().
        lua_pushlightuserdata(L, solver);
        lua_pushcclosure(
            L,
            [](lua_State* S) {
                const auto* s = static_cast<const OvNumSolver*>(lua_touserdata(S, lua_upvalueindex(1)));
                // The byte count becomes a Lua number; a double holds integers up to 2^53 exactly,
                // so the equality tests in the script are meaningful.
                lua_pushnumber(S, double(s->keptBytes()));
                return 1;
            },
            1);
        // This has to happen between load() and run(): the solver is found after the first, and
        // the script needs the global during the second.
        lua_setglobal(L, "keptBytes");
        // The counting below reads trace lines, so tracing has to be on during the run.
        OvSetLogLevels({{"*", true}, {"*.extinfo", false}});
        const bool ran = model.run();
        // Tracing is switched off before the result is checked, because a failing ASSERT leaves
        // the function at once and would leave it on for later tests.
        OvSetLogLevels({{"*.trace", false}});
        ASSERT_TRUE(ran) << model.log();
        EXPECT_NEAR(model.nodeValue("T", 4), 3.0 * 1.0 * 1.0 / 3.0, 1e-12);
        // Factorisations and kept-factor solves between the marks.
        QStringList marks;
        // One pair per mark: factorisations first, solves with the kept factor second. It grows
        // together with marks, so counts[k] belongs to marks[k].
        QList<QPair<int, int>> counts;
        for (const QString& line : QString::fromStdString(model.log()).split('\n')) {
            // A mark line starts a new section. "mark " has five characters, so "mark solves"
            // gives "solves".
            const int mark = line.indexOf(QLatin1String("mark "));
            if (mark >= 0) {
                marks << line.mid(mark + 5).trimmed();
                counts.append({0, 0});
            } else if (!counts.isEmpty() && line.contains(QLatin1String("DirectSolver: Cholesky factorisation of"))) {
                ++counts.last().first;
            } else if (!counts.isEmpty() && line.contains(QLatin1String("by the kept Cholesky factor"))) {
                ++counts.last().second;
            }
        }
        // Checked with ASSERT before the counts are indexed, since counts[5] exists only if the
        // marks came through. "newton" appears twice because the script loops over fem.init and
        // fem.solverInit.
        ASSERT_EQ(marks, QStringList({"solves", "newton", "newton", "handles", "dumped", "runs", "end"}))
            << model.log();
        // Three solves of one system: the first factorises, the other two take the kept factor.
        EXPECT_EQ(counts[0], qMakePair(1, 2)) << "fem.solve";
        for (int k : {1, 2}) {
            EXPECT_EQ(counts[k].first, 1) << "full Newton, solver " << k;
            // Four steps with a single factorisation leave at least three solves to the kept
            // factor. It is a lower bound because a step may iterate more than once.
            EXPECT_GE(counts[k].second, 3) << "full Newton, solver " << k;
        }
        // The steps a, b, b make three solves on one factor, the last of them after a was
        // released.
        EXPECT_EQ(counts[3], qMakePair(1, 2)) << "two handles";
        // One step by a and one by b: the second takes the factor made by the first.
        EXPECT_EQ(counts[4], qMakePair(1, 1)) << "two handles, one of them in a state dump";
        EXPECT_EQ(counts[5], qMakePair(1, 2)) << "fem.run";
        // run() has returned but the model still exists, and so does the factor of the closing
        // fem.solve. The end of this block destroys the model, after which the total has to be
        // back at its starting value.
        EXPECT_GT(OvKeptMemory::total(), keptBefore) << "the last fem.solve's factor, kept to the end of the run";
    }
    EXPECT_EQ(OvKeptMemory::total(), keptBefore) << "the end of the run";
}

// A released solver that a state dump still holds leaves its result
// attributes (fem.iter, fem.iterErr) to the next solver of the same prefix,
// also once the mesh has changed after its release.
TEST(FemModel, AReleasedSolverADumpHoldsLeavesItsResultNamesToTheNext)
{
    Model model;
    // All three solvers, the one inside fem.solve included, use the default prefix and so want the
    // same attribute names. The mesh change comes after the release because it makes a solver set
    // itself up again, and the released one must not claim the names back at that moment.
    ASSERT_TRUE(model.load(barModel(4), "local dump = StateDump({})\n"
                                        "local s = fem.initLinearSolver('heat', 'ns')\n"
                                        "assert(dump:addGroupItem(s), 's in the state dump')\n"
                                        "fem.linearStep(s)\n"
                                        "fem.release(s)\n"
                                        "fem.solve('heat', 'ns')\n"
                                        "modelData:mesh('m'):emitMeshChanged()\n"
                                        "local t = fem.initLinearSolver('heat', 'ns')\n"
                                        "fem.linearStep(t)\n"
                                        "fem.release(t)\n"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    EXPECT_NEAR(model.nodeValue("T", 2), 3.0 * 1.0 * 1.0 / 3.0, 1e-12);
}

TEST(FemModel, ArgumentErrorsNameTheCall)
{
    Model model;
    // 'heat2' is a valid physics on a mesh of its own, so passing it together with 'heat' reaches
    // the check for a shared mesh and not an earlier one.
    const QByteArray second = "Mesh{ id = 'm2', typeName = 'OrvaMesh.elem', coordinateDim = 1, stateVars = {'T'},"
                              " nodeData = {{0}, {1}}, cellData = {{ cellType = 'bar2', cellList = {{1, 2}} }} }\n"
                              "PhysicalMethod{ id = 'heat2', typeName = 'TestDiffusion.diffusion', type = 'fem',"
                              " mesh = 'm2', k = 1, s = 0 }\n";
    // The last line stands outside expectError: a string in place of the option table has to be
    // accepted, and an error there would make run() fail.
    ASSERT_TRUE(model.load(barModel(2) + second,
                           expectError +
                               "expectError('All physics objects in call to fem.solve() should share the same "
                               "mesh.', fem.solve, {'heat', 'heat2'}, 'ns')\n" +
                               "expectError('Missing physics object(s) in call to fem.solve()', fem.solve, {}, 'ns')\n"
                               "expectError(\"Physics object 'nope' not found or not of FEM physics type in call to "
                               "fem.solve()\", fem.solve, 'nope', 'ns')\n"
                               "expectError(\"Numeric solver 'x' not found in call to fem.initLinearSolver()\", "
                               "fem.initLinearSolver, 'heat', 'x')\n"
                               "expectError('First parameter in call to fem.solve() should be a string or a "
                               "table.', fem.solve, true, 'ns')\n"
                               "expectError('Invalid value for option field convergenceCriterion. Expecting one "
                               "name.', fem.solve, 'heat', 'ns', { convergenceCriterion = {'load', 'flux'} })\n"
                               "fem.solve('heat', 'ns', 'not a table')\n"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
}

// The step value of every step function: finite, never a time that runs
// back, an iteration that is an integer within int.
TEST(FemModel, StepValuesAreRefusedNamingTheCall)
{
    Model model;
    // One solver for each family of step functions, released before the next is made. 0/0 and 1/0
    // are Lua's ways to write nan and inf. 2^32 + 1 = 4294967297 matters because cutting it to 32
    // bits would give 1, a valid iteration number, so it has to be refused before the conversion.
    ASSERT_TRUE(model.load(barModel(4),
                           expectError +
                               "local t = fem.initTransientSolver('heat', 'ns', {}, true)\n"
                               "expectError('Invalid step value nan in call to fem.transientLinearStep(). Expecting "
                               "a finite number.', fem.transientLinearStep, t, 0/0, 1)\n"
                               "expectError('Invalid time increment -1 in call to fem.transientLinearStep(). "
                               "Expecting a number >= 0.', fem.transientLinearStep, t, -1, 1)\n"
                               "expectError('Invalid iteration 2.5 in call to fem.transientLinearStep(). Expecting "
                               "an integer.', fem.transientLinearStep, t, 1, 2.5)\n"
                               "expectError('Invalid iteration 4294967297 in call to fem.transientLinearStep(). "
                               "Expecting an integer.', fem.transientLinearStep, t, 1, 2^32 + 1)\n"
                               "expectError('Invalid step value inf in call to fem.transientLinearResidual(). "
                               "Expecting a finite number.', fem.transientLinearResidual, t, 1/0)\n"
                               "fem.release(t)\n"
                               "local n = fem.init('heat', 'ns', { type = 'transient nonlinear' })\n"
                               "expectError('Invalid time increment -0.5 in call to fem.step(). Expecting a number "
                               ">= 0.', fem.step, n, -0.5)\n"
                               "fem.release(n)\n"
                               "local s = fem.init('heat', 'ns', { type = 'static linear', stepsMax = 1 })\n"
                               "expectError('Invalid step value -inf in call to fem.step(). Expecting a finite "
                               "number.', fem.step, s, -1/0)\n"
                               "fem.release(s)\n"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
}

TEST(FemModel, NewtonStepsOfAPhysicsWithoutInternalForcesFailWithoutCrashing)
{
    // The diffusion physics gives K and Fe only: the iterations, which leave
    // Fe out of their assemblies, never balance it, and the step fails.
    Model model;
    // The failed step has to arrive as a Lua error that pcall can catch, so the script itself ends
    // normally and run() succeeds.
    ASSERT_TRUE(model.load(barModel(4), expectError +
                                            "local s = fem.solverInit('heat', 'ns', {incrementsStrategy = 'load "
                                            "control', iterationsStrategy = 'load control', attemptsMax = 1})\n"
                                            "expectError('Error executing fem.solverStep()', fem.solverStep, s, 1)\n"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
}

TEST(FemModel, AHarnessEndedInsideAnotherLeavesItsLogCapture)
{
    // The inner harness is created and destroyed while the outer one is capturing. If its end
    // removed the capture as a whole, the warning logged next would not reach the outer log.
    Model outer;
    { Model inner; }
    OvPanicLogger().log(WarningLevel, QStringLiteral("after the inner harness"));
    EXPECT_TRUE(outer.logged("after the inner harness"));
}

}  // namespace
