#pragma once

#include <QVector3D>

#include <cstddef>
#include <vector>

namespace iMesh {

class Slice;

// Tetrahedra and hexahedra over single-precision nodes; node indices count
// from 0. An element of 8 nodes is a hexahedron, one of 4 a tetrahedron.
struct VolumeMesh
{
    std::vector<QVector3D> nodes;
    std::vector<std::vector<int>> elements;

    // Appends one point per edge of the element that crosses the polygon of
    // the given corners (fanned from corner 0), at most one per edge.
    void collectEdgeCuts(std::size_t element, const std::vector<QVector3D>& corners, Slice& slice) const;
};

} // namespace iMesh
