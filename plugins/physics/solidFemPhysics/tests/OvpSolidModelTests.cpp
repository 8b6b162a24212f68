// The solid physics as model files meet it: the driver loads the plugin
// with femRun, the mesh, property-set and direct-solver plugins from the
// build's plugin folder; the hooks are then called on the loaded physics or
// the model is solved with fem.solve.

#include "OvpSolidTestModel.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "dump/OvStateDump.h"
#include "geometry/OvCellGeometry.h"
#include "log/OvLog.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "materials/OvpMechanicalUtils.h"
#include "mechanics/OvpMechanic.h"
#include "mechanics/OvpMechanicalSolid.h"
#include "mechanics/OvpSpring.h"
#include "mesh/OvCell.h"
#include "mechanics/OvpMechanicalContact.h"
#include "model/OvMatrixDof.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "plugin/OvpMechanicalPhysicsFactory.h"
#include "shape/OvShape.h"

#include "OvTestMesh.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace solidtest;

// The physics keep a reference to their logger: it must outlive them.
const OvLogCategory& testLog()
{
    // A function-local static is built on the first call and lives until the program ends, so
    // physics created on any test's stack can hold the reference for as long as they exist.
    static const OvLogCategory log("t");
    return log;
}

// ---- patch tests ----------------------------------------------------------

// Corner lattice of a distorted patch over [0, 2]^d (3^d points, the centre
// moved): the linear cells, and for higher-order types the other nodes
// placed through the linear shape, so every edge stays straight.
struct Patch {
    // Number of space dimensions, 2 or 3; it also fixes the count of displacement components and,
    // doubled, of stress components in runPatch.
    int dim;
    // The cell type under test, whose nodes patchMesh places one by one.
    OvCellType type;
    // The straight-sided cell with the same corners, used to cut the lattice into cells and to map
    // the nodes of the tested type. For a linear cell it equals the tested type.
    OvCellType linear;
    // The spelling of the type in the model text; runPatch hands it to the fixture as the cell
    // type, so it has to belong to the same cell as the enum value beside it.
    const char* name;
};

// Index 1 is the centre only because patchMesh uses three points per direction. In 2D k plays no
// part and z stays 0. Only the centre moves, for example (1, 1, 1) to (1.13, 0.91, 1.07), so the
// outline remains the square or cube that runPatch recognises as boundary.
std::array<double, 3> latticePoint(int dim, int i, int j, int k)
{
    std::array<double, 3> p{double(i), double(j), dim == 3 ? double(k) : 0.0};
    if (i == 1 && j == 1 && (dim == 2 || k == 1)) {
        p[0] = 1.13;
        p[1] = 0.91;
        if (dim == 3)
            p[2] = 1.07;
    }
    return p;
}

// Only the sign is meant to be used. In 2D the result is twice the area of the triangle of corners
// 0, 1 and 2, also for a quadrilateral; in 3D it is the triple product of three edges, which is
// the volume of a parallelepiped and six times that of a tetrahedron.
double signedMeasure(const std::vector<std::array<double, 3>>& x, const std::vector<int>& c, int dim)
{
    auto d = [&](int a, int b, int k) { return x[c[b]][k] - x[c[a]][k]; };
    if (dim == 2)
        return d(0, 1, 0) * d(0, 2, 1) - d(0, 1, 1) * d(0, 2, 0);
    // Three edges from corner 0 that span the cell: hexahedra go up through corner 4.
    const int p = c.size() == 8 ? 3 : 2, q = c.size() == 8 ? 4 : 3;
    // Wedges and tetrahedra use corners 1, 2 and 3: corner 3 of a wedge lies above corner 0, so
    // the three edges are independent there too. A hexahedron needs 1, 3 and 4 instead, because
    // its corners 0 to 3 lie in one layer.
    const arma::vec3 a{d(0, 1, 0), d(0, 1, 1), d(0, 1, 2)}, b{d(0, p, 0), d(0, p, 1), d(0, p, 2)};
    const arma::vec3 e{d(0, q, 0), d(0, q, 1), d(0, q, 2)};
    return arma::dot(arma::cross(a, b), e);
}

// Linear cells over the lattice, oriented with a positive measure.
std::vector<std::vector<int>> linearCells(int dim, OvCellType linear, int n)
{
    // x runs fastest, then y, then z. patchMesh fills its corner list in the same order, and the
    // two must stay in step: with n = 3 the centre (1, 1, 1) is number 1 + 3 * (1 + 3) = 13.
    auto id = [&](int i, int j, int k) { return i + n * (j + n * k); };
    std::vector<std::vector<int>> cells;
    // In 2D the loop over k runs once. The upper corners v[4] to v[7] are then numbers beyond the
    // lattice, which does no harm because the 2D cell types below take only v[0] to v[3].
    for (int k = 0; k < (dim == 3 ? n - 1 : 1); ++k)
        for (int j = 0; j < n - 1; ++j)
            for (int i = 0; i < n - 1; ++i) {
                // The box corners go counter-clockwise around the lower layer and then around the
                // upper one, so v[m + 4] sits above v[m]. The splits below rely on this order.
                const int v[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),
                                  id(i, j + 1, k),     id(i, j, k + 1),         id(i + 1, j, k + 1),
                                  id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                switch (linear) {
                case OV_QUAD4: cells.push_back({v[0], v[1], v[2], v[3]}); break;
                // Both triangles share the diagonal 0-2 of the square, which leaves the outer
                // edges whole so that neighbouring squares fit together.
                case OV_TRI3:
                    cells.push_back({v[0], v[1], v[2]});
                    cells.push_back({v[0], v[2], v[3]});
                    break;
                case OV_HEX8: cells.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}); break;
                // The box is cut by the vertical plane through 0-2 and 4-6. Each wedge lists its
                // lower triangle first and then the upper one in the same order, the layout on
                // which the mirroring in patchMesh depends.
                case OV_WEDGE6:
                    cells.push_back({v[0], v[1], v[2], v[4], v[5], v[6]});
                    cells.push_back({v[0], v[2], v[3], v[4], v[6], v[7]});
                    break;
                case OV_TET4: {
                    // Six tetrahedra around the diagonal 0-6.
                    const int path[6][2] = {{1, 2}, {2, 3}, {3, 7}, {7, 4}, {4, 5}, {5, 1}};
                    for (const auto& p : path)
                        cells.push_back({v[0], v[p[0]], v[p[1]], v[6]});
                    break;
                }
                default: break;
                }
            }
    return cells;
}

// Node coordinates always have three entries, with z = 0 in 2D. The cells hold zero-based indexes
// into the node list, in the node order of the tested cell type.
struct PatchMesh {
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::vector<int>> cells;
};

// Cuts the lattice into linear cells, turns any inverted one, then maps the natural position of
// each node of the tested type through the linear shape functions. Nodes that land on the same
// place in neighbouring cells are merged, which is what joins the cells into one mesh.
PatchMesh patchMesh(const Patch& patch)
{
    // Three points per direction make two cells per direction, the smallest lattice with a point
    // that is free of the boundary.
    const int n = 3;
    PatchMesh out;
    std::vector<std::array<double, 3>> corners;
    for (int k = 0; k < (patch.dim == 3 ? n : 1); ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                corners.push_back(latticePoint(patch.dim, i, j, k));
    // The shape tables are set up before the first look-up. Several tests make this call in the
    // same process, so it has to tolerate being repeated.
    OvShape::initShapeFunctions();
    const OvShape* shape = OvShape::shapeFromElementType(patch.type, 0, 0);
    const OvShape* linear = OvShape::shapeFromElementType(patch.linear, 0, 0);
    std::map<std::array<long, 3>, int> index;
    // The cell is taken by value, since the mirroring below reorders its corners.
    for (std::vector<int> c : linearCells(patch.dim, patch.linear, n)) {
        if (signedMeasure(corners, c, patch.dim) < 0) {
            // Mirror the cell: swap the second and third corner (of each layer for wedges).
            std::swap(c[1], c[2]);
            if (patch.linear == OV_WEDGE6)
                std::swap(c[4], c[5]);
        }
        // One corner per column, three rows also in 2D, so that X * L below gives a point
        // directly.
        arma::mat X(3, c.size());
        for (size_t a = 0; a < c.size(); ++a)
            X.col(a) = arma::vec3{corners[c[a]][0], corners[c[a]][1], corners[c[a]][2]};
        std::vector<int> cell;
        arma::vec nat, L;
        // Both shapes have to use the same natural coordinates for this to work. For the mid-side
        // node of a quad8 edge the linear functions are 1/2 at the two edge ends and 0 elsewhere,
        // which gives the midpoint of the straight edge.
        for (int a = 0; a < shape->numFunctions(); ++a) {
            shape->nodeNaturalCoord(a, nat);
            linear->shapeValues(nat, L);
            const arma::vec x = X * L;
            // Neighbouring cells compute a shared node with different round-off, so raw doubles
            // would miss matches and leave the cells unconnected. Rounding to 1e-9 merges them
            // while distinct nodes stay far apart. Coordinates reach 2, hence 2e9, which just fits
            // a 32-bit long; a larger patch would need a coarser factor or a wider type.
            const std::array<long, 3> key{std::lround(x(0) * 1e9), std::lround(x(1) * 1e9), std::lround(x(2) * 1e9)};
            auto it = index.find(key);
            // A node gets its number when the first cell reaches it, so the numbers follow the
            // order of the cells and not that of the lattice.
            if (it == index.end()) {
                it = index.emplace(key, int(out.nodes.size())).first;
                out.nodes.push_back({x(0), x(1), x(2)});
            }
            cell.push_back(it->second);
        }
        out.cells.push_back(cell);
    }
    return out;
}

// u = u0 + G x on the boundary of [0, 2]^d, every other node free; the
// interior nodes and every Gauss stress must come out exact.
void runPatch(const Patch& patch, const char* physicsType, bool axisymmetric, double tol,
              const QByteArray& script = "fem.solve('p', 'ns')", const QByteArray& keys = "")
{
    // Puts the cell and physics names on each failure below, since one test body runs many patches
    // through this function.
    SCOPED_TRACE(std::string(patch.name) + " " + physicsType);
    const int d = patch.dim;
    PatchMesh mesh = patchMesh(patch);
    // The shift comes after the nodes were merged and keeps the body off the axis, where the hoop
    // strain u_r / r would divide by zero. onBoundary has to take it back out.
    if (axisymmetric)
        for (auto& p : mesh.nodes)
            p[0] += 1.0;  // radii 1 .. 3
    // The gradient is deliberately not symmetric, so the field holds a rotation as well as a
    // strain. The rotation must leave no stress: in 2D the shear strain is 5e-4 - 1e-3 = -5e-4,
    // whatever the split between the two terms.
    const arma::mat G = d == 2 ? arma::mat{{2e-3, 5e-4}, {-1e-3, 3e-3}}
                               : arma::mat{{2e-3, 5e-4, 1e-4}, {-1e-3, 3e-3, 2e-4}, {7e-4, -3e-4, 1e-3}};
    const arma::vec u0 = d == 2 ? arma::vec{1e-3, -2e-3} : arma::vec{1e-3, -2e-3, 5e-4};
    // Axisymmetric: u_r = c r, u_z = e z + f.
    auto exact = [&](const std::array<double, 3>& p) {
        const arma::vec x{p[0], p[1], p[2]};
        // The general field would not do here: a constant part in u_r gives the hoop strain c / r,
        // which varies over the cell. With u_r = 2e-3 r both the radial and the hoop strain are
        // 2e-3 everywhere, and only the axial displacement may carry a constant.
        if (axisymmetric)
            return arma::vec{2e-3 * x(0), 3e-3 * x(1) - 1e-3};
        // The explicit vector gives both returns the same type, which the lambda needs, and
        // evaluates the sum here; an Armadillo expression would otherwise refer to temporaries
        // that are gone after the return.
        return arma::vec(u0 + G * x.head(d));
    };
    auto onBoundary = [&](const std::array<double, 3>& p) {
        for (int k = 0; k < d; ++k) {
            // Radii are moved back from 1 .. 3 to 0 .. 2, so that one test serves the three kinds
            // of physics.
            const double x = axisymmetric && k == 0 ? p[0] - 1.0 : p[k];
            if (std::abs(x) < 1e-9 || std::abs(x - 2.0) < 1e-9)
                return true;
        }
        return false;
    };
    Fixture f;
    f.dim = d;
    f.cellType = patch.name;
    f.nodes = mesh.nodes;
    f.cells = mesh.cells;
    f.physicsType = physicsType;
    QByteArray lines;
    // Only boundary nodes get a row. The interior ones are what the solver has to find, and they
    // are compared with the exact field afterwards.
    for (size_t i = 0; i < mesh.nodes.size(); ++i) {
        if (!onBoundary(mesh.nodes[i]))
            continue;
        const arma::vec u = exact(mesh.nodes[i]);
        // Node ids in the model text count from 1, while the mesh here and nodeValue count from 0.
        // A row reads {id, ux, uy} in 2D and has uz in addition in 3D.
        lines += "{" + QByteArray::number(int(i) + 1);
        for (int k = 0; k < d; ++k)
            lines += "," + number(u(k));
        lines += "},";
    }
    // 1e20 as default marks a component as free. A default of 0 could not be told apart from a
    // displacement prescribed as 0, and the exact field is free to pass through 0 at a boundary
    // node.
    f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
              "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 }},"
              " nodeValues = {" + lines + "} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix' }" + keys;
    Model model;
    // A fatal assertion leaves only runPatch; the calling test goes on with its next patch. This
    // is also why the function returns void.
    ASSERT_TRUE(model.load(f.text(), script)) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    int interior = 0;
    // The largest exact displacement turns tol into a relative bound, so nodes with a small
    // displacement are not judged by a stricter measure than the rest.
    double scale = 0.0;
    for (size_t i = 0; i < mesh.nodes.size(); ++i)
        scale = std::max(scale, arma::norm(exact(mesh.nodes[i])));
    for (size_t i = 0; i < mesh.nodes.size(); ++i) {
        if (onBoundary(mesh.nodes[i]))
            continue;
        ++interior;
        EXPECT_LT(arma::norm(model.nodeValue("u", int(i)) - exact(mesh.nodes[i])), tol * scale) << "node " << i;
    }
    // Without a free node the loop above would compare nothing and the patch would pass without
    // having been tested.
    EXPECT_GT(interior, 0);

    // Gauss stresses: D times the strain of the field.
    const bool ps = QByteArray(physicsType) == "PlaneStress";
    // The components are ordered xx, yy, zz, xy and in 3D also xz and yz, with shear as the full
    // angle, the sum of both gradient terms. For plane strain and plane stress eps_zz stays 0 in
    // this vector.
    arma::vec eps(2 * d, arma::fill::zeros);
    if (axisymmetric) {
        // Radial, axial, hoop and shear strain of the axisymmetric field; the hoop strain takes
        // the place of zz.
        eps = {2e-3, 3e-3, 2e-3, 0.0};
    } else {
        eps(0) = G(0, 0);
        eps(1) = G(1, 1);
        if (d == 3) {
            eps(2) = G(2, 2);
            eps(4) = G(0, 2) + G(2, 0);
            eps(5) = G(1, 2) + G(2, 1);
        }
        eps(3) = G(0, 1) + G(1, 0);
    }
    // The modulus is formed here from 200 and 0.25 because runPatch sets no constants of its own:
    // these two numbers have to agree with what the fixture writes by default, or the stress
    // checks fail although the solve is right.
    arma::mat D(2 * d, 2 * d);
    OvpMechanicalUtils::elasticStiffness(D, 200.0, 0.25, d == 2 ? 15 : 63, ps);
    const arma::vec sigma = D * eps;
    OvpMechanicalSolid* physics = model.physics();
    ASSERT_NE(physics, nullptr);
    OvGaussAccessor* S = physics->gaussAttrAc(OvpMechanicalPhysics::GaussStress);
    // Displacements alone could be right at the nodes while the stored stresses are not, so each
    // Gauss point of each cell is compared too. The bound is ten times wider, since strains come
    // from differences of displacements.
    for (int c = 0; c < model.mesh()->numCells(); ++c) {
        const OvCell* cell = model.mesh()->cell(c);
        for (int ip = 0; ip < S->numPoints(cell); ++ip) {
            const arma::vec s(S->valueAt(cell, ip, nullptr), 2 * d);
            EXPECT_LT(arma::norm(s - sigma), tol * 10 * arma::norm(sigma)) << "cell " << c << " point " << ip;
        }
    }
    // Node stresses, when asked for, are the same uniform field.
    if (keys.contains("stressMode")) {
        for (size_t i = 0; i < mesh.nodes.size(); ++i)
            EXPECT_LT(arma::norm(model.nodeValue("S", int(i)) - sigma), tol * 10 * arma::norm(sigma)) << "node " << i;
    }
}

// Five cell types times three physics types, fifteen solves in all. The axisymmetric flag must
// agree with the type name, because it selects both the shifted mesh and the matching exact field.
TEST(SolidFemPhysicsPatch, TwoDimensionalTypesReproduceALinearField)
{
    const Patch patches[] = {{2, OV_QUAD4, OV_QUAD4, "quad4"}, {2, OV_QUAD8, OV_QUAD4, "quad8"},
                             {2, OV_QUAD9, OV_QUAD4, "quad9"}, {2, OV_TRI3, OV_TRI3, "tri3"},
                             {2, OV_TRI6, OV_TRI3, "tri6"}};
    for (const Patch& p : patches)
        for (const char* type : {"PlaneStrain", "PlaneStress", "Axisymmetric"})
            runPatch(p, type, QByteArray(type) == "Axisymmetric", 1e-10);
}

// Covers linear and quadratic hexahedra, tetrahedra and wedges. The linear type in each row has to
// be the one with the same corners, or the nodes would be mapped through the wrong shape.
TEST(SolidFemPhysicsPatch, ThreeDimensionalTypesReproduceALinearField)
{
    const Patch patches[] = {{3, OV_HEX8, OV_HEX8, "hex8"},       {3, OV_HEX20, OV_HEX8, "hex20"},
                             {3, OV_HEX27, OV_HEX8, "hex27"},     {3, OV_TET4, OV_TET4, "tet4"},
                             {3, OV_TET10, OV_TET4, "tet10"},     {3, OV_WEDGE6, OV_WEDGE6, "wedge6"},
                             {3, OV_WEDGE15, OV_WEDGE6, "wedge15"}};
    for (const Patch& p : patches)
        runPatch(p, "3D", false, 1e-10);
}

// Two solves run in one script, and the checks see the state after the second. If the second added
// its stress to the first, the result would be twice the exact one, an error far above the bound.
// The stress mode also turns on the node stress comparison.
TEST(SolidFemPhysicsPatch, ARepeatedSolveGivesTheSameStresses)
{
    // The Gauss stresses start from the previous state at every solve.
    runPatch({2, OV_QUAD8, OV_QUAD4, "quad8"}, "PlaneStrain", false, 1e-10,
             "fem.solve('p', 'ns')\nfem.solve('p', 'ns')", ", stressMode = 'both'");
}

// A unit square on rollers at its base and left side, pressed on top by p
// through two node forces: the uniform uniaxial stress sigma_yy = -p.
Fixture pressedBlock(double p, const QByteArray& keys)
{
    Fixture f;
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    f.cells = {{0, 1, 2, 3}};
    // A uniform pressure on a linear edge of length 1 is split evenly between its two end nodes: p
    // = 10 gives -5 at each.
    const QByteArray half = number(-p / 2);
    // Node 1 is held both ways, node 2 only vertically and node 4 only sideways; 1e20 leaves a
    // component free. That is just enough to stop rigid motion while the block can still widen, so
    // no sideways stress builds up.
    f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
              "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }},"
              " nodeValues = {{1, 0, 0}, {2, 1e20, 0}, {4, 0, 1e20}} }\n"
              "BoundaryCondition{ id = 'load', type = 'node concentrated forces', mesh = 'm', properties = {"
              "{ id = 'f', unit = 'kN', dim = 2 }}, nodeValues = {{3, {0, " + half + "}}, {4, {0, " + half +
              "}}} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix', 'load' }" + keys;
    return f;
}

// The whole load goes on in one increment under full Newton iteration. fem.step hands back a
// convergence flag, not a script error, so the script raises one itself; otherwise a step that
// failed to converge would pass model.run() and show up only as odd numbers later.
const char* const kNonlinearStep =
    "local s = fem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',"
    " iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1,"
    " loadMaxIncrement = 1, tolerance = 1e-12 })\n"
    "local t, converged = fem.step(s, 1)\n"
    "if not converged then error('the step did not converge') end\n"
    "fem.release(s)\n";

// "isoParametric" false on quadratic cells: the elements span every node,
// so every node keeps its displacements and the patch comes out exact,
// solved linearly and by a nonlinear step.
TEST(SolidFemPhysicsPatch, QuadraticCellsWithoutIsoParametricKeepEveryNode)
{
    // The same patches go through both solution paths, so a stiffness and an internal force that
    // disagree on which nodes take part would show up in the nonlinear one.
    for (const char* script : {"fem.solve('p', 'ns')", kNonlinearStep}) {
        runPatch({2, OV_QUAD8, OV_QUAD4, "quad8"}, "PlaneStrain", false, 1e-10, script, ", isoParametric = false");
        runPatch({3, OV_HEX20, OV_HEX8, "hex20"}, "3D", false, 1e-10, script, ", isoParametric = false");
    }
}

// A static linear step of the stepping solver forms them too.
const char* const kLinearStep = "local s = fem.init('p', 'ns', { type = 'static linear', stepsMax = 1 })\n"
                                "fem.step(s, 1)\n"
                                "fem.release(s)\n";

// Uniaxial compression is uniform, so extrapolating Gauss stresses to the nodes must not change
// them: each node has yy = -10 with xx and xy zero. Three ways of solving and two stress modes
// that include the nodes have to agree.
TEST(SolidFemPhysicsDerived, NodeStressesOfANonlinearStepMatchTheLinearSolve)
{
    const double p = 10.0;
    for (const char* script : {"fem.solve('p', 'ns')", kNonlinearStep, kLinearStep}) {
        for (const char* mode : {"node", "both"}) {
            Model model;
            const QByteArray keys = QByteArray(", stressMode = '") + mode + "'";
            ASSERT_TRUE(model.load(pressedBlock(p, keys).text(), script)) << model.log();
            ASSERT_TRUE(model.run()) << model.log();
            for (int i = 0; i < 4; ++i) {
                const arma::vec s = model.nodeValue("S", i);
                // The length is checked before the entries are read; four components are expected
                // for a 2D solid. The out-of-plane one, s(2), is not compared.
                ASSERT_EQ(s.n_elem, 4u);
                EXPECT_NEAR(s(1), -p, 1e-9) << script << " " << mode << " node " << i;
                EXPECT_NEAR(s(0), 0.0, 1e-9) << script << " " << mode << " node " << i;
                EXPECT_NEAR(s(3), 0.0, 1e-9) << script << " " << mode << " node " << i;
            }
        }
    }
}

// The supports of the pressed block carry p: half at each base node, none
// across, after a linear solve, a nonlinear step and a static linear step.
TEST(SolidFemPhysicsDerived, ReactionsBalanceTheLoadAfterEverySolve)
{
    const double p = 10.0;
    const char* const linearStep = "local s = fem.init('p', 'ns', { type = 'static linear', stepsMax = 1 })\n"
                                   "fem.step(s, 1)\n"
                                   "fem.release(s)\n";
    for (const char* script : {"fem.solve('p', 'ns')", kNonlinearStep, linearStep}) {
        Model model;
        ASSERT_TRUE(model.load(pressedBlock(p, ", reactionForceMode = 'node'").text(), script)) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        // Indexes 0 and 1 are the base nodes and 3 is the upper left one. The left rollers must
        // carry nothing, because the block widens freely to the right.
        const arma::vec r1 = model.nodeValue("Rf", 0), r2 = model.nodeValue("Rf", 1), r4 = model.nodeValue("Rf", 3);
        ASSERT_EQ(r1.n_elem, 2u);
        // The reactions point up, against the load, and their sum is the full p = 10; the next
        // line asks for the even split of 5 each.
        EXPECT_NEAR(r1(1) + r2(1), p, 1e-9) << script;
        EXPECT_NEAR(r1(1), p / 2, 1e-9) << script;
        EXPECT_NEAR(r1(0), 0.0, 1e-9) << script;
        EXPECT_NEAR(r4(0), 0.0, 1e-9) << script;
    }
}

// ---- loads and boundary conditions -----------------------------------------

Fixture quad(const char* type, const std::vector<std::array<double, 3>>& nodes, const QByteArray& bcs)
{
    // Despite the helper's name the cell type is free. It builds a model with one cell that takes
    // the nodes in the order given, so the caller has to list them in the node order of that type.
    // The conditions are passed on as plain model text.
    Fixture f;
    f.cellType = type;
    f.nodes = nodes;
    std::vector<int> cell;
    for (size_t i = 0; i < nodes.size(); ++i)
        cell.push_back(int(i));
    f.cells = {cell};
    f.extra = bcs;
    return f;
}

// Returns the load vector of one cell border for a given kind of condition, without solving.
// Borders and cells count from 0 here but from 1 in the model text, so the row {1, 1} belongs to
// cell 0 and border 0.
arma::vec borderForce(Model& model, const Fixture& f, int bcIndex, int border, int cell = 0)
{
    OvpMechanicalSolid* p = model.physics();
    const OvElement* e = element(model, cell);
    ElementSets sets(e->numNodes() * f.dim);
    // A non-fatal check, since a function that returns a value can not use a fatal one; on failure
    // the caller still gets the vector.
    EXPECT_EQ(p->fillElementDataForBc(e, p->boundaryCondition(bcIndex), 0, 0, border, sets.matrices, sets.vectors),
              OvpFemPhysics::FemOk);
    return sets.force();
}

TEST(SolidFemPhysicsLoads, PressureOnStraightEdges)
{
    // The row names cell 1 and edge 1, the bottom edge. @p is a placeholder that each block fills
    // in on its own copy of the text, because replace changes the array it is called on.
    const QByteArray bc = "BoundaryCondition{ id = 'press', type = 'pressure load', mesh = 'm',"
                          " properties = {{ id = 'pl', unit = 'kPa' }}, edgeValues = {{ {1, 1}, @p }} }\n";
    {
        // Edge of length 2, p = 1, h = 1: each edge node gets -1 times the normal (0, -1).
        QByteArray b = bc;
        Fixture f = quad("quad4", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, b.replace("@p", "1"));
        f.physicsKeys = ", boundaryConditions = { 'press' }";
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        const arma::vec F = borderForce(model, f, OvpMechanicalPhysics::PressureLoad, 0);
        // The load on the edge is p L h = 2, so 1 per node. A positive pressure pushes into the
        // body, which for the bottom edge means upward, the y entries at positions 1 and 3.
        EXPECT_LT(arma::norm(F - arma::vec{0, 1, 0, 1, 0, 0, 0, 0}), 1e-12) << F.t();
        // Another condition of the physics contributes a zero vector.
        ElementSets sets(8);
        EXPECT_EQ(model.physics()->fillElementDataForBc(element(model, 0), nullptr, 0, 0, 0, sets.matrices,
                                                        sets.vectors),
                  OvpFemPhysics::FemOk);
        EXPECT_EQ(arma::norm(sets.force()), 0.0);
    }
    // quad8, L = 2, p = 3, h = 0.5: (1/6, 2/3, 1/6) p L h on nodes 0, 4 and 1,
    // "isoParametric" false included (the displacements keep every node).
    for (const char* iso : {"", ", isoParametric = false"}) {
        SCOPED_TRACE(iso);
        QByteArray b = bc;
        Fixture f = quad("quad8",
                         {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0.5, 0}, {1, 1, 0}, {0, 0.5, 0}},
                         b.replace("@p", "3"));
        f.constants = "E = 200, nu = 0.25, h = 0.5";
        f.physicsKeys = ", boundaryConditions = { 'press' }" + QByteArray(iso);
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        const arma::vec F = borderForce(model, f, OvpMechanicalPhysics::PressureLoad, 0);
        // Here p L h = 3 * 2 * 0.5 = 3. The end nodes 0 and 1 take a sixth each, 0.5 at positions
        // 1 and 3, and the mid-side node 4 takes two thirds, 2.0 at position 2 * 4 + 1 = 9.
        arma::vec expected(16, arma::fill::zeros);
        expected(1) = 0.5;
        expected(3) = 0.5;
        expected(9) = 2.0;
        EXPECT_LT(arma::norm(F - expected), 1e-12) << F.t();
    }
}

// A uniform pressure p on every face of a hex20 cube: the consistent loads
// are -pA/12 at the corners of a quad8 face and pA/3 at its mid-side nodes,
// along -normal; whatever "isoParametric" says.
TEST(SolidFemPhysicsLoads, PressureOnQuadraticFaces)
{
    // The two factors multiply p times the face area and count along the inward direction. The
    // corners are negative, so they are pulled outward, yet the total is right: 4 * (-1/12) + 4 *
    // (1/3) = 1.
    struct Case {
        OvCellType type;
        const char* name;
        double corner, middle;
    };
    const Case cases[] = {{OV_HEX20, "hex20", -1.0 / 12, 1.0 / 3}};
    const double p = 2.0;
    OvShape::initShapeFunctions();
    for (const Case& c : cases)
        for (const char* iso : {"", ", isoParametric = false"}) {
            SCOPED_TRACE(std::string(c.name) + iso);
            const OvShape* shape = OvShape::shapeFromElementType(c.type, 0, 0);
            Fixture f;
            f.dim = 3;
            f.cellType = c.name;
            f.physicsType = "3D";
            arma::vec nat;
            std::vector<int> cell;
            for (int a = 0; a < shape->numFunctions(); ++a) {
                shape->nodeNaturalCoord(a, nat);
                // Natural coordinates run from -1 to 1, so this places the nodes on the unit cube,
                // already in the order that the cell type expects.
                const arma::vec x = (nat + 1.0) / 2.0;
                f.nodes.push_back({x(0), x(1), x(2)});
                cell.push_back(a);
            }
            f.cells = {cell};
            // Only face 1 has a row in the condition. The loop below still hands every face of the
            // cell to the hook with the same indexes, and expects the pressure of that row on each
            // of them.
            f.extra = "BoundaryCondition{ id = 'press', type = 'pressure load', mesh = 'm',"
                      " properties = {{ id = 'pl', unit = 'kPa' }}, faceValues = {{ {1, 1}, 2 }} }\n";
            f.physicsKeys = ", boundaryConditions = { 'press' }" + QByteArray(iso);
            Model model;
            ASSERT_TRUE(model.load(f.text())) << model.log();
            const OvElement* e = element(model, 0);
            const OvCellGeometry& g = e->geometry();
            const int vertices = g.numVertices();
            // Builds a vector from a fixture node; the corners, the centroid and the normals below
            // are all taken from the input coordinates and not from the code under test.
            auto at = [&](int k) { return arma::vec{f.nodes[size_t(k)][0], f.nodes[size_t(k)][1], f.nodes[size_t(k)][2]}; };
            arma::vec centroid(3, arma::fill::zeros);
            // Corner nodes come first in the numbering, which is also what lets k < vertices tell
            // corners from mid-side nodes further down.
            for (int k = 0; k < vertices; ++k)
                centroid += at(k) / vertices;
            for (int b = 0; b < g.numFaces(); ++b) {
                // The face is sorted into its corners, kept in face order for the cross product,
                // and the set of its nodes, used to expect zero on the others.
                std::vector<int> corners;
                std::set<int> onFace;
                for (int j = 0; j < g.numFaceNodes(b); ++j) {
                    const int k = g.faceNode(b, j);
                    onFace.insert(k);
                    if (k < vertices)
                        corners.push_back(k);
                }
                ASSERT_GE(corners.size(), 3u);
                // Area and unit normal from the corners (a quad face: its diagonals).
                const arma::vec n = corners.size() == 3
                                        ? arma::vec(arma::cross(at(corners[1]) - at(corners[0]),
                                                                at(corners[2]) - at(corners[0])))
                                        : arma::vec(arma::cross(at(corners[2]) - at(corners[0]),
                                                                at(corners[3]) - at(corners[1])));
                // Both cross products have twice the face area as their length. On a unit square
                // face the diagonals (1, 1) and (-1, 1) give 2, hence the area 1.
                const double area = arma::norm(n) / 2;
                arma::vec normal = n / arma::norm(n);
                // Whether a face is listed clockwise or not is left open; comparing with the
                // direction away from the centroid makes the normal point outward in either case.
                if (arma::dot(normal, at(corners[0]) - centroid) < 0)
                    normal = -normal;
                const arma::vec F = borderForce(model, f, OvpMechanicalPhysics::PressureLoad, b);
                ASSERT_EQ(F.n_elem, size_t(3 * shape->numFunctions()));
                for (int k = 0; k < shape->numFunctions(); ++k) {
                    // Nodes off the face must get exactly no share. The check below adds share * p
                    // * A * normal because the load acts against the outward normal: with p = 2 a
                    // mid-side node expects 2/3 inward and a corner 1/6 outward.
                    const double share = !onFace.count(k) ? 0.0 : k < vertices ? c.corner : c.middle;
                    EXPECT_LT(arma::norm(F.subvec(3 * k, 3 * k + 2) + share * p * area * normal), 1e-12)
                        << "face " << b << " node " << k << ": " << F.subvec(3 * k, 3 * k + 2).t();
                }
            }
        }
}

// The pressure varies linearly with height through two reference points, here p = 10 y. The cell
// reaches from y = -5 to 5, so the bottom edge lies below the first reference and tests that the
// line is extended past its ends, with a negative pressure.
TEST(SolidFemPhysicsLoads, HydrostaticPressureFollowsItsReferenceLine)
{
    // References z = (0, 10) with pressures (0, 100): 50 at z = 5 (top edge)
    // and -50 at z = -5 (bottom edge); both push the element down by 50 a node.
    const QByteArray bc = "BoundaryCondition{ id = 'hyd', type = 'hydrostatic load', mesh = 'm',"
                          " properties = {{ id = 'Refc', dim = 2 }, { id = 'Hydl', dim = 2 }},"
                          " edgeValues = {{ {1, 1}, {0, @z}, {0, 100} }} }\n";
    // The second value puts both references at level 0, where the slope would be 100 / 0.
    for (const char* z2 : {"10", "0"}) {
        QByteArray b = bc;
        Fixture f = quad("quad4", {{0, -5, 0}, {2, -5, 0}, {2, 5, 0}, {0, 5, 0}}, b.replace("@z", z2));
        f.physicsKeys = ", boundaryConditions = { 'hyd' }";
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        OvpMechanicalSolid* p = model.physics();
        ElementSets sets(8);
        // The hook is called directly because borderForce insists on success, and one of the two
        // cases has to fail.
        const OvpFemPhysics::FemResultType code = p->fillElementDataForBc(
            element(model, 0), p->boundaryCondition(OvpMechanicalPhysics::HydrostaticLoad), 0, 0, 0, sets.matrices,
            sets.vectors);
        if (QByteArray(z2) == "0") {
            // Equal levels define no line.
            EXPECT_EQ(code, OvpFemPhysics::FemError);
            EXPECT_TRUE(model.logged("SolidFemPhysics: Error loading hydrostatic pressure.")) << model.log();
            continue;
        }
        // The bottom pressure of -50 over a length of 2 is a suction of 100, 50 per node. It pulls
        // away from the body, which at the bottom edge is downward.
        EXPECT_LT(arma::norm(sets.force() - arma::vec{0, -50, 0, -50, 0, 0, 0, 0}), 1e-10) << sets.force().t();
        const arma::vec top = borderForce(model, f, OvpMechanicalPhysics::HydrostaticLoad, 2);
        EXPECT_LT(arma::norm(top - arma::vec{0, 0, 0, 0, 0, -50, 0, -50}), 1e-10) << top.t();
    }
}

TEST(SolidFemPhysicsLoads, WaterPressureLoadsTheWetPartOnly)
{
    // Two stacked quad8 cells of a wall x in [0, 1], y in [0, 1] and [1, 3],
    // the water on the face x = 0 (edge 4 of both cells), gamma = 10.
    Fixture f;
    f.cellType = "quad8";
    // Nodes 2, 3 and 6 lie on the joint y = 1 and belong to both cells. The second cell lists them
    // as its lower edge, so edge 4 is the wet face x = 0 in both cells.
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0},
               {1, 3, 0}, {0, 3, 0}, {1, 2, 0}, {0.5, 3, 0}, {0, 2, 0}};
    f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}, {3, 2, 8, 9, 6, 10, 11, 12}};
    // Writes one row per cell with the water level and the unit weight 10. The level is the only
    // thing that differs between the two blocks below.
    auto wall = [&](const char* level) {
        return "BoundaryCondition{ id = 'w', type = 'water pressure', mesh = 'm', properties = {{ id = 'RefL' },"
               " { id = 'Gsww' }}, edgeValues = {{ {1, 4}, " + QByteArray(level) + ", 10 }, { {2, 4}, " + level +
               ", 10 }} }\n";
    };
    f.physicsKeys = ", boundaryConditions = { 'w' }";
    // Sums the horizontal node forces of a cell and their moment about y = 0. Quadratic shape
    // functions reproduce the height y exactly, so the node forces give the true moment of the
    // pressure and not an approximation.
    auto resultant = [&](Model& model, int cell, double* moment) {
        OvpMechanicalSolid* p = model.physics();
        const OvElement* e = element(model, cell);
        ElementSets sets(16);
        // The cell number is also passed as the index after the condition, so each cell uses its
        // own row of the table; border 3 is edge 4 of the model text.
        EXPECT_EQ(p->fillElementDataForBc(e, p->boundaryCondition(OvpMechanicalPhysics::WaterPressure), cell, 0, 3,
                                          sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk);
        const arma::vec F = sets.force();
        double sum = 0.0;
        *moment = 0.0;
        for (int k = 0; k < 8; ++k) {
            const double y = f.nodes[size_t(f.cells[size_t(cell)][size_t(k)])][1];
            sum += F(2 * k);
            *moment += F(2 * k) * y;
            EXPECT_EQ(F(2 * k + 1), 0.0);
        }
        return sum;
    };
    {
        // Water at the top, H = 3: resultant gamma H^2 / 2 = 45 at H / 3.
        f.extra = wall("3");
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        double m0 = 0, m1 = 0;
        // The upper cell has depths 0 to 2 and carries 10 * 2 * 2 / 2 = 20; the lower one has
        // depths 2 to 3 and carries 25. Together they make 45, acting at a height of 1, so the
        // quotient with the moment is 1.
        const double r = resultant(model, 0, &m0) + resultant(model, 1, &m1);
        EXPECT_NEAR(r, 45.0, 1e-10);
        EXPECT_NEAR((m0 + m1) / r, 1.0, 1e-10);
    }
    {
        // Water at y = 1: the upper cell is dry, the lower one carries 5 at 1/3.
        f.extra = wall("1");
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        double m0 = 0, m1 = 0;
        // The level lies exactly on the joint. The upper cell must give zero and not a suction
        // from the negative depth above the water.
        EXPECT_NEAR(resultant(model, 1, &m1), 0.0, 1e-14);
        EXPECT_NEAR(resultant(model, 0, &m0), 5.0, 1e-10);
        EXPECT_NEAR(m0 / 5.0, 1.0 / 3.0, 1e-10);
    }
}

TEST(SolidFemPhysicsLoads, PrescribedDisplacementsAndForces)
{
    // Here 9 is the marker for a free component. Node 1 gives ux = 0 and leaves uy out, so uy
    // takes the default and is free; node 2 has ux = 9, which is free as well, and uy = 0.5.
    Fixture f = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                     "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
                     "{ id = 'ux', defVal = 9 }, { id = 'uy', defVal = 9 }}, nodeValues = {{1, 0}, {2, 9, 0.5}} }\n"
                     "BoundaryCondition{ id = 'f', type = 'node concentrated forces', mesh = 'm',"
                     " properties = {{ id = 'f', dim = 2 }}, nodeValues = {{3, {0, 2}}} }\n");
    f.physicsKeys = ", boundaryConditions = { 'fix', 'f' }";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvpMechanicalSolid* p = model.physics();
    QList<int> nodes, dofs;
    QList<double> values;
    bool constant = false;
    ASSERT_TRUE(p->fixedNodalDofsBc(nodes, dofs, values, constant));
    // ux = 0 is fixed, a component at its default stays free, and 2D has no uz.
    EXPECT_EQ(nodes, QList<int>({0, 1}));
    // The dofs are numbers from the physics' own base, one per direction: 0 steps for x and 1 for
    // y. The lists run in parallel, so entry i of each describes the same constraint.
    EXPECT_EQ(dofs, QList<int>({p->baseDof(0), p->baseDof(0) + 1}));
    EXPECT_EQ(values, QList<double>({0.0, 0.5}));
    EXPECT_TRUE(constant);
    // The lists are reused for the forces and emptied first, so that the comparisons below see the
    // forces alone.
    nodes.clear();
    dofs.clear();
    values.clear();
    // The zero force component is not reported.
    ASSERT_TRUE(p->fixedNodalForcesBc(nodes, dofs, values));
    EXPECT_EQ(nodes, QList<int>({2}));
    EXPECT_EQ(dofs, QList<int>({p->baseDof(0) + 1}));
    EXPECT_EQ(values, QList<double>({2.0}));
    EXPECT_FALSE(model.logged("a prescribed 0 can not be told")) << model.log();

    // With the default 0 a prescribed 0 is lost: the load says so.
    Fixture zero = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                        "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
                        "{ id = 'ux' }, { id = 'uy', defVal = 9 }}, nodeValues = {{1, 0}} }\n");
    // Only 'ux' lacks a default of its own and falls back to 0; 'uy' has one that differs from its
    // prescribed values, so the message must name the first and not the second.
    zero.physicsKeys = ", boundaryConditions = { 'fix' }";
    Model warned;
    ASSERT_TRUE(warned.load(zero.text())) << warned.log();
    EXPECT_TRUE(warned.logged("Condition 'fix' has the default 0 for 'ux': a prescribed 0 can not be told from a free "
                              "component and leaves it free."))
        << warned.log();
    EXPECT_FALSE(warned.logged("for 'uy'")) << warned.log();
}

// ---- the solid's element data ------------------------------------------------

TEST(SolidFemPhysicsSolid, SelfWeightAndGravity)
{
    // A unit square, h = 2: the forces sum to the weight on y alone.
    const struct {
        const char* keys;
        const char* constants;
        double weight;
    } cases[] = {
        {", enabledBodyForce = true", "E = 200, nu = 0.25, h = 2, Sws = 20", 2 * 20.0},
        {", enabledGravity = true", "E = 200, nu = 0.25, h = 2, rhob = 2000, gr = 9.81", 2 * 19.62},
    };
    // The expected weights show a difference in units: 'Sws' = 20 is used as it stands, while 2000
    // * 9.81 = 19620 has to arrive as 19.62, so the gravity term includes a factor of 1/1000. Both
    // are multiplied by the thickness 2.
    for (const auto& c : cases) {
        Fixture f = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "");
        f.physicsKeys = c.keys;
        f.constants = c.constants;
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        ElementSets sets(8);
        EXPECT_EQ(model.physics()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk);
        const arma::vec F = sets.force();
        double x = 0, y = 0;
        for (int k = 0; k < 4; ++k) {
            x += F(2 * k);
            y += F(2 * k + 1);
            // On a square each node takes a quarter of the weight: -10 in the first case and -9.81
            // in the second.
            EXPECT_NEAR(F(2 * k + 1), -c.weight / 4, 1e-10) << c.keys;
        }
        EXPECT_NEAR(x, 0.0, 1e-14);
        EXPECT_NEAR(y, -c.weight, 1e-10);
    }
}

TEST(SolidFemPhysicsSolid, StiffnessOfOneElementAgainstItsClosedForm)
{
    // A unit square quad4 in plane stress with nu = 0: the rigid motions have
    // no energy and a uniform stretch eps_x = 1 has energy E/2 per unit volume.
    Fixture f = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "");
    f.physicsType = "PlaneStress";
    f.constants = "E = 200, nu = 0, h = 1";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    // The second argument asks for the matrices too; without it the sets hold only vectors and the
    // hook leaves the stiffness alone.
    ElementSets sets(8, true);
    ASSERT_EQ(model.physics()->fillElementData(element(model, 0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    const arma::mat K = sets.matrices.matrix(OVP_FEM_K_MATRIX);
    // The nodes are (0, 0), (1, 0), (1, 1) and (0, 1). The first vector is u = x, the second a
    // unit shift along x, the third the small rotation u = -y, v = x. Rotation and shift cause no
    // strain, so K must map them to zero.
    const arma::vec stretch{0, 0, 1, 0, 1, 0, 0, 0}, shift{1, 0, 1, 0, 1, 0, 1, 0}, turn{0, 0, 0, 1, -1, 1, -1, 0};
    // The product is twice the strain energy: E * eps^2 * volume = 200 * 1 * 1.
    EXPECT_NEAR(arma::dot(stretch, K * stretch), 200.0, 1e-10);
    EXPECT_LT(arma::norm(K * shift), 1e-10);
    EXPECT_LT(arma::norm(K * turn), 1e-10);
    // An elastic element is symmetric, and says so for the direct solver.
    EXPECT_TRUE(sets.matrices.symmetric(OVP_FEM_K_MATRIX));
}

TEST(SolidFemPhysicsSolid, AnUnsymmetricModulusGivesAnUnsymmetricElement)
{
    Fixture f = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "");
    // The entry (1, 0) is 120 against 100 at (0, 1), the only break in symmetry. The element
    // matrix must keep it and drop its symmetry flag, since a direct solver that trusts the flag
    // would use only half of the matrix.
    f.properties = "{ id = 'De', dim = '4x4' }, { id = 'h' }";
    f.constants = "h = 1, De = {{300, 100, 100, 0}, {120, 300, 100, 0}, {100, 100, 300, 0}, {0, 0, 0, 50}}";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    ElementSets sets(8, true);
    ASSERT_EQ(model.physics()->fillElementData(element(model, 0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    const arma::mat& K = sets.matrices.matrix(OVP_FEM_K_MATRIX);
    EXPECT_GT(arma::norm(K - K.t()), 1.0);
    EXPECT_FALSE(sets.matrices.symmetric(OVP_FEM_K_MATRIX));
}

TEST(SolidFemPhysicsSolid, MaterialDataIsCheckedOnLoad)
{
    // Evaluated by the script as a NaN. Every ordered comparison with a NaN is false, so a plain
    // range check would let it pass; the rows with it make sure that it is refused for both
    // constants.
    const QByteArray nan = "0/0";
    const struct {
        QByteArray constants;
        QByteArray properties;
        const char* message;
    } cases[] = {
        {"E = -1, nu = 0.3, h = 1", "", "elastic: Error Young modulus property data. Negative value"},
        {"E = " + nan + ", nu = 0.3, h = 1", "", "elastic: Error Young modulus property data. The value nan is not"},
        {"E = 1/0, nu = 0.3, h = 1", "", "elastic: Error Young modulus property data. The value inf is not a finite"},
        {"E = 0, nu = 0.3, h = 1", "", "elastic: Error Young modulus property data. Missing or zero value"},
        {"nu = 0.3, h = 1", "{ id = 'nu' }, { id = 'h', unit = 'm' }",
         "elastic: Error Young modulus property data. Missing value"},
        {"E = 100, nu = 0.6, h = 1", "", "elastic: Error Poisson's coeficient, value higher than 0.5 o lower than 0.0"},
        {"E = 100, nu = " + nan + ", h = 1", "",
         "elastic: Error Poisson's coeficient, value higher than 0.5 o lower than 0.0"},
        {"h = 1", "{ id = 'h', unit = 'm' }", "elastic: Error missing elastic constants (E and nu, or De)."},
    };
    // A refused load has to leave two traces, the material's own message with the reason and the
    // physics' message with the material name. An empty properties entry keeps the fixture's
    // default declaration.
    for (const auto& c : cases) {
        Fixture f = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "");
        f.constants = c.constants;
        if (!c.properties.isEmpty())
            f.properties = c.properties;
        Model model;
        EXPECT_FALSE(model.load(f.text())) << c.constants.constData();
        EXPECT_TRUE(model.logged(c.message)) << c.constants.constData() << "\n" << model.log();
        EXPECT_TRUE(model.logged("SolidFemPhysics: Material 'elastic', Error verifying uploaded property data"));
    }
    // Gravity needs the bulk density.
    Fixture f = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "");
    // 'gr' is declared and 'rhob' is not, so the elastic constants are fine and gravity alone is
    // the reason for the refusal.
    f.properties = "{ id = 'E' }, { id = 'nu' }, { id = 'h' }, { id = 'gr' }";
    f.constants = "E = 200, nu = 0.25, h = 1, gr = 9.81";
    f.physicsKeys = ", enabledGravity = true";
    Model model;
    EXPECT_FALSE(model.load(f.text()));
    EXPECT_TRUE(model.logged("SolidFemPhysics: Error loading Bulk density that is required by gravity force"))
        << model.log();
}

TEST(SolidFemPhysicsSolid, IncompressibleConstantsPassTheCheckButNotPlaneStrain)
{
    // nu = 0.5 is regular in plane stress; plane strain divides by 1 - 2 nu.
    for (const char* type : {"PlaneStress", "PlaneStrain"}) {
        Fixture f = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "");
        f.physicsType = type;
        f.constants = "E = 200, nu = 0.5, h = 1";
        Model model;
        // The load succeeds for both types, because 0.5 itself is within the accepted range. The
        // failure can only come when the modulus is formed for a Gauss point.
        ASSERT_TRUE(model.load(f.text())) << model.log();
        ElementSets sets(8, true);
        const OvpFemPhysics::FemResultType code =
            model.physics()->fillElementData(element(model, 0), sets.matrices, sets.vectors);
        if (QByteArray(type) == "PlaneStress") {
            EXPECT_EQ(code, OvpFemPhysics::FemOk);
        } else {
            // The error names element 0 and point 0: the hook stops at the first point that fails
            // and returns the error to its caller.
            EXPECT_EQ(int(code), 1);
            EXPECT_TRUE(model.logged("SolidFemPhysics: Error evaluating the mechanical constitutive model at e = 0 "
                                     "and ip = 0"))
                << model.log();
        }
    }
}

// ---- kinematics ----------------------------------------------------------------

TEST(SolidFemPhysicsKinematics, StrainDisplacementRows)
{
    // The physics objects below are never loaded and have no model data; the kinematic functions
    // work from their arguments alone, which is why a null element is enough here.
    OvShape::initShapeFunctions();
    const OvShape* shape = OvShape::shapeFromElementType(OV_QUAD4, 0, 0);
    // A 2 x 1 rectangle at radius 1 .. 3.
    const arma::mat X = {{1, 0}, {3, 0}, {3, 1}, {1, 1}};
    // The centre of the cell, where each shape function is 1/4 and the radius is the mean of 1 and
    // 3. The axisymmetric checks further down depend on this radius of 2.
    const arma::vec nat{0, 0};
    arma::vec N;
    arma::mat J, dNc;
    shape->shapeValues(nat, N);
    // The order matters: the Jacobian belongs to the node coordinates X, and the Cartesian
    // derivatives that serve as reference are computed from it.
    shape->jacobian(nat, X, J, true);
    shape->shapeCartesianPartialsFromJacobian(nat, J, dNc, true);
    OvpMechanicPlaneStress<OvpMechanicalSolid> plane("PlaneStress", nullptr, "a", "", nullptr, testLog());
    OvpMechanicAxy<OvpMechanicalSolid> axy("Axisymmetric", nullptr, "b", "", nullptr, testLog());
    arma::mat B(4, 8), A(4, 8);
    plane.fillBuMatrix(nullptr, shape, nat, X, N, J, B);
    axy.fillBuMatrix(nullptr, shape, nat, X, N, J, A);
    EXPECT_TRUE(plane.isPlaneStress());
    EXPECT_FALSE(axy.isPlaneStress());
    EXPECT_TRUE(axy.isAxisymmetric());
    // Columns come in pairs per node, x then y. Rows 0 and 1 are the direct strains and row 3 the
    // shear with both cross derivatives; row 2 is empty for plane stress and holds N / r = 0.25 /
    // 2 = 0.125 for the axisymmetric case.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(B(0, 2 * i), dNc(0, i));
        EXPECT_EQ(B(1, 2 * i + 1), dNc(1, i));
        EXPECT_EQ(B(3, 2 * i), dNc(1, i));
        EXPECT_EQ(B(3, 2 * i + 1), dNc(0, i));
        EXPECT_EQ(B(2, 2 * i), 0.0);
        // The hoop row: N_i / r at r = 2.
        EXPECT_NEAR(A(2, 2 * i), N(i) / 2.0, 1e-14);
    }
    EXPECT_EQ(arma::norm(B.row(2)), 0.0);
    // The factor is the circumference 2 pi r at r = 2, which turns an integral over the section
    // into one over the full ring.
    EXPECT_NEAR(axy.axisymmetricFactor(nullptr, X, N), 4 * M_PI, 1e-12);
}

// ---- plugin entry ------------------------------------------------------------------

TEST(SolidFemPhysicsPlugin, FactoryAndMaterialRegistry)
{
    Fixture f = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "");
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    const OvpFemPhysicsCommonMaterialFactory* registry = OvpMechanicalPhysicsFactory::materialFactory(model.data());
    ASSERT_NE(registry, nullptr);
    // The registry is the process's: tests that run before this one may have
    // put their own materials after the plugin's 42.
    const QStringList& names = OvpMechanicalPhysicsFactory::materialNames();
    // The plugin's own list must have exactly 42 names, whereas the registry may be longer, so its
    // size gets only a lower bound. The loop then asks that these names fill the indexes below 42,
    // ahead of anything added later.
    EXPECT_EQ(names.size(), 42);
    EXPECT_GE(registry->numMaterialTypes(), names.size());
    for (const QString& name : names) {
        EXPECT_GE(registry->typeIndex(name), 0) << name.toStdString();
        EXPECT_LT(registry->typeIndex(name), names.size()) << name.toStdString();
    }
    EXPECT_EQ(registry->defaultMaterialType(), "elastic");
    EXPECT_EQ(registry->typeIndex("vonMises"), 11);
    EXPECT_EQ(registry->typeIndex("umat5"), 41);
    // Filled once: later calls give the same registry.
    EXPECT_EQ(OvpMechanicalPhysicsFactory::materialFactory(nullptr), registry);
    // A user-material name without its block in the model: no material, and
    // the physics reports the unknown type.
    EXPECT_EQ(registry->instance(model.data(), "umat1", model.physics()->logger()), nullptr);
    EXPECT_FALSE(model.logged("'umat1' is not available in this build."));
    // The joint and fibre materials under their ids.
    const std::pair<const char*, int> joints[] = {{"elasticInterface", 2}, {"interfaceMohrCoulomb", 3},
                                                  {"cohesiveLinearSoftening", 4}, {"cohesiveExponentialSoftening", 5},
                                                  {"cohesivePotentialSoftening", 6}, {"fiberStrainHardening", 34}};
    for (const auto& j : joints) {
        EXPECT_EQ(registry->typeIndex(j.first), j.second) << j.first;
        // The caller owns the instance that the registry returns, hence the unique_ptr.
        std::unique_ptr<OvpFemPhysicsCommonMaterial> m(registry->instance(model.data(), j.first, model.physics()->logger()));
        EXPECT_TRUE(m) << j.first;
    }

    OvpMechanicalPhysicsFactory factory;
    std::unique_ptr<OvPluginObject> a(factory.create("Physics", "3D", model.data(), "a", ""));
    std::unique_ptr<OvPluginObject> b(factory.create("Physics", "PlaneStrain", model.data(), "b", ""));
    ASSERT_TRUE(a && b);
    // Both names lead to the same class; only the reported plugin type tells them apart, so that
    // string has to be kept per object.
    EXPECT_EQ(typeid(*a), typeid(*b));
    EXPECT_STREQ(a->pluginType(), "3D");
    EXPECT_STREQ(b->pluginType(), "PlaneStrain");
    EXPECT_STREQ(b->pluginName(), "SolidFemPhysics");
    // Names must match exactly: another case, an inserted blank or an empty name creates nothing,
    // and the caller gets null.
    for (const char* name : {"planeStrain", "Plane Strain", ""})
        EXPECT_EQ(factory.create("Physics", name, model.data(), "c", ""), nullptr) << name;
    // The physics of the second group, each of its own class.
    for (const char* name : {"Interface", "AxInterface", "CompositePE", "Composite3D", "CompositePS", "PlaneStrainLD", "PlaneStressLD", "AxisymmetricLD", "3DLD",
                             "ReinforcedInterface"}) {
        std::unique_ptr<OvPluginObject> p(factory.create("Physics", name, model.data(), "d", ""));
        ASSERT_TRUE(p) << name;
        EXPECT_STREQ(p->pluginType(), name);
    }
    // Qt's cast to a plugin interface asks the meta object by name. The class name and the
    // interface id must both answer, and with the same pointer, or a loaded plugin would not be
    // recognised as a factory.
    EXPECT_NE(factory.qt_metacast("OvPluginObjectFactory"), nullptr);
    EXPECT_EQ(factory.qt_metacast("Orva.PluginFactoryInterface.1.1"), factory.qt_metacast("OvPluginObjectFactory"));
}

// ---- spring ----------------------------------------------------------------------

TEST(SolidFemPhysicsSpring, StiffnessAndInternalForces)
{
    Fixture f;
    f.cellType = "bar2";
    // The spring is inclined and 5 long on purpose. Its stiffness acts on each component of the
    // relative displacement separately, so neither length nor direction may show up in the
    // results.
    f.nodes = {{0, 0, 0}, {3, 4, 0}};
    f.cells = {{0, 1}};
    f.properties = "{ id = 'Kas', unit = 'kN/m' }";
    f.constants = "Kas = 1000";
    f.physicsType = "Spring";
    Model model;
    // The script calls sit in the model text and take effect only in model.run(). They count from
    // 1: node 2, component x, so the second end moves by 0.01.
    ASSERT_TRUE(model.load(f.text(), "local u = modelData:mesh('m'):nodeValueAccessor('u')\n"
                                     "u:setValue(2, 1, 0.01)"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    OvpMechanicalPhysics* p = model.mechanical();
    ASSERT_NE(p, nullptr);
    {
        // The internal forces alone leave the stiffness untouched.
        ElementSets sets(4);
        ASSERT_EQ(p->fillElementData(element(model, 0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
        // 1000 * 0.01 = 10 along x with the opposite force at the other end. A force along the
        // axis of the spring would have a y part too, and this one must not.
        EXPECT_LT(arma::norm(arma::vec(sets.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR)) -
                             arma::vec{-10, 0, 10, 0}),
                  1e-12);
    }
    ElementSets sets(4, true);
    ASSERT_EQ(p->fillElementData(element(model, 0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    const arma::mat expected = 1000.0 * arma::mat{{1, 0, -1, 0}, {0, 1, 0, -1}, {-1, 0, 1, 0}, {0, -1, 0, 1}};
    EXPECT_LT(arma::norm(sets.matrices.matrix(OVP_FEM_K_MATRIX) - expected), 1e-12);

    // Kas is required.
    f.properties = "{ id = 'E' }";
    // The load is refused when 'Kas' is not declared; declaring other constants does not help.
    f.constants = "E = 1";
    Model without;
    EXPECT_FALSE(without.load(f.text()));
}

TEST(SolidFemPhysicsSolid, StateDumpHoldsThePreviousStressAndStrain)
{
    Fixture f = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "");
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvStateDump dump(model.data());
    dump.setMode(OvDumpFile);
    dump.setSaveAndRestoreSupport(true);
    EXPECT_TRUE(model.physics()->supportsStateDumping());
    ASSERT_TRUE(model.physics()->addStateItemsToGroup(&dump, true, -1)) << model.log();
    // "elastic" saves nothing of its own.
    EXPECT_EQ(dump.numStateItems(), 2);
}

// ---- the elastic material ---------------------------------------------------------

// The stress the material stores at point 0 from the previous stress s0,
// residual stress r and a zero strain increment.
arma::vec elasticStress(Model& model, const arma::vec& s0, const arma::vec& r, arma::mat* D = nullptr)
{
    // Sets up one material point by hand and calls the constitutive model once, with no solver
    // involved. Old and new strain are both zero, so whatever differs from s0 in the result comes
    // from the residual stress or from a rule of the material.
    OvpMechanicalSolid* p = model.physics();
    OvpMechanicPoint* mp = p->mechanicPoint();
    const OvElement* e = element(model, 0);
    const int n = int(s0.n_elem);
    const arma::vec zero(n, arma::fill::zeros);
    // The point index is set first because the point object is shared by the physics, and the
    // material finds its stresses and strains through it.
    mp->ip = 0;
    EXPECT_TRUE(mp->savedAc(OvpMechanicPoint::oldStress)->setValue(e, 0, s0.memptr()));
    EXPECT_TRUE(mp->savedAc(OvpMechanicPoint::residualStress)->setValue(e, 0, r.memptr()));
    EXPECT_TRUE(mp->savedAc(OvpMechanicPoint::oldStrain)->setValue(e, 0, zero.memptr()));
    EXPECT_TRUE(mp->savedAc(OvpMechanicPoint::newStrain)->setValue(e, 0, zero.memptr()));
    const auto* m = dynamic_cast<const OvpMechanicalMaterial*>(p->materialList().value(0));
    EXPECT_NE(m, nullptr);
    arma::mat local(n, n);
    // The modulus goes to the caller's matrix when one is given and to a local one otherwise; both
    // are sized to the number of stress components.
    arma::mat& out = D ? *D : local;
    out.set_size(n, n);
    const arma::vec nat(e->shape()->numNaturalCoord(), arma::fill::zeros);
    EXPECT_TRUE(m->mechanicalConstitutiveModel(e, out, mp, &nat, arma::vec{0, 0}, p->stress_state(),
                                               p->isPlaneStress()));
    // Returned as a copy, so the result stays valid after the accessor's storage changes or the
    // model goes away.
    return arma::vec(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, 0, nullptr), n);
}

TEST(SolidFemPhysicsElastic, StressUpdateAndTheK0Rule)
{
    const std::vector<std::array<double, 3>> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    {
        // A zero increment keeps the previous stress and adds the residual one.
        Model model;
        ASSERT_TRUE(model.load(quad("quad4", square, "").text())) << model.log();
        EXPECT_LT(arma::norm(elasticStress(model, {2, 3, 4, 5}, {1, 1, 1, 1}) - arma::vec{3, 4, 5, 6}), 1e-12);
    }
    // 'K0' holds two ratios of horizontal to vertical stress, one for each horizontal direction.
    const QByteArray k0 = "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h' }, { id = 'K0', dim = 2 }";
    {
        // 3D: xx and yy from the vertical zz.
        Fixture f;
        f.dim = 3;
        f.cellType = "hex8";
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
        f.physicsType = "3D";
        f.properties = k0;
        f.constants = "E = 200, nu = 0.25, h = 1, K0 = {0.5, 0.6}";
        f.physicsKeys = ", K0ManualDeterminat = true";
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        // The horizontal stresses 1 and 2 are replaced by 0.5 * -10 = -5 and 0.6 * -10 = -6; the
        // vertical stress and the three shear stresses stay as they were.
        const arma::vec s = elasticStress(model, {1, 2, -10, 1, 2, 3}, arma::vec(6, arma::fill::zeros));
        EXPECT_LT(arma::norm(s - arma::vec{-5, -6, -10, 1, 2, 3}), 1e-12) << s.t();
    }
    for (bool enabled : {true, false}) {
        // 2D: the vertical is y; xx and zz follow it.
        Fixture f = quad("quad4", square, "");
        f.properties = k0;
        f.constants = "E = 200, nu = 0.25, h = 1, K0 = {0.5, 0.6}";
        f.physicsKeys = enabled ? ", K0ManualDeterminat = true" : "";
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        // In 2D the vertical is component 1, so xx becomes -5 and zz, component 2, becomes -6. In
        // the second pass 'K0' is still declared but the key is absent, and the previous stress
        // must come back unchanged.
        const arma::vec s = elasticStress(model, {1, -10, 2, 4}, arma::vec(4, arma::fill::zeros));
        const arma::vec expected = enabled ? arma::vec{-5, -10, -6, 4} : arma::vec{1, -10, 2, 4};
        EXPECT_LT(arma::norm(s - expected), 1e-12) << s.t();
    }
}

TEST(SolidFemPhysicsElastic, AFullStressStrainMatrix)
{
    // Without E and nu the material takes De; its flexibility is the inverse.
    Fixture f = quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "");
    f.properties = "{ id = 'De', dim = '4x4' }, { id = 'h' }";
    f.constants = "h = 1, De = {{300, 100, 100, 0}, {100, 300, 100, 0}, {100, 100, 300, 0}, {0, 0, 0, 50}}";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    arma::mat D;
    elasticStress(model, {0, 0, 0, 0}, {0, 0, 0, 0}, &D);
    const arma::mat De = {{300, 100, 100, 0}, {100, 300, 100, 0}, {100, 100, 300, 0}, {0, 0, 0, 50}};
    EXPECT_LT(arma::norm(D - De), 1e-12) << D;
    const auto* m = dynamic_cast<const OvpMechanicalMaterialElastic*>(model.physics()->materialList().value(0));
    ASSERT_NE(m, nullptr);
    // The elastic material is needed by its own type here, because flexibility and spatialc are
    // called on it directly.
    arma::mat C(4, 4);
    m->flexibility(element(model, 0), 15, C, nullptr, 0, 0);
    EXPECT_LT(arma::norm(C * De - arma::eye(4, 4)), 1e-12);
    // A set that also declares E and nu for other rows: a row without them
    // is the matrix, not a zero modulus.
    {
        // The copy declares 'E' and 'nu' without giving them values. The material has to decide by
        // the values that are present in the row and not by the declaration alone.
        Fixture g = f;
        g.properties = "{ id = 'E' }, { id = 'nu' }, " + f.properties;
        Model both;
        ASSERT_TRUE(both.load(g.text())) << both.log();
        arma::mat Dg;
        elasticStress(both, {0, 0, 0, 0}, {0, 0, 0, 0}, &Dg);
        EXPECT_LT(arma::norm(Dg - De), 1e-12) << Dg;
    }

    // The push-forward: F = I keeps a symmetric modulus; a uniform stretch s
    // of an isotropic 3D modulus scales c(0, 0) by s^4 / s^3 = s.
    arma::mat c(4, 4);
    m->spatialc(De, arma::eye(3, 3), c, 2);
    EXPECT_LT(arma::norm(c - De), 1e-12);
    arma::mat D6(6, 6), c6(6, 6);
    OvpMechanicalUtils::elasticStiffness(D6, 200.0, 0.25, 63, false);
    arma::mat F = 1.1 * arma::eye(3, 3);
    // Because the stretch is the same in all directions, each entry is scaled by 1.1^4 / 1.1^3 =
    // 1.1, so the whole matrix can be compared and not only c(0, 0).
    m->spatialc(D6, F, c6, 3);
    EXPECT_LT(arma::norm(c6 - 1.1 * D6), 1e-10);
}

// ---- contact ---------------------------------------------------------------------

// A master block [0, 2] x [0, 1] and a slave block [0.5, 1.5] x [0.99, 1.99]
// sunk 0.01 into it, turned by angle and moved by shift; the master cell's
// nodes start at its corner start.
Fixture contactBlocks(double angle, const arma::vec2& shift, int start, const QByteArray& slaveTop = "1.99")
{
    const double c = std::cos(angle), s = std::sin(angle);
    auto place = [&](double x, double y) {
        // Rotation about the origin first, then the shift. The gap and the overlap are lengths and
        // survive both, so the expected forces only turn with the blocks.
        return std::array<double, 3>{c * x - s * y + shift(0), s * x + c * y + shift(1), 0.0};
    };
    const double corners[4][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    Fixture f;
    for (int k = 0; k < 4; ++k)
        f.nodes.push_back(place(corners[(start + k) % 4][0], corners[(start + k) % 4][1]));
    // The slave is always 1 high, so its top level fixes the gap: 1.99 puts the bottom at 0.99,
    // sunk 0.01 into the master, and 2.5 puts it at 1.5, clear of the master by 0.5.
    const double bottom = slaveTop.toDouble() - 1.0;
    for (const auto& p : {std::array<double, 2>{0.5, bottom}, {1.5, bottom}, {1.5, bottom + 1}, {0.5, bottom + 1}})
        f.nodes.push_back(place(p[0], p[1]));
    // The blocks have no node in common and do not touch through the mesh. Nodes 0 to 3 are the
    // master's and 4 to 7 the slave's, which contact tests use to tell the sides apart.
    f.cells = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    // The master's top edge is its edge (2 - start) mod 4 + 1, the slave's bottom edge 1.
    const int top = (2 - start + 4) % 4 + 1;
    // The edge has to follow the renumbering: start 0 gives edge 3, start 1 edge 2 and start 2
    // edge 1. The edge values tag the master with 'a' and the slave with 'b', and the pair 'a:b'
    // supplies the stiffnesses and the friction.
    f.extra = "ContactBoundaryCondition{ id = 'c', type = 'localContacts', mesh = 'm',"
              " properties = {{ id = 'Kcn' }, { id = 'Kcs' }, { id = 'Mu' }}, materialList = { 'a', 'b' },"
              " propertyValues = {{ id = 'a:b', Kcn = 1e4, Kcs = 1e3, Mu = 0.3 }},"
              " edgeValues = {{ {1, " + QByteArray::number(top) + "}, 'a' }, { {2, 1}, 'b' }} }\n";
    f.physicsKeys = ", contactConditions = { 'c' }, contactProblem = true";
    return f;
}

struct ContactElement {
    // Zero-based mesh nodes of the contact element. Node k of this list owns rows 2k and 2k + 1 of
    // the vector and the matrix below.
    QList<int> nodes;
    arma::vec f;
    arma::mat K;
};

ContactElement contactElement(Model& model)
{
    OvpMechanicalSolid* p = model.physics();
    // The sets start with size 0 since the number of nodes in contact is unknown beforehand; it
    // follows from the pairs that are found, and none at all is a valid outcome.
    ElementSets sets(0, true);
    sets.vectors.prepareSet(-1);
    sets.matrices.prepareSet(-1);
    OvMatrixDof dof;
    const OvContactBoundaryCondition* c = p->contactBoundaryConditions().value("localContacts");
    EXPECT_EQ(p->fillContactData(c, 0, 1, dof, sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    ContactElement e;
    // The dofs come in pairs per node, so every second one is enough to name the nodes.
    for (int i = 0; i < dof.numDof() / 2; ++i)
        e.nodes << dof.node(2 * i);
    e.f = sets.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    e.K = sets.matrices.matrix(OVP_FEM_K_MATRIX);
    return e;
}

TEST(SolidFemPhysicsContact, PressedBlocksWhateverThePlacement)
{
    // Each slave node: Kcn |g| = 100 against the master's outward normal; the
    // shared master nodes carry both pairs, the element is in balance.
    const struct {
        double angle;
        arma::vec2 shift;
        int start;
    } cases[] = {{0.0, {0, 0}, 0}, {M_PI / 6, {100, 100}, 2}, {M_PI / 6, {100, 100}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Model model;
        ASSERT_TRUE(model.load(contactBlocks(c.angle, c.shift, c.start).text())) << model.log();
        const ContactElement e = contactElement(model);
        // Two nodes of the slave's bottom edge and two of the master's top edge; each master node
        // appears once even though both slave nodes act on it.
        ASSERT_EQ(e.nodes.size(), 4) << model.log();
        ASSERT_EQ(e.f.n_elem, 8u);
        // The master's top normal (0, 1) after the rotation.
        const arma::vec2 normal{-std::sin(c.angle), std::cos(c.angle)};
        arma::vec2 master(arma::fill::zeros), total(arma::fill::zeros);
        for (int k = 0; k < 4; ++k) {
            // Internal forces have the opposite sign of the push: Kcn g = 1e4 * -0.01 = -100 along
            // the normal at each slave node. The master nodes share +200 in a split that depends
            // on the slave positions, so only their sum is checked.
            const arma::vec2 fk = e.f.subvec(2 * k, 2 * k + 1);
            total += fk;
            if (e.nodes[k] >= 4)  // a slave node
                EXPECT_LT(arma::norm(fk + 100.0 * normal), 1e-8) << fk.t();
            else
                master += fk;
        }
        EXPECT_LT(arma::norm(master - 200.0 * normal), 1e-8) << master.t();
        EXPECT_LT(arma::norm(total), 1e-8);
        // The stiffness holds the normal penalty: Kcn along the normal at a slave.
        const int k = int(e.nodes.indexOf(4));
        // indexOf gives -1 when node 4 is not in the element, which must not be used as a block
        // index.
        ASSERT_GE(k, 0);
        // Projecting the 2 x 2 block on the normal removes any tangential part, so Kcn alone is
        // left.
        EXPECT_NEAR(arma::dot(normal, e.K.submat(2 * k, 2 * k, 2 * k + 1, 2 * k + 1) * normal), 1e4, 1e-6);
    }
}

TEST(SolidFemPhysicsContact, SeparatedBlocksGiveAnEmptyElement)
{
    // Touching is decided by the gap: here it is 0.5 and open. The call still has to report
    // success, with no nodes and empty arrays that an assembly can skip.
    Model model;
    ASSERT_TRUE(model.load(contactBlocks(0.0, {0, 0}, 0, "2.5").text())) << model.log();
    const ContactElement e = contactElement(model);
    EXPECT_TRUE(e.nodes.isEmpty());
    EXPECT_EQ(e.f.n_elem, 0u);
    EXPECT_EQ(e.K.n_elem, 0u);
}

TEST(SolidFemPhysicsContact, CoulombFrictionStickAndSlip)
{
    OvpMechanicalContact contact;
    // One contact pair given directly, without a mesh. The gap g is negative when the slave is
    // inside the master, and L is the length of the master segment; t and n are unit vectors along
    // and across it.
    OvpMechanicalContact::Pair p;
    p.t = {1, 0};
    p.n = {0, 1};
    p.xi = 0.5;
    p.L = 2.0;
    p.g = -0.01;
    const double kn = 1e4, ks = 1e3, mu = 0.3;  // Coulomb limit mu Kcn |g| = 30
    const struct {
        double s;
        double mu;
        double tangential;
    } cases[] = {{0.01, mu, 10.0}, {0.05, mu, -30.0}, {-0.05, mu, 30.0}, {0.03, mu, -30.0}, {0.05, 0.0, 50.0},
                 {0.0, mu, 0.0}};
    // The trial force Kcs s chooses the branch. For s = 0.01 it is 10, under the limit of 30, and
    // the pair sticks; for s = 0.05 it is 50 and the magnitude is capped at 30. With mu = 0 there
    // is no cap and 50 remains.
    for (const auto& c : cases) {
        p.s = c.s;
        arma::vec f;
        contact.contactForce(p, kn, ks, c.mu, f);
        // Slave row: Kcn g n + t_T (t + (g / L) 0).
        EXPECT_NEAR(f(0), c.tangential, 1e-10) << c.s << " " << c.mu;
        EXPECT_NEAR(f(1), kn * p.g, 1e-10);
    }
    // No normal stiffness and no slip: the Coulomb branch with sign(0) = 0.
    p.s = 0.0;
    // Both the limit and the trial force are 0 here. A direction taken as s / |s| would be 0 / 0
    // and spread NaN into the system, so the vector and the matrix are tested for finite values.
    arma::vec f;
    arma::mat K;
    contact.contactForce(p, 0.0, ks, mu, f);
    contact.contactMatrix(p, 0.0, ks, mu, K);
    EXPECT_TRUE(f.is_finite() && K.is_finite());
    EXPECT_EQ(arma::norm(f), 0.0);
}

TEST(SolidFemPhysicsContact, RefusedInThreeDimensions)
{
    Fixture f;
    f.dim = 3;
    f.cellType = "hex8";
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    f.physicsType = "3D";
    // The condition is complete, with two faces of one cell and a property row for their pair, so
    // the dimension is the only reason left to refuse it.
    f.extra = "ContactBoundaryCondition{ id = 'c', type = 'localContacts', mesh = 'm', properties = {{ id = 'Kcn' }},"
              " materialList = { 'a' }, propertyValues = {{ id = 'a:a', Kcn = 1 }},"
              " faceValues = {{ {1, 1}, 'a' }, { {1, 2}, 'a' }} }\n";
    f.physicsKeys = ", contactConditions = { 'c' }";
    Model model;
    EXPECT_FALSE(model.load(f.text()));
    EXPECT_TRUE(model.logged("SolidFemPhysics: contact conditions are supported in two dimensions only."))
        << model.log();
}

// ---- large-displacement kinematics ------------------------------------------------

// A physics declaring the three large-displacement slots, as the
// large-displacement solid does.
class StubLargeDisplacement : public OvpMechanicalSolid
{
public:
    using OvpMechanicalSolid::OvpMechanicalSolid;
    // Overridden to do nothing, because the tests call the functions that the kinematic templates
    // put on top of this class.
    double fillBuMatrix(const OvElement*, const OvShape*, const arma::vec&, const arma::mat&, const arma::vec&,
                        const arma::mat&, arma::mat&) override
    {
        return 0.0;
    }
    // Declared virtual here and not as an override, since the base class in use has no such
    // function. The templates wrapped around the stub replace it with the version under test.
    virtual double fillBLMatrix(const OvElement*, const OvShape*, const arma::vec&, const arma::mat&,
                                const arma::vec&, const arma::mat&, arma::mat&, const arma::mat&)
    {
        return 0.0;
    }
    virtual void fillBNLMatrix(const OvElement*, const OvShape*, const arma::vec&, const arma::mat&,
                               const arma::vec&, const arma::mat&, arma::mat&, const arma::mat&)
    {
    }
    // Returning false stands for "no gradient", the same answer that the templates give for a
    // degenerate or reflected element.
    virtual bool fillDeformationGradient(const OvElement*, const arma::mat&, const arma::mat&, const arma::vec&,
                                         const arma::mat&, const arma::mat&, arma::mat&)
    {
        return false;
    }
    // Asked by the templates to choose between the formulations; it reads the public field below,
    // which a test can change between two calls on the same object.
    QString largeDisplacementReference() const { return reference; }
    QString reference = QStringLiteral("totalLagrangian");
};

// Shape values and both Jacobians at one natural point: J0 from the reference coordinates and J
// from the current ones. The shape tables must have been initialised before one is constructed.
struct PointData {
    PointData(OvCellType type, const arma::mat& X0, const arma::mat& x, const arma::vec& nat)
        : shape(OvShape::shapeFromElementType(type, 0, 0)), nat(nat)
    {
        shape->shapeValues(nat, N);
        shape->jacobian(nat, X0, J0, true);
        shape->jacobian(nat, x, J, true);
    }
    // Declared before the other members so that it is set before the constructor body uses it.
    const OvShape* shape;
    arma::vec nat, N;
    arma::mat J0, J;
};

TEST(SolidFemPhysicsKinematics, DeformationGradient)
{
    OvShape::initShapeFunctions();
    OvpMechanicAxyLargeDisplacement<StubLargeDisplacement> axy("AxisymmetricLD", nullptr, "a", "", nullptr,
                                                               testLog());
    OvpMechanicPlaneStressLargeDisplacement<StubLargeDisplacement> plane("PlaneStressLD", nullptr, "b", "", nullptr,
                                                                         testLog());
    const arma::mat quad = {{1, 0}, {3, 0}, {3, 1}, {1, 1}}, tri = {{1, 0}, {3, 0}, {1, 1}};
    // Points away from the centre, so that the shape functions differ from each other and a
    // mixed-up node would show. The triangle uses three barycentric coordinates, which must add up
    // to 1.
    const arma::vec qn{0.2, -0.3}, tn{0.3, 0.3, 0.4};
    arma::mat F;
    const double s = 1.25;
    // Coordinates are stored one node per row, so the map is applied from the right: the radius is
    // multiplied by 1.25 and the height is kept.
    const arma::mat stretch = {{s, 0}, {0, 1}};
    const struct {
        // The rows hold references to the matrices and vectors above, which therefore have to
        // outlive the table.
        OvCellType type;
        const arma::mat& X;
        const arma::vec& nat;
    } cells[] = {{OV_QUAD4, quad, qn}, {OV_TRI3, tri, tn}};
    for (const auto& c : cells) {
        SCOPED_TRACE(int(c.type));
        // A test element of the type for the barycentric reduction.
        OvTestMesh mesh(2);
        QVector<int> nodes;
        for (arma::uword i = 0; i < c.X.n_rows; ++i)
            nodes << mesh.addNode(c.X(i, 0), c.X(i, 1), 0);
        mesh.addCell(c.type, nodes);
        const OvElement* e = mesh.testCell(0);
        {
            const PointData p(c.type, c.X, c.X, c.nat);
            ASSERT_TRUE(axy.fillDeformationGradient(e, c.X, c.X, p.N, p.J0, p.J, F));
            EXPECT_LT(arma::norm(F - arma::eye(3, 3)), 1e-12);
        }
        {
            // A rigid translation leaves F alone.
            const arma::mat moved = c.X + 5.0;
            // The plane type is used because a shift along x is not a rigid motion in the
            // axisymmetric case: moving outward by 5 stretches the hoop from r to r + 5.
            const PointData p(c.type, c.X, moved, c.nat);
            ASSERT_TRUE(plane.fillDeformationGradient(e, c.X, moved, p.N, p.J0, p.J, F));
            EXPECT_LT(arma::norm(F - arma::eye(3, 3)), 1e-12);
        }
        {
            // A stretch s of the radius: F(0, 0) = s, and the hoop F(2, 2) = s.
            const arma::mat x = c.X * stretch;
            const PointData p(c.type, c.X, x, c.nat);
            ASSERT_TRUE(axy.fillDeformationGradient(e, c.X, x, p.N, p.J0, p.J, F));
            EXPECT_NEAR(F(0, 0), s, 1e-12);
            EXPECT_NEAR(F(1, 1), 1.0, 1e-12);
            EXPECT_NEAR(F(2, 2), s, 1e-12);
            // The same field without an axis of revolution: there is no hoop, so F(2, 2) goes back
            // to 1.
            ASSERT_TRUE(plane.fillDeformationGradient(e, c.X, x, p.N, p.J0, p.J, F));
            EXPECT_NEAR(F(2, 2), 1.0, 1e-12);
        }
        {
            // A reflected element.
            const arma::mat x = c.X * arma::mat{{-1, 0}, {0, 1}};
            // Mirroring x gives det F = -1. Such a state is turned inside out, and the function
            // must refuse it and not return a gradient.
            const PointData p(c.type, c.X, x, c.nat);
            EXPECT_FALSE(plane.fillDeformationGradient(e, c.X, x, p.N, p.J0, p.J, F));
        }
    }
    {
        // A degenerate reference element: no gradient.
        const arma::mat flat = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
        // The four nodes lie on one line, so the reference Jacobian is singular and can not be
        // inverted.
        const PointData p(OV_QUAD4, flat, quad, qn);
        EXPECT_FALSE(plane.fillDeformationGradient(nullptr, flat, quad, p.N, p.J0, p.J, F));
    }
}

TEST(SolidFemPhysicsKinematics, LargeDisplacementStrainMatrices)
{
    OvShape::initShapeFunctions();
    OvpMechanicAxyLargeDisplacement<StubLargeDisplacement> axy("AxisymmetricLD", nullptr, "a", "", nullptr,
                                                               testLog());
    OvpMechanicAxy<OvpMechanicalSolid> small("Axisymmetric", nullptr, "b", "", nullptr, testLog());
    const arma::mat X = {{1, 0}, {3, 0}, {3, 1}, {1, 1}};
    const PointData p(OV_QUAD4, X, X, arma::vec{0.2, -0.3});
    arma::mat B(4, 8), Bs(4, 8), G(5, 8);
    // The small-strain matrix from the separate class is the reference for everything that follows
    // on this cell.
    small.fillBuMatrix(nullptr, p.shape, p.nat, X, p.N, p.J0, Bs);
    // No deformation: both references give the small-strain B.
    for (const char* reference : {"totalLagrangian", "updatedLagrangian"}) {
        // Switches the formulation on the same object. The two differ only once F differs from the
        // identity, so here both must give the small-strain matrix.
        axy.reference = reference;
        axy.fillBLMatrix(nullptr, p.shape, p.nat, X, p.N, p.J0, B, arma::eye(3, 3));
        EXPECT_LT(arma::norm(B - Bs), 1e-14) << reference;
    }
    axy.reference = "other";
    // An unknown name must clear the matrix. B still holds the result of the loop above, so a
    // function that merely returned would leave a non-zero norm.
    axy.fillBLMatrix(nullptr, p.shape, p.nat, X, p.N, p.J0, B, arma::eye(3, 3));
    EXPECT_EQ(arma::norm(B), 0.0);
    // A stretch: the normal xx row carries F(0, 0), the hoop row F(2, 2).
    axy.reference = "totalLagrangian";
    // Different values for radius and hoop, 1.5 and 1.2, show which of the two each row picks up.
    // F is passed in directly and need not belong to any displacement field of the cell.
    arma::mat F = arma::eye(3, 3);
    F(0, 0) = 1.5;
    F(2, 2) = 1.2;
    axy.fillBLMatrix(nullptr, p.shape, p.nat, X, p.N, p.J0, B, F);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(B(0, 2 * i), 1.5 * Bs(0, 2 * i), 1e-14);
        EXPECT_NEAR(B(2, 2 * i), 1.2 * Bs(2, 2 * i), 1e-14);
    }
    // G holds displacement gradients, not strains: rows 0 and 1 are the two derivatives of the
    // radial displacement, rows 2 and 3 those of the axial one, and row 4 is N / r. They are
    // compared with the unstretched entries, so F must not enter.
    axy.fillBNLMatrix(nullptr, p.shape, p.nat, X, p.N, p.J0, G, F);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(G(0, 2 * i), Bs(0, 2 * i));
        EXPECT_EQ(G(1, 2 * i), Bs(3, 2 * i));
        EXPECT_EQ(G(2, 2 * i + 1), Bs(0, 2 * i));
        EXPECT_EQ(G(3, 2 * i + 1), Bs(1, 2 * i + 1));
        EXPECT_NEAR(G(4, 2 * i), Bs(2, 2 * i), 1e-15);
    }
    // 3D with F = I: the small-strain 6 x 3n pattern.
    const OvShape* hex = OvShape::shapeFromElementType(OV_HEX8, 0, 0);
    // A box of 2 x 1 x 3, with unequal sides so that a mix-up of the directions changes the
    // numbers.
    const arma::mat Xh = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 3}, {2, 0, 3}, {2, 1, 3}, {0, 1, 3}};
    const arma::vec nat{0.1, 0.2, -0.4};
    arma::mat J, dNc, B3(6, 24), S3(6, 24);
    hex->jacobian(nat, Xh, J, true);
    hex->shapeCartesianPartialsFromJacobian(nat, J, dNc, true);
    OvpMechanicKinematics::fillSolid(dNc, S3);
    OvpMechanicKinematics::fillLargeDisplacementB(dNc, arma::eye(3, 3), 3, true, false, arma::vec(), 0.0, B3);
    EXPECT_LT(arma::norm(B3 - S3), 1e-14);
}

// ---- interface kinematics ---------------------------------------------------------

// A physics with interface kinematics over a one-cell test mesh: B at a
// point of the mid-surface.
struct InterfacePoint {
    // The cells have no thickness: both faces have the same coordinates. The Jacobian therefore
    // comes from the separate mid-surface coordinates, one node per row, and not from the nodes of
    // the cell.
    InterfacePoint(OvCellType type, int dim, const std::vector<std::array<double, 3>>& nodes, const arma::mat& mid,
                   const arma::vec& nat)
        : mesh(dim), mid(mid), nat(nat)
    {
        QVector<int> ids;
        for (const auto& p : nodes)
            ids << mesh.addNode(p[0], p[1], p[2]);
        mesh.addCell(type, ids);
        shape = OvShape::shapeFromElementType(type, 0, 0);
        shape->shapeValues(nat, N);
        shape->jacobian(nat, mid, J, true);
    }
    // The element belongs to the mesh held by this object, so the pointer is good only as long as
    // the object lives.
    const OvElement* element() const { return mesh.testCell(0); }
    OvTestMesh mesh;
    arma::mat mid;
    arma::vec nat, N;
    arma::mat J;
    const OvShape* shape = nullptr;
};

TEST(SolidFemPhysicsKinematics, InterfaceRelativeDisplacements)
{
    OvShape::initShapeFunctions();
    const arma::vec nat{0.3};
    {
        // Horizontal: lower 0 -> 1 along +x, upper 2 above 1 and 3 above 0.
        InterfacePoint p(OV_INT2DL4, 2, {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 0, 0}}, {{0, 0}, {2, 0}}, nat);
        arma::mat B(2, 8);
        // The number of nodes that take part in the relative displacement; int2dl4 uses all four
        // of its nodes.
        const double s = OvpMechanicKinematics::interfaceDisplacementNodes(p.element());
        EXPECT_EQ(s, 4);
        bool ok = false;
        OvpMechanicKinematics::fillInterfaceB(p.element(), p.shape, 2, p.N, p.J, B, ok);
        ASSERT_TRUE(ok);
        // The relative displacement is upper minus lower. Node 3 lies above node 0 and node 2
        // above node 1, so the weights appear as -a, -b on the lower face and in the order b, a on
        // the upper one.
        const double a = p.N(0), b = p.N(1);
        EXPECT_LT(arma::norm(B.row(0) - arma::rowvec{-a, 0, -b, 0, b, 0, a, 0}), 1e-14) << B;
        EXPECT_LT(arma::norm(B.row(1) - arma::rowvec{0, -a, 0, -b, 0, b, 0, a}), 1e-14) << B;

        // Turned by 90 degrees: the same slip and opening for the turned field.
        InterfacePoint q(OV_INT2DL4, 2, {{0, 0, 0}, {0, 2, 0}, {0, 2, 0}, {0, 0, 0}}, {{0, 0}, {0, 2}}, nat);
        arma::mat Bq(2, 8);
        OvpMechanicKinematics::fillInterfaceB(q.element(), q.shape, 2, q.N, q.J, Bq, ok);
        const arma::vec u{0, 0, 0, 0, 0.01, 0.02, 0.01, 0.02};  // upper face slides 0.01, opens 0.02
        arma::vec turned(8);
        // Each displacement (x, y) becomes (-y, x), the same quarter turn that was applied to the
        // cell.
        for (int k = 0; k < 4; ++k) {
            turned(2 * k) = -u(2 * k + 1);
            turned(2 * k + 1) = u(2 * k);
        }
        // The upper face moves uniformly and the shape functions add up to 1, so slip and opening
        // come out as the plain differences. The next line asks for the same values in the turned
        // cell, since B works in the axes of the surface.
        EXPECT_LT(arma::norm(B * u - arma::vec{0.01, 0.02}), 1e-14);
        EXPECT_LT(arma::norm(Bq * turned - B * u), 1e-14);
    }
    {
        // int2dl6: two extra nodes, whose columns stay zero.
        InterfacePoint p(OV_INT2DL6, 2, {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}},
                         {{0, 0}, {2, 0}}, nat);
        arma::mat B(2, 12);
        bool ok = false;
        // Nodes 4 and 5 own columns 8 to 11. They have coordinates but take no part in the
        // relative displacement, and the matrix must still span them to fit the element's dofs.
        OvpMechanicKinematics::fillInterfaceB(p.element(), p.shape, 2, p.N, p.J, B, ok);
        EXPECT_EQ(arma::norm(B.cols(8, 11)), 0.0);
        EXPECT_GT(arma::norm(B.cols(0, 7)), 0.0);
    }
    {
        // int3dl8 in the plane z = 0: 3 x 24, rows 0 and 1 in the plane, row 2 the opening along z.
        const std::vector<std::array<double, 3>> face = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
        std::vector<std::array<double, 3>> nodes = face;
        // The upper face repeats the lower one's coordinates, with node k + 4 on top of node k.
        nodes.insert(nodes.end(), face.begin(), face.end());
        InterfacePoint p(OV_INT3DL8, 3, nodes, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, arma::vec{0.1, -0.2});
        arma::mat B(3, 24);
        bool ok = false;
        OvpMechanicKinematics::fillInterfaceB(p.element(), p.shape, 3, p.N, p.J, B, ok);
        arma::vec open(24, arma::fill::zeros), slide(24, arma::fill::zeros);
        // Only the upper nodes move. Opening uses their z components and sliding their x
        // components, and each must fill just one row of the result.
        for (int k = 4; k < 8; ++k) {
            open(3 * k + 2) = 0.05;
            slide(3 * k) = 0.03;
        }
        EXPECT_LT(arma::norm(B * open - arma::vec{0, 0, 0.05}), 1e-14);
        EXPECT_LT(arma::norm(B * slide - arma::vec{0.03, 0, 0}), 1e-14);
    }
    {
        // int3dl6: c = 6, k = 3, m = 0.
        const std::vector<std::array<double, 3>> face = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        std::vector<std::array<double, 3>> nodes = face;
        nodes.insert(nodes.end(), face.begin(), face.end());
        InterfacePoint p(OV_INT3DL6, 3, nodes, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, arma::vec{0.2, 0.3, 0.5});
        arma::mat B(3, 18);
        bool ok = false;
        OvpMechanicKinematics::fillInterfaceB(p.element(), p.shape, 3, p.N, p.J, B, ok);
        // Corner l of the lower face is paired with corner 3 + l of the upper one, with opposite
        // signs and the same weight.
        for (int l = 0; l < 3; ++l) {
            EXPECT_NEAR(B(2, 3 * l + 2), -p.N(l), 1e-14);
            EXPECT_NEAR(B(2, 3 * (3 + l) + 2), p.N(l), 1e-14);
        }
    }
    {
        // Axisymmetric: a mid-surface at radius 3 along the axis gives 2 pi 3;
        // the template knows two dimensions only.
        InterfacePoint p(OV_INT2DL4, 2, {{3, 0, 0}, {3, 2, 0}, {3, 2, 0}, {3, 0, 0}}, {{3, 0}, {3, 2}}, nat);
        OvpAxiInterface<OvpMechanicalSolid> axi("AxInterface", nullptr, "a", "", nullptr, testLog());
        // 2 pi r with r = 3 at any point, because the mid-surface runs parallel to the axis.
        EXPECT_NEAR(axi.axisymmetricFactor(p.element(), p.mid, p.N), 6 * M_PI, 1e-12);
        EXPECT_TRUE(axi.isAxisymmetric());
        // Filled with ones beforehand, so that a zero norm proves the function cleared the matrix
        // and did not just leave it.
        arma::mat B(2, 8, arma::fill::ones);
        axi.fillBuMatrix(p.element(), p.shape, p.nat, p.mid, p.N, p.J, B);
        EXPECT_EQ(arma::norm(B), 0.0);  // an unloaded physics has no dimension
        OvpInterface<OvpMechanicalSolid> plane("Interface", nullptr, "b", "", nullptr, testLog());
        EXPECT_FALSE(plane.isAxisymmetric());
    }
    // An unknown dimension: no matrix.
    InterfacePoint p(OV_INT2DL4, 2, {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 0, 0}}, {{0, 0}, {2, 0}}, nat);
    arma::mat B(2, 8, arma::fill::ones);
    // Starts as true, so the check below fails unless the function itself reports the refusal.
    bool ok = true;
    OvpMechanicKinematics::fillInterfaceB(p.element(), p.shape, 1, p.N, p.J, B, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(arma::norm(B), 0.0);
}

TEST(SolidFemPhysicsSolid, WedgeWeightsGiveTheVolume)
{
    // A unit cube of two wedges (and the quadratic wedges) under gravity: the
    // loads sum to the weight of volume 1, whatever the shape's own measure.
    const Patch wedges[] = {{3, OV_WEDGE6, OV_WEDGE6, "wedge6"}, {3, OV_WEDGE15, OV_WEDGE6, "wedge15"}};
    for (const Patch& w : wedges) {
        SCOPED_TRACE(w.name);
        OvShape::initShapeFunctions();
        const OvShape* shape = OvShape::shapeFromElementType(w.type, 0, 0);
        const OvShape* linear = OvShape::shapeFromElementType(w.linear, 0, 0);
        // The cube is cut by the vertical plane x = y. Each half lists its lower triangle
        // counter-clockwise and then the upper one in the same order.
        const std::vector<std::vector<std::array<double, 3>>> halves = {
            {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}},
            {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
        Fixture f;
        f.dim = 3;
        f.cellType = w.name;
        f.physicsType = "3D";
        f.constants = "E = 200, nu = 0.25, h = 1, rhob = 2000, gr = 9.81";
        f.physicsKeys = ", enabledGravity = true";
        // Each half brings its own nodes and the ones on the cut are not merged. That is enough
        // here, since element loads are summed and nothing is solved.
        for (const auto& corners : halves) {
            arma::mat X(3, 6);
            for (int a = 0; a < 6; ++a)
                X.col(a) = arma::vec3{corners[a][0], corners[a][1], corners[a][2]};
            std::vector<int> cell;
            arma::vec nat, L;
            for (int a = 0; a < shape->numFunctions(); ++a) {
                // The nodes are placed as in patchMesh, through the linear wedge, so the quadratic
                // cells keep flat faces and the exact volume.
                shape->nodeNaturalCoord(a, nat);
                linear->shapeValues(nat, L);
                const arma::vec x = X * L;
                cell.push_back(int(f.nodes.size()));
                f.nodes.push_back({x(0), x(1), x(2)});
            }
            f.cells.push_back(cell);
        }
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        double weight = 0.0;
        for (int c = 0; c < 2; ++c) {
            const OvElement* e = element(model, c);
            ElementSets sets(e->numNodes() * 3);
            ASSERT_EQ(model.physics()->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
            const arma::vec F = sets.force();
            // Gravity acts along negative z in 3D, hence the third component and the minus sign.
            for (int k = 0; k < e->numNodes(); ++k)
                weight -= F(3 * k + 2);
        }
        // 2000 * 9.81 / 1000 times the volume 1. Counting the area 1/2 of the reference triangle
        // twice or not at all would give 9.81 or 39.24.
        EXPECT_NEAR(weight, 19.62, 1e-10);
    }
}

// ---- bar -----------------------------------------------------------------------

Fixture bar(const std::vector<std::array<double, 3>>& nodes, const std::vector<std::vector<int>>& cells,
            const char* type = "bar2")
{
    Fixture f;
    f.cellType = type;
    f.nodes = nodes;
    f.cells = cells;
    f.physicsType = "Bar";
    f.properties = "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'A', unit = 'm2' }";
    // E A = 100 for the bar tests below; their expected numbers are built on it.
    f.constants = "E = 200, nu = 0, A = 0.5";
    return f;
}

TEST(SolidFemPhysicsBar, AxialAndGeometricStiffness)
{
    // L = 2 along x: (E A / L) [1 0 -1 0; 0 0 0 0; -1 0 1 0; 0 0 0 0].
    Fixture f = bar({{0, 0, 0}, {2, 0, 0}}, {{0, 1}});
    {
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        ElementSets sets(4, true);
        ASSERT_EQ(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk);
        // E A / L = 100 / 2 = 50. The rows and columns for y are empty, since a straight
        // unstressed bar has no transverse stiffness.
        const arma::mat expected = 50.0 * arma::mat{{1, 0, -1, 0}, {0, 0, 0, 0}, {-1, 0, 1, 0}, {0, 0, 0, 0}};
        EXPECT_LT(arma::norm(sets.matrices.matrix(OVP_FEM_K_MATRIX) - expected), 1e-12);
    }
    {
        // Stretched by 0.01 with "geometric": the current length 2.01 and the
        // transverse entries A sigma / L.
        f.physicsKeys = ", geometric = true";
        Model model;
        ASSERT_TRUE(model.load(f.text(), "modelData:mesh('m'):nodeValueAccessor('u'):setValue(2, 1, 0.01)"))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        ElementSets sets(4, true);
        ASSERT_EQ(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk);
        const arma::mat K = sets.matrices.matrix(OVP_FEM_K_MATRIX);
        // The strain is taken over the current length: sigma = 2 / 2.01 = 0.995, and the
        // transverse entry is 0.5 * 0.995 / 2.01 = 0.2475. The axial entry stays E A / L = 49.75
        // without a geometric part.
        const double L = 2.01, sigma = 200.0 * 0.01 / L, g = 0.5 * sigma / L;
        EXPECT_NEAR(K(1, 1), g, 1e-12);
        EXPECT_NEAR(K(3, 3), g, 1e-12);
        EXPECT_NEAR(K(1, 3), -g, 1e-12);
        EXPECT_NEAR(K(0, 0), 200.0 * 0.5 / L, 1e-12);
        // The internal forces are A sigma along the bar.
        const arma::vec Fi = sets.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
        // Tension in the bar gives a positive internal force at the far end and the opposite one
        // at the near end, 0.4975 each.
        EXPECT_NEAR(Fi(2), 0.5 * sigma, 1e-12);
        EXPECT_NEAR(Fi(0), -0.5 * sigma, 1e-12);
    }
}

TEST(SolidFemPhysicsBar, SymmetricTrussUnderAnApexLoad)
{
    // Bars from (-1, 0) and (1, 0) to the apex (0, 1): alpha = 45 degrees,
    // L = sqrt 2; P = 10 down gives the deflection P L / (2 E A sin^2 alpha).
    Fixture f = bar({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 2}, {1, 2}});
    f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
              "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {2, 0, 0}} }\n"
              "BoundaryCondition{ id = 'P', type = 'node concentrated forces', mesh = 'm',"
              " properties = {{ id = 'f', dim = 2 }}, nodeValues = {{3, {0, -10}}} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix', 'P' }";
    Model model;
    ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    // 10 * 1.4142 / 100 = 0.1414; the last factor 0.5 is sin^2 of 45 degrees.
    const double delta = 10.0 * std::sqrt(2.0) / (2.0 * 200.0 * 0.5 * 0.5);
    const arma::vec apex = model.nodeValue("u", 2);
    // Geometry and load are symmetric, so the apex can only move straight down.
    EXPECT_NEAR(apex(0), 0.0, 1e-12);
    EXPECT_NEAR(apex(1), -delta, 1e-12);
    // Each bar carries P / (2 sin alpha) in compression: E A / L times its
    // elongation along its axis (1, 1) / sqrt 2.
    const double force = 200.0 * 0.5 / std::sqrt(2.0) * (apex(0) + apex(1)) / std::sqrt(2.0);
    // The lower end is fixed, so the elongation is the apex displacement projected on the axis.
    // The result is -7.07, negative for compression, and balances half the load at 45 degrees.
    EXPECT_NEAR(force, -10.0 / (2.0 * std::sqrt(0.5)), 1e-10);
}

TEST(SolidFemPhysicsBar, ThreeNodeBarsFailTheirAssembly)
{
    Fixture f = bar({{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}, {{0, 1, 2}}, "bar3");
    Model model;
    // The cell type passes the load; the refusal comes only when an element is assembled, and as
    // an exception, not as a result code.
    ASSERT_TRUE(model.load(f.text())) << model.log();
    ElementSets sets(6, true);
    // The matrix library's size error, which the assembly reports per element.
    EXPECT_ANY_THROW(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors));
}

}  // namespace

// What full Newton asks before each tangent: only a solid of the elastic
// material and no contact has a stiffness that does not follow the state
// (its kept factor may serve the next tangent); a plastic material, the
// large-displacement solid or contact make it follow the state.
TEST(SolidFemPhysicsSolid, OnlyAnElasticSolidWithoutContactHasAStiffnessThatDoesNotFollowTheState)
{
    const struct {
        const char* name;
        const char* physicsType;
        const char* material;
        bool contact;
        // The expected answer: true when the tangent has to be formed anew from the state.
        bool follows;
    } cases[] = {
        {"elastic", "PlaneStrain", "elastic", false, false},
        {"von Mises", "PlaneStrain", "vonMises", false, true},
        {"large displacements", "PlaneStrainLD", "elastic", false, true},
        {"contact", "PlaneStrain", "elastic", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The contact case needs two bodies, while a single square is enough for the others.
        // Nothing is solved, so the answer has to be available right after the load.
        Fixture f = c.contact ? contactBlocks(0.0, {0.0, 0.0}, 0)
                              : quad("quad4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "");
        f.physicsType = c.physicsType;
        // Appended to the fixture's defaults in all four cases, so the declared data is the same
        // and only the material name, the physics type or the contact differs.
        f.properties += ", { id = 'Sy0', unit = 'kPa' }, { id = 'K', unit = 'kPa' }";
        f.constants += ", Sy0 = 20, K = 0";
        Model model;
        // The material is exchanged in the finished text, which depends on the fixture writing
        // exactly materials = 'elastic'. With any other spelling the replacement would do nothing,
        // and the von Mises case would run as an elastic one.
        ASSERT_TRUE(model.load(f.text().replace("materials = 'elastic'",
                                                "materials = '" + QByteArray(c.material) + "'")))
            << model.log();
        ASSERT_NE(model.physics(), nullptr);
        EXPECT_EQ(model.physics()->tangentFollowsState(), c.follows);
    }
}
