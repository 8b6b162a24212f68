// The embedded-discontinuity mechanics ("embeddedPE") on four unit quads
// over [0, 4] x [0, 1] with a polyline crossing the second one: the shared
// segment operations against hand values, the cut bar's jumps and end
// displacement against the closed form, condensed and with global jumps on
// ghost nodes, and the refusals.

#include "tests/EfemElementSets.h"
#include "tests/EfemEmbeddedBar.h"
#include "tests/EfemModelFixture.h"

#include "physics/EfemEmbeddedOperations.h"
#include "physics/EfemMechanicEmbeddedFracture.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvMesh.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "unit/Unit.h"

#include <luakit/LuaEnv.h>
#include <lua.h>

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>

namespace {

namespace Ops = EfemEmbeddedOperations;

using namespace embeddedbar;

bool loadBar(OvModelHarness& model, const arma::vec& a, const arma::vec& b, const QByteArray& keys,
             const QByteArray& type = "embeddedPE", const QByteArray& script = "fem.solve('p', 'ns')\n")
{
    return model.loadModel(OvModelHarness::withScript(barModel(a, b, keys, type), script));
}

EfemMechanicEmbeddedFracture* physics(const OvModelHarness& model)
{
    return dynamic_cast<EfemMechanicEmbeddedFracture*>(model.data()->solutionData()->physics().value("p"));
}

const OvElement* cell(const OvModelHarness& model, int i)
{
    return static_cast<const OvElement*>(static_cast<OvCellMesh*>(model.mesh("m"))->cell(i));
}

arma::vec nodeValue(const OvModelHarness& model, const char* id, int node)
{
    const OvLogCategory logger(QStringLiteral("test.efem"));
    std::unique_ptr<OvValueAccessor> acc(model.mesh("m")->nodeValueAccessor(id, Unit(), logger));
    return arma::vec(acc->value(node), 2);
}

// The accepted end jumps of the cut quad equal jump at both ends, and from
// them a converged state needs no correction: the first evaluation meets
// the tolerance. From zero jumps (when asked) it does not.
void expectConvergedFromAcceptedJumps(const OvModelHarness& model, EfemMechanicEmbeddedFracture* p,
                                      const arma::vec& jump, bool fromZeroToo)
{
    const OvElement* e = cell(model, 1);
    arma::vec w(4), u(8), fu(8, arma::fill::zeros), fw(4, arma::fill::zeros);
    p->getFractureDisplacementJumps(e, w);
    EXPECT_LT(arma::norm(w - arma::join_cols(jump, jump)), 1e-12);
    for (int i = 0; i < 4; ++i)
        u.subvec(2 * i, 2 * i + 1) = nodeValue(model, "u", e->nodeIndex(i));
    arma::mat Kuu(8, 8, arma::fill::zeros), Kuw(8, 4, arma::fill::zeros), Kwu(4, 8, arma::fill::zeros),
        Kww(4, 4, arma::fill::zeros);
    ASSERT_EQ(p->fillEnrichedElementSubData(e, u, w, Kuu, Kuw, Kwu, Kww, fu, fw), OvpFemPhysics::FemOk);
    EXPECT_LT(arma::norm(fw), 1e-5);
    if (!fromZeroToo)
        return;
    fw.zeros();
    ASSERT_EQ(p->fillEnrichedElementSubData(e, u, arma::vec(4, arma::fill::zeros), Kuu, Kuw, Kwu, Kww, fu, fw),
              OvpFemPhysics::FemOk);
    EXPECT_GT(arma::norm(fw), 1.0);
}

TEST(EfemEmbeddedOperations, SegmentFrameStiffnessAndHeaviside)
{
    arma::mat R(2, 2), D(2, 2, arma::fill::ones);
    arma::vec r(2);
    Ops::fillLocalConstitutiveMatrix(3, 5, arma::vec{1, 2}, r, D);
    EXPECT_EQ(arma::norm(D - arma::mat{{3, 0}, {0, 5}}), 0.0);
    EXPECT_EQ(arma::norm(r - arma::vec{3, 10}), 0.0);
    // Left of a segment going up (normal -x) is 1, on it 1, right of it 0.
    arma::mat H(8, 8, arma::fill::ones);
    const arma::mat X = {{-1, 0}, {0, 0}, {1, 0}, {0, 2}};
    Ops::fillHeavisideMatrix(2, H, X, arma::vec{0, 0}, arma::vec{-1, 0});
    EXPECT_EQ(arma::norm(H - arma::diagmat(arma::vec{1, 1, 1, 1, 0, 0, 1, 1})), 0.0);
    EXPECT_EQ(Ops::heavisideValue(arma::vec{arma::datum::nan, 0}, arma::vec{0, 0}, arma::vec{1, 0}), 0.0);
    // Full assembly and condensation of one block system.
    const arma::mat Kaa = {{4.0, 1.0}, {1.0, 3.0}}, Kab = arma::mat{1.0, 2.0}.t(), Kbb = arma::mat(1, 1, arma::fill::value(5.0));
    const arma::vec Fa{1, 2}, Fb{7};
    arma::mat K(3, 3);
    arma::vec F(3);
    ASSERT_TRUE(Ops::assembleEnrichedElementSystem(false, true, true, K, Kaa, Kab, Kbb, F, Fa, Fb));
    EXPECT_EQ(arma::norm(K - arma::mat{{4, 1, 1}, {1, 3, 2}, {1, 2, 5}}), 0.0);
    EXPECT_EQ(arma::norm(F - arma::vec{1, 2, 7}), 0.0);
    ASSERT_TRUE(Ops::assembleEnrichedElementSystem(true, true, true, K, Kaa, Kab, Kbb, F, Fa, Fb));
    EXPECT_LT(arma::norm(K - arma::mat{{3.8, 0.6}, {0.6, 2.2}}), 1e-14);
    EXPECT_EQ(arma::norm(F - Fa), 0.0);
    bool a = false, b = false, c = true;
    EXPECT_TRUE(Ops::dofByElement(&a, &b, &c));
    EXPECT_TRUE(a && b && !c);
    EXPECT_TRUE(Ops::dofByElement(nullptr, nullptr, nullptr));
}

TEST(EfemEmbeddedOperations, JumpConditionsGoToTheGhostCopies)
{
    // Nodes 10..13 are the line elements' (firstMirrored 10 of 14), their
    // ghosts from 20: a condition at 11 and 13 reaches ghosts 21 and 23, one
    // at a regular node (3) or past the mesh (14) is dropped.
    QList<int> nodes{7}, dofs{0};
    QList<double> values{0.5};
    EXPECT_EQ(Ops::mapJumpConditionsToGhosts({3, 11, 13, 14}, {0, 1, 0, 1}, {1.0, 2.0, 3.0, 4.0}, 10, 14, 20, nodes,
                                             dofs, values),
              2);
    EXPECT_EQ(nodes, (QList<int>{7, OvMesh::setGhostFlag(21), OvMesh::setGhostFlag(23)}));
    EXPECT_EQ(dofs, (QList<int>{0, 1, 0}));
    EXPECT_EQ(values, (QList<double>{0.5, 2.0, 3.0}));
    // No ghosts: nothing.
    EXPECT_EQ(Ops::mapJumpConditionsToGhosts({11}, {0}, {1.0}, 10, 14, -1, nodes, dofs, values), 0);
    EXPECT_EQ(nodes.size(), 3);
}

TEST(EfemEmbeddedModel, SegmentFramesFromTheDiscontinuitySet)
{
    // The vertical crack's record (1.5, 0) -> (1.5, 1) or the reverse.
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(loadBar(model, {1.5, 0}, {1.5, 1}, ", staticCondensation = true")) << model.log();
    EfemMechanicEmbeddedFracture* p = physics(model);
    ASSERT_TRUE(p);
    const auto& segments = p->discontinuitySet()->cell2DPolylineIntersections(cell(model, 1));
    ASSERT_EQ(segments.size(), 1);
    arma::vec middle, t, n(2);
    arma::mat R(2, 2);
    Ops::fillSegmentGeometry(segments[0], middle, t, n);
    Ops::fillSegmentRotationMatrix(segments[0], R);
    EXPECT_LT(arma::norm(middle - arma::vec{1.5, 0.5}), 1e-14);
    const double up = t(1) > 0 ? 1.0 : -1.0;
    EXPECT_LT(arma::norm(t - arma::vec{0, up}), 1e-14);
    EXPECT_LT(arma::norm(n - arma::vec{-up, 0}), 1e-14);
    EXPECT_LT(arma::norm(R - arma::mat{{0, up}, {-up, 0}}), 1e-14);
    // Equal end jumps move every node by that jump.
    arma::mat X, M;
    cell(model, 1)->fillNodeMatrix(p->nodeAc(), X, false, FILL_NODES);
    p->elementMappingMtrx(cell(model, 1), X, M);
    ASSERT_EQ(M.n_rows, 8u);
    ASSERT_EQ(M.n_cols, 4u);
    EXPECT_LT(arma::norm(M * arma::vec{0.3, -0.2, 0.3, -0.2} - arma::repmat(arma::vec{0.3, -0.2}, 4, 1)), 1e-14);
    EXPECT_TRUE(p->discontinuitySet()->cell2DPolylineIntersections(cell(model, 0)).isEmpty());
}

// sigma_xx = sigma everywhere; the crack carries t = sigma n_x (1, 0):
// normal jump sigma n_x^2 / Kn, slip sigma n_x s_x / Ks (s, n of the record's
// order), and the right end moves sigma L / E and the jump w = u+ - u- (the
// positive side is the one n points to).
TEST(EfemEmbeddedModel, ACutBarOpensAndSlidesAsTheClosedForm)
{
    const struct {
        const char* name;
        arma::vec a, b;
        QByteArray keys;
    } cases[] = {{"vertical, condensed", {1.5, 0}, {1.5, 1}, ", staticCondensation = true"},
                 {"inclined, condensed", {1.2, 0}, {1.8, 1}, ", staticCondensation = true"},
                 {"inclined downwards, condensed", {1.8, 1}, {1.2, 0}, ", staticCondensation = true"},
                 {"vertical, global jumps", {1.5, 0}, {1.5, 1}, ", staticCondensation = false"},
                 {"inclined, global jumps", {1.2, 0}, {1.8, 1}, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OvModelHarness model(ORVA_PLUGIN_DIR);
        // Two steps of the nonlinear solver under the full load: the second
        // starts from the accepted first.
        ASSERT_TRUE(loadBar(model, c.a, c.b, c.keys, "embeddedPE",
                            "local s = efem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load "
                            "control', iterationsStrategy = 'load control', newtonRaphsonMode = 'full', "
                            "loadPredictorIncrement = 1.0, loadMaxIncrement = 0.0, tolerance = 1e-10 },"
                            " { noPreProcessing = true, noPostProcessing = true })\n"
                            "for step = 1, 2 do\n"
                            "  local _, _, converged = efem.step(s, step, true)\n"
                            "  if converged ~= 1 then error('not converged') end\n"
                            "end\n"))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        EfemMechanicEmbeddedFracture* p = physics(model);
        ASSERT_TRUE(p);
        const OvCompact2DSegmentCellIntersection* s = p->discontinuitySet()->cell2DPolylineIntersections(cell(model, 1))[0];
        arma::vec middle, t, n(2);
        Ops::fillSegmentGeometry(s, middle, t, n);
        const double normal = kSigma * n(0) * n(0) / kKn, slip = kSigma * n(0) * t(0) / kKs;
        // The right end is on the negative side when n points left.
        const double side = n(0) < 0 ? 1.0 : -1.0;
        const arma::vec end = arma::vec{kSigma * 4 / kE, 0.0} - side * (normal * n + slip * t);
        for (int node : {4, 9})
            EXPECT_LT(arma::norm(nodeValue(model, "u", node) - end), 1e-12) << node;
        // With global jumps, the ghost copies of the line element's nodes
        // hold the end jumps (no rotation: both the same).
        const bool global = !c.keys.contains("true");
        if (global) {
            const OvElement* e = cell(model, 1);
            QVector<int> nodes(e->numNodes() + e->numGhostNodes());
            e->nodes(nodes.data(), true);
            ASSERT_EQ(e->numGhostNodes(), 2);
            for (int g = 0; g < 2; ++g)
                EXPECT_LT(arma::norm(nodeValue(model, "w", nodes[4 + g]) - (normal * n + slip * t)), 1e-12) << g;
            // The physics owns one dof map per cut element and per cell type,
            // the same at every call (the assembler frees none).
            EXPECT_EQ(p->dofMapping(e), p->dofMapping(e));
            EXPECT_NE(p->dofMapping(e), p->dofMapping(e->type()));
            EXPECT_EQ(p->dofMapping(cell(model, 0)), p->dofMapping(cell(model, 0)->type()));
        }
        // The line element's points keep the local jump and traction (slip
        // and shear in xy, opening and normal traction in yy), accepted
        // with the step.
        OvpMechanicPoint* mp = p->auxiliaryPhysics()->mechanicPoint();
        const OvElement* line = cell(model, 4);
        for (int i = 0; i < 2; ++i) {
            for (int code : {OvpMechanicPoint::newStrain, OvpMechanicPoint::oldStrain}) {
                const double* v = mp->savedAc(code)->valueAt(line, i, nullptr);
                EXPECT_NEAR(v[1], normal, 1e-12) << i;
                EXPECT_NEAR(v[3], slip, 1e-12) << i;
            }
            const double* v = mp->savedAc(OvpMechanicPoint::oldStress)->valueAt(line, i, nullptr);
            EXPECT_NEAR(v[1], kKn * normal, 1e-9) << i;
            EXPECT_NEAR(v[3], kKs * slip, 1e-9) << i;
        }
        if (!global)
            expectConvergedFromAcceptedJumps(model, p, normal * n + slip * t, true);
        EfemElementSets sets(global ? 12 : 8);
        ASSERT_EQ(p->fillElementData(cell(model, 1), sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
            << model.log();
        // 8 regular dofs and 4 jumps: condensed 8 x 8, else 12 x 12.
        EXPECT_EQ(sets.K().n_rows, global ? 12u : 8u);
        EXPECT_EQ(sets.K().n_cols, global ? 12u : 8u);
    }
    // The figures of the inclined crack.
    const arma::vec s = arma::normalise(arma::vec{0.6, 1.0});
    EXPECT_NEAR(kSigma * s(1) * s(1) / kKn, 7.352941e-3, 1e-9);
    EXPECT_NEAR(-kSigma * s(1) * s(0) / kKs, -4.411765e-2, 1e-8);
}

// A straight crack through a and b (y from 0 to 1).
struct Crack {
    arma::vec a, b;
};

// The bar of barModel in quad4 or, each quad split along its rising
// diagonal, in tri3, crossed by the cracks, each a polyline through its a
// and b with a vertex wherever one of the cut cells' parts of it is cut in
// `pieces`.
QByteArray meshedBar(bool triangles, const std::vector<Crack>& cracks, int pieces, const QByteArray& keys)
{
    QByteArray text = barModel(cracks[0].a, cracks[0].b, keys);
    if (triangles) {
        const QByteArray quads = "cellType = 'quad4', cellGroup = 'bulk', mat = 1,"
                                 " cellList = {{1,2,7,6},{2,3,8,7},{3,4,9,8},{4,5,10,9}}";
        EXPECT_TRUE(text.contains(quads));
        text.replace(quads, "cellType = 'tri3', cellGroup = 'bulk', mat = 1, cellList = {{1,2,7},{1,7,6},{2,3,8},"
                            "{2,8,7},{3,4,9},{3,9,8},{4,5,10},{4,10,9}}");
    }
    QByteArray lines;
    for (size_t c = 0; c < cracks.size(); ++c) {
        const arma::vec &a = cracks[c].a, &b = cracks[c].b;
        // The crack meets the second quad's diagonal y = x - 1 at t (a + t (b - a)).
        const double along = 1 - b(0) + a(0);
        const double t = along == 0.0 ? 1.0 : std::min(1.0, std::max(0.0, (a(0) - 1) / along));
        std::vector<std::pair<double, double>> parts{{0, 1}};
        if (triangles)
            parts = {{0, t}, {t, 1}};
        std::vector<double> ts{-1};
        for (const auto& part : parts)
            for (int k = 1; k < pieces && part.second > part.first; ++k)
                ts.push_back(part.first + (part.second - part.first) * k / pieces);
        ts.push_back(2);
        QByteArray polyline = "polyline = {";
        for (size_t k = 0; k < ts.size(); ++k) {
            const arma::vec x = a + ts[k] * (b - a);
            polyline += (k ? ", {" : "{") + number(x(0)) + ", " + number(x(1)) + "}";
        }
        lines += (c ? ", { id = '" : "{ id = '") + QByteArray(1, char('a' + c)) +
                 "', cellGroup = 'cracks', mat = 1, " + polyline + "} }";
    }
    const int from = text.indexOf("{ id = 'a', cellGroup = 'cracks'"), to = text.indexOf("}} }} }", from);
    EXPECT_GT(from, 0);
    EXPECT_GT(to, from);
    return text.replace(from, to + 4 - from, lines);
}

// The local jump (slip sigma n_x s_x / Ks, opening sigma n_x^2 / Kn) of the
// crack a b in the bar and its jump w = u+ - u- (the positive side, which
// n points to, on the left).
void crackJump(const Crack& c, double& slip, double& normal, arma::vec& w)
{
    const arma::vec s = arma::normalise(c.b - c.a), n{-s(1), s(0)};
    normal = kSigma * n(0) * n(0) / kKn;
    slip = kSigma * n(0) * s(0) / kKs;
    w = normal * n + slip * s;
}

// The bar in tri3 and quad4, the crack at x = 1.5, off the middle and
// inclined, one or several pieces in each cut cell: sigma_xx = sigma
// everywhere, each piece's local jump (sigma n_x s_x / Ks, sigma n_x^2 /
// Kn) at its line element's points and the right end sigma L / E less the
// jumps, condensed and with global jumps. Two cracks in one cell open in
// series. A crack through a node, along the diagonal or the edge x = 2
// parts the nodes on its line with the uncut cells around them, and is
// refused, naming the node, where they lie on both sides or there are none
// (the triangles' node 8, also held by the upper triangle; an edge's node
// whose other cell holds a piece too), all on the bar's border, where the
// crack runs out of the mesh and may not end: which, the set's pieces
// decide.
TEST(EfemEmbeddedModel, TrianglesAndPiecesMeetTheClosedForm)
{
    const char* const through8 = "Efem: Crack piece 1 of element 3 runs through node 8, which the uncut cells "
                                 "around it do not put on one side of it: the crack can not part it.";
    const char* const through3 = "Efem: Crack piece 1 of element 2 runs through node 3, which the uncut cells "
                                 "around it do not put on one side of it: the crack can not part it.";
    // The refusal a mesh (quad4, tri3) may answer with, none for the closed
    // form; always: whatever the pieces.
    const struct {
        const char* name;
        std::vector<Crack> cracks;
        const char* refusal[2];
        bool always;
    } rows[] = {{"x = 1.5", {{{1.5, 0}, {1.5, 1}}}, {nullptr, nullptr}, false},
                {"x = 1.2", {{{1.2, 0}, {1.2, 1}}}, {nullptr, nullptr}, false},
                {"inclined", {{{1.2, 0}, {1.8, 1}}}, {nullptr, nullptr}, false},
                {"inclined off the middle", {{{1.1, 0}, {1.4, 1}}}, {nullptr, nullptr}, false},
                {"two cracks, x = 1.3 and 1.7",
                 {{{1.3, 0}, {1.3, 1}}, {{1.7, 0}, {1.7, 1}}},
                 {nullptr, nullptr},
                 false},
                // The second cuts the quad's corner (2, 0) off, parting its
                // nodes otherwise than the first, and goes on in the next quad.
                {"two cracks, one across a corner",
                 {{{1.3, 0}, {1.3, 1}}, {{1.8, 0}, {2.4, 1}}},
                 {nullptr, nullptr},
                 false},
                // Cracks that meet: on the top edge, on the bottom edge and
                // crossing at (1.5, 0.5), which the triangles' shared edge
                // holds (each triangle a V).
                {"a V", {{{1.2, 0}, {1.5, 1}}, {{1.8, 0}, {1.5, 1}}}, {nullptr, nullptr}, false},
                {"a V, apart", {{{1.2, 0}, {1.5, 1}}, {{1.8, 0}, {1.51, 1}}}, {nullptr, nullptr}, false},
                {"a Lambda", {{{1.5, 0}, {1.2, 1}}, {{1.5, 0}, {1.8, 1}}}, {nullptr, nullptr}, false},
                {"an X", {{{1.2, 0}, {1.8, 1}}, {{1.8, 0}, {1.2, 1}}}, {nullptr, nullptr}, false},
                {"a steep X", {{{1.35, 0}, {1.65, 1}}, {{1.65, 0}, {1.35, 1}}}, {nullptr, nullptr}, false},
                // Its crossing on the edge x = 2 two quads share.
                {"an X on the edge x = 2", {{{1.7, 0}, {2.3, 1}}, {{2.3, 0}, {1.7, 1}}}, {nullptr, nullptr}, false},
                {"through node 8", {{{1.5, 0}, {2, 1}}}, {nullptr, through8}, true},
                // Within a millionth of the cell of node 8: through it (its
                // 1e-7 in the third quad only touches that).
                {"beside node 8", {{{1.5, 0}, {2 + 4e-8, 1}}}, {nullptr, through8}, true},
                {"along the diagonal", {{{1, 0}, {2, 1}}}, {nullptr, through8}, false},
                {"along the edge x = 2", {{{2, 0}, {2, 1}}}, {through3, through8}, false}};
    for (const bool triangles : {true, false})
        for (const auto& k : rows)
            for (const int pieces : {1, 2, 3})
                for (const bool condensed : {true, false}) {
                    SCOPED_TRACE(std::string(triangles ? "tri3, " : "quad4, ") + k.name + ", " +
                                 std::to_string(pieces) + (condensed ? " pieces, condensed" : " pieces, global jumps"));
                    OvModelHarness model(ORVA_PLUGIN_DIR);
                    const QByteArray text = meshedBar(triangles, k.cracks, pieces,
                                                      condensed ? ", staticCondensation = true"
                                                                : ", staticCondensation = false");
                    const char* refusal = k.refusal[triangles ? 1 : 0];
                    const bool loaded = model.loadModel(OvModelHarness::withScript(text, "fem.solve('p', 'ns')\n"));
                    EXPECT_FALSE(loaded && refusal && k.always);
                    if (!loaded) {
                        EXPECT_TRUE(refusal && model.logged(refusal)) << model.log();
                        continue;
                    }
                    ASSERT_TRUE(model.run()) << model.log();
                    EfemMechanicEmbeddedFracture* p = physics(model);
                    ASSERT_TRUE(p);
                    OvGaussAccessor* strain =
                        p->auxiliaryPhysics()->mechanicPoint()->savedAc(OvpMechanicPoint::newStrain);
                    arma::vec end{kSigma * 4 / kE, 0.0}, w;
                    double slip = 0.0, normal = 0.0, length = 0.0, pieceLength = 0.0;
                    for (const Crack& c : k.cracks) {
                        crackJump(c, slip, normal, w);
                        end -= w;
                        length += arma::norm(c.b - c.a);
                    }
                    for (int c = 0; c < (triangles ? 8 : 4); ++c)
                        for (const OvCompact2DSegmentCellIntersection* segment : p->pieces(cell(model, c))) {
                            pieceLength += arma::norm(segment->cartCoord(1) - segment->cartCoord(0));
                            // The crack whose line holds the piece.
                            const auto offLine = [segment](const Crack& c) {
                                const arma::vec s = arma::normalise(c.b - c.a), n{-s(1), s(0)};
                                return std::max(std::abs(arma::dot(segment->cartCoord(0) - c.a, n)),
                                                std::abs(arma::dot(segment->cartCoord(1) - c.a, n)));
                            };
                            size_t on = 0;
                            while (on + 1 < k.cracks.size() && offLine(k.cracks[on]) > 1e-9)
                                ++on;
                            crackJump(k.cracks[on], slip, normal, w);
                            const double scale = std::max(normal, std::abs(slip));
                            for (int i = 0; i < 2; ++i) {
                                const OvElement* line = cell(model, segment->intersectionElementId());
                                const double* v = strain->valueAt(line, i, nullptr);
                                EXPECT_NEAR(v[1], normal, 1e-12 * scale) << c << ", " << i;
                                EXPECT_NEAR(v[3], slip, 1e-12 * scale) << c << ", " << i;
                            }
                        }
                    // The pieces cover the cracks inside the bar, but for
                    // what only touches a cell.
                    EXPECT_NEAR(pieceLength, length, 1e-6 * length);
                    for (int node : {4, 9})
                        EXPECT_LT(arma::norm(nodeValue(model, "u", node) - end), 1e-12 * arma::norm(end)) << node;
                }
}

// A polyline kinked inside the second quad parts its nodes two ways, which
// a jump per piece can not form; one that ends on another inside the quad
// would run on across it, and so would two that meet end to end there (a
// V, in line, kinked): pieces of two polylines are two cracks.
TEST(EfemEmbeddedModel, CutsThatCanNotBeFormedAreRefused)
{
    QByteArray kinked = barModel({1.5, 0}, {1.5, 1}, "");
    const int from = kinked.indexOf("polyline = {"), to = kinked.indexOf("}} }} }", from);
    kinked.replace(from, to + 2 - from, "polyline = {{1.5, -1}, {1.5, 0.5}, {2.5, 1.3}}");
    // A second polyline ending on the first at (1.5, 0.5), inside the quad.
    QByteArray branch = barModel({1.5, 0}, {1.5, 1}, "");
    const int last = branch.indexOf("}} }} }", branch.indexOf("polyline = {"));
    branch.insert(last + 4, ", { id = 'b', cellGroup = 'cracks', mat = 1, polyline = {{2.1, -0.5}, {1.5, 0.5}} }");
    // Two polylines whose ends meet inside the quad, at (1.5, 0.5): each
    // crack ends on the other, which no other piece of its own continues.
    const auto meeting = [](const QByteArray& first, const QByteArray& second) {
        QByteArray text = barModel({1.5, 0}, {1.5, 1}, "");
        const int at = text.indexOf("polyline = {"), to = text.indexOf("}} }} }", at);
        return text.replace(at, to + 2 - at, "polyline = " + first + " }, { id = 'b', cellGroup = 'cracks', mat = 1,"
                                             " polyline = " + second);
    };
    const QByteArray meets = "Efem: Crack piece 1 of element 2 ends on crack piece 2 inside the element, at (1.5, "
                             "0.5): no cut of the element forms a crack that branches there.";
    const struct {
        QByteArray model, message;
    } cases[] = {{kinked, "Efem: Crack piece 2 of element 2 meets another piece that parts its nodes otherwise: a "
                          "kinked crack needs an element per piece."},
                 {branch, "Efem: Crack piece 2 of element 2 ends on crack piece 1 inside the element, at (1.5, 0.5): "
                          "no cut of the element forms a crack that branches there."},
                 {meeting("{{1.2, -1}, {1.5, 0.5}}", "{{1.8, -1}, {1.5, 0.5}}"), meets},
                 {meeting("{{1.5, -1}, {1.5, 0.5}}", "{{1.5, 0.5}, {1.5, 2}}"), meets},
                 {meeting("{{1.5, -1}, {1.5, 0.5}}", "{{1.5, 0.5}, {1.8, 2}}"), meets}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.constData());
        OvModelHarness model(ORVA_PLUGIN_DIR);
        EXPECT_FALSE(model.loadModel(OvModelHarness::withScript(c.model, "fem.solve('p', 'ns')\n")));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

// A state saved after the first step and restored into a new model: the
// line element's accepted jumps come back, so the condensed iteration
// starts converged, and the next step meets the closed form again.
TEST(EfemEmbeddedModel, ARestoredBarStartsFromTheAcceptedJumps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const arma::vec a = {1.2, 0}, b = {1.8, 1};
    for (const char* keys : {", staticCondensation = true", ", staticCondensation = false"}) {
        SCOPED_TRACE(keys);
        const QByteArray file = (dir.path() + "/bar.dmp").toUtf8();
        const auto script = [&](bool restore) {
            return QByteArray("local restore, file = ") + (restore ? "true" : "false") + ", '" + file + "'\n" + R"(
local s = efem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',
  iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0,
  loadMaxIncrement = 0.0, tolerance = 1e-10 }, { noPreProcessing = true, noPostProcessing = true })
local d = StateDump{ mode = restore and 'restore' or 'file', file = file, saveAndRestore = not restore or nil }
d:addGroupItem(modelData:mesh('m'))
d:addGroupItem(s)
if restore then
  if not (d:init() and d:load()) then error('not restored') end
  restored()
end
local _, _, converged = efem.step(s, restore and 2 or 1, true)
if converged ~= 1 then error('not converged') end
if not restore and not (d:init() and d:save()) then error('not saved') end
d:flush()
print('script done')
)";
        };
        {
            OvModelHarness saving(ORVA_PLUGIN_DIR);
            ASSERT_TRUE(loadBar(saving, a, b, keys, "embeddedPE", script(false))) << saving.log();
            ASSERT_TRUE(saving.run()) << saving.log();
            ASSERT_TRUE(saving.logged("script done")) << saving.log();
        }
        OvModelHarness model(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(loadBar(model, a, b, keys, "embeddedPE", script(true))) << model.log();
        EfemMechanicEmbeddedFracture* p = physics(model);
        ASSERT_TRUE(p);
        const OvCompact2DSegmentCellIntersection* s = p->discontinuitySet()->cell2DPolylineIntersections(cell(model, 1))[0];
        arma::vec middle, t, n(2);
        Ops::fillSegmentGeometry(s, middle, t, n);
        const double normal = kSigma * n(0) * n(0) / kKn, slip = kSigma * n(0) * t(0) / kKs;
        const bool global = QByteArray(keys).contains("false");
        // Right after the load, before any step of the new run.
        int checked = 0;
        const auto restored = [&]() {
            ++checked;
            OvpMechanicPoint* mp = p->auxiliaryPhysics()->mechanicPoint();
            for (int i = 0; i < 2; ++i) {
                const double* v = mp->savedAc(OvpMechanicPoint::oldStrain)->valueAt(cell(model, 4), i, nullptr);
                EXPECT_NEAR(v[1], normal, 1e-12) << i;
                EXPECT_NEAR(v[3], slip, 1e-12) << i;
            }
            if (!global)
                expectConvergedFromAcceptedJumps(model, p, normal * n + slip * t, false);
        };
        lua_State* L = model.simulation().env()->state();
        std::function<void()> hook = restored;
        lua_pushlightuserdata(L, &hook);
        lua_pushcclosure(L, [](lua_State* S) {
            (*static_cast<std::function<void()>*>(lua_touserdata(S, lua_upvalueindex(1))))();
            return 0;
        }, 1);
        lua_setglobal(L, "restored");
        ASSERT_TRUE(model.run()) << model.log();
        ASSERT_TRUE(model.logged("script done")) << model.log();
        EXPECT_EQ(checked, 1);
        const double side = n(0) < 0 ? 1.0 : -1.0;
        const arma::vec end = arma::vec{kSigma * 4 / kE, 0.0} - side * (normal * n + slip * t);
        for (int node : {4, 9})
            EXPECT_LT(arma::norm(nodeValue(model, "u", node) - end), 1e-12) << node;
    }
}

// The solid's self weight reaches every element, cut or not: a quarter of
// Sws on each node of a unit quad (h = 1).
TEST(EfemEmbeddedModel, SelfWeightReachesEveryElement)
{
    QByteArray text = barModel({1.2, 0}, {1.8, 1}, ", staticCondensation = true, enabledBodyForce = true");
    text.replace("{ id = 'Gap', unit = 'm' }}", "{ id = 'Gap', unit = 'm' }, { id = 'Sws', unit = 'kN/m3' }}");
    text.replace("Gap = 1e-3 }", "Gap = 1e-3, Sws = 20 }");
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, ""))) << model.log();
    EfemMechanicEmbeddedFracture* p = physics(model);
    ASSERT_TRUE(p);
    for (int c : {0, 1}) {
        EfemElementSets sets(8);
        ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
        ASSERT_EQ(p->fillElementData(cell(model, c), sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
            << model.log();
        const arma::vec Fe = sets.vectors.vector(OVP_FEM_FORCE_VECTOR);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(Fe(2 * i), 0.0, 1e-12) << c << " " << i;
            EXPECT_NEAR(Fe(2 * i + 1), -5.0, 1e-12) << c << " " << i;
        }
    }
}

TEST(EfemEmbeddedModel, AJumpIterationThatDoesNotConvergeFailsTheElement)
{
    // A tolerance below rounding: the iteration runs out of corrections and
    // the element answers 1 with its message, not a silent 0.
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(loadBar(model, {1.5, 0}, {1.5, 1}, ", staticCondensation = true, staticCondensationTol = 1e-300"))
        << model.log();
    EfemElementSets sets(8);
    // Displacements that open the crack: fw is not zero at the start.
    const OvLogCategory logger(QStringLiteral("test.efem"));
    std::unique_ptr<OvValueAccessor> u(model.mesh("m")->nodeValueAccessor("u", Unit(), logger));
    const double open[2] = {0.01, 0.0};
    u->setValue(2, open);
    u->setValue(7, open);
    EXPECT_EQ(physics(model)->fillElementData(cell(model, 1), sets.matrices, sets.vectors),
              OvpFemPhysics::FemResultType(1));
    EXPECT_TRUE(model.logged("Efem: Local jump iteration did not converge in element 2.")) << model.log();
}

TEST(EfemEmbeddedModel, AJumpConditionWithCondensedJumpsWarnsOnce)
{
    // Condensed jumps have no dofs: the condition has no effect, said once,
    // and the bar still meets its closed form. With global jumps a condition
    // at a node of no line element has none either, silently.
    for (const bool condensed : {false, true}) {
        SCOPED_TRACE(condensed);
        QByteArray text = barModel({1.5, 0}, {1.5, 1}, condensed ? ", staticCondensation = true" : "");
        text.replace("NumericalSolver{", "BoundaryCondition{ id = 'J', type = 'node jump displacements', mesh = 'm',"
                                         " properties = {{ id = 'wx', defVal = 1e20 }, { id = 'wy', defVal = 1e20 }},"
                                         " nodeValues = {{1, 0, 1e20}} }\nNumericalSolver{");
        text.replace("boundaryConditions = { 'fix', 'P' }", "boundaryConditions = { 'fix', 'P', 'J' }");
        OvModelHarness model(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, "fem.solve('p', 'ns')\n"))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        EXPECT_EQ(model.logged("Efem: 'node jump displacements' has no effect with staticCondensation on."), condensed)
            << model.log();
        EXPECT_NEAR(nodeValue(model, "u", 4)(0), kSigma * 4 / kE + kSigma / kKn, 1e-12);
    }
}

TEST(EfemEmbeddedModel, BadDefinitionsAreRefused)
{
    const struct {
        QByteArray keys, type, message;
    } cases[] = {{"", "embeddedPS", "Efem: physics type 'embeddedPS' is not available: it has no auxiliary solid physics."},
                 {", staticCondensationTol = -1", "embeddedPE",
                  "Efem: Attribute 'staticCondensationTol' of Physics 'p' must be a positive finite number."},
                 {", staticCondensation = false, noGhosts = true", "embeddedPE",
                  "Efem: Physics 'p': without 'staticCondensation' the state variable 'w' needs affectedNodes = "
                  "'both'."},
                 {", staticCondensationTol = 'x'", "embeddedPE",
                  "Efem: Invalid value type for Attribute 'staticCondensationTol' in Physics 'p'."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.constData());
        OvModelHarness model(ORVA_PLUGIN_DIR);
        EXPECT_FALSE(loadBar(model, {1.5, 0}, {1.5, 1}, c.keys, c.type));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

namespace hydro {

// Two unit quads over [0, 2] x [0, 1] on an element mesh ('s', the flow
// plugin's "Flow") and on an enriched mesh ('e', "embeddedHydro"), the
// pressure held at the left edge and an inflow q through the right one; a
// polyline runs through cell 2 when cut, else far off the mesh.
QByteArray model(bool cut)
{
    const QByteArray geometry = "coordinateDim = 2, coordinateUnit = 'm', cellProperties = { 'mat' },"
                                " nodeData = {{0,0},{1,0},{2,0},{0,1},{1,1},{2,1}},"
                                " cellData = {{ cellType = 'quad4', cellGroup = 'bulk', mat = 1,"
                                " cellList = {{1,2,5,4},{2,3,6,5}} }}";
    QByteArray text = "Simulation{ name = 'flow', options = { maxThreads = 0 } }\n"
                      "StateVar{ id = 'P', unit = 'kPa' }\nStateVar{ id = 'Pd', unit = 'kPa' }\n"
                      "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
                      "{ id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'h', unit = 'm' },"
                      " { id = 'SPMax', unit = 'kPa' }, { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' },"
                      " { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' },"
                      " { id = 'Lkt', unit = 'm/(kPa*s)' }, { id = 'Lkb', unit = 'm/(kPa*s)' }}, values = {{ id = 'rock',"
                      " K = 1e-6, gw = 10, Pht = 0.3, h = 1, SPMax = 100, Kn = 1000, Ks = 100, Gf = 0.1, Gap = 1e-3,"
                      " Ufw = 1e-6, Lkt = 0, Lkb = 0 }} }\n"
                      "Mesh{ id = 's', typeName = 'OrvaMesh.elem', stateVars = { 'P' }, " + geometry + " }\n"
                      "Mesh{ id = 'e', typeName = 'Efem.mesh', stateVars = { 'P', 'Pd' }, " + geometry + " }\n"
                      "DiscontinuitySet{ id = 'd', mesh = 'e', addElements = true, properties = { 'mat' },"
                      " discontinuityData = {{ id = 'a', cellGroup = 'cracks', mat = 1, polyline = " +
                      (cut ? QByteArray("{{1.5, -1}, {1.5, 2}}") : QByteArray("{{5, 5}, {6, 6}}")) + " }} }\n";
    for (const char* m : {"s", "e"})
        text += QByteArray("BoundaryCondition{ id = 'fix_") + m + "', type = 'node pore pressure', mesh = '" + m +
                "', properties = {{ id = 'P', unit = 'kPa' }}, nodeValues = {{1, 0}, {4, 0}} }\n"
                "BoundaryCondition{ id = 'in_" + m + "', type = 'surface pore flow', mesh = '" + m +
                "', properties = {{ id = 'inflow', unit = 'm3/s/m2' }}, edgeValues = {{ {2, 2}, 1e-3 }} }\n";
    return text + "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
                  "PhysicalMethod{ id = 'flow', typeName = 'FlowFemPhysics.Flow', type = 'fem', mesh = 's',"
                  " materials = 'saturated', boundaryConditions = { 'fix_s', 'in_s' } }\n"
                  "PhysicalMethod{ id = 'p', typeName = 'Efem.embeddedHydro', type = 'fem', mesh = 'e',"
                  " materials = 'poroElastic', elementGroups = { 'bulk' }, discontinuitySet = 'd',"
                  " boundaryConditions = { 'fix_e', 'in_e' } }\n";
}

}  // namespace hydro

TEST(EfemEmbeddedModel, AnUncutHydraulicModelIsTheFlowPhysics)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(
        hydro::model(false), "fem.solve('flow', 'ns')\nfem.solve('p', 'ns')\n")))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    const OvLogCategory logger(QStringLiteral("test.efem"));
    std::unique_ptr<OvValueAccessor> s(model.mesh("s")->nodeValueAccessor("P", Unit(), logger));
    std::unique_ptr<OvValueAccessor> e(model.mesh("e")->nodeValueAccessor("P", Unit(), logger));
    // Darcy through the bar: |P| = q L gw / K at the right edge.
    EXPECT_NEAR(std::abs(s->value(2)[0]), 1e-3 * 2 * 10 / 1e-6, 1e-8);
    for (int node = 0; node < 6; ++node)
        EXPECT_NEAR(e->value(node)[0], s->value(node)[0], 1e-12 * std::abs(s->value(2)[0])) << node;
}

}  // namespace

namespace {

// Four by rows unit quads over [0, 4] x [bottom, bottom + rows] under
// sigma (the right nodes' share of it), the crack the polyline through
// from to its tip, begun as far past from as the tip lies before it; all
// lengths times scale, the fracture's stiffnesses over it (the solution
// scales alike). In the solid plugin's "EmbeddedPE" (solid) the crack is
// the fracture cell from where that line enters the bar to the tip, listed
// for the bulk cell `cut` (1-based).
QByteArray tipBar(const arma::vec& from, const arma::vec& tip, int rows, double bottom, const QByteArray& keys,
                  double scale = 1.0, bool solid = false, int cut = 2)
{
    QByteArray nodes, quads, fix, load;
    for (int r = 0; r <= rows; ++r) {
        for (int i = 0; i <= 4; ++i)
            nodes += (nodes.isEmpty() ? "{" : ",{") + number(scale * i) + "," + number(scale * (bottom + r)) + "}";
        fix += (r ? ", {" : "{") + QByteArray::number(5 * r + 1) + (r ? ", 0, 1e20}" : ", 0, 0}");
        load += (r ? ", {" : "{") + QByteArray::number(5 * r + 5) + ", {" +
                number(scale * (r == 0 || r == rows ? kSigma / 2 : kSigma)) + ", 0}}";
    }
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < 4; ++i) {
            const int n = 5 * r + i + 1;
            quads += (quads.isEmpty() ? "{" : ",{") + QByteArray::number(n) + "," + QByteArray::number(n + 1) + "," +
                     QByteArray::number(n + 6) + "," + QByteArray::number(n + 5) + "}";
        }
    const arma::vec a = scale * from, start = 2 * a - scale * tip, end = scale * tip;
    // Where the line enters the bar: its edge on a's side.
    const double edge = scale * (from(1) < tip(1) ? bottom : bottom + rows);
    const arma::vec entry = a + (end - a) * (edge - a(1)) / (end(1) - a(1));
    QByteArray text = solid ? solidBarModel(entry, end) : barModel({1.5, 0}, {1.5, 1}, keys);
    if (!solid) {
        const int at = text.indexOf("polyline = {"), to = text.indexOf("}} }} }", at);
        text.replace(at, to + 2 - at, "polyline = {{" + number(start(0)) + ", " + number(start(1)) + "}, {" +
                                          number(end(0)) + ", " + number(end(1)) + "}}");
    }
    const int crackNodes = 5 * (rows + 1);
    const QByteArray crackCell = "{" + QByteArray::number(crackNodes + 1) + "," +
                                 QByteArray::number(crackNodes + 2) + "," + QByteArray::number(crackNodes + 2) +
                                 "," + QByteArray::number(crackNodes + 1) + "}";
    const struct {
        QByteArray from, to;
        bool solidOnly;
    } edits[] = {{"nodeData = {{0,0},{1,0},{2,0},{3,0},{4,0},{0,1},{1,1},{2,1},{3,1},{4,1}", "nodeData = {" + nodes, false},
                 {"cellList = {{1,2,7,6},{2,3,8,7},{3,4,9,8},{4,5,10,9}}", "cellList = {" + quads + "}", false},
                 {"cellList = {{11,12,12,11}}", "cellList = {" + crackCell + "}", true},
                 {"embeddedElementData = {{{2, 5}}}",
                  "embeddedElementData = {{{" + QByteArray::number(cut) + ", " + QByteArray::number(4 * rows + 1) +
                      "}}}",
                  true},
                 {"nodeValues = {{1, 0, 0}, {6, 0, 1e20}}", "nodeValues = {" + fix + "}", false},
                 {"nodeValues = {{5, {5, 0}}, {10, {5, 0}}}", "nodeValues = {" + load + "}", false},
                 {"Kn = 1000, Ks = 100", "Kn = " + number(kKn / scale) + ", Ks = " + number(kKs / scale), false}};
    for (const auto& e : edits) {
        if (e.solidOnly && !solid)
            continue;
        EXPECT_TRUE(text.contains(e.from)) << e.from.constData();
        text.replace(e.from, e.to);
    }
    return text;
}

// The mean x displacement of the bar's right end (nodes 5, 10, ...).
double endDisplacement(const OvModelHarness& model, int rows)
{
    double sum = 0.0;
    for (int r = 0; r <= rows; ++r)
        sum += nodeValue(model, "u", 5 * r + 4)(0);
    return sum / (rows + 1);
}

}  // namespace

// A crack tip within a millionth of a cell of a node ends there: tips 1e-7
// below, at and 1e-7 past the node (2, 1), and one 4e-8 beside it on the
// top edge (the crack's last 1e-7 in the next cell only touches that),
// give one answer in both modes. The node on the bar's border: the crack
// crosses the bar, its closed form (the jump of its direction) to 1e-12.
TEST(EfemEmbeddedModel, ATipBesideANodeEndsThere)
{
    const arma::vec a{1.167, -1};
    for (const arma::vec& tip :
         {arma::vec{2, 1 - 1e-7}, arma::vec{2, 1}, arma::vec{2, 1 + 1e-7}, arma::vec{2 + 4e-8, 1}}) {
        arma::vec ends[2];
        for (const bool condensed : {true, false}) {
            SCOPED_TRACE("tip at (" + QByteArray::number(tip(0), 'g', 10).toStdString() + ", " +
                         QByteArray::number(tip(1), 'g', 10).toStdString() + ")" +
                         (condensed ? ", condensed" : ", global jumps"));
            OvModelHarness model(ORVA_PLUGIN_DIR);
            const QByteArray keys = condensed ? ", staticCondensation = true" : ", staticCondensation = false";
            ASSERT_TRUE(
                model.loadModel(OvModelHarness::withScript(tipBar(a, tip, 2, -1, keys), "fem.solve('p', 'ns')\n")))
                << model.log();
            ASSERT_TRUE(model.run()) << model.log();
            double slip = 0.0, normal = 0.0;
            arma::vec w;
            crackJump({a, tip}, slip, normal, w);
            const arma::vec end = arma::vec{kSigma * 4 / kE, 0.0} - w;
            arma::vec& u = ends[condensed ? 0 : 1];
            u = nodeValue(model, "u", 14);
            EXPECT_LT(arma::norm(u - end), 1e-12 * arma::norm(end));
            EXPECT_LT(arma::norm(nodeValue(model, "u", 4) - end), 1e-12 * arma::norm(end));
            // The tip's 1e-7 turns the crack by 5e-8: its closed form
            // moves by 1e-9 m.
            crackJump({a, {2, 1}}, slip, normal, w);
            EXPECT_LT(arma::norm(u - (arma::vec{kSigma * 4 / kE, 0.0} - w)), 2e-9);
        }
        EXPECT_LT(arma::norm(ends[0] - ends[1]), 1e-12 * arma::norm(ends[0]));
    }
}

// A crack that ends at the inner node (2, 1) of the bar of 4 x 2 cells over
// [0, 4] x [0, 2]: from (1.167, -1) below the bar, the tip 1e-6 and 1e-7
// below, at and 1e-7 past the node, and the same from (1.167, 3) above it
// (the bar's mirror image, the same end). The node keeps no side of the
// uncut cells around it, which lie on both: the end moves as the limit of
// the tip coming up the edge x = 2, which tips off the tolerance (1e-3 and
// 1e-4 below the node, 9.1e-6 and 9.1e-7 from the limit) give, in the
// solid and in both modes, also after a second step. A crack on through
// the node, bent there, can not part it and is refused.
TEST(EfemEmbeddedModel, ACrackEndsAtAnInnerNode)
{
    // Two steps of the nonlinear solver under the full load: the second
    // starts from the accepted first.
    const QByteArray twoSteps = "local s = efem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = "
                                "'load control', iterationsStrategy = 'load control', newtonRaphsonMode = 'full', "
                                "loadPredictorIncrement = 1.0, loadMaxIncrement = 0.0, tolerance = 1e-10 },"
                                " { noPreProcessing = true, noPostProcessing = true })\n"
                                "for step = 1, 2 do\n"
                                "  local _, _, converged = efem.step(s, step, true)\n"
                                "  if converged ~= 1 then error('not converged') end\n"
                                "end\n";
    const auto solve = [](const arma::vec& from, const arma::vec& tip, int mode, double& end,
                          const QByteArray& script = "fem.solve('p', 'ns')\n") {
        OvModelHarness model(ORVA_PLUGIN_DIR);
        const QByteArray keys = mode == 1 ? ", staticCondensation = false" : ", staticCondensation = true";
        const QByteArray text = tipBar(from, tip, 2, 0, keys, 1.0, mode == 2, from(1) < 0 ? 2 : 6);
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, script))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        end = endDisplacement(model, 2);
    };
    const char* const modes[] = {"condensed", "global jumps", "solid"};
    const arma::vec below{1.167, -1}, above{1.167, 3};
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(modes[mode]);
        // The limit of the tips off the tolerance, their distance shrinking
        // tenfold with it.
        double far = 0.0, near = 0.0;
        solve(below, {2, 1 - 1e-3}, mode, far);
        solve(below, {2, 1 - 1e-4}, mode, near);
        const double limit = near - (far - near) / 9;
        EXPECT_NEAR(limit, 0.2048340, 1e-7);
        for (const bool fromBelow : {true, false}) {
            const arma::vec& from = fromBelow ? below : above;
            const double toward = fromBelow ? 1.0 : -1.0;
            double reference = 0.0;
            solve(from, {2, 1 - toward * 1e-6}, mode, reference);
            EXPECT_NEAR(reference, limit, 1e-6 * limit);
            for (const double past : {-1e-7, 0.0, 1e-7}) {
                SCOPED_TRACE((fromBelow ? "from below, " : "from above, ") + std::to_string(past));
                double end = 0.0;
                solve(from, {2, 1 + toward * past}, mode, end);
                EXPECT_NEAR(end, reference, 1e-6 * reference);
            }
            if (mode < 2) {
                double end = 0.0;
                solve(from, {2, 1}, mode, end, twoSteps);
                EXPECT_NEAR(end, reference, 1e-6 * reference) << "two steps";
            }
        }
    }
    // Bent at the node, on to (2.5, 2): both pieces end there.
    QByteArray bent = tipBar(below, {2, 1}, 2, 0, ", staticCondensation = true");
    ASSERT_TRUE(bent.contains("{2, 1}}"));
    bent.replace("{2, 1}}", "{2, 1}, {2.5, 2.5}}");
    OvModelHarness model(ORVA_PLUGIN_DIR);
    EXPECT_FALSE(model.loadModel(OvModelHarness::withScript(bent, "fem.solve('p', 'ns')\n")));
    EXPECT_TRUE(model.logged("Efem: Crack piece 1 of element 2 runs through node 8, which the uncut cells around it "
                             "do not put on one side of it: the crack can not part it."))
        << model.log();
}

// The side rule's tolerance is the cell's: the bar of cells of 1 mm and of
// 100 m, the crack's tip 1e-7 of a cell below the node (2, 1) or 4e-8 of a
// cell beside it, meets the closed form scaled alike.
TEST(EfemEmbeddedModel, TheTolerancesScaleWithTheCells)
{
    const arma::vec a{1.167, -1};
    for (const double scale : {1e-3, 1e2})
        for (const arma::vec& tip : {arma::vec{2, 1 - 1e-7}, arma::vec{2 + 4e-8, 1}}) {
            SCOPED_TRACE("cells of " + QByteArray::number(scale).toStdString() + " m, tip at (" +
                         QByteArray::number(tip(0), 'g', 10).toStdString() + ", " +
                         QByteArray::number(tip(1), 'g', 10).toStdString() + ")");
            OvModelHarness model(ORVA_PLUGIN_DIR);
            ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(tipBar(a, tip, 2, -1, ", staticCondensation = true", scale),
                                                                   "fem.solve('p', 'ns')\n")))
                << model.log();
            ASSERT_TRUE(model.run()) << model.log();
            double slip = 0.0, normal = 0.0;
            arma::vec w;
            crackJump({a, tip}, slip, normal, w);
            const arma::vec end = scale * (arma::vec{kSigma * 4 / kE, 0.0} - w);
            EXPECT_LT(arma::norm(nodeValue(model, "u", 14) - end), 1e-12 * arma::norm(end));
        }
}
