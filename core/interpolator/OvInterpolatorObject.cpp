/*
 * Computes the weights that combine source values into a value at a target point. The base class
 * walks the coordinate set, gathers squared distances and passes them to distanceBasedWeights(),
 * which the nearest-neighbour, inverse-distance and least-squares classes override. The shape
 * class bypasses distances: it evaluates the element's shape functions and also supplies matrices
 * that carry integration point values to nodes. Weight functions return false when they cannot
 * produce weights, and those that walk a set move its cursor.
 */
#include "interpolator/OvInterpolatorObject.h"

#include "interpolator/OvInterpolatorBindings.h"

#include "geometry/OvGeometryUtils.h"
#include "mesh/OvCell.h"
#include "shape/OvShape.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The square of 1e-5: a source this close to the target takes the whole weight.
constexpr double snapSquaredDistance = 1.0000000000000002e-10;

bool distanceKind(OvInterpolatorKind kind)
{
    return kind == OV_INTERP_KIND_NODES_TO_POINT || kind == OV_INTERP_KIND_GAUSS_TO_POINT ||
           kind == OV_INTERP_KIND_CLOUD_TO_POINT;
}

// Gives null for a set that has no single cell, as well as for a cell that is not an element.
const OvElement* setElement(const OvInterpolatorCoordinateSetBinding& set)
{
    return dynamic_cast<const OvElement*>(set.cell());
}

}  // namespace

bool OvInterpolatorObject::typeParamIsValid(const QVariant& param) const
{
    // By default an interpolator takes no parameter, so only an unset one is valid.
    return !param.isValid();
}

QString OvInterpolatorObject::typeParamToStr(const QVariant&) const
{
    return QString();
}

bool OvInterpolatorObject::interpolationWeights(OvInterpolatorCoordinateSetBinding& set,
                                                const arma::Col<double>& point, const QVariant& param,
                                                arma::Col<double>& weights) const
{
    const int n = set.size();
    // An empty set counts as success and leaves weights as the caller passed them.
    if (n == 0)
        return true;
    // Kept per thread so that repeated targets reuse the memory.
    thread_local arma::Col<double> d2;
    weights.set_size(n);
    d2.set_size(n);
    set.reset();
    OvCRVector c;
    for (int i = 0; i < n; ++i) {
        set.nextCoordinate(c);
        // Only the shared dimensions count: a 2D target against 3D sources is measured in x and y.
        const arma::uword m = std::min<arma::uword>(point.n_elem, c.n_elem);
        double s = 0.0;
        for (arma::uword k = 0; k < m; ++k) {
            const double dk = c[k] - point[k];
            s += dk * dk;
        }
        // A source 5e-6 away has s = 2.5e-11, below 1e-10, and gets weight 1. The first such
        // source in walking order wins. This also keeps zero distances away from the functions
        // that divide by them.
        if (s < snapSquaredDistance) {
            weights.zeros();
            weights[i] = 1.0;
            return true;
        }
        d2[i] = s;
    }
    return distanceBasedWeights(set, point, d2, param, weights);
}

bool OvInterpolatorObject::distanceBasedWeights(OvInterpolatorCoordinateSetBinding&, const arma::Col<double>&,
                                                const arma::Col<double>&, const QVariant&, arma::Col<double>&) const
{
    return false;
}

const arma::Mat<double>& OvInterpolatorObject::gaussToNodesExtrapolationMatrix(OvInterpolatorGaussCoordinateSetBinding&,
                                                                               const QVariant&,
                                                                               arma::Mat<double>& scratch) const
{
    return scratch;
}

// --- Nearest neighbours ------------------------------------------------------

bool OvNnInterpolatorObject::typeParamIsValid(const QVariant& param) const
{
    if (!param.isValid())
        return true;
    bool ok = false;
    const int k = param.toInt(&ok);
    return ok && k > 0;
}

QString OvNnInterpolatorObject::typeParamToStr(const QVariant& param) const
{
    bool ok = false;
    const int k = param.toInt(&ok);
    return ok ? QString::number(k) : QString();
}

bool OvNnInterpolatorObject::supportsInterpolatorKind(OvInterpolatorKind kind) const
{
    return distanceKind(kind);
}

bool OvNnInterpolatorObject::distanceBasedWeights(OvInterpolatorCoordinateSetBinding&, const arma::Col<double>&,
                                                  const arma::Col<double>& squaredDistances, const QVariant& param,
                                                  arma::Col<double>& weights) const
{
    const int n = int(squaredDistances.n_elem);
    // An unset parameter converts to 0 and so becomes one neighbour.
    const int k = std::max(1, param.toInt());
    weights.zeros();
    // With 4 sources and k = 6 each weight is 0.25. Returning here guarantees k < n below, so the
    // first k sources exist to seed the list.
    if (k >= n) {
        weights.fill(1.0 / n);
        return true;
    }
    if (k == 1) {
        int best = 0;
        for (int i = 1; i < n; ++i) {
            // The strict comparison keeps the first of equally near sources.
            if (squaredDistances[i] < squaredDistances[best])
                best = i;
        }
        weights[best] = 1.0;
        return true;
    }
    // k candidates, replacing the largest (first of equal maxima) on a
    // strictly smaller distance; no sort needed.
    using Candidate = std::pair<double, int>;
    // Up to 16 candidates live on the stack, avoiding an allocation per target.
    constexpr int inlineCount = 16;
    Candidate inlineList[inlineCount];
    std::vector<Candidate> heapList;
    Candidate* list = inlineList;
    if (k > inlineCount) {
        heapList.resize(k);
        list = heapList.data();
    }
    auto largest = [&]() {
        int pos = 0;
        for (int j = 1; j < k; ++j) {
            if (list[j].first > list[pos].first)
                pos = j;
        }
        return pos;
    };
    // For squared distances 4, 1, 9, 2 and k = 2 the list starts with 4 and 1. The 9 is rejected,
    // the 2 replaces the 4, and sources 1 and 3 get weight 0.5 each.
    for (int j = 0; j < k; ++j)
        list[j] = {squaredDistances[j], j};
    int top = largest();
    for (int i = k; i < n; ++i) {
        if (squaredDistances[i] < list[top].first) {
            list[top] = {squaredDistances[i], i};
            // The new entry need not be the largest, so the maximum is searched again.
            top = largest();
        }
    }
    for (int j = 0; j < k; ++j)
        weights[list[j].second] = 1.0 / k;
    return true;
}

// --- Inverse distance --------------------------------------------------------

bool OvIdwInterpolatorObject::typeParamIsValid(const QVariant& param) const
{
    if (!param.isValid())
        return true;
    bool ok = false;
    const double p = param.toDouble(&ok);
    // An explicit 0 is refused; an unset parameter stands for the default power.
    return ok && p != 0.0;
}

QString OvIdwInterpolatorObject::typeParamToStr(const QVariant& param) const
{
    bool ok = false;
    const double p = param.toDouble(&ok);
    return ok ? QString::number(p, 'g', 6) : QString();
}

bool OvIdwInterpolatorObject::supportsInterpolatorKind(OvInterpolatorKind kind) const
{
    return distanceKind(kind);
}

bool OvIdwInterpolatorObject::distanceBasedWeights(OvInterpolatorCoordinateSetBinding&, const arma::Col<double>&,
                                                   const arma::Col<double>& squaredDistances, const QVariant& param,
                                                   arma::Col<double>& weights) const
{
    const double p = param.toDouble();
    // An unset parameter converts to 0 and means power 2. The distances are already squared, so
    // that case needs no pow().
    const bool squared = p == 0.0 || p == 2.0;
    double sum = 0.0;
    for (arma::uword i = 0; i < squaredDistances.n_elem; ++i) {
        const double d2 = squaredDistances[i];
        // Half the power is applied because d2 is a square: d2 = 4 with p = 3 gives 4^1.5 = 8 and
        // a raw weight of 0.125.
        weights[i] = squared ? 1.0 / d2 : 1.0 / std::pow(d2, 0.5 * p);
        sum += weights[i];
    }
    // Scales the weights to sum to 1: squared distances 1 and 4 at power 2 give 1 and 0.25, then
    // 0.8 and 0.2.
    weights /= sum;
    return true;
}

// --- Moving least squares ----------------------------------------------------

bool OvMlsInterpolatorObject::supportsInterpolatorKind(OvInterpolatorKind kind) const
{
    return distanceKind(kind);
}

bool OvMlsInterpolatorObject::distanceBasedWeights(OvInterpolatorCoordinateSetBinding& set,
                                                   const arma::Col<double>& point,
                                                   const arma::Col<double>& squaredDistances, const QVariant&,
                                                   arma::Col<double>& weights) const
{
    const int n = int(squaredDistances.n_elem);
    const int d = set.coordDimension();
    // A linear fit needs three sources off one line in 2D, or four off one plane in 3D. Despite
    // their names, both checks return true when the points are not degenerate.
    if (d == 2 && (n < 3 || !checkColinearity(set)))
        return false;
    if (d == 3 && (n < 4 || !checkCoplanarity(set)))
        return false;

    // Twice the largest distance keeps r at or below 0.5, so even the farthest source has the
    // weight 0.5^4 * 3 = 0.1875 and none drops out.
    const double radius = 2.0 * std::sqrt(std::max(0.0, squaredDistances.max()));
    // The basis uses coordinates relative to the target: with map coordinates
    // the moment matrix of absolute ones is far too ill-conditioned. The
    // interpolant is the same, and the target's basis vector is [1, 0, ...].
    thread_local arma::Mat<double> P, Bw, A;
    thread_local arma::Col<double> rhs, a;
    P.set_size(n, d + 1);
    Bw.set_size(d + 1, n);
    // The checks above have walked the set, so it must start again to line up with
    // squaredDistances.
    set.reset();
    OvCRVector c;
    for (int i = 0; i < n; ++i) {
        set.nextCoordinate(c);
        const double r = std::sqrt(squaredDistances[i]) / radius;
        const double w = std::pow(1.0 - r, 4) * (4.0 * r + 1.0);
        // Each row of P is 1 followed by the offsets from the target; a coordinate the target
        // lacks counts as 0.
        P(i, 0) = 1.0;
        for (int k = 0; k < d; ++k)
            P(i, k + 1) = c[k] - (arma::uword(k) < point.n_elem ? point[k] : 0.0);
        Bw.col(i) = w * P.row(i).t();
    }
    // Bw is the transpose of P with each column scaled by its source's weight, so A is the small
    // moment matrix, 3 x 3 in 2D.
    A = Bw * P;
    rhs.zeros(d + 1);
    rhs[0] = 1.0;
    // no_approx makes a singular system fail instead of yielding an approximate solution.
    if (!arma::solve(a, A, rhs, arma::solve_opts::no_approx))
        return false;
    // By the solved system the weights sum to 1 and the weighted offsets cancel, so constant and
    // linear fields are reproduced.
    weights = Bw.t() * a;
    return weights.is_finite();
}

bool OvMlsInterpolatorObject::checkColinearity(OvInterpolatorCoordinateSetBinding& set) const
{
    // Views may not outlive the next delivered point: keep copies.
    set.reset();
    OvCRVector c;
    if (!set.nextCoordinate(c))
        return false;
    const double x1 = c[0], y1 = c[1];
    if (!set.nextCoordinate(c))
        return false;
    const double x2 = c[0], y2 = c[1];
    while (set.nextCoordinate(c)) {
        // Twice the signed area of the triangle formed with the first two points: (0,0), (1,0),
        // (0,1) gives 1. One triangle of at least 1e-5 is enough to accept the set.
        const double twiceArea = (y2 - c[1]) * x1 + (c[1] - y1) * x2 + (y1 - y2) * c[0];
        if (std::abs(twiceArea) >= 1e-5)
            return true;
    }
    return false;
}

bool OvMlsInterpolatorObject::checkCoplanarity(OvInterpolatorCoordinateSetBinding& set) const
{
    set.reset();
    OvCRVector c;
    arma::Col<double> p[3];
    for (auto& pk : p) {
        if (!set.nextCoordinate(c))
            return false;
        // Copies the coordinates into an own vector, since the view c changes with the next point.
        pk = c.v().head(3);
    }
    while (set.nextCoordinate(c)) {
        // The first three points define the plane, and one later point off it settles the answer.
        if (!OvGeometryUtils::isCoplanar3D(p[0], p[1], p[2], c.v().head(3), 1e-5))
            return true;
    }
    return false;
}

// --- Shape functions ---------------------------------------------------------

bool OvShapeInterpolatorObject::supportsInterpolatorKind(OvInterpolatorKind kind) const
{
    return kind == OV_INTERP_KIND_NODES_TO_POINT || kind == OV_INTERP_KIND_GAUSS_TO_NODES;
}

bool OvShapeInterpolatorObject::interpolationWeights(OvInterpolatorCoordinateSetBinding& set,
                                                     const arma::Col<double>& point, const QVariant&,
                                                     arma::Col<double>& weights) const
{
    const OvElement* element = setElement(set);
    if (!element)
        return false;
    // Hierarchical and discontinuous types interpolate with their vertices.
    const bool linear = _linear || element->type() >= OV_HQUADP;
    // The test above depends on the order of the type enumeration: every type from OV_HQUADP on
    // uses the linear shape.
    const OvShape* shape = linear ? element->linearShape() : element->shape();
    if (!shape)
        return false;
    shape->shapeValues(point, weights);
    // resize() keeps the values present and fills the rest with zeros, so 4 corner weights on an
    // 8-node element become 8 entries.
    if (_linear && element->numNodes() > int(weights.n_elem))
        weights.resize(element->numNodes());  // zero weights beyond the corners
    return true;
}

// The result may refer to the shape's cached matrix or to scratch, so callers must use the
// returned reference and keep scratch alive. An empty matrix means that no extrapolation is
// available.
const arma::Mat<double>& OvShapeInterpolatorObject::gaussToNodesExtrapolationMatrix(
    OvInterpolatorGaussCoordinateSetBinding& set, const QVariant&, arma::Mat<double>& scratch) const
{
    const OvElement* element = setElement(set);
    const OvShape* shape = !element ? nullptr : _linear ? element->linearShape() : element->shape();
    if (!shape) {
        scratch.reset();
        return scratch;
    }
    const arma::uword nodes = arma::uword(element->numNodes());
    const arma::Mat<double>* E = &scratch;
    if (const OvIntegrationRule* rule = set.integrationRule()) {
        // The shape's matrices live as long as the process: remembering the
        // last one spares the locked cache lookup for runs of one type.
        thread_local const OvShape* lastShape = nullptr;
        thread_local int lastKey = 0;
        thread_local const arma::Mat<double>* last = nullptr;
        // Both the shape and the rule's key must match before the remembered matrix is reused.
        if (shape != lastShape || rule->cacheKey() != lastKey) {
            last = &shape->gaussExtrapolationMatrix(rule);
            lastShape = shape;
            lastKey = rule->cacheKey();
        }
        E = last;
        if (E->n_rows == nodes)
            return *E;  // the shape's cached matrix, no copy
    } else {
        // Without a rule the matrix is built from the points themselves, one column of natural
        // coordinates per point.
        const int g = set.size();
        arma::Mat<double> S(shape->numNaturalCoord(), g);
        arma::Col<double> natural;
        set.reset();
        const OvElement* e = nullptr;
        int ip = -1;
        for (int j = 0; j < g && set.nextIndex(e, ip); ++j) {
            set.ipNaturalCoord(e, ip, natural);
            // Drops natural coordinates beyond those the shape uses.
            S.col(j) = natural.head(S.n_rows);
        }
        if (!shape->pointExtrapolationMatrix(S, scratch))
            scratch.reset();
        if (scratch.n_rows == nodes || scratch.is_empty())
            return scratch;
    }
    // Pad with zero rows for the nodes the linear shape has no function for.
    arma::Mat<double> padded(nodes, E->n_cols, arma::fill::zeros);
    // With 4 shape rows, 8 nodes and 9 points, the result is 8 x 9 and its last four rows are
    // zero.
    const arma::uword rows = std::min(nodes, E->n_rows);
    // The indices are unsigned, so rows - 1 would wrap around for zero rows.
    if (rows > 0)
        padded.rows(0, rows - 1) = E->rows(0, rows - 1);
    // E may point to scratch itself, so scratch is replaced only after its rows have been copied.
    scratch = std::move(padded);
    return scratch;
}
