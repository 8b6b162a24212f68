/*
 * Intersects two segments and tests a point against a convex polygon, both with cross products
 * compared to exactly zero.
 */
#include "discontinuity/OvSegmentGeometry.h"

#include <algorithm>

namespace OvSegmentGeometry {

SegmentIntersection intersectSegments(const Point& p0, const Point& p1, const Point& q0, const Point& q1)
{
    SegmentIntersection r;
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double ex = q1.x - q0.x, ey = q1.y - q0.y;
    const double wx = q0.x - p0.x, wy = q0.y - p0.y;
    const double dd = dx * dx + dy * dy, ee = ex * ex + ey * ey;
    // A segment without length has no direction and gives no intersection; this also keeps dd and
    // ee nonzero as divisors.
    if (dd == 0.0 || ee == 0.0)
        return r;
    const double den = dx * ey - dy * ex;
    if (den != 0.0) {
        // Solves p0 + t * d = q0 + s * e. For (0,0)-(4,0) against (1,-1)-(1,1), den is 8, t is 2 /
        // 8 = 0.25 and s is 4 / 8 = 0.5, which gives the point (1,0).
        const double t = (wx * ey - wy * ex) / den;
        const double s = (wx * dy - wy * dx) / den;
        if (t < 0.0 || t > 1.0 || s < 0.0 || s > 1.0)
            return r;
        r.kind = SingleIntersection;
        r.t[0] = r.t[1] = t;
        r.s[0] = r.s[1] = s;
        r.point[0] = r.point[1] = {p0.x + t * dx, p0.y + t * dy};
        return r;
    }
    if (wx * dy - wy * dx != 0.0)
        return r;  // parallel lines
    // Both ends of the second segment as parameters on the first. For (0,0)-(4,0) and (6,0)-(2,0)
    // they are 1.5 and 0.5, so the overlap runs from t = 0.5 to 1; s falls from 1 to 0.5, as the
    // segments run in opposite directions.
    const double ta = (wx * dx + wy * dy) / dd;
    const double tb = ((q1.x - p0.x) * dx + (q1.y - p0.y) * dy) / dd;
    const double a = std::min(ta, tb), b = std::max(ta, tb);
    if (a > 1.0 || b < 0.0)
        return r;
    double lo, hi;
    if (a >= 1.0)
        lo = hi = 1.0;
    else if (b <= 0.0)
        lo = hi = 0.0;
    else {
        lo = std::max(a, 0.0);
        hi = std::min(b, 1.0);
    }
    r.kind = lo == hi ? SingleIntersection : OverlapIntersection;
    const double t[2] = {lo, hi};
    for (int i = 0; i < 2; ++i) {
        r.t[i] = t[i];
        r.point[i] = {p0.x + t[i] * dx, p0.y + t[i] * dy};
        r.s[i] = ((r.point[i].x - q0.x) * ex + (r.point[i].y - q0.y) * ey) / ee;
    }
    return r;
}

bool pointInPolygon(const Point& p, const Point* corners, int n)
{
    for (int k = 0; k < n; ++k) {
        const Point& u = corners[k];
        const Point& v = corners[(k + 1) % n];
        // Positive when p lies to the right of the edge u-v, which is outside for
        // counter-clockwise corners; a point on the line gives 0 and passes.
        if ((v.y - u.y) * (p.x - u.x) + (p.y - u.y) * (u.x - v.x) > 0.0)
            return false;
    }
    return true;
}

}  // namespace OvSegmentGeometry
