/*
 * Computes the element matrices and internal forces of a mesh whose elements may be crossed by 2D
 * fracture pieces, each piece carrying four jump unknowns: two components at both of its ends. The
 * bulk integration, done with an auxiliary solid physics' material point, and the interface law on
 * each piece's line element together fill displacement and jump blocks. The jumps are either
 * global unknowns on ghost nodes or, with static condensation, solved by a local Newton loop and
 * eliminated from the element. Loading must come first, because it rejects cuts that cannot be
 * formed and collects the neighbour cells that later geometry checks read. Elements have to run
 * one after another, since the material point and its tangent matrix are shared.
 */
#include "physics/EfemMechanicEmbeddedFracture.h"

#include "materials/EfemMaterial.h"
#include "physics/EfemEmbeddedOperations.h"
#include "physics/EfemPhysicsWrapper.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "luakit/LuaTable.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "mechanics/OvpEmbeddedFractureGeometry.h"
#include "mechanics/OvpMechanic.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mechanics/OvpMechanicalSolid.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "plugin/OvpMechanicalPhysicsFactory.h"
#include "shape/OvShape.h"

#include <cmath>
#include <vector>

namespace {

using namespace OvpMechanicalDescription;
using Solid = EfemPhysicsWrapper<OvpMechanic<OvpMechanicalSolid>>;
namespace Ops = EfemEmbeddedOperations;
using OvpEmbeddedFractureGeometry::addTransposedProduct;
using OvpEmbeddedFractureGeometry::multiply;

const char* const kSolidPlugin = "SolidFemPhysics";
// The limit counts corrections, not evaluations: the local loop may evaluate the element 21 times,
// the last time to judge the result of correction 20.
const int kMaxCorrections = 20;

QMap<QString, QVariant> efemMechanicEmbeddedFractureDescription()
{
    QMap<QString, QVariant> d = Ops::physicsDescription();
    Ops::describeDisplacements(d, "w", "Jump displacement", "node jump displacements", "w", "Jump displacement");
    return d;
}

}  // namespace

// Only "embeddedPE" and "embedded3D" name a solid type here. For another type, or when no material
// factory is found, the constructor returns with _aux still null, and loadPrivateData turns that
// into a logged error. Until that has succeeded, most methods must not be called, because they use
// _aux without a test.
EfemMechanicEmbeddedFracture::EfemMechanicEmbeddedFracture(const char* typeName, OvSimulationData* simulation,
                                                           const QString& id, const QString& description,
                                                           const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                                           const OvLogCategory& logger)
    : EfemEmbeddedPhysics(typeName, simulation, id, description, materialFactory, logger)
{
    const QString type = QString::fromLatin1(typeName);
    const char* solidType = type == QLatin1String("embeddedPE") ? "PlaneStrain"
                            : type == QLatin1String("embedded3D") ? "3D"
                                                                  : nullptr;
    const OvpFemPhysicsCommonMaterialFactory* solidMaterials =
        solidType ? OvpMechanicalPhysicsFactory::materialFactory(simulation) : nullptr;
    if (!solidMaterials)
        return;
    auto* solid = new Solid(solidType, simulation, QStringLiteral("auxPhys1"), QString(), solidMaterials, logger);
    addPhysics(solid);
    _aux = solid;
    for (const char* name : {"elastic", "vonMises"}) {
        const int index = materialFactory ? materialFactory->typeIndex(QString::fromLatin1(name)) : -1;
        _aux->addMaterialTranslation(QString::fromLatin1(name), QString::fromLatin1(name), index,
                                     QByteArray(name) == "elastic");
    }
}

EfemMechanicEmbeddedFracture::~EfemMechanicEmbeddedFracture()
{
    // The maps that dofMapping hands out for cut elements are kept in _ghostMaps and die here, so
    // no caller may delete one or keep it longer than this physics.
    qDeleteAll(_ghostMaps);
}

// Decides where the jumps live, and therefore the size of an element's dof map, the start values
// of the jumps and the use of jump conditions. It is read from the attribute at every call.
bool EfemMechanicEmbeddedFracture::condensed() const { return attribute(StaticCondensation).toBool(); }

// The result is false in every case, so that a failing check can log and leave in one return
// statement. The logged element number is one-based.
bool EfemMechanicEmbeddedFracture::invalidSegment(const OvElement* element) const
{
    logger().log(ErrorLevel, QStringLiteral("%1: Invalid fracture segment or stiffness in element %2.")
                                 .arg(plugin())
                                 .arg(element->id() + 1));
    return false;
}

// Finds the line element that carries the integration points of a piece. The negated comparison
// refuses a zero length and also a NaN one, which a plain test for "<= 0" would let through. A
// null result has already been logged.
const OvElement* EfemMechanicEmbeddedFracture::fractureElement(const OvElement* element,
                                                               const OvCompact2DSegmentCellIntersection* s) const
{
    const int id = s->intersectionElementId();
    if (id < 0 || id >= mesh()->numCells() || !(arma::norm(s->cartCoord(1) - s->cartCoord(0)) > 0.0)) {
        invalidSegment(element);
        return nullptr;
    }
    return static_cast<const OvElement*>(mesh()->cell(id));
}

bool EfemMechanicEmbeddedFracture::loadPrivateData(LuaTable& table)
{
    if (!_aux) {
        const QString type = QString::fromLatin1(pluginType());
        if (type == QLatin1String("embeddedPS"))
            logger().log(ErrorLevel, QStringLiteral("%1: physics type '%2' is not available: it has no auxiliary "
                                                    "solid physics.")
                                         .arg(plugin(), type));
        else
            logger().log(ErrorLevel, QStringLiteral("%1: Error loading plugin '%2' for the auxiliary physics.")
                                         .arg(plugin(), QString::fromLatin1(kSolidPlugin)));
        return false;
    }
    if (!OvpFemPhysicsCoupled::loadPrivateData(table))
        return false;
    // The local loop stops when the residual norm is strictly below this value. With a tolerance
    // of 0 even an exact solution of norm 0 would not pass, so zero is refused along with negative
    // and non-finite values.
    const double tol = attribute(StaticCondensationTol).toDouble();
    if (!std::isfinite(tol) || tol <= 0.0) {
        logger().log(ErrorLevel, QStringLiteral("%1: Attribute '%2' of Physics '%3' must be a positive finite number.")
                                     .arg(plugin(), QStringLiteral("staticCondensationTol"), id()));
        return false;
    }
    const OvCellGroupSet* groups = meshGroupSet();
    const OvDiscontinuitySet* set = discontinuitySet();
    if (!groups || !set)
        return false;
    // This must be filled before the loop below, because crackShares reads it to decide on which
    // side of a crack a node lies when the crack runs through that node.
    _cellsAround = OvpEmbeddedFractureGeometry::cellsAroundNodes(groups, mesh()->numNodes());
    // Every active cell is tried once, so a piece without a usable line element, or a cut that
    // cannot be formed, stops the load with a message instead of failing in the middle of an
    // assembly.
    for (int i = 0; i < groups->numCells(); ++i) {
        OvCell* cell = groups->cell(i);
        if (!cell || !cell->isActive())
            continue;
        const Pieces cuts = pieces(cell);
        for (const OvCompact2DSegmentCellIntersection* s : cuts)
            if (!fractureElement(static_cast<const OvElement*>(cell), s))
                return false;
        arma::vec shares;
        arma::umat sides;
        if (!cuts.isEmpty() && !crackShares(static_cast<const OvElement*>(cell), shares, sides))
            return false;
    }
    return true;
}

// Works out the side of each piece on which the element's nodes lie, and one weight per piece by
// which mapJumps scales the motion of the bulk. Both outputs follow the order of pieces(). A
// failure is logged here, so callers just return their own error.
bool EfemMechanicEmbeddedFracture::crackShares(const OvElement* element, arma::vec& shares, arma::umat& sides) const
{
    const Pieces cuts = pieces(element);
    arma::mat X;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    const arma::mat ends = Ops::pieceEnds(cuts.data(), cuts.size());
    // Pieces of different polylines are different cracks.
    std::vector<int> lines(size_t(cuts.size()));
    for (int k = 0; k < cuts.size(); ++k)
        lines[size_t(k)] = cuts[k]->segmentId().first;
    // The neighbours' pieces go through the same length filter as this element's. A cell that is
    // merely touched by a sliver of the crack therefore counts as uncut when a node's side is
    // looked up.
    const auto pieceEnds = [this](const OvCell* cell) {
        const Pieces others = pieces(cell);
        return Ops::pieceEnds(others.data(), others.size());
    };
    int bad = -1, node = -1, other = -1;
    arma::vec at(2, arma::fill::zeros);
    int result = OvpEmbeddedFractureGeometry::crackNodeSides(element, X, ends, _cellsAround, nodeAc(), pieceEnds,
                                                             sides, bad, node);
    // The weights need valid node sides, so they are formed only after the first step succeeded.
    // That also keeps "bad" and "node" as the failing step left them. The result is an index into
    // the texts below, with 0 for success.
    if (result == 0)
        result = OvpEmbeddedFractureGeometry::crackPieceWeights(X, ends, sides, shares, bad, lines, &other, &at);
    // Why the cut can not be formed, by the answer.
    static const char* const why[] = {
        nullptr, "leaves every node on one side: it does not cut the element.",
        "meets another piece that parts its nodes otherwise: a kinked crack needs an element per piece.",
        "runs through node %1, which the uncut cells around it do not put on one side of it: the crack can not "
        "part it.",
        "ends on crack piece %1 inside the element, at (%2, %3): no cut of the element forms a crack that branches "
        "there.",
        "has no length: its end points coincide."};
    if (result != 0) {
        QString reason = QLatin1String(why[result]);
        if (result == 3)
            reason = reason.arg(element->nodeIndex(node) + 1);
        if (result == 4)
            reason = reason.arg(other + 1).arg(at(0), 0, 'g', 10).arg(at(1), 0, 'g', 10);
        logger().log(ErrorLevel, QStringLiteral("%1: Crack piece %2 of element %3 %4")
                                     .arg(plugin())
                                     .arg(bad + 1)
                                     .arg(element->id() + 1)
                                     .arg(reason));
    }
    return result == 0;
}

// Drops pieces that are very short compared with the cell. The cell's size is the largest distance
// from its first node to another one: for a unit square that is the diagonal, about 1.414, and a
// piece counts when it is longer than kCrackTolerance times this. The limit scales with the mesh,
// so the choice of length unit does not change which pieces count. Without coordinates for the
// first node the size stays 0, and any piece of positive length counts.
bool EfemMechanicEmbeddedFracture::cutsCell(const OvCell* cell, const OvCompact2DSegmentCellIntersection* piece) const
{
    double size = 0.0;
    const double* x0 = nodeAc()->value(cell->nodeIndex(0));
    for (int j = 1; x0 && j < cell->numNodes(); ++j)
        if (const double* x = nodeAc()->value(cell->nodeIndex(j)))
            size = std::max(size, std::hypot(x[0] - x0[0], x[1] - x0[1]));
    const double* a = piece->rawCartCoord(0);
    const double* b = piece->rawCartCoord(1);
    return std::hypot(b[0] - a[0], b[1] - a[1]) > OvpEmbeddedFractureGeometry::kCrackTolerance * size;
}

// The position of a piece in this list fixes its four jump entries, 4k to 4k + 3, in w, in the
// blocks and in the mapping matrix. Code that walks the pieces of an element has to take them from
// here: reading the discontinuity set directly would bring back the filtered slivers and shift the
// entries.
EfemMechanicEmbeddedFracture::Pieces EfemMechanicEmbeddedFracture::pieces(const OvCell* cell) const
{
    Pieces cuts;
    for (const OvCompact2DSegmentCellIntersection* s : discontinuitySet()->cell2DPolylineIntersections(cell))
        if (cutsCell(cell, s))
            cuts.append(s);
    return cuts;
}

// The bulk law is the auxiliary physics' material, found by type name. fillEnrichedElementSubData
// reads it through this link and reports an element without one as an error.
void EfemMechanicEmbeddedFracture::linkMaterial(EfemMaterial& material) const
{
    material.mechanicalMaterial = _aux->material(material.typeName());
    material.hydraulicMaterial = nullptr;
}

// The ghost nodes are added after the base class has loaded its data. The two node numbers
// recorded here are what fixedNodalDofsBc later uses to move jump conditions from mesh nodes to
// their ghosts.
bool EfemMechanicEmbeddedFracture::checkAndLoadPrivateData(LuaTable& table)
{
    return EfemEmbeddedPhysics::checkAndLoadPrivateData(table) &&
           addJumpGhostNodes(table, "w", _firstGhost, _firstMirrored);
}

bool EfemMechanicEmbeddedFracture::checkLoadedData()
{
    return _aux->checkLoadedData() && OvpFemPhysicsCoupled::checkLoadedData();
}

// The map is built at the first call and shared by all instances. The returned pointer stays valid
// until the program ends and must not be deleted.
const QMap<QString, QVariant>* EfemMechanicEmbeddedFracture::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = efemMechanicEmbeddedFractureDescription();
    return &description;
}

// Jumps are left out because they belong to ghost nodes and not to the regular nodes of a cell
// type. In 2D the list is baseDof(0) and the dof after it.
QList<int> EfemMechanicEmbeddedFracture::cellTypeDofs() const
{
    QList<int> u;
    for (int k = 0; k < nodeDim(); ++k)
        u << baseDof(0) + k;
    return u;
}

// An uncut element, or any element under condensation, has the displacement layout of its cell
// type. Otherwise the displacements of the regular nodes come first and the jumps of the ghost
// nodes follow. A four-node 2D element with one piece has 8 displacements and 2 ghost nodes with 2
// jumps each, 12 dofs in all. Load code relies on the displacements being first.
const OvElementDof* EfemMechanicEmbeddedFracture::dofMapping(const OvElement* element) const
{
    if (condensed() || element->numGhostNodes() == 0)
        return dofMapping(element->type());
    if (!supportsCellType(element->type()))
        return nullptr;
    QList<int> u, w;
    for (int k = 0; k < nodeDim(); ++k) {
        u << baseDof(0) + k;
        w << baseDof(1) + k;
    }
    return ghostDofMapping(element, u, w, _ghostMaps);
}

bool EfemMechanicEmbeddedFracture::beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    if (!OvpFemPhysicsCoupled::beforeElementStiffnessLoop(matrices, vectors))
        return false;
    _constitutive.set_size(nodeDim(), nodeDim());
    return true;
}

bool EfemMechanicEmbeddedFracture::stateLoaded(OvStateDump* dump) { return !_aux || _aux->stateLoaded(dump); }

// For a call that is not final, every active element is evaluated again so that the strains and
// stresses kept at its points belong to the current solution. Those stored values are the purpose:
// the element arrays filled on the way are never read. An element result other than FemOk, a
// failed local iteration included, makes the whole call fail.
bool EfemMechanicEmbeddedFracture::calcDerivedResults(bool final)
{
    if (!EfemEmbeddedPhysics::calcDerivedResults(final))
        return false;
    // The nonlinear solvers last evaluated the converged state themselves.
    if (final)
        return true;
    const OvCellGroupSet* groups = meshGroupSet();
    if (!groups)
        return false;
    OvpFemMatrixSet matrices;
    OvpFemVectorSet vectors;
    if (!matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX)) ||
        !vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_INTERNAL_FORCE_VECTOR)))
        return false;
    matrices.setTypeEnabled(OVP_FEM_K_MATRIX, false);
    int capacity = 0;
    for (int i = 0; i < groups->numCells(); ++i) {
        const auto* element = static_cast<const OvElement*>(groups->cell(i));
        if (!element || !element->isActive())
            continue;
        const OvElementDof* map = dofMapping(element);
        if (!map)
            return false;
        // The arrays grow only when a larger map turns up. Maps of 8, 12 and 8 dofs lead to two
        // size changes, and the third element reuses the arrays of 12. prepareSet then fits them
        // to the element at hand.
        if (map->numDof() > capacity) {
            // No global system: the element arrays alone.
            capacity = map->numDof();
            if (!vectors.adjustSizes(0, 0, capacity) || !static_cast<OvMatrixSet&>(matrices).adjustSizes(capacity))
                return false;
        }
        vectors.prepareSet(map->numDof());
        matrices.prepareSet(map->numDof());
        if (fillElementData(element, matrices, vectors) != FemOk)
            return false;
    }
    return true;
}

OvpFemPhysics::FemResultType EfemMechanicEmbeddedFracture::fillElementData(const OvElement* element,
                                                                           OvpFemMatrixSet& matrices,
                                                                           OvpFemVectorSet& vectors)
{
    const FemResultType r = fillEnrichedElementData(element, matrices, vectors);
    if (r == FemError)
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading fillEnrichedElementdata.").arg(plugin()));
    // A failed material point or jump iteration is passed on, not assembled.
    return r;
}

// Collects the displacements and jumps of an element, has the four blocks filled and merges them
// into K and F. Global jumps are read from the ghost nodes; condensed ones start from the values
// stored at the fracture points and are iterated to equilibrium first. An uncut element follows
// the same path with empty jump blocks.
OvpFemPhysics::FemResultType EfemMechanicEmbeddedFracture::fillEnrichedElementData(const OvElement* element,
                                                                                   OvpFemMatrixSet& matrices,
                                                                                   OvpFemVectorSet& vectors)
{
    const bool fillK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool fillF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    arma::vec& F = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    const int s = pieces(element).size();
    // Only cut elements are refused in 3D, as the piece geometry and the four jumps per piece are
    // two-dimensional. Uncut 3D elements carry on.
    if (s > 0 && nodeDim() != 2) {
        logger().log(ErrorLevel,
                     QStringLiteral("EfemMechanicEmbeddedFracture: The current implementation does not support 3D "
                                    "models."));
        return FemError;
    }
    // Each piece brings two end points with two jump components. With four nodes in 2D and one
    // piece, nu is 8 and nw is 4, so Kuw is 8 by 4 and Kwu is 4 by 8.
    const int nu = element->numNodes() * nodeDim(), nw = 4 * s;
    arma::mat Kuu(nu, nu, arma::fill::zeros), Kuw(nu, nw, arma::fill::zeros), Kwu(nw, nu, arma::fill::zeros),
        Kww(nw, nw, arma::fill::zeros);
    arma::vec fu(nu, arma::fill::zeros), fw(nw, arma::fill::zeros), u(nu), w(nw, arma::fill::zeros);
    fillElementNodeValues(svAc(0), element, u);
    FemResultType r = FemOk;
    if (s == 0 || !condensed()) {
        if (s > 0) {
            // The jumps at the element's ghost nodes, in map order.
            QVector<int> nodes(element->numNodes() + element->numGhostNodes());
            element->nodes(nodes.data(), true);
            // Two ghost nodes are expected per piece, so two pieces give nw = 8 and need 4 of
            // them. A different number means that the dof map and the list of pieces no longer
            // agree, and reading on would assign jumps to the wrong ends.
            if (element->numGhostNodes() != nw / 2)
                return FemError;
            for (int g = 0; g < nw / 2; ++g) {
                // A ghost node without a stored value counts as a closed crack with zero jump.
                const double* v = svAc(1)->value(nodes[element->numNodes() + g]);
                w(2 * g) = v ? v[0] : 0.0;
                w(2 * g + 1) = v ? v[1] : 0.0;
            }
        }
        r = fillEnrichedElementSubData(element, u, w, Kuu, Kuw, Kwu, Kww, fu, fw);
    } else {
        // The local loop needs a start close to the solution, and the condensed jumps have no dofs
        // to read it from. They are therefore recovered from the fracture points before the loop
        // changes them.
        getFractureDisplacementJumps(element, w);
        r = solveDiscontinuityEquilibriumEq(element, u, w, Kuu, Kuw, Kwu, Kww, fu, fw);
    }
    if (r != FemOk) {
        if (r == FemError)
            logger().log(ErrorLevel, QStringLiteral("%1: Error loading fillEnrichedElementSubData.").arg(plugin()));
        return r;
    }
    if (vectors.containsType(OVP_FEM_FORCE_VECTOR) && !addBodyForce(element, vectors.useVector(OVP_FEM_FORCE_VECTOR, true)))
        return FemError;
    // The first argument says that the jumps get no rows of their own in K and F, because the
    // element is uncut or condensed. Kwu is passed in addition to Kuw since it is not simply its
    // transpose: the jump rows are tested with other strains than those the jumps produce. A
    // failure is returned with the same result value as a failed material point.
    if (!Ops::assembleEnrichedElementSystem(s == 0 || condensed(), fillK, fillF, K, Kuu, Kuw, Kww, F, fu, fw, &Kwu)) {
        logger().log(WarningLevel, QStringLiteral("%1: Local jump iteration did not converge in element %2.")
                                       .arg(plugin())
                                       .arg(element->id() + 1));
        return FemResultType(1);
    }
    return FemOk;
}

// Integrates the body force of the solid over the element into the displacement part of Fe.
// Without a solid that carries such a load there is nothing to add, and that is a success. Fe has
// to hold at least the regular dofs. In 3D there is no width, so h stays 1.
bool EfemMechanicEmbeddedFracture::addBodyForce(const OvElement* element, arma::vec& Fe) const
{
    OvpMechanicalSolid* solid = Ops::bodyForceSolid(_aux);
    if (!solid)
        return true;
    const int d = nodeDim();
    OvCellAccessor* width = d == 2 ? _aux->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    const OvShape* shape = element->shape();
    if (!rule || !shape || Fe.n_elem < arma::uword(element->numNodes() * d))
        return false;
    arma::mat X, J;
    arma::vec nat, N, fb, scratch;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    for (int i = 0; i < rule->numPoints(); ++i) {
        double weight = 0.0;
        rule->integrationPoint(i, nat, &weight);
        const double det = Ops::pointJacobian(shape, nat, X, J, logger(), pluginName(), element, i);
        // A determinant of zero is how the helper reports an unusable point. The element's load is
        // then given up, although earlier points may already have been added to Fe.
        if (det == 0.0)
            return false;
        shape->shapeValues(nat, N);
        const double h = width ? width->scalarValueAt(element, &nat, i) : 1.0;
        Ops::bodyForce(solid, element, nat, i, N, _aux->axisymmetricFactor(element, X, N) * det * weight * h, fb,
                       scratch);
        // The regular dofs open every element's map; the jumps are no
        // displacement the load works against.
        Fe.head(fb.n_elem) += fb;
    }
    return true;
}

// Evaluates bulk and fractures for given displacements u and jumps w. The bulk terms are added to
// the blocks, so the caller must pass them zeroed and correctly sized. As a side effect the new
// strains and stresses are written at the bulk points and at the points of the line elements,
// which means that the last call decides what is stored.
OvpFemPhysics::FemResultType EfemMechanicEmbeddedFracture::fillEnrichedElementSubData(
    const OvElement* element, const arma::vec& u, const arma::vec& w, arma::mat& Kuu, arma::mat& Kuw, arma::mat& Kwu,
    arma::mat& Kww, arma::vec& fu, arma::vec& fw)
{
    const auto* fracture = dynamic_cast<const EfemMaterial*>(material(element));
    const auto* bulk = fracture ? dynamic_cast<const OvpMechanicalMaterial*>(fracture->mechanicalMaterial) : nullptr;
    if (!bulk) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: Element '%2' has no mechanical material.").arg(plugin()).arg(element->id() + 1));
        return FemError;
    }
    if (bulk->typeName() == QLatin1String("hyperelastic")) {
        logger().log(ErrorLevel, QStringLiteral("OvpMechanicalSolid: The standard mechanical formulation does not "
                                                "suport hyperelastic material."));
        return FemError;
    }
    // The number of strain components is twice the dimension: 4 in 2D (xx, yy, zz, xy) and 6 in
    // 3D.
    const int d = nodeDim(), nu = int(u.n_elem), nw = int(w.n_elem), c = 2 * d;
    OvCellAccessor* width = d == 2 ? _aux->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    // A constant width is read once for the element, with point index -1. A variable one is read
    // again at each point, inside the lambda below.
    const bool constantWidth = !width || _aux->constantProperty(OvpMechanicalPhysics::PlaneWidth);
    double h = width && constantWidth ? width->scalarValueAt(element, nullptr, -1) : 1.0;
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    const OvShape* shape = element->shape();
    if (!rule || !shape)
        return FemError;
    arma::mat X, J, B(c, nu), M, G(c, nw), T(c, nw, arma::fill::zeros), DB(c, nu), DG(c, nw);
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    arma::vec shares;
    arma::umat sides;
    if (nw > 0) {
        if (!crackShares(element, shares, sides))
            return FemError;
        mapJumps(element, X, shares, M);
    }
    arma::vec nat, N, x(d), eps;
    // The point's natural coordinates, shape values, place x and factor;
    // false at a bad Jacobian.
    const auto point = [&](int i, double& factor) {
        double weight = 0.0;
        rule->integrationPoint(i, nat, &weight);
        if (width && !constantWidth)
            h = width->scalarValueAt(element, &nat, i);
        const double det = Ops::pointJacobian(shape, nat, X, J, logger(), pluginName(), element, i);
        shape->shapeValues(nat, N);
        factor = _aux->axisymmetricFactor(element, X, N) * det * weight * h;
        for (int k = 0; k < d; ++k)
            x(k) = arma::dot(N, X.col(k));
        return det != 0.0;
    };
    // Each piece's traction weights at the bulk points: the jumps' rows
    // test the bulk stress with the traction strains T, so that the bulk's
    // traction on a piece meets its own (a uniform stress exactly).
    std::vector<arma::mat> g;
    std::vector<arma::vec> normals;
    if (nw > 0) {
        // A first pass over the bulk points gathers their places P and integration factors cp. The
        // traction weights of a piece depend on all points of the element together, so they cannot
        // be formed inside the main loop.
        const int n = rule->numPoints();
        arma::mat P(n, d), Q, V;
        arma::vec cp(n);
        for (int i = 0; i < n; ++i) {
            if (!point(i, cp(i)))
                return FemError;
            P.row(i) = x.t();
        }
        const Pieces segments = pieces(element);
        g.resize(size_t(segments.size()));
        normals.assign(size_t(segments.size()), arma::vec(2));
        arma::vec middle, tangent;
        for (int k = 0; k < segments.size(); ++k) {
            Ops::fillSegmentGeometry(segments[k], middle, tangent, normals[size_t(k)]);
            if (!segmentPoints(element, segments[k], Q, V))
                return FemError;
            // The result has one row per bulk point and two columns, one for each end of the
            // piece. The main loop uses row i to build the test strains of the piece's four jump
            // columns.
            OvpEmbeddedFractureGeometry::jumpTractionWeights(P, cp, Q, V, g[size_t(k)]);
        }
    }
    // This is a reference to the auxiliary physics' own tangent matrix, which the material model
    // overwrites at each point. The products with D must therefore be formed before the next point
    // is evaluated.
    arma::mat& D = _aux->dep();
    if (D.n_rows != arma::uword(c) || D.n_cols != arma::uword(c))
        D.set_size(c, c);
    OvpMechanicPoint* mp = _aux->mechanicPoint();
    const arma::vec times = _aux->timeSim();
    for (int i = 0; i < rule->numPoints(); ++i) {
        mp->ip = i;
        double f = 0.0;
        if (!point(i, f))
            return FemError;
        _aux->fillBuMatrix(element, shape, nat, X, N, J, B);
        if (eps.n_elem != B.n_rows)
            eps.set_size(B.n_rows);
        multiply(B, u, eps);
        if (nw > 0) {
            const Pieces segments = pieces(element);
            // G turns the jumps into bulk strain, so that the strain at the point becomes B u + G
            // w. T has the same shape but serves only to test the stress in the jump rows. Both
            // have four columns per piece, starting at 4k.
            Ops::fillEnhancedGradient(segments.data(), segments.size(), x, X, M, B, d, 4, G, &sides);
            for (size_t k = 0; k < g.size(); ++k)
                OvpEmbeddedFractureGeometry::tractionTestStrain(normals[k], g[k].at(i, 0), g[k].at(i, 1), 4 * k, T);
            for (arma::uword r = 0; r < G.n_rows; ++r)
                for (arma::uword q = 0; q < G.n_cols; ++q)
                    eps.at(r) += G.at(r, q) * w.at(q);
        }
        // The order matters: the strain is stored at the point before the constitutive model runs,
        // and the stress is fetched from the point after it.
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(element, i, eps.memptr());
        if (!bulk->mechanicalConstitutiveModel(element, D, mp, &nat, times, _aux->stress_state(),
                                               _aux->isPlaneStress())) {
            logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model.")
                                           .arg(plugin()));
            return FemResultType(1);
        }
        const double* sigma = mp->savedAc(OvpMechanicPoint::newStress)->valueAt(element, i, &nat);
        multiply(D, B, DB);
        // The displacement rows are tested with B and the jump rows with T, while the strain
        // varies with B and G. This gives Kuw = B'DG and Kwu = T'DB, so the element matrix is in
        // general unsymmetric. Replacing T by G in one of the terms only would make the matrices
        // disagree with the forces.
        addTransposedProduct(B, DB, f, Kuu);
        addTransposedProduct(B, sigma, f, fu);
        if (nw > 0) {
            multiply(D, G, DG);
            addTransposedProduct(B, DG, f, Kuw);
            addTransposedProduct(T, DB, f, Kwu);
            addTransposedProduct(T, DG, f, Kww);
            addTransposedProduct(T, sigma, f, fw);
        }
    }
    if (nw == 0)
        return FemOk;
    arma::mat Kf;
    arma::vec ff;
    // The interface adds its own stiffness and traction to the jump rows. At equilibrium fw
    // vanishes, which means that the bulk's traction on each piece balances the traction of its
    // interface law.
    if (!fillFractureElementData(element, w, Kf, ff))
        return FemError;
    Kww += Kf;
    fw += ff;
    return FemOk;
}

// Newton iteration on the jumps with the displacements held fixed. When it succeeds, w and all
// blocks belong to the same evaluation, so the elimination that follows uses a tangent taken at
// the accepted jumps. When it does not, the caller gets a result other than FemOk and must not
// assemble the blocks.
OvpFemPhysics::FemResultType EfemMechanicEmbeddedFracture::solveDiscontinuityEquilibriumEq(
    const OvElement* element, const arma::vec& u, arma::vec& w, arma::mat& Kuu, arma::mat& Kuw, arma::mat& Kwu,
    arma::mat& Kww, arma::vec& fu, arma::vec& fw)
{
    const double tol = attribute(StaticCondensationTol).toDouble();
    arma::vec dw;
    for (int correction = 0;; ++correction) {
        // The evaluation adds to the blocks, so without this reset each pass would contain the
        // sums of all earlier ones.
        Kuu.zeros();
        Kuw.zeros();
        Kwu.zeros();
        Kww.zeros();
        fu.zeros();
        fw.zeros();
        const FemResultType r = fillEnrichedElementSubData(element, u, w, Kuu, Kuw, Kwu, Kww, fu, fw);
        if (r != FemOk) {
            if (r == FemError)
                logger().log(ErrorLevel,
                             QStringLiteral("%1: Error loading fillEnrichedElementSubData in "
                                            "solveDiscontinuityEquilibriumEq.")
                                 .arg(plugin()));
            return r;
        }
        const double norm = arma::norm(fw);
        // The tolerance is absolute and measured in the unit of the jump forces, so a suitable
        // value depends on the units and load level of the model. A NaN norm fails this comparison
        // and is caught by the finiteness test below.
        if (tol > norm)
            return FemOk;
        dw = fw;
        // Convergence is tested before the counter, so the result of the last permitted correction
        // is still evaluated. solveDense replaces the right-hand side dw by the solution. With a
        // single unknown, Kww = 4 and fw = 2 give dw = 0.5, and w decreases by 0.5.
        if (!std::isfinite(norm) || correction == kMaxCorrections || !OvpEmbeddedFractureGeometry::solveDense(Kww, dw))
            break;
        // fw holds the jump rows of the internal forces, Kww their derivative.
        w -= dw;
    }
    logger().log(WarningLevel, QStringLiteral("%1: Local jump iteration did not converge in element %2.")
                                   .arg(plugin())
                                   .arg(element->id() + 1));
    return FemResultType(1);
}

// Gathers what the integration along a piece needs: the line element, its rule, its node
// coordinates and the rotation to local axes. The line element must have two nodes. Its direction
// is found by comparing the distances of its nodes to the start of the piece: for a piece from
// (0,0) to (1,0) and nodes (1,0), (0,0) the distances are 1 and 0, so it is reversed.
bool EfemMechanicEmbeddedFracture::segmentFrame(const OvElement* element, const OvCompact2DSegmentCellIntersection* s,
                                                SegmentFrame& f) const
{
    f.F = fractureElement(element, s);
    f.rule = f.F ? elementIntegrationRule(f.F->type()) : nullptr;
    if (!f.F || !f.rule || !f.F->shape() || f.F->numNodes() != 2)
        return invalidSegment(element);
    f.F->fillNodeMatrix(nodeAc(), f.XF, false, FILL_NODES);
    // The line element may run against the segment's point order.
    f.reversed = arma::norm(f.XF.row(0).t() - s->cartCoord(0)) > arma::norm(f.XF.row(1).t() - s->cartCoord(0));
    f.R.set_size(2, 2);
    Ops::fillSegmentRotationMatrix(s, f.R);
    return true;
}

// Builds the matrix RN that takes the end jumps (x and y at end 0, then at end 1) to the local
// jump at a point, slip first and opening second. The caller must have sized Nj to 2 by 4, because
// it is only filled here.
void EfemMechanicEmbeddedFracture::segmentPointMap(const OvElement* F, bool reversed, const arma::vec& nat,
                                                   const arma::mat& R, arma::vec& phi, arma::mat& Nj,
                                                   arma::mat& RN) const
{
    F->shape()->shapeValues(nat, phi);
    // The jumps are ordered by the ends of the piece and the shape values by the nodes of the line
    // element. For a reversed element the values (0.8, 0.2) become (0.2, 0.8); without the swap
    // each end would receive the other's jump.
    if (reversed)
        std::swap(phi(0), phi(1));
    constructShapeFncMtrx(Nj, phi);
    multiply(R, Nj, RN);
}

// Returns the places Q of the piece's integration points and the factors V, which share each
// point's factor between the two ends. With a factor of 0.5 and shape values (0.8, 0.2) the row of
// V is (0.4, 0.1), or (0.1, 0.4) for a reversed line element. A row always adds up to the whole
// factor.
bool EfemMechanicEmbeddedFracture::segmentPoints(const OvElement* element,
                                                 const OvCompact2DSegmentCellIntersection* s, arma::mat& Q,
                                                 arma::mat& V) const
{
    SegmentFrame frame;
    if (!segmentFrame(element, s, frame))
        return false;
    const OvElement* F = frame.F;
    OvCellAccessor* width = _aux->propertyAc(OvpMechanicalPhysics::PlaneWidth);
    const bool constantWidth = !width || _aux->constantProperty(OvpMechanicalPhysics::PlaneWidth);
    double h = width && constantWidth ? width->scalarValueAt(element, nullptr, -1) : 1.0;
    const int n = frame.rule->numPoints();
    Q.set_size(n, 2);
    V.set_size(n, 2);
    arma::mat J;
    arma::vec nat, phi;
    for (int i = 0; i < n; ++i) {
        double weight = 0.0;
        frame.rule->integrationPoint(i, nat, &weight);
        if (width && !constantWidth)
            h = width->scalarValueAt(F, &nat, i);
        F->shape()->shapeValues(nat, phi);
        F->shape()->jacobian(nat, frame.XF, J, true);
        const double f = _aux->axisymmetricFactor(F, frame.XF, phi) * F->shape()->scaledJacobianDet(J) * weight * h;
        // No swap is needed for the place: the shape values and XF both follow the line element's
        // own node order. Only V has to be turned round.
        Q.row(i) = phi.head(2).t() * frame.XF.cols(0, 1);
        // The segment's end 0 first, whichever way the line element runs.
        V(i, 0) = f * phi(frame.reversed ? 1 : 0);
        V(i, 1) = f * phi(frame.reversed ? 0 : 1);
    }
    return true;
}

// Recovers the end jumps from the local jumps stored at the fracture points, as the start of the
// local loop. It reads oldStrain, whereas each evaluation writes newStrain, so the start is not
// taken from the latest trial pass. If there is no such store the jumps stay zero.
void EfemMechanicEmbeddedFracture::getFractureDisplacementJumps(const OvElement* element, arma::vec& w) const
{
    w.zeros();
    OvGaussAccessor* old = _aux->mechanicPoint()->savedAc(OvpMechanicPoint::oldStrain);
    if (!old)
        return;
    arma::mat Nj(2, 4), RN(2, 4), A;
    arma::vec nat, phi, b, wk;
    arma::uword o = 0;
    for (const OvCompact2DSegmentCellIntersection* s : pieces(element)) {
        SegmentFrame frame;
        if (!segmentFrame(element, s, frame))
            return;
        const OvElement* F = frame.F;
        const OvIntegrationRule* rule = frame.rule;
        // The points hold the local jump (slip in xy, opening in yy); the end
        // jumps are those whose interpolation gives them.
        const int n = rule->numPoints();
        A.set_size(2 * n, 4);
        b.set_size(2 * n);
        for (int i = 0; i < n; ++i) {
            double weight = 0.0;
            rule->integrationPoint(i, nat, &weight);
            segmentPointMap(F, frame.reversed, nat, frame.R, phi, Nj, RN);
            A.rows(2 * i, 2 * i + 1) = RN;
            // The indices mirror the way fillFractureElementData stores a point: slip in entry 3
            // and opening in entry 1. Changing one side alone would start the iteration with slip
            // and opening mixed up.
            const double* v = old->valueAt(F, i, &nat);
            b(2 * i) = v ? v[3] : 0.0;
            b(2 * i + 1) = v ? v[1] : 0.0;
        }
        // Each point gives two equations for the four end jumps of the piece. A piece that has not
        // moved yet needs no solve, and a solve that fails just leaves its jumps at zero, which
        // only makes for a poorer start.
        if (arma::any(b != 0.0) && arma::solve(wk, A, b, arma::solve_opts::no_approx))
            w.subvec(o, o + 3) = wk;
        // The offset advances whether or not the solve ran, so that the next piece still finds its
        // own four entries.
        o += 4;
    }
}

// Integrates the interface law over each piece. Kf is block diagonal with one 4 by 4 block per
// piece: pieces of an element influence each other only through the bulk terms. Both outputs are
// resized and cleared here, so the caller need not prepare them.
bool EfemMechanicEmbeddedFracture::fillFractureElementData(const OvElement* element, const arma::vec& w,
                                                           arma::mat& Kf, arma::vec& ff)
{
    Kf.zeros(w.n_elem, w.n_elem);
    ff.zeros(w.n_elem);
    const auto* material = dynamic_cast<const EfemMaterial*>(this->material(element));
    if (!material)
        return false;
    OvCellAccessor* width = _aux->propertyAc(OvpMechanicalPhysics::PlaneWidth);
    const bool constantWidth = !width || _aux->constantProperty(OvpMechanicalPhysics::PlaneWidth);
    double h = width && constantWidth ? width->scalarValueAt(element, nullptr, -1) : 1.0;
    arma::mat Nj(2, 4), RN(2, 4), DRN(2, 4), J, Kk(4, 4), D(2, 2);
    arma::vec nat, phi, delta(2), tau(2), fk(4);
    OvpMechanicPoint* mp = _aux->mechanicPoint();
    OvGaussAccessor* newStrain = mp->savedAc(OvpMechanicPoint::newStrain);
    OvGaussAccessor* newStress = mp->savedAc(OvpMechanicPoint::newStress);
    arma::uword o = 0;
    for (const OvCompact2DSegmentCellIntersection* s : pieces(element)) {
        SegmentFrame frame;
        if (!segmentFrame(element, s, frame))
            return false;
        const OvElement* F = frame.F;
        const OvIntegrationRule* rule = frame.rule;
        const arma::mat& XF = frame.XF;
        Kk.zeros();
        fk.zeros();
        const arma::vec wk = w.subvec(o, o + 3);
        for (int i = 0; i < rule->numPoints(); ++i) {
            double weight = 0.0;
            rule->integrationPoint(i, nat, &weight);
            if (width && !constantWidth)
                h = width->scalarValueAt(F, &nat, i);
            segmentPointMap(F, frame.reversed, nat, frame.R, phi, Nj, RN);
            multiply(RN, wk, delta);
            F->shape()->jacobian(nat, XF, J, true);
            const double det = F->shape()->scaledJacobianDet(J);
            const double ks = material->shearElasticStiffness(element, &nat, i);
            const double kn = material->normalElasticStiffness(element, &nat, i);
            // The negated comparisons also refuse NaN. A shear stiffness of zero is allowed and
            // gives a piece that slides without resistance, but the normal stiffness has to be
            // positive.
            if (!(kn > 0.0) || !(ks >= 0.0) || !(det > 0.0))
                return invalidSegment(element);
            // Fills both the traction tau for the local jump and its derivative D. They are
            // integrated with the same RN and the same factor below, so that Kk stays the
            // derivative of fk.
            Ops::fillLocalConstitutiveMatrix(ks, kn, delta, tau, D);
            // The line element's point keeps the local jump and traction:
            // slip and shear in xy, opening and normal traction in yy.
            double v[4] = {0.0, delta(1), 0.0, delta(0)};
            if (newStrain)
                newStrain->setValue(F, i, v);
            v[1] = tau(1);
            v[3] = tau(0);
            if (newStress)
                newStress->setValue(F, i, v);
            const double f = _aux->axisymmetricFactor(F, XF, phi) * det * weight * h;
            multiply(D, RN, DRN);
            addTransposedProduct(RN, DRN, f, Kk);
            addTransposedProduct(RN, tau.memptr(), f, fk);
        }
        Kf.submat(o, o, o + 3, o + 3) = Kk;
        ff.subvec(o, o + 3) = fk;
        o += 4;
    }
    return true;
}

// Spreads the shape values over the components. In 2D the values (0.3, 0.7) give the rows (0.3, 0,
// 0.7, 0) and (0, 0.3, 0, 0.7). N must already have one row per component and one column per dof,
// as it is cleared but not resized.
void EfemMechanicEmbeddedFracture::constructShapeFncMtrx(arma::mat& N, const arma::vec& shapeValues) const
{
    const int d = nodeDim();
    N.zeros();
    for (arma::uword i = 0; i < shapeValues.n_elem; ++i)
        for (int j = 0; j < d; ++j)
            N(j, i * d + j) = shapeValues(i);
}

// Writes just the unit entries of the mean jump's columns. The rest of P is left as it is, so P
// has to be zero on entry.
void EfemMechanicEmbeddedFracture::mappingTranslationMtrx(arma::mat& P) const
{
    for (int j = 0; j < nodeDim(); ++j)
        P(j, j) = 1.0;
}

// Fills the columns of P for the change of the jump along the piece, as a small rotation of the
// bulk about the piece's middle. With tangent (1,0), normal (0,1) and a point at (2,1) from the
// middle, c is 1 and the last column is (-1, 2), while column 2 is zero because a varying slip
// turns nothing. The factor c makes the result independent of the sign of the normal.
void EfemMechanicEmbeddedFracture::mappingRelativeRotationMtrx(arma::mat& P, const arma::vec& x,
                                                               const arma::vec& middle, const arma::vec& normal,
                                                               const arma::vec& tangent) const
{
    if (nodeDim() != 2)
        return;
    const arma::vec d = x - middle;
    const double c = normal(1) * tangent(0) - normal(0) * tangent(1);
    P(0, 2) = -normal(0) * d(1) * c;
    P(1, 2) = normal(0) * d(0) * c;
    P(0, 3) = -normal(1) * d(1) * c;
    P(1, 3) = normal(1) * d(0) * c;
}

// Changes the unknowns of P from mean jump and jump change per length to the jumps at the two
// ends. For L = 2 and end jumps (0,0) and (0,0.2) the mean is (0,0.1) and the rate is (0,0.1). It
// multiplies P in place, so it must run once and after the other two helpers. The length is not
// zero, because pieces() drops such pieces.
void EfemMechanicEmbeddedFracture::mappingEndPointJumpMtrx(arma::mat& P,
                                                           const OvCompact2DSegmentCellIntersection* segment) const
{
    if (nodeDim() != 2)
        return;
    const double L = arma::norm(segment->cartCoord(1) - segment->cartCoord(0));
    arma::mat T(4, 4, arma::fill::zeros);
    T(0, 0) = T(0, 2) = T(1, 1) = T(1, 3) = 0.5;
    T(2, 0) = T(3, 1) = -1.0 / L;
    T(2, 2) = T(3, 3) = 1.0 / L;
    P = P * T;
}

// Serves callers that do not have the crack shares yet. A caller has to check M for being empty
// before using it; the reason has then been logged.
void EfemMechanicEmbeddedFracture::elementMappingMtrx(const OvCell* cell, const arma::mat& X, arma::mat& M) const
{
    arma::vec shares;
    arma::umat sides;
    // A cut made after the load's check and not formable leaves M empty.
    if (!crackShares(static_cast<const OvElement*>(cell), shares, sides)) {
        M.reset();
        return;
    }
    mapJumps(cell, X, shares, M);
}

// Builds the motion of every node caused by the end jumps of every piece. Piece k owns rows k*n*d
// onwards and columns 4k to 4k + 3. With two pieces in a four-node 2D element M is 16 by 8, and
// node 2 of piece 1 sits in rows 12 and 13, columns 4 to 7. Blocks that pair one piece's rows with
// another's columns stay zero.
void EfemMechanicEmbeddedFracture::mapJumps(const OvCell* cell, const arma::mat& X, const arma::vec& shares,
                                            arma::mat& M) const
{
    const Pieces segments = pieces(cell);
    const int d = nodeDim(), n = int(X.n_rows), s = segments.size();
    M.zeros(s * n * d, s * 4);
    arma::vec middle, tangent, normal(2);
    arma::mat P(d, 4);
    // Pieces of one crack move the bulk by their mean jump together.
    for (int k = 0; k < s; ++k) {
        Ops::fillSegmentGeometry(segments[k], middle, tangent, normal);
        for (int i = 0; i < n; ++i) {
            // The last helper of the previous pass has filled the whole of P, while the first two
            // write only some of its entries, so old values would remain without this reset.
            P.zeros();
            mappingTranslationMtrx(P);
            mappingRelativeRotationMtrx(P, X.row(i).t(), middle, normal, tangent);
            mappingEndPointJumpMtrx(P, segments[k]);
            M.submat(k * n * d + i * d, 4 * k, k * n * d + i * d + d - 1, 4 * k + 3) = shares(k) * P;
        }
    }
}

// Gives the enhanced strain matrix at one place x for a mapping matrix that the caller supplies.
// The node sides are passed on only if the crack could be formed; for an uncut element, or a cut
// that fails the check, a null pointer is passed instead.
void EfemMechanicEmbeddedFracture::fillGrMtrx(const OvElement* element, const arma::vec& x, const arma::mat& X,
                                              const arma::mat& M, const arma::mat& B, arma::mat& G) const
{
    arma::vec shares;
    arma::umat sides;
    const Pieces segments = pieces(element);
    const bool formed = !segments.isEmpty() && crackShares(element, shares, sides);
    Ops::fillEnhancedGradient(segments.data(), segments.size(), x, X, M, B, nodeDim(), 4, G,
                              formed ? &sides : nullptr);
}

// The boundary load is computed by the auxiliary physics as for an uncut element and added to the
// displacement dofs, so it does no work on the jumps. If no force vector is wanted nothing is
// evaluated, and a result other than FemOk is returned before F is touched.
OvpFemPhysics::FemResultType EfemMechanicEmbeddedFracture::fillElementDataForBc(
    const OvElement* element, const OvBoundaryCondition* bc, int line, int k, int border, OvpFemMatrixSet&,
    OvpFemVectorSet& vectors)
{
    if (!vectors.containsType(OVP_FEM_FORCE_VECTOR))
        return FemOk;
    const int nu = element->numNodes() * nodeDim();
    arma::mat Kb(nu, nu, arma::fill::zeros);
    arma::vec fb(nu, arma::fill::zeros);
    const FemResultType r = _aux->fillElementDataPressBc(element, bc, line, k, border, Kb, fb);
    if (r != FemOk)
        return r;
    // The regular dofs open every element's map.
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    F.subvec(0, nu - 1) += fb;
    return FemOk;
}

bool EfemMechanicEmbeddedFracture::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs,
                                                      QList<double>& values) const
{
    return _aux->fixedNodalForcesBc(nodes, dofs, values);
}

// The auxiliary physics fills the lists with the displacement conditions first, and the jump
// conditions are appended to them. With condensation the jumps are no global unknowns, so
// conditions on them are dropped with a warning and the call still succeeds.
bool EfemMechanicEmbeddedFracture::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                                    bool& constant) const
{
    if (!_aux->fixedNodalDofsBc(nodes, dofs, values, constant))
        return false;
    QList<int> jumpNodes, jumpDofs;
    QList<double> jumpValues;
    const QList<int> components = nodeDim() == 3 ? QList<int>{0, 1, 2} : QList<int>{0, 1};
    if (!fillMultiScalarFixedNodalBcLists(0, components, 1, false, true, jumpNodes, jumpDofs, jumpValues, &constant))
        return false;
    if (condensed()) {
        static std::atomic<bool> warned{false};
        // The flag is shared by all instances, so the warning appears once per program run. The
        // list is tested first, because otherwise a model without jump conditions would use up the
        // single warning. exchange returns the old value, so just one of several simultaneous
        // callers logs.
        if (!jumpNodes.isEmpty() && !warned.exchange(true))
            logger().log(WarningLevel,
                         QStringLiteral("%1: 'node jump displacements' has no effect with staticCondensation on.")
                             .arg(plugin()));
        return true;
    }
    // A node of a line element carries its jump on its ghost copy.
    EfemEmbeddedOperations::mapJumpConditionsToGhosts(jumpNodes, jumpDofs, jumpValues, _firstMirrored,
                                                      mesh()->numNodes(), _firstGhost, nodes, dofs, values);
    return true;
}
