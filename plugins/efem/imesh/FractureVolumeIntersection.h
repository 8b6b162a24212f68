#pragma once

#include "imesh/FractureVolumeMeshLoader.h"
#include "imesh/Slice.h"

#include <map>
#include <vector>

namespace iMesh {

struct FractureSliceSet
{
    std::vector<QVector3D> points;
    std::vector<Slice> slices;
};

// Slices a volume mesh with fracture polygons: per fracture and element the
// polygon where the element's edges cross the fracture. Slices of a fracture
// are kept in element order however many threads run.
class FractureVolumeIntersection
{
public:
    FractureVolumeIntersection(const VolumeMesh* volumeMesh, const std::vector<FracturePolygon>& fractures);

    unsigned int computeSlices(bool serial);
    unsigned int computeFractureSlices(unsigned int fracture, bool serial);
    // Appends the distinct slice points (x, y, z), ordered by their exact
    // coordinates, and one record per slice: element + 1, fracture + 1, area,
    // then (edge + 1, point number from 1) per slice point.
    bool saveValues(std::vector<std::vector<double>>& points, std::vector<std::vector<double>>& records) const;

    // Threads of the element loop: one fewer than the processors, at least 1,
    // unless set.
    void setThreads(int threads);

private:
    int _threads;
    const VolumeMesh* _volumeMesh;
    std::map<unsigned int, FractureSliceSet> _fractureSlices;
};

} // namespace iMesh
