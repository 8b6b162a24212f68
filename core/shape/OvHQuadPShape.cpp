/*
 * Evaluates the scalar P functions and vector Q functions of a quadrilateral on [-1, 1]^2 as
 * products of one-dimensional polynomials. An evaluation first fills a Factors table at the point,
 * then runs forEachPFunction or forEachQFunction, which hand a lambda the function index and the
 * degrees to multiply. These two enumerations fix the numbering, so values, partials and
 * divergences agree on which function is k. The constructors must set counts that match the
 * enumerations, because outputs are sized from the counts before the lambdas write into them.
 */
#include "shape/OvHQuadPShape.h"

#include "shape/OvQuadShape.h"
#include "shape/OvShapeKernels.h"

#include <algorithm>

using OvShapeKernels::resizePartials;
using OvShapeKernels::setPartial;

namespace
{
// Row v must pair with row v of vertexDegree: a coordinate of -1 goes with degree 0 and +1 with
// degree 1, so vertex 1 at (1, -1) has degrees {1, 0}.
const double vertices[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// Lobatto degree (0 or 1) of each vertex per coordinate.
const int vertexDegree[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
} // namespace

OvHQuadPShape::OvHQuadPShape(int p, int q) : OvHShape(p, q)
{
  const int numVertices = 4, numEdges = 4, numFaces = 1;
  _numPVertexFunctions = numVertices;
  _numPEdgeFunctionsEdge = p - 1;
  _numPFaceFunctionsFace = (p - 1) * (p - 1);
  _numPEdgeFunctions = numEdges * _numPEdgeFunctionsEdge;
  _numPFaceFunctions = numFaces * _numPFaceFunctionsFace;
  _numPBubbleFunctions = 0;
  // Equals the sum of the P groups above: p = 3 gives 4 + 8 + 4 = 16.
  _numPFunctions = (p + 1) * (p + 1);
  _numQEdgeFunctionsEdge = q + 1;
  // Two components, each with q normal degrees times q + 1 tangential ones: q = 1 gives 4, which
  // with the 8 edge functions makes 12.
  _numQFaceFunctionsFace = 2 * q * (q + 1);
  _numQEdgeFunctions = numEdges * _numQEdgeFunctionsEdge;
  _numQFaceFunctions = numFaces * _numQFaceFunctionsFace;
  _numQBubbleFunctions = 0;
  _numQFunctions = _numQEdgeFunctions + _numQFaceFunctions;
}

// The q = 1 passed down satisfies the base's order check; the zeroed Q total then makes
// forEachQFunction return at once.
OvDGQuadShape::OvDGQuadShape(int p) : OvHQuadPShape(p, 1)
{
  _numPVertexFunctions = 4;
  _numPEdgeFunctions = 4 * (p - 1);
  _numPFaceFunctions = 0;
  // The interior functions move from the face count to the bubble count, while their indices and
  // the total (p + 1)^2 stay the same.
  _numPBubbleFunctions = (p - 1) * (p - 1);
  _numPFunctions =
      _numPVertexFunctions + _numPEdgeFunctions + _numPFaceFunctions + _numPBubbleFunctions;
  _numQEdgeFunctions = _numQFaceFunctions = _numQBubbleFunctions = _numQFunctions = 0;
}

template <class F> void OvHQuadPShape::forEachPFunction(F f) const
{
  int k = 0;
  for (int v = 0; v < 4; ++v)
    f(k++, vertexDegree[v][0], vertexDegree[v][1]);
  if (_p < 2)
    return;
  // The four loops serve edges 0 to 3 in turn; the coordinate fixed on the edge gets degree 0 at
  // -1 and 1 at +1. For p = 3 they take k = 4..11.
  for (int n = 2; n <= _p; ++n)
    f(k++, n, 0);
  for (int n = 2; n <= _p; ++n)
    f(k++, 1, n);
  for (int n = 2; n <= _p; ++n)
    f(k++, n, 1);
  for (int n = 2; n <= _p; ++n)
    f(k++, 0, n);
  // i runs fastest: p = 3 numbers (2,2), (3,2), (2,3), (3,3) as 12..15.
  for (int j = 2; j <= _p; ++j)
    for (int i = 2; i <= _p; ++i)
      f(k++, i, j);
}

template <class F> void OvHQuadPShape::forEachQFunction(F f) const
{
  // The discontinuous shape still has _q = 1, so without this test the loops would run and write
  // into outputs sized for no functions.
  if (_numQFunctions == 0)
    return;
  int k = 0;
  // Edge blocks: the normal component carries the Lobatto factor of the edge's side.
  for (int e = 0; e < 4; ++e)
  {
    const int normal = OvQuadShape::fixedEdgeCoord(e);
    const int side = OvQuadShape::fixedEdgeValue(e) < 0.0 ? 0 : 1;
    for (int i = 0; i <= _q; ++i)
    {
      int deg[2];
      bool lob[2];
      deg[normal] = side;
      lob[normal] = true;
      deg[1 - normal] = i;
      lob[1 - normal] = false;
      f(k++, normal, deg, lob);
    }
  }
  // Lobatto degrees from 2 up vanish at both ends, so these functions have no normal component on
  // the edges. n is the outer loop here but the inner one in the next block; swapping either nest
  // renumbers the functions.
  for (int n = 2; n <= _q + 1; ++n)
    for (int i = 0; i <= _q; ++i)
    {
      const int deg[2] = {n, i};
      const bool lob[2] = {true, false};
      f(k++, 0, deg, lob);
    }
  for (int i = 0; i <= _q; ++i)
    for (int n = 2; n <= _q + 1; ++n)
    {
      const int deg[2] = {i, n};
      const bool lob[2] = {false, true};
      f(k++, 1, deg, lob);
    }
}

void OvHQuadPShape::naturalCoordLimits(int, double* lower, double* upper) const
{
  *lower = -1.0;
  *upper = 1.0;
}

void OvHQuadPShape::nodeNaturalCoord(int vertex, arma::vec& out) const
{
  out = {vertices[vertex][0], vertices[vertex][1]};
}

void OvHQuadPShape::naturalCenter(arma::vec& out) const { out.zeros(2); }

bool OvHQuadPShape::translateEdgePoint(int edge, const arma::vec& edgePoint, arma::vec& out) const
{
  OvQuadShape::edgePointOnSquare(edge, edgePoint[0], out);
  return true;
}

bool OvHQuadPShape::translateFacePoint(int, const arma::vec&, arma::vec&) const { return false; }

void OvHQuadPShape::shapeValues(const arma::vec& nat, arma::vec& out) const
{
  const Factors fa(nat, 2, _p, 0, false);
  out.set_size(_numPFunctions);
  forEachPFunction([&](int k, int i, int j) { out[k] = fa.lob[0][i] * fa.lob[1][j]; });
}

void OvHQuadPShape::shapePartials(const arma::vec& nat, arma::mat& dN, bool transposed) const
{
  const Factors fa(nat, 2, _p, 0, true);
  resizePartials(dN, _numPFunctions, 2, transposed);
  forEachPFunction([&](int k, int i, int j) {
    // Each factor depends on one coordinate, so a partial replaces just that factor by its
    // derivative.
    setPartial(dN, transposed, k, 0, fa.dlob[0][i] * fa.lob[1][j]);
    setPartial(dN, transposed, k, 1, fa.lob[0][i] * fa.dlob[1][j]);
  });
}

double OvHQuadPShape::shapeCartesianPartialsFromPJ(const arma::mat& dN, const arma::mat& J,
                                                   arma::mat& dNc, bool transposed) const
{
  return OvShapeKernels::cofactorPartials2D(dN, J, dNc, transposed);
}

double OvHQuadPShape::borderScalingFactor(int border, const arma::vec& borderPoint,
                                          const arma::vec& nat, const arma::mat& X,
                                          bool transposed) const
{
  return edgeScalingFactor(border, borderPoint, nat, X, transposed);
}

double OvHQuadPShape::edgeScalingFactor(int edge, const arma::vec&, const arma::vec& nat,
                                        const arma::mat& X, bool transposed) const
{
  arma::mat J;
  jacobian(nat, X, J, transposed);
  // The tangent belongs to the coordinate that varies along the edge: an edge with coordinate 1
  // fixed uses (1 + 1) % 2 = 0.
  return OvShapeKernels::tangentNorm(J, (OvQuadShape::fixedEdgeCoord(edge) + 1) % 2, transposed);
}

double OvHQuadPShape::faceScalingFactor(int, const arma::vec&, const arma::vec&, const arma::mat&,
                                        bool) const
{
  return 0.0;
}

void OvHQuadPShape::shapeValuesVec(const arma::vec& nat, arma::mat& out, bool transposed) const
{
  // The normal direction needs Lobatto degrees up to q + 1, the tangential one Legendre degrees up
  // to q.
  const Factors fa(nat, 2, std::max(_q + 1, 1), _q, false);
  // Column k holds function k unless transposed.
  resizePartials(out, _numQFunctions, 2, !transposed);
  // The loop writes one component per function, so the other must already be zero.
  out.zeros();
  forEachQFunction([&](int k, int comp, const int* deg, const bool* lob) {
    double v = 1.0;
    for (int d = 0; d < 2; ++d)
      v *= lob[d] ? fa.lob[d][deg[d]] : fa.leg[d][deg[d]];
    setPartial(out, !transposed, k, comp, v);
  });
}

void OvHQuadPShape::shapeValuesVecBorder(int border, const arma::vec& borderPoint, arma::mat& out,
                                         bool transposed) const
{
  if (border < 0 || border > 3)
    return;
  // Unlike translateEdgePoint, s is not reversed on borders 2 and 3.
  const double s = borderPoint[0];
  const int c = OvQuadShape::fixedEdgeCoord(border);
  arma::vec nat(2);
  nat[c] = OvQuadShape::fixedEdgeValue(border);
  nat[1 - c] = s;
  shapeValuesVec(nat, out, transposed);
}

void OvHQuadPShape::shapePartialsVec(const arma::vec& nat, arma::mat& out) const
{
  const Factors fa(nat, 2, std::max(_q + 1, 1), _q, true);
  out.set_size(_numQFunctions, 1);
  forEachQFunction([&](int k, int comp, const int* deg, const bool* lob) {
    double v = 1.0;
    // A function has a single nonzero component, so its divergence is one derivative, taken along
    // comp. That direction carries the Lobatto factor in every block, which is why dlob needs no
    // flag test.
    for (int d = 0; d < 2; ++d)
      v *= d == comp ? fa.dlob[d][deg[d]] : (lob[d] ? fa.lob[d][deg[d]] : fa.leg[d][deg[d]]);
    out[k] = v;
  });
}
