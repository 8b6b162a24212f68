/*
 * Solves pore pressure flow on a plane mesh whose elements may be cut by fracture segments, each
 * carrying a pressure jump that varies linearly between its two ends. Uncut elements are handed to
 * the auxiliary flow physics. For cut ones, fillEnrichedElementSubData integrates a block system,
 * with index a for the regular pressures and b for the jumps. The jumps are either dofs on ghost
 * nodes or are eliminated inside each element, and condensed() selects the branch wherever the two
 * differ. Loading must come first, as it gathers the cells around each node that nodeSides needs
 * to place nodes on either side of a crack.
 */
#include "physics/EfemHydraulicEmbeddedFracture.h"

#include "materials/EfemHydroMechanicalMaterial.h"
#include "physics/EfemEmbeddedOperations.h"
#include "physics/EfemPhysicsWrapper.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "dump/OvStateDump.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvIntegrationRule.h"
#include "geometry/OvTriIntegrationRules.h"
#include "hydraulics/OvpHydraulic.h"
#include "hydraulics/OvpHydraulicFlow.h"
#include "log/OvLogCategory.h"
#include "luakit/LuaTable.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHydraulicMaterial.h"
#include "mechanics/OvpEmbeddedFractureGeometry.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"
#include "model/OvValueAccessor.h"
#include "plugin/OvpFlowFemPhysicsFactory.h"
#include "shape/OvShape.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

using Flow = EfemPhysicsWrapper<OvpHydraulicFlow<OvpHydraulic>>;
using namespace OvpMechanicalDescription;
namespace Ops = EfemEmbeddedOperations;

const char* const kFlowPlugin = "FlowFemPhysics";

QMap<QString, QVariant> efemHydraulicEmbeddedFractureDescription()
{
    QMap<QString, QVariant> d = Ops::physicsDescription();
    // The ids 0 and 1 are the numbers that baseDof and svAc take further down: 0 for the pressure,
    // 1 for its jump. Renumbering them here means changing those calls too.
    d.insert("stateVars",
             QVariant::fromValue(Common::ValueList{value(0, "P", "Pore pressure", "kPa", {shape(0)}, always()),
                                                   value(1, "Pd", "Pore pressure jump", "kPa", {shape(0)}, always())}));
    return d;
}

// w = Kbb^-1 (loads - Kab^T p): the jumps in balance with the pressures p
// and the loads on the jump rows.
bool condensedJumps(const arma::mat& Kab, const arma::mat& Kbb, const arma::vec& p, arma::vec& w,
                    const arma::vec& loads = arma::vec())
{
    // Loads count only if they have one entry per jump row, so the empty default means none. The
    // right-hand side goes into the solver as x and the solution comes back in it.
    arma::mat x = loads.n_elem == Kab.n_cols ? arma::vec(loads - Kab.t() * p) : arma::vec(-(Kab.t() * p));
    if (!OvpEmbeddedFractureGeometry::solveDense(Kbb, x))
        return false;
    w = x.col(0);
    // A solve that goes through can still give infinities or NaN from a nearly singular block. The
    // caller then sees a failure rather than bad jumps.
    return w.is_finite();
}

// The parts of the convex polygon P (one vertex per column) on the side of
// the line (point m, normal n) where side * (x - m) . n >= 0.
arma::mat clip(const arma::mat& P, const arma::vec& m, const arma::vec& n, double side)
{
    // Walks the edges a to b once and keeps the vertices on the wanted side plus the points where
    // an edge crosses the line. The vertex order is kept, so the result is again convex. A polygon
    // wholly on the other side gives a matrix with no columns.
    std::vector<arma::vec> out;
    const arma::uword k = P.n_cols;
    for (arma::uword i = 0; i < k; ++i) {
        const arma::vec a = P.col(i), b = P.col((i + 1) % k);
        const double da = side * arma::dot(a - m, n), db = side * arma::dot(b - m, n);
        // A vertex exactly on the line has distance 0 for both values of side, so it goes into
        // both halves and no gap opens between them.
        if (da >= 0.0)
            out.push_back(a);
        // The signed distances differ in sign here, so da - db can not be 0. With da = 3 and db =
        // -1 the crossing lies at 3 / 4 of the way from a to b. If da is 0 and db negative, the
        // crossing is a itself, which then appears twice; cutPoints skips the triangles without
        // area that follow from this.
        if ((da >= 0.0) != (db >= 0.0))
            out.push_back(a + (b - a) * (da / (da - db)));
    }
    arma::mat Q(P.n_rows, out.size());
    for (size_t i = 0; i < out.size(); ++i)
        Q.col(i) = out[i];
    return Q;
}

}  // namespace

EfemHydraulicEmbeddedFracture::EfemHydraulicEmbeddedFracture(const char* typeName, OvSimulationData* simulation,
                                                             const QString& id, const QString& description,
                                                             const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                                             const OvLogCategory& logger)
    : EfemEmbeddedPhysics(typeName, simulation, id, description, materialFactory, logger)
{
    // A constructor can not report failure, so without the flow materials it stops before _aux is
    // set, and loadPrivateData turns that into an error.
    const OvpFemPhysicsCommonMaterialFactory* flowMaterials = OvpFlowFemPhysicsFactory::materialFactory(simulation);
    if (!flowMaterials)
        return;
    auto* flow = new Flow("Flow", simulation, QStringLiteral("auxPhys2"), QString(), flowMaterials, logger);
    addPhysics(flow);
    _aux = flow;
    // Both material names are translated to "saturated" on the flow side, which lets linkMaterial
    // ask _aux for a material under the type name used here. The index is -1 where there is no
    // factory or no such type.
    for (const char* name : {"poroElastic", "poroDruckerPrager"}) {
        const int index = materialFactory ? materialFactory->typeIndex(QString::fromLatin1(name)) : -1;
        _aux->addMaterialTranslation(QString::fromLatin1(name), QStringLiteral("saturated"), index,
                                     QByteArray(name) == "poroElastic");
    }
}

EfemHydraulicEmbeddedFracture::~EfemHydraulicEmbeddedFracture()
{
    // The maps that dofMapping gathers belong to this object. The flow physics was handed to
    // addPhysics and is not deleted here.
    qDeleteAll(_ghostMaps);
}

// True means that the jumps are solved for inside each element and never become dofs of the global
// system. False means they sit on ghost nodes and have rows of their own after the regular ones.
bool EfemHydraulicEmbeddedFracture::condensed() const { return attribute(StaticCondensation).toBool(); }

const OvElement* EfemHydraulicEmbeddedFracture::fractureElement(const OvElement* element,
                                                                const OvCompact2DSegmentCellIntersection* s) const
{
    // A line without a shape or an integration rule counts as no line at all, so callers test one
    // pointer and may then use both.
    const OvElement* line = pieceElement(element, s);
    return line && line->shape() && elementIntegrationRule(line->type()) ? line : nullptr;
}

bool EfemHydraulicEmbeddedFracture::loadPrivateData(LuaTable& table)
{
    // This test has to come first, as the rest of the class uses _aux without checking it.
    if (!_aux) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading plugin '%2' for the auxiliary physics.")
                                     .arg(plugin(), QString::fromLatin1(kFlowPlugin)));
        return false;
    }
    if (!OvpFemPhysicsCoupled::loadPrivateData(table))
        return false;
    const OvCellGroupSet* groups = meshGroupSet();
    const OvDiscontinuitySet* set = discontinuitySet();
    // Must be filled before the loop below, whose nodeSides calls look up the cells around the
    // nodes in it.
    if (groups)
        _cellsAround = OvpEmbeddedFractureGeometry::cellsAroundNodes(groups, mesh()->numNodes());
    // Each active cut cell is tried out once at load time: its pieces need usable line elements
    // and its nodes a definite side. Later code leans on this, for instance elementMappingMtrx,
    // which skips a missing line without a word, and fillGrMtrx, which goes on without sides if
    // they can not be formed.
    for (int i = 0; groups && set && i < groups->numCells(); ++i) {
        const OvCell* cell = groups->cell(i);
        if (!cell || !cell->isActive())
            continue;
        const auto* element = static_cast<const OvElement*>(cell);
        const auto& pieces = set->cell2DPolylineIntersections(cell);
        if (!pieces.isEmpty() && nodeDim() != 2) {
            logger().log(ErrorLevel, QStringLiteral("EfemMechanicEmbeddedFracture: The current implementation does "
                                                    "not support 3D models."));
            return false;
        }
        for (const OvCompact2DSegmentCellIntersection* s : pieces)
            if (!fractureElement(element, s))
                return false;
        arma::mat X;
        arma::umat sides;
        // Gives one node per row, the layout that nodeSides, cutPoints and elementMappingMtrx
        // expect.
        element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
        if (!pieces.isEmpty() && !nodeSides(element, X, sides))
            return false;
    }
    return true;
}

bool EfemHydraulicEmbeddedFracture::nodeSides(const OvElement* element, const arma::mat& X, arma::umat& sides) const
{
    const OvDiscontinuitySet* set = discontinuitySet();
    // Passed on as a callback as well, because placing a node that lies on the crack needs the
    // pieces of the neighbouring cells and not just those of this element.
    const auto pieceEnds = [set](const OvCell* cell) {
        const auto& pieces = set->cell2DPolylineIntersections(cell);
        return EfemEmbeddedOperations::pieceEnds(pieces.data(), pieces.size());
    };
    int piece = -1, node = -1;
    // Only the first two coordinates go in, as the cracks live in the plane. On failure, piece and
    // node tell which ones to name in the message; both count from 0, hence the + 1 when they are
    // printed.
    const int result = OvpEmbeddedFractureGeometry::crackNodeSides(element, X.cols(0, 1), pieceEnds(element),
                                                                   _cellsAround, nodeAc(), pieceEnds, sides, piece,
                                                                   node);
    if (result == 3)
        logger().log(ErrorLevel, QStringLiteral("%1: Fracture piece %2 of element %3 runs through node %4, which the "
                                                "uncut cells around it do not put on one side of it: the fracture "
                                                "can not part it.")
                                     .arg(plugin())
                                     .arg(piece + 1)
                                     .arg(element->id() + 1)
                                     .arg(element->nodeIndex(node) + 1));
    if (result == 5)
        logger().log(ErrorLevel, QStringLiteral("%1: Fracture piece %2 of element %3 has no length: its end points "
                                                "coincide.")
                                     .arg(plugin())
                                     .arg(piece + 1)
                                     .arg(element->id() + 1));
    return result == 0;
}

bool EfemHydraulicEmbeddedFracture::checkAndLoadPrivateData(LuaTable& table)
{
    // The ghost nodes for "Pd" are set up only once the base class has accepted the table; the
    // short circuit keeps that order.
    return EfemEmbeddedPhysics::checkAndLoadPrivateData(table) &&
           addJumpGhostNodes(table, "Pd", _firstGhost, _firstMirrored);
}

void EfemHydraulicEmbeddedFracture::linkMaterial(EfemMaterial& material) const
{
    // The material keeps a pointer to its flow counterpart in _aux. If that is null or of another
    // type, the cast in fillEnrichedElementSubData fails and reports it when the first cut element
    // is integrated.
    material.hydraulicMaterial = _aux->material(material.typeName());
    material.mechanicalMaterial = nullptr;
}

bool EfemHydraulicEmbeddedFracture::checkLoadedData()
{
    if (!_aux->checkLoadedData() || !OvpFemPhysicsCoupled::checkLoadedData())
        return false;
    // No flux crosses a fracture without "Kim": a barrier the model may not mean.
    for (const OvpFemPhysicsCommonMaterial* m : materialList())
        if (const auto* fracture = dynamic_cast<const EfemHydroMechanicalMaterial*>(m))
            if (!fracture->hasIntrinsicPermeability())
                logger().log(WarningLevel, QStringLiteral("%1: Physics '%2': the fracture material '%3' gives no "
                                                          "'Kim'; its fractures are sealed barriers to the flow.")
                                               .arg(plugin(), id(), m->typeName()));
    // Missing permeability is a warning and not an error: zero conductance is a valid model, and
    // the load goes on.
    return true;
}

const QMap<QString, QVariant>* EfemHydraulicEmbeddedFracture::physicsMetaDataMap() const
{
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // for callers.
    static const QMap<QString, QVariant> description = efemHydraulicEmbeddedFractureDescription();
    return &description;
}

// Only the pressure is a dof of the cell type as such. Whether an element has jump dofs depends on
// its own ghost nodes, so dofMapping adds those per element.
QList<int> EfemHydraulicEmbeddedFracture::cellTypeDofs() const { return {baseDof(0)}; }

const OvElementDof* EfemHydraulicEmbeddedFracture::dofMapping(const OvElement* element) const
{
    // With condensation the global system must not see the jumps, even if the element has ghost
    // nodes, so the plain map of the type is used.
    if (condensed() || element->numGhostNodes() == 0)
        return dofMapping(element->type());
    if (!supportsCellType(element->type()))
        return nullptr;
    // Pressure dofs on the regular nodes and jump dofs on the ghosts. Element vectors are split
    // the same way: first the regular rows, then the jump rows.
    return ghostDofMapping(element, {baseDof(0)}, {baseDof(1)}, _ghostMaps);
}

OvpFemPhysics::FemResultType EfemHydraulicEmbeddedFracture::fillElementData(const OvElement* element,
                                                                            OvpFemMatrixSet& matrices,
                                                                            OvpFemVectorSet& vectors)
{
    const int s = discontinuitySet()->cell2DPolylineIntersections(element).size();
    if (s == 0) {
        const FemResultType r = _aux->fillElementData(element, matrices, vectors);
        if (r == FemError)
            logger().log(ErrorLevel, QStringLiteral("%1: Error loading fillElementdata.").arg(plugin()));
        // A failed material point is passed on, not assembled.
        return r;
    }
    const bool fillK = matrices.containsType(OVP_FEM_K_MATRIX), fillC = matrices.containsType(OVP_FEM_C_MATRIX);
    const bool fillF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool fillE = vectors.containsType(OVP_FEM_FORCE_VECTOR);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    arma::mat& C = matrices.useMatrix(OVP_FEM_C_MATRIX, true, true);
    arma::vec& F = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::vec& E = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    // Two jump values per piece, one for each end of its line. The length of w also tells
    // fillEnrichedElementSubData how large to make the jump blocks, so it must be right even where
    // the values are still 0.
    arma::vec p, w(2 * s, arma::fill::zeros);
    _aux->fillElementPorePressure(element, p);
    const bool global = !condensed();
    // As dofs, the jumps are known before integration and enter the internal forces directly.
    // Condensed, w stays 0 for now and is found from the blocks below.
    if (global && !getFracturePressureJumps(element, w))
        return FemError;
    Blocks b;
    if (!fillEnrichedElementSubData(element, p, w, fillE, b)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading fillEnrichedElementSubData.").arg(plugin()));
        return FemError;
    }
    const arma::uword e = p.n_elem;
    // Condensed, the jump rows are in balance: internally (Fa becomes the
    // condensed K times p) and for the loads on them (Ea - Kab Kbb^-1 Eb).
    arma::mat loads = b.Eb;
    bool ok = true;
    if (!global) {
        // The load solve is done only if a force vector is wanted; afterwards loads holds Kbb^-1
        // Eb instead of Eb.
        ok = condensedJumps(b.Kab, b.Kbb, p, w) && (!fillE || OvpEmbeddedFractureGeometry::solveDense(b.Kbb, loads));
        // Fa was formed with w = 0, so this adds the missing part and has to come before the
        // assembly takes Fa. With Kaa = 4, Kab = 2, Kbb = 2 and p = 1, w is -1 and Fa becomes 4 -
        // 2 = 2, which equals the condensed stiffness 4 - 2 * 2 / 2 times p.
        if (ok)
            b.Fa += b.Kab * w;
    }
    if (!ok || !Ops::assembleEnrichedElementSystem(!global, fillK, fillF, K, b.Kaa, b.Kab, b.Kbb, F, b.Fa, b.Fb)) {
        logger().log(ErrorLevel, QStringLiteral("%1: The jump block of element %2 is singular.")
                                     .arg(plugin())
                                     .arg(element->id() + 1));
        return FemError;
    }
    if (fillE && global && E.n_elem >= e + b.Eb.n_elem) {
        E.head(e) += b.Ea;
        E.subvec(e, e + b.Eb.n_elem - 1) += b.Eb;
    } else if (fillE && E.n_elem >= e) {
        E.head(e) += b.Ea - b.Kab * loads.col(0);
    }
    // The regular part's storage; the jumps store nothing.
    if (fillC && C.n_rows >= e && C.n_cols >= e)
        C.submat(0, 0, e - 1, e - 1) += b.Caa;
    return FemOk;
}

bool EfemHydraulicEmbeddedFracture::fillEnrichedElementSubData(const OvElement* element, const arma::vec& p,
                                                               const arma::vec& w, bool external, Blocks& b)
{
    // Both casts guard the integration: the element's material must be a fracture material, and
    // the flow material linked to it must be a hydraulic one.
    const auto* fracture = dynamic_cast<const EfemHydroMechanicalMaterial*>(material(element));
    if (!fracture) {
        logger().log(ErrorLevel, QStringLiteral("%1: Unexpected hydroMechanical efem material type.").arg(plugin()));
        return false;
    }
    const auto* bulk = dynamic_cast<const OvpHydraulicMaterial*>(fracture->hydraulicMaterial);
    if (!bulk) {
        logger().log(ErrorLevel, QStringLiteral("%1: Unexpected hydraulic material type in coupledEfem").arg(plugin()));
        return false;
    }
    const int d = nodeDim(), e = int(p.n_elem), g = int(w.n_elem);
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    const OvShape* shape = element->shape();
    // One regular pressure per node is assumed throughout, so p must have exactly as many entries
    // as the element has nodes.
    if (!rule || !shape || e != element->numNodes())
        return false;
    OvCellAccessor* width = d == 2 ? _aux->propertyAc(OvpHydraulic::PlaneWidth) : nullptr;
    const bool constantWidth = !width || _aux->constantProperty(OvpHydraulic::PlaneWidth);
    // A constant width is read once here, a varying one again at each point in the loop. Without
    // the property the thickness is 1.
    double h = width && constantWidth ? width->scalarValueAt(element, nullptr, -1) : 1.0;
    OvCellAccessor* source = external ? _aux->propertyAc(OvpHydraulic::SourceTerm) : nullptr;
    const bool gravity = external && _aux->attribute(OvpHydraulic::EnabledGravity).toBool();
    // Every block is sized and zeroed even if external is false. Callers can then use Ea and Eb
    // without asking, and a reused Blocks keeps nothing from an earlier element.
    b.Kaa.zeros(e, e);
    b.Kab.zeros(e, g);
    b.Kbb.zeros(g, g);
    b.Caa.zeros(e, e);
    b.Ea.zeros(e);
    b.Eb.zeros(g);
    arma::mat X, J, B, M, G, psi, K(d, d), S;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // Depends on the nodes and the pieces alone, so once per element is enough for all the points.
    elementMappingMtrx(element, X, M);
    arma::vec N, x, supply;
    std::vector<CutPoint> points;
    if (!cutPoints(element, X, points))
        return false;
    for (const CutPoint& point : points) {
        const arma::vec& nat = point.natural;
        // The cut points are not points of the element's own rule. Calls that want a point index
        // get that of the nearest rule point, along with the true natural coordinates.
        const int i = point.nearest;
        if (width && !constantWidth)
            h = width->scalarValueAt(element, &nat, i);
        // Needed for J and as a check of the mapping. The determinant itself does not go into the
        // factor below, because the weight of a cut point is already a real area; multiplying by
        // it would count the area twice.
        const double det = Ops::pointJacobian(shape, nat, X, J, logger(), pluginName(), element, i);
        if (det == 0.0)
            return false;
        shape->shapeValues(nat, N);
        const double f = _aux->axisymmetricFactor(element, X, N) * point.weight * h;
        _aux->fillGradientMatrix(shape, nat, X, N, J, B);
        // The position in the plane tells fillGrMtrx on which side of each crack the point lies.
        x = X.t() * N;
        fillGrMtrx(element, x, X, M, B, G);
        K.zeros();
        bulk->hydraulicConstitutiveModel(element, &nat, i, _aux->hydraulicMaterialPoint(), K);
        // Dividing by the unit weight of water makes the conductivity act on a pressure gradient
        // instead of a head gradient.
        const arma::mat Kc = K * (f / bulk->gammaWater(element, &nat, i));
        const arma::mat KB = Kc * B, KG = Kc * G;
        b.Kaa += B.t() * KB;
        b.Kab += B.t() * KG;
        b.Kbb += G.t() * KG;
        _aux->fillStorageCompMatrix(element, &nat, i, S, N, f);
        b.Caa += S;
        if (gravity) {
            // B^T K e f with e down the last axis, on both rows.
            _aux->gravitySupplyFluid(element, &nat, i, supply, B, f);
            b.Ea += supply;
            // K goes in undivided: the gradient of the fluid's weight, gammaWater, cancels the
            // division made in Kc. The last column of K is its product with the upward unit
            // vector, and the minus sign turns that downwards.
            b.Eb -= G.t() * K.col(d - 1) * f;
        }
        if (source) {
            const double s = source->scalarValueAt(element, &nat, i);
            // Passing the shape values in place of their gradients yields the jump's own shape
            // values at the point, in a single row. The source thus loads the jump rows with the
            // same s and f as the regular ones.
            fillGrMtrx(element, x, X, M, N.t(), psi);
            b.Ea -= N * (s * f);
            b.Eb -= psi.row(0).t() * (s * f);
        }
    }
    arma::mat Kf;
    if (!fillFractureElementData(element, Kf))
        return false;
    // Flow through the fracture depends on the jump alone, so it touches no block but Kbb. It must
    // be added before Fb is formed, or the internal force would not match the stiffness.
    b.Kbb += Kf;
    b.Fa = b.Kaa * p + b.Kab * w;
    b.Fb = b.Kab.t() * p + b.Kbb * w;
    // Infinities or NaN from a material or a property stop the element here, before they can
    // spread through the global system.
    return b.Kaa.is_finite() && b.Kab.is_finite() && b.Kbb.is_finite() && b.Ea.is_finite() && b.Eb.is_finite();
}

bool EfemHydraulicEmbeddedFracture::cutPoints(const OvElement* element, const arma::mat& X,
                                              std::vector<CutPoint>& points) const
{
    // The corners in their order (tri3, quad4): the element's straight-sided polygon.
    const int corners = element->geometry().numVertices();
    // Starts from one polygon with a vertex per column. Nodes beyond the corners are left out.
    std::vector<arma::mat> parts{X.rows(0, corners - 1).t()};
    arma::vec middle, tangent, normal(2);
    for (const OvCompact2DSegmentCellIntersection* piece : discontinuitySet()->cell2DPolylineIntersections(element)) {
        // Each part is split by the whole line through the piece, so a piece that ends inside the
        // element still cuts it right across. Two lines that cross inside the element leave four
        // parts. The terms on the jump rows change at the crack, and no triangle built below spans
        // it.
        Ops::fillSegmentGeometry(piece, middle, tangent, normal);
        std::vector<arma::mat> split;
        for (const arma::mat& P : parts)
            for (double side : {1.0, -1.0}) {
                arma::mat Q = clip(P, middle, normal, side);
                // Fewer than three vertices enclose nothing, which is what remains where the line
                // misses the part.
                if (Q.n_cols >= 3)
                    split.push_back(std::move(Q));
            }
        parts.swap(split);
    }
    static const OvTriGaussIntegrationRule triangle(6);
    arma::vec xi, gauss, l, x;
    double total = 0.0;
    for (int q = 0; q < triangle.numPoints(); ++q) {
        double w = 0.0;
        triangle.integrationPoint(q, xi, &w);
        // The sum of the weights is measured, so the scaling below holds for any normalisation of
        // the rule. For weights that sum to 0.5, a triangle of area 2 turns a weight of 0.1 into 2
        // * 0.1 / 0.5 = 0.4.
        total += w;
    }
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    const arma::mat Xt = X.t();
    points.clear();
    // Fans out triangles from vertex 0, which fits because the parts are convex. Four vertices
    // give the triangles 0, 1, 2 and 0, 2, 3.
    for (const arma::mat& P : parts)
        for (arma::uword k = 1; k + 1 < P.n_cols; ++k) {
            const arma::vec a = P.col(0), b = P.col(k), c = P.col(k + 1);
            const double area = 0.5 * std::abs((b(0) - a(0)) * (c(1) - a(1)) - (c(0) - a(0)) * (b(1) - a(1)));
            // Written as a negation so that a NaN area is skipped along with a zero one.
            if (!(area > 0.0))
                continue;
            for (int q = 0; q < triangle.numPoints(); ++q) {
                double w = 0.0;
                triangle.integrationPoint(q, l, &w);
                x = a * (1.0 - l(0) - l(1)) + b * l(0) + c * l(1);
                bool inside = false;
                // Shape functions and properties are evaluated in the natural coordinates of the
                // whole element, so the point is mapped back from the plane. If that fails, the
                // element fails.
                if (!element->shape()->cartesianToNatural(x, Xt, xi, &inside))
                    return false;
                CutPoint point{xi, area * w / total, 0};
                double closest = arma::datum::inf;
                for (int i = 0; rule && i < rule->numPoints(); ++i) {
                    double unused = 0.0;
                    rule->integrationPoint(i, gauss, &unused);
                    const double d = arma::norm(gauss - xi);
                    // The distance is taken in natural coordinates, and on a tie the lower index
                    // stays.
                    if (d < closest) {
                        closest = d;
                        point.nearest = i;
                    }
                }
                points.push_back(point);
            }
        }
    return true;
}

bool EfemHydraulicEmbeddedFracture::fillFractureElementData(const OvElement* element, arma::mat& Kf)
{
    const auto& pieces = discontinuitySet()->cell2DPolylineIntersections(element);
    // One 2 by 2 block per piece on the diagonal; pieces in the same element do not exchange flow
    // with each other here.
    Kf.zeros(2 * pieces.size(), 2 * pieces.size());
    const auto* material = dynamic_cast<const EfemHydroMechanicalMaterial*>(this->material(element));
    if (!material)
        return false;
    OvCellAccessor* width = _aux->propertyAc(OvpHydraulic::PlaneWidth);
    const bool constantWidth = !width || _aux->constantProperty(OvpHydraulic::PlaneWidth);
    double h = width && constantWidth ? width->scalarValueAt(element, nullptr, -1) : 1.0;
    // Darcy across the fracture: permeability over viscosity and aperture,
    // the cut element's values.
    const double conductance = material->intrinsicPermeability(element, nullptr, -1) /
                               (material->fluidViscosity(element, nullptr, -1) *
                                material->initialGapOpening(element, nullptr, -1));
    arma::mat XF, J;
    arma::vec nat, phi;
    for (int k = 0; k < pieces.size(); ++k) {
        const OvElement* line = fractureElement(element, pieces[k]);
        if (!line)
            return false;
        const OvIntegrationRule* rule = elementIntegrationRule(line->type());
        const OvShape* shape = line->shape();
        line->fillNodeMatrix(nodeAc(), XF, false, FILL_NODES);
        for (int i = 0; i < rule->numPoints(); ++i) {
            double weight = 0.0;
            rule->integrationPoint(i, nat, &weight);
            if (width && !constantWidth)
                h = width->scalarValueAt(line, &nat, i);
            shape->shapeValues(nat, phi);
            shape->jacobian(nat, XF, J, true);
            const double det = shape->scaledJacobianDet(J);
            // The negated tests catch NaN too. Zero permeability passes and gives a sealed
            // fracture, while a zero aperture makes the conductance infinite or NaN and is
            // refused.
            if (!(det > 0.0) || !(conductance >= 0.0) || !std::isfinite(conductance)) {
                logger().log(ErrorLevel,
                             QStringLiteral("%1: Invalid fracture segment or transverse conductance in element %2.")
                                 .arg(plugin())
                                 .arg(element->id() + 1));
                return false;
            }
            const double f = _aux->axisymmetricFactor(line, XF, phi) * det * weight * h;
            // For a straight segment of length 2 with conductance 3 and unit width, exact
            // integration gives the block 2, 1, 1, 2. Its entries sum to 6 = 3 * 2, the flow for a
            // unit jump along the whole segment.
            Kf.submat(2 * k, 2 * k, 2 * k + 1, 2 * k + 1) += phi * phi.t() * (conductance * f);
        }
    }
    return true;
}

void EfemHydraulicEmbeddedFracture::elementMappingMtrx(const OvElement* element, const arma::mat& X,
                                                       arma::mat& M) const
{
    const auto& pieces = discontinuitySet()->cell2DPolylineIntersections(element);
    const int n = int(X.n_rows);
    // Row k * n + i holds the weights with which the two end jumps of piece k act at node i, so
    // the linear jump is carried over to the element's nodes.
    M.zeros(n * pieces.size(), 2 * pieces.size());
    arma::mat XF;
    for (int k = 0; k < pieces.size(); ++k) {
        const OvElement* line = fractureElement(element, pieces[k]);
        if (!line)
            continue;
        line->fillNodeMatrix(nodeAc(), XF, false, FILL_NODES);
        const arma::rowvec t = XF.row(1) - XF.row(0);
        // Not 0 for a loaded model, as nodeSides refuses pieces without length.
        const double tt = arma::dot(t, t);
        for (int i = 0; i < n; ++i) {
            // Position of node i's projection: 0 at line node 0, 1 at node 1.
            const double s = arma::dot(X.row(i) - XF.row(0), t) / tt;
            // The position is not clamped, so the jump is extended linearly past the ends. For a
            // line from (0, 0) to (2, 0), a node at (3, 1) has s = 6 / 4 = 1.5 and gets the
            // weights -0.5 and 1.5, which still sum to 1.
            M(k * n + i, 2 * k) = 1.0 - s;
            M(k * n + i, 2 * k + 1) = s;
        }
    }
}

void EfemHydraulicEmbeddedFracture::fillGrMtrx(const OvElement* element, const arma::vec& x, const arma::mat& X,
                                               const arma::mat& M, const arma::mat& B, arma::mat& G) const
{
    const auto& pieces = discontinuitySet()->cell2DPolylineIntersections(element);
    arma::umat sides;
    const bool formed = !pieces.isEmpty() && nodeSides(element, X, sides);
    // B decides what comes out: gradients give the matrix for the flow terms, shape values the
    // jump's value at the point. The sides are passed only if nodeSides could form them.
    Ops::fillEnhancedGradient(pieces.data(), pieces.size(), x, X, M, B, 1, 2, G, formed ? &sides : nullptr);
}

bool EfemHydraulicEmbeddedFracture::getFracturePressureJumps(const OvElement* element, arma::vec& w)
{
    const int s = discontinuitySet()->cell2DPolylineIntersections(element).size();
    w.zeros(2 * s);
    if (s == 0)
        return true;
    if (!condensed()) {
        // Ghost g holds the jump of line node g % 2 of piece g / 2.
        if (element->numGhostNodes() != 2 * s) {
            logger().log(ErrorLevel, QStringLiteral("%1: Element %2 has %3 jump nodes for %4 fracture segments.")
                                         .arg(plugin())
                                         .arg(element->id() + 1)
                                         .arg(element->numGhostNodes())
                                         .arg(s));
            return false;
        }
        QVector<int> nodes(element->totalNumNodes());
        // With true, the ghost nodes follow the regular ones in the list, so ghost g is found at
        // numNodes() + g.
        element->nodes(nodes.data(), true);
        for (int g = 0; g < 2 * s; ++g) {
            const double* v = svAc(1)->value(nodes[element->numNodes() + g]);
            w(g) = v ? v[0] : 0.0;
        }
        return true;
    }
    arma::vec p;
    Blocks b;
    _aux->fillElementPorePressure(element, p);
    arma::vec border;
    // Recomputes the eliminated jumps from the current pressures with all their loads: source and
    // gravity in Eb, surface flow in border. This differs from fillElementData, where w leaves out
    // the loads because they go to the force vector separately. The zeros in w only set the block
    // sizes until condensedJumps overwrites them.
    return fillEnrichedElementSubData(element, p, w, true, b) && elementBorderJumpLoads(element, border) &&
           condensedJumps(b.Kab, b.Kbb, p, w, arma::vec(b.Eb + border));
}

bool EfemHydraulicEmbeddedFracture::calcDerivedResults(bool final)
{
    if (!EfemEmbeddedPhysics::calcDerivedResults(final))
        return false;
    // Each line node gets the mean of the jumps its cut elements give it.
    QHash<int, QPair<double, int>> sums;
    const OvCellGroupSet* groups = meshGroupSet();
    arma::vec w;
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const OvCell* cell = groups->cell(i);
        if (!cell || !cell->isActive())
            continue;
        const auto* element = static_cast<const OvElement*>(cell);
        const auto& pieces = discontinuitySet()->cell2DPolylineIntersections(cell);
        if (pieces.isEmpty())
            continue;
        if (!getFracturePressureJumps(element, w))
            return false;
        for (int k = 0; k < pieces.size(); ++k) {
            const OvElement* line = fractureElement(element, pieces[k]);
            if (!line)
                return false;
            for (int m = 0; m < 2; ++m) {
                // A new entry starts at 0 and 0. A line node shared by two cut elements with jumps
                // 3 and 5 ends with sum 8 and count 2, hence a mean of 4.
                auto& sum = sums[line->nodeIndex(m)];
                sum.first += w(2 * k + m);
                ++sum.second;
            }
        }
    }
    // Values are written only after every element has been read, so no element takes a mean for
    // its own jump. Each count is at least 1, which makes the division valid.
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
        const double mean = it->first / it->second;
        svAc(1)->setValue(it.key(), &mean);
    }
    return true;
}

bool EfemHydraulicEmbeddedFracture::addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group)
{
    // As dofs, the jumps need no extra item here. Condensed, they exist only as the values that
    // calcDerivedResults stores, so they are added to the dump.
    if (!condensed())
        return true;
    if (dump->addStateItem(svAc(1), mesh(), fixedSize, false, group) != -1)
        return true;
    logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2': error adding the pressure jumps to the state dump.")
                                 .arg(plugin(), id()));
    return false;
}

OvpFemPhysics::FemResultType EfemHydraulicEmbeddedFracture::fillElementDataForBc(
    const OvElement* element, const OvBoundaryCondition* bc, int entry, int item, int border, OvpFemMatrixSet&,
    OvpFemVectorSet& vectors)
{
    // A boundary condition adds only to the force vector here; Kb is filled by the call but not
    // used.
    if (!vectors.containsType(OVP_FEM_FORCE_VECTOR))
        return FemOk;
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    arma::mat Kb;
    arma::vec fb;
    const FemResultType r = _aux->fillElementDataBc(element, bc, entry, item, border, Kb, fb);
    if (r != FemOk)
        return r;
    // The regular pressures open the element's rows.
    if (fb.n_elem > F.n_elem) {
        logger().log(ErrorLevel, QStringLiteral("%1: Element %2 has more boundary rows than pressure dofs.")
                                     .arg(plugin())
                                     .arg(element->id() + 1));
        return FemError;
    }
    if (fb.n_elem == 0)
        return FemOk;
    // The regular share is added as the flow physics gives it. What follows adds only the work of
    // the same flow on the jumps.
    F.subvec(0, fb.n_elem - 1) += fb;
    arma::vec fj;
    if (!borderJumpLoads(element, border, fb, fj))
        return FemError;
    if (fj.is_empty())
        return FemOk;
    const arma::uword e = fb.n_elem;
    if (!condensed()) {
        if (F.n_elem < e + fj.n_elem)
            return FemError;
        // Jump rows start right after the regular ones, so fb must cover all the regular rows for
        // e to be the right offset.
        F.subvec(e, e + fj.n_elem - 1) += fj;
        return FemOk;
    }
    // Condensed, the jump rows stay in balance: -Kab Kbb^-1 fj on the regular ones.
    arma::vec p;
    Blocks b;
    _aux->fillElementPorePressure(element, p);
    arma::mat loads = fj;
    // The blocks are built again just for Kab and Kbb. The zero vector sets the number of jump
    // rows, and external is false because source and gravity are already assembled by
    // fillElementData.
    if (!fillEnrichedElementSubData(element, p, arma::vec(fj.n_elem, arma::fill::zeros), false, b) ||
        !OvpEmbeddedFractureGeometry::solveDense(b.Kbb, loads)) {
        logger().log(ErrorLevel, QStringLiteral("%1: The jump block of element %2 is singular.")
                                     .arg(plugin())
                                     .arg(element->id() + 1));
        return FemError;
    }
    // With Kab = 2, Kbb = 4 and a jump load of 6, the regular row changes by -2 * 6 / 4 = -3.
    F.head(e) -= b.Kab * loads.col(0);
    return FemOk;
}

bool EfemHydraulicEmbeddedFracture::borderJumpLoads(const OvElement* element, int border, const arma::vec& fb,
                                                    arma::vec& fj) const
{
    const auto& pieces = discontinuitySet()->cell2DPolylineIntersections(element);
    // An empty fj on return means that the border puts no load on the jumps, and callers check for
    // it before they add. It gets its full length only once there is something to integrate.
    fj.reset();
    const OvShape* shape = element->shape();
    const OvBorderIntegrationRule* rule = _aux->borderIntegrationRule(element->type(), border);
    if (pieces.isEmpty() || !shape || !rule || arma::abs(fb).max() == 0.0)
        return true;
    arma::mat X;
    // One node per column this time, so X * N is a point. Xn below is the transposed layout that
    // the mapping and gradient methods take.
    element->fillNodeMatrix(nodeAc(), X, true, FILL_NODES);
    Ops::BorderLoad load;
    // The nodal loads fb are turned back into a load distribution along the border, which can then
    // be integrated against the jump's shape values instead of the regular ones.
    if (!Ops::recoverBorderLoad(shape, rule, border, X, fb, 1, load))
        return true;
    // The parts of the border between the pieces' lines.
    std::vector<double> cuts{-1.0};
    arma::vec N, middle, tangent, normal(2), ends[2];
    for (int k = 0; k < 2; ++k) {
        shape->shapeValues(load.endPoints[k], N);
        ends[k] = X * N;
    }
    for (const OvCompact2DSegmentCellIntersection* piece : pieces) {
        Ops::fillSegmentGeometry(piece, middle, tangent, normal);
        // Where the line through the piece meets the border, in the border coordinate from -1 to
        // 1. A value that is not finite marks no crossing and adds no cut.
        const double s = Ops::borderCrossing(ends[0], ends[1], middle, middle + tangent);
        if (std::isfinite(s))
            cuts.push_back(s);
    }
    // The pieces come in no order along the border, but the parts must be consecutive. Crossings
    // at 0.5 and -0.2 sort to -1, -0.2, 0.5, and with the closing 1 they make three parts.
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(1.0);
    const arma::mat Xn = X.t();
    arma::mat M, psi;
    elementMappingMtrx(element, Xn, M);
    fj.zeros(2 * pieces.size());
    for (size_t k = 0; k + 1 < cuts.size(); ++k)
        Ops::integrateBorderPart(load, cuts[k], cuts[k + 1], [&](const arma::vec& Np, double w, const arma::rowvec& q) {
            // Shape values in place of gradients again, as for the source term. Since the jump's
            // shape values can change abruptly at a crack, each part is integrated by itself.
            fillGrMtrx(element, X * Np, Xn, M, Np.t(), psi);
            fj += psi.row(0).t() * (q(0) * w);
        });
    return fj.is_finite();
}

bool EfemHydraulicEmbeddedFracture::elementBorderJumpLoads(const OvElement* element, arma::vec& fj)
{
    // Sized before any early return, so that the caller can add it to Eb even if no surface flow
    // acts on the element.
    fj.zeros(2 * discontinuitySet()->cell2DPolylineIntersections(element).size());
    const OvBoundaryCondition* bc = _aux->boundaryCondition(OvpHydraulic::SurfacePoreFlow);
    // Conditions on nodes or whole cells have no border to integrate over, so they give the jumps
    // nothing here.
    if (!bc || bc->bcType() == OvBoundaryConditionBase::BC_NODE || bc->bcType() == OvBoundaryConditionBase::BC_CELL)
        return true;
    arma::mat Kb;
    arma::vec fb, share;
    for (int j = 0; j < bc->numValues(); ++j)
        for (int k = 0; k < bc->numBoundaryCells(j); ++k) {
            // The condition is searched in full, because an element can lie on the boundary with
            // more than one border and each adds its share.
            if (bc->boundaryCell(j, k) != element)
                continue;
            const int border = bc->boundaryCellBorder(j, k);
            if (_aux->fillElementDataBc(element, bc, j, k, border, Kb, fb) != FemOk ||
                !borderJumpLoads(element, border, fb, share))
                return false;
            // Leaves out the empty share of a border without load on the jumps, as vectors of
            // different length can not be added.
            if (share.n_elem == fj.n_elem)
                fj += share;
        }
    return true;
}

bool EfemHydraulicEmbeddedFracture::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs,
                                                       QList<double>& values) const
{
    // Nodal forces, like the fixed dofs below, come from the flow physics unchanged; nothing is
    // added here for the jumps.
    return _aux->fixedNodalForcesBc(nodes, dofs, values);
}

bool EfemHydraulicEmbeddedFracture::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                                     bool& constant) const
{
    return _aux->fixedNodalDofsBc(nodes, dofs, values, constant);
}
