#pragma once
// Gauss attributes of a cell group set turned into node attributes. Element
// based: every active element extrapolates to its own nodes and each node
// averages what it receives (nodes of the mesh no active element of the
// set reaches end with zero). Node based: every node of the set
// interpolates the integration points of the active cells around it,
// falling back on inverse distance where the method cannot be solved.
// False, before anything is written, when the interpolator cannot be built.

#include "interpolator/OvInterpolator.h"

class OvCellGroupSet;
class OvGaussAccessor;

enum OvInterpolatorAveraging {
    OV_AVERAGING_MEAN = 0,  // "mean": every element counts the same
    OV_AVERAGING_SIZE = 1   // "area": weighted by length, area or volume
};

namespace OvMeshGaussToElementNodeInterpolator {

// Node attribute i receives Gauss attribute i.
bool elementBasedInterpolation(OvInterpolatorType type, const QVariant& param, OvInterpolatorAveraging averaging,
                               const QList<const OvGaussAccessor*>& gauss, const QList<OvValueAccessor*>& nodes,
                               const OvValueAccessor* coords, const OvCellGroupSet* cells);
bool elementBasedInterpolation(OvInterpolatorType type, const QVariant& param, OvInterpolatorAveraging averaging,
                               const OvGaussAccessor* gauss, OvValueAccessor* node, const OvValueAccessor* coords,
                               const OvCellGroupSet* cells);
bool nodeBasedInterpolation(OvInterpolatorType type, const QVariant& param, bool closest,
                            const QList<const OvGaussAccessor*>& gauss, const QList<OvValueAccessor*>& nodes,
                            const OvValueAccessor* coords, const OvCellGroupSet* cells);
bool nodeBasedInterpolation(OvInterpolatorType type, const QVariant& param, bool closest,
                            const OvGaussAccessor* gauss, OvValueAccessor* node, const OvValueAccessor* coords,
                            const OvCellGroupSet* cells);

}  // namespace OvMeshGaussToElementNodeInterpolator
