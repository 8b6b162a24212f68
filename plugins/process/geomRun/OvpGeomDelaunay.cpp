/*
 * Triangulates a point set in the plane so that no point lies inside the circumcircle of a
 * triangle, as far as the arithmetic can tell. The constructor does all the work: it picks a seed
 * triangle, sorts the points by distance from its circumcentre and joins them one after another to
 * the hull edges they see, while restoreDelaunay() flips edges that break the circle rule. Three
 * consecutive entries of _triangleNodes form a triangle, and _oppositeEdge, indexed alike, holds
 * the matching half-edge of the neighbour or NONE on the hull. The hull is a ring linked by point,
 * with angle buckets as a shortcut into it.
 */
#include "OvpGeomDelaunay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr double maxDouble = std::numeric_limits<double>::max();
constexpr double EPS = OvpGeomDelaunay::EPS;

// Strictly positive or strictly negative: zero and NaN are neither.
bool nonZero(double v)
{
    return v > 0 || v < 0;
}

bool near(double ax, double ay, double bx, double by)
{
    // Compares per coordinate with an absolute tolerance, so the result depends on the scale of
    // the coordinates. NaN is near nothing.
    return std::fabs(ax - bx) <= EPS && std::fabs(ay - by) <= EPS;
}

double distSq(double ax, double ay, double bx, double by)
{
    const double dx = ax - bx;
    const double dy = ay - by;
    return dx * dx + dy * dy;
}

}  // namespace

// Negative when p, q, r turn counterclockwise with y pointing up, zero when they are collinear:
// (0,0), (1,0), (0,1) give -1.
double OvpGeomDelaunay::turn(double px, double py, double qx, double qy, double rx, double ry)
{
    return (qy - py) * (rx - qx) - (qx - px) * (ry - qy);
}

// Gives the circumcentre relative to a: for (0,0), (2,0), (0,2) the offset is (1, 1). It returns
// false and leaves u and v alone when points coincide or are collinear, as no circle exists then.
bool OvpGeomDelaunay::circumcentreOffset(std::uint64_t a, std::uint64_t b, std::uint64_t c, double* u,
                                         double* v) const
{
    const double dx = x(b) - x(a), dy = y(b) - y(a);
    const double ex = x(c) - x(a), ey = y(c) - y(a);
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    const double det = dx * ey - dy * ex;
    if (!nonZero(bl) || !nonZero(cl) || !nonZero(det))
        return false;
    *u = (ey * bl - dy * cl) * 0.5 / det;
    *v = (dx * cl - ex * bl) * 0.5 / det;
    return true;
}

double OvpGeomDelaunay::circumradiusSq(std::uint64_t a, std::uint64_t b, std::uint64_t c) const
{
    double u = 0, v = 0;
    // The largest double stands for no circle, so such a point cannot win the strict comparison in
    // the seed search.
    return circumcentreOffset(a, b, c, &u, &v) ? u * u + v * v : maxDouble;
}

// The sign holds for triangles wound clockwise with y up, the order the seed triangle is given. A
// point exactly on the circle counts as outside, so four points on one circle do not make an edge
// flip back and forth.
bool OvpGeomDelaunay::inCircle(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t p) const
{
    const double dx = x(a) - x(p), dy = y(a) - y(p);
    const double ex = x(b) - x(p), ey = y(b) - y(p);
    const double fx = x(c) - x(p), fy = y(c) - y(p);
    const double ap = dx * dx + dy * dy;
    const double bp = ex * ex + ey * ey;
    const double cp = fx * fx + fy * fy;
    return dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx) < 0;
}

std::uint64_t OvpGeomDelaunay::bucketOf(double px, double py) const
{
    const double dx = px - _sweepCentre[0];
    const double dy = py - _sweepCentre[1];
    const double p = dx / (std::fabs(dx) + std::fabs(dy));
    const double q = dy > 0 ? 3 - p : 1 + p;
    // The sweep centre itself has no pseudo-angle (0/0).
    if (!std::isfinite(q))
        return 0;
    // A direction just above (-1, 0) can round to exactly 4, which is one past the last bucket and
    // wraps to 0.
    const auto k = static_cast<std::uint64_t>(std::llround(std::floor(q * 0.25 * double(_bucketCount))));
    return k >= _bucketCount ? k % _bucketCount : k;
}

// Stores the link in both directions, or just a's side when b is NONE. An entry may be overwritten
// or appended right at the end; a gap throws, so new half-edges have to be linked in ascending
// order.
void OvpGeomDelaunay::pairHalfEdges(std::uint64_t a, std::uint64_t b)
{
    const auto link = [this](std::uint64_t from, std::uint64_t to) {
        const std::uint64_t s = _oppositeEdge.size();
        if (from == s)
            _oppositeEdge.push_back(to);
        else if (from < s)
            _oppositeEdge[from] = to;
        else
            throw std::runtime_error("Cannot link edge");
    };
    link(a, b);
    if (b != NONE)
        link(b, a);
}

// Returns the first half-edge of the new triangle. It is a multiple of 3, which the index
// arithmetic in restoreDelaunay() depends on.
std::uint64_t OvpGeomDelaunay::appendTriangle(std::uint64_t i0, std::uint64_t i1, std::uint64_t i2,
                                              std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    const std::uint64_t t = _triangleNodes.size();
    _triangleNodes.push_back(i0);
    _triangleNodes.push_back(i1);
    _triangleNodes.push_back(i2);
    pairHalfEdges(t, a);
    pairHalfEdges(t + 1, b);
    pairHalfEdges(t + 2, c);
    return t;
}

void OvpGeomDelaunay::moveHullEdge(std::uint64_t from, std::uint64_t to)
{
    // The walk from the hull entry along the hull finds the one live point
    // whose edge is from; that point is where from starts, which saves the
    // walk. A removed entry point sees only itself.
    const std::uint64_t p = _triangleNodes[from];
    if (_nextHullPoint[_hullEntry] != _hullEntry && _nextHullPoint[p] != p && _hullEdge[p] == from) {
        _hullEdge[p] = to;
        return;
    }
    std::uint64_t q = _hullEntry;
    do {
        if (_hullEdge[q] == from) {
            _hullEdge[q] = to;
            return;
        }
        q = _nextHullPoint[q];
    } while (q != _hullEntry);
}

// Checks half-edge a and, after a flip, the further edges the flip put in doubt. It goes on with a
// itself and stacks the other one, until no pending edge breaks the circle rule.
std::uint64_t OvpGeomDelaunay::restoreDelaunay(std::uint64_t a)
{
    std::uint64_t pending = 0;
    std::uint64_t ar = 0;
    for (;;) {
        const std::uint64_t b = _oppositeEdge[a];
        const std::uint64_t a0 = a - a % 3;
        // The half-edge before a in its triangle: a = 4 lies in the triangle starting at 3, so ar
        // is 3 and the one after a is 5.
        ar = a0 + (a + 2) % 3;

        bool flipped = false;
        if (b != NONE) {
            const std::uint64_t b0 = b - b % 3;
            const std::uint64_t al = a0 + (a + 1) % 3;
            const std::uint64_t bl = b0 + (b + 2) % 3;
            const std::uint64_t p0 = _triangleNodes[ar];
            const std::uint64_t pr = _triangleNodes[a];
            const std::uint64_t pl = _triangleNodes[al];
            const std::uint64_t p1 = _triangleNodes[bl];
            if (inCircle(p0, pr, pl, p1)) {
                // The shared edge pr-pl becomes p0-p1 by changing two entries in place, so a flip
                // adds no triangle.
                _triangleNodes[a] = p1;
                _triangleNodes[b] = p0;
                // When bl was a hull edge, that edge continues as a, and the hull point holding it
                // has to be told.
                const std::uint64_t h = _oppositeEdge[bl];
                if (h == NONE)
                    moveHullEdge(bl, a);
                // ar and bl become the two sides of the new edge. Their old partners must go to b
                // and a first, because the last pairing overwrites them.
                pairHalfEdges(a, h);
                pairHalfEdges(b, _oppositeEdge[ar]);
                pairHalfEdges(ar, bl);
                const std::uint64_t br = b0 + (b + 1) % 3;
                // pending is the stack's real height; the vector keeps its size between calls and
                // grows when needed.
                if (pending < _flipStack.size())
                    _flipStack[pending] = br;
                else
                    _flipStack.push_back(br);
                ++pending;
                flipped = true;
            }
        }
        if (flipped)
            continue;
        // For a new triangle starting at t, called with t + 2 and no flip, ar is t + 1: the edge
        // leaving the new point, which the caller stores as its hull edge.
        if (pending == 0)
            return ar;
        a = _flipStack[--pending];
    }
}

// Reads coords as x, y pairs and throws when there is no point, when all coincide or when all are
// collinear. Points dropped as near duplicates occur in no triangle.
OvpGeomDelaunay::OvpGeomDelaunay(const std::vector<double>& coords) : _xy(coords.data())
{
    const std::uint64_t n = coords.size() / 2;
    if (n == 0)
        throw std::runtime_error("not triangulation");

    double minX = maxDouble, minY = maxDouble;
    double maxX = -maxDouble, maxY = -maxDouble;
    for (std::uint64_t i = 0; i < n; ++i) {
        const double px = x(i), py = y(i);
        if (px < minX)
            minX = px;
        if (py < minY)
            minY = py;
        if (px > maxX)
            maxX = px;
        if (py > maxY)
            maxY = py;
    }
    const double cx = (minX + maxX) * 0.5;
    const double cy = (minY + maxY) * 0.5;

    // Seeds: the point nearest the box centre, its nearest distinct point,
    // and the point closing the smallest circumcircle with them. Strict
    // comparisons: the lowest index wins ties.
    std::uint64_t i0 = 0;
    double best = maxDouble;
    for (std::uint64_t i = 0; i < n; ++i) {
        const double d = distSq(cx, cy, x(i), y(i));
        if (d < best) {
            i0 = i;
            best = d;
        }
    }
    std::uint64_t i1 = NONE;
    best = maxDouble;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (i == i0)
            continue;
        const double d = distSq(x(i0), y(i0), x(i), y(i));
        if (d > 0 && d < best) {
            i1 = i;
            best = d;
        }
    }
    if (i1 == NONE)
        throw std::runtime_error("not triangulation");
    std::uint64_t i2 = NONE;
    best = maxDouble;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (i == i0 || i == i1)
            continue;
        const double r = circumradiusSq(i0, i1, i);
        if (r < best) {
            i2 = i;
            best = r;
        }
    }
    if (!(best < maxDouble))
        throw std::runtime_error("not triangulation");
    // Gives the seed the winding that inCircle() and the visibility tests expect.
    if (turn(x(i0), y(i0), x(i1), y(i1), x(i2), y(i2)) < 0)
        std::swap(i1, i2);

    // i2 closed a finite circle: the offset exists.
    double u = 0, v = 0;
    circumcentreOffset(i0, i1, i2, &u, &v);
    _sweepCentre[0] = x(i0) + u;
    _sweepCentre[1] = y(i0) + v;

    // Sorted by value, not through the ids: one pass over memory in order.
    struct Key
    {
        double dist, x, y;
        std::uint64_t id;
    };
    std::vector<Key> keys(n);
    for (std::uint64_t i = 0; i < n; ++i)
        keys[i] = {distSq(x(i), y(i), _sweepCentre[0], _sweepCentre[1]), x(i), y(i), i};
    // Going outwards from the seed's circumcentre puts each new point outside the hull built so
    // far, apart from rounding. Ties fall to x and then y, so equal points become neighbours and
    // the loop below can skip them.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        const double dd = a.dist - b.dist;
        if (nonZero(dd))
            return dd < 0;
        const double dx = a.x - b.x;
        if (nonZero(dx))
            return dx < 0;
        return a.y - b.y < 0;
    });
    // From here on points are numbered in insertion order, so that points
    // near in the plane are mostly near in memory; ids gives them back
    // their numbers at the end.
    std::vector<std::uint64_t> ids(n);
    std::vector<double> points(2 * n);
    std::uint64_t rank0 = 0, rank1 = 0, rank2 = 0;
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t id = keys[k].id;
        ids[k] = id;
        points[2 * k] = keys[k].x;
        points[2 * k + 1] = keys[k].y;
        if (id == i0)
            rank0 = k;
        if (id == i1)
            rank1 = k;
        if (id == i2)
            rank2 = k;
    }
    // Swapping with an empty vector releases the keys before the hull arrays are allocated.
    std::vector<Key>().swap(keys);
    i0 = rank0;
    i1 = rank1;
    i2 = rank2;
    _xy = points.data();

    _bucketCount = static_cast<std::uint64_t>(std::llround(std::ceil(std::sqrt(double(n)))));
    _angleBuckets.assign(_bucketCount, NONE);

    _prevHullPoint.resize(n);
    _nextHullPoint.resize(n);
    _hullEdge.resize(n);
    _hullEntry = i0;
    _nextHullPoint[i0] = i1;
    _nextHullPoint[i1] = i2;
    _nextHullPoint[i2] = i0;
    _prevHullPoint[i1] = i0;
    _prevHullPoint[i2] = i1;
    _prevHullPoint[i0] = i2;
    // The seed is the first triangle appended, so its half-edges are 0, 1 and 2, starting at i0,
    // i1 and i2.
    _hullEdge[i0] = 0;
    _hullEdge[i1] = 1;
    _hullEdge[i2] = 2;
    _angleBuckets[bucketOf(x(i0), y(i0))] = i0;
    _angleBuckets[bucketOf(x(i1), y(i1))] = i1;
    _angleBuckets[bucketOf(x(i2), y(i2))] = i2;

    // n points have at most 2n - 5 triangles: 4 points give up to 3, or 9 entries. The test keeps
    // the unsigned subtraction from wrapping for fewer than 3.
    const std::uint64_t capacity = n >= 3 ? 3 * (2 * n - 5) : 3;
    _triangleNodes.reserve(capacity);
    _oppositeEdge.reserve(capacity);
    appendTriangle(i0, i1, i2, NONE, NONE, NONE);

    double xp = std::numeric_limits<double>::quiet_NaN();
    double yp = xp;
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t i = k;
        const double px = x(i), py = y(i);
        if (k > 0 && near(px, py, xp, yp))
            continue;
        xp = px;
        yp = py;
        if (near(px, py, x(i0), y(i0)) || near(px, py, x(i1), y(i1)) || near(px, py, x(i2), y(i2)))
            continue;

        // A live hull point near the point's angle; stale buckets hold
        // points removed from the hull (next is themselves).
        const std::uint64_t key = bucketOf(px, py);
        std::uint64_t s = NONE;
        // Looks once around the circle, starting at the point's own bucket: with 4 buckets and key
        // 3 the order is 3, 0, 1, 2.
        for (std::uint64_t j = 0; j < _bucketCount; ++j) {
            s = _angleBuckets[(key + j) % _bucketCount];
            if (s != NONE && s != _nextHullPoint[s])
                break;
        }

        // The first hull edge the point sees.
        const std::uint64_t start = _prevHullPoint[s];
        std::uint64_t e = start;
        std::uint64_t q = NONE;
        bool visible = true;
        for (;;) {
            q = _nextHullPoint[e];
            if (turn(px, py, x(e), y(e), x(q), y(q)) < 0)
                break;
            e = q;
            // Back at the start without a visible edge: the point is not outside the hull as
            // computed, and it is left out.
            if (e == start) {
                visible = false;
                break;
            }
        }
        if (!visible)
            continue;

        // The half-edges run e to i, i to next and next to e. The last one is glued to the old
        // hull edge, so the circle check starts there.
        std::uint64_t t = appendTriangle(e, i, _nextHullPoint[e], NONE, NONE, _hullEdge[e]);
        _hullEdge[i] = restoreDelaunay(t + 2);
        _hullEdge[e] = t;

        std::uint64_t next = _nextHullPoint[e];
        for (;;) {
            q = _nextHullPoint[next];
            if (!(turn(px, py, x(next), y(next), x(q), y(q)) < 0))
                break;
            t = appendTriangle(next, i, q, _hullEdge[i], NONE, _hullEdge[next]);
            _hullEdge[i] = restoreDelaunay(t + 2);
            // A point that is its own successor is marked as removed, which the bucket search and
            // moveHullEdge() test for.
            _nextHullPoint[next] = next;
            next = q;
        }

        // If the search moved past start, it already found the edge before e to be invisible, so
        // there is nothing to gain backwards.
        if (e == start) {
            for (;;) {
                q = _prevHullPoint[e];
                if (!(turn(px, py, x(q), y(q), x(e), y(e)) < 0))
                    break;
                t = appendTriangle(q, i, e, NONE, _hullEdge[e], _hullEdge[q]);
                restoreDelaunay(t + 2);
                _hullEdge[q] = t;
                _nextHullPoint[e] = e;
                e = q;
            }
        }

        _prevHullPoint[i] = e;
        // The former entry may just have been removed, while e is still on the hull.
        _hullEntry = e;
        _prevHullPoint[next] = i;
        _nextHullPoint[e] = i;
        _nextHullPoint[i] = next;

        _angleBuckets[bucketOf(px, py)] = i;
        // e is entered again because its bucket may hold a point that has left the hull.
        _angleBuckets[bucketOf(x(e), y(e))] = e;
    }

    for (std::uint64_t& node : _triangleNodes)
        node = ids[node];
    // points is local and dies with the constructor, so the coordinates cannot be read through _xy
    // afterwards.
    _xy = nullptr;
}
