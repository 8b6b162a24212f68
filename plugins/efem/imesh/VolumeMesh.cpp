/*
 * Finds where the edges of a tetrahedron or hexahedron pass through a convex fracture polygon. The
 * polygon is split into triangles that share corner 0, each edge is tested against them in turn,
 * and the first hit is appended to the slice.
 */
#include "imesh/VolumeMesh.h"

#include "imesh/Slice.h"

#include <cmath>

namespace iMesh {

namespace {

struct Edge
{
    int first, second;
};

// The position in these tables is stored as the slice point's edge number, so reordering them
// changes the recorded numbers.
const std::vector<Edge> hexahedronEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                           {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
const std::vector<Edge> tetrahedronEdges = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

// Exact in single precision, no tolerance: an end on the plane gives the end
// itself, so edges through one node meet in one position.
bool segmentCrossesTriangle(const QVector3D& t0, const QVector3D& t1, const QVector3D& t2, const QVector3D& a,
                            const QVector3D& b, QVector3D& point)
{
    const QVector3D n = QVector3D::crossProduct(t2 - t0, t1 - t0);
    const float dA = QVector3D::dotProduct(a - t0, n);
    const float dB = QVector3D::dotProduct(b - t0, n);
    // Both ends strictly on one side miss the plane; an edge lying in the plane is not counted
    // either.
    if (dA * dB > 0.0f || (dA == 0.0f && dB == 0.0f))
        return false;
    const float d = dA - dB;
    const QVector3D m = QVector3D::crossProduct(a - t0, b - t0);
    // Divided by d, e2 and e1 are the weights of t1 and t2 at the crossing. Comparing with d
    // instead avoids the division.
    const float e2 = -QVector3D::dotProduct(t2 - t0, m);
    const float e1 = QVector3D::dotProduct(t1 - t0, m);
    const float ad = std::abs(d);
    if (e2 * d < 0.0f || std::abs(e2) > ad || e1 * d < 0.0f || std::abs(e1) > ad || std::abs(e1 + e2) > ad)
        return false;
    if (dA == 0.0f)
        point = a;
    else if (dB == 0.0f)
        point = b;
    else
        point = a + (dA / d) * (b - a);
    return true;
}

} // namespace

void VolumeMesh::collectEdgeCuts(std::size_t element, const std::vector<QVector3D>& corners, Slice& slice) const
{
    const std::vector<int>& cell = elements[element];
    const std::vector<Edge>& edges = cell.size() == 8 ? hexahedronEdges : tetrahedronEdges;
    const int n = int(corners.size());
    for (int e = 0; e < int(edges.size()); ++e) {
        const QVector3D& a = nodes[std::size_t(cell[std::size_t(edges[std::size_t(e)].first)])];
        const QVector3D& b = nodes[std::size_t(cell[std::size_t(edges[std::size_t(e)].second)])];
        QVector3D point;
        // Five corners give the triangles (3, 4, 0), (2, 3, 0), (1, 2, 0).
        for (int c = n; c >= 3; --c) {
            if (segmentCrossesTriangle(corners[std::size_t(c - 2)], corners[std::size_t(c - 1)], corners[0], a, b, point)) {
                slice.points.push_back({e, point});
                break;
            }
        }
    }
}

} // namespace iMesh
