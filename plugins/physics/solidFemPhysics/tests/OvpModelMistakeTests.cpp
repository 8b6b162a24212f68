// Model files with one mistake each, through the driver: a non-finite
// condition value, an inverted or collapsed cell, an over-long cell row or an
// oversized state variable is refused at load or fails fem.solve with a
// message that names it, and the run never reports success. The legal model
// they start from solves to its closed form.

#include "OvpSolidTestModel.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace {

using namespace solidtest;

// A 2 x 1 block of two quad4 cells (E = 200, nu = 0, one attribute column
// after the nodes of each row) held on its left and bottom edges and pulled
// on its right edge by nodal forces and a pressure: a uniform tension of
// 1 kPa, so u_x = x / 200. Each @key is replaced by the row's text.
const char* const blockModel = R"(
calls = 0
CellFunction{ id = 'pf', parameters = {}, method = function()
  calls = calls + 1
  if calls == 2 then return 0/0 end
  return -0.5
end }
NodeFunction{ id = 'uf', parameters = {}, method = function() return 0/0 end }
StateVar{ id = 'u', unit = 'm', dim = @dim }
PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps',
  properties = {{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }},
  values = {{ id = 'one', E = 200, nu = 0, h = 1 }} }
Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', stateVars = { 'u' },
  cellProperties = { 'mat' }, cellAttributes = {{ id = 'a' }},
  nodeData = {{0,0},{1,0},{2,0},{0,1},{1,1},{2,1}},
  cellData = {{ cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = {@cells} }} }
BoundaryCondition{ id = 'supports', type = 'node displacements', mesh = 'm',
  properties = {{ id = 'ux', unit = 'm', defVal = 1e20, functions = true }, { id = 'uy', unit = 'm', defVal = 1e20 }},
  nodeValues = {{1, @ux, 0}, {2, nil, 0}, {3, nil, 0}, {4, 0}} }
BoundaryCondition{ id = 'pull', type = 'node concentrated forces', mesh = 'm',
  properties = {{ id = 'f', unit = 'kN', dim = 2 }}, nodeValues = {{3, {@f, 0}}, {6, {0.25, 0}}} }
BoundaryCondition{ id = 'press', type = 'pressure load', mesh = 'm',
  properties = {{ id = 'pl', unit = 'kPa', functions = true }}, edgeValues = {{ {2, 2}, @p }} }
NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }
PhysicalMethod{ id = 'p', typeName = 'SolidFemPhysics.PlaneStrain', type = 'fem', mesh = 'm',
  materials = 'elastic', boundaryConditions = { 'supports', 'pull', 'press' } }
)";

// One hex8 cell, fixed at its bottom nodes, in the given node order.
QByteArray hexModel(const char* order)
{
    // The node order goes in as plain text between two raw string pieces, so it must be eight
    // comma-separated node numbers without braces. Nodes 1 to 4 form the bottom face and 5 to 8
    // the top one above them, so "5,6,7,8,1,2,3,4" swaps the faces and turns the Jacobian
    // determinant of this unit cube from 1/8 to -1/8.
    return QByteArray(R"(
StateVar{ id = 'u', unit = 'm', dim = 3 }
PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps',
  properties = {{ id = 'E', unit = 'kPa' }, { id = 'nu' }}, values = {{ id = 'one', E = 200, nu = 0.25 }} }
Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'u' },
  cellProperties = { 'mat' },
  nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}},
  cellData = {{ cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = {{)") +
           order + R"(}} }} }
BoundaryCondition{ id = 'supports', type = 'node displacements', mesh = 'm',
  properties = {{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 }},
  nodeValues = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}} }
BoundaryCondition{ id = 'pull', type = 'node concentrated forces', mesh = 'm',
  properties = {{ id = 'f', unit = 'kN', dim = 3 }}, nodeValues = {{7, {0, 0, 1}}} }
NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }
PhysicalMethod{ id = 'p', typeName = 'SolidFemPhysics.3D', type = 'fem', mesh = 'm', materials = 'elastic',
  boundaryConditions = { 'supports', 'pull' } }
)";
}

// One textual substitution in blockModel. The key is searched for with its @, and a key the
// template does not hold changes nothing and raises no error.
struct Replacement {
    const char* key;
    const char* text;
};

// Fills the template in two passes: the given changes first, then the legal text for the keys
// still standing. With {"@f", "0/0"} the first pass uses up @f and the second fills the other
// four. Swapping the passes would leave the changes no key to find and every case would test the
// legal model. An empty list yields that legal model.
QByteArray pulledBlock(std::initializer_list<Replacement> changes)
{
    QByteArray text = blockModel;
    // These values carry the closed form and have to change together: nodal forces of 0.25 kN at
    // nodes 3 and 6 and 0.5 kPa of pull on the 1 m edge add up to 1 kN, over a 1 m x 1 m section 1
    // kPa. Each cell row is four nodes followed by its value of the attribute 'a'.
    const Replacement legal[] = {
        {"@dim", "2"}, {"@cells", "{1,2,5,4, 7},{2,3,6,5, 8}"}, {"@ux", "0"}, {"@f", "0.25"}, {"@p", "-0.5"}};
    for (const Replacement& r : changes)
        text.replace(r.key, r.text);
    for (const Replacement& r : legal)
        text.replace(r.key, r.text);
    return text;
}

// Where a mistake has to surface. Load means that load() returns false or throws; Solve means that
// load() succeeds and only run() fails.
enum Stage { Load, Solve };

struct Mistake {
    const char* name;
    QByteArray model;
    Stage fails;
    // Searched for as a part of the thrown text, so it may stop before a number that the test does
    // not pin down.
    const char* message;
};

TEST(SolidFemPhysicsMistakes, EachMistakeIsRefusedWithItsMessage)
{
    // Ends before the determinant's value. The collapsed cell takes the nodes 1, 2, 2, 1, which
    // all lie on y = 0, so its area is zero and only the refusal matters, not how the number is
    // printed.
    const char* const nonPositive = "Element 1 (quad4) of mesh 'm' has a non-positive Jacobian determinant ";
    // In Lua 0/0 is a NaN and 1/0 an infinity, both there when the table is read, hence the Load
    // stage. 'uf' and 'pf' only name functions, whose values first exist in the solve; 'pf'
    // returns a NaN on its second call alone, so checking just the first value would miss it.
    // "Entry 1" counts the rows of the condition, not nodes: for 'pull' it is the row of node 3.
    const Mistake mistakes[] = {
        {"NaN prescribed displacement", pulledBlock({{"@ux", "0/0"}}), Load,
         "Boundary condition 'supports': value of 'ux' at entry 1 is not a finite number."},
        {"infinite prescribed displacement", pulledBlock({{"@ux", "1/0"}}), Load,
         "Boundary condition 'supports': value of 'ux' at entry 1 is not a finite number."},
        {"prescribed displacement function NaN", pulledBlock({{"@ux", "'uf'"}}), Solve,
         "Boundary condition 'supports': value of 'ux' at entry 1 is not a finite number."},
        {"NaN nodal force", pulledBlock({{"@f", "0/0"}}), Load,
         "Boundary condition 'pull': value of 'f' at entry 1 is not a finite number."},
        {"infinite nodal force", pulledBlock({{"@f", "-1/0"}}), Load,
         "Boundary condition 'pull': value of 'f' at entry 1 is not a finite number."},
        {"NaN pressure", pulledBlock({{"@p", "0/0"}}), Load,
         "Boundary condition 'press': value of 'pl' at entry 1 is not a finite number."},
        {"infinite pressure", pulledBlock({{"@p", "1/0"}}), Load,
         "Boundary condition 'press': value of 'pl' at entry 1 is not a finite number."},
        {"pressure function NaN at one point", pulledBlock({{"@p", "'pf'"}}), Solve,
         "Boundary condition 'press': value of 'pl' at entry 1 is not a finite number."},
        {"clockwise cells", pulledBlock({{"@cells", "{1,4,5,2, 7},{2,5,6,3, 8}"}}), Solve,
         "Element 1 (quad4) of mesh 'm' has a non-positive Jacobian determinant -0.25 at integration point 1."},
        {"collapsed cell", pulledBlock({{"@cells", "{1,2,2,1, 7},{2,3,6,5, 8}"}}), Solve, nonPositive},
        {"left-handed hex8", hexModel("5,6,7,8,1,2,3,4"), Solve,
         "Element 1 (hex8) of mesh 'm' has a non-positive Jacobian determinant -0.125 at integration point 1."},
        {"8-node rows as quad4", pulledBlock({{"@cells", "{1,2,5,4,2,3,6,5}"}}), Load,
         "Invalid node number/number of nodes at cell 1 in cell group 'all' in mesh 'm'."},
        {"state variable of 10^9 components", pulledBlock({{"@dim", "1e9"}}), Load,
         "State variable 'u' has 1000000000 components: a node holds at most 64 degrees of freedom."},
    };
    for (const Mistake& m : mistakes) {
        SCOPED_TRACE(m.name);
        Model model;
        // Stays false when load() throws, so a refusal by exception and one by return value look
        // alike to the checks below.
        bool loaded = false;
        std::string thrown;
        try {
            loaded = model.load(m.model, "fem.solve('p', 'ns')");
        } catch (const std::exception& e) {
            // The driver lets the refusal of a definition pass as an exception.
            thrown = e.what();
        }
        if (m.fails == Load) {
            EXPECT_FALSE(loaded);
            // A refusal may reach the log or the exception, depending on which step of the load
            // meets the mistake, so either place will do.
            EXPECT_TRUE(model.logged(m.message) || thrown.find(m.message) != std::string::npos)
                << thrown << "\n" << model.log();
            continue;
        }
        // A Solve case that is already refused at load is a failure too. The assertion leaves the
        // whole test, so the mistakes listed after it are then not tried.
        ASSERT_TRUE(loaded) << thrown << "\n" << model.log();
        // The return value, the named cause, the error line of fem.solve and the absence of a
        // success line are checked separately: a solve that logs the cause and still goes on to
        // report success would fail here.
        EXPECT_FALSE(model.run());
        EXPECT_TRUE(model.logged(m.message)) << model.log();
        EXPECT_TRUE(model.logged("Error executing fem.solve()")) << model.log();
        EXPECT_FALSE(model.logged("completed successfully")) << model.log();
    }
}

// A misspelt key of a section, of one of its entries or of a physics
// attribute stops the load, naming the key and the known key it is nearest
// to; a key no known one is near is named alone.
TEST(SolidFemPhysicsMistakes, MisspeltKeysStopTheLoadNamingTheNearestKnownKey)
{
    // Each case swaps a piece of the legal model for a misspelt one. The piece has to be long
    // enough to hit a single place: "nodeValues = {{3," picks 'pull', where "nodeValues = {{"
    // would change 'supports' as well. The case with 'colour' and 'zz' expects both messages on
    // consecutive lines, so one load has to report both keys.
    const struct {
        const char* legal;
        const char* typo;
        const char* message;
    } cases[] = {
        {"materials = 'elastic'", "material = 'elastic'",
         "PhysicalMethod 'p': unknown key 'material' (did you mean 'materials'?)"},
        {"boundaryConditions =", "boundaryCondition =",
         "PhysicalMethod 'p': unknown key 'boundaryCondition' (did you mean 'boundaryConditions'?)"},
        {"materials = 'elastic'", "materials = 'elastic', enabledGravty = true",
         "PhysicalMethod 'p': unknown key 'enabledGravty' (did you mean 'enabledGravity'?)"},
        {"materials = 'elastic'", "materials = 'elastic', properties = { nu = 'nu', Nu = 'nu' }",
         "PhysicalMethod 'p' properties: unknown key 'Nu' (did you mean 'nu'?)"},
        {"materials = 'elastic'", "materials = 'elastic', colour = 'red', zz = 1",
         "PhysicalMethod 'p': unknown key 'colour'\nPhysicalMethod 'p': unknown key 'zz'"},
        {"typeName = 'DirectSolver.ns'", "typeName = 'DirectSolver.ns', oredring = 'amd'",
         "NumericalSolver 'ns': unknown key 'oredring' (did you mean 'ordering'?)"},
        {"values = {{", "valeus = {{", "PropertySet 'mat': unknown key 'valeus' (did you mean 'values'?)"},
        {"{ id = 'nu' }", "{ id = 'nu', Unit = '' }",
         "PropertySet 'mat' property 'nu': unknown key 'Unit' (did you mean 'unit'?)"},
        {"coordinateUnit = 'm'", "coordinateUnits = 'm'",
         "Mesh 'm': unknown key 'coordinateUnits' (did you mean 'coordinateUnit'?)"},
        {"nodeValues = {{3,", "nodeValue = {{3,",
         "BoundaryCondition 'pull': unknown key 'nodeValue' (did you mean 'nodeValues'?)"},
        {"{ id = 'f', unit = 'kN', dim = 2 }", "{ id = 'f', unit = 'kN', dim = 2, tga = 1 }",
         "BoundaryCondition 'pull' property 'f': unknown key 'tga' (did you mean 'tag'?)"},
        {"StateVar{ id = 'u', unit = 'm'", "StateVar{ id = 'u', uint = 'm'",
         "StateVar 'u': unknown key 'uint' (did you mean 'unit'?)"},
        {"CellFunction{ id = 'pf', parameters = {}", "CellFunction{ id = 'pf', parameters = {{ src = 'u', hitsory = 1 }}",
         "CellFunction 'pf' parameter 1: unknown key 'hitsory' (did you mean 'history'?)"},
        {"NumericalSolver{", "MonitorRule{ id = 'r', mesh = 'm', nodeData = {{ 'u', fromat = '8.3f' }} }\nNumericalSolver{",
         "MonitorRule 'r' nodeData entry 1: unknown key 'fromat' (did you mean 'format'?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typo);
        QByteArray text = pulledBlock({});
        // replace() does nothing when the piece is not found. Without this check an edit of
        // blockModel would leave the text legal and the case would fail for a misleading reason.
        ASSERT_TRUE(text.contains(c.legal));
        text.replace(c.legal, c.typo);
        Model model;
        EXPECT_FALSE(model.load(text, "fem.solve('p', 'ns')"));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

// A physics that names no material runs on its default one and says so, once.
TEST(SolidFemPhysicsMistakes, TheDefaultMaterialIsLoggedOnce)
{
    QByteArray text = pulledBlock({});
    // The trailing comma and blank go too, so that the Lua table stays well formed.
    text.replace("materials = 'elastic', ", "");
    Model model;
    ASSERT_TRUE(model.load(text, "fem.solve('p', 'ns')")) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    const QString warning = "SolidFemPhysics: Physics 'p' gives no 'materials'; it takes the default material 'elastic'.";
    // Counted over the log of load and run together, so a warning repeated per element or per step
    // would show.
    EXPECT_EQ(QString::fromStdString(model.log()).count(warning), 1) << model.log();
    // nodeValue counts nodes from 0: index 2 is node 3 at x = 2, which moves 2 / 200 = 0.01 m just
    // as with the material named.
    EXPECT_NEAR(model.nodeValue("u", 2)(0), 2.0 / 200.0, 1e-12);
}

// The model the mistakes start from, and the same hex8 numbered the right
// way, solve; the block to u_x = x / 200.
TEST(SolidFemPhysicsMistakes, TheLegalModelsSolve)
{
    {
        Model model;
        ASSERT_TRUE(model.load(pulledBlock({}), "fem.solve('p', 'ns')")) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        // The x coordinates of the six nodes in the order of nodeData. With nu = 0 there is no
        // lateral contraction, so u_y has to vanish at the upper nodes too, although they are free
        // to move in y.
        const double x[] = {0, 1, 2, 0, 1, 2};
        for (int i = 0; i < 6; ++i) {
            const arma::vec u = model.nodeValue("u", i);
            EXPECT_NEAR(u(0), x[i] / 200.0, 1e-12) << "node " << i + 1;
            EXPECT_NEAR(u(1), 0.0, 1e-12) << "node " << i + 1;
        }
    }
    Model model;
    // Shows that the left-handed case fails because of its node order alone. Only success is asked
    // for, since a load on one corner has no simple closed form here.
    ASSERT_TRUE(model.load(hexModel("1,2,3,4,5,6,7,8"), "fem.solve('p', 'ns')")) << model.log();
    EXPECT_TRUE(model.run()) << model.log();
}

}  // namespace
