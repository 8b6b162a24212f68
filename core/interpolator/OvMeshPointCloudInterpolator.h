/*
 * Declares thirty-two free functions under sixteen names that carry field values from one set of
 * points to another. The names cross four choices: node or Gauss point source, node or Gauss point
 * destination, one field or a list (the M names), and plain or spline method; each name is then
 * overloaded on the container of the destination points. In every call the index decides which
 * source points take part, src supplies their values, dest names the points to compute and dst
 * receives the results. The header holds no state, so everything a transfer needs arrives through
 * its parameters and the result reports whether it ran.
 */
#pragma once
// Whole-mesh transfers from the nodes or Gauss points a spatial index covers
// to every node of a mesh or node set (or every Gauss point of an element
// mesh or cell group set). The plain functions apply a cloud interpolator at
// each destination point (falling back on inverse distance where mls cannot
// be solved); the spline functions solve one compactly supported radial
// basis system per component first. Destinations without any source within
// reach receive zeros. Every function returns false before writing anything
// when it cannot start; the spline functions log their errors.

#include "interpolator/OvInterpolator.h"
#include "interpolator/OvPointCloudSearchDomain.h"

// Forward declarations are enough because these types appear below only behind pointers and
// references; a caller that uses the objects needs their own headers. OvMesh and OvValueAccessor
// are used below but not declared here, so they have to arrive through the two includes, and
// trimming those can break this header.
class OvElementMesh;
class OvCellGroupSet;
class OvGaussAccessor;
class OvLogCategory;
class OvNodeSet;
class OvNumSolver;
class OvSpatialIndex;

namespace OvMeshPointCloudInterpolator {

using GaussList = QList<const OvGaussAccessor*>;
using WGaussList = QList<OvGaussAccessor*>;
using NodeList = QList<const OvValueAccessor*>;
using WNodeList = QList<OvValueAccessor*>;

// Plain functions: type and parameter of a cloud interpolator ("default":
// idw), then the search, the sources, the destination.
bool gaussToGaussInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvGaussAccessor* src,
                               const OvCellGroupSet* dest, bool activeOnly, OvGaussAccessor* dst,
                               const OvLogCategory& logger);
// The fallback for mls is chosen per destination point, so one call can mix both methods. As an
// example, a linear basis in 3D has four unknowns, so a point with three sources in reach cannot
// be fitted and takes the inverse distance value, while its neighbour with six well spread sources
// can keep the fit.
bool gaussToGaussInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvGaussAccessor* src,
                               const OvElementMesh* dest, bool activeOnly, OvGaussAccessor* dst,
                               const OvLogCategory& logger);
// The const on dst covers the list, not what it points to: the accessors inside are still written.
// Copying such a list copies pointers, never field data.
bool gaussToGaussMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                                OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const GaussList& src,
                                const OvCellGroupSet* dest, bool activeOnly, const WGaussList& dst,
                                const OvLogCategory& logger);
// A WGaussList does not convert to a GaussList, since QList instances of different element types
// are unrelated. Fields that were just written must be put in a new list of const pointers before
// they can serve as src.
bool gaussToGaussMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                                OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const GaussList& src,
                                const OvElementMesh* dest, bool activeOnly, const WGaussList& dst,
                                const OvLogCategory& logger);
// Functions that write to nodes have no activeOnly flag. To restrict the destination, use the
// overload that takes a node set.
bool gaussToNodeInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvGaussAccessor* src,
                              const OvMesh* dest, OvValueAccessor* dst, const OvLogCategory& logger);
bool gaussToNodeInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvGaussAccessor* src,
                              const OvNodeSet* dest, OvValueAccessor* dst, const OvLogCategory& logger);
// All fields of src share one index, one domain and one search value. Fields that need different
// source points or a different reach need separate calls.
bool gaussToNodeMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const GaussList& src,
                               const OvMesh* dest, const WNodeList& dst, const OvLogCategory& logger);
bool gaussToNodeMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const GaussList& src,
                               const OvNodeSet* dest, const WNodeList& dst, const OvLogCategory& logger);
// The index must cover nodes here, and Gauss points in the gaussTo functions. Both cases use the
// same OvSpatialIndex type, so the compiler cannot catch a mix-up.
bool nodeToGaussInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvValueAccessor* src,
                              const OvCellGroupSet* dest, bool activeOnly, OvGaussAccessor* dst,
                              const OvLogCategory& logger);
bool nodeToGaussInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvValueAccessor* src,
                              const OvElementMesh* dest, bool activeOnly, OvGaussAccessor* dst,
                              const OvLogCategory& logger);
bool nodeToGaussMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const NodeList& src,
                               const OvCellGroupSet* dest, bool activeOnly, const WGaussList& dst,
                               const OvLogCategory& logger);
bool nodeToGaussMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const NodeList& src,
                               const OvElementMesh* dest, bool activeOnly, const WGaussList& dst,
                               const OvLogCategory& logger);
// A zero in dst can mean a computed zero or no source in reach, and the return value does not tell
// them apart. With the radius domain and a search value of 2, a node whose nearest source is 3
// away receives 0, not that source's value.
bool nodeToNodeInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                             OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvValueAccessor* src,
                             const OvMesh* dest, OvValueAccessor* dst, const OvLogCategory& logger);
bool nodeToNodeInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                             OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvValueAccessor* src,
                             const OvNodeSet* dest, OvValueAccessor* dst, const OvLogCategory& logger);
bool nodeToNodeMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const NodeList& src,
                              const OvMesh* dest, const WNodeList& dst, const OvLogCategory& logger);
bool nodeToNodeMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const NodeList& src,
                              const OvNodeSet* dest, const WNodeList& dst, const OvLogCategory& logger);

// Spline functions: sources within the support of each source's basis
// function (radius domain: the search value; closest domain: 1.5 times the
// distance to the farthest of the point's N + 1 closest).
bool gaussToGaussSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const OvGaussAccessor* src, const OvCellGroupSet* dest, bool activeOnly,
                                     OvGaussAccessor* dst, OvNumSolver* solver, const OvLogCategory& logger);
// Worked example for the closest domain: with N = 8, if the farthest of a source's nine closest
// points is 2.0 away, its support is 1.5 * 2.0 = 3.0. Supports thus differ between sources, and
// reach can be one-way: of two sources 2 apart with supports 3.0 and 1.5, only the first reaches
// the other. A matrix built from such supports need not be symmetric, which matters when choosing
// the solver.
bool gaussToGaussSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const OvGaussAccessor* src, const OvElementMesh* dest, bool activeOnly,
                                     OvGaussAccessor* dst, OvNumSolver* solver, const OvLogCategory& logger);
// The number of systems follows the components: a scalar field needs one solve, a field of three
// components needs three.
bool gaussToGaussSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                      const GaussList& src, const OvCellGroupSet* dest, bool activeOnly,
                                      const WGaussList& dst, OvNumSolver* solver, const OvLogCategory& logger);
bool gaussToGaussSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                      const GaussList& src, const OvElementMesh* dest, bool activeOnly,
                                      const WGaussList& dst, OvNumSolver* solver, const OvLogCategory& logger);
bool gaussToNodeSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const OvGaussAccessor* src, const OvMesh* dest, OvValueAccessor* dst,
                                    OvNumSolver* solver, const OvLogCategory& logger);
// Solving comes before any destination is evaluated and depends on the sources, so a small node
// set shortens the evaluation but not the solve.
bool gaussToNodeSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const OvGaussAccessor* src, const OvNodeSet* dest, OvValueAccessor* dst,
                                    OvNumSolver* solver, const OvLogCategory& logger);
// Inverse distance gives a weighted average, which stays between the smallest and largest source
// value. A sum of basis functions has no such bound and can overshoot, so a quantity that must
// stay positive may need checking afterwards.
bool gaussToNodeSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const GaussList& src, const OvMesh* dest, const WNodeList& dst,
                                     OvNumSolver* solver, const OvLogCategory& logger);
bool gaussToNodeSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const GaussList& src, const OvNodeSet* dest, const WNodeList& dst,
                                     OvNumSolver* solver, const OvLogCategory& logger);
bool nodeToGaussSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const OvValueAccessor* src, const OvCellGroupSet* dest, bool activeOnly,
                                    OvGaussAccessor* dst, OvNumSolver* solver, const OvLogCategory& logger);
bool nodeToGaussSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const OvValueAccessor* src, const OvElementMesh* dest, bool activeOnly,
                                    OvGaussAccessor* dst, OvNumSolver* solver, const OvLogCategory& logger);
bool nodeToGaussSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const NodeList& src, const OvCellGroupSet* dest, bool activeOnly,
                                     const WGaussList& dst, OvNumSolver* solver, const OvLogCategory& logger);
bool nodeToGaussSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const NodeList& src, const OvElementMesh* dest, bool activeOnly,
                                     const WGaussList& dst, OvNumSolver* solver, const OvLogCategory& logger);
// Source positions should be distinct. In the radius domain, two sources at the same place give
// identical equations, so their system has no unique solution.
bool nodeToNodeSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                   const OvValueAccessor* src, const OvMesh* dest, OvValueAccessor* dst,
                                   OvNumSolver* solver, const OvLogCategory& logger);
bool nodeToNodeSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                   const OvValueAccessor* src, const OvNodeSet* dest, OvValueAccessor* dst,
                                   OvNumSolver* solver, const OvLogCategory& logger);
bool nodeToNodeSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const NodeList& src, const OvMesh* dest, const WNodeList& dst, OvNumSolver* solver,
                                    const OvLogCategory& logger);
bool nodeToNodeSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const NodeList& src, const OvNodeSet* dest, const WNodeList& dst,
                                    OvNumSolver* solver, const OvLogCategory& logger);

}  // namespace OvMeshPointCloudInterpolator
