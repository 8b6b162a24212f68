/*
 * Adds to a 2D solid the forces and stresses that a temperature field causes through thermal
 * expansion. The class owns a solid sub-physics and borrows its materials, B matrix, per-thread
 * material point and D, while heat conduction and the solid's own stiffness must come from physics
 * placed earlier in the solver's list. Loaded data is checked first, and every supported Gauss
 * point then starts at the reference temperature. During assembly, fillElementData writes the
 * one-way coupling from temperature to displacement. After a solve, calcDerivedResults adds the
 * thermal stress to the solid's Gauss stresses and stores the point temperatures, which the
 * internal forces and the next stress update measure their change from.
 */
#include "OvpTmCoupledFemPhysics.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "physics/OvpFemElementProducts.h"
#include "shape/OvShape.h"

#include <QObject>

namespace {

using Common = OvpFemPhysicsCommon;

// Builds a required value with a single allowed type. A history of zero or more turns functions
// off: "Temp" passes 2 and so takes no function, while "T", "u" and "alpha" keep the default -1
// and may be given as one.
Common::Value value(int id, const char* name, const char* description, const char* unit, int dimType, int dim1,
                    int history = -1)
{
    Common::ValueType t;
    t.dimType = dimType;
    t.dim1 = dim1;
    t.functions = history < 0;
    t.history = history;
    Common::Value v;
    v.id = id;
    v.name = QString::fromLatin1(name);
    v.description = QObject::tr(description);
    v.unit = QString::fromLatin1(unit);
    v.types = {t};
    v.required = Common::RequiredIf(Common::RequiredIf::Always);
    return v;
}

QMap<QString, QVariant> tmCoupledFemPhysicsDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert("dimension", QVariant::fromValue(Common::IntList{2}));
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_TRI3, OV_TRI6, OV_QUAD4, OV_QUAD8, OV_QUAD9}));
    d.insert("coordUnit", "m");
    d.insert("timeUnit", "s");
    d.insert("userUnitSystem", true);
    Common::Attribute reference;
    reference.id = 0;
    reference.name = QStringLiteral("referenceT");
    reference.type = 3;
    reference.unit = QStringLiteral("K");
    reference.required = Common::RequiredIf(Common::RequiredIf::Always);
    d.insert("attributes", QVariant::fromValue(Common::AttributeList{reference}));
    // The ids fix the order used throughout: svAc(0) and baseDof(0) are the temperature,
    // baseDof(1) the displacement. The element arrays rely on it with three unknowns per node, T
    // first and then the two displacements.
    d.insert("stateVars", QVariant::fromValue(Common::ValueList{value(0, "T", "Temperature", "K", 0, -1),
                                                                value(1, "u", "Displacement", "m", 1, -2)}));
    // The temperature the points' stresses hold, this state and the previous one.
    Common::Value previous;
    // Has no name or type of its own: refId 0 ties it to "Temp" above, and state 1 makes it that
    // value one state back.
    previous.id = 1;
    previous.refId = 0;
    previous.state = 1;
    previous.required = Common::RequiredIf(Common::RequiredIf::Always);
    d.insert("gaussAttributes", QVariant::fromValue(Common::ValueList{
                                    value(0, "Temp", "Temperature at gauss point", "K", 0, -1, 2), previous}));
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{value(0, "alpha", "Thermal expansion coefficient", "1/K", 0, -1)}));
    // Elements on the worker threads, each on the mechanical sub-physics'
    // per-thread material point and D (its loop prepares them).
    d.insert("parallel", unsigned(OvpFemPhysics::FemParallelElementAssembly));
    return d;
}

}  // namespace

OvpTmCoupledFemPhysics::OvpTmCoupledFemPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                                               const QString& description, const OvLogCategory& logger)
    : OvpFemPhysicsCoupled(simulation, id, description, nullptr, logger), _typeName(typeName)
{
    // The cast gives null when the sub-physics can't be created or has another type. Nothing is
    // reported here; checkLoadedData turns the null into an error.
    _mechanical = dynamic_cast<OvpMechanicalPhysics*>(
        addPhysics(QStringLiteral("SolidFemPhysics.%1").arg(QString::fromLatin1(typeName))));
}

OvpTmCoupledFemPhysics::~OvpTmCoupledFemPhysics() = default;

// The map is built on the first call and shared by all instances, so the returned pointer stays
// valid after an instance is gone.
const QMap<QString, QVariant>* OvpTmCoupledFemPhysics::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = tmCoupledFemPhysicsDescription();
    return &description;
}

// Looks among the physics before index for those that solve the same unknowns. b and c hold the
// first temperature and displacement dof, and each is set to -1 once a physics with that base dof
// turns up. With b = 0 and c = 1, a conduction physics based at 0 clears b and a solid based at 1
// clears c, which passes. A partner listed at index or later is not seen and leads to the error at
// the end.
bool OvpTmCoupledFemPhysics::checkPhysicsDependencies(const QList<OvpFemPhysics*>& physics, int index)
{
    const QString plugin = QString::fromLatin1(pluginName());
    int b = baseDof(0), c = baseDof(1);
    for (int i = 0; i < index && i < physics.size(); ++i) {
        auto* p = dynamic_cast<OvpFemPhysicsCommon*>(physics[i]);
        if (!p) {
            logger().log(WarningLevel,
                         QStringLiteral("%1: Could not validate physics compatibility. The TM coupled physics should "
                                        "be used\ntogether with a temperature and a mechanic physics and should be "
                                        "placed after them\nin the physics list sent to the FEM solver. Failure to "
                                        "meet those requirements can\nlead to incorrect results.")
                             .arg(plugin));
            // The dofs of this physics can't be read, so the search ends with a warning instead of
            // an error, and the entries after it go unchecked.
            return true;
        }
        for (int k = 0; k < p->svCount(); ++k) {
            const int f = p->baseDof(k);
            // Only physics that share one of the two dofs are held to this. The coupling uses one
            // set of shape functions for both fields, on all nodes of the element.
            if ((f == b || f == c) && !p->isoParametric()) {
                logger().log(ErrorLevel,
                             QStringLiteral("%1: The TM coupled physics can not be combined with super-parametric "
                                            "physics.")
                                 .arg(plugin));
                return false;
            }
            if (f == c)
                c = -1;
            else if (f == b)
                b = -1;
        }
    }
    if (b < 0 && c < 0)
        return true;
    logger().log(ErrorLevel, QStringLiteral("%1: The TM coupled physics should be used together with a temperature "
                                            "and a mechanic physics\nand should be placed after them in the physics "
                                            "list sent to the FEM solver.")
                                 .arg(plugin));
    return false;
}

bool OvpTmCoupledFemPhysics::checkLoadedData()
{
    const QString plugin = QString::fromLatin1(pluginName());
    if (!_mechanical) {
        logger().log(ErrorLevel, QStringLiteral("%1: Sub-physics '%2' could not be created.")
                                     .arg(plugin, QStringLiteral("SolidFemPhysics.%1").arg(_typeName)));
        return false;
    }
    if (!_mechanical->checkLoadedData() || !OvpFemPhysicsCoupled::checkLoadedData())
        return false;
    // Without a stored temperature the points start at the reference: no
    // thermal stress yet. A restored state brings its own values after this.
    const double reference = attribute(0).toDouble();
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const auto* e = static_cast<const OvElement*>(groups->cell(i));
        // Empty cells and unsupported cell types get no rule, so the loop below passes over them.
        const OvIntegrationRule* rule = e && supportsCellType(e->type()) ? elementIntegrationRule(e->type()) : nullptr;
        // Both states are set, so the first change is counted from the reference: with referenceT
        // 293 and a solved temperature of 313, the point sees 20.
        for (int q = 0; rule && q < rule->numPoints(); ++q)
            for (int state : {GaussTemperature, GaussOldTemperature})
                gaussAttrAc(state)->setScalarValue(e, q, reference);
    }
    // Its element routine adds nothing for them: they would stop every assembly.
    if (!boundaryConditions().isEmpty()) {
        logger().log(ErrorLevel, QStringLiteral("%1: The TM coupled physics takes no boundary conditions.").arg(plugin));
        return false;
    }
    for (const OvpFemPhysicsCommonMaterial* m : _mechanical->materialList()) {
        if (!m)
            continue;
        // The tests run from general to specific, and the first material that fails ends the
        // check. Plane stress accepts any isotropic mechanical material; every other mode also
        // needs an elastic one.
        const auto* mech = dynamic_cast<const OvpMechanicalMaterial*>(m);
        const char* error = nullptr;
        if (!mech)
            error = "%1: Unexpected mechanic material type.";
        else if (!mech->isIsotropic())
            error = "%1: The TM coupled physics current implementation only supports isotropic mechanic materials.";
        else if (!_mechanical->isPlaneStress() && !dynamic_cast<const OvpMechanicalMaterialElastic*>(mech))
            error = "%1: The TM coupled physics current implementation only supports elastic mechanic materials for "
                    "plane strain mode.";
        if (error) {
            logger().log(ErrorLevel, QString::fromLatin1(error).arg(plugin));
            return false;
        }
    }
    return true;
}

bool OvpTmCoupledFemPhysics::stateLoaded(OvStateDump* dump)
{
    return (!_mechanical || _mechanical->stateLoaded(dump)) && OvpFemPhysicsCoupled::stateLoaded(dump);
}

// The strain direction of free expansion, in the row order of B and D: equal parts on the normal
// components and none on the shear. In plane stress the third component is free to expand and is
// left out. For a linear elastic D with E = 200 GPa and nu = 0.3, the in-plane entries of D m are
// E / (1 - 2 nu) = 500 GPa with the third component and E / (1 - nu), about 286 GPa, without it.
arma::vec OvpTmCoupledFemPhysics::thermalDirection() const
{
    return arma::vec{1.0, 1.0, _mechanical->isPlaneStress() ? 0.0 : 1.0, 0.0};
}

// A constant property is read without a point. Otherwise both the natural coordinates and the
// point index are passed, so they must belong to the same point.
double OvpTmCoupledFemPhysics::expansion(const OvElement* e, const arma::vec* point, int index) const
{
    OvCellAccessor* ac = propertyAc(0);
    return constantProperty(0) ? ac->scalarValueAt(e, nullptr, -1) : ac->scalarValueAt(e, point, index);
}

// Without a width property the element counts as one unit thick.
double OvpTmCoupledFemPhysics::planeWidth(const OvElement* e, const arma::vec* point, int index) const
{
    OvCellAccessor* ac = _mechanical->propertyAc(OvpMechanicalPhysics::PlaneWidth);
    return ac ? ac->scalarValueAt(e, point, index) : 1.0;
}

// Fills only displacement rows: K in the temperature columns, F with the reference load and Fi
// with the load of the change since the previous state. Temperature rows stay zero, so
// displacement does not act back on temperature, and K is not symmetric.
OvpFemPhysics::FemResultType OvpTmCoupledFemPhysics::fillElementData(const OvElement* e, OvpFemMatrixSet& matrices,
                                                                     OvpFemVectorSet& vectors)
{
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantF = vectors.containsType(OVP_FEM_FORCE_VECTOR);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    if (!wantK && !wantF && !wantFi)
        return FemOk;
    const auto* material = dynamic_cast<const OvpMechanicalMaterial*>(_mechanical->material(e));
    const OvShape* shape = e->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    if (!material || !shape || !rule)
        return FemError;
    const int n = e->numNodes();
    // The references are bound even when an array isn't wanted. It is then not sized here, so each
    // later write must stay behind the same flag.
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, wantK, false);
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, wantF);
    if (wantK)
        K.zeros(3 * n, 3 * n);
    if (wantF)
        F.zeros(3 * n);
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, wantFi);
    if (wantFi)
        Fi.zeros(3 * n);
    arma::vec T(n);
    if (wantFi)
        fillElementNodeValues(svAc(0), e, T, n);
    // K T gives -x T, so F needs -x referenceT for the difference to remain: with T = 313 and a
    // reference of 293, -313 x + 293 x = -20 x. In residual form Fi already works with a
    // temperature change, and a reference load would count twice.
    const double reference = vectors.residualForm() ? 0.0 : attribute(0).toDouble();
    const arma::vec m = thermalDirection();
    // Both belong to the sub-physics and are overwritten at each point, so nothing may rely on
    // their contents from an earlier point or element.
    OvpMechanicPoint* mp = _mechanical->mechanicPoint();
    arma::mat& D = _mechanical->dep();
    arma::mat X, J, B(4, 2 * n);
    arma::vec nat, N, x, Dm;
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // Per node: T, then u (the order of the state variables).
    for (int q = 0; q < rule->numPoints(); ++q) {
        double w = 0.0;
        rule->integrationPoint(q, nat, &w);
        // Set before tangentModulus, which receives the point and may look up data by this index.
        mp->ip = q;
        shape->jacobian(nat, X, J, true);
        shape->shapeValues(nat, N);
        // N and J must be current here. Besides the integration weight and the width, g carries
        // the expansion coefficient, so x below becomes the nodal force per kelvin, B^T D m g.
        const double g = _mechanical->axisymmetricFactor(e, X, N) * shape->scaledJacobianDet(J) * w *
                         expansion(e, &nat, q) * planeWidth(e, &nat, q);
        _mechanical->fillBuMatrix(e, shape, nat, X, N, J, B);
        D.set_size(4, 4);
        material->tangentModulus(e, D, mp, &nat, _mechanical->stress_state(), _mechanical->isPlaneStress());
        OvpFemElementProducts::product(D, m.memptr(), Dm);
        // Cleared at each point because the product is added to it.
        x.zeros(2 * n);
        OvpFemElementProducts::addTransposedProduct(B, Dm.memptr(), x, g);
        // The solid's stresses hold the thermal part of the previous state's
        // temperature Tp (referenceT until a solve stores one): the internal
        // forces take -x (T - Tp), so that they, and the reactions read from
        // them, are the stress resultants. K u leaves out -x referenceT,
        // which a solver of K u = F needs in F.
        const double change =
            wantFi ? arma::dot(N, T) - gaussAttrAc(GaussOldTemperature)->scalarValueAt(e, q, &nat) : 0.0;
        // x has two entries per node and the element arrays three. Node k = 1 reads x(2) and x(3)
        // and writes rows 4 and 5; row 3 is its temperature and is not touched.
        for (int k = 0; k < n; ++k) {
            if (wantFi) {
                Fi(3 * k + 1) -= change * x(2 * k);
                Fi(3 * k + 2) -= change * x(2 * k + 1);
            }
            // N(l) is how much the point's temperature changes per kelvin at node l, so this block
            // is the derivative of the Fi term above for a fixed D.
            for (int l = 0; wantK && l < n; ++l) {
                K(3 * k + 1, 3 * l) -= N(l) * x(2 * k);
                K(3 * k + 2, 3 * l) -= N(l) * x(2 * k + 1);
            }
            if (wantF) {
                F(3 * k + 1) -= reference * x(2 * k);
                F(3 * k + 2) -= reference * x(2 * k + 1);
            }
        }
    }
    return FemOk;
}

// Returns the stress -alpha (T - Tp) D m for each point, and stores T as the current point
// temperature. Heating a restrained solid gives compression: alpha = 1.2e-5, a change of 20 K and
// D m = 500 GPa give -120 MPa.
void OvpTmCoupledFemPhysics::calcElementDerivedResultAtPoints(const OvElement* e, int, const arma::mat& points, bool,
                                                              arma::mat& values)
{
    const auto* material = dynamic_cast<const OvpMechanicalMaterial*>(_mechanical->material(e));
    const OvShape* shape = e->shape();
    if (!material || !shape)
        return;
    const int n = e->numNodes();
    const arma::vec m = thermalDirection();
    OvpMechanicPoint* mp = _mechanical->mechanicPoint();
    arma::mat& D = _mechanical->dep();
    arma::vec T(n), nat;
    fillElementNodeValues(svAc(0), e, T, n);
    values.zeros(4, points.n_cols);
    for (arma::uword i = 0; i < points.n_cols; ++i) {
        nat = points.col(i);
        // The column number serves as the Gauss point index here and in the accessors below, so
        // the columns must follow the order of the element's integration rule.
        mp->ip = int(i);
        D.set_size(4, 4);
        material->tangentModulus(e, D, mp, &nat, _mechanical->stress_state(), _mechanical->isPlaneStress());
        // Called at the Gauss points only (calcDerivedResults).
        const double t = shape->interpolate(T, nat);
        const double change = t - gaussAttrAc(GaussOldTemperature)->scalarValueAt(e, int(i), &nat);
        // Only the current state is written. The previous temperature stays as it was, so
        // evaluating the same state again finds the same change.
        gaussAttrAc(GaussTemperature)->setScalarValue(e, int(i), t);
        const double s = -change * expansion(e, &nat, int(i));
        values.col(i) = s * (D * m);
    }
}

// Must run after the solid has computed its own derived results, since it adds to the Gauss
// stresses it finds there.
bool OvpTmCoupledFemPhysics::calcDerivedResults(bool)
{
    // The solid rebuilt its Gauss stresses from the previous state, whose
    // stresses hold the thermal part of the previous temperature: only the
    // change since then is added, so that each change counts once.
    OvGaussAccessor* gauss = _mechanical->gaussAttrAc(OvpMechanicalPhysics::GaussStress);
    // The Gauss stresses have to be complete before the node stresses are derived from them, so a
    // failure here ends the call.
    if (!calcDerivedResult(1 | 8 | 16, nullptr, gauss, -1))
        return false;
    const QString mode = _mechanical->attribute(OvpMechanicalPhysics::StressMode).toString();
    // In other modes the node stresses are not asked for, and the corrected Gauss stresses are the
    // final result.
    if (mode != QLatin1String("node") && mode != QLatin1String("both"))
        return true;
    // The node stresses again from the Gauss ones, now with the thermal part.
    return calcDerivedResult(2 | 16 | 32, _mechanical->nodeAttrAc(OvpMechanicalPhysics::NodeStress), gauss, -1);
}
