// The node-to-segment search of the contact: each slave node once, with the
// nearest master edge that holds its projection strictly inside (the earlier
// one on a tie). Hand-placed layouts with known answers, and random ones
// against a search over every edge.

#include "mechanics/OvpMechanicalContact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>

namespace {

using Edge = OvpMechanicalContact::Edge;
using Triple = std::tuple<int, int, int>;

Edge edge(int n1, int n2, arma::vec2 x1, arma::vec2 x2)
{
    Edge e;
    e.node1 = n1;
    e.node2 = n2;
    e.x1 = x1;
    e.x2 = x2;
    return e;
}

std::vector<Triple> search(const std::vector<Edge>& master, const std::vector<Edge>& slave)
{
    std::vector<OvpMechanicalContact::Pair> pairs;
    OvpMechanicalContact().nodeToSurfaceSearch(master, slave, pairs);
    std::vector<Triple> out;
    for (const auto& p : pairs)
        out.emplace_back(p.slave, p.s1, p.s2);
    return out;
}

// Every master edge for every slave node, in list order.
std::vector<Triple> everyEdge(const std::vector<Edge>& master, const std::vector<Edge>& slave)
{
    std::vector<Triple> out;
    std::vector<int> searched;
    for (const Edge& se : slave)
        for (int j = 0; j < 2; ++j) {
            const int node = j == 0 ? se.node1 : se.node2;
            if (std::find(searched.begin(), searched.end(), node) != searched.end())
                continue;
            searched.push_back(node);
            const arma::vec2& P = j == 0 ? se.x1 : se.x2;
            double best = std::numeric_limits<double>::infinity();
            const Edge* nearest = nullptr;
            for (const Edge& me : master) {
                const double dx = me.x2(0) - me.x1(0), dy = me.x2(1) - me.x1(1);
                const double len = std::sqrt(dx * dx + dy * dy);
                const double px = P(0) - me.x1(0), py = P(1) - me.x1(1);
                const double xi = (px * dx + py * dy) / (len * len);
                if (len == 0.0 || !(xi > 0.0 && xi < 1.0))
                    continue;
                const double distance = std::abs(py * dx - px * dy) / len;
                if (distance < best) {
                    best = distance;
                    nearest = &me;
                }
            }
            if (nearest)
                out.emplace_back(node, nearest->node1, nearest->node2);
        }
    return out;
}

TEST(SolidFemPhysicsContactSearch, HandPlacedLayouts)
{
    // Master: 0-1 on y = 0 over [0, 2], 1-2 over [2, 4], 3-4 on y = 1 over
    // [0, 2] (a copy of 0-1 lifted), 5-6 of no length at (1, 0.5), 7-8 with
    // a coordinate that is not a number.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Edge> master = {edge(0, 1, {0, 0}, {2, 0}), edge(1, 2, {2, 0}, {4, 0}),
                                      edge(3, 4, {0, 1}, {2, 1}), edge(5, 6, {1, 0.5}, {1, 0.5}),
                                      edge(7, 8, {nan, 0.2}, {3, 0.2})};
    const struct {
        const char* name;
        std::vector<Edge> slave;
        std::vector<Triple> pairs;
    } cases[] = {
        {"nearest, not first: 0.3 below the upper edge", {edge(10, 11, {1, 0.7}, {3, 0.2})}, {{10, 3, 4}, {11, 1, 2}}},
        {"half way between two edges: the earlier", {edge(10, 11, {1.5, 0.5}, {1.5, -0.5})}, {{10, 0, 1}, {11, 0, 1}}},
        {"on a master node: not that edge's, none", {edge(10, 11, {2, 0.1}, {0, -1})}, {}},
        {"beyond every edge", {edge(10, 11, {-1, 0}, {5, 3})}, {}},
        {"a chain: the shared node once, three nodes",
         {edge(10, 11, {0.5, 0.1}, {1.5, 0.1}), edge(11, 12, {1.5, 0.1}, {2.5, 0.1})},
         {{10, 0, 1}, {11, 0, 1}, {12, 1, 2}}},
        {"far above a short edge", {edge(10, 11, {3, 1000}, {3, -1000})}, {{10, 1, 2}, {11, 1, 2}}},
        {"a slave node that is not a number", {edge(10, 11, {nan, 0.1}, {1, 0.1})}, {{11, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search(master, c.slave), c.pairs);
    }
    // A tie whose earlier edge the grid reaches last: edge 0 lies 2.5 above
    // (0.5, 0), edge 1 2.5 to its right; short edges along y = -5 make the
    // cells small.
    std::vector<Edge> tie = {edge(0, 1, {-1, 2.5}, {2, 2.5}), edge(2, 3, {3, -5}, {3, 5})};
    for (int k = 0; k < 400; ++k)
        tie.push_back(edge(4 + 2 * k, 5 + 2 * k, {-1 + 0.01 * k, -5}, {-0.995 + 0.01 * k, -5}));
    EXPECT_EQ(search(tie, {edge(1000, 1001, {0.5, 0}, {0.5, 0})}), (std::vector<Triple>{{1000, 0, 1}, {1001, 0, 1}}));
    EXPECT_TRUE(search({}, cases[0].slave).empty());
    EXPECT_TRUE(search(master, {}).empty());
}

TEST(SolidFemPhysicsContactSearch, RandomLayoutsMatchASearchOverEveryEdge)
{
    // Edges of every length and direction, repeated ones (ties), edges of
    // no length, slave nodes on master nodes and far outside the masters.
    std::mt19937 rng(38);
    std::uniform_real_distribution<double> at(-10.0, 10.0), step(-1.0, 1.0);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int layout = 0; layout < 20; ++layout) {
        SCOPED_TRACE(layout);
        std::vector<Edge> master, slave;
        for (int k = 0; k < 300; ++k) {
            const arma::vec2 a{at(rng), at(rng)};
            const double scale = kind(rng) == 0 ? 8.0 : 1.0;
            const arma::vec2 b = kind(rng) == 0 ? a : arma::vec2(a + scale * arma::vec2{step(rng), step(rng)});
            master.push_back(edge(2 * k, 2 * k + 1, a, b));
            if (kind(rng) == 0)
                master.push_back(master[size_t(rng() % master.size())]);
        }
        for (int k = 0; k < 300; ++k) {
            const int n = 10000 + k;
            const int which = kind(rng);
            const arma::vec2 a = which == 0   ? master[size_t(rng() % master.size())].x2
                                 : which == 1 ? arma::vec2{30.0 * step(rng), 30.0 * step(rng)}
                                              : arma::vec2{at(rng), at(rng)};
            // Every third slave edge continues the previous one.
            if (k % 3 && !slave.empty())
                slave.push_back(edge(slave.back().node2, n, slave.back().x2, a));
            else
                slave.push_back(edge(n + 5000, n, {at(rng), at(rng)}, a));
        }
        const std::vector<Triple> expected = everyEdge(master, slave);
        EXPECT_GT(expected.size(), 100u);
        EXPECT_EQ(search(master, slave), expected);
    }
}

}  // namespace
