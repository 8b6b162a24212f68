/*
 * Builds the element matrices and force vector for pressure flow in interface elements whose two
 * faces are joined node by node. The table from layout() names the bottom, top and mid-plane node
 * of each facing pair, and the geometry, leak-off and storage terms all rest on it. Loading sets
 * the starting aperture at each integration point, and a data check refuses unsuitable elements,
 * materials and values. fillElementData() then loops over the same points, has the helpers build
 * one point's share and adds it up. The dof maps are the shared state: one per cell type, built on
 * demand and owned by the object.
 */
#include "hydraulics/OvpHydraulicInterface.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpMaterialInterfaceFlow.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvCellGeometry.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"
#include "shape/OvShape.h"

#include <cmath>

namespace {

using namespace OvpHydraulicDescription;

// insert() replaces a key that exists, so cell types of the base give way to this list, while its
// properties are kept and extended by one. The new entry carries the number 3, the value of
// InitiallyOpen, by which initiallyOpen() looks it up; the two have to change together.
QMap<QString, QVariant> hydraulicInterfaceDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_INT2DL4, OV_INT2DL6, OV_INT3DL12, OV_INT3DL8,
                                                              OV_INT3DL6, OV_INT3DL9}));
    Common::ValueList properties = Common::valueList(base.value("properties"));
    properties << value(3, "Iopen", "Initially open interface", "", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

// The facing pairs (bottom, top) and the mid-plane node of each pair (-1: none).
struct Layout {
    int pairs = 0;
    int bottom[4] = {};
    int top[4] = {};
    int mid[4] = {-1, -1, -1, -1};
    bool supported = false;
    // Testing the first pair is enough, because layout() sets a mid node for all pairs of a type
    // or for none.
    bool midPlane() const { return mid[0] >= 0; }
};

// In the 2D types bottom nodes 0 and 1 face top nodes 3 and 2. The 3D types number both faces in
// the same order, so the partner of node i is i + 4, or i + 3 for int3dl6. Any other type, int3dl9
// among them, comes back with no pairs and supported false.
Layout layout(OvCellType type)
{
    Layout l;
    switch (type) {
    case OV_INT2DL4:
    case OV_INT2DL6:
        l.pairs = 2;
        l.bottom[0] = 0, l.top[0] = 3, l.bottom[1] = 1, l.top[1] = 2;
        if (type == OV_INT2DL6)
            l.mid[0] = 4, l.mid[1] = 5;
        l.supported = true;
        break;
    case OV_INT3DL8:
    case OV_INT3DL12:
        l.pairs = 4;
        for (int i = 0; i < 4; ++i) {
            l.bottom[i] = i, l.top[i] = i + 4;
            if (type == OV_INT3DL12)
                l.mid[i] = 8 + i;
        }
        l.supported = true;
        break;
    case OV_INT3DL6:
        l.pairs = 3;
        for (int i = 0; i < 3; ++i)
            l.bottom[i] = i, l.top[i] = i + 3;
        l.supported = true;
        break;
    default:
        break;
    }
    return l;
}

const char* const kUnsupported = "Hydraulic interface: Unsupported interface type";

}  // namespace

OvpHydraulicInterface::OvpHydraulicInterface(const char* type, OvSimulationData* simulationData, const QString& id,
                                             const QString& typeName,
                                             const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                             const OvLogCategory& logger)
    : OvpHydraulic(type, simulationData, id, typeName, materialFactory, logger)
{
    // dofMapping() and the destructor both read these slots, and before C++20 a
    // default-constructed atomic holds no defined value.
    for (auto& m : _maps)
        m.store(nullptr);
}

OvpHydraulicInterface::~OvpHydraulicInterface()
{
    // Slots whose type was never asked for are still null, and deleting null does nothing.
    for (auto& m : _maps)
        delete m.load();
}

const QMap<QString, QVariant>* OvpHydraulicInterface::physicsMetaDataMap() const
{
    // Built at the first call and shared by all instances. The base is called by its qualified
    // name, since a plain virtual call would come back here.
    static const QMap<QString, QVariant> description =
        hydraulicInterfaceDescription(*OvpHydraulic::physicsMetaDataMap());
    return &description;
}

// Decides both the length of the pressure vector, through pressureNodes(), and the nodes that get
// unknowns in dofMapping(), so the two stay in step. Types with mid-plane nodes have to return
// true: nodes 4 and 5 of int2dl6 need matrices with six rows.
bool OvpHydraulicInterface::allNodesCarryPressure(OvCellType type) const
{
    return isoParametric() || type == OV_INT2DL6 || type == OV_INT3DL12 || type == OV_INT3DL9;
}

int OvpHydraulicInterface::pressureNodes(const OvElement* element) const
{
    return allNodesCarryPressure(element->type()) ? element->numNodes() : element->geometry().numVertices();
}

// Row j belongs to pair j and column n to node n, so a map times the nodal values gives one value
// per pair. For int2dl4, row 0 has Tb(0, 0) = 1, Tt(0, 3) = 1 and T(0, 0) = T(0, 3) = 0.5;
// pressures of 2 at node 0 and 4 at node 3 give 3 on the mid-plane. m has to exceed the largest
// node number of the layout.
bool OvpHydraulicInterface::fillInterfaceMaps(OvCellType type, int m, arma::Mat<double>& Tb, arma::Mat<double>& Tt,
                                              arma::Mat<double>& T) const
{
    const Layout l = layout(type);
    Tb.zeros(l.pairs, m);
    Tt.zeros(l.pairs, m);
    T.zeros(l.pairs, m);
    if (!l.supported) {
        logger().log(ErrorLevel, QString::fromLatin1(kUnsupported));
        return false;
    }
    for (int j = 0; j < l.pairs; ++j) {
        Tb(j, l.bottom[j]) = 1.0;
        Tt(j, l.top[j]) = 1.0;
        if (l.midPlane()) {
            T(j, l.mid[j]) = 1.0;
        } else {
            T(j, l.bottom[j]) = T(j, l.top[j]) = 0.5;
        }
    }
    return true;
}

bool OvpHydraulicInterface::hasMidPlaneNodes(OvCellType type) { return layout(type).midPlane(); }

const OvElementDof* OvpHydraulicInterface::dofMapping(OvCellType type) const
{
    if (!supportsCellType(type))
        return nullptr;
    // The map is built without a lock. This acquire load pairs with the release in the exchange
    // below, so a thread that sees the pointer also sees the finished map.
    std::atomic<OvElementDof*>& slot = _maps[type];
    if (OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    // Every state variable at every pressure node, in list order.
    QList<int> dofs;
    for (int i = 0; i < svCount(); ++i)
        dofs << baseDof(i);
    const int vertices = OvCellGeometry::geometryInfo(type)->numVertices;
    const bool all = allNodesCarryPressure(type);
    OvElementDof* map = nullptr;
    if (all) {
        map = new OvElementDof(type, dofs);
    } else {
        // Start with no unknowns at any node, then give them to the vertices alone.
        map = new OvElementDof(type, QList<int>());
        for (int n = 0; n < vertices; ++n)
            map->setNodeDof(n, dofs);
    }
    OvElementDof* expected = nullptr;
    // A thread that lost the race uses the winner's map.
    if (!slot.compare_exchange_strong(expected, map, std::memory_order_acq_rel)) {
        // The failed exchange has put the stored pointer into expected. The local map was never
        // published, so no other thread can hold it.
        delete map;
        return expected;
    }
    return map;
}

bool OvpHydraulicInterface::isInterfaceMaterial(const OvpFemPhysicsCommonMaterial* m) const
{
    // The cast also admits derived classes, so the type name has to match as well. A null m fails
    // the cast, which spares the callers a null test.
    return dynamic_cast<const OvpMaterialInterfaceFlow*>(m) && m->typeName() == QLatin1String("interfaceFlow");
}

const OvpMaterialInterfaceFlow* OvpHydraulicInterface::interfaceMaterial(const OvElement* element) const
{
    const OvpFemPhysicsCommonMaterial* m = material(element);
    return isInterfaceMaterial(m) ? static_cast<const OvpMaterialInterfaceFlow*>(m) : nullptr;
}

bool OvpHydraulicInterface::initialAperture(const OvElement* element, const arma::Col<double>* point, int ip) const
{
    const OvpMaterialInterfaceFlow* m = interfaceMaterial(element);
    return m && m->initialCondition(element, point, ip);
}

const OvpFemPhysicsCommonMaterial* OvpHydraulicInterface::loadedMaterial(const OvElement* element) const
{
    const OvpMaterialInterfaceFlow* m = interfaceMaterial(element);
    // The message counts elements from 1: id 0 is reported as element 1.
    if (!m)
        logger().log(ErrorLevel, QStringLiteral("%1: Interface element %2 needs an interfaceFlow material.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(element->id() + 1));
    return m;
}

bool OvpHydraulicInterface::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes)
{
    // The order matters: apertures are initialised only after the base has loaded the attributes,
    // and not at all when that fails.
    return OvpHydraulic::checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes) && setInitialConditions();
}

bool OvpHydraulicInterface::checkLoadedData()
{
    // The base's border integral has one entry per function of the cell's
    // shape, not per pressure node of the interface: no vector would fit.
    if (!withoutSurfacePoreFlow())
        return false;
    const QString plugin = QString::fromLatin1(pluginName());
    const OvCellGroupSet* groups = meshGroupSet();
    const int n = groups ? groups->numCells() : 0;
    for (int i = 0; i < n; ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        if (e->type() == OV_INT3DL9) {
            logger().log(ErrorLevel, QStringLiteral("%1: Interface type int3dl9 is not supported by physics '%2'.")
                                         .arg(plugin, id()));
            return false;
        }
        // loadedMaterial() is virtual, so a derived physics has its own kind of material demanded
        // here.
        const OvpFemPhysicsCommonMaterial* m = loadedMaterial(e);
        if (!m || !m->checkLoadedData(e))
            return false;
        // Values given by a function are not tested here. The width counts only in 2D and must be
        // positive, while "Iopen" need only be finite: a width of 0 is refused, an "Iopen" of 0
        // passes.
        for (int k : {int(PlaneWidth), int(InitiallyOpen)}) {
            OvCellAccessor* ac = propertyAc(k);
            if (!ac || ac->isFunction(e) || (k == PlaneWidth && nodeDim() != 2))
                continue;
            const double v = ac->scalarValueAt(e, nullptr, -1);
            if (std::isfinite(v) && (k != PlaneWidth || v > 0.0))
                continue;
            logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                         .arg(plugin, ac->info()->id(), id())
                                         .arg(v));
            return false;
        }
    }
    return true;
}

bool OvpHydraulicInterface::setInitialConditions()
{
    const OvCellGroupSet* groups = meshGroupSet();
    const int n = groups ? groups->numCells() : 0;
    arma::vec xi;
    for (int c = 0; c < n; ++c) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(c));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        // The same rule and point index are used in fillElementData(), so the states set here
        // belong to the points evaluated there.
        const OvIntegrationRule* rule = elementIntegrationRule(e->type());
        if (!loadedMaterial(e) || !rule)
            return false;
        for (int i = 0; i < rule->numPoints(); ++i) {
            double w = 0.0;
            rule->integrationPoint(i, xi, &w);
            if (!initialAperture(e, &xi, i))
                return false;
        }
    }
    return true;
}

bool OvpHydraulicInterface::addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group)
{
    // Materials of another kind are passed over. The first refusal ends the loop, and later
    // materials are then not added.
    for (OvpFemPhysicsCommonMaterial* m : materialList())
        if (isInterfaceMaterial(m) && !m->addStateItemsToGroup(dump, mesh(), fixedSize, group))
            return false;
    return true;
}

// Uses the face nodes even for types with mid-plane nodes, whose own coordinates therefore do not
// affect Xm. A bottom node at y = 0 and a top node at y = 0.2 give a middle of 0.1.
void OvpHydraulicInterface::fillMiddleCoordinates(const OvElement* element, arma::Mat<double> X,
                                                  arma::Mat<double>& Xm) const
{
    const Layout l = layout(element->type());
    Xm.set_size(l.pairs, X.n_cols);
    for (int i = 0; i < l.pairs; ++i)
        Xm.row(i) = 0.5 * (X.row(l.bottom[i]) + X.row(l.top[i]));
}

void OvpHydraulicInterface::fillElementPorePressure(const OvElement* element, arma::Col<double>& p)
{
    // The length has to match the columns of the flow matrix, as fillElementData() multiplies the
    // two.
    p.set_size(pressureNodes(element));
    fillElementNodeValues(svAc(0), element, p, int(p.n_elem));
}

double OvpHydraulicInterface::initiallyOpen(const OvElement* element, const arma::Col<double>* point, int ip) const
{
    OvCellAccessor* ac = propertyAc(InitiallyOpen);
    return ac ? ac->scalarValueAt(element, point, ip) : 1.0;
}

bool OvpHydraulicInterface::fillInterfaceHydraulicProperties(const OvElement* element, arma::Col<double>& P,
                                                             const arma::Col<double>* point, int ip) const
{
    const OvpMaterialInterfaceFlow* m = interfaceMaterial(element);
    if (!m)
        return false;
    P.zeros(3);
    // Only a value of exactly 1 counts as open, so 0.5 is treated as closed. A closed point keeps
    // P(0) = 0 and has no flow along the interface, while leak-off across it still acts.
    if (initiallyOpen(element, point, ip) == 1.0)
        P(0) = m->cubicLaw(element, point, ip);
    P(1) = m->leakoffTop(element, point, ip);
    P(2) = m->leakoffBottom(element, point, ip);
    return P.is_finite();
}

void OvpHydraulicInterface::fillInterfaceFlowMatrix(const OvElement* element, arma::Mat<double>& Ke,
                                                    arma::Mat<double> B, arma::Col<double> P, arma::Col<double> N,
                                                    double w)
{
    const int m = pressureNodes(element);
    Ke.zeros(m, m);
    const Layout l = layout(element->type());
    if (!l.supported) {
        logger().log(ErrorLevel, QString::fromLatin1(kUnsupported));
        return;
    }
    const double kL = P(0), ct = P(1), cb = P(2);
    // Still one row per pair, not per node: A or the mid-node indices below carry it to the
    // element's m unknowns.
    const arma::mat BB = B.t() * B * (kL * w);
    if (!l.midPlane()) {
        // Along the mean of the faces; leak-off between the faces (top coefficient).
        arma::mat A(l.pairs, m, arma::fill::zeros), D(l.pairs, m, arma::fill::zeros);
        // A averages each pair and D takes top minus bottom. In int2dl4 an entry NN(0, 0) = k adds
        // k at (0, 0) and (3, 3) and -k at (0, 3) and (3, 0), so equal pressures on both faces
        // cause no exchange.
        for (int j = 0; j < l.pairs; ++j) {
            A(j, l.bottom[j]) = A(j, l.top[j]) = 0.5;
            D(j, l.bottom[j]) = -1.0;
            D(j, l.top[j]) = 1.0;
        }
        const arma::mat NN = N * N.t() * (ct * w);
        Ke = A.t() * BB * A + D.t() * NN * D;
        return;
    }
    // Mid minus top and mid minus bottom for each pair. The rows sum to zero, so a uniform
    // pressure causes no leak-off, and the faces are linked only through the mid-plane nodes.
    arma::mat Dt(l.pairs, m, arma::fill::zeros), Db(l.pairs, m, arma::fill::zeros);
    for (int i = 0; i < l.pairs; ++i) {
        for (int j = 0; j < l.pairs; ++j)
            Ke(l.mid[i], l.mid[j]) += BB(i, j);
        Dt(i, l.top[i]) = -1.0;
        Dt(i, l.mid[i]) = 1.0;
        Db(i, l.bottom[i]) = -1.0;
        Db(i, l.mid[i]) = 1.0;
    }
    const arma::mat NN = N * N.t() * w;
    Ke += Dt.t() * NN * Dt * ct + Db.t() * NN * Db * cb;
}

void OvpHydraulicInterface::fillStorageCompMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                                  arma::Mat<double>& S, const arma::Col<double>& N, double w)
{
    const int m = pressureNodes(element);
    S.zeros(m, m);
    const OvpMaterialInterfaceFlow* mat = interfaceMaterial(element);
    const double M = mat ? mat->interfaceBiotModulus(element, point, ip) : 0.0;
    // A modulus of 0 means no storage, and returning here also avoids the division w / M. S is
    // already cleared, so the caller adds zeros.
    if (M == 0.0)
        return;
    const Layout l = layout(element->type());
    if (!l.supported) {
        logger().log(ErrorLevel, QString::fromLatin1(kUnsupported));
        return;
    }
    const arma::mat NN = N * N.t() * (w / M);
    if (l.midPlane()) {
        for (int i = 0; i < l.pairs; ++i)
            for (int j = 0; j < l.pairs; ++j)
                S(l.mid[i], l.mid[j]) += NN(i, j);
        return;
    }
    arma::mat A(l.pairs, m, arma::fill::zeros);
    // In int2dl4 an entry NN(0, 0) = s becomes s / 4 at each of the four entries that join nodes 0
    // and 3, so the total stays s.
    for (int j = 0; j < l.pairs; ++j)
        A(j, l.bottom[j]) = A(j, l.top[j]) = 0.5;
    S = A.t() * NN * A;
}

OvpFemPhysics::FemResultType OvpHydraulicInterface::fillElementData(const OvElement* element,
                                                                   OvpFemMatrixSet& matrices,
                                                                   OvpFemVectorSet& vectors)
{
    const OvShape* G = element->shape();
    const OvShape* SP = pressureShape(element);
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!interfaceMaterial(element) || !G || !SP || !rule)
        return FemError;
    const bool wantF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    arma::vec& Fe = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& Ke = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    arma::mat& Ce = matrices.useMatrix(OVP_FEM_C_MATRIX, true, false);
    ElementWidth width(*this, element);
    arma::mat X, Xm, J, B, S, K;
    arma::vec xi, N, scratch, P, p;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillMiddleCoordinates(element, X, Xm);
    if (wantF)
        fillElementPorePressure(element, p);
    for (int i = 0; i < rule->numPoints(); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        const double t = width.at(xi, i);
        SP->shapeValues(xi, N);
        G->jacobian(xi, Xm, J, true);
        // f gathers all the weights of the point: axisymmetric factor, determinant, rule weight
        // and width. The helpers apply it once, so N and B must stay unweighted.
        const double f = axisymmetricFactor(element, X, N) * G->scaledJacobianDet(J) * w * t;
        if (wantC) {
            fillStorageCompMatrix(element, &xi, i, S, N, f);
            Ce += S;
        }
        if (!wantK && !wantF)
            continue;
        fillGradientMatrix(SP, xi, X, scratch, J, B);
        if (!fillInterfaceHydraulicProperties(element, P, &xi, i))
            return finiteResult(element, false);
        // Needed for the force alone too, since that is K * p. The helper clears K on entry, so
        // each pass adds only its own point.
        fillInterfaceFlowMatrix(element, K, B, P, N, f);
        if (wantK)
            Ke += K;
        if (wantF)
            Fe += K * p;
    }
    // Only requested arrays are tested, because the others receive no contributions above.
    return finiteResult(element, (!wantK || Ke.is_finite()) && (!wantC || Ce.is_finite()) &&
                                     (!wantF || Fe.is_finite()));
}
