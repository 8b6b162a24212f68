#pragma once
// A straight fracture segment inside a bulk element (two dimensions, a
// four-node fracture element) and the matrices that tie the jumps at its two
// ends to the bulk element: Heaviside selection of the positive side, the
// rigid-body mapping (mean translation plus the relative rotation about the
// centroid), the global-to-local rotation and the jump interpolation.
// Outputs are sized by the caller where said; index and size errors raise
// the linear-algebra library's errors.

#include <armadillo>

#include <functional>
#include <vector>

class OvCell;
class OvCellGroupSet;
class OvValueAccessor;

namespace OvpEmbeddedFractureGeometry {

// From rows 0 and 1 of X: length L, direction s, in 2D the normal n (s
// turned by +90 degrees) and t = s; in 3D t = n x s with n given. c is the
// mean of the first count rows.
void initializeFractureGeometry(int d, double& L, arma::vec& s, arma::vec& t, arma::vec& n, arma::vec& c,
                                const arma::mat& X, int count);
// 1 on the side n points to (the line included), 0 on the other.
double heavisideFnc(const arma::vec& x, const arma::vec& c, const arma::vec& n);
// The diagonal of H (d nodeCount square, zeroed by the caller).
void elementHeavisideMtrx(int d, arma::mat& H, const arma::vec& c, const arma::mat& X, const arma::vec& n,
                          int nodeCount);
// T w = the mean of the two end jumps (T zeroed by the caller).
void mappingTranslationMtrx(arma::mat& T);
// R w = theta (p_y, -p_x), p = x - c, theta = n . (w1 - w2) / L (2D).
void mappingRelativeRotationMtrx(int d, arma::mat& R, const arma::vec& x, const arma::vec& s, const arma::vec& c,
                                 double L);
void mappingRigidBodyMtrx(int d, arma::mat& M, const arma::vec& x, const arma::vec& s, const arma::vec& c, double L,
                          int fractureNodeCount);
// Rows 2j, 2j + 1 of M ((d nodeCount) x (d fractureNodeCount / 2)): the
// rigid-body mapping at bulk node j.
void elementMappingMtrx(int d, arma::mat& M, const arma::vec& s, const arma::mat& X, const arma::vec& c, double L,
                        int fractureNodeCount, int nodeCount);
// Two copies of Q = [[s_x, s_y], [-s_y, s_x]] on the diagonal of R (at least
// 4 x 4), from the fracture element's node coordinates X.
void rotationMtrx(const arma::mat& X, arma::mat& R);
// N w interpolates the end jumps with the shape values phi (N at least 2 x 4).
void constructShapeFncMtrx(arma::mat& N, const arma::vec& phi);

// H M ((d nb) x (d nf / 2)): the bulk node displacements the end jumps
// give, on the fracture's positive side only; X holds the nb bulk nodes.
arma::mat heavisideMapping(int d, const arma::mat& X, const arma::vec& s, const arma::vec& n, const arma::vec& c,
                           double L, int nb, int nf);
// The couplings of the bulk stiffness K with the end jumps: -K H M (the
// geometry from the fracture's node matrix Xf), -(H M)' K and (H M)' K H M.
void elementStiffnessSubMtrx_Kaw(const arma::mat& K, arma::mat& out, const arma::mat& X, const arma::mat& Xf, int d);
void elementStiffnessSubMtrx_Kwa(const arma::mat& K, arma::mat& out, const arma::mat& X, const arma::vec& s,
                                 const arma::vec& n, const arma::vec& c, double L, int d, int nb, int nf);
void elementStiffnessSubMtrx_Kww(const arma::mat& K, arma::mat& out, const arma::mat& X, const arma::vec& s,
                                 const arma::vec& n, const arma::vec& c, double L, int d, int nb, int nf);

// The tolerance of the crack rules, a fraction of the cell's size: a node
// that near a piece's line lies on it, a crack end that near a node or an
// edge ends there, a piece no longer only touches the cell.
inline constexpr double kCrackTolerance = 1e-6;
// The largest distance of a node (row of X) from the first.
double cellSize(const arma::mat& X);
// The cells of the group set around each of the mesh's numNodes nodes.
std::vector<std::vector<const OvCell*>> cellsAroundNodes(const OvCellGroupSet* groups, int numNodes);
// The side of each node of a cell (rows of X) for each piece of the cracks
// crossing it, the end points of piece k in rows 2k and 2k + 1 of ends:
// sides(j, k) = 1 where the piece's normal (its direction turned by +90
// degrees) points. A node on a piece's line (within kCrackTolerance of the
// cell's size) takes the side of around(j), the nodes (rows) of the uncut cells
// that hold it, off that line: the side it moves with. Where those lie on
// both sides or there are none, a node at an end of the piece (within that
// tolerance) for which mayEnd(j) holds is the crack's end: it goes with the
// larger part of its corner that the line cuts, the side it has as the
// limit of a tip coming to it from inside the cell along the nearer edge.
// 0; 3, with piece and node named, when no side is found; 5, the piece
// named, when it has no length (its ends apart by rounding only).
int crackNodeSides(const arma::mat& X, const arma::mat& ends, const std::function<arma::mat(arma::uword)>& around,
                   arma::umat& sides, int& piece, int& node, const std::function<bool(arma::uword)>& mayEnd = {});
// The same for a cell of the mesh (nodes X), the cells around its node j
// those of cellsAround (by node), pieceEnds(c) the end points (rows) of the
// pieces crossing cell c, none for an uncut one. A crack may end at a node
// inside the mesh (its cells' corners there close the full turn) from which
// no piece of another cell goes on: a crack through the node, or out of the
// mesh there, would hold its two sides together at it.
int crackNodeSides(const OvCell* cell, const arma::mat& X, const arma::mat& ends,
                   const std::vector<std::vector<const OvCell*>>& cellsAround, const OvValueAccessor* coords,
                   const std::function<arma::mat(const OvCell*)>& pieceEnds, arma::umat& sides, int& piece,
                   int& node);
// With the sides of crackNodeSides, weights gets each piece's share of the
// jump the bulk sees: its length over the summed length of the pieces of
// its crack, whose jump is their length-weighted mean. Pieces are one crack
// only where they continue one another: of one line (lines(k), when given,
// names piece k's polyline), they part the nodes alike and meet end to end
// inside the cell where no other piece reaches, or lie on one line,
// chained. Every other crack has a jump of its own, in series: pieces that
// meet on the cell's border (a V, a crossing on an edge) are two crossings
// of it. 0 when the cut can be formed; else bad names the piece and 1 means
// it leaves every node on one side (no jump would strain the bulk), 2 that
// it continues piece other but parts the nodes otherwise (a kink, which no
// jump per piece forms), 4 that its end at the point at, inside the cell,
// lies on the other crack of piece other (a branch, whose piece would run
// on across the cell).
int crackPieceWeights(const arma::mat& X, const arma::mat& ends, const arma::umat& sides, arma::vec& weights,
                      int& bad, const std::vector<int>& lines = {}, int* other = nullptr, arma::vec* at = nullptr);
// The values g (points x 2) at the bulk element's integration points (rows
// of P, integration factors c) of the weights that make sum_p c_p g(p, e)
// f(x_p) the crack's integral of N_e f for every linear f, or for every
// constant f when the points do not span the plane; Q holds the crack's
// points and V (points x 2) their factors times the end shape values N_e.
// With them the bulk stresses' traction sigma n meets the crack's own:
// exactly for a stress field the element holds, uniform at least.
void jumpTractionWeights(const arma::mat& P, const arma::vec& c, const arma::mat& Q, const arma::mat& V,
                         arma::mat& g);
// Sets, in the columns first .. first + 3 of G (the Voigt rows of the
// plane strain, engineering shear), the strain -g_e sym(n x e_i) that the
// jump component i of end e tests the bulk stress with: G' sigma = -g_e
// (sigma n)_i.
void tractionTestStrain(const arma::vec& n, double g0, double g1, arma::uword first, arma::mat& G);

// X = A^-1 X (X holds the right-hand sides on entry) by Gaussian
// elimination with partial pivoting: the few jump unknowns of a cut element
// without a library call, whose threads cost more than the solve. False, X
// unspecified, when A is singular to rounding or not finite.
bool solveDense(arma::mat A, arma::mat& X);

// out = A B (out sized by the caller), out += c A' Y and out += c A' y:
// plain loops, no temporary blocks, for the element calls that must not
// allocate.
void multiply(const arma::mat& A, const arma::mat& B, arma::mat& out);
void addTransposedProduct(const arma::mat& A, const arma::mat& Y, double c, arma::mat& out);
void addTransposedProduct(const arma::mat& A, const double* y, double c, arma::vec& out);

}  // namespace OvpEmbeddedFractureGeometry
