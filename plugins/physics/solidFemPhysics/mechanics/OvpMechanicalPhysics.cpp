#include "OvpMechanicalPhysics.h"

#include "OvpMechanicalDescription.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "dump/OvStateDump.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "materials/OvpMechanicPoint.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"
#include "mesh/OvElementMesh.h"
#include "model/OvMatrixDof.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvSimulationData.h"
#include "shape/OvShape.h"
#include "thread/OvThreadManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

namespace {

bool allFinite(const double* v, int n)
{
    for (int c = 0; c < n; ++c)
        if (!std::isfinite(v[c]))
            return false;
    return true;
}

// The conditions of the description and their values, in value order.
struct BcValues {
    int bc;
    int first, last;
    bool skipDefault;  // a displacement left at its default is free
};
constexpr BcValues bcValues[] = {{OvpMechanicalPhysics::NodeDisplacements, 0, 2, true},
                                 {OvpMechanicalPhysics::NodeForces, 3, 3, false},
                                 {OvpMechanicalPhysics::PressureLoad, 4, 4, false},
                                 {OvpMechanicalPhysics::HydrostaticLoad, 5, 6, false},
                                 {OvpMechanicalPhysics::WaterPressure, 7, 8, false}};

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> mechanicalPhysicsDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
    d.insert("coordUnit", "m");
    d.insert("timeUnit", "s");
    d.insert("userUnitSystem", true);
    d.insert("materialTable", "materials");
    d.insert("materialIndex", "material");
    d.insert("isoParametricAttribute", 0);
    // The elements use every node's displacements, "isoParametric" false included.
    d.insert("dofsOnEveryNode", true);
    d.insert("stateVarForces", QVariant::fromValue(Common::IntList{0, 2}));

    const struct {
        const char* name;
        int type;
        QVariant def;
    } attributes[] = {{"isoParametric", 1, true},          {"stressMode", 4, "gauss"},
                      {"strainMode", 4, "gauss"},          {"plasticStrainMode", 4, "gauss"},
                      {"enabledBodyForce", 1, false},      {"enabledGravity", 1, false},
                      {"geometric", 1, false},             {"reactionForceMode", 4, "none"},
                      {"returnMappingInfo", 1, false},     {"K0ManualDeterminat", 1, false},
                      {"resetStrain", 1, false},           {"contactProblem", 1, false}};
    Common::AttributeList attributeList;
    for (const auto& a : attributes) {
        Common::Attribute attribute;
        attribute.id = attributeList.size();
        attribute.name = QString::fromLatin1(a.name);
        attribute.type = a.type;
        attribute.defaultValue = a.def;
        attributeList << attribute;
    }
    d.insert("attributes", QVariant::fromValue(attributeList));

    // What the vectors the physics stores are, for the result files.
    const Common::ValueType space = Common::named(shape(1, -2), Common::spaceComponents());
    const Common::ValueType nodeTensor = Common::named(shape(1, -3, -1, false, -1, "12.4f"), stressComponents());
    const Common::ValueType nodeStrain = Common::named(shape(1, -3, -1, false, -1, "12.4f"), strainComponents());
    d.insert("stateVars",
             QVariant::fromValue(Common::ValueList{value(0, "u", "Displacement", "m", {space}, always())}));

    auto mode = [](const char* name) {
        return either(equals("attributes", name, "node"), equals("attributes", name, "both"));
    };
    const auto contact = equals("attributes", "contactProblem", true);
    d.insert("nodeAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "S", "Stress", "kPa", {nodeTensor}, mode("stressMode")),
                 value(1, "Em", "Strain", "", {nodeStrain}, mode("strainMode")),
                 value(2, "Rf", "Reaction Force", "kN", {space},
                       equals("attributes", "reactionForceMode", "node")),
                 value(3, "Cf", "Contact Force", "kN", {shape(1, -2)}, contact),
                 value(4, "Cd", "Contact displacement", "m", {shape(1, -2)}, contact),
                 value(5, "Civ", "Contact internal variable", "", {shape(1, -2, -1, true, 2)}, contact),
                 stateReference(6, 5)}));

    const auto info = equals("attributes", "returnMappingInfo", true);
    const Common::ValueType tensor = Common::named(shape(1, -3, -1, false, 2, "12.4f"), stressComponents());
    const Common::ValueType strain = Common::named(shape(1, -3, -1, false, 2, "12.4f"), strainComponents());
    const Common::ValueType scalar = shape(0, -1, -1, false, 2);
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 // In id order: the loader binds a state reference only
                 // after the entry it names.
                 value(0, "S", "Stress", "kPa", {tensor}, always()), stateReference(1, 0),
                 value(2, "Sr", "Residual Stress", "kPa", {nodeTensor}, always()),
                 value(3, "Em", "Strain", "", {strain}, always()), stateReference(4, 3),
                 value(5, "Ysr", "Yield strength ratio", "", {scalar}, always()), stateReference(6, 5),
                 value(7, "st", "material point state", "", {scalar}, always()), stateReference(8, 7),
                 value(9, "Iter", "Iterations of return mapping", "", {scalar}, info), stateReference(10, 9),
                 value(11, "Substep", "Substeps of return mapping", "", {scalar}, info), stateReference(12, 11),
                 value(13, "Linesearch", "Linesearch numbers of return mapping", "", {scalar}, info),
                 stateReference(14, 13)}));

    d.insert("externalLoads",
             QVariant::fromValue(Common::ValueList{value(0, "pressure", "Pressure load", "kPa", {shape(0)}, always()),
                                                   value(1, "Temperature", "Thermal load", "K", {shape(0)},
                                                         always())}));

    d.insert("properties",
             QVariant::fromValue(Common::ValueList{
                 value(0, "h", "Plane width", "m", {shape(0)}, equals("dimension", "", 2)),
                 value(1, "Sws", "Self Weight", "kN/m3", {shape(1, -2), shape(0)},
                       equals("attributes", "enabledBodyForce", true)),
                 value(2, "gr", "acceleration of Gravity", "m/s2", {shape(1, -2), shape(0)},
                       equals("attributes", "enabledGravity", true)),
                 value(3, "rho", "dry density", "kg/m3", {shape(0)}, never()),
                 value(4, "rhob", "bulk density", "kg/m3", {shape(0)}, never())}));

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
    using B = Common::Bc;
    d.insert("bc",
             QVariant::fromValue(Common::BcList{
                 bc(0, "node displacements", B::Nodes, 2,
                    {value(0, "ux", "Nodal displacement in x", "m", {shape(0)}, never()),
                     value(1, "uy", "Nodal displacement in y", "m", {shape(0)}, never()),
                     value(2, "uz", "Nodal displacement in z", "m", {shape(0)}, never())}),
                 bc(1, "node concentrated forces", B::Nodes, 1,
                    {value(3, "f", "Nodal concentrated forces", "kN", {shape(1, -2)}, always())}),
                 bc(2, "pressure load", B::Border, 0, {value(4, "pl", "pressure", "kPa", {shape(0)}, always())}),
                 bc(3, "hydrostatic load", B::Border, 0,
                    {value(5, "Refc", "Vertical coordinate of Reference hydrostatic loading", "m", {shape(1, 2)},
                           always()),
                     value(6, "Hydl", "Hydrostatic load at Reference", "kPa", {shape(1, 2)}, always())}),
                 bc(4, "water pressure", B::Border, 0,
                    {value(7, "RefL", "reference level of water", "m", {shape(0)}, always()),
                     value(8, "Gsww", "specific weight of water", "kN/m3", {shape(0)}, always())})}));
    d.insert("cbc", QVariant::fromValue(Common::BcList{bc(
                        0, "localContacts", B::Border, 0,
                        {value(0, "Kcn", "Normal stiffness of the contact surface", "kPa/m", {shape(0)}, never()),
                         value(1, "Kcs", "Shear stiffness of the contact surface", "kPa/m", {shape(0)}, never()),
                         value(2, "Mu", "Friction coefficient of contact surface", "", {shape(0)}, never())})}));
    return d;
}

}  // namespace

OvpMechanicalPhysics::OvpMechanicalPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                                           const QString& description,
                                           const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                           const OvLogCategory& logger)
    : OvpFemPhysicsCommon(simulation, id, description, materialFactory, logger), _typeName(typeName)
{
}

OvpMechanicalPhysics::~OvpMechanicalPhysics() { delete _point; }

const QMap<QString, QVariant>* OvpMechanicalPhysics::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = mechanicalPhysicsDescription();
    return &description;
}

void OvpMechanicalPhysics::setMechanicPoint(OvpMechanicPoint* point)
{
    delete _point;
    _point = point;
}

bool OvpMechanicalPhysics::bindMechanicPoint(const QVector<QPair<int, int>>& required,
                                             const QVector<QPair<int, int>>& optional)
{
    auto* point = new OvpMechanicPoint;
    bool bound = true;
    for (const auto& b : required) {
        point->accessors[b.first] = gaussAttrAc(b.second);
        bound = bound && point->accessors[b.first];
    }
    for (const auto& b : optional)
        point->accessors[b.first] = gaussAttrAc(b.second);
    setMechanicPoint(point);
    return bound;
}

OvpMechanicPoint* OvpMechanicalPhysics::mechanicPoint() const
{
    const int id = OvThreadManager::currentId();
    if (id == 0 || !_point || size_t(id) > _threadSlots.size())
        return _point;
    return const_cast<OvpMechanicPoint*>(&_threadSlots[size_t(id) - 1].point);
}

arma::mat& OvpMechanicalPhysics::dep()
{
    const int id = OvThreadManager::currentId();
    return id == 0 || size_t(id) > _threadSlots.size() ? _dep : _threadSlots[size_t(id) - 1].dep;
}

void OvpMechanicalPhysics::prepareThreadSlots()
{
    _threadSlots.resize(size_t(std::max(OvThreadManager::maxWorkerThreads(), 0)));
    for (ThreadSlot& slot : _threadSlots) {
        if (_point)
            slot.point = *_point;
        slot.dep = _dep;
    }
}

unsigned int OvpMechanicalPhysics::stress_state() const
{
    switch (nodeDim()) {
    case 1: return 1;
    case 2: return 15;
    case 3: return 63;
    default: return 0;
    }
}

arma::vec OvpMechanicalPhysics::timeSim() const
{
    const OvSimulationData* sim = simulationData();
    return arma::vec{sim->currentTime(), sim->previousTime()};
}

bool OvpMechanicalPhysics::addPointStateItems(OvStateDump* dump, bool fixedSize, int group) const
{
    OvpMechanicPoint* mp = mechanicPoint();
    for (int code : {OvpMechanicPoint::oldStress, OvpMechanicPoint::oldStrain}) {
        OvGaussAccessor* ac = mp ? mp->savedAc(code) : nullptr;
        if (!ac || dump->addStateItem(ac, mesh(), fixedSize, false, group, QStringLiteral("FEM_MEC")) == -1) {
            dump->logger().log(ErrorLevel, QStringLiteral("Error preparing FEM state dump for '%1' state variable.")
                                               .arg(ac ? ac->info()->id() : QString()));
            return false;
        }
    }
    return true;
}

bool OvpMechanicalPhysics::stateLoaded(OvStateDump*)
{
    setInitialConditionsPending(false);
    OvpMechanicPoint* mp = mechanicPoint();
    const OvCellGroupSet* groups = meshGroupSet();
    if (!mp || !groups)
        return true;
    using P = OvpMechanicPoint;
    const int pairs[2][2] = {{P::oldStress, P::newStress}, {P::oldStrain, P::newStrain}};
    for (const auto& pair : pairs) {
        const OvGaussAccessor* from = mp->savedAc(pair[0]);
        OvGaussAccessor* to = mp->savedAc(pair[1]);
        if (!from || !to)
            continue;
        for (int i = 0; i < groups->numCells(); ++i) {
            const OvCell* cell = groups->cell(i);
            for (int ip = 0; cell && ip < from->numPoints(cell); ++ip)
                if (!to->setValue(cell, ip, from->valueAt(cell, ip, nullptr)))
                    return false;
        }
    }
    return true;
}

void OvpMechanicalPhysics::fillMiddleCoordinates(const OvElement*, arma::mat, arma::mat&) const {}

void OvpMechanicalPhysics::fillElementDisplacements(const OvElement* e, arma::vec& u) const
{
    u.set_size(e->numNodes() * nodeDim());
    fillElementNodeValues(svAc(0), e, u, -1);
}

double OvpMechanicalPhysics::planeWidth(const OvElement* e, const arma::vec* natCoord, int ip) const
{
    if (nodeDim() != 2 || !propertyAc(PlaneWidth))
        return 1.0;
    return propertyAc(PlaneWidth)->scalarValueAt(e, natCoord, ip);
}

// ---- boundary conditions and loads ----

OvpFemPhysics::FemResultType OvpMechanicalPhysics::fillElementDataForBc(const OvElement* element,
                                                                       const OvBoundaryCondition* bc, int line,
                                                                       int k, int border, OvpFemMatrixSet&,
                                                                       OvpFemVectorSet& vectors)
{
    if (!vectors.containsType(OVP_FEM_FORCE_VECTOR))
        return FemOk;
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    const int d = nodeDim();
    // The displacements keep the element's own shape whatever "isoParametric"
    // says (it concerns the pressure of coupled physics): every node is loaded.
    const int n = element->numNodes();
    arma::mat K(n * d, n * d, arma::fill::zeros);
    arma::vec f(n * d, arma::fill::zeros);
    const QString plugin = QString::fromLatin1(pluginName());
    struct Hook {
        int bc;
        FemResultType (OvpMechanicalPhysics::*fill)(const OvElement*, const OvBoundaryCondition*, int, int, int,
                                                    arma::mat&, arma::vec&);
        const char* error;
    };
    static const Hook hooks[] = {
        {PressureLoad, &OvpMechanicalPhysics::fillElementDataPressBc, "%1: Error loading uniform pressure load."},
        {HydrostaticLoad, &OvpMechanicalPhysics::fillElementDataHydPressBc, "%1: Error loading hydrostatic pressure."},
        {WaterPressure, &OvpMechanicalPhysics::fillElementDataWaterSheepPressBc,
         "%1: Error loading Water sheep pressure."}};
    for (const Hook& h : hooks) {
        // An unbound condition of the description is null: never a match.
        if (!bc || bc != boundaryCondition(h.bc))
            continue;
        const FemResultType code = (this->*h.fill)(element, bc, line, k, border, K, f);
        if (code != FemOk) {
            logger().log(ErrorLevel, QString::fromLatin1(h.error).arg(plugin));
            return code;
        }
        break;
    }
    if (F.n_elem != f.n_elem)
        F.set_size(f.n_elem);
    F = f;
    return FemOk;
}

OvpFemPhysics::FemResultType OvpMechanicalPhysics::fillElementDataPressBc(const OvElement* element,
                                                                         const OvBoundaryCondition* bc, int line,
                                                                         int k, int border, arma::mat&, arma::vec& f)
{
    f.zeros();
    return bc && bc == boundaryCondition(PressureLoad) ? integratePressure(Uniform, element, line, k, border, f) : FemOk;
}

OvpFemPhysics::FemResultType OvpMechanicalPhysics::fillElementDataHydPressBc(const OvElement* element,
                                                                            const OvBoundaryCondition* bc, int line,
                                                                            int k, int border, arma::mat&,
                                                                            arma::vec& f)
{
    f.zeros();
    return bc && bc == boundaryCondition(HydrostaticLoad) ? integratePressure(Hydrostatic, element, line, k, border, f)
                                                    : FemOk;
}

OvpFemPhysics::FemResultType OvpMechanicalPhysics::fillElementDataWaterSheepPressBc(const OvElement* element,
                                                                                   const OvBoundaryCondition* bc,
                                                                                   int line, int k, int border,
                                                                                   arma::mat&, arma::vec& f)
{
    f.zeros();
    return bc && bc == boundaryCondition(WaterPressure) ? integratePressure(Water, element, line, k, border, f) : FemOk;
}

OvpFemPhysics::FemResultType OvpMechanicalPhysics::integratePressure(PressureKind kind, const OvElement* element,
                                                                    int line, int k, int border, arma::vec& f)
{
    const int d = nodeDim();
    // The pressure is distributed with the displacements' shape, over every
    // node: the linear shape would leave the mid-side nodes unloaded.
    const OvShape* shape = element->shape();
    const OvBorderIntegrationRule* rule = borderIntegrationRule(element->type(), border);
    if (!shape || !rule)
        return FemError;
    const int m = shape->numFunctions();
    if (f.n_elem < arma::uword(m * d))
        return FemError;
    arma::mat X;
    element->fillNodeMatrix(nodeAc(), X, true, FILL_NODES);
    X = X.cols(0, m - 1);
    const arma::mat Xr = X.t();

    // Values read once per border cell; the others at each point when they vary.
    OvBoundaryConditionAccessor* first = nullptr;
    OvBoundaryConditionAccessor* second = nullptr;
    int firstId = -1;
    switch (kind) {
    case Uniform: firstId = 4; break;
    case Hydrostatic: firstId = 6; second = bcAc(5); break;
    case Water: firstId = 7; second = bcAc(8); break;
    }
    first = bcAc(firstId);
    if (!first)
        return FemError;
    double z1 = 0.0, z2 = 0.0, gamma = 0.0;
    if (kind == Hydrostatic) {
        const double* ref = second->value(line, k);
        z1 = ref[0];
        z2 = ref[1];
        if (!allFinite(ref, 2)) {
            nonFiniteBcValue(5, line);
            return FemError;
        }
        // The line through both references needs two levels.
        if (z1 == z2)
            return FemError;
    } else if (kind == Water) {
        gamma = second->scalarValue(line, k);
        if (!std::isfinite(gamma)) {
            nonFiniteBcValue(8, line);
            return FemError;
        }
    }
    const bool constant = constantBc(firstId);
    const double* constValue = constant ? first->value(line, k) : nullptr;

    arma::vec bp, nat, N, normal, p(m);
    for (int q = 0; q < rule->numPoints(); ++q) {
        double w = 0.0;
        rule->integrationPoint(q, bp, &w);
        rule->translatePoint(border, bp, nat);
        const double J = shape->borderScalingFactor(border, bp, nat, X);
        shape->shapeValues(nat, N);
        element->borderNormal(nodeAc(), border, &nat, normal);
        const double a = axisymmetricFactor(element, Xr, N);
        const double t = planeWidth(element, &nat, -1);
        const double* v = constant ? constValue : first->valueAt(line, k, &nat);
        if (!constant && !allFinite(v, first->valueSize())) {
            nonFiniteBcValue(firstId, line);
            return FemError;
        }
        double pressure = 0.0;
        if (kind == Uniform) {
            pressure = v[0];
        } else {
            for (int j = 0; j < m; ++j) {
                const double z = X(d - 1, j);
                if (kind == Hydrostatic)
                    p(j) = (z - z1) * (v[1] - v[0]) / (z2 - z1) + v[0];
                else
                    // Nodes above the water level are dry.
                    p(j) = gamma * std::max(0.0, v[0] - z);
            }
            pressure = arma::dot(N, p);
        }
        const double factor = pressure * a * w * t * J;
        for (int j = 0; j < m; ++j)
            for (int c = 0; c < d; ++c)
                f(c + j * d) -= N(j) * normal(c) * factor;
    }
    return FemOk;
}

OvpFemPhysics::FemResultType OvpMechanicalPhysics::fillElementDataForLoads(const OvElement* element, int,
                                                                          OvpFemVectorSet& vectors)
{
    if (!vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR))
        return FemOk;
    arma::vec& F = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    OvValueAccessor* pressure = loadAc(0);
    if (!pressure)
        return FemOk;
    const int d = nodeDim();
    const OvShape* shape = element->shape();
    const OvShape* linear = element->linearShape();
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!shape || !linear || !rule)
        return FemError;
    const int m = element->numNodes();
    const int n = isoParametric() ? m : element->geometry().numVertices();
    arma::vec P(n);
    fillElementNodeValues(pressure, element, P, n);
    arma::mat X, Xr, J, B(2 * d, m * d);
    element->fillNodeMatrix(nodeAc(), Xr, false, FILL_NODES);
    arma::vec nat, N, L;
    arma::vec delta(2 * d, arma::fill::zeros);
    delta.head(3).ones();
    arma::vec f(m * d, arma::fill::zeros);
    for (int q = 0; q < rule->numPoints(); ++q) {
        double w = 0.0;
        rule->integrationPoint(q, nat, &w);
        shape->jacobian(nat, Xr, J, true);
        const double det = shape->scaledJacobianDet(J);
        shape->shapeValues(nat, N);
        const double a = axisymmetricFactor(element, Xr, N);
        fillBuMatrix(element, shape, nat, Xr, N, J, B);
        linear->shapeValues(nat, L);
        const double t = planeWidth(element, &nat, q);
        f -= B.t() * delta * arma::dot(L, P) * (a * det * w * t);
    }
    if (F.n_elem != f.n_elem)
        F.set_size(f.n_elem);
    F = f;
    return FemOk;
}

bool OvpMechanicalPhysics::jacobianDetError(const OvElement* e, double det, int ip) const
{
    logger().log(ErrorLevel,
                 QStringLiteral("Element %1 (%2) of mesh '%3' has a non-positive Jacobian determinant %4 at "
                                "integration point %5.")
                     .arg(e->id() + 1)
                     .arg(QString::fromLatin1(e->typeStr()), e->mesh()->id())
                     .arg(det)
                     .arg(ip + 1));
    return false;
}

bool OvpMechanicalPhysics::checkLoadedData()
{
    if (!checkConstantBcValues())
        return false;
    const OvBoundaryCondition* bc = boundaryCondition(NodeDisplacements);
    if (!bc)
        return true;
    for (int c = 0; c < std::min(nodeDim(), 3); ++c) {
        const OvBoundaryConditionAccessor* a = bcAc(c);
        if (!a || a->info()->defIsFunction() || !a->defValue() || a->defValue()[0] != 0.0)
            continue;
        logger().log(WarningLevel,
                     QStringLiteral("%1: Condition '%2' has the default 0 for '%3': a prescribed 0 can not be told "
                                    "from a free component and leaves it free. Give '%3' a defVal other than 0 "
                                    "(for example 1e20) to prescribe zero displacements.")
                         .arg(QString::fromLatin1(pluginName()), bc->id(), a->info()->id()));
    }
    return true;
}

bool OvpMechanicalPhysics::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                            bool& constant) const
{
    QList<int> components;
    for (int c = 0; c < std::min(nodeDim(), 3); ++c)
        components << c;
    return fillMultiScalarFixedNodalBcLists(NodeDisplacements, components, 0, false, true, nodes, dofs, values,
                                            &constant) &&
           checkFunctionBcValues(NodeDisplacements, components, true, values);
}

bool OvpMechanicalPhysics::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const
{
    return fillVectorFixedNodalBcLists(NodeForces, 3, 0, true, false, nodes, dofs, values, nullptr) &&
           checkFunctionBcValues(NodeForces, {3}, false, values);
}

bool OvpMechanicalPhysics::nonFiniteBcValue(int value, int line) const
{
    const BcValues* b = std::find_if(std::begin(bcValues), std::end(bcValues),
                                     [value](const BcValues& v) { return value >= v.first && value <= v.last; });
    logger().log(ErrorLevel, QStringLiteral("Boundary condition '%1': value of '%2' at entry %3 is not a finite number.")
                                 .arg(boundaryCondition(b->bc)->id(), bcAc(value)->info()->id())
                                 .arg(line + 1));
    return false;
}

bool OvpMechanicalPhysics::checkConstantBcValues() const
{
    for (const BcValues& b : bcValues) {
        const OvBoundaryCondition* bc = boundaryCondition(b.bc);
        if (!bc)
            continue;
        for (int k = b.first; k <= b.last; ++k) {
            const OvBoundaryConditionAccessor* a = bcAc(k);
            if (!a)
                continue;
            const int n = a->valueSize();
            for (int line = 0; line < bc->numValues(); ++line) {
                if (a->isFunction(line) || (b.skipDefault && a->accessor()->isDefValue(line)))
                    continue;
                if (!allFinite(a->accessor()->value(line), n))
                    return nonFiniteBcValue(k, line);
            }
        }
    }
    return true;
}

bool OvpMechanicalPhysics::checkFunctionBcValues(int bcIndex, const QList<int>& components, bool skipDefault,
                                                 const QList<double>& values) const
{
    if (std::all_of(values.cbegin(), values.cend(), [](double v) { return std::isfinite(v); }))
        return true;
    // Rare: find the entry whose function gave it, evaluating again.
    const OvBoundaryCondition* bc = boundaryCondition(bcIndex);
    for (int k : components) {
        const OvBoundaryConditionAccessor* a = bcAc(k);
        if (!a)
            continue;
        const int n = a->valueSize();
        for (int line = 0; line < bc->numValues(); ++line) {
            if (skipDefault && a->accessor()->isDefValue(line))
                continue;
            for (int j = 0; j < bc->numNodes(line); ++j) {
                const double* v = a->value(line, j);
                const double* def = a->defValue();
                if (skipDefault && n == 1 && def && !a->info()->defIsFunction() && v[0] == def[0])
                    continue;
                if (!allFinite(v, n))
                    return nonFiniteBcValue(k, line);
            }
        }
    }
    logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2': a prescribed value is not a finite number.")
                                 .arg(QString::fromLatin1(pluginName()), id()));
    return false;
}

// ---- contact ----

bool OvpMechanicalPhysics::checkAndLoadContactBcAccessors()
{
    if (!OvpFemPhysicsCommon::checkAndLoadContactBcAccessors())
        return false;
    // The contact element carries two dofs per node.
    if (nodeDim() != 2 && !contactBoundaryConditions().isEmpty()) {
        logger().log(ErrorLevel, QStringLiteral("%1: contact conditions are supported in two dimensions only.")
                                     .arg(QString::fromLatin1(pluginName())));
        return false;
    }
    return true;
}

OvpFemPhysics::FemResultType OvpMechanicalPhysics::fillContactData(const OvContactBoundaryCondition* bc, int first,
                                                                  int second, const OvMatrixDof& elementDof,
                                                                  OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    // The solver hands its own, writable map, which this hook fills.
    OvMatrixDof& dof = const_cast<OvMatrixDof&>(elementDof);
    OvValueAccessor* civ = nodeAttrAc(ContactVariable);
    OvValueAccessor* previous = nodeAttrAc(OldContactVariable);
    if (!nodeAttrAc(ContactForce) || !nodeAttrAc(ContactDisplacement) || !civ || !previous)
        return FemError;
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    dof.setDofList({baseDof(0), baseDof(0) + 1});
    const int properties = bc->contactIndex(first, second);
    std::vector<OvpMechanicalContact::Edge> master, slave;
    if (!_contact.edgeToNodes(bc, first, nodeAc(), master) || !_contact.edgeToNodes(bc, second, nodeAc(), slave)) {
        logger().log(ErrorLevel, QStringLiteral("%1: contact boundary cells must be surface cells.")
                                     .arg(QString::fromLatin1(pluginName())));
        return FemError;
    }
    std::vector<OvpMechanicalContact::Pair> pairs;
    QList<int> nodes;
    // A pair of lines without properties (reported by the solver) has no element.
    if (properties >= 0) {
        _contact.nodeToSurfaceSearch(master, slave, pairs);
        if (_contact.calVectors(pairs, nodeAc(), svAc(0), previous, civ))
            _contact.contactNodes(pairs, nodes);
    }
    for (int n : nodes)
        dof.addNode(n);
    auto property = [&](int i) {
        OvContactBoundaryConditionAccessor* ac = contactAc(i);
        return ac ? ac->scalarValue(properties, first, 0) : 0.0;
    };
    const double kn = nodes.isEmpty() ? 0.0 : property(0), ks = nodes.isEmpty() ? 0.0 : property(1);
    const double mu = nodes.isEmpty() ? 0.0 : property(2);
    const int c = nodes.size();
    arma::mat Kl(2 * c, 2 * c, arma::fill::zeros);
    arma::vec fl(2 * c, arma::fill::zeros);
    _contact.assemble(pairs, nodes, kn, ks, mu, wantFi ? &fl : nullptr, wantK ? &Kl : nullptr);
    if (wantK)
        K = Kl;
    if (wantFi)
        Fi = fl;
    return FemOk;
}
