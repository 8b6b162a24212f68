/*
 * Builds the scalar (P) and vector (Q) functions of a hierarchical hexahedron as products of
 * one-dimensional factors. The constructor fixes the function counts, and two visitors enumerate
 * the functions, handing a running index and three degrees to a callback. The evaluation methods
 * tabulate the factors at the point once, size the output from the counts and fill it through a
 * visitor. Counts and visitor loops therefore have to change together, and the visiting order
 * defines the numbering of the functions. The remaining methods place edge and face points on the
 * cube and compute length and area scales from the Jacobian.
 */
#include "shape/OvHHexPShape.h"

#include "shape/OvHexShape.h"
#include "shape/OvShapeKernels.h"

#include <algorithm>

using OvShapeKernels::resizePartials;
using OvShapeKernels::setPartial;

OvHHexPShape::OvHHexPShape(int p, int q) : OvHShape(p, q)
{
  const int numEdges = 12, numFaces = 6;
  _numPVertexFunctions = 8;
  _numPEdgeFunctionsEdge = p - 1;
  _numPFaceFunctionsFace = (p - 1) * (p - 1);
  _numPEdgeFunctions = numEdges * _numPEdgeFunctionsEdge;
  _numPFaceFunctions = numFaces * _numPFaceFunctionsFace;
  _numPBubbleFunctions = (p - 1) * (p - 1) * (p - 1);
  // Equals the sum of the vertex, edge, face and interior counts: for p = 3 that is 8 + 24 + 24 +
  // 8 = 64.
  _numPFunctions = (p + 1) * (p + 1) * (p + 1);
  _numQEdgeFunctionsEdge = 0;
  _numQFaceFunctionsFace = (q + 1) * (q + 1);
  _numQEdgeFunctions = 0;
  _numQFaceFunctions = numFaces * _numQFaceFunctionsFace;
  // Each of the three components has q Lobatto degrees and q + 1 Legendre degrees in both other
  // directions. For q = 1 this gives 12, and with 24 face functions a total of 36.
  _numQBubbleFunctions = 3 * q * (q + 1) * (q + 1);
  _numQFunctions = _numQFaceFunctions + _numQBubbleFunctions;
}

OvDGHexShape::OvDGHexShape(int p) : OvHHexPShape(p, 1)
{
  // The base constructor has already counted 36 Q functions for q = 1. Clearing the total makes
  // forEachQFunction return at once and gives the vector outputs zero functions.
  _numQEdgeFunctions = _numQFaceFunctions = _numQBubbleFunctions = _numQFunctions = 0;
}

// The index runs over vertices, edges, faces and interior in turn; for p = 3 these blocks start at
// 0, 8, 32 and 56. The degree array is reused between calls, so f must read it at once and not
// keep the pointer.
template <class F> void OvHHexPShape::forEachPFunction(F f) const
{
  int k = 0;
  int deg[3];
  for (int v = 0; v < 8; ++v)
  {
    const double* c = OvHexShape::node(v);
    // Degree 0 selects the factor for the -1 side and degree 1 the one for the +1 side.
    for (int d = 0; d < 3; ++d)
      deg[d] = c[d] < 0.0 ? 0 : 1;
    f(k++, deg);
  }
  if (_p < 2)
    return;
  for (int e = 0; e < 12; ++e)
  {
    // The fixed coordinates keep the vertex factor of the edge's first node.
    const int free = OvHexShape::freeEdgeCoord(e);
    arma::vec first;
    OvHexShape::edgePointOnCube(e, -1.0, first);
    for (int d = 0; d < 3; ++d)
      deg[d] = first[d] < 0.0 ? 0 : 1;
    for (int n = 2; n <= _p; ++n)
    {
      // Overwrites the 0 or 1 that the loop above also stored for the free coordinate.
      deg[free] = n;
      f(k++, deg);
    }
  }
  for (int face = 0; face < 6; ++face)
  {
    // a and b are the two in-face coordinates in ascending order, and b varies fastest. For c = 1
    // they are 0 and 2.
    const int c = fixedFaceCoord(face), a = c == 0 ? 1 : 0, b = c == 2 ? 1 : 2;
    deg[c] = fixedFaceValue(face) < 0.0 ? 0 : 1;
    for (int i = 2; i <= _p; ++i)
      for (int j = 2; j <= _p; ++j)
      {
        deg[a] = i;
        deg[b] = j;
        f(k++, deg);
      }
  }
  for (int i = 2; i <= _p; ++i)
    for (int j = 2; j <= _p; ++j)
      for (int l = 2; l <= _p; ++l)
      {
        const int inner[3] = {i, j, l};
        f(k++, inner);
      }
}

template <class F> void OvHHexPShape::forEachQFunction(F f) const
{
  if (_numQFunctions == 0)
    return;
  int k = 0;
  int deg[3];
  for (int face = 0; face < 6; ++face)
  {
    const int c = fixedFaceCoord(face), a = c == 0 ? 1 : 0, b = c == 2 ? 1 : 2;
    // The component normal to the face takes the end factor of that side, while both in-face
    // degrees start at 0. With q = 0 each face still has one function.
    deg[c] = fixedFaceValue(face) < 0.0 ? 0 : 1;
    for (int i = 0; i <= _q; ++i)
      for (int j = 0; j <= _q; ++j)
      {
        deg[a] = i;
        deg[b] = j;
        f(k++, c, deg);
      }
  }
  // Interior: loops in coordinate order, the component's coordinate over
  // Lobatto degrees 2..Q + 1, the others over Legendre degrees 0..Q.
  for (int comp = 0; comp < 3; ++comp)
  {
    int lo[3], hi[3];
    for (int d = 0; d < 3; ++d)
    {
      // For q = 0 the component's range is 2 to 1, so there are no interior functions, in line
      // with the count.
      lo[d] = d == comp ? 2 : 0;
      hi[d] = d == comp ? _q + 1 : _q;
    }
    for (deg[0] = lo[0]; deg[0] <= hi[0]; ++deg[0])
      for (deg[1] = lo[1]; deg[1] <= hi[1]; ++deg[1])
        for (deg[2] = lo[2]; deg[2] <= hi[2]; ++deg[2])
          f(k++, comp, deg);
  }
}

void OvHHexPShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = -1.0;
  *upper = 1.0;
}

void OvHHexPShape::nodeNaturalCoord(int vertex, arma::vec& out) const
{
  const double* c = OvHexShape::node(vertex);
  out = {c[0], c[1], c[2]};
}

void OvHHexPShape::naturalCenter(arma::vec& out) const { out.zeros(3); }

bool OvHHexPShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  OvHexShape::edgePointOnCube(edge, edgePoint[0], out);
  return true;
}

bool OvHHexPShape::translateFacePoint(int face, const arma::vec& facePoint, arma::vec& out) const
{
  const int c = fixedFaceCoord(face);
  out.set_size(3);
  out[c] = fixedFaceValue(face);
  // The first face coordinate goes to the lower free axis, matching a and b in the visitors. The
  // cyclic order would reverse this for c = 1, hence the swap: on face 3, (0.2, 0.7) becomes (0.2,
  // 1, 0.7).
  out[(c + 1) % 3] = c == 1 ? facePoint[1] : facePoint[0];
  out[(c + 2) % 3] = c == 1 ? facePoint[0] : facePoint[1];
  return true;
}

void OvHHexPShape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  const Factors fa(nat, 3, _p, 0, false);
  out.set_size(_numPFunctions);
  forEachPFunction(
      [&](int k, const int* d) { out[k] = fa.lob[0][d[0]] * fa.lob[1][d[1]] * fa.lob[2][d[2]]; });
}

void OvHHexPShape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  const Factors fa(nat, 3, _p, 0, true);
  resizePartials(dN, _numPFunctions, 3, transposed);
  forEachPFunction([&](int k, const int* d) {
    const double a = fa.lob[0][d[0]], b = fa.lob[1][d[1]], c = fa.lob[2][d[2]];
    // Product rule: each partial differentiates the factor of its own coordinate and keeps the
    // other two.
    setPartial(dN, transposed, k, 0, fa.dlob[0][d[0]] * b * c);
    setPartial(dN, transposed, k, 1, a * fa.dlob[1][d[1]] * c);
    setPartial(dN, transposed, k, 2, a * b * fa.dlob[2][d[2]]);
  });
}

double OvHHexPShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                  arma::mat& dNc, bool transposed) const
{
  return OvShapeKernels::cofactorPartials3D(dN, J, dNc, transposed);
}

double OvHHexPShape::borderScalingFactor(int border, const arma::vec& borderPoint,
                                         const arma::vec& nat, const arma::mat& X,
                                         bool transposed) const
{
  return faceScalingFactor(border, borderPoint, nat, X, transposed);
}

// Uses the tangent at nat, so nat must already be the cube point on the edge; the edge point
// itself is not read.
double OvHHexPShape::edgeScalingFactor(int edge, const arma::vec&, const arma::vec& nat,
                                       const arma::mat& X, bool transposed) const
{
  arma::mat J;
  jacobian(nat, X, J, transposed);
  return OvShapeKernels::tangentNorm(J, OvHexShape::freeEdgeCoord(edge), transposed);
}

double OvHHexPShape::faceScalingFactor(int face, const arma::vec&, const arma::vec& nat,
                                       const arma::mat& X, bool transposed) const
{
  arma::mat J;
  jacobian(nat, X, J, transposed);
  const int c = fixedFaceCoord(face);
  // The area scale is the length of the cross product of the two in-face tangents. An axis-aligned
  // brick with sides 2, 4 and 6 has tangent lengths 1, 2 and 3, so face 0 gives 2 * 3 = 6.
  return OvShapeKernels::tangentCrossNorm(J, (c + 1) % 3, (c + 2) % 3, transposed);
}

void OvHHexPShape::shapeValuesVec(const arma::vec& nat, arma::mat& out, bool transposed) const
{
  // Lobatto factors are needed one degree higher than Legendre factors, since the interior
  // functions reach q + 1.
  const Factors fa(nat, 3, std::max(_q + 1, 1), _q, false);
  resizePartials(out, _numQFunctions, 3, !transposed);
  // The visitor writes one component per function, so the other two entries rely on this fill.
  out.zeros();
  forEachQFunction([&](int k, int comp, const int* deg) {
    double v = 1.0;
    for (int d = 0; d < 3; ++d)
      v *= d == comp ? fa.lob[d][deg[d]] : fa.leg[d][deg[d]];
    // The layout flag is inverted here and in the resize, so the default layout is the one
    // shapePartials uses for transposed = true.
    setPartial(out, !transposed, k, comp, v);
  });
}

void OvHHexPShape::shapeValuesVecBorder(int, const arma::vec&, arma::mat&, bool) const {}

// Yields the divergence in natural coordinates. A function has a single nonzero component, so only
// that component's derivative along its own coordinate contributes, and one value per function is
// enough.
void OvHHexPShape::shapePartialsVec(const arma::vec& nat, arma::mat& out) const
{
  const Factors fa(nat, 3, std::max(_q + 1, 1), _q, true);
  out.set_size(_numQFunctions, 1);
  forEachQFunction([&](int k, int comp, const int* deg) {
    double v = 1.0;
    for (int d = 0; d < 3; ++d)
      v *= d == comp ? fa.dlob[d][deg[d]] : fa.leg[d][deg[d]];
    out[k] = v;
  });
}
