// Weights and numbering of the enriched rule and element data, against
// areas and volumes worked out by hand in the parents' natural coordinates.

#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemFracture.h"
#include "mesh/EfemIntegrationRule.h"

#include "mesh/OvCell.h"
#include "shape/OvShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class EfemRule : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite asks for a rule.
    static void SetUpTestSuite() { ASSERT_TRUE(OvShape::initShapeFunctions()); }

    // The type's default rule.
    static std::unique_ptr<OvIntegrationRule> gauss(OvCellType type, int)
    {
        std::unique_ptr<OvIntegrationRule> rule(OvIntegrationRule::instance(type, 0, 0, AutoRule, -1, -1, -1));
        EXPECT_NE(rule, nullptr) << OvCell::typeToStr(type);
        return rule;
    }
    // Adding the weights integrates the constant 1, so the sum is the size of the covered region,
    // such as 4 for the square [-1,1]^2.
    static double weightSum(const OvIntegrationRule& rule)
    {
        double sum = 0.0;
        arma::vec x;
        for (int i = 0; i < rule.numPoints(); ++i) {
            double w = 0.0;
            rule.integrationPoint(i, x, &w);
            sum += w;
        }
        return sum;
    }
    // Integral of xi^2 over the rule.
    static double xiSquared(const OvIntegrationRule& rule)
    {
        double sum = 0.0;
        arma::vec x;
        for (int i = 0; i < rule.numPoints(); ++i) {
            double w = 0.0;
            rule.integrationPoint(i, x, &w);
            sum += w * x[0] * x[0];
        }
        return sum;
    }
};

TEST_F(EfemRule, PartitionsSumToTheParentMeasure)
{
    // natCoord is the number of natural coordinates and so of rows in a piece: 2 for quad4, 3 for
    // hex8, 4 for the barycentric tet4. Each column is one corner.
    struct Case {
        const char* name;
        OvCellType parent;
        int natCoord;
        OvCellType sub;
        std::vector<arma::mat> pieces;
        double measure;
    };
    // Quad4 [-1,1]^2 in two halves along xi = 0.
    const arma::mat left = {{-1, 0, 0, -1}, {-1, -1, 1, 1}};
    const arma::mat right = {{0, 1, 1, 0}, {-1, -1, 1, 1}};
    // Hex8 [-1,1]^3 as six tets around the diagonal from (-1,-1,-1) to (1,1,1).
    const arma::vec a = {-1, -1, -1}, g = {1, 1, 1};
    // A closed walk along cube edges through the six corners off the diagonal. Two successive
    // corners span with a and g a tet of volume 8/6, and six of these fill the cube's 8.
    const arma::vec path[] = {{1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}};
    std::vector<arma::mat> tets;
    for (int k = 0; k < 6; ++k)
        tets.push_back(arma::join_rows(arma::join_rows(a, path[k]), arma::join_rows(path[(k + 1) % 6], g)));
    // Tet4 in barycentric coordinates cut into eight tets of volume 1/8: four
    // corner tets and the octahedron split along one diagonal.
    const arma::mat I = arma::eye(4, 4);
    // The stated return type evaluates the Armadillo expression; an unevaluated one would refer to
    // temporaries that are gone after the return.
    auto mid = [&](int i, int j) -> arma::vec { return 0.5 * (I.col(i) + I.col(j)); };
    std::vector<arma::mat> eighths;
    for (int c = 0; c < 4; ++c) {
        arma::mat t(4, 4);
        t.col(0) = I.col(c);
        // k counts columns while o skips the corner itself. For c = 0 the determinant is 1/8, for
        // c = 1 it is -1/8, so the pieces add up to 1 only if their orientation does not count.
        int k = 1;
        for (int o = 0; o < 4; ++o)
            if (o != c)
                t.col(k++) = mid(c, o);
        eighths.push_back(t);
    }
    // The octahedron's vertices m01 m02 m03 m12 m13 m23 around the diagonal m02-m13.
    const arma::vec ring[] = {mid(0, 1), mid(1, 2), mid(2, 3), mid(0, 3)};
    // Neighbours in the ring share an index, as m01 and m12 do, so each pair is an edge of the
    // octahedron and makes one tet with the diagonal.
    for (int k = 0; k < 4; ++k)
        eighths.push_back(arma::join_rows(arma::join_rows(mid(0, 2), mid(1, 3)), arma::join_rows(ring[k], ring[(k + 1) % 4])));
    const Case cases[] = {
        {"quad4 halves", OV_QUAD4, 2, OV_QUAD4, {left, right}, 4.0},
        {"hex8 six tet4", OV_HEX8, 3, OV_TET4, tets, 8.0},
        {"tet4 eight tet4", OV_TET4, 4, OV_TET4, eighths, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EfemIntegrationRule rule(c.natCoord);
        auto sub = gauss(c.sub, 2);
        for (size_t p = 0; p < c.pieces.size(); ++p) {
            ASSERT_TRUE(EfemIntegrationRule::supportsSubElement(c.parent, c.sub));
            rule.addSubElementPoints(c.parent, c.sub, c.pieces[p], *sub, int(p));
        }
        EXPECT_NEAR(weightSum(rule), c.measure, 1e-12);
    }
}

TEST_F(EfemRule, Tri3IntoTri3AndQuad4)
{
    // Barycentric rows L1, L2, L3; the corner piece at node 1 with the
    // mid-points of its edges, and the quad that is the rest.
    const arma::mat corner = {{1, 0.5, 0.5}, {0, 0.5, 0}, {0, 0, 0.5}};
    // Shares the side between the two mid-points with the corner piece, so the two fill the
    // triangle without a gap: 1/4 and 3/4.
    const arma::mat rest = {{0.5, 0, 0, 0.5}, {0.5, 1, 0, 0}, {0, 0, 1, 0.5}};
    auto tri = gauss(OV_TRI3, 3);
    auto quad = gauss(OV_QUAD4, 2);
    // Taken from the rule itself, so the test does not depend on how triangle weights are scaled.
    const double triSum = weightSum(*tri);
    EfemIntegrationRule piece(3);
    piece.addSubElementPoints(OV_TRI3, OV_TRI3, corner, *tri, 0);
    EXPECT_NEAR(weightSum(piece), 0.25 * triSum, 1e-12);
    // A quad4 rule is laid out over [-1,1]^2; its weights have to be rescaled to the triangle,
    // here to 0.75 * triSum.
    piece.addSubElementPoints(OV_TRI3, OV_QUAD4, rest, *quad, 1);
    EXPECT_NEAR(weightSum(piece), triSum, 1e-12);
    // The identity has the parent's own corners as columns, so points and weights must come
    // through unchanged and in the same order.
    EfemIntegrationRule whole(3);
    whole.addSubElementPoints(OV_TRI3, OV_TRI3, arma::eye(3, 3), *tri, 0);
    for (int i = 0; i < tri->numPoints(); ++i) {
        arma::vec x, y;
        double w = 0.0, v = 0.0;
        tri->integrationPoint(i, x, &w);
        whole.integrationPoint(i, y, &v);
        EXPECT_NEAR(v, w, 1e-14);
        EXPECT_NEAR(arma::norm(x - y), 0.0, 1e-14);
    }
}

TEST_F(EfemRule, MomentsAndOrientation)
{
    const arma::mat left = {{-1, 0, 0, -1}, {-1, -1, 1, 1}};
    const arma::mat right = {{0, 1, 1, 0}, {-1, -1, 1, 1}};
    auto sub = gauss(OV_QUAD4, 2);
    // The weight sum would miss points mapped to the wrong place, the second moment does not: 2/3
    // along xi times 2 along eta is 4/3.
    EfemIntegrationRule rule(2);
    rule.addSubElementPoints(OV_QUAD4, OV_QUAD4, left, *sub, 0);
    rule.addSubElementPoints(OV_QUAD4, OV_QUAD4, right, *sub, 1);
    // Integral of xi^2 over [-1,1]^2.
    EXPECT_NEAR(xiSquared(rule), 4.0 / 3.0, 1e-12);
    // The parent's corners in reverse order still give its area.
    const arma::mat reversed = {{-1, -1, 1, 1}, {-1, 1, 1, -1}};
    EfemIntegrationRule flipped(2);
    // Clockwise corners make the determinant of the map negative; weights that kept its sign would
    // add up to -4.
    flipped.addSubElementPoints(OV_QUAD4, OV_QUAD4, reversed, *sub, 0);
    EXPECT_NEAR(weightSum(flipped), 4.0, 1e-12);
}

TEST_F(EfemRule, RefusedPieces)
{
    // Refused here are a quad8 parent, a tri6 piece, a hexahedron within a tetrahedron, and pieces
    // whose dimension differs from the parent's.
    EXPECT_FALSE(EfemIntegrationRule::supportsSubElement(OV_QUAD8, OV_QUAD4));
    EXPECT_FALSE(EfemIntegrationRule::supportsSubElement(OV_TRI3, OV_TRI6));
    EXPECT_FALSE(EfemIntegrationRule::supportsSubElement(OV_TET4, OV_HEX8));
    EXPECT_FALSE(EfemIntegrationRule::supportsSubElement(OV_QUAD4, OV_HEX8));
    EXPECT_FALSE(EfemIntegrationRule::supportsSubElement(OV_HEX8, OV_QUAD4));
    EXPECT_TRUE(EfemIntegrationRule::supportsSubElement(OV_QUAD4, OV_TRI3));
    EXPECT_TRUE(EfemIntegrationRule::supportsSubElement(OV_HEX8, OV_WEDGE6));
}

TEST_F(EfemRule, KeysChangeWithEveryChange)
{
    EfemIntegrationRule first(2), second(2);
    EXPECT_FALSE(first.isValid());
    EXPECT_EQ(first.numPoints(), 0);
    EXPECT_EQ(first.ruleName(), QStringLiteral("efem"));
    EXPECT_GE(first.cacheKey(), 180000000);
    EXPECT_GT(second.cacheKey(), first.cacheKey());
    auto sub = gauss(OV_QUAD4, 2);
    const arma::mat whole = {{-1, 1, 1, -1}, {-1, -1, 1, 1}};
    first.addSubElementPoints(OV_QUAD4, OV_QUAD4, whole, *sub, 0);
    // The second rule had the higher key; a change to the first lifts it above that. Keys thus
    // grow across rules, and a changed rule does not arrive at a key another one holds.
    EXPECT_GT(first.cacheKey(), second.cacheKey());
    int key = first.cacheKey();
    // Writing the same corners again still counts as a change.
    first.updateSubElementPoints(0, OV_QUAD4, OV_QUAD4, whole, *sub, -1);
    EXPECT_NE(first.cacheKey(), key);
    key = first.cacheKey();
    first.clear();
    EXPECT_NE(first.cacheKey(), key);
}

// R1, R2 (3 points), F (2), then R3: the enriched numbering and the rule.
TEST_F(EfemRule, SubElementNumbering)
{
    auto tri = gauss(OV_TRI3, 2);
    ASSERT_TRUE(tri);
    ASSERT_EQ(tri->numPoints(), 3);
    auto bar = gauss(OV_BAR2, 2);
    const arma::mat lower = {{-1, 1, 1}, {-1, -1, 1}};
    const arma::mat upper = {{-1, 1, -1}, {-1, 1, 1}};
    const arma::mat crack = {{-1, 1}, {-1, 1}};
    EfemEnrichedElementData data(new EfemIntegrationRule(2));
    auto* r1 = new EfemSubElement(OV_TRI3, false, lower);
    auto* r2 = new EfemSubElement(OV_TRI3, false, upper);
    auto* f = new EfemSubElement(OV_BAR2, true, crack);
    auto* r3 = new EfemSubElement(OV_TRI3, false, lower);
    EXPECT_EQ(data.addSubElement(OV_QUAD4, r1, *tri), 0);
    EXPECT_EQ(data.addSubElement(OV_QUAD4, r2, *tri), 1);
    EXPECT_EQ(data.addSubElement(OV_QUAD4, f, *bar), 2);
    EXPECT_EQ(f->firstGaussPoint, 6);
    // Regular pieces go in front of fracture pieces: r3 takes index 2 and moves f to 3, and its
    // three points push f's first number from 6 to 9.
    EXPECT_EQ(data.addSubElement(OV_QUAD4, r3, *tri), 2);
    EXPECT_TRUE(f->isFracture());
    EXPECT_EQ(f->cellType(), OV_BAR2);
    const int firsts[] = {0, 3, 6, 9};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(data.subElements[i]->firstGaussPoint, firsts[i]);
    EXPECT_EQ(f->numGaussPoints, 2);
    // The fracture's two points are numbered but not held by the rule, which has just the 3 * 3
    // points of the regular pieces.
    ASSERT_EQ(data.rule->numPoints(), 9);
    for (int p = 0; p < 9; ++p)
        EXPECT_EQ(data.rule->subElementIndex(p), p / 3);
    EXPECT_NEAR(weightSum(*data.rule), 6.0, 1e-12);

    // With r1 gone, the numbers behind it move down by its three points and the rule's piece
    // indices close up.
    data.removeSubElement(0);
    EXPECT_EQ(data.numRegularSubElements, 2);
    EXPECT_EQ(data.numFractureSubElements(), 1);
    EXPECT_EQ(r2->firstGaussPoint, 0);
    EXPECT_EQ(r3->firstGaussPoint, 3);
    EXPECT_EQ(f->firstGaussPoint, 6);
    ASSERT_EQ(data.rule->numPoints(), 6);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(data.rule->subElementIndex(p), p / 3);

    // A fracture piece goes without touching the rule.
    const int key = data.rule->cacheKey();
    // Two regular pieces remain, so index 2 is now f.
    data.removeSubElement(2);
    EXPECT_EQ(data.rule->cacheKey(), key);
    EXPECT_EQ(data.rule->numPoints(), 6);
    data.clearSubElements();
    EXPECT_EQ(data.rule->numPoints(), 0);
    EXPECT_EQ(data.numRegularSubElements, 0);
}

TEST_F(EfemRule, ShortListAnswers)
{
    EfemEnrichedElementData data(new EfemIntegrationRule(2));
    QPair<int, int> pair(1, 1);
    // Nothing is stored yet, and the getters answer differently: the pair becomes (9, 9), the
    // count 0, while the matrix keeps the caller's content.
    data.indexPair(pair, 0);
    EXPECT_EQ(pair, qMakePair(9, 9));
    int count = 5;
    data.cutPointCount(count, 0);
    EXPECT_EQ(count, 0);
    arma::mat kept(1, 1);
    kept(0, 0) = 7.0;
    data.elementCutPosition(kept, 0);
    EXPECT_EQ(kept(0, 0), 7.0);
    data.appendTopNodeList({{1, 2}});
    QList<QList<int>> lists{{9}};
    // Appends to the caller's list, so the {9} already in it stays in front.
    data.topNodeList(0, lists);
    EXPECT_EQ(lists, (QList<QList<int>>{{9}, {1, 2}}));
    data.setKeyedMatrices({arma::mat(1, 1, arma::fill::ones)}, 2.0, true);
    // The same key 2.0 replaces the entry instead of adding a second one.
    data.setKeyedMatrices({arma::mat(2, 2, arma::fill::ones)}, 2.0, false);
    ASSERT_EQ(data.keyedMatrixList.size(), 1);
    EXPECT_EQ(data.keyedMatrices(0).matrices[0].n_rows, 2u);
}

}  // namespace

namespace {

TEST(EfemFractureEdits, SplitsPathPointsAndCopies)
{
    EfemFracture f(2, 2, {0, 0, 1, 1});
    EXPECT_EQ(f.numCrackPaths(), 0);
    EXPECT_EQ(f.numPathPoints, 0);
    EXPECT_TRUE(f.startTipActive && f.endTipActive);
    EXPECT_FALSE(f.startTipPropagated || f.endTipPropagated);
    f.appendCrackPath(arma::vec{4, 10, 11}, true);
    // One path becomes two that meet at 17, and both keep the leading 4.
    f.splitCrackPath(0, 17);
    ASSERT_EQ(f.numCrackPaths(), 2);
    EXPECT_TRUE(arma::approx_equal(f.crackPaths[0], arma::vec({4, 10, 17}), "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(f.crackPaths[1], arma::vec({4, 17, 11}), "absdiff", 0.0));
    f.addPathPoints({arma::vec{3}, arma::vec{4}}, true);
    // Points go to the front one by one: 1 first, then 2 ahead of it, which gives 2, 1, 3, 4.
    f.addPathPoints({arma::vec{1}, arma::vec{2}}, false);
    ASSERT_EQ(f.numPathPoints, 4);
    const double order[] = {2, 1, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.pathPoints[i][0], order[i]);
    // Added ahead of the copy, which takes over paths and path points but starts without segments.
    f.appendSegment(arma::mat(1, 1, arma::fill::zeros), true);
    const EfemFracture copy(f);
    EXPECT_EQ(copy.numCrackPaths(), 2);
    EXPECT_EQ(copy.numPathPoints, 4);
    EXPECT_TRUE(copy.segments.isEmpty());
    f.addPathPoints({arma::vec{5}}, true);
    // The call returns 1, not 10, and the point 2 is still the first one afterwards.
    EXPECT_EQ(f.removePathPoints(1, 10, false), 1);
    EXPECT_EQ(f.pathPoints[0][0], 2.0);
}

}  // namespace
