#pragma once
// Two-dimensional node-to-segment penalty contact with Coulomb friction:
// the boundary edges of a master and a slave body, each slave node paired
// with the nearest master edge its projection falls inside, the pair's gap
// and slip in the current configuration, and the contact element's forces
// and stiffness. Planar: two coordinates and two dofs per node.

#include <QList>

#include <vector>

#include <armadillo>

class OvContactBoundaryCondition;
class OvValueAccessor;

class OvpMechanicalContact
{
public:
    // A straight boundary edge, its end nodes ordered so that the normal
    // (S2 - S1 turned a quarter counter-clockwise) points out of its cell.
    struct Edge {
        int node1 = -1;
        int node2 = -1;
        arma::vec2 x1;
        arma::vec2 x2;
    };
    struct Pair {
        int slave = -1;
        int s1 = -1;
        int s2 = -1;
        double L = 0.0;
        double xi = 0.0;
        double g = 0.0;
        double s = 0.0;
        arma::vec2 t;
        arma::vec2 n;
        bool active() const { return g < 0.0; }
    };

    virtual ~OvpMechanicalContact() = default;

    // The edges of the boundary cells of one line of the condition, in
    // reference coordinates; false when a cell is not a surface cell.
    virtual bool edgeToNodes(const OvContactBoundaryCondition* bc, int line, const OvValueAccessor* coord,
                             std::vector<Edge>& edges) const;
    // Each end node of a slave edge once, paired with the nearest master edge
    // whose interior holds its projection (the earlier on a tie); nodes
    // without one get no pair.
    virtual void nodeToSurfaceSearch(const std::vector<Edge>& master, const std::vector<Edge>& slave,
                                     std::vector<Pair>& pairs) const;
    // Current length, direction, gap and slip of each pair. previous holds the
    // converged (xi, L) of each slave node (null: no history, no slip);
    // current, when given, receives this call's (xi, L). True when a pair is active.
    virtual bool calVectors(std::vector<Pair>& pairs, const OvValueAccessor* coord, const OvValueAccessor* disp,
                            const OvValueAccessor* previous, OvValueAccessor* current) const;
    // Internal force (slave x, y, S1 x, y, S2 x, y) and stiffness of an active pair.
    virtual void contactForce(const Pair& p, double kn, double ks, double mu, arma::vec& f) const;
    virtual void contactMatrix(const Pair& p, double kn, double ks, double mu, arma::mat& K) const;
    // The nodes of the active pairs, each once, in order of first appearance.
    virtual void contactNodes(const std::vector<Pair>& pairs, QList<int>& nodes) const;
    // Every active pair's force and stiffness added at its nodes' positions
    // (2k, 2k + 1 for contact node k); either output may be null.
    void assemble(const std::vector<Pair>& pairs, const QList<int>& nodes, double kn, double ks, double mu,
                  arma::vec* f, arma::mat* K) const;
};
