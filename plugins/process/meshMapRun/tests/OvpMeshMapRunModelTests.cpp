// The plugin as a model file and a solution script meet it: spatial-index
// sections, mm.buildBucketIndex and mm.meshMapping through the driver, over
// meshes of the mesh plugin. Both plugins come from the build's plugin folder.

#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvMultiGaussCoordinates.h"
#include "model/OvSimulationData.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "thread/OvTaskManager.h"
#include "testsupport/OvModelHarness.h"
#include "thread/OvThreadManager.h"

#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

namespace {

// Harness bound to the build's plugin folder. load() puts a Simulation section and the state
// variable T0 ahead of the text, so a test writes just the sections it is about; the script itself
// runs later, in run().
class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(ORVA_PLUGIN_DIR) {}
    bool load(const QByteArray& text, const QByteArray& script = "", int threads = 2)
    {
        return loadModel(withScript("Simulation{ name = 'test', options = { maxThreads = " + QByteArray::number(threads) +
                                        " } }\nStateVar{ id = 'T0' }\n" + text,
                                    script));
    }
    // Null when the mesh is not an element mesh, for instance one of bare nodes.
    OvElementMesh* elementMesh(const QString& id) const { return dynamic_cast<OvElementMesh*>(mesh(id)); }
    // Counts a text in the whole log, for messages that must appear exactly once, exactly twice or
    // not at all.
    int count(const QString& part) const { return QString::fromStdString(log()).count(part); }
};

// A structured mesh over [0, lx] x [0, ly] (x [0, lz]) of quad4 (hex8)
// cells, as a Mesh section.
QByteArray grid(const char* id, const char* type, int nx, int ny, int nz, double lx, double ly, double lz,
                const QByteArray& extra)
{
    QByteArray nodes, cells;
    // nz = 0 selects the flat quad4 mesh: lz is then unused, the node loop runs for k = 0 alone,
    // and the cell loop still makes one layer through max(nz, 1).
    const int dim = nz > 0 ? 3 : 2;
    const int kmax = nz > 0 ? nz : 0;
    for (int k = 0; k <= kmax; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                // Seventeen significant digits bring a double back unchanged from its text, so
                // coordinates such as 1/3 lose nothing on the way into the model and the tight
                // tolerances below stay meaningful.
                nodes += "{" + QByteArray::number(lx * i / nx, 'g', 17) + "," + QByteArray::number(ly * j / ny, 'g', 17);
                if (dim == 3)
                    nodes += "," + QByteArray::number(lz * k / nz, 'g', 17);
                nodes += "},";
            }
    // Node ids start at 1 and run fastest in i, then j, then k. With nx = 3 and ny = 2 a step in j
    // adds 4 and a step in k adds 12, so n(1, 0, 0) = 2 and n(0, 1, 0) = 5.
    const auto n = [&](int i, int j, int k) { return QByteArray::number(1 + i + (nx + 1) * (j + (ny + 1) * k)); };
    for (int k = 0; k < std::max(nz, 1); ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // Corners go counter-clockwise from the lower left, and a hex8 repeats them one
                // layer up. The first cell of a 3 x 2 grid is {1, 2, 6, 5}; another order would
                // give a twisted cell.
                cells += "{" + n(i, j, k) + "," + n(i + 1, j, k) + "," + n(i + 1, j + 1, k) + "," + n(i, j + 1, k);
                if (dim == 3)
                    cells += "," + n(i, j, k + 1) + "," + n(i + 1, j, k + 1) + "," + n(i + 1, j + 1, k + 1) + "," +
                             n(i, j + 1, k + 1);
                cells += "},";
            }
    // The extra text becomes further fields of the section, such as stateVars. When it is empty a
    // comma is left before the closing brace, which a Lua table allows, as it does the one after
    // the last node and cell.
    return "Mesh{ id = '" + QByteArray(id) + "', typeName = 'OrvaMesh." + type + "', coordinateDim = " +
           QByteArray::number(dim) + ", nodeData = {" + nodes + "}, cellData = {{ cellType = '" +
           (dim == 3 ? "hex8" : "quad4") + "', cellList = {" + cells + "} }}, " + extra + " }\n";
}

// A field that linear shape functions reproduce exactly. The slopes differ per axis, so swapped
// coordinates would show: (1, 0) gives 3 and (0, 1) gives 4.
double linear(const double* x, int dim)
{
    return 1 + 2 * x[0] + 3 * x[1] + (dim == 3 ? 4 * x[2] : 0.0);
}

// Writes f(x) into every node of the value, state by state.
void setNodes(OvMesh* mesh, const QString& value, int state, const std::function<double(const double*)>& f)
{
    std::unique_ptr<OvValueAccessor> coords(mesh->nodeCoordAccessor(Unit(), mesh->logger()));
    std::unique_ptr<OvValueAccessor> acc(mesh->nodeValueAccessor(value, state, true, Unit(), mesh->logger()));
    // A fatal assertion needs a function returning void and leaves this helper only: the calling
    // test goes on, already marked as failed.
    ASSERT_TRUE(acc);
    for (int i = 0; i < mesh->numNodes(); ++i) {
        // A single double is handed over per node, so the value has to be a scalar one.
        const double v = f(coords->valueAt(i, nullptr));
        acc->setValue(i, &v);
    }
}

// Reads the first component at a node counted from 0, while scripts and model text count from 1.
// The accessor is used unchecked, so the value must exist on the mesh.
double nodeValue(const OvMesh* mesh, const QString& value, int node, int state = 0)
{
    std::unique_ptr<OvValueAccessor> acc(mesh->nodeValueAccessor(value, state, true, Unit(), mesh->logger()));
    return *acc->valueAt(node, nullptr);
}

// Calls f(cell, point number, coordinates) over every integration point.
void forEachGauss(OvElementMesh* mesh, const std::function<void(const OvCell*, int, const arma::vec&)>& f)
{
    // Declared ahead of the Gauss coordinates, which are computed from it, and therefore released
    // after them.
    std::unique_ptr<OvValueAccessor> coords(mesh->nodeCoordAccessor(Unit(), mesh->logger()));
    OvMultiGaussCoordinates gauss(mesh, 0, coords.get());
    arma::vec x;
    for (int c = 0; c < mesh->numCells(); ++c) {
        // Points the calculator at this cell; numPoints() and coord() below answer for it. The
        // cast relies on every cell of an element mesh being an element.
        gauss.setElement(static_cast<const OvElement*>(mesh->cell(c)));
        for (int i = 0; i < gauss.numPoints(); ++i) {
            // The vector is reused for every point, so a callback that wants to keep the
            // coordinates has to copy them.
            gauss.coord(i, x);
            f(mesh->cell(c), i, x);
        }
    }
}

// Maps the node value 'f' of 'src' onto the nodes of 'dst': nil stands for the Gauss values, false
// picks nodes and not Gauss points as destination, and 'shape' is the method that gives back a
// linear field exactly.
const QByteArray mapCall = "mm.meshMapping('dst', mm.buildBucketIndex('src', 'cell'), 'f', nil, false, "
                           "{ interpType = 'shape' })\n";

}  // namespace

// -------------------------------------------------------------- indices, frame

TEST(MeshMapModel, SectionsBuildTheThreeKinds)
{
    // The grid has unit cells and 4 * 3 = 12 nodes. The node closest to (0.9, 0.2) is (1, 0),
    // which is id 2 in the script, at the squared distance 0.01 + 0.04 = 0.05.
    Model model;
    ASSERT_TRUE(model.load(grid("src", "elem", 3, 2, 0, 3, 2, 0, "") +
                               "SpatialIndex{ id = 'ni', typeName = 'MeshMapRun.node', mesh = 'src', capacity = 2 }\n"
                               "SpatialIndex{ id = 'ci', typeName = 'MeshMapRun.cell', mesh = 'src', info = true }\n"
                               "SpatialIndex{ id = 'gi', typeName = 'MeshMapRun.gauss', mesh = 'src' }\n",
                           "local ci = modelData:spatialIndex('ci')\n"
                           "assert(ci:hasCapability('containingCell'))\n"
                           "local node, d2 = modelData:spatialIndex('ni'):closestNode({0.9, 0.2})\n"
                           "assert(node == 2 and math.abs(d2 - 0.05) < 1e-12, node)\n"
                           "print('queried')\n"))
        << model.log();
    const auto& indices = model.data()->modelData()->spatialIndices();
    ASSERT_EQ(indices.size(), 3);
    // One reference per node here, whereas the cell index below reports 24 for its 6 cells:
    // numReferences() is not a count of cells.
    EXPECT_EQ(indices["ni"]->numReferences(), 12);
    EXPECT_EQ(indices["ci"]->numReferences(), 24);
    EXPECT_STREQ(indices["gi"]->pluginType(), "gauss");
    EXPECT_TRUE(indices["gi"]->hasCapability("nearestGauss"));
    // The point (2.5, 1.5) lies in column 2 of row 1, hence cell 2 + 3 * 1 = 5 counted from 0.
    EXPECT_EQ(indices["ci"]->getContainingCell(arma::vec{2.5, 1.5}), model.elementMesh("src")->cell(5));
    EXPECT_TRUE(model.logged("##### Bucket Index on mesh 'src' #####")) << model.log();
    EXPECT_TRUE(model.logged("  nb stored references:         24"));
    // Printed on demand, since the section 'gi' does not set "info" as 'ci' does.
    indices["gi"]->printParameters(indices["gi"]->logger());
    EXPECT_TRUE(model.logged("Bucket type        : gauss"));
    EXPECT_TRUE(model.logged("Rule set           : 1"));
    // The script runs only now; the checks above saw the indices as loading left them. Its last
    // line prints "queried" after the asserts, so finding that text proves that they held.
    EXPECT_TRUE(model.run()) << model.log();
    EXPECT_TRUE(model.logged("queried")) << model.log();
}

TEST(MeshMapModel, SectionRefusals)
{
    // Two nodes and no cells: good enough for a node index, so the rows on capacity and spelling
    // fail for their own reason, while the cell kind is refused because of the mesh.
    const QByteArray nodes = "Mesh{ id = 'pts', typeName = 'OrvaMesh.nodes', coordinateDim = 2, "
                             "nodeData = {{0, 0}, {1, 1}} }\n";
    struct Case {
        const char* section;
        const char* message;
    } cases[] = {
        {"SpatialIndex{ id = 'x', typeName = 'MeshMapRun.node', mesh = 'none' }",
         "Spatial index 'x' references an unknown mesh ('none')."},
        {"SpatialIndex{ id = 'x', typeName = 'MeshMapRun.node' }", "Missing required spatial index field: mesh"},
        {"SpatialIndex{ id = 'x', typeName = 'MeshMapRun.cell', mesh = 'pts' }",
         "Spatial index: Mesh 'pts' is not a cell mesh while loading 'x' cell spatial index."},
        {"SpatialIndex{ id = 'x', typeName = 'MeshMapRun.node', mesh = 'pts', capacity = 0 }",
         "Spatial index: Invalid value for 'capacity' while loading 'x' spatial index."},
        {"SpatialIndex{ id = 'x', typeName = 'MeshMapRun.node', mesh = 'pts', capacty = 4 }",
         "SpatialIndex 'x': unknown key 'capacty' (did you mean 'capacity'?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // A fresh model per row, so that a message logged for an earlier section can not satisfy a
        // later one.
        Model model;
        EXPECT_FALSE(model.load(nodes + c.section));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

TEST(MeshMapModel, BuildBucketIndexFromScripts)
{
    // Scripts may write the kind in any case ('GAUSS', 'Node'), unlike the exact match of a
    // section's type, yet 'nodes' is refused. The mesh may be given by id or as an object. The
    // third argument is taken loosely: the number 7 and a table holding a function both pass. An
    // index built here has no id of its own, so its messages call it 'anonymousBI'.
    Model model;
    ASSERT_TRUE(model.load(grid("src", "elem", 3, 2, 0, 3, 2, 0, "") +
                               "Mesh{ id = 'pts', typeName = 'OrvaMesh.nodes', coordinateDim = 2, "
                               "nodeData = {{0, 0}, {1, 1}} }\n",
                           "local g = mm.buildBucketIndex('src', 'GAUSS')\n"
                           "assert(g:hasCapability('nearestGauss'))\n"
                           "assert(mm.buildBucketIndex(modelData:mesh('src'), 'Node', 7):hasCapability('nearestNode'))\n"
                           "local ok, err = pcall(mm.buildBucketIndex, 'src', 'nodes')\n"
                           "assert(not ok and err == 'Invalid bucket type in call to mm.buildBucketIndex', err)\n"
                           "ok, err = pcall(mm.buildBucketIndex, 'src', 'node', { nRefineMax = -1 })\n"
                           "assert(err == \"Spatial index: Invalid value for 'nRefineMax' while loading "
                           "'anonymousBI' spatial index.\", err)\n"
                           "assert(mm.buildBucketIndex('src', 'node', { nodeSet = {}, f = print }))\n"
                           "ok, err = pcall(mm.buildBucketIndex, 'nowhere', 'node')\n"
                           "assert(err == \"Mesh 'nowhere' not found in call to mm.buildBucketIndex()\", err)\n"
                           "print('script done')\n"))
        << model.log();
    EXPECT_TRUE(model.run()) << model.log();
    // Printed after the last assert, so the text shows that each refusal raised the expected error
    // and the script went on.
    EXPECT_TRUE(model.logged("script done")) << model.log();
    EXPECT_TRUE(model.logged("Process buildBucketIndex() ["));
}

// -------------------------------------------------------------------- mapping

TEST(MeshMapModel, LinearFieldsMapExactly)
{
    // Coarse source cells, a fine destination whose nodes lie on source
    // borders, on source nodes and inside cells: "shape" reproduces a linear field.
    for (int dim : {2, 3}) {
        SCOPED_TRACE(dim);
        Model model;
        // Zero layers make grid() write the flat mesh. The destination is finer on every axis:
        // steps of 1/3, 1/4 and 1/3 against source cells of size 1, so every third column and
        // layer and every fourth row fall on source borders.
        const int nz = dim == 3 ? 2 : 0, fz = dim == 3 ? 6 : 0;
        ASSERT_TRUE(model.load("StateVar{ id = 'f' }\n" + grid("src", "elem", 3, 2, nz, 3, 2, 2, "stateVars = {'f'}") +
                                   grid("dst", "elem", 9, 8, fz, 3, 2, 2, "stateVars = {'f'}"),
                               mapCall))
            << model.log();
        // The values go in between load() and run(): the meshes exist once the model is loaded,
        // and the mapping script has not run yet.
        setNodes(model.mesh("src"), "f", 0, [dim](const double* x) { return linear(x, dim); });
        ASSERT_TRUE(model.run()) << model.log();
        const OvMesh* dst = model.mesh("dst");
        std::unique_ptr<OvValueAccessor> coords(dst->nodeCoordAccessor(Unit(), dst->logger()));
        // Stops at the first wrong node, as the 3D destination has 10 * 9 * 7 = 630 of them and
        // one broken rule could fail at each.
        for (int i = 0; i < dst->numNodes(); ++i)
            ASSERT_NEAR(nodeValue(dst, "f", i), linear(coords->valueAt(i, nullptr), dim), 1e-12) << "node " << i;
    }
}

TEST(MeshMapModel, NodesToGaussPointsAndBack)
{
    // Two mappings share one index. The first takes the node value 'f' to the Gauss points of
    // 'dst' as 'fg', the second takes the Gauss attribute 'g' back to the nodes as 'f'. The last
    // table of each call pairs a source name with the destination name, which is needed because
    // the names differ.
    Model model;
    ASSERT_TRUE(model.load("StateVar{ id = 'f' }\n" +
                               grid("src", "elem", 3, 2, 0, 3, 2, 0,
                                    "stateVars = {'f'}, gaussAttributes = {{ id = 'g' }}") +
                               grid("dst", "elem", 5, 4, 0, 3, 2, 0,
                                    "stateVars = {'f'}, gaussAttributes = {{ id = 'fg', defVal = -5 }}"),
                           "local ci = mm.buildBucketIndex('src', 'cell')\n"
                           "mm.meshMapping('dst', ci, 'f', nil, true, { activeOnly = true }, { f = 'fg' })\n"
                           "mm.meshMapping('dst', ci, nil, 'g', false, { interpType = 'shape' }, { g = 'f' })\n"))
        << model.log();
    setNodes(model.mesh("src"), "f", 0, [](const double* x) { return linear(x, 2); });
    OvElementMesh* src = model.elementMesh("src");
    std::unique_ptr<OvGaussAccessor> g(src->gaussAttributeAccessor("g", Unit(), src->logger()));
    // Gives 'g' the same field at the true position of each Gauss point, so both directions can be
    // checked against one formula.
    forEachGauss(src, [&](const OvCell* cell, int i, const arma::vec& x) {
        const double v = linear(x.memptr(), 2);
        g->setValue(cell, i, &v);
    });
    OvElementMesh* dst = model.elementMesh("dst");
    // Has to precede run(). The first mapping asks for activeOnly, so the points of this cell must
    // still show the default -5 of 'fg' afterwards.
    dst->cell(7)->setActive(false);
    ASSERT_TRUE(model.run()) << model.log();

    std::unique_ptr<OvGaussAccessor> fg(dst->gaussAttributeAccessor("fg", Unit(), dst->logger()));
    forEachGauss(dst, [&](const OvCell* cell, int i, const arma::vec& x) {
        // The number given to cell() above and the id compared here are both counted from 0, so
        // they name the same cell.
        const double expected = cell->id() == 7 ? -5.0 : linear(x.memptr(), 2);
        EXPECT_NEAR(*fg->valueAt(cell, i, nullptr), expected, 1e-12) << "cell " << cell->id();
    });
    std::unique_ptr<OvValueAccessor> coords(dst->nodeCoordAccessor(Unit(), dst->logger()));
    // Without activeOnly the second mapping serves every node, those of the inactive cell
    // included. At the corner (0, 0) the field is 1, less than at any Gauss point inside the
    // cells, so averaging would not do: the values have to be extrapolated. The tolerance is 1e-9
    // here, against 1e-12 for the Gauss points above.
    for (int i = 0; i < dst->numNodes(); ++i)
        EXPECT_NEAR(nodeValue(dst, "f", i), linear(coords->valueAt(i, nullptr), 2), 1e-9) << "node " << i;
}

TEST(MeshMapModel, EveryStateMapsToItsState)
{
    // A history of 3 gives 'f' three states, and one mapping call has to carry them all, as the
    // script names no state.
    Model model;
    ASSERT_TRUE(model.load("StateVar{ id = 'f', history = 3 }\n" +
                               grid("src", "elem", 2, 2, 0, 2, 2, 0, "stateVars = {'f'}") +
                               grid("dst", "elem", 3, 3, 0, 2, 2, 0, "stateVars = {'f'}"),
                           mapCall))
        << model.log();
    OvMesh* src = model.mesh("src");
    // The loops below write and read the states 0 to 2, so the test ends here if the mesh keeps
    // another number.
    ASSERT_EQ(src->numNodeValueStates("f"), 3);
    // Each state is shifted by 10: at (0, 0) they hold 1, 11 and 21. A state filled from the wrong
    // one is off by at least 10 at every node, far beyond the tolerance.
    for (int s = 0; s < 3; ++s)
        setNodes(src, "f", s, [s](const double* x) { return 10 * s + linear(x, 2); });
    ASSERT_TRUE(model.run()) << model.log();
    const OvMesh* dst = model.mesh("dst");
    std::unique_ptr<OvValueAccessor> coords(dst->nodeCoordAccessor(Unit(), dst->logger()));
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < dst->numNodes(); ++i)
            EXPECT_NEAR(nodeValue(dst, "f", i, s), 10 * s + linear(coords->valueAt(i, nullptr), 2), 1e-12);
}

TEST(MeshMapModel, NoDataDistanceRule)
{
    // One unit square plus a lone node far away, which widens the grid box:
    // destination nodes at distance 1 and 3 from the square lie in the box.
    Model model;
    // The limit noDataEps = 2 falls between the distances 1 of node (2, 0) and 3 of node (4, 0),
    // so the first still receives a value and the second gets noDataValue. The two calls share the
    // limit and differ in the source, node value against Gauss value, and in "info", which just
    // the first one sets.
    ASSERT_TRUE(model.load("StateVar{ id = 'f' }\nStateVar{ id = 'fg' }\n"
                           "Mesh{ id = 'src', typeName = 'OrvaMesh.elem', coordinateDim = 2, stateVars = {'f'}, "
                           "gaussAttributes = {{ id = 'g', defVal = 7 }}, "
                           "nodeData = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {20, 20}}, "
                           "cellData = {{ cellType = 'quad4', cellList = {{1, 2, 3, 4}} }} }\n"
                           "Mesh{ id = 'dst', typeName = 'OrvaMesh.nodes', coordinateDim = 2, stateVars = {'f', 'fg'}, "
                           "nodeData = {{0.5, 0.5}, {2, 0}, {4, 0}, {60, 0}} }\n",
                           "local ci = mm.buildBucketIndex('src', 'cell')\n"
                           "mm.meshMapping('dst', ci, 'f', nil, false, { noDataEps = 2, noDataValue = -99, info = true })\n"
                           "mm.meshMapping('dst', ci, nil, 'g', false, { noDataEps = 2, noDataValue = -99 }, "
                           "{ g = 'fg' })\n"))
        << model.log();
    // Only 'f' needs filling; the Gauss attribute 'g' is 7 everywhere through its default.
    setNodes(model.mesh("src"), "f", 0, [](const double* x) { return linear(x, 2); });
    ASSERT_TRUE(model.run()) << model.log();
    // A Gauss value has no node value to lend: off the cells it is no-data.
    EXPECT_NEAR(nodeValue(model.mesh("dst"), "fg", 0), 7.0, 1e-12);
    // Compared exactly, because the no-data value is stored as given and not computed.
    EXPECT_EQ(nodeValue(model.mesh("dst"), "fg", 1), -99.0);
    const OvMesh* dst = model.mesh("dst");
    EXPECT_NEAR(nodeValue(dst, "f", 0), 1 + 1 + 1.5, 1e-12);
    // The value of that node as it stands, 1 + 2 * 1 = 3. Continuing the field to the point (2, 0)
    // itself would give 5.
    EXPECT_EQ(nodeValue(dst, "f", 1), 3.0);  // node (1, 0) at distance 1
    EXPECT_EQ(nodeValue(dst, "f", 2), -99.0);
    EXPECT_EQ(nodeValue(dst, "f", 3), -99.0);  // outside the grid box
    // Headers only where "info" asks for them.
    EXPECT_EQ(model.count("##### Data Transfer: value 'f' on mesh 'dst' nodes #####"), 1) << model.log();
    EXPECT_EQ(model.count("##### Data Transfer: value 'g'"), 0) << model.log();
}

TEST(MeshMapModel, NodeSourceTakesTheNearestNode)
{
    Model model;
    // The source nodes hold 5 and 6. The point (0.9, 0.3) is nearer to the second, at a squared
    // distance of 0.1 against 0.9. The point (-50, 7) still takes the first node, however far, as
    // no noDataEps is given. Names and flags are passed as tables here, one flag per value.
    ASSERT_TRUE(model.load("StateVar{ id = 'f' }\n"
                           "Mesh{ id = 'src', typeName = 'OrvaMesh.nodes', coordinateDim = 2, stateVars = {'f'}, "
                           "nodeData = {{0, 0}, {1, 0}} }\n"
                           "Mesh{ id = 'dst', typeName = 'OrvaMesh.nodes', coordinateDim = 2, stateVars = {'f'}, "
                           "nodeData = {{0.2, 0}, {0.9, 0.3}, {-50, 7}} }\n",
                           "mm.meshMapping('dst', mm.buildBucketIndex('src', 'node'), {'f'}, {}, {false})\n"))
        << model.log();
    setNodes(model.mesh("src"), "f", 0, [](const double* x) { return 5 + x[0]; });
    ASSERT_TRUE(model.run()) << model.log();
    // Exact comparison is right for this source: a node value is copied, not interpolated.
    EXPECT_EQ(nodeValue(model.mesh("dst"), "f", 0), 5.0);
    EXPECT_EQ(nodeValue(model.mesh("dst"), "f", 1), 6.0);
    EXPECT_EQ(nodeValue(model.mesh("dst"), "f", 2), 5.0);
}

TEST(MeshMapModel, InterpolationTypes)
{
    // A cell source has no shape functions: "shape" is refused, the default
    // is inverse-distance weighting, and says so once.
    struct Case {
        const char* type;
        // Null when the mapping must succeed; otherwise the text that both the script and the log
        // must show.
        const char* error;
        // Null when the log must hold no remark on the default interpolation. An empty type
        // behaves like "default", and "IDW" shows that the name is matched without regard to case;
        // naming the method outright brings no warning.
        const char* warning;
    } cases[] = {
        {"shape", "MeshMapping: interpolation type shape is not valid for value 'f' of mesh 'src'.", nullptr},
        {"default", nullptr,
         "MeshMapping: Mesh 'src' has no shape functions (a cell mesh, not an element mesh): the default "
         "interpolation is inverse-distance weighting (idw)."},
        {"", nullptr, "the default interpolation is inverse-distance weighting"},
        {"IDW", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Model model;
        // Two values go through one call, so a warning given per value and not per mapping would
        // be counted twice below.
        ASSERT_TRUE(model.load(QByteArray("StateVar{ id = 'f' }\nStateVar{ id = 'h' }\n") +
                                   grid("src", "cell", 2, 2, 0, 2, 2, 0, "stateVars = {'f', 'h'}") +
                                   grid("dst", "cell", 3, 3, 0, 2, 2, 0, "stateVars = {'f', 'h'}"),
                               QByteArray("local ok, err = pcall(mm.meshMapping, 'dst', "
                                          "mm.buildBucketIndex('src', 'cell'), {'f', 'h'}, nil, {false, false}, "
                                          "{ interpType = '") +
                                   c.type + "' })\nprint('mapped', ok, err)\n"))
            << model.log();
        // A constant, because inverse-distance weighting gives a constant back exactly but not a
        // linear field. Its normalised weights add up to 1, so 4.0 is expected whatever the
        // distances are.
        setNodes(model.mesh("src"), "f", 0, [](const double*) { return 4.0; });
        ASSERT_TRUE(model.run()) << model.log();
        if (!c.error) {
            EXPECT_TRUE(model.logged("mapped\ttrue")) << model.log();
            EXPECT_NEAR(nodeValue(model.mesh("dst"), "f", 5), 4.0, 1e-12);
        } else {
            EXPECT_TRUE(model.logged(QStringLiteral("mapped\tfalse\t") + c.error)) << model.log();
            EXPECT_TRUE(model.logged(c.error));
        }
        if (c.warning) {
            EXPECT_EQ(model.count(QString::fromLatin1(c.warning)), 1) << model.log();
        } else {
            // Neither the refused "shape" nor the explicit "IDW" may slip into the default, so its
            // message has to be absent.
            EXPECT_EQ(model.count("the default interpolation"), 0) << model.log();
        }
    }
}

TEST(MeshMapModel, RefusedMappingsAreReported)
{
    // The meshes are laid out so that each row trips one check: 'u' has two components where 'f'
    // has one, 'h' lacks the second state of 'f', 'cs' has cells but no elements, and 'p3' lives
    // in 3D while 'src' is flat.
    const QByteArray meshes = "StateVar{ id = 'f', history = 2 }\nStateVar{ id = 'u', dim = 2 }\n"
                              "StateVar{ id = 'h' }\n" +
                              grid("src", "elem", 2, 2, 0, 2, 2, 0, "stateVars = {'f', 'u'}") +
                              grid("dst", "elem", 3, 3, 0, 2, 2, 0, "stateVars = {'f', 'u', 'h'}") +
                              grid("cs", "cell", 2, 2, 0, 2, 2, 0, "stateVars = {'f'}") +
                              "Mesh{ id = 'p3', typeName = 'OrvaMesh.nodes', coordinateDim = 3, stateVars = {'f'}, "
                              "nodeData = {{0, 0, 0}} }\n";
    // The mapping's own refusals reach the script and the log alike.
    struct Case {
        const char* call;
        const char* error;
        // True for an error the mapping logs itself, false for one raised while the arguments are
        // checked, which the log shows only through the script's print.
        bool logged;
    } cases[] = {
        {"mm.meshMapping('dst', ci, 'u', nil, false, nil, { u = 'f' })",
         "MeshMapping: Attribute 'u' of mesh 'src' and attribute 'f' of mesh 'dst' have different sizes.", true},
        {"mm.meshMapping('dst', ci, 'f', nil, false, nil, { f = 'h' })",
         "MeshMapping: Attribute 'h' of mesh 'dst' has fewer than 2 states.", true},
        {"mm.meshMapping('dst', ci, 'f', nil, false, nil, { f = 'x' })",
         "MeshMapping: Unknown destination attribute 'x' for mesh 'dst'", true},
        {"mm.meshMapping('dst', ci, 'nope', nil, false)", "MeshMapping: Unknown source attribute 'nope' for mesh 'src'",
         true},
        {"mm.meshMapping('dst', ci, {'f', 'u'}, nil, false)",
         "Parameter 5 in call to mm.meshMapping() should give one flag per source value (2 expected).", false},
        {"mm.meshMapping('dst', mm.buildBucketIndex('src', 'gauss'), 'f', nil, false)",
         "Spatial index of kind 'gauss' can not serve this mapping in call to mm.meshMapping().", false},
        {"mm.meshMapping('dst', mm.buildBucketIndex('cs', 'cell'), nil, 'g', false)",
         "MeshMapping: Gauss values need an element source mesh ('cs').", true},
        {"mm.meshMapping('cs', ci, 'f', nil, true)", "MeshMapping: Gauss destinations need an element mesh ('cs').",
         true},
        {"mm.meshMapping('dst', 'ci', 'f', nil, false)", "userdata expected, got string", false},
        {"mm.meshMapping('p3', ci, 'f', nil, false)",
         "MeshMapping: Meshes 'src' and 'p3' have different coordinate dimensions.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Model model;
        // The index 'ci' is made outside the pcall, so its construction has to work and the caught
        // error comes from the row's own call.
        ASSERT_TRUE(model.load(meshes, QByteArray("ci = mm.buildBucketIndex('src', 'cell')\n"
                                                  "local ok, err = pcall(function() ") +
                                           c.call + " end)\nprint('result', ok, err)\n"))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        EXPECT_TRUE(model.logged(QStringLiteral("result\tfalse\t"))) << model.log();
        EXPECT_TRUE(model.logged(QString::fromLatin1(c.error))) << model.log();
        if (c.logged) {
            // Two occurrences: one logged by the mapping, one from the script printing the error
            // that pcall caught.
            EXPECT_EQ(model.count(QString::fromLatin1(c.error)), 2) << model.log();
        }
    }
    // A value list of the wrong type, called without pcall: run() is still expected to return
    // true, with the message in the log.
    Model model;
    ASSERT_TRUE(model.load(meshes, "mm.meshMapping('dst', mm.buildBucketIndex('src', 'cell'), true, nil, false)\n"));
    ASSERT_TRUE(model.run()) << model.log();
    EXPECT_TRUE(model.logged("Parameter 3 in call to mm.meshMapping() should be a string, a table or nil."));
}

TEST(MeshMapModel, BadCallsRaiseTheirOwnError)
{
    // Misspelt options and calls that cannot be served: each raises its
    // specific error in the script instead of a silent fallback or nil.
    const QByteArray meshes = "StateVar{ id = 'f' }\n" + grid("src", "elem", 2, 2, 0, 2, 2, 0, "stateVars = {'f'}") +
                              grid("dst", "elem", 3, 3, 0, 2, 2, 0, "stateVars = {'f'}") +
                              grid("cs", "cell", 2, 2, 0, 2, 2, 0, "stateVars = {'f'}") +
                              "Mesh{ id = 'pts', typeName = 'OrvaMesh.nodes', coordinateDim = 2, stateVars = {'f'}, "
                              "nodeData = {{0, 0}, {1, 1}} }\n";
    // Shared by the three interpType rows, so the accepted names and their order are written down
    // once.
    const QString expected = QStringLiteral("expected nn, idw, mls, shape, lshape, default.");
    // Several rows have the right type but a value that can not be used: 1.5 is not whole, 2^31 =
    // 2147483648 is one more than a 32-bit int holds, 0/0 is nan and 1/0 is inf. The coordinate
    // rows need their order: 'src' is indexed while its node 4 is still finite, since indexing
    // afterwards would raise the other error. The node added to the two of 'pts' becomes node 3,
    // on the destination side.
    struct Case {
        const char* call;
        QString error;
    } cases[] = {
        {"map({ interpType = 'bogus' })",
         "Invalid value 'bogus' for option 'interpType' in call to mm.meshMapping(): " + expected},
        {"map({ interpType = 'no' })", "Invalid value 'no' for option 'interpType' in call to mm.meshMapping(): " +
                                           expected},
        {"map({ interpType = 3 })", "Invalid value '3' for option 'interpType' in call to mm.meshMapping(): " +
                                        expected},
        {"map({ noDataMode = 'yes' })",
         "Invalid value 'yes' for option 'noDataMode' in call to mm.meshMapping(): expected true or false."},
        {"map({ noDataEps = '2' })",
         "Invalid value '2' for option 'noDataEps' in call to mm.meshMapping(): expected a number."},
        {"map({ ntasks = 1.5 })",
         "Invalid value '1.5' for option 'ntasks' in call to mm.meshMapping(): expected an integer."},
        {"map({ ntasks = 2^31 })",
         "Invalid value '2147483648' for option 'ntasks' in call to mm.meshMapping(): expected an integer."},
        {"map({ noDataValue = 0/0 })",
         "Invalid value 'nan' for option 'noDataValue' in call to mm.meshMapping(): expected a number."},
        {"map({ noDataEps = 1/0 })",
         "Invalid value 'inf' for option 'noDataEps' in call to mm.meshMapping(): expected a number."},
        {"map({ activeOnly = {} })",
         "Invalid value 'table' for option 'activeOnly' in call to mm.meshMapping(): expected true or false."},
        {"mm.buildBucketIndex('pts', 'cell')", "Cell mesh required in call to mm.buildBucketIndex"},
        {"mm.buildBucketIndex('cs', 'gauss')", "Element mesh required in call to mm.buildBucketIndex"},
        // Coordinates set by the script: the index refuses to place them, the
        // mapping refuses to read them, on either side.
        {"coords('pts', 2, {0/0, 1}); mm.buildBucketIndex('pts', 'node')",
         "Non-finite point coordinate in call to mm.buildBucketIndex(): node 2 of mesh 'pts'."},
        {"local i = mm.buildBucketIndex('src', 'cell'); coords('src', 4, {1/0, 0}); "
         "mm.meshMapping('dst', i, 'f', nil, false)",
         "Non-finite point coordinate in call to mm.meshMapping(): node 4 of mesh 'src'."},
        {"local n = modelData:mesh('pts'):addNodes(1); coords('pts', n, {0, -1/0}); "
         "mm.meshMapping('pts', mm.buildBucketIndex('src', 'cell'), 'f', nil, false)",
         "Non-finite point coordinate in call to mm.meshMapping(): node 3 of mesh 'pts'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Model model;
        // Both helpers precede every row: map() fixes everything but the options, so only these
        // can cause the error, and coords() overwrites the position of a node counted from 1.
        ASSERT_TRUE(model.load(meshes, QByteArray("local function map(options)\n"
                                                  "  mm.meshMapping('dst', mm.buildBucketIndex('src', 'cell'), 'f', "
                                                  "nil, false, options)\n"
                                                  "end\n"
                                                  "local function coords(mesh, node, x)\n"
                                                  "  modelData:mesh(mesh):nodeCoordAccessor():setValue(node, x)\n"
                                                  "end\n"
                                                  "local ok, err = pcall(function() ") +
                                           c.call + " end)\nprint('result', ok, err)\n"))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        // The error must follow the tab directly, so a script position or other prefix in front of
        // it would fail the check.
        EXPECT_TRUE(model.logged("result\tfalse\t" + c.error)) << model.log();
    }
}

TEST(MeshMapModel, IgnoredOptionsAreSaid)
{
    // An unknown key and a method a mesh without cells cannot use are
    // warned about, once, and the mapping runs.
    Model model;
    // The key 'interptype' differs from the real one in case alone: keys are matched exactly,
    // although the method names are not. The second call maps the other way, from the bare nodes
    // back to 'src', where the valid method 'mls' has nothing to work on.
    ASSERT_TRUE(model.load("StateVar{ id = 'f' }\n" + grid("src", "elem", 2, 2, 0, 2, 2, 0, "stateVars = {'f'}") +
                               "Mesh{ id = 'pts', typeName = 'OrvaMesh.nodes', coordinateDim = 2, "
                               "stateVars = {'f'}, nodeData = {{0, 0}, {2, 2}} }\n",
                           "mm.meshMapping('pts', mm.buildBucketIndex('src', 'cell'), 'f', nil, false, "
                           "{ interptype = 'idw', noDataEsp = 1 })\n"
                           "mm.meshMapping('src', mm.buildBucketIndex('pts', 'node'), 'f', nil, false, "
                           "{ interpType = 'mls' })\n"))
        << model.log();
    // Success matters as much as the counts below: ignoring an option must not end the script.
    ASSERT_TRUE(model.run()) << model.log();
    EXPECT_EQ(model.count("Unknown option 'interptype' ignored in call to mm.meshMapping()."), 1) << model.log();
    EXPECT_EQ(model.count("Unknown option 'noDataEsp' ignored in call to mm.meshMapping()."), 1) << model.log();
    EXPECT_EQ(model.count("MeshMapping: Mesh 'pts' has no cells: every point takes the values of its nearest "
                          "source node; interpolation type 'mls' is not used."),
              1)
        << model.log();
}

TEST(MeshMapModel, CancelEndsTheTransferOnTheCallingState)
{
    Model model;
    // The same transfer is started twice, from the main script and from inside a coroutine, which
    // has a Lua state of its own. The error has to be raised on the state that made the call;
    // otherwise resume() could not return false with the message.
    ASSERT_TRUE(model.load("StateVar{ id = 'f' }\n" + grid("src", "elem", 2, 2, 0, 2, 2, 0, "stateVars = {'f'}") +
                               grid("dst", "elem", 6, 6, 0, 2, 2, 0, "stateVars = {'f'}"),
                           "local ci = mm.buildBucketIndex('src', 'cell')\n"
                           "local ok, err = pcall(mm.meshMapping, 'dst', ci, 'f', nil, false)\n"
                           "print('direct', ok, err)\n"
                           "local co = coroutine.create(function() mm.meshMapping('dst', ci, 'f', nil, false) end)\n"
                           "print('coroutine', coroutine.resume(co))\n"))
        << model.log();
    // Set before the script starts, so the outcome does not depend on timing. The index is still
    // built under the flag, outside any pcall, and the flag has to last through both transfers.
    model.data()->taskManager()->threadManager()->setCancelFlag(true);
    // The result is left unchecked; the two printed lines decide.
    model.run();
    EXPECT_TRUE(model.logged("direct\tfalse\tTask execution canceled by the user.")) << model.log();
    EXPECT_TRUE(model.logged("coroutine\tfalse\tTask execution canceled by the user.")) << model.log();
}
