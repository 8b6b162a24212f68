// The convex hull: small sets whose hulls are known, with and without the
// points on hull edges, and random clouds against a gift-wrapping hull.

#include "OvpGeomRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

QVector<int> hullOf(const std::vector<double>& coords, bool keepCollinear)
{
    QVector<int> hull{99};  // emptied first
    OvpGeomRun::convexHull(coords, hull, keepCollinear);
    return hull;
}

// Jarvis march over points in general position, counter-clockwise from the
// lowest of the leftmost points.
QVector<int> giftWrap(const std::vector<double>& c)
{
    const int n = int(c.size() / 2);
    const auto cross = [&c](int o, int a, int b) {
        return (c[2 * a] - c[2 * o]) * (c[2 * b + 1] - c[2 * o + 1])
               - (c[2 * a + 1] - c[2 * o + 1]) * (c[2 * b] - c[2 * o]);
    };
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (c[2 * i] < c[2 * start] || (c[2 * i] == c[2 * start] && c[2 * i + 1] < c[2 * start + 1]))
            start = i;
    QVector<int> hull;
    int p = start;
    do {
        hull.append(p);
        int q = (p + 1) % n;
        for (int i = 0; i < n; ++i)
            if (cross(p, q, i) < 0)
                q = i;
        p = q;
    } while (p != start && hull.size() <= n);
    return hull;
}

// The same cyclic sequence, whatever its first entry.
bool sameCycle(const QVector<int>& a, QVector<int> b)
{
    if (a.size() != b.size() || a.isEmpty())
        return a == b;
    const int k = b.indexOf(a.first());
    if (k < 0)
        return false;
    std::rotate(b.begin(), b.begin() + k, b.end());
    return a == b;
}

}  // namespace

TEST(GeomHull, KnownHulls)
{
    struct Case
    {
        const char* name;
        std::vector<double> points;
        QVector<int> hull, withCollinear;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}, {}},
        {"one point", {2, 3}, {0}, {0}},
        {"square", {0, 0, 1, 0, 1, 1, 0, 1}, {3, 0, 1, 2}, {3, 0, 1, 2}},
        {"point on the bottom edge", {0, 0, 1, 0, 2, 0, 2, 1, 0, 1}, {4, 0, 2, 3}, {4, 0, 1, 2, 3}},
        {"two points", {0, 0, 1, 1}, {0, 1}, {0, 1}},
        // (0, 0) as 0 and 4, the top (1, 2) as 2 and 3: the column keeps the
        // last copy, the upper chain the first.
        {"duplicated corners", {0, 0, 2, 0, 1, 2, 1, 2, 0, 0}, {4, 1, 2}, {4, 1, 2}},
        {"one vertical line", {0, 0, 0, 1, 0, 2}, {2, 0}, {2, 1, 0}},
        {"vertical line with a copy", {5, 1, 5, 0, 5, 1}, {2, 1}, {2, 1}},
        // (1, 1e-13) is collinear with the bottom edge within the tolerance.
        {"nearly collinear", {0, 0, 2, 0, 1, 1e-13, 1, 1}, {0, 1, 3}, {0, 2, 1, 3}},
        {"inner points and columns", {0, 0, 0, 1, 0, 2, 3, 0, 3, 1, 3, 2, 1, 1, 2, 1.5}, {2, 0, 3, 5},
         {2, 1, 0, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hullOf(c.points, false), c.hull);
        EXPECT_EQ(hullOf(c.points, true), c.withCollinear);
    }
}

TEST(GeomHull, RandomCloudsMatchGiftWrapping)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int n : {3, 10, 200, 3000}) {
        for (bool disk : {false, true}) {
            SCOPED_TRACE(n);
            std::vector<double> c;
            while (int(c.size()) < 2 * n) {
                const double x = u(rng), y = u(rng);
                if (disk && x * x + y * y > 1)
                    continue;
                c.push_back(x);
                c.push_back(y);
            }
            const QVector<int> expected = giftWrap(c);
            EXPECT_TRUE(sameCycle(expected, hullOf(c, false)));
            EXPECT_TRUE(sameCycle(expected, hullOf(c, true)));
        }
    }
}
