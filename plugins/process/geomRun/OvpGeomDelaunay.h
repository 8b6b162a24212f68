#pragma once
// OvpGeomDelaunay: planar Delaunay triangulation by a sweep. Points are
// inserted by increasing distance from the circumcentre of a seed triangle;
// each one is joined to the hull edges it sees, and edge flips restore the
// empty-circumcircle property behind it. Hull points are found through a
// table of buckets keyed by their pseudo-angle around the sweep centre.
//
// Triangles keep the seed's winding: clockwise with y up (turn() > 0), the
// reverse of the counter-clockwise hull of OvpGeomRun::convexHull. A caller
// that builds counter-clockwise cells (tri3) reverses each triangle.
//
// Coordinates must be finite (the Lua function refuses others); the sort
// needs a consistent order of the points.

#include <cstdint>
#include <vector>

class OvpGeomDelaunay
{
public:
    static constexpr std::uint64_t NONE = ~std::uint64_t(0);
    // Absolute distance under which two points count as one.
    static constexpr double EPS = 2.220446049250313e-16;

    // coords is x0, y0, x1, y1, ..., read by the constructor only. Throws std::runtime_error "not triangulation" when no
    // seed triangle of finite circumradius exists (fewer than three distinct
    // points, or all collinear), and "Cannot link edge" when the half-edge
    // structure turns inconsistent.
    explicit OvpGeomDelaunay(const std::vector<double>& coords);

    // Three point indices per triangle; entry h is also the half-edge from
    // triangleNodes()[h] to the next node of its triangle.
    const std::vector<std::uint64_t>& triangleNodes() const { return _triangleNodes; }
    // The twin half-edge across the same edge, NONE on the outer boundary.
    const std::vector<std::uint64_t>& oppositeEdge() const { return _oppositeEdge; }

private:
    // (qy - py)(rx - qx) - (qx - px)(ry - qy): positive for a clockwise p, q, r.
    static double turn(double px, double py, double qx, double qy, double rx, double ry);
    double x(std::uint64_t i) const { return _xy[2 * i]; }
    double y(std::uint64_t i) const { return _xy[2 * i + 1]; }
    // The circumcentre of a, b, c less a; false, u and v untouched, when a
    // squared side or the determinant is zero or NaN (no finite circle).
    bool circumcentreOffset(std::uint64_t a, std::uint64_t b, std::uint64_t c, double* u, double* v) const;
    double circumradiusSq(std::uint64_t a, std::uint64_t b, std::uint64_t c) const;
    bool inCircle(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t p) const;
    std::uint64_t bucketOf(double px, double py) const;
    void pairHalfEdges(std::uint64_t a, std::uint64_t b);
    std::uint64_t appendTriangle(std::uint64_t i0, std::uint64_t i1, std::uint64_t i2, std::uint64_t a,
                                 std::uint64_t b, std::uint64_t c);
    // The hull point whose edge is the half-edge from takes to instead.
    void moveHullEdge(std::uint64_t from, std::uint64_t to);
    std::uint64_t restoreDelaunay(std::uint64_t a);

    // The coordinates being read: the caller's, then the points' copy in
    // insertion order; none once built.
    const double* _xy;
    std::vector<std::uint64_t> _triangleNodes;
    std::vector<std::uint64_t> _oppositeEdge;
    std::vector<std::uint64_t> _prevHullPoint;
    std::vector<std::uint64_t> _nextHullPoint;
    std::vector<std::uint64_t> _hullEdge;
    std::uint64_t _hullEntry = NONE;
    std::vector<std::uint64_t> _angleBuckets;
    double _sweepCentre[2] = {0, 0};
    std::uint64_t _bucketCount = 0;
    std::vector<std::uint64_t> _flipStack;
};
