#pragma once
// What the two embedded-discontinuity physics share: their description
// (its head and the displacement pair also EfemMechanic's), the cell-type
// dof maps and the point Jacobian (EfemHMCoupled uses both too), the answer
// to the dof policy, the jump values at an element's ghost nodes, the
// assembly or condensation of a cut element's blocks, the frame of one
// fracture segment (tangent first, normal second), the diagonal local
// stiffness and the Heaviside matrix of the element nodes. Two dimensions.

#include "geometry/OvCellType.h"

#include <QList>
#include <QMap>
#include <QVariant>

#include <armadillo>

#include <atomic>
#include <functional>
#include <initializer_list>

class OvBorderIntegrationRule;
class OvCompact2DSegmentCellIntersection;
class OvElement;
class OvElementDof;
class OvLogCategory;
class OvShape;
class OvValueAccessor;
class OvpFemPhysicsCommon;
class OvpMechanicalPhysics;
class OvpMechanicalSolid;

namespace EfemEmbeddedOperations {

struct AttributeEntry {
    const char* name;
    int type;
    QVariant value;
};
// Cell types, units, material table and the attributes, numbered in
// order; the first is the iso-parametric one.
QMap<QString, QVariant> describePhysics(std::initializer_list<AttributeEntry> attributes);
// The state variables u and second (a displacement vector) and the node
// condition bcType on second's components prefix + x, y, z, described
// component + " in x" and so on.
void describeDisplacements(QMap<QString, QVariant>& d, const char* second, const char* secondText, const char* bcType,
                           const char* prefix, const char* component);
// The description both physics share: the attributes IsoParametric,
// StaticCondensation, StaticCondensationTol and the dof modes; the caller
// adds its state variables.
QMap<QString, QVariant> physicsDescription();
// A new map of a cell type with dofs at every node, kept in slot unless
// another thread kept one first: the one kept.
const OvElementDof* keepCellTypeMap(std::atomic<OvElementDof*>& slot, OvCellType type, const QList<int>& dofs);
// slot's map; at the first call the one of dofs() (no list made after).
template <class Dofs>
const OvElementDof* cellTypeMap(std::atomic<OvElementDof*>& slot, OvCellType type, Dofs dofs)
{
    if (const OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    return keepCellTypeMap(slot, type, dofs());
}
// The scaled Jacobian determinant of shape at xi over the node
// coordinates X (J filled); 0, the error logged, where it is not positive
// (an inverted or collapsed element at that point). The plugin name is
// text only on that error, no string made per point.
double pointJacobian(const OvShape* shape, const arma::vec& xi, const arma::mat& X, arma::mat& J,
                     const OvLogCategory& logger, const char* plugin, const OvElement* element, int point);
// Regular and jump dofs are numbered by the nodes; the dofs are not
// re-mapped when others are added: (true, true, false).
bool dofByElement(bool* a, bool* b, bool* c);
// The values of the jump variable at the element's nodes, node after node;
// values already holds them all.
void fillElementJumpValues(const OvpFemPhysicsCommon& physics, const OvValueAccessor* jumps,
                           const OvElement* element, arma::vec& values);
// Condensed: K = Kaa - Kab Kbb^-1 Kba (by a solve), F = Fa; otherwise K =
// [[Kaa, Kab], [Kba, Kbb]] and F = [Fa; Fb], K and F sized by the caller;
// Kba is Kab' unless given. False, K and F untouched, when Kbb has no
// solution.
bool assembleEnrichedElementSystem(bool condensed, bool fillMatrix, bool fillVector, arma::mat& K,
                                   const arma::mat& Kaa, const arma::mat& Kab, const arma::mat& Kbb, arma::vec& F,
                                   const arma::vec& Fa, const arma::vec& Fb, const arma::mat* Kba = nullptr);
// Rows t and n into the upper-left 2 x 2 of R.
void fillSegmentRotationMatrix(const OvCompact2DSegmentCellIntersection* segment, arma::mat& R);
// D = diag(a, b) (D zeroed first), r = D v in its first two entries.
void fillLocalConstitutiveMatrix(double a, double b, const arma::vec& v, arma::vec& r, arma::mat& D);
// Middle point, unit tangent (x1 - x0) / L and normal, t turned by +90 degrees.
void fillSegmentGeometry(const OvCompact2DSegmentCellIntersection* segment, arma::vec& middle, arma::vec& tangent,
                         arma::vec& normal);
// The end points (x, y) of the pieces, ends 0 and 1 of piece k in rows 2k
// and 2k + 1.
arma::mat pieceEnds(const OvCompact2DSegmentCellIntersection* const* pieces, int count);
// 1 when (x - point) . normal >= 0, else 0 (also for a NaN).
double heavisideValue(const arma::vec& x, const arma::vec& point, const arma::vec& normal);
// H zeroed, then dim equal diagonal entries per row of nodeCoords.
void fillHeavisideMatrix(int dim, arma::mat& H, const arma::mat& nodeCoords, const arma::vec& point,
                         const arma::vec& normal);

// G = sum_k B (h_k(x) I - H_k) M_k at the point x, zeroed first: the
// gradient of the jump field off the pieces (B's rows, jumps columns per
// piece). B has `components` columns per node (row of X); M is block
// diagonal, (nodes x components) rows by `jumps` columns per piece. H_k
// holds sides(j, k) for node j where sides is given (a node on a piece's
// line on the side it moves with), else the node's Heaviside value.
void fillEnhancedGradient(const OvCompact2DSegmentCellIntersection* const* pieces, int count, const arma::vec& x,
                          const arma::mat& X, const arma::mat& M, const arma::mat& B, int components, int jumps,
                          arma::mat& G, const arma::umat* sides = nullptr);

// The jump conditions of the line elements' nodes, firstMirrored <= m <
// numNodes, appended as conditions of their ghost copies firstGhost + m -
// firstMirrored (ghost-flagged); those of other nodes, or with no ghosts
// (firstGhost < 0), are dropped. The count appended.
int mapJumpConditionsToGhosts(const QList<int>& jumpNodes, const QList<int>& jumpDofs,
                              const QList<double>& jumpValues, int firstMirrored, int numNodes, int firstGhost,
                              QList<int>& nodes, QList<int>& dofs, QList<double>& values);

// A load on one border of a 2D element given by its regular nodal loads:
// the border's end nodes (border parameter -1 and 1), their natural
// coordinates and the load's density at them (comps per row).
struct BorderLoad {
    const OvShape* shape = nullptr;
    const OvBorderIntegrationRule* rule = nullptr;
    int border = -1;
    arma::mat X;  // node coordinates, one column per node
    int ends[2] = {-1, -1};
    arma::vec endPoints[2];
    arma::mat density;
};
// The density recovered from fb (comps per node) by the border's mass
// matrix, exact for a load linear along the border; false when that
// matrix is singular.
bool recoverBorderLoad(const OvShape* shape, const OvBorderIntegrationRule* rule, int border, const arma::mat& X,
                       const arma::vec& fb, int comps, BorderLoad& load);
// The border parameter in (-1, 1) where the line through a and b crosses
// the chord p0 - p1 of the border's ends; NaN where it does not.
double borderCrossing(const arma::vec& p0, const arma::vec& p1, const arma::vec& a, const arma::vec& b);
// visit(N, weight, density) at each point of the part s0 .. s1 of the
// border: the shape values, the weight with the border's scaling and the
// load's density there. A part is integrated on its own so that a
// Heaviside term that jumps at a crossing is not sampled across it.
void integrateBorderPart(const BorderLoad& load, double s0, double s1,
                         const std::function<void(const arma::vec&, double, const arma::rowvec&)>& visit);

// The auxiliary solid when it enables a body force or gravity, else null.
OvpMechanicalSolid* bodyForceSolid(OvpMechanicalPhysics* aux);
// The solid's body force and gravity at a point of e (its "Sws", "rhob",
// "gr"), d entries per shape value of N, times factor; scratch is work room.
void bodyForce(OvpMechanicalSolid* solid, const OvElement* e, const arma::vec& nat, int ip, const arma::vec& N,
               double factor, arma::vec& f, arma::vec& scratch);

}  // namespace EfemEmbeddedOperations
