#include "OvpThermoInterface.h"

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

#include <QObject>

#include <cmath>

namespace {

using Common = OvpFemPhysicsCommon;

// Node layout of an interface cell: l face nodes; the top node paired with
// bottom node i; the middle-layer node of i (-1 without a middle layer).
struct Layout {
    int l = 0;
    bool threeLayer = false;
    int top(int i) const { return twoD ? 3 - i : i + l; }
    int middle(int i) const { return threeLayer ? 2 * l + i : -1; }
    bool twoD = false;
};

bool layoutOf(OvCellType type, Layout& out)
{
    switch (type) {
    case OV_INT2DL4: out = {2, false, true}; return true;
    case OV_INT2DL6: out = {2, true, true}; return true;
    case OV_INT3DL8: out = {4, false, false}; return true;
    case OV_INT3DL6: out = {3, false, false}; return true;
    case OV_INT3DL12: out = {4, true, false}; return true;
    default: return false;
    }
}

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
    for (auto& slot : _allNodeMaps)
        delete slot.load();
}

const QMap<QString, QVariant>* OvpThermoInterface::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpHeatFemPhysics::physicsMetaDataMap();
        // No int3dl9: neither operator serves its middle nodes.
        d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_INT2DL4, OV_INT2DL6, OV_INT3DL12, OV_INT3DL8,
                                                                  OV_INT3DL6}));
        Common::ValueList properties = Common::valueList(d.value("properties"));
        properties << scalar(InitiallyOpen, "Iopen", "Initially open interface", "", Common::RequiredIf::Always)
                   << scalar(LongitudinalConductance, "Kti", "Interface longitudinal conductance", "W/K",
                             Common::RequiredIf::Always)
                   << scalar(TopHeatTransfer, "htc", "Heat transfer coefficient at top", "W/(m2.K)",
                             Common::RequiredIf::Never);
        d.insert("properties", QVariant::fromValue(properties));
        return d;
    }();
    return &description;
}

const OvElementDof* OvpThermoInterface::dofMapping(OvCellType type) const
{
    Layout layout;
    if (isoParametric() || !layoutOf(type, layout) || !layout.threeLayer)
        return OvpHeatFemPhysics::dofMapping(type);
    // The middle layer carries temperatures in either case.
    std::atomic<OvElementDof*>& slot = _allNodeMaps[type];
    if (OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    auto* map = new OvElementDof(type, QList<int>{baseDof(0)});
    OvElementDof* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, map, std::memory_order_acq_rel)) {
        delete map;
        return expected;
    }
    return map;
}

double OvpThermoInterface::pointValue(int property, const OvElement* e, const arma::vec& point, int index,
                                      double fallback) const
{
    OvCellAccessor* ac = propertyAc(property);
    return ac ? ac->scalarValueAt(e, &point, index) : fallback;
}

void OvpThermoInterface::fillInterfaceCoefficients(const OvElement* e, arma::vec& p, const arma::vec& point,
                                                   int index) const
{
    p.zeros(3);
    if (pointValue(InitiallyOpen, e, point, index, 1.0) == 1.0)
        p(0) = pointValue(LongitudinalConductance, e, point, index, 0.0);
    p(1) = p(2) = pointValue(TopHeatTransfer, e, point, index, 0.0);
}

void OvpThermoInterface::fillInterfaceConductivityMatrix(const OvElement* e, arma::mat& Ke, const arma::mat& Bt,
                                                         const arma::vec& p, const arma::vec& N, double D) const
{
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
            toMiddleTop(L.top(i)) -= N(i);
            toMiddleTop(L.middle(i)) += N(i);
            toMiddleBottom(i) -= N(i);
            toMiddleBottom(L.middle(i)) += N(i);
        } else {
            BP.col(i) += 0.5 * Bt.col(i);
            BP.col(L.top(i)) += 0.5 * Bt.col(i);
            jump(i) -= N(i);
            jump(L.top(i)) += N(i);
        }
    }
    if (!L.threeLayer) {
        Ke = alpha * (BP.t() * BP) + beta * (jump.t() * jump);
        return;
    }
    Ke = beta * (toMiddleTop.t() * toMiddleTop) + gamma * (toMiddleBottom.t() * toMiddleBottom);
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
    // Border and cell blocks are sized for a continuum's temperature nodes.
    for (int bc : {SurfaceFlux, Convective, PointGeneration})
        if (boundaryCondition(bc)) {
            logger().log(ErrorLevel, QStringLiteral("%1: The interface physics takes only \"node temperature\" "
                                                    "conditions.")
                                         .arg(QString::fromLatin1(pluginName())));
            return false;
        }
    const OvCellGroupSet* groups = meshGroupSet();
    const int count = groups ? groups->numCells() : 0;
    for (int i = 0; i < count; ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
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
            if (!checkedValue(LongitudinalConductance, p(0)) || !checkedValue(TopHeatTransfer, p(1)))
                return FemError;
            fillInterfaceConductivityMatrix(e, Ke, Bt, p, N, D);
            if (wantK)
                K += Ke;
            if (wantFi)
                Fi += Ke * T;
        }
    }
    return FemOk;
}
