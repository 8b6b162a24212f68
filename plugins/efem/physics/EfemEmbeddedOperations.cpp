/*
 * Supplies stateless helpers from which an embedded-discontinuity physics builds its description,
 * dof maps and element matrices. For a cut element, segment end points give a middle point,
 * tangent and normal, the sign of the distance to that line gives Heaviside values, and these give
 * the enhanced gradient. The resulting blocks are then either condensed onto the regular dofs or
 * placed side by side. Border loads take a second path: a density is recovered from nodal loads
 * first, and the border is then integrated in parts, split where a fracture line crosses it.
 * Results go mostly into caller-owned arguments, some of which must already have their size.
 */
#include "physics/EfemEmbeddedOperations.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mechanics/OvpEmbeddedFractureGeometry.h"
#include "mechanics/OvpMechanicalSolid.h"
#include "mesh/OvCell.h"
#include "mesh/OvMesh.h"
#include "model/OvElementDof.h"
#include "physics/OvpFemPhysicsCommon.h"
#include "shape/OvShape.h"

namespace EfemEmbeddedOperations {

QMap<QString, QVariant> describePhysics(std::initializer_list<AttributeEntry> attributes)
{
    using Common = OvpFemPhysicsCommon;
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{9, 4, 20, 17}));
    d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
    d.insert("coordUnit", "m");
    d.insert("timeUnit", "s");
    d.insert("userUnitSystem", true);
    d.insert("materialTable", "materials");
    d.insert("materialIndex", "material");
    Common::AttributeList list;
    for (const AttributeEntry& e : attributes) {
        Common::Attribute a;
        // The id is the list size before the append, so ids run 0, 1, 2 in argument order. The
        // "isoParametricAttribute" entry below is fixed at 0, so the caller's first entry must be
        // that attribute.
        a.id = list.size();
        a.name = QString::fromLatin1(e.name);
        a.type = e.type;
        a.defaultValue = e.value;
        list << a;
    }
    d.insert("attributes", QVariant::fromValue(list));
    d.insert("isoParametricAttribute", 0);
    return d;
}

void describeDisplacements(QMap<QString, QVariant>& d, const char* second, const char* secondText, const char* bcType,
                           const char* prefix, const char* component)
{
    using namespace OvpMechanicalDescription;
    d.insert("stateVars",
             QVariant::fromValue(Common::ValueList{value(0, "u", "Displacement", "m", {shape(1, -2)}, always()),
                                                   value(1, second, secondText, "m", {shape(1, -2)}, always())}));
    Common::Bc bc;
    bc.id = 0;
    bc.type = QString::fromLatin1(bcType);
    bc.bcType = Common::Bc::Nodes;
    bc.mode = 2;
    // The ids run on over the axes, giving 0, 1 and 2; a prefix "w" would name the components wx,
    // wy and wz. All three are described whatever the mesh dimension.
    int id = 0;
    for (const char axis : {'x', 'y', 'z'}) {
        const QByteArray name = QByteArray(prefix) + axis;
        const QByteArray text = QByteArray(component) + " in " + axis;
        bc.values << value(id++, name.constData(), text.constData(), "m", {shape(0)}, never());
    }
    d.insert("bc", QVariant::fromValue(Common::BcList{bc}));
}

QMap<QString, QVariant> physicsDescription()
{
    QMap<QString, QVariant> d = describePhysics(
        {{"isoParametric", 1, true}, {"staticCondensation", 1, false}, {"staticCondensationTol", 3, 1e-5}});
    d.insert("dsMode", 1u);
    d.insert("dsElements", true);
    d.insert("properties", QVariant());
    d.insert("dsProperties", QVariant());
    return d;
}

// Several threads may build a map at once, but one exchange succeeds. The slot keeps that map for
// later calls, so callers must not delete the returned pointer.
const OvElementDof* keepCellTypeMap(std::atomic<OvElementDof*>& slot, OvCellType type, const QList<int>& dofs)
{
    auto* map = new OvElementDof(type, dofs);
    OvElementDof* expected = nullptr;
    // On failure the exchange writes the pointer already in the slot into expected, so the loser
    // deletes its own map and returns the winner's. The release half makes the finished map
    // visible to threads that load the slot with acquire.
    if (!slot.compare_exchange_strong(expected, map, std::memory_order_acq_rel)) {
        delete map;
        return expected;
    }
    return map;
}

double pointJacobian(const OvShape* shape, const arma::vec& xi, const arma::mat& X, arma::mat& J,
                     const OvLogCategory& logger, const char* plugin, const OvElement* element, int point)
{
    shape->jacobian(xi, X, J, true);
    const double det = shape->scaledJacobianDet(J);
    // Written as a positive test so that a NaN determinant also falls through to the error. J has
    // been filled by then, so callers must test the returned value and not J.
    if (det > 0.0)
        return det;
    logger.log(ErrorLevel, QStringLiteral("%1: Element %2 is inverted or collapsed at point %3.")
                               .arg(QLatin1String(plugin))
                               .arg(element->id() + 1)
                               .arg(point + 1));
    return 0.0;
}

bool dofByElement(bool* a, bool* b, bool* c)
{
    // Each answer is optional: a null pointer is skipped.
    if (a)
        *a = true;
    if (b)
        *b = true;
    if (c)
        *c = false;
    return true;
}

void fillElementJumpValues(const OvpFemPhysicsCommon& physics, const OvValueAccessor* jumps,
                           const OvElement* element, arma::vec& values)
{
    physics.fillElementNodeValues(jumps, element, values, -1);
}

bool assembleEnrichedElementSystem(bool condensed, bool fillMatrix, bool fillVector, arma::mat& K,
                                   const arma::mat& Kaa, const arma::mat& Kab, const arma::mat& Kbb, arma::vec& F,
                                   const arma::vec& Fa, const arma::vec& Fb, const arma::mat* Kba)
{
    const arma::uword e = Kaa.n_cols, g = Kbb.n_cols;
    if (condensed) {
        if (fillMatrix && g == 0) {
            K = Kaa;
        } else if (fillMatrix) {
            // X starts as the right-hand side Kba and is overwritten by the solution of Kbb X =
            // Kba. K is assigned only after the solve succeeds, which is what leaves it untouched
            // on failure. With scalars Kaa = 10, Kab = Kba = 2 and Kbb = 4, X is 0.5 and K becomes
            // 10 - 2 * 0.5 = 9.
            arma::mat X = Kba ? *Kba : arma::mat(Kab.t());
            if (!OvpEmbeddedFractureGeometry::solveDense(Kbb, X))
                return false;
            // K = Kaa - Kab X by loops: no library product.
            K = Kaa;
            for (arma::uword j = 0; j < K.n_cols; ++j)
                for (arma::uword i = 0; i < K.n_rows; ++i) {
                    double sum = 0.0;
                    for (arma::uword k = 0; k < X.n_rows; ++k)
                        sum += Kab.at(i, k) * X.at(k, j);
                    K.at(i, j) -= sum;
                }
        }
        if (fillVector)
            F = Fa;
        return true;
    }
    if (fillMatrix) {
        // Regular dofs come first and jump dofs after them. With e = 8 and g = 4, Kab fills rows 0
        // to 7 and columns 8 to 11. The guards on g matter because the indices are unsigned: with
        // g = 0, e + g - 1 would end before the block's start.
        K.submat(0, 0, e - 1, e - 1) = Kaa;
        if (g > 0) {
            K.submat(0, e, e - 1, e + g - 1) = Kab;
            if (Kba)
                K.submat(e, 0, e + g - 1, e - 1) = *Kba;
            else
                K.submat(e, 0, e + g - 1, e - 1) = Kab.t();
            K.submat(e, e, e + g - 1, e + g - 1) = Kbb;
        }
    }
    if (fillVector) {
        F.subvec(0, e - 1) = Fa;
        if (g > 0)
            F.subvec(e, e + g - 1) = Fb;
    }
    return true;
}

// R times a global vector gives its tangential part, then its normal part; the transpose turns
// local values back. R must already be at least 2 x 2, and entries outside that corner keep their
// values.
void fillSegmentRotationMatrix(const OvCompact2DSegmentCellIntersection* segment, arma::mat& R)
{
    arma::vec middle, t, n(2);
    fillSegmentGeometry(segment, middle, t, n);
    R(0, 0) = t(0);
    R(0, 1) = t(1);
    R(1, 0) = -t(1);
    R(1, 1) = t(0);
}

// In the segment's frame, a acts on the tangential component and b on the normal one, without
// coupling. D and r must be sized beforehand, since the entries are written by index.
void fillLocalConstitutiveMatrix(double a, double b, const arma::vec& v, arma::vec& r, arma::mat& D)
{
    D.zeros();
    D(0, 0) = a;
    D(1, 1) = b;
    r(0) = a * v(0);
    r(1) = b * v(1);
}

// The normal must come in with two entries, while middle and tangent are sized by assignment. Ends
// (0, 0) and (3, 4) give middle (1.5, 2), tangent (0.6, 0.8) and normal (-0.8, 0.6). Swapping the
// ends flips the normal and so exchanges the two Heaviside sides. The ends must be distinct, as
// their distance is a divisor.
void fillSegmentGeometry(const OvCompact2DSegmentCellIntersection* segment, arma::vec& middle, arma::vec& tangent,
                         arma::vec& normal)
{
    const arma::vec x0 = segment->cartCoord(0), x1 = segment->cartCoord(1);
    middle = 0.5 * (x0 + x1);
    tangent = (x1 - x0) / arma::norm(x1 - x0);
    normal(0) = -tangent(1);
    normal(1) = tangent(0);
}

arma::mat pieceEnds(const OvCompact2DSegmentCellIntersection* const* pieces, int count)
{
    // A negative count is treated as zero and gives a matrix with no rows.
    arma::mat ends(2 * arma::uword(std::max(count, 0)), 2);
    for (int k = 0; k < count; ++k)
        for (int e = 0; e < 2; ++e) {
            const double* x = pieces[k]->rawCartCoord(e);
            ends(2 * k + e, 0) = x[0];
            ends(2 * k + e, 1) = x[1];
        }
    return ends;
}

double heavisideValue(const arma::vec& x, const arma::vec& point, const arma::vec& normal)
{
    return arma::dot(x - point, normal) >= 0.0 ? 1.0 : 0.0;
}

// Node i owns the diagonal entries i * dim to i * dim + dim - 1, so H needs at least that many
// rows and columns for the last node. Coordinates are one row per node here.
void fillHeavisideMatrix(int dim, arma::mat& H, const arma::mat& nodeCoords, const arma::vec& point,
                         const arma::vec& normal)
{
    H.zeros();
    for (arma::uword i = 0; i < nodeCoords.n_rows; ++i) {
        const double h = heavisideValue(nodeCoords.row(i).t(), point, normal);
        for (int k = 0; k < dim; ++k)
            H(i * dim + k, i * dim + k) = h;
    }
}

int mapJumpConditionsToGhosts(const QList<int>& jumpNodes, const QList<int>& jumpDofs,
                              const QList<double>& jumpValues, int firstMirrored, int numNodes, int firstGhost,
                              QList<int>& nodes, QList<int>& dofs, QList<double>& values)
{
    int count = 0;
    const int mirrored = numNodes - firstMirrored;
    for (int i = 0; i < jumpNodes.size(); ++i) {
        // The offset m is shared by a mirrored node and its ghost. With firstMirrored = 10,
        // numNodes = 14 and firstGhost = 100, node 12 has m = 2 and maps to ghost 102, flagged;
        // nodes 9 and 14 are dropped.
        const int m = jumpNodes[i] - firstMirrored;
        if (firstGhost < 0 || m < 0 || m >= mirrored)
            continue;
        nodes << OvMesh::setGhostFlag(firstGhost + m);
        dofs << jumpDofs[i];
        values << jumpValues[i];
        ++count;
    }
    return count;
}

void fillEnhancedGradient(const OvCompact2DSegmentCellIntersection* const* pieces, int count, const arma::vec& x,
                          const arma::mat& X, const arma::mat& M, const arma::mat& B, int components, int jumps,
                          arma::mat& G, const arma::umat* sides)
{
    const int n = int(X.n_rows), rows = n * components;
    arma::vec middle, tangent, normal(2);
    // G is resized as well as zeroed, so one matrix can serve elements with different numbers of
    // pieces.
    G.zeros(B.n_rows, jumps * count);
    for (int k = 0; k < count; ++k) {
        fillSegmentGeometry(pieces[k], middle, tangent, normal);
        const double hx = heavisideValue(x, middle, normal);
        // Plain loops over the nodes off x's side: no block per point.
        for (int j = 0; j < n; ++j) {
            const double hj = sides ? double(sides->at(arma::uword(j), arma::uword(k)))
                                    : heavisideValue(X.row(j).t(), middle, normal);
            // The factor is 0 for a node on the same side as x, 1 when only x is on the positive
            // side and -1 when only the node is. Skipping the zeros therefore changes nothing in
            // the sum.
            const double c = hx - hj;
            if (c == 0.0)
                continue;
            for (int q = 0; q < jumps; ++q)
                for (int a = 0; a < components; ++a) {
                    // Piece k owns its own block of rows and columns in M. With 4 nodes, 2
                    // components and 2 jumps, piece 1, node 2, component 1 reads row 8 + 4 + 1 =
                    // 13 in columns 2 and 3.
                    const double m = c * M(k * rows + j * components + a, jumps * k + q);
                    for (arma::uword r = 0; r < B.n_rows; ++r)
                        G.at(r, jumps * k + q) += B.at(r, j * components + a) * m;
                }
        }
    }
}

OvpMechanicalSolid* bodyForceSolid(OvpMechanicalPhysics* aux)
{
    auto* solid = dynamic_cast<OvpMechanicalSolid*>(aux);
    // The cast of a null aux gives null, and the short circuit then keeps aux from being
    // dereferenced.
    if (!solid || !(aux->attribute(OvpMechanicalPhysics::EnabledBodyForce).toBool() ||
                    aux->attribute(OvpMechanicalPhysics::EnabledGravity).toBool()))
        return nullptr;
    return solid;
}

void bodyForce(OvpMechanicalSolid* solid, const OvElement* e, const arma::vec& nat, int ip, const arma::vec& N,
               double factor, arma::vec& f, arma::vec& scratch)
{
    // f is sized and zeroed before either load is tested, so it is a valid zero vector when
    // neither is enabled. Each contribution is added before scratch is used again.
    f.zeros(N.n_elem * arma::uword(solid->nodeDim()));
    if (solid->attribute(OvpMechanicalPhysics::EnabledBodyForce).toBool()) {
        solid->fillBodyForce(e, &nat, ip, scratch, N, factor);
        f += scratch;
    }
    if (solid->attribute(OvpMechanicalPhysics::EnabledGravity).toBool()) {
        solid->gravityForce(e, &nat, ip, scratch, N, factor);
        f += scratch;
    }
}

bool recoverBorderLoad(const OvShape* shape, const OvBorderIntegrationRule* rule, int border, const arma::mat& X,
                       const arma::vec& fb, int comps, BorderLoad& load)
{
    load.shape = shape;
    load.rule = rule;
    load.border = border;
    load.X = X;
    const arma::uword n = X.n_cols;
    arma::vec bp(1), nat, N;
    for (int k = 0; k < 2; ++k) {
        bp(0) = k == 0 ? -1.0 : 1.0;
        rule->translatePoint(border, bp, load.endPoints[k]);
        shape->shapeValues(load.endPoints[k], N);
        // The end node is identified as the one with the largest shape value at the border's end,
        // so no table of border nodes is needed.
        load.ends[k] = int(N.index_max());
    }
    arma::mat M(n, n, arma::fill::zeros);
    for (int q = 0; q < rule->numPoints(); ++q) {
        double w = 0.0;
        rule->integrationPoint(q, bp, &w);
        rule->translatePoint(border, bp, nat);
        shape->shapeValues(nat, N);
        M += (w * shape->borderScalingFactor(border, bp, nat, X)) * (N * N.t());
    }
    // Only the two end nodes enter the system, in the order of load.ends, which the rows of the
    // density follow. On a straight linear border of length 2, the reduced matrix is [[2/3, 1/3],
    // [1/3, 2/3]], and nodal loads of 3 and 3 give back a density of 3 at both ends.
    const arma::uvec face = {arma::uword(load.ends[0]), arma::uword(load.ends[1])};
    arma::mat f(2, arma::uword(comps));
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < comps; ++c)
            f(arma::uword(k), arma::uword(c)) = fb(arma::uword(load.ends[k] * comps + c));
    // With no_approx a singular matrix makes the solve fail instead of yielding a least-squares
    // answer, so the returned flag can be relied on.
    return arma::solve(load.density, M(face, face), f, arma::solve_opts::no_approx);
}

double borderCrossing(const arma::vec& p0, const arma::vec& p1, const arma::vec& a, const arma::vec& b)
{
    const arma::vec t = b - a, q = p1 - p0;
    const double den = q(0) * t(1) - q(1) * t(0);
    if (den == 0.0)
        return arma::datum::nan;
    // The fraction along p0 to p1 comes from crossing both sides of the line equation with t. For
    // p0 = (0, 0), p1 = (4, 0), a = (1, -1) and b = (1, 1), den is 8, lambda is 0.25 and the
    // result is -0.5. The line is unbounded beyond a and b, and a hit exactly on a border end
    // counts as no crossing.
    const double lambda = ((a(0) - p0(0)) * t(1) - (a(1) - p0(1)) * t(0)) / den;
    return lambda > 0.0 && lambda < 1.0 ? 2.0 * lambda - 1.0 : arma::datum::nan;
}

void integrateBorderPart(const BorderLoad& load, double s0, double s1,
                         const std::function<void(const arma::vec&, double, const arma::rowvec&)>& visit)
{
    arma::vec bp(1), nat, N;
    for (int q = 0; q < load.rule->numPoints(); ++q) {
        double w = 0.0;
        load.rule->integrationPoint(q, bp, &w);
        // Maps the rule's point from [-1, 1] onto [s0, s1], and the weight shrinks by the same
        // ratio. For the part -1 to -0.5, a point at 0 moves to -0.75 and its weight is multiplied
        // by 0.25. Parts that together cover -1 to 1 therefore add up to the whole border.
        bp(0) = s0 + (s1 - s0) * (bp(0) + 1.0) / 2.0;
        w *= (s1 - s0) / 2.0;
        load.rule->translatePoint(load.border, bp, nat);
        load.shape->shapeValues(nat, N);
        // Uses the same two end shape values that the recovery's reduced mass matrix is built
        // from, so the density must come from a successful recoverBorderLoad.
        const arma::rowvec density =
            N(arma::uword(load.ends[0])) * load.density.row(0) + N(arma::uword(load.ends[1])) * load.density.row(1);
        visit(N, w * load.shape->borderScalingFactor(load.border, bp, nat, load.X), density);
    }
}

}  // namespace EfemEmbeddedOperations
