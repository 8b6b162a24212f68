// Cartesian-to-natural conversion: clamping rules, closed forms, Newton
// iterations and the failures they must report.
#include "ShapeTestSupport.h"

#include "shape/OvBarShape.h"
#include "shape/OvHexShape.h"
#include "shape/OvInt2DShape.h"
#include "shape/OvPyraShape.h"
#include "shape/OvQuadShape.h"
#include "shape/OvTetShape.h"
#include "shape/OvTriShape.h"
#include "shape/OvWedgeShape.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ShapeTest;

namespace
{
// Opens the protected clamping rules and conversions to the tests.
struct Probe : OvQuad4Shape
{
  using OvShape::checkAndClampBarycentricNaturalCoordinates;
  using OvShape::checkAndClampNaturalCoordinate;
};

struct Tet4Probe : OvTet4Shape
{
  using OvTet4Shape::geometryBasedCartesianToNatural;
};

const double tol = 1e-6;
const int maxIter = 15;
} // namespace

TEST(ShapeClamping, NaturalCoordinate)
{
  // Some slack remains at zero tolerance: an overshoot of 5e-7 is refused, one of 1e-13 passes at
  // either end.
  double c = 1.0000005;
  EXPECT_FALSE(Probe::checkAndClampNaturalCoordinate(c, -1.0, 1.0, 0.0));
  c = 1.0 + 1e-13;
  EXPECT_TRUE(Probe::checkAndClampNaturalCoordinate(c, -1.0, 1.0, 0.0));
  c = -1.0 - 1e-13;
  EXPECT_TRUE(Probe::checkAndClampNaturalCoordinate(c, -1.0, 1.0, 0.0));
  c = 1.1;
  EXPECT_FALSE(Probe::checkAndClampNaturalCoordinate(c, -1.0, 1.0, 0.05));
  // The overshoot of 0.1 exceeds 0.05 but not 0.2. An accepted value is clamped in place to the
  // exact bound, so the next check needs no tolerance.
  EXPECT_TRUE(Probe::checkAndClampNaturalCoordinate(c, -1.0, 1.0, 0.2));
  EXPECT_EQ(c, 1.0);
  c = -1.1;
  EXPECT_TRUE(Probe::checkAndClampNaturalCoordinate(c, -1.0, 1.0, 0.2));
  EXPECT_EQ(c, -1.0);
}

TEST(ShapeClamping, Barycentric)
{
  struct Case
  {
    arma::vec in;
    double tol;
    bool ok;
    arma::vec out;
  };
  // Clamped coordinates must still sum to 1. In the second row -0.005 becomes 0, which leaves 0.6
  // + 0.405 = 1.005; the excess of 0.005 is shared equally, giving 0.5975 and 0.4025. In the first
  // row 1.005 drops to 1. In the fourth row -1e-13 is accepted at zero tolerance but kept as it
  // is; the bound of 1e-15 below is tight enough to tell it from 0.
  const Case cases[] = {
      {{1.005, -0.005, 0.0}, 0.01, true, {1.0, 0.0, 0.0}},
      {{0.6, 0.405, -0.005}, 0.01, true, {0.5975, 0.4025, 0.0}},
      {{0.7, 0.4, -0.1}, 0.01, false, {}},
      {{0.5, 0.5, -1e-13}, 0.0, true, {0.5, 0.5, -1e-13}},
      {{0.5, 0.6, -0.1}, 0.0, false, {}},
      {{0.2, 0.3, 0.5, 0.0}, 0.01, true, {0.2, 0.3, 0.5, 0.0}},
  };
  for (const Case& c : cases)
  {
    // The call changes its argument, so it gets a copy and c.in stays intact for the failure
    // message.
    arma::vec L = c.in;
    EXPECT_EQ(Probe::checkAndClampBarycentricNaturalCoordinates(L, c.tol), c.ok) << c.in.t();
    if (c.ok)
    {
      EXPECT_LT(arma::abs(L - c.out).max(), 1e-15) << c.in.t();
    }
  }
}

TEST(ShapeConversion, QuadNewtonAtTheBorder)
{
  const OvQuad4Shape quad;
  // On this square the first natural coordinate is x - 1, so x = 2.0000005 lies 5e-7 beyond the
  // edge at 1.
  const arma::mat X = {{0, 2, 2, 0}, {0, 0, 2, 2}};
  arma::vec nat;
  bool inside = true;
  // The return value tells whether a solution was found, the flag whether it lies in the cell. A
  // point outside gives true with a cleared flag, which starts as true so that the write shows.
  ASSERT_TRUE(quad.cartesianToNatural({2.0000005, 1.0}, X, false, tol, maxIter, 0.0, nat, &inside));
  EXPECT_FALSE(inside);
  ASSERT_TRUE(quad.cartesianToNatural({2.0000005, 1.0}, X, false, tol, maxIter, 0.001, nat, &inside));
  EXPECT_TRUE(inside);
  EXPECT_EQ(nat[0], 1.0);
  // The centre converges without an iteration.
  ASSERT_TRUE(quad.cartesianToNatural({1.0, 1.0}, X, false, tol, 0, 0.0, nat, &inside));
  EXPECT_LT(arma::abs(nat).max(), 1e-15);
  // A null inside flag is accepted.
  EXPECT_TRUE(quad.cartesianToNatural({1.5, 0.5}, X, false, tol, maxIter, 0.0, nat, nullptr));
}

TEST(ShapeConversion, Quad4ClosedFormRoundTrip)
{
  const OvQuad4Shape quad;
  arma::arma_rng::set_seed(3);
  arma::vec nat, x, back;
  for (int cell = 0; cell < 20; ++cell)
  {
    // Convex cells: corners of the unit square moved by up to 0.2.
    arma::mat X = {{0, 1, 1, 0}, {0, 0, 1, 1}};
    // Maps randu's range 0..1 to -0.2..0.2; a draw of 0.75 moves a coordinate by 0.1.
    X += 0.4 * arma::randu(2, 4) - 0.2;
    for (int k = 0; k < 4; ++k)
    {
      const arma::vec p = randomPoint(Domain::Square, 100 * cell + k);
      quad.naturalToCartesian(p, X, x);
      bool inside = false;
      // The third argument picks the closed form when true and the iteration when false.
      ASSERT_TRUE(quad.cartesianToNatural(x, X, true, tol, maxIter, 0.0, nat, &inside));
      EXPECT_TRUE(inside);
      EXPECT_LT(arma::abs(nat - p).max(), 1e-12);
    }
    // Corners map to their natural coordinates.
    arma::vec c;
    for (int i = 0; i < 4; ++i)
    {
      quad.nodeNaturalCoord(i, c);
      ASSERT_TRUE(quad.cartesianToNatural(X.col(i), X, true, tol, maxIter, 0.0, nat, nullptr));
      EXPECT_LT(arma::abs(nat - c).max(), 1e-12);
    }
  }
  // A point 0.1 outside edge 1 of the reference square.
  const arma::mat R = {{-1, 1, 1, -1}, {-1, -1, 1, 1}};
  // R is the reference square itself, so Cartesian and natural coordinates agree: 1.1 comes back
  // unchanged at zero tolerance, and a tolerance of 0.2 clamps it to 1.
  bool inside = true;
  ASSERT_TRUE(quad.cartesianToNatural({1.1, 0.3}, R, true, tol, maxIter, 0.0, nat, &inside));
  EXPECT_FALSE(inside);
  EXPECT_NEAR(nat[0], 1.1, 1e-14);
  ASSERT_TRUE(quad.cartesianToNatural({1.1, 0.3}, R, true, tol, maxIter, 0.2, nat, &inside));
  EXPECT_TRUE(inside);
  EXPECT_EQ(nat[0], 1.0);
}

TEST(ShapeConversion, NewtonRoundTripOnDistortedCells)
{
  for (const char* name : {"quad8", "quad9", "tri6", "hex8", "hex20", "hex27", "tet10", "wedge6",
                           "wedge15", "pyra5", "pyra13", "bar3"})
  {
    const ShapeCase* sc = &shapeCase(name);
    std::unique_ptr<OvShape> s(sc->make());
    // These cells use barycentric coordinates, whose first entry follows from the others because
    // they sum to 1. Dropping it gives a Cartesian reference cell: for tri6, (1, 0, 0) lands on
    // (0, 0) and (0, 1, 0) on (1, 0).
    const bool simplex = sc->domain == Domain::Triangle3 || sc->domain == Domain::Tetrahedron4;
    arma::arma_rng::set_seed(17);
    // The zero fill matters for bars, whose nodes have one natural coordinate but more Cartesian
    // rows; the loop writes only the first.
    arma::mat X(s->numCartesianCoord(), s->numFunctions(), arma::fill::zeros);
    arma::vec c;
    for (int i = 0; i < s->numFunctions(); ++i)
    {
      s->nodeNaturalCoord(i, c);
      arma::vec v = simplex ? arma::vec(c.tail(c.n_elem - 1)) : c;
      // Narrows the square section towards the apex: the factor is 1 at height -1, 0.5 at 0 and 0
      // at 1.
      if (sc->domain == Domain::Pyramid)
        v.head(2) *= 0.5 * (1.0 - v[2]);
      X.col(i).head(v.n_elem) = v;
    }
    // Bars lie tilted in the plane; solids get a mild distortion.
    if (sc->domain == Domain::Line)
      X.row(1) = 0.5 * X.row(0);
    else
      X += 0.04 * arma::randu(X.n_rows, X.n_cols);
    arma::vec x, nat;
    for (int seed = 1; seed <= 3; ++seed)
    {
      const arma::vec p = randomPoint(sc->domain, seed);
      s->naturalToCartesian(p, X, x);
      bool inside = false;
      // Stops at 1e-12 instead of the shared tol, to leave room below the 1e-9 allowed for the
      // coordinates.
      ASSERT_TRUE(s->cartesianToNatural(x, X, false, 1e-12, 30, 0.0, nat, &inside)) << name;
      EXPECT_TRUE(inside) << name;
      EXPECT_LT(arma::abs(nat - p).max(), 1e-9) << name;
    }
  }
}

TEST(ShapeConversion, ClosedFormsOfLinearCells)
{
  arma::vec nat;
  bool inside = false;
  // tri3: node 2 and the centroid.
  const OvTri3Shape tri;
  const arma::mat T = {{0, 4, 0}, {0, 0, 3}};
  ASSERT_TRUE(tri.cartesianToNatural({0.0, 3.0}, T, true, tol, maxIter, 0.0, nat, &inside));
  EXPECT_LT(arma::abs(nat - arma::vec{0, 0, 1}).max(), 1e-15);
  ASSERT_TRUE(tri.cartesianToNatural({4.0 / 3, 1.0}, T, true, tol, maxIter, 0.0, nat, &inside));
  EXPECT_LT(arma::abs(nat - arma::vec{1.0 / 3, 1.0 / 3, 1.0 / 3}).max(), 1e-15);
  EXPECT_TRUE(inside);
  // tet4 of the unit corners.
  const Tet4Probe tet;
  const arma::mat K = {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ASSERT_TRUE(tet.geometryBasedCartesianToNatural({0.25, 0.25, 0.25}, K, 0.0, nat, &inside));
  EXPECT_LT(arma::abs(nat - 0.25).max(), 1e-15);
  EXPECT_TRUE(inside);
  // The first coordinate is 1 - x - y - z, here 1 - 3 = -2. At zero tolerance the values come back
  // unclamped and still sum to 1.
  ASSERT_TRUE(tet.geometryBasedCartesianToNatural({1, 1, 1}, K, 0.0, nat, &inside));
  EXPECT_LT(arma::abs(nat - arma::vec{-2, 1, 1, 1}).max(), 1e-14);
  EXPECT_FALSE(inside);
}

TEST(ShapeConversion, BarAndInterfaceClosedForms)
{
  arma::vec nat;
  bool inside = false;
  const OvBar2Shape bar;
  // The bar runs from x = 0 to 4, so the natural coordinate is x / 2 - 1: 3 gives 0.5 and 5 gives
  // 1.5.
  const arma::mat B = {{0, 4}, {0, 0}};
  ASSERT_TRUE(bar.cartesianToNatural({3.0, 0.0}, B, true, tol, maxIter, 0.0, nat, &inside));
  EXPECT_NEAR(nat[0], 0.5, 5e-13);
  EXPECT_TRUE(inside);
  // Off the line the closed form still succeeds and only clears the flag, whereas the iteration
  // fails for such a point, as FailuresAreReportedSilently checks.
  ASSERT_TRUE(bar.cartesianToNatural({3.0, 0.5}, B, true, tol, maxIter, 0.0, nat, &inside));
  EXPECT_FALSE(inside);
  ASSERT_TRUE(bar.cartesianToNatural({5.0, 0.0}, B, true, tol, maxIter, 0.0, nat, &inside));
  EXPECT_NEAR(nat[0], 1.5, 1.5e-12);
  EXPECT_FALSE(inside);
  // The overshoot of 0.5 fits into 0.6, so the result is pulled back to the end node.
  ASSERT_TRUE(bar.cartesianToNatural({5.0, 0.0}, B, true, tol, maxIter, 0.6, nat, &inside));
  EXPECT_NEAR(nat[0], 1.0, 1e-12);
  EXPECT_TRUE(inside);
  // The on-line test scales with the bar: 1 nm off a 1 km bar is on it,
  // 0.5 mm off a 1 mm bar is not.
  ASSERT_TRUE(bar.cartesianToNatural({500.0, 1e-9}, arma::mat{{0, 1000}, {0, 0}}, true, tol, maxIter,
                                     0.0, nat, &inside));
  EXPECT_TRUE(inside);
  ASSERT_TRUE(bar.cartesianToNatural({0.0005, 0.0005}, arma::mat{{0, 0.001}, {0, 0}}, true, tol,
                                     maxIter, 0.0, nat, &inside));
  EXPECT_FALSE(inside);

  const OvBar3D2Shape bar3d;
  const arma::mat B3 = {{0, 0}, {0, 0}, {0, 2}};
  ASSERT_TRUE(bar3d.cartesianToNatural({0, 0, 1.5}, B3, true, tol, maxIter, 0.0, nat, &inside));
  EXPECT_NEAR(nat[0], 0.5, 5e-13);
  EXPECT_TRUE(inside);
  ASSERT_TRUE(bar3d.cartesianToNatural({0.1, 0, 1.5}, B3, true, tol, maxIter, 0.0, nat, &inside));
  EXPECT_FALSE(inside);
  // No iterative conversion in space.
  EXPECT_FALSE(bar3d.cartesianToNatural({0, 0, 1.5}, B3, false, tol, maxIter, 0.0, nat, &inside));

  const OvInt2DL4Shape interface;
  // Both points tested are 0.05 from the mid-line between the two faces, yet only the first may
  // count as inside. The on-line test therefore refers to the edge through nodes 0 and 1, not to
  // the mid-line.
  const arma::mat I = {{0, 2, 2, 0}, {0, 0, 0.1, 0.1}};
  ASSERT_TRUE(interface.cartesianToNatural({1.5, 0.0}, I, true, tol, maxIter, 0.0, nat, &inside));
  EXPECT_NEAR(nat[0], 0.5, 5e-13);
  EXPECT_TRUE(inside);
  ASSERT_TRUE(interface.cartesianToNatural({1.5, 0.1}, I, true, tol, maxIter, 0.0, nat, &inside));
  EXPECT_FALSE(inside);
  EXPECT_FALSE(interface.cartesianToNatural({1.5, 0.0}, I, false, tol, maxIter, 0.0, nat, &inside));
}

TEST(ShapeConversion, FailuresAreReportedSilently)
{
  // Start values that the last two checks look for again; they hold only if no conversion in
  // between writes its outputs.
  arma::vec nat = {7.0};
  bool inside = true;
  // Starts a capture that GetCapturedStderr ends; anything a conversion prints to stderr between
  // the two makes the test fail.
  testing::internal::CaptureStderr();
  // A clockwise unit square has no bilinear inverse in this orientation.
  const OvQuad4Shape quad;
  EXPECT_FALSE(quad.cartesianToNatural({0.5, 0.5}, arma::mat{{0, 0, 1, 1}, {0, 1, 1, 0}}, true, tol,
                                       maxIter, 0.0, nat, &inside));
  // A flat tetrahedron.
  const OvTet4Shape tet;
  EXPECT_FALSE(tet.cartesianToNatural({0.2, 0.2, 0.0}, arma::mat{{0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}},
                                      true, tol, maxIter, 0.0, nat, &inside));
  // A hexahedron collapsed into a plane: its Jacobian is singular.
  const OvHex8Shape hex;
  arma::mat H(3, 8);
  arma::vec c;
  for (int i = 0; i < 8; ++i)
  {
    hex.nodeNaturalCoord(i, c);
    // With the third row zero, the Jacobian determinant vanishes at every point, wherever the
    // iteration stands.
    H.col(i) = {c[0], c[1], 0.0};
  }
  EXPECT_FALSE(hex.cartesianToNatural({0.2, 0.1, 0.3}, H, false, tol, maxIter, 0.0, nat, &inside));
  // A 2-D bar point 0.1 off the bar's line never converges.
  const OvBar2Shape bar;
  // Moving along the bar can't reduce the offset of 0.1 in y, so the residual stays far above tol.
  EXPECT_FALSE(bar.cartesianToNatural({1.0, 0.1}, arma::mat{{0, 4}, {0, 0}}, false, tol, maxIter, 0.0,
                                      nat, &inside));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Failures leave the outputs alone.
  EXPECT_EQ(nat[0], 7.0);
  EXPECT_TRUE(inside);
}

TEST(ShapeConversion, CellsWithoutConversion)
{
  arma::vec nat;
  bool inside = false;
  for (const char* name : {"quad3d4", "tri3d3", "bar3d3", "int2dq6", "int3dl8", "int3dl6", "hquadp2_1"})
  {
    const ShapeCase* sc = &shapeCase(name);
    std::unique_ptr<OvShape> s(sc->make());
    const int n = numNodeFunctions(*s);
    // The point asked for is the cell's own first node, so a false result can't be put down to a
    // remote point.
    const arma::mat X = arma::randu(s->numCartesianCoord(), n);
    EXPECT_FALSE(s->cartesianToNatural(X.col(0), X, false, tol, maxIter, 0.0, nat, &inside)) << name;
  }
}
