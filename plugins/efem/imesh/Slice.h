#pragma once

#include <QVector3D>

#include <vector>

namespace iMesh {

// Where edge `edge` of an element's edge table crosses a fracture.
struct SlicePoint
{
    int edge;
    QVector3D position;
};

// The convex polygon in which one fracture cuts one element.
class Slice
{
public:
    unsigned int element = 0;
    std::vector<SlicePoint> points;

    // Drops every point closer than 1e-5 to an earlier one; empties a slice
    // left with fewer than 3 points.
    void removeDuplicatePoints();
    // Puts the points after the first in counter-clockwise order about the
    // normal, as seen from the first.
    void orderAround(const QVector3D& normal);
    float area() const;
};

} // namespace iMesh
