// The rule factories of the description templates: defaults, AutoRule, the
// rule types a family lacks, and the default cell rule shared across threads.
#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvHexBorderIntegrationRules.h"
#include "geometry/OvLineIntegrationRules.h"
#include "geometry/OvQuadBorderIntegrationRules.h"
#include "geometry/OvQuadIntegrationRules.h"
#include "geometry/OvTriBorderIntegrationRules.h"
#include "geometry/OvTriIntegrationRules.h"
#include "geometry/OvWedgeBorderIntegrationRules.h"
#include "geometry/OvWedgeGaussIntegrationRule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Null = OvCellGeometryNullIntegrationRule;
// T picks the rule that AutoRule stands for, and the other numbers are the default parameters in
// the slot order of the rule set: Gauss, Lobatto, then the two Newton rules. Defaults<0, 3, -1, 1,
// 1> on the triangle rules thus gives G3 for AutoRule and CN1 for the closed Newton rule. A slot
// whose rule is Null holds -1.
template <int T, int G, int L, int N, int O>
using Defaults = OvCellGeometryIntegrationRuleSetDefaultRules<T, G, L, N, O>;

using LineRules = OvCellGeometryIntegrationRuleSet<OvLineGaussIntegrationRule,
                                                   OvLineLobattoIntegrationRule,
                                                   OvLineNewtonIntegrationRule,
                                                   OvLineNewtonIntegrationRule>;
using QuadRules = OvCellGeometryIntegrationRuleSet<OvQuadGaussIntegrationRule,
                                                   OvQuadLobattoIntegrationRule,
                                                   OvQuadNewtonIntegrationRule,
                                                   OvQuadNewtonIntegrationRule>;
using QuadEdgeRules = OvCellGeometryIntegrationRuleSet<OvQuadGaussEdgeIntegrationRule,
                                                       OvQuadLobattoEdgeIntegrationRule, Null, Null>;
using HexEdgeRules = OvCellGeometryIntegrationRuleSet<OvHexGaussEdgeIntegrationRule,
                                                      OvHexLobattoEdgeIntegrationRule, Null, Null>;
using HexFaceRules = OvCellGeometryIntegrationRuleSet<OvHexGaussFaceIntegrationRule,
                                                      OvHexLobattoFaceIntegrationRule, Null, Null>;
using TriRules = OvCellGeometryIntegrationRuleSet<OvTriGaussIntegrationRule, Null,
                                                  OvTriNewtonIntegrationRule,
                                                  OvTriNewtonIntegrationRule>;
using TriEdgeRules = OvCellGeometryIntegrationRuleSet<OvTriGaussEdgeIntegrationRule, Null, Null, Null>;
using WedgeRules = OvCellGeometryIntegrationRuleSet<OvWedgeGaussIntegrationRule, Null, Null, Null>;
using WedgeEdgeRules =
    OvCellGeometryIntegrationRuleSet<OvWedgeGaussEdgeIntegrationRule, Null, Null, Null>;
using WedgeFaceRules =
    OvCellGeometryIntegrationRuleSet<OvWedgeGaussFaceIntegrationRule, Null, Null, Null>;

// A description of the template Base with trivial geometry.
template <class Base>
class Description : public Base {
public:
  using Base::Base;
  // A null shape is enough here, since the tests ask for rules and matrix checks and do not
  // evaluate shape functions.
  OvShape* shapeInstance(int, int) const override { return nullptr; }
  double dimension(const arma::mat&) const override { return 0.0; }
  // Nodes are the columns of X, so the mean runs along dimension 1 and leaves one entry per
  // coordinate.
  void centroidCartesian(const arma::mat& X, arma::vec& c) const override { c = arma::mean(X, 1); }
};

// A record with the given faces, each listed by its edge count.
OvCellGeometryMetadata record(OvCellType type, const std::vector<int>& faceEdgeCounts) {
  OvCellGeometryMetadata m;
  m.type = type;
  m.numFaces = int(faceEdgeCounts.size());
  // Just the length of each list carries information: 3 entries make a triangular face, 4 a
  // quadrilateral. The zeros are fillers, not real edge numbers. An empty argument, as for the
  // bars, leaves a record without faces.
  for (int n : faceEdgeCounts)
    m.faceEdges.append(QVector<int>(n, 0));
  return m;
}

using Quad4 = Description<OvCellGeometryInfoSurfaceElement<QuadRules, Defaults<0, 2, 2, 2, 2>,
                                                           QuadEdgeRules,
                                                           Defaults<0, 2, 2, -1, -1>>>;
using Quad8 = Description<OvCellGeometryInfoSurfaceElement<QuadRules, Defaults<0, 3, 3, 3, 3>,
                                                           QuadEdgeRules,
                                                           Defaults<0, 3, 3, -1, -1>>>;
using Int3dq20 = Description<OvCellGeometryInfoSolidElement<
    QuadRules, Defaults<0, 2, 2, 2, 2>, HexEdgeRules, Defaults<0, 2, 2, -1, -1>, HexFaceRules,
    Defaults<0, 2, 2, -1, -1>>>;
using Tri3 = Description<OvCellGeometryInfoSurfaceElement<TriRules, Defaults<0, 3, -1, 1, 1>,
                                                          TriEdgeRules,
                                                          Defaults<0, 2, -1, -1, -1>>>;
using Wedge6 = Description<OvCellGeometryInfoSolidElement<
    WedgeRules, OvCellGeometryIntegrationRuleSetDoubleParDefaultRules<0, 1, 2, -1, -1, -1, -1, -1, -1>,
    WedgeEdgeRules, Defaults<0, 2, -1, -1, -1>, WedgeFaceRules,
    OvCellGeometryIntegrationRuleSetMultiFaceDefaultRules<Defaults<0, 3, -1, -1, -1>,
                                                          Defaults<0, 2, -1, -1, -1>>>>;
using Bar2 = Description<OvCellGeometryInfoLineElement<LineRules, Defaults<0, 2, 2, 2, 2>>>;

// The rule factories return raw pointers that the caller must delete; wrapping them at once keeps
// a failed assertion from leaking the rule.
template <class R>
std::unique_ptr<R> own(R* rule) {
  return std::unique_ptr<R>(rule);
}

// Name and point count of a rule, or "null".
std::string describe(OvIntegrationRule* rule) {
  // Ownership is taken before the null check, which is fine because a unique_ptr may hold null.
  // Face and edge rules also arrive here as base pointers, so their deletion depends on a virtual
  // destructor in the base class.
  auto owned = own(rule);
  if (!rule)
    return "null";
  // The string is complete before the owner goes out of scope, so nothing refers to the deleted
  // rule. A 3 by 1 Gauss rule reads "G3x1/3".
  return rule->ruleName().toStdString() + "/" + std::to_string(rule->numPoints());
}

TEST(CellGeometryTemplates, AutoRuleAndDefaultParameters) {
  const Quad4 quad4(record(OV_QUAD4, {4}));
  const Quad8 quad8(record(OV_QUAD8, {4}));
  // Six quadrilateral faces, yet the cell rule is two-dimensional: its template takes QuadRules
  // for the cell and the hexahedron rules for edges and faces.
  const Int3dq20 int3dq20(record(OV_INT3DQ20, {4, 4, 4, 4, 4, 4}));
  EXPECT_EQ(describe(quad4.integrationRule(AutoRule, -1, -1, -1, 0, 0)), "G2x2/4");
  EXPECT_EQ(describe(quad8.integrationRule(AutoRule, -1, -1, -1, 0, 0)), "G3x3/9");
  EXPECT_EQ(describe(int3dq20.integrationRule(AutoRule, -1, -1, -1, 0, 0)), "G2x2/4");
  // A further parameter of -1 takes the first.
  EXPECT_EQ(describe(quad4.integrationRule(GaussRule, 3, -1, -1, 0, 0)), "G3x3/9");
  // An explicit second parameter is kept: 3 times 1 points, where the line above filled it with 3.
  EXPECT_EQ(describe(quad4.integrationRule(GaussRule, 3, 1, -1, 0, 0)), "G3x1/3");
  EXPECT_EQ(describe(quad4.integrationRule(LobattoRule, -1, -1, -1, 0, 0)), "L2x2/4");
  EXPECT_EQ(describe(quad8.integrationRule(OpenNewtonRule, -1, -1, -1, 0, 0)), "ON3x3/9");
  // This rule is held rather than described because its cache key is checked, and the assertion
  // stops the test before a null rule could be dereferenced.
  std::unique_ptr<OvIntegrationRule> closed(quad4.integrationRule(ClosedNewtonRule, -1, -1, -1, 0, 0));
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->cacheKey(), 101000202);
}

TEST(CellGeometryTemplates, MissingRulesAreNull) {
  const Quad4 quad4(record(OV_QUAD4, {4}));
  const Tri3 tri3(record(OV_TRI3, {3}));
  const Bar2 bar2(record(OV_BAR2, {}));
  EXPECT_EQ(describe(tri3.integrationRule(LobattoRule, -1, -1, -1, 0, 0)), "null");
  EXPECT_EQ(describe(tri3.integrationRule(AutoRule, -1, -1, -1, 0, 0)), "G3/3");
  EXPECT_EQ(describe(tri3.integrationRule(ClosedNewtonRule, -1, -1, -1, 0, 0)), "CN1/3");
  // None of these values names a rule in the sets. As a parameter -1 asks for the default, but as
  // a rule type it must give null like any other unknown number.
  for (int type : {4, 6, -1, 99}) {
    // Adds the type to the failure message, as the three expectations look alike in each pass.
    SCOPED_TRACE(type);
    EXPECT_EQ(describe(quad4.integrationRule(OvIntegrationRuleType(type), -1, -1, -1, 0, 0)),
              "null");
    EXPECT_EQ(describe(tri3.integrationRule(OvIntegrationRuleType(type), -1, -1, -1, 0, 0)),
              "null");
    EXPECT_EQ(describe(bar2.integrationRule(OvIntegrationRuleType(type), -1, -1, -1, 0, 0)),
              "null");
  }
  // Parameters without tables: the invalid rule is not handed out.
  EXPECT_EQ(describe(quad4.integrationRule(GaussRule, 6, -1, -1, 0, 0)), "null");
  EXPECT_EQ(describe(tri3.integrationRule(GaussRule, 4, -1, -1, 0, 0)), "null");
  // Edge rules exist for Gauss and Lobatto only; line cells have none.
  EXPECT_EQ(describe(quad4.edgeIntegrationRule(ClosedNewtonRule, -1, 0, 0)), "null");
  // The edge default comes from the second Defaults argument of Quad4, separate from the cell
  // default, and the rule has a single direction: 2 points, not 4.
  EXPECT_EQ(describe(quad4.edgeIntegrationRule(AutoRule, -1, 0, 0)), "G2/2");
  EXPECT_EQ(describe(quad4.edgeIntegrationRule(LobattoRule, 4, 0, 0)), "L4/4");
  EXPECT_EQ(describe(tri3.edgeIntegrationRule(LobattoRule, -1, 0, 0)), "null");
  // A surface cell has no face rules, so even AutoRule with a face type of -1 yields null.
  EXPECT_EQ(describe(quad4.faceIntegrationRule(-1, AutoRule, -1, -1, 0, 0)), "null");
  EXPECT_EQ(describe(bar2.integrationRule(AutoRule, -1, -1, -1, 0, 0)), "G2/2");
  EXPECT_EQ(describe(bar2.edgeIntegrationRule(AutoRule, -1, 0, 0)), "null");
  EXPECT_EQ(describe(bar2.faceIntegrationRule(-1, AutoRule, -1, -1, 0, 0)), "null");
}

TEST(CellGeometryTemplates, FaceRulesFollowTheFaceType) {
  // Face 0 is the triangle, face 1 a quadrilateral.
  const Wedge6 wedge6(record(OV_WEDGE6, {3, 4, 4, 4, 3}));
  // The two directions of a wedge have separate defaults, 1 in the triangle and 2 through the
  // height, which makes 1 times 2 points.
  EXPECT_EQ(describe(wedge6.integrationRule(AutoRule, -1, -1, -1, 0, 0)), "G1x2/2");
  // Here the missing second parameter takes its own default of 2, giving 6 points. On the
  // quadrilateral above it would have copied the first and become 3.
  EXPECT_EQ(describe(wedge6.integrationRule(GaussRule, 3, -1, -1, 0, 0)), "G3x2/6");
  // A face type of -1 follows the first face of the record. It has 3 edges, so the first of the
  // two Defaults applies, with Gauss parameter 3.
  std::unique_ptr<OvBorderIntegrationRule> first(
      wedge6.faceIntegrationRule(-1, AutoRule, -1, -1, 0, 0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->cacheKey(), 30000003);
  // Triangular faces use three border coordinates and quadrilateral ones two, so code that reads
  // the points must ask for the count.
  EXPECT_EQ(first->numBorderCoord(), 3);
  std::unique_ptr<OvBorderIntegrationRule> quad(
      wedge6.faceIntegrationRule(OV_QUAD_FACE, AutoRule, -1, -1, 0, 0));
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->cacheKey(), 20000202);
  EXPECT_EQ(quad->numBorderCoord(), 2);
  EXPECT_EQ(describe(wedge6.faceIntegrationRule(OV_TRI_FACE, GaussRule, 6, -1, 0, 0)), "G6/6");
  EXPECT_EQ(describe(wedge6.faceIntegrationRule(OV_TRI_FACE, LobattoRule, -1, -1, 0, 0)), "null");

  const Int3dq20 int3dq20(record(OV_INT3DQ20, {4, 4, 4, 4, 4, 4}));
  std::unique_ptr<OvBorderIntegrationRule> face(
      int3dq20.faceIntegrationRule(-1, AutoRule, -1, -1, 0, 0));
  ASSERT_TRUE(face);
  EXPECT_EQ(face->ruleName(), QString("G2x2"));
  // The hexahedron family has one set of face defaults and does not look at the face type: asking
  // for a triangle still gives the quadrilateral rule, 3 times 2 points.
  EXPECT_EQ(describe(int3dq20.faceIntegrationRule(OV_TRI_FACE, LobattoRule, 3, 2, 0, 0)),
            "L3x2/6");
}

// A description that counts how often its factory is asked for a rule.
class CountingBar : public Description<OvCellGeometryInfoLineElement<LineRules, Defaults<0, 3, 3, 3, 3>>> {
public:
  using Description::Description;
  OvIntegrationRule* integrationRule(OvIntegrationRuleType type, int p1, int p2, int p3, int p,
                                     int q) const override {
    // Counts before delegating, so a call is recorded even when the base returns null.
    ++calls;
    return Description::integrationRule(type, p1, p2, p3, p, q);
  }
  // Mutable because the factory is const, atomic because several threads may reach it at once.
  mutable std::atomic<int> calls{0};
};

// Eight threads ask one description for its default rule at nearly the same moment; all must get
// the same object.
TEST(CellGeometryTemplates, DefaultCellRuleIsBuiltOnceForAllThreads) {
  // bar3d3 descriptions default to the 3-point Gauss line rule.
  const CountingBar bar(record(OV_BAR3D3, {}));
  // Sized before the threads start, so the storage does not move and each thread writes to its own
  // element without a lock.
  std::vector<const OvIntegrationRule*> seen(8, nullptr);
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // Holds every thread until all have been created; otherwise the first could finish before
      // the last one starts and the calls would not overlap.
      while (!go.load())
        std::this_thread::yield();
      seen[i] = bar.cellIntegrationRule();
    });
  go = true;
  // Joining also makes the writes to seen visible to this thread, so the reads below need no
  // further synchronization.
  for (std::thread& t : threads)
    t.join();
  // Without this check eight null pointers would pass the comparison in the loop.
  ASSERT_NE(seen[0], nullptr);
  for (const OvIntegrationRule* rule : seen)
    EXPECT_EQ(rule, seen[0]);
  EXPECT_LE(bar.calls.load(), 1);
  EXPECT_EQ(seen[0]->ruleName(), QString("G3"));
  // A later call returns the same pointer. It is not wrapped in own because the description goes
  // on using it.
  EXPECT_EQ(bar.cellIntegrationRule(), seen[0]);
}

TEST(CellGeometryTemplates, QualityIsTheSingularValueRatio) {
  const Bar2 bar(record(OV_BAR2, {}));
  // An orthogonal matrix with determinant 0.36 + 0.64 = 1. Scaled by 3, both singular values are 3
  // and their ratio stays 1.
  const arma::mat rotation = {{0.6, -0.8}, {0.8, 0.6}};
  EXPECT_NEAR(bar.quality(arma::eye(3, 3), 0.0), 1.0, 1e-12);
  EXPECT_NEAR(bar.quality(3.0 * rotation, 0.0), 1.0, 1e-15);
  EXPECT_NEAR(bar.quality(arma::diagmat(arma::vec{2.0, 1.0}), 0.0), 0.5, 1e-15);
  // The singular values of this shear are (sqrt(5) + 1) / 2 and (sqrt(5) - 1) / 2, a ratio of
  // about 0.382.
  EXPECT_NEAR(bar.quality(arma::mat{{1.0, 1.0}, {0.0, 1.0}}, 0.0),
              (std::sqrt(5.0) - 1) / (std::sqrt(5.0) + 1), 1e-15);
  EXPECT_EQ(bar.quality(arma::mat{{1.0, 2.0}, {2.0, 4.0}}, 0.0), 0.0);
  // Both singular values are 1, but the determinant is -1: a mirrored map has quality 0 whatever
  // the ratio.
  EXPECT_EQ(bar.quality(arma::mat{{0.0, 1.0}, {1.0, 0.0}}, 0.0), 0.0);
  // The determinant is 2, equal to the second argument, and the 0.5 found above drops to 0.
  EXPECT_EQ(bar.quality(arma::diagmat(arma::vec{2.0, 1.0}), 2.0), 0.0);
  // A bar accepts coincident nodes as valid, yet contains no point, not even the one where its
  // nodes lie.
  EXPECT_TRUE(bar.isValid(arma::mat(2, 2, arma::fill::zeros), 0.0));
  EXPECT_FALSE(bar.contains(arma::mat(2, 2, arma::fill::zeros), arma::vec{0.0, 0.0}));
}

} // namespace
