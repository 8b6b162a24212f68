// Extrapolation from integration points to nodes.
#include "ShapeTestSupport.h"

#include "shape/OvHHexPShape.h"
#include "shape/OvHQuadPShape.h"
#include "shape/OvHexShape.h"
#include "shape/OvQuadShape.h"
#include "shape/OvTetShape.h"
#include "shape/OvTriShape.h"
#include "shape/OvWedgeShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

using namespace ShapeTest;

namespace
{
// Tensor points in rule order: the first direction varies fastest.
arma::mat tensorPoints(const std::vector<double>& x, int dim)
{
  const arma::uword n = x.size(), m = arma::uword(std::pow(n, dim));
  arma::mat P(dim, m);
  for (arma::uword i = 0; i < m; ++i)
  {
    // Reads i as a number in base n, lowest digit first: for n = 2 and dim = 3, i = 6 has the
    // digits 0, 1, 1 and gives (x[0], x[1], x[1]).
    arma::uword r = i;
    for (int d = 0; d < dim; ++d, r /= n)
      P(d, i) = x[r % n];
  }
  return P;
}

arma::mat gaussPoints(int n, int dim)
{
  std::vector<double> x, w;
  gaussLegendre(n, x, w);
  return tensorPoints(x, dim);
}

// Values of a field at the points and at the nodes.
arma::vec fieldAt(const arma::mat& P, const std::function<double(const arma::vec&)>& f)
{
  arma::vec v(P.n_cols);
  for (arma::uword i = 0; i < P.n_cols; ++i)
    v[i] = f(P.col(i));
  return v;
}

// The node count is passed in because hierarchical shapes are checked at their 4 vertices only.
arma::vec fieldAtNodes(const OvShape& s, int numNodes, const std::function<double(const arma::vec&)>& f)
{
  arma::vec v(numNodes), c;
  for (int i = 0; i < numNodes; ++i)
  {
    s.nodeNaturalCoord(i, c);
    v[i] = f(c);
  }
  return v;
}
} // namespace

TEST(ShapeExtrapolation, Quad4FromGaussPoints)
{
  const OvQuad4Shape quad;
  arma::mat E;
  ASSERT_TRUE(quad.pointExtrapolationMatrix(gaussPoints(2, 2), E));
  const double r = std::sqrt(3.0) / 2.0;
  // In one direction, a linear field through the points -1/sqrt(3) and 1/sqrt(3) has the weights
  // (1 + sqrt(3))/2 and (1 - sqrt(3))/2 at -1. Their products give 1 + r, -0.5, -0.5 and 1 - r for
  // node 0 at (-1, -1). They sum to 1, so a constant stays constant.
  const arma::rowvec node0 = {1.0 + r, -0.5, -0.5, 1.0 - r};
  EXPECT_LT(arma::abs(E.row(0) - node0).max(), 1e-14);
  ASSERT_TRUE(quad.pointExtrapolationMatrix(gaussPoints(1, 2), E));
  ASSERT_EQ(E.n_rows, 4u);
  ASSERT_EQ(E.n_cols, 1u);
  EXPECT_LT(arma::abs(E - 1.0).max(), 1e-14);
}

TEST(ShapeExtrapolation, Tri6FromThreePoints)
{
  const OvTri6Shape tri;
  const arma::mat P = {{2.0 / 3, 1.0 / 6, 1.0 / 6}, {1.0 / 6, 2.0 / 3, 1.0 / 6}, {1.0 / 6, 1.0 / 6, 2.0 / 3}};
  arma::mat E;
  ASSERT_TRUE(tri.pointExtrapolationMatrix(P, E));
  ASSERT_EQ(E.n_rows, 6u);
  arma::mat A(3, 6);
  arma::vec N;
  for (int i = 0; i < 3; ++i)
  {
    tri.shapeValues(P.col(i), N);
    A.row(i) = N.t();
  }
  EXPECT_LT(arma::abs(A * E - arma::eye(3, 3)).max(), 1e-13);
}

TEST(ShapeExtrapolation, ReproducesFieldsOfTheRulesDegree)
{
  struct Case
  {
    const char* name;
    std::unique_ptr<OvShape> shape;
    arma::mat points;
    bool wholeSpace; // as many points as nodes: every shape function comes back
  };
  std::vector<Case> cases;
  cases.push_back({"hex20 2x2x2", std::make_unique<OvHex20Shape>(), gaussPoints(2, 3), false});
  cases.push_back({"quad8 2x2", std::make_unique<OvQuad8Shape>(), gaussPoints(2, 2), false});
  const double a = 0.5854101966249685, b = 0.1381966011250105; // 4-point tetrahedron rule
  cases.push_back({"tet10 4 points", std::make_unique<OvTet10Shape>(),
                   arma::mat{{a, b, b, b}, {b, a, b, b}, {b, b, a, b}, {b, b, b, a}}, false});
  arma::mat wedge(3, 6);
  const double g = 1.0 / std::sqrt(3.0);
  const double tri[3][2] = {{1.0 / 6, 1.0 / 6}, {2.0 / 3, 1.0 / 6}, {1.0 / 6, 2.0 / 3}};
  // Points go layer by layer into column 3 * l + t: column 4 is (2/3, 1/6, g).
  for (int l = 0; l < 2; ++l)
    for (int t = 0; t < 3; ++t)
      wedge.col(3 * l + t) = arma::vec{tri[t][0], tri[t][1], l ? g : -g};
  cases.push_back({"wedge15 G3x2", std::make_unique<OvWedge15Shape>(), wedge, false});
  cases.push_back({"quad9 3x3", std::make_unique<OvQuad9Shape>(), gaussPoints(3, 2), true});
  cases.push_back({"hex27 3x3x3", std::make_unique<OvHex27Shape>(), gaussPoints(3, 3), true});
  cases.push_back({"hex8 2x2x2", std::make_unique<OvHex8Shape>(), gaussPoints(2, 3), true});

  for (const Case& c : cases)
  {
    const OvShape& s = *c.shape;
    arma::mat E;
    ASSERT_TRUE(s.pointExtrapolationMatrix(c.points, E)) << c.name;
    const int n = s.numFunctions();
    ASSERT_EQ(int(E.n_rows), n);
    // A field linear in the natural coordinates.
    const auto linear = [](const arma::vec& p) {
      double v = 0.4;
      for (arma::uword k = 0; k < p.n_elem; ++k)
        v += (0.3 + 0.2 * k) * p[k];
      return v;
    };
    EXPECT_LT(arma::abs(E * fieldAt(c.points, linear) - fieldAtNodes(s, n, linear)).max(), 1e-12)
        << c.name;
    if (c.wholeSpace)
      for (int k = 0; k < n; ++k)
      {
        // Shape function k is 1 at node k and 0 at the others, so extrapolating its point values
        // must give the k-th unit vector.
        const auto fk = [&](const arma::vec& p) {
          arma::vec N;
          s.shapeValues(p, N);
          return N[k];
        };
        arma::vec expected(n, arma::fill::zeros);
        expected[k] = 1.0;
        EXPECT_LT(arma::abs(E * fieldAt(c.points, fk) - expected).max(), 1e-12) << c.name << " " << k;
      }
  }
}

TEST(ShapeExtrapolation, HierarchicalShapesExtrapolateToTheirVertices)
{
  const arma::mat P = tensorPoints(lobatto5(), 2);
  const auto bilinear = [](const arma::vec& p) { return 0.2 + 0.5 * p[0] - 0.3 * p[1] + 0.7 * p[0] * p[1]; };
  const OvHQuadPShape a(2, 1), b(3, 2);
  const PointRule rule(P, 160000505);
  for (const OvHQuadPShape* s : {&a, &b})
  {
    // Both orders give 4 rows, one for each vertex. The check after the loop compares addresses,
    // since two 4 x 25 matrices can't be told apart by size.
    const arma::mat& E = s->gaussExtrapolationMatrix(&rule);
    ASSERT_EQ(E.n_rows, 4u);
    ASSERT_EQ(E.n_cols, 25u);
    EXPECT_LT(arma::abs(E * fieldAt(P, bilinear) - fieldAtNodes(*s, 4, bilinear)).max(), 1e-12);
  }
  // Different orders keep different matrices under the same rule.
  EXPECT_NE(&a.gaussExtrapolationMatrix(&rule), &b.gaussExtrapolationMatrix(&rule));
}

TEST(ShapeExtrapolation, CoincidentPointsFailAndAreCached)
{
  const OvQuad4Shape quad;
  arma::mat P = gaussPoints(2, 2);
  // Only three distinct points remain for four functions, so the system is singular. E must then
  // keep the 1 x 1 content set below.
  P.col(3) = P.col(2);
  arma::mat E(1, 1);
  E[0] = 42.0;
  EXPECT_FALSE(quad.pointExtrapolationMatrix(P, E));
  EXPECT_EQ(E.n_elem, 1u);
  EXPECT_EQ(E[0], 42.0);
  const PointRule rule(P, 987654);
  const arma::mat& cached = quad.gaussExtrapolationMatrix(&rule);
  // This call returns no status: an empty matrix stands for failure, and callers must check for
  // it. The failed result is cached too, so the second call returns the same object.
  EXPECT_TRUE(cached.is_empty());
  EXPECT_EQ(&cached, &quad.gaussExtrapolationMatrix(&rule));
}

TEST(ShapeExtrapolation, CacheIsSharedAcrossThreads)
{
  const OvHex20Shape hex;
  const PointRule rule(gaussPoints(2, 3), 40020202);
  // Sized up front with one slot per thread, so the threads write without a lock and the vector
  // never reallocates.
  std::vector<const arma::mat*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // t is captured by value because the loop goes on changing it; the objects captured by reference
  // outlive the threads thanks to the joins.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] { seen[t] = &hex.gaussExtrapolationMatrix(&rule); });
  for (std::thread& t : threads)
    t.join();
  // Whichever thread comes first, all must get the same address, and it must stay valid after the
  // threads have ended.
  for (const arma::mat* m : seen)
    EXPECT_EQ(m, seen[0]);
  EXPECT_EQ(seen[0]->n_rows, 20u);
}
