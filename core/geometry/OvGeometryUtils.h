#pragma once

#include <QVector>
#include <armadillo>

class OvCellGeometry;

// Measures, polygon tests, plane projection, validity tests and point queries
// on node coordinates. Stateless and thread-safe; called for every cell at mesh
// load, so the implementations allocate nothing on the heap.
//
// Points are columns of 2 or 3 coordinates; a coordinate matrix X holds one
// column per node in the node order of the cell type. Tolerances that guard
// against degenerate input are relative to h, the largest corner-to-corner
// distance of the cell (volumes to 1e-8*h^3), so answers do not depend on the
// size of the cell or on where it lies. Too few columns or points of the wrong
// size throw std::logic_error (the matrix library's bound checks or our own).
namespace OvGeometryUtils {

// --- Measures ---------------------------------------------------------------

double edgeLength(const arma::Col<double>& a, const arma::Col<double>& b);
void edgeCentroid(const arma::Col<double>& a, const arma::Col<double>& b, arma::Col<double>& c);

// Signed (counter-clockwise positive) for 2-coordinate points, unsigned for 3.
double triangleArea(const arma::Col<double>& P0, const arma::Col<double>& P1,
                    const arma::Col<double>& P2);
void triangleCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1,
                      const arma::Col<double>& P2, arma::Col<double>& c);

double quadArea(const arma::Col<double>& P0, const arma::Col<double>& P1,
                const arma::Col<double>& P2, const arma::Col<double>& P3);
// Area-weighted over the triangles (P0, P1, P2) and (P2, P3, P0); the vertex
// mean for a quadrilateral of zero area.
void quadCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1,
                  const arma::Col<double>& P2, const arma::Col<double>& P3, arma::Col<double>& c);

double tetrahedronVolume(const arma::Col<double>& P0, const arma::Col<double>& P1,
                         const arma::Col<double>& P2, const arma::Col<double>& P3);
void tetrahedronCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1,
                         const arma::Col<double>& P2, const arma::Col<double>& P3,
                         arma::Col<double>& c);

// Solids are split into tetrahedra: pyramid (0,1,3,4) (1,2,3,4); wedge (0,2,1,3)
// (3,4,5,1) (2,5,1,3); hexahedron (0,5,7,4) (0,1,7,5) (1,6,7,5) (0,7,2,3)
// (0,7,1,2) (1,7,6,2). Volumes add the unsigned tetrahedron volumes; centroids
// weight the tetrahedron centroids by them. Cells of (near) zero volume get the
// mean of the tetrahedron centroids (wedge, hexahedron) or of the vertices
// (pyramid).
double pyramidVolume(const arma::Col<double>& P0, const arma::Col<double>& P1,
                     const arma::Col<double>& P2, const arma::Col<double>& P3,
                     const arma::Col<double>& P4);
void pyramidCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1,
                     const arma::Col<double>& P2, const arma::Col<double>& P3,
                     const arma::Col<double>& P4, arma::Col<double>& c);
double wedgeVolume(const arma::Col<double>& P0, const arma::Col<double>& P1,
                   const arma::Col<double>& P2, const arma::Col<double>& P3,
                   const arma::Col<double>& P4, const arma::Col<double>& P5);
void wedgeCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1,
                   const arma::Col<double>& P2, const arma::Col<double>& P3,
                   const arma::Col<double>& P4, const arma::Col<double>& P5, arma::Col<double>& c);
double hexahedronVolume(const arma::Col<double>& P0, const arma::Col<double>& P1,
                        const arma::Col<double>& P2, const arma::Col<double>& P3,
                        const arma::Col<double>& P4, const arma::Col<double>& P5,
                        const arma::Col<double>& P6, const arma::Col<double>& P7);
void hexahedronCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1,
                        const arma::Col<double>& P2, const arma::Col<double>& P3,
                        const arma::Col<double>& P4, const arma::Col<double>& P5,
                        const arma::Col<double>& P6, const arma::Col<double>& P7,
                        arma::Col<double>& c);

// --- Polygon tests and plane projection -------------------------------------

// |det(a-d, b-d, c-d)| / (|a-d| |b-d| |c-d|) < tol; true when a point coincides with d.
bool isCoplanar3D(const arma::Col<double>& a, const arma::Col<double>& b,
                  const arma::Col<double>& c, const arma::Col<double>& d, double tol);
// Every window of four consecutive columns is coplanar (no wrap-around).
bool polygon3DIsPlanar(const arma::Mat<double>& X, double tol);
// |(x1-x0) x (x2-x0)| / L^2 < tol with L the longest edge of columns 0..2.
bool tri3DIsColinear(const arma::Mat<double>& X, double tol);
// Orientation at the lowest-left vertex; a degenerate corner counts as
// counter-clockwise (zero-thickness interface cells).
bool polygon2DIsCCW(const arma::Mat<double>& X);
bool polygon2DIsSelfIntersecting(const arma::Mat<double>& X);
bool polygonIsConvex(const arma::Mat<double>& X);
// In-plane coordinates of 3-D points: point 0 maps to (0, 0), point 1 onto the
// first axis, point 2 to the side of positive second coordinate.
// Col: X is 3 x n, the result 2 x n. Row: X is n x 3, the result n x 2.
arma::Mat<double> get2DProjectionMatCol(const arma::Mat<double>& X);
arma::Mat<double> get2DProjectionMatRow(const arma::Mat<double>& X);
// Column j of the result is column idx[j] of X, j < n.
arma::Mat<double> shuffle(const arma::Mat<double>& X, const int* idx, int n);
// For each edge, the faces whose edge lists hold it, in increasing order.
QVector<QVector<int>> edgeFaceList(const QVector<QVector<int>>& faceEdges, int numEdges);

// --- Validity tests ---------------------------------------------------------

// Each mid-edge node projects strictly inside its edge and lies within
// tol * edge length of the edge's line; edges shorter than sqrt(1e-7)*h fail.
bool tet10ValidEdges(const arma::Mat<double>& X, double tol);
bool pyra13ValidEdges(const arma::Mat<double>& X, double tol);
bool wedge15ValidEdges(const arma::Mat<double>& X, double tol);
bool hex20ValidEdges(const arma::Mat<double>& X, double tol);

// Positively oriented with a volume above 1e-8*h^3.
bool tet4IsWellDefined(const arma::Col<double>& a, const arma::Col<double>& b,
                       const arma::Col<double>& c, const arma::Col<double>& d);
bool hex8PlanarFaces(const arma::Mat<double>& X, double tol);
// Every face is oriented outwards as seen from the centroid, and the signed
// volume of the split is above 1e-8*h^3. allowFlat drops the volume condition:
// only zero-thickness interface cells pass it.
bool hex8IsWellDefined(const arma::Mat<double>& X, bool allowFlat = false);
bool pyra5IsWellDefined(const arma::Mat<double>& X, double tol);
bool wedge6IsWellDefined(const arma::Mat<double>& X, double tol, bool allowFlat = false);
bool hex27ValidFacesCenter(const arma::Mat<double>& X, double tol);

// --- Point containment and distance -----------------------------------------
// Boundaries count as inside; non-finite points are outside everything.

// X convex and counter-clockwise (first two coordinates); no columns: true.
bool pointInConvexPolygon(const arma::Mat<double>& X, const arma::Col<double>& p);
// Even-odd test; vertex i is column geom.faceNode(0, i) of X.
bool pointInPolygon(const arma::Mat<double>& X, const OvCellGeometry& geom,
                    const arma::Col<double>& p);
bool pointInTesselatedPolygon_T6(const arma::Mat<double>& X, const arma::Col<double>& p);
// Reads columns 0..7 (a quad9 passes its whole matrix).
bool pointInTesselatedPolygon_Q8(const arma::Mat<double>& X, const arma::Col<double>& p);
// Read columns 0..3, 0..5 and 0..7; a tetrahedron of the split with (near)
// zero volume contains no point.
bool pointInTetrahedron(const arma::Mat<double>& X, const arma::Col<double>& p);
bool pointInWedge(const arma::Mat<double>& X, const arma::Col<double>& p);
bool pointInHexahedron(const arma::Mat<double>& X, const arma::Col<double>& p);

// Closest boundary point q of a convex counter-clockwise polygon and the
// squared distance; a point inside gives q = p and 0.
double pointToConvexPolygon(const arma::Mat<double>& X, const arma::Col<double>& p,
                            arma::Col<double>& q);
// Closest point q on the first face whose inner side p is not on (faces
// (k, k+1, k+2) mod 4) and the squared distance; inside gives q = p and 0.
double pointToTetrahedron(const arma::Mat<double>& X, const arma::Col<double>& p,
                          arma::Col<double>& q);

} // namespace OvGeometryUtils
