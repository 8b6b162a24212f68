// The cell-mesh, element-mesh, cell and element objects and the cell and
// Gauss accessors over the in-test mesh.

#include <algorithm>
#include <cmath>
#include <vector>

#include "LuaMeshFixture.h"

namespace
{
// One table row: a Lua source string and the exact text it has to produce. The same type serves
// results and errors; the helper that runs the table decides which is compared.
struct CellCase
{
    // In a result table this has to be a Lua expression. In an error table it is run as a whole
    // chunk, so it has to be a valid statement, such as a function call.
    const char* expr;
    // Compared in full, so punctuation, quoting and the double spaces in some messages count.
    const char* expected;
};

// Adds three Lua globals and two table runners to the mesh fixture. The tests share state only
// through Lua globals: what one run() call assigns, later run(), text() and number() calls in the
// same test can read.
class LuaCellTest : public LuaMeshTest
{
protected:
    // The base set-up has to come first, because the line after it already calls run() and uses
    // the global m.
    void SetUp() override
    {
        LuaMeshTest::SetUp();
        // x is the node coordinate accessor, c is cell 1 of the mesh under test and b is cell 5 of
        // a different mesh. An empty string from run() means success. A fatal failure here makes
        // GoogleTest skip the test body, so the tests can rely on all three globals.
        ASSERT_EQ(run("x = m:nodeCoordAccessor() c = cellObject(1) b = cellObjectB(5)"), "");
    }

    // Evaluates each expression with text() and compares the printed value. EXPECT is non-fatal,
    // so one bad row does not hide the rows after it, and the streamed expression tells which row
    // failed.
    void expectTexts(const CellCase* cases, size_t n)
    {
        for (size_t k = 0; k < n; ++k)
            EXPECT_EQ(text(cases[k].expr), cases[k].expected) << cases[k].expr;
    }

    // Same loop as expectTexts(), but through run(), which returns the error message. A row whose
    // call succeeds yields an empty string and so fails against its expected message.
    void expectErrors(const CellCase* cases, size_t n)
    {
        for (size_t k = 0; k < n; ++k)
            EXPECT_EQ(run(cases[k].expr), cases[k].expected) << cases[k].expr;
    }
};

// The count comes from sizeof, so the argument has to be a real array in scope. A pointer, such as
// an array passed on as a parameter, would give a wrong count.
#define EXPECT_TEXTS(cases) expectTexts(cases, sizeof(cases) / sizeof(cases[0]))
#define EXPECT_ERRORS(cases) expectErrors(cases, sizeof(cases) / sizeof(cases[0]))
}  // namespace

// Covers the query methods on the untouched mesh: four unit quad4 cells over a 3 x 3 grid of
// nodes, with one cell group.
TEST_F(LuaCellTest, CellMeshQueries)
{
    // Node 5 is the centre of the 3 x 3 grid and so the one interior node; node 1 is a corner.
    // Name lookups that miss, such as 'top' or 'none', give nil and not an error. An empty table
    // adds no cells and returns false.
    const CellCase cases[] = {
        {"m:numCells()", "4"},
        {"m:numActiveCells()", "4"},
        {"m:numCellTypes().quad4", "4"},
        {"next(m:numCellTypes(), 'quad4')", "nil"},  // the only field
        {"m:maxNumCellNodes()", "4"},
        {"m:cellGroupIds()[1]", "bottom"},
        {"m:cellGroupIndex('bottom')", "1"},
        {"m:cellGroupIndex('top')", "nil"},
        {"m:numCellsInGroup(1)", "2"},
        {"m:isBorderNode(5)", "false"},
        {"m:isBorderNode(1)", "true"},
        {"#m:nodeAdjacentNodes(5) == #m:nodeAdjacentNodes(5, 'star')", "true"},
        {"#m:nodeAdjacentNodes(5, '') > 0", "true"},
        {"m:numPropertySets()", "0"},
        {"m:propertySetIndex('ps')", "nil"},
        {"m:isValid()", "true"},
        {"m:edgeMinLength()", "1"},
        {"m:cellAttributeAccessor('none')", "nil"},
        {"m:addCellsToGroup(1, {})", "false"},
        {"m:numIntegrationRuleSets()", "1"},
        {"m:hPOrder()", "0"},
        {"m:gaussAttributeAccessor('none')", "nil"},
    };
    EXPECT_TEXTS(cases);
}

// Covers refused arguments of the mesh methods. Most rows keep the other arguments valid, so that
// the message can be traced to one bad value.
TEST_F(LuaCellTest, CellMeshErrors)
{
    // Indices start at 1, and the limits follow from the mesh: 4 cells, 9 nodes, 4 sides per cell,
    // 1 group with 2 cells. So cell 5, node 10, side 5, group 2 and position 3 are each the first
    // value past the end. In addCellsToGroup() the first entry sets the form of the table, plain
    // indices or {first, last} pairs: both mixed tables fail, and so does the reversed pair {3,
    // 1}. State 0 is reported even though no attribute 'none' exists.
    const CellCase cases[] = {
        {"m:cell(0)", "Error: Invalid index in call to 'mesh':cell()."},
        {"m:cell(5)", "Error: Invalid index in call to 'mesh':cell()."},
        {"m:adjacentCell(nil, 1)", "Error: Missing cell parameter in call to 'mesh':adjacentCell()."},
        {"m:adjacentCell(9, 1)", "Error: Invalid cell index in call to 'mesh':adjacentCell()."},
        // A cell of another mesh is no cell of this one.
        {"m:adjacentCell(b, 1)", "Error: Invalid cell index in call to 'mesh':adjacentCell()."},
        {"m:edgeAdjacentCells(b, 1)", "Error: Invalid cell index in call to 'mesh':edgeAdjacentCells()."},
        {"m:adjacentCell(c, 5)", "Error: Invalid side index in call to 'mesh':adjacentCell()."},
        {"m:edgeAdjacentCells(c, 0)", "Error: Invalid edge index in call to 'mesh':edgeAdjacentCells()."},
        {"m:nodeAdjacentNodes(0)", "Error: Invalid node index in call to 'mesh':nodeAdjacentNodes()."},
        {"m:nodeAdjacentNodes(1, 'STAR')",
         "Error: Invalid option string in call to 'mesh':nodeAdjacentNodes(). Expecting either 'star' or 'qstar'."},
        {"m:nodeAdjacentCells(10)", "Error: Invalid node index in call to 'mesh':nodeAdjacentCells()."},
        {"m:isBorderNode(10)", "Error: Invalid node index in call to 'mesh':isBorderNode()."},
        {"m:numCellsInGroup(2)", "Error: Invalid index in call to 'mesh':numCellsInGroup()."},
        {"m:cellInGroup(2, 1)", "Error: Invalid index in call to 'mesh':cellInGroup()."},
        {"m:cellInGroup(1, 3)", "Error: Invalid cell pos in call to 'mesh':cellInGroup()."},
        {"m:addCellGroup('bottom')",
         "Error: Invalid group name in call to mesh:addCellGroup(). A group with that name (bottom) already exists."},
        {"m:addCellsToGroup(2, {1})", "Error: Invalid index in call to 'mesh':addCellsToGroup()."},
        {"m:addCellsToGroup(1, {1, {2, 3}})", "Error: Invalid table data index in call to 'mesh':addCellsToGroup()."},
        {"m:addCellsToGroup(1, {5})", "Error: Invalid table data index in call to 'mesh':addCellsToGroup()."},
        {"m:addCellsToGroup(1, {{3, 1}})",
         "Error: Invalid range table data index in call to 'mesh':addCellsToGroup()."},
        {"m:addCellsToGroup(1, {{1, 2}, 3})", "Error: Invalid range table data in call to 'mesh':addCellsToGroup()."},
        {"m:addCellsToGroup(1, {true})", "Error: Invalid table data in call to 'mesh':addCellsToGroup()."},
        // A negative count never reaches the mesh.
        {"m:addCells({quad4 = -1})", "Error: could not add cells to the mesh."},
        {"m:addCellAttributeSet(ValueInfo('node attribute', {id = 'n'}))",
         "Error: Invalid info object type in call to 'mesh:addCellAttributeSet()' (expected a cell attribute)."},
        {"m:addGaussAttributeSet(5)",
         "Error: Parameter 2 in call to 'mesh:addGaussAttributeSet()' should be a valueInfo object."},
        {"m:cellAttributeStateTag('none', 0)", "Error: Invalid state number in call to mesh:cellAttributeStateTag()."},
        {"m:gaussAttributeAccessor('none', 0, false)",
         "Error: Invalid state number in call to mesh:gaussAttributeAccessor()."},
        {"m:saveGaussAttributeState('g', 'Init')", "Error: Invalid save mode in call to mesh:saveGaussAttributeState()."},
    };
    EXPECT_ERRORS(cases);
}

// Node and measure results of the unit square cell 1: nodes (0,0), (1,0),
// (1,1), (0,1).
TEST_F(LuaCellTest, CellTopologyAndMeasures)
{
    // nodes() lists mesh node numbers in the cell's local order, so nodeIndex(3) is mesh node 5.
    // nodeMatrix() has one row per node unless its transposed flag is set, but a coordinate matrix
    // passed to area() has one column per node: {0, 2, 2, 0} are the x values and {0, 0, 3, 3} the
    // y values of a 2 x 3 rectangle, area 6. Edge 2 joins local nodes 2 and 3. A surface cell has
    // volume 0.
    const CellCase cases[] = {
        {"c", "element '1' (quad4)"},
        {"type(c)", "element"},
        {"c:id()", "1"},
        {"c:type()", "quad4"},
        {"c:active()", "true"},
        {"c:mesh():id()", "testMesh"},
        {"table.concat(c:nodes(), ' ')", "1 2 5 4"},
        {"c:nodeIndex(3)", "5"},
        {"c:nodeMatrix(x):toString()", "[0, 0], [1, 0], [1, 1], [0, 1]"},
        {"c:nodeMatrix(x, true)", "matrix(2x4)"},
        {"c:nodeMatrix(x, false, 'ghost')", "matrix(0x2)"},
        {"c:edgeNodeMatrix(x, 2):toString()", "[1, 0], [1, 1]"},
        {"c:area(x)", "1"},
        {"c:area(Matrix({{0, 2, 2, 0}, {0, 0, 3, 3}}))", "6"},
        {"c:length(x, 1)", "1"},
        {"c:volume(x)", "0"},
        {"c:centroidCartesian(x):toString()", "[0.5], [0.5]"},
        {"c:isValid(x)", "true"},
        {"c:naturalCenter():toString()", "[0], [0]"},
        {"cellObject(4):nodeMatrix(x):toString()", "[1, 1], [2, 1], [2, 2], [1, 2]"},
    };
    // Has to run before the ghost node is added below, since the 'ghost' row expects an empty 0x2
    // matrix.
    EXPECT_TEXTS(cases);
    // Changes the cell for the rest of this test: local position 5 becomes valid, which is an
    // error on a cell without ghost nodes.
    ASSERT_EQ(run("c:addGhostNode(2)"), "");
    // Four real nodes plus the one ghost node.
    EXPECT_EQ(text("c:totalNumNodes()"), "5");
    // Ghost nodes come after the real ones. The value is 2 - 2^31: ghost number 2 with the top bit
    // of a 32-bit integer set, which makes it negative and so distinct from a mesh node number.
    EXPECT_EQ(text("c:nodes(true)[5]"), "-2147483646");
    EXPECT_EQ(text("c:nodeIndex(5)"), "-2147483646");
    // The accessor has no value for ghost nodes: a matrix over them is refused.
    EXPECT_EQ(run("c:nodeMatrix(x, false, 'all')"), "Invalid accessor in call to 'cell':nodeMatrix().");
}

// Covers refused arguments of the cell methods, including those whose messages name 'geometry'
// instead of 'cell'.
TEST_F(LuaCellTest, CellErrors)
{
    // The attribute set has to be added to the mesh before an accessor for it can be fetched. Its
    // three components against the two of the coordinates are what the deformedNodeMatrix() row
    // below needs.
    ASSERT_EQ(run("U3 = ValueInfo('node attribute', {id = 'u3', dim = 3}) m:addNodeValueSet(U3) "
                  "u3 = m:nodeValueAccessor('u3')"),
              "");
    // A quad4 cell has 4 nodes, 4 edges and 1 face, so node 5, edge 5 and face 2 are just out of
    // range. The modes differ by method: 'ghost' is a mode of nodeMatrix() but is refused by
    // faceNodeMatrix(). setNodes() is tried with a wrong count, {1, 2}, and with the right count
    // but the invalid node number 0.
    const CellCase cases[] = {
        {"c:nodeIndex(5)", "Invalid index in call to 'cell':nodeIndex()."},
        {"c:nodeIndex(0)", "Invalid index in call to 'cell':nodeIndex()."},
        {"c:propertyIndex(1)", "Invalid index in call to 'cell':propertyIndex()."},
        {"c:nodeMatrix(x, 1)", "Invalid transposed parameter in call to 'cell':nodeMatrix()."},
        {"c:nodeMatrix(x, false, 'Nodes')", "Invalid mode parameter in call to 'cell':nodeMatrix()."},
        {"c:faceNodeMatrix(x, 1, false, 'ghost')", "Invalid mode parameter in call to 'cell':faceNodeMatrix()."},
        {"c:deformedNodeMatrix(x, x, false, 'all')", "Invalid mode parameter in call to 'cell':deformedNodeMatrix()."},
        {"c:edgeNodeMatrix(x, 5)", "Invalid edge number in call to 'geometry':edgeNodeMatrix()"},
        {"c:faceNodeMatrix(x, 2)", "Invalid face number in call to 'geometry':faceNodeMatrix()"},
        // The displacements must have the coordinates' components.
        {"c:deformedNodeMatrix(x, u3)", "Invalid accessor in call to 'cell':deformedNodeMatrix()."},
        {"c:length(x, 0)", "Invalid edge number in call to 'cell':length()"},
        {"c:area(x, 2)", "Invalid face number in call to 'cell':area()"},
        {"c:volume(x, 'Linear')", "Invalid mode parameter in call to 'cell':volume()."},
        {"c:length(Matrix(2, 5))", "Invalid size for element coord matrix in call to 'geometry':length()."},
        {"c:area(5)",
         "Invalid parameter 2 in call to 'geometry':area(). Expecting either an accessor or a coordinate matrix."},
        {"c:isValid(x, 'x')", "Wrong type for parameter 2. Expected a number."},
        {"c:setNodes({1, 2})", "Invalid table size in call to 'cell':setNodes()."},
        {"c:setNodes({0, 2, 5, 4})", "Invalid node number/number of nodes in call to 'cell':setNodes()."},
        {"c:setProperties({1})", "Invalid table size in call to 'cell':setProperties()."},
        {"c:removeGhostNode(4)", "Invalid index in call to 'cell':removeGhostNode()."},
        {"c:addGhostNode(3)", "Error adding ghost nodes in call to 'cell':addGhostNode()."},
        {"c:adjacentCell(0)", "Error: Invalid side index in call to 'cell':adjacentCell()."},
    };
    EXPECT_ERRORS(cases);
    // This message comes from Lua's own argument check, which puts the chunk name and line number
    // in front. The chunk name is the source text itself, so a change to the call has to be made
    // in the expected string too.
    EXPECT_EQ(run("c:setActive(1)"),
              "[string \"c:setActive(1)\"]:1: bad argument #1 to 'setActive' (boolean expected, got number)");
}

// Checks both results of deformedNodeMatrix(): the moved node positions and the displacements as
// one column.
TEST_F(LuaCellTest, DeformedNodes)
{
    // Only node 1 gets a displacement, so every other node has to keep its position and contribute
    // zeros.
    ASSERT_EQ(run("D = ValueInfo('node attribute', {id = 'd', dim = 2}) m:addNodeValueSet(D) "
                  "d = m:nodeValueAccessor('d') d:setValue(1, {0.5, 0.25}) X, U = c:deformedNodeMatrix(x, d)"),
              "");
    // Node 1 moves from (0, 0) by (0.5, 0.25).
    EXPECT_EQ(text("X:line(1):toString()"), "[0.5, 0.25]");
    // Row 3 is mesh node 5, which has no displacement and stays at (1, 1).
    EXPECT_EQ(text("X:line(3):toString()"), "[1, 1]");
    // 4 nodes times 2 components.
    EXPECT_EQ(text("U"), "matrix(8x1)");
    // The column runs node by node: x and y of the first node, then x of the second. Ordered by
    // component, U(2) would be the second node's x displacement, which is 0.
    EXPECT_EQ(text("U(1) .. ' ' .. U(2) .. ' ' .. U(3)"), "0.5 0.25 0");
}

// Writes one value through each kind of accessor and reads it back, along with a neighbouring
// entry that was not written and has to be 0.
TEST_F(LuaCellTest, CellAndGaussAccessors)
{
    // The Lua assert() turns a false or nil result into an error, so a refused attribute set shows
    // up in the text that run() returns.
    ASSERT_EQ(run("E = ValueInfo('cell attribute', {id = 'E'}) assert(m:addCellAttributeSet(E)) "
                  "e = m:cellAttributeAccessor('E') e:setValue(c, 3)"),
              "");
    EXPECT_EQ(text("e"), "cellAccessor for 'E'");
    EXPECT_EQ(number("e:value(c)"), 3);
    EXPECT_EQ(number("e:value(cellObject(2))"), 0);
    // One value per cell of the mesh.
    EXPECT_EQ(number("e:size()"), 4);
    // The accessor takes a cell object and not a cell number, so the plain index 1 is refused
    // although cell 1 exists. x is an accessor and no cell either.
    const CellCase cellErrors[] = {
        // Cell 5 of mesh B lies outside this mesh's four values.
        {"e:value(b)", "Error: Invalid index in call to 'accessor':value().  Expecting a cell object."},
        {"e:value(1)", "Error: Invalid index in call to 'accessor':value().  Expecting a cell object."},
        {"e:setValue(x, 1)", "Error: Invalid index in call to 'accessor':setValue().  Expecting a cell object."},
    };
    EXPECT_ERRORS(cellErrors);

    // n stays a Lua global, because the error rows below use it. The value goes to the last point,
    // which also checks that the upper bound is inclusive.
    ASSERT_EQ(run("S = ValueInfo('gauss attribute', {id = 's'}) assert(m:addGaussAttributeSet(S)) "
                  "g = m:gaussAttributeAccessor('s') n = g:numPoints(c) g:setValue(c, n, 5)"),
              "");
    EXPECT_EQ(text("g"), "gaussAccessor for 's'");
    EXPECT_EQ(number("n"), 4);  // 2 x 2 Gauss points by default
    EXPECT_EQ(number("g:value(c, 4)"), 5);
    EXPECT_EQ(number("g:value(c, 1)"), 0);
    // Point numbers run from 1 to n, so 0 and n + 1 are the nearest refused values. 'Parameter 4'
    // counts the accessor itself as parameter 1, as a Lua method call passes it first.
    const CellCase gaussErrors[] = {
        {"g:value(c, 0)", "Error: Invalid integration point number in call to 'accessor':value()."},
        {"g:value(c, n + 1)", "Error: Invalid integration point number in call to 'accessor':value()."},
        {"g:value(b, 1)", "Error: Invalid index in call to 'accessor':value().  Expecting a cell object."},
        {"g:numPoints(b)", "Error: Invalid parameter in call to 'accessor':numPoints().  Expecting a cell object."},
        {"g:setValue(c, 1, {1, 2})", "Error: Parameter 4 in call to 'accessor':setValue() should be a number."},
    };
    EXPECT_ERRORS(gaussErrors);
}

// Covers sets over the whole mesh and over named groups, and the two ways in which creating a set
// fails.
TEST_F(LuaCellTest, CellGroupSets)
{
    // Without a group list the set spans the mesh, 4 cells and 9 nodes, and lists no groups. The
    // two cells of 'bottom' share an edge, so their nodes number 4 + 4 - 2 = 6: shared nodes count
    // once.
    const CellCase cases[] = {
        {"CellGroupSet(m)", "cellGroupSet (mesh)"},
        {"CellGroupSet(m):numCells() .. ' ' .. CellGroupSet(m):numNodes()", "4 9"},
        {"#CellGroupSet(m):cellGroups()", "0"},
        {"CellGroupSet(m, {'bottom'})", "cellGroupSet (groups - 1)"},
        {"CellGroupSet(m, {'bottom'}, true)", "cellGroupSet (disjoint groups - 1)"},
        {"CellGroupSet(m, {'bottom'}):numCells()", "2"},
        {"CellGroupSet(m, {'bottom'}):numNodes()", "6"},
        {"CellGroupSet(m, {'bottom'}):node(6)", "6"},
        {"CellGroupSet(m, {'bottom'}):cellGroups()[1]", "bottom"},
        {"CellGroupSet(m, {'bottom'}):mesh():id()", "testMesh"},
    };
    EXPECT_TEXTS(cases);
    // Indices refer to the set and not to the mesh: node 7 exists in the mesh, but the 'bottom'
    // set ends at 6.
    const CellCase errors[] = {
        {"CellGroupSet(m):cell(5)", "Error: Invalid index in call to 'cellGroupSet':cell()."},
        {"CellGroupSet(m, {'bottom'}):node(7)", "Error: Invalid index in call to 'cellGroupSet':node()."},
        {"CellGroupSet('testMesh')",
         "[string \"CellGroupSet('testMesh')\"]:1: bad argument #1 to 'CellGroupSet' (userdata expected, got string)"},
    };
    EXPECT_ERRORS(errors);
    // rfind() with position 0 can match only at the start, so this is a prefix test. The rest of
    // the message is left open.
    EXPECT_EQ(run("CellGroupSet(m, {'top'})").rfind("Error creating group set object: ", 0), 0u);
}

// Closed forms: the bar from (0,0) to (3,4) has length 5; the unit square
// area 1 and centroid (0.5, 0.5).
TEST_F(LuaCellTest, CellGeometries)
{
    // Both names stay Lua globals. The result rows, the error rows and the comparison with the
    // second state below use them.
    ASSERT_EQ(run("q = CellGeometry('quad4') bar = CellGeometry('bar2')"), "");
    // rawequal() bypasses any __eq metamethod, so these rows prove that one object per element
    // type is shared, whether it is reached by name or through a cell. Nodes 1 and 3 are diagonal,
    // so no edge joins them. tostring() is needed because Lua cannot concatenate a boolean.
    const CellCase cases[] = {
        {"rawequal(q, c:geometry())", "true"},
        {"rawequal(c:geometry(), cellObject(2):geometry())", "true"},
        {"rawequal(q, bar)", "false"},
        {"q", "geometry"},
        {"q:type() .. ' ' .. q:numNodes() .. ' ' .. q:numEdges() .. ' ' .. q:numFaces()", "quad4 4 4 1"},
        {"q:isSurface()", "true"},
        {"q:faceType(1)", "quad"},
        {"q:edgeFromNodes(1, 3)", "nil"},
        {"q:edgeFromNodes(q:firstEdgeNode(2), q:lastEdgeNode(2))", "2"},
        {"q:edgeElement(1)", "bar2"},
        {"q:area(Matrix({{0, 1, 1, 0}, {0, 0, 1, 1}}))", "1"},
        {"q:centroidCartesian(Matrix({{0, 1, 1, 0}, {0, 0, 1, 1}})):toString()", "[0.5], [0.5]"},
        {"bar:numEdges() .. ' ' .. bar:numFaces() .. ' ' .. tostring(bar:isLine())", "1 0 true"},
        {"bar:length(Matrix({{0, 3}, {0, 4}}))", "5"},
    };
    EXPECT_TEXTS(cases);
    // A bar has no faces, so even face 1 is out of range. The two edgeNode() rows each break one
    // argument and show that the index and the edge number are reported separately.
    const CellCase errors[] = {
        {"bar:numFaceNodes(1)", "Invalid face number in call to 'geometry':numFaceNodes()"},
        {"q:edgeNode(1, 0)", "Invalid index number in call to 'geometry':edgeNode()"},
        {"q:edgeNode(0, 1)", "Invalid edge number in call to 'geometry':edgeNode()"},
        {"bar:length(Matrix(2, 3))", "Invalid size for element coord matrix in call to 'geometry':length()."},
        {"q:centroidCartesian(Matrix(3, 4))",
         "Invalid size for element coord matrix in call to 'geometry':centroidCartesian()."},
        {"q:nodeOnEdge(5, 1)", "Invalid node number in call to 'geometry':nodeOnEdge()"},
        {"CellGeometry('nope')", "Error: unknown element type in call CellGeometry()."},
    };
    EXPECT_ERRORS(errors);
    // Each state has its own objects.
    AutoLuaEnv second;
    // Registers the API in the second state against the same simulation, so the two states differ
    // in their Lua side only.
    OvLuaPrepareEnvironment(&second, simulation.get(), luaMeshLogger(), false);
    ASSERT_EQ(runIn(second.state(), "q2 = CellGeometry('quad4')"), "");
    // Each state has its own stack, so both values sit at index -1 of their own state, and
    // lua_touserdata() gives addresses that can be compared across states.
    lua_getglobal(second.state(), "q2");
    lua_getglobal(env.state(), "q");
    EXPECT_NE(lua_touserdata(second.state(), -1), lua_touserdata(env.state(), -1));
    // Each push is matched by a pop, which leaves both stacks as they were; env is still in use by
    // the fixture.
    lua_pop(second.state(), 1);
    lua_pop(env.state(), 1);
}

// Closed forms: every shape function of quad4, tri3 and hex8 is 1/4, 1/3
// and 1/8 at the centre; they sum to 1 anywhere; quad4 over the unit square
// has J = diag(0.5, 0.5) and det J = 1/4; a linear field is reproduced.
TEST_F(LuaCellTest, ShapeFunctions)
{
    // all() calls equal(), which is assigned only after it. That works because Lua looks up a
    // global when the call runs, not when the function is defined.
    ASSERT_EQ(run("q = ShapeFunction('quad4') t = ShapeFunction('tri3') h = ShapeFunction('hex8') "
                  "X = Matrix({{0, 1, 1, 0}, {0, 0, 1, 1}}) "
                  "function all(v, x) for i = 1, v:nlin() do if not equal(v(i), x, 1e-12) then return false end end "
                  "return true end "
                  "function equal(a, b, tol) return math.abs(a - b) <= tol end"),
              "");
    // Rows that need several statements are wrapped in a function called on the spot, since text()
    // takes a single expression. select(2, ...) picks the second result, the determinant 0.5 * 0.5
    // = 0.25. For the linear field, the corners (0,0), (1,0), (1,1), (0,1) give 1, 3, 6, 4, and at
    // (0.3, 0.7) it is 1 + 0.6 + 2.1 = 3.7.
    const CellCase cases[] = {
        {"rawequal(q, c:shape())", "true"},
        {"rawequal(q, cellObject(3):shape())", "true"},
        {"q", "shape"},
        {"q:elemType() .. ' ' .. q:numFunctions() .. ' ' .. q:numNaturalCoord()", "quad4 4 2"},
        {"all(q:shapeValues(q:naturalCenter()), 1 / 4)", "true"},
        {"all(t:shapeValues(t:naturalCenter()), 1 / 3)", "true"},
        {"all(h:shapeValues(h:naturalCenter()), 1 / 8)", "true"},
        {"(function() local s = 0; local N = q:shapeValues(Vector({0.3, -0.7})) "
         "for i = 1, 4 do s = s + N(i) end return equal(s, 1, 1e-14) end)()",
         "true"},
        {"q:jacobian(Vector({0.2, 0.4}), X):equal(Matrix({{0.5, 0}, {0, 0.5}}))", "true"},
        {"select(2, q:shapeCartesianPartialsFromCoord(Vector({0.1, 0.1}), X))", "0.25"},
        // 1 + 2x + 3y at the node values, read at the point whose Cartesian image is (0.3, 0.7).
        {"(function() local ok, xi = q:cartesianToNatural(Vector({0.3, 0.7}), X) "
         "return equal(q:interpolate(Vector({1, 3, 6, 4}), xi), 3.7, 1e-12) end)()",
         "true"},
    };
    EXPECT_TEXTS(cases);
    // Natural to Cartesian and back on a distorted quad.
    ASSERT_EQ(run("D = Matrix({{0, 2, 2.5, -0.2}, {0, 0.1, 1.8, 1.2}}) xi0 = Vector({0.3, -0.4}) "
                  "inside, xi = q:cartesianToNatural(q:naturalToCartesian(xi0, D), D)"),
              "");
    // xi0 lies within [-1, 1] in both directions, so the first result has to be true as well. On
    // this quad the map has a xi * eta term, so the way back is not a linear solve, and the result
    // is compared with a tolerance.
    EXPECT_EQ(text("inside and xi:equal(xi0, 1e-6, 1e-9)"), "true");
    // Sizes follow from quad4: 2 natural coordinates, 4 nodes and 4 edges. The face methods are
    // refused for any 2D element, so face number 1 does not help.
    const CellCase errors[] = {
        {"q:shapeValues(Vector(3))", "Invalid size for natural coord vector in call to 'shape':shapeValues()."},
        {"q:nodeNaturalCoord(5)", "Invalid node index in call to 'shape':nodeNaturalCoord()."},
        {"q:translateFacePoint(1, Vector(2))", "Invalid call to 'shape':translateFacePoint() for 1D or 2D element."},
        {"q:cartesianToNatural(Vector(2), X, true)",
         "Invalid number of arguments in call to 'shape':cartesianToNatural()."},
        {"q:jacobian(Vector(2), Matrix(3, 4))", "Invalid size for element coord matrix in call to 'shape':jacobian()."},
        // A Jacobian of another size would be read out of bounds.
        {"q:shapeCartesianPartialsFromJacobian(Vector(2), Matrix(3, 3))",
         "Invalid size for jacobian matrix in call to 'shape':shapeCartesianPartialsFromJacobian()."},
        {"q:scaledJacobianDet(Matrix(1, 1))", "Invalid size for jacobian matrix in call to 'shape':scaledJacobianDet()."},
        {"q:edgeScalingFactor(5, Vector(1), Vector(2), X)",
         "Invalid border index in call to 'shape':edgeScalingFactor()."},
        {"q:faceScalingFactor(1, Vector(1), Vector(2), X)",
         "Invalid call to 'shape':faceScalingFactor() for 1D/2D element."},
        {"ShapeFunction('nope')", "Error: unknown element type in call to ShapeFunction()."},
    };
    EXPECT_ERRORS(errors);
    // The bottom edge of the unit square has length 1, half the natural edge length.
    EXPECT_NEAR(number("q:edgeScalingFactor(1, Vector({0}), Vector({0, -1}), X)"), 0.5, 1e-12);
}

// The mesh's default rules: the 2 x 2 Gauss rule of quad4 has the points
// (+-1/sqrt(3), +-1/sqrt(3)) with weight 1 (Abramowitz & Stegun 25.4.30),
// weights summing to the area 4 of [-1,1]^2; 2 x 2 x 2 for hex8 (sum 8).
TEST_F(LuaCellTest, IntegrationRules)
{
    // integrationPoint() returns the point and its weight, and weights() adds up the second. The
    // mesh holds only quad4 cells, yet its rule set also answers for hex8.
    ASSERT_EQ(run("r = m:elementIntegrationRule('quad4', 1) hr = m:elementIntegrationRule('hex8', 1) "
                  "function weights(rule) local s = 0 for i = 1, rule:numPoints() do "
                  "local p, w = rule:integrationPoint(i) s = s + w end return s end"),
              "");
    EXPECT_EQ(number("r:numPoints()"), 4);
    EXPECT_NEAR(number("weights(r)"), 4, 1e-14);
    EXPECT_NEAR(number("weights(hr)"), 8, 1e-14);
    // The order of the points is not assumed: absolute values are compared, so each point may have
    // either sign in each coordinate.
    for (int i = 1; i <= 4; ++i) {
        // A piece of Lua source, not a value. Appending (1) or (2) indexes the returned point,
        // while select(2, ...) around it reads the weight.
        const std::string p = "r:integrationPoint(" + std::to_string(i) + ")";
        EXPECT_NEAR(std::fabs(number(p + "(1)")), 0.5773502692, 1e-10);
        EXPECT_NEAR(std::fabs(number(p + "(2)")), 0.5773502692, 1e-10);
        EXPECT_NEAR(number("select(2, " + p + ")"), 1, 1e-14);
    }
    // An edge point has one border coordinate, and translatePoint() turns it into the element's
    // two natural coordinates. In the last row g is filled in the rule's own point order, because
    // the columns of the extrapolation matrix belong to the points of r in that order.
    const CellCase cases[] = {
        {"type(r)", "integrationRule"},
        {"r:numNaturalCoord()", "2"},
        {"type(m:edgeIntegrationRule('quad4', 1))", "borderIntegrationRule"},
        {"m:edgeIntegrationRule('quad4', 1):numBorderCoord()", "1"},
        {"m:borderIntegrationRule('hex8', 1):numBorderCoord()", "2"},
        {"m:edgeIntegrationRule('quad4', 1):translatePoint(1, Vector({0})):nlin()", "2"},
        {"m:edgeIntegrationRule('bar2', 1)", "nil"},  // a line type has no border rule
        // The Gauss-to-node extrapolation reproduces 1 + 2 xi + 3 eta at the nodes.
        {"(function() local E = ShapeFunction('quad4'):gaussExtrapolationMatrix(r) local g = Vector(4) "
         "for i = 1, 4 do local p = r:integrationPoint(i) g:set(i, 1 + 2 * p(1) + 3 * p(2)) end "
         "local v = E * g local q = ShapeFunction('quad4') "
         "for n = 1, 4 do local x = q:nodeNaturalCoord(n) "
         "if math.abs(v(n) - (1 + 2 * x(1) + 3 * x(2))) > 1e-12 then return false end end return true end)()",
         "true"},
    };
    EXPECT_TEXTS(cases);
    // The limits come from the element: 6 faces on hex8, 1 face and 4 edges on quad4, so 7, 2 and
    // 5 are the first refused values. Rule sets count from 1, and 0 is refused.
    const CellCase errors[] = {
        {"r:integrationPoint(5)", "Error: Invalid index in call to 'ir:integrationPoint()'."},
        {"m:elementIntegrationRule('nope', 1)", "Error: unknown element type in call to mesh:elementIntegrationRule()."},
        {"m:elementIntegrationRule('quad4', 0)", "Error: invalid rule set in call to mesh:elementIntegrationRule()."},
        {"m:borderIntegrationRule('hex8', 1, 7)", "Error: invalid border index in call to mesh:borderIntegrationRule()."},
        {"m:faceIntegrationRule('quad4', 1, 2)", "Error: invalid face index in call to mesh:faceIntegrationRule()."},
        {"m:edgeIntegrationRule('quad4', 1):translatePoint(5, Vector({0}))",
         "Invalid border index in call to 'ir':translatePoint()."},
        {"m:edgeIntegrationRule('quad4', 1):translatePoint(1, Vector(2))",
         "Invalid size for border coord vector in call to 'ir':translatePoint()."},
    };
    EXPECT_ERRORS(errors);
}

// Gauss 3-point rule on a line: +-sqrt(3/5) with weight 5/9 and 0 with 8/9
// (Abramowitz & Stegun 25.4.30); the tri3 and tet4 weights sum to the
// reference areas 1/2 and 1/6, or 1 when normalised.
TEST_F(LuaCellTest, RuleConstructors)
{
    // The three-point rule stays in the global g3, which the loop below reads point by point.
    ASSERT_EQ(run("function weights(rule) local s = 0 for i = 1, rule:numPoints() do "
                  "local p, w = rule:integrationPoint(i) s = s + w end return s end "
                  "g3 = IntegrationRule('bar2', 'gauss', 3)"),
              "");
    // Fatal on purpose of the loop below, which asks for points 1 to 3 and would only add
    // follow-on errors with another count.
    ASSERT_EQ(number("g3:numPoints()"), 3);
    // Pairs of coordinate and weight. Pairs sort by their first member, so after sorting the
    // points run from left to right and the checks do not depend on the rule's order.
    std::vector<std::pair<double, double>> points;
    for (int i = 1; i <= 3; ++i) {
        const std::string p = "g3:integrationPoint(" + std::to_string(i) + ")";
        points.emplace_back(number(p + "(1)"), number("select(2, " + p + ")"));
    }
    std::sort(points.begin(), points.end());
    EXPECT_NEAR(points[0].first, -0.7745966692, 1e-10);
    EXPECT_NEAR(points[0].second, 5.0 / 9, 1e-12);
    EXPECT_NEAR(points[1].first, 0, 1e-14);
    EXPECT_NEAR(points[1].second, 8.0 / 9, 1e-12);
    EXPECT_NEAR(points[2].first, 0.7745966692, 1e-10);
    // Two sums are accepted, the reference area 1/2 or 1 for normalised weights, so the test does
    // not fix which convention the library uses.
    const double tri = number("weights(IntegrationRule('tri3', 'auto'))");
    EXPECT_TRUE(std::fabs(tri - 0.5) < 1e-12 || std::fabs(tri - 1) < 1e-12) << tri;
    const double tet = number("weights(IntegrationRule('tet4', 'auto'))");
    EXPECT_TRUE(std::fabs(tet - 1.0 / 6) < 1e-12 || std::fabs(tet - 1) < 1e-12) << tet;
    // One point count per natural direction. The weights sum to the volume of [-1,1]^3, 2 * 2 * 2
    // = 8.
    EXPECT_NEAR(number("weights(IntegrationRule('hex8', 'gauss', 2, 2, 2))"), 8, 1e-12);
    // A line type gives nil and not an error. For hex8, leaving the face type nil and naming
    // 'quad' both work, as its faces are quads.
    const CellCase cases[] = {
        {"BorderIntegrationRule('bar2', nil, 'gauss')", "nil"},
        {"type(BorderIntegrationRule('quad4', nil, 'gauss'))", "borderIntegrationRule"},
        {"EdgeIntegrationRule('quad4', 'gauss', 2):numPoints()", "2"},
        {"FaceIntegrationRule('hex8', nil, 'gauss'):numBorderCoord()", "2"},
        {"FaceIntegrationRule('hex8', 'quad', 'gauss'):numBorderCoord()", "2"},
    };
    EXPECT_TEXTS(cases);
    // Rule names are case-sensitive: 'Gauss' is refused, 'gauss' accepted. The two face type rows
    // fail for different reasons: 'tri' is a known face type that hex8 does not have, while 'hexa'
    // is no face type at all, and each has its own message.
    const CellCase errors[] = {
        {"IntegrationRule('nope', 'gauss')", "Error: unknown element type in call to IntegrationRule()."},
        {"IntegrationRule('quad4', 'Gauss')",
         "Invalid rule type parameter in call to IntegrationRule(). Accepted values are 'auto', 'gauss', 'lobatto', "
         "'newton', 'open newton' and 'closed newton'."},
        {"FaceIntegrationRule('hex8', 'tri', 'gauss')",
         "Invalid face type parameter in call to FaceIntegrationRule(). Accepted values are nil or the face type for "
         "the element faces."},
        {"FaceIntegrationRule('hex8', 'hexa', 'gauss')",
         "Invalid face type parameter in call to FaceIntegrationRule(). Accepted values are 'quad' and 'tri'."},
    };
    EXPECT_ERRORS(errors);
}

// Local to this source, which a unity build shares with others.
#undef EXPECT_TEXTS
#undef EXPECT_ERRORS
