#pragma once
// Exact 2D segment geometry of the polyline trace: no tolerance, so that
// both cells along an edge see the same crossings.

#include <cmath>

namespace OvSegmentGeometry {

struct Point {
    double x;
    double y;
};

enum IntersectionKind { NoIntersection = 0, SingleIntersection = 1, OverlapIntersection = 2 };

// [p0, p1] against [q0, q1]. t runs along the first segment, s along the
// second; an overlap gives two (t, s) pairs with t[0] <= t[1].
struct SegmentIntersection {
    IntersectionKind kind = NoIntersection;
    double t[2] = {0.0, 0.0};
    double s[2] = {0.0, 0.0};
    Point point[2] = {{0.0, 0.0}, {0.0, 0.0}};
};

SegmentIntersection intersectSegments(const Point& p0, const Point& p1, const Point& q0, const Point& q1);

// The corners in cell order form a convex counter-clockwise polygon; border
// points count as inside.
bool pointInPolygon(const Point& p, const Point* corners, int n);

inline double distance(const Point& a, const Point& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace OvSegmentGeometry
