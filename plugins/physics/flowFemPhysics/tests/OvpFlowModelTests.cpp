// Saturated flow as model files meet it: the driver loads the plugin with
// femRun, the mesh, property-set and direct-solver plugins from the build's
// plugin folder, and the model is solved with the fem functions. Results
// are checked against closed forms.

#include "OvpFlowTestModel.h"

#include "model/OvGaussAccessor.h"
#include "shape/OvShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace flowtest;

// ---- patch tests: a linear pressure is exact ---------------------------------

struct Patch {
    // Space dimension, 2 or 3. It sets the number of lattice layers, the coordinates tested for
    // the boundary and the length of the velocity compared.
    int dim;
    OvCellType type;
    // Corner geometry of the same cell family. It equals type for quad4 and hex8; for tri6 and
    // tet10 it is the straight-sided cell that carries the mid-side nodes.
    OvCellType linear;
    // Used both as the trace label and as the model file's cell type, so it has to be a type name
    // the model file accepts.
    const char* name;
};

// Corners of a 2^d-cell lattice over [0, 2]^d, the centre moved; linear
// cells over it, then every node of the higher-order type placed through
// the linear shape.
void patchMesh(const Patch& patch, std::vector<std::array<double, 3>>& nodes, std::vector<std::vector<int>>& cells)
{
    const int d = patch.dim, n = 3;
    std::vector<std::array<double, 3>> corners;
    for (int k = 0; k < (d == 3 ? n : 1); ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                std::array<double, 3> p{double(i), double(j), double(k)};
                // Only the centre moves, so the cells stop being rectangles while the outer points
                // keep coordinates of 0, 1 or 2. The test's boundary check by coordinate depends
                // on that.
                if (i == 1 && j == 1 && (d == 2 || k == 1))
                    p = {1.13, 0.91, d == 3 ? 1.07 : 0.0};
                corners.push_back(p);
            }
    // Follows the order in which the corners were pushed, i running fastest: the centre is id(1,
    // 1, 0) = 4 in 2D and id(1, 1, 1) = 13 in 3D.
    auto id = [&](int i, int j, int k) { return i + n * (j + n * k); };
    std::vector<std::vector<int>> linear;
    for (int k = 0; k < (d == 3 ? n - 1 : 1); ++k)
        for (int j = 0; j < n - 1; ++j)
            for (int i = 0; i < n - 1; ++i) {
                // Bottom face counterclockwise, then the face above it. In 2D the last four ids
                // lie beyond the nine corners, so the 2D branches must use v[0] to v[3] only.
                const int v[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),
                                  id(i, j + 1, k),     id(i, j, k + 1),         id(i + 1, j, k + 1),
                                  id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                if (patch.linear == OV_QUAD4) {
                    linear.push_back({v[0], v[1], v[2], v[3]});
                } else if (patch.linear == OV_TRI3) {
                    linear.push_back({v[0], v[1], v[2]});
                    linear.push_back({v[0], v[2], v[3]});
                } else if (patch.linear == OV_HEX8) {
                    linear.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
                } else {
                    // Six tetrahedra around the diagonal 0-6, each positive.
                    const int path[6][2] = {{1, 2}, {2, 3}, {3, 7}, {7, 4}, {4, 5}, {5, 1}};
                    // The path visits the six corners off the diagonal. Opposite faces of a cube
                    // are cut along parallel diagonals, so neighbouring cubes split their shared
                    // face alike and the tetrahedra conform.
                    for (const auto& p : path)
                        linear.push_back({v[0], v[p[0]], v[p[1]], v[6]});
                }
            }
    OvShape::initShapeFunctions();
    const OvShape* shape = OvShape::shapeFromElementType(patch.type, 0, 0);
    const OvShape* lin = OvShape::shapeFromElementType(patch.linear, 0, 0);
    // Maps a position, rounded to 1e-9, to its node number. Cells that share a corner or an edge
    // compute the same point separately; the rounding absorbs the difference and gives them one
    // common node.
    std::map<std::array<long, 3>, int> index;
    for (std::vector<int> c : linear) {
        arma::mat X(3, c.size());
        for (size_t a = 0; a < c.size(); ++a)
            X.col(a) = arma::vec3{corners[c[a]][0], corners[c[a]][1], corners[c[a]][2]};
        // Tetrahedra of the path above may come out negative: swap two corners.
        if (d == 3 && c.size() == 4 &&
            arma::dot(arma::cross(arma::vec3(X.col(1) - X.col(0)), arma::vec3(X.col(2) - X.col(0))),
                      arma::vec3(X.col(3) - X.col(0))) < 0) {
            std::swap(c[1], c[2]);
            // The nodes below are placed from X, so its columns have to be swapped too; exchanging
            // two corners reverses the sign of the triple product.
            X.swap_cols(1, 2);
        }
        std::vector<int> cell;
        arma::vec nat, L;
        // Takes the nodes in the higher-order type's own numbering, which is the order the cell
        // needs. A mid-edge node has linear shape values of 0.5 at its two corners, so it lands
        // halfway along a straight edge.
        for (int a = 0; a < shape->numFunctions(); ++a) {
            shape->nodeNaturalCoord(a, nat);
            lin->shapeValues(nat, L);
            const arma::vec x = X * L;
            const std::array<long, 3> key{std::lround(x(0) * 1e9), std::lround(x(1) * 1e9), std::lround(x(2) * 1e9)};
            auto it = index.find(key);
            if (it == index.end()) {
                // The new node's number is the size of the list before the push, so this line has
                // to stay ahead of push_back.
                it = index.emplace(key, int(nodes.size())).first;
                nodes.push_back({x(0), x(1), x(2)});
            }
            cell.push_back(it->second);
        }
        cells.push_back(cell);
    }
}

TEST(FlowFemPhysicsPatch, ALinearPressureAndItsDarcyVelocityAreExact)
{
    const Patch patches[] = {{2, OV_QUAD4, OV_QUAD4, "quad4"},
                             {2, OV_TRI6, OV_TRI3, "tri6"},
                             {3, OV_HEX8, OV_HEX8, "hex8"},
                             {3, OV_TET10, OV_TET4, "tet10"}};
    // These must agree with the constants a Fixture starts with, as this test does not set its
    // own; the expected velocity is built from them.
    const double k = 1e-6, gw = 10.0;
    const arma::vec grad{-20.0, 5.0, 3.0};  // kPa/m
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.name);
        Fixture f;
        f.dim = patch.dim;
        f.cellType = patch.name;
        patchMesh(patch, f.nodes, f.cells);
        // At the moved centre in 2D: 100 - 20 * 1.13 + 5 * 0.91 = 81.95 kPa.
        auto exact = [&](const std::array<double, 3>& x) {
            double p = 100.0;
            for (int c = 0; c < patch.dim; ++c)
                p += grad(c) * x[c];
            return p;
        };
        // Looks at the first dim coordinates only. In 2D every node has z = 0, so testing z as
        // well would make all nodes boundary nodes and leave nothing to solve.
        auto boundary = [&](const std::array<double, 3>& x) {
            for (int c = 0; c < patch.dim; ++c)
                if (std::abs(x[c]) < 1e-9 || std::abs(x[c] - 2.0) < 1e-9)
                    return true;
            return false;
        };
        std::vector<std::pair<int, double>> fixed;
        for (size_t i = 0; i < f.nodes.size(); ++i)
            if (boundary(f.nodes[i]))
                fixed.push_back({int(i), exact(f.nodes[i])});
        f.extra = fixedPressures(fixed);
        f.physicsKeys = ", boundaryConditions = { 'fix' }";
        Model model;
        ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        int interior = 0;
        for (size_t i = 0; i < f.nodes.size(); ++i) {
            if (boundary(f.nodes[i]))
                continue;
            ++interior;
            EXPECT_NEAR(model.nodeValue("P", int(i))(0), exact(f.nodes[i]), 1e-9) << "node " << i;
        }
        // Without an interior node the loop above would pass having compared nothing. The quad4
        // patch has just one, the moved centre; tri6 has nine.
        EXPECT_GT(interior, 0);
        // v = -k grad(p) / gw at every Gauss point.
        OvGaussAccessor* v = model.physics()->gaussAttrAc(OvpHydraulic::GaussVelocity);
        ASSERT_NE(v, nullptr);
        // In 2D this is (2e-6, -5e-7) m/s; in 3D a third component of -3e-7 joins it.
        const arma::vec expected = -k * grad.head(patch.dim) / gw;
        for (int c = 0; c < model.mesh()->numCells(); ++c)
            for (int ip = 0; ip < v->numPoints(model.element(c)); ++ip) {
                const arma::vec got(v->valueAt(model.element(c), ip, nullptr), patch.dim);
                EXPECT_LT(arma::norm(got - expected), 1e-12 * arma::norm(expected)) << "cell " << c;
            }
    }
}

// ---- a column under gravity ----------------------------------------------------

// n quad4 cells of height 1 stacked along y over x in [0, 1].
Fixture column(int n)
{
    // Nodes 2j and 2j + 1 are the left and right ends of level j, so the base is nodes 0 and 1 and
    // the top 2n and 2n + 1. The gravity tests address their boundary nodes by this rule.
    Fixture f;
    for (int j = 0; j <= n; ++j) {
        f.nodes.push_back({0.0, double(j), 0.0});
        f.nodes.push_back({1.0, double(j), 0.0});
    }
    for (int j = 0; j < n; ++j)
        f.cells.push_back({2 * j, 2 * j + 1, 2 * j + 3, 2 * j + 2});
    // Appended to the defaults, with a matching property entry below. The closed forms of the
    // gravity tests contain gw alone, not gr.
    f.constants += ", gr = 9.81";
    f.properties += ", { id = 'gr' }";
    return f;
}

TEST(FlowFemPhysicsGravity, ColumnsAtRestAndInSteadyUpwardFlow)
{
    // Bottom pressure over the hydrostatic one: at rest (ratio 1) v = 0; at
    // twice the hydrostatic value the flow rises at k (unit gradient).
    const int n = 5;
    const double k = 1e-6, gw = 10.0;
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        Fixture f = column(n);
        // For n = 5 this is 50 or 100 kPa, a gradient dp/dy of -10 or -20 kPa/m. Then v = -(k /
        // gw) (dp/dy + gw) gives 0 or 1e-6 m/s.
        const double bottom = ratio * gw * n;
        f.extra = fixedPressures({{0, bottom}, {1, bottom}, {2 * n, 0.0}, {2 * n + 1, 0.0}});
        f.physicsKeys = ", boundaryConditions = { 'fix' }, enabledGravity = true, velocityMode = 'both'";
        Model model;
        ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        for (size_t i = 0; i < f.nodes.size(); ++i) {
            const double y = f.nodes[i][1];
            EXPECT_NEAR(model.nodeValue("P", int(i))(0), bottom * (1.0 - y / n), 1e-9) << "node " << i;
            const arma::vec v = model.nodeValue("v", int(i));
            // The tolerances are absolute because the expected velocity is zero at rest; 1e-18 is
            // twelve orders below k.
            EXPECT_NEAR(v(0), 0.0, 1e-18);
            EXPECT_NEAR(v(1), (ratio - 1.0) * k, 1e-18) << "node " << i;
        }
    }
}

// Water let in at the base at q = k / 2 (a nodal inflow of q / 2 on each
// base node), the top drained: Darcy's q = -(k / gw) (dp/dy + gw) gives
// p = gw (1 + q / k) (H - y), of which gravity holds two thirds.
TEST(FlowFemPhysicsGravity, InflowAtTheBaseRisesAgainstGravity)
{
    const int n = 5;
    const double k = 1e-6, gw = 10.0, q = 0.5 * k;
    Fixture f = column(n);
    // fixedPressures takes node indices from 0, whereas the nodeValues text counts from 1: its
    // nodes 1 and 2 are the base nodes 0 and 1. A negative value lets water in.
    f.extra = fixedPressures({{2 * n, 0.0}, {2 * n + 1, 0.0}}) +
              "BoundaryCondition{ id = 'q', type = 'node pore flow', mesh = 'm', properties = {{ id = 'qw', unit = "
              "'m3/s' }}, nodeValues = {{1, " + number(-q / 2) + "}, {2, " + number(-q / 2) + "}} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix', 'q' }, enabledGravity = true, velocityMode = 'both'";
    Model model;
    ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    // The base pressure, 10 * 1.5 * 5 = 75 kPa, the largest in the column. Scaling by it keeps a
    // usable tolerance at the drained top, where the exact pressure is 0.
    const double scale = gw * (1.0 + q / k) * n;
    for (size_t i = 0; i < f.nodes.size(); ++i) {
        const double y = f.nodes[i][1];
        EXPECT_NEAR(model.nodeValue("P", int(i))(0), gw * (1.0 + q / k) * (n - y), 1e-9 * scale) << "node " << i;
        EXPECT_NEAR(model.nodeValue("v", int(i))(1), q, 1e-9 * q) << "node " << i;
    }
}

// ---- radial flow to a well -------------------------------------------------------

// quad8 cells over r in [a, b], geometrically graded, height 1.
Fixture ring(int n, double a, double b)
{
    Fixture f;
    f.cellType = "quad8";
    f.physicsType = "AxFlow";
    // Ratio of successive radii. From 0.1 to 10 in 24 cells it is about 1.21, so the cells grow
    // from 0.021 to 1.75 wide and each spans the same share of a logarithmic pressure, about 4.2
    // of 100 kPa.
    const double q = std::pow(b / a, 1.0 / n);
    std::vector<double> r;
    for (int i = 0; i <= n; ++i)
        r.push_back(a * std::pow(q, i));
    // Per radius: bottom, top corner; mid-side nodes between.
    for (int i = 0; i <= n; ++i) {
        f.nodes.push_back({r[i], 0.0, 0.0});
        f.nodes.push_back({r[i], 1.0, 0.0});
        f.nodes.push_back({r[i], 0.5, 0.0});
        // The last radius has no cell beyond it and gets three nodes instead of five, 5n + 3 in
        // all. In node(i, k), k = 3 and 4 therefore exist only for i < n.
        if (i < n) {
            const double mid = 0.5 * (r[i] + r[i + 1]);
            f.nodes.push_back({mid, 0.0, 0.0});
            f.nodes.push_back({mid, 1.0, 0.0});
        }
    }
    auto node = [](int i, int k) { return 5 * i + k; };
    // Corners counterclockwise, then the mid-side nodes of the bottom, outer, top and inner edges;
    // cell 0 is 0, 5, 6, 1, 3, 7, 4, 2.
    for (int i = 0; i < n; ++i)
        f.cells.push_back({node(i, 0), node(i + 1, 0), node(i + 1, 1), node(i, 1), node(i, 3), node(i + 1, 2),
                           node(i, 4), node(i, 2)});
    return f;
}

TEST(FlowFemPhysicsAxisymmetry, ThiemSteadyFlowToAWell)
{
    const double rw = 0.1, R = 10.0, dp = 100.0, k = 1e-5, gw = 9.81;
    const int n = 24;
    Fixture f = ring(n, rw, R);
    // Replaces the default constants, so K and gw here must be kept equal to k and gw above.
    f.constants = "K = 1e-5, gw = 9.81, Pht = 0.3, h = 1";
    std::vector<std::pair<int, double>> fixed;
    std::vector<int> well;
    for (size_t i = 0; i < f.nodes.size(); ++i) {
        // Catches three nodes per radius, mid-height included. The outer radius comes out of a
        // power and carries rounding, hence its wider tolerance.
        if (std::abs(f.nodes[i][0] - rw) < 1e-12) {
            fixed.push_back({int(i), 0.0});
            well.push_back(int(i));
        } else if (std::abs(f.nodes[i][0] - R) < 1e-9) {
            fixed.push_back({int(i), dp});
        }
    }
    f.extra = fixedPressures(fixed);
    f.physicsKeys = ", boundaryConditions = { 'fix' }";
    Model model;
    ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    for (size_t i = 0; i < f.nodes.size(); ++i) {
        const double r = f.nodes[i][0];
        const double exact = dp * std::log(r / rw) / std::log(R / rw);
        // A quadratic cell only approximates the logarithm, so the margin is 0.2 kPa rather than
        // round-off. Halfway in the logarithm, at r = 1, the exact pressure is 50 kPa.
        EXPECT_NEAR(model.nodeValue("P", int(i))(0), exact, 2e-3 * dp) << "r = " << r;
    }
    // The well's reactions, H p summed over its nodes: Q = 2 pi k b dp / (gw ln(R / rw)).
    OvpHydraulic* physics = model.physics();
    double Q = 0.0;
    for (int c = 0; c < model.mesh()->numCells(); ++c) {
        const OvElement* e = model.element(c);
        // Only the internal vector is requested. It is evaluated at the solved pressures, so this
        // has to follow run().
        ElementSets sets(e->numNodes(), false, false, false, true);
        ASSERT_EQ(physics->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
        const arma::vec fi = sets.internal();
        for (int a = 0; a < e->numNodes(); ++a)
            for (int w : well)
                if (e->nodeIndex(a) == w)
                    Q += fi(a);
    }
    const double exactQ = 2.0 * M_PI * k * 1.0 * dp / (gw * std::log(R / rw));
    // Guards the formula itself against a value worked out separately, before the model is held to
    // it.
    EXPECT_NEAR(exactQ, 1.39080e-4, 1e-9);
    // The well has the lowest pressure, so H p is negative at its nodes; the sign is turned to
    // compare with the positive discharge.
    EXPECT_NEAR(-Q, exactQ, 5e-3 * exactQ);
}

TEST(FlowFemPhysicsAxisymmetry, ThreeDimensionalMeshesAreRefused)
{
    Fixture f;
    f.dim = 3;
    f.cellType = "hex8";
    // A unit cube from x = 1 to 2, clear of the axis.
    f.nodes = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {1, 1, 1}};
    f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    f.physicsType = "AxFlow";
    Model model;
    EXPECT_FALSE(model.load(f.text()));
    EXPECT_TRUE(model.logged("FlowFemPhysics: Physics 'p' does not support 3D meshes.")) << model.log();
}

// ---- transient flow: a column under a step of pressure -----------------------

TEST(FlowFemPhysicsTransient, StepOfPressureOnAHalfSpaceFollowsErfc)
{
    // c = k / (gw Bp) = 1e-2 m2/s; p / p0 = erfc(x / (2 sqrt(c t))).
    const int n = 100;
    // At t = 100 s, 2 sqrt(c t) = 2 m, so the far end sits at erfc(10), practically zero, and the
    // finite strip acts as a half-space.
    const double L = 20.0, p0 = 100.0;
    Fixture f;
    for (int i = 0; i <= n; ++i) {
        // Grades the cells towards the loaded end: the first is 0.02 m long, the last about 0.3 m.
        const double x = L * std::pow(double(i) / n, 1.5);
        f.nodes.push_back({x, 0.0, 0.0});
        f.nodes.push_back({x, 0.2, 0.0});
    }
    for (int i = 0; i < n; ++i)
        f.cells.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    // With Pht = 0 the storage comes from Bp alone, which gives c = 1e-6 / (10 * 1e-5) = 1e-2.
    f.constants = "K = 1e-6, gw = 10, Pht = 0, Bp = 1e-5, h = 1";
    f.properties += ", { id = 'Bp', unit = '1/kPa' }";
    f.extra = fixedPressures({{0, p0}, {1, p0}});
    // Lumped storage: a consistent matrix can undershoot ahead of a pressure step when the time
    // step is small for the cell size.
    f.physicsKeys = ", boundaryConditions = { 'fix' }, useConsistentMatrix = false";
    Model model;
    // 400 implicit steps of 0.25 s to t = 100 s.
    ASSERT_TRUE(model.load(f.text(), "local s = fem.initTransientSolver('p', 'ns')\n"
                                     "for i = 1, 400 do setCurrentTime(0.25 * i); fem.transientStep(s, 0.25, true) end"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    for (size_t i = 0; i < f.nodes.size(); ++i) {
        const double x = f.nodes[i][0];
        // Past 3 m the exact pressure is below 3.4 kPa and approaches the 1 kPa tolerance, so a
        // comparison there says little.
        if (x > 3.0)
            continue;
        // At x = 1 this is 100 erfc(0.5) = 47.95 kPa, at x = 2 it is 100 erfc(1) = 15.73 kPa.
        const double exact = p0 * std::erfc(x / (2.0 * std::sqrt(1e-2 * 100.0)));
        EXPECT_NEAR(model.nodeValue("P", int(i))(0), exact, 1e-2 * p0) << "x = " << x;
    }
}

}  // namespace
