/*
 * Carries values from the nodes or Gauss points of one mesh to nodes or Gauss points of a
 * destination mesh, found by spatial search instead of connectivity. Single attribute and
 * whole-mesh calls narrow down to the list overloads on a node set or cell group set, which
 * instantiate one of two templates. cloudTransfer interpolates point by point with the chosen
 * method and an inverse distance fallback. splineTransfer picks support radii, solves a linear
 * system for the spline coefficients and evaluates them at the destinations. Bindings serve as
 * cursors in both: reset, then read or store at the current point, then next.
 */
#include "interpolator/OvMeshPointCloudInterpolator.h"

#include "interpolator/OvGaussCloudToPointInterpolator.h"
#include "interpolator/OvInterpolatorDataBindings.h"
#include "interpolator/OvInterpolatorGaussCoordinateSets.h"
#include "interpolator/OvInterpolatorNodeCoordinateSets.h"
#include "interpolator/OvMeshNodeSet.h"
#include "interpolator/OvNodeCloudToPointInterpolator.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "mesh/OvMesh.h"
#include "mesh/OvNodeSet.h"
#include "model/OvFilteredCellSetGaussIndex.h"
#include "model/OvGaussAccessor.h"
#include "model/OvGaussIndexProxy.h"
#include "model/OvMeshGaussIndex.h"
#include "model/OvNumSolver.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "solver/OvSolverMatrix.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Free functions have no translation context of their own, so it is fixed here. Qt looks a message
// up by context and source text together; changing either one orphans the existing translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvMeshPointCloudInterpolator", text);
}

// Destination coordinates in the unit the sources are searched in.
OvValueAccessor* destinationCoords(const OvMesh* mesh, const OvSpatialIndex* index, const OvLogCategory& logger)
{
    // unit() is not const on the accessor interface, though it only reads.
    const Unit unit = const_cast<OvValueAccessor*>(index->coordAccessor())->unit();
    // Distances are compared as plain numbers, so both meshes must speak the same unit: with
    // sources in metres, a destination node at 500 mm has to arrive as 0.5. The caller takes
    // ownership of the accessor and must check it for null.
    return mesh->nodeCoordAccessor(unit, logger);
}

// A destination point out of reach of every source gets zeros of the
// destination's size: an empty or stale working value must never be stored.
template <class Interpolator>
void transferPoints(const Interpolator& main, const Interpolator& fallback, OvInterpolatorInOutDataBinding& dest)
{
    // These are reused from point to point to save allocations, so after a call that found nothing
    // they may still hold the previous point. The returned count, not their content, decides what
    // is stored.
    QList<arma::Col<double>> values;
    arma::Col<double> zero;
    OvCRVector x;
    dest.reset();
    for (int p = 0; p < dest.size(); ++p) {
        dest.coordinate(x);
        // Only -1 leads to the fallback. A result of 0 goes straight to the zeros below: both
        // interpolators are built on the same index and search domain, so a second try would look
        // through the same neighbourhood.
        int found = main.interpolate(x, values, -1);
        if (found == -1)
            found = fallback.interpolate(x, values, -1);
        for (int k = 0; k < dest.numValues(); ++k) {
            if (found == 0) {
                // Sized anew for each attribute, as one call may mix them: a scalar gets one zero,
                // a 3 component vector three.
                zero.zeros(dest.valueSize(k));
                dest.setValue(k, zero.memptr());
            } else {
                dest.setValue(k, values[k].memptr());
            }
        }
        // Moves on only after all attributes of the point are stored, because setValue writes at
        // the binding's current point.
        dest.next();
    }
}

// Wendland's C2 function, zero from r = 1 on.
double wendland(double r)
{
    // The cut is needed because (1 - r)^4 grows again beyond 1. Inside, the value falls smoothly
    // from 1 at r = 0 to 0 at r = 1; r = 0.5 gives 0.0625 * 3 = 0.1875.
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
    // The two lists run in step: sqDist[r] is the squared distance to points[r]. The indexes must
    // follow the order in which values() walks the points, because splineSolve uses them for
    // matrix columns, radii and coefficients alike.
    virtual void within(const arma::Col<double>& x, double radius, QList<int>& points, QList<double>& sqDist) = 0;
    // The furthest of the n points must come last, since splineSupport derives the support radius
    // from the last distance.
    virtual void closest(const arma::Col<double>& x, int n, QList<int>& points, QList<double>& sqDist) = 0;
};

// Node sources span the whole mesh of the index, and the node numbers the index returns serve as
// point indexes unchanged.
class NodeSources : public SplineSources
{
public:
    NodeSources(const OvSpatialIndex* index, const QList<const OvValueAccessor*>& src)
        : _index(index), _set(index->mesh(), index->coordAccessor()), _in(&_set, src)
    {
    }
    // Construction has no failure to report here; the method exists so that splineTransfer can
    // treat both kinds of sources alike.
    bool ok() const { return true; }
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
    // Must stay declared before _in, which is built on its address: members are initialised in
    // declaration order and destroyed in reverse.
    OvInterpolatorMeshNodesCoordinateSetBinding _set;
    OvInterpolatorMNodeDataBinding _in;
};

// Solves A X = F with A(i, j) = phi(d_ij / R_j) and evaluates the
// interpolant at every destination point, attribute by attribute.
bool splineSolve(SplineSources& src, const arma::Col<double>& R, double searchRadius, quint64 reserve,
                 OvInterpolatorInOutDataBinding& dest, OvNumSolver* solver, const OvLogCategory& logger)
{
    // The radius belongs to the source of the column, so A is not symmetric when radii differ. Two
    // points at distance 2 with R_i = 3 and R_j = 4 give A(i, j) = phi(0.5) = 0.1875 but A(j, i) =
    // phi(2/3), about 0.045. The solver passed in must therefore accept a general matrix.
    OvInterpolatorInputDataBinding& in = src.values();
    const int n = in.size();
    // Held by a unique pointer because many early returns follow. The room asked for is rows times
    // expected neighbours per row: 1000 sources with 30 each make 30000 entries.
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
        // The search around a source also finds the source itself, so a single hit means it has no
        // neighbour at all.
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
            // Two sources in the same place have the same distance to every other source, which
            // makes their rows equal and the matrix singular. Stopping here names the pair instead
            // of leaving an unexplained solver failure.
            if (sqDist[r] <= 0.0) {
                OV_LOG(logger, ErrorLevel,
                       tr("Spline interpolation error. Src %1 and %2 are coincident points.").arg(i).arg(j));
                return false;
            }
            const double d = std::sqrt(sqDist[r]);
            // The search radius is the largest support, so it also returns sources whose own
            // support ends before this point. Their phi would be 0; leaving them out keeps the
            // matrix sparse, and the strict comparison also keeps a zero radius out of the
            // division.
            if (R[j] > d)
                A->add(i, j, wendland(d / R[j]));
        }
        // phi(0) is 1 for any radius, so the diagonal is set directly after the neighbours of the
        // row.
        A->add(i, i, 1.0);
        in.next();
    }
    A->endBatchInsert(false);

    // Each destination's sources and basis values, shared by every
    // component of every attribute.
    std::vector<int> start{0}, source;
    // Entries of destination p run from start[p] up to, but not including, start[p + 1], with
    // source and phi in step. Destinations with 2, 0 and 3 sources give start = 0, 2, 2, 5.
    // Searching once here avoids repeating the neighbour queries for every attribute.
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
            // A destination may lie exactly on a source; d is then 0 and phi is 1, which needs no
            // special case as long as the radius is positive.
            if (R[j] > d) {
                source.push_back(j);
                phi.push_back(wendland(d / R[j]));
            }
        }
        start.push_back(int(source.size()));
        dest.next();
    }

    // F holds the known values of one attribute and X its coefficients, one row per source and one
    // column per component. The matrix stays the same throughout; only the right-hand side
    // changes.
    arma::Mat<double> F, X;
    arma::Col<double> rhs, sol, v;
    for (int s = 0; s < in.numValues(); ++s) {
        const int m = in.valueSize(s);
        F.set_size(n, m);
        // The values must be read in the same walk that filled the rows of A, so the cursor is
        // rewound for each attribute and row i again belongs to source i.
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
            // The length test protects the column assignment below, which needs exactly n elements
            // even if the solver reports success.
            if (!solver->solve(A.get(), rhs, sol) || int(sol.n_elem) != n) {
                OV_LOG(logger, ErrorLevel,
                       tr("Spline interpolation error. Error solving the linear system for a[%1] of the data set %2.")
                           .arg(c)
                           .arg(s));
                return false;
            }
            X.col(c) = sol;
        }
        // The destination is walked again for each attribute, in the order used to build start, so
        // that p selects the right range of entries.
        dest.reset();
        for (int p = 0; p < dest.size(); ++p) {
            // Starting from zeros gives a destination outside every support the value 0, as the
            // point by point transfer does, instead of keeping an old value.
            v.zeros(m);
            for (int e = start[p]; e < start[p + 1]; ++e) {
                for (int c = 0; c < m; ++c)
                    v[c] += phi[e] * X(source[e], c);
            }
            // An attribute is stored as soon as its own coefficients are known. When the solve of
            // a later attribute fails, the earlier ones have already been written although the
            // result is false.
            dest.setValue(s, v.memptr());
            dest.next();
        }
    }
    return true;
}

// The support radii of the search domain, then the solve.
bool splineSupport(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                    SplineSources& src, bool gaussSources, OvInterpolatorInOutDataBinding& dest,
                    OvNumSolver* solver, const OvLogCategory& logger)
{
    // One radius per source point, in the point order of src; splineSolve reads it by column.
    const int n = src.count();
    arma::Col<double> R(n);
    QList<int> points;
    QList<double> sqDist;

    // Any domain other than closest takes searchValue as a distance, which becomes the common
    // radius of all sources.
    if (domain != OV_SEARCH_CLOSEST) {
        // Reserve for as many neighbours as the middle of the mesh has.
        quint64 estimate = 0;
        // The middle is taken by node number, not by position, and only sizes the reservation.
        // With Gauss sources the query still starts from a node but counts the Gauss points around
        // it.
        const OvValueAccessor* coords = index->coordAccessor();
        if (coords->size() > 0) {
            const arma::Col<double> middle(coords->valueAt(coords->size() / 2, nullptr), coords->info()->size());
            src.within(middle, searchValue, points, sqDist);
            estimate = quint64(points.size());
        }
        R.fill(searchValue);
        return splineSolve(src, R, searchValue, estimate, dest, solver, logger);
    }

    // Here searchValue is a number of neighbours, with fractions cut off: 8.9 asks for 8. Larger
    // requests than there are sources are lowered with a warning and do not fail the call.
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
    // The largest radius becomes the search radius of the solve. A smaller one would miss sources
    // whose support reaches a point although the point's own support is short.
    double Rmax = 0.0;
    OvInterpolatorInputDataBinding& in = src.values();
    OvCRVector x;
    in.reset();
    for (int i = 0; i < n; ++i) {
        in.coordinate(x);
        points.clear();
        sqDist.clear();
        src.closest(x, count, points, sqDist);
        // The furthest neighbour is placed at two thirds of the radius, well inside the support.
        // If its squared distance is 4, the radius is 1.5 * 2 = 3 and phi there is about 0.045;
        // without the factor it would sit on the edge, where phi is 0.
        R[i] = sqDist.isEmpty() ? 0.0 : 1.5 * std::sqrt(sqDist.last());
        Rmax = std::max(Rmax, R[i]);
        in.next();
    }
    // N + 1 entries per row is an estimate. A row collects the sources whose radii reach its
    // point, which can be more or fewer than the point's own closest ones.
    return splineSolve(src, R, Rmax, quint64(N) + 1, dest, solver, logger);
}

// Gauss point sources. The spatial index names a Gauss point by a pair of numbers, while the solve
// needs one running index, so this class also keeps a Gauss index to translate between them.
// Construction can stop half way; ok() must be true before any other method is called.
class GaussSources : public SplineSources
{
public:
    GaussSources(const OvSpatialIndex* index, const QList<const OvGaussAccessor*>& src)
        : _index(index), _mesh(dynamic_cast<const OvElementMesh*>(index->mesh()))
    {
        // Returning early leaves _in empty, which is how every failure in this constructor shows
        // up in ok().
        if (!_mesh || src.isEmpty())
            return;
        // The rule set of the first attribute decides the integration points for all, so the
        // attributes of one call must share it.
        const int ruleSet = src.first()->info()->ruleSet();
        // Inactive cells are left out only where the index leaves them out.
        const bool filtered = index->activeOnly() && _mesh->numActiveCells() != _mesh->numCells();
        // If all cells are active the filter would remove nothing, so the mesh's own Gauss index
        // is used instead of building another one.
        if (filtered) {
            _cells.reset(new OvCellMeshGroupSet(const_cast<OvElementMesh*>(_mesh)));
            auto* cellSetIndex = new OvFilteredCellSetGaussIndex(_cells.get(), true, ruleSet);
            // Handed over before init() runs, so that a failed init still releases the index.
            _gaussIndex.reset(cellSetIndex);
            if (!cellSetIndex->init())
                return;
        } else {
            const OvMeshGaussIndex* meshIndex = _mesh->gaussIndex(ruleSet);
            if (!meshIndex)
                return;
            // The proxy lets both branches end in the same kind of _gaussIndex, so the queries
            // need not know which one was taken.
            _gaussIndex.reset(new OvGaussIndexProxy<OvMeshGaussIndex>(meshIndex, false));
        }
        // Uses the very index that toPoints asks, and the same filter setting, so that the walk
        // over the values and the neighbour queries number the points alike.
        _set.reset(new OvInterpolatorMeshGaussCoordinateSetBinding(_mesh, ruleSet, filtered, index->coordAccessor(),
                                                                   _gaussIndex.get()));
        // Created last: a set _in proves that the whole chain before it exists.
        _in.reset(new OvInterpolatorMGaussDataBinding(_set.get(), src));
    }
    bool ok() const { return bool(_in); }
    OvInterpolatorInputDataBinding& values() override { return *_in; }
    int count() const override { return _set->size(); }
    // The index answers in pairs, collected in _found and translated afterwards; sqDist comes
    // straight from the index.
    void within(const arma::Col<double>& x, double radius, QList<int>& points, QList<double>& sqDist) override
    {
        _index->getClosestGaussPoints(x, radius, _found, sqDist);
        toPoints(points);
    }
    void closest(const arma::Col<double>& x, int n, QList<int>& points, QList<double>& sqDist) override
    {
        _index->getClosestGaussPoints(x, n, _found, sqDist);
        toPoints(points);
    }

private:
    // Translates in the order found, so that each point keeps its place beside its distance. It
    // appends to points, which the callers clear before each query, and empties _found for the
    // next one.
    void toPoints(QList<int>& points)
    {
        for (const QPair<int, int>& p : qAsConst(_found))
            points.append(_gaussIndex->pointIndex(p.first, p.second));
        _found.clear();
    }

    const OvSpatialIndex* _index;
    const OvElementMesh* _mesh;
    // The order of these four matters: each object is built on ones declared above it, and reverse
    // destruction removes the users before what they point to.
    std::unique_ptr<OvCellGroupSet> _cells;
    std::unique_ptr<OvGaussIndex> _gaussIndex;
    std::unique_ptr<OvInterpolatorMeshGaussCoordinateSetBinding> _set;
    std::unique_ptr<OvInterpolatorMGaussDataBinding> _in;
    // Scratch space of the queries, kept between calls to save allocations; it makes within and
    // closest unsuitable for concurrent use on one object.
    QList<QPair<int, int>> _found;
};

// Keeps a node set binding together with the output built on its address. set must remain the
// first member, and a copy would still point into the old object.
struct NodeDestination {
    NodeDestination(const OvValueAccessor* coords, const OvNodeSet* nodes, const QList<OvValueAccessor*>& dst)
        : set(nodes, coords), out(&set, dst)
    {
    }
    OvInterpolatorNodeSetCoordinateSetBinding set;
    OvInterpolatorMNodeInOutDataBinding out;
};

// Gauss point counterpart of NodeDestination. The destination list must not be empty, because its
// first attribute supplies the rule set used for all. No Gauss index is passed, as destinations
// are only walked in order and never looked up by number.
struct GaussDestination {
    GaussDestination(const OvValueAccessor* coords, const OvCellGroupSet* cells, bool activeOnly,
                     const QList<OvGaussAccessor*>& dst)
        : set(cells, dst.first()->info()->ruleSet(), activeOnly, coords, nullptr), out(&set, dst)
    {
    }
    OvInterpolatorMeshGaussCoordinateSetBinding set;
    OvInterpolatorMGaussInOutDataBinding out;
};

// Common path of all transfers that are not splines. The interpolator type settles the kind of
// source and Destination the kind of target; the trailing arguments go unchanged to the
// Destination constructor after the coordinates.
template <class Interpolator, class Destination, class Sources, class... DestinationArgs>
bool cloudTransfer(OvInterpolatorType type, const QVariant& param, double searchValue,
                   OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const Sources& src,
                   const OvLogCategory& logger, const OvMesh* destMesh, DestinationArgs&&... args)
{
    const Interpolator main(type, param, searchValue, domain, index, src);
    // Inverse distance with its default parameter, over the same sources and search domain as the
    // main method, for points where that one reports -1.
    const Interpolator fallback(OV_INTERP_IDW, QVariant(), searchValue, domain, index, src);
    if (!main.isValid() || !fallback.isValid())
        return false;
    // Declared before dest, which uses the accessor, so it is released after it. All the checks
    // that return false come before the first value is stored.
    std::unique_ptr<OvValueAccessor> coords(destinationCoords(destMesh, index, logger));
    if (!coords)
        return false;
    Destination dest(coords.get(), std::forward<DestinationArgs>(args)...);
    transferPoints(main, fallback, dest.out);
    return true;
}

// Common path of all spline transfers, with the same argument scheme as cloudTransfer. There is no
// fallback method here: a failure is logged and ends the call.
template <class Sources, class Destination, class SourceList, class... DestinationArgs>
bool splineTransfer(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                    const SourceList& src, OvNumSolver* solver, const OvLogCategory& logger, const OvMesh* destMesh,
                    DestinationArgs&&... args)
{
    std::unique_ptr<OvValueAccessor> coords(destinationCoords(destMesh, index, logger));
    if (!coords) {
        OV_LOG(logger, ErrorLevel,
               tr("Spline interpolation error. Unable to get a coordinate accessor for the destination mesh. "
                  "Incompatible unit with the source mesh?"));
        return false;
    }
    // The sources are checked before anything calls count() or values(), which for Gauss points
    // rely on a completed construction.
    Sources sources(index, src);
    if (!sources.ok()) {
        OV_LOG(logger, ErrorLevel, tr("Spline interpolation error. Error creating source mesh Gauss index."));
        return false;
    }
    Destination dest(coords.get(), std::forward<DestinationArgs>(args)...);
    // The type comparison only selects the wording of a warning, which mentions the cell group for
    // Gauss sources; the calculation is the same for both.
    return splineSupport(searchValue, domain, index, sources, std::is_same<Sources, GaussSources>::value, dest.out,
                         solver, logger);
}

}  // namespace

namespace OvMeshPointCloudInterpolator {

bool gaussToGaussInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvGaussAccessor* src,
                               const OvCellGroupSet* dest, bool activeOnly, OvGaussAccessor* dst,
                               const OvLogCategory& logger)
{
    // A one-item list on each side reduces the single attribute call to the list version, so both
    // give the same results.
    return gaussToGaussMInterpolation(type, param, searchValue, domain, index, GaussList{src}, dest, activeOnly,
                                      WGaussList{dst}, logger);
}

bool gaussToGaussInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvGaussAccessor* src,
                               const OvElementMesh* dest, bool activeOnly, OvGaussAccessor* dst,
                               const OvLogCategory& logger)
{
    return gaussToGaussMInterpolation(type, param, searchValue, domain, index, GaussList{src}, dest, activeOnly,
                                      WGaussList{dst}, logger);
}

bool gaussToGaussMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                                OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const GaussList& src,
                                const OvCellGroupSet* dest, bool activeOnly, const WGaussList& dst,
                                const OvLogCategory& logger)
{
    // The coordinates come from the mesh of the cell group set, while the set itself and
    // activeOnly determine which of its Gauss points are visited.
    return cloudTransfer<OvGaussCloudToPointMInterpolator, GaussDestination>(
        type, param, searchValue, domain, index, src, logger, dest->mesh(), dest, activeOnly, dst);
}

bool gaussToGaussMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                                OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const GaussList& src,
                                const OvElementMesh* dest, bool activeOnly, const WGaussList& dst,
                                const OvLogCategory& logger)
{
    // Wraps the whole mesh as a cell group set; the wrapper takes a writable mesh, hence the cast.
    // It lives on the stack, which is enough because the transfer is finished when the call
    // returns.
    const OvCellMeshGroupSet cells(const_cast<OvElementMesh*>(dest));
    return gaussToGaussMInterpolation(type, param, searchValue, domain, index, src, &cells, activeOnly, dst, logger);
}

bool gaussToNodeInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvGaussAccessor* src,
                              const OvMesh* dest, OvValueAccessor* dst, const OvLogCategory& logger)
{
    return gaussToNodeMInterpolation(type, param, searchValue, domain, index, GaussList{src}, dest, WNodeList{dst},
                                     logger);
}

bool gaussToNodeInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvGaussAccessor* src,
                              const OvNodeSet* dest, OvValueAccessor* dst, const OvLogCategory& logger)
{
    return gaussToNodeMInterpolation(type, param, searchValue, domain, index, GaussList{src}, dest, WNodeList{dst},
                                     logger);
}

bool gaussToNodeMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const GaussList& src,
                               const OvMesh* dest, const WNodeList& dst, const OvLogCategory& logger)
{
    // The address of the wrapper converts to a node set pointer, so the call below selects the
    // node set overload and does not come back to this one.
    const OvMeshNodeSet nodes(dest);
    return gaussToNodeMInterpolation(type, param, searchValue, domain, index, src, &nodes, dst, logger);
}

bool gaussToNodeMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const GaussList& src,
                               const OvNodeSet* dest, const WNodeList& dst, const OvLogCategory& logger)
{
    // Node targets have no activeOnly choice: every node of the set receives a value.
    return cloudTransfer<OvGaussCloudToPointMInterpolator, NodeDestination>(type, param, searchValue, domain, index,
                                                                            src, logger, dest->mesh(), dest, dst);
}

bool nodeToGaussInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvValueAccessor* src,
                              const OvCellGroupSet* dest, bool activeOnly, OvGaussAccessor* dst,
                              const OvLogCategory& logger)
{
    return nodeToGaussMInterpolation(type, param, searchValue, domain, index, NodeList{src}, dest, activeOnly,
                                     WGaussList{dst}, logger);
}

bool nodeToGaussInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvValueAccessor* src,
                              const OvElementMesh* dest, bool activeOnly, OvGaussAccessor* dst,
                              const OvLogCategory& logger)
{
    return nodeToGaussMInterpolation(type, param, searchValue, domain, index, NodeList{src}, dest, activeOnly,
                                     WGaussList{dst}, logger);
}

bool nodeToGaussMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const NodeList& src,
                               const OvCellGroupSet* dest, bool activeOnly, const WGaussList& dst,
                               const OvLogCategory& logger)
{
    return cloudTransfer<OvNodeCloudToPointMInterpolator, GaussDestination>(
        type, param, searchValue, domain, index, src, logger, dest->mesh(), dest, activeOnly, dst);
}

bool nodeToGaussMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                               OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const NodeList& src,
                               const OvElementMesh* dest, bool activeOnly, const WGaussList& dst,
                               const OvLogCategory& logger)
{
    // Same whole-mesh wrapping as for Gauss sources; activeOnly still applies to the cells of the
    // wrapper.
    const OvCellMeshGroupSet cells(const_cast<OvElementMesh*>(dest));
    return nodeToGaussMInterpolation(type, param, searchValue, domain, index, src, &cells, activeOnly, dst, logger);
}

bool nodeToNodeInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                             OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvValueAccessor* src,
                             const OvMesh* dest, OvValueAccessor* dst, const OvLogCategory& logger)
{
    return nodeToNodeMInterpolation(type, param, searchValue, domain, index, NodeList{src}, dest, WNodeList{dst},
                                    logger);
}

bool nodeToNodeInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                             OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const OvValueAccessor* src,
                             const OvNodeSet* dest, OvValueAccessor* dst, const OvLogCategory& logger)
{
    return nodeToNodeMInterpolation(type, param, searchValue, domain, index, NodeList{src}, dest, WNodeList{dst},
                                    logger);
}

bool nodeToNodeMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const NodeList& src,
                              const OvMesh* dest, const WNodeList& dst, const OvLogCategory& logger)
{
    const OvMeshNodeSet nodes(dest);
    return nodeToNodeMInterpolation(type, param, searchValue, domain, index, src, &nodes, dst, logger);
}

bool nodeToNodeMInterpolation(OvInterpolatorType type, QVariant param, double searchValue,
                              OvPointCloudSearchDomain domain, const OvSpatialIndex* index, const NodeList& src,
                              const OvNodeSet* dest, const WNodeList& dst, const OvLogCategory& logger)
{
    return cloudTransfer<OvNodeCloudToPointMInterpolator, NodeDestination>(type, param, searchValue, domain, index, src,
                                                                           logger, dest->mesh(), dest, dst);
}

bool gaussToGaussSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const OvGaussAccessor* src, const OvCellGroupSet* dest, bool activeOnly,
                                     OvGaussAccessor* dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    return gaussToGaussSplineMInterpolation(searchValue, domain, index, GaussList{src}, dest, activeOnly,
                                            WGaussList{dst}, solver, logger);
}

bool gaussToGaussSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const OvGaussAccessor* src, const OvElementMesh* dest, bool activeOnly,
                                     OvGaussAccessor* dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    return gaussToGaussSplineMInterpolation(searchValue, domain, index, GaussList{src}, dest, activeOnly,
                                            WGaussList{dst}, solver, logger);
}

bool gaussToGaussSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                      const GaussList& src, const OvCellGroupSet* dest, bool activeOnly,
                                      const WGaussList& dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    // The search domain sets the support radii here and there is no method or parameter to choose.
    // The solver is the caller's and is only used during the call.
    return splineTransfer<GaussSources, GaussDestination>(searchValue, domain, index, src, solver, logger, dest->mesh(),
                                                          dest, activeOnly, dst);
}

bool gaussToGaussSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                      const GaussList& src, const OvElementMesh* dest, bool activeOnly,
                                      const WGaussList& dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    const OvCellMeshGroupSet cells(const_cast<OvElementMesh*>(dest));
    return gaussToGaussSplineMInterpolation(searchValue, domain, index, src, &cells, activeOnly, dst, solver, logger);
}

bool gaussToNodeSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const OvGaussAccessor* src, const OvMesh* dest, OvValueAccessor* dst,
                                    OvNumSolver* solver, const OvLogCategory& logger)
{
    return gaussToNodeSplineMInterpolation(searchValue, domain, index, GaussList{src}, dest, WNodeList{dst}, solver,
                                           logger);
}

bool gaussToNodeSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const OvGaussAccessor* src, const OvNodeSet* dest, OvValueAccessor* dst,
                                    OvNumSolver* solver, const OvLogCategory& logger)
{
    return gaussToNodeSplineMInterpolation(searchValue, domain, index, GaussList{src}, dest, WNodeList{dst}, solver,
                                           logger);
}

bool gaussToNodeSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const GaussList& src, const OvMesh* dest, const WNodeList& dst,
                                     OvNumSolver* solver, const OvLogCategory& logger)
{
    // Whole mesh as destination: the wrapper's node i is mesh node i, so results land under the
    // mesh's own node numbers.
    const OvMeshNodeSet nodes(dest);
    return gaussToNodeSplineMInterpolation(searchValue, domain, index, src, &nodes, dst, solver, logger);
}

bool gaussToNodeSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const GaussList& src, const OvNodeSet* dest, const WNodeList& dst,
                                     OvNumSolver* solver, const OvLogCategory& logger)
{
    // With Gauss sources the system has one row per source Gauss point, so its size follows the
    // source mesh and not the number of destination nodes.
    return splineTransfer<GaussSources, NodeDestination>(searchValue, domain, index, src, solver, logger, dest->mesh(),
                                                         dest, dst);
}

bool nodeToGaussSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const OvValueAccessor* src, const OvCellGroupSet* dest, bool activeOnly,
                                    OvGaussAccessor* dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    return nodeToGaussSplineMInterpolation(searchValue, domain, index, NodeList{src}, dest, activeOnly, WGaussList{dst},
                                           solver, logger);
}

bool nodeToGaussSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const OvValueAccessor* src, const OvElementMesh* dest, bool activeOnly,
                                    OvGaussAccessor* dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    return nodeToGaussSplineMInterpolation(searchValue, domain, index, NodeList{src}, dest, activeOnly, WGaussList{dst},
                                           solver, logger);
}

bool nodeToGaussSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const NodeList& src, const OvCellGroupSet* dest, bool activeOnly,
                                     const WGaussList& dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    // Node sources take in all nodes of the index's mesh; activeOnly concerns the destination
    // cells alone.
    return splineTransfer<NodeSources, GaussDestination>(searchValue, domain, index, src, solver, logger, dest->mesh(),
                                                         dest, activeOnly, dst);
}

bool nodeToGaussSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                     const NodeList& src, const OvElementMesh* dest, bool activeOnly,
                                     const WGaussList& dst, OvNumSolver* solver, const OvLogCategory& logger)
{
    const OvCellMeshGroupSet cells(const_cast<OvElementMesh*>(dest));
    return nodeToGaussSplineMInterpolation(searchValue, domain, index, src, &cells, activeOnly, dst, solver, logger);
}

bool nodeToNodeSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                   const OvValueAccessor* src, const OvMesh* dest, OvValueAccessor* dst,
                                   OvNumSolver* solver, const OvLogCategory& logger)
{
    return nodeToNodeSplineMInterpolation(searchValue, domain, index, NodeList{src}, dest, WNodeList{dst}, solver,
                                          logger);
}

bool nodeToNodeSplineInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                   const OvValueAccessor* src, const OvNodeSet* dest, OvValueAccessor* dst,
                                   OvNumSolver* solver, const OvLogCategory& logger)
{
    return nodeToNodeSplineMInterpolation(searchValue, domain, index, NodeList{src}, dest, WNodeList{dst}, solver,
                                          logger);
}

bool nodeToNodeSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const NodeList& src, const OvMesh* dest, const WNodeList& dst, OvNumSolver* solver,
                                    const OvLogCategory& logger)
{
    const OvMeshNodeSet nodes(dest);
    return nodeToNodeSplineMInterpolation(searchValue, domain, index, src, &nodes, dst, solver, logger);
}

bool nodeToNodeSplineMInterpolation(double searchValue, OvPointCloudSearchDomain domain, const OvSpatialIndex* index,
                                    const NodeList& src, const OvNodeSet* dest, const WNodeList& dst,
                                    OvNumSolver* solver, const OvLogCategory& logger)
{
    // The attributes in src and dst are paired by position, and all of them share one matrix, so
    // passing several in one call saves building it again for each.
    return splineTransfer<NodeSources, NodeDestination>(searchValue, domain, index, src, solver, logger, dest->mesh(),
                                                        dest, dst);
}

}  // namespace OvMeshPointCloudInterpolator
