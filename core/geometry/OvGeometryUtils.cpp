#include "geometry/OvGeometryUtils.h"

#include "geometry/OvCellGeometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Plain 3-vector: the hot paths work on these so that nothing is allocated.
struct V3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double norm(V3 a) { return std::sqrt(dot(a, a)); }
inline bool isFinite(V3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
inline V3 normalise(V3 a)
{
    const double n = norm(a);
    return n > 0.0 ? (1.0 / n) * a : a;
}

// 2-D helpers on the first two coordinates.
inline double cross2(V3 u, V3 v) { return u.x * v.y - u.y * v.x; }
inline double norm2D(V3 a) { return std::hypot(a.x, a.y); }
// (a - p) x (b - p): positive when p, a, b run counter-clockwise.
inline double cross2D(V3 a, V3 b, V3 p) { return cross2(a - p, b - p); }
// (x - z) . (y - z) in the plane.
inline double dot2D(V3 x, V3 y, V3 z) { return (x.x - z.x) * (y.x - z.x) + (x.y - z.y) * (y.y - z.y); }

[[noreturn]] void sizeError(const char* fn, const std::string& what)
{
    throw std::invalid_argument(std::string("OvGeometryUtils::") + fn + ": " + what);
}

void requireRows(const arma::Mat<double>& X, arma::uword rows, const char* fn)
{
    if (X.n_rows != rows)
        sizeError(fn, "the coordinate matrix has " + std::to_string(X.n_rows) + " rows, "
                          + std::to_string(rows) + " expected");
}

// Column i of X; the matrix library checks the index.
inline V3 col(const arma::Mat<double>& X, arma::uword i)
{
    const double* c = X.col(i).colmem;
    V3 v{c[0], X.n_rows > 1 ? c[1] : 0.0, 0.0};
    if (X.n_rows > 2)
        v.z = c[2];
    return v;
}

// Reads n columns of a 3-row matrix into P.
void cols3(const arma::Mat<double>& X, int n, V3* P, const char* fn)
{
    requireRows(X, 3, fn);
    if (X.n_cols < arma::uword(n))
        sizeError(fn, "a cell has " + std::to_string(X.n_cols) + " node columns, "
                          + std::to_string(n) + " expected");
    for (int i = 0; i < n; ++i)
        P[i] = col(X, arma::uword(i));
}

inline V3 point(const arma::Col<double>& a, arma::uword dim, const char* fn)
{
    if (a.n_elem != dim)
        sizeError(fn, "a point has " + std::to_string(a.n_elem) + " coordinates, "
                          + std::to_string(dim) + " expected");
    V3 v{a[0], dim > 1 ? a[1] : 0.0, 0.0};
    if (dim > 2)
        v.z = a[2];
    return v;
}

inline V3 point3(const arma::Col<double>& a, const char* fn) { return point(a, 3, fn); }

void writePoint(V3 v, arma::uword dim, arma::Col<double>& c)
{
    c.set_size(dim);
    c[0] = v.x;
    if (dim > 1)
        c[1] = v.y;
    if (dim > 2)
        c[2] = v.z;
}

// Largest corner-to-corner distance: the length scale of every tolerance.
double cellSize(const V3* P, int n)
{
    double h2 = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const V3 d = P[i] - P[j];
            h2 = std::max(h2, dot(d, d));
        }
    return std::sqrt(h2);
}

inline double volumeTolerance(double h) { return 1e-8 * h * h * h; }

// det(a - d, b - d, c - d); negative when (a, b, c, d) is positively oriented.
inline double tetrahedronDeterminant(V3 a, V3 b, V3 c, V3 d) { return dot(a - d, cross(b - d, c - d)); }
inline double tetVolume(V3 a, V3 b, V3 c, V3 d) { return std::abs(tetrahedronDeterminant(a, b, c, d)) / 6.0; }
inline V3 tetCentroid(V3 a, V3 b, V3 c, V3 d) { return 0.25 * (a + b + c + d); }

using Tet = int[4];
const Tet pyramidTets[2] = {{0, 1, 3, 4}, {1, 2, 3, 4}};
const Tet wedgeTets[3] = {{0, 2, 1, 3}, {3, 4, 5, 1}, {2, 5, 1, 3}};
const Tet hexTets[6] = {{0, 5, 7, 4}, {0, 1, 7, 5}, {1, 6, 7, 5}, {0, 7, 2, 3}, {0, 7, 1, 2}, {1, 7, 6, 2}};

double splitVolume(const V3* P, const Tet* tets, int nTets)
{
    double v = 0.0;
    for (int k = 0; k < nTets; ++k)
        v += tetVolume(P[tets[k][0]], P[tets[k][1]], P[tets[k][2]], P[tets[k][3]]);
    return v;
}

// Signed volume of the split, positive for a correctly numbered cell; the
// wedge table lists its tetrahedra mirrored, hence the sign.
double signedSplitVolume(const V3* P, const Tet* tets, int nTets, double sign)
{
    double v = 0.0;
    for (int k = 0; k < nTets; ++k)
        v += tetrahedronDeterminant(P[tets[k][0]], P[tets[k][1]], P[tets[k][2]], P[tets[k][3]]);
    return sign * v / 6.0;
}

enum class ZeroVolume { TetMean, VertexMean };

V3 splitCentroid(const V3* P, int nP, const Tet* tets, int nTets, ZeroVolume fallback)
{
    double w[6];
    double V = 0.0;
    for (int k = 0; k < nTets; ++k) {
        w[k] = tetVolume(P[tets[k][0]], P[tets[k][1]], P[tets[k][2]], P[tets[k][3]]);
        V += w[k];
    }
    if (!(V > volumeTolerance(cellSize(P, nP)))) {
        if (fallback == ZeroVolume::VertexMean) {
            V3 c;
            for (int i = 0; i < nP; ++i)
                c = c + P[i];
            return (1.0 / nP) * c;
        }
        for (int k = 0; k < nTets; ++k)
            w[k] = 1.0;
        V = nTets;
    }
    V3 c;
    for (int k = 0; k < nTets; ++k)
        c = c + w[k] * tetCentroid(P[tets[k][0]], P[tets[k][1]], P[tets[k][2]], P[tets[k][3]]);
    return (1.0 / V) * c;
}

inline V3 pyramidCentroidOf(const V3* P) { return splitCentroid(P, 5, pyramidTets, 2, ZeroVolume::VertexMean); }
inline V3 wedgeCentroidOf(const V3* P) { return splitCentroid(P, 6, wedgeTets, 3, ZeroVolume::TetMean); }
inline V3 hexCentroidOf(const V3* P) { return splitCentroid(P, 8, hexTets, 6, ZeroVolume::TetMean); }

// Signed area (2-D) or area (3-D) of a triangle.
inline double triArea(V3 a, V3 b, V3 c, arma::uword dim)
{
    if (dim == 2)
        return 0.5 * cross2(b - a, c - a);
    return 0.5 * norm(cross(c - a, b - a));
}

V3 quadCentroidOf(const V3* P, arma::uword dim)
{
    const double A1 = triArea(P[0], P[1], P[2], dim);
    const double A2 = triArea(P[2], P[3], P[0], dim);
    const double h = cellSize(P, 4);
    if (!(std::abs(A1 + A2) > 1e-8 * h * h))
        return 0.25 * (P[0] + P[1] + P[2] + P[3]);
    return (1.0 / (3.0 * (A1 + A2))) * (A1 * (P[0] + P[1] + P[2]) + A2 * (P[2] + P[3] + P[0]));
}

bool coplanar(V3 a, V3 b, V3 c, V3 d, double tol)
{
    const V3 u = a - d, v = b - d, w = c - d;
    const double s = norm(u) * norm(v) * norm(w);
    if (!(s > 0.0))
        return true;
    return std::abs(dot(u, cross(v, w)) / s) < tol;
}

// The face sum of a quadrilateral listed counter-clockwise as seen from G:
// positive for a face oriented outwards.
inline double faceSum(V3 f0, V3 f1, V3 f2, V3 f3, V3 G)
{
    return tetrahedronDeterminant(f2, f1, f0, G) + tetrahedronDeterminant(f0, f3, f2, G)
           + tetrahedronDeterminant(f3, f2, f1, G) + tetrahedronDeterminant(f1, f0, f3, G);
}

inline bool orientedOrFlat(double s, double epsV) { return s > 0.0 || std::abs(s) < epsV; }

// Axes of the plane of a, b, c: u along b - a, w in the plane toward c.
void planeAxes(V3 a, V3 b, V3 c, V3& u, V3& w)
{
    u = b - a;
    w = c - a;
    const double nu = norm(u), nw = norm(w);
    if (nu <= 1e-10 * std::max(nu, nw)) {
        if (nw <= 1e-10 * std::max(nu, nw)) {
            u = {1.0, 0.0, 0.0};
            w = {0.0, 1.0, 0.0};
        } else {
            std::swap(u, w);
        }
        return;
    }
    V3 n = cross(u, w);
    if (norm(n) <= 1e-10 * nu * nw) {
        const V3 m1 = cross(u, {1.0, 0.0, 0.0});
        const V3 m2 = cross(u, {0.0, 1.0, 0.0});
        n = norm(m1) > norm(m2) ? m1 : m2;
    }
    n = (1.0 / norm(n)) * n;
    u = (1.0 / nu) * u;
    w = cross(n, u);
}

bool segmentsIntersect2D(V3 a, V3 b, V3 c, V3 d, double tol)
{
    const V3 ab = b - a, cd = d - c, ca = a - c;
    const double lab = norm2D(ab), lcd = norm2D(cd);
    const double den = cross2(ab, cd);
    const double tNum = cross2(cd, ca);
    const double sNum = cross2(ab, ca);
    const double scale = tol * lab * lcd;
    if (std::abs(den) < scale) {
        if (std::abs(tNum) >= scale)
            return false;
        const double overlapX = std::min(std::max(a.x, b.x), std::max(c.x, d.x))
                                - std::max(std::min(a.x, b.x), std::min(c.x, d.x));
        const double overlapY = std::min(std::max(a.y, b.y), std::max(c.y, d.y))
                                - std::max(std::min(a.y, b.y), std::min(c.y, d.y));
        return std::max(overlapX, overlapY) > tol * std::max(lab, lcd);
    }
    const double t = tNum / den, s = sNum / den;
    return t > 0.0 && t < 1.0 && s > 0.0 && s < 1.0;
}

// Edge tables of the quadratic solids: (end, end, middle).
using Triple = int[3];
const Triple tet10Edges[6] = {{0, 1, 4}, {1, 2, 5}, {0, 2, 6}, {0, 3, 7}, {1, 3, 8}, {2, 3, 9}};
const Triple pyra13Edges[8] = {{0, 1, 5},  {1, 2, 6},  {2, 3, 7},  {3, 0, 8},
                               {0, 4, 9},  {1, 4, 10}, {2, 4, 11}, {3, 4, 12}};
const Triple wedge15Edges[9] = {{0, 1, 6},  {1, 2, 7},  {2, 0, 8},  {3, 4, 9}, {4, 5, 10},
                                {3, 5, 11}, {0, 3, 12}, {1, 4, 13}, {2, 5, 14}};
const Triple hex20Edges[12] = {{0, 1, 8},  {1, 2, 9},  {2, 3, 10}, {3, 0, 11}, {0, 4, 12}, {1, 5, 13},
                               {2, 6, 14}, {3, 7, 15}, {4, 5, 16}, {5, 6, 17}, {6, 7, 18}, {7, 4, 19}};

// Projection parameter t of p2 on the line p0 -> p1 and its distance from the
// line relative to the edge length; edges of squared length <= minL2 get the
// largest double for both.
void pointToLineRelativeDistance(V3 p0, V3 p1, V3 p2, double minL2, double& t, double& r)
{
    const V3 d = p1 - p0, e = p2 - p0;
    const double L2 = dot(d, d);
    if (L2 > minL2) {
        t = dot(e, d) / L2;
        r = norm(p2 - (p0 + t * d)) / std::sqrt(L2);
    } else {
        t = r = std::numeric_limits<double>::max();
    }
}

template <int N>
bool validEdgeMidNodes(const arma::Mat<double>& X, double tol, const Triple (&edges)[N], int numCorners,
                       const char* fn)
{
    if (X.n_rows != 2 && X.n_rows != 3)
        sizeError(fn, "the coordinate matrix must have 2 or 3 rows");
    V3 corners[8];
    for (int i = 0; i < numCorners; ++i)
        corners[i] = col(X, arma::uword(i));
    const double h = cellSize(corners, numCorners);
    for (const Triple& e : edges) {
        double t, r;
        pointToLineRelativeDistance(col(X, e[0]), col(X, e[1]), col(X, e[2]), 1e-7 * h * h, t, r);
        if (!(t > 0.0 && t < 1.0 && r <= tol))
            return false;
    }
    return true;
}

// p on the side of face (a, b, c) where d lies, on the face plane, or within a
// relative margin of 1e-8 outside it.
bool sameSideOfFace(V3 a, V3 b, V3 c, V3 d, V3 p)
{
    const V3 n = normalise(cross(normalise(b - a), normalise(c - a)));
    const double s1 = dot(n, normalise(d - a));
    const double s2 = dot(n, normalise(p - a));
    const double z = 1.0 + s1 * s2;
    const double dz = std::abs(z - 1.0);
    return z > 1.0 || dz < 1e-12 || dz <= 1e-8 * std::max(std::abs(z), 1.0);
}

// A tetrahedron of (near) zero volume contains nothing: its faces have no
// inner side, so all four flags stay false.
bool pointInTetrahedronFaces(V3 a, V3 b, V3 c, V3 d, V3 p, bool flags[4])
{
    const V3 P[4] = {a, b, c, d};
    flags[0] = flags[1] = flags[2] = flags[3] = false;
    if (!(tetVolume(a, b, c, d) > volumeTolerance(cellSize(P, 4))))
        return false;
    for (int k = 0; k < 4; ++k)
        flags[k] = sameSideOfFace(P[k], P[(k + 1) % 4], P[(k + 2) % 4], P[(k + 3) % 4], p);
    return flags[0] && flags[1] && flags[2] && flags[3];
}

bool pointInSplit(const arma::Mat<double>& X, const arma::Col<double>& p, const Tet* tets, int nTets,
                  int nP, const char* fn)
{
    V3 P[8];
    cols3(X, nP, P, fn);
    const V3 q = point3(p, fn);
    if (!isFinite(q))
        return false;
    bool flags[4];
    for (int k = 0; k < nTets; ++k)
        if (pointInTetrahedronFaces(P[tets[k][0]], P[tets[k][1]], P[tets[k][2]], P[tets[k][3]], q, flags))
            return true;
    return false;
}

// Convex counter-clockwise polygon of n vertices given by vertex(i).
template <class Vertex>
bool inConvexPolygon(arma::uword n, Vertex vertex, V3 p)
{
    if (!isFinite(p))
        return false;
    for (arma::uword i = 0; i < n; ++i)
        if (cross2D(vertex(i), vertex((i + 1) % n), p) < 0.0)
            return false;
    return true;
}

// Closest boundary point of a convex counter-clockwise polygon, tested in the
// plane: (1 - t) * vertex(i) + t * vertex(i + 1). False when p is inside.
template <class Vertex>
bool closestOnBoundary(arma::uword n, Vertex vertex, V3 p, arma::uword& i, double& t)
{
    for (i = 0; i < n; ++i) {
        const V3 a = vertex(i), b = vertex((i + 1) % n), e = vertex((i + 2) % n);
        const double s1 = dot2D(p, b, a);
        const double s2 = dot2D(p, a, b);
        if (cross2D(a, b, p) < 0.0 && s1 > 0.0 && s2 > 0.0) {
            t = s1 / (s1 + s2);
            return true;
        }
        if (s2 <= 0.0 && dot2D(p, e, b) <= 0.0) {
            t = 1.0;
            return true;
        }
    }
    return false;
}

inline auto columnsOf(const arma::Mat<double>& X)
{
    return [&X](arma::uword i) { return col(X, i); };
}

inline auto entriesOf(const V3* x)
{
    return [x](arma::uword i) { return x[i]; };
}

// Right-handed rotation by theta about the unit axis k, applied to v.
inline V3 rotate(V3 k, double theta, V3 v)
{
    const double c = std::cos(theta), s = std::sin(theta);
    return c * v + s * cross(k, v) + ((1.0 - c) * dot(k, v)) * k;
}

double squaredDistance(const arma::Col<double>& p, const arma::Col<double>& q)
{
    double s = 0.0;
    for (arma::uword i = 0; i < p.n_elem; ++i)
        s += (p[i] - q[i]) * (p[i] - q[i]);
    return s;
}

} // namespace

namespace OvGeometryUtils {

// --- Measures ---------------------------------------------------------------

double edgeLength(const arma::Col<double>& a, const arma::Col<double>& b)
{
    if (a.n_elem != b.n_elem)
        sizeError("edgeLength", "points of different sizes");
    double s = 0.0;
    for (arma::uword i = 0; i < a.n_elem; ++i)
        s += (b[i] - a[i]) * (b[i] - a[i]);
    return std::sqrt(s);
}

void edgeCentroid(const arma::Col<double>& a, const arma::Col<double>& b, arma::Col<double>& c)
{
    if (a.n_elem != b.n_elem)
        sizeError("edgeCentroid", "points of different sizes");
    c = 0.5 * (a + b);
}

double triangleArea(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2)
{
    const arma::uword dim = P0.n_elem == 2 ? 2 : 3;
    return triArea(point(P0, dim, "triangleArea"), point(P1, dim, "triangleArea"),
                   point(P2, dim, "triangleArea"), dim);
}

void triangleCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                      arma::Col<double>& c)
{
    if (P0.n_elem != P1.n_elem || P0.n_elem != P2.n_elem)
        sizeError("triangleCentroid", "points of different sizes");
    c = (P0 + P1 + P2) / 3.0;
}

double quadArea(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                const arma::Col<double>& P3)
{
    return triangleArea(P2, P3, P0) + triangleArea(P0, P1, P2);
}

void quadCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                  const arma::Col<double>& P3, arma::Col<double>& c)
{
    const arma::uword dim = P0.n_elem == 2 ? 2 : 3;
    const V3 P[4] = {point(P0, dim, "quadCentroid"), point(P1, dim, "quadCentroid"),
                     point(P2, dim, "quadCentroid"), point(P3, dim, "quadCentroid")};
    writePoint(quadCentroidOf(P, dim), dim, c);
}

double tetrahedronVolume(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                         const arma::Col<double>& P3)
{
    const char* fn = "tetrahedronVolume";
    return tetVolume(point3(P0, fn), point3(P1, fn), point3(P2, fn), point3(P3, fn));
}

void tetrahedronCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                         const arma::Col<double>& P3, arma::Col<double>& c)
{
    const char* fn = "tetrahedronCentroid";
    writePoint(tetCentroid(point3(P0, fn), point3(P1, fn), point3(P2, fn), point3(P3, fn)), 3, c);
}

double pyramidVolume(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                     const arma::Col<double>& P3, const arma::Col<double>& P4)
{
    const char* fn = "pyramidVolume";
    const V3 P[5] = {point3(P0, fn), point3(P1, fn), point3(P2, fn), point3(P3, fn), point3(P4, fn)};
    return splitVolume(P, pyramidTets, 2);
}

void pyramidCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                     const arma::Col<double>& P3, const arma::Col<double>& P4, arma::Col<double>& c)
{
    const char* fn = "pyramidCentroid";
    const V3 P[5] = {point3(P0, fn), point3(P1, fn), point3(P2, fn), point3(P3, fn), point3(P4, fn)};
    writePoint(pyramidCentroidOf(P), 3, c);
}

double wedgeVolume(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                   const arma::Col<double>& P3, const arma::Col<double>& P4, const arma::Col<double>& P5)
{
    const char* fn = "wedgeVolume";
    const V3 P[6] = {point3(P0, fn), point3(P1, fn), point3(P2, fn), point3(P3, fn), point3(P4, fn), point3(P5, fn)};
    return splitVolume(P, wedgeTets, 3);
}

void wedgeCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                   const arma::Col<double>& P3, const arma::Col<double>& P4, const arma::Col<double>& P5,
                   arma::Col<double>& c)
{
    const char* fn = "wedgeCentroid";
    const V3 P[6] = {point3(P0, fn), point3(P1, fn), point3(P2, fn), point3(P3, fn), point3(P4, fn), point3(P5, fn)};
    writePoint(wedgeCentroidOf(P), 3, c);
}

double hexahedronVolume(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                        const arma::Col<double>& P3, const arma::Col<double>& P4, const arma::Col<double>& P5,
                        const arma::Col<double>& P6, const arma::Col<double>& P7)
{
    const char* fn = "hexahedronVolume";
    const V3 P[8] = {point3(P0, fn), point3(P1, fn), point3(P2, fn), point3(P3, fn),
                     point3(P4, fn), point3(P5, fn), point3(P6, fn), point3(P7, fn)};
    return splitVolume(P, hexTets, 6);
}

void hexahedronCentroid(const arma::Col<double>& P0, const arma::Col<double>& P1, const arma::Col<double>& P2,
                        const arma::Col<double>& P3, const arma::Col<double>& P4, const arma::Col<double>& P5,
                        const arma::Col<double>& P6, const arma::Col<double>& P7, arma::Col<double>& c)
{
    const char* fn = "hexahedronCentroid";
    const V3 P[8] = {point3(P0, fn), point3(P1, fn), point3(P2, fn), point3(P3, fn),
                     point3(P4, fn), point3(P5, fn), point3(P6, fn), point3(P7, fn)};
    writePoint(hexCentroidOf(P), 3, c);
}

// --- Polygon tests and plane projection -------------------------------------

bool isCoplanar3D(const arma::Col<double>& a, const arma::Col<double>& b, const arma::Col<double>& c,
                  const arma::Col<double>& d, double tol)
{
    const char* fn = "isCoplanar3D";
    return coplanar(point3(a, fn), point3(b, fn), point3(c, fn), point3(d, fn), tol);
}

bool polygon3DIsPlanar(const arma::Mat<double>& X, double tol)
{
    if (X.n_cols < 4)
        return true;
    requireRows(X, 3, "polygon3DIsPlanar");
    for (arma::uword k = 0; k + 3 < X.n_cols; ++k)
        if (!coplanar(col(X, k), col(X, k + 1), col(X, k + 2), col(X, k + 3), tol))
            return false;
    return true;
}

bool tri3DIsColinear(const arma::Mat<double>& X, double tol)
{
    if (X.n_rows != 2 && X.n_rows != 3)
        sizeError("tri3DIsColinear", "the coordinate matrix must have 2 or 3 rows");
    const V3 x0 = col(X, 0), x1 = col(X, 1), x2 = col(X, 2);
    const V3 e1 = x1 - x0, e2 = x2 - x0, e3 = x2 - x1;
    const double L2 = std::max({dot(e1, e1), dot(e2, e2), dot(e3, e3)});
    if (!(L2 > 0.0))
        return true;
    const double c = X.n_rows == 2 ? std::abs(cross2(e1, e2)) : norm(cross(e1, e2));
    return !(c / L2 >= tol);
}

bool polygon2DIsCCW(const arma::Mat<double>& X)
{
    const arma::uword n = X.n_cols;
    if (n == 0)
        throw std::logic_error("polygon2DIsCCW: a polygon without vertices");
    arma::uword k = 0;
    V3 pivot = col(X, 0);
    for (arma::uword i = 1; i < n; ++i) {
        const V3 v = col(X, i);
        if (v.x < pivot.x || (v.x == pivot.x && v.y < pivot.y)) {
            k = i;
            pivot = v;
        }
    }
    const V3 prev = col(X, (k + n - 1) % n), next = col(X, (k + 1) % n);
    return cross2(pivot - prev, next - pivot) >= 0.0;
}

bool polygon2DIsSelfIntersecting(const arma::Mat<double>& X)
{
    const arma::uword n = X.n_cols;
    if (n <= 1)
        return false;
    for (arma::uword i = 0; i + 1 < n; ++i)
        for (arma::uword j = i + 2; j < n; ++j)
            if (segmentsIntersect2D(col(X, i), col(X, i + 1), col(X, j), col(X, (j + 1) % n), 1e-7))
                return true;
    return false;
}

bool polygonIsConvex(const arma::Mat<double>& X)
{
    const arma::uword n = X.n_cols;
    for (arma::uword i = 0; i < n; ++i)
        if (cross2D(col(X, i), col(X, (i + 1) % n), col(X, (i + 2) % n)) < 0.0)
            return false;
    return true;
}

arma::Mat<double> get2DProjectionMatCol(const arma::Mat<double>& X)
{
    requireRows(X, 3, "get2DProjectionMatCol");
    const V3 x0 = col(X, 0);
    V3 u, w;
    planeAxes(x0, col(X, 1), col(X, 2), u, w);
    arma::Mat<double> R(2, X.n_cols);
    for (arma::uword j = 0; j < X.n_cols; ++j) {
        const V3 d = col(X, j) - x0;
        R(0, j) = dot(u, d);
        R(1, j) = dot(w, d);
    }
    return R;
}

arma::Mat<double> get2DProjectionMatRow(const arma::Mat<double>& X)
{
    if (X.n_cols != 3)
        sizeError("get2DProjectionMatRow", "the coordinate matrix must have 3 columns");
    auto row = [&X](arma::uword i) { return V3{X.at(i, 0), X.at(i, 1), X.at(i, 2)}; };
    if (X.n_rows < 3)
        sizeError("get2DProjectionMatRow", "at least 3 points are needed");
    const V3 r0 = row(0);
    V3 u, w;
    planeAxes(r0, row(1), row(2), u, w);
    arma::Mat<double> R(X.n_rows, 2);
    for (arma::uword j = 0; j < X.n_rows; ++j) {
        const V3 d = row(j) - r0;
        R(j, 0) = dot(u, d);
        R(j, 1) = dot(w, d);
    }
    return R;
}

arma::Mat<double> shuffle(const arma::Mat<double>& X, const int* idx, int n)
{
    arma::Mat<double> R(X.n_rows, arma::uword(std::max(n, 0)));
    for (int j = 0; j < n; ++j)
        R.col(arma::uword(j)) = X.col(arma::uword(idx[j]));
    return R;
}

QVector<QVector<int>> edgeFaceList(const QVector<QVector<int>>& faceEdges, int numEdges)
{
    QVector<QVector<int>> result(std::max(numEdges, 0));
    for (int f = 0; f < faceEdges.size(); ++f)
        for (int e : faceEdges[f]) {
            assert(e >= 0 && e < numEdges);
            result[e].append(f);
        }
    return result;
}

// --- Validity tests ---------------------------------------------------------

bool tet10ValidEdges(const arma::Mat<double>& X, double tol)
{
    return validEdgeMidNodes(X, tol, tet10Edges, 4, "tet10ValidEdges");
}

bool pyra13ValidEdges(const arma::Mat<double>& X, double tol)
{
    return validEdgeMidNodes(X, tol, pyra13Edges, 5, "pyra13ValidEdges");
}

bool wedge15ValidEdges(const arma::Mat<double>& X, double tol)
{
    return validEdgeMidNodes(X, tol, wedge15Edges, 6, "wedge15ValidEdges");
}

bool hex20ValidEdges(const arma::Mat<double>& X, double tol)
{
    return validEdgeMidNodes(X, tol, hex20Edges, 8, "hex20ValidEdges");
}

bool tet4IsWellDefined(const arma::Col<double>& a, const arma::Col<double>& b, const arma::Col<double>& c,
                       const arma::Col<double>& d)
{
    const char* fn = "tet4IsWellDefined";
    const V3 P[4] = {point3(a, fn), point3(b, fn), point3(c, fn), point3(d, fn)};
    return -tetrahedronDeterminant(P[0], P[1], P[2], P[3]) / 6.0 > volumeTolerance(cellSize(P, 4));
}

bool hex8PlanarFaces(const arma::Mat<double>& X, double tol)
{
    V3 x[8];
    cols3(X, 8, x, "hex8PlanarFaces");
    return coplanar(x[0], x[3], x[2], x[1], tol) && coplanar(x[0], x[1], x[5], x[4], tol)
           && coplanar(x[1], x[2], x[6], x[5], tol) && coplanar(x[2], x[3], x[7], x[6], tol)
           && coplanar(x[0], x[4], x[7], x[3], tol) && coplanar(x[4], x[5], x[6], x[7], tol);
}

bool hex8IsWellDefined(const arma::Mat<double>& X, bool allowFlat)
{
    static const int faces[6][4] = {{0, 1, 2, 3}, {0, 4, 5, 1}, {1, 5, 6, 2},
                                    {2, 6, 7, 3}, {0, 3, 7, 4}, {4, 7, 6, 5}};
    V3 x[8];
    cols3(X, 8, x, "hex8IsWellDefined");
    const double epsV = volumeTolerance(cellSize(x, 8));
    const V3 G = hexCentroidOf(x);
    for (const auto& f : faces)
        if (!orientedOrFlat(faceSum(x[f[0]], x[f[1]], x[f[2]], x[f[3]], G), epsV))
            return false;
    return allowFlat || signedSplitVolume(x, hexTets, 6, -1.0) > epsV;
}

bool pyra5IsWellDefined(const arma::Mat<double>& X, double tol)
{
    static const int triangles[4][3] = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {0, 4, 3}};
    V3 x[5];
    cols3(X, 5, x, "pyra5IsWellDefined");
    const double epsV = volumeTolerance(cellSize(x, 5));
    const V3 G = pyramidCentroidOf(x);
    if (!coplanar(x[0], x[1], x[2], x[3], tol))
        return false;
    if (!orientedOrFlat(faceSum(x[0], x[1], x[2], x[3], G), epsV))
        return false;
    for (const auto& t : triangles)
        if (!orientedOrFlat(tetrahedronDeterminant(x[t[0]], x[t[1]], x[t[2]], G), epsV))
            return false;
    return signedSplitVolume(x, pyramidTets, 2, -1.0) > epsV;
}

bool wedge6IsWellDefined(const arma::Mat<double>& X, double tol, bool allowFlat)
{
    static const int quads[3][4] = {{0, 3, 4, 1}, {1, 4, 5, 2}, {0, 2, 5, 3}};
    V3 x[6];
    cols3(X, 6, x, "wedge6IsWellDefined");
    const double epsV = volumeTolerance(cellSize(x, 6));
    const V3 G = wedgeCentroidOf(x);
    if (!coplanar(x[0], x[1], x[4], x[3], tol) || !coplanar(x[0], x[2], x[5], x[3], tol)
        || !coplanar(x[1], x[2], x[5], x[4], tol))
        return false;
    for (const auto& f : quads)
        if (!orientedOrFlat(faceSum(x[f[0]], x[f[1]], x[f[2]], x[f[3]], G), epsV))
            return false;
    if (!orientedOrFlat(tetrahedronDeterminant(x[0], x[2], x[1], G), epsV)
        || !orientedOrFlat(tetrahedronDeterminant(x[3], x[4], x[5], G), epsV))
        return false;
    return allowFlat || signedSplitVolume(x, wedgeTets, 3, 1.0) > epsV;
}

bool hex27ValidFacesCenter(const arma::Mat<double>& X, double tol)
{
    static const int faces[6][4] = {{0, 3, 2, 20}, {0, 1, 5, 21}, {1, 2, 6, 22},
                                    {2, 3, 7, 23}, {0, 4, 7, 24}, {4, 5, 6, 25}};
    requireRows(X, 3, "hex27ValidFacesCenter");
    assert(X.n_cols >= 27);
    for (const auto& f : faces)
        if (!coplanar(col(X, f[0]), col(X, f[1]), col(X, f[2]), col(X, f[3]), tol))
            return false;
    return pointInSplit(X, X.col(26), hexTets, 6, 8, "hex27ValidFacesCenter");
}

// --- Point containment and distance -----------------------------------------

bool pointInConvexPolygon(const arma::Mat<double>& X, const arma::Col<double>& p)
{
    if (X.n_rows != 2 && X.n_rows != 3)
        sizeError("pointInConvexPolygon", "the coordinate matrix must have 2 or 3 rows");
    return inConvexPolygon(X.n_cols, columnsOf(X), point(p, X.n_rows, "pointInConvexPolygon"));
}

bool pointInPolygon(const arma::Mat<double>& X, const OvCellGeometry& geom, const arma::Col<double>& p)
{
    if (p.n_elem < 2)
        sizeError("pointInPolygon", "the point needs at least 2 coordinates");
    const int n = int(X.n_cols);
    if (n < 1 || !std::isfinite(p[0]) || !std::isfinite(p[1]))
        return false;
    const double px = p[0], py = p[1];
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const V3 v = col(X, arma::uword(geom.faceNode(0, i)));
        const V3 w = col(X, arma::uword(geom.faceNode(0, j)));
        if (((py > v.y && w.y >= py) || (py > w.y && v.y >= py))
            && px > v.x + (py - v.y) / (w.y - v.y) * (w.x - v.x))
            inside = !inside;
    }
    return inside;
}

bool pointInTesselatedPolygon_T6(const arma::Mat<double>& X, const arma::Col<double>& p)
{
    static const int triangles[4][3] = {{0, 3, 5}, {1, 4, 3}, {2, 5, 4}, {3, 4, 5}};
    requireRows(X, 2, "pointInTesselatedPolygon_T6");
    const V3 q = point(p, 2, "pointInTesselatedPolygon_T6");
    V3 x[6];
    for (int i = 0; i < 6; ++i)
        x[i] = col(X, arma::uword(i));
    for (const auto& t : triangles) {
        const V3 tri[3] = {x[t[0]], x[t[1]], x[t[2]]};
        if (inConvexPolygon(3, entriesOf(tri), q))
            return true;
    }
    return false;
}

bool pointInTesselatedPolygon_Q8(const arma::Mat<double>& X, const arma::Col<double>& p)
{
    static const int quads[4][3] = {{7, 0, 4}, {4, 1, 5}, {5, 2, 6}, {6, 3, 7}};
    requireRows(X, 2, "pointInTesselatedPolygon_Q8");
    const V3 q = point(p, 2, "pointInTesselatedPolygon_Q8");
    V3 x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = col(X, arma::uword(i));
    const V3 c = quadCentroidOf(x, 2);
    for (const auto& s : quads) {
        const V3 quad[4] = {c, x[s[0]], x[s[1]], x[s[2]]};
        if (inConvexPolygon(4, entriesOf(quad), q))
            return true;
    }
    return false;
}

bool pointInTetrahedron(const arma::Mat<double>& X, const arma::Col<double>& p)
{
    static const Tet whole[1] = {{0, 1, 2, 3}};
    return pointInSplit(X, p, whole, 1, 4, "pointInTetrahedron");
}

bool pointInWedge(const arma::Mat<double>& X, const arma::Col<double>& p)
{
    return pointInSplit(X, p, wedgeTets, 3, 6, "pointInWedge");
}

bool pointInHexahedron(const arma::Mat<double>& X, const arma::Col<double>& p)
{
    return pointInSplit(X, p, hexTets, 6, 8, "pointInHexahedron");
}

double pointToConvexPolygon(const arma::Mat<double>& X, const arma::Col<double>& p, arma::Col<double>& q)
{
    if (X.n_rows != 2 && X.n_rows != 3)
        sizeError("pointToConvexPolygon", "the coordinate matrix must have 2 or 3 rows");
    const V3 pp = point(p, X.n_rows, "pointToConvexPolygon");
    q = p;
    if (!isFinite(pp))
        return std::numeric_limits<double>::quiet_NaN();
    arma::uword i;
    double t;
    if (!closestOnBoundary(X.n_cols, columnsOf(X), pp, i, t))
        return 0.0;
    q = (1.0 - t) * X.col(i) + t * X.col((i + 1) % X.n_cols);
    return squaredDistance(p, q);
}

double pointToTetrahedron(const arma::Mat<double>& X, const arma::Col<double>& p, arma::Col<double>& q)
{
    V3 x[4];
    cols3(X, 4, x, "pointToTetrahedron");
    const V3 pp = point3(p, "pointToTetrahedron");
    q = p;
    if (!isFinite(pp))
        return std::numeric_limits<double>::quiet_NaN();
    bool flags[4];
    if (pointInTetrahedronFaces(x[0], x[1], x[2], x[3], pp, flags))
        return 0.0;
    const int k = !flags[0] ? 0 : !flags[1] ? 1 : !flags[2] ? 2 : 3;
    const V3 c0 = x[k], c1 = x[(k + 1) % 4], c2 = x[(k + 2) % 4];

    // Rotate the face into a plane of constant z, counter-clockwise from +z.
    const V3 ez{0.0, 0.0, 1.0};
    const V3 n = normalise(cross(c1 - c0, c2 - c0));
    double theta = std::acos(std::clamp(n.z, -1.0, 1.0));
    V3 axis = normalise(cross(n, ez));
    if (norm(axis) == 0.0 && n.z < 0.0) {
        axis = {1.0, 0.0, 0.0};
        theta = std::acos(-1.0);
    }
    const V3 T[3] = {rotate(axis, theta, c0), rotate(axis, theta, c1), rotate(axis, theta, c2)};
    const V3 pr = rotate(axis, theta, pp);

    V3 qq;
    if (inConvexPolygon(3, entriesOf(T), pr)) {
        const double den = (T[1].y - T[2].y) * (T[0].x - T[2].x) + (T[2].x - T[1].x) * (T[0].y - T[2].y);
        const double l0 = ((pr.x - T[2].x) * (T[1].y - T[2].y) + (pr.y - T[2].y) * (T[2].x - T[1].x)) / den;
        const double l1 = ((pr.x - T[2].x) * (T[2].y - T[0].y) + (pr.y - T[2].y) * (T[0].x - T[2].x)) / den;
        qq = l0 * c0 + l1 * c1 + (1.0 - l0 - l1) * c2;
    } else {
        arma::uword i;
        double t;
        const V3 qr = closestOnBoundary(3, entriesOf(T), pr, i, t) ? (1.0 - t) * T[i] + t * T[(i + 1) % 3] : pr;
        qq = rotate(axis, -theta, qr);
    }
    writePoint(qq, 3, q);
    return squaredDistance(p, q);
}

} // namespace OvGeometryUtils
