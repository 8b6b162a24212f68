#include "interpolator/OvMeshPointCloudInterpolator.h"

#include "interpolator/OvInterpolatorDataBindings.h"
#include "interpolator/OvInterpolatorNodeCoordinateSets.h"
#include "interpolator/OvMeshNodeSet.h"
#include "interpolator/OvNodeCloudToPointInterpolator.h"

#include "log/OvLogCategory.h"
#include "mesh/OvMesh.h"
#include "mesh/OvNodeSet.h"
#include "model/OvNumSolver.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "solver/OvSolverMatrix.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvMeshPointCloudInterpolator", text);
}

// Destination coordinates in the unit the sources are searched in.
OvValueAccessor* destinationCoords(const OvMesh* mesh, const OvSpatialIndex* index, const OvLogCategory& logger)
{
    // unit() is not const on the accessor interface, though it only reads.
    const Unit unit = const_cast<OvValueAccessor*>(index->coordAccessor())->unit();
    return mesh->nodeCoordAccessor(unit, logger);
}

// A destination point out of reach of every source gets zeros of the
// destination's size: an empty or stale working value must never be stored.
template <class Interpolator>
void cloudTransfer(const Interpolator& main, const Interpolator& fallback, OvInterpolatorInOutDataBinding& dest)
{
    QList<arma::Col<double>> values;
    arma::Col<double> zero;
    OvCRVector x;
    dest.reset();
    for (int p = 0; p < dest.size(); ++p) {
        dest.coordinate(x);
        int found = main.interpolate(x, values, -1);
        if (found == -1)
            found = fallback.interpolate(x, values, -1);
        for (int k = 0; k < dest.numValues(); ++k) {
            if (found == 0) {
                zero.zeros(dest.valueSize(k));
                dest.setValue(k, zero.memptr());
            } else {
                dest.setValue(k, values[k].memptr());
            }
        }
        dest.next();
    }
}

// Wendland's C2 function, zero from r = 1 on.
double wendland(double r)
{
    if (r >= 1.0)
        return 0.0;
    const double a = 1.0 - r;
    return a * a * a * a * (4.0 * r + 1.0);
}

// The source side of a spline call: its points and values, and neighbour
// queries that name the sources by point index.
class SplineSources
{
public:
    virtual ~SplineSources() = default;
    virtual OvInterpolatorInputDataBinding& values() = 0;
    virtual int count() const = 0;
    virtual void within(const arma::Col<double>& x, double radius, QList<int>& points, QList<double>& sqDist) = 0;
    virtual void closest(const arma::Col<double>& x, int n, QList<int>& points, QList<double>& sqDist) = 0;
};

class NodeSources : public SplineSources
{
public:
    NodeSources(const OvSpatialIndex* index, const QList<const OvValueAccessor*>& src)
        : _index(index), _set(index->mesh(), index->coordAccessor()), _in(&_set, src)
    {
    }
    OvInterpolatorInputDataBinding& values() override { return _in; }
    int count() const override { return _set.size(); }
    void within(const arma::Col<double>& x, double radius, QList<int>& points, QList<double>& sqDist) override
    {
        _index->getClosestNodes(x, radius, points, sqDist);
    }
    void closest(const arma::Col<double>& x, int n, QList<int>& points, QList<double>& sqDist) override
    {
        _index->getClosestNodes(x, n, points, sqDist);
    }

private:
    const OvSpatialIndex* _index;
    OvInterpolatorMeshNodesCoordinateSetBinding _set;
    OvInterpolatorMNodeDataBinding _in;
};

// Solves A X = F with A(i, j) = phi(d_ij / R_j) and evaluates the
// interpolant at every destination point, attribute by attribute.
bool splineSolve(SplineSources& src, const arma::Col<double>& R, double searchRadius, quint64 reserve,
                 OvInterpolatorInOutDataBinding& dest, OvNumSolver* solver, const OvLogCategory& logger)
{
    OvInterpolatorInputDataBinding& in = src.values();
    const int n = in.size();
    std::unique_ptr<OvSolverMatrix> A(solver->newMatrix(n, n, nullptr, -1));
    if (!A || !A->supportsBatchInsert() || !A->beginBatchInsert(quint64(n) * reserve)) {
        OV_LOG(logger, ErrorLevel, tr("Spline interpolation error. Unable to create solver matrix."));
        return false;
    }

    QList<int> points;
    QList<double> sqDist;
    OvCRVector x;
    in.reset();
    for (int i = 0; i < n; ++i) {
        in.coordinate(x);
        points.clear();
        sqDist.clear();
        src.within(x, searchRadius, points, sqDist);
        if (points.size() < 2) {
            OV_LOG(logger, ErrorLevel,
                   tr("Spline interpolation error. Src %1 does not have any points in the prescribed neighborhood.")
                       .arg(i));
            return false;
        }
        // Equal distances may come in any order, so the point itself is
        // found by index, not by position.
        for (int r = 0; r < points.size(); ++r) {
            const int j = points[r];
            if (j == i)
                continue;
            if (sqDist[r] <= 0.0) {
                OV_LOG(logger, ErrorLevel,
                       tr("Spline interpolation error. Src %1 and %2 are coincident points.").arg(i).arg(j));
                return false;
            }
            const double d = std::sqrt(sqDist[r]);
            if (R[j] > d)
                A->add(i, j, wendland(d / R[j]));
        }
        A->add(i, i, 1.0);
        in.next();
    }
    A->endBatchInsert(false);

    // Each destination's sources and basis values, shared by every
    // component of every attribute.
    std::vector<int> start{0}, source;
    std::vector<double> phi;
    dest.reset();
    for (int p = 0; p < dest.size(); ++p) {
        dest.coordinate(x);
        points.clear();
        sqDist.clear();
        src.within(x, searchRadius, points, sqDist);
        for (int r = 0; r < points.size(); ++r) {
            const int j = points[r];
            const double d = std::sqrt(sqDist[r]);
            if (R[j] > d) {
                source.push_back(j);
                phi.push_back(wendland(d / R[j]));
            }
        }
        start.push_back(int(source.size()));
        dest.next();
    }

    arma::Mat<double> F, X;
    arma::Col<double> rhs, sol, v;
    for (int s = 0; s < in.numValues(); ++s) {
        const int m = in.valueSize(s);
        F.set_size(n, m);
        in.reset();
        for (int i = 0; i < n; ++i) {
            const double* value = in.value(s);
            for (int c = 0; c < m; ++c)
                F(i, c) = value[c];
            in.next();
        }
        X.set_size(n, m);
        for (int c = 0; c < m; ++c) {
            rhs = F.col(c);
            if (!solver->solve(A.get(), rhs, sol) || int(sol.n_elem) != n) {
                OV_LOG(logger, ErrorLevel,
                       tr("Spline interpolation error. Error solving the linear system for a[%1] of the data set %2.")
                           .arg(c)
                           .arg(s));
                return false;
            }
            X.col(c) = sol;
        }
        dest.reset();
        for (int p = 0; p < dest.size(); ++p) {
            v.zeros(m);
            for (int e = start[p]; e < start[p + 1]; ++e) {
                for (int c = 0; c < m; ++c)
                    v[c] += phi[e] * X(source[e], c);
            }
            dest.setValue(s, v.memptr());
            dest.next();
        }
    }
    return true;
}

// The support radii of the search domain, then the solve.
bool splineTransfer(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                    SplineSources& src, bool gaussSources, OvInterpolatorInOutDataBinding& dest,
                    OvNumSolver* solver, const OvLogCategory& logger)
{
    const int n = src.count();
    arma::Col<double> R(n);
    QList<int> points;
    QList<double> sqDist;

    if (domain != OV_SEARCH_CLOSEST) {
        // Reserve for as many neighbours as the middle of the mesh has.
        quint64 estimate = 0;
        const OvValueAccessor* coords = index->coordAccessor();
        if (coords->size() > 0) {
            const arma::Col<double> middle(coords->valueAt(coords->size() / 2, nullptr), coords->info()->size());
            src.within(middle, searchValue, points, sqDist);
            estimate = quint64(points.size());
        }
        R.fill(searchValue);
        return splineSolve(src, R, searchValue, estimate, dest, solver, logger);
    }

    int N = int(searchValue);
    if (N > n) {
        N = n;
        OV_LOG(logger, WarningLevel,
               (gaussSources ? tr("Spline interpolation: the requested 'closest' search domain is too big and was "
                                  "adjusted to the maximum possible value (%1) for this mesh/cell group.")
                             : tr("Spline interpolation: the requested 'closest' search domain is too big and was "
                                  "adjusted to the maximum possible value (%1) for this mesh."))
                   .arg(N));
    }
    // A point's N + 1 closest include itself; never ask for more points than
    // there are, the index answers such a query with nothing.
    const int count = std::min(N + 1, n);
    double Rmax = 0.0;
    OvInterpolatorInputDataBinding& in = src.values();
    OvCRVector x;
    in.reset();
    for (int i = 0; i < n; ++i) {
        in.coordinate(x);
        points.clear();
        sqDist.clear();
        src.closest(x, count, points, sqDist);
        R[i] = sqDist.isEmpty() ? 0.0 : 1.5 * std::sqrt(sqDist.last());
        Rmax = std::max(Rmax, R[i]);
        in.next();
    }
    return splineSolve(src, R, Rmax, quint64(N) + 1, dest, solver, logger);
}

OvValueAccessor* splineDestinationCoords(const OvMesh* mesh, const OvSpatialIndex* index,
                                         const OvLogCategory& logger)
{
    OvValueAccessor* coords = destinationCoords(mesh, index, logger);
    if (!coords)
        OV_LOG(logger, ErrorLevel,
               tr("Spline interpolation error. Unable to get a coordinate accessor for the destination mesh. "
                  "Incompatible unit with the source mesh?"));
    return coords;
}

}  // namespace

namespace OvMeshPointCloudInterpolator {

bool nodeToNodeMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const NodeList& src,
                              const OvNodeSet* dest, const WNodeList& dst, const OvLogCategory& logger)
{
    const OvNodeCloudToPointMInterpolator main(type, param, searchValue, domain, index, src);
    const OvNodeCloudToPointMInterpolator fallback(OV_INTERP_IDW, QVariant(), searchValue, domain, index, src);
    if (!main.isValid() || !fallback.isValid())
        return false;
    std::unique_ptr<OvValueAccessor> coords(destinationCoords(dest->mesh(), index, logger));
    if (!coords)
        return false;
    OvInterpolatorNodeSetCoordinateSetBinding set(dest, coords.get());
    OvInterpolatorMNodeInOutDataBinding out(&set, dst);
    cloudTransfer(main, fallback, out);
    return true;
}

bool nodeToNodeMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const NodeList& src,
                              const OvMesh* dest, const WNodeList& dst, const OvLogCategory& logger)
{
    const OvMeshNodeSet nodes(dest);
    return nodeToNodeMInterpolation(type, param, searchValue, domain, index, src, &nodes, dst, logger);
}

bool nodeToNodeInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                             OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                             const OvValueAccessor* src, const OvNodeSet* dest, OvValueAccessor* dst,
                             const OvLogCategory& logger)
{
    return nodeToNodeMInterpolation(type, param, searchValue, domain, index, {src}, dest, {dst}, logger);
}

bool nodeToNodeInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                             OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                             const OvValueAccessor* src, const OvMesh* dest, OvValueAccessor* dst,
                             const OvLogCategory& logger)
{
    return nodeToNodeMInterpolation(type, param, searchValue, domain, index, {src}, dest, {dst}, logger);
}

bool nodeToNodeSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain,
                                    const OvSpatialIndex* index, const NodeList& src, const OvNodeSet* dest,
                                    const WNodeList& dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    std::unique_ptr<OvValueAccessor> coords(splineDestinationCoords(dest->mesh(), index, logger));
    if (!coords)
        return false;
    NodeSources sources(index, src);
    OvInterpolatorNodeSetCoordinateSetBinding set(dest, coords.get());
    OvInterpolatorMNodeInOutDataBinding out(&set, dst);
    return splineTransfer(searchValue, domain, index, sources, false, out, solver, logger);
}

bool nodeToNodeSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain,
                                    const OvSpatialIndex* index, const NodeList& src, const OvMesh* dest,
                                    const WNodeList& dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    const OvMeshNodeSet nodes(dest);
    return nodeToNodeSplineMInterpolation(searchValue, domain, index, src, &nodes, dst, solver, logger);
}

bool nodeToNodeSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain,
                                   const OvSpatialIndex* index, const OvValueAccessor* src, const OvNodeSet* dest,
                                   OvValueAccessor* dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    return nodeToNodeSplineMInterpolation(searchValue, domain, index, {src}, dest, {dst}, solver, logger);
}

bool nodeToNodeSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain,
                                   const OvSpatialIndex* index, const OvValueAccessor* src, const OvMesh* dest,
                                   OvValueAccessor* dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    return nodeToNodeSplineMInterpolation(searchValue, domain, index, {src}, dest, {dst}, solver, logger);
}

}  // namespace OvMeshPointCloudInterpolator
