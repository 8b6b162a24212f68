// The common physics loaded from a physics table on a small test mesh: a
// test physics describes the values each case needs.

#include "OvpFemPhysicsTestFixture.h"
#include "physics/OvpFemPhysicsData.h"

#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"

#include <cstddef>
#include <thread>

namespace {

// Loads a described physics on a small mesh and checks what it resolves: dof ids, units,
// attributes, boundary values and its log output. A test first prepares the mesh and the model's
// variables, then calls newPhysics, adds descriptions with describe and finally loads a string of
// table fields. What the physics binds is queried after that load, since it depends on both the
// model and the table. The log is shared within a test and is cleared before the step whose
// messages matter. The last tests also cover helpers that need no loaded physics, such as filling
// a matrix and checking description ids.
TEST_F(FemPhysicsTest, BaseHookDefaults)
{
    makeMesh();
    newPhysics();
    TestPhysics other(&_sim);
    QList<int> nodes;
    QList<int> dofs;
    QList<double> values;
    bool constant = false;
    EXPECT_TRUE(_physics->fixedNodalDofsBc(nodes, dofs, values, constant));
    // The flag starts as false, so true shows that the default hook sets it even though it
    // prescribes no dofs.
    EXPECT_TRUE(constant);
    EXPECT_TRUE(nodes.isEmpty());
    // The qualified calls bypass an override, and comparing addresses shows that two instances
    // share one default list.
    EXPECT_EQ(&_physics->OvpFemPhysics::supportedBcTypes(), &other.OvpFemPhysics::supportedBcTypes());
    // The default never touches the set, which this program does not link.
    alignas(std::max_align_t) unsigned char noSet[1];
    EXPECT_EQ(_physics->fillElementDataForLoads(nullptr, 0, *reinterpret_cast<OvpFemVectorSet*>(noSet)), 2);
    ASSERT_TRUE(load());
    EXPECT_EQ(_physics->numSupportedExternalLoads(), 0);
    // Rule set indices run from 0 to the count minus 1, so the count itself is refused just like
    // -1, and a refused call leaves the selection at 0.
    EXPECT_FALSE(_physics->setIntegrationRuleSet(_mesh->numIntegrationRuleSets()));
    EXPECT_FALSE(_physics->setIntegrationRuleSet(-1));
    EXPECT_EQ(_physics->integrationRuleSet(), 0);
}

TEST_F(FemPhysicsTest, LoadingErrorsAndWarnings)
{
    makeMesh();
    // Only the bad rule set is a warning: the load goes on with the default set. The other entries
    // name something that cannot be resolved and stop the load.
    const struct {
        const char* fields;
        bool ok;
        const char* text;
    } cases[] = {
        {"mesh = 'none'", false,
         "OvpFemPhysics: Mesh 'none' is not an Element mesh while loading 'phys' physics configuration."},
        {"ruleSet = 7", true,
         "OvpFemPhysics: Physics phys specifies an invalid integration rule set. The default rule set will be used "
         "instead."},
        {"elementGroups = { 'b' }", false,
         "OvpFemPhysics: Error parsing the mesh element group set while loading 'phys' physics configuration. "},
        {"boundaryConditions = { 'nope' }", false,
         "OvpFemPhysics: Physical method 'phys' references an unknown boundary condition ('nope')"},
        {"discontinuitySet = 'nope'", false,
         "OvpFemPhysics: Physical method 'phys' references an unknown discontinuity set ('nope')"},
    };
    for (const auto& c : cases) {
        newPhysics();
        _log.messages.clear();
        EXPECT_EQ(load(c.fields), c.ok) << c.fields;
        ASSERT_FALSE(logged().isEmpty()) << c.fields;
        // Only the start of the last message is compared, so the text may continue and other
        // messages may come before it.
        EXPECT_TRUE(logged().last().startsWith(c.text)) << logged().last().toStdString();
    }

    newPhysics();
    ASSERT_TRUE(load("elementGroups = { disjoint = true }"));
    // A table that names no group selects the same set as the mesh returns for an empty list of
    // groups.
    EXPECT_EQ(_physics->meshGroupSet(), _mesh->cellGroupSet({}, false));

    newPhysics();
    // The mesh has no four-node quads, so this physics matches none of its cells. That is reported
    // but does not fail the load.
    describe("cellTypes", OV_QUAD4);
    _log.messages.clear();
    EXPECT_TRUE(load());
    EXPECT_EQ(logged().value(0).toStdString(), "OvpFemPhysics: Physics phys doesn't have support for any of the mesh "
                                              "elements and therefore has no influence in the results.");

    newPhysics();
    // A dimension that differs from the mesh's is an error, unlike the unsupported cell type
    // above.
    describe("dimension", 3);
    _log.messages.clear();
    EXPECT_FALSE(load());
    EXPECT_EQ(logged().value(0).toStdString(), "TestFem: Physics 'phys' does not support 2D meshes.");
}

TEST_F(FemPhysicsTest, NonIsoparametricDofsOnVerticesOnly)
{
    makeMesh();
    addStateVar("a", 1);
    addStateVar("b", 1);
    newPhysics();
    describe("stateVars", QVariant::fromValue(Common::ValueList{value(0, "a", {shape(0)}), value(1, "b", {shape(0)})}));
    describe("attributes", QVariant::fromValue(Common::AttributeList{attribute(0, "iso", 1)}));
    // Names the attribute, by id, whose value decides whether the physics is isoparametric; the
    // table below sets it to false.
    describe("isoParametricAttribute", 0);
    ASSERT_TRUE(load("iso = false"));
    const OvElementDof* map = _physics->dofMapping(OV_TRI6);
    ASSERT_NE(map, nullptr);
    // Nodes 0 to 2 of a six-node triangle are its vertices and carry both scalars as dofs 0 and 1.
    // The mid-side nodes 3 to 5 stay in the map with empty lists.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(map->nodeDofList(n), n < 3 ? QList<int>({0, 1}) : QList<int>()) << n;
    // The mapping can be null for a cell type, so a caller has to test the pointer before using
    // it.
    EXPECT_EQ(_physics->dofMapping(OV_QUAD8), nullptr);
    _log.messages.clear();
    _physics->printParameters(physicsLogger());
    // The report counts nodes from 1, while the map counts them from 0.
    EXPECT_TRUE(logged().contains(
        "  tri6     - [Node1:0,1], [Node2:0,1], [Node3:0,1], [Node4:], [Node5:], [Node6:]"))
        << logged().join('\n').toStdString();

    // A physics whose elements span every node keeps the dofs there.
    newPhysics();
    describe("stateVars", QVariant::fromValue(Common::ValueList{value(0, "a", {shape(0)}), value(1, "b", {shape(0)})}));
    describe("attributes", QVariant::fromValue(Common::AttributeList{attribute(0, "iso", 1)}));
    describe("isoParametricAttribute", 0);
    describe("dofsOnEveryNode", true);
    ASSERT_TRUE(load("iso = false"));
    // The physics still answers that it is not isoparametric, so that answer alone does not tell
    // which nodes carry dofs.
    EXPECT_FALSE(_physics->isoParametric());
    map = _physics->dofMapping(OV_TRI6);
    ASSERT_NE(map, nullptr);
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(map->nodeDofList(n), QList<int>({0, 1})) << n;
}

TEST_F(FemPhysicsTest, DofIdsFollowTheModel)
{
    makeMesh();
    // Takes dofs 0 to 3 without being used by the physics. The dofs of u then start at 4 and p
    // gets 7, which shows that ids follow the model and not the description.
    addStateVar("pad", 4);
    addStateVar("u", 3, "mm");
    addStateVar("p", 1, "kPa");
    newPhysics();
    // Not in the model and never required, so it loads with a null accessor and takes no dof: p
    // has description id 2 but directly follows u.
    Common::Value missing = value(1, "missing", {shape(0)}, Common::RequiredIf(Common::RequiredIf::Never));
    Common::Value p = value(2, "p", {shape(0)});
    p.unit = QStringLiteral("kPa");
    describe("stateVars", QVariant::fromValue(Common::ValueList{value(0, "u", {shape(1, 3)}), missing, p}));
    ASSERT_TRUE(load());
    EXPECT_EQ(_physics->svAc(1), nullptr);
    EXPECT_EQ(_physics->baseDof(0), 4);
    EXPECT_EQ(_physics->baseDof(2), 7);
    EXPECT_EQ(_physics->dofMapping(OV_TRI3)->nodeDofList(2), QList<int>({4, 5, 6, 7}));
    // Dof 5 is the second component of u. The model gave u in mm, yet the physics answers with its
    // own unit, m.
    EXPECT_EQ(_physics->dofUnit(5).name(), "m");
    EXPECT_EQ(_physics->dofUnit(7).name(), "kPa");
    // Dof 9 lies past the last one, 7, and gets an empty unit instead of an error.
    EXPECT_TRUE(_physics->dofUnit(9).isEmpty());

    // Workers asking at once all get the one map of each type.
    const OvCellType types[] = {OV_TRI3, OV_TRI6, OV_QUAD4};
    // Sized before the threads start. Each worker appends only to its own entry, so the outer
    // vector never reallocates and needs no lock.
    std::vector<std::vector<const OvElementDof*>> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // TRI3 was already requested above, while this test asks for the other two types here
            // for the first time, from several threads at once.
            for (OvCellType type : types)
                seen[t].push_back(_physics->dofMapping(type));
        });
    // All workers must have finished before their lists are read.
    for (auto& th : threads)
        th.join();
    // The lists hold pointers, so equality means the same map objects and not just equal contents.
    for (int t = 1; t < 8; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}

// A vector bound or created with a shape that names its components takes
// as many of the names as it has components, unless the model named them;
// a scalar bound by another shape of the value, and a value whose shape
// names nothing, stay unnamed.
TEST_F(FemPhysicsTest, NamedShapesNameTheVectorsTheModelLeftUnnamed)
{
    makeMesh();
    addStateVar("u", 2);
    addStateVar("w", 2);
    addStateVar("p", 1);
    addStateVar("q", 2);
    // Named before the load, so that the physics finds names it has to leave alone.
    _mesh->nodeValueInfo("w", -1)->setComponents({"n", "s"});
    newPhysics();
    // The code -2 stands for the mesh dimension, so on this 2D mesh the vector has two components
    // and takes x and y.
    const Common::ValueType space = Common::named(shape(1, -2), Common::spaceComponents());
    const QStringList stress = {"xx", "yy", "zz", "xy", "xz", "yz"};
    describe("stateVars",
             QVariant::fromValue(Common::ValueList{value(0, "u", {space}), value(1, "w", {space}),
                                                   value(2, "p", {space, shape(0)}), value(3, "q", {shape(1, 2)})}));
    describe("nodeAttributes",
             QVariant::fromValue(Common::ValueList{value(0, "S", {Common::named(shape(1, -3), stress)})}));
    ASSERT_TRUE(load());
    const auto names = [this](const char* id) { return _mesh->nodeValueInfo(id, -1)->components(); };
    EXPECT_EQ(names("u"), QStringList({"x", "y"}));
    EXPECT_EQ(names("w"), QStringList({"n", "s"}));
    EXPECT_TRUE(names("p").isEmpty());
    EXPECT_TRUE(names("q").isEmpty());
    // The code -3 resolves to 4 on a 2D mesh, so S takes the first four of the six names.
    EXPECT_EQ(names("S"), QStringList({"xx", "yy", "zz", "xy"}));
}

TEST_F(FemPhysicsTest, MissingStateVarAccessorFails)
{
    makeMesh();
    // Known to the model but without node values on the mesh.
    ASSERT_TRUE(_sim.modelData()->addStateVar(
        new OvStateVar(new OvValueInfo("u", "u", Unit("m"), OV_VK_NODE_STATE_VARIABLE, OV_DIM_SCALAR, 1, 1))));
    newPhysics();
    describe("stateVars", QVariant::fromValue(Common::ValueList{value(0, "u", {shape(0)})}));
    _log.messages.clear();
    // Registering the variable with the model is not enough. The load also needs its node values
    // on the mesh and fails instead of leaving a null accessor.
    EXPECT_FALSE(load());
    EXPECT_FALSE(logged().isEmpty());
}

TEST_F(FemPhysicsTest, DimensionCodes)
{
    makeMesh();
    ASSERT_TRUE(_sim.modelData()->addStateVar(
        new OvStateVar(new OvValueInfo("t", "t", Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_MATRIX, 3, 2))));
    // The load needs node values on the mesh besides the state variable registered with the model,
    // so the 3 x 2 shape is given to both.
    ASSERT_TRUE(_mesh->addNodeValueSet(new OvValueInfo("t", "t", Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_MATRIX, 3, 2),
                                       -1, -1));
    newPhysics();
    describe("stateVars",
             QVariant::fromValue(Common::ValueList{value(0, "t", {shape(2, 3, 2)}),
                                                   value(1, "absent", {shape(0)}, Common::RequiredIf())}));
    describe("attributes", QVariant::fromValue(Common::AttributeList{attribute(0, "n", 2)}));
    ASSERT_TRUE(load("n = 4"));
    // Codes from -1 upwards come back unchanged, -2 is the mesh dimension 2 and -3 gives 4. Codes
    // -4 and -5 look up the named entry: a state variable answers with its rows (3) or columns
    // (2), and an attribute with its value for both. An entry that is not bound, an unknown name
    // or an unknown source gives -1.
    const struct {
        int code;
        const char* source;
        const char* name;
        int expected;
    } cases[] = {
        {5, "", "", 5},          {-1, "", "", -1},          {-2, "", "", 2},
        {-3, "", "", 4},         {-4, "attributes", "n", 4}, {-5, "attributes", "n", 4},
        {-4, "stateVars", "t", 3}, {-5, "stateVars", "t", 2}, {-4, "stateVars", "absent", -1},
        {-4, "stateVars", "unknown", -1}, {-4, "other", "t", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_physics->resolveDimension(c.code, c.source, c.name), c.expected) << c.code << c.name;
}

TEST_F(FemPhysicsTest, Requirements)
{
    makeMesh();
    newPhysics();
    describe("attributes", QVariant::fromValue(Common::AttributeList{attribute(0, "k", 2)}));
    ASSERT_TRUE(load("k = 3"));
    using R = Common::RequiredIf;
    EXPECT_FALSE(_physics->isRequired(R(R::Never)));
    EXPECT_TRUE(_physics->isRequired(R(R::Always)));
    // Entry i is the expected answer of operator number i when k and the operand are both 3.
    // Renumbering the operators therefore means reordering this table.
    const bool byOp[] = {true, false, false, true, false, true, true, false, true, true};
    for (int op = 0; op < 10; ++op)
        EXPECT_EQ(_physics->isRequired(R("attributes", "k", op, 3)), byOp[op]) << op;
    // The operand decides here: 3 < 4 holds.
    EXPECT_TRUE(_physics->isRequired(R("attributes", "k", R::Lt, 4)));
    // The dimension can be compared with a number, but it does not count as a defined entry.
    EXPECT_FALSE(_physics->isRequired(R("dimension", "", R::Defined)));
    EXPECT_TRUE(_physics->isRequired(R("dimension", "", R::Eq, 2)));

    // A deep copy outlives its original.
    std::unique_ptr<R> original(new R(R(R::Always), R::And, R("attributes", "k", R::Eq, 3)));
    R copy(R::Never);
    // The assignment has to copy both operands of the tree, because the original is destroyed on
    // the next line.
    copy = *original;
    original.reset();
    EXPECT_TRUE(_physics->isRequired(copy));
    // The source is part of the target's own tree, so the assignment must not release the old
    // operands before it has copied from them. What remains is the test k = 3, which holds.
    copy = *copy.right;
    EXPECT_TRUE(_physics->isRequired(copy));
    EXPECT_FALSE(_physics->isRequired(R(R(R::Never), R::And, R(R::Always))));
    EXPECT_TRUE(_physics->isRequired(R(R(R::Always), R::Or, R(R::Never))));
}

TEST_F(FemPhysicsTest, UnitSystem)
{
    makeMesh();
    newPhysics();
    // Without userUnitSystem the table's units are not applied, and getUnit returns the default it
    // was given.
    ASSERT_TRUE(load("unitSystem = { p = 'm' }"));
    EXPECT_EQ(_physics->getUnit("p", "kPa"), "kPa");

    newPhysics();
    describe("userUnitSystem", true);
    ASSERT_TRUE(load("unitSystem = { p = 'm', coord = '' }"));
    _log.messages.clear();
    // The user's unit wins even though m cannot be converted to kPa; the conflict is only logged.
    EXPECT_EQ(_physics->getUnit("p", "kPa"), "m");
    // Once a unit system is in force, a quantity it leaves out gets an empty unit and not the
    // default.
    EXPECT_EQ(_physics->getUnit("q", "kPa"), "");
    // Comparing the whole list also checks the order of the two warnings and that nothing else was
    // logged.
    EXPECT_EQ(logged(),
              QStringList({"TestFem: A unit system has been defined for 'p' and the user unit is incompatible with the "
                           "default unit.\nDefault unit is 'kPa'.  User unit is 'm'. Using the user unit.",
                           "TestFem: A unit system has been defined, but no unit was given for 'q'.\nAn empty unit "
                           "will be used.  The default unit was 'kPa'"}));

    newPhysics();
    describe("userUnitSystem", true);
    _log.messages.clear();
    // Unlike the mismatch for p, an incompatible coordinate unit fails the load, since lengths
    // cannot be read in seconds.
    EXPECT_FALSE(load("unitSystem = { coord = 's', time = 's' }"));
    EXPECT_EQ(logged().value(0).toStdString(), "TestFem: Physics 'phys' can not access the mesh coordinates in unit 's'.");
}

TEST_F(FemPhysicsTest, Attributes)
{
    makeMesh();
    Common::Attribute choice = attribute(0, "a", 10);
    // The table gives the option's text and the physics stores its number, so 'second' becomes 1.
    choice.options = {{"first", 0}, {"second", 1}};
    // Values are checked against the attribute's type and stored in the unit of its description: 2
    // MPa becomes 2000 kPa, while m is refused. Type 1 takes true but not the number 1, type 5
    // takes one number or a list, and type 7 with size 3 refuses two numbers.
    const struct {
        Common::Attribute a;
        const char* fields;
        bool ok;
        const char* stored;
    } cases[] = {
        {attribute(0, "a", 1), "a = 1", false, ""},
        {attribute(0, "a", 1), "a = true", true, "true"},
        {attribute(0, "a", 2), "a = 7", true, "7"},
        {attribute(0, "a", 3, -1, "kPa"), "a = 2, aUnit = 'MPa'", true, "2000"},
        {attribute(0, "a", 3, -1, "kPa"), "a = 2, aUnit = 'm'", false, ""},
        {attribute(0, "a", 4), "a = 12", true, "12"},
        {attribute(0, "a", 5), "a = 3.5", true, "3.5"},
        {attribute(0, "a", 5), "a = { 1, 2 }", true, "1,2"},
        {attribute(0, "a", 6), "a = 'x'", true, "x"},
        {attribute(0, "a", 7, 3), "a = { 1, 2 }", false, ""},
        {attribute(0, "a", 7, 3), "a = { 1, 2, 3 }", true, "1,2,3"},
        {attribute(0, "a", 9, 3), "a = 7", true, "7"},
        {choice, "a = 'second'", true, "1"},
        {choice, "a = 'third'", false, ""},
    };
    for (const auto& c : cases) {
        newPhysics();
        describe("attributes", QVariant::fromValue(Common::AttributeList{c.a}));
        _log.messages.clear();
        // Stops the test on an unexpected result, so that no value is read from a physics whose
        // load failed.
        ASSERT_EQ(load(c.fields), c.ok) << c.fields;
        if (!c.ok) {
            ASSERT_FALSE(logged().isEmpty());
            continue;
        }
        // The variant may hold an Armadillo column, a Qt list or a single value. All are turned
        // into comma-separated text, so that one string per case is enough for the comparison.
        const QVariant& v = _physics->attribute(0);
        QStringList texts;
        if (v.userType() == qMetaTypeId<arma::Col<double>>())
            for (double x : v.value<arma::Col<double>>())
                texts << QString::number(x);
        else if (v.userType() == qMetaTypeId<QList<double>>())
            for (double x : v.value<QList<double>>())
                texts << QString::number(x);
        else
            texts << v.toString();
        EXPECT_EQ(texts.join(',').toStdString(), c.stored) << c.fields;
    }

    newPhysics();
    Common::Attribute needed = attribute(0, "a", 3, -1, "kPa");
    // Being required turns the missing entry into a load error, even though the table has nothing
    // wrong in it.
    needed.required = Common::RequiredIf(Common::RequiredIf::Always);
    describe("attributes", QVariant::fromValue(Common::AttributeList{needed}));
    _log.messages.clear();
    EXPECT_FALSE(load());
    EXPECT_EQ(logged().value(0).toStdString(), "TestFem: Attribute 'a' is missing from Physics 'phys'.");

    newPhysics();
    describe("attributes", QVariant::fromValue(Common::AttributeList{attribute(0, "a", 3, -1, "kPa")}));
    _log.messages.clear();
    EXPECT_FALSE(load("a = 2, aUnit = 'm'"));
    EXPECT_EQ(logged().value(0).toStdString(), "TestFem: Attribute 'a' unit is incompatible with Physics 'phys' "
                                              "expectations.\nExpecting a unit compatible with 'kPa'. Got 'm'.");
}

TEST_F(FemPhysicsTest, EmbeddedElementData)
{
    makeMesh(7);
    // Numbers in a row count from 1 and are stored from 0. The first selects the element and the
    // others are its data, so { 3, 5, 6 } and { 3, 7 } together give element 2 the list 4, 5, 6.
    // Zero, negative, fractional and too large numbers are refused.
    const struct {
        const char* rows;
        bool ok;
    } cases[] = {{"{ { 3, 5, 6 }, { 3, 7 } }", true}, {"{ { 0, 1 } }", false}, {"{ { 8 } }", false},
                 {"{ { 2, 8 } }", false}, {"{ { 2, -1 } }", false}, {"{ { 1.5, 2 } }", false},
                 {"{ { 2, 3.5 } }", false}};
    for (const auto& c : cases) {
        newPhysics();
        // The load itself accepts bad rows too; they are found only when the private data is read
        // below.
        ASSERT_TRUE(load(QStringLiteral("embeddedElementData = { %1 }").arg(c.rows)));
        // Relies on the load having left the physics table at index 1 of the Lua stack.
        LuaTable table(&_env, 1);
        OvpFemPhysicsData data;
        _log.messages.clear();
        EXPECT_EQ(_physics->loadAdditionalPrivateData(table, data), c.ok) << c.rows;
        if (c.ok) {
            EXPECT_EQ(data.elementData(2), QList<int>({4, 5, 6}));
        } else {
            EXPECT_EQ(logged().value(0).toStdString(),
                      "TestFem: Error filling embedded element Data in loadAdditionalPrivateData().");
        }
    }
}

TEST_F(FemPhysicsTest, OptionLoop)
{
    makeMesh();
    using R = Common::RequiredIf;
    // Required, two shapes, neither in the model: the physics' own text.
    newPhysics();
    describe("properties", QVariant::fromValue(Common::ValueList{value(0, "E", {shape(0), shape(1, 2)})}));
    _log.messages.clear();
    EXPECT_FALSE(load());
    // With two shapes to try, a miss on one is not final, so the physics reports once after both
    // have failed.
    EXPECT_EQ(logged().value(0).toStdString(), "TestFem: Physics 'phys' missing required property or non of the "
                                              "options match the required type: 'E' (E)");
    // One shape: the lookup's text only.
    newPhysics();
    describe("properties", QVariant::fromValue(Common::ValueList{value(0, "E", {shape(0)})}));
    _log.messages.clear();
    EXPECT_FALSE(load());
    EXPECT_EQ(logged(), QStringList({"Missing required property: 'E' (E)"}));

    // A required node attribute is created with its first shape and history;
    // references bind whether they stand before or after their target, one to
    // an unknown entry or to itself stays null.
    newPhysics();
    // The node attribute does not exist on the mesh yet, so this shape and history decide what
    // gets created.
    Common::ValueType created = shape(1, 2);
    created.history = 2;
    Common::Value early;
    early.id = 0;
    early.refId = 1;
    early.state = 1;
    // Keeps the state of the entry above but refers to id -1, which no entry has.
    Common::Value unknown = early;
    unknown.id = 2;
    unknown.refId = -1;
    Common::Value later = early;
    later.id = 3;
    Common::Value itself = early;
    itself.id = 4;
    itself.refId = 4;
    // The list is in id order, so entry 0 refers forwards and entry 3 backwards to the same
    // target, 1.
    describe("nodeAttributes",
             QVariant::fromValue(Common::ValueList{early, value(1, "f", {created}), unknown, later, itself}));
    describe("stateVarForces", QVariant::fromValue(Common::IntList{0, 1, 0}));
    ASSERT_TRUE(load());
    const OvValueInfo* info = _mesh->nodeValueInfo("f", OV_VK_NODE_ATTRIBUTE);
    // Guards the pointer before its shape and history are read.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->nlin(), 2);
    EXPECT_EQ(info->history(), 2);
    for (int id : {0, 3}) {
        ASSERT_NE(_physics->nodeAttrAc(id), nullptr) << id;
        EXPECT_EQ(_physics->nodeAttrAc(id)->info()->id(), "f");
    }
    EXPECT_EQ(_physics->nodeAttrAc(2), nullptr);
    EXPECT_EQ(_physics->nodeAttrAc(4), nullptr);
    // The odd last entry of the force pairs is ignored; sv 0 has no accessor here.
    EXPECT_TRUE(_physics->dofForceAttributes().isEmpty());

    // A required boundary condition the model does not bind.
    newPhysics();
    Common::Bc bc;
    bc.id = 0;
    bc.type = QStringLiteral("node displacements");
    bc.values = {value(0, "u", {shape(0)})};
    bc.required = R(R::Always);
    // Described as a contact condition, which is why the message below speaks of one.
    describe("cbc", QVariant::fromValue(Common::BcList{bc}));
    _log.messages.clear();
    EXPECT_FALSE(load());
    EXPECT_EQ(logged().value(0).toStdString(),
              "TestFem: Physics 'phys' missing required contact boundary condition: 'node displacements'");

    // No discontinuity set is given in these cases. Only mode 1 insists on one; modes 0 and 2 load
    // without a message.
    const struct {
        unsigned mode;
        bool ok;
        const char* text;
    } ds[] = {{1, false, "TestFem: Physics 'phys' requires an associated discontinuity set but none was given."},
              {0, true, ""},
              {2, true, ""}};
    for (const auto& c : ds) {
        newPhysics();
        describe("dsMode", c.mode);
        _log.messages.clear();
        EXPECT_EQ(load(), c.ok) << c.mode;
        EXPECT_EQ(logged().value(0).toStdString(), c.text) << c.mode;
    }
}

TEST_F(FemPhysicsTest, FixedDofLists)
{
    makeMesh();
    // Shifts the two components of u to dofs 4 and 5, so that a dof id cannot be mistaken for a
    // component index.
    addStateVar("pad", 4);
    addStateVar("u", 2);
    // Three node lines and an edge-like line of two nodes sharing node 1.
    auto* bc = new OvBoundaryCondition("bc1", "fix", "node displacements", _mesh, OvBoundaryConditionBase::BC_NODE);
    bc->addNodeLine(0);
    bc->addNodeLine(1);
    bc->addNodeLine(2);
    ASSERT_TRUE(bc->addProperty(new OvValueInfo("ux", "ux", Unit("m"), OV_VK_BC_NODE_PROPERTY, OV_DIM_SCALAR, 1, 1),
                                &_sim, physicsLogger()));
    ASSERT_TRUE(bc->addProperty(new OvValueInfo("uv", "uv", Unit("m"), OV_VK_BC_NODE_PROPERTY, OV_DIM_VECTOR, 2, 1),
                                &_sim, physicsLogger()));
    {
        // Both accessors live only in this block and are gone before the condition is handed to
        // the model.
        std::unique_ptr<OvBoundaryConditionAccessor> ux(bc->propertyAccessor("ux", Unit(), physicsLogger()));
        std::unique_ptr<OvBoundaryConditionAccessor> uv(bc->propertyAccessor("uv", Unit(), physicsLogger()));
        for (int line = 0; line < 3; ++line) {
            // ux gets 0, 0.5 and 1 on the three lines, while uv is (0, 5) on each of them.
            ASSERT_TRUE(ux->accessor()->setScalarValue(line, 0.5 * line));
            const double v[2] = {0.0, 5.0};
            ASSERT_TRUE(uv->accessor()->setValue(line, v));
        }
    }
    ASSERT_TRUE(_sim.modelData()->addBoundaryCondition(bc));

    newPhysics();
    Common::Bc desc;
    desc.id = 0;
    desc.type = bc->type();
    // uz is described as optional and the condition has no such property, which gives the builders
    // a value without an accessor.
    desc.values = {value(0, "ux", {shape(0)}, Common::RequiredIf()), value(1, "uv", {shape(1, 2)}, Common::RequiredIf()),
                   value(2, "uz", {shape(0)}, Common::RequiredIf())};
    describe("bc", QVariant::fromValue(Common::BcList{desc}));
    describe("stateVars", QVariant::fromValue(Common::ValueList{value(0, "u", {shape(1, 2)})}));
    ASSERT_TRUE(load("boundaryConditions = { 'bc1' }"));
    EXPECT_EQ(_physics->supportedBcTypes(), QStringList({"node displacements"}));
    EXPECT_TRUE(_physics->bcAffectsCalc(bc));

    QList<int> nodes;
    QList<int> dofs;
    QList<double> values;
    bool constant = false;
    // The scalar is prescribed on the first component of u, dof 4, at the node of each line. The
    // zero at node 0 is kept, since a prescribed zero is still a constraint.
    EXPECT_TRUE(_physics->fillScalarFixedNodalBcLists(0, 0, 0, nodes, dofs, values, &constant));
    EXPECT_EQ(nodes, QList<int>({0, 1, 2}));
    EXPECT_EQ(dofs, QList<int>({4, 4, 4}));
    EXPECT_EQ(values, QList<double>({0.0, 0.5, 1.0}));
    EXPECT_TRUE(constant);

    // (0, 5) with skipZero keeps the second component only.
    nodes.clear();
    dofs.clear();
    values.clear();
    // The second component goes to dof 4 + 1 = 5 on all three nodes. The constant flag may be left
    // out by passing null.
    EXPECT_TRUE(_physics->fillVectorFixedNodalBcLists(0, 1, 0, true, false, nodes, dofs, values, nullptr));
    EXPECT_EQ(nodes, QList<int>({0, 1, 2}));
    EXPECT_EQ(dofs, QList<int>({5, 5, 5}));
    EXPECT_EQ(values, QList<double>({5.0, 5.0, 5.0}));

    // A value the model left out prescribes nothing, in every builder.
    nodes.clear();
    EXPECT_TRUE(_physics->fillScalarFixedNodalBcLists(0, 2, 0, nodes, dofs, values, &constant));
    EXPECT_TRUE(_physics->fillVectorFixedNodalBcLists(0, 2, 0, false, false, nodes, dofs, values, &constant));
    EXPECT_TRUE(nodes.isEmpty());
    // uz adds nothing, while ux still contributes one entry per node, including its zero because
    // zeros are not skipped here.
    EXPECT_TRUE(_physics->fillMultiScalarFixedNodalBcLists(0, {0, 2}, 0, false, false, nodes, dofs, values, nullptr));
    EXPECT_EQ(nodes, QList<int>({0, 1, 2}));
}

TEST_F(FemPhysicsTest, Report)
{
    makeMesh();
    newPhysics();
    // The column count is set separately, which makes this a 2 x 2 matrix. The report prints it
    // row by row, as the table gives it.
    Common::Attribute m = attribute(1, "m", 8, 2);
    m.dim2 = 2;
    describe("attributes", QVariant::fromValue(Common::AttributeList{attribute(0, "a", 3, -1, "kPa"), m,
                                                                     attribute(2, "b", 3)}));
    ASSERT_TRUE(load("a = 2.5, m = { { 1, 2 }, { 3, 4 } }, b = 1"));
    _log.messages.clear();
    _physics->printParameters(physicsLogger());
    QStringList lines;
    // Removes the indentation so that the expected texts can be matched from the start of a line.
    for (const QString& line : logged())
        lines << line.trimmed();
    // Each text must begin some line, so neither line order nor trailing text is checked. Rule set
    // 1 is index 0 counted from 1, and an attribute without a unit prints empty brackets.
    for (const char* expected : {"Mesh          : testMesh", "Boundary cond.:", "Contact cond. :", "Rule set      : 1",
                                 "a                      - 2.5 (kPa)", "m                      - {{1, 2}, {3, 4}} ()",
                                 "b                      - 1 ()", "tri6     - Element: G6        (degree: 4), Edge: G3     (degree: 5)"})
        EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(),
                                [&](const QString& l) { return l.startsWith(QString::fromLatin1(expected)); }))
            << expected << "\n" << lines.join('\n').toStdString();
}

// One value per cell, addressed by the cell's id.
class ArrayCellAccessor : public OvCellAccessor
{
public:
    using OvCellAccessor::OvCellAccessor;
    int queryIndex(const OvCell* cell) const override { return cell->id(); }
};

TEST(FemPropertyMatrix, ShapesAndShortProperties)
{
    OvTestMesh mesh(2);
    for (int i = 0; i < 3; ++i)
        mesh.addNode(i, 0);
    mesh.addCell(OV_TRI3, {0, 1, 2});
    const OvElement* e = static_cast<const OvElement*>(mesh.cell(0));
    auto property = [](OvDimType type, int nlin, int ncol, std::vector<double>* data) {
        // The pair owns the info together with the accessor built on its raw pointer. Pair members
        // are destroyed in reverse order, so the accessor goes before the info.
        auto* info = new OvValueInfo("k", "k", Unit(), OV_VK_PROPERTY, type, nlin, ncol);
        return std::make_pair(std::unique_ptr<OvValueInfo>(info),
                              std::make_unique<ArrayCellAccessor>(new OvTestArrayAccessor(info, data)));
    };
    std::vector<double> scalar{2.0};
    std::vector<double> vector3{1.0, 2.0, 3.0};
    std::vector<double> vector2{1.0, 2.0};
    std::vector<double> matrix2{1.0, 2.0, 3.0, 4.0};
    auto s = property(OV_DIM_SCALAR, 1, 1, &scalar);
    auto v3 = property(OV_DIM_VECTOR, 3, 1, &vector3);
    auto v2 = property(OV_DIM_VECTOR, 2, 1, &vector2);
    auto m2 = property(OV_DIM_MATRIX, 2, 2, &matrix2);

    arma::Mat<double> m(3, 3);
    Common::fillMatrixFromPropertyAc(s.second.get(), e, nullptr, -1, m);
    // A scalar property fills the diagonal with its value.
    EXPECT_TRUE(arma::approx_equal(m, 2.0 * arma::eye(3, 3), "absdiff", 0.0));
    Common::fillMatrixFromPropertyAc(v3.second.get(), e, nullptr, -1, m);
    // The matrix still holds the scalar's result, so this also shows that old entries are
    // overwritten.
    EXPECT_TRUE(arma::approx_equal(m, arma::diagmat(arma::vec{1.0, 2.0, 3.0}), "absdiff", 0.0));
    arma::Mat<double> small(2, 2);
    Common::fillMatrixFromPropertyAc(m2.second.get(), e, nullptr, -1, small);
    // The stored values run down the columns: 1, 2 form the first column and 3, 4 the second.
    EXPECT_TRUE(arma::approx_equal(small, arma::mat{{1.0, 3.0}, {2.0, 4.0}}, "absdiff", 0.0));
    // Too few values, or a vector into fewer columns than rows.
    arma::Mat<double> narrow(3, 2);
    // Two values cannot fill a diagonal of three, four cannot fill nine entries, and the third
    // diagonal entry has no place in two columns. Each case throws instead of reading or writing
    // past the end.
    EXPECT_THROW(Common::fillMatrixFromPropertyAc(v2.second.get(), e, nullptr, -1, m), std::out_of_range);
    EXPECT_THROW(Common::fillMatrixFromPropertyAc(m2.second.get(), e, nullptr, -1, m), std::out_of_range);
    EXPECT_THROW(Common::fillMatrixFromPropertyAc(v3.second.get(), e, nullptr, -1, narrow), std::out_of_range);
}

TEST_F(FemPhysicsTest, EmbeddedNodeRows)
{
    makeMesh();
    newPhysics();
    ASSERT_TRUE(load());
    QString error;
    // Drops what the load left on the Lua stack, so that the rows are found at index 1.
    _env.setTop(0);
    ASSERT_TRUE(_env.runScriptStr(QStringLiteral("return { { 1, 0.5, 0.25 }, 7, { 2, 1 } }"), QString(), "rows", error));
    LuaTable rows(&_env, 1);
    OvpFemPhysicsData data;
    ASSERT_TRUE(_physics->loadNodeData(rows, data));
    // The plain number 7 is not a row and is skipped without an error, which leaves two nodes.
    ASSERT_EQ(data.numNodes(), 2);
    const arma::Col<double> first = data.nodeCoordinates(0);
    const arma::Col<double> second = data.nodeCoordinates(1);
    // Copied into standard vectors because == on Armadillo columns compares element by element.
    // The leading 1 of the row is not a coordinate.
    EXPECT_EQ(std::vector<double>(first.begin(), first.end()), std::vector<double>({0.5, 0.25}));
    // The row { 2, 1 } gives only one coordinate, and the missing second one becomes 0.
    EXPECT_EQ(std::vector<double>(second.begin(), second.end()), std::vector<double>({1.0, 0.0}));
}

TEST_F(FemPhysicsTest, DescriptionIdsRunFromZero)
{
    QMap<QString, QVariant> d;
    // The ids 1 and 0 stand in reverse order, which is accepted: they have to cover the range from
    // zero, not be sorted.
    d.insert("stateVars", QVariant::fromValue(Common::ValueList{value(1, "a", {shape(0)}), value(0, "b", {shape(0)})}));
    Common::Bc first;
    first.id = 0;
    first.values = {value(0, "x", {shape(0)})};
    Common::Bc second;
    second.id = 1;
    // Repeats the value id 0 of the first condition. Value ids run on across all conditions of the
    // list, so the check fails and names bc.
    second.values = {value(0, "y", {shape(0)})};
    d.insert("bc", QVariant::fromValue(Common::BcList{first, second}));
    QString err;
    EXPECT_FALSE(Common::checkDescriptionIds(d, err));
    EXPECT_EQ(err, "bc");
    second.values[0].id = 1;
    // The map holds its own copy of the list, so the corrected one has to be inserted again.
    d.insert("bc", QVariant::fromValue(Common::BcList{first, second}));
    EXPECT_TRUE(Common::checkDescriptionIds(d, err));
    // A single item stands for its list.
    d.insert("stateVars", QVariant::fromValue(value(0, "a", {shape(0)})));
    // The value was inserted without a list around it, and valueList wraps it into a list of one.
    EXPECT_EQ(Common::valueList(d.value("stateVars")).size(), 1);
    EXPECT_EQ(Common::intList(3), Common::IntList({3}));
}

}  // namespace
