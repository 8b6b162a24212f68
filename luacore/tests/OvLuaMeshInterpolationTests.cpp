// The mesh-to-mesh interpolation globals over the in-test mesh (source and
// destination alike) and its brute-force index. Nearest-neighbour transfers
// from a mesh to itself copy; extrapolating the Gauss values of the linear
// field f gives f at the nodes.

#include "LuaInterpolationFixture.h"

namespace
{
// Calls the global transfer functions from Lua on one small mesh and checks what they write into
// the node accessor h and the Gauss accessor k. SetUp() adds k and the node set s; the other Lua
// globals come from the base fixtures. A call that transfers values gives true, and wrong
// arguments raise an error whose text the error tables compare. Because h and k keep their values
// between calls, a test overwrites or resets them before it relies on a new result.
struct MeshInterpolationCase
{
    const char* code;
    const char* expected;
};

class LuaMeshInterpolationTest : public LuaInterpolationTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the lines below already use the mesh m that it provides.
        LuaInterpolationTest::SetUp();
        fillGauss();
        // The assert turns a refused set into a Lua error, which fails the setup at once. k is a
        // set apart from g, so a transfer from g to k never writes over its own source.
        ASSERT_EQ(run("assert(m:addGaussAttributeSet(ValueInfo('gauss attribute', {id = 'k'}))) "
                      "k = m:gaussAttributeAccessor('k') s = m:nodeSets().left"),
                  "");
    }

    // The count is passed along because an array given as a pointer no longer knows its size.
    void expectErrors(const MeshInterpolationCase* cases, size_t n)
    {
        // withoutChunk() takes off the chunk name and line that Lua puts before some messages, so
        // the expected texts need not repeat the code. EXPECT_EQ lets the remaining cases run
        // after a failure.
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(withoutChunk(run(cases[i].code)), cases[i].expected) << cases[i].code;
    }
};

// f at the nodes (1-based numbers): 1 + 2x + 3y on the 3 x 3 grid.
double fAt(int node)
{
    // Nodes are numbered along x first, from 1 to 9. Node 6 gives i = 5 % 3 = 2 and j = 5 / 3 = 1,
    // so f = 1 + 4 + 3 = 8.
    const int i = (node - 1) % 3, j = (node - 1) / 3;
    return 1 + 2 * i + 3 * j;
}
}  // namespace

TEST_F(LuaMeshInterpolationTest, PointCloudTransfers)
{
    // With one closest node, each node finds itself, so the values are copied unchanged and can be
    // compared exactly.
    EXPECT_EQ(text("meshNodesToMeshNodes('nn', nil, 1, 'closest', si, f, m, h)"), "true");
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(number("h:value(" + std::to_string(n) + ")"), fAt(n)) << n;
    // Into a node set only: node 2 is not in "left".
    ASSERT_EQ(run("h:setValue(2, 0) h:setValue(4, 0)"), "");
    // Accessors may be given singly or as lists in braces. Both nodes were set to 0 before: node 2
    // lies at x = 1 and keeps it, while node 4 at x = 0 gets 1 + 3 = 4 back.
    EXPECT_EQ(text("meshNodesToMeshNodes('nn', nil, 1, 'closest', si, {f}, s, {h})"), "true");
    EXPECT_EQ(number("h:value(2)"), 0);
    EXPECT_EQ(number("h:value(4)"), fAt(4));

    // Each Gauss point of cell 1 takes its nearest node: the four corners.
    EXPECT_EQ(text("meshNodesToMeshGauss('nn', nil, 1, 'closest', si, f, m, false, k)"), "true");
    // The corners of cell 1 are nodes 1, 2, 4 and 5, with f = 1, 3, 4 and 6. Comparing the sum,
    // 14, keeps the check independent of the order of the Gauss points.
    EXPECT_EQ(number("k:value(c, 1) + k:value(c, 2) + k:value(c, 3) + k:value(c, 4)"), 14);
    // A Gauss point finds itself.
    EXPECT_EQ(text("meshGaussToMeshGauss('nn', nil, 1, 'closest', si, {g}, CellGroupSet(m), true, {k})"), "true");
    // k held node values after the transfer before, so a match with g in cell 4 comes from this
    // call.
    for (int ip = 1; ip <= 4; ++ip)
        EXPECT_NEAR(number("k:value(cellObject(4), " + std::to_string(ip) + ") - g:value(cellObject(4), " +
                           std::to_string(ip) + ")"),
                    0.0, 1e-12);
    // The Gauss points within 0.75 of the middle node lie symmetric about
    // it: a distance weighting gives f there.
    EXPECT_EQ(text("meshGaussToMeshNodes('idw', nil, 0.75, 'radius', si, g, m, h)"), "true");
    // Node 5 is at (1, 1), where f = 1 + 2 + 3 = 6. The x and y parts cancel in a symmetric
    // average, up to rounding.
    EXPECT_NEAR(number("h:value(5)"), 6.0, 1e-12);
}

TEST_F(LuaMeshInterpolationTest, PointCloudErrors)
{
    // Each destination kind has its own target: transfers to nodes refuse a cell group set, and
    // transfers to Gauss points refuse a node set. A node accessor and a Gauss accessor are both
    // userdata to Lua, hence "userdata expected, got userdata". The table t contains itself, so
    // reading it has to stop with an error instead of descending for ever. In the last case both
    // the radius and the solver name are wrong, and the radius is the one reported.
    const MeshInterpolationCase errors[] = {
        {"meshNodesToMeshNodes('nn', nil, 1, 'closest', si, f, m)",
         "Missing destination accessor(s) in call to meshNodesToMeshNodes()."},
        {"meshNodesToMeshNodes('nn', nil, 1, 'closest', si, f, 5, h)",
         "Missing 'mesh' or 'node set' parameter in call to meshNodesToMeshNodes()."},
        {"meshGaussToMeshNodes('nn', nil, 1, 'closest', si, g, CellGroupSet(m), h)",
         "Missing 'mesh' or 'node set' parameter in call to meshGaussToMeshNodes()."},
        {"meshNodesToMeshGauss('nn', nil, 1, 'closest', si, f, s, false, k)",
         "Missing 'mesh' or 'cell group set' parameter in call to meshNodesToMeshGauss(). Expected an element mesh."},
        {"meshGaussToMeshGauss('nn', nil, 1, 'closest', si, g, m, false)",
         "Missing destination accessor(s) in call to meshGaussToMeshGauss()."},
        {"meshGaussToMeshNodes('nn', nil, 1, 'closest', si1, g, m, h)",
         "The accessor rule set is not the same as the spatial index rule set in call to meshGaussToMeshNodes()."},
        {"meshGaussToMeshGauss('nn', nil, 1, 'closest', si1, {g}, m, false, {k})",
         "The accessor rule set is not the same as the spatial index rule set in call to meshGaussToMeshGauss()."},
        {"meshNodesToMeshNodes('spline', nil, 1, 'closest', si, f, m, h)",
         "Invalid interpolator type in call to meshNodesToMeshNodes()."},
        {"meshNodesToMeshNodes('nn', nil, 0, 'radius', si, f, m, h)",
         "Invalid search radius in call to meshNodesToMeshNodes()."},
        {"meshNodesToMeshNodes('nn', nil, -1, 'closest', si, f, m, h)",
         "Invalid number of closest nodes in call to meshNodesToMeshNodes()."},
        {"meshNodesToMeshNodes('nn', nil, 1, 'box', si, f, m, h)",
         "Invalid or unknown search mode in call to meshNodesToMeshNodes(). Expected values are 'radius' or "
         "'closest'."},
        {"meshNodesToMeshNodes('nn', nil, 1, 'closest', si, {f, f}, m, {h})",
         "Value and result accessor lists should have the same size while creating interpolator."},
        {"meshNodesToMeshNodes('nn', nil, 1, 'closest', si, g, m, h)",
         "bad argument #6 to "
         "'meshNodesToMeshNodes' (userdata expected, got userdata)"},
        {"t = {} t[1] = t meshNodesToMeshNodes('nn', t, 1, 'closest', si, f, m, h)",
         "Error: cyclic or too deeply nested table in call to meshNodesToMeshNodes()."},
        {"splineMeshNodesToMeshNodes(1, 'radius', si, f, m, h, 'nope')",
         "Numeric solver 'nope' not found in call to splineMeshNodesToMeshNodes()."},
        {"splineMeshGaussToMeshGauss(1, 'radius', si, g, m, false, k, 'nope')",
         "Numeric solver 'nope' not found in call to splineMeshGaussToMeshGauss()."},
        {"splineMeshNodesToMeshGauss(0, 'radius', si, f, m, false, k, 'nope')",
         "Invalid search radius in call to splineMeshNodesToMeshGauss()."},
    };
    expectErrors(errors, std::size(errors));
}

// The Gauss values of f extrapolated to the nodes and averaged: f at every
// node, over the whole mesh or a group set of all of it.
TEST_F(LuaMeshInterpolationTest, GaussToNodes)
{
    // The two calls cover single accessors with a mesh and lists with a group set, and show that
    // the averaging name may be in any letter case. Since f is linear, the cells around a node all
    // extrapolate to the same value there, so both averaging types must give f.
    const char* calls[] = {
        "elementBasedMeshGaussToNodes('shape', nil, 'MEAN', g, h, x, m)",
        "elementBasedMeshGaussToNodes('default', nil, 'Area', {g}, {h}, x, CellGroupSet(m))",
    };
    for (const char* call : calls) {
        // f is at least 1 on the grid, so a node left at 0 by the second call cannot pass on the
        // strength of the first.
        ASSERT_EQ(run("for n = 1, 9 do h:setValue(n, 0) end"), "");
        EXPECT_EQ(text(call), "true") << call;
        for (int n = 1; n <= 9; ++n)
            EXPECT_NEAR(number("h:value(" + std::to_string(n) + ")"), fAt(n), 1e-12) << call << " " << n;
    }
    EXPECT_EQ(text("nodeBasedMeshGaussToNodes('idw', nil, false, g, h, x, m)"), "true");
    // Only the middle node is compared. A distance-weighted mean lies between the values it
    // averages, so at node 1, where f has its minimum of 1, Gauss points inside the cells can only
    // give more.
    EXPECT_NEAR(number("h:value(5)"), 6.0, 1e-12);
    // Without result accessors nothing is written.
    EXPECT_EQ(text("elementBasedMeshGaussToNodes('shape', nil, 'mean', g, nil, x, m)"), "false");

    // The third argument of nodeBasedMeshGaussToNodes() has to be given: false is accepted above,
    // while nil counts as missing. Leaving out the mesh gives the function's own message, but
    // leaving out the coordinate accessor x as well fails earlier, in the type check of argument
    // 6.
    const MeshInterpolationCase errors[] = {
        {"elementBasedMeshGaussToNodes('shape', nil, 'max', g, h, x, m)",
         "Invalid averaging type in call to elementBasedMeshGaussToNodes()."},
        {"elementBasedMeshGaussToNodes('shape', nil, 'mean', g, h, x, s)",
         "Missing 'mesh' or 'cell group set' parameter in call to elementBasedMeshGaussToNodes()."},
        {"elementBasedMeshGaussToNodes('bad', nil, 'mean', g, h, x, m)",
         "Invalid interpolator type in call to elementBasedMeshGaussToNodes()."},
        {"nodeBasedMeshGaussToNodes('idw', nil, nil, g, h, x, m)",
         "Missing 'closest' parameter in call to nodeBasedMeshGaussToNodes()."},
        {"nodeBasedMeshGaussToNodes('idw', nil, true, g, h, x)",
         "Missing 'mesh' or 'cell group set' parameter in call to nodeBasedMeshGaussToNodes()."},
        {"nodeBasedMeshGaussToNodes('idw', nil, true, g, h)",
         "bad argument #6 to "
         "'nodeBasedMeshGaussToNodes' (userdata expected, got no value)"},
    };
    expectErrors(errors, std::size(errors));
}
