// The point tables against published values: Abramowitz & Stegun (Gauss-
// Legendre, Table 25.4; Lobatto, 25.4.32), Dunavant (triangle, degree 4),
// Keast (tetrahedron, degree 2) and the classical Newton-Cotes fractions.
#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvLobattoIntegrationTables.h"
#include "geometry/OvNewtonIntegrationTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct LinePoint {
  double x;
  double w;
};

// A tolerance below 0 means two units in the last place of the expected value.
constexpr double twoUlp = -1.0;

// For a negative tolerance the allowed gap is twice the distance to the next larger double: about
// 4.4e-16 for an expected 1.0. Taking the absolute value makes negative expectations behave like
// positive ones. For an expected 0 the gap is a few subnormal steps, so the actual value
// practically has to be zero.
void expectClose(double actual, double expected, double tolerance) {
  if (tolerance < 0)
    tolerance = 2 * (std::nextafter(std::abs(expected), 1e300) - std::abs(expected));
  EXPECT_NEAR(actual, expected, tolerance);
}

// Expects the table to hold exactly the given (x, w), points ascending.
void expectLineTable(const OvLineIntegrationTable* table, const std::vector<LinePoint>& expected,
                     double tolerance) {
  // The fatal checks return from this helper alone, so a null or wrongly sized table is never
  // indexed and the calling test still runs its other tables.
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->size(), int(expected.size()));
  for (int i = 0; i < table->size(); ++i) {
    SCOPED_TRACE(i);
    expectClose(table->at(i).first, expected[i].x, tolerance);
    expectClose(table->at(i).second, expected[i].w, tolerance);
  }
}

// The symmetric expansion of the positive half of a rule.
std::vector<LinePoint> symmetric(std::vector<LinePoint> positive, bool withZero, double w0 = 0) {
  // The input must list the positive points in ascending order. Walking it backwards with negated
  // x, then adding the optional centre, then walking it forwards keeps the whole list ascending:
  // 0.34, 0.86 becomes -0.86, -0.34, 0.34, 0.86. The centre weight w0 is used just when withZero
  // is set.
  std::vector<LinePoint> all;
  for (auto it = positive.rbegin(); it != positive.rend(); ++it)
    all.push_back({-it->x, it->w});
  if (withZero)
    all.push_back({0.0, w0});
  for (const LinePoint& p : positive)
    all.push_back(p);
  return all;
}

TEST(GaussIntegrationTables, LinePointsAndWeightsMatchPublishedValues) {
  expectLineTable(OvGaussIntegrationTables::lineRuleTable(1), {{0.0, 2.0}}, twoUlp);
  expectLineTable(OvGaussIntegrationTables::lineRuleTable(2),
                  symmetric({{0.5773502691896258, 1.0}}, false), twoUlp);
  // The one given weight serves both outer points, and the last argument belongs to the centre.
  // Together they make 2 * 5/9 + 8/9 = 2, the length of the interval.
  expectLineTable(OvGaussIntegrationTables::lineRuleTable(3),
                  symmetric({{0.7745966692414834, 0.5555555555555556}}, true, 0.8888888888888889),
                  twoUlp);
  expectLineTable(OvGaussIntegrationTables::lineRuleTable(4),
                  symmetric({{0.3399810435848563, 0.6521451548625461},
                             {0.8611363115940526, 0.3478548451374538}},
                            false),
                  twoUlp);
  expectLineTable(OvGaussIntegrationTables::lineRuleTable(5),
                  symmetric({{0.5384693101056831, 0.4786286704993665},
                             {0.9061798459386640, 0.2369268850561891}},
                            true, 0.5688888888888889),
                  twoUlp);
}

// Tables are looked up by point count, and a count without a table gives null, not the nearest
// rule. Callers therefore have to test the pointer before use. The gaps inside the ranges matter
// as much as the ends: a triangle has 3 and 6 points but not 4 or 5.
TEST(GaussIntegrationTables, MissingTablesAreNull) {
  EXPECT_EQ(OvGaussIntegrationTables::lineRuleTable(0), nullptr);
  EXPECT_EQ(OvGaussIntegrationTables::lineRuleTable(6), nullptr);
  for (int n : {0, 2, 4, 5, 7})
    EXPECT_EQ(OvGaussIntegrationTables::triRuleTable(n), nullptr) << n;
  for (int n : {0, 2, 3, 5})
    EXPECT_EQ(OvGaussIntegrationTables::tetRuleTable(n), nullptr) << n;
  for (int n : {0, 2, 8, 9, 14})
    EXPECT_EQ(OvGaussIntegrationTables::pyraRuleTable(n), nullptr) << n;
  EXPECT_NE(OvGaussIntegrationTables::pyraRuleTable(13), nullptr);
}

// Line degrees follow 2n - 1, so 3 points give 5. The triangle, tetrahedron and pyramid degrees
// belong to the individual rules and do not simply grow with the count: 13 pyramid points still
// give 2.
TEST(GaussIntegrationTables, DegreesFollowTheRules) {
  EXPECT_EQ(OvGaussIntegrationTables::lineRuleDegree(3), 5);
  EXPECT_EQ(OvGaussIntegrationTables::triRuleDegree(1), 1);
  EXPECT_EQ(OvGaussIntegrationTables::triRuleDegree(3), 2);
  EXPECT_EQ(OvGaussIntegrationTables::triRuleDegree(6), 4);
  EXPECT_EQ(OvGaussIntegrationTables::tetRuleDegree(4), 2);
  EXPECT_EQ(OvGaussIntegrationTables::pyraRuleDegree(13), 2);
}

TEST(GaussIntegrationTables, TriangleSixPointsAreDunavantDegreeFour) {
  const OvPointIntegrationTable* t = OvGaussIntegrationTables::triRuleTable(6);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->size(), 6);
  // The constants have 15 decimals, which is why the comparison uses 1e-15 and not two units in
  // the last place. The weights are normalised to the triangle: 3 * wa + 3 * wb = 1 up to
  // rounding.
  const double a = 0.445948490915965, b = 0.091576213509771;
  const double wa = 0.223381589678011, wb = 0.109951743655322;
  // Two orbits of three points, each with one odd coordinate that moves from the first place to
  // the third. The row index is the table index, so reordering the table fails here even though
  // the integrals would not change.
  const double expected[6][4] = {{1 - 2 * a, a, a, wa}, {a, 1 - 2 * a, a, wa},
                                 {a, a, 1 - 2 * a, wa}, {1 - 2 * b, b, b, wb},
                                 {b, 1 - 2 * b, b, wb}, {b, b, 1 - 2 * b, wb}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(t->at(i).first.n_elem, 3u);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(t->at(i).first[c], expected[i][c], 1e-15);
    EXPECT_NEAR(t->at(i).second, expected[i][3], 1e-15);
  }
}

TEST(GaussIntegrationTables, TetrahedronFourPointsAreKeastDegreeTwo) {
  const OvPointIntegrationTable* t = OvGaussIntegrationTables::tetRuleTable(4);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->size(), 4);
  // The coordinates of a point sum to 1, as a + 3b does, and point i lies nearest to vertex i.
  const double a = 0.5854101966249685, b = 0.1381966011250105;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(t->at(i).first.n_elem, 4u);
    for (int c = 0; c < 4; ++c)
      expectClose(t->at(i).first[c], c == i ? a : b, twoUlp);
    // The weight may differ from 1/4 by one part in 10^12, a much wider band than the two units in
    // the last place allowed for the coordinates.
    EXPECT_NEAR(t->at(i).second, 0.25, 2.5e-13);
  }
}

// From two points on, the rules include both ends of the interval with weight 2 / (n (n - 1)): 1/6
// for n = 4, 1/10 for n = 5 and 1/55 for n = 11. The 1-point table is the exception, a midpoint
// with weight 2.
TEST(LobattoIntegrationTables, PointsAndWeightsMatchClosedForms) {
  const double tol = 1e-15;
  expectLineTable(OvLobattoIntegrationTables::lineRuleTable(1), {{0.0, 2.0}}, tol);
  expectLineTable(OvLobattoIntegrationTables::lineRuleTable(2), {{-1.0, 1.0}, {1.0, 1.0}}, tol);
  expectLineTable(OvLobattoIntegrationTables::lineRuleTable(3),
                  symmetric({{1.0, 1.0 / 3.0}}, true, 4.0 / 3.0), tol);
  expectLineTable(OvLobattoIntegrationTables::lineRuleTable(4),
                  symmetric({{std::sqrt(0.2), 5.0 / 6.0}, {1.0, 1.0 / 6.0}}, false), tol);
  expectLineTable(OvLobattoIntegrationTables::lineRuleTable(5),
                  symmetric({{std::sqrt(3.0 / 7.0), 49.0 / 90.0}, {1.0, 0.1}}, true, 32.0 / 45.0),
                  tol);
  expectLineTable(OvLobattoIntegrationTables::lineRuleTable(6),
                  symmetric({{0.2852315164806451, 0.5548583770354864},
                             {0.7650553239294647, 0.3784749562978470},
                             {1.0, 1.0 / 15.0}},
                            false),
                  tol);
  expectLineTable(OvLobattoIntegrationTables::lineRuleTable(11),
                  symmetric({{0.2957581355869394, 0.2868791247790081},
                             {0.5652353269962050, 0.2480481042640283},
                             {0.7844834736631444, 0.1871698817803052},
                             {0.9340014304080591, 0.1096122732669949},
                             {1.0, 1.0 / 55.0}},
                            true, 0.3002175954556907),
                  tol);
}

// Covers the tables with 7 to 10 points, whose values are not listed above, by the properties they
// must have. It starts at 2 because for one point the highest exponent 2n - 3 is -1 and the
// exactness loop would check nothing.
TEST(LobattoIntegrationTables, EveryTableIsSymmetricAscendingAndExactToItsDegree) {
  for (int n = 2; n <= 11; ++n) {
    SCOPED_TRACE(n);
    const OvLineIntegrationTable* t = OvLobattoIntegrationTables::lineRuleTable(n);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->size(), n);
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        EXPECT_LT(t->at(i - 1).first, t->at(i).first);
      }
      EXPECT_NEAR(t->at(i).first, -t->at(n - 1 - i).first, 1e-15);
    }
    // The mirror check would accept a centre slightly off zero, since it compares that point with
    // its own negative. An odd rule must therefore store exactly 0.0 in the middle.
    if (n % 2 == 1) {
      EXPECT_EQ(t->at(n / 2).first, 0.0);
    }
    // For n = 11 this runs up to x^19. Odd exponents are included, so the weights have to be
    // symmetric as well as the points.
    for (int k = 0; k <= 2 * n - 3; ++k) {
      double sum = 0;
      for (const auto& p : *t)
        sum += p.second * std::pow(p.first, k);
      EXPECT_NEAR(sum, k % 2 ? 0.0 : 2.0 / (k + 1), 1e-14) << "x^" << k;
    }
  }
}

TEST(LobattoIntegrationTables, OutOfRangeAndDegrees) {
  EXPECT_EQ(OvLobattoIntegrationTables::lineRuleTable(0), nullptr);
  EXPECT_EQ(OvLobattoIntegrationTables::lineRuleTable(12), nullptr);
  // The table reports the plain formula 2n - 3, which is -1 for a single point, although that
  // point does integrate constants.
  EXPECT_EQ(OvLobattoIntegrationTables::lineRuleDegree(1), -1);
  EXPECT_EQ(OvLobattoIntegrationTables::lineRuleDegree(2), 1);
  EXPECT_EQ(OvLobattoIntegrationTables::lineRuleDegree(11), 19);
}

TEST(NewtonIntegrationTables, LineTablesAreTheClassicalFractions) {
  struct Case {
    int n;
    bool closed;
    std::vector<LinePoint> expected;
  };
  // Closed points include both ends and are 2 / (n - 1) apart, 0.5 for n = 5. Open points start
  // one step inside with a step of 2 / (n + 1), which is 0.4 for n = 4 and puts the first at -0.6.
  // Weights sum to 2 even where some are negative: 2 * 1.1 - 2 * 1.4 + 2.6 = 2.
  const std::vector<Case> cases = {
      {1, true, {{0, 2}}},
      {2, true, {{-1, 1}, {1, 1}}},
      {3, true, {{-1, 1.0 / 3}, {0, 4.0 / 3}, {1, 1.0 / 3}}},
      {4, true, {{-1, 0.25}, {-1.0 / 3, 0.75}, {1.0 / 3, 0.75}, {1, 0.25}}},
      {5, true, {{-1, 7.0 / 45}, {-0.5, 32.0 / 45}, {0, 4.0 / 15}, {0.5, 32.0 / 45}, {1, 7.0 / 45}}},
      {1, false, {{0, 2}}},
      {2, false, {{-1.0 / 3, 1}, {1.0 / 3, 1}}},
      {3, false, {{-0.5, 4.0 / 3}, {0, -2.0 / 3}, {0.5, 4.0 / 3}}},
      {4, false, {{-0.6, 11.0 / 12}, {-0.2, 1.0 / 12}, {0.2, 1.0 / 12}, {0.6, 11.0 / 12}}},
      {5, false,
       {{-2.0 / 3, 1.1}, {-1.0 / 3, -1.4}, {0, 2.6}, {1.0 / 3, -1.4}, {2.0 / 3, 1.1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << (c.closed ? " closed" : " open"));
    expectLineTable(OvNewtonIntegrationTables::lineRuleTable(c.n, c.closed), c.expected, twoUlp);
  }
  EXPECT_EQ(OvNewtonIntegrationTables::lineRuleTable(6, true), nullptr);
  EXPECT_EQ(OvNewtonIntegrationTables::lineRuleTable(0, false), nullptr);
  // An even count gains nothing over the odd count below it: 4 points have degree 3, like 3
  // points, while 5 points reach 5.
  EXPECT_EQ(OvNewtonIntegrationTables::lineRuleDegree(4), 3);
  EXPECT_EQ(OvNewtonIntegrationTables::lineRuleDegree(5), 5);
}

// Points of a simplex table as rows, barycentric coordinates in columns.
void expectSimplexPoints(const OvPointIntegrationTable* t, int first,
                         const std::vector<std::vector<double>>& points, double weight) {
  ASSERT_NE(t, nullptr);
  // The table may be longer than the block compared, so one orbit of a larger table can be checked
  // from its first index. All points of such a block share a single weight.
  ASSERT_GE(t->size(), first + int(points.size()));
  for (int i = 0; i < int(points.size()); ++i) {
    SCOPED_TRACE(first + i);
    const arma::Col<double>& p = t->at(first + i).first;
    ASSERT_EQ(p.n_elem, points[i].size());
    for (int c = 0; c < int(p.n_elem); ++c)
      expectClose(p[c], points[i][c], twoUlp);
    expectClose(t->at(first + i).second, weight, twoUlp);
  }
}

TEST(NewtonIntegrationTables, SimplexPointOrder) {
  const double h = 0.5, q = 0.25, t = 1.0 / 3;
  // The closed order-2 rule consists of the three edge midpoints alone. Their weights already sum
  // to 1, and the vertices are not stored.
  expectSimplexPoints(OvNewtonIntegrationTables::triRuleTable(2, true), 0,
                      {{h, h, 0}, {0, h, h}, {h, 0, h}}, 1.0 / 3);
  expectSimplexPoints(OvNewtonIntegrationTables::triRuleTable(1, false), 0,
                      {{h, q, q}, {q, h, q}, {q, q, h}}, 1.0 / 3);
  // Vertices first, then the face centroids.
  expectSimplexPoints(OvNewtonIntegrationTables::tetRuleTable(3, true), 0,
                      {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1.0 / 40);
  expectSimplexPoints(OvNewtonIntegrationTables::tetRuleTable(3, true), 4,
                      {{t, t, t, 0}, {0, t, t, t}, {t, 0, t, t}, {t, t, 0, t}}, 9.0 / 40);
  // The orbit "2110" of the closed order-4 rule follows the 4 + 12 + 6 points
  // of "4000", "3100" and "2200", in the arrangement order 2110, 1210, 1120,
  // 0112, 1012, 1102, 0211, 2011, 1021, 0121, 2101, 1201.
  const char* order2110[] = {"2110", "1210", "1120", "0112", "1012", "1102",
                             "0211", "2011", "1021", "0121", "2101", "1201"};
  std::vector<std::vector<double>> points;
  // Each digit divided by the order 4 is one barycentric coordinate, so "2110" becomes (0.5, 0.25,
  // 0.25, 0). The digits of a label add up to 4, which makes the coordinates sum to 1.
  for (const char* s : order2110) {
    std::vector<double> p;
    for (int c = 0; c < 4; ++c)
      p.push_back((s[c] - '0') / 4.0);
    points.push_back(p);
  }
  // The offset 22 is 4 + 12 + 6. The twelve points fill indices 22 to 33 of the 35, so one point
  // follows them.
  expectSimplexPoints(OvNewtonIntegrationTables::tetRuleTable(4, true), 22, points, 16.0 / 420);
  // "210" on the triangle: 210, 120, 021, 201, 102, 012 after the 3 vertices.
  expectSimplexPoints(OvNewtonIntegrationTables::triRuleTable(3, true), 3,
                      {{2.0 / 3, t, 0}, {t, 2.0 / 3, 0}, {0, 2.0 / 3, t},
                       {2.0 / 3, 0, t}, {t, 0, 2.0 / 3}, {0, t, 2.0 / 3}},
                      9.0 / 120);
}

TEST(NewtonIntegrationTables, SimplexTableSizesAndRange) {
  // The full lattice of order k has 3, 6, 10, 15, 21 points on a triangle and 4, 10, 20, 35, 56 on
  // a tetrahedron. The open tables hold all of them. The closed triangle tables of orders 2 and 4
  // are three points short, and the closed tetrahedron table of order 3 has 8 points, the vertices
  // and face centroids.
  const int triClosed[] = {3, 3, 10, 12, 21}, triOpen[] = {3, 6, 10, 15, 21};
  const int tetClosed[] = {4, 10, 8, 35, 56}, tetOpen[] = {4, 10, 20, 35, 56};
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(OvNewtonIntegrationTables::triRuleTable(k, true)->size(), triClosed[k - 1]);
    EXPECT_EQ(OvNewtonIntegrationTables::triRuleTable(k, false)->size(), triOpen[k - 1]);
    EXPECT_EQ(OvNewtonIntegrationTables::tetRuleTable(k, true)->size(), tetClosed[k - 1]);
    EXPECT_EQ(OvNewtonIntegrationTables::tetRuleTable(k, false)->size(), tetOpen[k - 1]);
    // On simplices the degree equals the order k, unlike the line tables, where it depends on
    // whether the point count is odd.
    EXPECT_EQ(OvNewtonIntegrationTables::triRuleDegree(k), k);
    EXPECT_EQ(OvNewtonIntegrationTables::tetRuleDegree(k), k);
  }
  EXPECT_EQ(OvNewtonIntegrationTables::triRuleTable(0, false), nullptr);
  EXPECT_EQ(OvNewtonIntegrationTables::triRuleTable(6, true), nullptr);
  EXPECT_EQ(OvNewtonIntegrationTables::tetRuleTable(0, true), nullptr);
  EXPECT_EQ(OvNewtonIntegrationTables::tetRuleTable(6, false), nullptr);
  // The open order-3 triangle rule has a negative weight at its centroid.
  expectClose(OvNewtonIntegrationTables::triRuleTable(3, false)->last().second, -0.4, twoUlp);
}

} // namespace
