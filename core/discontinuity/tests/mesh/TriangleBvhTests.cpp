/*
 * Checks OvTriangleBvh against results that can be worked out by hand and against a linear scan
 * built on the same makeTriangle() and intersect() functions. The random tests fill a Soup, which
 * is a flat point array with three vertex indices per triangle, hand it to build(), and send the
 * same segments to querySegment() and bruteForce(). They compare whether anything was hit and the
 * nearest parameter, since the other fields of a Hit depend on the order in which triangles are
 * met. Two degenerate soups put pressure on the depth limit, and fixed generator seeds make the
 * data repeat from run to run.
 */
#include "discontinuity/OvTriangleBvh.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The hit rule over every triangle in input order.
bool bruteForce(const std::vector<double>& points, const std::vector<int>& tris, const double* a, const double* b,
                OvTriangleBvh::Hit& hit)
{
    hit = OvTriangleBvh::Hit();
    const double diff[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::sqrt(diff[0] * diff[0] + diff[1] * diff[1] + diff[2] * diff[2]);
    // Written as a negated comparison so that a NaN length is turned away together with zero,
    // before the division below.
    if (!(length > 0.0))
        return false;
    const double d[3] = {diff[0] / length, diff[1] / length, diff[2] / length};
    double tmax = length;
    for (size_t i = 0; i < tris.size() / 3; ++i) {
        const OvTriangleBvh::Triangle t = OvTriangleBvh::makeTriangle(
            &points[3 * size_t(tris[3 * i])], &points[3 * size_t(tris[3 * i + 1])], &points[3 * size_t(tris[3 * i + 2])]);
        double tt = 0.0;
        if (!OvTriangleBvh::intersect(t, a, d, 0.0, tmax, tt))
            continue;
        // The first accepted hit goes to t1 and every accepted one to t2. Because tmax shrinks to
        // the last accepted value, hits at 0.8, 0.9, 0.3 in input order give t1 = 0.8, t2 = 0.3
        // and count = 2.
        if (hit.count == 0)
            hit.t1 = tt;
        hit.t2 = tt;
        ++hit.count;
        tmax = tt;
    }
    return hit.count > 0;
}

// The last accepted hit is the nearest one, and it is read from t2 once there are two or more;
// with a single hit t1 holds it.
double nearest(const OvTriangleBvh::Hit& h) { return h.count >= 2 ? h.t2 : h.t1; }

struct Soup {
    std::vector<double> points;
    std::vector<int> tris;
};

// Triangles of random size around random points of the unit cube, with
// vertices on a 1/8 grid when gridded (so that edges and vertices are hit
// exactly by grid-aligned segments).
Soup soup(int n, bool gridded, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Rounds to the nearest eighth when gridded: 0.3 * 8 = 2.4 becomes 2, which gives 0.25.
    // Eighths are exact in binary, so equal grid coordinates compare equal.
    const auto coord = [&](double c) { return gridded ? std::round(c * 8.0) / 8.0 : c; };
    Soup s;
    for (int i = 0; i < n; ++i) {
        const double c[3] = {u(rng), u(rng), u(rng)};
        const double r = gridded ? 0.25 : 0.02 + 0.2 * u(rng);
        for (int v = 0; v < 3; ++v) {
            for (int k = 0; k < 3; ++k)
                s.points.push_back(coord(c[k] + r * (u(rng) - 0.5)));
            // Vertices are not shared between triangles, so triangle i owns points 3i to 3i + 2.
            s.tris.push_back(3 * i + v);
        }
    }
    return s;
}

}  // namespace

TEST(TriangleBvh, TriangleTestOnAClosedFormPlane)
{
    const double p0[3] = {0, 0, 1}, p1[3] = {2, 0, 1}, p2[3] = {0, 2, 1};
    const OvTriangleBvh::Triangle t = OvTriangleBvh::makeTriangle(p0, p1, p2);
    const double o[3] = {0.5, 0.5, 0.0}, up[3] = {0, 0, 1}, along[3] = {1, 0, 0};
    double hit = 0.0;
    ASSERT_TRUE(OvTriangleBvh::intersect(t, o, up, 0.0, 2.0, hit));
    EXPECT_NEAR(hit, 1.0, 1e-12);
    EXPECT_TRUE(OvTriangleBvh::intersect(t, o, up, 0.0, 1.0, hit));    // end included
    EXPECT_FALSE(OvTriangleBvh::intersect(t, o, up, 0.0, 0.999, hit));
    EXPECT_FALSE(OvTriangleBvh::intersect(t, o, along, 0.0, 5.0, hit)); // parallel
    // The slanted edge is the line x + y = 2, so (1, 1) lies exactly on it and must count as a
    // hit, while an extra 1e-9 in y is already outside.
    const double onEdge[3] = {1.0, 1.0, 0.0}, outside[3] = {1.0, 1.0 + 1e-9, 0.0};
    EXPECT_TRUE(OvTriangleBvh::intersect(t, onEdge, up, 0.0, 2.0, hit));
    EXPECT_FALSE(OvTriangleBvh::intersect(t, outside, up, 0.0, 2.0, hit));
}

TEST(TriangleBvh, AgreesWithBruteForce)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(-0.1, 1.1);
    for (int n : {10, 1000, 5000}) {
        for (bool gridded : {false, true}) {
            const Soup s = soup(n, gridded, rng);
            OvTriangleBvh bvh;
            bvh.build(s.points.data(), s.tris.data(), n);
            ASSERT_EQ(bvh.numTriangles(), n);
            EXPECT_LE(bvh.depth(), OvTriangleBvh::MaxDepth);
            int hits = 0;
            for (int q = 0; q < 600; ++q) {
                double a[3], b[3];
                const int kind = q % 3;  // random, axis-aligned, grid-aligned
                for (int k = 0; k < 3; ++k) {
                    a[k] = u(rng);
                    b[k] = u(rng);
                }
                if (kind >= 1) {
                    // Kind 1 has q = 1, 4, 7, which gives axes 0, 1, 2 in turn. Kind 2 steps its
                    // axis by q / 7 instead.
                    const int axis = q % 3 == 1 ? (q / 3) % 3 : (q / 7) % 3;
                    for (int k = 0; k < 3; ++k)
                        if (k != axis)
                            b[k] = a[k];
                    // Snapping comes after the off-axis copy, so b has to take the rounded values
                    // of a again; otherwise the segment would no longer be parallel to the axis.
                    if (kind == 2)
                        for (int k = 0; k < 3; ++k)
                            a[k] = std::round(a[k] * 8.0) / 8.0, b[k] = k == axis ? b[k] : a[k];
                }
                OvTriangleBvh::Hit h, ref;
                const bool got = bvh.querySegment(a, b, h);
                const bool expected = bruteForce(s.points, s.tris, a, b, ref);
                ASSERT_EQ(got, expected) << n << " " << gridded << " " << q;
                if (got) {
                    ++hits;
                    // Exact equality is intended: the nearest parameter should not depend on the
                    // path by which its triangle was reached.
                    EXPECT_EQ(nearest(h), nearest(ref)) << n << " " << gridded << " " << q;
                }
            }
            // Guards against a run in which both sides agree merely because no segment hit
            // anything.
            EXPECT_GT(hits, 0) << n;
        }
    }
}

TEST(TriangleBvh, IdenticalTrianglesStayWithinTheDepthLimit)
{
    const int n = 10000;
    // All triangles share one centroid, so no split by position can separate them.
    std::vector<double> points = {0, 0, 0.5, 1, 0, 0.5, 0, 1, 0.5};
    std::vector<int> tris;
    for (int i = 0; i < n; ++i)
        tris.insert(tris.end(), {0, 1, 2});
    OvTriangleBvh bvh;
    bvh.build(points.data(), tris.data(), n);
    EXPECT_LE(bvh.depth(), OvTriangleBvh::MaxDepth);
    // The point (0.25, 0.25) is inside the triangle, and the unit-long segment crosses the plane z
    // = 0.5 halfway, at t = 0.5.
    const double a[3] = {0.25, 0.25, 0.0}, b[3] = {0.25, 0.25, 1.0};
    OvTriangleBvh::Hit h;
    ASSERT_TRUE(bvh.querySegment(a, b, h));
    EXPECT_NEAR(h.t1, 0.5, 5e-13);
    EXPECT_NEAR(h.t2, 0.5, 5e-13);
    EXPECT_EQ(h.count, n);  // equal t: every one is accepted
}

TEST(TriangleBvh, EmptyAndZeroLengthQueriesHitNothing)
{
    OvTriangleBvh bvh;
    bvh.build(nullptr, nullptr, 0);
    const double a[3] = {0, 0, 0}, b[3] = {0, 0, 1};
    OvTriangleBvh::Hit h;
    EXPECT_FALSE(bvh.querySegment(a, b, h));
    const std::vector<double> points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<int> tris = {0, 1, 2};
    bvh.build(points.data(), tris.data(), 1);
    const double inPlane[3] = {0.25, 0.25, 0.0};
    // The point lies on the triangle itself, so it is the zero length alone that makes the query
    // miss.
    EXPECT_FALSE(bvh.querySegment(inPlane, inPlane, h));
    const double above[3] = {0.25, 0.25, 1.0};
    // The segment ends on the triangle, so the hit is at t = 1, its full length; the end point
    // counts.
    ASSERT_TRUE(bvh.querySegment(above, inPlane, h));
    EXPECT_NEAR(h.t1, 1.0, 1e-12);
}

TEST(TriangleBvh, GeometricallySpacedTrianglesStayWithinTheDepthLimit)
{
    // Centroids at x = 2^-i: every binned split peels off a few triangles,
    // which without the limit would give a tree as deep as the soup is long.
    const int n = 1000;
    Soup s;
    for (int i = 0; i < n; ++i) {
        const double x = std::ldexp(1.0, -i);
        // A triangle reaches from x to 1.3x, short of its larger neighbour at 2x, so the x ranges
        // are disjoint.
        const double w = 0.3 * x;
        s.points.insert(s.points.end(), {x, 0.0, 0.0, x + w, 0.0, 1.0, x, 1.0, 0.5});
        s.tris.insert(s.tris.end(), {3 * i, 3 * i + 1, 3 * i + 2});
    }
    OvTriangleBvh bvh;
    bvh.build(s.points.data(), s.tris.data(), n);
    EXPECT_LE(bvh.depth(), OvTriangleBvh::MaxDepth);
    EXPECT_GT(bvh.depth(), 20);  // the limit was needed
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int q = 0; q < 300; ++q) {
        // Going from x = -0.5 to 2.0 carries the segment across the whole soup, which ends at x =
        // 1.3.
        const double a[3] = {-0.5, u(rng), u(rng)}, b[3] = {2.0, u(rng), u(rng)};
        OvTriangleBvh::Hit h, ref;
        ASSERT_EQ(bvh.querySegment(a, b, h), bruteForce(s.points, s.tris, a, b, ref)) << q;
        if (h.count) {
            EXPECT_EQ(nearest(h), nearest(ref)) << q;
        }
    }
}
