/*
 * Computes contact between nodes and edges in the plane, with a penalty on the gap and Coulomb
 * friction. edgeToNodes turns boundary cells into edges with outward normals, nodeToSurfaceSearch
 * pairs slave nodes with their nearest master edge, and calVectors fills in each pair's geometry
 * for the current displacements. Only then can contactNodes list the nodes of the active pairs,
 * whose order is the numbering in which assemble adds forces and matrices. The methods write no
 * members: edges, pairs and node lists pass between them as arguments.
 */
#include "OvpMechanicalContact.h"

#include "geometry/OvCellGeometry.h"
#include "mesh/OvCell.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "model/OvValueAccessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

arma::vec2 point(const OvValueAccessor* ac, int node)
{
    const double* v = ac->value(node);
    return {v[0], v[1]};
}

// A quarter turn counterclockwise: (1, 0) becomes (0, 1). edgeToNodes and calVectors both use it,
// so the node order of an edge fixes the side its normal points to.
arma::vec2 turned(const arma::vec2& d) { return {-d(1), d(0)}; }

double sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

// The pair matrices N, T, N0, T0 read node-major as 6-vectors.
struct PairVectors {
    // Needs a pair that calVectors has filled, with L not zero. For xi = 0.25 and n = (0, 1), N is
    // (0, 1, 0, -0.75, 0, -0.25): the slave node against the two edge ends by their shares. Each
    // vector sums to zero per direction, so the forces of a pair balance.
    explicit PairVectors(const OvpMechanicalContact::Pair& p)
    {
        const double a = 1.0 - p.xi, b = p.xi;
        N = {p.n(0), p.n(1), -a * p.n(0), -a * p.n(1), -b * p.n(0), -b * p.n(1)};
        T = {p.t(0), p.t(1), -a * p.t(0), -a * p.t(1), -b * p.t(0), -b * p.t(1)};
        N0 = {0, 0, -p.n(0), -p.n(1), p.n(0), p.n(1)};
        T0 = {0, 0, -p.t(0), -p.t(1), p.t(0), p.t(1)};
        // These two also carry the relative motion of the edge's ends, weighted by g / L; at zero
        // gap they equal N and T.
        Nbar = N - (p.g / p.L) * T0;
        Tbar = T + (p.g / p.L) * N0;
    }
    arma::vec6 N, T, N0, T0, Nbar, Tbar;
};

// Coulomb: stick below the limit (none when mu is 0), slip at it.
bool slips(const OvpMechanicalContact::Pair& p, double kn, double ks, double mu)
{
    // mu = 0 is tested apart, as a limit of 0 would make every pair slip. With mu = 0.3, kn = 1000
    // and a gap of size 0.01 the limit is 3: for ks = 100, s = 0.02 gives 2 and sticks, s = 0.05
    // gives 5 and slips.
    return mu != 0.0 && std::abs(ks * p.s) >= std::abs(mu * kn * p.g);
}

// The distance from P to the edge when P projects strictly inside it,
// infinity otherwise (also for an edge of no length).
double projectedDistance(const OvpMechanicalContact::Edge& e, const arma::vec2& P)
{
    const double dx = e.x2(0) - e.x1(0), dy = e.x2(1) - e.x1(1);
    const double len = std::sqrt(dx * dx + dy * dy);
    const double px = P(0) - e.x1(0), py = P(1) - e.x1(1);
    const double xi = (px * dx + py * dy) / (len * len);
    // A zero length leaves no usable xi, and the negated test turns away NaN as well. For the edge
    // (0, 0) to (4, 0) and P = (1, 2), xi = 4 / 16 = 0.25 and the distance is 8 / 4 = 2.
    if (len == 0.0 || !(xi > 0.0 && xi < 1.0))
        return std::numeric_limits<double>::infinity();
    return std::abs(py * dx - px * dy) / len;
}

// The master edges binned on a uniform grid over their bounding box, so that
// a search looks at the cells around a point, ring by ring, until no edge
// outside the rings can be nearer. Nearest wins, the earlier edge on a tie:
// the pairs a search over every edge would give.
class EdgeGrid
{
public:
    explicit EdgeGrid(const std::vector<OvpMechanicalContact::Edge>& edges) : _edges(edges), _stamp(edges.size(), -1)
    {
        double length = 0.0;
        int counted = 0;
        // Edges that are not usable stay out of the box, so one non-finite coordinate cannot spoil
        // it.
        for (const auto& e : edges) {
            if (!usable(e))
                continue;
            const arma::vec2 lo = arma::min(e.x1, e.x2), hi = arma::max(e.x1, e.x2);
            _lo = counted ? arma::vec2(arma::min(_lo, lo)) : lo;
            _hi = counted ? arma::vec2(arma::max(_hi, hi)) : hi;
            length += arma::norm(e.x2 - e.x1);
            ++counted;
        }
        if (!counted)
            return;
        const arma::vec2 size = _hi - _lo;
        // About one cell per edge, none smaller than an edge; one cell when
        // the extent has no finite measure.
        _h = std::max(length / counted, std::sqrt(size(0) * size(1) / counted));
        auto cells = [this](double extent) { return std::floor(extent / _h) + 1.0; };
        // The negated test also catches NaN. The doubling bounds the memory when few short edges
        // lie far apart: 2 edges, an extent of 100 by 0 and _h = 0.01 would need some 10000 cells
        // against a limit of 72, and eight doublings to 2.56 leave 40.
        if (!(_h > 0.0) || !std::isfinite(_h) || !size.is_finite())
            _h = std::numeric_limits<double>::infinity();
        else
            while (cells(size(0)) * cells(size(1)) > 4.0 * counted + 64.0)
                _h *= 2.0;
        _nx = std::isfinite(_h) ? int(cells(size(0))) : 1;
        _ny = std::isfinite(_h) ? int(cells(size(1))) : 1;
        // Rounding margin for the stop test in nearest(), in proportion to the size of the
        // coordinates.
        _scale = 1e-9 * (_h + arma::abs(_lo).max() + arma::abs(_hi).max());
        // Each usable edge in every cell of its bounding box, cell by cell.
        _start.assign(size_t(_nx) * _ny + 1, 0);
        // The first pass counts the edges per cell and sums the counts to offsets, the second
        // writes the edge indices. Counts of 2, 0 and 3 give _start = 0, 2, 2, 5, so cell c owns
        // _items from _start[c] up to, not including, _start[c + 1].
        for (int pass = 0; pass < 2; ++pass) {
            // Copied anew in each pass: in the second it holds the offsets and advances while
            // _start stays as it is.
            std::vector<int> fill(_start.begin(), _start.end() - 1);
            for (size_t k = 0; k < edges.size(); ++k) {
                const auto& e = edges[k];
                if (!usable(e))
                    continue;
                const arma::vec2 lo = arma::min(e.x1, e.x2), hi = arma::max(e.x1, e.x2);
                for (int j = cell(lo(1), 1); j <= cell(hi(1), 1); ++j)
                    for (int i = cell(lo(0), 0); i <= cell(hi(0), 0); ++i) {
                        const size_t c = size_t(j) * _nx + i;
                        if (pass == 0)
                            ++_start[c + 1];
                        else
                            _items[size_t(fill[c]++)] = int(k);
                    }
            }
            if (pass == 0) {
                for (size_t c = 1; c < _start.size(); ++c)
                    _start[c] += _start[c - 1];
                _items.resize(size_t(_start.back()));
            }
        }
    }

    // The index of the nearest edge that holds P's projection; -1 for none.
    int nearest(const arma::vec2& P)
    {
        // _nx is still 0 when the constructor met no usable edge.
        if (_nx == 0 || !P.is_finite())
            return -1;
        // A new query number makes the old stamps stale without clearing them; they start at -1,
        // which no query uses.
        ++_query;
        double best = std::numeric_limits<double>::infinity();
        int found = -1;
        const int ci = cell(P(0), 0), cj = cell(P(1), 1);
        for (int r = 0;; ++r) {
            const int i0 = std::max(ci - r, 0), i1 = std::min(ci + r, _nx - 1);
            const int j0 = std::max(cj - r, 0), j1 = std::min(cj + r, _ny - 1);
            for (int j = j0; j <= j1; ++j) {
                // Smaller rings have covered the inside of the block, so only its rim is visited:
                // full first and last rows, and two end cells in the rows between.
                if (j == cj - r || j == cj + r) {
                    for (int i = i0; i <= i1; ++i)
                        visit(size_t(j) * _nx + i, P, best, found);
                    continue;
                }
                if (ci - r >= 0)
                    visit(size_t(j) * _nx + (ci - r), P, best, found);
                if (ci + r < _nx)
                    visit(size_t(j) * _nx + (ci + r), P, best, found);
            }
            if (i0 == 0 && i1 == _nx - 1 && j0 == 0 && j1 == _ny - 1)
                return found;
            // Every edge not seen lies beyond one of the block's open sides.
            double bound = std::numeric_limits<double>::infinity();
            // A side on the grid's border is closed, as no edge lies beyond it. With _lo(0) = 0,
            // _h = 1, P(0) = 2.3 and r = 1 the block spans columns 1 to 3, and its sides, where
            // open, are 1.3 and 1.7 away.
            if (i0 > 0)
                bound = std::min(bound, P(0) - (_lo(0) + i0 * _h));
            if (i1 < _nx - 1)
                bound = std::min(bound, _lo(0) + (i1 + 1) * _h - P(0));
            if (j0 > 0)
                bound = std::min(bound, P(1) - (_lo(1) + j0 * _h));
            if (j1 < _ny - 1)
                bound = std::min(bound, _lo(1) + (j1 + 1) * _h - P(1));
            // An earlier edge at the same distance could still lie outside, so a tie, or a lead
            // within rounding, searches one more ring.
            if (best < bound - _scale)
                return found;
        }
    }

private:
    static bool usable(const OvpMechanicalContact::Edge& e)
    {
        return e.x1.is_finite() && e.x2.is_finite() && (e.x1(0) != e.x2(0) || e.x1(1) != e.x2(1));
    }
    int cell(double x, int axis) const
    {
        // Clamped while still a double, because casting a value beyond the range of int is
        // undefined. Points outside the grid fall into its border cells.
        const double c = std::floor((x - _lo(axis)) / _h);
        const int n = axis == 0 ? _nx : _ny;
        return !(c > 0.0) ? 0 : (c > n - 1 ? n - 1 : int(c));
    }
    void visit(size_t c, const arma::vec2& P, double& best, int& found)
    {
        for (int k = _start[c]; k < _start[c + 1]; ++k) {
            const int e = _items[size_t(k)];
            // An edge is listed in each cell its bounding box touches, but is measured once per
            // query.
            if (_stamp[size_t(e)] == _query)
                continue;
            _stamp[size_t(e)] = _query;
            const double distance = projectedDistance(_edges[size_t(e)], P);
            // The tie rule makes the result independent of the order of the cells. While found is
            // -1 an infinite distance is not taken, so an edge without a projection never wins.
            if (distance < best || (distance == best && e < found)) {
                best = distance;
                found = e;
            }
        }
    }

    // A reference, so the edge list must outlive the grid and stay unchanged.
    const std::vector<OvpMechanicalContact::Edge>& _edges;
    std::vector<int> _stamp;
    int _query = 0;
    arma::vec2 _lo, _hi;
    double _h = 0.0, _scale = 0.0;
    int _nx = 0, _ny = 0;
    std::vector<int> _start, _items;
};

}  // namespace

bool OvpMechanicalContact::edgeToNodes(const OvContactBoundaryCondition* bc, int line, const OvValueAccessor* coord,
                                       std::vector<Edge>& edges) const
{
    for (int i = 0; i < bc->numBoundaryCells(line); ++i) {
        const OvCell* cell = bc->boundaryCell(line, i);
        if (!cell)
            continue;
        const OvCellGeometry g = cell->geometry();
        // Edges of earlier cells are already appended when this returns false.
        if (!g.isSurface())
            return false;
        const int border = bc->boundaryCellBorder(line, i);
        Edge e;
        e.node1 = cell->nodeIndex(g.edgeNode(border, 0));
        // The last node along the border: nodes between the ends are left out, and a curved edge
        // becomes its chord.
        e.node2 = cell->nodeIndex(g.edgeNode(border, g.order()));
        e.x1 = point(coord, e.node1);
        e.x2 = point(coord, e.node2);
        // The normal points away from the cell's centroid.
        arma::vec2 c(arma::fill::zeros);
        for (int k = 0; k < g.numVertices(); ++k)
            c += point(coord, cell->nodeIndex(k));
        c /= double(g.numVertices());
        // For the unit square's bottom edge from (0, 0) to (1, 0) the turned vector is (0, 1) and
        // the midpoint less the centroid (0, -0.5). The product is -0.5, so the ends are swapped
        // and the normal becomes (0, -1).
        if (arma::dot(turned(e.x2 - e.x1), 0.5 * (e.x1 + e.x2) - c) < 0.0) {
            std::swap(e.node1, e.node2);
            std::swap(e.x1, e.x2);
        }
        edges.push_back(e);
    }
    return true;
}

void OvpMechanicalContact::nodeToSurfaceSearch(const std::vector<Edge>& master, const std::vector<Edge>& slave,
                                               std::vector<Pair>& pairs) const
{
    if (slave.empty())
        return;
    int first = slave.front().node1, last = first;
    for (const Edge& se : slave)
        for (int node : {se.node1, se.node2}) {
            first = std::min(first, node);
            last = std::max(last, node);
        }
    // One flag per node number from first to last, so that a node shared by two slave edges is
    // searched once: for nodes 10 to 14 there are 5 flags, and node 12 uses the third.
    std::vector<char> searched(size_t(last - first) + 1, 0);
    EdgeGrid grid(master);
    for (const Edge& se : slave) {
        for (int j = 0; j < 2; ++j) {
            const int node = j == 0 ? se.node1 : se.node2;
            if (searched[size_t(node - first)])
                continue;
            searched[size_t(node - first)] = 1;
            const int nearest = grid.nearest(j == 0 ? se.x1 : se.x2);
            if (nearest < 0)
                continue;
            // Just the three node numbers are set; calVectors has to fill in the geometry before
            // the pair is used further.
            Pair p;
            p.slave = node;
            p.s1 = master[size_t(nearest)].node1;
            p.s2 = master[size_t(nearest)].node2;
            pairs.push_back(p);
        }
    }
}

bool OvpMechanicalContact::calVectors(std::vector<Pair>& pairs, const OvValueAccessor* coord, const OvValueAccessor* disp,
                                      const OvValueAccessor* previous, OvValueAccessor* current) const
{
    auto now = [&](int node) { return arma::vec2(point(coord, node) + point(disp, node)); };
    bool contact = false;
    for (Pair& p : pairs) {
        const arma::vec2 P = now(p.slave), S1 = now(p.s1), S2 = now(p.s2);
        p.L = arma::norm(S2 - S1);
        p.t = (S2 - S1) / p.L;
        p.n = turned(p.t);
        // The signed distance along the master's outward normal: negative when the slave node is
        // on the inner side of the edge.
        p.g = arma::dot(P - S1, p.n);
        p.xi = arma::dot(P - S1, p.t) / p.L;
        // The slip since the converged state; none without one.
        const double* old = previous ? previous->value(p.slave) : nullptr;
        // Measured with the stored edge length: a stored xi of 0.25 and length of 2 with xi now
        // 0.4 give s = 0.3.
        p.s = old && old[1] > 0.0 ? (p.xi - old[0]) * old[1] : 0.0;
        // Stored for inactive pairs too, and only after the old values were read.
        if (current) {
            const double v[2] = {p.xi, p.L};
            current->setValue(p.slave, v);
        }
        contact = contact || p.active();
    }
    return contact;
}

// The normal part shares kn * g between the edge ends by xi. With kn = 1000, g = -0.01, xi = 0.25,
// n = (0, 1) and s = 0, the y forces are -10 on the slave node and 7.5 and 2.5 on the ends.
void OvpMechanicalContact::contactForce(const Pair& p, double kn, double ks, double mu, arma::vec& f) const
{
    const PairVectors v(p);
    const double tT = slips(p, kn, ks, mu) ? mu * kn * p.g * sign(p.s) : ks * p.s;
    f = kn * p.g * v.N + tT * v.Tbar;
}

void OvpMechanicalContact::contactMatrix(const Pair& p, double kn, double ks, double mu, arma::mat& K) const
{
    const PairVectors v(p);
    // Each product is paired with its transpose, so B is symmetric. Tbar * N.t() in the slip
    // branch is not, so K is in general unsymmetric for a slipping pair.
    const arma::mat66 B = v.Nbar * v.N0.t() + v.N0 * v.Nbar.t() - v.Tbar * v.T0.t() - v.T0 * v.Tbar.t();
    const arma::mat66 tangential = slips(p, kn, ks, mu)
                                       ? arma::mat66(mu * kn * sign(p.s) * (v.Tbar * v.N.t() + (p.g / p.L) * B))
                                       : arma::mat66(ks * (v.Tbar * v.Tbar.t() + (p.s / p.L) * B));
    K = tangential + kn * v.Nbar * v.Nbar.t();
}

// Appends each node once, in order of first appearance; a node's place in the list is its place in
// the assembled arrays.
void OvpMechanicalContact::contactNodes(const std::vector<Pair>& pairs, QList<int>& nodes) const
{
    for (const Pair& p : pairs) {
        if (!p.active())
            continue;
        for (int n : {p.slave, p.s1, p.s2})
            if (!nodes.contains(n))
                nodes.append(n);
    }
}

// f and K are added to, not cleared, and either may be null to leave it out. They need two entries
// per listed node.
void OvpMechanicalContact::assemble(const std::vector<Pair>& pairs, const QList<int>& nodes, double kn, double ks,
                                    double mu, arma::vec* f, arma::mat* K) const
{
    arma::vec fp;
    arma::mat Kp;
    for (const Pair& p : pairs) {
        if (!p.active())
            continue;
        // nodes must hold the nodes of every active pair, as contactNodes collects them: indexOf
        // gives -1 for a missing one, which is no valid place.
        const int at[3] = {int(nodes.indexOf(p.slave)), int(nodes.indexOf(p.s1)), int(nodes.indexOf(p.s2))};
        // Shared nodes collect every pair's part.
        if (f) {
            contactForce(p, kn, ks, mu, fp);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 2; ++c)
                    (*f)(2 * at[r] + c) += fp(2 * r + c);
        }
        if (K) {
            contactMatrix(p, kn, ks, mu, Kp);
            // r / 2 picks the node of the pair and r % 2 the component: with at = {4, 0, 1}, r = 3
            // is the y component of s1 and goes to row 1.
            for (int r = 0; r < 6; ++r)
                for (int q = 0; q < 6; ++q)
                    (*K)(2 * at[r / 2] + r % 2, 2 * at[q / 2] + q % 2) += Kp(r, q);
        }
    }
}
