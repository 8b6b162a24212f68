/*
 * Assembles the coupled velocity and pressure equations of Brinkman flow element by element.
 * fillElementData runs over the integration points, builds a velocity block and a coupling block
 * at each, and adds them to the element matrix, the internal force vector or both, at positions
 * taken from fillElementDofLists. That numbering must agree with the per-type maps of dofMapping.
 * Loaded borders go through fillElementDataForBc, which adds a nodal load and also records the
 * pressure of the border's vertices in _nodePressures. fixedNodalDofsBc later turns these records
 * into fixed pressures, so it reflects what has been stored since beforeElementStiffnessLoop last
 * cleared them.
 */
#include "hydraulics/OvpHydraulicBrinkmanFlow.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialBrinkman.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvCellGeometry.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"
#include "shape/OvShape.h"

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> hydraulicBrinkmanFlowDescription(const QMap<QString, QVariant>& base)
{
    // The base description is copied and extended, so its own state variables and conditions stay
    // in front. The velocity is appended with id 1, the index that svAc(1) and baseDof(1) rely on
    // elsewhere.
    QMap<QString, QVariant> d = base;
    d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_QUAD4, OV_QUAD8, OV_TRI3, OV_TRI6, OV_HEX8, OV_HEX20,
                                                              OV_TET4, OV_TET10}));
    Common::ValueList stateVars = Common::valueList(base.value("stateVars"));
    stateVars << value(1, "V", "Velocity", "m/s", {Common::named(shape(1, -2), Common::spaceComponents())}, always());
    d.insert("stateVars", QVariant::fromValue(stateVars));

    // Every condition built here is optional, as required is set to never().
    auto bc = [](int id, const char* type, int kind, int mode, const Common::ValueList& values) {
        Common::Bc b;
        b.id = id;
        b.type = QString::fromLatin1(type);
        b.bcType = kind;
        b.mode = mode;
        b.values = values;
        b.required = never();
        return b;
    };
    Common::BcList bcs = Common::bcList(base.value("bc"));
    // The value ids must match BrinkmanBcValueIndex in the header: 3, 4 and 5 are VelocityX to
    // VelocityZ, and 6 is LoadPressure. The accessors and the fixed dof lists look values up by
    // these numbers.
    bcs << bc(OvpHydraulicBrinkmanFlow::NodalVelocities, "nodal velocities", Common::Bc::Nodes, 2,
              {value(3, "vx", "Nodal velocity in x", "m/s", {shape(0)}, never()),
               value(4, "vy", "Nodal velocity in y", "m/s", {shape(0)}, never()),
               value(5, "vz", "Nodal velocity in z", "m/s", {shape(0)}, never())})
        << bc(OvpHydraulic::SurfacePoreFlow, "pressure load", Common::Bc::Border, 0,
              {value(6, "pl", "pressure", "kPa", {shape(0)}, always())});
    d.insert("bc", QVariant::fromValue(bcs));
    return d;
}

const char* const kUnsupported = "OvpHydraulicBrinkmanFlow: Unsuported material.";

}  // namespace

OvpHydraulicBrinkmanFlow::OvpHydraulicBrinkmanFlow(const char* type, OvSimulationData* simulationData,
                                                   const QString& id, const QString& typeName,
                                                   const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                                   const OvLogCategory& logger)
    : OvpHydraulic(type, simulationData, id, typeName, materialFactory, logger)
{
    // Null marks a map that dofMapping has not built yet, so every slot needs it before the first
    // lookup.
    for (auto& m : _maps)
        m.store(nullptr);
}

OvpHydraulicBrinkmanFlow::~OvpHydraulicBrinkmanFlow()
{
    // Slots of cell types that were never asked for are still null, and deleting null does
    // nothing.
    for (auto& m : _maps)
        delete m.load();
}

const QMap<QString, QVariant>* OvpHydraulicBrinkmanFlow::physicsMetaDataMap() const
{
    // Built on the first call and shared by all instances, so the returned pointer stays valid and
    // must not be deleted by the caller.
    static const QMap<QString, QVariant> description =
        hydraulicBrinkmanFlowDescription(*OvpHydraulic::physicsMetaDataMap());
    return &description;
}

// Looks the material up without logging, for callers that run per element or per point. Both the
// class and the type name must match, so a material class derived from this one under another type
// name gives null too.
const OvpHydraulicMaterialBrinkman* OvpHydraulicBrinkmanFlow::brinkmanMaterial(const OvElement* element) const
{
    const auto* m = dynamic_cast<const OvpHydraulicMaterialBrinkman*>(material(element));
    return m && m->typeName() == QLatin1String("brinkman") ? m : nullptr;
}

const OvpFemPhysicsCommonMaterial* OvpHydraulicBrinkmanFlow::loadedMaterial(const OvElement* element) const
{
    const OvpHydraulicMaterialBrinkman* m = brinkmanMaterial(element);
    if (!m)
        logger().log(ErrorLevel, QString::fromLatin1(kUnsupported));
    return m;
}

bool OvpHydraulicBrinkmanFlow::checkLoadedData()
{
    // It shares its condition id with "pressure load" and has no flux form here.
    return OvpHydraulic::checkLoadedData() && withoutSurfacePoreFlow();
}

// Must follow the same rule as dofMapping. An 8-node quad has 8 pressure nodes when isoparametric
// and 4, its vertices, otherwise.
int OvpHydraulicBrinkmanFlow::numPressureNodes(const OvElement* element) const
{
    return isoParametric() ? element->numNodes() : element->geometry().numVertices();
}

// Returns the node-to-dof map of a cell type, building it on first use without a lock. The object
// keeps ownership until its destructor. A map is never rebuilt, so nodeDim(), isoParametric() and
// the base dofs must be settled before the first call.
const OvElementDof* OvpHydraulicBrinkmanFlow::dofMapping(OvCellType type) const
{
    // Leaves before the type is used as an index into _maps.
    if (!supportsCellType(type))
        return nullptr;
    // The acquire load pairs with the releasing exchange below, so a thread that sees the pointer
    // also sees the finished map.
    std::atomic<OvElementDof*>& slot = _maps[type];
    if (OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    // The velocity before the pressure at every node, whatever the base dofs.
    QList<int> velocity;
    for (int c = 0; c < nodeDim(); ++c)
        velocity << baseDof(1) + c;
    const QList<int> both = QList<int>(velocity) << baseDof(0);
    OvElementDof* map = nullptr;
    if (isoParametric()) {
        map = new OvElementDof(type, both);
    } else {
        // Every node starts with velocity dofs only, then the vertices are overwritten with
        // velocity and pressure. This relies on the vertices being numbered before the other
        // nodes.
        map = new OvElementDof(type, velocity);
        const int vertices = OvCellGeometry::geometryInfo(type)->numVertices;
        for (int n = 0; n < vertices; ++n)
            map->setNodeDof(n, both);
    }
    OvElementDof* expected = nullptr;
    // A thread that lost the race uses the winner's map.
    if (!slot.compare_exchange_strong(expected, map, std::memory_order_acq_rel)) {
        // The failed exchange has written the winner's pointer into expected, and this thread's
        // own map was never published, so it can be deleted.
        delete map;
        return expected;
    }
    return map;
}

// Lists the positions of the velocity and pressure unknowns inside the element matrix. For an
// 8-node quad with d = 2 and nP = 4, node 0 has velocity 0, 1 and pressure 2, and node 3 has 9, 10
// and 11. Node 4 follows with 4 + 2 * 4 = 12 and 13, and node 7 ends at 19, which makes 20
// unknowns.
void OvpHydraulicBrinkmanFlow::fillElementDofLists(const OvElement* element, QList<int>& velocity,
                                                   QList<int>& pressure) const
{
    velocity.clear();
    pressure.clear();
    const int d = nodeDim(), n = element->numNodes(), nP = numPressureNodes(element);
    for (int j = 0; j < n; ++j) {
        // The first nP nodes take d + 1 places each. A later node j starts at (d + 1) * nP + d *
        // (j - nP), which reduces to nP + d * j.
        for (int c = 0; c < d; ++c)
            velocity << (j < nP ? (d + 1) * j + c : nP + d * j + c);
        if (j < nP)
            pressure << (d + 1) * j + d;
    }
}

bool OvpHydraulicBrinkmanFlow::fillInterpolationMatrices(arma::Mat<double>& Nv, arma::Mat<double>& Npm,
                                                         const arma::Col<double>& N, const arma::Col<double>& Np)
{
    // Zeroing keeps the caller's sizes. In dimensions other than 2 and 3 the matrices stay zero
    // and the result is still true.
    Nv.zeros();
    Npm.zeros();
    const int d = nodeDim();
    if (d != 2 && d != 3)
        return true;
    for (arma::uword j = 0; j < N.n_elem; ++j)
        for (int c = 0; c < d; ++c)
            Nv(c, d * j + c) = N(j);
    // The pressure value is repeated in each of the d rows: with d = 2, column j holds Np(j)
    // twice.
    for (arma::uword j = 0; j < Np.n_elem; ++j)
        for (int c = 0; c < d; ++c)
            Npm(c, j) = Np(j);
    return true;
}

// Computes one integration point's share of the velocity block, replacing whatever Kvv held. Rows
// and columns run node by node with the components together, so component a of node i is at d * i
// + a.
void OvpHydraulicBrinkmanFlow::fillBrinkmanMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                                  arma::Mat<double>& Kvv, const arma::Mat<double>& dN,
                                                  const arma::Col<double>& N, double dV)
{
    const OvpHydraulicMaterialBrinkman* m = brinkmanMaterial(element);
    // fillElementData has already turned such elements away, so this guards other callers.
    if (!m)
        throw std::runtime_error(kUnsupported);
    const int d = nodeDim();
    const arma::uword n = N.n_elem;
    arma::mat Kp(d, d, arma::fill::zeros);
    m->permeability(element, point, ip, Kp);
    // Throws when Kp is not symmetric positive definite.
    const arma::mat Kinv = arma::inv_sympd(Kp);
    const arma::mat viscous = dN.t() * dN * (dV * m->fluidEffectiveViscosity(element, point, ip));
    const arma::mat darcy = Kinv * (dV * m->fluidViscosity(element, point, ip));
    Kvv.zeros(n * d, n * d);
    // The viscous term per component, the Darcy term N N^T (x) mu K^-1.
    for (arma::uword j = 0; j < n; ++j)
        for (arma::uword i = 0; i < n; ++i) {
            // The Darcy part couples different components when the permeability has off-diagonal
            // terms, whereas the viscous part links equal components only. The Darcy value is
            // assigned and the viscous one added after it, so the order of the two statements
            // matters.
            const double nn = N(i) * N(j);
            for (int a = 0; a < d; ++a) {
                for (int b = 0; b < d; ++b)
                    Kvv(d * i + a, d * j + b) = nn * darcy(a, b);
                Kvv(d * i + a, d * j + a) += viscous(i, j);
            }
        }
}

// Computes one point's share of the pressure term in the momentum rows. With dV = 0.5, dN(c, i) =
// 2 and Np(j) = 0.25 the entry is -0.25.
void OvpHydraulicBrinkmanFlow::fillCouplingMatrix(const OvElement*, const arma::Col<double>*, int, arma::Mat<double>& G,
                                                  const arma::Mat<double>& dN, const arma::Col<double>& Np, double dV)
{
    const int d = nodeDim();
    // set_size leaves the entries undefined, which is fine because the loops write each of them.
    G.set_size(dN.n_cols * d, Np.n_elem);
    for (arma::uword j = 0; j < Np.n_elem; ++j)
        for (arma::uword i = 0; i < dN.n_cols; ++i)
            for (int c = 0; c < d; ++c)
                G(d * i + c, j) = -dV * dN(c, i) * Np(j);
}

// Adds to K, so one call per integration point sums up the integral.
void OvpHydraulicBrinkmanFlow::assembleElementMatrix(const OvElement*, arma::Mat<double>& K,
                                                     const arma::Mat<double>& Kvv, const arma::Mat<double>& G,
                                                     QList<int> velocity, QList<int> pressure)
{
    const int nV = int(Kvv.n_rows), nP = int(G.n_cols);
    for (int j = 0; j < nV; ++j)
        for (int i = 0; i < nV; ++i)
            K(velocity[i], velocity[j]) += Kvv(i, j);
    for (int j = 0; j < nP; ++j)
        for (int i = 0; i < nV; ++i) {
            // The coupling enters with opposite signs: for G(i, j) = -0.25 the momentum row gets
            // -0.25 and the continuity row +0.25. K is therefore not symmetric, and nothing is
            // added between two pressure dofs.
            K(velocity[i], pressure[j]) += G(i, j);
            K(pressure[j], velocity[i]) -= G(i, j);
        }
}

// The values must come in the row order of Kvv, node by node with components together, because
// assembleInternalForces multiplies the two.
void OvpHydraulicBrinkmanFlow::fillElementVelocity(const OvElement* element, arma::Col<double>& u)
{
    u.set_size(element->numNodes() * nodeDim());
    fillElementNodeValues(svAc(1), element, u, element->numNodes());
}

// Spreads a scalar node-by-node matrix over the velocity components without coupling them. With d
// = 2, A(0, 1) goes to (dofs[0], dofs[2]) and (dofs[1], dofs[3]). dofs must have the layout of the
// velocity list from fillElementDofLists.
void OvpHydraulicBrinkmanFlow::addComponentMatrix(const OvElement* element, arma::Mat<double>& K, arma::Mat<double> A,
                                                  QList<int> dofs)
{
    const int d = nodeDim(), n = element->numNodes();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < d && c < 3; ++c)
                K(dofs[d * i + c], dofs[d * j + c]) += A(i, j);
}

// Uses the same blocks and signs as assembleElementMatrix, so the forces stay consistent with the
// matrix. A sign changed in one must be changed in the other.
void OvpHydraulicBrinkmanFlow::assembleInternalForces(const OvElement*, arma::Col<double>& F, arma::Mat<double> Kvv,
                                                      arma::Mat<double> G, arma::Col<double> p, arma::Col<double> u,
                                                      QList<int> velocity, QList<int> pressure)
{
    // The rows of the element matrix: [Kvv G; -G^T 0] (u, p).
    const arma::vec r = Kvv * u + G * p;
    const arma::vec s = -G.t() * u;
    for (arma::uword i = 0; i < r.n_elem; ++i)
        F(velocity[int(i)]) += r(i);
    for (arma::uword j = 0; j < s.n_elem; ++j)
        F(pressure[int(j)]) += s(j);
}

void OvpHydraulicBrinkmanFlow::fillStorageCompMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                                     arma::Mat<double>& S, const arma::Col<double>& N, double dV)
{
    const OvpHydraulicMaterialBrinkman* m = brinkmanMaterial(element);
    // Without a brinkman material S keeps its n x n size but is all zero, unlike
    // fillBrinkmanMatrix, which throws.
    S = N * N.t() * (dV * (m ? m->fluidDensity(element, point, ip) : 0.0));
}

OvpFemPhysics::FemResultType OvpHydraulicBrinkmanFlow::fillElementData(const OvElement* element,
                                                                      OvpFemMatrixSet& matrices,
                                                                      OvpFemVectorSet& vectors)
{
    const OvShape* V = element->shape();
    const OvShape* P = pressureShape(element);
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    // Checked before any matrix is requested, so an unsuitable material ends as a logged error
    // instead of an exception from the point loop.
    if (!brinkmanMaterial(element)) {
        logger().log(ErrorLevel, QString::fromLatin1(kUnsupported));
        return FemError;
    }
    if (!V || !P || !rule)
        return FemError;
    const bool wantF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    arma::vec& F = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    // The C matrix is requested, but no term is added to it here, as the flow is steady.
    matrices.useMatrix(OVP_FEM_C_MATRIX, true, false);
    ElementWidth width(*this, element);
    QList<int> velocity, pressure;
    fillElementDofLists(element, velocity, pressure);
    arma::mat X, J, dN, Kvv, G;
    arma::vec xi, N, Np, p, u;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // The current solution is needed only for the internal forces.
    if (wantF) {
        fillElementPorePressure(element, p);
        fillElementVelocity(element, u);
    }
    // The loop is skipped when neither result is wanted.
    for (int i = 0; i < rule->numPoints() && (wantK || wantF); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        const double t = width.at(xi, i);
        V->jacobian(xi, X, J, true);
        // N has to be filled before dV, since the axisymmetric factor depends on it, and J before
        // both dV and the gradients.
        V->shapeValues(xi, N);
        const double dV = axisymmetricFactor(element, X, N) * V->scaledJacobianDet(J) * w * t;
        // The pressure may use a lower-order shape than the velocity, but both are evaluated at
        // the same point.
        P->shapeValues(xi, Np);
        fillGradientMatrix(V, xi, X, N, J, dN);
        fillBrinkmanMatrix(element, &xi, i, Kvv, dN, N, dV);
        fillCouplingMatrix(element, &xi, i, G, dN, Np, dV);
        if (wantF)
            assembleInternalForces(element, F, Kvv, G, p, u, velocity, pressure);
        if (wantK)
            assembleElementMatrix(element, K, Kvv, G, velocity, pressure);
    }
    // Only the requested results are tested for NaN or infinity.
    return finiteResult(element, (!wantK || K.is_finite()) && (!wantF || F.is_finite()));
}

// ---- boundary conditions ----

bool OvpHydraulicBrinkmanFlow::beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    // storeBorderPressure only adds, so old entries would enter the mean: a load raised from 10 to
    // 20 would give 15 in the next assembly.
    _nodePressures.clear();
    return OvpHydraulic::beforeElementStiffnessLoop(matrices, vectors);
}

OvpFemPhysics::FemResultType OvpHydraulicBrinkmanFlow::fillElementDataForBc(const OvElement* element,
                                                                           const OvBoundaryCondition* bc, int entry,
                                                                           int item, int border, OvpFemMatrixSet&,
                                                                           OvpFemVectorSet& vectors)
{
    const bool wantF = vectors.containsType(OVP_FEM_FORCE_VECTOR);
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    const int nV = element->numNodes() * nodeDim();
    // Kb only fills the signature of fillPressureLoadVector, which does not use it.
    arma::mat Kb(nV, nV, arma::fill::zeros);
    arma::vec Fb(nV, arma::fill::zeros);
    // Called even when no force vector is wanted, because it also records the border pressures.
    const FemResultType r = fillPressureLoadVector(element, bc, entry, item, border, Kb, Fb);
    if (r != FemOk)
        return r;
    QList<int> velocity, pressure;
    fillElementDofLists(element, velocity, pressure);
    // The load acts on the velocity rows only. Its pressure reaches the pressure dofs as fixed
    // values instead.
    if (wantF)
        for (int i = 0; i < nV; ++i)
            F(velocity[i]) += Fb(i);
    return FemOk;
}

OvpFemPhysics::FemResultType OvpHydraulicBrinkmanFlow::fillPressureLoadVector(const OvElement* element,
                                                                             const OvBoundaryCondition* bc,
                                                                             int entry, int item, int border,
                                                                             arma::Mat<double>&,
                                                                             arma::Col<double>& Fb)
{
    const int d = nodeDim(), n = element->numNodes();
    // Sized and zeroed before the early returns, so a condition that is not the pressure load adds
    // nothing and still gives FemOk.
    Fb.zeros(n * d);
    OvBoundaryConditionAccessor* ac = bcAc(LoadPressure);
    const OvShape* V = element->shape();
    if (!bc || bc != boundaryCondition(SurfacePoreFlow) || !ac)
        return FemOk;
    const OvBorderIntegrationRule* rule = borderIntegrationRule(element->type(), border);
    if (!V || !rule)
        return FemError;
    ElementWidth width(*this, element);
    const bool constant = constantBc(LoadPressure);
    // A constant load is read once here, any other is evaluated at each integration point below.
    double p = constant ? ac->scalarValue(entry, item) : 0.0;
    arma::mat Xc, Xr;
    element->fillNodeMatrix(nodeAc(), Xc, true, FILL_NODES);
    // The border scaling takes the node matrix in one orientation and the axisymmetric factor in
    // the other, the one fillElementData uses.
    Xr = Xc.t();
    arma::vec eta, xi, N, nb;
    for (int k = 0; k < rule->numPoints(); ++k) {
        double w = 0.0;
        rule->integrationPoint(k, eta, &w);
        // The rule gives points in border coordinates. The shape functions need them in those of
        // the element.
        rule->translatePoint(border, eta, xi);
        const double s = V->borderScalingFactor(border, eta, xi, Xc);
        V->shapeValues(xi, N);
        const double t = width.at(xi, -1);
        if (!constant)
            p = ac->scalarValueAt(entry, item, &xi);
        element->borderNormal(nodeAc(), border, &xi, nb);
        // The minus sign makes a positive pressure push against the normal. With p = 10, s = 2, nb
        // = (1, 0) and the other factors 1, f is -20, and a node with N = 0.5 gets (-10, 0).
        const double f = -axisymmetricFactor(element, Xr, N) * w * p * t * s;
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < d; ++c)
                Fb(d * j + c) += nb(c) * N(j) * f;
    }
    // A non-finite load leaves before anything is recorded for the vertices.
    if (!Fb.is_finite())
        return finiteResult(element, false);
    return storeBorderPressure(element, bc, entry, item, border);
}

// Expects the pressure load's accessor to exist, which fillPressureLoadVector has checked before
// calling.
OvpFemPhysics::FemResultType OvpHydraulicBrinkmanFlow::storeBorderPressure(const OvElement* element,
                                                                          const OvBoundaryCondition*, int entry,
                                                                          int item, int border)
{
    const OvCellGeometry geometry = element->geometry();
    if (geometry.isLine()) {
        logger().log(ErrorLevel, QStringLiteral("%1.fillBcElementData: Pressure Bc must be updated for 1D.")
                                     .arg(QString::fromLatin1(pluginName())));
        return FemError;
    }
    OvBoundaryConditionAccessor* ac = bcAc(LoadPressure);
    const bool constant = constantBc(LoadPressure);
    const int vertices = geometry.numVertices();
    const bool edge = geometry.isSurface();
    const int count = edge ? geometry.numEdgeNodes(border) : geometry.numFaceNodes(border);
    arma::vec nat;
    for (int j = 0; j < count; ++j) {
        const int local = edge ? geometry.edgeNode(border, j) : geometry.faceNode(border, j);
        // Mid-side and other non-vertex nodes are passed over.
        if (local >= vertices)
            continue;
        // A function is taken at the vertex it fixes.
        double p = 0.0;
        if (constant) {
            p = ac->scalarValue(entry, item);
        } else {
            element->shape()->nodeNaturalCoord(local, nat);
            p = ac->scalarValueAt(entry, item, &nat);
        }
        // The key is the mesh node index, so borders of neighbouring elements meet in one entry. A
        // new entry starts at sum 0 and count 0. Loads of 10 and 20 at a shared corner give sum 30
        // and count 2, hence the mean 15.
        QPair<double, int>& v = _nodePressures[element->nodeIndex(local)];
        v.first += p;
        v.second += 1;
    }
    return FemOk;
}

int OvpHydraulicBrinkmanFlow::numPressureNodes() const { return _nodePressures.size(); }

double OvpHydraulicBrinkmanFlow::pressureNodeValue(int node) const
{
    const auto it = _nodePressures.constFind(node);
    // An entry is created only together with its first count, so the divisor is at least 1.
    return it == _nodePressures.constEnd() ? 0.0 : it.value().first / it.value().second;
}

QList<int> OvpHydraulicBrinkmanFlow::pressureNodes() const { return _nodePressures.keys(); }

// Appends to the three lists in step and leaves earlier content alone. Without loaded borders it
// adds nothing and still returns true.
bool OvpHydraulicBrinkmanFlow::pressureLoadFixedDofs(int stateVariable, QList<int>& nodes, QList<int>& dofs,
                                                     QList<double>& values) const
{
    for (auto it = _nodePressures.constBegin(); it != _nodePressures.constEnd(); ++it) {
        nodes << it.key();
        dofs << baseDof(stateVariable);
        values << it.value().first / it.value().second;
    }
    return true;
}

bool OvpHydraulicBrinkmanFlow::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                                bool& allConstant) const
{
    bool pressures = true, velocities = true;
    // The components are value ids of the "nodal velocities" condition, and z is left out in 2D.
    QList<int> components{VelocityX, VelocityY};
    if (nodeDim() == 3)
        components << VelocityZ;
    // The calls are chained, so the first failure skips the rest and the lists may then be partly
    // filled.
    const bool ok = pressureLoadFixedDofs(0, nodes, dofs, values) &&
                    fillScalarFixedNodalBcLists(NodePorePressure, 0, 0, nodes, dofs, values, &pressures) &&
                    fillMultiScalarFixedNodalBcLists(NodalVelocities, components, 1, false, true, nodes, dofs,
                                                     values, &velocities);
    allConstant = pressures && velocities;
    return ok;
}

bool OvpHydraulicBrinkmanFlow::calcDerivedResults(bool) { return fillMissingNodeValues(svAc(0)); }
