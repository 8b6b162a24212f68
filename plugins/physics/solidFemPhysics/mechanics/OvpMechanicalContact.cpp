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

arma::vec2 turned(const arma::vec2& d) { return {-d(1), d(0)}; }

double sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

// The pair matrices N, T, N0, T0 read node-major as 6-vectors.
struct PairVectors {
    explicit PairVectors(const OvpMechanicalContact::Pair& p)
    {
        const double a = 1.0 - p.xi, b = p.xi;
        N = {p.n(0), p.n(1), -a * p.n(0), -a * p.n(1), -b * p.n(0), -b * p.n(1)};
        T = {p.t(0), p.t(1), -a * p.t(0), -a * p.t(1), -b * p.t(0), -b * p.t(1)};
        N0 = {0, 0, -p.n(0), -p.n(1), p.n(0), p.n(1)};
        T0 = {0, 0, -p.t(0), -p.t(1), p.t(0), p.t(1)};
        Nbar = N - (p.g / p.L) * T0;
        Tbar = T + (p.g / p.L) * N0;
    }
    arma::vec6 N, T, N0, T0, Nbar, Tbar;
};

// Coulomb: stick below the limit (none when mu is 0), slip at it.
bool slips(const OvpMechanicalContact::Pair& p, double kn, double ks, double mu)
{
    return mu != 0.0 && std::abs(ks * p.s) >= std::abs(mu * kn * p.g);
}

}  // namespace

bool OvpMechanicalContact::edgeToNodes(const OvContactBoundaryCondition* bc, int line, const OvValueAccessor* coord,
                                       std::vector<Edge>& edges) const
{
    for (int i = 0; i < bc->numBoundaryCells(line); ++i) {
        const OvCell* cell = bc->boundaryCell(line, i);
        if (!cell)
            continue;
        const OvCellGeometry g = cell->geometry();
        if (!g.isSurface())
            return false;
        const int border = bc->boundaryCellBorder(line, i);
        Edge e;
        e.node1 = cell->nodeIndex(g.edgeNode(border, 0));
        e.node2 = cell->nodeIndex(g.edgeNode(border, g.order()));
        e.x1 = point(coord, e.node1);
        e.x2 = point(coord, e.node2);
        // The normal points away from the cell's centroid.
        arma::vec2 c(arma::fill::zeros);
        for (int k = 0; k < g.numVertices(); ++k)
            c += point(coord, cell->nodeIndex(k));
        c /= double(g.numVertices());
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
    std::vector<int> searched;
    for (const Edge& se : slave) {
        for (int j = 0; j < 2; ++j) {
            const int node = j == 0 ? se.node1 : se.node2;
            if (std::find(searched.begin(), searched.end(), node) != searched.end())
                continue;
            searched.push_back(node);
            const arma::vec2& P = j == 0 ? se.x1 : se.x2;
            double best = std::numeric_limits<double>::infinity();
            const Edge* nearest = nullptr;
            for (const Edge& me : master) {
                const arma::vec2 d = me.x2 - me.x1;
                const double len = arma::norm(d);
                if (len == 0.0)
                    continue;
                const double xi = arma::dot(P - me.x1, d) / (len * len);
                if (!(xi > 0.0 && xi < 1.0))
                    continue;
                const double distance = std::abs(arma::dot(P - me.x1, turned(d))) / len;
                if (distance < best) {
                    best = distance;
                    nearest = &me;
                }
            }
            if (!nearest)
                continue;
            Pair p;
            p.slave = node;
            p.s1 = nearest->node1;
            p.s2 = nearest->node2;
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
        p.g = arma::dot(P - S1, p.n);
        p.xi = arma::dot(P - S1, p.t) / p.L;
        // The slip since the converged state; none without one.
        const double* old = previous ? previous->value(p.slave) : nullptr;
        p.s = old && old[1] > 0.0 ? (p.xi - old[0]) * old[1] : 0.0;
        if (current) {
            const double v[2] = {p.xi, p.L};
            current->setValue(p.slave, v);
        }
        contact = contact || p.active();
    }
    return contact;
}

void OvpMechanicalContact::contactForce(const Pair& p, double kn, double ks, double mu, arma::vec& f) const
{
    const PairVectors v(p);
    const double tT = slips(p, kn, ks, mu) ? mu * kn * p.g * sign(p.s) : ks * p.s;
    f = kn * p.g * v.N + tT * v.Tbar;
}

void OvpMechanicalContact::contactMatrix(const Pair& p, double kn, double ks, double mu, arma::mat& K) const
{
    const PairVectors v(p);
    const arma::mat66 B = v.Nbar * v.N0.t() + v.N0 * v.Nbar.t() - v.Tbar * v.T0.t() - v.T0 * v.Tbar.t();
    const arma::mat66 tangential = slips(p, kn, ks, mu)
                                       ? arma::mat66(mu * kn * sign(p.s) * (v.Tbar * v.N.t() + (p.g / p.L) * B))
                                       : arma::mat66(ks * (v.Tbar * v.Tbar.t() + (p.s / p.L) * B));
    K = tangential + kn * v.Nbar * v.Nbar.t();
}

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

void OvpMechanicalContact::assemble(const std::vector<Pair>& pairs, const QList<int>& nodes, double kn, double ks,
                                    double mu, arma::vec* f, arma::mat* K) const
{
    arma::vec fp;
    arma::mat Kp;
    for (const Pair& p : pairs) {
        if (!p.active())
            continue;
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
            for (int r = 0; r < 6; ++r)
                for (int q = 0; q < 6; ++q)
                    (*K)(2 * at[r / 2] + r % 2, 2 * at[q / 2] + q % 2) += Kp(r, q);
        }
    }
}
