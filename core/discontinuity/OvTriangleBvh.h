#pragma once
// A bounding-volume hierarchy over the triangles of a surface, queried with
// one segment at a time. Built top-down with a binned surface-area
// heuristic; the depth stays below 64 so that the fixed traversal stack of
// a query can never overflow.

#include <cstdint>
#include <vector>

class OvTriangleBvh
{
public:
    // What a segment query found: the number of accepted hits, the first
    // accepted parameter and the last one (distances from the first end).
    struct Hit {
        int count = 0;
        double t1 = 0.0;
        double t2 = 0.0;
    };

    // A triangle in the form the test needs: first vertex, two edge vectors
    // and their cross product.
    struct Triangle {
        double p0[3];
        double e1[3];
        double e2[3];
        double n[3];
    };

    static constexpr int MaxDepth = 63;
    static constexpr int MaxLeafSize = 8;

    // points: x, y, z per point; triangles: three 0-based point indices each.
    void build(const double* points, const int* triangles, int numTriangles);

    // The segment from a to b: a unit direction from a and parameters from
    // 0 to the segment length, both ends included. A zero-length segment
    // hits nothing. No allocation.
    bool querySegment(const double a[3], const double b[3], Hit& hit) const;

    // The triangle test of the queries: barycentric coordinates down to
    // minus the double epsilon, t within [tmin, tmax]; a segment parallel to
    // the plane is no hit.
    static bool intersect(const Triangle& tri, const double o[3], const double d[3], double tmin, double tmax,
                          double& t);
    static Triangle makeTriangle(const double* p0, const double* p1, const double* p2);

    int numTriangles() const { return int(_triangles.size()); }
    int depth() const { return _depth; }
    // In leaf order.
    const std::vector<Triangle>& triangles() const { return _triangles; }

private:
    struct Node {
        double lo[3];
        double hi[3];
        int32_t first;  // leaf: first triangle; inner: left child (right child follows it)
        int32_t count;  // triangles of a leaf, 0 for an inner node
    };
    struct Builder;

    std::vector<Node> _nodes;
    std::vector<Triangle> _triangles;
    std::vector<int> _order;  // input index of each triangle in leaf order
    int _depth = 0;
};
