#include "OvpEmbeddedFractureGeometry.h"

#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace OvpEmbeddedFractureGeometry {

void initializeFractureGeometry(int d, double& L, arma::vec& s, arma::vec& t, arma::vec& n, arma::vec& c,
                                const arma::mat& X, int count)
{
    const arma::vec p0 = X.row(0).t(), p1 = X.row(1).t();
    c.zeros(X.n_cols);
    for (int i = 0; i < count; ++i)
        c += X.row(i).t();
    c /= count;
    const arma::vec v = p1 - p0;
    L = arma::norm(v);
    s = v / L;
    if (d == 2) {
        n = {-s(1), s(0)};
        t = s;
    } else if (d == 3) {
        t = arma::cross(n, s);
    }
}

double heavisideFnc(const arma::vec& x, const arma::vec& c, const arma::vec& n)
{
    return arma::dot(x - c, n) >= 0.0 ? 1.0 : 0.0;
}

void elementHeavisideMtrx(int d, arma::mat& H, const arma::vec& c, const arma::mat& X, const arma::vec& n,
                          int nodeCount)
{
    for (int j = 0; j < nodeCount; ++j) {
        const double h = heavisideFnc(X.row(j).t(), c, n);
        for (int k = 0; k < d; ++k)
            H(j * d + k, j * d + k) = h;
    }
}

void mappingTranslationMtrx(arma::mat& T) { T(0, 0) = T(0, 2) = T(1, 1) = T(1, 3) = 0.5; }

void mappingRelativeRotationMtrx(int d, arma::mat& R, const arma::vec& x, const arma::vec& s, const arma::vec& c,
                                 double L)
{
    if (d != 2)
        return;
    const arma::vec p = x - c;
    R(0, 0) = -p(1) * s(1) / L;
    R(0, 1) = p(1) * s(0) / L;
    R(0, 2) = p(1) * s(1) / L;
    R(0, 3) = -p(1) * s(0) / L;
    R(1, 0) = p(0) * s(1) / L;
    R(1, 1) = -p(0) * s(0) / L;
    R(1, 2) = -p(0) * s(1) / L;
    R(1, 3) = p(0) * s(0) / L;
}

void mappingRigidBodyMtrx(int d, arma::mat& M, const arma::vec& x, const arma::vec& s, const arma::vec& c, double L,
                          int fractureNodeCount)
{
    if (d != 2)
        return;
    const int k = d * fractureNodeCount / 2;
    arma::mat T(d, k, arma::fill::zeros), R(d, k, arma::fill::zeros);
    mappingTranslationMtrx(T);
    mappingRelativeRotationMtrx(d, R, x, s, c, L);
    M = T + R;
}

void elementMappingMtrx(int d, arma::mat& M, const arma::vec& s, const arma::mat& X, const arma::vec& c, double L,
                        int fractureNodeCount, int nodeCount)
{
    arma::mat Mj;
    for (int j = 0; j < nodeCount; ++j) {
        mappingRigidBodyMtrx(d, Mj, X.row(j).t(), s, c, L, fractureNodeCount);
        for (arma::uword q = 0; q < Mj.n_cols; ++q) {
            M(j * d, q) = Mj(0, q);
            M(j * d + 1, q) = Mj(1, q);
        }
    }
}

void rotationMtrx(const arma::mat& X, arma::mat& R)
{
    double L = 0.0;
    arma::vec s, t, n, c;
    initializeFractureGeometry(2, L, s, t, n, c, X, int(X.n_rows));
    R.zeros();
    R(0, 0) = R(1, 1) = R(2, 2) = R(3, 3) = s(0);
    R(0, 1) = R(2, 3) = s(1);
    R(1, 0) = R(3, 2) = -s(1);
}

void constructShapeFncMtrx(arma::mat& N, const arma::vec& phi)
{
    N.zeros();
    N(0, 0) = N(1, 1) = phi(0);
    N(0, 2) = N(1, 3) = phi(1);
}

arma::mat heavisideMapping(int d, const arma::mat& X, const arma::vec& s, const arma::vec& n, const arma::vec& c,
                           double L, int nb, int nf)
{
    arma::mat H(d * nb, d * nb, arma::fill::zeros), M(d * nb, d * nf / 2, arma::fill::zeros);
    elementHeavisideMtrx(d, H, c, X, n, nb);
    elementMappingMtrx(d, M, s, X, c, L, nf, nb);
    return H * M;
}

void elementStiffnessSubMtrx_Kaw(const arma::mat& K, arma::mat& out, const arma::mat& X, const arma::mat& Xf, int d)
{
    double L = 0.0;
    arma::vec s, t, n, c;
    initializeFractureGeometry(d, L, s, t, n, c, Xf, int(Xf.n_rows));
    out = -(K * heavisideMapping(d, X, s, n, c, L, int(X.n_rows), int(Xf.n_rows)));
}

void elementStiffnessSubMtrx_Kwa(const arma::mat& K, arma::mat& out, const arma::mat& X, const arma::vec& s,
                                 const arma::vec& n, const arma::vec& c, double L, int d, int nb, int nf)
{
    out = -(heavisideMapping(d, X, s, n, c, L, nb, nf).t() * K);
}

void elementStiffnessSubMtrx_Kww(const arma::mat& K, arma::mat& out, const arma::mat& X, const arma::vec& s,
                                 const arma::vec& n, const arma::vec& c, double L, int d, int nb, int nf)
{
    const arma::mat HM = heavisideMapping(d, X, s, n, c, L, nb, nf);
    out = HM.t() * K * HM;
}

namespace {

// The distance of (x, y) from the segment (ax, ay) (bx, by).
double segmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax, vy = by - ay;
    const double t = std::min(1.0, std::max(0.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)));
    return std::hypot(x - ax - t * vx, y - ay - t * vy);
}

}  // namespace

std::vector<std::vector<const OvCell*>> cellsAroundNodes(const OvCellGroupSet* groups, int numNodes)
{
    std::vector<std::vector<const OvCell*>> around(size_t(std::max(numNodes, 0)));
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const OvCell* cell = groups->cell(i);
        if (!cell || !cell->isActive())
            continue;
        for (int j = 0; j < cell->numNodes(); ++j) {
            const int node = cell->nodeIndex(j);
            if (node >= 0 && node < numNodes)
                around[size_t(node)].push_back(cell);
        }
    }
    return around;
}

double cellSize(const arma::mat& X)
{
    double size = 0.0;
    for (arma::uword j = 1; j < X.n_rows; ++j)
        size = std::max(size, std::hypot(X(j, 0) - X(0, 0), X(j, 1) - X(0, 1)));
    return size;
}

namespace {

// The number of corners of a plane cell of n nodes (three- and six-node
// triangles, quadrilaterals otherwise): its border runs through them.
arma::uword cornerCount(arma::uword n) { return n == 3 || n == 6 ? 3 : 4; }

// The nodes beside node j on the border of the cell X (corners first, a
// mid-side node after them between corners j - corners and the next).
std::pair<arma::uword, arma::uword> borderNeighbours(const arma::mat& X, arma::uword j)
{
    const arma::uword corners = std::min(cornerCount(X.n_rows), X.n_rows);
    if (j >= corners)
        return {(j - corners) % corners, (j - corners + 1) % corners};
    return {(j + corners - 1) % corners, (j + 1) % corners};
}

// The side (1 positive, 0 negative) of the larger of the two parts a line
// of direction (vx, vy) through node j cuts the cell's corner at j into:
// the side of the border neighbour whose edge makes the larger angle with
// the line; that of the one neighbour off it when the line runs along an
// edge; -1 when both lie on it.
int cornerSide(const arma::mat& X, arma::uword j, double vx, double vy,
               const std::function<double(double, double)>& offset, double tolerance)
{
    const auto [a, b] = borderNeighbours(X, j);
    const double oa = offset(X(a, 0), X(a, 1)), ob = offset(X(b, 0), X(b, 1));
    const bool aOff = std::abs(oa) > tolerance, bOff = std::abs(ob) > tolerance;
    if (!aOff && !bOff)
        return -1;
    if (!aOff || !bOff || (oa > 0.0) == (ob > 0.0))
        return (aOff ? oa : ob) > 0.0;
    const double ax = X(a, 0) - X(j, 0), ay = X(a, 1) - X(j, 1), bx = X(b, 0) - X(j, 0), by = X(b, 1) - X(j, 1);
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by), l = std::hypot(vx, vy);
    // The line's half that runs into the corner.
    const double into = (ax / la + bx / lb) * vx + (ay / la + by / lb) * vy > 0.0 ? 1.0 : -1.0;
    const double cosA = into * (ax * vx + ay * vy) / (la * l), cosB = into * (bx * vx + by * vy) / (lb * l);
    return (cosA < cosB ? oa : ob) > 0.0;
}

}  // namespace

int crackNodeSides(const arma::mat& X, const arma::mat& ends, const std::function<arma::mat(arma::uword)>& around,
                   arma::umat& sides, int& piece, int& node, const std::function<bool(arma::uword)>& mayEnd)
{
    const arma::uword m = ends.n_rows / 2, nodes = X.n_rows;
    const double tolerance = kCrackTolerance * cellSize(X);
    sides.set_size(nodes, m);
    for (arma::uword k = 0; k < m; ++k) {
        const double ax = ends(2 * k, 0), ay = ends(2 * k, 1), bx = ends(2 * k + 1, 0), by = ends(2 * k + 1, 1);
        const double length = std::hypot(bx - ax, by - ay);
        // A piece of no length (to rounding) has no line to part the nodes by.
        if (!(length > 1e-12 * cellSize(X))) {
            piece = int(k);
            return 5;
        }
        // L times the distance from the line, positive where n = (b - a)
        // turned by +90 degrees points.
        const auto offset = [=](double x, double y) {
            return (x - 0.5 * (ax + bx)) * (ay - by) + (y - 0.5 * (ay + by)) * (bx - ax);
        };
        for (arma::uword j = 0; j < nodes; ++j) {
            const double o = offset(X(j, 0), X(j, 1));
            if (std::abs(o) > tolerance * length) {
                sides(j, k) = o > 0.0;
                continue;
            }
            // A node on the line moves with the uncut cells around it.
            const arma::mat P = around(j);
            bool positive = false, negative = false;
            for (arma::uword p = 0; p < P.n_rows; ++p) {
                const double q = offset(P(p, 0), P(p, 1));
                positive = positive || q > tolerance * length;
                negative = negative || q < -tolerance * length;
            }
            if (positive != negative) {
                sides(j, k) = positive;
                continue;
            }
            // A crack that ends at the node parts nothing beyond it: the node
            // goes with the larger part of its corner, as a tip coming to it
            // from inside the cell does.
            const bool tip = std::hypot(X(j, 0) - ax, X(j, 1) - ay) <= tolerance ||
                             std::hypot(X(j, 0) - bx, X(j, 1) - by) <= tolerance;
            const int side = tip && mayEnd && mayEnd(j) ? cornerSide(X, j, bx - ax, by - ay, offset, tolerance * length)
                                                        : -1;
            if (side < 0) {
                piece = int(k);
                node = int(j);
                return 3;
            }
            sides(j, k) = arma::uword(side);
        }
    }
    return 0;
}

int crackNodeSides(const OvCell* cell, const arma::mat& X, const arma::mat& ends,
                   const std::vector<std::vector<const OvCell*>>& cellsAround, const OvValueAccessor* coords,
                   const std::function<arma::mat(const OvCell*)>& pieceEnds, arma::umat& sides, int& piece, int& node)
{
    static const std::vector<const OvCell*> none;
    const auto cellsAt = [&](arma::uword j) -> const std::vector<const OvCell*>& {
        const size_t n = size_t(cell->nodeIndex(int(j)));
        return n < cellsAround.size() ? cellsAround[n] : none;
    };
    const auto around = [&](arma::uword j) {
        arma::mat points(0, 2), Xc;
        for (const OvCell* other : cellsAt(j))
            if (other != cell && pieceEnds(other).n_rows == 0) {
                other->fillNodeMatrix(coords, Xc, false, FILL_NODES);
                points = arma::join_cols(points, Xc.cols(0, 1));
            }
        return points;
    };
    // A crack may end at an inner node (its cells' corners there close the
    // full turn) that no piece of another cell goes on from.
    const double tolerance = kCrackTolerance * cellSize(X);
    const auto mayEnd = [&](arma::uword j) {
        const double x = X(j, 0), y = X(j, 1);
        double turn = 0.0;
        arma::mat Xc;
        for (const OvCell* other : cellsAt(j)) {
            other->fillNodeMatrix(coords, Xc, false, FILL_NODES);
            arma::uword at = Xc.n_rows;
            for (arma::uword r = 0; r < Xc.n_rows; ++r)
                if (other->nodeIndex(int(r)) == cell->nodeIndex(int(j)))
                    at = r;
            if (at == Xc.n_rows)
                return false;
            const auto [a, b] = borderNeighbours(Xc, at);
            const double ax = Xc(a, 0) - x, ay = Xc(a, 1) - y, bx = Xc(b, 0) - x, by = Xc(b, 1) - y;
            turn += std::acos(std::max(-1.0, std::min(1.0, (ax * bx + ay * by) /
                                                               (std::hypot(ax, ay) * std::hypot(bx, by)))));
            if (other == cell)
                continue;
            const arma::mat E = pieceEnds(other);
            for (arma::uword r = 0; r < E.n_rows; ++r)
                if (std::hypot(E(r, 0) - x, E(r, 1) - y) <= tolerance)
                    return false;
        }
        return std::abs(turn - 2.0 * arma::datum::pi) <= 1e-6;
    };
    return crackNodeSides(X, ends, around, sides, piece, node, mayEnd);
}

namespace {

// Whether (x, y) lies within tolerance of the border of the cell X.
bool onBorder(const arma::mat& X, double x, double y, double tolerance)
{
    const arma::uword corners = std::min(cornerCount(X.n_rows), X.n_rows);
    for (arma::uword c = 0; c < corners; ++c) {
        const arma::uword d = (c + 1) % corners;
        if (segmentDistance(x, y, X(c, 0), X(c, 1), X(d, 0), X(d, 1)) <= tolerance)
            return true;
    }
    return false;
}

}  // namespace

int crackPieceWeights(const arma::mat& X, const arma::mat& ends, const arma::umat& sides, arma::vec& weights, int& bad,
                      const std::vector<int>& lines, int* other, arma::vec* at)
{
    // Plain loops: an element call asks at every evaluation.
    const arma::uword m = ends.n_rows / 2, nodes = X.n_rows;
    arma::vec length(m);
    for (arma::uword k = 0; k < m; ++k) {
        length(k) = std::hypot(ends(2 * k + 1, 0) - ends(2 * k, 0), ends(2 * k + 1, 1) - ends(2 * k, 1));
        arma::uword positive = 0;
        for (arma::uword j = 0; j < nodes; ++j)
            positive += sides(j, k);
        if (positive == 0 || positive == nodes) {
            bad = int(k);
            return 1;
        }
    }
    // A piece turned the other way round parts the nodes as the crack does.
    const auto same = [&sides, nodes](arma::uword i, arma::uword j) {
        arma::uword differ = 0;
        for (arma::uword r = 0; r < nodes; ++r)
            differ += sides(r, i) != sides(r, j);
        return differ == 0 || differ == nodes;
    };
    const double tolerance = kCrackTolerance * cellSize(X);
    const auto near = [&ends, tolerance](arma::uword p, arma::uword q) {
        return std::hypot(ends(p, 0) - ends(q, 0), ends(p, 1) - ends(q, 1)) <= tolerance;
    };
    // Whether end p (a row of ends) lies on piece j.
    const auto onPiece = [&ends, tolerance](arma::uword p, arma::uword j) {
        return segmentDistance(ends(p, 0), ends(p, 1), ends(2 * j, 0), ends(2 * j, 1), ends(2 * j + 1, 0),
                               ends(2 * j + 1, 1)) <= tolerance;
    };
    // Whether piece j lies on piece i's line.
    const auto inLine = [&ends, tolerance](arma::uword i, arma::uword j) {
        const double ax = ends(2 * i, 0), ay = ends(2 * i, 1), vx = ends(2 * i + 1, 0) - ax,
                     vy = ends(2 * i + 1, 1) - ay, l = std::hypot(vx, vy);
        for (arma::uword e = 0; e < 2; ++e)
            if (std::abs((ends(2 * j + e, 0) - ax) * vy - (ends(2 * j + e, 1) - ay) * vx) > tolerance * l)
                return false;
        return true;
    };
    // Whether piece i continues into piece j: the two meet end to end
    // inside the cell, where no other piece reaches. A meeting on the
    // border is two crossings of the cell, two cracks.
    const auto continuesInto = [&](arma::uword i, arma::uword j) {
        for (arma::uword e = 0; e < 2; ++e)
            for (arma::uword f = 0; f < 2; ++f) {
                const arma::uword p = 2 * i + e, q = 2 * j + f;
                if (!near(p, q) || onBorder(X, ends(p, 0), ends(p, 1), tolerance))
                    continue;
                bool alone = true;
                for (arma::uword k = 0; k < m && alone; ++k)
                    alone = k == i || k == j || !onPiece(p, k);
                if (alone)
                    return true;
            }
        return false;
    };
    const auto lineOf = [&lines](arma::uword k) { return k < lines.size() ? lines[k] : -1; };
    // The pieces of one crack continue one another: they part the nodes
    // alike and meet end to end inside the cell, or lie on one line (a
    // crack along an edge whose middle a neighbour holds), chained; pieces
    // of different lines never do. A piece that continues another but
    // parts the nodes otherwise is a kink.
    std::vector<arma::uword> chain(m);
    for (arma::uword k = 0; k < m; ++k)
        chain[k] = k;
    const auto root = [&chain](arma::uword k) {
        while (chain[k] != k)
            k = chain[k];
        return k;
    };
    for (arma::uword i = 0; i < m; ++i)
        for (arma::uword j = i + 1; j < m; ++j) {
            if (lineOf(i) != lineOf(j))
                continue;
            const bool alike = same(i, j), continues = continuesInto(i, j);
            if (!alike && continues) {
                bad = int(j);
                if (other)
                    *other = int(i);
                return 2;
            }
            if (alike && (continues || (inLine(i, j) && inLine(j, i))))
                chain[root(j)] = root(i);
        }
    // Cracks that meet, an end of one on the other inside the cell (a
    // branch), have no cut of their own there: the end's piece runs across
    // the whole cell. An end another piece of its crack continues is no end.
    for (arma::uword i = 0; i < m; ++i)
        for (arma::uword e = 0; e < 2; ++e) {
            const arma::uword p = 2 * i + e;
            if (onBorder(X, ends(p, 0), ends(p, 1), tolerance))
                continue;
            bool continued = false;
            for (arma::uword k = 0; k < m && !continued; ++k)
                continued = k != i && root(k) == root(i) && (near(p, 2 * k) || near(p, 2 * k + 1));
            for (arma::uword j = 0; j < m && !continued; ++j)
                if (root(j) != root(i) && onPiece(p, j)) {
                    bad = int(i);
                    if (other)
                        *other = int(j);
                    if (at)
                        *at = ends.row(p).t();
                    return 4;
                }
        }
    weights.set_size(m);
    for (arma::uword k = 0; k < m; ++k) {
        double total = 0.0;
        for (arma::uword j = 0; j < m; ++j)
            if (root(k) == root(j))
                total += length(j);
        weights(k) = length(k) / total;
    }
    return 0;
}

void jumpTractionWeights(const arma::mat& P, const arma::vec& c, const arma::mat& Q, const arma::mat& V,
                         arma::mat& g)
{
    // Linear functions about the points' mean, scaled by their extent.
    const arma::rowvec x0 = arma::mean(P, 0);
    const double l = std::max(arma::abs(P.each_row() - x0).max(), arma::abs(Q.each_row() - x0).max());
    const auto basis = [&x0, l](const arma::rowvec& x) {
        return arma::vec{1.0, (x(0) - x0(0)) / l, (x(1) - x0(1)) / l};
    };
    arma::mat A(3, 3, arma::fill::zeros), F(3, 2, arma::fill::zeros);
    for (arma::uword p = 0; p < P.n_rows; ++p) {
        const arma::vec f = basis(P.row(p));
        A += c(p) * f * f.t();
    }
    for (arma::uword q = 0; q < Q.n_rows; ++q)
        F += basis(Q.row(q)) * V.row(q);
    arma::mat Y = F;
    if (!(l > 0.0) || !solveDense(A, Y)) {
        // Collinear points (one, say) hold a constant stress only.
        Y.zeros();
        Y.row(0) = F.row(0) / A(0, 0);
    }
    g.set_size(P.n_rows, 2);
    for (arma::uword p = 0; p < P.n_rows; ++p)
        g.row(p) = basis(P.row(p)).t() * Y;
}

void tractionTestStrain(const arma::vec& n, double g0, double g1, arma::uword first, arma::mat& G)
{
    const double g[2] = {g0, g1};
    for (arma::uword e = 0; e < 2; ++e) {
        const arma::uword x = first + 2 * e, y = x + 1;
        G.at(0, x) = -g[e] * n(0);
        G.at(1, x) = 0.0;
        G.at(2, x) = 0.0;
        G.at(3, x) = -g[e] * n(1);
        G.at(0, y) = 0.0;
        G.at(1, y) = -g[e] * n(1);
        G.at(2, y) = 0.0;
        G.at(3, y) = -g[e] * n(0);
    }
}

bool solveDense(arma::mat A, arma::mat& X)
{
    const arma::uword n = A.n_rows;
    if (A.n_cols != n || X.n_rows != n)
        return false;
    const double scale = arma::abs(A).max();
    if (!std::isfinite(scale) || !(scale > 0.0))
        return false;
    for (arma::uword k = 0; k < n; ++k) {
        arma::uword p = k;
        for (arma::uword i = k + 1; i < n; ++i)
            if (std::abs(A.at(i, k)) > std::abs(A.at(p, k)))
                p = i;
        if (!(std::abs(A.at(p, k)) > 1e-14 * scale))
            return false;
        if (p != k) {
            A.swap_rows(p, k);
            X.swap_rows(p, k);
        }
        for (arma::uword i = k + 1; i < n; ++i) {
            const double f = A.at(i, k) / A.at(k, k);
            if (f == 0.0)
                continue;
            for (arma::uword j = k; j < n; ++j)
                A.at(i, j) -= f * A.at(k, j);
            for (arma::uword j = 0; j < X.n_cols; ++j)
                X.at(i, j) -= f * X.at(k, j);
        }
    }
    for (arma::uword j = 0; j < X.n_cols; ++j)
        for (arma::uword k = n; k-- > 0;) {
            double sum = X.at(k, j);
            for (arma::uword i = k + 1; i < n; ++i)
                sum -= A.at(k, i) * X.at(i, j);
            X.at(k, j) = sum / A.at(k, k);
        }
    return X.is_finite();
}

// out = A B into a sized out, out += c A' Y and out += c A' y: plain loops,
// no temporary blocks; the sizes and storage read once, since a store to out
// could alias the matrices' headers and have them read again at every entry.
void multiply(const arma::mat& A, const arma::mat& B, arma::mat& out)
{
    const arma::uword rows = A.n_rows, inner = A.n_cols, cols = B.n_cols, ldo = out.n_rows;
    const double *a = A.memptr(), *b = B.memptr();
    double* o = out.memptr();
    for (arma::uword j = 0; j < cols; ++j) {
        const double* bj = b + j * inner;
        // Two rows at a time, each its own sum in the order of k: the pair
        // shares B's entry and A's adjacent entries.
        arma::uword i = 0;
        for (; i + 1 < rows; i += 2) {
            double s0 = 0.0, s1 = 0.0;
            for (arma::uword k = 0; k < inner; ++k) {
                s0 += a[k * rows + i] * bj[k];
                s1 += a[k * rows + i + 1] * bj[k];
            }
            o[j * ldo + i] = s0;
            o[j * ldo + i + 1] = s1;
        }
        if (i < rows) {
            double sum = 0.0;
            for (arma::uword k = 0; k < inner; ++k)
                sum += a[k * rows + i] * bj[k];
            o[j * ldo + i] = sum;
        }
    }
}

void addTransposedProduct(const arma::mat& A, const arma::mat& Y, double c, arma::mat& out)
{
    const arma::uword rows = A.n_rows, cols = A.n_cols, ycols = Y.n_cols, ldy = Y.n_rows, ldo = out.n_rows;
    const double *a = A.memptr(), *y = Y.memptr();
    double* o = out.memptr();
    for (arma::uword j = 0; j < ycols; ++j) {
        const double* yj = y + j * ldy;
        // Two columns of A at a time against one of Y, each sum in order.
        arma::uword i = 0;
        for (; i + 1 < cols; i += 2) {
            const double *a0 = a + i * rows, *a1 = a0 + rows;
            double s0 = 0.0, s1 = 0.0;
            for (arma::uword k = 0; k < rows; ++k) {
                s0 += a0[k] * yj[k];
                s1 += a1[k] * yj[k];
            }
            o[j * ldo + i] += c * s0;
            o[j * ldo + i + 1] += c * s1;
        }
        if (i < cols) {
            double sum = 0.0;
            for (arma::uword k = 0; k < rows; ++k)
                sum += a[i * rows + k] * yj[k];
            o[j * ldo + i] += c * sum;
        }
    }
}

void addTransposedProduct(const arma::mat& A, const double* y, double c, arma::vec& out)
{
    const arma::uword rows = A.n_rows, cols = A.n_cols;
    const double* a = A.memptr();
    double* o = out.memptr();
    for (arma::uword i = 0; i < cols; ++i) {
        double sum = 0.0;
        for (arma::uword k = 0; k < rows; ++k)
            sum += a[i * rows + k] * y[k];
        o[i] += c * sum;
    }
}

}  // namespace OvpEmbeddedFractureGeometry
