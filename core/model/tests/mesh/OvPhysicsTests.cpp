// Checked lookups of the physics base over the in-test mesh.

#include "OvTestMesh.h"

#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "model/OvCellAccessor.h"
#include "model/OvModelData.h"
#include "model/OvPhysics.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvStateVar.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include "../OvLogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A minimal physics object whose using-declarations make the base class lookups callable from the
// tests. Its plugin name and type appear joined as "P.fem" in the printed summary.
class TestPhysics : public OvPhysics
{
public:
    TestPhysics(OvSimulationData* sim, const QString& id, const OvLogCategory& logger)
        : OvPhysics(sim, id, "test physics", logger)
    {
    }
    const char* pluginName() const override { return "P"; }
    const char* pluginType() const override { return "fem"; }
    bool loadPrivateData(LuaTable&) override { return true; }

    using OvPhysics::boundaryAccessor;
    using OvPhysics::dofFromStateVar;
    using OvPhysics::elementAttributeAccessor;
    using OvPhysics::nodeAttributeAccessor;
    using OvPhysics::nodeDataAccessor;
};

// Builds a value definition with full allocation. The caller owns the result until a mesh, state
// variable or boundary condition takes it over.
OvValueInfo* info(const char* id, const char* description, OvValueSetKind kind, OvDimType dim, int nlin, int ncol,
                  const char* unit = "")
{
    auto* i = new OvValueInfo(id, description, Unit(unit, false), kind, dim, nlin, ncol);
    i->setAllocMode(OV_ALLOC_FULL);
    return i;
}

// One triangle with three values that the tests ask for in fitting and unfitting ways: the scalar
// h in metres, the three-component q that allows user functions, and the 3x3 cell attribute S.
// Lookups go through physics, and what they report is read back from capture.
class PhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mesh.addNode(0, 0);
        mesh.addNode(1, 0);
        mesh.addNode(0, 1);
        mesh.addCell(OV_TRI3, {0, 1, 2});
        ASSERT_TRUE(mesh.addNodeValueSet(info("h", "head", OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1, "m"), -1, -1));
        OvValueInfo* load = info("q", "load", OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 3, 1);
        load->setCanStoreFunctions(true);
        ASSERT_TRUE(mesh.addNodeValueSet(load, -1, -1));
        ASSERT_TRUE(mesh.addCellAttributeSet(info("S", "stress", OV_VK_CELL_ATTRIBUTE, OV_DIM_MATRIX, 3, 3)));
    }

    // (level, text) of every message.
    QList<QPair<QString, QString>> messages() const
    {
        // The captured category ends with the level, so "test.physics.error" is reduced to
        // "error".
        QList<QPair<QString, QString>> out;
        for (const auto& m : capture.messages)
            out << qMakePair(m.first.section('.', -1), m.second);
        return out;
    }

    OvLogCategory logger{QStringLiteral("test.physics")};
    // Members are constructed in the order of declaration. The two maps have to exist before sim,
    // and sim and logger before physics, which receives both in its constructor.
    QVariantMap constants, options;
    OvSimulationData sim{nullptr, nullptr, constants, options};
    OvTestMesh mesh{2};
    TestPhysics physics{&sim, "fem", logger};
    AutoLuaEnv env;
    LuaTable noAliases;
    // Declared last, so messages logged while the members above are constructed are not collected,
    // whereas those from SetUp are.
    OvLogCapture capture{"test.physics"};
};

using Messages = QList<QPair<QString, QString>>;

}  // namespace

TEST_F(PhysicsTest, MissingValues)
{
    // A missing value that is not required gives a null pointer and no message, so the caller can
    // treat it as absent.
    EXPECT_EQ(physics.propertyAccessor(&mesh, "E", "Young", noAliases, Unit(), false, -1, -1, -1, false, false),
              nullptr);
    EXPECT_TRUE(capture.messages.isEmpty());
    // S exists, but only as a cell attribute, and the plain property lookup does not search there.
    // With required set to true this is logged as an error that shows the description first and
    // then the name in parentheses.
    EXPECT_EQ(physics.propertyAccessor(&mesh, "S", "stress", noAliases, Unit(), true, -1, -1, -1, false, false),
              nullptr);
    EXPECT_EQ(messages(), Messages({{"error", "Missing required property: 'stress' (S)"}}));

    // The ext form falls back to the cell attribute.
    std::unique_ptr<OvCellAccessor> s(
        physics.extPropertyAccessor(&mesh, "S", "stress", noAliases, Unit(), true, 2, 3, -1, false, false));
    // The 2 and 3 in the call above choose a matrix with three rows, which S satisfies. The
    // message count stays at the one from the earlier failure, so falling back to the attribute
    // logs nothing.
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(capture.messages.size(), 1);
}

TEST_F(PhysicsTest, RefusalsByLevel)
{
    // One request that must be refused, with the text expected when the value is required and when
    // it is optional. A dimType or history of -1 places no demand on that property.
    struct Case
    {
        const char* name;
        int dimType;
        int history;
        bool acceptFunctions;
        QString required;
        QString optional;
    };
    // The three cases are a wrong shape, a value that allows user functions although the caller
    // does not accept them, and a wrong history. Sizes 3 and 1 go into each call, so the first
    // case asks for "vector(3)" and finds the scalar h. In the other two the dimension is left
    // open, so the shape cannot be the reason for the refusal.
    const std::vector<Case> cases = {
        {"h", OV_DIM_VECTOR, -1, false,
         "Required node data 'head' (h) has incorrect type.  Expecting 'vector(3)', found 'scalar'.",
         "Node data 'head' (h) has incorrect type.  Expecting 'vector(3)', found 'scalar'."},
        {"q", -1, -1, false, "Required node data 'load' (q) can not be used since it allows user functions.",
         "Node data 'load' (q) can not be used since it allows user functions."},
        {"h", -1, 2, false, "Required node data 'head' (h) has incorrect history value. Expecting '2', found '-1'.",
         "Node data 'head' (h) has incorrect history value. Expecting '2', found '-1'."},
    };
    // Runs parallel to the cases by position, so a new case needs its description added here too.
    const QString descriptions[] = {"head", "load", "head"};
    int k = 0;
    for (const Case& c : cases) {
        const QString d = descriptions[k++];
        // The same refusal is an error for a required value and a warning for an optional one. A
        // null pointer is returned in both cases.
        for (bool required : {true, false}) {
            capture.messages.clear();
            EXPECT_EQ(physics.nodeDataAccessor(&mesh, c.name, d, noAliases, Unit(), required, c.dimType, 3, 1,
                                               c.history, c.acceptFunctions, false),
                      nullptr);
            ASSERT_EQ(capture.messages.size(), 1);
            EXPECT_EQ(messages().first().first, required ? "error" : "warning");
            EXPECT_EQ(messages().first().second, required ? c.required : c.optional);
        }
        capture.messages.clear();
        // The last argument asks for silence, which suppresses the warning of an optional value.
        // The earlier messages are cleared first so that an empty list proves it.
        physics.nodeDataAccessor(&mesh, c.name, d, noAliases, Unit(), false, c.dimType, 3, 1, c.history,
                                 c.acceptFunctions, true);
        EXPECT_TRUE(capture.messages.isEmpty());
    }

    // A failed accessor request is reported even when silent.
    capture.messages.clear();
    // Shape, history and function use all pass here; the request fails only because metres cannot
    // be converted to seconds. Such a failure comes from creating the accessor, after the checks
    // that the silent flag covers.
    EXPECT_EQ(physics.nodeDataAccessor(&mesh, "h", "head", noAliases, Unit("s", false), false, -1, -1, -1, -1,
                                       false, true),
              nullptr);
    // Other messages may come before the final warning, so only the last one is compared, once the
    // list is known not to be empty.
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(messages().last(), qMakePair(QString("warning"), QString("Error retrieving an accessor for node data "
                                                                       "'head' (h).")));
}

TEST_F(PhysicsTest, AliasesAndShapes)
{
    // This table needs a Lua state to hold its fields, unlike noAliases, which is left without
    // one.
    LuaTable aliases(&env);
    aliases.setField("head", "h");
    aliases.setField("stress", "");
    // The name "head" does not exist in the mesh and is found only through its alias "h". The
    // value is stored in metres and requested in millimetres, so the accessor must report the
    // requested unit.
    std::unique_ptr<OvValueAccessor> h(physics.nodeDataAccessor(&mesh, "head", "head", aliases, Unit("mm", false),
                                                                true, 0, -1, -1, -1, false, false));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->unit().name(), "mm");

    // An empty alias keeps the name; a matrix of any column count fits.
    std::unique_ptr<OvCellAccessor> s(physics.elementAttributeAccessor(
        &mesh, "S", "stress", aliases, Unit(), true, OV_DIM_MATRIX, 3, -1, -1, false, false, QString(), -1, false));
    EXPECT_NE(s, nullptr);
    // The same matrix is refused once a column count of 2 is demanded, because S has three
    // columns. A count of -1 in the call before left this open.
    EXPECT_EQ(physics.elementAttributeAccessor(&mesh, "S", "stress", aliases, Unit(), true, OV_DIM_MATRIX, 3, 2, -1,
                                               false, false, QString(), -1, false),
              nullptr);

    // The alias points to a value that does not exist either. The error then shows the alias
    // "pore" in parentheses, so the user sees the name that was really searched for.
    aliases.setField("p", "pore");
    capture.messages.clear();
    EXPECT_EQ(physics.nodeAttributeAccessor(&mesh, "p", "pressure", aliases, Unit(), true, -1, -1, -1, -1, false,
                                            false, QString(), -1, false),
              nullptr);
    EXPECT_EQ(messages(), Messages({{"error", "Missing required node attribute: 'pressure' (pore)"}}));
}

TEST_F(PhysicsTest, MissingAttributesAreCreatedOnRequest)
{
    // Asks for creation of the missing attribute, so the call succeeds although the value is
    // required and absent. The requested shape, unit, format and history all become part of the
    // new definition.
    std::unique_ptr<OvValueAccessor> p(physics.nodeAttributeAccessor(&mesh, "p", "pressure", noAliases,
                                                                     Unit("kPa", false), true, OV_DIM_VECTOR, 2, -1,
                                                                     -1, false, true, "10.3e", 2, false));
    ASSERT_NE(p, nullptr);
    const OvValueInfo* created = mesh.nodeValueInfo("p", OV_VK_NODE_ATTRIBUTE);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->dimType(), OV_DIM_VECTOR);
    // Two rows with the column count left at -1 give a size of 2, so an open column count is taken
    // as one column.
    EXPECT_EQ(created->size(), 2);
    EXPECT_EQ(created->history(), 2);
    // The format "10.3e" splits into width 10, precision 3 and the letter e.
    EXPECT_EQ(created->fieldWidth(), 10);
    EXPECT_EQ(created->format(), 'e');
    EXPECT_EQ(created->precision(), 3);
    EXPECT_EQ(created->unit().name(), "kPa");

    std::unique_ptr<OvCellAccessor> c(physics.elementAttributeAccessor(
        &mesh, "damage", "damage", noAliases, Unit(), true, -1, -1, -1, -1, false, true, QString(), -1, false));
    ASSERT_NE(c, nullptr);
    // With dimension type and sizes left open, the created attribute defaults to a scalar.
    EXPECT_TRUE(mesh.cellAttributeInfo("damage")->isScalar());
    EXPECT_TRUE(capture.messages.isEmpty());
}

TEST_F(PhysicsTest, StateVariableDofs)
{
    // The state variable starts at degree of freedom 6 and has three components, so its components
    // map to 6, 7 and 8.
    auto* sv = new OvStateVar(info("u", "displacement", OV_VK_NODE_STATE_VARIABLE, OV_DIM_VECTOR, 3, 1, "m"));
    sv->setBaseDof(6);
    ASSERT_TRUE(sim.modelData()->addStateVar(sv));
    // The mesh gets a copy of the definition, because the state variable keeps its own and both
    // owners would otherwise hold the same object.
    ASSERT_TRUE(mesh.addNodeValueSet(new OvValueInfo(*sv->info()), -1, -1));

    QList<int> dofs;
    EXPECT_EQ(physics.dofFromStateVar(&mesh, "u", "displacement", noAliases, dofs, Unit(), true, 1, 3, 1, false),
              "u");
    EXPECT_EQ(dofs, QList<int>({6, 7, 8}));
    // Seconds do not fit a displacement in metres. The lookup then returns an empty name, logs the
    // error and leaves dofs as it was, so the list still holds the three entries of the successful
    // call.
    EXPECT_EQ(physics.dofFromStateVar(&mesh, "u", "displacement", noAliases, dofs, Unit("s", false), true, -1, -1,
                                      -1, false),
              "");
    EXPECT_EQ(messages(), Messages({{"error", "Required state var 'displacement' (u) can't accept calculated values "
                                              "in s."}}));
    EXPECT_EQ(dofs.size(), 3);
}

TEST_F(PhysicsTest, BoundaryConditionProperties)
{
    OvBoundaryCondition bc("fix", "fixed", "dirichlet", &mesh, OvBoundaryConditionBase::BC_NODE);
    // The property is defined in metres and requested below in millimetres, which is accepted
    // because the units are convertible.
    ASSERT_TRUE(bc.addProperty(info("ux", "prescribed x", OV_VK_BC_NODE_PROPERTY, OV_DIM_SCALAR, 1, 1, "m"), &sim,
                               logger));
    std::unique_ptr<OvBoundaryConditionAccessor> ux(
        physics.boundaryAccessor(&bc, "ux", "prescribed x", Unit("mm", false), true, 0, -1, -1, false, false));
    EXPECT_NE(ux, nullptr);
    // This name was never added to the boundary condition. Being required, its absence is an
    // error, and nothing was logged by the successful request before it.
    EXPECT_EQ(physics.boundaryAccessor(&bc, "uy", "prescribed y", Unit(), true, -1, -1, -1, false, false), nullptr);
    EXPECT_EQ(messages(), Messages({{"error", "Missing required boundary condition property: 'prescribed y' (uy)"}}));
}

TEST(OvSolutionDataPhysics, RegisteredByIdAndPrinted)
{
    // Declared before the solution and so destroyed after it. The physics objects receive this
    // logger in their constructor.
    OvLogCategory logger(QStringLiteral("test.solutionPhysics"));
    OvSolutionData solution;
    auto* physics = new TestPhysics(nullptr, "fem", logger);
    ASSERT_TRUE(solution.addPhysics(physics));
    // A refused object stays with the caller, which is why it can live on the stack while the
    // registered one is allocated with new.
    TestPhysics second(nullptr, "fem", logger);
    EXPECT_FALSE(solution.addPhysics(&second));
    EXPECT_EQ(solution.physics().value("fem"), physics);
    EXPECT_STREQ(physics->pluginCategory(), "Physics");

    OvLogCapture capture("test.solutionPhysics");
    solution.printInfo(logger);
    const QStringList texts = capture.texts();
    // indexOf gives -1 when the header is missing; the ASSERT below stops the test before that
    // position is used. The offset of 2 then skips the header and the line under it.
    const int header = texts.indexOf("  2) Physical methods:");
    ASSERT_GE(header, 0);
    EXPECT_EQ(texts.mid(header + 2, 5), QStringList({"Object id          : fem",
                                                     "Object description : test physics",
                                                     "Plugin category    : Physics", "Plugin type name   : P.fem",
                                                     ""}));
    solution.clear();
    EXPECT_TRUE(solution.physics().isEmpty());
}
