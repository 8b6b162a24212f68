/*
 * Assembles interface (joint) elements, whose strain is the jump between two facing sides of
 * nodes, integrated over the surface midway between them. Loading binds the point accessors, then
 * checks the materials and the pressure load. Stiffness and internal force requests and the
 * refresh after a linear solve both run through evaluatePoints, which turns nodal displacements
 * into jumps, stores them as the new strain, calls the interface material and reads back the new
 * stress. Node pressures enter separately, as a normal traction subtracted from the internal
 * force. The point object and the constitutive matrix are shared members, so the current point's
 * index has to be set before a material is called.
 */
#include "OvpMechanicalInterface.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "dump/OvStateDump.h"
#include "geometry/OvCellGeometry.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "materials/OvpInterfaceMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"

#include <QSet>

#include "OvpMechanic.h"

namespace {

using Common = OvpFemPhysicsCommon;

// The types refused when a pressure load is present. Int2dl6 and int3dl12 are not among them
// although they have more nodes than int2dl4 and int3dl8.
bool quadratic(OvCellType t) { return t == OV_INT2DQ6 || t == OV_INT3DQ12 || t == OV_INT3DQ16; }

}  // namespace

OvpMechanicalInterface::OvpMechanicalInterface(const char* typeName, OvSimulationData* simulation,
                                               const QString& id, const QString& description,
                                               const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                               const OvLogCategory& logger)
    : OvpMechanicalPhysics(typeName, simulation, id, description, materialFactory, logger)
{
}

OvpMechanicalInterface::~OvpMechanicalInterface() = default;

// The map is built at the first call from the base class's map and then shared by every object of
// this class, so nothing in it may depend on one object's settings.
const QMap<QString, QVariant>* OvpMechanicalInterface::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpMechanicalPhysics::physicsMetaDataMap();
        d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_INT2DL4, OV_INT2DL6, OV_INT2DQ6, OV_INT3DL8,
                                                                  OV_INT3DL12, OV_INT3DL6, OV_INT3DQ12, OV_INT3DQ16}));
        // A joint's "Em" holds its local jumps (opening and slips), not a
        // strain with engineering shears: result files must not halve them.
        for (const char* list : {"nodeAttributes", "gaussAttributes"}) {
            // valueList gives a list that is edited here and put back under the same key; without
            // the insert below the map would keep the base's component kinds for "Em".
            Common::ValueList values = Common::valueList(d.value(list));
            for (Common::Value& v : values)
                if (v.name == QLatin1String("Em"))
                    for (Common::ValueType& t : v.types)
                        t.components = OvpMechanicalDescription::stressComponents();
            d.insert(list, QVariant::fromValue(values));
        }
        return d;
    }();
    return &description;
}

// The base call loads the accessors and has to succeed before they are bound to the point's slots.
// New and old values have separate slots: evaluatePoints writes the new strain and reads the new
// stress.
bool OvpMechanicalInterface::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes)
{
    if (!OvpFemPhysicsCommon::checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes))
        return false;
    using P = OvpMechanicPoint;
    return bindMechanicPoint({{P::newStress, GaussStress},
                              {P::oldStress, GaussOldStress},
                              {P::newStrain, GaussStrain},
                              {P::oldStrain, GaussOldStrain}},
                             {{P::newState, GaussState},
                              {P::oldState, GaussOldState},
                              {P::newYSR, GaussYsr},
                              {P::oldYSR, GaussOldYsr}});
}

// Gives null, already logged with the element's id, when the element has no material or one of
// another kind. Callers therefore just return their failure without a second message.
const OvpInterfaceMaterial* OvpMechanicalInterface::interfaceMaterial(const OvElement* e) const
{
    const auto* m = dynamic_cast<const OvpInterfaceMaterial*>(material(e));
    if (!m)
        logger().log(ErrorLevel,
                     QStringLiteral("OvpMechanicalInterface: Undefined interface material for element: %1.")
                         .arg(e->id(), 0, 10));
    return m;
}

bool OvpMechanicalInterface::checkLoadedData()
{
    if (!OvpMechanicalPhysics::checkLoadedData() || !checkMaterials())
        return false;
    // Without a pressure accessor the mesh may hold quadratic cells; the loop below matters only
    // for loaded ones. An int2dq6, for example, yields three middle pressures, which
    // fillElementDataForLoads would have to match with the linear shape values in a dot product.
    if (!loadAc(0))
        return true;
    // Their middle pressures and linear shape values do not pair up.
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; groups && i < groups->numCells(); ++i)
        if (quadratic(groups->cell(i)->type())) {
            logger().log(ErrorLevel, QStringLiteral("%1: pressure loads on quadratic interface elements are not "
                                                    "supported.")
                                         .arg(QString::fromLatin1(pluginName())));
            return false;
        }
    return true;
}

// Walks the active cells of supported types and stops at the first failure. A mesh without groups
// passes, as there is nothing to check.
bool OvpMechanicalInterface::checkMaterials() const
{
    const QString plugin = QString::fromLatin1(pluginName());
    // Each material once, and per element where its properties vary.
    QSet<const OvpFemPhysicsCommonMaterial*> checked;
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        const OvpInterfaceMaterial* m = interfaceMaterial(e);
        if (!m)
            return false;
        // A property without an accessor counts as constant; one varying property is enough to
        // have the material checked again on each element that uses it.
        bool constant = true;
        for (int k = 0; k < m->numPropertyAc(); ++k)
            constant = constant && (!m->propertyAc(k) || m->constantProperty(k));
        if (constant && checked.contains(m))
            continue;
        checked.insert(m);
        if (!m->checkLoadedData(e)) {
            logger().log(ErrorLevel, QStringLiteral("%1: Material '%2', Error verifying uploaded property data")
                                         .arg(plugin, m->typeName()));
            return false;
        }
    }
    return true;
}

bool OvpMechanicalInterface::beforeElementStiffnessLoop(OvpFemMatrixSet&, OvpFemVectorSet&)
{
    // The constitutive matrix relates d tractions to d jumps, so it is 2 x 2 in the plane and 3 x
    // 3 in space, smaller than a solid's.
    dep().set_size(nodeDim(), nodeDim());
    if (initialConditionsPending()) {
        if (!setInitialConditions())
            return false;
        // Cleared only after every point succeeded, so a failed attempt leaves the initial
        // conditions pending for the next loop.
        setInitialConditionsPending(false);
    }
    // A coupled physics may assemble the joints on the worker threads.
    prepareThreadSlots();
    return true;
}

// Lets each active joint's material set its starting state point by point. A missing material or
// integration rule fails the whole call, and points already set stay as they are.
bool OvpMechanicalInterface::setInitialConditions()
{
    const OvCellGroupSet* groups = meshGroupSet();
    OvpMechanicPoint* mp = mechanicPoint();
    const unsigned int mask = stress_state();
    arma::vec nat;
    double w = 0.0;
    for (int c = 0; groups && c < groups->numCells(); ++c) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(c));
        // Every type the kernel assembles, int2dq6 included.
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        const OvpInterfaceMaterial* m = interfaceMaterial(e);
        const OvIntegrationRule* rule = elementIntegrationRule(e->type());
        if (!m || !rule)
            return false;
        for (int i = 0; i < rule->numPoints(); ++i) {
            // The index goes into the shared point before the material call, which receives no
            // other argument telling which point is meant.
            mp->ip = i;
            rule->integrationPoint(i, nat, &w);
            if (!m->setInitialConditions(e, mp, &nat, mask))
                return false;
        }
    }
    return true;
}

// Pairs each node with the one facing it on the other side, corners first and then mid-side nodes;
// the order is that of the middle surface's nodes. Empty when the dimension is neither 2 nor 3,
// which callers take as an error.
QVector<QPair<int, int>> OvpMechanicalInterface::middlePairs(const OvElement* e) const
{
    QVector<QPair<int, int>> pairs;
    const int d = nodeDim();
    if (d != 2 && d != 3)
        return pairs;
    const int n = OvpMechanicKinematics::interfaceDisplacementNodes(e);
    const OvCellType t = e->type();
    // b counts the mid-side pairs and c the corner pairs. The corners number 3d - 3 = 6 for the
    // triangular types and 2^d otherwise: int3dq12 with n = 12 gives b = 3 and c = 3, int3dq16
    // with n = 16 gives b = 4 and c = 4.
    const int b = (t == OV_INT3DL6 || t == OV_INT3DQ12) ? (n - 3 * d + 3) / 2 : (n - (1 << d)) / 2;
    const int c = n / 2 - b;
    // In the plane the nodes run around the cell, so the facing corners are 3-0 and 2-1. In space
    // one face is numbered after the other: with c = 4 the pairs are 0-4, 1-5, 2-6 and 3-7.
    for (int i = 0; i < c; ++i)
        pairs << (d == 2 ? qMakePair(3 - i, i) : qMakePair(i, i + c));
    // With n = 6 in the plane this adds 5-4. In space the mid-side nodes follow all 2c corners:
    // for c = 3 and b = 3 the pairs are 9-6, 10-7 and 11-8.
    for (int k = 0; k < b; ++k)
        pairs << (d == 2 ? qMakePair(n - 1 - k, k + 4) : qMakePair(k + 2 * c + b, k + 2 * c));
    return pairs;
}

// Averages facing nodes, so the result has one row per pair and half as many rows as displacement
// nodes. In an unsupported dimension mid is left as it came.
void OvpMechanicalInterface::fillMiddleCoordinates(const OvElement* e, arma::mat X, arma::mat& mid) const
{
    const QVector<QPair<int, int>> pairs = middlePairs(e);
    if (pairs.isEmpty()) {
        logger().log(ErrorLevel, QStringLiteral("OvpMechanicalInterface: Unsupported mesh dimension."));
        return;
    }
    // Sized by the pairs it holds.
    mid.set_size(pairs.size(), X.n_cols);
    for (int i = 0; i < pairs.size(); ++i)
        mid.row(i) = 0.5 * (X.row(pairs[i].first) + X.row(pairs[i].second));
}

// Uses the same pairs as the coordinates, so entry i belongs to row i of the middle surface. p
// must reach the highest node index in the pairs.
void OvpMechanicalInterface::fillMiddlePressure(const OvElement* e, const arma::vec& p, arma::vec& mid) const
{
    const QVector<QPair<int, int>> pairs = middlePairs(e);
    if (pairs.isEmpty()) {
        logger().log(ErrorLevel, QStringLiteral("OvpMechanicalInterface: Unsupported mesh dimension."));
        return;
    }
    mid.set_size(pairs.size());
    for (int i = 0; i < pairs.size(); ++i)
        mid(i) = 0.5 * (p(pairs[i].first) + p(pairs[i].second));
}

// Takes only the nodes that carry displacements, which can be fewer than the element has;
// evaluatePoints pads the vector to the width of B.
void OvpMechanicalInterface::fillElementDisplacements(const OvElement* e, arma::vec& u) const
{
    const int n = OvpMechanicKinematics::interfaceDisplacementNodes(e);
    u.set_size(n * nodeDim());
    fillElementNodeValues(svAc(0), e, u, n);
}

// Expects u ordered node by node: with d = 2, u(7) moves the second coordinate of node 3. Rows of
// X past the displacement nodes stay put.
void OvpMechanicalInterface::updateNodalCoordinates(const OvElement* e, arma::mat& X, const arma::vec& u) const
{
    const int d = nodeDim();
    const int n = OvpMechanicKinematics::interfaceDisplacementNodes(e);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < d; ++k)
            X(i, k) += u(i * d + k);
}

OvpFemPhysics::FemResultType OvpMechanicalInterface::fillElementData(const OvElement* element,
                                                                     OvpFemMatrixSet& matrices,
                                                                     OvpFemVectorSet& vectors)
{
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    // When neither result is asked for, evaluate is false: no material is called and no strain is
    // stored.
    return evaluatePoints(element, wantK ? &K : nullptr, wantFi ? &Fi : nullptr, wantK || wantFi);
}

bool OvpMechanicalInterface::calcDerivedResults(bool final)
{
    // A nonlinear step ends on its converged assembly; a linear solve
    // assembled the joints at the displacements before it: their jumps and
    // tractions follow the solved ones, from the previous state each time.
    if (final)
        return true;
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (e && e->isActive() && supportsCellType(e->type()) && evaluatePoints(e, nullptr, nullptr, true) != FemOk)
            return false;
    }
    return true;
}

// Adds the sums of c B' D B to K and c B' tau to Fi, either of which may be null; it never clears
// them. With both null and evaluate true it still updates strains and stresses, which is what
// calcDerivedResults needs.
OvpFemPhysics::FemResultType OvpMechanicalInterface::evaluatePoints(const OvElement* element, arma::mat* K,
                                                                    arma::vec* Fi, bool evaluate)
{
    const OvpInterfaceMaterial* material = interfaceMaterial(element);
    if (!material)
        return FemError;
    const bool wantK = K != nullptr;
    const bool wantFi = Fi != nullptr;
    const bool geometric = attribute(Geometric).toBool();
    const OvShape* shape = element->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!shape || !rule)
        return FemError;
    const int d = nodeDim();
    // Sized once per element: D B, like B, takes no memory per point.
    arma::mat X, Xm, J, B(d, element->numNodes() * d), DB(d, element->numNodes() * d);
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    arma::vec u, nat, N, delta, tau(d), e(2 * d);
    // The displacements are needed for the jumps or to move the nodes. In the geometric case X is
    // moved before the middle surface is taken from it, so the Jacobian, the normal and the area
    // follow the deformed joint.
    if (evaluate || geometric) {
        fillElementDisplacements(element, u);
        if (geometric)
            updateNodalCoordinates(element, X, u);
    }
    // int2dl6: the extra nodes' columns of B stay zero.
    if (u.n_elem < B.n_cols)
        u.resize(B.n_cols);
    // Integration runs over the middle surface because the two sides may coincide, where the full
    // cell would have no volume.
    fillMiddleCoordinates(element, X, Xm);
    arma::mat& D = dep();
    // Also when called outside an element loop.
    if (D.n_rows != arma::uword(d) || D.n_cols != arma::uword(d))
        D.set_size(d, d);
    OvpMechanicPoint* mp = mechanicPoint();
    const unsigned int mask = stress_state();
    for (int i = 0; i < rule->numPoints(); ++i) {
        mp->ip = i;
        double w = 0.0;
        rule->integrationPoint(i, nat, &w);
        shape->jacobian(nat, Xm, J, true);
        shape->shapeValues(nat, N);
        const double c = axisymmetricFactor(element, Xm, N) * shape->scaledJacobianDet(J) * w *
                         planeWidth(element, &nat, i);
        if (!evaluate)
            continue;
        // B maps the nodal displacements to the d components of the jump, so delta = B u is a jump
        // and not a displacement gradient.
        fillBuMatrix(element, shape, nat, Xm, N, J, B);
        delta = B * u;
        // The material and the accessors use 2d tensor components, 4 in the plane and 6 in space,
        // while the joint has only d. The split places the jumps in e, cleared first so that
        // nothing remains from the previous point.
        e.zeros();
        material->splitJoinTensorToInterface(element, e, delta, false);
        // Has to precede the constitutive call, which gets no strain argument and works from the
        // point's accessors.
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(element, i, e.memptr());
        // On failure the loop ends at once: K and Fi hold the earlier points' shares only, and the
        // caller must discard them.
        if (!material->mechanicalConstitutiveModel(element, D, mp, &nat, mask)) {
            logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model.")
                                           .arg(QString::fromLatin1(pluginName())));
            return FemResultType(1);
        }
        // Products of two factors, the scale on the transpose: added in place.
        if (wantK) {
            DB = D * B;
            *K += (c * B.t()) * DB;
        }
        if (wantFi) {
            // Read after the constitutive call, which updates it. The vector is a copy of the
            // stored values, and the join with true picks the d tractions out of its 2d
            // components.
            arma::vec stress(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(element, i, &nat), 2 * d);
            material->splitJoinTensorToInterface(element, stress, tau, true);
            *Fi += (c * B.t()) * tau;
        }
    }
    return FemOk;
}

// Does nothing unless the internal force is requested and a pressure is bound. It uses the same B
// as evaluatePoints, so the two contributions add up row by row.
OvpFemPhysics::FemResultType OvpMechanicalInterface::fillElementDataForLoads(const OvElement* element, int,
                                                                             OvpFemVectorSet& vectors)
{
    OvValueAccessor* pressure = loadAc(0);
    if (!vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR) || !pressure)
        return FemOk;
    arma::vec& F = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    const OvShape* shape = element->shape();
    const OvShape* linear = element->linearShape();
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!shape || !linear || !rule)
        return FemError;
    const int d = nodeDim();
    const int n = element->numNodes();
    const int m = isoParametric() ? n : element->geometry().numVertices();
    arma::vec p(m), pm, nat, phi, q(d, arma::fill::zeros);
    fillElementNodeValues(pressure, element, p, m);
    fillMiddlePressure(element, p, pm);
    arma::mat X, Xm, J, B(d, n * d);
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillMiddleCoordinates(element, X, Xm);
    // A vector already of the right size keeps what it holds and is added to; any other size is
    // replaced by zeros.
    if (F.n_elem != B.n_cols)
        F.zeros(B.n_cols);
    for (int i = 0; i < rule->numPoints(); ++i) {
        mechanicPoint()->ip = i;
        double w = 0.0;
        rule->integrationPoint(i, nat, &w);
        shape->jacobian(nat, Xm, J, true);
        linear->shapeValues(nat, phi);
        const double c = axisymmetricFactor(element, Xm, phi) * shape->scaledJacobianDet(J) * w *
                         planeWidth(element, &nat, i);
        fillBuMatrix(element, shape, nat, Xm, phi, J, B);
        // Only the last local component, the normal one, is loaded; the tangential entries of q
        // stay zero.
        q(d - 1) = arma::dot(phi, pm);
        // Subtracting gives B' (tau - p) together with the material's part: a normal traction of 5
        // under a pressure of 2 counts as 3.
        F -= B.t() * q * c;
    }
    return FemOk;
}

// The points' own items are added before the materials' history, and the first failure ends the
// call with what was added so far left in the dump.
bool OvpMechanicalInterface::addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group)
{
    if (!addPointStateItems(dump, fixedSize, group))
        return false;
    // Every material names the history it keeps ("savedGaussAttributes").
    for (OvpFemPhysicsCommonMaterial* m : materialList())
        if (m && !m->addStateItemsToGroup(dump, mesh(), fixedSize, group))
            return false;
    return true;
}
