#include "tools/EfemTools.h"

#include "mesh/EfemGaussAccessor.h"
#include "mesh/EfemMesh.h"

#include "physics/OvpFemPhysics.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMeshTopology.h"
#include "model/OvCellAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "geometry/OvIntegrationRule.h"
#include "interpolator/OvGaussToElementPointInterpolator.h"
#include "model/OvGaussValueSet.h"
#include "shape/OvShape.h"
#include "unit/Unit.h"
#include "utils/OvMathUtils.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

// Debian's header leaves the library switch commented out; without it the
// text-switch entry is not declared (the library is built with it and
// throws its int error code).
#define TETLIBRARY
#include <tetgen.h>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("EfemTools", text); }

double normalisedDot(const arma::vec& u, const arma::vec& v)
{
    const double n = arma::norm(u) * arma::norm(v);
    return n == 0.0 ? 0.0 : arma::dot(u, v) / n;
}

arma::vec point2(const arma::mat& X, int row) { return {X(arma::uword(row), 0), X(arma::uword(row), 1)}; }

}  // namespace

// Cell boxes bucketed on a uniform grid of about one bucket per cell.
struct EfemTools::CellGrid {
    const EfemMesh* mesh = nullptr;
    int numCells = -1;
    double x0 = 0, y0 = 0, dx = 1, dy = 1;
    int nx = 1, ny = 1;
    std::vector<std::array<double, 4>> boxes;
    std::vector<std::vector<int>> buckets;

    // Clamped in double first: far or non-finite values give a border bucket.
    static int bucket(double t, int n) { return t >= 0.0 ? int(std::min(std::floor(t), double(n - 1))) : 0; }
    int column(double x) const { return bucket((x - x0) / dx, nx); }
    int row(double y) const { return bucket((y - y0) / dy, ny); }
};

EfemTools::EfemTools(EfemMesh* mesh, const EfemSolverOptions& options, OvSimulationData* simulationData,
                     const QList<OvpFemPhysics*>& physics, const OvLogCategory& logger)
    : _options(options), _simData(simulationData), _physics(physics), _logger(&logger)
{
    _dimension = mesh->nodeCoordInfo() ? mesh->nodeCoordInfo()->size() : 0;
    _coordAccessor = mesh->nodeCoordAccessor(Unit(), logger);
    _stressAccessor = mesh->enrichedGaussAttributeAccessor(QStringLiteral("S"), Unit(QStringLiteral("kPa")), logger);
    _emAccessor = mesh->enrichedGaussAttributeAccessor(QStringLiteral("Em"), Unit(), logger);
    _spMaxAccessor = mesh->cellPropertyAccessor(QStringLiteral("SPMax"), Unit(QStringLiteral("kPa")), logger);
}

EfemTools::~EfemTools()
{
    delete _coordAccessor;
    delete _stressAccessor;
    delete _emAccessor;
    delete _spMaxAccessor;
}

double EfemTools::ghostRef(int node) { return double(OvMesh::setGhostFlag(node)); }

int EfemTools::ghostIndex(double ref)
{
    // Records may hold the flagged number as a signed or an unsigned value.
    const double wrapped = ref >= 2147483648.0 ? ref - 4294967296.0 : ref;
    if (!(wrapped >= -2147483648.0 && wrapped < 2147483648.0))
        return OvMesh::setGhostFlag(0x7FFFFFFF);
    return OvMesh::setGhostFlag(int(wrapped));
}

bool EfemTools::hasElement(const EfemMesh* mesh, double element) const
{
    if (element >= 0.0 && element < double(mesh->numCells()))
        return true;
    OV_LOG(*_logger, ErrorLevel, tr("Element %1 is not in the enriched mesh.").arg(element + 1));
    return false;
}

bool EfemTools::holdGhostNode(OvCell* cell, int node) const
{
    for (int k = cell->numNodes(); k < cell->totalNumNodes(); ++k)
        if (OvMesh::setGhostFlag(cell->nodeIndex(k)) == node)
            return true;
    if (cell->addGhostNode(node) >= 0)
        return true;
    OV_LOG(*_logger, ErrorLevel, tr("Cannot add %1 ghost nodes to the enriched mesh.").arg(1));
    return false;
}

arma::vec EfemTools::coordinates(int flaggedIndex) const
{
    const double* p = _coordAccessor->valueAt(flaggedIndex, nullptr);
    arma::vec x(static_cast<arma::uword>(_dimension));
    for (int k = 0; k < _dimension; ++k)
        x[arma::uword(k)] = p[k];
    return x;
}

arma::mat EfemTools::ghostPoints(const arma::vec& record, int first) const
{
    const int n = int(record.n_elem) - first;
    arma::mat X(arma::uword(qMax(n, 0)), arma::uword(_dimension));
    for (int j = 0; j < n; ++j)
        X.row(arma::uword(j)) = coordinates(ghostIndex(record[arma::uword(first + j)])).t();
    return X;
}

// ---- Plane frames and tip squares

bool EfemTools::pathDirection(arma::mat points, arma::vec& out)
{
    if (out.n_elem == 2) {
        if (points.n_rows < 2)
            return false;
        const arma::uword k = points.n_rows - 1;
        const double dx = points(k, 0) - points(k - 1, 0), dy = points(k, 1) - points(k - 1, 1);
        const double L = std::sqrt(dx * dx + dy * dy);
        if (L == 0.0)
            return false;
        out = {dx / L, dy / L};
        return true;
    }
    const arma::vec p0 = points.row(0).t(), p1 = points.row(1).t(), p2 = points.row(2).t();
    const arma::vec n = arma::cross(p1 - p0, p2 - p0);
    const arma::vec u = arma::cross(n, arma::vec{0, 0, 1}), w = arma::cross(n, arma::vec{0, 1, 0});
    out = arma::norm(u) > arma::norm(w) ? u : w;
    return true;
}

bool EfemTools::planeLocalFrame(arma::mat points, arma::vec& t1, arma::vec& n, arma::vec& t2, arma::mat& R)
{
    const arma::vec p0 = points.row(0).t(), p1 = points.row(1).t(), p2 = points.row(2).t();
    n = arma::abs(arma::vec(arma::cross(p1 - p0, p2 - p0)));
    const arma::vec u = arma::cross(n, arma::vec{0, 0, 1}), w = arma::cross(n, arma::vec{0, 1, 0});
    t1 = arma::norm(u) > arma::norm(w) ? u : w;
    t2 = arma::cross(t1, n);
    R = arma::join_cols(t2.t(), t1.t(), n.t());
    return true;
}

bool EfemTools::squareAheadOfTip(double a, arma::mat points, arma::vec d, arma::mat& out)
{
    const arma::rowvec T = points.row(points.n_rows - 1).cols(0, 1);
    const arma::rowvec dd = {d[0], d[1]}, m = {d[1], -d[0]};
    out.set_size(5, 2);
    out.row(0) = T;
    out.row(1) = T + 0.5 * a * m;
    out.row(2) = T + 0.5 * a * m + a * dd;
    out.row(3) = T - 0.5 * a * m + a * dd;
    out.row(4) = T - 0.5 * a * m;
    return true;
}

bool EfemTools::checkRegionAgainstFractures(EfemMesh* mesh, arma::mat path, arma::mat& region, int fractureIndex)
{
    const double tol = _options.geometricTol;
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    QList<arma::mat> pieces = {region};
    arma::vec lastDirection(2), lastChordPoint(2);
    // The edge of a piece that holds a point at its first end or inside it.
    const auto edgeHolding = [&](const arma::mat& piece, const arma::vec& x) {
        const int n = int(piece.n_rows);
        for (int k = 0; k < n; ++k) {
            int code = 0;
            locatePointOnSegment2D(point2(piece, k), point2(piece, (k + 1) % n), x, tol, code);
            if (code == 1 || code == 3)
                return k;
        }
        return -1;
    };
    // Vertices from the end of the edge holding from, one full turn at most,
    // until the edge holding to.
    const auto walk = [&](const arma::mat& piece, const arma::vec& from, const arma::vec& to, arma::mat& out) {
        const int n = int(piece.n_rows);
        int k = edgeHolding(piece, from);
        if (k < 0)
            return false;
        out.set_size(0, 2);
        for (int step = 0; step < n; ++step) {
            k = (k + 1) % n;
            out = arma::join_cols(out, piece.row(arma::uword(k)).cols(0, 1));
            int code = 0;
            locatePointOnSegment2D(point2(piece, k), point2(piece, (k + 1) % n), to, tol, code);
            if (code == 1 || code == 3)
                return true;
        }
        return false;
    };
    for (int i = 0; i < fractures.size(); ++i) {
        if (i == fractureIndex)
            continue;
        for (const arma::vec& c : fractures[i]->crackPaths) {
            if (int(c[0]) == int(path[0]) || c.n_elem < 3)
                continue;
            arma::vec a = coordinates(ghostIndex(c[1])).head(2), b = coordinates(ghostIndex(c[2])).head(2);
            int sa = 0, sb = 0;
            locatePointInPolygon2D(tol, region, a, sa);
            locatePointInPolygon2D(tol, region, b, sb);
            if (sa == sb)
                continue;
            arma::vec o(2);
            double h = 0.0;
            if (!pathDirection(arma::join_cols(a.t(), b.t()), o) || !polygonRootArea2D(region, h))
                return false;
            if (sa == 1)
                a -= 4.0 * h * o;
            else
                b += 4.0 * h * o;
            QList<arma::mat> kept, made;
            for (const arma::mat& piece : pieces) {
                QList<double> params;
                const int n = int(piece.n_rows);
                for (int k = 0; k < n; ++k) {
                    double t = 0.0;
                    bool found = false;
                    intersectSegments2D(a, b, point2(piece, k), point2(piece, (k + 1) % n), tol, t, found);
                    if (found)
                        params.append(t);
                }
                // A chord through a vertex meets both edges there: one
                // crossing.
                sortParameters(params);
                for (int q = params.size() - 1; q > 0; --q)
                    if (arma::all(arma::abs((b - a) * (params[q] - params[q - 1])) < tol))
                        params.removeAt(q);
                if (params.size() != 2) {
                    kept.append(piece);
                    continue;
                }
                const arma::vec x0 = a + params[0] * (b - a), x1 = a + params[1] * (b - a);
                arma::mat first, second;
                // Piece 1 runs X0, X1 and on from X1's edge; piece 2 the other way.
                if (!walk(piece, x1, x0, first) || !walk(piece, x0, x1, second))
                    return false;
                made.append(arma::join_cols(x0.t(), x1.t(), first));
                made.append(arma::join_cols(x1.t(), x0.t(), second));
                lastDirection = o;
                // Pieces ahead are told from the chord point nearer the tip.
                const arma::vec tip = point2(region, 0);
                lastChordPoint = arma::norm(x0 - tip) <= arma::norm(x1 - tip) ? x0 : x1;
            }
            pieces = kept + made;
            break;
        }
    }
    const arma::vec tip = point2(region, 0);
    QList<arma::mat> holding;
    for (const arma::mat& piece : pieces) {
        const int n = int(piece.n_rows);
        for (int k = 0; k < n; ++k) {
            int code = 0;
            locatePointOnSegment2D(point2(piece, k), point2(piece, (k + 1) % n), tip, tol, code);
            if (code != 0) {
                holding.append(piece);
                break;
            }
        }
    }
    if (holding.size() == 1) {
        region = holding.first();
    } else if (holding.size() > 1) {
        arma::vec q(2);
        const arma::mat tipPath = ghostPoints(arma::vectorise(path));
        if (!pathDirection(tipPath.cols(0, 1), q))
            return false;
        const double alpha = std::acos(std::max(-1.0, std::min(1.0, normalisedDot(q, lastDirection)))) * 180.0 / M_PI;
        for (const arma::mat& piece : holding) {
            arma::vec centroid(2), o(2);
            const arma::mat columns = piece.t();
            if (!polygonCentroid(columns, centroid) && !polygonCentroid(arma::fliplr(columns), centroid))
                continue;
            if (!pathDirection(arma::join_cols(lastChordPoint.t(), centroid.t()), o))
                continue;
            const double beta = std::acos(std::max(-1.0, std::min(1.0, normalisedDot(q, o)))) * 180.0 / M_PI;
            if (alpha > beta) {
                region = piece;
                break;
            }
        }
    }
    return true;
}

// ---- Plane primitives

bool EfemTools::polygonCentroid(const arma::mat& polygon, arma::vec& c)
{
    const arma::uword n = polygon.n_cols;
    double S = 0.0, Sx = 0.0, Sy = 0.0;
    for (arma::uword i = 0; i < n; ++i) {
        const arma::uword j = (i + 1) % n;
        const double cross = polygon(0, i) * polygon(1, j) - polygon(0, j) * polygon(1, i);
        S += cross;
        Sx += (polygon(0, i) + polygon(0, j)) * cross;
        Sy += (polygon(1, i) + polygon(1, j)) * cross;
    }
    const double A = S / 2.0;
    if (!(A > 0.0))
        return false;
    c[0] = Sx / (6.0 * A);
    c[1] = Sy / (6.0 * A);
    return true;
}

bool EfemTools::polygonCentroid3D(const arma::mat& polygon, arma::vec& c)
{
    // Triangles around the vertex mean, weighted by their area along the
    // polygon's normal: the plane polygon's own centroid.
    const arma::uword n = polygon.n_cols;
    if (n < 3)
        return false;
    const arma::vec3 o = arma::mean(polygon, 1);
    arma::vec3 normal(arma::fill::zeros);
    std::vector<arma::vec3> areas(n);
    for (arma::uword i = 0; i < n; ++i) {
        areas[i] = arma::cross(arma::vec3(polygon.col(i) - o), arma::vec3(polygon.col((i + 1) % n) - o));
        normal += areas[i];
    }
    const double twiceArea = arma::norm(normal);
    if (!(twiceArea > 0.0))
        return false;
    normal /= twiceArea;
    c = arma::zeros<arma::vec>(3);
    for (arma::uword i = 0; i < n; ++i)
        c += arma::dot(areas[i], normal) * (o + polygon.col(i) + polygon.col((i + 1) % n)) / 3.0;
    c /= twiceArea;
    return true;
}

bool EfemTools::locatePointInPolygon2D(double tol, arma::mat polygon, arma::vec x, int& out)
{
    out = 1;
    arma::vec c(2);
    const arma::mat columns = polygon.cols(0, 1).t();
    // A clockwise polygon has the same centroid as its reverse; a degenerate
    // one holds no point.
    if (!polygonCentroid(columns, c) && !polygonCentroid(arma::fliplr(columns), c)) {
        out = -1;
        return true;
    }
    const int n = int(polygon.n_rows);
    for (int i = 0; i < n; ++i) {
        int j = 0;
        nextCyclicIndex(i, n, j);
        double t = 0.0;
        bool found = false;
        intersectSegments2D(c, point2(x.t(), 0), point2(polygon, i), point2(polygon, j), tol, t, found);
        if (found) {
            if (t > tol)
                out = -1;
            break;
        }
    }
    return true;
}

bool EfemTools::intersectSegmentsPoint2D(double tol, arma::vec a, arma::vec b, arma::vec u, arma::vec v,
                                         arma::vec& out, bool& crossing, bool& atB, bool& atA, bool& atV, bool& atU)
{
    crossing = atB = atA = atV = atU = false;
    double tAB = 0.0, tUV = 0.0;
    bool found = false, ignored = false;
    if (!intersectSegments2D(a, b, u, v, tol, tAB, found))
        return false;
    if (!found)
        return true;
    crossing = true;
    if (!intersectSegments2D(u, v, a, b, tol, tUV, ignored))
        return false;
    atU = std::fabs(tUV) < tol;
    atV = std::fabs(tUV - 1.0) < tol;
    atA = std::fabs(tAB) < tol;
    atB = std::fabs(tAB - 1.0) < tol;
    return interpolatePoints(u, v, tUV, out);
}

bool EfemTools::interpolatePoints(arma::vec a, arma::vec b, double t, arma::vec& out)
{
    for (arma::uword i = 0; i < a.n_elem; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
    return true;
}

bool EfemTools::polygonRootArea2D(arma::mat polygon, double& out)
{
    const arma::uword n = polygon.n_rows;
    double S = 0.0;
    for (arma::uword i = 0; i < n; ++i) {
        const arma::uword p = i == 0 ? n - 1 : i - 1;
        S += (polygon(p, 1) - polygon(i, 1)) * (polygon(i, 0) + polygon(p, 0));
    }
    if (S == 0.0)
        return false;
    out = std::sqrt(std::fabs(S / 2.0));
    return true;
}

bool EfemTools::snapDirectionComponents(arma::vec& v, double tol)
{
    for (double& x : v)
        if (x >= -tol && x <= tol)
            x = 0.0;
    for (double& x : v)
        if (x > 1.0 || x < -1.0)
            x = x / std::fabs(x);
    for (double& x : v)
        if (x > -0.1 && x < 0.1)
            x = 0.0;
    return true;
}

bool EfemTools::orientation2D(double x1, double y1, double x2, double y2, double x3, double y3, double& out)
{
    out = (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
    return true;
}

bool EfemTools::orientationSideFlag2D(arma::vec a, arma::vec b, arma::vec g, arma::vec& out)
{
    const double o = (b[1] - g[1]) * (a[0] - g[0]) - (a[1] - g[1]) * (b[0] - g[0]);
    out[2] = OvMathUtils::sign(o) == -1 ? 1.0 : 0.0;
    return true;
}

// ---- Segment predicates and parameter lists

bool EfemTools::nextCyclicIndex(int a, int count, int& out)
{
    out = a + 1 > count - 1 ? 0 : a + 1;
    return true;
}

bool EfemTools::intersectSegments2D(arma::vec p1, arma::vec p2, arma::vec p3, arma::vec p4, double tol, double& t,
                                    bool& found)
{
    found = false;
    const double x1 = p1[0], y1 = p1[1], x2 = p2[0], y2 = p2[1], x3 = p3[0], y3 = p3[1], x4 = p4[0], y4 = p4[1];
    if (std::min(x3, x4) - std::max(x1, x2) > tol || std::min(x1, x2) - std::max(x3, x4) > tol ||
        std::min(y1, y2) - std::max(y3, y4) > tol || std::min(y3, y4) - std::max(y1, y2) > tol)
        return true;
    double o1, o2, o3, o4;
    orientation2D(x3, y3, x4, y4, x1, y1, o1);
    orientation2D(x3, y3, x4, y4, x2, y2, o2);
    orientation2D(x1, y1, x2, y2, x3, y3, o3);
    orientation2D(x1, y1, x2, y2, x4, y4, o4);
    if ((o1 > tol && o2 > tol) || (o1 < -tol && o2 < -tol) || (o3 > tol && o4 > tol) || (o3 < -tol && o4 < -tol))
        return true;
    if (std::fabs(o1) >= tol || std::fabs(o2) >= tol || std::fabs(o3) >= tol || std::fabs(o4) >= tol) {
        // Equal orientations of both ends: a degenerate first segment, no
        // crossing parameter.
        if (o1 == o2)
            return true;
        t = o1 / (o1 - o2);
        found = true;
        return true;
    }
    const bool onX = x3 != x4;
    const double u1 = onX ? x1 : y1, u2 = onX ? x2 : y2, u3 = onX ? x3 : y3, u4 = onX ? x4 : y4;
    const double lo = std::min(u3, u4), hi = std::max(u3, u4);
    if (lo > std::max(u1, u2) || hi < std::min(u1, u2))
        return true;
    if (u1 >= lo && u1 <= hi) {
        t = 0.0;
    } else if (u2 >= lo && u2 <= hi) {
        t = 1.0;
        found = true;
    } else {
        const double s = (u3 - u1) / (u2 - u1);
        t = s > 0.0 ? s : 0.0;
        found = true;
    }
    return true;
}

bool EfemTools::addEndParameters(QList<double>& list)
{
    if (!list.contains(0.0))
        list.append(0.0);
    if (!list.contains(1.0))
        list.append(1.0);
    return true;
}

namespace {

template <class T>
void insertionSort(QList<T>& list)
{
    for (int i = 1; i < list.size(); ++i)
        for (int j = i; j > 0 && list[j - 1] > list[j]; --j)
            std::swap(list[j - 1], list[j]);
}

template <class T>
void mergeClose(QList<T>& list, double tol)
{
    if (list.isEmpty())
        return;
    QList<T> kept{list.first()};
    for (int i = 1; i < list.size(); ++i)
        if (std::fabs(double(list[i]) - double(kept.last())) > tol)
            kept.append(list[i]);
    list = kept;
}

}  // namespace

bool EfemTools::sortParameters(QList<double>& list)
{
    insertionSort(list);
    return true;
}

bool EfemTools::sortMergeParameters(QList<double>& list, double tol)
{
    if (!sortParameters(list))
        return false;
    mergeClose(list, tol);
    return true;
}

bool EfemTools::sortIndices(QList<int>& list)
{
    insertionSort(list);
    return true;
}

bool EfemTools::sortMergeIndices(QList<int>& list, double tol)
{
    if (!sortIndices(list))
        return false;
    mergeClose(list, tol);
    return true;
}

bool EfemTools::locatePointOnSegment2D(arma::vec a, arma::vec b, arma::vec p, double tol, int& code)
{
    code = 0;
    if (std::fabs(a[0] - p[0]) < tol && std::fabs(a[1] - p[1]) < tol) {
        code = 1;
    } else if (std::fabs(b[0] - p[0]) < tol && std::fabs(b[1] - p[1]) < tol) {
        code = 2;
    } else if (std::fabs(a[0] - b[0]) < tol) {
        if (std::fabs(a[0] - p[0]) < tol && p[1] > std::min(a[1], b[1]) && p[1] < std::max(a[1], b[1]))
            code = 3;
    } else {
        const double s = (b[1] - a[1]) / (b[0] - a[0]);
        if (std::fabs(s * p[0] + (a[1] - s * a[0]) - p[1]) < tol && p[0] > std::min(a[0], b[0]) &&
            p[0] < std::max(a[0], b[0]))
            code = 3;
    }
    return true;
}

bool EfemTools::locatePointOnSegment3D(arma::vec a, arma::vec b, arma::vec p, double tol, int& code)
{
    const auto match = [tol](double u, double v) { return std::fabs(u - v) < tol; };
    const auto between = [](double v, double u, double w) { return v >= std::min(u, w) && v <= std::max(u, w); };
    if (match(p[0], a[0]) && match(p[1], a[1]) && match(p[2], a[2])) {
        code = 1;
        return true;
    }
    if (match(p[0], b[0]) && match(p[1], b[1]) && match(p[2], b[2])) {
        code = 2;
        return true;
    }
    code = 0;
    if (between(p[0], a[0], b[0]) && match(p[1], a[1]) && match(p[1], b[1]) && match(p[2], a[2]))
        code = match(p[2], b[2]) ? 3 : 0;
    if (between(p[1], a[1], b[1]) && match(p[0], a[0]) && match(p[0], b[0]) && match(p[2], a[2]) &&
        match(p[2], b[2]))
        code = 3;
    if (between(p[2], a[2], b[2]) && match(p[0], a[0]) && match(p[0], b[0]) && match(p[1], a[1]) &&
        match(p[1], b[1]))
        code = 3;
    return true;
}

// ---- Stress and frame helpers

bool EfemTools::convertVoigtTensor(arma::vec& v, arma::mat& T, int n, QString kind, bool toTensor)
{
    const double b = kind == QLatin1String("strain") ? 2.0 : 1.0;
    const arma::uword d = n == 6 ? 3 : 2;
    if (toTensor) {
        T.zeros(d, d);
        T(0, 0) = v[0];
        T(1, 1) = v[1];
        T(0, 1) = T(1, 0) = v[3] / b;
        if (n == 6) {
            T(2, 2) = v[2];
            T(0, 2) = T(2, 0) = v[4] / b;
            T(1, 2) = T(2, 1) = v[5] / b;
        }
    } else {
        v.zeros(arma::uword(n));
        v[0] = T(0, 0);
        v[1] = T(1, 1);
        v[3] = b * T(0, 1);
        if (n == 6) {
            v[2] = T(2, 2);
            v[4] = b * T(0, 2);
            v[5] = b * T(1, 2);
        }
    }
    return true;
}

namespace {

bool rotateVector(EfemTools* tools, arma::vec v, const arma::mat& R, arma::vec& out, const QString& kind)
{
    const int n = R.n_rows == 3 ? 6 : 4;
    if (int(v.n_elem) < n || R.n_rows != R.n_cols || (R.n_rows != 2 && R.n_rows != 3))
        return false;
    arma::mat T;
    if (!tools->convertVoigtTensor(v, T, n, kind, true))
        return false;
    T = R * T * R.t();
    if (!tools->convertVoigtTensor(out, T, n, kind, false))
        return false;
    // An in-plane rotation leaves the out-of-plane entry as it is.
    if (n == 4)
        out[2] = v[2];
    return true;
}

}  // namespace

bool EfemTools::rotateStressVector(arma::vec s, arma::mat R, arma::vec& out)
{
    return rotateVector(this, s, R, out, QStringLiteral("stress"));
}

bool EfemTools::rotateStrainVector(arma::vec e, arma::mat R, arma::vec& out)
{
    return rotateVector(this, e, R, out, QStringLiteral("strain"));
}

void EfemTools::rotationFromVector(const OvShape* shape, arma::mat J, arma::mat& R) const
{
    if (_dimension == 2) {
        const double L = shape->scaledJacobianDet(J);
        const double tx = J(0, 0) / L, ty = J(0, 1) / L;
        R = {{tx, ty}, {-ty, tx}};
    } else if (_dimension == 3) {
        const arma::vec a = J.row(0).t(), c = J.row(1).t();
        const arma::vec r0 = arma::normalise(a), r2 = arma::normalise(arma::vec(arma::cross(a, c)));
        const arma::vec r1 = arma::cross(r2, r0);
        R = arma::join_cols(r0.t(), r1.t(), r2.t());
    }
}

bool EfemTools::principalValues2D(arma::vec s, arma::vec& p)
{
    const double r = std::sqrt((s[0] - s[1]) * (s[0] - s[1]) + 4.0 * s[3] * s[3]);
    p[0] = (s[0] + s[1]) / 2.0 + r / 2.0;
    p[1] = s[2];
    p[2] = (s[0] + s[1]) / 2.0 - r / 2.0;
    return true;
}

bool EfemTools::principalDirection2D(arma::vec s, arma::vec p, int k, arma::vec& u)
{
    const double m = (s[0] + s[1]) / 2.0, e = (s[0] - s[1]) / 2.0, xy = s[3];
    if (e == 0.0 && xy == 0.0) {
        u[0] = 1.0;
        u[1] = 0.0;
        return true;
    }
    // Equal normal stresses: the principal axes lie at 45 degrees.
    const double theta = e == 0.0 ? M_PI / 4.0 : std::atan(xy / e) / 2.0;
    const double sigma = m + e * std::cos(2.0 * theta) + xy * std::sin(2.0 * theta);
    if (std::fabs(sigma - p[arma::uword(k)]) < 1e-6) {
        u[0] = std::cos(theta);
        u[1] = std::sin(theta);
    } else {
        u[0] = -std::sin(theta);
        u[1] = std::cos(theta);
    }
    return true;
}

bool EfemTools::isWithinDistance(arma::vec a, arma::vec b, double h, double tol, int& inside)
{
    const double dist = arma::norm(a.head(3) - b.head(3));
    inside = dist <= std::fabs(3.0 * h) + tol ? 1 : 0;
    return true;
}

bool EfemTools::collectZonePoints(EfemMesh* mesh, arma::mat zone, QList<arma::mat>& out, arma::vec element)
{
    const int index = int(element[0]);
    if (index < 0 || index >= mesh->numCells())
        return true;
    QList<QPair<const OvCell*, int>> neighbours;
    if (!nodeNeighbours(mesh, mesh->cell(index), false, neighbours))
        return false;
    arma::mat X;
    for (const auto& n : neighbours) {
        const OvElement* cell = dynamic_cast<const OvElement*>(n.first);
        const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(n.first, _ruleSet);
        if (!cell || !rule)
            continue;
        cell->fillNodeMatrix(_coordAccessor, X, true, FILL_VERTICES);
        arma::vec w = {double(cell->id())};
        for (int i = 0; i < rule->numPoints(); ++i) {
            arma::vec nat, x;
            double weight = 0.0;
            rule->integrationPoint(i, nat, &weight);
            cell->linearShape()->naturalToCartesian(nat, X.rows(0, arma::uword(_dimension - 1)), x);
            int inside = 0;
            locatePointInPolygon2D(_options.geometricTol, zone, x, inside);
            if (inside > 0)
                w = arma::join_cols(w, arma::vec{double(i)});
        }
        if (w.n_elem > 1)
            out.append(w);
    }
    return true;
}

// ---- Fracture paths in plane elements

void EfemTools::cellsInBox(const EfemMesh* mesh, double xmin, double ymin, double xmax, double ymax,
                           std::vector<int>& out)
{
    out.clear();
    if (!_cellGrid || _cellGrid->mesh != mesh || _cellGrid->numCells != mesh->numCells()) {
        auto grid = std::make_unique<CellGrid>();
        grid->mesh = mesh;
        grid->numCells = mesh->numCells();
        grid->boxes.resize(size_t(grid->numCells));
        double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
        arma::mat X;
        for (int c = 0; c < grid->numCells; ++c) {
            mesh->cell(c)->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
            std::array<double, 4>& b = grid->boxes[size_t(c)];
            b = {X.col(0).min(), X.col(1).min(), X.col(0).max(), X.col(1).max()};
            lo[0] = std::min(lo[0], b[0]);
            lo[1] = std::min(lo[1], b[1]);
            hi[0] = std::max(hi[0], b[2]);
            hi[1] = std::max(hi[1], b[3]);
        }
        if (grid->numCells > 0) {
            const int side = std::max(1, int(std::ceil(std::sqrt(double(grid->numCells)))));
            grid->nx = grid->ny = side;
            grid->x0 = lo[0];
            grid->y0 = lo[1];
            grid->dx = hi[0] > lo[0] ? (hi[0] - lo[0]) / side : 1.0;
            grid->dy = hi[1] > lo[1] ? (hi[1] - lo[1]) / side : 1.0;
        }
        grid->buckets.resize(size_t(grid->nx) * size_t(grid->ny));
        for (int c = 0; c < grid->numCells; ++c) {
            const std::array<double, 4>& b = grid->boxes[size_t(c)];
            for (int j = grid->row(b[1]); j <= grid->row(b[3]); ++j)
                for (int i = grid->column(b[0]); i <= grid->column(b[2]); ++i)
                    grid->buckets[size_t(j) * size_t(grid->nx) + size_t(i)].push_back(c);
        }
        _cellGrid = std::move(grid);
    }
    const CellGrid& grid = *_cellGrid;
    if (grid.numCells <= 0)
        return;
    for (int j = grid.row(ymin); j <= grid.row(ymax); ++j)
        for (int i = grid.column(xmin); i <= grid.column(xmax); ++i)
            for (int c : grid.buckets[size_t(j) * size_t(grid.nx) + size_t(i)]) {
                const std::array<double, 4>& b = grid.boxes[size_t(c)];
                if (b[0] <= xmax && b[2] >= xmin && b[1] <= ymax && b[3] >= ymin)
                    out.push_back(c);
            }
    // Index order, so that the first cell in index order still wins.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool EfemTools::computeFracturePathPoints(EfemMesh* mesh, EfemFracture* fracture, double tol)
{
    if (fracture->numPoints < 2 || fracture->dimension < 2) {
        OV_LOG(*_logger, ErrorLevel, tr("A plane fracture needs two points to be located in the mesh."));
        return false;
    }
    const arma::vec f0 = {fracture->point(0)[0], fracture->point(0)[1]};
    const arma::vec f1 = {fracture->point(1)[0], fracture->point(1)[1]};
    const double xmin = std::min(f0[0], f1[0]) - tol, xmax = std::max(f0[0], f1[0]) + tol;
    const double ymin = std::min(f0[1], f1[1]) - tol, ymax = std::max(f0[1], f1[1]) + tol;
    QList<double> params;
    arma::mat X;
    // A cell whose box misses the segment's box holds no crossing.
    std::vector<int> candidates;
    cellsInBox(mesh, xmin, ymin, xmax, ymax, candidates);
    for (int c : candidates) {
        const OvCell* cell = mesh->cell(c);
        cell->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
        const OvCellGeometry g = cell->geometry();
        for (int e = 0; e < g.numEdges(); ++e) {
            double t = 0.0;
            bool found = false;
            if (!intersectSegments2D(f0, f1, point2(X, g.edgeNode(e, 0)), point2(X, g.edgeNode(e, 1)), tol, t, found))
                return false;
            if (found)
                params.append(t);
        }
    }
    if (!addEndParameters(params) || !sortMergeParameters(params, tol))
        return false;
    QList<arma::vec> points;
    for (double t : params)
        points.append(arma::vec(f0 + t * (f1 - f0)));
    fracture->addPathPoints(points, true);
    return true;
}

bool EfemTools::computeElemCutPositions(EfemMesh* mesh)
{
    for (EfemFracture* fracture : mesh->naturalFractures()) {
        for (int d = 0; d + 1 < fracture->numPathPoints; ++d) {
            arma::mat a, b;
            fracture->pathPoint(a, d);
            fracture->pathPoint(b, d + 1);
            arma::mat S = {{a[0], a[1]}, {b[0], b[1]}};
            arma::vec result;
            if (!locateSegment(mesh, S, result, _options.geometricTol))
                return false;
            fracture->appendElemCutPos(result, true);
            fracture->appendSegment(result, true);
        }
    }
    return true;
}

bool EfemTools::locateSegment(EfemMesh* mesh, arma::mat segment, arma::vec& out, double tol)
{
    arma::mat X;
    // Only a cell whose box meets the segment's, within the tolerance, can hold it.
    std::vector<int> candidates;
    cellsInBox(mesh, std::min(segment(0, 0), segment(1, 0)) - tol, std::min(segment(0, 1), segment(1, 1)) - tol,
               std::max(segment(0, 0), segment(1, 0)) + tol, std::max(segment(0, 1), segment(1, 1)) + tol, candidates);
    for (int n : candidates) {
        const OvCell* cell = mesh->cell(n);
        cell->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
        const OvCellGeometry g = cell->geometry();
        const int edges = g.numEdges();
        // Orientation of the corner polygon, so that "inside" reads the same
        // for either node order.
        double area = 0.0;
        for (int j = 0; j < edges; ++j) {
            const arma::vec a = point2(X, g.edgeNode(j, 0)), b = point2(X, g.edgeNode(j, 1));
            area += a[0] * b[1] - b[0] * a[1];
        }
        int codes[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const arma::vec p = point2(segment, i);
            for (int j = 1; j <= edges && codes[i] == 0; ++j) {
                int r = 0;
                const arma::vec a = point2(X, g.edgeNode(j - 1, 0)), b = point2(X, g.edgeNode(j - 1, 1));
                locatePointOnSegment2D(a, b, p, tol, r);
                if (r == 1 || r == 2)
                    codes[i] = 1 - r - j;
                else if (r == 3)
                    codes[i] = j;
            }
            if (codes[i] != 0 || area == 0.0)
                continue;
            // Strictly inside: farther than tol from every edge line, on the
            // inner side of each.
            bool inside = true;
            for (int j = 0; j < edges && inside; ++j) {
                const arma::vec a = point2(X, g.edgeNode(j, 0)), b = point2(X, g.edgeNode(j, 1));
                double o = 0.0;
                orientation2D(a[0], a[1], b[0], b[1], p[0], p[1], o);
                inside = (area > 0.0 ? o : -o) > tol * arma::norm(b - a);
            }
            if (inside)
                codes[i] = 100;
        }
        if (codes[0] != 0 && codes[1] != 0) {
            out = {double(n), double(codes[0]), double(codes[1])};
            return true;
        }
    }
    OV_LOG(*_logger, ErrorLevel,
           tr("Fracture segment (%1, %2) - (%3, %4) lies in no element.")
               .arg(segment(0, 0))
               .arg(segment(0, 1))
               .arg(segment(1, 0))
               .arg(segment(1, 1)));
    return false;
}

bool EfemTools::traceSidePolygons(const OvCell* cell, arma::mat segment, QList<arma::mat>& out, double tol)
{
    arma::mat X;
    cell->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
    const OvCellGeometry g = cell->geometry();
    const int edges = g.numEdges();
    for (int pass = 0; pass < 2; ++pass) {
        const arma::vec first = point2(segment, pass), second = point2(segment, 1 - pass);
        arma::mat polygon = arma::join_rows(first, second);
        const auto onEdge = [&](const arma::vec& p, int e) {
            int code = 0;
            locatePointOnSegment2D(point2(X, g.edgeNode(e, 0)), point2(X, g.edgeNode(e, 1)), p, tol, code);
            return code == 1 || code == 3;
        };
        int e = 0;
        while (e < edges && !onEdge(second, e))
            ++e;
        if (e == edges)
            return false;
        // One full turn at most: a first point on no edge ends the walk.
        bool closed = false;
        for (int step = 1; step <= edges && !closed; ++step) {
            const int edge = (e + step) % edges;
            polygon = arma::join_rows(polygon, point2(X, g.edgeNode(edge, 0)));
            closed = onEdge(first, edge);
        }
        if (!closed)
            return false;
        out.append(polygon);
    }
    return true;
}

// ---- Ghost nodes of crack points

bool EfemTools::createPathGhostNodes(EfemMesh* mesh)
{
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    // Distinct points by exact coordinates, numbered after the ghost nodes
    // the mesh already has.
    const int base = mesh->numGhostNodes();
    QHash<QPair<double, double>, int> numberOf;
    QList<int> numbers;
    QList<arma::vec> distinct;
    QList<int> firstPosition;
    for (EfemFracture* fracture : fractures) {
        firstPosition.append(numbers.size());
        for (int i = 0; i < fracture->numPathPoints; ++i) {
            arma::mat p;
            fracture->pathPoint(p, i);
            // +0.0 folds -0.0 into 0.0, which compare equal.
            const QPair<double, double> key(p[0] + 0.0, p[1] + 0.0);
            auto it = numberOf.constFind(key);
            if (it == numberOf.constEnd()) {
                it = numberOf.insert(key, base + distinct.size());
                distinct.append(arma::vec{p[0], p[1]});
            }
            numbers.append(it.value());
        }
    }
    const auto refused = [this](int n) {
        OV_LOG(*_logger, ErrorLevel, tr("Cannot add %1 ghost nodes to the enriched mesh.").arg(n));
        return false;
    };
    if (!distinct.isEmpty() && mesh->addGhostNodes(distinct.size()) < 0)
        return refused(distinct.size());
    for (int k = 0; k < distinct.size(); ++k)
        _coordAccessor->setValue(OvMesh::setGhostFlag(base + k), distinct[k].memptr());
    for (int f = 0; f < fractures.size(); ++f) {
        EfemFracture* fracture = fractures[f];
        const int q0 = firstPosition[f];
        for (int u = 0; u < fracture->elemCutPositions.size(); ++u) {
            if (u + 1 >= fracture->numPathPoints) {
                OV_LOG(*_logger, ErrorLevel,
                       tr("Fracture %1 has more element cut positions than path segments.").arg(f + 1));
                return false;
            }
            arma::mat U;
            fracture->elemCutPos(U, u);
            fracture->appendCrackPath(arma::vec{U[0], ghostRef(numbers[q0 + u]), ghostRef(numbers[q0 + u + 1])},
                                      true);
        }
    }
    for (int f = 0; f < fractures.size(); ++f) {
        for (int i = 0; i < fractures[f]->numCrackPaths(); ++i) {
            arma::mat c;
            fractures[f]->crackPath(c, i);
            const int e = int(c[0]);
            if (!(c[0] >= 0.0 && c[0] < double(mesh->numCells()))) {
                OV_LOG(*_logger, ErrorLevel,
                       tr("A crack path of fracture %1 names element %2, which does not exist.")
                           .arg(f + 1)
                           .arg(c[0] + 1));
                return false;
            }
            OvCell* cell = mesh->cell(e);
            for (int k = 1; k <= 2; ++k) {
                if (!holdGhostNode(cell, ghostIndex(c[arma::uword(k)])))
                    return false;
            }
        }
    }
    return true;
}

bool EfemTools::createCrackGhostNodes(EfemMesh* mesh)
{
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    // The crack paths name their nodes; the mesh gets those it lacks, one
    // per distinct node. A gap in their numbers would name a node that does
    // not exist.
    const int existing = mesh->numGhostNodes();
    QSet<int> fresh;
    int highest = existing - 1;
    for (const EfemFracture* fracture : fractures) {
        for (const arma::vec& c : fracture->crackPaths) {
            for (arma::uword k = 1; k < c.n_elem; ++k) {
                const int node = OvMesh::clearGhostFlag(ghostIndex(c[k]));
                if (node >= existing)
                    fresh.insert(node);
                highest = std::max(highest, node);
            }
        }
    }
    if (highest >= existing + fresh.size()) {
        OV_LOG(*_logger, ErrorLevel,
               tr("The crack paths name ghost node %1 but only %2 new ghost nodes: number crack points without gaps.")
                   .arg(highest + 1)
                   .arg(fresh.size()));
        return false;
    }
    // Each fracture lists the points of the nodes that no earlier fracture
    // named, in the order its paths first name them. A list that also holds
    // the earlier fractures' points (as the fracture data of a model file
    // gives them) is told by its length. Checked before anything is added.
    QList<bool> listsShared;
    QSet<int> earlier;
    for (int f = 0; f < fractures.size(); ++f) {
        const EfemFracture* fracture = fractures[f];
        QSet<int> named;
        int shared = 0;
        for (const arma::vec& c : fracture->crackPaths) {
            if (!(c[0] >= 0.0 && c[0] < double(mesh->numCells()))) {
                OV_LOG(*_logger, ErrorLevel,
                       tr("A crack path of fracture %1 names element %2, which does not exist.")
                           .arg(f + 1)
                           .arg(c[0] + 1));
                return false;
            }
            for (arma::uword k = 1; k < c.n_elem; ++k) {
                const int node = ghostIndex(c[k]);
                if (!named.contains(node)) {
                    named.insert(node);
                    shared += earlier.contains(node) ? 1 : 0;
                }
            }
        }
        if (fracture->numPathPoints < named.size() - shared) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("Fracture %1 names %2 new crack nodes but has %3 points.")
                       .arg(f + 1)
                       .arg(named.size() - shared)
                       .arg(fracture->numPathPoints));
            return false;
        }
        listsShared.append(shared > 0 && fracture->numPathPoints == named.size());
        earlier.unite(named);
    }
    if (!fresh.isEmpty() && mesh->addGhostNodes(fresh.size()) < 0) {
        OV_LOG(*_logger, ErrorLevel, tr("Cannot add %1 ghost nodes to the enriched mesh.").arg(fresh.size()));
        return false;
    }
    QSet<int> written;
    for (int f = 0; f < fractures.size(); ++f) {
        EfemFracture* fracture = fractures[f];
        QSet<int> named;
        int j = 0;
        for (int i = 0; i < fracture->numCrackPaths(); ++i) {
            arma::mat c;
            fracture->crackPath(c, i);
            const int e = int(c[0]);
            QList<int> linear;
            for (arma::uword k = 1; k < c.n_elem; ++k) {
                const int node = ghostIndex(c[k]);
                linear.append(mesh->toLinearGhostIndex(node));
                if (named.contains(node))
                    continue;
                named.insert(node);
                if (written.contains(node)) {
                    j += listsShared[f] ? 1 : 0;
                    continue;
                }
                written.insert(node);
                arma::mat p;
                fracture->pathPoint(p, j++);
                _coordAccessor->setValue(node, p.memptr());
            }
            sortIndices(linear);
            OvCell* cell = mesh->cell(e);
            for (int l : linear) {
                if (!holdGhostNode(cell, OvMesh::setGhostFlag(mesh->toLocalGhostIndex(l))))
                    return false;
            }
        }
    }
    for (int f = 0; f < fractures.size(); ++f) {
        for (int i = 0; i < fractures[f]->numCrackPaths(); ++i) {
            arma::mat c;
            fractures[f]->crackPath(c, i);
            fractures[f]->appendSavedCrackPath(c, true);
            EfemElement* element = mesh->element(int(c[0]));
            if (!element->isEnriched())
                mesh->createEnrichedData(element);
            EfemEnrichedElementData* data = mesh->enrichedData(element);
            c[0] = double(f);
            data->appendCutPoint(arma::vec(c), true);
            data->appendFractureSegment(c, true);
        }
    }
    return true;
}

// ---- Element enrichment and side values

bool EfemTools::collectEnrichedElements(EfemMesh* mesh)
{
    // Rows in the order elements first appear; the map finds an element's
    // row, so the pass stays linear in the cut positions.
    QList<arma::vec> rows;
    QHash<double, int> rowOf;
    for (EfemFracture* fracture : mesh->naturalFractures()) {
        for (const arma::vec& cut : fracture->elemCutPositions) {
            // An empty record names no element: -1 is refused below.
            const double element = cut.n_elem ? cut[0] : -1.0;
            auto it = rowOf.constFind(element);
            if (it != rowOf.constEnd()) {
                rows[*it][1] += 1.0;
            } else {
                rowOf.insert(element, rows.size());
                rows.append(arma::vec{element, 1.0});
            }
        }
    }
    for (const arma::vec& row : rows)
        if (!hasElement(mesh, row[0]))
            return false;
    mesh->clearFracturedElements();
    mesh->addFracturedElements(rows);
    for (const arma::vec& row : rows) {
        EfemElement* element = mesh->element(int(row[0]));
        mesh->createEnrichedData(element);
        mesh->enrichedData(element)->setCutPointCount(int(row[1]), 0);
    }
    return true;
}

void EfemTools::pointSide(const arma::vec& point, const arma::mat& cut, arma::vec& out) const
{
    double v;
    if (_dimension == 2) {
        v = (cut(1, 1) - point[1]) * (cut(0, 0) - point[0]) - (cut(0, 1) - point[1]) * (cut(1, 0) - point[0]);
    } else {
        const arma::vec p0 = cut.row(0).t(), p1 = cut.row(1).t(), p2 = cut.row(2).t();
        v = arma::dot(arma::cross(p1 - p0, p2 - p0), point.head(3) - p0);
    }
    out.set_size(1);
    out[0] = OvMathUtils::sign(v);
}

void EfemTools::pointSides(const arma::mat& points, const arma::mat& cut, arma::vec& out) const
{
    arma::vec one;
    for (arma::uword r = 0; r < points.n_rows; ++r) {
        pointSide(points.row(r).t(), cut, one);
        out[r] = one[0];
    }
}

void EfemTools::applyJunctionsToNodes(const EfemEnrichedElementData* data, const QList<double>& cutFractures,
                                      QList<arma::vec>& sides) const
{
    for (const arma::mat& record : data->elementCutPositions) {
        if (record.n_elem < 3)
            continue;
        const int main = cutFractures.indexOf(double(int(record[0])));
        const int branch = cutFractures.indexOf(double(int(record[1])));
        // A junction of fractures that do not both cut the element changes nothing.
        if (main < 0 || branch < 0)
            continue;
        const bool set = record[2] != 0.0;
        for (arma::uword j = 0; j < sides[main].n_elem; ++j)
            if ((set && sides[main][j] > 0.0) || (!set && sides[main][j] < 0.0))
                sides[branch][j] = 0.0;
    }
}

void EfemTools::applyJunctionsToPoint(const EfemEnrichedElementData* data, const QList<double>& cutFractures,
                                      QList<arma::vec>& sides) const
{
    applyJunctionsToNodes(data, cutFractures, sides);
}

bool EfemTools::fillElementNodeLists(EfemMesh* mesh, double element)
{
    if (!hasElement(mesh, element))
        return false;
    const EfemElement* cell = mesh->element(int(element));
    EfemEnrichedElementData* data = mesh->enrichedData(cell);
    if (!data)
        return true;
    const int n = cell->numNodes();
    const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(cell, _ruleSet);
    arma::mat X;
    cell->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
    QList<double> cutFractures;
    QList<arma::mat> cuts;
    QList<arma::vec> nodeSides;
    for (int i = 0; i < data->cutPoints.size(); ++i) {
        arma::mat record;
        data->cutPoint(record, i);
        cutFractures.append(record[0]);
        cuts.append(ghostPoints(arma::vec(arma::vectorise(record))));
        arma::vec s(static_cast<arma::uword>(n));
        pointSides(X.cols(0, arma::uword(_dimension - 1)), cuts.last(), s);
        nodeSides.append(s);
    }
    applyJunctionsToNodes(data, cutFractures, nodeSides);
    QList<QList<int>> table;
    if (!cuts.isEmpty())
        for (int j = 0; j < n; ++j) {
            QList<int> sides;
            for (const arma::vec& s : nodeSides)
                sides.append(int(s[arma::uword(j)]));
            table.append(sides);
        }
    data->setNodeLists(table);
    const auto sidesOf = [&](const arma::vec& x) {
        QList<arma::vec> sides;
        arma::vec one;
        for (const arma::mat& cut : cuts) {
            pointSide(x, cut, one);
            sides.append(one);
        }
        applyJunctionsToPoint(data, cutFractures, sides);
        QList<int> out;
        for (const arma::vec& s : sides)
            out.append(int(s[0]));
        return out;
    };
    const OvShape* shape = cell->shape();
    const arma::mat Xt = X.cols(0, arma::uword(_dimension - 1)).t();
    for (int g = 0; rule && g < rule->numPoints(); ++g) {
        arma::vec nat, x;
        double w = 0.0;
        rule->integrationPoint(g, nat, &w);
        shape->naturalToCartesian(nat, Xt, x);
        data->appendFractureNodeList({sidesOf(x)});
    }
    for (int k = 0; k < data->fractureSegments.size(); ++k) {
        arma::mat segment;
        data->fractureSegment(segment, k);
        const arma::mat F = ghostPoints(arma::vec(arma::vectorise(segment)));
        for (int side : {1, -1}) {
            arma::vec x = X.row(0).cols(0, arma::uword(_dimension - 1)).t();
            if (!pointBesideFracture(cell, F, x, side)) {
                OV_LOG(*_logger, ErrorLevel,
                       tr("Fracture segment %1 of element %2 has coincident ends.").arg(k + 1).arg(int(element) + 1));
                return false;
            }
            if (side == 1)
                data->appendTopNodeList({sidesOf(x)});
            else
                data->appendBottomNodeList({sidesOf(x)});
        }
    }
    return true;
}

// ---- Tip regions and side points

bool EfemTools::collectTipRegionElements(EfemMesh* mesh, arma::vec tip, QList<arma::mat>& out)
{
    const arma::vec a = coordinates(ghostIndex(tip[1])), b = coordinates(ghostIndex(tip[2]));
    const arma::vec u = b - a;
    arma::mat X;
    // A cell holds its points, so only cells whose box meets the circle's
    // can hold one within the radius; they come in index order.
    const double r = _options.radius;
    std::vector<int> candidates;
    cellsInBox(mesh, b[0] - r, b[1] - r, b[0] + r, b[1] + r, candidates);
    for (int l : candidates) {
        const OvCell* cell = mesh->cell(l);
        const OvElement* element = dynamic_cast<const OvElement*>(cell);
        const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(cell, _ruleSet);
        if (!element || !rule)
            continue;
        cell->fillNodeMatrix(_coordAccessor, X, true, FILL_VERTICES);
        arma::vec w = {double(l)};
        for (int i = 0; i < rule->numPoints(); ++i) {
            arma::vec nat, x;
            double weight = 0.0;
            rule->integrationPoint(i, nat, &weight);
            element->linearShape()->naturalToCartesian(nat, X.rows(0, arma::uword(_dimension - 1)), x);
            const arma::vec v = x - b;
            if (arma::norm(v) > _options.radius)
                continue;
            const double theta = std::acos(std::max(-1.0, std::min(1.0, normalisedDot(u, v)))) * 180.0 / M_PI;
            if (theta <= 90.0)
                w = arma::join_cols(w, arma::vec{double(i)});
        }
        if (w.n_elem > 1)
            out.append(w);
    }
    return true;
}

bool EfemTools::pointBesideFracture(const OvCell* cell, arma::mat segment, arma::vec& out, int side)
{
    if (_dimension == 2) {
        arma::vec t(2);
        if (!pathDirection(segment.rows(0, 1), t))
            return false;
        const double mx = segment(0, 0) + (segment(1, 0) - segment(0, 0)) * 0.5;
        const double my = segment(0, 1) + (segment(1, 1) - segment(0, 1)) * 0.5;
        const double s = side == 1 ? 1e-8 : -1e-8;
        out[0] = mx - s * t[1];
        out[1] = my + s * t[0];
        return true;
    }
    arma::mat X;
    cell->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
    arma::vec one;
    for (arma::uword r = 0; r < X.n_rows; ++r) {
        pointSide(X.row(r).t(), segment, one);
        if (int(one[0]) == side) {
            out = X.row(r).cols(0, 2).t();
            return true;
        }
    }
    return true;
}

// ---- Enrichment levels and their dof state variables

QString EfemTools::physicsType() const
{
    return _physics.isEmpty() || !_physics.first() ? QString() : QString::fromLatin1(_physics.first()->pluginType());
}

int EfemTools::existingLevels(const EfemMesh* mesh)
{
    int q = 0;
    for (const QString& id : const_cast<EfemMesh*>(mesh)->nodeStateVarIds()) {
        if (id.size() < 2 || id[0] != QLatin1Char('a'))
            continue;
        bool ok = false;
        const int k = id.midRef(1).toInt(&ok);
        if (ok && k > q && id.midRef(1) == QString::number(k))
            q = k;
    }
    return q;
}

bool EfemTools::nodeNeighbours(const EfemMesh* mesh, const OvCell* element, bool enrichedOnly,
                               QList<QPair<const OvCell*, int>>& out) const
{
    const OvCellMeshTopology* topology = mesh->topology(true);
    if (!topology) {
        OV_LOG(*_logger, ErrorLevel, tr("The enriched mesh has no topology."));
        return false;
    }
    const OvCellGeometry g = element->geometry();
    QVector<const OvCell*> cells;
    for (int i = 0; i < g.numEdges(); ++i) {
        const int node = element->nodeIndex(g.edgeNode(i, 0));
        cells.clear();
        topology->nodeAdjacentCells(node, cells);
        for (const OvCell* n : cells) {
            if (n->id() == element->id())
                continue;
            const EfemElement* e = dynamic_cast<const EfemElement*>(n);
            if (!enrichedOnly || (e && e->isEnriched()))
                out.append(qMakePair(n, node));
        }
    }
    return true;
}

bool EfemTools::separateNeighbourLevels(EfemMesh* mesh, const OvCell* element, QList<int>& levels, int& highest,
                                        bool& changed)
{
    changed = false;
    if (_dimension == 3)
        return true;
    const EfemEnrichedElementData* data = mesh->enrichedData(static_cast<const EfemElement*>(element));
    if (!data)
        return true;
    QList<int> own;
    for (const arma::vec& c : data->cutPoints)
        own.append(int(c[0]));
    QList<QPair<const OvCell*, int>> neighbours;
    if (!nodeNeighbours(mesh, element, true, neighbours))
        return false;
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    const auto known = [&](int f) { return f >= 0 && f < levels.size(); };
    for (const auto& n : neighbours) {
        const EfemEnrichedElementData* other = mesh->enrichedData(static_cast<const EfemElement*>(n.first));
        for (const arma::vec& c : other->cutPoints) {
            const int g = int(c[0]);
            if (own.contains(g) || !known(g))
                continue;
            for (int f : own) {
                if (!known(f) || levels[f] != levels[g])
                    continue;
                const int raised = std::max(f, g);
                ++levels[raised];
                fractures[raised]->geometryChanged = true;
                highest = std::max(highest, levels[raised]);
                changed = true;
            }
        }
    }
    return true;
}

bool EfemTools::assignFractureLevels(EfemMesh* mesh)
{
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    QList<int> levels;
    for (int f = 0; f < fractures.size(); ++f)
        levels.append(1);
    int highest = 0;
    const auto known = [&](int f) { return f >= 0 && f < levels.size(); };
    // Only the larger index of a conflicting pair is raised, so fracture f
    // ends at most at level f + 1 and the passes end.
    bool raised = true;
    while (raised) {
        raised = false;
        for (int r = 0; r < mesh->numFracturedElements() && !raised; ++r) {
            if (!hasElement(mesh, mesh->fracturedElement(r)[0]))
                return false;
            const EfemElement* element = mesh->element(int(mesh->fracturedElement(r)[0]));
            const EfemEnrichedElementData* data = mesh->enrichedData(element);
            if (!data)
                continue;
            bool changed = false;
            if (!separateNeighbourLevels(mesh, element, levels, highest, changed))
                return false;
            for (int j = 0; j < data->cutPoints.size() && !raised; ++j) {
                for (int l = j + 1; l < data->cutPoints.size() && !raised; ++l) {
                    const int k = int(data->cutPoints[j][0]), m = int(data->cutPoints[l][0]);
                    if (k == m || !known(k) || !known(m) || levels[k] != levels[m])
                        continue;
                    const int up = std::max(k, m);
                    ++levels[up];
                    fractures[up]->geometryChanged = true;
                    highest = std::max(highest, levels[up]);
                    if (!separateNeighbourLevels(mesh, element, levels, highest, changed))
                        return false;
                    raised = true;
                }
            }
        }
    }
    int top = 0;
    for (int r = 0; r < mesh->numFracturedElements(); ++r) {
        const EfemElement* element = mesh->element(int(mesh->fracturedElement(r)[0]));
        EfemEnrichedElementData* data = mesh->enrichedData(element);
        if (!data)
            continue;
        data->clearElementMatrices();
        for (const arma::vec& c : data->cutPoints) {
            const int f = int(c[0]);
            const int level = known(f) ? levels[f] : 1;
            top = std::max(top, level);
            data->appendElementMatrix(arma::vec{double(f), double(level)});
        }
    }
    // Every level in use gets its variables, level 1 included.
    return addEnrichedDofStateVars(mesh, std::max(top, highest), physicsType());
}

bool EfemTools::storeFractureLevels(EfemMesh* mesh, int highest, const QList<arma::vec>& table)
{
    for (int r = 0; r < mesh->numFracturedElements(); ++r) {
        if (!hasElement(mesh, mesh->fracturedElement(r)[0]))
            return false;
        EfemEnrichedElementData* data = mesh->enrichedData(mesh->element(int(mesh->fracturedElement(r)[0])));
        if (!data)
            continue;
        data->clearElementMatrices();
        for (const arma::vec& c : data->cutPoints) {
            const auto it =
                std::find_if(table.begin(), table.end(), [&](const arma::vec& t) { return t[0] == c[0]; });
            if (it != table.end())
                data->appendElementMatrix(arma::vec{(*it)[0], (*it)[1]});
        }
    }
    mesh->clearEnrichedDofCounts();
    mesh->addEnrichedDofCounts({highest + 1});
    return true;
}

bool EfemTools::storeFractureLevelsCoupled(EfemMesh* mesh, int highest, int& out, const QList<arma::vec>& table)
{
    storeFractureLevels(mesh, highest, table);
    mesh->clearEnrichedDofCounts();
    mesh->addEnrichedDofCounts({2 * highest + 3});
    out = highest + 4;
    return true;
}

bool EfemTools::setEnrichedDofNames(EfemMesh* mesh, const QString& physicsType)
{
    QStringList mechanic, hydraulic;
    const auto name = [](const char* base, int k) {
        return k == 1 ? QString::fromLatin1(base) : QString::fromLatin1(base) + QString::number(k);
    };
    if (physicsType == QLatin1String("HydroMechanic")) {
        const int n = (mesh->nodeStateVarIds().size() - 1) / 2 - 1;
        for (int k = 1; k <= n; ++k) {
            mechanic.append(name("a", k));
            hydraulic.append(name("Pa", k));
        }
    } else {
        const int c = mesh->numEnrichedDofCounts() > 0 ? mesh->enrichedDofCount(0) : 0;
        for (int k = 1; k <= c; ++k)
            mechanic.append(name("a", k));
    }
    mesh->clearEnrichedDofNames();
    mesh->addEnrichedDofNames(mechanic + hydraulic);
    return true;
}

bool EfemTools::addEnrichedDofStateVars(EfemMesh* mesh, int levels, const QString& physicsType)
{
    return registerLevels(mesh, existingLevels(mesh) + 1, levels, physicsType);
}

bool EfemTools::registerLevels(EfemMesh* mesh, int first, int last, const QString& physicsType)
{
    if (first > last)
        return true;
    if (!_simData || !_simData->modelData()) {
        OV_LOG(*_logger, ErrorLevel, tr("The enriched mesh has no model data to add enriched variables to."));
        return false;
    }
    struct Kind {
        const char* prefix;
        const char* unit;
        OvDimType dimType;
        int rows;
        const char* group;
    };
    QList<Kind> kinds = {{"a", "m", OV_DIM_VECTOR, _dimension, "mechanic"}};
    if (physicsType == QLatin1String("HydroMechanic"))
        kinds.append({"Pa", "kPa", OV_DIM_SCALAR, 1, "hydraulic"});
    for (const Kind& kind : kinds) {
        for (int k = first; k <= last; ++k) {
            auto* info = new OvValueInfo(QString::fromLatin1(kind.prefix) + QString::number(k),
                                         QStringLiteral("Enriched DOF") + QString::number(k - first + 1),
                                         Unit(QString::fromLatin1(kind.unit)), OV_VK_NODE_STATE_VARIABLE,
                                         kind.dimType, kind.rows, 1);
            info->setAllocMode(OV_ALLOC_FULL);
            auto* stateVar = new OvStateVar(info);
            stateVar->setGroupName(QString::fromLatin1(kind.group));
            if (!_simData->modelData()->addStateVar(stateVar)) {
                OV_LOG(*_logger, FatalLevel,
                       tr("Error adding state var %1 to the model.\n"
                          "Please check if your model didn't passed the limit of %2 degrees of freedom per node.")
                           .arg(stateVar->id())
                           .arg(OvModelData::MaxStateVarDofs));
                delete stateVar;
                return false;
            }
            auto* copy = new OvValueInfo(*stateVar->info());
            if (!mesh->addNodeValueSet(copy, -1, -1)) {
                delete copy;
                return false;
            }
        }
    }
    return true;
}

// ---- Neighbour tables of junction elements

namespace {

// The last local index of the cell whose mesh node is node.
int localIndex(const OvCell* cell, int node)
{
    int j = -1;
    for (int k = 0; k < cell->numNodes(); ++k)
        if (cell->nodeIndex(k) == node)
            j = k;
    return j;
}

bool sameRecord(const arma::mat& a, const arma::mat& b) { return a[0] == b[0] && a[1] == b[1]; }

const QList<arma::mat>* keyedRecords(const EfemEnrichedElementData* data, double key)
{
    for (const EfemEnrichedElementData::KeyedMatrices& entry : data->keyedMatrixList)
        if (entry.key == key)
            return &entry.matrices;
    return nullptr;
}

bool listedAnywhere(const EfemMesh* mesh, int element)
{
    for (const EfemFracture* f : mesh->naturalFractures())
        if (f->cutElements.contains(element))
            return true;
    return false;
}

// The side lists of a neighbour extended by the side values against the
// junction element's cuts, one per keyed record whose fracture cuts it.
QList<QList<int>> extendedLists(const QList<QList<int>>* stored, const QList<QList<int>>& own,
                                const QList<QList<int>>& sides, const QList<arma::mat>& records,
                                const QList<double>& cutFractures)
{
    QList<QList<int>> result;
    for (int g = 0; g < sides.size(); ++g) {
        QList<int> list;
        if (!stored && g < own.size())
            list = own[g];
        for (int r = 0; r < records.size(); ++r) {
            const int b = cutFractures.indexOf(records[r][0]);
            if (b < 0)
                continue;
            if (stored && stored->size() < sides.size()) {
                list = sides[g];
                break;
            }
            if (stored)
                list = (*stored)[g];
            if (list.size() <= r)
                list.append(sides[g][b]);
        }
        result.append(list);
    }
    return result;
}

}  // namespace

bool EfemTools::updateCutElements(EfemMesh* mesh)
{
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    QList<EfemFracture*> renumbered;
    for (EfemFracture* f : fractures)
        if (f->geometryChanged)
            renumbered.append(f);
    if (renumbered.isEmpty())
        return true;
    for (EfemFracture* f : renumbered)
        for (const arma::vec& path : f->crackPaths)
            if (!listedAnywhere(mesh, int(path[0])))
                f->appendCutElements({int(path[0])});
    QList<int> elements;
    for (const EfemFracture* f : fractures)
        elements.append(f->cutElements);
    // The list grows while it is walked.
    for (int i = 0; i < elements.size(); ++i) {
        const double x = elements[i];
        if (!setNeighbourKeyedMatrices(mesh, x, elements) || !addNeighbourCutElements(mesh, x, elements) ||
            !fillKeyedNodeLists(mesh, x))
            return false;
    }
    return true;
}

bool EfemTools::setNeighbourKeyedMatrices(EfemMesh* mesh, double element, QList<int>& elements)
{
    const int e = int(element);
    if (e < 0 || e >= mesh->numCells())
        return true;
    const OvCell* cell = mesh->cell(e);
    const EfemEnrichedElementData* own = mesh->enrichedData(static_cast<const EfemElement*>(cell));
    if (!own)
        return true;
    QList<QPair<const OvCell*, int>> neighbours;
    if (!nodeNeighbours(mesh, cell, true, neighbours))
        return false;
    const bool junction = !own->elementCutPositions.isEmpty();
    for (const auto& n : neighbours) {
        EfemEnrichedElementData* other = mesh->enrichedData(static_cast<const EfemElement*>(n.first));
        if (!junction && other->elementCutPositions.isEmpty())
            continue;
        if (!elements.contains(n.first->id()))
            elements.append(n.first->id());
        if (!junction)
            continue;
        const double d = localIndex(n.first, n.second);
        QList<arma::mat> merged = other->elementMatrices;
        const int own0 = merged.size();
        const auto add = [&merged](const arma::mat& r) {
            if (std::none_of(merged.begin(), merged.end(), [&](const arma::mat& m) { return sameRecord(m, r); }))
                merged.append(r);
        };
        if (const QList<arma::mat>* keyed = keyedRecords(other, d))
            for (const arma::mat& r : QList<arma::mat>(*keyed))
                add(r);
        for (const arma::mat& r : own->elementMatrices)
            add(r);
        if (merged.size() > own0)
            other->setKeyedMatrices(merged, d, true);
    }
    return true;
}

bool EfemTools::addNeighbourCutElements(EfemMesh* mesh, double element, QList<int>& elements)
{
    const int e = int(element);
    if (e < 0 || e >= mesh->numCells())
        return true;
    const OvCell* cell = mesh->cell(e);
    const EfemEnrichedElementData* own = mesh->enrichedData(static_cast<const EfemElement*>(cell));
    if (!own || own->elementCutPositions.isEmpty())
        return true;
    QList<QPair<const OvCell*, int>> neighbours;
    if (!nodeNeighbours(mesh, cell, true, neighbours))
        return false;
    for (const auto& n : neighbours) {
        const int h = n.first->id();
        // The first fracture (mesh order) whose path passes through it takes it.
        for (EfemFracture* f : mesh->naturalFractures()) {
            if (listedAnywhere(mesh, h))
                break;
            if (f->numPathPoints < 2)
                continue;
            for (int j = 0; j <= f->numPathPoints - 2 && j < f->numCrackPaths(); ++j) {
                if (int(f->crackPaths[j][0]) != h)
                    continue;
                f->appendCutElements({h});
                if (!elements.contains(h))
                    elements.append(h);
                break;
            }
        }
    }
    return true;
}

bool EfemTools::fillKeyedNodeLists(EfemMesh* mesh, double element)
{
    const int e = int(element);
    if (e < 0 || e >= mesh->numCells())
        return true;
    const EfemElement* cell = mesh->element(e);
    const EfemEnrichedElementData* own = mesh->enrichedData(cell);
    if (!own || own->elementCutPositions.isEmpty())
        return true;
    QList<double> cutFractures;
    QList<arma::mat> cuts;
    for (const arma::vec& c : own->cutPoints) {
        cutFractures.append(c[0]);
        cuts.append(ghostPoints(c));
    }
    // Side values against this element's cuts, its junction rule applied.
    const auto sidesOf = [&](const arma::vec& x) {
        QList<arma::vec> sides;
        arma::vec one;
        for (const arma::mat& cut : cuts) {
            pointSide(x, cut, one);
            sides.append(one);
        }
        applyJunctionsToPoint(own, cutFractures, sides);
        QList<int> out;
        for (const arma::vec& s : sides)
            out.append(int(s[0]));
        return out;
    };
    const auto firstOf = [](const QList<QList<QList<int>>>& l) {
        QList<QList<int>> out;
        for (const QList<QList<int>>& entry : l)
            out.append(entry.isEmpty() ? QList<int>() : entry.first());
        return out;
    };
    QList<QPair<const OvCell*, int>> neighbours;
    if (!nodeNeighbours(mesh, cell, true, neighbours))
        return false;
    arma::mat X;
    for (const auto& n : neighbours) {
        const EfemElement* other = static_cast<const EfemElement*>(n.first);
        EfemEnrichedElementData* data = mesh->enrichedData(other);
        const int Q = localIndex(other, n.second), R = localIndex(cell, n.second);
        const QList<arma::mat>* keyed = keyedRecords(data, Q);
        const QList<arma::mat> K = keyed ? *keyed : QList<arma::mat>();
        if (Q >= 0 && Q < data->nodeLists.size() && R >= 0 && R < own->nodeLists.size()) {
            QList<int> h = data->nodeLists[Q];
            const QList<int>& f = own->nodeLists[R];
            for (int k = 0; k < K.size(); ++k) {
                const int l = cutFractures.indexOf(K[k][0]);
                if (l >= 0 && l < f.size() && h.size() <= k)
                    h.append(f[l]);
            }
            data->setNodeList(Q, h);
        }
        other->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
        const arma::mat Xt = X.cols(0, arma::uword(_dimension - 1)).t();
        const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(other, _ruleSet);
        QList<QList<int>> points;
        for (int g = 0; rule && g < rule->numPoints(); ++g) {
            arma::vec nat, x;
            double w = 0.0;
            rule->integrationPoint(g, nat, &w);
            other->shape()->naturalToCartesian(nat, Xt, x);
            points.append(sidesOf(x));
        }
        int v = -1;
        for (int i = 0; i < data->keyedNodeLists.size() && v < 0; ++i)
            if (data->keyedNodeLists[i].key == Q)
                v = i;
        if (v >= 0)
            data->setKeyedNodeList(
                v, {Q, extendedLists(&data->keyedNodeLists[v].nodes, {}, points, K, cutFractures)});
        else
            data->appendKeyedNodeList(Q, extendedLists(nullptr, firstOf(data->fractureNodeLists), points, K,
                                                       cutFractures));
        QList<QList<int>> tops, bottoms;
        for (int k = 0; k < data->fractureSegments.size(); ++k) {
            const arma::mat F = ghostPoints(arma::vec(arma::vectorise(data->fractureSegments[k])));
            for (int side : {1, -1}) {
                arma::vec x = X.row(0).cols(0, arma::uword(_dimension - 1)).t();
                if (!pointBesideFracture(other, F, x, side)) {
                    OV_LOG(*_logger, ErrorLevel,
                           tr("Fracture segment %1 of element %2 has coincident ends.").arg(k + 1).arg(other->id() + 1));
                    return false;
                }
                (side == 1 ? tops : bottoms).append(sidesOf(x));
            }
        }
        int t = -1;
        for (int i = 0; i < data->keyedTopNodeLists.size() && t < 0; ++i)
            if (data->keyedTopNodeLists[i].key == Q)
                t = i;
        if (t >= 0 && t < data->keyedBottomNodeLists.size()) {
            data->setKeyedTopNodeList(t, {Q, extendedLists(&data->keyedTopNodeLists[t].nodes, {}, tops, K, cutFractures)});
            data->setKeyedBottomNodeList(
                t, {Q, extendedLists(&data->keyedBottomNodeLists[t].nodes, {}, bottoms, K, cutFractures)});
        } else {
            data->appendKeyedTopNodeList(Q, extendedLists(nullptr, firstOf(data->topNodeLists), tops, K, cutFractures));
            data->appendKeyedBottomNodeList(
                Q, extendedLists(nullptr, firstOf(data->bottomNodeLists), bottoms, K, cutFractures));
        }
    }
    return true;
}

bool EfemTools::clearNeighbourKeyedLists(EfemMesh* mesh, double element)
{
    const int e = int(element);
    if (e < 0 || e >= mesh->numCells())
        return true;
    QList<QPair<const OvCell*, int>> neighbours;
    if (!nodeNeighbours(mesh, mesh->cell(e), true, neighbours))
        return false;
    for (const auto& n : neighbours) {
        EfemEnrichedElementData* data = mesh->enrichedData(static_cast<const EfemElement*>(n.first));
        if (data->keyedMatrixList.isEmpty())
            continue;
        data->clearKeyedMatrices();
        data->clearKeyedNodeLists();
    }
    return true;
}

// ---- Sub-elements of enriched elements

namespace {

// The piece of polygon P (one column per vertex) that starts at xb, runs
// to xo and back along P's border to xb; false when xo or xb lies on no edge.
bool walkPiece(EfemTools& tools, const arma::mat& P, const arma::vec& xb, const arma::vec& xo, double tol,
               arma::mat& piece)
{
    const int n = int(P.n_cols);
    auto col = [&P](int i) { return arma::vec(P.col(arma::uword(i))); };
    auto next = [&tools, n](int i) {
        int j = 0;
        tools.nextCyclicIndex(i, n, j);
        return j;
    };
    int start = -1;
    for (int i = 0; i < n && start < 0; ++i) {
        int code = 0;
        tools.locatePointOnSegment2D(col(i), col(next(i)), xo, tol, code);
        if (code == 1 || code == 3)
            start = i;
    }
    if (start < 0)
        return false;
    std::vector<arma::vec> columns{xb, xo};
    int v = next(start);
    // One lap at most: a polygon whose border misses xb has no such piece.
    for (int step = 0; step < n; ++step) {
        columns.push_back(col(v));
        int code = 0;
        tools.locatePointOnSegment2D(col(v), col(next(v)), xb, tol, code);
        if (code == 1 || code == 3) {
            piece.set_size(P.n_rows, columns.size());
            for (size_t k = 0; k < columns.size(); ++k)
                piece.col(arma::uword(k)) = columns[k];
            return true;
        }
        v = next(v);
    }
    return false;
}

QString pointText(const arma::vec& x)
{
    auto at = [&x](arma::uword i) { return i < x.n_elem ? x[i] : 0.0; };
    return QStringLiteral("%1, %2, %3").arg(at(0)).arg(at(1)).arg(at(2));
}

// Logs that point x cannot be mapped into the element; false.
bool unmappedPoint(const OvLogCategory& logger, const OvElement* element, const arma::vec& x)
{
    OV_LOG(logger, ErrorLevel,
           tr("Element %1: point (%2) cannot be mapped into the element.").arg(element->id() + 1).arg(pointText(x)));
    return false;
}

// The natural coordinates xi of x in the element of node matrix X through
// shape; false, logged, when x is not inside.
bool mapIntoElement(const OvLogCategory& logger, const OvShape* shape, const OvElement* element, const arma::mat& X,
                    const arma::vec& x, arma::vec& xi)
{
    bool inside = false;
    if (!shape->cartesianToNatural(x, X, xi, &inside) || !inside)
        return unmappedPoint(logger, element, x);
    return true;
}

// Rows first .. last ordered by column key: position by position, a later
// row of strictly smaller (larger) key swaps in and the position starts again.
void sortRows(arma::mat& X, std::vector<int>& numbers, int first, int last, int key, bool descending)
{
    for (int i = first; i < last; ++i) {
        for (int j = i + 1; j <= last; ++j) {
            const double a = X(arma::uword(i), arma::uword(key)), b = X(arma::uword(j), arma::uword(key));
            if (descending ? b > a : b < a) {
                X.swap_rows(arma::uword(i), arma::uword(j));
                std::swap(numbers[size_t(i)], numbers[size_t(j)]);
                j = i;
            }
        }
    }
}

}  // namespace

bool EfemTools::splitElement2D(EfemMesh* mesh, EfemElement* element, QList<arma::mat>& out, double tol)
{
    arma::mat X;
    element->fillNodeMatrix(_coordAccessor, X, true, FILL_NODES);
    QList<arma::mat> current{X.rows(0, 1)};
    const EfemEnrichedElementData* data = mesh->enrichedData(element);
    const QList<arma::vec> cuts = data ? data->cutPoints : QList<arma::vec>();
    for (int c = 0; c < cuts.size(); ++c) {
        if (cuts[c].n_elem < 3) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("Element %1: cut %2 has fewer than two points.").arg(element->id() + 1).arg(c));
            return false;
        }
        const arma::vec c0 = coordinates(ghostIndex(cuts[c][1])).head(2);
        const arma::vec c1 = coordinates(ghostIndex(cuts[c][2])).head(2);
        QList<arma::mat> pieces;
        QList<int> cutPolygons;
        for (int p = 0; p < current.size(); ++p) {
            const arma::mat& P = current[p];
            const int n = int(P.n_cols);
            QList<double> parameters;
            for (int j = 0; j < n; ++j) {
                int k = 0;
                nextCyclicIndex(j, n, k);
                double t = 0.0;
                bool found = false;
                intersectSegments2D(c0, c1, P.col(arma::uword(j)), P.col(arma::uword(k)), tol, t, found);
                if (found) {
                    parameters.append(t);
                    sortMergeParameters(parameters, tol);
                }
            }
            if (parameters.size() != 2)
                continue;
            const arma::vec x[2] = {c0 + parameters[0] * (c1 - c0), c0 + parameters[1] * (c1 - c0)};
            for (int b = 0; b < 2; ++b) {
                arma::mat piece;
                if (!walkPiece(*this, P, x[b], x[1 - b], tol, piece)) {
                    OV_LOG(*_logger, ErrorLevel,
                           tr("Element %1: cut %2 crosses a piece at a point on none of its edges.")
                               .arg(element->id() + 1)
                               .arg(c));
                    return false;
                }
                pieces.append(piece);
            }
            cutPolygons.append(p);
        }
        for (int k = cutPolygons.size() - 1; k >= 0; --k)
            current.removeAt(cutPolygons[k]);
        current.append(pieces);
    }
    out.append(current);
    return true;
}

bool EfemTools::createSubElement(EfemMesh* mesh, EfemElement* element, arma::mat vertices, int type, int ruleSet,
                                 bool fracture)
{
    if (type < 0) {
        OV_LOG(*_logger, ErrorLevel, tr("Invalid type '%1' for sub-element.").arg(type));
        return false;
    }
    const OvShape* shape = element->shape();
    arma::mat X;
    element->fillNodeMatrix(_coordAccessor, X, true, FILL_NODES);
    const arma::uword d = arma::uword(_dimension);
    arma::mat natural(arma::uword(shape->numNaturalCoord()), vertices.n_cols);
    for (arma::uword i = 0; i < vertices.n_cols; ++i) {
        const arma::vec x = vertices.col(i).head(d);
        arma::vec xi;
        if (!mapIntoElement(*_logger, shape, element, X, x, xi))
            return false;
        natural.col(i) = xi.head(natural.n_rows);
    }
    auto* record = new EfemSubElement(OvCellType(type), fracture, natural);
    if (mesh->addSubElement(element, record, ruleSet < 0 ? 0 : ruleSet) < 0) {
        OV_LOG(*_logger, ErrorLevel,
               tr("Element %1 cannot take a sub-element of type %2.").arg(element->id() + 1).arg(type));
        return false;
    }
    return true;
}

bool EfemTools::createSubElements(EfemMesh* mesh, EfemElement* element, QList<arma::mat> vertices)
{
    const bool space = _dimension == 3;
    const EfemEnrichedElementData* before = mesh->enrichedData(element);
    const QList<arma::mat> segments = before ? before->fractureSegments : QList<arma::mat>();
    // A plane cuts a hexahedron in 3 to 6 corners: refuse other polygons
    // before anything is added.
    for (const arma::mat& s : segments) {
        const int corners = int(s.n_elem) - 1;
        if (space && (corners < 3 || corners > 6)) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("Element %1: fracture polygons with %2 corners are not supported.")
                       .arg(element->id() + 1)
                       .arg(corners));
            return false;
        }
    }
    // Triangles vertex j, j + 1, c around the point c.
    auto fan = [&](const arma::mat& V, const arma::vec& c, bool fracture) {
        const arma::uword n = V.n_cols;
        for (arma::uword j = 0; j < n; ++j)
            if (!createSubElement(mesh, element, arma::join_rows(V.col(j), V.col((j + 1) % n), c), OV_TRI3,
                                  _ruleSet, fracture))
                return false;
        return true;
    };
    for (const arma::mat& V : vertices) {
        const int n = int(V.n_cols);
        if (!space && n >= 5) {
            arma::vec c(2);
            if (!polygonCentroid(V.rows(0, 1), c)) {
                OV_LOG(*_logger, ErrorLevel,
                       tr("Element %1: a piece of %2 vertices is not counter-clockwise.")
                           .arg(element->id() + 1)
                           .arg(n));
                return false;
            }
            if (!fan(V, c, false))
                return false;
            continue;
        }
        int type = -1;
        if (!space && n == 3)
            type = OV_TRI3;
        else if (n == 4)
            type = space ? OV_TET4 : OV_QUAD4;
        else if (space && n == 8)
            type = OV_HEX8;
        if (type < 0) {
            OV_LOG(*_logger, WarningLevel, tr("Invalid element type with '%1' vertex.").arg(n));
            continue;
        }
        if (!createSubElement(mesh, element, V, type, _ruleSet, false))
            return false;
    }
    EfemEnrichedElementData* data = mesh->enrichedData(element);
    const QList<EfemFracture*> fractures = mesh->naturalFractures();
    // Pieces made by this call; those of an earlier call may still be there.
    int pieces = 0;
    for (int k = 0; k < segments.size(); ++k) {
        const arma::vec entry = arma::vectorise(segments[k]);
        const arma::mat P = ghostPoints(entry).t();
        const int before = mesh->numFractureSubElements(element);
        bool made = false;
        if (!space)
            made = createSubElement(mesh, element, P, OV_BAR2, _ruleSet, true);
        else if (P.n_cols <= 4)
            made = createSubElement(mesh, element, P, P.n_cols == 3 ? OV_TRI3 : OV_QUAD4, _ruleSet, true);
        else {
            arma::vec c;
            if (!polygonCentroid3D(P, c)) {
                OV_LOG(*_logger, ErrorLevel,
                       tr("Element %1: fracture polygon %2 has no area.").arg(element->id() + 1).arg(k + 1));
                return false;
            }
            made = fan(P, c, true);
        }
        if (!made)
            return false;
        data = mesh->enrichedData(element);
        const int f = int(entry[0]);
        const EfemFracture* fracture = f >= 0 && f < fractures.size() ? fractures[f] : nullptr;
        const bool hydraulic = fracture && fracture->type == QLatin1String("HydraFrac");
        const bool open = fracture && fracture->state == QLatin1String("Open");
        const bool known = fracture && (hydraulic || fracture->type == QLatin1String("NaturalFrac")) &&
                           (open || fracture->state == QLatin1String("Closed"));
        // One pair and flag per piece; pieces rebuilt after propagation keep
        // theirs.
        const int last = pieces + mesh->numFractureSubElements(element) - before;
        for (; pieces < last; ++pieces) {
            if (pieces < data->sidePairs.size())
                continue;
            // Unknown texts count as a closed natural fracture, so that pairs
            // and flags stay in step with the fracture pieces.
            if (!known)
                OV_LOG(*_logger, WarningLevel, tr("Fracture %1 has unknown type or state text.").arg(f));
            data->addFlag(known && open, true);
            data->addSidePair(quint8(known && hydraulic ? 1 : 0), quint8(known && open ? 1 : 0), true);
        }
    }
    return true;
}

namespace {

// The attributes of one rule set: one interpolator over all their states.
struct TransferGroup {
    int ruleSet = 0;
    std::vector<std::unique_ptr<OvGaussAccessor>> sources;
    std::vector<std::unique_ptr<EfemGaussAccessor>> destinations;
    // 1 stress, 2 strain, 0 carried as interpolated.
    std::vector<int> kinds;
    std::unique_ptr<OvGaussToElementPointMInterpolator> interpolator;
};

}  // namespace

bool EfemTools::transferGaussValues(EfemMesh* mesh, EfemElement* element)
{
    std::vector<TransferGroup> groups;
    for (const OvGaussValueSet* set : mesh->gaussValueSets()) {
        const QString id = set->info()->id();
        const int rs = set->info()->ruleSet();
        auto g = std::find_if(groups.begin(), groups.end(), [rs](const TransferGroup& t) { return t.ruleSet == rs; });
        if (g == groups.end()) {
            groups.emplace_back();
            groups.back().ruleSet = rs;
            g = groups.end() - 1;
        }
        const int kind = id == QLatin1String("S") ? 1 : id == QLatin1String("Em") ? 2 : 0;
        if (kind != 0 && set->info()->size() != 2 * _dimension) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("Gauss attribute %1 has %2 components; its rotation needs %3.")
                       .arg(id)
                       .arg(set->info()->size())
                       .arg(2 * _dimension));
            return false;
        }
        for (int s = 0; s < mesh->numGaussAttributeStates(id); ++s) {
            // The ordinary numbering: the element's values before it was cut.
            std::unique_ptr<OvGaussAccessor> source(
                mesh->OvElementMesh::gaussAttributeAccessor(id, s, true, Unit(), *_logger));
            std::unique_ptr<EfemGaussAccessor> destination(
                mesh->enrichedGaussAttributeAccessor(id, s, true, Unit(), *_logger));
            if (!source || !destination) {
                OV_LOG(*_logger, ErrorLevel, tr("State %1 of Gauss attribute %2 cannot be accessed.").arg(s).arg(id));
                return false;
            }
            g->sources.push_back(std::move(source));
            g->destinations.push_back(std::move(destination));
            g->kinds.push_back(kind);
        }
    }
    // Sets without stored states have nothing to carry.
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const TransferGroup& g) { return g.sources.empty(); }),
                 groups.end());
    for (TransferGroup& g : groups) {
        QList<const OvGaussAccessor*> sources;
        for (const auto& a : g.sources)
            sources.append(a.get());
        g.interpolator = std::make_unique<OvGaussToElementPointMInterpolator>(OV_INTERP_SHAPE, QVariant(), sources,
                                                                              _coordAccessor, mesh);
    }
    arma::mat X;
    element->fillNodeMatrix(_coordAccessor, X, true, FILL_NODES);
    QList<arma::vec> values;
    // Values at natural point eta of the element, rotated by R when given,
    // written at enriched point ip.
    auto transfer = [&](const arma::vec& eta, const arma::mat* R, int ip) {
        for (TransferGroup& g : groups) {
            if (g.interpolator->interpolate(element, eta, false, values, -1) < 0) {
                arma::vec x;
                element->shape()->naturalToCartesian(eta, X, x);
                return unmappedPoint(*_logger, element, x);
            }
            for (size_t p = 0; p < g.destinations.size(); ++p) {
                arma::vec& v = values[int(p)];
                if (R && g.kinds[p] == 1)
                    rotateStressVector(arma::vec(v), *R, v);
                else if (R && g.kinds[p] == 2)
                    rotateStrainVector(arma::vec(v), *R, v);
                g.destinations[p]->setValue(element, ip, v.memptr());
            }
        }
        return true;
    };
    if (groups.empty())
        return true;

    const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(element, _ruleSet);
    for (int i = 0; rule && i < rule->numPoints(); ++i) {
        arma::vec xi;
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        if (!transfer(xi, nullptr, i))
            return false;
    }
    const EfemEnrichedElementData* data = mesh->enrichedData(element);
    if (!data)
        return true;
    const OvShape* linear = element->linearShape();
    const bool space = _dimension == 3;
    for (int k = 0; k < data->numFractureSubElements(); ++k) {
        const EfemSubElement* record = data->subElements[data->numRegularSubElements + k];
        const int segment = data->fractureSegmentOfPiece(k);
        if (segment >= data->fractureSegments.size()) {
            OV_LOG(*_logger, ErrorLevel,
                   tr("Element %1 has more fracture sub-elements than fracture segments.").arg(element->id() + 1));
            return false;
        }
        if (k < data->sidePairs.size() && data->sidePairs[k].second != 0)
            continue;
        const OvShape* K = OvShape::shapeFromElementType(record->cellType(), 0, 0);
        const OvIntegrationRule* pieceRule = mesh->subElementIntegrationRule(record, _ruleSet);
        if (!K || !pieceRule)
            continue;
        // The piece's corners: parent natural coordinates, then Cartesian.
        const arma::mat& V = record->nodeCoordinates;
        arma::mat Y(V.n_cols, arma::uword(_dimension));
        for (arma::uword c = 0; c < V.n_cols; ++c) {
            arma::vec y;
            linear->naturalToCartesian(V.col(c), X, y);
            Y.row(c) = y.head(arma::uword(_dimension)).t();
        }
        arma::mat R;
        if (!space) {
            arma::vec t(2);
            if (!pathDirection(Y, t)) {
                OV_LOG(*_logger, ErrorLevel,
                       tr("Element %1: fracture segment %2 has coinciding ends.")
                           .arg(element->id() + 1)
                           .arg(segment + 1));
                return false;
            }
            R = {{t[0], t[1]}, {-t[1], t[0]}};
        }
        for (int i = 0; i < pieceRule->numPoints(); ++i) {
            arma::vec xi, eta;
            double w = 0.0;
            pieceRule->integrationPoint(i, xi, &w);
            K->naturalToCartesian(xi, V, eta);
            if (space)
                rotationFromVector(K, EfemSubElement::pieceJacobian(K, xi, Y), R);
            if (!transfer(eta, &R, record->firstGaussPoint + i))
                return false;
        }
    }
    return true;
}

bool EfemTools::tetrahedralizeElement(EfemMesh* mesh, EfemElement* element, QList<arma::mat>& out)
{
    const EfemEnrichedElementData* data = mesh->enrichedData(element);
    auto refuse = [&](const QString& why) {
        OV_LOG(*_logger, ErrorLevel, tr("Element %1 cannot be meshed by TetGen: %2.").arg(element->id() + 1).arg(why));
        return false;
    };
    if (element->type() != OV_HEX8 || _dimension != 3)
        return refuse(tr("it is not a hex8 cell in 3D"));
    const int entries = data ? data->cutPoints.size() : 0;
    if (entries != 1)
        return refuse(tr("it has %1 cut-point entries, not one").arg(entries));
    const arma::vec cut = data->cutPoints[0];
    const int N = element->numNodes(), c = int(cut.n_elem) - 1;
    if (c < 3)
        return refuse(tr("its cut polygon has %1 points").arg(c));
    QSet<int> cutNodes, ghosts;
    for (int k = 0; k < c; ++k)
        cutNodes.insert(ghostIndex(cut[arma::uword(k + 1)]));
    for (int k = N; k < element->totalNumNodes(); ++k)
        ghosts.insert(OvMesh::setGhostFlag(element->nodeIndex(k)));
    if (cutNodes.size() != c || ghosts != cutNodes || element->totalNumNodes() - N != c)
        return refuse(tr("its ghost nodes are not its cut points"));

    // Corners in canonical order: loops around the low-x face (s0-s3) and
    // the high-x face (s4-s7) of a hexahedron close to the coordinate planes.
    arma::mat X;
    element->fillNodeMatrix(_coordAccessor, X, false, FILL_NODES);
    const arma::mat nodes = X;
    // TetGen aborts the process on degenerate input rather than raising an
    // error: flat cells and non-planar cut polygons are refused here.
    const arma::vec spread = arma::svd(arma::mat(nodes.each_row() - arma::mean(nodes, 0)));
    if (!(spread[2] > 1e-12 * spread[0]))
        return refuse(tr("it has no volume"));
    std::vector<arma::vec> cutCoordinates;
    for (int k = 0; k < c; ++k)
        cutCoordinates.push_back(coordinates(ghostIndex(cut[arma::uword(k + 1)])));
    arma::vec normal(3, arma::fill::zeros);
    for (int k = 0; k < c; ++k)
        normal += arma::cross(cutCoordinates[size_t(k)], cutCoordinates[size_t((k + 1) % c)]);
    if (arma::norm(normal) == 0.0)
        return refuse(tr("its cut polygon has no area"));
    normal = arma::normalise(normal);
    for (int k = 1; k < c; ++k)
        if (std::abs(arma::dot(normal, cutCoordinates[size_t(k)] - cutCoordinates[0])) > _options.geometricTol)
            return refuse(tr("its cut polygon is not planar"));
    // A plane cuts a hexahedron in a convex polygon: corners in order turn
    // one way around its normal. Corners that cross over make a facet that
    // TetGen never returns from.
    for (int k = 0; k < c; ++k) {
        const arma::vec &a = cutCoordinates[size_t(k)], &b = cutCoordinates[size_t((k + 1) % c)],
                        &p = cutCoordinates[size_t((k + 2) % c)];
        const double turn = arma::dot(normal, arma::cross(b - a, p - b)), scale = arma::norm(b - a) * arma::norm(p - b);
        if (turn < -_options.geometricTol * scale)
            return refuse(tr("the corners of its cut polygon are not in order around it"));
    }
    std::vector<int> s(static_cast<size_t>(N));
    for (int j = 0; j < N; ++j)
        s[size_t(j)] = j;
    sortRows(X, s, 0, 7, 0, false);
    sortRows(X, s, 0, 3, 1, false);
    sortRows(X, s, 4, 7, 1, false);
    sortRows(X, s, 0, 1, 2, false);
    sortRows(X, s, 2, 3, 2, true);
    sortRows(X, s, 4, 5, 2, false);
    sortRows(X, s, 6, 7, 2, true);
    const int loops[6][4] = {{s[0], s[1], s[2], s[3]}, {s[4], s[5], s[6], s[7]}, {s[0], s[4], s[5], s[1]},
                             {s[1], s[5], s[6], s[2]}, {s[2], s[6], s[7], s[3]}, {s[3], s[7], s[4], s[0]}};

    tetgenio in, result;
    in.firstnumber = 0;
    in.numberofpoints = N + c;
    in.pointlist = new REAL[size_t(3 * (N + c))];
    for (int j = 0; j < N; ++j)
        for (int a = 0; a < 3; ++a)
            in.pointlist[3 * j + a] = nodes(arma::uword(j), arma::uword(a));
    for (int k = 0; k < c; ++k)
        for (int a = 0; a < 3; ++a)
            in.pointlist[3 * (N + k) + a] = cutCoordinates[size_t(k)][arma::uword(a)];
    // Face f's cut points by the corner their edge starts at.
    struct EdgePoint {
        int face, corner, point;
    };
    std::vector<EdgePoint> onEdges;
    for (int k = 0; k < c; ++k) {
        for (int f = 0; f < 6; ++f) {
            for (int l = 0; l < 4; ++l) {
                const int a = loops[f][l], b = loops[f][(l + 1) % 4];
                int code = 0;
                locatePointOnSegment3D(nodes.row(arma::uword(a)).t(), nodes.row(arma::uword(b)).t(),
                                       cutCoordinates[size_t(k)], _options.geometricTol, code);
                if (code != 0) {
                    onEdges.push_back({f, a, N + k});
                    break;
                }
            }
        }
    }
    for (int k = 0; k < c; ++k)
        if (std::none_of(onEdges.begin(), onEdges.end(), [&](const EdgePoint& e) { return e.point == N + k; }))
            return refuse(tr("cut point %1 lies on none of its edges").arg(k));
    in.numberoffacets = 6 + entries;
    in.facetlist = new tetgenio::facet[size_t(in.numberoffacets)];
    auto setPolygon = [](tetgenio::polygon& p, const std::vector<int>& vertices) {
        p.numberofvertices = int(vertices.size());
        p.vertexlist = new int[vertices.size()];
        std::copy(vertices.begin(), vertices.end(), p.vertexlist);
    };
    for (int f = 0; f < 7; ++f) {
        std::vector<int> border, trace;
        if (f < 6) {
            for (int corner : loops[f]) {
                border.push_back(corner);
                for (const EdgePoint& e : onEdges)
                    if (e.face == f && e.corner == corner)
                        border.push_back(e.point);
            }
            for (const EdgePoint& e : onEdges)
                if (e.face == f)
                    trace.push_back(e.point);
        } else {
            for (int k = 0; k < c; ++k)
                border.push_back(N + k);
        }
        tetgenio::facet& facet = in.facetlist[f];
        facet.numberofholes = 0;
        facet.holelist = nullptr;
        facet.numberofpolygons = trace.empty() ? 1 : 2;
        facet.polygonlist = new tetgenio::polygon[size_t(facet.numberofpolygons)];
        setPolygon(facet.polygonlist[0], border);
        if (!trace.empty())
            setPolygon(facet.polygonlist[1], trace);
    }

    // Q: TetGen quiet, its progress report would fill stdout once per cut cell.
    char switches[] = "pzfeBQ";
    try {
        tetrahedralize(switches, &in, &result, nullptr, nullptr);
    } catch (int code) {
        OV_LOG(*_logger, ErrorLevel, tr("TetGen failed on element %1 (code %2).").arg(element->id() + 1).arg(code));
        return false;
    } catch (...) {
        OV_LOG(*_logger, ErrorLevel, tr("TetGen failed on element %1 (code %2).").arg(element->id() + 1).arg(-1));
        return false;
    }
    // Corners from the output points: TetGen may add points to recover the
    // facets, numbered after the input ones.
    for (int t = 0; t < result.numberoftetrahedra; ++t) {
        arma::mat T(3, 4);
        for (int l = 0; l < 4; ++l) {
            const int p = result.tetrahedronlist[t * result.numberofcorners + l];
            for (int a = 0; a < 3; ++a)
                T(arma::uword(a), arma::uword(l)) = result.pointlist[3 * p + a];
        }
        out.append(T);
    }
    return true;
}
