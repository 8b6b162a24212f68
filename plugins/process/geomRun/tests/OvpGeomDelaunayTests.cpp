// The triangulation against properties that do not depend on how it was
// built: the empty-circumcircle criterion (a brute-force in-circle test in
// extended precision), Euler's count of triangles for a triangulated point
// set, a boundary equal to the convex hull, consistent twin half-edges and
// one winding throughout; plus the exact small cases.

#include "OvpGeomDelaunay.h"
#include "OvpGeomRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Nodes = std::vector<std::uint64_t>;
constexpr std::uint64_t NONE = OvpGeomDelaunay::NONE;

struct P
{
    long double x, y;
};

P at(const std::vector<double>& c, std::uint64_t i)
{
    return {c[2 * i], c[2 * i + 1]};
}

// Twice the signed area, counter-clockwise positive.
long double area2(P a, P b, P c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// d strictly inside the circumcircle of the counter-clockwise a, b, c, with
// a tolerance relative to the size of the determinant's terms.
bool strictlyInside(P a, P b, P c, P d)
{
    const long double adx = a.x - d.x, ady = a.y - d.y;
    const long double bdx = b.x - d.x, bdy = b.y - d.y;
    const long double cdx = c.x - d.x, cdy = c.y - d.y;
    const long double al = adx * adx + ady * ady;
    const long double bl = bdx * bdx + bdy * bdy;
    const long double cl = cdx * cdx + cdy * cdy;
    const long double det = al * (bdx * cdy - cdx * bdy) + bl * (cdx * ady - adx * cdy) + cl * (adx * bdy - bdx * ady);
    const long double permanent = al * (std::fabs(bdx * cdy) + std::fabs(cdx * bdy))
                                  + bl * (std::fabs(cdx * ady) + std::fabs(adx * cdy))
                                  + cl * (std::fabs(adx * bdy) + std::fabs(bdx * ady));
    return det > 1e-9L * permanent;
}

std::uint64_t nextHalfEdge(std::uint64_t h)
{
    return h - h % 3 + (h + 1) % 3;
}

// Checks every property of a Delaunay triangulation of coords; hullCollinear
// tells whether points on hull edges are hull vertices (integer grids).
void checkTriangulation(const std::vector<double>& coords, bool hullCollinear)
{
    const OvpGeomDelaunay d(coords);
    const Nodes& t = d.triangleNodes();
    const Nodes& twin = d.oppositeEdge();
    const std::uint64_t n = coords.size() / 2;
    ASSERT_EQ(t.size() % 3, 0u);
    ASSERT_EQ(twin.size(), t.size());

    std::set<std::pair<std::uint64_t, std::uint64_t>> boundary;
    std::vector<bool> used(n, false);
    for (std::uint64_t h = 0; h < t.size(); ++h) {
        ASSERT_LT(t[h], n);
        used[t[h]] = true;
        if (twin[h] == NONE) {
            boundary.insert({t[h], t[nextHalfEdge(h)]});
            continue;
        }
        ASSERT_LT(twin[h], t.size());
        ASSERT_EQ(twin[twin[h]], h);
        ASSERT_EQ(t[twin[h]], t[nextHalfEdge(h)]);
        ASSERT_EQ(t[nextHalfEdge(twin[h])], t[h]);
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), true), std::ptrdiff_t(n)) << "points left out";

    std::size_t clockwise = 0, intruded = 0;
    for (std::uint64_t k = 0; k < t.size(); k += 3) {
        const P a = at(coords, t[k]), b = at(coords, t[k + 1]), c = at(coords, t[k + 2]);
        if (area2(a, b, c) < 0)
            ++clockwise;
        for (std::uint64_t i = 0; i < n; ++i)
            if (i != t[k] && i != t[k + 1] && i != t[k + 2] && strictlyInside(a, c, b, at(coords, i)))
                ++intruded;
    }
    EXPECT_EQ(clockwise, t.size() / 3);
    EXPECT_EQ(intruded, 0u);

    QVector<int> hull;
    OvpGeomRun::convexHull(coords, hull, hullCollinear);
    EXPECT_EQ(t.size() / 3, 2 * n - 2 - std::uint64_t(hull.size()));
    // Clockwise triangles run along the counter-clockwise hull backwards.
    std::set<std::pair<std::uint64_t, std::uint64_t>> hullEdges;
    for (int k = 0; k < hull.size(); ++k)
        hullEdges.insert({std::uint64_t(hull[(k + 1) % hull.size()]), std::uint64_t(hull[k])});
    EXPECT_EQ(boundary, hullEdges);
}

std::vector<double> uniform(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> c(2 * n);
    for (double& v : c)
        v = u(rng);
    return c;
}

std::vector<double> clustered(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-100, 100);
    std::normal_distribution<double> spread(0, 0.5);
    std::vector<std::pair<double, double>> centres(6);
    for (auto& c : centres)
        c = {u(rng), u(rng)};
    std::vector<double> c;
    for (int i = 0; i < n; ++i) {
        const auto& centre = centres[i % centres.size()];
        c.push_back(centre.first + spread(rng));
        c.push_back(centre.second + spread(rng));
    }
    return c;
}

// The nx x ny integer grid in shuffled order: many cocircular quadruples.
std::vector<double> grid(int nx, int ny, unsigned seed)
{
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            points.push_back({i, j});
    std::shuffle(points.begin(), points.end(), std::mt19937(seed));
    std::vector<double> c;
    for (const auto& p : points) {
        c.push_back(p.first);
        c.push_back(p.second);
    }
    return c;
}

std::set<std::set<std::uint64_t>> triangleSet(const Nodes& t)
{
    std::set<std::set<std::uint64_t>> s;
    for (std::size_t k = 0; k < t.size(); k += 3)
        s.insert({t[k], t[k + 1], t[k + 2]});
    return s;
}

}  // namespace

TEST(GeomDelaunay, RandomSetsAreDelaunayWithTheHullAsBoundary)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        checkTriangulation(uniform(1500, seed), false);
        checkTriangulation(clustered(1500, seed), false);
    }
}

TEST(GeomDelaunay, IntegerGridsHaveNoDegenerateTriangle)
{
    checkTriangulation(grid(20, 20, 7), true);
    checkTriangulation(grid(31, 3, 8), true);
    checkTriangulation(grid(2, 2, 9), true);
}

TEST(GeomDelaunay, ExactSmallCases)
{
    // Equally far from the box centre: point 0 seeds, point 1 wins the tie
    // with point 2, and the swap makes the triangle clockwise.
    EXPECT_EQ(OvpGeomDelaunay({0, 0, 1, 0, 0, 1}).triangleNodes(), Nodes({0, 2, 1}));

    // The unit square's corners are cocircular: the strict in-circle test
    // keeps the diagonal of the seed triangle, 0-2.
    const Nodes square = OvpGeomDelaunay({0, 0, 1, 0, 1, 1, 0, 1}).triangleNodes();
    EXPECT_EQ(triangleSet(square), (std::set<std::set<std::uint64_t>>{{0, 1, 2}, {0, 2, 3}}));

    // Copies of seeds (4 of 2, 5 of 0) appear in no triangle; of the two
    // copies 3 and 6 of an inserted point, one does (the sort leaves their
    // order open).
    const Nodes copies = OvpGeomDelaunay({0, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1}).triangleNodes();
    const auto triangles = triangleSet(copies);
    EXPECT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles.count({0, 1, 2}), 1u);
    EXPECT_EQ(triangles.count({0, 2, 3}) + triangles.count({0, 2, 6}), 1u);
}

TEST(GeomDelaunay, DegenerateSetsAreRefused)
{
    const std::vector<std::vector<double>> cases = {
        {},                          // no point
        {3, 4},                      // one point
        {1, 1, 1, 1, 1, 1},          // all coincident
        {0, 0, 1, 1},                // two points
        {0, 0, 1, 1, 0, 0, 1, 1},    // two distinct points
        {0, 0, 1, 1, 2, 2, 3, 3},    // collinear
        {0, 0, 0, 1, 0, 2, 0, 1.5},  // collinear, vertical
        {0, 0, 1, 2, 2},             // odd length: the last value is no point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size());
        try {
            OvpGeomDelaunay d(c);
            ADD_FAILURE() << "triangulated";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "not triangulation");
        }
    }
}
