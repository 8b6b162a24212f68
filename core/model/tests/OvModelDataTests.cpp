/*
 * Tests the containers that hold a simulation's model and solution objects: registration by id,
 * numbering of state variable dofs and groups, and the printed summaries. Objects are handed over
 * as raw pointers, and the container owns them once an add call returns true; after false they
 * still belong to the caller. That is why refused objects here sit in a unique_ptr or on the
 * stack. Small stub plugins supply the pure virtual methods, and OvLogCapture collects the printed
 * lines for comparison.
 */
#include "model/OvModelData.h"
#include "model/OvNumSolver.h"
#include "model/OvPluginData.h"
#include "model/OvPropertySet.h"
#include "model/OvSolutionData.h"
#include "model/OvSpatialIndex.h"
#include "model/OvStateVar.h"
#include "model/OvUserFunction.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"

#include "log/OvLogCategory.h"
#include "plugin/OvPluginObjectFactory.h"

#include "OvLogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A state variable of nlin x ncol components.
OvStateVar* stateVar(const QString& id, int nlin, int ncol = 1, const QString& group = QString())
{
    // One component gives 0, a single column 1 and anything else 2: 1 x 1 is 0, 2 x 1 is 1 and 2 x
    // 2 is 2.
    const OvDimType dimType = nlin * ncol == 1 ? OvDimType(0) : ncol == 1 ? OvDimType(1) : OvDimType(2);
    auto* sv = new OvStateVar(
        new OvValueInfo(id, id + " description", Unit("m", false), OvValueSetKind(2), dimType, nlin, ncol));
    sv->setGroupName(group);
    return sv;
}

}  // namespace

// Walks through both ways to get a base dof: assigned in order of registration, or preset by the
// caller. The first way runs out after 64 dofs, the second is bound just by the range 0..63.
TEST(OvModelData, StateVarDofsFillUpTo64)
{
    OvModelData model;
    OvStateVar* a = stateVar("a", 32);
    OvStateVar* b = stateVar("b", 32);
    ASSERT_TRUE(model.addStateVar(a));
    ASSERT_TRUE(model.addStateVar(b));
    EXPECT_EQ(a->baseDof(), 0);
    // `a` took dofs 0..31, so `b` starts at 32 and fills the node up to 63.
    EXPECT_EQ(b->baseDof(), 32);
    EXPECT_EQ(model.numStateVarDofs(), 64);

    // Stays in the unique_ptr because the add is expected to fail. The refusal must leave the base
    // dof at -1, its unassigned value, and the id unregistered.
    std::unique_ptr<OvStateVar> c(stateVar("c", 1));
    EXPECT_FALSE(model.addStateVar(c.get()));
    EXPECT_EQ(c->baseDof(), -1);
    EXPECT_EQ(model.numStateVarDofs(), 64);
    EXPECT_FALSE(model.stateVars().contains("c"));

    // A preset base dof inside the node's 64 dofs is kept, even when full.
    c->setBaseDof(10);
    std::unique_ptr<OvStateVar> d(stateVar("d", 2));
    d->setBaseDof(10);
    ASSERT_TRUE(model.addStateVar(d.get()));
    // Released after the add has succeeded: had the assertion failed, `d` would still free the
    // variable.
    OvStateVar* kept = d.release();
    EXPECT_EQ(kept->baseDof(), 10);
    // Dofs 10 and 11 overlap those of `a`, and a preset range does not raise the count.
    EXPECT_EQ(model.numStateVarDofs(), 64);

    // Ranges that leave 0..63 would alias other dofs.
    for (int base : {63, -2, 70}) {
        // With two components the ranges are 63..64, -2..-1 and 70..71, each at least partly
        // outside the node.
        std::unique_ptr<OvStateVar> e(stateVar("e", 2));
        e->setBaseDof(base);
        EXPECT_FALSE(model.addStateVar(e.get())) << base;
        EXPECT_FALSE(model.stateVars().contains("e"));
    }
    std::unique_ptr<OvStateVar> last(stateVar("last", 1));
    // A single component at 63 is the highest range that still fits.
    last->setBaseDof(63);
    EXPECT_TRUE(model.addStateVar(last.release()));
}

TEST(OvModelData, DuplicateStateVarIdChangesNothing)
{
    OvModelData model;
    ASSERT_TRUE(model.addStateVar(stateVar("u", 2)));
    // Differs from the first `u` in size and group, so that any trace of it would show up in the
    // dof count or the group names.
    std::unique_ptr<OvStateVar> again(stateVar("u", 3, 1, "flow"));
    EXPECT_FALSE(model.addStateVar(again.get()));
    EXPECT_EQ(again->baseDof(), -1);
    EXPECT_EQ(model.numStateVarDofs(), 2);
    // The one group is the unnamed default; `flow` must not be created by a refused variable.
    EXPECT_EQ(model.stateVarGroupNames().size(), 1);
    OvStateVar* next = stateVar("p", 1);
    ASSERT_TRUE(model.addStateVar(next));
    // Follows directly on the two dofs of the first `u`, so the refused one used up none.
    EXPECT_EQ(next->baseDof(), 2);
}

TEST(OvModelData, GroupsAndClear)
{
    OvModelData model;
    const char* groups[] = {"", "mech", "flow", "mech"};
    // Ids are given in order of first use, with 0 for the empty name. The second `mech` finds its
    // group again and gets 1.
    const int ids[] = {0, 1, 2, 1};
    QList<OvStateVar*> vars;
    for (int i = 0; i < 4; ++i) {
        vars << stateVar(QStringLiteral("sv%1").arg(i), 1, 1, groups[i]);
        ASSERT_TRUE(model.addStateVar(vars.last()));
        EXPECT_EQ(vars.last()->groupId(), ids[i]) << groups[i];
    }
    // Renaming alone keeps the id; the model data gives both.
    vars[0]->setGroupName("flow");
    EXPECT_EQ(vars[0]->groupId(), 0);
    model.setStateVarGroupName(vars[0], "flow");
    EXPECT_EQ(vars[0]->groupId(), 2);
    model.setStateVarGroupName(vars[0], "heat");
    // `heat` is new and gets the next id after 0, 1 and 2.
    EXPECT_EQ(vars[0]->groupId(), 3);
    EXPECT_EQ(vars[0]->groupName(), "heat");

    model.clear();
    EXPECT_TRUE(model.stateVars().isEmpty());
    EXPECT_EQ(model.numStateVarDofs(), 0);
    // Clearing drops the named groups, but the empty one with id 0 must remain for variables
    // without a group.
    EXPECT_EQ(model.stateVarGroupNames(), (QMap<QString, int>{{QString(), 0}}));
    OvStateVar* fresh = stateVar("fresh", 3, 1, "");
    ASSERT_TRUE(model.addStateVar(fresh));
    // Numbering starts again from 0 after a clear.
    EXPECT_EQ(fresh->baseDof(), 0);
    EXPECT_EQ(fresh->groupId(), 0);
}

TEST(OvModelData, RegistrationById)
{
    OvModelData model;
    auto* f = new OvUserFunction("f", OV_NODE_FUNCTION);
    ASSERT_TRUE(model.addUserFunction(f));
    // On the stack, so a refused function must not be taken over or deleted by the model. The id
    // alone decides: the different function type does not make it distinct.
    OvUserFunction g("f", OV_CELL_FUNCTION);
    EXPECT_FALSE(model.addUserFunction(&g));
    EXPECT_EQ(model.userFunctions().value("f"), f);

    auto* pd1 = new OvPluginData({{"id", "a"}, {"typeName", "T"}});
    ASSERT_TRUE(model.addPluginData(pd1));
    OvPluginData pd2({{"id", "a"}, {"typeName", "T"}});
    EXPECT_FALSE(model.addPluginData(&pd2));
    // Plugin data is keyed by type name and id together, so `a` may exist once under T and once
    // under U.
    auto* pd3 = new OvPluginData({{"id", "a"}, {"typeName", "U"}});
    EXPECT_TRUE(model.addPluginData(pd3));
    EXPECT_EQ(model.pluginData("T").value("a"), pd1);
    EXPECT_EQ(model.pluginData("U").value("a"), pd3);
    // An unknown type name yields an empty map.
    EXPECT_TRUE(model.pluginData("none").isEmpty());
    EXPECT_EQ(model.pluginData().size(), 2);
}

namespace {
class TestSolver : public OvNumSolver
{
public:
    TestSolver(const QString& id, const OvLogCategory& logger) : OvNumSolver(nullptr, id, "a solver", logger) {}
    const char* pluginName() const override { return "P"; }
    const char* pluginType() const override { return "ns"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    OvSolverMatrix* newMatrix(int, int, const OvSolverMatrix*, int) override { return nullptr; }
    bool solve(OvSolverMatrix*, const arma::Col<double>& rhs, arma::Col<double>& x) override
    {
        // Ignores the matrix, so the tests can pass null and still predict the result: a
        // right-hand side of 2 gives 4.
        x = 2 * rhs;
        return true;
    }
};
}  // namespace

TEST(OvSolutionData, SolversById)
{
    OvLogCategory logger(QStringLiteral("test.solution"));
    OvSolutionData solution;
    auto* a = new TestSolver("direct", logger);
    ASSERT_TRUE(solution.addNumSolver(a));
    TestSolver b("direct", logger);
    EXPECT_FALSE(solution.addNumSolver(&b));
    EXPECT_EQ(solution.numSolvers().value("direct"), a);
    EXPECT_STREQ(a->pluginCategory(), "NumericSolver");
    // The flag of the four-argument form is ignored.
    arma::vec x;
    // The three-argument override in TestSolver hides the base's other solve overload, so the call
    // has to go through a base pointer.
    OvNumSolver* base = a;
    EXPECT_TRUE(base->solve(nullptr, arma::vec{1.0, 2.0}, x, true));
    EXPECT_NEAR(x(1), 4.0, 4e-12);
}

TEST(OvSolutionData, ProcessSetsKeepTheFirstPlugin)
{
    OvSolutionData solution;
    EXPECT_TRUE(solution.addProcessSet("fem", "femRun"));
    // A refused name keeps its first plugin, `femRun`, as the lookup below shows.
    EXPECT_FALSE(solution.addProcessSet("fem", "other"));
    EXPECT_TRUE(solution.addProcessSet("mm", "meshMapRun"));
    EXPECT_EQ(solution.processSetMap().value("fem"), "femRun");

    OvLogCategory logger(QStringLiteral("test.solution"));
    OvLogCapture capture("test.solution");
    solution.printInfo(logger);
    const QString sep = "  " + QString(51, '-');
    // The first two sections are empty, which leaves their heading between separators. The process
    // sets come sorted by name and end with a blank line.
    EXPECT_EQ(capture.texts(),
              QStringList({sep, "  1) Numerical solvers:", sep, sep, "  2) Physical methods:", sep, sep,
                           "  3) Available process sets:", sep, "    fem", "    mm", "", sep}));
    solution.clear();
    EXPECT_TRUE(solution.processSetMap().isEmpty());
    EXPECT_FALSE(solution.mainScript().isValid());
}

namespace {
// A factory that creates nothing. The summary test needs one just to have a pointer to pass to
// setCMethod.
class NoObjects : public OvPluginObjectFactory
{
public:
    NoObjects() : OvPluginObjectFactory("myPlugin") {}
    OvPluginObject* create(const QString&, const QString&, OvSimulationData*, const QString&,
                           const QString&) override
    {
        return nullptr;
    }
    const QStringList& versionInfo() override { return _list; }
    const QStringList& revisionDependencies() override { return _list; }

private:
    QStringList _list;
};
}  // namespace

// Registers variables and functions that differ in size, affected nodes and parameters, so that
// the optional parts of a summary line appear both present and absent.
TEST(OvModelData, Summary)
{
    OvModelData model;
    ASSERT_TRUE(model.addStateVar(stateVar("p", 1)));
    ASSERT_TRUE(model.addStateVar(stateVar("u", 2, 1, "mech")));
    OvStateVar* ghost = stateVar("g", 1);
    ghost->info()->setAffectedNodes(OV_AFFECTED_GHOST);
    ASSERT_TRUE(model.addStateVar(ghost));
    OvStateVar* both = stateVar("m", 2, 2);
    both->info()->setAffectedNodes(OV_AFFECTED_BOTH);
    ASSERT_TRUE(model.addStateVar(both));
    auto* native = new OvUserFunction("cf", OV_NODE_FUNCTION);
    NoObjects factory;
    native->setCMethod("myPlugin", "myFunction", &factory);
    ASSERT_TRUE(model.addUserFunction(native));
    auto* f = new OvUserFunction("load", OV_CELL_FUNCTION);
    f->addParameter("time", Unit("s", false), -1, 0, OV_INTERP_DEFAULT, QVariant());
    // Dimension 1 is printed as `dim=2`, counted from one, while state 2 is printed as it is. For
    // `time` above, -1 and 0 print neither part, and the default interpolation is left out as
    // well.
    f->addParameter("u", Unit("mm", false), 1, 2, OV_INTERP_SHAPE, QVariant());
    ASSERT_TRUE(model.addUserFunction(f));
    ASSERT_TRUE(model.addPluginData(new OvPluginData({{"id", "a"}, {"typeName", "T"}, {"description", "d"}})));

    OvLogCategory logger(QStringLiteral("test.model"));
    OvLogCapture capture("test.model");
    model.printInfo(logger, nullptr);
    const QString sep = "  " + QString(51, '-');
    // Variables are listed by id, while base dofs follow registration: p has 0, u 1..2, g 3 and m
    // 4..7. The size in brackets is left out for a single component, and [g] and [b] mark ghost
    // and both.
    const QStringList expected = {"  1) State variables:", sep,
                                  "    g (m) [g]  - Base dof: 3 - g description",
                                  "    m[4] (m) [b]  - Base dof: 4 - m description",
                                  "    p (m) - Base dof: 0 - p description",
                                  "    u[2] (m) - Base dof: 1 - u description", "", sep,
                                  "  2) User Functions:", sep,
                                  "    cf: C function 'myFunction' applied on nodes ",
                                  "    load: Lua function applied on cells ",
                                  "      Param 1: time(s)",
                                  "      Param 2: u(mm) at dim=2 at state=2 [Interp. type = shape]", "", sep,
                                  "  3) Plugin data:", sep,
                                  "Object id          : a", "Object description : d", "Object type        : T", "",
                                  sep};
    // Compares just the leading lines, so sections printed after the plugin data do not affect
    // this test.
    EXPECT_EQ(capture.texts().mid(0, expected.size()), expected);
}

namespace {

// A property set with one scalar property E and two value sets, soil and rock. It has no value
// table until a test fills `values`; before that, propertyAccessor returns null.
class TestPropertySet : public OvPropertySet
{
public:
    explicit TestPropertySet(const OvLogCategory& logger)
        : OvPropertySet(nullptr, QStringLiteral("mat"), QStringLiteral("materials"), logger),
          _e("E", "Young's modulus", Unit("Pa", false), OV_VK_PROPERTY, OV_DIM_SCALAR, 1, 1)
    {
    }
    const char* pluginName() const override { return "P"; }
    const char* pluginType() const override { return "t"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    int numProperties() override { return 1; }
    int numValues() override { return 2; }
    QStringList propertyIds() override { return {"E"}; }
    QStringList valueIds() override { return {"soil", "rock"}; }
    const OvValueInfo* propertyInfo(const QString& id) override { return id == "E" ? &_e : nullptr; }
    // Values of E by row, when set.
    OvValueAccessor* propertyAccessor(const QString& id, const Unit& unit, const OvLogCategory& logger,
                                      const OvMesh*) override
    {
        return id == "E" && values ? values->accessor(unit, logger, nullptr) : nullptr;
    }
    std::unique_ptr<OvValueSet> values;
    // The position in valueIds(), which is also the row in `values`; -1 for an unknown id.
    int valueIndex(const QString& id) override { return valueIds().indexOf(id); }

private:
    OvValueInfo _e;
};

}  // namespace

TEST(OvPropertySet, DefaultsAndSummary)
{
    OvLogCategory logger(QStringLiteral("test.props"));
    TestPropertySet ps(logger);
    // This set does not override addValues, and the inherited one reports -1.
    EXPECT_EQ(ps.addValues(2, {"a", "b"}), -1);
    EXPECT_STREQ(ps.pluginCategory(), "PropertySet");
    EXPECT_EQ(ps.pluginTypeName(), "P.t");

    QStringList definitionLine;
    {
        // The property's own output is recorded first and reused below, so the test does not
        // depend on its exact wording. The block ends this capture before the next one starts.
        OvLogCapture capture("test.props.info");
        ps.propertyInfo("E")->print(logger, InfoLevel);
        definitionLine = capture.texts();
    }
    OvLogCapture capture("test.props.info");
    ps.printParameters(logger);
    EXPECT_EQ(capture.texts(), QStringList({"Object id          : mat", "Object description : materials",
                                            "Plugin type name   : P.t", "Num. properties : 1",
                                            "Num. values     : 2"}) +
                                   definitionLine);
}

TEST(OvPropertySet, ValueTableHasOneRowPerValueSet)
{
    OvLogCategory logger(QStringLiteral("test.props"));
    TestPropertySet ps(logger);
    auto* info = new OvValueInfo("E", "Young's modulus", Unit("Pa", false), OV_VK_PROPERTY, OV_DIM_SCALAR, 1, 1);
    info->setAllocMode(OV_ALLOC_FULL);
    ps.values.reset(new OvValueSet(info, nullptr, nullptr));
    // Two rows, one for each id in valueIds(): row 0 is soil and row 1 is rock.
    ASSERT_TRUE(ps.values->init(2, false));
    std::unique_ptr<OvValueAccessor> e(ps.propertyAccessor("E", Unit(), logger, nullptr));
    e->setScalarValue(0, 1.5);
    e->setScalarValue(1, 250.25);

    OvLogCapture capture("test.props.info");
    ps.printValues(logger);
    const QStringList lines = capture.texts();
    // Finds the first line that contains the id and collapses its runs of blanks, so column widths
    // do not matter. An empty string means that no line matched.
    const auto row = [&lines](const QString& id) {
        for (const QString& line : lines)
            if (line.contains(id))
                return line.simplified();
        return QString();
    };
    // Values are printed with two decimals: 1.5 becomes 1.50, and 250.25 stays as it is.
    EXPECT_TRUE(row("soil").endsWith("soil 1.50")) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(row("rock").endsWith("rock 250.25")) << qPrintable(lines.join('\n'));
    // The blanks around `id` keep the search from matching these letters inside a longer word.
    EXPECT_FALSE(row(" id ").isEmpty()) << qPrintable(lines.join('\n'));
}
