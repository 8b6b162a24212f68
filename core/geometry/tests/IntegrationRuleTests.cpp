// Rule classes: identities, point order, and exact integration of every
// monomial up to each rule's degree against closed-form integrals.
#include "GeometryTestSupport.h"

#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvHexIntegrationRules.h"
#include "geometry/OvIntIntegrationRules.h"
#include "geometry/OvLineIntegrationRules.h"
#include "geometry/OvNewtonIntegrationTables.h"
#include "geometry/OvQuadIntegrationRules.h"
#include "geometry/OvTriIntegrationRules.h"
#include "geometry/OvWedgeGaussIntegrationRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Both 0 and 1 end the recursion at 1.0, so a zero exponent leaves the product in simplexMean
// unchanged. Returning double keeps larger values such as 13! clear of int overflow.
double factorial(int n) {
  return n <= 1 ? 1.0 : n * factorial(n - 1);
}

// Integral of x^k over [-1, 1].
double lineIntegral(int k) {
  // Odd powers cancel between the two halves of the interval. For even k the value is 2 / (k + 1):
  // k = 0 gives the length 2, k = 2 gives 2/3. The literal 2.0 keeps the division in floating
  // point.
  return k % 2 ? 0.0 : 2.0 / (k + 1);
}

// Mean of prod L_i^a_i over a d-simplex: d! prod a_i! / (sum a_i + d)!.
double simplexMean(const std::vector<int>& a) {
  // The vector must hold one exponent per vertex, zeros included, because its length fixes the
  // dimension. For {1, 1, 0}, d = 2, num = 2! = 2 and sum = 2, so the mean is 2 / 4! = 1/12. All
  // zeros give 1, the sum of the weights of a simplex rule.
  const int d = int(a.size()) - 1;
  double num = factorial(d);
  int sum = 0;
  for (int e : a) {
    num *= factorial(e);
    sum += e;
  }
  return num / factorial(sum + d);
}

// Sum of w f(x) over the rule's points.
double integrate(const OvIntegrationRule& rule, const std::function<double(const arma::vec&)>& f) {
  arma::vec x;
  double w = 0, sum = 0;
  for (int i = 0; i < rule.numPoints(); ++i) {
    rule.integrationPoint(i, x, &w);
    // A fatal ASSERT needs a function that returns void, so a wrong coordinate count is recorded
    // here as a failure and the summation goes on.
    EXPECT_EQ(int(x.n_elem), rule.numNaturalCoord());
    sum += w * f(x);
  }
  return sum;
}

TEST(IntegrationRuleIdentity, PointsDegreeNameAndKey) {
  // Name and key are checked separately because names repeat across families: the triangle and
  // interface rules with 3 points are both "G3", but their keys are 30000003 and 80000003.
  struct Case {
    Rule rule;
    int points;
    int degree;
    const char* name;
    int key;
  };
  // The keys end in the parameters as two-digit groups, first direction lowest, so 2x3 ends in
  // 0302. A tensor or wedge rule has the smallest degree of its directions: Gauss 2x3 gives min(3,
  // 5) = 3, the 6x3 wedge min(4, 5) = 4. Line Newton rules take a point count, but triangle and
  // interface Newton rules take an order, which is why order 5 has 21 points.
  Case cases[] = {
      {Rule(new OvLineGaussIntegrationRule(2)), 2, 3, "G2", 10000002},
      {Rule(new OvQuadGaussIntegrationRule(2, 3)), 6, 3, "G2x3", 20000302},
      {Rule(new OvHexLobattoIntegrationRule(3, 3, 3)), 27, 3, "L3x3x3", 170030303},
      {Rule(new OvLineNewtonIntegrationRule(3, true)), 3, 3, "CN3", 91000003},
      {Rule(new OvLineNewtonIntegrationRule(3, false)), 3, 3, "ON3", 90000003},
      {Rule(new OvLineNewtonIntegrationRule(4, true)), 4, 3, "CN4", 91000004},
      {Rule(new OvQuadNewtonIntegrationRule(2, 3, true)), 6, 1, "CN2x3", 101000302},
      {Rule(new OvQuadNewtonIntegrationRule(2, 3, false)), 6, 1, "ON2x3", 100000302},
      {Rule(new OvHexGaussIntegrationRule(2, 2, 2)), 8, 3, "G2x2x2", 40020202},
      {Rule(new OvWedgeGaussIntegrationRule(3, 2)), 6, 2, "G3x2", 60000203},
      {Rule(new OvWedgeGaussIntegrationRule(6, 3)), 18, 4, "G6x3", 60000306},
      {Rule(new OvIntGaussIntegrationRule(3)), 3, 2, "G3", 80000003},
      {Rule(new OvTriGaussIntegrationRule(3)), 3, 2, "G3", 30000003},
      {Rule(new OvIntGaussIntegrationRule(1)), 1, 1, "G1", 80000001},
      {Rule(new OvIntGaussIntegrationRule(6)), 6, 4, "G6", 80000006},
      {Rule(new OvIntNewtonIntegrationRule(2, true)), 3, 2, "CN2", 141000002},
      {Rule(new OvIntNewtonIntegrationRule(2, false)), 6, 2, "ON2", 140000002},
      {Rule(new OvTriNewtonIntegrationRule(5, true)), 21, 5, "CN5", 111000005},
      {Rule(new OvLineLobattoIntegrationRule(1)), 1, -1, "L1", 150000001},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.rule->isValid());
    EXPECT_EQ(c.rule->numPoints(), c.points);
    EXPECT_EQ(c.rule->degree(), c.degree);
    EXPECT_EQ(c.rule->ruleName(), QString(c.name));
    EXPECT_EQ(c.rule->cacheKey(), c.key);
  }
}

// Directions are numbered from 1, and a direction that the rule does not have answers -1 instead
// of failing.
TEST(IntegrationRuleIdentity, ParametersPerDirection) {
  OvLineGaussIntegrationRule line(2);
  EXPECT_EQ(line.rulePar(1), 2);
  EXPECT_EQ(line.rulePar(2), -1);
  EXPECT_EQ(line.ruleParNumPoints(1), 2);
  EXPECT_EQ(line.ruleParNumPoints(2), -1);
  EXPECT_EQ(line.ruleType(), GaussRule);

  OvHexNewtonIntegrationRule hex(1, 2, 3, false);
  EXPECT_EQ(hex.ruleType(), OpenNewtonRule);
  EXPECT_EQ(hex.rulePar(3), 3);
  EXPECT_EQ(hex.ruleParNumPoints(2), 2);

  // The parameter here is the order 4, while the table has 15 points, so the two queries for
  // direction 1 give different numbers.
  OvTriNewtonIntegrationRule tri(4, false);
  EXPECT_EQ(tri.rulePar(1), 4);
  EXPECT_EQ(tri.rulePar(2), -1);
  EXPECT_EQ(tri.ruleParNumPoints(1), tri.numPoints());
  EXPECT_EQ(tri.ruleParNumPoints(2), -1);

  // The whole triangle counts as one direction with 3 points and the line as the second. Direction
  // 3 is therefore absent, although each point has three coordinates.
  OvWedgeGaussIntegrationRule wedge(3, 2);
  EXPECT_EQ(wedge.rulePar(2), 2);
  EXPECT_EQ(wedge.ruleParNumPoints(1), 3);
  EXPECT_EQ(wedge.ruleParNumPoints(2), 2);
  EXPECT_EQ(wedge.rulePar(3), -1);
}

// The constructors share one argument list, a rule type and three parameters, and each class takes
// what it needs. Surplus parameters are dropped, so 2, 3, 4 on a quad gives the key of 2x3. The
// Newton classes read the type to choose open or closed; the Gauss and Lobatto classes keep their
// own kind whatever type is passed.
TEST(IntegrationRuleIdentity, UniformConstructorsReadTheirParameters) {
  EXPECT_EQ(OvQuadNewtonIntegrationRule(ClosedNewtonRule, 2, 3, 4).cacheKey(), 101000302);
  EXPECT_EQ(OvQuadNewtonIntegrationRule(OpenNewtonRule, 2, 3, 4).ruleType(), OpenNewtonRule);
  EXPECT_EQ(OvHexGaussIntegrationRule(LobattoRule, 1, 2, 3).ruleName(), QString("G1x2x3"));
  EXPECT_EQ(OvLineLobattoIntegrationRule(GaussRule, 4, 5, 5).ruleName(), QString("L4"));
  EXPECT_EQ(OvTriNewtonIntegrationRule(ClosedNewtonRule, 3, 9, 9).ruleName(), QString("CN3"));
  EXPECT_EQ(OvIntGaussIntegrationRule(OpenNewtonRule, 6, 1, 1).ruleName(), QString("G6"));
  EXPECT_EQ(OvWedgeGaussIntegrationRule(LobattoRule, 6, 3, 9).ruleName(), QString("G6x3"));
}

// One direction without a table is enough to invalidate a whole rule: 2x6 fails because Gauss line
// tables stop at 5 points. Lobatto tables stop at 11 points, triangle Gauss tables exist for 1, 3
// and 6 points, and Newton orders run from 1 to 5.
TEST(IntegrationRuleIdentity, RulesWithoutTablesAreInvalid) {
  // Tensor and wedge rules also report degree 0; single-table rules keep the
  // degree of their parameter.
  const std::pair<Rule, bool> invalid[] = {
      {Rule(new OvQuadGaussIntegrationRule(2, 6)), true},
      {Rule(new OvLineLobattoIntegrationRule(12)), true},
      {Rule(new OvLineNewtonIntegrationRule(0, true)), true},
      {Rule(new OvHexGaussIntegrationRule(2, 2, 0)), true},
      {Rule(new OvWedgeGaussIntegrationRule(2, 2)), true},
      {Rule(new OvWedgeGaussIntegrationRule(3, 6)), true},
      {Rule(new OvTriGaussIntegrationRule(4)), false},
      {Rule(new OvIntGaussIntegrationRule(4)), false},
      {Rule(new OvIntNewtonIntegrationRule(6, true)), false},
  };
  for (const auto& [rule, degreeZero] : invalid) {
    SCOPED_TRACE(rule->ruleName().toStdString());
    EXPECT_FALSE(rule->isValid());
    EXPECT_EQ(rule->numPoints(), 0);
    // For the single-table rules the degree is left unchecked, since there it depends on the
    // parameter and says nothing about validity.
    if (degreeZero) {
      EXPECT_EQ(rule->degree(), 0);
    }
  }
  // The requested parameters stay visible.
  EXPECT_EQ(OvQuadGaussIntegrationRule(2, 6).ruleName(), QString("G2x6"));
  // Direction 1 has a 2-point table of its own, yet it reports -1, because the point count per
  // direction is withheld once the rule as a whole is invalid.
  EXPECT_EQ(OvQuadGaussIntegrationRule(2, 6).ruleParNumPoints(1), -1);
}

struct Point {
  std::vector<double> x;
  double w;
};

// Compares one point with its expected coordinates and weight. The weight starts at -1, which no
// expected point uses, so a call that leaves it unwritten fails. The fatal size check leaves this
// helper before the loop could index past either vector; the calling test continues.
void expectPoint(const OvIntegrationRule& rule, int i, const Point& p) {
  SCOPED_TRACE(i);
  arma::vec x;
  double w = -1;
  rule.integrationPoint(i, x, &w);
  ASSERT_EQ(x.n_elem, p.x.size());
  for (int c = 0; c < int(x.n_elem); ++c)
    EXPECT_NEAR(x[c], p.x[c], 1e-15);
  EXPECT_NEAR(w, p.w, 1e-15);
}

// The point index is i1 + n1 * (i2 + n2 * i3). On the 2x3 quad, index 5 = 1 + 2 * 2 is the last
// point in both directions. On the 2x3x2 hex, index 7 = 1 + 2 * (0 + 3 * 1) is (g2, -g3, g2).
// Weights multiply, and the 2-point weights are 1, so the 3-point factor 5/9 or 8/9 remains.
TEST(IntegrationRulePointOrder, FirstDirectionVariesFastest) {
  const double g2 = 1 / std::sqrt(3.0), g3 = std::sqrt(0.6);
  OvQuadGaussIntegrationRule quad(2, 3);
  expectPoint(quad, 0, {{-g2, -g3}, 5.0 / 9});
  expectPoint(quad, 1, {{g2, -g3}, 5.0 / 9});
  expectPoint(quad, 2, {{-g2, 0}, 8.0 / 9});
  expectPoint(quad, 5, {{g2, g3}, 5.0 / 9});

  OvHexGaussIntegrationRule hex(2, 3, 2);
  expectPoint(hex, 0, {{-g2, -g3, -g2}, 5.0 / 9});
  expectPoint(hex, 3, {{g2, 0, -g2}, 8.0 / 9});
  expectPoint(hex, 7, {{g2, -g3, g2}, 5.0 / 9});
}

TEST(IntegrationRulePointOrder, WedgeListsTriangleFastestAsSecondAndThirdCoordinates) {
  const double g2 = 1 / std::sqrt(3.0);
  // Index 4 = 1 + 3 * 1 selects triangle point 1 on the upper line point. Its barycentric
  // coordinates (1/6, 2/3, 1/6) lose the first entry, and the line coordinate is appended. The
  // weight is 1/3 * 1.
  OvWedgeGaussIntegrationRule wedge(3, 2);
  expectPoint(wedge, 0, {{1.0 / 6, 1.0 / 6, -g2}, 1.0 / 3});
  expectPoint(wedge, 4, {{2.0 / 3, 1.0 / 6, g2}, 1.0 / 3});
}

TEST(IntegrationRulePointOrder, ReducedBarycentricDropsTheFirstCoordinate) {
  OvIntGaussIntegrationRule interface(3);
  expectPoint(interface, 0, {{1.0 / 6, 1.0 / 6}, 1.0 / 3});
  expectPoint(interface, 1, {{2.0 / 3, 1.0 / 6}, 1.0 / 3});
  expectPoint(interface, 2, {{1.0 / 6, 2.0 / 3}, 1.0 / 3});
  // The same point 1 with all three coordinates: removing the leading 1/6 gives the interface
  // point (2/3, 1/6) above. Both classes must keep the same point order and weights for this to
  // hold.
  OvTriGaussIntegrationRule triangle(3);
  expectPoint(triangle, 1, {{1.0 / 6, 2.0 / 3, 1.0 / 6}, 1.0 / 3});
}

TEST(IntegrationRulePointOrder, PresizedCoordinatesKeepTheirStorage) {
  OvHexGaussIntegrationRule hex(3, 3, 3);
  arma::vec x(3);
  // The address is taken before the first call and has to survive all 27 calls, so a caller can
  // reuse one vector of the right length for a whole loop over the points.
  const double* storage = x.memptr();
  double w;
  for (int i = 0; i < hex.numPoints(); ++i)
    hex.integrationPoint(i, x, &w);
  EXPECT_EQ(x.memptr(), storage);
}

// Every monomial x^a y^b z^c with each exponent up to its direction's degree.
void expectTensorExactness(const OvIntegrationRule& rule, const int degrees[3]) {
  // Entries of degrees beyond the rule's dimension are placeholders, which callers set to 0. A
  // rule without points would fail on the constant monomial already, since its sum is 0 and the
  // exact value is 2^d.
  const int d = rule.numNaturalCoord();
  const int n = rule.numPoints();
  // powers[k](i, e): coordinate k of point i to the power e.
  std::vector<arma::mat> powers(d);
  arma::vec weights(n), x;
  // Filling with ones makes column 0 the zeroth power. The loop over the points then builds each
  // further column from the one on its left, so the exponents must be visited in ascending order.
  for (int k = 0; k < d; ++k)
    powers[k].ones(n, degrees[k] + 1);
  for (int i = 0; i < n; ++i) {
    rule.integrationPoint(i, x, &weights[i]);
    // Stops before x[k] is read if the rule delivers a different number of coordinates than it
    // declares.
    ASSERT_EQ(int(x.n_elem), d);
    for (int k = 0; k < d; ++k)
      for (int e = 1; e <= degrees[k]; ++e)
        powers[k](i, e) = powers[k](i, e - 1) * x[k];
  }
  int e[3] = {0, 0, 0};
  // In a direction that the rule lacks, the loop runs once with exponent 0, so lines, quads and
  // hexes share this sweep.
  for (e[0] = 0; e[0] <= degrees[0]; ++e[0])
    for (e[1] = 0; e[1] <= (d > 1 ? degrees[1] : 0); ++e[1])
      for (e[2] = 0; e[2] <= (d > 2 ? degrees[2] : 0); ++e[2]) {
        // Starting from the weights and multiplying by one power column per direction turns f into
        // the terms w x^a y^b z^c, whose sum is the quadrature result. The exact value factors in
        // the same way: x^2 on a quad gives 2/3 * 2 = 4/3.
        arma::vec f = weights;
        double exact = 1.0;
        for (int k = 0; k < d; ++k) {
          f %= powers[k].col(e[k]);
          exact *= lineIntegral(e[k]);
        }
        // Newton-Cotes weights alternate in sign: scale by the absolute sum.
        const double tolerance = 1e-14 * std::max(1.0, arma::accu(arma::abs(f)));
        EXPECT_NEAR(arma::accu(f), exact, tolerance) << rule.ruleName().toStdString() << " x^"
                                                 << e[0] << " y^" << e[1] << " z^" << e[2];
      }
}

int gaussDegree(int p) {
  return 2 * p - 1;
}
// The formula gives -1 for p = 1, but that rule is the point 0 with weight 2 and still integrates
// 1 and x exactly, hence the lower bound of 1. For p = 11 the degree is 19.
int lobattoDegree(int p) {
  return std::max(2 * p - 3, 1);
}
// An odd number of symmetric points gains one degree, because the next odd power cancels: 3 points
// reach degree 3, and 4 points reach no more than 3.
int newtonDegree(int p) {
  return p % 2 ? p : p - 1;
}

// Each exponent runs up to the degree of its own direction, which goes beyond the single degree a
// rule reports. Gauss 2x3 reports 3 but is tested up to x^3 y^5.
TEST(IntegrationRuleExactness, TensorRulesPerDirection) {
  for (int p = 1; p <= 5; ++p) {
    const int g[3] = {gaussDegree(p), 0, 0}, n[3] = {newtonDegree(p), 0, 0};
    expectTensorExactness(OvLineGaussIntegrationRule(p), g);
    expectTensorExactness(OvLineNewtonIntegrationRule(p, true), n);
    expectTensorExactness(OvLineNewtonIntegrationRule(p, false), n);
    for (int q = 1; q <= 5; ++q) {
      const int g2[3] = {gaussDegree(p), gaussDegree(q), 0};
      const int n2[3] = {newtonDegree(p), newtonDegree(q), 0};
      expectTensorExactness(OvQuadGaussIntegrationRule(p, q), g2);
      expectTensorExactness(OvQuadNewtonIntegrationRule(p, q, true), n2);
      expectTensorExactness(OvQuadNewtonIntegrationRule(p, q, false), n2);
      for (int r = 1; r <= 5; ++r) {
        const int g3[3] = {gaussDegree(p), gaussDegree(q), gaussDegree(r)};
        const int n3[3] = {newtonDegree(p), newtonDegree(q), newtonDegree(r)};
        expectTensorExactness(OvHexGaussIntegrationRule(p, q, r), g3);
        // Even r takes the closed rule and odd r the open one, so both kinds are covered without
        // doubling the 125 combinations.
        expectTensorExactness(OvHexNewtonIntegrationRule(p, q, r, r % 2 == 0), n3);
      }
    }
  }
  for (int p = 1; p <= 11; ++p) {
    const int l[3] = {lobattoDegree(p), 0, 0};
    expectTensorExactness(OvLineLobattoIntegrationRule(p), l);
    for (int q : {1, 4, 11}) {
      const int l2[3] = {lobattoDegree(p), lobattoDegree(q), 0};
      expectTensorExactness(OvQuadLobattoIntegrationRule(p, q), l2);
    }
    // Both p and 12 - p stay within 1 to 11, where tables exist. Pairing them mixes small and
    // large rules, from 1x11x1 to 11x1x11, in 11 cases instead of 1331.
    const int l3[3] = {lobattoDegree(p), lobattoDegree(12 - p), lobattoDegree(p)};
    expectTensorExactness(OvHexLobattoIntegrationRule(p, 12 - p, p), l3);
  }
}

// Shows that the degree 2p - 1 is not understated. For p = 1 the sum for x^2 is 0 against 2/3. The
// error shrinks as p grows, but at p = 5 it is still about 0.0029, above the threshold.
TEST(IntegrationRuleExactness, GaussLineRulesFailAtTwiceTheirPointCount) {
  for (int p = 1; p <= 5; ++p) {
    const double sum = integrate(OvLineGaussIntegrationRule(p),
                                 [&](const arma::vec& x) { return std::pow(x[0], 2 * p); });
    EXPECT_GT(std::abs(sum - lineIntegral(2 * p)), 1e-3) << p;
  }
}

// Every monomial of the barycentric coordinates up to the degree, against the
// simplex mean (weights sum to 1); coordinates gives the full barycentric point.
void expectSimplexExactness(const OvIntegrationRule& rule, int vertices, int degree,
                            const std::function<arma::vec(const arma::vec&)>& barycentric) {
  std::vector<int> a(vertices, 0);
  // Assigns exponents vertex by vertex, with left as the degree still available, and integrates
  // once all are set. Three vertices and degree 2 give 10 monomials. Entries need no reset,
  // because every deeper one is rewritten before the next evaluation. The std::function type lets
  // the lambda call itself.
  std::function<void(int, int)> sweep = [&](int k, int left) {
    if (k == vertices) {
      const double sum = integrate(rule, [&](const arma::vec& x) {
        const arma::vec L = barycentric(x);
        // std::pow(0, 0) is 1, so a point on an edge or at a vertex still counts for monomials
        // that leave out its zero coordinates.
        double f = 1;
        for (int i = 0; i < vertices; ++i)
          f *= std::pow(L[i], a[i]);
        return f;
      });
      EXPECT_NEAR(sum, simplexMean(a), 1e-13) << rule.ruleName().toStdString();
      return;
    }
    for (int e = 0; e <= left; ++e) {
      a[k] = e;
      sweep(k + 1, left - e);
    }
  };
  sweep(0, degree);
}

arma::vec identity(const arma::vec& x) {
  return x;
}

// Restores the dropped first coordinate from the sum of 1: (2/3, 1/6) becomes (1/6, 2/3, 1/6).
// Interface rules can then be held to the same reference as triangle rules.
arma::vec fromReduced(const arma::vec& x) {
  return arma::vec{1.0 - x[0] - x[1], x[0], x[1]};
}

TEST(IntegrationRuleExactness, TriangleAndInterfaceRules) {
  for (int n : {1, 3, 6}) {
    OvTriGaussIntegrationRule tri(n);
    OvIntGaussIntegrationRule interface(n);
    expectSimplexExactness(tri, 3, tri.degree(), identity);
    expectSimplexExactness(interface, 3, interface.degree(), fromReduced);
  }
  for (int k = 1; k <= 5; ++k) {
    for (bool closed : {true, false}) {
      OvTriNewtonIntegrationRule tri(k, closed);
      OvIntNewtonIntegrationRule interface(k, closed);
      // The order k itself is the bound, not degree(), so a rule that reported too low a degree
      // could not shorten its own sweep.
      expectSimplexExactness(tri, 3, k, identity);
      expectSimplexExactness(interface, 3, k, fromReduced);
    }
  }
}

// The tetrahedron rule classes belong to the tetrahedron family; the tables
// are checked through a minimal reader here.
class TetTableRule : public OvSingleTableIntegrationRule<4> {
public:
  // The type and key are the same for Gauss and Newton tables. The exactness check depends on the
  // points, the weights and the degree passed to it.
  TetTableRule(const OvPointIntegrationTable* table, int degree)
      : OvSingleTableIntegrationRule<4>(GaussRule, TetGaussKey, 0, table, degree) {}
};

TEST(IntegrationRuleExactness, TetrahedronTables) {
  for (int n : {1, 4}) {
    TetTableRule rule(OvGaussIntegrationTables::tetRuleTable(n),
                      OvGaussIntegrationTables::tetRuleDegree(n));
    expectSimplexExactness(rule, 4, rule.degree(), identity);
  }
  for (int k = 1; k <= 5; ++k)
    for (bool closed : {true, false})
      expectSimplexExactness(TetTableRule(OvNewtonIntegrationTables::tetRuleTable(k, closed), k),
                             4, k, identity);
}

TEST(IntegrationRuleExactness, WedgeRules) {
  for (int p : {1, 3, 6})
    for (int q = 1; q <= 5; ++q) {
      OvWedgeGaussIntegrationRule rule(p, q);
      const int triDegree = OvGaussIntegrationTables::triRuleDegree(p);
      for (int a = 0; a <= triDegree; ++a)
        for (int b = 0; a + b <= triDegree; ++b)
          for (int c = 0; c <= 2 * q - 1; ++c) {
            const double sum = integrate(rule, [&](const arma::vec& x) {
              return std::pow(x[0], a) * std::pow(x[1], b) * std::pow(x[2], c);
            });
            // The triangle weights sum to 1 and the line weights to 2, so the reference is a mean
            // times a line integral. The leading 0 stands for the dropped barycentric coordinate.
            // For a = 1, b = 0, c = 2 it is 1/3 * 2/3 = 2/9.
            EXPECT_NEAR(sum, simplexMean({0, a, b}) * lineIntegral(c), 1e-13)
                << rule.ruleName().toStdString() << " " << a << b << c;
          }
    }
}

// The pyramid with base [-1, 1]^2 at z = -1 and apex (0, 0, 1), reached from
// the cube by x = xi (1 - zeta) / 2, y = eta (1 - zeta) / 2, z = zeta.
double pyramidIntegral(int a, int b, int c) {
  // The cross-section at each height is a square centred on the axis, so an odd power of x or y
  // integrates to zero.
  if (a % 2 || b % 2)
    return 0.0;
  // With t = (1 - z) / 2: 8 / ((a + 1)(b + 1)) * integral of t^(a+b+2) (1 - 2t)^c over [0, 1].
  double sum = 0, binomial = 1;
  for (int j = 0; j <= c; ++j) {
    sum += binomial * std::pow(-2.0, j) / (a + b + 3 + j);
    // Steps from C(c, j) to C(c, j + 1); for c = 3 the factors are 1, 3, 3, 1. With a = b = 0 and
    // c = 1 the sum is 1/3 - 2/4 = -1/6, and times 8 this is -4/3.
    binomial = binomial * (c - j) / (j + 1);
  }
  return 8.0 / ((a + 1) * (b + 1)) * sum;
}

double pyramidSum(const OvPointIntegrationTable& table, int a, int b, int c) {
  double sum = 0;
  for (const auto& e : table) {
    const arma::vec& x = e.first;
    // The table stores cube coordinates. s shrinks x and y towards the apex, and s * s is the
    // Jacobian of that map, which the table weights do not contain.
    const double s = (1 - x[2]) / 2;
    sum += e.second * s * s * std::pow(x[0] * s, a) * std::pow(x[1] * s, b) * std::pow(x[2], c);
  }
  return sum;
}

TEST(IntegrationRuleExactness, PyramidTables) {
  // Four hand-computed values check the reference formula before any table is held to it. The
  // first is the volume: base 4 times height 2 over 3.
  EXPECT_NEAR(pyramidIntegral(0, 0, 0), 8.0 / 3, 1e-15);
  EXPECT_NEAR(pyramidIntegral(0, 0, 1), -4.0 / 3, 1e-15);
  EXPECT_NEAR(pyramidIntegral(0, 0, 2), 16.0 / 15, 1e-15);
  EXPECT_NEAR(pyramidIntegral(2, 0, 0), 8.0 / 15, 1e-15);
  for (int n : {1, 5, 13}) {
    const OvPointIntegrationTable* table = OvGaussIntegrationTables::pyraRuleTable(n);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->size(), n);
    const int degree = n == 1 ? 1 : 2;
    for (int a = 0; a <= degree; ++a)
      for (int b = 0; a + b <= degree; ++b)
        for (int c = 0; a + b + c <= degree; ++c)
          EXPECT_NEAR(pyramidSum(*table, a, b, c), pyramidIntegral(a, b, c), 1e-13)
              << n << ": x^" << a << " y^" << b << " z^" << c;
  }
  // The 13-point rule is exact to degree 2 only: its degree-3 miss is a
  // property of the rule, far above round-off.
  const double miss =
      pyramidSum(*OvGaussIntegrationTables::pyraRuleTable(13), 0, 0, 3) - pyramidIntegral(0, 0, 3);
  // The terms are 1/3 - 6/4 + 12/5 - 8/6 = -0.1, times 8. Pinning this value first makes sure that
  // the miss comes from the rule and not from the reference.
  EXPECT_NEAR(pyramidIntegral(0, 0, 3), -0.8, 1e-15);
  EXPECT_GT(std::abs(miss), 1e-8);
}

} // namespace
