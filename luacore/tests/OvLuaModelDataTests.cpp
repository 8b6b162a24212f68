// The environment of main and worker states, the modelData object and the
// objects it hands out.

#include <memory>

#include "LuaCoreTestFixture.h"
#include "OvLuaEnvironment.h"
#include "log/OvLogCategory.h"
#include "mesh/tests/OvTestMesh.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSpatialIndex.h"
#include "results/OvResultsData.h"

namespace
{
OvLogCategory modelLogger("luacoreModel");

// Fixed answers that show the numbering: node 0, cell 0, point 0 come back as 1.
class FakeIndex : public OvSpatialIndex
{
public:
    // Keeps a plain pointer to the mesh and does not own it.
    FakeIndex(const OvMesh* mesh) : OvSpatialIndex(nullptr, "grid", "", modelLogger), _mesh(mesh) {}
    const char* pluginName() const override { return "test"; }
    const char* pluginType() const override { return "fake"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    // Leaves out 'nearestGauss', so that the queries for Gauss points can be seen to fail for an
    // index that does not support them.
    bool hasCapability(const QString& c) const override { return c == "nearestNode" || c == "containingCell"; }
    const OvMesh* mesh() const override { return _mesh; }
    const OvValueAccessor* coordAccessor() const override { return nullptr; }
    bool activeOnly() const override { return false; }
    int ruleSet() const override { return 0; }
    bool isOutsideOfDomain(const arma::Col<double>&) const override { return false; }
    // Upper limit for the number of nodes a script may request: 3 are allowed, 4 are an error.
    int numReferences() const override { return 3; }
    // Returns the first coordinate as the distance, which shows that the point arrived: {4, 0, 0}
    // must come back with distance 4.
    int getClosestNode(const arma::Col<double>& p, double& d) const override
    {
        d = p(0);
        return 0;
    }
    // Hands back the radius as the distance, so the test sees that it was passed on. Node 2
    // becomes 3 in Lua.
    void getClosestNodes(const arma::Col<double>&, double radius, QList<int>& nodes, QList<double>& d) const override
    {
        nodes = {2};
        d = {radius};
    }
    // Gives the nodes 0, 1, ... at distances 0, 0.5, ...; a count of 2 reads as "1 2" and "0 0.5"
    // in Lua.
    void getClosestNodes(const arma::Col<double>&, int count, QList<int>& nodes, QList<double>& d) const override
    {
        for (int k = 0; k < count; ++k) {
            nodes << k;
            d << k * 0.5;
        }
    }
    // The null pointer has to arrive in the script as nil.
    const OvCell* getContainingCell(const arma::Col<double>&) const override { return nullptr; }
    QPair<int, int> getClosestGaussPoint(const arma::Col<double>&, double&) const override { return {0, 0}; }
    void getClosestGaussPoints(const arma::Col<double>&, double, QList<QPair<int, int>>&, QList<double>&) const override {}
    void getClosestGaussPoints(const arma::Col<double>&, int, QList<QPair<int, int>>&, QList<double>&) const override {}

private:
    const OvMesh* _mesh;
};

// Prepares the fixture's state as a main state, over a simulation that holds one mesh with a
// single node and the index 'grid' on that mesh.
class ModelDataTest : public LuaCoreTest
{
protected:
    void SetUp() override
    {
        simulation = std::make_unique<OvSimulationData>(nullptr, nullptr, constants, options);
        auto* mesh = new OvTestMesh(3);
        mesh->addNode(0, 0, 0);
        // The mesh goes into the model before the index that points to it.
        ASSERT_TRUE(simulation->modelData()->addMesh(mesh));
        ASSERT_TRUE(simulation->modelData()->addSpatialIndex(new FakeIndex(mesh)));
        OvLuaPrepareEnvironment(&env, simulation.get(), modelLogger, true);
    }

    // Both are passed to the constructor of the simulation. Members are destroyed in reverse order
    // of declaration, so these two outlive it.
    QVariantMap constants, options;
    std::unique_ptr<OvSimulationData> simulation;
};
}  // namespace

TEST_F(ModelDataTest, MainAndWorkerStates)
{
    AutoLuaEnv worker;
    // The last argument is the difference between the two kinds of state: true for the main state
    // in SetUp, false for a worker.
    OvLuaPrepareEnvironment(&worker, simulation.get(), modelLogger, false);
    const char* names[] = {"parallelCall", "maxWorkerThreads", "threadGlobal", "setThreadGlobal"};
    for (const char* name : names) {
        // The assert fails when the name is nil. An empty result from run() therefore means the
        // name exists, and any text means it does not.
        const std::string check = std::string("assert(") + name + " ~= nil)";
        EXPECT_EQ(run(check.c_str()), "") << name;
        EXPECT_NE(runIn(worker, check.c_str()), "") << name;
    }
    // The type() found here is not plain Lua's, which would call modelData and a matrix
    // 'userdata'. It gives the wrapper's type name, still answers 'number' for a number, and keeps
    // 'userdata' for the timer, which has no such name.
    const char* everywhere[] = {"type(modelData) == 'modelData'", "tostring(modelData) == 'modelData'",
                                "type(Matrix(1, 1)) == 'matrix'", "type(1) == 'number'",
                                "type(startTimer()) == 'userdata'", "#cellTypeList() == 38",
                                "cellTypeList()[1] ~= nil", "undocGetPluginDataValue ~= nil",
                                "type(ValueInfo('node attribute', {id = 'a'})) == 'valueInfo'"};
    for (const char* expr : everywhere) {
        const std::string check = std::string("assert(") + expr + ")";
        EXPECT_EQ(run(check.c_str()), "") << expr;
        EXPECT_EQ(runIn(worker, check.c_str()), "") << expr;
    }
}

TEST_F(ModelDataTest, LookUps)
{
    // A name that is not in the model is no error, so scripts can test the result for nil.
    const char* nils[] = {"modelData:mesh('none')",
                          "modelData:spatialIndex('none')",
                          "modelData:propertySet('none')",
                          "modelData:boundaryCondition('none')",
                          "modelData:contactBoundaryCondition('none')",
                          "modelData:discontinuitySet('none')"};
    for (const char* expr : nils)
        EXPECT_EQ(text(expr), "nil") << expr;
    EXPECT_EQ(text("modelData:spatialIndex('grid')"), "spatialIndex");
    // With a dot, the string 'm' takes the place of the object and is refused before it could be
    // used as a mesh name.
    EXPECT_EQ(run("modelData.mesh('m')"), "Redirector for method mesh called on incorrect object type.");
    EXPECT_EQ(run("modelData:mesh(nil)"),
              "[string \"modelData:mesh(nil)\"]:1: bad argument #1 to 'mesh' (string expected, got nil)");
    // Not owned: collecting the wrapper leaves the index to the model.
    ASSERT_EQ(run("local s = modelData:spatialIndex('grid') s = nil collectgarbage() collectgarbage()"), "");
    // A fresh look-up still finds the index and can read its id after the first wrapper was
    // collected.
    EXPECT_EQ(text("modelData:spatialIndex('grid'):id()"), "grid");
}

TEST_F(ModelDataTest, SpatialIndexQueries)
{
    ASSERT_EQ(run("s = modelData:spatialIndex('grid')"), "");
    // closestNode() returns two values, a node number and a distance, which the braces collect for
    // concat. closestNodes() returns two tables. In the middle of an argument list select() is cut
    // to one value, so select(1, ...) gives the table of nodes and select(2, ...) the distances.
    const char* cases[][2] = {
        {"table.concat({s:closestNode({4, 0, 0})}, ' ')", "1 4"},
        {"table.concat({s:closestNode(Vector({2, 0, 0}))}, ' ')", "1 2"},
        {"table.concat(select(1, s:closestNodes({0, 0, 0}, 2)), ' ')", "1 2"},
        {"table.concat(select(2, s:closestNodes({0, 0, 0}, 2)), ' ')", "0 0.5"},
        {"table.concat(select(1, s:closestNodesInRadius({0, 0, 0}, 1.5)), ' ')", "3"},
        {"s:containingCell({0, 0, 0})", "nil"},
        {"s:hasCapability('nearestGauss')", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c[0]), c[1]) << c[0];
    // A point needs three coordinates; a missing argument is reported as a wrong size as well,
    // while a string is refused for its type. The count has to lie between 1 and the 3 references
    // of the index. 0/0 is not a number and math.huge is infinite, and both must be stopped before
    // the index is asked. With a count of 0, closestGaussPoints() complains about the count,
    // although this index does not support Gauss points either.
    const char* errors[][2] = {
        {"s:closestNode({1, 2})", "Wrong vector size in call to spatialIndex.closestNode()"},
        {"s:closestNode()", "Wrong vector size in call to spatialIndex.closestNode()"},
        {"s:closestNodes({0, 0, 0}, 0)", "Invalid number of requested closest nodes in call to spatialIndex.closestNodes()"},
        {"s:closestNodes({0, 0, 0}, 4)",
         "Invalid number of closest nodes in call to spatialIndex.closestNodes(). Requested size exceeds index stored "
         "references."},
        {"s:closestNodesInRadius({0, 0, 0}, 0)", "Invalid radius in call to spatialIndex.closestNodesInRadius()"},
        {"s:closestGaussPoint({0, 0, 0})", "Wrong spatial index type in call to spatialIndex.closestGaussPoint()"},
        {"s:closestGaussPoints({0, 0, 0}, 0)",
         "Invalid number of requested closest Gauss points in call to spatialIndex.closestGaussPoints()"},
        {"s:closestNode({0/0, 0, 0})", "Non-finite point coordinate in call to spatialIndex.closestNode()."},
        {"s:closestNodesInRadius({0, math.huge, 0}, 1)",
         "Non-finite point coordinate in call to spatialIndex.closestNodesInRadius()."},
        {"s:closestNode('x')",
         "Error: Parameter 2 in call to spatialIndex.closestNode() should be a table or a vector object."},
    };
    for (const auto& c : errors)
        EXPECT_EQ(run(c[0]), c[1]) << c[0];
}

TEST_F(ModelDataTest, ResultAttributes)
{
    // The dimensions decide what an attribute holds: 0 makes s a text, leaving them out makes n a
    // single number, and 2, 2 makes m a 2x2 matrix. The three ids stay in Lua globals for the rows
    // below.
    ASSERT_EQ(run("s = registerResultAttribute('label', 'a text', '', 0) n = registerResultAttribute('iter') "
                  "m = registerResultAttribute('stress', '', 'Pa', 2, 2)"),
              "");
    // Nested tables are read row by row and matrix indices count from 1: in {{5, 6}, {7, 8}}
    // element (2, 1) is the 7. A matrix attribute takes a table as well as a Matrix object.
    const char* cases[][2] = {
        {"resultAttributeId('iter') == n", "true"},
        {"resultAttributeId('none')", "nil"},
        {"(function() setResultAttribute(s, 'x') return resultAttribute(s) end)()", "x"},
        {"(function() setResultAttribute(n, 3) return resultAttribute(n) end)()", "3"},
        {"(function() setResultAttribute(m, {{1, 2}, {3, 4}}) return resultAttribute(m):toString() end)()",
         "[1, 2], [3, 4]"},
        {"(function() setResultAttribute(m, Matrix({{5, 6}, {7, 8}})) return resultAttribute(m)(2, 1) end)()", "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c[0]), c[1]) << c[0];
    // Text and number are not converted into each other, in either direction. modelData is a
    // wrapper object like a Matrix, but not one that can serve as a value. The ids 123456 and -1
    // lie outside the registered ones, above and below.
    const char* errors[][2] = {
        {"setResultAttribute(s, 1)", "Invalid numeric value on call to setResultAttribute()."},
        {"setResultAttribute(n, 'x')", "Invalid string value on call to setResultAttribute()."},
        {"setResultAttribute(m, {1, 2})",
         "Invalid value dimension in call to setResultAttribute(). Expected dimension is (2x2)."},
        {"setResultAttribute(m, Matrix(2, 3))",
         "Invalid value dimension in call to setResultAttribute(). Expected dimension is (2x2)."},
        {"setResultAttribute(m, true)", "Invalid value on call to setResultAttribute()."},
        {"setResultAttribute(m, modelData)", "Invalid value on call to setResultAttribute()."},
        {"registerResultAttribute('e', '', '', -1)", "Invalid dimension registering result attribute."},
        {"resultAttribute(123456)", "Invalid result attribute id in call to resultAttribute()."},
        {"setResultAttribute(-1, 1)", "Invalid result attribute id in call to setResultAttribute()."},
    };
    for (const auto& c : errors)
        EXPECT_EQ(run(c[0]), c[1]) << c[0];
    // A removed attribute's id is a free slot.
    simulation->resultsData()->removeRegisteredAttributes(simulation.get());
    // The global n still holds the old number, so the id itself must be checked at each use.
    EXPECT_EQ(run("resultAttribute(n)"), "Invalid result attribute id in call to resultAttribute().");
}
