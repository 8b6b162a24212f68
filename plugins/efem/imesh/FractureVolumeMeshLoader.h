#pragma once

#include "imesh/VolumeMesh.h"

#include <QVector3D>

#include <memory>
#include <vector>

namespace iMesh {

// An accepted fracture polygon: its position in the loaded list and its
// corners, collinear ones removed.
struct FracturePolygon
{
    unsigned int number;
    std::vector<QVector3D> points;
};

// Builds a volume mesh from plain node and element lists and keeps the
// fracture polygons that are simple and convex with three or more
// non-collinear corners. Reports on the standard output stream.
class FractureVolumeMeshLoader
{
public:
    virtual ~FractureVolumeMeshLoader();

    // Nodes: x, y, z each (missing values read 0). Elements: 1-based node
    // numbers, 4 or 8 of them. Fractures: x, y, z of the corners in turn.
    // Answers the mesh (owned by the loader), null when no polygon passed.
    VolumeMesh* load(const std::vector<std::vector<double>>& nodes, const std::vector<std::vector<int>>& elements,
                     const std::vector<std::vector<double>>& fractures);
    void addFracture(const std::vector<double>& values);
    const std::vector<FracturePolygon>& fractures() const { return _fractures; }

private:
    void addElement(const std::vector<int>& numbers, std::size_t position);

    std::unique_ptr<VolumeMesh> _volumeMesh;
    std::vector<FracturePolygon> _fractures;
    std::vector<QVector3D> _nodes;
    std::vector<std::vector<int>> _elements;
    int _fractureNumber = 0;
};

} // namespace iMesh
