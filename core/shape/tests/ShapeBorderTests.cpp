// Edge and face points, border scaling factors, Jacobians and the helpers of
// the interface, on cells whose answers are known in closed form.
#include "ShapeTestSupport.h"

#include "shape/OvBarShape.h"
#include "shape/OvHHexPShape.h"
#include "shape/OvHQuadPShape.h"
#include "shape/OvHexShape.h"
#include "shape/OvInt2DShape.h"
#include "shape/OvInt3DShape.h"
#include "shape/OvInt3DTriShape.h"
#include "shape/OvPyraShape.h"
#include "shape/OvQuadShape.h"
#include "shape/OvTetShape.h"
#include "shape/OvTriShape.h"
#include "shape/OvWedgeShape.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ShapeTest;

namespace
{
// The length is asserted before the subtraction because Armadillo rejects operands of different
// sizes. The assertion leaves this helper alone, so the calling test goes on with its next point.
void expectPoint(const OvShape& s, bool edge, int index, const arma::vec& in, const arma::vec& expected)
{
  arma::vec out;
  const bool ok = edge ? s.translateEdgePoint(index, in, out) : s.translateFacePoint(index, in, out);
  EXPECT_TRUE(ok) << (edge ? "edge " : "face ") << index;
  ASSERT_EQ(out.n_elem, expected.n_elem) << (edge ? "edge " : "face ") << index;
  EXPECT_LT(arma::abs(out - expected).max(), 1e-15) << (edge ? "edge " : "face ") << index << out.t();
}

// Node matrix with the nodes at their natural coordinates times `scale`.
arma::mat scaledNatural(const OvShape& s, double scale)
{
  // Counts nodes and not functions, as a hierarchical shape has functions without a node. The
  // assignment below needs as many natural as Cartesian coordinates, so simplices cannot use this
  // helper.
  const int n = numNodeFunctions(s);
  arma::mat X(s.numCartesianCoord(), n);
  arma::vec c;
  for (int i = 0; i < n; ++i)
  {
    s.nodeNaturalCoord(i, c);
    X.col(i) = scale * c;
  }
  return X;
}
} // namespace

// Inputs are mostly off-centre and asymmetric, so a swapped axis or a reversed edge changes the
// expected point.
TEST(ShapeBorder, EdgeAndFacePoints)
{
  const OvHex8Shape hex;
  // Edge 2 runs from node 2 to node 3, against xi, so s = 0.25 becomes xi = -0.25; edge 0 keeps
  // the sign.
  expectPoint(hex, true, 2, {0.25}, {-0.25, 1, -1});
  expectPoint(hex, true, 0, {0.25}, {0.25, -1, -1});
  expectPoint(hex, true, 4, {0.25}, {-1, -1, 0.25});
  expectPoint(hex, false, 1, {0.25, -0.5}, {0.25, -1, -0.5});
  expectPoint(hex, false, 4, {0.25, -0.5}, {-1, 0.25, -0.5});
  expectPoint(hex, false, 0, {0.25, -0.5}, {0.25, -0.5, -1});

  // Pyramid base edges 2 and 3 run from their first node, as on the hexahedron.
  const OvPyra5Shape pyra;
  expectPoint(pyra, true, 2, {0.25}, {-0.25, 1, -1});
  expectPoint(pyra, true, 2, {-1.0}, {1, 1, -1});  // node 2
  expectPoint(pyra, true, 3, {-1.0}, {-1, 1, -1}); // node 3
  expectPoint(pyra, true, 5, {0.25}, {1, -1, 0.25});
  expectPoint(pyra, false, 0, {0.2, 0.3}, {0.2, 0.3, -1});
  // Triangular faces take area coordinates with the apex last: zeta = 2 * 0.25 - 1 = -0.5, and xi
  // = (0.25 - 0.5) / (1 - 0.25) = -1/3. The division undoes the narrowing towards the apex.
  expectPoint(pyra, false, 1, {0.5, 0.25, 0.25}, {-1.0 / 3, -1, -0.5});
  // Face 3 is traversed the other way round, so the same input gives xi = +1/3.
  expectPoint(pyra, false, 3, {0.5, 0.25, 0.25}, {1.0 / 3, 1, -0.5});
  expectPoint(pyra, false, 2, {0.2, 0.3, 0.5}, {1, 0.2, 0});
  expectPoint(pyra, false, 4, {0.6, 0.4, 0.0}, {-1, 0.2, -1});
  // Close to the apex the point must snap to (0, 0, 1): without that, zeta would be 1 - 1e-8, far
  // outside the tolerance, and the division by 5e-9 would magnify rounding.
  expectPoint(pyra, false, 1, {0.1, 0.1, 1 - 5e-9}, {0, 0, 1});
  expectPoint(pyra, false, 1, {0.25, 0.25, 0.5}, {0, -1, 0});

  const OvWedge6Shape wedge;
  expectPoint(wedge, true, 0, {-1.0}, {0, 0, -1});
  expectPoint(wedge, true, 0, {1.0}, {1, 0, -1});
  expectPoint(wedge, true, 1, {0.0}, {0.5, 0.5, -1});
  expectPoint(wedge, true, 5, {-0.5}, {0, 0.75, 1});
  expectPoint(wedge, true, 7, {0.3}, {1, 0, 0.3});
  // The triangle's first area coordinate is dropped: (0.2, 0.3, 0.5) keeps xi = 0.3 and eta = 0.5.
  expectPoint(wedge, false, 0, {0.2, 0.3, 0.5}, {0.3, 0.5, -1});
  expectPoint(wedge, false, 2, {0.5, 0.2}, {0.25, 0.75, 0.2});
  expectPoint(wedge, false, 3, {-1, 1}, {0, 0, 1});

  const OvTet4Shape tet;
  expectPoint(tet, true, 2, {-1.0}, {0, 0, 1, 0});
  expectPoint(tet, true, 3, {0.0}, {0.5, 0, 0, 0.5});
  // Faces 1 and 3 share node 2 but list it at different places, first on face 1 and second on face
  // 3.
  expectPoint(tet, false, 1, {1, 0, 0}, {0, 0, 1, 0});
  expectPoint(tet, false, 3, {0, 1, 0}, {0, 0, 1, 0});

  const OvTri3Shape tri;
  expectPoint(tri, true, 1, {-1.0}, {0, 1, 0});
  expectPoint(tri, true, 2, {0.5}, {0.75, 0, 0.25});

  const OvQuad4Shape quad;
  expectPoint(quad, true, 2, {-1.0}, {1, 1});
  arma::vec out;
  quad.translateEdgePoint(3, {0.0}, out);
  // Checks the sign bit because -0.0 compares equal to 0.0, and edge 3 runs against eta, where a
  // plain negation of s = 0 would give -0.
  EXPECT_FALSE(std::signbit(out[1])); // a zero stays +0
  arma::vec keep = {9.0, 9.0};
  // A planar cell has no faces; the call must say so and leave the output alone, hence the check
  // on the old value 9.
  EXPECT_FALSE(quad.translateFacePoint(0, {0.1, 0.2}, keep));
  EXPECT_EQ(keep[0], 9.0);

  const OvHHexPShape hhex(2, 1);
  // The hierarchical hexahedron numbers its faces by axis, with xi = -1 as face 0, where the plain
  // hexahedron has zeta = -1 there.
  expectPoint(hhex, false, 0, {0.25, -0.5}, {-1, 0.25, -0.5});
  expectPoint(hhex, false, 2, {0.25, -0.5}, {0.25, -1, -0.5});
  expectPoint(hhex, false, 4, {0.25, -0.5}, {0.25, -0.5, -1});
  expectPoint(hhex, true, 10, {0.25}, {-0.25, 1, 1});
  const OvHQuadPShape hquad(2, 1);
  expectPoint(hquad, true, 2, {0.25}, {-0.25, 1});
}

TEST(ShapeBorder, InterfaceEdgeAndFacePoints)
{
  const OvInt3DL8Shape quadFaced;
  arma::vec a, b;
  // Edges 1 and 5 lie on opposite sides of the interface and collapse onto one mid-surface edge,
  // so the points must agree exactly.
  ASSERT_TRUE(quadFaced.translateEdgePoint(5, {0.3}, a));
  ASSERT_TRUE(quadFaced.translateEdgePoint(1, {0.3}, b));
  EXPECT_EQ(arma::abs(a - b).max(), 0.0);
  // Edge 9 is refused, as is face 2 below: they have no image on the mid-surface.
  EXPECT_FALSE(quadFaced.translateEdgePoint(9, {0.3}, a));
  arma::vec p = {0.1, 0.2}, out;
  EXPECT_TRUE(quadFaced.translateFacePoint(5, p, out));
  EXPECT_FALSE(quadFaced.translateFacePoint(2, p, out));

  const OvInt3DL6Shape triFaced;
  // Edge 4 matches edge 1 of the other side, whose middle is xi = eta = 0.5.
  ASSERT_TRUE(triFaced.translateEdgePoint(4, {0.0}, a));
  EXPECT_LT(arma::abs(a - arma::vec{0.5, 0.5}).max(), 1e-15);
  ASSERT_TRUE(triFaced.translateEdgePoint(0, {-1.0}, a));
  EXPECT_LT(arma::abs(a).max(), 1e-15);
  EXPECT_FALSE(triFaced.translateEdgePoint(6, {0.0}, a));
  ASSERT_TRUE(triFaced.translateFacePoint(4, {0.2, 0.3, 0.5}, a));
  // Three area coordinates go in and two come out, the first being implied by the sum.
  EXPECT_LT(arma::abs(a - arma::vec{0.3, 0.5}).max(), 1e-15);
  EXPECT_FALSE(triFaced.translateFacePoint(2, {0.2, 0.3, 0.5}, a));

  const OvInt2DL4Shape line;
  // Edge 2 keeps s = 0.4 unreversed, so both sides of the interface share one direction.
  EXPECT_TRUE(line.translateEdgePoint(2, {0.4}, a));
  EXPECT_EQ(a[0], 0.4);
  EXPECT_FALSE(line.translateEdgePoint(1, {0.4}, a));
}

TEST(ShapeBorder, ScalingFactorsOfReferenceCells)
{
  const double h = 3.0;
  const OvHex20Shape hex;
  // A cube of side h = 3 comes from scaling the natural coordinates by 1.5. The expected factors
  // are length/2 = 1.5, area/4 = 2.25 and volume/8 = 3.375.
  const arma::mat H = scaledNatural(hex, h / 2);
  arma::vec nat;
  for (int e = 0; e < 12; ++e)
  {
    hex.translateEdgePoint(e, {0.3}, nat);
    EXPECT_NEAR(hex.edgeScalingFactor(e, {0.3}, nat, H), h / 2, 1e-14);
  }
  for (int f = 0; f < 6; ++f)
  {
    hex.translateFacePoint(f, {0.3, -0.2}, nat);
    EXPECT_NEAR(hex.faceScalingFactor(f, {0.3, -0.2}, nat, H), h * h / 4, 1e-14);
    // For a solid the border is a face, so the two calls must agree to the last bit.
    EXPECT_EQ(hex.borderScalingFactor(f, {0.3, -0.2}, nat, H), hex.faceScalingFactor(f, {0.3, -0.2}, nat, H));
  }
  arma::mat dNc, dN;
  const arma::vec p = {0.1, -0.4, 0.7};
  EXPECT_NEAR(hex.shapeCartesianPartialsFromCoord(p, H, dNc), h * h * h / 8, 1e-13);
  hex.shapePartials(p, dN);
  // With x = (h/2) xi, the chain rule multiplies the natural derivatives by 2/h.
  EXPECT_LT(arma::abs(dNc - dN * (2 / h)).max(), 1e-14);

  const OvHHexPShape hhex(3, 1);
  // The geometry takes the eight vertices alone, even at degree 3, where there are more functions
  // than nodes.
  const arma::mat V = scaledNatural(hhex, h / 2);
  hhex.translateFacePoint(3, {0.3, -0.2}, nat);
  EXPECT_NEAR(hhex.faceScalingFactor(3, {0.3, -0.2}, nat, V), h * h / 4, 1e-14);
  hhex.translateEdgePoint(7, {0.3}, nat);
  EXPECT_NEAR(hhex.edgeScalingFactor(7, {0.3}, nat, V), h / 2, 1e-14);
  EXPECT_NEAR(hhex.shapeCartesianPartialsFromCoord(p, V, dNc), h * h * h / 8, 1e-13);
  hhex.shapePartials(p, dN);
  EXPECT_LT(arma::abs(dNc - dN * (2 / h)).max(), 1e-14);

  // Rectangle 2 x 1: quadrilateral edge factors 1 and 0.5, whatever the point.
  const arma::mat R = {{0, 2, 2, 0}, {0, 0, 1, 1}};
  const OvQuad4Shape quad;
  const OvHQuadPShape hquad(2, 2);
  const double expected[4] = {1.0, 0.5, 1.0, 0.5};
  for (int e = 0; e < 4; ++e)
  {
    quad.translateEdgePoint(e, {0.6}, nat);
    EXPECT_NEAR(quad.edgeScalingFactor(e, {0.6}, nat, R), expected[e], 1e-15);
    EXPECT_NEAR(hquad.borderScalingFactor(e, {0.6}, nat, R), expected[e], 1e-15);
  }
  arma::mat J;
  hquad.jacobian({0.2, 0.3}, R, J);
  // The area 2 spread over the reference square's area 4 gives 0.5.
  EXPECT_NEAR(hquad.scaledJacobianDet(J), 0.5, 1e-15);

  // tri3 (0,0), (4,0), (0,3): edges 2, 2.5, 1.5; tri6 with straight edges the same.
  const OvTri3Shape tri3;
  const OvTri6Shape tri6;
  const arma::mat T3 = {{0, 4, 0}, {0, 0, 3}};
  const arma::mat T6 = {{0, 4, 0, 2, 2, 0}, {0, 0, 3, 0, 1.5, 1.5}};
  // Half the side lengths 4, 5 and 3, since s spans an interval of length 2.
  const double triEdges[3] = {2.0, 2.5, 1.5};
  for (int e = 0; e < 3; ++e)
    for (double s : {-0.7, 0.0, 0.9})
    {
      // nat still holds the quadrilateral's last edge point, so these factors have to come from
      // the node coordinates and s alone.
      EXPECT_NEAR(tri3.edgeScalingFactor(e, {s}, nat, T3), triEdges[e], 1e-15);
      EXPECT_NEAR(tri6.borderScalingFactor(e, {s}, nat, T6), triEdges[e], 1e-15);
    }

  // Unit tetrahedron: edges 0.5 and sqrt(2)/2, faces 0.5 and sqrt(3)/2; a
  // tet10 with curved edges keeps the factors of its corners.
  const OvTet4Shape tet;
  const arma::mat K = {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  EXPECT_NEAR(tet.edgeScalingFactor(0, {0.0}, nat, K), 0.5, 1e-15);
  EXPECT_NEAR(tet.edgeScalingFactor(5, {0.0}, nat, K), std::sqrt(2.0) / 2, 1e-15);
  // Triangular faces have their area as factor: 1/2 for this right triangle, and sqrt(3)/2 for the
  // oblique face 0, whose sides are sqrt(2).
  EXPECT_NEAR(tet.faceScalingFactor(3, {0.0}, nat, K), 0.5, 1e-15);
  EXPECT_NEAR(tet.borderScalingFactor(0, {0.0}, nat, K), std::sqrt(3.0) / 2, 1e-15);
  const OvTet10Shape tet10;
  arma::mat K10(3, 10);
  K10.cols(0, 3) = K;
  // Random middle nodes show that the factors depend on the four corner columns alone.
  K10.cols(4, 9) = arma::randu(3, 6);
  EXPECT_NEAR(tet10.faceScalingFactor(0, {0.0}, nat, K10), std::sqrt(3.0) / 2, 1e-15);
  EXPECT_NEAR(tet10.edgeScalingFactor(5, {0.0}, nat, K10), std::sqrt(2.0) / 2, 1e-15);

  // Wedge at its natural coordinates.
  const OvWedge15Shape wedge;
  arma::mat W(3, 15);
  for (int i = 0; i < 15; ++i)
  {
    wedge.nodeNaturalCoord(i, nat);
    W.col(i) = nat;
  }
  // The triangles have area 1/2. The upright sides have area 2 over a reference square of area 4,
  // giving 0.5, and the slanted one 2 sqrt(2) / 4 = sqrt(2)/2.
  const double wedgeFaces[5] = {0.5, 0.5, std::sqrt(2.0) / 2, 0.5, 0.5};
  for (int f = 0; f < 5; ++f)
  {
    // Faces 0 and 4 are triangles and need three area coordinates; the others take a pair in [-1,
    // 1].
    const arma::vec fp = (f == 0 || f == 4) ? arma::vec{0.2, 0.3, 0.5} : arma::vec{0.1, 0.4};
    wedge.translateFacePoint(f, fp, nat);
    EXPECT_NEAR(wedge.borderScalingFactor(f, fp, nat, W), wedgeFaces[f], 1e-14) << f;
  }
  // Edge factors: |dx/ds| of the edge maps (1/2 on the triangle legs,
  // sqrt(2)/2 on the hypotenuses, 1 on the vertical edges).
  const double wedgeEdges[9] = {0.5, std::sqrt(2.0) / 2, 0.5, 0.5, std::sqrt(2.0) / 2, 0.5, 1, 1, 1};
  for (int e = 0; e < 9; ++e)
  {
    wedge.translateEdgePoint(e, {0.3}, nat);
    EXPECT_NEAR(wedge.edgeScalingFactor(e, {0.3}, nat, W), wedgeEdges[e], 1e-14) << e;
  }
  arma::mat WJ;
  wedge.jacobian({0.2, 0.3, 0.1}, W, WJ);
  EXPECT_NEAR(wedge.scaledJacobianDet(WJ), 0.5, 1e-14);
  // The value returned here is the full determinant 1, while scaledJacobianDet above gives half of
  // it.
  EXPECT_NEAR(wedge.shapeCartesianPartialsFromCoord({0.2, 0.3, 0.1}, W, dNc), 1.0, 1e-14);
}

TEST(ShapeBorder, PyramidTriangularFacesIntegrateToTheirArea)
{
  // The reference pyramid: the sides have area sqrt(5) each, the base 4.
  for (const char* name : {"pyra5", "pyra13"})
  {
    const ShapeCase* sc = &shapeCase(name);
    std::unique_ptr<OvShape> s(sc->make());
    arma::mat X(3, s->numFunctions());
    arma::vec c;
    for (int i = 0; i < s->numFunctions(); ++i)
    {
      s->nodeNaturalCoord(i, c);
      // Shrinks the cross-section linearly from full size at zeta = -1 to a point at zeta = 1. The
      // base is 2 x 2 and the height 2, so a side has slant height sqrt(1 + 4) and area 2 sqrt(5)
      // / 2 = sqrt(5).
      X.col(i) = {c[0] * 0.5 * (1 - c[2]), c[1] * 0.5 * (1 - c[2]), c[2]};
    }
    const Quadrature tri = gaussQuadrature(Domain::Triangle3, 3);
    arma::vec nat;
    for (int f = 1; f <= 4; ++f)
    {
      double area = 0.0;
      for (size_t k = 0; k < tri.points.size(); ++k)
      {
        // Has to come first, as the factor is evaluated at the natural point that this call
        // writes.
        s->translateFacePoint(f, tri.points[k], nat);
        area += tri.weights[k] * s->faceScalingFactor(f, tri.points[k], nat, X);
      }
      EXPECT_NEAR(area, std::sqrt(5.0), 1e-12) << name << " face " << f;
    }
    const Quadrature sq = gaussQuadrature(Domain::Square, 2);
    double base = 0.0;
    for (size_t k = 0; k < sq.points.size(); ++k)
    {
      s->translateFacePoint(0, sq.points[k], nat);
      base += sq.weights[k] * s->faceScalingFactor(0, sq.points[k], nat, X);
    }
    EXPECT_NEAR(base, 4.0, 1e-12) << name;
    // At the apex the Jacobian loses its base directions.
    arma::mat J, dNc;
    // All xi and eta positions meet at the apex, so the first two columns vanish. The derivative
    // call must then report exactly 0 and not divide by it.
    s->jacobian({0.3, -0.4, 1.0}, X, J);
    EXPECT_NEAR(arma::abs(J.cols(0, 1)).max(), 0.0, 1e-15);
    EXPECT_EQ(s->shapeCartesianPartialsFromCoord({0.3, -0.4, 1.0}, X, dNc), 0.0);
  }
}

TEST(ShapeBorder, JacobiansAndCartesianDerivatives)
{
  arma::mat J, dNc;
  // tri3 at the centre: [1 1 1; 0 1 0; 0 0 1].
  const OvTri3Shape tri;
  const arma::mat T = {{0, 1, 0}, {0, 0, 1}};
  tri.jacobian({1.0 / 3, 1.0 / 3, 1.0 / 3}, T, J);
  // For linear functions the barycentric derivatives are the nodes themselves, so J is the node
  // matrix under a row of ones and is the same at any point.
  EXPECT_EQ(arma::abs(J - arma::mat{{1, 1, 1}, {0, 1, 0}, {0, 0, 1}}).max(), 0.0);
  EXPECT_NEAR(tri.scaledJacobianDet(J), 0.5, 5e-13);
  // Nodes 1 and 2 are swapped, which makes the order clockwise and turns the sign.
  tri.jacobian({1.0 / 3, 1.0 / 3, 1.0 / 3}, arma::mat{{0, 0, 1}, {0, 1, 0}}, J);
  EXPECT_NEAR(tri.scaledJacobianDet(J), -0.5, 5e-13);

  // tet4 of the unit corners.
  const OvTet4Shape tet;
  const arma::mat K = {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  tet.jacobian({0.1, 0.2, 0.3, 0.4}, K, J);
  EXPECT_EQ(arma::abs(J - arma::mat{{1, 1, 1, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}).max(), 0.0);
  EXPECT_NEAR(tet.shapeCartesianPartialsFromCoord({0.1, 0.2, 0.3, 0.4}, K, dNc), 1.0 / 6, 1.66667e-13);
  // On the unit corners the functions are 1 - x - y - z, x, y and z, so their gradients are
  // constant.
  EXPECT_LT(arma::abs(dNc - arma::mat{{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}).max(), 1e-15);
  arma::vec N;
  // The input sums to 1.5 on purpose: tet4 returns the natural coordinates as they are, without
  // normalising them.
  tet.shapeValues({0.1, 0.2, 0.3, 0.9}, N);
  EXPECT_EQ(arma::abs(N - arma::vec{0.1, 0.2, 0.3, 0.9}).max(), 0.0);

  // bar2 from (0, 0) to (4, 0).
  const OvBar2Shape bar;
  bar.jacobian({0.3}, arma::mat{{0, 4}, {0, 0}}, J);
  // The bar of length 4 spans a natural length of 2, so dx/dxi = 2 and the natural slopes of -0.5
  // and 0.5 become -0.25 and 0.25 along it.
  EXPECT_EQ(arma::abs(J - arma::vec{2, 0}).max(), 0.0);
  EXPECT_NEAR(bar.shapeCartesianPartialsFromCoord({0.3}, arma::mat{{0, 4}, {0, 0}}, dNc), 2.0, 2e-12);
  EXPECT_LT(arma::abs(arma::vectorise(dNc) - arma::vec{-0.25, 0.25}).max(), 1e-15);

  // Interfaces: tangent lengths and in-plane derivatives.
  const OvInt2DL4Shape line;
  // The factor is the tangent's length, sqrt(9 + 16) = 5, whether it comes as a column or,
  // transposed, as a row.
  EXPECT_NEAR(line.scaledJacobianDet(arma::vec{3, 4}), 5.0, 5e-12);
  EXPECT_NEAR(line.scaledJacobianDet(arma::rowvec{3, 4}), 5.0, 5e-12);
  const OvInt3DL8Shape quadFaced;
  const arma::mat Q = {{0, 1, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}};
  quadFaced.jacobian({0.3, 0.1}, Q, J);
  EXPECT_NEAR(quadFaced.scaledJacobianDet(J), 0.25, 2.5e-13);
  const OvInt3DL6Shape triFaced;
  const arma::mat S = {{0, 2, 0}, {0, 0, 1}, {0, 0, 0}};
  // The legs 2 and 1 give area 1. The functions are 1 - x/2 - y, x/2 and y, whose slopes are the
  // rows checked below.
  EXPECT_NEAR(triFaced.shapeCartesianPartialsFromCoord({0.2, 0.2}, S, dNc), 1.0, 1e-12);
  EXPECT_LT(arma::abs(dNc - arma::mat{{-0.5, -1}, {0.5, 0}, {0, 1}}).max(), 1e-15);
  const arma::mat sheared = {{0, 1, 1}, {0, 0, 1}, {0, 0, 0}};
  triFaced.shapeCartesianPartialsFromCoord({0.2, 0.2}, sheared, dNc);
  // On corners (0,0), (1,0), (1,1) the second function is x - y. Scaling by tangent lengths
  // without accounting for the shear would miss the -1.
  EXPECT_LT(arma::abs(dNc.row(1) - arma::rowvec{1, -1}).max(), 1e-15);

  // A 3-D quadrilateral in the plane z = 5 behaves as the reference square.
  const OvQuad3D4Shape quad3d;
  const OvQuad4Shape quad;
  arma::mat dNq;
  const arma::mat Q3 = {{-1, 1, 1, -1}, {-1, -1, 1, 1}, {5, 5, 5, 5}};
  EXPECT_NEAR(quad3d.shapeCartesianPartialsFromCoord({0.3, -0.6}, Q3, dNc), 1.0, 1e-14);
  // Passing the first two rows drops the constant z, so the planar cell serves as the reference.
  quad.shapeCartesianPartialsFromCoord({0.3, -0.6}, Q3.rows(0, 1), dNq);
  EXPECT_LT(arma::abs(dNc - dNq).max(), 1e-14);

  // A sheared hierarchical hexahedron x = xi + 0.5 eta.
  const OvHHexPShape hhex(2, 1);
  arma::mat V(3, 8);
  arma::vec c, dummy;
  for (int i = 0; i < 8; ++i)
  {
    hhex.nodeNaturalCoord(i, c);
    V.col(i) = {c[0] + 0.5 * c[1], c[1], c[2]};
  }
  arma::mat dN;
  const arma::vec p = {0.2, -0.3, 0.5};
  EXPECT_NEAR(hhex.shapeCartesianPartialsFromCoord(p, V, dNc), 1.0, 1e-14);
  hhex.shapePartials(p, dN);
  EXPECT_LT(arma::abs(dNc.col(0) - dN.col(0)).max(), 1e-14);
  // With eta = y and xi = x - 0.5 y, the y derivative picks up -0.5 times the xi derivative; the
  // other two directions are unaffected.
  EXPECT_LT(arma::abs(dNc.col(1) - (dN.col(1) - 0.5 * dN.col(0))).max(), 1e-14);
  EXPECT_LT(arma::abs(dNc.col(2) - dN.col(2)).max(), 1e-14);
}

TEST(ShapeBorder, NaturalToCartesianOfInterfaces)
{
  arma::vec x;
  const OvInt2DL4Shape l4;
  // Two facing sides of length 2, a distance 0.1 apart. Nodes 0 and 3 face each other, as do 1 and
  // 2, so mid-line points have y = 0.05.
  const arma::mat I4 = {{0, 2, 2, 0}, {0, 0, 0.1, 0.1}};
  l4.naturalToCartesian({0.0}, I4, x);
  EXPECT_LT(arma::abs(x - arma::vec{1, 0.05}).max(), 1e-15);
  l4.naturalToCartesian({-1.0}, I4, x);
  EXPECT_LT(arma::abs(x - arma::vec{0, 0.05}).max(), 1e-15);
  const OvInt2DQ6Shape q6;
  q6.naturalToCartesian({0.0}, arma::mat{{0, 2, 2, 0, 1, 1}, {0, 0, 0.2, 0.2, 0, 0.2}}, x);
  EXPECT_LT(arma::abs(x - arma::vec{1, 0.1}).max(), 1e-15);
  // int2dq8: the extra-dof nodes 6 and 7 do not move the mid-line.
  const OvInt2DQ8Shape q8;
  // The value 9 in the last two columns would shift the result visibly if they took part.
  q8.naturalToCartesian({0.0}, arma::mat{{0, 2, 2, 0, 1, 1, 9, 9}, {0, 0, 0.2, 0.2, 0, 0.2, 9, 9}}, x);
  EXPECT_LT(arma::abs(x - arma::vec{1, 0.1}).max(), 1e-15);

  const OvInt3DL12Shape l12;
  // Columns 8 to 11 stay random and must not influence the mid-surface point; the facing squares
  // at heights 0 and 0.2 give z = 0.1.
  arma::mat E(3, 12, arma::fill::randu);
  E.cols(0, 3) = arma::mat{{0, 1, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}};
  E.cols(4, 7) = E.cols(0, 3);
  E.row(2).cols(4, 7).fill(0.2);
  l12.naturalToCartesian({0.0, 0.0}, E, x);
  EXPECT_LT(arma::abs(x - arma::vec{0.5, 0.5, 0.1}).max(), 1e-15);

  // Quadratic faced interfaces: the serendipity mid-surface of facing pairs.
  const OvInt3DQ20Shape q20;
  const OvQuad8Shape quad8;
  arma::mat F(3, 20, arma::fill::randu), M(3, 8);
  for (int j = 0; j < 4; ++j)
  {
    // Corner j faces corner j + 4 and edge middle 8 + j faces 12 + j. Columns 16 to 19 remain
    // random and must have no effect.
    M.col(j) = 0.5 * (F.col(j) + F.col(j + 4));
    M.col(4 + j) = 0.5 * (F.col(8 + j) + F.col(12 + j));
  }
  arma::vec N;
  quad8.shapeValues({0.3, -0.2}, N);
  q20.naturalToCartesian({0.3, -0.2}, F, x);
  EXPECT_LT(arma::abs(x - M * N).max(), 1e-15);
  const OvInt3DQ15Shape q15;
  const OvInt3DQ12Shape q12;
  arma::mat G(3, 15, arma::fill::randu), Mt(3, 6);
  for (int j = 0; j < 3; ++j)
  {
    // The triangular version pairs j with j + 3 and 6 + j with 9 + j, leaving columns 12 to 14
    // without influence.
    Mt.col(j) = 0.5 * (G.col(j) + G.col(j + 3));
    Mt.col(3 + j) = 0.5 * (G.col(6 + j) + G.col(9 + j));
  }
  q12.shapeValues({0.3, 0.2}, N);
  q15.naturalToCartesian({0.3, 0.2}, G, x);
  EXPECT_LT(arma::abs(x - Mt * N).max(), 1e-15);
  const OvInt3DL9Shape l9;
  // Overwrites the three columns after the corners with a large value. Mt was computed earlier
  // from columns 0 to 5, so its first column still is the expected point at (0, 0).
  G.cols(6, 8).fill(100.0);
  l9.naturalToCartesian({0.0, 0.0}, G.cols(0, 8), x);
  EXPECT_LT(arma::abs(x - Mt.col(0)).max(), 1e-15);
}

TEST(ShapeBorder, HelpersOfTheInterface)
{
  const OvBar3Shape bar3;
  arma::mat M;
  bar3.fillNaturalCoordinates(M);
  // One row per node, the two ends before the middle; the transposed form below has a single row,
  // one per natural coordinate.
  EXPECT_EQ(arma::abs(M - arma::vec{-1, 1, 0}).max(), 0.0);
  bar3.fillNaturalCoordinates(M, true);
  EXPECT_EQ(M.n_rows, 1u);
  const OvHHexPShape hhex(3, 1);
  hhex.fillNaturalCoordinates(M);
  // Degree 3 still gives eight rows, one for each vertex.
  EXPECT_EQ(M.n_rows, 8u);
  const OvQuad9Shape quad9;
  // Interpolating ones returns the sum of the shape functions, which has to be 1 anywhere in the
  // cell.
  EXPECT_NEAR(quad9.interpolate(arma::ones<arma::vec>(9), {0.3, 0.7}), 1.0, 1e-15);
  // naturalToCartesian of a hierarchical shape uses its vertices only.
  const arma::mat X = {{0, 2, 2, 0}, {0, 0, 3, 3}};
  arma::vec x;
  // The natural point (1, 1) is vertex 2, at (2, 3), although degree 4 brings more functions than
  // the four columns given.
  OvHQuadPShape(4, 1).naturalToCartesian({1.0, 1.0}, X, x);
  EXPECT_LT(arma::abs(x - X.col(2)).max(), 1e-15);
}

namespace
{
// Derives from a concrete shape to make the inherited ginv callable from the test; it is used
// without creating an object.
struct GinvProbe : OvQuad4Shape
{
  using OvShape::ginv;
};
} // namespace

TEST(ShapeBorder, GeneralisedInverse)
{
  arma::mat out;
  // For a single column a the inverse is the row a / (a . a), here (3, 4) / 25 = (0.12, 0.16); the
  // row input below gives the same numbers as a column.
  ASSERT_TRUE(GinvProbe::ginv(arma::vec{3, 4}, out));
  EXPECT_LT(arma::abs(out - arma::rowvec{0.12, 0.16}).max(), 1e-15);
  ASSERT_TRUE(GinvProbe::ginv(arma::rowvec{3, 4}, out));
  EXPECT_LT(arma::abs(out - arma::vec{0.12, 0.16}).max(), 1e-15);
  // Captures the error stream because Armadillo can print warnings of its own. Rank-deficient
  // input must be reported by the return value and nothing else.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GinvProbe::ginv(arma::mat{{1, 2}, {2, 4}}, out));
  // The second column is twice the first, so a tall matrix can fail too, not just the square one
  // above.
  EXPECT_FALSE(GinvProbe::ginv(arma::mat{{1, 2}, {2, 4}, {3, 6}}, out));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
