#include "discontinuity/OvTriSurfaceDiscontinuity.h"
#include <cstdlib>
OvTriSurfaceDiscontinuity::~OvTriSurfaceDiscontinuity() { clearGeometry(); }
void OvTriSurfaceDiscontinuity::clearGeometry()
{
    std::free(_points);
    std::free(_triangles);
    _points = nullptr;
    _triangles = nullptr;
    _numPoints = _numTriangles = 0;
}
void OvTriSurfaceDiscontinuity::setGeometry(double* coords, int numPoints, int* items, int numItems)
{
    clearGeometry();
    _points = coords;
    _numPoints = numPoints;
    _triangles = items;
    _numTriangles = numItems;
}
