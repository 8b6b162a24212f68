// Border rules: forwarding to the wrapped rule, ownership, and the lookups.
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvHexBorderIntegrationRules.h"
#include "geometry/OvLineIntegrationRules.h"
#include "geometry/OvQuadBorderIntegrationRules.h"
#include "geometry/OvTriBorderIntegrationRules.h"
#include "geometry/OvWedgeBorderIntegrationRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

// True if either form of copying compiles. The assertions below want both gone, because a
// member-wise copy of a border rule would lead to the wrapped rule being deleted twice.
template <class T>
constexpr bool copyable = std::is_copy_constructible_v<T> || std::is_copy_assignable_v<T>;

static_assert(!copyable<OvProxyBorderIntegrationRule>);
static_assert(!copyable<OvQuadGaussEdgeIntegrationRule>);
static_assert(!copyable<OvQuadLobattoEdgeIntegrationRule>);
static_assert(!copyable<OvHexGaussEdgeIntegrationRule>);
static_assert(!copyable<OvHexLobattoFaceIntegrationRule>);
static_assert(!copyable<OvTriGaussEdgeIntegrationRule>);
static_assert(!copyable<OvWedgeGaussFaceIntegrationRule>);

// Shared counter of CountedLineRule destructor runs; a test that reads it resets it first.
int destroyedRules = 0;

class CountedLineRule : public OvLineGaussIntegrationRule {
public:
  CountedLineRule() : OvLineGaussIntegrationRule(2) {}
  ~CountedLineRule() override { ++destroyedRules; }
};

// Lets a test put a rule of its own choice, or null, inside an edge rule.
class WrappingEdgeRule : public OvQuadEdgeIntegrationRule {
public:
  explicit WrappingEdgeRule(OvIntegrationRule* rule) : OvQuadEdgeIntegrationRule(OV_QUAD4, rule) {}
};

TEST(BorderIntegrationRule, DeletingTheBorderRuleDeletesTheWrappedRuleOnce) {
  destroyedRules = 0;
  // Held through the base class, so the delete below also depends on a virtual destructor.
  OvBorderIntegrationRule* rule = new WrappingEdgeRule(new CountedLineRule);
  EXPECT_EQ(destroyedRules, 0);
  delete rule;
  EXPECT_EQ(destroyedRules, 1);
}

TEST(BorderIntegrationRule, ForwardsTheWrappedRule) {
  OvQuadGaussEdgeIntegrationRule edge(OV_QUAD4, 2);
  EXPECT_TRUE(edge.isValid());
  EXPECT_EQ(edge.numPoints(), 2);
  EXPECT_EQ(edge.numBorderCoord(), 1);
  // The natural coordinates are those of the quadrilateral cell, while the border coordinate is
  // the single one along the edge.
  EXPECT_EQ(edge.numNaturalCoord(), 2);
  EXPECT_EQ(edge.ruleName(), QString("G2"));
  EXPECT_EQ(edge.cacheKey(), LineGaussKey + 2);
  // Gauss rules with n points are exact up to degree 2n - 1, here 3.
  EXPECT_EQ(edge.degree(), 3);
  EXPECT_EQ(edge.ruleType(), GaussRule);
  EXPECT_EQ(edge.rulePar(1), 2);
  EXPECT_EQ(edge.ruleParNumPoints(2), -1);
  // Left empty on purpose: integrationPoint has to size it, which the assertion on n_elem checks.
  arma::vec x;
  double w = 0;
  edge.integrationPoint(1, x, &w);
  ASSERT_EQ(x.n_elem, 1u);
  // The two-point rule on -1 to 1 has its points at plus and minus 1/sqrt(3) with weight 1; index
  // 1 is the positive one.
  EXPECT_NEAR(x[0], 1 / std::sqrt(3.0), 1e-15);
  EXPECT_EQ(w, 1.0);

  OvHexGaussFaceIntegrationRule face(OV_HEX20, 2, 3);
  EXPECT_EQ(face.numPoints(), 6);
  EXPECT_EQ(face.numBorderCoord(), 2);
  EXPECT_EQ(face.numNaturalCoord(), 3);
  // The second order is weighted by 100 in the key, so orders 2 and 3 add 302 to the base.
  EXPECT_EQ(face.cacheKey(), QuadGaussKey + 2 + 100 * 3);

  OvHexLobattoEdgeIntegrationRule hexEdge(OV_HEX8, LobattoRule, 3);
  EXPECT_EQ(hexEdge.ruleName(), QString("L3"));
  EXPECT_EQ(hexEdge.numNaturalCoord(), 3);

  OvTriGaussEdgeIntegrationRule triEdge(OV_TRI6, GaussRule, 3);
  EXPECT_EQ(triEdge.numNaturalCoord(), 3);
  EXPECT_EQ(triEdge.cacheKey(), LineGaussKey + 3);
}

TEST(BorderIntegrationRule, WedgeFacesChooseTheirRuleByFaceType) {
  // The 5 must have no effect on a triangular face: the key holds just the 3.
  OvWedgeGaussFaceIntegrationRule triangle(OV_WEDGE6, OV_TRI_FACE, 3, 5);
  EXPECT_EQ(triangle.cacheKey(), TriGaussKey + 3);
  EXPECT_EQ(triangle.numBorderCoord(), 3);
  OvWedgeGaussFaceIntegrationRule quad(OV_WEDGE6, OV_QUAD_FACE, GaussRule, 2, 3);
  EXPECT_EQ(quad.cacheKey(), QuadGaussKey + 2 + 100 * 3);
  EXPECT_EQ(quad.numPoints(), 6);
  OvWedgeGaussEdgeIntegrationRule edge(OV_WEDGE15, 3);
  EXPECT_EQ(edge.numPoints(), 3);
}

// Each constructor still yields an object when its order has no table, so isValid() is the only
// signal. The last case wraps no rule at all and must answer false rather than dereference null.
TEST(BorderIntegrationRule, OrdersWithoutTablesGiveInvalidRules) {
  EXPECT_FALSE(OvQuadGaussEdgeIntegrationRule(OV_QUAD4, 6).isValid());
  EXPECT_FALSE(OvHexLobattoFaceIntegrationRule(OV_HEX8, 2, 12).isValid());
  EXPECT_FALSE(OvWedgeGaussFaceIntegrationRule(OV_WEDGE6, OV_TRI_FACE, 4, 2).isValid());
  EXPECT_FALSE(WrappingEdgeRule(nullptr).isValid());
}

// The values lie below and past the registered cell types, so each lookup has to check the range
// before it uses the value as an index.
TEST(BorderIntegrationRule, LookupsOutsideTheTypeTableAreNull) {
  for (int type : {-1, 38, 39, 1000}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(OvIntegrationRule::instance(OvCellType(type), 0, 0, AutoRule, -1, -1, -1), nullptr);
    EXPECT_EQ(OvBorderIntegrationRule::edgeInstance(OvCellType(type), 0, 0, AutoRule, -1),
              nullptr);
    EXPECT_EQ(OvBorderIntegrationRule::faceInstance(OvCellType(type), 0, 0, -1, AutoRule, -1, -1),
              nullptr);
  }
}

} // namespace
