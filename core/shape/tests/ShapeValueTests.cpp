// Shape values against tabulated closed forms, consistent nodal loads by
// exact integration, and patch tests on distorted and affinely mapped cells.
#include "ShapeTestSupport.h"

#include "shape/OvBarShape.h"
#include "shape/OvHHexPShape.h"
#include "shape/OvHQuadPShape.h"
#include "shape/OvHexShape.h"
#include "shape/OvPyraShape.h"
#include "shape/OvQuadShape.h"
#include "shape/OvShapeOrthogonalPol.h"
#include "shape/OvTetShape.h"
#include "shape/OvTriShape.h"
#include "shape/OvWedgeShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ShapeTest;

namespace
{
// Expected value per node: `first` for nodes below `split`, then `second`
// below `split2`, then `third`.
struct CentreCase
{
  const char* name;
  std::function<OvShape*()> make;
  // In the natural coordinates of the shape, so barycentric shapes take all three or four
  // components.
  arma::vec point;
  // One value per function, in node order.
  std::vector<double> expected;
};

std::vector<double> repeat(std::initializer_list<std::pair<int, double>> runs)
{
  std::vector<double> v;
  for (const auto& r : runs)
    v.insert(v.end(), r.first, r.second);
  return v;
}

const double third = 1.0 / 3.0;
} // namespace

TEST(ShapeValues, TabulatedValues)
{
  // Each row sums to one, a quick check when adding a case: quad8 at the centre gives 4 (-1/4) + 4
  // (1/2) = 1. The quad9 row is a product of the line values -1/8, 3/8 and 3/4 at 0.5, so corner 0
  // has 1/64, corner 2 has 9/64 and the centre 9/16. At zeta = 1 the pyramid has shrunk to its
  // apex, so xi and eta must not matter there.
  const std::vector<CentreCase> cases = {
      {"quad8", [] { return new OvQuad8Shape; }, {0, 0}, repeat({{4, -0.25}, {4, 0.5}})},
      {"quad9", [] { return new OvQuad9Shape; }, {0, 0}, repeat({{8, 0.0}, {1, 1.0}})},
      {"quad8 mid-edge", [] { return new OvQuad8Shape; }, {0, -1}, repeat({{4, 0.0}, {1, 1.0}, {3, 0.0}})},
      {"quad9 at (0.5, 0.5)", [] { return new OvQuad9Shape; }, {0.5, 0.5},
       {1.0 / 64, -3.0 / 64, 9.0 / 64, -3.0 / 64, -3.0 / 32, 9.0 / 32, 9.0 / 32, -3.0 / 32, 9.0 / 16}},
      {"tri6", [] { return new OvTri6Shape; }, {third, third, third}, repeat({{3, -1.0 / 9}, {3, 4.0 / 9}})},
      {"tet10", [] { return new OvTet10Shape; }, {0.25, 0.25, 0.25, 0.25}, repeat({{4, -0.125}, {6, 0.25}})},
      {"hex8", [] { return new OvHex8Shape; }, {0, 0, 0}, repeat({{8, 0.125}})},
      {"hex20", [] { return new OvHex20Shape; }, {0, 0, 0}, repeat({{8, -0.25}, {12, 0.25}})},
      {"hex27", [] { return new OvHex27Shape; }, {0, 0, 0}, repeat({{26, 0.0}, {1, 1.0}})},
      {"wedge6", [] { return new OvWedge6Shape; }, {third, third, 0}, repeat({{6, 1.0 / 6}})},
      {"wedge15", [] { return new OvWedge15Shape; }, {third, third, 0},
       repeat({{6, -2.0 / 9}, {6, 2.0 / 9}, {3, third}})},
      {"pyra5", [] { return new OvPyra5Shape; }, {0, 0, 0}, repeat({{4, 0.125}, {1, 0.5}})},
      {"pyra13 at the apex level", [] { return new OvPyra13Shape; }, {0.3, -0.7, 1},
       repeat({{4, 0.0}, {1, 1.0}, {8, 0.0}})},
      {"bar3", [] { return new OvBar3Shape; }, {0.5}, {-0.125, 0.375, 0.75}},
  };
  arma::vec N;
  for (const CentreCase& c : cases)
  {
    std::unique_ptr<OvShape> s(c.make());
    s->shapeValues(c.point, N);
    // Stops before the loop could read past the end of the expected values.
    ASSERT_EQ(N.n_elem, c.expected.size()) << c.name;
    for (arma::uword i = 0; i < N.n_elem; ++i)
      EXPECT_NEAR(N[i], c.expected[i], 1e-14) << c.name << " node " << i;
  }
}

TEST(ShapeValues, PartialsAtChosenPoints)
{
  arma::mat dN;
  // Rows are functions and columns directions. The functions are x (x - 1)/2, x (x + 1)/2 and 1 -
  // x^2, with the slopes x - 1/2, x + 1/2 and -2 x, which at 0.5 are 0, 1 and -1.
  OvBar3Shape().shapePartials({0.5}, dN);
  EXPECT_NEAR(dN(0, 0), 0.0, 1e-15);
  EXPECT_NEAR(dN(1, 0), 1.0, 1e-15);
  EXPECT_NEAR(dN(2, 0), -1.0, 1e-15);
  // hex20 node 8: -xi (1 - eta)(1 - zeta)/2.
  OvHex20Shape().shapePartials({0.3, -0.2, 0.4}, dN);
  // The function is (1 - xi^2)(1 - eta)(1 - zeta)/4; its slope along xi here is -0.108.
  EXPECT_NEAR(dN(8, 0), -0.3 * 1.2 * 0.6 / 2.0, 1e-15);
  // wedge15 node 0: (1 - zeta)(4 xi + 4 eta + zeta - 2)/2; node 6: 2 (1 - 2 xi - eta)(1 - zeta).
  OvWedge15Shape().shapePartials({0.2, 0.3, 0.4}, dN);
  // The bracket is 0.4, so the slope is 0.6 x 0.4 / 2 = 0.12; for node 6 it is 2 x 0.3 x 0.6 =
  // 0.36.
  EXPECT_NEAR(dN(0, 0), 0.6 * (0.8 + 1.2 + 0.4 - 2.0) / 2.0, 1e-15);
  EXPECT_NEAR(dN(6, 0), 2.0 * (1.0 - 0.4 - 0.3) * 0.6, 1e-15);
  // pyra13 nodes 5 and 6 along zeta.
  const double xi = 0.3, eta = -0.2, zeta = 0.4;
  OvPyra13Shape().shapePartials({xi, eta, zeta}, dN);
  EXPECT_NEAR(dN(5, 2), -(1 - xi * xi) * (1 - eta) * (1 + eta * zeta) / 4, 1e-15);
  EXPECT_NEAR(dN(6, 2), -(1 + xi) * (1 - eta * eta) * (1 - xi * zeta) / 4, 1e-15);
  // The apex function is zeta (1 + zeta)/2, which depends on zeta alone; its slope at 0.4 is 0.9.
  EXPECT_NEAR(dN(4, 2), zeta + 0.5, 1e-15);
}

TEST(ShapeValues, OrthogonalPolynomials)
{
  const OvShapeOrthogonalPol lob(LobattoPol), leg(LegendrePol), dlob(LobattoDerivPol),
      dleg(LegendreDerivPol);
  // The second Lobatto function is sqrt(6)/4 (x^2 - 1): at 0.5 it is -0.75 x 0.6124 = -0.4593, and
  // at 0 it is -sqrt(6)/4.
  EXPECT_NEAR(lob(0.5, 2), -0.4592793267718459, 1e-15);
  EXPECT_NEAR(lob(0.0, 2), -std::sqrt(6.0) / 4.0, 1e-15);
  // Legendre at 0.3 by the closed forms of A&S 22.3.8.
  const double x = 0.3;
  EXPECT_NEAR(leg(x, 3), (5 * x * x * x - 3 * x) / 2, 1e-15);
  EXPECT_NEAR(leg(x, 5), (63 * std::pow(x, 5) - 70 * x * x * x + 15 * x) / 8, 1e-15);
  EXPECT_NEAR(dleg(x, 3), (15 * x * x - 3) / 2, 1e-15);
  for (int n = 0; n <= 5; ++n)
  {
    EXPECT_NEAR(leg(1.0, n), 1.0, 1e-14);
    EXPECT_NEAR(leg(-1.0, n), n % 2 ? -1.0 : 1.0, 1e-14);
    // Functions 0 and 1 are the linear end functions, which are not zero at both ends. The rules
    // below hold from n = 2 on.
    if (n >= 2)
    {
      EXPECT_NEAR(lob(-1.0, n), 0.0, 1e-14);
      EXPECT_NEAR(lob(1.0, n), 0.0, 1e-14);
      // Ties the two families together through the scaling: for n = 2 both sides are sqrt(1.5) x
      // 0.3 = 0.3674.
      EXPECT_NEAR(dlob(x, n), std::sqrt((2 * n - 1) / 2.0) * leg(x, n - 1), 1e-14);
      // Even functions keep their sign when x is reversed and odd ones change it, which matters
      // when two cells run along a shared edge in opposite directions.
      EXPECT_NEAR(lob(-x, n), (n % 2 ? -1.0 : 1.0) * lob(x, n), 1e-14);
    }
  }
  // The two end functions are a partition of unity by themselves.
  EXPECT_NEAR(lob(x, 0) + lob(x, 1), 1.0, 1e-15);
}

TEST(ShapeValues, HierarchicalCountsAndValues)
{
  // Different P and Q orders show up a count that uses the wrong one. P functions number (p +
  // 1)^2, for p = 3 the 4 vertex, 8 edge and 4 face functions; Q functions number 2 (q + 1)(q +
  // 2), for q = 2 the 12 + 12 below.
  const OvHQuadPShape q11(1, 1), q32(3, 2);
  EXPECT_EQ(q11.numPFunctions(), 4);
  EXPECT_EQ(q11.numQFunctions(), 12);
  EXPECT_EQ(q11.numFunctions(), 16);
  EXPECT_EQ(q32.numPFunctions(), 16);
  EXPECT_EQ(q32.numPEdgeFunctions(), 8);
  EXPECT_EQ(q32.numPFaceFunctions(), 4);
  EXPECT_EQ(q32.numQEdgeFunctions(), 12);
  EXPECT_EQ(q32.numQFaceFunctions(), 12);
  // The discontinuous square counts its interior function as a bubble and not as a face function.
  // It has no Q functions of its own, yet still reports Q order 1 and two Q functions per edge.
  const OvDGQuadShape dq(2);
  EXPECT_EQ(dq.numPFunctions(), 9);
  EXPECT_EQ(dq.numPBubbleFunctions(), 1);
  EXPECT_EQ(dq.numPFaceFunctions(), 0);
  EXPECT_EQ(dq.numQFunctions(), 0);
  EXPECT_EQ(dq.QOrder(), 1);
  EXPECT_EQ(dq.numQEdgeFunctionsEdge(), 2);
  // On the hexahedron there are (p + 1)^3 P functions and 3 (q + 1)^2 (q + 2) Q functions: orders
  // (1, 1) give 8 + 36 = 44, and q = 2 gives 108.
  const OvHHexPShape h11(1, 1), h21(2, 1), h32(3, 2);
  EXPECT_EQ(h11.numQFaceFunctions(), 24);
  EXPECT_EQ(h11.numQBubbleFunctions(), 12);
  EXPECT_EQ(h11.numFunctions(), 44);
  EXPECT_EQ(h21.numPFunctions(), 27);
  EXPECT_EQ(h32.numPEdgeFunctions(), 24);
  EXPECT_EQ(h32.numPFaceFunctions(), 24);
  EXPECT_EQ(h32.numPBubbleFunctions(), 8);
  EXPECT_EQ(h32.numQFunctions(), 108);
  const OvDGHexShape dh(2);
  EXPECT_EQ(dh.numPFunctions(), 27);
  EXPECT_EQ(dh.numQFunctions(), 0);
  EXPECT_EQ(dh.numQFaceFunctionsFace(), 4);

  arma::vec N;
  // With p = 2 each edge and the face carry one function, so indices 0 to 3 are vertices, 4 to 7
  // edges and 8 the face. On the hexahedron 8 vertices, 12 edges and 6 faces come first, which
  // leaves index 26 for the interior.
  const OvHQuadPShape q2(2, 0);
  q2.shapeValues({0.0, -1.0}, N);
  EXPECT_NEAR(N[4], -std::sqrt(6.0) / 4.0, 1e-15); // edge 0: l_2(0)
  q2.shapeValues({0.0, 0.0}, N);
  EXPECT_NEAR(N[8], 0.375, 1e-15); // face: l_2(0)^2
  for (int v = 0; v < 4; ++v)
    EXPECT_NEAR(N[v], 0.25, 1e-15);
  OvHHexPShape(2, 0).shapeValues({0.0, 0.0, 0.0}, N);
  EXPECT_NEAR(N[26], -0.2296396633859230, 1e-15); // interior: l_2(0)^3

  // Q functions: the first is (0, L_0 l_0(eta)), its divergence -1/2.
  arma::mat V, D;
  // Rows are vector components and columns functions. The function l_0 falls from 1 at eta = -1 to
  // 0 at eta = 1, so the normal component is 1 on its own edge and 0 on the opposite one.
  q11.shapeValuesVec({0.3, -1.0}, V);
  ASSERT_EQ(V.n_rows, 2u);
  ASSERT_EQ(V.n_cols, 12u);
  EXPECT_NEAR(V(0, 0), 0.0, 1e-15);
  EXPECT_NEAR(V(1, 0), 1.0, 1e-15);
  // The transposed layout swaps the two, so (0, 1) is again function 0, component 1.
  q11.shapeValuesVec({0.3, 1.0}, V, true);
  ASSERT_EQ(V.n_rows, 12u);
  EXPECT_NEAR(V(0, 1), 0.0, 1e-15);
  // The divergence is the slope of l_0, the same -1/2 at each point. A single index reads the
  // first entry whether the result is a row or a column.
  q11.shapePartialsVec({0.7, 0.1}, D);
  EXPECT_NEAR(D[0], -0.5, 1e-15);
  // The first hexahedron function points along xi instead, with the value 1 at xi = -1 and 0 at xi
  // = 1.
  h11.shapeValuesVec({-1.0, 0.3, -0.7}, V);
  ASSERT_EQ(V.n_rows, 3u);
  EXPECT_NEAR(V(0, 0), 1.0, 1e-15);
  EXPECT_NEAR(V(1, 0), 0.0, 1e-15);
  h11.shapeValuesVec({1.0, 0.3, -0.7}, V);
  EXPECT_NEAR(V(0, 0), 0.0, 1e-15);
  h11.shapePartialsVec({0.2, 0.3, -0.7}, D);
  EXPECT_NEAR(D[0], -0.5, 1e-15);

  // Border form: evaluated at (0.25, 1), not reversed like translateEdgePoint.
  arma::mat B, C;
  q11.shapeValuesVecBorder(2, {0.25}, B);
  q11.shapeValuesVec({0.25, 1.0}, C);
  EXPECT_LT(arma::abs(B - C).max(), 1e-15);
  // An edge number past the last one (3), and the hexahedron called for border 0, must leave the
  // output as it was: the four ones still sum to 4.
  arma::mat untouched(2, 2, arma::fill::ones);
  q11.shapeValuesVecBorder(4, {0.25}, untouched);
  h11.shapeValuesVecBorder(0, {0.25}, untouched);
  EXPECT_EQ(arma::accu(untouched), 4.0);
}

TEST(ShapeValues, DivergenceOfQFunctionsMatchesDifferences)
{
  const double h = 1e-6;
  const OvHQuadPShape q(2, 3);
  const OvHHexPShape hx(2, 2);
  // The casts give both entries the same pointer type, which the braced list needs.
  for (const OvHShape* s : {static_cast<const OvHShape*>(&q), static_cast<const OvHShape*>(&hx)})
  {
    const int d = s->numNaturalCoord();
    // The points lie inside the cell and off its symmetry planes, so terms that cancel at the
    // centre still count.
    const arma::vec p = d == 2 ? arma::vec{0.3, -0.4} : arma::vec{0.3, -0.4, 0.6};
    arma::mat div, Vp, Vm;
    s->shapePartialsVec(p, div);
    ASSERT_EQ(int(div.n_elem), s->numQFunctions());
    arma::vec fd(div.n_elem, arma::fill::zeros);
    for (int k = 0; k < d; ++k)
    {
      arma::vec pp = p, pm = p;
      pp[k] += h;
      pm[k] -= h;
      s->shapeValuesVec(pp, Vp);
      s->shapeValuesVec(pm, Vm);
      // Row k holds component k, and only its change along direction k belongs to the divergence;
      // the sum over k builds it for all functions at once.
      fd += ((Vp.row(k) - Vm.row(k)) / (2 * h)).t();
    }
    // The divergences are flattened to a column to match fd. The step of 1e-6 leaves an error well
    // below 1e-8.
    EXPECT_LT(arma::abs(fd - arma::vectorise(div)).max(), 1e-8);
  }
}

namespace
{
// A reference cell: node coordinates at the natural coordinates (barycentric
// shapes drop the first coordinate).
arma::mat referenceNodes(const OvShape& s, bool barycentric)
{
  const int n = numNodeFunctions(s);
  // The zero fill matters where a shape has more Cartesian than natural directions: the rows not
  // written below stay 0.
  arma::mat X(s.numCartesianCoord(), n, arma::fill::zeros);
  arma::vec c;
  for (int i = 0; i < n; ++i)
  {
    s.nodeNaturalCoord(i, c);
    // Dropping the first barycentric coordinate puts the node with (1, 0, 0) at the origin and
    // those with (0, 1, 0) and (0, 0, 1) at (1, 0) and (0, 1).
    const arma::vec v = barycentric ? arma::vec(c.tail(c.n_elem - 1)) : c;
    X.col(i).head(v.n_elem) = v;
  }
  return X;
}

// The reference pyramid: the collapsed cube, slanted middles at the middles
// of the physical edges.
arma::mat referencePyramid(const OvShape& s)
{
  arma::mat X = referenceNodes(s, false);
  for (arma::uword i = 0; i < X.n_cols; ++i)
  {
    // The factor is 1 at the base (z = -1) and 0 at the apex (z = 1). A slanted middle at (-1, -1,
    // 0) moves to (-0.5, -0.5, 0), halfway from the corner (-1, -1, -1) to the apex (0, 0, 1). Row
    // 2 is left alone, so both lines use the same factor.
    X(0, i) *= 0.5 * (1.0 - X(2, i));
    X(1, i) *= 0.5 * (1.0 - X(2, i));
  }
  return X;
}

arma::mat referenceCell(const OvShape& s, Domain d)
{
  return d == Domain::Pyramid ? referencePyramid(s)
                              : referenceNodes(s, d == Domain::Triangle3 || d == Domain::Tetrahedron4);
}

// Integral of each shape function over the physical cell, and the cell's measure.
arma::vec consistentLoads(const OvShape& s, Domain d, const arma::mat& X, double& measure)
{
  const Quadrature q = gaussQuadrature(d, 5);
  // Node functions only, so for hierarchical shapes the edge, face and interior functions get no
  // load.
  const int n = numNodeFunctions(s);
  arma::vec loads(n, arma::fill::zeros), N;
  arma::mat J;
  // The output is set here, so the caller's earlier value does not matter.
  measure = 0.0;
  for (size_t k = 0; k < q.points.size(); ++k)
  {
    s.shapeValues(q.points[k], N);
    s.jacobian(q.points[k], X, J);
    // The scaled determinant matches the normalised weights: the triangle's sum to 1, so on its
    // reference cell, of area 1/2, the scaled determinant is 1/2.
    const double dv = q.weights[k] * s.scaledJacobianDet(J);
    loads += dv * N.head(n);
    measure += dv;
  }
  return loads;
}
} // namespace

TEST(ShapeValues, ConsistentLoadsByExactIntegration)
{
  struct LoadCase
  {
    const char* name;
    std::function<OvShape*()> make;
    Domain domain;
    // The share of a uniform load that each node receives; the shares sum to one.
    std::vector<double> fractions;
  };
  // Negative shares at corners are right for these shapes: quad8 has 4 (-1/12) + 4 (1/3) = 1.
  // Corners of tri6 get nothing, and bar3 has the weights of Simpson's rule.
  const std::vector<LoadCase> cases = {
      {"bar3", [] { return new OvBar3Shape; }, Domain::Line, {1.0 / 6, 1.0 / 6, 2.0 / 3}},
      {"quad8", [] { return new OvQuad8Shape; }, Domain::Square, repeat({{4, -1.0 / 12}, {4, 1.0 / 3}})},
      {"quad9", [] { return new OvQuad9Shape; }, Domain::Square,
       repeat({{4, 1.0 / 36}, {4, 1.0 / 9}, {1, 4.0 / 9}})},
      {"tri6", [] { return new OvTri6Shape; }, Domain::Triangle3, repeat({{3, 0.0}, {3, 1.0 / 3}})},
      {"hex20", [] { return new OvHex20Shape; }, Domain::Cube, repeat({{8, -1.0 / 8}, {12, 1.0 / 6}})},
      {"hex27", [] { return new OvHex27Shape; }, Domain::Cube,
       repeat({{8, 1.0 / 216}, {12, 1.0 / 54}, {6, 2.0 / 27}, {1, 8.0 / 27}})},
      {"tet10", [] { return new OvTet10Shape; }, Domain::Tetrahedron4,
       repeat({{4, -1.0 / 20}, {6, 1.0 / 5}})},
      {"wedge15", [] { return new OvWedge15Shape; }, Domain::Wedge,
       repeat({{6, -1.0 / 9}, {6, 1.0 / 6}, {3, 2.0 / 9}})},
      {"pyra5", [] { return new OvPyra5Shape; }, Domain::Pyramid, repeat({{4, 3.0 / 16}, {1, 0.25}})},
      {"pyra13", [] { return new OvPyra13Shape; }, Domain::Pyramid,
       repeat({{4, -29.0 / 240}, {1, -1.0 / 20}, {4, 7.0 / 30}, {4, 3.0 / 20}})},
  };
  for (const LoadCase& c : cases)
  {
    std::unique_ptr<OvShape> s(c.make());
    double measure = 0.0;
    // Dividing by the measure below leaves pure fractions, so the size of the reference cell drops
    // out.
    const arma::vec loads =
        consistentLoads(*s, c.domain, referenceCell(*s, c.domain), measure);
    ASSERT_EQ(loads.n_elem, c.fractions.size()) << c.name;
    for (arma::uword i = 0; i < loads.n_elem; ++i)
      EXPECT_NEAR(loads[i] / measure, c.fractions[i], 1e-13) << c.name << " node " << i;
  }
}

TEST(ShapeValues, Pyra13TraceOnTriangularFaceIsTri6)
{
  // On face 1 (eta = -1: nodes 0, 1, 4 and middles 5, 10, 9) the pyra13
  // functions restricted to the face are the tri6 functions of that triangle.
  const OvPyra13Shape pyra;
  const OvTri6Shape tri;
  // Entry k is the pyramid node at tri6 node k: three corners, then the middles of the sides 0-1,
  // 1-4 and 4-0 in that order. A changed order would compare different functions.
  const int faceNodes[6] = {0, 1, 4, 5, 10, 9};
  arma::vec facePoint, cell, Np, Nt;
  for (int seed = 1; seed <= 4; ++seed)
  {
    facePoint = randomPoint(Domain::Triangle3, seed);
    // Turns the barycentric point on the face into cell coordinates, so both shapes are evaluated
    // at the same place.
    pyra.translateFacePoint(1, facePoint, cell);
    pyra.shapeValues(cell, Np);
    tri.shapeValues(facePoint, Nt);
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(Np[faceNodes[k]], Nt[k], 1e-13) << "face node " << k;
  }
}

namespace
{
// Node coordinates of a distorted cell: corners moved by up to 20% of the
// cell size, other nodes off their edges by up to 5%.
arma::mat distortedNodes(const OvShape& s, Domain d, arma::arma_rng::seed_type seed)
{
  // Seeding first makes the cell depend on the seed alone, so a failure can be repeated.
  arma::arma_rng::set_seed(seed);
  arma::mat X = referenceCell(s, d);
  const double size = d == Domain::Triangle3 || d == Domain::Tetrahedron4 || d == Domain::Wedge ? 1.0 : 2.0;
  arma::vec c;
  for (arma::uword i = 0; i < X.n_cols; ++i)
  {
    s.nodeNaturalCoord(int(i), c);
    const bool corner = arma::all(arma::abs(c) < 1e-12 || arma::abs(arma::abs(c) - 1.0) < 1e-12) &&
                        !(d == Domain::Pyramid && i >= 5);
    // The root of the dimension limits the length of the shift rather than each component: with
    // size 2 in three dimensions and the factor 0.2, a component is at most 0.231 and the whole
    // shift at most 0.4.
    const double amplitude = (corner ? 0.2 : 0.05) * size / std::sqrt(double(X.n_rows));
    X.col(i) += amplitude * (2.0 * arma::randu<arma::vec>(X.n_rows) - 1.0);
  }
  return X;
}
} // namespace

TEST(ShapePatch, LinearFieldsOnDistortedCells)
{
  const char* names[] = {"quad4", "quad8", "quad9", "tri3", "tri6", "hex8", "hex20", "hex27",
                         "tet4",  "tet10", "wedge6", "wedge15", "pyra5", "pyra13", "hquadp3_2", "hhexp2_1"};
  for (const char* name : names)
  {
    const ShapeCase* sc = &shapeCase(name);
    std::unique_ptr<OvShape> s(sc->make());
    const arma::mat X = distortedNodes(*s, sc->domain, 7);
    const int dim = s->numCartesianCoord();
    // In three dimensions b is (0.7, -0.1, -0.9) and in two (0.7, -0.9). The components all
    // differ, so exchanged directions would show.
    const arma::vec b = arma::linspace(0.7, -0.9, dim);
    const double a = 0.3;
    // Only the vertex functions of hierarchical shapes carry node values.
    arma::vec u(s->numFunctions(), arma::fill::zeros);
    // Samples the field a + b.x at the nodes. Coefficients of the higher hierarchical functions
    // stay 0, since the vertex functions alone carry a linear field.
    u.head(X.n_cols) = a + X.t() * b;
    const Quadrature q = gaussQuadrature(sc->domain, 3);
    arma::mat dNc, J;
    arma::vec N, x;
    for (const arma::vec& p : q.points)
    {
      s->jacobian(p, X, J);
      // The Cartesian derivatives need an invertible map with positive orientation, so a bad cell
      // ends the test here instead of giving misleading differences below.
      ASSERT_GT(s->scaledJacobianDet(J), 0.0) << name << ": distortion made the cell invalid";
      s->shapeCartesianPartialsFromCoord(p, X, dNc);
      s->shapeValues(p, N);
      s->naturalToCartesian(p, X, x);
      // Values and positions use the same functions, and these sum to one, so the interpolated
      // value equals the field at the mapped point however distorted the cell is.
      EXPECT_NEAR(arma::dot(N.head(X.n_cols), u.head(X.n_cols)), a + arma::dot(b, x), 1e-12) << name;
      // Takes as many coefficients as the derivative matrix has rows, one row per function.
      const arma::rowvec grad = u.head(dNc.n_rows).t() * dNc;
      EXPECT_LT(arma::abs(grad.t() - b).max(), 1e-12) << name;
    }
  }
}

TEST(ShapePatch, InterfaceGradientInTangentPlane)
{
  // A mid-surface in a tilted plane: the in-plane derivatives of u = b.x
  // recover the projection of b on the plane.
  const arma::mat R = {{0.8, 0.0, -0.6}, {0.0, 1.0, 0.0}, {0.6, 0.0, 0.8}};
  for (const char* name : {"int3dl8", "int3dq16", "int3dl6", "int3dq12"})
  {
    const ShapeCase* sc = &shapeCase(name);
    std::unique_ptr<OvShape> s(sc->make());
    arma::mat X(3, s->numFunctions(), arma::fill::zeros);
    arma::vec c;
    for (int i = 0; i < s->numFunctions(); ++i)
    {
      s->nodeNaturalCoord(i, c);
      // The slight shear keeps the two surface tangents from being perpendicular, so the second
      // tangent cannot stand in for e2.
      X(0, i) = c[0] + 0.1 * c[1];
      X(1, i) = c[1];
    }
    X = R * X;
    const arma::vec b = {0.4, -1.1, 0.9};
    // There is no constant term, as it would not change the gradient.
    const arma::vec u = X.t() * b;
    const arma::vec p = randomPoint(sc->domain, 3);
    arma::mat dNc, J;
    s->jacobian(p, X, J);
    s->shapeCartesianPartialsFromCoord(p, X, dNc);
    // Local frame: e1 along the first tangent, e2 in the plane.
    const arma::vec t1 = J.col(0), n = arma::normalise(arma::cross(J.col(0), J.col(1)));
    const arma::vec e1 = arma::normalise(t1), e2 = arma::cross(n, e1);
    const arma::rowvec grad = u.t() * dNc;
    // For these cells e1 is (0.8, 0, 0.6) and e2 is (0, 1, 0), so the two entries are 0.32 + 0.54
    // = 0.86 and -1.1. The part of b along the normal does not appear in the surface gradient.
    EXPECT_NEAR(grad[0], arma::dot(b, e1), 1e-12) << name;
    EXPECT_NEAR(grad[1], arma::dot(b, e2), 1e-12) << name;
  }
}

TEST(ShapePatch, MeasureUnderAffineMaps)
{
  struct MeasureCase
  {
    const char* name;
    Domain domain;
    // Measure of the undeformed reference cell: the wedge has area 1/2 times height 2, the pyramid
    // base 4 times height 2 over 3.
    double reference;
  };
  const MeasureCase cases[] = {{"hex8", Domain::Cube, 8.0},       {"hex20", Domain::Cube, 8.0},
                               {"hex27", Domain::Cube, 8.0},      {"tet4", Domain::Tetrahedron4, 1.0 / 6},
                               {"tet10", Domain::Tetrahedron4, 1.0 / 6}, {"wedge6", Domain::Wedge, 1.0},
                               {"wedge15", Domain::Wedge, 1.0},   {"pyra5", Domain::Pyramid, 8.0 / 3},
                               {"pyra13", Domain::Pyramid, 8.0 / 3}, {"quad8", Domain::Square, 4.0},
                               {"tri6", Domain::Triangle3, 0.5},  {"hhexp3_1", Domain::Cube, 8.0}};
  for (const MeasureCase& mc : cases)
  {
    const ShapeCase* sc = &shapeCase(mc.name);
    std::unique_ptr<OvShape> s(sc->make());
    const arma::mat X0 = referenceCell(*s, mc.domain);
    // Reseeding inside the loop gives all cases of one dimension the same map.
    arma::arma_rng::set_seed(5);
    arma::mat A = arma::eye(X0.n_rows, X0.n_rows) + 0.3 * arma::randu(X0.n_rows, X0.n_rows);
    if (arma::det(A) < 0)
      A.col(0) = -A.col(0);
    // An affine map multiplies each volume or area by det(A), while the shift by 0.7 must change
    // nothing. Straight edges stay straight with their middles halfway, so cells with mid-edge
    // nodes follow the same rule.
    const arma::mat X = A * X0 + 0.7;
    double measure = 0.0;
    SCOPED_TRACE(mc.name);
    // Only the measure is used here; the returned loads are dropped.
    consistentLoads(*s, mc.domain, X, measure);
    EXPECT_NEAR(measure, arma::det(A) * mc.reference, 1e-12) << mc.name;
  }
}
