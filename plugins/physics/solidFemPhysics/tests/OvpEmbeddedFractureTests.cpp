// The embedded-fracture solid: the geometry and mapping matrices of a
// horizontal segment of length 2 centred at (1, 0) against hand values, the
// bulk couplings, a solved uniaxial patch against its closed form, the load
// refusals, the fracture's stiffness, tractions and stored jumps with a
// linear test joint (Kn, Ks), and a cut bar with its jumps condensed and as
// dofs of ghost nodes.

#include "OvpSolidTestModel.h"
#include "OvpTestMaterials.h"

#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpEmbeddedFractureGeometry.h"
#include "mechanics/OvpMechanicalEmbeddedFracture.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "plugin/OvpMechanicalPhysicsFactory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lua.h>
#include <luakit/LuaEnv.h>

#include <functional>
#include <numeric>

namespace {

using namespace OvpEmbeddedFractureGeometry;
using namespace solidtest;

const arma::mat kFracture = {{0, 0}, {2, 0}, {2, 0}, {0, 0}};

TEST(SolidFemPhysicsEmbeddedFracture, GeometryAndHeaviside)
{
    double L = 0.0;
    arma::vec s, t, n, c;
    initializeFractureGeometry(2, L, s, t, n, c, kFracture, 4);
    EXPECT_NEAR(L, 2.0, 2e-12);
    EXPECT_EQ(arma::norm(s - arma::vec{1, 0}), 0.0);
    EXPECT_EQ(arma::norm(n - arma::vec{0, 1}), 0.0);
    EXPECT_EQ(arma::norm(c - arma::vec{1, 0}), 0.0);
    EXPECT_EQ(arma::norm(t - s), 0.0);
    // Above 1, below 0, on the line 1.
    const arma::mat bulk = {{0.5, 1}, {0.5, -1}, {3, 0}};
    const double expected[] = {1, 0, 1};
    arma::mat H(6, 6, arma::fill::zeros);
    elementHeavisideMtrx(2, H, c, bulk, n, 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(heavisideFnc(bulk.row(j).t(), c, n), expected[j]) << j;
        EXPECT_EQ(H(2 * j, 2 * j), expected[j]);
        EXPECT_EQ(H(2 * j + 1, 2 * j + 1), expected[j]);
    }
    EXPECT_EQ(arma::norm(H - arma::diagmat(H)), 0.0);
}

TEST(SolidFemPhysicsEmbeddedFracture, NodesOnACrackTakeTheSideOfTheUncutCellsAroundThem)
{
    // The unit quad [1, 2] x [0, 1] (nodes (1,0), (2,0), (2,1), (1,1)) and
    // a crack through its corner (2, 1), n pointing left: the corner moves
    // with the points around it off the line, and no side is taken where
    // they lie on both sides, on the line only or are none.
    const arma::mat X = {{1, 0}, {2, 0}, {2, 1}, {1, 1}}, ends = {{1.5, 0}, {2, 1}};
    const arma::mat right = {{3, 0}, {3, 1}}, left = {{1.5, 2}}, onLine = {{2.5, 2}};
    const struct {
        const char* name;
        arma::mat around;
        int result;
        arma::uword corner;
    } cases[] = {{"right", right, 0, 0},
                 {"left", left, 0, 1},
                 {"right and on the line", arma::join_cols(right, onLine), 0, 0},
                 {"both sides", arma::join_cols(right, left), 3, 0},
                 {"on the line only", onLine, 3, 0},
                 {"none", arma::mat(0, 2), 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        arma::umat sides;
        int piece = -1, node = -1;
        const auto around = [&](arma::uword j) {
            EXPECT_EQ(j, 2u);
            return c.around;
        };
        ASSERT_EQ(crackNodeSides(X, ends, around, sides, piece, node), c.result);
        if (c.result != 0) {
            EXPECT_EQ(piece, 0);
            EXPECT_EQ(node, 2);
            continue;
        }
        EXPECT_EQ(sides(0, 0), 1u);
        EXPECT_EQ(sides(1, 0), 0u);
        EXPECT_EQ(sides(2, 0), c.corner);
        EXPECT_EQ(sides(3, 0), 1u);
    }
    // Where the crack ends at the corner and may end there, the corner goes
    // with the larger part of its right angle: by (1, 1) for the crack from
    // (1.5, 0), by (2, 0) for one from (1, 0.5) (its side 1 once the piece
    // is turned round); the same 1e-7 short of it.
    // A line that only runs on to the corner past the piece's end, or a
    // node where the crack may not end, still takes no side.
    const auto bothSides = [&](arma::uword) { return arma::join_cols(right, left); };
    const auto yes = [](arma::uword) { return true; };
    const struct {
        const char* name;
        arma::mat ends;
        bool mayEnd;
        int result;
        arma::uword corner;
    } tips[] = {{"from below", ends, true, 0, 1},
                {"from below, short", {{1.5, 0}, {2, 1 - 1e-7}}, true, 0, 1},
                {"from the left", {{1, 0.5}, {2, 1}}, true, 0, 0},
                {"from the left, turned round", {{2, 1}, {1, 0.5}}, true, 0, 1},
                {"ending before the corner", {{1.5, 0}, {1.75, 0.5}}, true, 3, 0},
                {"may not end", ends, false, 3, 0}};
    for (const auto& c : tips) {
        SCOPED_TRACE(c.name);
        arma::umat sides;
        int piece = -1, node = -1;
        ASSERT_EQ(crackNodeSides(X, c.ends, bothSides, sides, piece, node,
                                 c.mayEnd ? std::function<bool(arma::uword)>(yes) : nullptr),
                  c.result);
        if (c.result == 0)
            EXPECT_EQ(sides(2, 0), c.corner);
        else
            EXPECT_EQ(node, 2);
    }
    // A node 1e-5 of the cell off the line keeps its own side: the points
    // around are not asked. One 1e-7 off lies on it and moves with the
    // points around (here on the left), at any scale of the cell: the
    // tolerance is the cell's, not a length.
    for (const double scale : {1e-3, 1.0, 1e2}) {
        SCOPED_TRACE(scale);
        arma::umat sides;
        int piece = -1, node = -1;
        ASSERT_EQ(crackNodeSides(scale * X, scale * arma::mat{{1.5, 0}, {1.99999, 1}},
                                 [](arma::uword) -> arma::mat { throw 0; }, sides, piece, node),
                  0);
        EXPECT_EQ(sides(2, 0), 0u);
        ASSERT_EQ(crackNodeSides(scale * X, scale * arma::mat{{1.5, 0}, {1.9999999, 1}},
                                 [&](arma::uword) { return arma::mat(scale * left); }, sides, piece, node),
                  0);
        EXPECT_EQ(sides(2, 0), 1u);
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, PiecesOfACrackShareItsJumpAndCracksApartDoNot)
{
    // In the unit quad [1, 2] x [0, 1]: pieces that meet end to end inside
    // it or lie on one line share their crack's jump by length; parallel
    // cracks apart, and two crossings of the quad that meet on its border,
    // have one each; pieces that meet but part the nodes otherwise are a
    // kink, and a crack ending on another inside the quad a branch.
    const arma::mat X = {{1, 0}, {2, 0}, {2, 1}, {1, 1}};
    const struct {
        const char* name;
        arma::mat ends;
        int result;
        arma::vec weights;
    } cases[] = {{"two pieces that meet", {{1.5, 0}, {1.5, 0.25}, {1.5, 1}, {1.5, 0.25}}, 0, {0.25, 0.75}},
                 {"two pieces on one line", {{1.5, 0}, {1.5, 0.25}, {1.5, 0.5}, {1.5, 1}}, 0, {1.0 / 3, 2.0 / 3}},
                 {"two cracks apart", {{1.3, 0}, {1.3, 1}, {1.7, 1}, {1.7, 0}}, 0, {1, 1}},
                 {"three pieces, two cracks", {{1.3, 0}, {1.3, 0.5}, {1.7, 0}, {1.7, 1}, {1.3, 0.5}, {1.3, 1}}, 0,
                  {0.5, 1, 0.5}},
                 {"two crossings that meet on the border", {{1.2, 0}, {1.5, 1}, {1.8, 0}, {1.5, 1}}, 0, {1, 1}},
                 {"a kink", {{1.5, 0}, {1.5, 0.5}, {1.5, 0.5}, {2, 0.9}}, 2, {}},
                 {"a branch inside", {{1.5, 0}, {1.5, 1}, {1.8, 0}, {1.5, 0.5}}, 4, {}},
                 {"beside the quad", {{2.5, 0}, {2.5, 1}}, 1, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        arma::umat sides;
        arma::vec weights;
        int piece = -1, node = -1;
        ASSERT_EQ(crackNodeSides(X, c.ends, [](arma::uword) { return arma::mat(0, 2); }, sides, piece, node), 0);
        ASSERT_EQ(crackPieceWeights(X, c.ends, sides, weights, piece), c.result);
        if (c.result == 0)
            EXPECT_LT(arma::norm(weights - c.weights), 1e-15) << weights.t();
        else
            EXPECT_EQ(piece, int(c.ends.n_rows / 2) - 1);
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, MappingMatrices)
{
    arma::mat T(2, 4, arma::fill::zeros);
    mappingTranslationMtrx(T);
    EXPECT_EQ(arma::norm(T * arma::vec{1, 2, 3, 4} - arma::vec{2, 3}), 0.0);

    // w1 = (0, 1), w2 = (0, -1): theta = 1, at x = (1, 1) R w = (1, 0).
    const arma::vec s{1, 0}, c{1, 0}, w{0, 1, 0, -1};
    arma::mat R(2, 4, arma::fill::zeros);
    mappingRelativeRotationMtrx(2, R, arma::vec{1, 1}, s, c, 2.0);
    EXPECT_LT(arma::norm(R * w - arma::vec{1, 0}), 1e-15);

    // An 8 x 4 element mapping: rows 2j, 2j + 1 are T + R(x_j).
    const arma::mat bulk = {{0, -1}, {2, -1}, {2, 1}, {0, 1}};
    arma::mat M(8, 4, arma::fill::zeros);
    elementMappingMtrx(2, M, s, bulk, c, 2.0, 4, 4);
    for (int j = 0; j < 4; ++j) {
        arma::mat Rj(2, 4, arma::fill::zeros);
        mappingRelativeRotationMtrx(2, Rj, bulk.row(j).t(), s, c, 2.0);
        EXPECT_LT(arma::norm(M.rows(2 * j, 2 * j + 1) - (T + Rj)), 1e-15) << j;
        // The rotation about the centroid by theta = 1: (p_y, -p_x).
        const arma::vec p = bulk.row(j).t() - c;
        EXPECT_LT(arma::norm(Rj * w - arma::vec{p(1), -p(0)}), 1e-15) << j;
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, RotationAndInterpolation)
{
    // First nodes (0, 0), (0, 1): Q = [[0, 1], [-1, 0]], twice on the diagonal.
    arma::mat R(4, 4);
    rotationMtrx(arma::mat{{0, 0}, {0, 1}, {0, 1}, {0, 0}}, R);
    const arma::mat Q = {{0, 1}, {-1, 0}};
    EXPECT_LT(arma::norm(R.submat(0, 0, 1, 1) - Q), 1e-15);
    EXPECT_LT(arma::norm(R.submat(2, 2, 3, 3) - Q), 1e-15);
    EXPECT_EQ(arma::norm(R.submat(0, 2, 1, 3)), 0.0);
    arma::mat N(2, 4);
    constructShapeFncMtrx(N, arma::vec{0.25, 0.75});
    EXPECT_LT(arma::norm(N * arma::vec{1, 2, 3, 4} - arma::vec{2.5, 3.5}), 1e-15);
}

TEST(SolidFemPhysicsEmbeddedFracture, BulkCouplingsSeeThePositiveSideOnly)
{
    // Above the fracture H is the identity: -K M, -M' K, M' K M; below it
    // is zero and so are the couplings.
    double L = 0.0;
    arma::vec s, t, n, c;
    initializeFractureGeometry(2, L, s, t, n, c, kFracture, 4);
    arma::mat K(8, 8);
    for (arma::uword i = 0; i < 8; ++i)
        for (arma::uword j = 0; j < 8; ++j)
            K(i, j) = 1.0 / double(i + j + 1);
    const struct {
        const char* name;
        arma::mat X;
        bool positive;
    } cases[] = {{"above", {{0, 1}, {2, 1}, {2, 3}, {0, 3}}, true},
                 {"below", {{0, -1}, {2, -1}, {2, -3}, {0, -3}}, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        arma::mat M(8, 4, arma::fill::zeros), Kaw, Kwa, Kww;
        elementMappingMtrx(2, M, s, k.X, c, L, 4, 4);
        if (!k.positive)
            M.zeros();
        elementStiffnessSubMtrx_Kaw(K, Kaw, k.X, kFracture, 2);
        elementStiffnessSubMtrx_Kwa(K, Kwa, k.X, s, n, c, L, 2, 4, 4);
        elementStiffnessSubMtrx_Kww(K, Kww, k.X, s, n, c, L, 2, 4, 4);
        ASSERT_EQ(Kaw.n_rows, 8u);
        ASSERT_EQ(Kaw.n_cols, 4u);
        EXPECT_LT(arma::norm(Kaw + K * M), 1e-14);
        EXPECT_LT(arma::norm(Kwa + M.t() * K), 1e-14);
        EXPECT_LT(arma::norm(Kww - M.t() * K * M), 1e-14);
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, DenseSolveWithPivoting)
{
    // A zero first pivot: [[0, 2], [1, 1]] x = (4, 3) gives x = (1, 2); a
    // singular or non-finite matrix is refused.
    arma::mat X = arma::vec{4, 3};
    ASSERT_TRUE(solveDense(arma::mat{{0, 2}, {1, 1}}, X));
    EXPECT_LT(arma::norm(X - arma::vec{1, 2}), 1e-15);
    arma::mat Y = arma::eye(2, 2);
    EXPECT_FALSE(solveDense(arma::mat{{1, 2}, {2, 4}}, Y));
    Y = arma::eye(2, 2);
    EXPECT_FALSE(solveDense(arma::mat{{arma::datum::nan, 0}, {0, 1}}, Y));
}

// ---- the physics in a model -------------------------------------------------

// From now on in this process the test joint answers to a joint name no
// other test uses.
// Its type index, which the joints' "material" property names.
int testJointIndex()
{
    static const int index = registerTestMaterial(kTestJoint, &LinearJoint::instance);
    return index;
}

void useTestJoint() { ASSERT_GE(testJointIndex(), 0); }

const double kE = 200, kNu = 0.25, kStrain = 1e-3;

// A physics of the given type over the cells of group 'bulk' (property
// value 1, "elastic"), the other groups being test joints: value 2 (Kn =
// 1000, Ks = 100) or 3 (Kn = -1: it fails). The physics needs a
// discontinuity set; an edge or face list keeps it off the mesh's cells.
QByteArray embeddedModel(const char* type, int dim, const QByteArray& mesh, const QByteArray& fixed,
                         const QByteArray& keys)
{
    const QByteArray d = QByteArray::number(dim), joint = QByteArray::number(testJointIndex());
    return "Simulation{ name = 'embedded', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = " + d + " }\nStateVar{ id = 'w', unit = 'm', dim = " + d + " }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'material' },"
           " { id = 'Kn' }, { id = 'Ks' }}, values = {"
           "{ id = 'rock', E = 200, nu = 0.25, h = 1, material = 0, Kn = 0, Ks = 0 },"
           " { id = 'joint', E = 1, nu = 0, h = 1, material = " + joint + ", Kn = 1000, Ks = 100 },"
           " { id = 'bad', E = 1, nu = 0, h = 1, material = " + joint + ", Kn = -1, Ks = 100 }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = " + d + ", coordinateUnit = 'm',"
           " stateVars = { 'u', 'w' }, cellProperties = { 'mat' }, " + mesh + " }\n"
           "DiscontinuitySet{ id = 'd', mesh = 'm', addElements = true, properties = { 'mat' }, discontinuityData = {"
           "{ id = 'a', cellGroup = 'cracks', mat = 2, " + (dim == 2 ? "edgeList" : "faceList") + " = {{1, 1}} }} }\n"
           "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 }},"
           " nodeValues = {" + fixed + "} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'SolidFemPhysics." + QByteArray(type) +
           "', type = 'fem', mesh = 'm', materials = { 'elastic', 'testLinearJoint' }, elementGroups = { 'bulk' },"
           " discontinuitySet = 'd', boundaryConditions = { 'fix' }" + keys + " }\n"
           "function ProcessScript()\nfem.solve('p', 'ns')\nend\n";
}

// Two quad4 over [0, 2] x [0, 1] (the inner edge slanted), stretched by
// u_x = eps x from the left and right edges, node 1 held in y. Three int2dl4
// fractures of length 1 outside the physics' groups: along x at y = 0.5
// (cell 2), along y at x = 0.5 with the failing joint (cell 3) and along y
// at x = 1.5 (cell 4).
QByteArray planeModel(const char* type, const QByteArray& keys = "")
{
    return embeddedModel(
        type, 2,
        "nodeData = {{0,0},{1.2,0},{2,0},{0,1},{0.8,1},{2,1},{0,0.5},{1,0.5},{0.5,0},{0.5,1},{1.5,0},{1.5,1}},"
        " cellData = {{ cellType = 'quad4', cellGroup = 'bulk', mat = 1, cellList = {{1,2,5,4},{2,3,6,5}} },"
        " { cellType = 'int2dl4', cellGroup = 'cracks', mat = 2, cellList = {{7,8,8,7}} },"
        " { cellType = 'int2dl4', cellGroup = 'cracks', mat = 3, cellList = {{9,10,10,9}} },"
        " { cellType = 'int2dl4', cellGroup = 'cracks', mat = 2, cellList = {{11,12,12,11}} }}",
        "{1, 0, 0, 1e20}, {4, 0, 1e20, 1e20}, {3, 2e-3, 1e20, 1e20}, {6, 2e-3, 1e20, 1e20}", keys);
}

// The unit hex8 stretched by u_x = eps x, each face through the origin
// held normal to itself.
QByteArray solidModel(const QByteArray& keys = "")
{
    return embeddedModel("Embedded3D", 3,
                         "nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}},"
                         " cellData = {{ cellType = 'hex8', cellGroup = 'bulk', mat = 1,"
                         " cellList = {{1,2,3,4,5,6,7,8}} }}",
                         "{1, 0, 0, 0}, {2, 1e-3, 0, 0}, {3, 1e-3, 1e20, 0}, {4, 0, 1e20, 0}, {5, 0, 0, 1e20},"
                         " {6, 1e-3, 0, 1e20}, {7, 1e-3, 1e20, 1e20}, {8, 0, 1e20, 1e20}",
                         keys);
}

OvpMechanicalEmbeddedFracture* embedded(const Model& model)
{
    return dynamic_cast<OvpMechanicalEmbeddedFracture*>(model.mechanical());
}

// The plane-strain model loaded into model; null, the test failed, when it
// does not load. The test joint is registered first: the registering
// model's end stops the log capture of models made before it.
OvpMechanicalEmbeddedFracture* loadPlane(Model& model)
{
    if (!model.loadModel(planeModel("EmbeddedPE"))) {
        ADD_FAILURE() << model.log();
        return nullptr;
    }
    return embedded(model);
}

TEST(SolidFemPhysicsEmbeddedFracture, SolvesAUniaxialPatchAsTheSolid)
{
    // u_x = eps x, u_y = -nu' eps y (and u_z = -nu eps z) with nu' = nu /
    // (1 - nu) in plane strain, nu in plane stress and 3D; sigma_xx = E' eps,
    // the other stresses zero but sigma_zz = nu sigma_xx in plane strain.
    const double pe = kE / (1 - kNu * kNu);
    const struct {
        const char* type;
        QByteArray model;
        int dim;
        double lateral, stress, zz;
    } cases[] = {{"EmbeddedPE", planeModel("EmbeddedPE"), 2, kNu / (1 - kNu), pe, kNu * pe},
                 {"EmbeddedPS", planeModel("EmbeddedPS"), 2, kNu, kE, 0},
                 {"Embedded3D", solidModel(), 3, kNu, kE, 0}};
    useTestJoint();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Model model;
        ASSERT_TRUE(model.loadModel(c.model)) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        OvpMechanicalEmbeddedFracture* p = embedded(model);
        ASSERT_TRUE(p);
        const OvElement* bulk = element(model, 0);
        arma::mat X;
        bulk->fillNodeMatrix(p->nodeAc(), X, false, FILL_NODES);
        for (int i = 0; i < bulk->numNodes(); ++i) {
            arma::vec u = -c.lateral * kStrain * X.row(i).t();
            u(0) = kStrain * X(i, 0);
            EXPECT_LT(arma::norm(model.nodeValue("u", bulk->nodeIndex(i)) - u), 1e-12) << "node " << i;
        }
        arma::vec sigma(2 * c.dim, arma::fill::zeros);
        sigma(0) = c.stress * kStrain;
        sigma(2) = c.zz * kStrain;
        OvGaussAccessor* S = p->gaussAttrAc(OvpMechanicalPhysics::GaussStress);
        for (int ip = 0; ip < S->numPoints(bulk); ++ip)
            EXPECT_LT(arma::norm(arma::vec(S->valueAt(bulk, ip, nullptr), 2 * c.dim) - sigma), 1e-10) << ip;
        // The jumps take no dofs: d per node.
        EXPECT_EQ(p->dofMapping(bulk)->numDof(), c.dim * bulk->numNodes());
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, BadFractureListsAreRefusedAtLoad)
{
    useTestJoint();
    const struct {
        QByteArray model, message;
    } cases[] = {
        // A quad listed as a fracture.
        {planeModel("EmbeddedPE", ", embeddedElementData = {{{1, 2}}}"),
         "SolidFemPhysics: Element 2 is not a four-node fracture of a two-dimensional physics."},
        {solidModel(", embeddedElementData = {{{1, 1}}}"),
         "SolidFemPhysics: Element 1 is not a four-node fracture of a two-dimensional physics."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.constData());
        Model model;
        EXPECT_FALSE(model.loadModel(c.model));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, EnhancedDofCount)
{
    useTestJoint();
    Model model;
    OvpMechanicalEmbeddedFracture* p = loadPlane(model);
    ASSERT_TRUE(p);
    // Two int2dl4: two end points of two components each.
    int count = 0;
    EXPECT_TRUE(p->numberEnhancedDofs({2, 3}, count));
    EXPECT_EQ(count, 8);
    // A quad is no fracture: false, what was added before it stays.
    EXPECT_FALSE(p->numberEnhancedDofs({2, 0, 3}, count));
    EXPECT_EQ(count, 12);
    EXPECT_TRUE(model.logged("SolidFemPhysics: Error evaluating the number of enhanced degrees of freedom. "
                             "Unsupported interface element"));
}

TEST(SolidFemPhysicsEmbeddedFracture, AFailedSolidElementIsReported)
{
    // A joint cell has no mechanical material: the solid's 2 with the
    // physics' own message.
    useTestJoint();
    Model model;
    OvpMechanicalEmbeddedFracture* p = loadPlane(model);
    ASSERT_TRUE(p);
    ElementSets sets(8, true);
    EXPECT_EQ(p->fillElementData(element(model, 2), sets.matrices, sets.vectors), OvpFemPhysics::FemError);
    EXPECT_TRUE(model.logged("SolidFemPhysics: Error loading fillElementdata of continuum elements()."));
}

TEST(SolidFemPhysicsEmbeddedFracture, FractureStiffnessAndTractions)
{
    // Along x (R the identity): K = L h [Ks/3, Kn/3 on the diagonal, Ks/6,
    // Kn/6 off it], f = K w for the linear joint.
    useTestJoint();
    Model joint;
    OvpMechanicalEmbeddedFracture* p = loadPlane(joint);
    ASSERT_TRUE(p);
    const double kn = 1000, ks = 100;
    const arma::mat expected = {
        {ks / 3, 0, ks / 6, 0}, {0, kn / 3, 0, kn / 6}, {ks / 6, 0, ks / 3, 0}, {0, kn / 6, 0, kn / 3}};
    const arma::vec w{0.002, 0.005, -0.001, 0.003};
    arma::mat K(4, 4, arma::fill::zeros);
    arma::vec f(4, arma::fill::zeros);
    ASSERT_TRUE(p->fillFractureElementData(element(joint, 2), w, K, f)) << joint.log();
    EXPECT_LT(arma::norm(K - expected), 1e-12);
    EXPECT_LT(arma::norm(f - expected * w), 1e-12);

    // Along y the normal is -x: Kn and Ks trade places in global axes, and
    // a uniform jump (a, b) pulls each end with L/2 (Kn a, Ks b).
    K.zeros();
    f.zeros();
    ASSERT_TRUE(p->fillFractureElementData(element(joint, 4), arma::vec{0.002, 0.005, 0.002, 0.005}, K, f));
    const arma::mat across = {
        {kn / 3, 0, kn / 6, 0}, {0, ks / 3, 0, ks / 6}, {kn / 6, 0, kn / 3, 0}, {0, ks / 6, 0, ks / 3}};
    EXPECT_LT(arma::norm(K - across), 1e-12);
    EXPECT_LT(arma::norm(f - 0.5 * arma::vec{kn * 0.002, ks * 0.005, kn * 0.002, ks * 0.005}), 1e-12);

    // Its jumps stored and read back per point as (tangential, normal).
    const arma::vec uniform{0.002, 0.005, 0.002, 0.005};
    ASSERT_TRUE(p->updateFractureDisplacementJumps(element(joint, 2), uniform));
    OvGaussAccessor* strain = p->mechanicPoint()->savedAc(OvpMechanicPoint::newStrain);
    arma::vec jumps(4, arma::fill::zeros);
    ASSERT_TRUE(p->getNodalDisplacementJumps(element(joint, 2), jumps));
    for (int ip = 0; ip < 2; ++ip) {
        const arma::vec e(strain->valueAt(joint.mesh()->cell(2), ip, nullptr), 4);
        EXPECT_LT(arma::norm(e - arma::vec{0, 0.005, 0, 0.002}), 1e-15) << ip;
        EXPECT_LT(arma::norm(jumps.subvec(2 * ip, 2 * ip + 1) - arma::vec{0.002, 0.005}), 1e-15) << ip;
    }

    // A failing joint: false, K and f as they were.
    const arma::mat K0 = K;
    const arma::vec f0 = f;
    EXPECT_FALSE(p->fillFractureElementData(element(joint, 3), w, K, f));
    EXPECT_TRUE(joint.logged("SolidFemPhysics: Error evaluating the mechanical constitutive model."));
    EXPECT_EQ(arma::norm(K - K0), 0.0);
    EXPECT_EQ(arma::norm(f - f0), 0.0);
    // A bulk cell is no fracture.
    EXPECT_FALSE(p->updateFractureDisplacementJumps(element(joint, 0), uniform));
    EXPECT_TRUE(joint.logged("SolidFemPhysics: Element 1 is not a four-node fracture of a two-dimensional physics."));
}

TEST(SolidFemPhysicsEmbeddedFracture, TheFactoryMakesTheThreeTypes)
{
    useTestJoint();
    Model model;
    ASSERT_TRUE(loadPlane(model));
    OvpMechanicalPhysicsFactory factory;
    for (const char* name : {"EmbeddedPS", "EmbeddedPE", "Embedded3D"}) {
        std::unique_ptr<OvPluginObject> o(factory.create("Physics", name, model.data(), "e", ""));
        auto* p = dynamic_cast<OvpMechanicalEmbeddedFracture*>(o.get());
        ASSERT_TRUE(p) << name;
        EXPECT_STREQ(p->pluginType(), name);
        EXPECT_EQ(p->isPlaneStress(), QByteArray(name) == "EmbeddedPS") << name;
    }
}

}  // namespace

// ---- cut elements -----------------------------------------------------------

namespace cutbar {

const double kE = 200, kKn = 1000, kKs = 100, kSigma = 10;

// Four unit quads over [0, 4] x [0, 1] (plane, nu = 0), the left end held in
// x (node 1 also in y), the traction sigma on the right end; the fracture
// cell (a, b) lists in the second quad. 'top' is the x of node 8, the second
// quad's upper right corner (a trapezoid off 2).
QByteArray barModel(const char* type, const arma::vec& a, const arma::vec& b, double top = 2.0,
                 const QByteArray& fractureCell = "5")
{
    QByteArray text = embeddedModel(
        type, 2,
        "nodeData = {{0,0},{1,0},{2,0},{3,0},{4,0},{0,1},{1,1},{" + number(top) + ",1},{3,1},{4,1},{" +
            number(a(0)) + "," + number(a(1)) + "},{" + number(b(0)) + "," + number(b(1)) +
            "}},"
            " cellData = {{ cellType = 'quad4', cellGroup = 'bulk', mat = 1,"
            " cellList = {{1,2,7,6},{2,3,8,7},{3,4,9,8},{4,5,10,9}} },"
            " { cellType = 'int2dl4', cellGroup = 'cracks', mat = 2, cellList = {{11,12,12,11}} },"
            " { cellType = 'int2dl4', cellGroup = 'cracks', mat = 3, cellList = {{11,12,12,11}} }}",
        "{1, 0, 0, 1e20}, {6, 0, 1e20, 1e20}", ", embeddedElementData = {{{2, " + fractureCell + "}}}");
    text.replace("E = 200, nu = 0.25", "E = 200, nu = 0");
    const QByteArray f = number(kSigma / 2);
    text.replace("NumericalSolver{", "BoundaryCondition{ id = 'P', type = 'node concentrated forces', mesh = 'm',"
                                     " properties = {{ id = 'f', dim = 2 }}, nodeValues = {{5, {" + f +
                                         ", 0}}, {10, {" + f + ", 0}}} }\nNumericalSolver{");
    text.replace("boundaryConditions = { 'fix' }", "boundaryConditions = { 'fix', 'P' }");
    return text;
}

// A straight crack from a to b (y from 0 to 1).
struct Crack {
    arma::vec a, b;
};

// The bar of barModel in quad4 or, each quad split along its rising
// diagonal, in tri3 (the second quad's cells 2 and 3), crossed by the
// straight cracks: in each cell of the second quad each crack's part, cut
// in `pieces` equal pieces, each an int2dl4 on nodes of its own listed for
// that cell, every second one turned round when `turned`; a crack along
// the diagonal lies in the lower triangle. fractures gets each int2dl4's
// cell index and crack.
QByteArray meshedBarModel(bool triangles, const std::vector<Crack>& cracks, int pieces, bool turned = false,
                          std::vector<std::pair<int, size_t>>* fractures = nullptr)
{
    QByteArray nodes = "{0,0},{1,0},{2,0},{3,0},{4,0},{0,1},{1,1},{2,1},{3,1},{4,1}";
    const QByteArray cells = triangles ? "{1,2,7},{1,7,6},{2,3,8},{2,8,7},{3,4,9},{3,9,8},{4,5,10},{4,10,9}"
                                       : "{1,2,7,6},{2,3,8,7},{3,4,9,8},{4,5,10,9}";
    const int bulkCells = triangles ? 8 : 4;
    QByteArray lines, data;
    int node = 10, cell = bulkCells;
    for (int c = 0; c < (triangles ? 2 : 1); ++c) {
        QByteArray listed;
        for (size_t k = 0; k < cracks.size(); ++k) {
            const arma::vec &a = cracks[k].a, &b = cracks[k].b;
            // The crack meets the diagonal y = x - 1 at t (a + t (b - a)).
            const double along = 1 - b(0) + a(0);
            const double t = along == 0.0 ? 1.0 : std::min(1.0, std::max(0.0, (a(0) - 1) / along));
            const double from = triangles && c == 1 ? t : 0.0, to = triangles && c == 0 ? t : 1.0;
            if (!(to > from))
                continue;
            for (int q = 0; q < pieces; ++q) {
                const double t0 = from + (to - from) * q / pieces, t1 = from + (to - from) * (q + 1) / pieces;
                arma::vec p = a + t0 * (b - a), e = a + t1 * (b - a);
                if (turned && q % 2 == 1)
                    std::swap(p, e);
                nodes += ",{" + number(p(0)) + "," + number(p(1)) + "},{" + number(e(0)) + "," + number(e(1)) + "}";
                const QByteArray i = QByteArray::number(node + 1), j = QByteArray::number(node + 2);
                lines += (lines.isEmpty() ? "{" : ",{") + i + "," + j + "," + j + "," + i + "}";
                node += 2;
                if (fractures)
                    fractures->emplace_back(cell, k);
                listed += ", " + QByteArray::number(++cell);
            }
        }
        if (!listed.isEmpty())
            data += (data.isEmpty() ? "{" : ", {") + QByteArray::number(triangles ? 3 + c : 2) + listed + "}";
    }
    QByteArray text = embeddedModel(
        "EmbeddedPE", 2,
        "nodeData = {" + nodes + "}, cellData = {{ cellType = '" + (triangles ? "tri3" : "quad4") +
            "', cellGroup = 'bulk', mat = 1, cellList = {" + cells +
            "} }, { cellType = 'int2dl4', cellGroup = 'cracks', mat = 2, cellList = {" + lines + "} }}",
        "{1, 0, 0, 1e20}, {6, 0, 1e20, 1e20}", ", embeddedElementData = {{" + data + "}}");
    text.replace("E = 200, nu = 0.25", "E = 200, nu = 0");
    const QByteArray f = number(kSigma / 2);
    text.replace("NumericalSolver{", "BoundaryCondition{ id = 'P', type = 'node concentrated forces', mesh = 'm',"
                                     " properties = {{ id = 'f', dim = 2 }}, nodeValues = {{5, {" + f +
                                         ", 0}}, {10, {" + f + ", 0}}} }\nNumericalSolver{");
    text.replace("boundaryConditions = { 'fix' }", "boundaryConditions = { 'fix', 'P' }");
    return text;
}

// The model with its jumps as dofs of "w" on ghost nodes.
QByteArray globalJumps(QByteArray text)
{
    text.replace("StateVar{ id = 'w', unit = 'm', dim = 2 }",
                 "StateVar{ id = 'w', unit = 'm', dim = 2, affectedNodes = 'both' }");
    text.replace("typeName = 'OrvaMesh.elem',", "typeName = 'OrvaMesh.elem', useGhostNodes = true,");
    text.replace("discontinuitySet = 'd',", "discontinuitySet = 'd', staticCondensation = false,");
    return text;
}

// The jump at ghost position g of the bulk element.
arma::vec ghostJump(const OvpMechanicalEmbeddedFracture* p, const OvElement* bulk, int g)
{
    return arma::vec(p->svAc(1)->value(bulk->nodeIndex(bulk->numNodes() + g)), 2);
}

// The local jump (sigma n_x s_x / Ks, sigma n_x^2 / Kn) of the crack a b
// in the bar and its jump w = u+ - u- (the positive side, which n points
// to, being on the left).
void crackJump(const arma::vec& a, const arma::vec& b, double& slip, double& normal, arma::vec& w)
{
    const arma::vec s = arma::normalise(b - a), n{-s(1), s(0)};
    normal = kSigma * n(0) * n(0) / kKn;
    slip = kSigma * n(0) * s(0) / kKs;
    w = normal * n + slip * s;
}

// The cut bar's closed form: at the points of each fracture cell (index,
// crack) its crack's local jump, and the right end sigma L / E less the
// cracks' jumps (in series), to 1e-12 relative.
void expectClosedForm(const Model& model, const std::vector<Crack>& cracks,
                      const std::vector<std::pair<int, size_t>>& fractures)
{
    const OvpMechanicalEmbeddedFracture* p = embedded(model);
    ASSERT_TRUE(p);
    arma::vec end{kSigma * 4 / kE, 0.0}, w;
    double slip = 0.0, normal = 0.0;
    for (const Crack& c : cracks) {
        crackJump(c.a, c.b, slip, normal, w);
        end -= w;
    }
    for (const auto& [f, k] : fractures) {
        crackJump(cracks[k].a, cracks[k].b, slip, normal, w);
        const double scale = std::max(normal, std::abs(slip));
        arma::vec jumps(4, arma::fill::zeros);
        ASSERT_TRUE(p->getNodalDisplacementJumps(element(model, f), jumps));
        for (int ip = 0; ip < 2; ++ip) {
            EXPECT_NEAR(jumps(2 * ip), slip, 1e-12 * scale) << f << ", " << ip;
            EXPECT_NEAR(jumps(2 * ip + 1), normal, 1e-12 * scale) << f << ", " << ip;
        }
    }
    for (int node : {4, 9})
        EXPECT_LT(arma::norm(model.nodeValue("u", node) - end), 1e-12 * arma::norm(end)) << node;
}

}  // namespace cutbar

TEST(SolidFemPhysicsEmbeddedFracture, TheEnhancedStrainOfACutQuad)
{
    // The second quad, [1, 2] x [0, 1], cut at x = 1.5: rigid maps strain
    // nothing (K M = 0), the bulk coupling is -K H M, and the bulk alone
    // gives the jumps a singular stiffness that the fracture's makes regular.
    // The jumps' rows take the bulk's traction on the fracture: for nodal
    // displacements of a linear stress field, Kwa u = -int N_e sigma n.
    useTestJoint();
    Model model;
    ASSERT_TRUE(model.loadModel(cutbar::barModel("EmbeddedPE", {1.5, 0}, {1.5, 1}))) << model.log();
    OvpMechanicalEmbeddedFracture* p = embedded(model);
    ASSERT_TRUE(p);
    const OvElement *bulk = element(model, 1), *fracture = element(model, 4);
    arma::mat X, Xf, Kaa, Kaw, Kwa, expected;
    arma::vec f;
    bulk->fillNodeMatrix(p->nodeAc(), X, false, FILL_NODES);
    fracture->fillNodeMatrix(p->nodeAc(), Xf, false, FILL_NODES);
    ASSERT_TRUE(p->elementStiffnessSubMtrcs(bulk, fracture, arma::zeros(4), Kaa, Kaw, Kwa, f, false)) << model.log();
    double L = 0.0;
    arma::vec s, t, n, c;
    initializeFractureGeometry(2, L, s, t, n, c, Xf, 4);
    arma::mat M(8, 4, arma::fill::zeros);
    elementMappingMtrx(2, M, s, X, c, L, 4, 4);
    const double scale = arma::norm(Kaa);
    EXPECT_LT(arma::norm(Kaa * M), 1e-13 * scale);
    elementStiffnessSubMtrx_Kaw(Kaa, expected, X, Xf, 2);
    EXPECT_LT(arma::norm(Kaw - expected), 1e-13 * scale);
    // n = (-1, 0), ends at y = 0 and 1; E = 200, nu = 0 (G = E / 2). u_x = e
    // x: sigma_xx = E e; u_x = g y: sigma_xy = G g; u_x = k x y: sigma_xx =
    // E k y, sigma_xy = G k x, with int (1 - y) y = 1/6, int y^2 = 1/3.
    const double e = 1e-3, g = 2e-3, k = 3e-3, E = cutbar::kE, Gs = E / 2;
    const struct {
        const char* name;
        std::function<arma::vec(double, double)> u;
        arma::vec traction;
    } fields[] = {{"stretch", [e](double x, double) { return arma::vec{e * x, 0}; }, {E * e / 2, 0, E * e / 2, 0}},
                  {"shear", [g](double, double y) { return arma::vec{g * y, 0}; }, {0, Gs * g / 2, 0, Gs * g / 2}},
                  {"bending", [k](double x, double y) { return arma::vec{k * x * y, 0}; },
                   {E * k / 6, Gs * k * 1.5 / 2, E * k / 3, Gs * k * 1.5 / 2}}};
    for (const auto& field : fields) {
        arma::vec u(8);
        for (int j = 0; j < 4; ++j)
            u.subvec(2 * j, 2 * j + 1) = field.u(X(j, 0), X(j, 1));
        EXPECT_LT(arma::norm(Kwa * u - field.traction), 1e-13 * arma::norm(field.traction)) << field.name;
    }

    arma::mat Kww, Kf(4, 4, arma::fill::zeros);
    arma::vec ff(4, arma::fill::zeros);
    elementStiffnessSubMtrx_Kww(Kaa, Kww, X, s, n, c, L, 2, 4, 4);
    EXPECT_EQ(arma::rank(Kww), 3u);
    ASSERT_TRUE(p->fillFractureElementData(fracture, arma::zeros(4), Kf, ff));
    EXPECT_EQ(arma::rank(Kww + Kf), 4u);

    // G at a point left of the fracture (h = 1) and right of it (h = 0).
    arma::mat B(4, 8, arma::fill::zeros), G;
    for (int j = 0; j < 8; ++j)
        B(j % 4, j) = 0.5 + j;
    arma::mat H(8, 8, arma::fill::zeros);
    elementHeavisideMtrx(2, H, c, X, n, 4);
    for (double x : {1.2, 1.8}) {
        p->fillGrMtrx(bulk, arma::vec{x, 0.5}, B, G);
        const double h = x < 1.5 ? 1.0 : 0.0;
        EXPECT_LT(arma::norm(G - B * (h * arma::eye(8, 8) - H) * M), 1e-13) << x;
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, ACutBarOpensAndSlidesAsTheClosedForm)
{
    // sigma_xx = sigma everywhere; the fracture carries t = sigma n_x (1, 0):
    // normal jump sigma n_x^2 / Kn, slip sigma n_x s_x / Ks, and the right
    // end moves sigma L / E plus the jump's opposite (w = u+ - u-, the
    // positive side n points to being on the left); with the jumps
    // condensed and as ghost dofs.
    using namespace cutbar;
    useTestJoint();
    const struct {
        const char* name;
        arma::vec a, b;
        double top;
    } fractures[] = {{"vertical", {1.5, 0}, {1.5, 1}, 2.0},
                     {"vertical, trapezoid", {1.5, 0}, {1.5, 1}, 2.3},
                     {"inclined", {1.2, 0}, {1.8, 1}, 2.0}};
    for (const bool condensed : {true, false}) {
        for (const char* type : {"EmbeddedPE", "EmbeddedPS"})
            for (const auto& k : fractures) {
                SCOPED_TRACE(std::string(type) + ", " + k.name + (condensed ? ", condensed" : ", ghost jumps"));
                Model model;
                const QByteArray text = barModel(type, k.a, k.b, k.top);
                ASSERT_TRUE(model.loadModel(condensed ? text : globalJumps(text))) << model.log();
                ASSERT_TRUE(model.run()) << model.log();
                OvpMechanicalEmbeddedFracture* p = embedded(model);
                ASSERT_TRUE(p);
                expectClosedForm(model, {{k.a, k.b}}, {{4, 0}});
                const arma::vec s = arma::normalise(k.b - k.a), n{-s(1), s(0)};
                const double normal = kSigma * n(0) * n(0) / kKn, slip = kSigma * n(0) * s(0) / kKs;
                // Without condensation the lower face's ghosts hold w itself.
                for (int g = 0; !condensed && g < 2; ++g)
                    EXPECT_LT(arma::norm(ghostJump(p, element(model, 1), g) - (normal * n + slip * s)), 1e-12) << g;
                OvGaussAccessor* S = p->gaussAttrAc(OvpMechanicalPhysics::GaussStress);
                for (int e = 0; e < 4; ++e)
                    for (int ip = 0; ip < S->numPoints(element(model, e)); ++ip)
                        EXPECT_LT(arma::norm(arma::vec(S->valueAt(element(model, e), ip, nullptr), 4) -
                                             arma::vec{kSigma, 0, 0, 0}),
                                  1e-12)
                            << e << ", " << ip;
            }
    }
    // The figures of the inclined fracture.
    const arma::vec s = arma::normalise(arma::vec{0.6, 1.0});
    EXPECT_NEAR(kSigma * s(1) * s(1) / kKn, 7.352941e-3, 1e-9);
    EXPECT_NEAR(-kSigma * s(1) * s(0) / kKs, -4.411765e-2, 1e-8);
}

TEST(SolidFemPhysicsEmbeddedFracture, TrianglesAndPiecesMeetTheClosedForm)
{
    // The bar in tri3 and quad4, the crack at x = 1.5, off the middle and
    // inclined, one or several pieces in each cut cell (every second one
    // turned round): sigma_xx = sigma everywhere, each piece's local jump
    // (sigma n_x s_x / Ks, sigma n_x^2 / Kn) and the right end sigma L / E
    // less the jumps, condensed and with the jumps on ghost nodes. Two
    // cracks in one cell open in series. A crack through a node parts it
    // with the uncut cells around it, and is refused where they lie on both
    // sides (the triangles' node 8, also held by the upper triangle) and
    // the crack may not end there (on the bar's border).
    using namespace cutbar;
    useTestJoint();
    const char* const through8 = "SolidFemPhysics: Fracture 9 of element 3 runs through node 8, which the uncut "
                                 "cells around it do not put on one side of it: the crack can not part it.";
    const struct {
        const char* name;
        std::vector<Crack> cracks;
        const char* refusedInTriangles;
    } rows[] = {{"x = 1.5", {{{1.5, 0}, {1.5, 1}}}, nullptr},
                {"x = 1.2", {{{1.2, 0}, {1.2, 1}}}, nullptr},
                {"inclined", {{{1.2, 0}, {1.8, 1}}}, nullptr},
                {"inclined off the middle", {{{1.1, 0}, {1.4, 1}}}, nullptr},
                {"two cracks, x = 1.3 and 1.7", {{{1.3, 0}, {1.3, 1}}, {{1.7, 0}, {1.7, 1}}}, nullptr},
                // Cracks that meet: on the top edge, on the bottom edge and
                // crossing at (1.5, 0.5), which the triangles' shared edge
                // holds (each triangle a V).
                {"a V", {{{1.2, 0}, {1.5, 1}}, {{1.8, 0}, {1.5, 1}}}, nullptr},
                {"a V, apart", {{{1.2, 0}, {1.5, 1}}, {{1.8, 0}, {1.51, 1}}}, nullptr},
                {"a Lambda", {{{1.5, 0}, {1.2, 1}}, {{1.5, 0}, {1.8, 1}}}, nullptr},
                {"an X", {{{1.2, 0}, {1.8, 1}}, {{1.8, 0}, {1.2, 1}}}, nullptr},
                {"a steep X", {{{1.35, 0}, {1.65, 1}}, {{1.65, 0}, {1.35, 1}}}, nullptr},
                {"through node 8", {{{1.5, 0}, {2, 1}}}, through8},
                // Within a millionth of the cell of node 8: through it.
                {"beside node 8", {{{1.5, 0}, {2 + 4e-8, 1}}}, through8},
                {"along the diagonal", {{{1, 0}, {2, 1}}}, through8}};
    for (const bool triangles : {true, false})
        for (const auto& k : rows)
            for (const int pieces : {1, 2, 3})
                for (const bool condensed : {true, false}) {
                    SCOPED_TRACE(std::string(triangles ? "tri3, " : "quad4, ") + k.name + ", " +
                                 std::to_string(pieces) + (condensed ? " pieces, condensed" : " pieces, ghost jumps"));
                    std::vector<std::pair<int, size_t>> fractures;
                    const QByteArray text = meshedBarModel(triangles, k.cracks, pieces, pieces > 1, &fractures);
                    Model model;
                    if (triangles && k.refusedInTriangles) {
                        EXPECT_FALSE(model.loadModel(condensed ? text : globalJumps(text)));
                        EXPECT_TRUE(model.logged(k.refusedInTriangles)) << model.log();
                        continue;
                    }
                    ASSERT_TRUE(model.loadModel(condensed ? text : globalJumps(text))) << model.log();
                    ASSERT_TRUE(model.run()) << model.log();
                    expectClosedForm(model, k.cracks, fractures);
                }
}

TEST(SolidFemPhysicsEmbeddedFracture, CutsThatCanNotBeFormedAreRefusedAtLoad)
{
    // A fracture beside the quad it is listed for leaves all its nodes on
    // one side; two pieces that meet at a kink part the quad's nodes two
    // ways, which a jump per piece can not form; a crack that ends on
    // another inside the quad would run on across it; a fracture whose
    // ends coincide has no line.
    using namespace cutbar;
    useTestJoint();
    QByteArray kinked = meshedBarModel(false, {{{1.5, 0}, {1.5, 1}}}, 2);
    ASSERT_TRUE(kinked.contains("{1.5,1}}, cellData"));
    kinked.replace("{1.5,1}}, cellData", "{2,0.9}}, cellData");
    // The second crack ends on the first at (1.5, 0.5), inside the quad.
    QByteArray branch = meshedBarModel(false, {{{1.5, 0}, {1.5, 1}}, {{1.8, 0}, {1.75, 1}}}, 1);
    ASSERT_TRUE(branch.contains("{1.75,1}}, cellData"));
    branch.replace("{1.75,1}}, cellData", "{1.5,0.5}}, cellData");
    const struct {
        QByteArray model, message;
    } cases[] = {{barModel("EmbeddedPE", {2.5, 0}, {2.5, 1}),
                  "SolidFemPhysics: Fracture 5 leaves every node of element 2 on one side: it does not cut the "
                  "element."},
                 {kinked, "SolidFemPhysics: Fracture 6 meets another fracture of element 2 that parts its nodes "
                          "otherwise: a kinked crack needs an element per piece."},
                 {branch, "SolidFemPhysics: Fracture 6 of element 2 ends on fracture 5 inside the element, at (1.5, "
                          "0.5): no cut of the element forms a crack that branches there."},
                 {barModel("EmbeddedPE", {1.5, 0.5}, {1.5, 0.5}),
                  "SolidFemPhysics: Fracture 5 of element 2 has no length: its end points coincide."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.constData());
        Model model;
        EXPECT_FALSE(model.loadModel(c.model));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, AFailedFracturePointFailsTheCutElement)
{
    // The listed fracture's joint fails (Kn < 0): result 1, not a silent 0.
    useTestJoint();
    Model model;
    ASSERT_TRUE(model.loadModel(cutbar::barModel("EmbeddedPE", {1.5, 0}, {1.5, 1}, 2.0, "6"))) << model.log();
    ElementSets sets(8, true);
    EXPECT_EQ(embedded(model)->fillElementData(element(model, 1), sets.matrices, sets.vectors),
              OvpFemPhysics::FemResultType(1));
    EXPECT_TRUE(model.logged("SolidFemPhysics: Error evaluating the mechanical constitutive model."));
}

TEST(SolidFemPhysicsEmbeddedFracture, WithoutCondensationTheCutCellGainsFourGhostNodes)
{
    // The bar's groups use nodes 1 .. 10 of 12: new ghosts mirror nodes 11
    // and 12, after any ghost the mesh holds of its own, and the second
    // quad, cut by one int2dl4 (11, 12, 12, 11), takes their copies in that
    // order with the jump dofs on each; the other quads keep the
    // displacements only. The run meets the closed form either way.
    using namespace cutbar;
    useTestJoint();
    const arma::vec a{1.2, 0}, b{1.8, 1}, s = arma::normalise(b - a), n{-s(1), s(0)};
    const arma::vec jump = kSigma * n(0) * n(0) / kKn * n + kSigma * n(0) * s(0) / kKs * s;
    const QByteArray text = barModel("EmbeddedPE", a, b);
    Model condensed;
    ASSERT_TRUE(condensed.loadModel(text)) << condensed.log();
    EXPECT_EQ(condensed.mesh()->numGhostNodes(), 0);
    EXPECT_EQ(element(condensed, 1)->numGhostNodes(), 0);
    for (const int own : {0, 1}) {
        SCOPED_TRACE(own);
        QByteArray withGhosts = globalJumps(text);
        if (own)
            withGhosts.replace("useGhostNodes = true,", "useGhostNodes = true, ghostData = {{9, 9}},");
        Model global;
        ASSERT_TRUE(global.loadModel(withGhosts)) << global.log();
        OvpMechanicalEmbeddedFracture* p = embedded(global);
        ASSERT_TRUE(p);
        ASSERT_EQ(global.mesh()->numGhostNodes(), own + 2);
        for (int g = 0; g < 2; ++g)
            EXPECT_EQ(arma::norm(arma::vec(p->nodeAc()->value(OvMesh::setGhostFlag(own + g)), 2) -
                                 arma::vec(p->nodeAc()->value(10 + g), 2)),
                      0.0)
                << g;
        const OvElement* bulk = element(global, 1);
        ASSERT_EQ(bulk->numGhostNodes(), 4);
        const int ghosts[] = {0, 1, 1, 0};
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(bulk->nodeIndex(4 + g), OvMesh::setGhostFlag(own + ghosts[g])) << g;
        const OvElementDof* map = p->dofMapping(bulk);
        ASSERT_TRUE(map);
        ASSERT_EQ(map->numNodes(), 8);
        EXPECT_EQ(map->numDof(), 16);
        for (int node = 0; node < 8; ++node) {
            const int base = p->baseDof(node < 4 ? 0 : 1);
            EXPECT_EQ(map->nodeDofList(node), (QList<int>{base, base + 1})) << node;
        }
        for (int e : {0, 2, 3}) {
            EXPECT_EQ(element(global, e)->numGhostNodes(), 0) << e;
            EXPECT_EQ(p->dofMapping(element(global, e))->numDof(), 8) << e;
        }

        // Its system at rest: [Kaa Kaw; Kwa Kww] on the displacement and
        // the lower face's rows, nothing on the upper face's; its Schur
        // complement is the condensed stiffness.
        ElementSets full(16, true), reduced(8, true);
        ASSERT_EQ(p->fillElementData(bulk, full.matrices, full.vectors), OvpFemPhysics::FemOk) << global.log();
        ASSERT_EQ(embedded(condensed)->fillElementData(element(condensed, 1), reduced.matrices, reduced.vectors),
                  OvpFemPhysics::FemOk)
            << condensed.log();
        const arma::mat K = full.matrices.matrix(OVP_FEM_K_MATRIX), Kc = reduced.matrices.matrix(OVP_FEM_K_MATRIX);
        ASSERT_EQ(K.n_rows, 16u);
        ASSERT_EQ(Kc.n_rows, 8u);
        // The upper face's rows and columns are never written: exactly 0.
        EXPECT_EQ(arma::abs(K.rows(12, 15)).max(), 0.0);
        EXPECT_EQ(arma::abs(K.cols(12, 15)).max(), 0.0);
        const arma::mat Kaa = K.submat(0, 0, 7, 7), Kaw = K.submat(0, 8, 7, 11), Kwa = K.submat(8, 0, 11, 7),
                        Kww = K.submat(8, 8, 11, 11);
        EXPECT_LT(arma::abs(Kaa - Kaw * arma::solve(Kww, Kwa) - Kc).max(), 1e-12 * arma::abs(Kc).max());
        // At rest no internal force: every strain and jump is exactly 0, so is every product.
        EXPECT_EQ(arma::abs(full.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR)).max(), 0.0);

        ASSERT_TRUE(global.run()) << global.log();
        for (int g = 0; g < 2; ++g)
            EXPECT_LT(arma::norm(ghostJump(p, bulk, g) - jump), 1e-12) << g;
        const arma::vec end = arma::vec{kSigma * 4 / cutbar::kE, 0.0} - jump;
        EXPECT_LT(arma::norm(global.nodeValue("u", 4) - end), 1e-12);
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, GhostJumpsAgreeWithTheCondensedRunUnderBending)
{
    // The bar's end pulled and sheared: no uniform field, yet a jump of one
    // cut cell is the same unknown condensed or global, so both runs give
    // the same displacements, jumps and tractions up to rounding.
    using namespace cutbar;
    useTestJoint();
    QByteArray text = barModel("EmbeddedPE", {1.2, 0}, {1.8, 1}, 2.3);
    const QByteArray f = number(kSigma / 2);
    text.replace("{5, {" + f + ", 0}}, {10, {" + f + ", 0}}", "{5, {" + f + ", 1}}, {10, {" + f + ", 1}}");
    Model condensed, global;
    ASSERT_TRUE(condensed.loadModel(text)) << condensed.log();
    ASSERT_TRUE(global.loadModel(globalJumps(text))) << global.log();
    ASSERT_TRUE(condensed.run()) << condensed.log();
    ASSERT_TRUE(global.run()) << global.log();
    arma::mat uc(2, 10), ug(2, 10);
    for (int node = 0; node < 10; ++node) {
        uc.col(node) = condensed.nodeValue("u", node);
        ug.col(node) = global.nodeValue("u", node);
    }
    const double scale = arma::abs(uc).max();
    EXPECT_LT(arma::abs(ug - uc).max(), 1e-12 * scale);
    // Not the uniaxial field: the ends of the right edge differ in x.
    EXPECT_GT(std::abs(uc(0, 4) - uc(0, 9)), 1e-3 * scale);
    arma::vec jc(4, arma::fill::zeros), jg(4, arma::fill::zeros);
    ASSERT_TRUE(embedded(condensed)->getNodalDisplacementJumps(element(condensed, 4), jc));
    ASSERT_TRUE(embedded(global)->getNodalDisplacementJumps(element(global, 4), jg));
    EXPECT_LT(arma::abs(jg - jc).max(), 1e-12 * arma::abs(jc).max());
    EXPECT_GT(std::abs(jc(1) - jc(3)), 1e-3 * arma::abs(jc).max());
    OvGaussAccessor* Sc = embedded(condensed)->mechanicPoint()->savedAc(OvpMechanicPoint::newStress);
    OvGaussAccessor* Sg = embedded(global)->mechanicPoint()->savedAc(OvpMechanicPoint::newStress);
    for (int e : {1, 4})
        for (int ip = 0; ip < Sc->numPoints(element(condensed, e)); ++ip) {
            const arma::vec a(Sc->valueAt(element(condensed, e), ip, nullptr), 4),
                b(Sg->valueAt(element(global, e), ip, nullptr), 4);
            EXPECT_LT(arma::abs(b - a).max(), 1e-12 * arma::abs(a).max()) << e << ", " << ip;
        }
}

TEST(SolidFemPhysicsEmbeddedFracture, GhostJumpsAreRefusedWhereTheyCanNotLive)
{
    using namespace cutbar;
    useTestJoint();
    const QByteArray text = globalJumps(barModel("EmbeddedPE", {1.5, 0}, {1.5, 1}));
    const QByteArray misplaced = "SolidFemPhysics: Physics 'p': without 'staticCondensation' fracture 5 of element 2 "
                                 "needs nodes numbered after the element groups' ones, its faces on the same two "
                                 "nodes.";
    const struct {
        const char* from;
        const char* to;
        QByteArray message;
    } cases[] = {
        {"useGhostNodes = true,", "",
         "SolidFemPhysics: Physics 'p': without 'staticCondensation' the jumps need ghost nodes: mesh 'm' has none "
         "(useGhostNodes = true)."},
        {", affectedNodes = 'both'", "",
         "SolidFemPhysics: Physics 'p': without 'staticCondensation' the state variable 'w' needs affectedNodes = "
         "'both'."},
        // The faces on their own nodes, and a fracture on the groups' nodes.
        {"mat = 2, cellList = {{11,12,12,11}}", "mat = 2, cellList = {{11,12,11,12}}", misplaced},
        {"mat = 2, cellList = {{11,12,12,11}}", "mat = 2, cellList = {{2,12,12,2}}", misplaced}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.constData());
        QByteArray model = text;
        ASSERT_TRUE(model.contains(c.from));
        model.replace(c.from, c.to);
        Model m;
        EXPECT_FALSE(m.loadModel(model));
        EXPECT_TRUE(m.logged(c.message)) << m.log();
    }
}

TEST(SolidFemPhysicsEmbeddedFracture, ARestoredBarStartsFromItsAcceptedJumps)
{
    // Saved after a first step and restored into a fresh model: the
    // fracture's accepted local jumps (condensed) or the ghosts' jumps
    // (global) are back before any step, the ghosts not added twice, and
    // the next step meets the closed form again.
    using namespace cutbar;
    useTestJoint();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const arma::vec a{1.2, 0}, b{1.8, 1}, s = arma::normalise(b - a), n{-s(1), s(0)};
    const double normal = kSigma * n(0) * n(0) / kKn, slip = kSigma * n(0) * s(0) / kKs;
    QByteArray file;
    const auto script = [&](bool restore) {
        return QByteArray("local restore = ") + (restore ? "true" : "false") + R"(
local s = fem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',
  iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0,
  loadMaxIncrement = 0.0, tolerance = 1e-10 })
local d = StateDump{ mode = restore and 'restore' or 'file', file = ')" + file + R"(',
  saveAndRestore = not restore or nil }
d:addGroupItem(modelData:mesh('m'))
d:addGroupItem(s)
if restore then
  if not (d:init() and d:load()) then error('not restored') end
  restored()
end
local _, converged = fem.step(s, restore and 2 or 1)
if not converged then error('not converged') end
if not restore and not (d:init() and d:save()) then error('not saved') end
d:flush()
fem.release(s)
print('script done')
)";
    };
    for (const bool condensed : {true, false}) {
        SCOPED_TRACE(condensed ? "condensed" : "ghost jumps");
        // A file per mode: their dumps hold different items.
        file = (dir.path() + (condensed ? "/condensed.dmp" : "/global.dmp")).toUtf8();
        const auto model = [&](bool restore) {
            QByteArray text = barModel("EmbeddedPE", a, b);
            text.replace("function ProcessScript()\nfem.solve('p', 'ns')\nend\n",
                         "function ProcessScript()\n" + script(restore) + "end\n");
            return condensed ? text : globalJumps(text);
        };
        {
            Model saving;
            ASSERT_TRUE(saving.loadModel(model(false))) << saving.log();
            ASSERT_TRUE(saving.run()) << saving.log();
            ASSERT_TRUE(saving.logged("script done")) << saving.log();
        }
        Model restored;
        ASSERT_TRUE(restored.loadModel(model(true))) << restored.log();
        OvpMechanicalEmbeddedFracture* p = embedded(restored);
        ASSERT_TRUE(p);
        int checked = 0;
        std::function<void()> hook = [&] {
            ++checked;
            OvGaussAccessor* old = p->mechanicPoint()->savedAc(OvpMechanicPoint::oldStrain);
            for (int ip = 0; ip < 2; ++ip) {
                const double* e = old->valueAt(element(restored, 4), ip, nullptr);
                EXPECT_NEAR(e[1], normal, 1e-12) << ip;
                EXPECT_NEAR(e[3], slip, 1e-12) << ip;
            }
            EXPECT_EQ(restored.mesh()->numGhostNodes(), condensed ? 0 : 2);
            EXPECT_EQ(element(restored, 1)->numGhostNodes(), condensed ? 0 : 4);
            for (int g = 0; !condensed && g < 2; ++g)
                EXPECT_LT(arma::norm(ghostJump(p, element(restored, 1), g) - (normal * n + slip * s)), 1e-12) << g;
        };
        lua_State* L = restored.simulation().env()->state();
        lua_pushlightuserdata(L, &hook);
        lua_pushcclosure(
            L,
            [](lua_State* S) {
                (*static_cast<std::function<void()>*>(lua_touserdata(S, lua_upvalueindex(1))))();
                return 0;
            },
            1);
        lua_setglobal(L, "restored");
        ASSERT_TRUE(restored.run()) << restored.log();
        ASSERT_TRUE(restored.logged("script done")) << restored.log();
        EXPECT_EQ(checked, 1);
        const arma::vec end = arma::vec{kSigma * 4 / cutbar::kE, 0.0} - (normal * n + slip * s);
        for (int node : {4, 9})
            EXPECT_LT(arma::norm(restored.nodeValue("u", node) - end), 1e-12) << node;
    }
}
