// A physics plugin derived from the common physics, loaded from a model file
// as orva loads it: the test physics plugin and the mesh plugin come from
// the folders the configuration names.

#include "mesh/OvCellGroupSet.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "physics/OvpFemPhysicsCommon.h"
#include "physics/OvpFemPhysicsCoupled.h"
#include "testsupport/OvModelHarness.h"

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

namespace {

class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(FEM_TEST_PLUGIN_DIR ";" ORVA_MESH_PLUGIN_DIR) {}

    // physicsKeys goes inside the PhysicalMethod table, while extra holds whole definitions placed
    // before it. The fixed part has two quad4 cells side by side on six nodes, both in group g,
    // and the condition fix, which gives ux at nodes 1 and 4. The file counts nodes from 1, the
    // C++ side from 0.
    bool load(const QByteArray& physicsKeys, const QByteArray& extra = "", const QByteArray& type = "test")
    {
        return loadModel(
            "Simulation{ name = 'test', options = { maxThreads = 0 } }\n"
            "StateVar{ id = 'u', unit = 'm', dim = 2 }\n"
            "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm',"
            "  stateVars = { 'u' }, nodeData = {{0,0},{1,0},{2,0},{0,1},{1,1},{2,1}},"
            "  cellData = {{ cellType = 'quad4', cellGroup = 'g', cellList = {{1,2,5,4},{2,3,6,5}} }},"
            "  cellAttributes = {{ id = 'E', unit = 'MPa', defVal = 3 }},"
            "  nodeAttributes = {{ id = 'f', unit = 'N', dim = 2 }} }\n"
            "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm',"
            "  properties = {{ id = 'ux', unit = 'm' }}, nodeValues = {{ 1, 0.5 }, { 4, 0.25 }} }\n"
                + extra + "PhysicalMethod{ id = 'p', typeName = 'FemTestPhysics." + type + "', type = 'fem', mesh = 'm', "
                + physicsKeys + " }\nfunction ProcessScript() end\n");
    }
    // The class lives in the plugin: checked by its name, not by its type.
    template <class Physics = OvpFemPhysicsCommon>
    Physics* physics(const char* type = "test") const
    {
        // The result is null when p was not loaded or belongs to another plugin or type, so tests
        // assert on it before using it.
        OvPhysics* p = data()->solutionData()->physics().value("p");
        // The cast itself checks nothing: Physics has to fit the type string, as in
        // physics<OvpFemPhysicsCoupled>("coupled"). The name comparison guards only against a
        // different plugin type.
        return p && QByteArray(p->pluginName()) == "FemTestPhysics" && QByteArray(p->pluginType()) == type
                   ? static_cast<Physics*>(p)
                   : nullptr;
    }
};

TEST(FemPhysicsModel, LoadsItsValuesAndReportsThem)
{
    Model model;
    ASSERT_TRUE(model.load("boundaryConditions = { 'fix' }, thickness = 2, thicknessUnit = 'cm',"
                           "externalLoads = { q = 'f' }, elementGroups = { 'g' },"
                           "unitSystem = { coord = 'mm', E = 'kPa', u = 'm', ux = 'm', uy = 'm', s = 'kPa', "
                           "f = 'kN', q = 'kN', time = 's', thickness = 'm' }"))
        << model.log();
    OvpFemPhysicsCommon* physics = model.physics();
    ASSERT_NE(physics, nullptr);
    EXPECT_NE(physics->svAc(0), nullptr);
    EXPECT_NE(physics->propertyAc(0), nullptr);
    // A property can be left without an accessor although the load succeeded, so code that uses
    // propertyAc has to test for null.
    EXPECT_EQ(physics->propertyAc(1), nullptr);
    EXPECT_NE(physics->gaussAttrAc(0), nullptr);
    EXPECT_NE(physics->loadAc(0), nullptr);
    // The 2 is given in cm by thicknessUnit and converted to the m that unitSystem asks for: 2 cm
    // = 0.02 m.
    EXPECT_EQ(physics->attribute(0).toDouble(), 0.02);
    // The mesh declares f in N; the f entry of unitSystem decides the unit that the accessor
    // delivers.
    EXPECT_EQ(physics->nodeAttrAc(0)->unit().name(), "kN");
    // Coordinates in mm on a metre mesh.
    EXPECT_NEAR(physics->nodeAc()->valueAt(1, nullptr)[0], 1000.0, 1e-09);
    EXPECT_TRUE(physics->supportsParallel(OvpFemPhysics::FemParallelElementAssembly));
    EXPECT_EQ(physics->supportedBcTypes(), QStringList({"node displacements"}));

    // The three lists run in parallel: entry i of nodes, dofs and values together describes one
    // prescribed dof.
    QList<int> nodes;
    QList<int> dofs;
    QList<double> values;
    bool constant = false;
    ASSERT_TRUE(physics->fixedNodalDofsBc(nodes, dofs, values, constant));
    // Nodes 1 and 4 of the file come back as 0 and 3.
    EXPECT_EQ(nodes, QList<int>({0, 3}));
    // Both entries prescribe ux, the first component of u, so the same base dof appears twice,
    // once for each node.
    EXPECT_EQ(dofs, QList<int>({physics->baseDof(0), physics->baseDof(0)}));
    EXPECT_EQ(values, QList<double>({0.5, 0.25}));
    EXPECT_TRUE(constant);

    physics->printParameters(physics->logger());
    // The report shows converted values: thickness appears as 0.02 (m), not as the 2 cm of the
    // file.
    for (const char* line : {"Cell groups   : g", "Boundary cond.: 'fix' (node displacements)", "Unit system   : User defined",
                             "thickness              - 0.02 (m)", "quad4    - 0,1",
                             "quad4    - Element: G2x2      (degree: 3), Edge: G2     (degree: 3)"})
        EXPECT_TRUE(model.logged(line)) << line << "\n" << model.log();
}

TEST(FemPhysicsModel, BoundaryConditionsAndLoadRegions)
{
    // fix2 has the type of fix but prescribes uy at node 2. The type of heat is not among those
    // the test physics supports.
    const QByteArray more = "BoundaryCondition{ id = 'fix2', type = 'node displacements', mesh = 'm',"
                            "  properties = {{ id = 'uy' }}, nodeValues = {{ 2, 1 }} }\n"
                            "BoundaryCondition{ id = 'heat', type = 'heat flux', mesh = 'm',"
                            "  properties = {{ id = 'h' }}, nodeValues = {{ 2, 1 }} }\n";
    {
        Model model;
        // Two conditions of one type are refused even when they prescribe different components,
        // here ux and uy, and the whole load fails.
        EXPECT_FALSE(model.load("boundaryConditions = { 'fix', 'fix2' }", more));
        EXPECT_TRUE(model.logged("OvpFemPhysics: Physics 'p' contains more than 1 boundary condition of the same type "
                                 "(node displacements)."))
            << model.log();
    }
    {
        Model model;
        // An unsupported condition type costs only that condition: a message is logged and loading
        // goes on. An empty externalLoads table is accepted as well.
        ASSERT_TRUE(model.load("boundaryConditions = { 'heat', 'fix2' }, externalLoads = {}", more)) << model.log();
        EXPECT_TRUE(model.logged("OvpFemPhysics: Physics 'p', references BC 'heat' with an unrecognized type 'heat "
                                 "flux'. The BC will be ignored."));
        OvpFemPhysicsCommon* physics = model.physics();
        ASSERT_NE(physics, nullptr);
        // The map is keyed by condition type, not by id, which is why a type can occur only once.
        // The ignored heat leaves no entry.
        EXPECT_EQ(physics->boundaryConditions().keys(), QStringList({"node displacements"}));
        // The number of supported loads does not depend on the file. Load 0 still counts when no
        // attribute is given for it, but its group set and accessor are null.
        ASSERT_EQ(physics->numSupportedExternalLoads(), 1);
        EXPECT_EQ(physics->externalLoadGroupSet(0), nullptr);
        EXPECT_EQ(physics->loadAc(0), nullptr);
        // Only the second component is prescribed by fix2.
        QList<int> nodes;
        QList<int> dofs;
        QList<double> values;
        bool constant = false;
        physics->fixedNodalDofsBc(nodes, dofs, values, constant);
        // Node 2 of the file is index 1, and uy is the second component, hence the base dof plus
        // 1.
        EXPECT_EQ(nodes, QList<int>({1}));
        EXPECT_EQ(dofs, QList<int>({physics->baseDof(0) + 1}));
    }
    {
        Model model;
        // The region table uses the same load names as externalLoads. Group g is the only one the
        // mesh defines, so it resolves to group index 0.
        ASSERT_TRUE(model.load("externalLoads = { q = 'f' }, externalLoadRegions = { q = { 'g' } }")) << model.log();
        OvpFemPhysicsCommon* physics = model.physics();
        ASSERT_NE(physics, nullptr);
        ASSERT_NE(physics->externalLoadGroupSet(0), nullptr);
        EXPECT_EQ(physics->externalLoadGroupSet(0)->cellGroups(), QList<int>({0}));
        physics->printParameters(physics->logger());
        EXPECT_TRUE(model.logged("Ext load grps.: q = {g}")) << model.log();
    }
}

TEST(FemPhysicsModel, CoupledPhysicsLoadsItsAuxiliaryPhysics)
{
    Model model;
    ASSERT_TRUE(model.load("boundaryConditions = { 'fix' }", "", "coupled")) << model.log();
    auto* coupled = model.physics<OvpFemPhysicsCoupled>("coupled");
    ASSERT_NE(coupled, nullptr);
    // Only two physics end up in this list. The third, auxPhys3, is a plain physics and is known
    // here only by the log line about its release.
    ASSERT_EQ(coupled->auxPhysics().size(), 2);
    EXPECT_EQ(coupled->auxPhysics()[0]->id(), "own");
    EXPECT_EQ(coupled->auxPhysics()[1]->id(), "auxPhys2");
    EXPECT_TRUE(model.logged("plain physics auxPhys3 released")) << model.log();
    for (const OvpFemPhysicsCommon* aux : coupled->auxPhysics()) {
        // Pointers are compared: the auxiliary physics work on the very mesh object of the coupled
        // physics, not on a copy.
        EXPECT_EQ(aux->mesh(), coupled->mesh());
        EXPECT_NE(aux->svAc(0), nullptr);
    }
    // With two auxiliary physics the one type is listed twice. Duplicates are kept, so the size of
    // this list is not the number of distinct types.
    EXPECT_EQ(coupled->supportedBcTypes(), QStringList({"node displacements", "node displacements"}));
}

// The auxiliary physics read the coupled physics' table: their keys are its keys.
TEST(FemPhysicsModel, CoupledPhysicsKnowsTheKeysOfItsAuxiliaryPhysics)
{
    {
        Model model;
        EXPECT_TRUE(model.load("thickness = 2", "", "coupled")) << model.log();
    }
    Model model;
    // One missing letter is enough to fail the load. An unknown key is an error with a suggestion,
    // not something to be skipped.
    EXPECT_FALSE(model.load("thicknes = 2", "", "coupled"));
    EXPECT_TRUE(model.logged("PhysicalMethod 'p': unknown key 'thicknes' (did you mean 'thickness'?)")) << model.log();
}

TEST(FemPhysicsModel, LoadingFailures)
{
    // Each case puts one faulty entry into a model that loads without it, so the failure can be
    // traced to that entry. The misspelt keys cover the physics table itself and its nested
    // properties and externalLoads tables; 'unitsystem' shows that case matters. For ruleSet, 0 is
    // the largest integer that is refused. In the E = 'G' case the key is right, but the mesh has
    // no attribute G.
    const struct {
        const char* keys;
        const char* text;
    } cases[] = {
        {"ruleSet = 0", "Invalid physical method field type (ruleSet). Expected a number greater than 0"},
        {"boundaryConditions = { 'none' }", "references an unknown boundary condition ('none')"},
        {"thickness = 'x'", "FemTestPhysics: Invalid value type for Attribute 'thickness' in Physics 'p'."},
        {"properties = { E = 'G' }", "Missing required property: 'Young modulus' (G)"},
        {"unitsystem = {}", "PhysicalMethod 'p': unknown key 'unitsystem' (did you mean 'unitSystem'?)"},
        {"thicknessUnits = 'cm'", "PhysicalMethod 'p': unknown key 'thicknessUnits' (did you mean 'thicknessUnit'?)"},
        {"properties = { EE = 'E' }", "PhysicalMethod 'p' properties: unknown key 'EE' (did you mean 'E'?)"},
        {"externalLoads = { qq = 'f' }", "PhysicalMethod 'p' externalLoads: unknown key 'qq' (did you mean 'q'?)"},
    };
    for (const auto& c : cases) {
        // A new model for each case keeps the messages of earlier cases out of the log that is
        // searched.
        Model model;
        EXPECT_FALSE(model.load(c.keys)) << c.keys;
        EXPECT_TRUE(model.logged(c.text)) << c.keys << "\n" << model.log();
    }
}

}  // namespace
