/*
 * Integrates heat conduction, exchange and storage over the mid surface of interface cells and
 * spreads border and point loads onto their nodes. A small node layout pairs bottom, top and
 * middle nodes, so integrals use l face shape functions while the resulting blocks cover all m
 * element nodes. For an element, coefficients are read at each integration point, turned into a
 * point matrix, and summed into K and, times the nodal temperatures, into the internal vector.
 * Constant properties are tested once after loading; function values of the conductance and
 * transfer coefficient are tested during integration. Border loads integrate over one face, while
 * a point source is first projected onto the mid surface.
 */
#include "OvpThermoInterface.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvCellGeometry.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"
#include "shape/OvShape.h"

#include <QObject>

#include <cmath>

namespace {

using Common = OvpFemPhysicsCommon;

// Node layout of an interface cell: l face nodes; the top node paired with
// bottom node i; the middle-layer node of i (-1 without a middle layer).
struct Layout {
    // The brace lists in layoutOf fill the members in declaration order: l, threeLayer, twoD.
    // Reordering them would silently swap the two flags.
    int l = 0;
    bool threeLayer = false;
    // In 2D the top nodes run back against the bottom ones: with l = 2, node 0 pairs with 3 and
    // node 1 with 2. In 3D they run the same way: with l = 4, node 1 pairs with 5.
    int top(int i) const { return twoD ? 3 - i : i + l; }
    // Middle nodes follow both faces: 4 and 5 for INT2DL6, 8 to 11 for INT3DL12.
    int middle(int i) const { return threeLayer ? 2 * l + i : -1; }
    bool twoD = false;
};

// For other cell types the result is false and out keeps its old contents, so callers must test
// the result before using the layout.
bool layoutOf(OvCellType type, Layout& out)
{
    switch (type) {
    case OV_INT2DL4: out = {2, false, true}; return true;
    case OV_INT2DL6: out = {2, true, true}; return true;
    case OV_INT3DL8: out = {4, false, false}; return true;
    case OV_INT3DL6: out = {3, false, false}; return true;
    case OV_INT3DL12: out = {4, true, false}; return true;
    case OV_INT3DL9: out = {3, true, false}; return true;
    default: return false;
    }
}

// The face a border of the cell is: false when it is an end of the cell.
bool faceOfBorder(OvCellType type, int d, int border, const Layout& L, bool& top)
{
    // The border is an edge in 2D and a face in 3D, counted from 0. It qualifies when it has
    // exactly l nodes and they all belong to one side. An INT3DL8 side face also has four nodes,
    // but mixes both sides, so both flags drop to false.
    const OvCellGeometry g(type);
    const int count = d == 2 ? g.numEdges() : g.numFaces();
    if (border < 0 || border >= count)
        return false;
    const int n = d == 2 ? g.numEdgeNodes(border) : g.numFaceNodes(border);
    bool bottom = n == L.l, upper = n == L.l;
    for (int j = 0; j < n; ++j) {
        const int node = d == 2 ? g.edgeNode(border, j) : g.faceNode(border, j);
        bool isTop = false;
        for (int i = 0; i < L.l; ++i)
            isTop = isTop || L.top(i) == node;
        bottom = bottom && node < L.l;
        upper = upper && isTop;
    }
    // Meaningful only when the function returns true; for an end of the cell it is false, just as
    // for a bottom face.
    top = upper;
    return bottom || upper;
}

// The outward unit normal of a face from the mid-surface tangents (rows of
// J): the bottom face looks away from the top one.
void faceNormal(const arma::mat& J, bool top, arma::vec& nb)
{
    // A 2D bottom face running along (1, 0) gives (0, -1), pointing down. In 3D, tangents (1, 0,
    // 0) and (0, 1, 0) give (0, 0, -1). The top face flips the sign, which relies on its
    // coordinates being listed in the order of their bottom partners, so that both faces have the
    // same tangent direction.
    if (J.n_cols == 2)
        nb = {J(0, 1), -J(0, 0)};
    else
        nb = -arma::cross(arma::vec(J.row(0).t()), arma::vec(J.row(1).t()));
    // A collapsed face has no normal; its measure is 0 as well.
    const double length = arma::norm(nb);
    // Skipping the scaling for length 0 avoids a division by zero; nb then stays the zero vector.
    if (length > 0.0)
        nb *= top ? -1.0 / length : 1.0 / length;
}

// Builds the description of one property that may also be given as a function. The requirement
// arrives as an int and is cast back, so callers must pass a RequiredIf value.
Common::Value scalar(int id, const char* name, const char* description, const char* unit, int required)
{
    Common::ValueType t;
    t.functions = true;
    Common::Value v;
    v.id = id;
    v.name = QString::fromLatin1(name);
    v.description = QObject::tr(description);
    v.unit = QString::fromLatin1(unit);
    v.types = {t};
    v.required = Common::RequiredIf(required);
    return v;
}

}  // namespace

OvpThermoInterface::OvpThermoInterface(const char* typeName, OvSimulationData* simulation, const QString& id,
                                       const QString& description, const OvLogCategory& logger)
    : OvpHeatFemPhysics(typeName, simulation, id, description, logger)
{
}

OvpThermoInterface::~OvpThermoInterface()
{
    // The maps handed out by dofMapping belong to this object and die with it; callers must not
    // delete them or keep them longer. Unused slots are null, which delete accepts.
    for (auto& slot : _allNodeMaps)
        delete slot.load();
}

const QMap<QString, QVariant>* OvpThermoInterface::physicsMetaDataMap() const
{
    // Built on the first call and then shared by all objects of the class, so nothing specific to
    // one object may go in. The base map is copied first and stays unchanged.
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpHeatFemPhysics::physicsMetaDataMap();
        d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_INT2DL4, OV_INT2DL6, OV_INT3DL12, OV_INT3DL8,
                                                                  OV_INT3DL6, OV_INT3DL9}));
        Common::ValueList properties = Common::valueList(d.value("properties"));
        properties << scalar(InitiallyOpen, "Iopen", "Initially open interface", "", Common::RequiredIf::Always)
                   << scalar(LongitudinalConductance, "Kti", "Interface biot modulus", "W/K",
                             Common::RequiredIf::Always)
                   << scalar(TopHeatTransfer, "htc", "Heat transfer coefficient at top", "W/(m2.K)",
                             Common::RequiredIf::Never);
        // Inserting under an existing key replaces its value, so the list goes back as the base
        // properties plus the three appended here.
        d.insert("properties", QVariant::fromValue(properties));
        return d;
    }();
    return &description;
}

const OvElementDof* OvpThermoInterface::dofMapping(OvCellType type) const
{
    // Returns the base mapping unless the cell has a middle layer and the physics is not
    // isoparametric. In that case a map for temperature dof 0 is created on first use, one per
    // cell type, without a lock.
    Layout layout;
    if (isoParametric() || !layoutOf(type, layout) || !layout.threeLayer)
        return OvpHeatFemPhysics::dofMapping(type);
    // The middle layer carries temperatures in either case.
    std::atomic<OvElementDof*>& slot = _allNodeMaps[type];
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees a fully constructed map.
    if (OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    auto* map = new OvElementDof(type, QList<int>{baseDof(0)});
    OvElementDof* expected = nullptr;
    // Two threads may both build a map. The first exchange wins; the loser finds the winner's
    // pointer in expected, deletes its own copy and returns the winner's, so all threads share one
    // map.
    if (!slot.compare_exchange_strong(expected, map, std::memory_order_acq_rel)) {
        delete map;
        return expected;
    }
    return map;
}

double OvpThermoInterface::pointValue(int property, const OvElement* e, const arma::vec& point, int index,
                                      double fallback) const
{
    // The fallback covers a property that has no accessor at all; otherwise the accessor's value
    // is returned unchecked, and range tests are left to the callers.
    OvCellAccessor* ac = propertyAc(property);
    return ac ? ac->scalarValueAt(e, &point, index) : fallback;
}

double OvpThermoInterface::initiallyOpen(const OvElement* e, const arma::vec& point, int index) const
{
    return pointValue(InitiallyOpen, e, point, index, 1.0);
}

double OvpThermoInterface::longitudinalConductance(const OvElement* e, const arma::vec& point, int index) const
{
    return pointValue(LongitudinalConductance, e, point, index, 0.0);
}

double OvpThermoInterface::topHeatTransferCoefficient(const OvElement* e, const arma::vec& point, int index) const
{
    return pointValue(TopHeatTransfer, e, point, index, 0.0);
}

void OvpThermoInterface::fillInterfaceCoefficients(const OvElement* e, arma::vec& p, const arma::vec& point,
                                                   int index) const
{
    // Only a value of exactly 1 counts as open; anything else leaves the longitudinal term at 0.
    // The transfer coefficient applies in both states and serves both p(1) and p(2), so the two
    // halves of a three-layer cell get the same value.
    p.zeros(3);
    if (initiallyOpen(e, point, index) == 1.0)
        p(0) = longitudinalConductance(e, point, index);
    p(1) = p(2) = topHeatTransferCoefficient(e, point, index);
}

void OvpThermoInterface::fillInterfaceConductivityMatrix(const OvElement* e, arma::mat& Ke, const arma::mat& Bt,
                                                         const arma::vec& p, const arma::vec& N, double D) const
{
    // Each term has the form coefficient times B^T B, with B a row or matrix acting on the nodal
    // temperatures, so Ke is symmetric. Ke is zeroed first, so an unsupported type logs an error
    // and contributes nothing.
    Layout L;
    const int m = e->numNodes();
    Ke.zeros(m, m);
    if (!layoutOf(e->type(), L)) {
        logger().log(ErrorLevel, QObject::tr("Thermal interface: Unsupported interface type"));
        return;
    }
    const double alpha = p(0) * D, beta = p(1) * D, gamma = p(2) * D;
    // Rows: the operator applied to the nodal vector (mean, jumps).
    arma::mat BP(Bt.n_rows, m, arma::fill::zeros);
    arma::rowvec jump(m, arma::fill::zeros), toMiddleTop(m, arma::fill::zeros),
        toMiddleBottom(m, arma::fill::zeros);
    for (int i = 0; i < L.l; ++i) {
        if (L.threeLayer) {
            // Differences are middle minus face. The sign has no effect on Ke, because each row is
            // multiplied by itself.
            toMiddleTop(L.top(i)) -= N(i);
            toMiddleTop(L.middle(i)) += N(i);
            toMiddleBottom(i) -= N(i);
            toMiddleBottom(L.middle(i)) += N(i);
        } else {
            // Half of each partial goes to either node of a pair, so the gradient is that of the
            // mean temperature: 10 below and 20 above count as 15.
            BP.col(i) += 0.5 * Bt.col(i);
            BP.col(L.top(i)) += 0.5 * Bt.col(i);
            jump(i) -= N(i);
            jump(L.top(i)) += N(i);
        }
    }
    if (!L.threeLayer) {
        // For INT2DL4 at N = (1, 0), jump is -1 at node 0 and +1 at node 3. That puts +beta at
        // (0,0) and (3,3) and -beta at (0,3) and (3,0). The rows sum to zero, so equal face
        // temperatures exchange no heat.
        Ke = alpha * (BP.t() * BP) + beta * (jump.t() * jump);
        return;
    }
    Ke = beta * (toMiddleTop.t() * toMiddleTop) + gamma * (toMiddleBottom.t() * toMiddleBottom);
    // Longitudinal conduction acts on the middle nodes alone. It must be added, not assigned,
    // because the exchange terms already occupy the same entries.
    const arma::mat along = alpha * (Bt.t() * Bt);
    for (int i = 0; i < L.l; ++i)
        for (int j = 0; j < L.l; ++j)
            Ke(L.middle(i), L.middle(j)) += along(i, j);
}

void OvpThermoInterface::fillInterfaceCapacityMatrix(const OvElement* e, const arma::vec& point, int index,
                                                     arma::mat& Ce, const arma::vec& N, double D) const
{
    Layout L;
    const int m = e->numNodes();
    Ce.zeros(m, m);
    if (!layoutOf(e->type(), L)) {
        logger().log(ErrorLevel, QObject::tr("Thermal interface: Unsupported interface type"));
        return;
    }
    // A missing density or specific heat counts as 0, so the early return leaves a zero matrix.
    double f = pointValue(Density, e, point, index, 0.0) * pointValue(SpecificHeat, e, point, index, 0.0);
    if (f == 0.0)
        return;
    f *= D;
    arma::rowvec mean(m, arma::fill::zeros);
    for (int i = 0; i < L.l; ++i) {
        if (L.threeLayer) {
            for (int j = 0; j < L.l; ++j)
                Ce(L.middle(i), L.middle(j)) += f * N(i) * N(j);
        } else {
            // With N = (1, 0) and f = 1, nodes 0 and 3 of INT2DL4 each get 0.5 in mean, so Ce has
            // four entries of 0.25. They sum to 1, so the pair stores the full capacity once.
            mean(i) += 0.5 * N(i);
            mean(L.top(i)) += 0.5 * N(i);
        }
    }
    if (!L.threeLayer)
        Ce = f * (mean.t() * mean);
}

int OvpThermoInterface::valueRange(int property) const
{
    switch (property) {
    // No range applies because the value is only compared with 1, but checkedValue still rejects a
    // value that is not finite.
    case InitiallyOpen: return AnyValue;
    // A capacity of 0 is allowed: the mid surface then stores no heat.
    case Density:
    case SpecificHeat:
    case LongitudinalConductance:
    case TopHeatTransfer: return NonNegative;
    default: return OvpHeatFemPhysics::valueRange(property);
    }
}

bool OvpThermoInterface::checkLoadedData()
{
    if (!OvpHeatFemPhysics::checkLoadedData())
        return false;
    const OvCellGroupSet* groups = meshGroupSet();
    const int count = groups ? groups->numCells() : 0;
    for (int i = 0; i < count; ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        // Only constants can be tested without a point. Functions are skipped here, and a property
        // without an accessor has its fallback instead.
        for (int p : {InitiallyOpen, LongitudinalConductance, TopHeatTransfer}) {
            OvCellAccessor* ac = propertyAc(p);
            if (ac && !ac->isFunction(e) && !checkedValue(p, ac->scalarValueAt(e, nullptr, -1)))
                return false;
        }
    }
    return true;
}

OvpFemPhysics::FemResultType OvpThermoInterface::fillElementData(const OvElement* e, OvpFemMatrixSet& matrices,
                                                                 OvpFemVectorSet& vectors)
{
    Layout L;
    const OvShape* shape = e->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    // The shape must describe one face, with l functions. Its values index the bottom nodes
    // directly, and the partner nodes through the layout.
    if (!layoutOf(e->type(), L) || !shape || !rule || shape->numFunctions() != L.l)
        return FemError;
    const int d = nodeDim();
    const int m = e->numNodes();
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, wantFi);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, wantK, false);
    arma::mat& C = matrices.useMatrix(OVP_FEM_C_MATRIX, wantC, false);
    // Scratch storage kept per thread to avoid allocating for each element. Contents survive from
    // the previous element, so whatever is used must be set again; T is filled only when the
    // internal vector is wanted.
    thread_local arma::mat X, Xmid, J, Bt, Ke, Ce;
    thread_local arma::vec nat, N, p, T;
    if (wantFi) {
        Fi.zeros(m);
        T.set_size(m);
        fillElementNodeValues(svAc(0), e, T, m);
    }
    if (wantK)
        K.zeros(m, m);
    if (wantC)
        C.zeros(m, m);
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    Xmid.set_size(L.l, d);
    // Geometry comes from the average of paired face nodes; coordinates of middle-layer nodes play
    // no part.
    for (int i = 0; i < L.l; ++i)
        Xmid.row(i) = 0.5 * (X.row(i) + X.row(L.top(i)));
    for (int q = 0; q < rule->numPoints(); ++q) {
        double w = 0.0;
        rule->integrationPoint(q, nat, &w);
        shape->shapeValues(nat, N);
        shape->jacobian(nat, Xmid, J, true);
        const double h = planeWidth(e, &nat, q);
        if (d == 2 && !checkedValue(PlaneWidth, h))
            return FemError;
        // The bottom face's radius in "AxInterface": the first l nodes.
        const double D = axisymmetricFactor(e, X, N) * shape->scaledJacobianDet(J) * w * h;
        if (wantC) {
            fillInterfaceCapacityMatrix(e, nat, q, Ce, N, D);
            C += Ce;
        }
        if (wantK || wantFi) {
            shape->shapeCartesianPartialsFromJacobian(nat, J, Bt, true);
            fillInterfaceCoefficients(e, p, nat, q);
            // Testing p(1) is enough for both transfer entries, since p(2) is the same value.
            if (!checkedValue(LongitudinalConductance, p(0)) || !checkedValue(TopHeatTransfer, p(1)))
                return FemError;
            fillInterfaceConductivityMatrix(e, Ke, Bt, p, N, D);
            if (wantK)
                K += Ke;
            // Uses the same Ke as the stiffness, so the internal vector equals K T at the current
            // temperatures to rounding.
            if (wantFi)
                Fi += Ke * T;
        }
    }
    return FemOk;
}

int OvpThermoInterface::borderBlockSize(const OvElement* e) const
{
    // Covers all element nodes, because fillBorder writes in element numbering and leaves zeros at
    // the nodes off the loaded face.
    return e->numNodes();
}

OvpFemPhysics::FemResultType OvpThermoInterface::fillBorder(const OvElement* e, bool flux, int line, int index,
                                                            int border, const arma::mat& X, arma::mat& K,
                                                            arma::vec& F) const
{
    Layout L;
    bool top = false;
    const int d = nodeDim();
    const OvShape* shape = e->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    if (!layoutOf(e->type(), L) || !shape || !rule || shape->numFunctions() != L.l)
        return FemError;
    if (!faceOfBorder(e->type(), d, border, L, top)) {
        // Numbered from 1, as the mesh file's border lists.
        logger().log(ErrorLevel, QObject::tr("%1: Border %2 of an interface cell is not one of its faces.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(border + 1));
        return FemError;
    }
    thread_local arma::mat Xf, J;
    thread_local arma::vec nat, N, Nm, nb;
    thread_local BorderValues values;
    // Row i holds the face node belonging to bottom node i, also for the top face. In 2D the top
    // rows are nodes 3 and 2, which keeps the tangent direction that faceNormal expects.
    Xf.set_size(L.l, d);
    for (int i = 0; i < L.l; ++i)
        Xf.row(i) = X.row(top ? L.top(i) : i);
    // Constant values are read once before the loop; otherwise they are read again at each
    // integration point.
    const bool constant = constantBorderValues(flux);
    if (constant && !readBorderValues(flux, line, index, nullptr, values))
        return FemError;
    for (int q = 0; q < rule->numPoints(); ++q) {
        double w = 0.0;
        rule->integrationPoint(q, nat, &w);
        shape->shapeValues(nat, N);
        shape->jacobian(nat, Xf, J, true);
        const double h = planeWidth(e, &nat, -1);
        if (!constant && !readBorderValues(flux, line, index, &nat, values))
            return FemError;
        if (d == 2 && !checkedValue(PlaneWidth, h))
            return FemError;
        // Without a direction nb may still hold a normal from an earlier call; addBorderPoint does
        // not read it then.
        if (flux && values.withDirection)
            faceNormal(J, top, nb);
        // Spreads the l face values over the m element nodes. The zeros elsewhere keep the
        // products in addBorderPoint confined to this face.
        Nm.zeros(e->numNodes());
        for (int i = 0; i < L.l; ++i)
            Nm(top ? L.top(i) : i) = N(i);
        // The face's own radius in "AxInterface", for flux and convection alike.
        addBorderPoint(flux, values, axisymmetricFactor(e, Xf, N) * w * h * shape->scaledJacobianDet(J), Nm, nb,
                       K, F);
    }
    return FemOk;
}

OvpFemPhysics::FemResultType OvpThermoInterface::fillPointGeneration(const OvElement* e, int line,
                                                                     const arma::mat& X, arma::vec& F) const
{
    Layout L;
    const int d = nodeDim();
    const OvShape* shape = e->shape();
    OvBoundaryConditionAccessor* position = bcAc(6);
    OvBoundaryConditionAccessor* rate = bcAc(5);
    if (!layoutOf(e->type(), L) || !shape || shape->numFunctions() != L.l || !position || !rate)
        return FemError;
    arma::mat Xmid(L.l, d), J;
    for (int i = 0; i < L.l; ++i)
        Xmid.row(i) = 0.5 * (X.row(i) + X.row(L.top(i)));
    // The location supplies d coordinates, which are projected onto the mid surface to find the
    // shape values that distribute the source.
    const double* p = position->value(line, 0);
    arma::vec x(d), nat, N, r;
    for (int i = 0; i < d; ++i)
        x(i) = p[i];
    // The closest point of the mid surface (Gauss-Newton; one step for a
    // flat face); the source must lie on it, within the cell.
    shape->naturalCenter(nat);
    // A length scale from the largest coordinates, so the distance tolerance below is relative for
    // large models and absolute near the origin.
    const double size = arma::abs(Xmid).max() + arma::norm(x, "inf");
    bool onSurface = false;
    for (int it = 0; it < 25 && !onSurface; ++it) {
        shape->shapeValues(nat, N);
        shape->jacobian(nat, Xmid, J, true);
        r = x - Xmid.t() * N;
        arma::vec step;
        // Solves the normal equations for the step along the surface. Degenerate tangents make the
        // solve fail, which ends the loop with onSurface still false and so leads to the error
        // below.
        if (!arma::solve(step, J * J.t(), J * r))
            break;
        nat += step;
        // This only records convergence; the distance is tested after the loop. A flat face with a
        // constant Jacobian lands in the first step and needs a second, nearly zero one to pass.
        onSurface = arma::norm(step, "inf") < 1e-12;
    }
    // The last step moved nat, so N and r must be evaluated again. A clearly negative shape value
    // means the point lies outside the cell; the small tolerance admits points on its edges and
    // corners.
    shape->shapeValues(nat, N);
    r = x - Xmid.t() * N;
    if (!onSurface || arma::norm(r) > 1e-9 * (1.0 + size) || N.min() < -1e-9) {
        logger().log(ErrorLevel, QObject::tr("OvpHeatFemPhysics: Point generation coordinate is outside referenced "
                                             "cell."));
        return FemError;
    }
    const double h = planeWidth(e, &nat, -1);
    // The rate may have either sign, so a heat sink is accepted. No weight or surface measure
    // enters, because the source sits at a single point.
    const double g = rate->scalarValueAt(line, 0, &nat);
    if (!checkedBcValue("pG", g, false) || (d == 2 && !checkedValue(PlaneWidth, h)))
        return FemError;
    // On the mean of the faces, or on the middle layer that carries the
    // capacity and the longitudinal conductance.
    const double c = g * h * axisymmetricFactor(e, Xmid, N);
    F.zeros(e->numNodes());
    for (int i = 0; i < L.l; ++i) {
        if (L.threeLayer) {
            F(L.middle(i)) = c * N(i);
        } else {
            // On a mid line from (0, 0) to (2, 0) with linear shapes, a source at (1.5, 0) has N =
            // (0.25, 0.75). Nodes 0 and 3 get 0.125 c each, nodes 1 and 2 get 0.375 c each, and
            // the sum is c.
            F(i) = 0.5 * c * N(i);
            F(L.top(i)) = 0.5 * c * N(i);
        }
    }
    return FemOk;
}
