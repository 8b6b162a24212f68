#include "imesh/Slice.h"

#include <algorithm>
#include <cmath>

namespace iMesh {

void Slice::removeDuplicatePoints()
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QVector3D p = points[i].position;
        points.erase(std::remove_if(points.begin() + std::ptrdiff_t(i) + 1, points.end(),
                                    [&p](const SlicePoint& q) { return q.position.distanceToPoint(p) < 1e-5f; }),
                     points.end());
    }
    if (points.size() < 3)
        points.clear();
}

// Angles from the first point against the direction to the centroid lie in
// one half-turn for a convex polygon, so sorting them is a strict order
// (a cross-product comparison is not, once rounding makes near-collinear
// points disagree).
void Slice::orderAround(const QVector3D& normal)
{
    if (points.size() < 3)
        return;
    const QVector3D o = points.front().position;
    QVector3D c;
    for (const SlicePoint& p : points)
        c += p.position;
    const QVector3D u = c / float(points.size()) - o;
    std::vector<std::pair<float, SlicePoint>> keyed;
    keyed.reserve(points.size() - 1);
    for (auto p = points.begin() + 1; p != points.end(); ++p) {
        const QVector3D v = p->position - o;
        keyed.emplace_back(std::atan2(QVector3D::dotProduct(normal, QVector3D::crossProduct(u, v)),
                                      QVector3D::dotProduct(u, v)),
                           *p);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        points[i + 1] = keyed[i].second;
}

float Slice::area() const
{
    if (points.size() < 3)
        return 0.0f;
    QVector3D c;
    for (const SlicePoint& p : points)
        c += p.position;
    c /= float(points.size());
    QVector3D sum;
    for (std::size_t j = 0; j < points.size(); ++j)
        sum += QVector3D::crossProduct(points[j].position - c, points[(j + 1) % points.size()].position - c);
    return 0.5f * sum.length();
}

} // namespace iMesh
