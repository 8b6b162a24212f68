// The interpolator objects and their argument readers over the in-test mesh.
// Values are checked against closed forms: the shape functions reproduce
// the linear field f = 1 + 2x + 3y exactly, inverse-distance weights are
// computed by hand.

#include <cmath>

#include "LuaInterpolationFixture.h"
#include "model/tests/OvLogCapture.h"

namespace
{
// A Lua expression or script with its exact result: the text of a value for expectTexts(), the
// error message for expectErrors().
struct InterpolatorCase
{
    const char* code;
    const char* expected;
};

class LuaInterpolatorTest : public LuaInterpolationTest
{
protected:
    // The array arrives as a pointer, so its length has to be passed along. A failed row prints
    // its script and the loop goes on with the next.
    void expectTexts(const InterpolatorCase* cases, size_t n)
    {
        for (size_t k = 0; k < n; ++k)
            EXPECT_EQ(text(cases[k].code), cases[k].expected) << cases[k].code;
    }
    // Lua's argument errors without their chunk prefix.
    void expectErrors(const InterpolatorCase* cases, size_t n)
    {
        // run() gives the message, and withoutChunk() cuts the position in front, which would
        // otherwise repeat the script in each expected text.
        for (size_t k = 0; k < n; ++k)
            EXPECT_EQ(withoutChunk(run(cases[k].code)), cases[k].expected) << cases[k].code;
    }
};
}  // namespace

// std::size accepts a real array and does not compile for a pointer, so the count cannot get out
// of step with the table.
#define EXPECT_TEXTS(cases) expectTexts(cases, std::size(cases))
// Same count rule as above, for tables of error messages.
#define EXPECT_ERRORS(cases) expectErrors(cases, std::size(cases))

// Cell 1 is the unit square: natural (-0.4, 0.4) is (0.3, 0.7), where
// f = 3.7 and u = (0.3, 0.7).
TEST_F(LuaInterpolatorTest, NodeToElementPoint)
{
    // How the accessor is passed decides the shape of the result: f alone gives a plain value, {f}
    // or {f, u} gives a list with one entry per accessor. The type name is read in any letter
    // case, and L is built without the optional mesh.
    ASSERT_EQ(run("E = NodeToElementPointInterpolator('shape', nil, f, x, m) "
                  "V = NodeToElementPointInterpolator('default', nil, u, x, m) "
                  "L = NodeToElementPointInterpolator('SHAPE', nil, {f, u}, x) "
                  "S = NodeToElementPointInterpolator('lshape', nil, {f}, x, m) "
                  "I = NodeToElementPointInterpolator('idw', nil, f, x, m)"),
              "");
    // The last argument tells how the point is given: false for natural, true for cartesian
    // coordinates. Natural -0.4 maps to (1 - 0.4) / 2 = 0.3 and 0.4 to 0.7, so f = 1 + 0.6 + 2.1 =
    // 3.7.
    EXPECT_NEAR(number("E:interpolate(c, {-0.4, 0.4}, false)"), 3.7, 1e-12);
    // The second return value is the number of nodes used, the four corners of the quad.
    EXPECT_EQ(number("select(2, E:interpolate(c, {-0.4, 0.4}, false))"), 4);
    // The optional fourth argument picks one component, counted from 1, and returns it as a plain
    // number. Without it the whole vector comes back, as in the next check. A point may be a table
    // or a Vector.
    EXPECT_NEAR(number("V:interpolate(c, Vector({-0.4, 0.4}), false, 2)"), 0.7, 1e-12);
    EXPECT_NEAR(number("V:interpolate(c, {-0.4, 0.4}, false):at(1)"), 0.3, 1e-12);
    EXPECT_NEAR(number("L:interpolate(c, {-0.4, 0.4}, false)[2]:at(2)"), 0.7, 1e-12);
    EXPECT_NEAR(number("L:interpolate(c, {-0.4, 0.4}, false)[1]:at(1)"), 3.7, 1e-12);  // 1 x 1 matrix in a mixed list
    // A list with just the scalar f holds a plain number, not the 1 x 1 matrix that f becomes next
    // to u.
    EXPECT_NEAR(number("S:interpolate(c, {-0.4, 0.4}, false)[1]"), 3.7, 1e-12);
    // At the centre every node weighs the same: the mean 3.5.
    EXPECT_NEAR(number("I:interpolate(c, {0.5, 0.5}, true)"), 3.5, 1e-12);
    // The four points of the 2 x 2 rule lie symmetric about the centre.
    EXPECT_NEAR(number("E:interpolate(c, r, 1) + E:interpolate(c, r, 2) + E:interpolate(c, r, 3) + "
                       "E:interpolate(c, r, 4)"),
                14.0, 1e-12);
    // With result accessors a point still gives its value back.
    ASSERT_EQ(run("W = NodeToElementPointInterpolator('shape', nil, f, x, m, g)"), "");
    // Joins both return values, the value and the node count. Lua's default number format drops
    // the last digits, so rounding noise does not show in the text.
    EXPECT_EQ(text("table.concat({W:interpolate(c, {-0.4, 0.4}, false)}, ' ')"), "3.7 4");
    const InterpolatorCase cases[] = {
        {"type(E)", "nodeToPointInterpolator"},
        {"E", "nodeToPointInterpolator 'shape'"},
        {"I", "nodeToPointInterpolator 'idw'"},
        {"type(L:interpolate(c, {-0.4, 0.4}, false)[2])", "matrix"},
    };
    EXPECT_TEXTS(cases);
    // The shape type takes natural points of two coordinates, here too few, too many or of the
    // wrong kind. Components count from 1 up to the size of the value; a list takes no component
    // choice of 2, although u alone has two. The 2 x 2 rule has points 1 to 4, so 0 and 5 fall
    // outside.
    const InterpolatorCase errors[] = {
        {"E:interpolate(c, {0.3, 0.7}, true)",
         "Interpolation type requires natural coordinates in call to 'interpolator':interpolate()."},
        {"E:interpolate(c, {0.3, 0.7})", "Missing coordinate type in call to 'interpolator':interpolate()."},
        {"E:interpolate(c)", "Missing coordinate in call to 'interpolator':interpolate()."},
        {"E:interpolate(c, {}, false)", "Invalid coordinate in call to 'interpolator':interpolate()."},
        {"E:interpolate(c, {0, 0, 0}, false)", "Invalid coordinate in call to 'interpolator':interpolate()."},
        {"I:interpolate(c, {0, 0, 0}, true)", "Invalid coordinate in call to 'interpolator':interpolate()."},
        {"E:interpolate(c, {0, 0}, false, 2)", "Invalid dimension in call to 'interpolator':interpolate()."},
        {"V:interpolate(c, {0, 0}, false, 0)", "Invalid dimension in call to 'interpolator':interpolate()."},
        {"L:interpolate(c, {0, 0}, false, 2)", "Invalid dimension in call to 'interpolator':interpolate()."},
        {"E:interpolate(c, r, 0)", "Invalid integration point in call to 'interpolator':interpolate()."},
        {"E:interpolate(c, r, 5)", "Invalid integration point in call to 'interpolator':interpolate()."},
        // A cell of another mesh has that mesh's node numbers.
        {"E:interpolate(b, {0, 0}, false)", "Invalid cell/element in call to 'interpolator':interpolate()."},
        {"E:interpolate(5, {0, 0}, false)",
         "bad argument #1 to 'interpolate' (userdata expected, got "
         "number)"},
        {"E.interpolate(f, c, {0, 0}, false)", "Redirector for method interpolate called on incorrect object type."},
    };
    EXPECT_ERRORS(errors);
}

// Inverse distance (power 2) at (0.25, 0.5) of cell 1: weights 16/5 for
// the nodes (0,0) and (0,1), 16/13 for (1,0) and (1,1); f = 55/18.
TEST_F(LuaInterpolatorTest, NodeToCellPoint)
{
    // C leaves the power and the mesh out and takes one accessor; D gives power 2, a list and the
    // mesh. Both must arrive at the same value.
    ASSERT_EQ(run("C = NodeToCellPointInterpolator('', nil, f, x) D = NodeToCellPointInterpolator('idw', 2, {f}, x, m)"),
              "");
    // The squared distances are 0.3125 and 0.8125. The nodes at x = 0 carry f = 1 and 4, those at
    // x = 1 carry 3 and 6, so the sum is 5 * 16/5 + 9 * 16/13 = 352/13. Divided by the weights,
    // 576/65, this is 55/18.
    EXPECT_NEAR(number("C:interpolate(c, {0.25, 0.5})"), 55.0 / 18.0, 1e-12);
    EXPECT_NEAR(number("D:interpolate(c, {0.25, 0.5})[1]"), 55.0 / 18.0, 1e-12);
    // No power was given for C, so the 2 in its text is the default.
    EXPECT_EQ(text("C"), "nodeToPointInterpolator 'idw [2]'");
    // 'shape' is a known type that this form cannot build, hence another message than for 'no' and
    // 'spline'. A Gauss accessor passed alone fails Lua's argument check, while inside a list the
    // list reader refuses it. "Userdata expected, got userdata" means an object of the wrong
    // class. A table that contains itself ends in an error, not in endless recursion.
    const InterpolatorCase errors[] = {
        {"NodeToCellPointInterpolator('no', nil, f, x)", "Invalid interpolator type while creating interpolator."},
        {"NodeToCellPointInterpolator('spline', nil, f, x)", "Invalid interpolator type while creating interpolator."},
        {"NodeToCellPointInterpolator('shape', nil, f, x)", "Unable to create interpolator with the given parameters."},
        {"NodeToCellPointInterpolator('idw', nil, {}, x)", "Invalid node value accessor while creating interpolator."},
        {"NodeToCellPointInterpolator('idw', nil, {f, g}, x)",
         "Invalid node value accessor while creating interpolator."},
        {"NodeToCellPointInterpolator('idw', nil, g, x)",
         "bad argument #3 to "
         "'NodeToCellPointInterpolator' (userdata expected, got userdata)"},
        {"NodeToCellPointInterpolator('idw', nil, f)",
         "bad argument #4 to "
         "'NodeToCellPointInterpolator' (userdata expected, got no value)"},
        {"NodeToCellPointInterpolator('idw', nil, f, x, 5)",
         "bad argument #5 to "
         "'NodeToCellPointInterpolator' (userdata expected, got number)"},
        {"t = {} t.t = t NodeToCellPointInterpolator('idw', t, f, x)",
         "Error: cyclic or too deeply nested table in call to NodeToCellPointInterpolator()."},
        // A rule object is no coordinate for the cell form.
        {"C:interpolate(c, r, 1)",
         "Error: Parameter 3 in call to 'interpolator':interpolate() should be a table or a vector object."},
    };
    EXPECT_ERRORS(errors);
}

// Gauss values written by the node-to-element interpolator are f at the
// Gauss points; extrapolated back they give f at the nodes (1, 3, 6, 4 for
// cell 1) and f anywhere in between.
TEST_F(LuaInterpolatorTest, GaussToNodeAndPoint)
{
    // Must run before any interpolation that reads g, as it is what puts f into the Gauss points.
    fillGauss();
    ASSERT_EQ(run("N = GaussToElementNodeInterpolator('default', nil, g, x, m) "
                  "P = GaussToElementPointInterpolator('shape', nil, {g}, x, m) "
                  "M, n = N:interpolate(c)"),
              "");
    // One row per component and one column per node of the element; the second return value counts
    // the nodes.
    EXPECT_EQ(text("M:nlin() .. 'x' .. M:ncol() .. ' ' .. n"), "1x4 4");
    // f at (0, 0), (1, 0), (1, 1) and (0, 1), in the node order of the element.
    const double nodes[] = {1, 3, 6, 4};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(number("M:at(1, " + std::to_string(k + 1) + ")"), nodes[k], 1e-12);
    EXPECT_NEAR(number("P:interpolate(c, {-0.4, 0.4}, false)[1]"), 3.7, 1e-12);
    // Choosing a component still gives a matrix here, since there is one value per node, unlike
    // the plain number of the point interpolators.
    EXPECT_EQ(text("type(N:interpolate(c, 1))"), "matrix");
    EXPECT_EQ(text("type(GaussToElementNodeInterpolator('shape', nil, {g}, x, m):interpolate(c)[1])"), "matrix");
    // g has one component, so 2 is out of range. As with the cell form, a wrong accessor gives a
    // different message when passed alone than within a list.
    const InterpolatorCase errors[] = {
        {"N:interpolate(b)", "Invalid cell/element in call to 'interpolator':interpolate()."},
        {"N:interpolate(c, 2)", "Invalid dimension in call to 'interpolator':interpolate()."},
        {"P:interpolate(c, {0.3, 0.7}, true)",
         "Interpolation type requires natural coordinates in call to 'interpolator':interpolate()."},
        {"GaussToElementNodeInterpolator('shape', nil, f, x, m)",
         "bad argument #3 to "
         "'GaussToElementNodeInterpolator' (userdata expected, got userdata)"},
        {"GaussToElementNodeInterpolator('shape', nil, {f}, x, m)",
         "Invalid Gauss value accessor while creating interpolator."},
        {"GaussToElementPointInterpolator('shape', nil, g, x, si)",
         "bad argument #5 to "
         "'GaussToElementPointInterpolator' (userdata expected, got userdata)"},
    };
    EXPECT_ERRORS(errors);
}

// Around the middle node (1, 1) the sixteen Gauss points lie in pairs
// symmetric about it: any distance weighting gives f(1, 1) = 6.
TEST_F(LuaInterpolatorTest, GaussNeighborsToNode)
{
    fillGauss();
    // The false after the parameters is the 'closest' choice; the boolean behind the mesh is
    // 'active only'. R adds a list of node accessors that receive the results, so its value
    // accessor is passed as a list too.
    ASSERT_EQ(run("A = GaussNeighborsToNodeInterpolator('idw', nil, false, g, x, m, true) "
                  "R = GaussNeighborsToNodeInterpolator('idw', nil, false, {g}, x, m, false, {h})"),
              "");
    EXPECT_NEAR(number("A:interpolate(5)"), 6.0, 1e-12);
    // Four cells meet at the middle node, with four Gauss points each.
    EXPECT_EQ(number("select(2, A:interpolate(5))"), 16);
    // With result accessors only the count comes back.
    EXPECT_EQ(text("R:interpolate(5)"), "16");
    // The value went to entry 5 of h, the node that was interpolated. This relies on the
    // R:interpolate(5) call just before.
    EXPECT_NEAR(number("h:value(5)"), 6.0, 1e-12);
    // The 3 x 3 nodes are numbered 1 to 9. The two booleans have no default: nil counts as
    // missing, not as false. Value and result accessors must both be lists of equal length, so a
    // single g does not go with {h}, and the results must be node accessors.
    const InterpolatorCase errors[] = {
        {"A:interpolate(0)", "Invalid node index in call to 'interpolator':interpolate()."},
        {"A:interpolate(10)", "Invalid node index in call to 'interpolator':interpolate()."},
        {"GaussNeighborsToNodeInterpolator('idw', nil, nil, g, x, m, true)",
         "Missing 'closest' parameter while creating interpolator."},
        {"GaussNeighborsToNodeInterpolator('idw', nil, true, g, x, m)",
         "Missing 'active only' parameter while creating interpolator."},
        {"GaussNeighborsToNodeInterpolator('idw', nil, true, g, x, m, true, {h})",
         "Value and result accessor lists should have the same size while creating interpolator."},
        {"GaussNeighborsToNodeInterpolator('idw', nil, true, {g}, x, m, true, {h, h})",
         "Value and result accessor lists should have the same size while creating interpolator."},
        {"GaussNeighborsToNodeInterpolator('idw', nil, true, {g}, x, m, true, {g})",
         "Invalid node accessor while creating interpolator."},
        {"GaussNeighborsToNodeInterpolator('shape', nil, true, g, x, m, true)",
         "Unable to create interpolator with the given parameters."},
    };
    EXPECT_ERRORS(errors);
}

// The node cloud: nn with the closest node gives that node's value;
// inverse distance at the middle of cell 1 over radius 0.75 gives the
// mean of its four nodes.
TEST_F(LuaInterpolatorTest, Clouds)
{
    fillGauss();
    // The number before the search mode is a count for 'closest' and a distance for 'radius'. The
    // mode is read without regard to letter case or surrounding blanks.
    ASSERT_EQ(run("NN = NodeCloudToPointInterpolator('nn', nil, 1, ' CLOSEST ', si, f) "
                  "ID = NodeCloudToPointInterpolator('idw', nil, 0.75, 'radius', si, {f, u}) "
                  "G = GaussCloudToPointInterpolator('nn', nil, 1, 'closest', si, g)"),
              "");
    // The closest node alone decides, so there is no blending: 1 + 2 * 2 + 0 = 5.
    EXPECT_EQ(number("NN:interpolate({1.9, 0.1})"), 5);  // node (2, 0)
    // The four corners of cell 1 lie 0.707 from its middle, inside the radius 0.75; the next nodes
    // are about 1.58 away. Equal distances give equal weights: (1 + 3 + 6 + 4) / 4 = 3.5.
    EXPECT_NEAR(number("ID:interpolate({0.5, 0.5})[1]:at(1)"), 3.5, 1e-12);
    EXPECT_NEAR(number("ID:interpolate({0.5, 0.5})[2]:at(2)"), 0.5, 1e-12);
    // The Gauss point nearest (0, 0) is cell 1's first: f there.
    const double a = (1 - 1 / std::sqrt(3.0)) / 2;
    // That point has both coordinates equal to a, about 0.211, so f = 1 + 2a + 3a, about 2.057.
    EXPECT_NEAR(number("G:interpolate({0, 0})"), 1 + 5 * a, 1e-12);
    EXPECT_EQ(text("NN"), "nodeCloudToPointInterpolator 'nn'");
    // Nine is the number of nodes in the index and still accepted, as is 16 for the Gauss points
    // below. The text shows the given power, 3, and not the count.
    EXPECT_EQ(text("NodeCloudToPointInterpolator('idw', 3, 9, 'closest', si, f)"), "nodeCloudToPointInterpolator 'idw [3]'");
    EXPECT_EQ(text("type(GaussCloudToPointInterpolator('nn', nil, 16, 'closest', si, g))"),
              "gaussCloudToPointInterpolator");

    // Warnings have to be on before the searches run, or the capture would hold nothing. The cast
    // is needed because the logger is handed out as const.
    const_cast<OvLogCategory&>(luaMeshLogger()).setEnabled(WarningLevel, true);
    OvLogCapture log("luacoreMesh");
    // An empty search gives nil and a warning instead of an error. From (0.5, 0.5) the nearest
    // node is 0.707 away, and from (1, 1) the nearest Gauss point about 0.3, both beyond the
    // radius 0.1.
    EXPECT_EQ(text("NodeCloudToPointInterpolator('idw', nil, 0.1, 'radius', si, f):interpolate({0.5, 0.5})"), "nil");
    EXPECT_EQ(text("GaussCloudToPointInterpolator('idw', nil, 0.1, 'radius', si, g):interpolate({1, 1})"), "nil");
    // Fatal, because the two entries are read by index below.
    ASSERT_EQ(log.texts().size(), 2);
    EXPECT_EQ(log.texts()[0], "No succeded interpolation in call to 'interpolator':interpolate().\n"
                              "User should review interpolation parameters. No source point were found.");
    EXPECT_EQ(log.texts()[1], "No succeded interpolation in call to 'interpolator':interpolate().\n"
                              "User should review interpolation parameters. No source points were found.");

    // The radius must be above zero. The count must lie between 1 and the number of points
    // available, so 10 nodes and 17 Gauss points are one too many. A point needs as many
    // coordinates as the index, here two, and the scalar f has no component 2.
    const InterpolatorCase errors[] = {
        {"NodeCloudToPointInterpolator('nn', nil, 0, 'radius', si, f)", "Invalid search radius while creating interpolator."},
        {"NodeCloudToPointInterpolator('nn', nil, 0, 'closest', si, f)",
         "Invalid number of closest nodes while creating interpolator."},
        // Nine nodes in the index; sixteen Gauss points.
        {"NodeCloudToPointInterpolator('nn', nil, 10, 'closest', si, f)",
         "Invalid number of closest nodes while creating interpolator."},
        {"GaussCloudToPointInterpolator('nn', nil, 17, 'closest', si, g)",
         "Invalid number of closest nodes while creating interpolator."},
        {"NodeCloudToPointInterpolator('nn', nil, 1, 'nearest', si, f)",
         "Invalid or unknown search mode while creating interpolator. Expected values are 'radius' or 'closest'."},
        {"NodeCloudToPointInterpolator('nn', nil, 1, 'radius', f, f)",
         "bad argument #5 to "
         "'NodeCloudToPointInterpolator' (userdata expected, got userdata)"},
        {"NN:interpolate()", "Missing coordinate in call to 'interpolator':interpolate()."},
        {"NN:interpolate({})", "Invalid coordinate in call to 'interpolator':interpolate()."},
        {"NN:interpolate({1})", "Invalid coordinate in call to 'interpolator':interpolate()."},
        {"NN:interpolate({1, 1}, 2)", "Invalid dimension in call to 'interpolator':interpolate()."},
    };
    EXPECT_ERRORS(errors);
}

// The readers: result lists against value lists, and rule-set agreement.
TEST_F(LuaInterpolatorTest, ResultAccessorRules)
{
    // Adds Gauss attributes with two and three components as targets: g2 fits the two components
    // of u, g3 does not. The asserts make a failed creation show here and not as a confusing
    // accessor error later.
    ASSERT_EQ(run("assert(m:addGaussAttributeSet(ValueInfo('gauss attribute', {id = 'g2', dim = 2}))) "
                  "g2 = m:gaussAttributeAccessor('g2') "
                  "assert(m:addGaussAttributeSet(ValueInfo('gauss attribute', {id = 'g3', dim = 3}))) "
                  "g3 = m:gaussAttributeAccessor('g3')"),
              "");
    // A one-double result takes a value of any size.
    EXPECT_EQ(run("NodeToElementPointInterpolator('shape', nil, u, x, m, g)"), "");
    // Two components into two: the sizes agree, so creation succeeds.
    EXPECT_EQ(run("NodeToElementPointInterpolator('shape', nil, u, x, m, g2)"), "");
    // In lists the accessors are compared pair by pair: f with g fits, u with g3 does not, and the
    // message names position 2. A list of values with a single result is refused for its size
    // before that.
    const InterpolatorCase errors[] = {
        {"NodeToElementPointInterpolator('shape', nil, u, x, m, g3)",
         "Value and result accessors are incompatible (different dimensions) while creating interpolator."},
        {"NodeToElementPointInterpolator('shape', nil, {f, u}, x, m, {g, g3})",
         "Value and result accessors are incompatible (different dimensions for accessor 2) while creating "
         "interpolator."},
        {"NodeToElementPointInterpolator('shape', nil, {f, u}, x, m, g)",
         "Value and result accessor lists should have the same size while creating interpolator."},
        {"NodeToElementPointInterpolator('shape', nil, {f}, x, m, {f})",
         "Invalid gauss accessor while creating interpolator."},
        {"NodeToCellPointInterpolator('idw', nil, f, x, si)",
         "bad argument #5 to "
         "'NodeToCellPointInterpolator' (userdata expected, got userdata)"},
    };
    EXPECT_ERRORS(errors);
}

// The interpolator keeps the accessor and index objects it was built with.
TEST_F(LuaInterpolatorTest, HeldObjectsOutliveTheScript)
{
    // The node accessors are created within the calls and never get a name, and si is set to nil,
    // so the script itself no longer refers to them. Two collections are made because Lua runs the
    // finalizer of a userdata in one cycle and frees its memory in a later one.
    ASSERT_EQ(run("K = NodeCloudToPointInterpolator('nn', nil, 1, 'closest', si, m:nodeValueAccessor('f')) "
                  "C = NodeToCellPointInterpolator('idw', nil, {m:nodeValueAccessor('f')}, m:nodeCoordAccessor()) "
                  "si = nil collectgarbage() collectgarbage()"),
              "");
    // Needs both the index and the accessor to be alive: the node at (2, 2) has f = 1 + 4 + 6 =
    // 11.
    EXPECT_EQ(number("K:interpolate({2, 2})"), 11);
    EXPECT_NEAR(number("C:interpolate(c, {0.5, 0.5})[1]"), 3.5, 1e-12);
    // Dropping the interpolators lets go of the objects they held. Their finalizers run inside
    // this script, so that an error raised there would fail the check.
    ASSERT_EQ(run("K = nil C = nil collectgarbage() collectgarbage()"), "");
}

// Local to this source, which a unity build shares with others.
#undef EXPECT_TEXTS
#undef EXPECT_ERRORS
