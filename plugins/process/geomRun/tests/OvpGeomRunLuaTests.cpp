// The functions of the process as a script calls them: points from value
// accessor objects over small arrays, meshes of the core's in-test mesh by
// object and by name, the texts of every refusal, the cancel test and the
// log lines of the call wrapper.

#include "OvpGeomRun.h"

#include "LuaCoreTestFixture.h"
#include "OvLogCapture.h"
#include "OvLuaElementMesh.h"
#include "OvLuaEnvironment.h"
#include "OvLuaValueAccessor.h"
#include "OvTestMesh.h"
#include "OvValueTestSupport.h"

#include "log/OvLogCategory.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"

#include "luakit/LuaTable.h"

#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

// The static is built on the first call and lives until the program ends, so the objects that
// receive this reference can keep it. CallsAreTimedAndTheirMemoryLogged captures by the same text,
// "test.geom"; change both together.
const OvLogCategory& logger()
{
    static const OvLogCategory category(QStringLiteral("test.geom"));
    return category;
}

// The order matters: SixFunctionsInTableOrder compares it with functionList() entry by entry.
const char* const names[] = {"getConvexHull",   "pointInConvexPolygon", "delaunayTriangulation",
                             "isMeshValid",     "isMeshQualityGT",      "meshQualityHistogram"};

// Gives each test a fresh Lua state in which the process's functions sit in the global table geom.
// Test data is owned by the fixture, and scripts reach it through Lua globals that refer to it.
class GeomLua : public LuaCoreTest
{
protected:
    void SetUp() override
    {
        // The simulation comes first because the environment and the process both receive its
        // pointer.
        simulation = std::make_unique<OvSimulationData>(nullptr, nullptr, QVariantMap(), QVariantMap());
        OvLuaPrepareEnvironment(&env, simulation.get(), logger(), true);
        process = std::make_unique<OvpGeomRun>(simulation.get(), "geom", QString(), logger());
        LuaTable table(&env);
        process->loadFunctions(table);
        // The table has no name until lua_setglobal takes the pushed value off the stack and binds
        // it to geom, the prefix of every script call below.
        table.push();
        lua_setglobal(env.state(), "geom");

        // A unit square (quality 1) and a trapezoid (quality (3 - s) / (3 + s),
        // s = 1 / sqrt(3)), counter-clockwise; the model's mesh "testMesh".
        auto* mesh = new OvTestMesh(2);
        // Nodes are numbered from 0 in the order they are added: 0 to 3 are the square, 4 to 7 the
        // trapezoid with base 2, top 1 and height 1. The addCell lists below depend on that order.
        for (const auto& p : {std::make_pair(0.0, 0.0), {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}, {2.0, 0.0}, {4.0, 0.0},
                              {3.5, 1.0}, {2.5, 1.0}})
            mesh->addNode(p.first, p.second);
        mesh->addCell(OV_QUAD4, {0, 1, 2, 3});
        mesh->addCell(OV_QUAD4, {4, 5, 6, 7});
        // A failed ASSERT leaves SetUp at once, and gtest then skips the test body, so no test
        // runs against a half-filled model.
        ASSERT_TRUE(simulation->modelData()->addMesh(mesh));
        // The square with its corners clockwise.
        for (const auto& p : {std::make_pair(0.0, 0.0), {0.0, 1.0}, {1.0, 1.0}, {1.0, 0.0}})
            inverted.addNode(p.first, p.second);
        // Going round (0,0), (0,1), (1,1), (1,0) gives a signed area of -1, which is what makes
        // isMeshValid answer false for this mesh.
        inverted.addCell(OV_QUAD4, {0, 1, 2, 3});
        // This mesh is not added to the model, so scripts pass it as the object in the global
        // inverted and not by a mesh name.
        OvLuaObject::pushNew(env.state(), new OvLuaElementMesh(&inverted, logger()));
        lua_setglobal(env.state(), "inverted");
    }
    // The objects hold pointers into the fixture: gone before it is.
    void TearDown() override { env.closeState(); }

    // Global name: an accessor object over entries of the given size.
    void points(const char* name, const std::vector<double>& values, int components = 2)
    {
        // The accessor gets plain pointers to the info and the array stored here. Both containers
        // are lists because a list never moves its elements: with a vector, a second points() call
        // could reallocate and leave the first accessor pointing at freed memory.
        infos.emplace_back(ovTestInfo(name, OV_STORAGE_DOUBLE, components));
        data.push_back(values);
        auto* accessor = new OvTestArrayAccessor(infos.back().get(), &data.back());
        OvLuaObject::pushNew(env.state(), new OvLuaValueAccessor(accessor, logger(), true));
        lua_setglobal(env.state(), name);
    }

    // Members are destroyed in reverse order, so the process goes before the simulation whose
    // pointer it was given.
    std::unique_ptr<OvSimulationData> simulation;
    std::unique_ptr<OvpGeomRun> process;
    OvTestMesh inverted{2};
    std::list<std::unique_ptr<OvValueInfo>> infos;
    std::list<std::vector<double>> data;
};

}  // namespace

TEST_F(GeomLua, SixFunctionsInTableOrder)
{
    // The expected list is filled in the same loop that checks each entry is callable, so a name
    // that is missing, added or moved fails the comparison at the end.
    QStringList expected;
    for (const char* name : names) {
        expected << name;
        EXPECT_EQ(text(std::string("type(geom.") + name + ")"), "function");
    }
    EXPECT_EQ(process->functionList(), expected);
}

TEST_F(GeomLua, HullsAndTrianglesAreOneBased)
{
    // As node ids, the corners are 1 (0,0), 2 (1,0), 3 (1,1) and 4 (0,1). The hull starts at the
    // top of the leftmost column and runs counter-clockwise, hence 4,1,2,3.
    points("square", {0, 0, 1, 0, 1, 1, 0, 1});
    // Point 2, at (1,0), lies on the edge from 1 to 3. It is left out by default and appears only
    // when the second argument asks for collinear points.
    points("bottom", {0, 0, 1, 0, 2, 0, 2, 1, 0, 1});
    points("empty", {});
    points("triangle", {0, 0, 1, 0, 0, 1});
    EXPECT_EQ(text("table.concat(geom.getConvexHull(square), ',')"), "4,1,2,3");
    EXPECT_EQ(text("table.concat(geom.getConvexHull(bottom), ',')"), "5,1,3,4");
    EXPECT_EQ(text("table.concat(geom.getConvexHull(bottom, nil), ',')"), "5,1,3,4");
    // Any value but nil and false keeps them, 0 included.
    EXPECT_EQ(text("table.concat(geom.getConvexHull(bottom, 0), ',')"), "5,1,2,3,4");
    // No points give an empty table and no error, whereas delaunayTriangulation refuses the same
    // input.
    EXPECT_EQ(text("#geom.getConvexHull(empty)"), "0");
    EXPECT_EQ(run("a, b, c = geom.delaunayTriangulation(triangle)"), "");
    // In Lua the length operator binds tighter than concatenation, so "111" reads as three arrays
    // of length one. The "132" after the colon is the single triangle, with one corner taken from
    // each array.
    EXPECT_EQ(text("#a .. #b .. #c .. ':' .. a[1] .. b[1] .. c[1]"), "111:132");
}

TEST_F(GeomLua, TriangulationFailuresSayWhichCase)
{
    points("none", {});
    points("one", {1, 1});
    points("two", {0, 0, 1, 1});
    // Four entries pass the minimum of three, but only (0,0) and (1,1) are distinct, so the
    // duplicate message applies and not the one about too few points.
    points("twice", {0, 0, 1, 1, 0, 0, 1, 1});
    points("collinear", {0, 0, 1, 1, 2, 2, 3, 3});
    // Three distinct points remain after the copy of (0,0), enough to get past the duplicate case.
    // The collinear message still counts all 4 points given.
    points("collinearCopies", {0, 0, 2, 2, 0, 0, 1, 1});
    const struct
    {
        const char* set;
        const char* error;
    } cases[] = {
        {"none", "Too few points in call to geom.delaunayTriangulation(): a triangulation needs at least three, 0 "
                 "given."},
        {"one", "Too few points in call to geom.delaunayTriangulation(): a triangulation needs at least three, 1 "
                "given."},
        {"two", "Too few points in call to geom.delaunayTriangulation(): a triangulation needs at least three, 2 "
                "given."},
        {"twice", "Too few distinct points in call to geom.delaunayTriangulation(): 4 points, 2 distinct (the "
                  "others are duplicates)."},
        {"collinear", "All 4 points are collinear in call to geom.delaunayTriangulation(): they span no triangle."},
        {"collinearCopies",
         "All 4 points are collinear in call to geom.delaunayTriangulation(): they span no triangle."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(run((std::string("geom.delaunayTriangulation(") + c.set + ")").c_str()), c.error);
    }
}

TEST_F(GeomLua, PointInConvexPolygon)
{
    // The ids 1 to 4 run counter-clockwise round the unit square. Points on an edge or a corner
    // count as inside, and the list may start at any corner. The clockwise refusal does not depend
    // on where the point lies: {1, 4, 3} is refused for the distant point (5,5) too. Ids 0 and 5
    // are just outside the range, and 2^31, one more than a 32-bit int can hold, gets the same
    // message; text that is no number and NaN get the format message instead.
    points("p", {0, 0, 1, 0, 1, 1, 0, 1});
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        {"{0.5, 0.5}, p, {1, 2, 3, 4}", "true"},
        {"{1, 0.5}, p, {1, 2, 3, 4}", "true"},  // on an edge
        {"{0, 0}, p, {1, 2, 3, 4}", "true"},    // on a corner
        {"{1.5, 0.5}, p, {1, 2, 3, 4}", "false"},
        {"{0.5, 0.5}, p, {2, 3, 4, 1}", "true"},
        {"{0.5, 0.5}, p, {4, 3, 2, 1}",
         "error: Polygon corners run clockwise in call to geom.pointInConvexPolygon(): give them counter-clockwise "
         "(y up), as getConvexHull returns them."},
        {"{5, 5}, p, {1, 4, 3}",
         "error: Polygon corners run clockwise in call to geom.pointInConvexPolygon(): give them counter-clockwise "
         "(y up), as getConvexHull returns them."},
        {"Vector({0.5, 0.5}), p, {1, '2', 3.9, 4}", "true"},
        {"{0.5, 0.5}, p, {1, 2}", "error: Wrong node list in call to geom.pointInConvexPolygon()"},
        {"{0.5, 0.5}, p, {1, 2, 0}", "error: Wrong node id in call to geom.pointInConvexPolygon()"},
        {"{0.5, 0.5}, p, {1, 2, 5}", "error: Wrong node id in call to geom.pointInConvexPolygon()"},
        {"{0.5, 0.5}, p, {1, 2, 2^31}", "error: Wrong node id in call to geom.pointInConvexPolygon()"},
        {"{0.5, 0.5}, p, {1, 'x', 3}", "error: Wrong node id format in call to geom.pointInConvexPolygon()"},
        {"{0.5, 0.5}, p, {1, 2, 0/0}", "error: Wrong node id format in call to geom.pointInConvexPolygon()"},
        {"{0.5, 0.5, 0}, p, {1, 2, 3}", "error: Invalid coordinate size in call to geom.pointInConvexPolygon()"},
        {"nil, p, {1, 2, 3}", "error: Invalid coordinate size in call to geom.pointInConvexPolygon()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(text(std::string("geom.pointInConvexPolygon(") + c.call + ")"), c.result);
    }
    // Lua's argument errors wrap this phrase in further text naming the argument and the function,
    // so only the phrase is searched for.
    EXPECT_NE(run("geom.pointInConvexPolygon({0, 0}, p, 3)").find("table expected, got number"), std::string::npos);
    EXPECT_NE(run("geom.pointInConvexPolygon({0, 0}, {}, {1, 2, 3})").find("userdata expected, got table"),
              std::string::npos);
}

TEST_F(GeomLua, PointsNeedTwoFiniteComponents)
{
    // One component per entry makes these four scalars, not two points.
    points("scalar", {0, 1, 2, 3}, 1);
    // Only the y of the third point is NaN, so a check that looked at the first points or at x
    // alone would miss it.
    points("nan", {0, 0, 1, 0, 0, std::nan(""), 1, 1});
    points("inf", {0, 0, HUGE_VAL, 0, 0, 1});
    points("good", {0, 0, 1, 0, 0, 1});
    // With three components per entry, the 9s are the third ones and the points are (0,0), (1,0)
    // and (0,1). Reading the array with a stride of two would mix the 9s into the coordinates and
    // change both results at the end of this test.
    points("three", {0, 0, 9, 1, 0, 9, 0, 1, 9}, 3);
    const std::string hull = "geom.getConvexHull()", tri = "geom.delaunayTriangulation()",
                      pip = "geom.pointInConvexPolygon()";
    const struct
    {
        std::string call, callName;
        const char* error;
    } cases[] = {
        {"geom.getConvexHull(scalar)", hull, "Value accessor in call to %s should hold at least two components."},
        {"geom.delaunayTriangulation(scalar)", tri, "Value accessor in call to %s should hold at least two components."},
        {"geom.pointInConvexPolygon({0, 0}, scalar, {1, 2, 3})", pip,
         "Value accessor in call to %s should hold at least two components."},
        {"geom.getConvexHull(nan)", hull, "Non-finite point coordinate in call to %s."},
        {"geom.delaunayTriangulation(nan)", tri, "Non-finite point coordinate in call to %s."},
        {"geom.getConvexHull(inf, true)", hull, "Non-finite point coordinate in call to %s."},
        {"geom.delaunayTriangulation(inf)", tri, "Non-finite point coordinate in call to %s."},
        {"geom.pointInConvexPolygon({0, 0}, nan, {1, 2, 3})", pip, "Non-finite point coordinate in call to %s."},
        {"geom.pointInConvexPolygon({0/0, 0}, good, {1, 2, 3})", pip, "Non-finite point coordinate in call to %s."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // The %s is a plain marker swapped by QString::replace, not a printf format, which lets
        // one message text serve all three functions.
        const std::string expected = QString::fromLatin1(c.error).replace("%s", c.callName.c_str()).toStdString();
        EXPECT_EQ(run(c.call.c_str()), expected);
    }
    // Further components are ignored.
    EXPECT_EQ(text("table.concat(geom.getConvexHull(three), ',')"), "3,1,2");
    EXPECT_EQ(text("geom.pointInConvexPolygon({0.1, 0.1}, three, {1, 2, 3})"), "true");
}

TEST_F(GeomLua, MeshChecks)
{
    // A mesh passes isMeshQualityGT only if its worst cell does: the trapezoid's 0.677 clears 0.6
    // but not 0.7, though the square has quality 1. In the default ten bins 0.677 * 10 = 6.77
    // falls in the seventh, while quality 1 is counted in the last bin instead of one past it.
    // With '2.9' there are two bins and both cells land in the upper one. The bin count is read
    // only when exactly two arguments are given, so the call with 3 and 4 still yields ten bins.
    const struct
    {
        const char* expr;
        const char* result;
    } cases[] = {
        {"geom.isMeshValid('testMesh')", "true"},
        {"geom.isMeshValid(modelData:mesh('testMesh'), 0.01)", "true"},
        {"geom.isMeshValid(inverted)", "false"},
        {"geom.isMeshValid(inverted, '0.01')", "false"},
        {"geom.isMeshValid('testMesh', {})", "error: Wrong type for parameter 2. Expected a number."},
        {"geom.isMeshValid('testMesh', {}, 3)", "true"},  // tolerance read only with two arguments
        {"geom.isMeshValid('nope')", "error: Mesh 'nope' not found in call to geom.isMeshValid()"},
        {"geom.isMeshQualityGT('testMesh', 0.6)", "true"},
        {"geom.isMeshQualityGT('testMesh', 0.7)", "false"},
        {"geom.isMeshQualityGT(inverted, '0.5')", "false"},
        {"geom.isMeshQualityGT('testMesh', 5)", "false"},
        {"geom.isMeshQualityGT('testMesh')",
         "error: Wrong number of parameters. Expected #1 a Mesh  and #2 a number in [0,1]"},
        {"geom.isMeshQualityGT('testMesh', 0.5, 1)",
         "error: Wrong number of parameters. Expected #1 a Mesh  and #2 a number in [0,1]"},
        {"geom.isMeshQualityGT('testMesh', 'x')", "error: Wrong type for parameter 2. Expected a number."},
        // The mesh is resolved before the count.
        {"geom.isMeshQualityGT('nope')", "error: Mesh 'nope' not found in call to geom.isMeshQualityGT()"},
        {"geom.isMeshQualityGT()",
         "error: Error: Parameter 1 in call to geom.isMeshQualityGT() should be a valid mesh object (or a mesh "
         "name). Check mesh type."},
        // The square in the last bin, the trapezoid (0.677) in bin 7.
        {"table.concat(geom.meshQualityHistogram('testMesh'), ',')", "0,0,0,0,0,0,1,0,0,1"},
        {"table.concat(geom.meshQualityHistogram('testMesh', 3, 4), ',')", "0,0,0,0,0,0,1,0,0,1"},
        {"table.concat(geom.meshQualityHistogram('testMesh', '2.9'), ',')", "0,2"},
        {"#geom.meshQualityHistogram('testMesh', 1000.9)", "1000"},
        {"geom.meshQualityHistogram(inverted, 1000.9)[1]", "1"},
        {"geom.meshQualityHistogram({}, 5)",
         "error: Error: Parameter 1 in call to geom.MeshQualityHistogram() should be a valid mesh object (or a mesh "
         "name). Check mesh type."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(text(c.expr), c.result);
    }
    // The lower limit applies before the fraction is dropped, so 1.99 is refused, while 1000.9 is
    // accepted above as 1000. NaN, the infinities and values of the wrong type share the one
    // message.
    for (const char* bins : {"1", "1001", "1.99", "-5", "0/0", "1/0", "-1/0", "'x'", "{}"}) {
        SCOPED_TRACE(bins);
        EXPECT_EQ(run((std::string("geom.meshQualityHistogram('testMesh', ") + bins + ")").c_str()),
                  "Wrong type for parameter 2. Expected a number in [2, 1000] range.");
    }
}

TEST_F(GeomLua, CanceledBeforeArguments)
{
    // The calls below pass no arguments. Getting the cancel text instead of an argument error
    // shows that the flag is tested first.
    LuaEnv::setCancelFlag(env.state(), true);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run((std::string("geom.") + name + "()").c_str()), "Script canceled.");
    }
    // Clearing the flag is enough to make the functions work again in the same Lua state; the
    // histogram call confirms it.
    LuaEnv::setCancelFlag(env.state(), false);
    EXPECT_EQ(text("#geom.meshQualityHistogram('testMesh')"), "10");
}

TEST_F(GeomLua, CallsAreTimedAndTheirMemoryLogged)
{
    points("square", {0, 0, 1, 0, 1, 1, 0, 1});
    // The capture is created after the setup, so the first line it holds comes from the call under
    // test.
    OvLogCapture capture("test.geom");
    ASSERT_EQ(run("geom.getConvexHull(square)"), "");
    const QStringList lines = capture.texts();
    // An ASSERT, because lines[0] below must exist. At least two lines are needed, the timing and
    // one or more on memory.
    ASSERT_GE(lines.size(), 2) << lines.join('\n').toStdString();
    // The measured time follows the bracket and differs from run to run, so only the start of the
    // line is compared.
    EXPECT_TRUE(lines[0].startsWith("Process getConvexHull() [")) << lines[0].toStdString();
    for (int k = 1; k < lines.size(); ++k)
        EXPECT_TRUE(lines[k].contains("after running process getConvexHull()")) << lines[k].toStdString();

    // A failing call is timed but logs no memory line.
    capture.messages.clear();
    EXPECT_NE(run("geom.getConvexHull(1)"), "");
    // The capture was emptied first, so this count covers the failing call alone.
    ASSERT_EQ(capture.texts().size(), 1);
    EXPECT_TRUE(capture.texts()[0].startsWith("Process getConvexHull() ["));
}
