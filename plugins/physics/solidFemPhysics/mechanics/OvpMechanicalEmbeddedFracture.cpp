/*
 * Lets fractures cut solid elements without remeshing: besides its node displacements u, a cut
 * element has four jumps w per fracture, which add a strain G w to B u. Loading checks each cut
 * and, where the jumps are global unknowns, gives the cut cells ghost nodes to carry them. During
 * assembly prepareCut builds the geometry and integrateCut sums bulk points and fractures; the
 * jumps are then solved inside the element and condensed out, or placed on the ghost dofs. Strains
 * and stresses travel through the mechanic point's accessors, so a strain is stored before its
 * material model runs.
 */
#include "OvpMechanicalEmbeddedFracture.h"

#include "OvpEmbeddedFractureGeometry.h"
#include "OvpMechanicalDescription.h"

#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "luakit/LuaTable.h"
#include "materials/OvpInterfaceMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "materials/OvpMechanicalMaterial.h"

#include <algorithm>
#include <cmath>

namespace {

using Common = OvpFemPhysicsCommon;
using OvpEmbeddedFractureGeometry::addTransposedProduct;
using OvpEmbeddedFractureGeometry::multiply;

// Null for an index outside the mesh, which lets a caller test a list entry. The cast is
// unchecked: the cell has to be an element.
const OvElement* cellElement(const OvElementMesh* mesh, int cell)
{
    return cell >= 0 && cell < mesh->numCells() ? static_cast<const OvElement*>(mesh->cell(cell)) : nullptr;
}

// out = A x + B y, plain loops into a sized out.
void strainOf(const arma::mat& A, const arma::vec& x, const arma::mat& B, const arma::vec& y, arma::vec& out)
{
    // Each row of out is the strain component of the displacements plus that of the jumps. A, B
    // and out must have the same number of rows on entry; nothing is resized here.
    for (arma::uword i = 0; i < A.n_rows; ++i) {
        double sum = 0.0;
        for (arma::uword k = 0; k < A.n_cols; ++k)
            sum += A.at(i, k) * x.at(k);
        for (arma::uword k = 0; k < B.n_cols; ++k)
            sum += B.at(i, k) * y.at(k);
        out.at(i) = sum;
    }
}

// Corrections of the local jump iteration before it gives up, and its
// tolerance relative to the element's forces.
const int kMaxJumpCorrections = 20;
const double kJumpTolerance = 1e-10;

}  // namespace

// One fracture of a bulk element: its middle point c and normal n, the
// rigid map M of its end jumps over the bulk nodes (times its share of the
// crack's jump), H M, and the traction weights g of its ends at the bulk
// points (empty until the first integration).
struct OvpMechanicalEmbeddedFracture::FractureMap {
    // g has a row per bulk integration point and a column per fracture end. M and HM have a row
    // per displacement dof of the bulk and four columns: x and y of the jump at end 0, then at end
    // 1.
    const OvElement* fracture = nullptr;
    arma::vec c, n;
    arma::mat M, HM, g;
};

// A cut element's geometry, displacements, jumps and work arrays, sized
// once per element.
struct OvpMechanicalEmbeddedFracture::CutElement {
    // In the block names a marks displacement rows or columns and w jump ones: for a four-node
    // cell with one fracture Kaa is 8 x 8, Kaw 8 x 4, Kwa 4 x 8 and Kww 4 x 4. B, G and T have a
    // row per strain component. The material and the maps' fractures are borrowed pointers that
    // nothing here deletes.
    const OvpMechanicalMaterial* material = nullptr;
    std::vector<FractureMap> maps;
    arma::mat X, J, B, G, T, DB, DG, Kaa, Kaw, Kwa, Kww;
    arma::vec u, w, fu, fw, nat, N, x, eps;
};

OvpMechanicalEmbeddedFracture::OvpMechanicalEmbeddedFracture(const char* typeName, OvSimulationData* simulation,
                                                             const QString& id, const QString& description,
                                                             const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                                             const OvLogCategory& logger)
    : OvpMechanicalSolid(typeName, simulation, id, description, materialFactory, logger)
{
}

OvpMechanicalEmbeddedFracture::~OvpMechanicalEmbeddedFracture()
{
    // The maps were made with new in dofMapping and are owned here; a slot that was not asked for
    // holds null, which delete ignores.
    for (auto& map : _displacementMaps)
        delete map.load();
}

const QMap<QString, QVariant>* OvpMechanicalEmbeddedFracture::physicsMetaDataMap() const
{
    using namespace OvpMechanicalDescription;
    // Built by the first caller and then shared by all instances, so nothing in it may depend on
    // the object whose this the lambda captures. It starts from a copy of the solid's map, which
    // leaves the base's own entries untouched.
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpMechanicalSolid::physicsMetaDataMap();
        // Not checked for concurrent elements yet: assembled on the calling thread.
        d.remove("parallel");
        // Cells in space can be listed because uncut ones take the solid's path; a fracture passes
        // planeFracture only in two dimensions.
        d.insert("cellTypes",
                 QVariant::fromValue(Common::IntList{OV_TRI3, OV_TRI6, OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_TET4, OV_TET10,
                                                     OV_HEX8, OV_HEX20, OV_WEDGE6, OV_WEDGE15}));
        d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
        const Common::ValueType displacement = Common::named(shape(1, -2), Common::spaceComponents());
        d.insert("stateVars", QVariant::fromValue(Common::ValueList{
                                  value(0, "u", "Displacement", "m", {displacement}, always()),
                                  value(1, "w", "Jump displacemente", "m", {shape(1, -2)}, always())}));
        Common::AttributeList attributes = d.value("attributes").value<Common::AttributeList>();
        Common::Attribute condensation;
        condensation.id = StaticCondensation;
        condensation.name = QStringLiteral("staticCondensation");
        condensation.type = 1;
        // On by default: the jumps are then solved within the element and the global system needs
        // no ghost nodes.
        condensation.defaultValue = true;
        attributes << condensation;
        d.insert("attributes", QVariant::fromValue(attributes));
        d.insert("dsMode", 1u);
        d.insert("dsElements", true);
        d.insert("dsProperties", d.value("properties"));
        return d;
    }();
    return &description;
}

// The order matters: the embedded table supplies the fracture lists, and _cellsAround must exist
// before crackShares looks up the cells around a node. Trying each cut here makes a fracture that
// can not part its element fail at load instead of in the middle of an assembly.
bool OvpMechanicalEmbeddedFracture::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpMechanicalSolid::checkAndLoadPrivateData(table))
        return false;
    if (!loadAdditionalPrivateData(table, _embedded))
        return false;
    _cellsAround = OvpEmbeddedFractureGeometry::cellsAroundNodes(meshGroupSet(), mesh()->numNodes());
    arma::vec weights;
    arma::umat sides;
    for (int cell = 0; cell < mesh()->numCells(); ++cell) {
        const QList<int> fractures = _embedded.elementData(cell);
        for (int f : fractures)
            if (!planeFracture(cellElement(mesh(), f)))
                return false;
        // weights and sides are dropped: only the answer counts here, and prepareCut forms them
        // again whenever the element is computed.
        if (!fractures.isEmpty() && !crackShares(cellElement(mesh(), cell), fractures, weights, sides))
            return false;
    }
    return condensed() || addJumpGhostNodes();
}

// Gives the jumps nodes of their own when they are global unknowns. Nodes numbered from b on lie
// outside the element groups; with b = 100 and c = 104 four ghosts are added and node 102 is
// mirrored by ghost first + 2. Without such nodes there is nothing to do.
bool OvpMechanicalEmbeddedFracture::addJumpGhostNodes()
{
    const QString plugin = QString::fromLatin1(pluginName());
    const OvCellGroupSet* groups = meshGroupSet();
    const int b = groups->numNodes(), c = mesh()->numNodes();
    if (c <= b)
        return true;
    // Asked before anything is added, so a mesh without the capability is left as it was.
    if (!mesh()->hasCapability(QStringLiteral("ghostNodes"))) {
        logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2': without 'staticCondensation' the jumps need "
                                                "ghost nodes: mesh '%3' has none (useGhostNodes = true).")
                                     .arg(plugin, id(), mesh()->id()));
        return false;
    }
    // Node b + j is mirrored by ghost first + j: a mesh that holds ghost
    // nodes already keeps them as they are.
    const int first = mesh()->addGhostNodes(c - b);
    if (first < 0) {
        logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2': could not add the ghost nodes of the jumps to "
                                                "mesh '%3'.")
                                     .arg(plugin, id(), mesh()->id()));
        return false;
    }
    // A ghost takes the coordinates of the node it mirrors. The flag marks the index as a ghost's,
    // here and in the cells' node lists below.
    for (int j = 0; j < c - b; ++j)
        nodeAc()->setValue(OvMesh::setGhostFlag(first + j), nodeAc()->value(b + j));
    for (int i = 0; i < groups->numCells(); ++i) {
        OvCell* cell = groups->cell(i);
        if (!cell || !cell->isActive())
            continue;
        for (int f : _embedded.elementData(cell->id())) {
            const OvElement* fracture = cellElement(mesh(), f);
            const int n0 = fracture->nodeIndex(0), n1 = fracture->nodeIndex(1);
            // A jump per end point: the faces must share the end nodes, else
            // the upper face's ghosts carry dofs nothing stiffens.
            if (fracture->nodeIndex(3) != n0 || fracture->nodeIndex(2) != n1 || std::min(n0, n1) < b) {
                logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2': without 'staticCondensation' fracture %3 "
                                                        "of element %4 needs nodes numbered after the element "
                                                        "groups' ones, its faces on the same two nodes.")
                                             .arg(plugin, id())
                                             .arg(f + 1)
                                             .arg(cell->id() + 1));
                return false;
            }
            // All four nodes are added although the faces share their ends, so ghost 2 repeats
            // ghost 1 and ghost 3 repeats ghost 0. ghostJumps and the row layout in
            // fillEnrichedElementData count on four per fracture, in the order of the fracture
            // list.
            for (int k = 0; k < fracture->numNodes(); ++k)
                if (cell->addGhostNode(OvMesh::setGhostFlag(first + fracture->nodeIndex(k) - b)) < 0) {
                    logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2': element %3 takes no ghost nodes.")
                                                 .arg(plugin, id())
                                                 .arg(cell->id() + 1));
                    return false;
                }
        }
    }
    return true;
}

bool OvpMechanicalEmbeddedFracture::checkLoadedData()
{
    if (!OvpMechanicalSolid::checkLoadedData())
        return false;
    // Cleared first, so that a second call does not keep the map of a cell that no longer needs
    // one.
    _ghostMaps.clear();
    if (!condensed()) {
        const OvValueInfo* jumps = svAc(1) ? svAc(1)->info() : nullptr;
        if (!jumps || jumps->affectedNodes() != OV_AFFECTED_BOTH) {
            logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2': without 'staticCondensation' the state "
                                                    "variable '%3' needs affectedNodes = 'both'.")
                                         .arg(QString::fromLatin1(pluginName()), id(),
                                              jumps ? jumps->id() : QStringLiteral("w")));
            return false;
        }
        QList<int> u, w;
        // Ordinary nodes carry the displacement dofs alone, ghosts the jump dofs alone.
        for (int k = 0; k < nodeDim(); ++k) {
            u << baseDof(0) + k;
            w << baseDof(1) + k;
        }
        const OvCellGroupSet* groups = meshGroupSet();
        for (int i = 0; i < groups->numCells(); ++i) {
            const auto* e = static_cast<const OvElement*>(groups->cell(i));
            // A cell skipped here gets the map of its type from dofMapping.
            if (!e || e->numGhostNodes() == 0 || !supportsCellType(e->type()))
                continue;
            // Nodes first, then ghosts, the order in which fillEnrichedElementData writes its
            // rows: a four-node cell with one fracture gets 4 x 2 displacement dofs and 4 x 2
            // ghost dofs, 16 in all, with the jumps from row 8 on.
            auto map = std::make_unique<OvElementDof>(e->numNodes(), u);
            for (int g = 0; g < e->numGhostNodes(); ++g)
                map->addNode(w);
            _ghostMaps[e->id()] = std::move(map);
        }
    }
    // The fractures lie outside the groups the solid checks.
    for (int cell = 0; cell < mesh()->numCells(); ++cell)
        for (int f : _embedded.elementData(cell)) {
            const OvElement* e = cellElement(mesh(), f);
            // fractureMaterial also rejects a fracture of the wrong type, and logs the reason
            // itself.
            const OvpInterfaceMaterial* m = fractureMaterial(e);
            if (!m || !m->checkLoadedData(e))
                return false;
        }
    return true;
}

// The map for cells without ghost nodes. Jump dofs are taken out so that the element's rows match
// matrices that hold displacements alone. Each type's map is made on first demand and cached,
// possibly by several threads at once. With fewer than two state variables the solid's map is used
// as it is.
const OvElementDof* OvpMechanicalEmbeddedFracture::dofMapping(OvCellType type) const
{
    const OvElementDof* all = OvpMechanicalSolid::dofMapping(type);
    if (!all || svCount() < 2 || !svAc(1))
        return all;
    std::atomic<OvElementDof*>& slot = _displacementMaps[type];
    // The acquire pairs with the release in the exchange below: a thread that sees the pointer
    // also sees the finished map.
    if (OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    // The solid's map without the jump dofs.
    QList<int> jumps;
    for (int k = 0; k < svAc(1)->info()->size(); ++k)
        jumps << baseDof(1) + k;
    // Edited as a copy, since the solid's map is const and stays in use by the base class.
    auto* map = new OvElementDof(*all);
    for (int node = 0; node < map->numNodes(); ++node) {
        QList<int> dofs = map->nodeDofList(node);
        for (int j : jumps)
            dofs.removeAll(j);
        map->setNodeDof(node, dofs);
    }
    // Null is what the slot must still hold for our map to go in. If another thread stored first,
    // the exchange fails and writes that thread's pointer into expected; ours was seen by nobody
    // and can be deleted.
    OvElementDof* expected = nullptr;
    // A thread that lost the race uses the winner's map.
    if (!slot.compare_exchange_strong(expected, map, std::memory_order_acq_rel)) {
        delete map;
        return expected;
    }
    return map;
}

// A cell with ghost nodes needs a map of its own, since its dof count grows with the fractures
// that cut it. checkLoadedData has to run first, as it fills _ghostMaps; a cell not found there
// shares the map of its type.
const OvElementDof* OvpMechanicalEmbeddedFracture::dofMapping(const OvElement* element) const
{
    if (!supportsCellType(element->type()))
        return nullptr;
    const auto map = _ghostMaps.find(element->id());
    return map != _ghostMaps.end() ? map->second.get() : dofMapping(element->type());
}

// A cut element is computed in two steps: stiffness and internal force together, as both need the
// same jumps, then the body loads, which touch only displacement rows. Whatever the caller's sets
// do not contain is not formed.
OvpFemPhysics::FemResultType OvpMechanicalEmbeddedFracture::fillElementData(const OvElement* element,
                                                                            OvpFemMatrixSet& matrices,
                                                                            OvpFemVectorSet& vectors)
{
    if (embeddedFractures(element).isEmpty()) {
        const FemResultType result = OvpMechanicalSolid::fillElementData(element, matrices, vectors);
        if (result == FemError)
            logger().log(ErrorLevel, QStringLiteral("%1: Error loading fillElementdata of continuum elements().")
                                         .arg(QString::fromLatin1(pluginName())));
        // A failed material point stops the assembly as the solid's does.
        return result;
    }
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantFe = vectors.containsType(OVP_FEM_FORCE_VECTOR);
    // Fetched whether wanted or not, since fillEnrichedElementData takes references; the flags
    // decide which of them it fills.
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::vec& Fe = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    if (wantK || wantFi) {
        const FemResultType result = fillEnrichedElementData(element, K, Fi, wantK, wantFi);
        if (result != FemOk)
            return result;
        // Symmetry is measured, not assumed: the jump rows are tested with T while the jump
        // columns use G, so Kwa is in general not the transpose of Kaw.
        if (wantK)
            matrices.setSymmetric(OVP_FEM_K_MATRIX, K.is_symmetric(1e-12));
    }
    if (wantFe && !addBodyForces(element, Fe))
        return FemError;
    return FemOk;
}

QList<int> OvpMechanicalEmbeddedFracture::embeddedFractures(const OvElement* element) const
{
    return _embedded.elementData(element->id());
}

// Adds to count without resetting it: a four-node fracture brings 2 components x 2 node pairs = 4,
// so two fractures raise count by 8. After a false return count may already include the fractures
// before the unsupported one.
bool OvpMechanicalEmbeddedFracture::numberEnhancedDofs(const QList<int>& fractureCells, int& count) const
{
    for (int cell : fractureCells) {
        const OvElement* e = cellElement(mesh(), cell);
        if (!e || e->type() != OV_INT2DL4) {
            logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the number of enhanced degrees of "
                                                      "freedom. Unsupported interface element")
                                           .arg(QString::fromLatin1(pluginName())));
            return false;
        }
        count += nodeDim() * (e->numNodes() / 2);
    }
    return true;
}

// Finds on which side of each fracture the cell's nodes lie, and how the pieces of one crack share
// its jump. The sides come first because the weights are computed from them. Both helpers answer 0
// for success or the index of a message in why; bad and other are then positions in fractures and
// node is a position in the cell, not mesh numbers.
bool OvpMechanicalEmbeddedFracture::crackShares(const OvElement* bulk, const QList<int>& fractures,
                                                arma::vec& weights, arma::umat& sides) const
{
    arma::mat X;
    bulk->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // The end points of the fractures listed for a cell (none when uncut).
    const auto fractureEnds = [this](const QList<int>& cells) {
        // Rows 2k and 2k + 1 are the end points of fracture k, read from its nodes 0 and 1. One
        // index outside the mesh empties the whole answer.
        arma::mat ends(2 * arma::uword(cells.size()), 2), Xf;
        for (int k = 0; k < cells.size(); ++k) {
            const OvElement* f = cellElement(mesh(), cells[k]);
            if (!f)
                return arma::mat(0, 2);
            f->fillNodeMatrix(nodeAc(), Xf, false, FILL_NODES);
            ends.rows(2 * k, 2 * k + 1) = Xf(arma::span(0, 1), arma::span(0, 1));
        }
        return ends;
    };
    // Gives the side search the fractures of neighbouring cells too, from the same lists, so it
    // can tell which of them are uncut.
    const auto pieceEnds = [&](const OvCell* cell) { return fractureEnds(_embedded.elementData(cell->id())); };
    const arma::mat ends = fractureEnds(fractures);
    int bad = -1, node = -1, other = -1;
    arma::vec at(2, arma::fill::zeros);
    int result = OvpEmbeddedFractureGeometry::crackNodeSides(bulk, X, ends, _cellsAround, nodeAc(), pieceEnds,
                                                             sides, bad, node);
    if (result == 0)
        result = OvpEmbeddedFractureGeometry::crackPieceWeights(X, ends, sides, weights, bad, {}, &other, &at);
    if (result == 0)
        return true;
    // Why the cut can not be formed, by the answer.
    static const char* const why[] = {
        nullptr, "%1: Fracture %2 leaves every node of element %3 on one side: it does not cut the element.",
        "%1: Fracture %2 meets another fracture of element %3 that parts its nodes otherwise: a kinked crack needs "
        "an element per piece.",
        "%1: Fracture %2 of element %3 runs through node %4, which the uncut cells around it do not put on one side "
        "of it: the crack can not part it.",
        "%1: Fracture %2 of element %3 ends on fracture %4 inside the element, at (%5, %6): no cut of the element "
        "forms a crack that branches there.",
        "%1: Fracture %2 of element %3 has no length: its end points coincide."};
    // arg fills the lowest marker still open, so the three common ones go first and the rest
    // follow only for the answers whose text has them. Elements and nodes are shown counted from
    // one.
    QString message = QString::fromLatin1(why[result])
                          .arg(QString::fromLatin1(pluginName()))
                          .arg(fractures[bad] + 1)
                          .arg(bulk->id() + 1);
    if (result == 3)
        message = message.arg(bulk->nodeIndex(node) + 1);
    if (result == 4)
        message = message.arg(fractures[other] + 1).arg(at(0), 0, 'g', 10).arg(at(1), 0, 'g', 10);
    logger().log(ErrorLevel, message);
    return false;
}

// The fracture formulas are written for two ends with two jump components each, hence one cell
// type and two dimensions. Loading runs this for each listed fracture, and fractureMaterial
// repeats it.
bool OvpMechanicalEmbeddedFracture::planeFracture(const OvElement* fracture) const
{
    if (fracture->type() == OV_INT2DL4 && nodeDim() == 2)
        return true;
    logger().log(ErrorLevel, QStringLiteral("%1: Element %2 is not a four-node fracture of a two-dimensional physics.")
                                 .arg(QString::fromLatin1(pluginName()))
                                 .arg(fracture->id() + 1));
    return false;
}

const OvpInterfaceMaterial* OvpMechanicalEmbeddedFracture::fractureMaterial(const OvElement* fracture) const
{
    if (!planeFracture(fracture))
        return nullptr;
    // An element that was given another kind of material fails the cast and ends as null, the same
    // answer as for a fracture of the wrong type.
    const auto* m = dynamic_cast<const OvpInterfaceMaterial*>(material(fracture));
    if (!m)
        logger().log(ErrorLevel, QStringLiteral("OvpMechanicalInterface: Undefined interface material for element: %1.")
                                     .arg(fracture->id(), 0, 10));
    return m;
}

// mid gets the ends of the middle line as rows: node 0 at (0, 0) and node 3 at (0, 0.2) give the
// first row (0, 0.1). R turns the four jump components of both ends from global into local axes.
void OvpMechanicalEmbeddedFracture::fractureAxes(const OvElement* fracture, arma::mat& mid, arma::mat& R) const
{
    arma::mat X;
    fracture->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // Lower face 0 -> 1, upper face 3 over 0 and 2 over 1.
    mid = arma::join_cols(0.5 * (X.row(0) + X.row(3)), 0.5 * (X.row(1) + X.row(2)));
    R.set_size(4, 4);
    OvpEmbeddedFractureGeometry::rotationMtrx(X, R);
}

// Runs over the fracture's points with the global jumps w, x and y of end 0, then of end 1. Each
// point's local jump N R w is stored as its new strain before f is called with the point, its
// integration factor c and N. A false from f ends the loop and becomes the answer.
template <class F>
bool OvpMechanicalEmbeddedFracture::forEachFracturePoint(const OvElement* fracture,
                                                         const OvpInterfaceMaterial* material, const arma::vec& w,
                                                         arma::mat& R, F f)
{
    const OvShape* shape = fracture->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(fracture->type());
    if (!shape || !rule)
        return false;
    arma::mat mid, J, N(2, 4);
    fractureAxes(fracture, mid, R);
    OvpMechanicPoint* mp = mechanicPoint();
    arma::vec nat, phi, e(4), Rw(4), delta(2);
    // R does not change along the straight fracture, so w is turned once, ahead of the loop.
    multiply(R, w, Rw);
    for (int i = 0; i < rule->numPoints(); ++i) {
        // The point object is shared by all elements, so its index has to be set before it is
        // handed on.
        mp->ip = i;
        double weight = 0.0;
        rule->integrationPoint(i, nat, &weight);
        shape->jacobian(nat, mid, J, true);
        shape->shapeValues(nat, phi);
        OvpEmbeddedFractureGeometry::constructShapeFncMtrx(N, phi);
        multiply(N, Rw, delta);
        // With false the two local components are spread over the four-slot strain vector; with
        // true, as used for stresses, they are picked out of one.
        material->splitJoinTensorToInterface(fracture, e, delta, false);
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(fracture, i, e.memptr());
        const double c = axisymmetricFactor(fracture, mid, phi) * shape->scaledJacobianDet(J) * weight *
                         planeWidth(fracture, &nat, i);
        if (!f(mp, nat, c, N))
            return false;
    }
    return true;
}

// Describes the fracture to the bulk integration: Q holds the positions of its points, V their
// integration factors split between the two ends by the shape values. A factor of 2 with shape
// values 0.75 and 0.25 gives the row 1.5, 0.5. No material is called and nothing is stored.
bool OvpMechanicalEmbeddedFracture::fracturePoints(const OvElement* fracture, arma::mat& Q, arma::mat& V)
{
    const OvShape* shape = fracture->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(fracture->type());
    if (!shape || !rule)
        return false;
    arma::mat mid, R, J;
    arma::vec nat, phi;
    fractureAxes(fracture, mid, R);
    Q.set_size(rule->numPoints(), 2);
    V.set_size(rule->numPoints(), 2);
    for (int i = 0; i < rule->numPoints(); ++i) {
        double weight = 0.0;
        rule->integrationPoint(i, nat, &weight);
        shape->jacobian(nat, mid, J, true);
        shape->shapeValues(nat, phi);
        const double c = axisymmetricFactor(fracture, mid, phi) * shape->scaledJacobianDet(J) * weight *
                         planeWidth(fracture, &nat, i);
        Q.row(i) = phi.head(2).t() * mid;
        V.row(i) = c * phi.head(2).t();
    }
    return true;
}

// Stiffness and force of one fracture for its global end jumps w. What K and f hold on entry is
// taken to be in local axes and is turned together with the new terms, so integrateCut passes
// zeros. On failure both stay as they were.
bool OvpMechanicalEmbeddedFracture::fillFractureElementData(const OvElement* fracture, const arma::vec& w, arma::mat& K,
                                                            arma::vec& f)
{
    const OvpInterfaceMaterial* material = fractureMaterial(fracture);
    if (!material)
        return false;
    arma::mat Kl(4, 4, arma::fill::zeros), D(2, 2), R, DN(2, 4);
    arma::vec fl(4, arma::fill::zeros), tau(2);
    const unsigned int mask = stress_state();
    const bool ok = forEachFracturePoint(
        fracture, material, w, R, [&](OvpMechanicPoint* mp, const arma::vec& nat, double c, const arma::mat& N) {
            // The stress is fetched only after this call, which computes it from the strain just
            // stored. D is the 2 x 2 tangent between local jump and local traction.
            if (!material->mechanicalConstitutiveModel(fracture, D, mp, &nat, mask)) {
                logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model.")
                                               .arg(QString::fromLatin1(pluginName())));
                return false;
            }
            arma::vec stress(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(fracture, mp->ip, &nat), 4);
            material->splitJoinTensorToInterface(fracture, stress, tau, true);
            multiply(D, N, DN);
            addTransposedProduct(N, DN, c, Kl);
            addTransposedProduct(N, tau.memptr(), c, fl);
            return true;
        });
    if (!ok)
        return false;
    // K = R' (K + Kl) R and f = R' (f + fl) by loops: no library product.
    Kl += K;
    fl += f;
    arma::mat S(4, 4);
    // Turned in two steps, S = Kl R and then R' S. K is zeroed in between because the product is
    // added to it, and its entry values are already in Kl.
    multiply(Kl, R, S);
    K.zeros(4, 4);
    addTransposedProduct(R, S, 1.0, K);
    f.zeros(4);
    addTransposedProduct(R, fl.memptr(), 1.0, f);
    return true;
}

// Runs the loop for what it stores, the local jumps as the points' new strains. The empty callback
// calls no material, so the stresses stay as they are.
bool OvpMechanicalEmbeddedFracture::updateFractureDisplacementJumps(const OvElement* fracture, const arma::vec& w)
{
    const OvpInterfaceMaterial* material = fractureMaterial(fracture);
    arma::mat R;
    return material && forEachFracturePoint(fracture, material, w, R, [](auto&&...) { return true; });
}

// The values are those of the integration points: two per point, in local axes, read from the new
// strains. The strains must therefore have been stored before, and out must already hold at least
// two entries per point.
bool OvpMechanicalEmbeddedFracture::getNodalDisplacementJumps(const OvElement* fracture, arma::vec& out) const
{
    const OvpInterfaceMaterial* material = fractureMaterial(fracture);
    const OvIntegrationRule* rule = elementIntegrationRule(fracture->type());
    if (!material || !rule)
        return false;
    OvGaussAccessor* strain = mechanicPoint()->savedAc(OvpMechanicPoint::newStrain);
    arma::vec local(2);
    for (int i = 0; i < rule->numPoints(); ++i) {
        // The local jump sits in the shear and normal slots, not first.
        arma::vec full(strain->valueAt(fracture, i, nullptr), 4);
        material->splitJoinTensorToInterface(fracture, full, local, true);
        out.subvec(2 * i, 2 * i + 1) = local;
    }
    return true;
}

namespace {

// G = [B (h_k I - H_k) M_k]_k at the point x; G sized by the caller.
template <class Maps>
void enhancedStrain(const Maps& maps, const arma::vec& x, const arma::mat& B, arma::mat& G)
{
    for (size_t k = 0; k < maps.size(); ++k) {
        const auto& map = maps[k];
        // h is the side of the point, the diagonal of H the side of each node. With both at 1 the
        // entry is M - M = 0 and the node adds nothing; with the node at 0 the full M remains. The
        // strain thus comes from the nodes across the fracture from the point.
        const double h = OvpEmbeddedFractureGeometry::heavisideFnc(x, map.c, map.n);
        for (arma::uword q = 0; q < map.M.n_cols; ++q)
            for (arma::uword r = 0; r < B.n_rows; ++r) {
                double sum = 0.0;
                for (arma::uword j = 0; j < B.n_cols; ++j)
                    sum += B.at(r, j) * (h * map.M.at(j, q) - map.HM.at(j, q));
                // Four columns per fracture: those of fracture 1 are 4 to 7, the places of its
                // jumps in w.
                G.at(r, 4 * k + q) = sum;
            }
    }
}

// The jumps' traction test strains [-g_k sym(n_k x e)]_k at bulk point i.
template <class Maps>
void tractionStrain(const Maps& maps, int i, arma::mat& T)
{
    // Needs g filled, which the first pass of forEachEnhancedPoint sees to. The block of fracture
    // k begins at column 4k, as in G.
    for (size_t k = 0; k < maps.size(); ++k)
        OvpEmbeddedFractureGeometry::tractionTestStrain(maps[k].n, maps[k].g.at(i, 0), maps[k].g.at(i, 1), 4 * k, T);
}

}  // namespace

// Builds what depends on geometry, and reads u. For a four-node cell with two fractures nu = 2 x 4
// = 8 and nw = 4 x 2 = 8. w is sized but not set: solveJumps starts it from stored strains,
// ghostJumps reads it from the dofs, and the methods for a single fracture use their argument
// instead. g stays empty here.
bool OvpMechanicalEmbeddedFracture::prepareCut(const OvElement* bulk, const QList<int>& fractures,
                                               CutElement& cut) const
{
    cut.material = solidMaterial(bulk);
    if (!cut.material || !bulk->shape() || !elementIntegrationRule(bulk->type()))
        return false;
    const int d = nodeDim(), nb = bulk->numNodes(), nu = d * nb, nw = 4 * int(fractures.size());
    bulk->fillNodeMatrix(nodeAc(), cut.X, false, FILL_NODES);
    cut.maps.resize(size_t(fractures.size()));
    for (int f : fractures) {
        const OvElement* fracture = cellElement(mesh(), f);
        if (!fracture || !fractureMaterial(fracture))
            return false;
    }
    arma::vec shares;
    arma::umat sides;
    if (!crackShares(bulk, fractures, shares, sides))
        return false;
    arma::mat Xf, H(nu, nu);
    arma::vec s, t;
    double L = 0.0;
    for (int k = 0; k < fractures.size(); ++k) {
        FractureMap& map = cut.maps[size_t(k)];
        map.fracture = cellElement(mesh(), fractures[k]);
        map.fracture->fillNodeMatrix(nodeAc(), Xf, false, FILL_NODES);
        OvpEmbeddedFractureGeometry::initializeFractureGeometry(d, L, s, t, map.n, map.c, Xf, int(Xf.n_rows));
        // The mapping is scaled by the crack's share before HM is formed from it, so that both
        // carry the same share and still cancel in enhancedStrain.
        map.M.zeros(nu, 4);
        OvpEmbeddedFractureGeometry::elementMappingMtrx(d, map.M, s, cut.X, map.c, L, 4, nb);
        // Pieces of one crack move the bulk by their mean jump together.
        map.M *= shares(k);
        // The nodes' sides as the cut was formed: a node on the line moves
        // with the uncut cells around it.
        H.zeros();
        // Both dofs of node j get the side of the node, so the product H M keeps the rows of nodes
        // on side 1 and clears those on side 0.
        for (int j = 0; j < nb; ++j)
            for (int a = 0; a < d; ++a)
                H(j * d + a, j * d + a) = double(sides(arma::uword(j), arma::uword(k)));
        map.HM.set_size(nu, 4);
        multiply(H, map.M, map.HM);
    }
    // The number of strain components: 4 in a plane, 6 in space.
    const int c = 2 * d;
    cut.B.set_size(c, nu);
    cut.G.set_size(c, nw);
    cut.T.zeros(c, nw);
    cut.DB.set_size(c, nu);
    cut.DG.set_size(c, nw);
    cut.x.set_size(d);
    cut.Kaa.set_size(nu, nu);
    cut.Kaw.set_size(nu, nw);
    cut.Kwa.set_size(nw, nu);
    cut.Kww.set_size(nw, nw);
    cut.fu.set_size(nu);
    cut.fw.set_size(nw);
    cut.w.set_size(nw);
    fillElementDisplacements(bulk, cut.u);
    return true;
}

void OvpMechanicalEmbeddedFracture::fillGrMtrx(const OvElement* bulk, const arma::vec& x, const arma::mat& B,
                                               arma::mat& G) const
{
    // Prepares the cut anew on each call and leaves G untouched when that fails. The integration
    // loop calls enhancedStrain directly and so avoids this cost at every point.
    CutElement cut;
    if (!prepareCut(bulk, embeddedFractures(bulk), cut))
        return;
    G.set_size(B.n_rows, 4 * cut.maps.size());
    enhancedStrain(cut.maps, x, B, G);
}

// Carries the stiffness and stress integrals of a cut element: at each point it forms B, G and T,
// stores the strain B u + G w, runs the material and hands tangent, factor and stress to f. The
// matrices in cut belong to the current point and are overwritten at the next, so f has to use
// them at once.
template <class F>
OvpFemPhysics::FemResultType OvpMechanicalEmbeddedFracture::forEachEnhancedPoint(const OvElement* bulk,
                                                                                 CutElement& cut, const arma::vec& w,
                                                                                 F f)
{
    const OvShape* shape = bulk->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(bulk->type());
    const int d = nodeDim();
    // The width is looked up once, unless it is a plane property that varies; then h is set again
    // at each point.
    const bool constantWidth = d != 2 || !propertyAc(PlaneWidth) || constantProperty(PlaneWidth);
    double h = constantWidth ? planeWidth(bulk, nullptr, -1) : 1.0;
    const arma::vec times = timeSim();
    const unsigned int mask = stress_state();
    // A reference to the work matrix behind dep(), not a copy; it is resized only when its size
    // does not fit this element's strain.
    arma::mat& D = dep();
    if (D.n_rows != cut.B.n_rows || D.n_cols != cut.B.n_rows)
        D.set_size(cut.B.n_rows, cut.B.n_rows);
    OvpMechanicPoint* mp = mechanicPoint();
    // The point's factor and place; its Jacobian checked.
    const auto point = [&](int i, double& factor) {
        // Leaves nat, N, J and x of this point in cut for the caller, and answers whether the
        // Jacobian is acceptable.
        double weight = 0.0;
        rule->integrationPoint(i, cut.nat, &weight);
        if (!constantWidth)
            h = planeWidth(bulk, &cut.nat, i);
        shape->jacobian(cut.nat, cut.X, cut.J, true);
        shape->shapeValues(cut.nat, cut.N);
        const double det = shape->scaledJacobianDet(cut.J);
        factor = axisymmetricFactor(bulk, cut.X, cut.N) * det * weight * h;
        for (int j = 0; j < d; ++j)
            cut.x(j) = arma::dot(cut.N, cut.X.col(j));
        return checkJacobianDet(bulk, det, i);
    };
    // g depends on the places and factors of all bulk points together, so it needs a pass of its
    // own before the first T can be formed. This happens once per CutElement: the later
    // corrections of solveJumps find it filled. Testing the first map is enough, since the loop
    // below fills them all.
    if (!cut.maps.empty() && cut.maps[0].g.is_empty()) {
        arma::mat P(rule->numPoints(), d), Q, V;
        arma::vec c(rule->numPoints());
        for (int i = 0; i < rule->numPoints(); ++i) {
            if (!point(i, c(i)))
                return FemError;
            P.row(i) = cut.x.t();
        }
        for (FractureMap& map : cut.maps) {
            if (!fracturePoints(map.fracture, Q, V))
                return FemError;
            OvpEmbeddedFractureGeometry::jumpTractionWeights(P, c, Q, V, map.g);
        }
    }
    for (int i = 0; i < rule->numPoints(); ++i) {
        mp->ip = i;
        double factor = 0.0;
        if (!point(i, factor))
            return FemError;
        fillBuMatrix(bulk, shape, cut.nat, cut.X, cut.N, cut.J, cut.B);
        enhancedStrain(cut.maps, cut.x, cut.B, cut.G);
        tractionStrain(cut.maps, i, cut.T);
        // Sized on the first point only; strainOf writes into it without resizing.
        if (cut.eps.n_elem != cut.B.n_rows)
            cut.eps.set_size(cut.B.n_rows);
        strainOf(cut.B, cut.u, cut.G, w, cut.eps);
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(bulk, i, cut.eps.memptr());
        if (!cut.material->mechanicalConstitutiveModel(bulk, D, mp, &cut.nat, times, mask, isPlaneStress())) {
            logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model.")
                                           .arg(QString::fromLatin1(pluginName())));
            return FemResultType(1);
        }
        f(D, factor, mp->savedAc(OvpMechanicPoint::newStress)->valueAt(bulk, i, &cut.nat));
    }
    return FemOk;
}

// Blocks for one fracture, treated as if it alone cut the cell. The three matrices are zeroed
// here, but f only when its size is wrong: at the right size the stress terms are added to what it
// holds. The equations of the jumps themselves, Kww and fw, are not formed.
bool OvpMechanicalEmbeddedFracture::elementStiffnessSubMtrcs(const OvElement* bulk, const OvElement* fracture,
                                                             const arma::vec& w, arma::mat& Kaa, arma::mat& Kaw,
                                                             arma::mat& Kwa, arma::vec& f, bool fillF)
{
    CutElement cut;
    if (!prepareCut(bulk, {fracture->id()}, cut))
        return false;
    Kaa.zeros(cut.B.n_cols, cut.B.n_cols);
    Kaw.zeros(cut.B.n_cols, 4);
    Kwa.zeros(4, cut.B.n_cols);
    if (fillF && f.n_elem != cut.B.n_cols)
        f.zeros(cut.B.n_cols);
    return forEachEnhancedPoint(bulk, cut, w, [&](const arma::mat& D, double c, const double* sigma) {
               multiply(D, cut.B, cut.DB);
               multiply(D, cut.G, cut.DG);
               addTransposedProduct(cut.B, cut.DB, c, Kaa);
               addTransposedProduct(cut.B, cut.DG, c, Kaw);
               addTransposedProduct(cut.T, cut.DB, c, Kwa);
               if (fillF)
                   addTransposedProduct(cut.B, sigma, c, f);
           }) == FemOk;
}

// Adds the displacement block and the internal force to K and f, which the caller has sized. The
// jumps enter only through the strain, and so through D and the stress.
bool OvpMechanicalEmbeddedFracture::fillBulkContribution(const OvElement* bulk, const OvElement* fracture,
                                                         const arma::vec& w, arma::mat& K, arma::vec& f)
{
    CutElement cut;
    if (!prepareCut(bulk, {fracture->id()}, cut))
        return false;
    return forEachEnhancedPoint(bulk, cut, w, [&](const arma::mat& D, double c, const double* sigma) {
               multiply(D, cut.B, cut.DB);
               addTransposedProduct(cut.B, cut.DB, c, K);
               addTransposedProduct(cut.B, sigma, c, f);
           }) == FemOk;
}

// Integrates at the current cut.w. Kww, fu and fw are formed in any case, since the jump iteration
// needs them; full adds Kaa, Kaw and Kwa, which only the element stiffness uses. The sums are
// zeroed first, so that a repeated call starts afresh.
OvpFemPhysics::FemResultType OvpMechanicalEmbeddedFracture::integrateCut(const OvElement* bulk, CutElement& cut,
                                                                         bool full)
{
    cut.Kaa.zeros();
    cut.Kaw.zeros();
    cut.Kwa.zeros();
    cut.Kww.zeros();
    cut.fu.zeros();
    cut.fw.zeros();
    // The jumps' rows test with the traction strains T: the bulk's traction
    // on each piece meets the piece's own, a uniform stress exactly.
    const FemResultType result =
        forEachEnhancedPoint(bulk, cut, cut.w, [&cut, full](const arma::mat& D, double c, const double* sigma) {
            multiply(D, cut.G, cut.DG);
            if (full) {
                multiply(D, cut.B, cut.DB);
                addTransposedProduct(cut.B, cut.DB, c, cut.Kaa);
                addTransposedProduct(cut.B, cut.DG, c, cut.Kaw);
                addTransposedProduct(cut.T, cut.DB, c, cut.Kwa);
            }
            addTransposedProduct(cut.T, cut.DG, c, cut.Kww);
            addTransposedProduct(cut.B, sigma, c, cut.fu);
            addTransposedProduct(cut.T, sigma, c, cut.fw);
        });
    if (result != FemOk)
        return result;
    // The fracture's own stiffness and tractions: without them a jump
    // varying along the fracture strains no bulk point.
    arma::mat Kf(4, 4);
    arma::vec ff(4);
    for (size_t k = 0; k < cut.maps.size(); ++k) {
        Kf.zeros();
        ff.zeros();
        // Fractures act on each other only through the bulk terms: a fracture's own stiffness
        // lands on its diagonal block, rows and columns 4 to 7 for k = 1.
        const arma::uword first = 4 * k;
        if (!fillFractureElementData(cut.maps[k].fracture, cut.w.subvec(first, first + 3), Kf, ff))
            return FemResultType(1);
        cut.Kww.submat(first, first, first + 3, first + 3) += Kf;
        cut.fw.subvec(first, first + 3) += ff;
    }
    return FemOk;
}

// Recovers the global end jumps from the local ones in the old strains, as the start of
// solveJumps. Two points with two components give four equations for four unknowns, so a rule of
// another size leaves w at zero, as does a missing accessor or material.
void OvpMechanicalEmbeddedFracture::acceptedJumps(const OvElement* fracture, arma::vec& w) const
{
    w.zeros(4);
    OvGaussAccessor* old = mechanicPoint()->savedAc(OvpMechanicPoint::oldStrain);
    const OvpInterfaceMaterial* material = fractureMaterial(fracture);
    const OvIntegrationRule* rule = elementIntegrationRule(fracture->type());
    if (!old || !material || !rule || rule->numPoints() != 2)
        return;
    // Rows of the two points' local jumps N R w; solved for w.
    arma::mat mid, R, N(2, 4), A(4, 4), NR(2, 4);
    arma::vec nat, phi, delta(4), local(2);
    fractureAxes(fracture, mid, R);
    for (int i = 0; i < 2; ++i) {
        double weight = 0.0;
        rule->integrationPoint(i, nat, &weight);
        fracture->shape()->shapeValues(nat, phi);
        OvpEmbeddedFractureGeometry::constructShapeFncMtrx(N, phi);
        multiply(N, R, NR);
        // Point i owns rows 2i and 2i + 1, the places its local jump takes in delta.
        A.rows(2 * i, 2 * i + 1) = NR;
        arma::vec full(old->valueAt(fracture, i, nullptr), 4);
        material->splitJoinTensorToInterface(fracture, full, local, true);
        delta.subvec(2 * i, 2 * i + 1) = local;
    }
    // solveDense works in place: w goes in as the right-hand side and comes out as the solution,
    // so after a failure it is zeroed again. A zero delta needs no solve.
    w = delta;
    if (arma::norm(delta) == 0.0 || !OvpEmbeddedFractureGeometry::solveDense(A, w))
        w.zeros(4);
}

// Newton iteration on the jumps with u held fixed, until the jump rows fw vanish. stiffness asks
// each evaluation for the other blocks too, so that the last one leaves them at the solved jumps,
// ready for condensation.
OvpFemPhysics::FemResultType OvpMechanicalEmbeddedFracture::solveJumps(const OvElement* bulk, CutElement& cut,
                                                                       bool stiffness)
{
    arma::vec wk, dw;
    for (size_t k = 0; k < cut.maps.size(); ++k) {
        acceptedJumps(cut.maps[k].fracture, wk);
        cut.w.subvec(4 * k, 4 * k + 3) = wk;
    }
    double reference = 0.0;
    for (int correction = 0;; ++correction) {
        const FemResultType result = integrateCut(bulk, cut, stiffness);
        if (result != FemOk)
            return result;
        const double norm = arma::norm(cut.fw);
        // The scale is taken from the first evaluation and then kept, so the target does not move.
        // With a reference of 1e6 the iteration ends once the norm is at most 1e-4.
        if (correction == 0)
            reference = std::max(arma::norm(cut.fu), norm);
        // Returning before w is changed keeps the strains and stresses stored at the points in
        // step with cut.w.
        if (norm == 0.0 || norm <= kJumpTolerance * reference)
            return FemOk;
        dw = cut.fw;
        // The solve comes last, so it is not tried with a norm that is not finite or once the
        // limit is reached. A limit of 20 allows 20 corrections and 21 evaluations.
        if (!std::isfinite(norm) || correction == kMaxJumpCorrections ||
            !OvpEmbeddedFractureGeometry::solveDense(cut.Kww, dw))
            break;
        // fw is the jump rows of the internal forces, Kww their derivative.
        cut.w -= dw;
    }
    logger().log(WarningLevel, QStringLiteral("%1: Local jump iteration did not converge in element %2.")
                                   .arg(QString::fromLatin1(pluginName()))
                                   .arg(bulk->id() + 1));
    return FemResultType(1);
}

// Finishes a cut element in one of two ways. As global unknowns the jumps are read from the ghost
// nodes and every block goes out; condensed, they are solved here and only displacement rows
// remain. With both flags off neither K nor f is written, yet the points still receive new strains
// and stresses.
OvpFemPhysics::FemResultType OvpMechanicalEmbeddedFracture::fillEnrichedElementData(const OvElement* element,
                                                                                    arma::mat& K, arma::vec& f,
                                                                                    bool fillK, bool fillF)
{
    CutElement cut;
    if (!prepareCut(element, embeddedFractures(element), cut))
        return FemError;
    if (!condensed()) {
        if (!ghostJumps(element, cut.w))
            return FemError;
        const FemResultType result = integrateCut(element, cut, fillK);
        if (result != FemOk)
            return result;
        const arma::uword nu = cut.Kaa.n_rows, nw = cut.Kww.n_rows;
        // With 8 displacement dofs and two fractures there are 8 ghosts, so size = 8 + 2 x 8 = 24.
        const arma::uword size = nu + arma::uword(nodeDim() * element->numGhostNodes());
        // Jump q of fracture k = q / 4 sits on row nu + 8k + q % 4.
        const auto row = [nu](arma::uword q) { return nu + 8 * (q / 4) + q % 4; };
        if (fillK) {
            K.zeros(size, size);
            K.submat(0, 0, nu - 1, nu - 1) = cut.Kaa;
            // For nu = 8, q = 5 (fracture 1, end 0, y) goes to row 8 + 8 + 1 = 17. The last four
            // of a fracture's eight rows stay zero: they belong to ghosts 2 and 3, which repeat
            // the nodes of the two ends.
            for (arma::uword q = 0; q < nw; ++q) {
                for (arma::uword i = 0; i < nu; ++i) {
                    K.at(i, row(q)) = cut.Kaw.at(i, q);
                    K.at(row(q), i) = cut.Kwa.at(q, i);
                }
                for (arma::uword r = 0; r < nw; ++r)
                    K.at(row(r), row(q)) = cut.Kww.at(r, q);
            }
        }
        if (fillF) {
            f.zeros(size);
            f.head(nu) = cut.fu;
            for (arma::uword q = 0; q < nw; ++q)
                f.at(row(q)) = cut.fw.at(q);
        }
        return FemOk;
    }
    const FemResultType result = solveJumps(element, cut, fillK);
    if (result != FemOk)
        return result;
    // The last evaluation stored the bulk and fracture points of the solved jumps.
    if (fillK) {
        // At fixed fw the jump rows give dw = -X du with X = Kww^-1 Kwa, which turns the
        // displacement rows into K = Kaa - Kaw X. In single numbers, Kaa = 10, Kaw = Kwa = 4 and
        // Kww = 8 give X = 0.5 and K = 10 - 4 x 0.5 = 8.
        arma::mat X = cut.Kwa;
        if (!OvpEmbeddedFractureGeometry::solveDense(cut.Kww, X))
            return FemResultType(1);
        K = cut.Kaa;
        // K -= Kaw X without a library product.
        for (arma::uword j = 0; j < K.n_cols; ++j)
            for (arma::uword i = 0; i < K.n_rows; ++i) {
                double sum = 0.0;
                for (arma::uword k = 0; k < X.n_rows; ++k)
                    sum += cut.Kaw.at(i, k) * X.at(k, j);
                K.at(i, j) -= sum;
            }
    }
    // The jumps add no correction: solveJumps has brought fw to zero within its tolerance, so the
    // condensed force is fu itself.
    if (fillF)
        f = cut.fu;
    return FemOk;
}

// Reads the jumps of all fractures from the ghosts, which follow the nb ordinary nodes in the
// cell's list. The count is compared first, because the positions below hold only with four ghosts
// per fracture.
bool OvpMechanicalEmbeddedFracture::ghostJumps(const OvElement* bulk, arma::vec& w) const
{
    const int nb = bulk->numNodes();
    // Four ghosts, one per fracture node, for the four jumps of a fracture.
    if (bulk->numGhostNodes() != int(w.n_elem)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Element %2 has %3 ghost nodes where its fractures need %4.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(bulk->id() + 1)
                                     .arg(bulk->numGhostNodes())
                                     .arg(w.n_elem));
        return false;
    }
    OvValueAccessor* jumps = svAc(1);
    // Fracture k's end e is the ghost of its node e, at position 4k + e.
    for (arma::uword q = 0; q < w.n_elem; q += 2) {
        // q = 6 means fracture 1 and end (6 % 4) / 2 = 1, hence ghost position 4 + 1 = 5; its two
        // values go to w(6) and w(7). Ghosts 2 and 3 of a fracture are not read.
        const double* v = jumps->value(bulk->nodeIndex(nb + int(4 * (q / 4) + (q % 4) / 2)));
        if (!v)
            return false;
        w.at(q) = v[0];
        w.at(q + 1) = v[1];
    }
    return true;
}

// A cut element goes through the same evaluation as in assembly with both outputs off, for the
// sake of the strains and stresses it stores. When condensed, this solves the jumps again for the
// current displacements.
bool OvpMechanicalEmbeddedFracture::updateElementStresses(const OvElement* e)
{
    if (embeddedFractures(e).isEmpty())
        return OvpMechanicalSolid::updateElementStresses(e);
    arma::mat K;
    arma::vec f;
    return fillEnrichedElementData(e, K, f, false, false) == FemOk;
}

// Adds body force and gravity over the whole cell with its ordinary shape functions. With both
// attributes off Fe is left alone. The loop is separate from forEachEnhancedPoint, which would run
// the material at each point.
bool OvpMechanicalEmbeddedFracture::addBodyForces(const OvElement* element, arma::vec& Fe)
{
    const bool bodyForce = attribute(EnabledBodyForce).toBool(), gravity = attribute(EnabledGravity).toBool();
    if (!bodyForce && !gravity)
        return true;
    const OvShape* shape = element->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!shape || !rule)
        return false;
    const int d = nodeDim();
    const bool constantWidth = d != 2 || !propertyAc(PlaneWidth) || constantProperty(PlaneWidth);
    double h = constantWidth ? planeWidth(element, nullptr, -1) : 1.0;
    arma::mat X, J;
    arma::vec nat, N, f;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    for (int i = 0; i < rule->numPoints(); ++i) {
        double weight = 0.0;
        rule->integrationPoint(i, nat, &weight);
        if (!constantWidth)
            h = planeWidth(element, &nat, i);
        shape->jacobian(nat, X, J, true);
        shape->shapeValues(nat, N);
        // Built like the factor of the stiffness loop, so that loads and internal forces are
        // integrated over the same volume.
        const double factor = axisymmetricFactor(element, X, N) * shape->scaledJacobianDet(J) * weight * h;
        // The displacement dofs open the map: the jumps take no load.
        if (bodyForce) {
            fillBodyForce(element, &nat, i, f, N, factor);
            Fe.head(f.n_elem) += f;
        }
        if (gravity) {
            gravityForce(element, &nat, i, f, N, factor);
            Fe.head(f.n_elem) += f;
        }
    }
    return true;
}
