/*
 * Builds a tree of bounding boxes over triangles and finds where a segment hits them. build()
 * computes a box and a centre per triangle, and the Builder splits index ranges recursively by a
 * surface area cost. The triangles are then copied in leaf order, so a leaf is a plain range of
 * them. querySegment() walks the tree with a fixed stack, nearer child first, and calls
 * intersect() in the leaves. The stack relies on the depth limit that split() keeps.
 */
#include "discontinuity/OvTriangleBvh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr int NumBins = 16;
// Slack on the barycentric coordinates. Without it, rounding could let a segment through an edge
// shared by two triangles miss both.
constexpr double BaryTolerance = 2.220446049250313e-16;

// Starts inverted, so the first grow() sets both bounds and growing by an empty box changes
// nothing. Each grow() touches all axes, which is why empty() needs to look at one only.
struct Box {
    double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
    double hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};

    void grow(const double* p)
    {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    void grow(const Box& b)
    {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], b.lo[k]);
            hi[k] = std::max(hi[k], b.hi[k]);
        }
    }
    bool empty() const { return lo[0] > hi[0]; }
    // Half the surface is enough, as only ratios and comparisons of areas are used.
    double halfArea() const
    {
        if (empty())
            return 0.0;
        const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
        return dx * dy + dy * dz + dz * dx;
    }
};

// Smallest k with 2^k >= n, so 5 gives 3 and 1 gives 0: the number of halvings that bring n
// triangles down to single ones.
int ceilLog2(int n)
{
    int k = 0;
    while ((1 << k) < n && k < 31)
        ++k;
    return k;
}

inline void cross(const double* a, const double* b, double* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// Working data of one build. Boxes and centres are indexed by triangle number and never move; only
// the order is permuted, and nodes refer to ranges of it. The order and the nodes are the tree's
// own vectors, written in place, and pad must be set before the first setBox().
struct OvTriangleBvh::Builder {
    std::vector<Box> boxes;
    std::vector<double> centroids;  // 3 per triangle
    std::vector<int>& order;
    std::vector<Node>& nodes;
    double pad;
    int maxDepth = 0;

    Builder(std::vector<int>& o, std::vector<Node>& n) : order(o), nodes(n) {}

    void setBox(Node& node, int begin, int end) const
    {
        Box b;
        for (int i = begin; i < end; ++i)
            b.grow(boxes[size_t(order[size_t(i)])]);
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = b.lo[k] - pad;
            node.hi[k] = b.hi[k] + pad;
        }
    }

    // Splits [begin, end) and returns the split position, or begin for a leaf.
    int split(int begin, int end, int depth, double parentHalfArea)
    {
        const int n = end - begin;
        if (n <= 1)
            return begin;
        Box cb;
        for (int i = begin; i < end; ++i)
            cb.grow(&centroids[size_t(order[size_t(i)]) * 3]);
        // Once halving by index would just fit under the depth limit, it replaces the cost search.
        // Each halving lowers ceilLog2(n) by one while the depth grows by one, so their sum cannot
        // grow any further.
        const bool nearLimit = depth + ceilLog2(n) + 1 >= MaxDepth;
        bool degenerate = true;
        // True when all centres coincide, which leaves no axis to separate them on.
        for (int k = 0; k < 3; ++k)
            degenerate = degenerate && !(cb.hi[k] > cb.lo[k]);
        if (nearLimit || degenerate) {
            if (n <= MaxLeafSize)
                return begin;
            // n is at least 2 here, so both halves hold a triangle.
            return begin + n / 2;  // by index
        }

        double bestCost = DBL_MAX;
        int bestAxis = -1, bestBin = -1;
        for (int axis = 0; axis < 3; ++axis) {
            const double extent = cb.hi[axis] - cb.lo[axis];
            if (!(extent > 0.0))
                continue;
            const double scale = NumBins / extent;
            Box binBox[NumBins];
            int binCount[NumBins] = {};
            for (int i = begin; i < end; ++i) {
                const int t = order[size_t(i)];
                // With an extent of 8 the scale is 2: a centre 3 above the lower bound falls into
                // bin 6. The one at the upper bound would get 16 and is clamped to 15.
                const int b = std::min(NumBins - 1, int((centroids[size_t(t) * 3 + axis] - cb.lo[axis]) * scale));
                ++binCount[b];
                binBox[b].grow(boxes[size_t(t)]);
            }
            double rightArea[NumBins];
            int rightCount[NumBins];
            Box acc;
            int count = 0;
            // Sums up the bins from the right first, so the sweep from the left can price each cut
            // in one pass. Entry 0 is not filled, and the sweep reads from entry 1 on.
            for (int b = NumBins - 1; b > 0; --b) {
                acc.grow(binBox[b]);
                count += binCount[b];
                rightArea[b] = acc.halfArea();
                rightCount[b] = count;
            }
            Box left;
            int leftCount = 0;
            for (int b = 0; b < NumBins - 1; ++b) {
                left.grow(binBox[b]);
                leftCount += binCount[b];
                // A cut with an empty side separates nothing.
                if (leftCount == 0 || rightCount[b + 1] == 0)
                    continue;
                const double cost = left.halfArea() * leftCount + rightArea[b + 1] * rightCount[b + 1];
                if (cost < bestCost) {
                    bestCost = cost;
                    bestAxis = axis;
                    bestBin = b;
                }
            }
        }
        // Cost ratio 1: one traversal step costs one triangle test.
        const double splitCost = parentHalfArea > 0.0 ? 1.0 + bestCost / parentHalfArea : DBL_MAX;
        // No cut beat the starting cost: keep a small range as a leaf and halve a larger one by
        // index.
        if (bestAxis < 0)
            return n <= MaxLeafSize ? begin : begin + n / 2;
        // A leaf costs n triangle tests. With a parent half area of 10 and two sides of area 4
        // holding 2 triangles each, the split costs 1 + 16 / 10 = 2.6, less than 4, so it is made.
        // A range above MaxLeafSize is split at any cost.
        if (n <= MaxLeafSize && splitCost >= double(n))
            return begin;
        // The same bin formula as in the counting above. A different rounding here could move
        // triangles across the cut and even leave one side empty.
        const double scale = NumBins / (cb.hi[bestAxis] - cb.lo[bestAxis]);
        const double lo = cb.lo[bestAxis];
        const auto mid = std::partition(order.begin() + begin, order.begin() + end, [&](int t) {
            return std::min(NumBins - 1, int((centroids[size_t(t) * 3 + bestAxis] - lo) * scale)) <= bestBin;
        });
        return int(mid - order.begin());
    }

    void buildNode(int index, int begin, int end, int depth)
    {
        maxDepth = std::max(maxDepth, depth);
        setBox(nodes[size_t(index)], begin, end);
        // This reference is used only until the children are added, as emplace_back() may move the
        // nodes; after that the node is reached by its index.
        const Node& node = nodes[size_t(index)];
        Box b;
        for (int k = 0; k < 3; ++k)
            b.lo[k] = node.lo[k], b.hi[k] = node.hi[k];
        const int mid = split(begin, end, depth, b.halfArea());
        // A leaf: first and count give its range in the order, and a count above 0 is what marks
        // it.
        if (mid == begin || mid == end) {
            nodes[size_t(index)].first = begin;
            nodes[size_t(index)].count = end - begin;
            return;
        }
        // The children are added as a pair before either is built, so they are neighbours and
        // first alone locates both. A count of 0 marks an inner node.
        const int left = int(nodes.size());
        nodes.emplace_back();
        nodes.emplace_back();
        nodes[size_t(index)].first = left;
        nodes[size_t(index)].count = 0;
        buildNode(left, begin, mid, depth + 1);
        buildNode(left + 1, mid, end, depth + 1);
    }
};

OvTriangleBvh::Triangle OvTriangleBvh::makeTriangle(const double* p0, const double* p1, const double* p2)
{
    Triangle t;
    for (int k = 0; k < 3; ++k) {
        t.p0[k] = p0[k];
        t.e1[k] = p1[k] - p0[k];
        t.e2[k] = p2[k] - p0[k];
    }
    // The normal keeps its raw length, which cancels out in intersect(). For a triangle without
    // area it is zero, so such a triangle is never hit.
    cross(t.e1, t.e2, t.n);
    return t;
}

void OvTriangleBvh::build(const double* points, const int* triangles, int numTriangles)
{
    _nodes.clear();
    _triangles.clear();
    _order.clear();
    _depth = 0;
    // Leaves the tree without nodes, which querySegment() answers with no hit.
    if (numTriangles <= 0)
        return;
    Builder b(_order, _nodes);
    b.boxes.resize(size_t(numTriangles));
    b.centroids.resize(size_t(numTriangles) * 3);
    // Largest absolute coordinate, from which the pad of the boxes follows: about 1.8e-12 for
    // 1000. Below 1 the pad stays at its value for 1.
    double scale = 0.0;
    for (int t = 0; t < numTriangles; ++t) {
        Box& box = b.boxes[size_t(t)];
        for (int j = 0; j < 3; ++j) {
            const double* p = points + size_t(triangles[3 * t + j]) * 3;
            box.grow(p);
            for (int k = 0; k < 3; ++k)
                scale = std::max(scale, std::fabs(p[k]));
        }
        for (int k = 0; k < 3; ++k)
            b.centroids[size_t(t) * 3 + k] = 0.5 * (box.lo[k] + box.hi[k]);
    }
    // A few ulps of the scene, so that no hit the barycentric tolerance
    // accepts is pruned by a box.
    b.pad = 8.0 * DBL_EPSILON * std::max(scale, 1.0);
    _order.resize(size_t(numTriangles));
    for (int t = 0; t < numTriangles; ++t)
        _order[size_t(t)] = t;
    // A binary tree with at most one leaf per triangle has fewer than 2n nodes, so the vector does
    // not grow during the build.
    _nodes.reserve(size_t(2 * numTriangles));
    _nodes.emplace_back();
    b.buildNode(0, 0, numTriangles, 0);
    _depth = b.maxDepth;

    // Must follow buildNode(), which settles the order. From here on the range of a leaf indexes
    // _triangles directly.
    _triangles.reserve(size_t(numTriangles));
    for (int t : _order) {
        const int* v = triangles + 3 * t;
        _triangles.push_back(makeTriangle(points + size_t(v[0]) * 3, points + size_t(v[1]) * 3, points + size_t(v[2]) * 3));
    }
}

bool OvTriangleBvh::intersect(const Triangle& tri, const double o[3], const double d[3], double tmin, double tmax,
                              double& t)
{
    // Zero when the segment runs parallel to the triangle, also within its plane; both count as no
    // hit. The sign is not tested, so both sides of a triangle can be hit.
    const double det = dot(tri.n, d);
    if (det == 0.0)
        return false;
    const double inv = 1.0 / det;
    const double c[3] = {tri.p0[0] - o[0], tri.p0[1] - o[1], tri.p0[2] - o[2]};
    double r[3];
    cross(d, c, r);
    // Solves o + t * d = p0 + u * e1 + v * e2 by triple products. For the triangle (0,0,0),
    // (1,0,0), (0,1,0) and a ray from (0.25,0.25,1) along (0,0,-1), det is -1, u and v are 0.25, w
    // is 0.5 and t is 1.
    const double u = -dot(r, tri.e2) * inv;
    const double v = dot(r, tri.e1) * inv;
    const double w = 1.0 - u - v;
    if (u < -BaryTolerance || v < -BaryTolerance || w < -BaryTolerance)
        return false;
    const double tt = dot(tri.n, c) * inv;
    // Both bounds are inclusive, and the negated form also turns away a NaN. The caller's t is
    // written on a hit only.
    if (!(tt >= tmin && tt <= tmax))
        return false;
    t = tt;
    return true;
}

bool OvTriangleBvh::querySegment(const double a[3], const double b[3], Hit& hit) const
{
    hit = Hit();
    if (_nodes.empty())
        return false;
    const double diff[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::sqrt(dot(diff, diff));
    // Without length there is no direction to normalize.
    if (!(length > 0.0))
        return false;
    // A unit direction makes every t a distance from a, with the whole segment running from 0 to
    // length.
    const double d[3] = {diff[0] / length, diff[1] / length, diff[2] / length};
    double inv[3];
    for (int k = 0; k < 3; ++k)
        inv[k] = d[k] != 0.0 ? 1.0 / d[k] : 0.0;
    double tmax = length;

    // Entry parameter of a box, or a negative value when the segment misses it.
    const auto enter = [&](const Node& node) {
        // Starting at 0 gives 0 for a segment that begins inside the box, so a negative result can
        // only mean a miss.
        double t0 = 0.0, t1 = tmax;
        for (int k = 0; k < 3; ++k) {
            // The segment has no extent along this axis, so it is either between the two planes
            // all the way or misses the box; inv is not used then.
            if (d[k] == 0.0) {
                if (a[k] < node.lo[k] || a[k] > node.hi[k])
                    return -1.0;
                continue;
            }
            double near = (node.lo[k] - a[k]) * inv[k], far = (node.hi[k] - a[k]) * inv[k];
            if (near > far)
                std::swap(near, far);
            t0 = std::max(t0, near);
            t1 = std::min(t1, far);
            if (t0 > t1)
                return -1.0;
        }
        return t0;
    };

    struct Entry {
        int node;
        double t;
    };
    // Each inner node is popped before its children are pushed, so the stack grows by at most one
    // entry per level and the depth limit bounds it.
    Entry stack[MaxDepth + 1];
    int top = 0;
    const double rootT = enter(_nodes[0]);
    if (rootT < 0.0)
        return false;
    stack[top++] = {0, rootT};
    while (top > 0) {
        const Entry e = stack[--top];
        // tmax may have shrunk since this node was pushed.
        if (e.t > tmax)
            continue;
        const Node& node = _nodes[size_t(e.node)];
        if (node.count > 0) {
            for (int i = node.first; i < node.first + node.count; ++i) {
                double t = 0.0;
                if (!intersect(_triangles[size_t(i)], a, d, 0.0, tmax, t))
                    continue;
                // t1 keeps the first accepted hit and t2 the latest. As tmax shrinks to each hit,
                // a later one counts only when it is no farther away, so t2 <= t1. Crossings at 5
                // and then 3 give t1 = 5, t2 = 3 and a count of 2; met the other way round, the
                // one at 5 is dropped. Two triangles hit at the same t both count.
                if (hit.count == 0)
                    hit.t1 = t;
                hit.t2 = t;
                ++hit.count;
                tmax = t;
            }
            continue;
        }
        const double tl = enter(_nodes[size_t(node.first)]);
        const double tr = enter(_nodes[size_t(node.first) + 1]);
        // The nearer child goes on top, so it is walked first.
        if (tl >= 0.0 && tr >= 0.0) {
            if (tl <= tr) {
                stack[top++] = {node.first + 1, tr};
                stack[top++] = {node.first, tl};
            } else {
                stack[top++] = {node.first, tl};
                stack[top++] = {node.first + 1, tr};
            }
        } else if (tl >= 0.0) {
            stack[top++] = {node.first, tl};
        } else if (tr >= 0.0) {
            stack[top++] = {node.first + 1, tr};
        }
    }
    return hit.count > 0;
}
