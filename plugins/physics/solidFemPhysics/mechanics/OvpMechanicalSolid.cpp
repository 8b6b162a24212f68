/*
 * Computes stiffness, internal forces and body loads of solid elements by integrating over their
 * Gauss points, and recovers stresses and strains after a solve. Loading binds the Gauss
 * attributes to the mechanic point and checks the materials; beforeElementStiffnessLoop then sizes
 * the constitutive matrix and applies pending initial conditions ahead of the element assembly. At
 * each point the strain B u is stored through the mechanic point, the material returns its stress
 * there and its tangent in dep(). calcDerivedResults works from these Gauss values and
 * extrapolates them to the nodes. The mechanic point and dep() are reused from point to point, so
 * mp->ip has to be set before a material is called.
 */
#include "OvpMechanicalSolid.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "dump/OvStateDump.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "physics/OvpFemElementProducts.h"
#include "shape/OvShape.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <stdexcept>

namespace {

using Common = OvpFemPhysicsCommon;

const Common::IntList& solidCellTypes()
{
    static const Common::IntList types{OV_TRI3,  OV_TRI6,  OV_QUAD4, OV_QUAD8,  OV_QUAD9,  OV_TET4,  OV_TET10,
                                       OV_HEX8,  OV_HEX20, OV_HEX27, OV_WEDGE6, OV_WEDGE15, OV_PYRA5, OV_PYRA13};
    return types;
}

// D^T = D to rounding: tangents of associated flow and elasticity.
bool symmetricMatrix(const arma::mat& D)
{
    // D must be square, as D(j, i) is read for each D(i, j). The tolerance is relative: with a
    // largest entry of 2e8, differences up to 2e-4 pass. A zero matrix counts as symmetric.
    double largest = 0.0, skew = 0.0;
    for (arma::uword j = 0; j < D.n_cols; ++j)
        for (arma::uword i = 0; i < D.n_rows; ++i) {
            largest = std::max(largest, std::abs(D(i, j)));
            skew = std::max(skew, std::abs(D(i, j) - D(j, i)));
        }
    return skew <= 1e-12 * largest;
}

// Two doubles in one register; element-wise arithmetic, as in scalar code.
typedef double Pair __attribute__((vector_size(16)));

// memcpy lets p have just the alignment of a double; dereferencing it as a Pair would require 16
// bytes.
Pair loadPair(const double* p)
{
    Pair v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

void storePair(double* p, Pair v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Rows first .. first + c of Bt^T and DBs: B and factor D B of one point;
// c, the stress components, is even.
void stackPointProducts(const arma::mat& D, const arma::mat& B, double factor, int first, arma::mat& Bt,
                        arma::mat& DBs)
{
    // Walks D by columns, which Armadillo stores contiguously, and handles two stress rows at a
    // time: 2 pairs for 4 components, 3 for 6. An odd c would read and write one value too many.
    const int c = int(B.n_rows);
    const Pair f = {factor, factor};
    for (arma::uword p = 0; p < B.n_cols; ++p) {
        const double* b = B.colptr(p);
        double* db = DBs.colptr(p) + first;
        for (int h = 0; h < c; h += 2) {
            Pair sum = {0.0, 0.0};
            for (int l = 0; l < c; ++l) {
                const Pair bl = {b[l], b[l]};
                sum += loadPair(D.colptr(l) + h) * bl;
            }
            // The factor goes into D B only; Bt stays unscaled, so the final product carries it
            // once.
            storePair(db + h, f * sum);
        }
        for (int q = 0; q < c; ++q)
            Bt(p, arma::uword(first + q)) = b[q];
    }
}

}  // namespace

OvpMechanicalSolid::OvpMechanicalSolid(const char* typeName, OvSimulationData* simulation, const QString& id,
                                       const QString& description,
                                       const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                       const OvLogCategory& logger)
    : OvpMechanicalPhysics(typeName, simulation, id, description, materialFactory, logger)
{
}

const QMap<QString, QVariant>* OvpMechanicalSolid::physicsMetaDataMap() const
{
    // Built on the first call and shared afterwards. It starts from a copy of the base class map,
    // in which the cell types and the parallel entry are then set.
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpMechanicalPhysics::physicsMetaDataMap();
        d.insert("cellTypes", QVariant::fromValue(solidCellTypes()));
        // Each worker has its own material point and constitutive matrix.
        d.insert("parallel", unsigned(FemParallelElementAssembly));
        return d;
    }();
    return &description;
}

// Calls f on the active elements of a supported type in this physics' groups and stops at the
// first one for which f returns false. True means nothing failed, which includes having no groups
// at all.
template <class F>
bool OvpMechanicalSolid::forEachElement(F f) const
{
    const OvCellGroupSet* groups = meshGroupSet();
    const int n = groups ? groups->numCells() : 0;
    for (int i = 0; i < n; ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (e && e->isActive() && supportsCellType(e->type()) && !f(e))
            return false;
    }
    return true;
}

bool OvpMechanicalSolid::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes)
{
    if (!OvpFemPhysicsCommon::checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes))
        return false;
    using P = OvpMechanicPoint;
    // Each pair ties a slot of the mechanic point to a Gauss attribute. Materials reach strains,
    // stresses and history through these slots, so the binding has to precede the material calls.
    const bool bound = bindMechanicPoint(
        {{P::newState, GaussState}, {P::newStress, GaussStress}, {P::newStrain, GaussStrain},
         {P::oldState, GaussOldState}, {P::oldStress, GaussOldStress}, {P::residualStress, GaussResidualStress},
         {P::oldStrain, GaussOldStrain}},
        {{P::newYSR, GaussYsr}, {P::oldYSR, GaussOldYsr}, {P::iteration, GaussIter}, {P::substep, GaussSubstep},
         {P::linesearch, GaussLinesearch}});
    // The flag travels on the mechanic point because the material calls take no argument for it.
    mechanicPoint()->enabledK0 = attribute(K0ManualDeterminat).toBool();
    return bound;
}

// Returns null, with an error logged, when the element cannot be computed: no material, one that
// is not mechanical, or a large-strain model that this formulation does not accept. Callers turn
// the null into their own failure result or leave early.
const OvpMechanicalMaterial* OvpMechanicalSolid::solidMaterial(const OvElement* e) const
{
    const auto* m = dynamic_cast<const OvpMechanicalMaterial*>(material(e));
    if (!m) {
        logger().log(ErrorLevel, QStringLiteral("%1: Element '%2' has no mechanical material.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(e->id() + 1));
        return nullptr;
    }
    // Large-strain models read stretches the small-strain kinematics do not give.
    if (!acceptsLargeStrainMaterials() &&
        (m->typeName() == QLatin1String("hyperelastic") || m->typeName() == QLatin1String("hencky"))) {
        logger().log(ErrorLevel, QStringLiteral("OvpMechanicalSolid: The standar mechanical formulation does not "
                                                "suport hyperelastic material."));
        return nullptr;
    }
    return m;
}

bool OvpMechanicalSolid::checkLoadedData()
{
    if (!OvpMechanicalPhysics::checkLoadedData())
        return false;
    const QString plugin = QString::fromLatin1(pluginName());
    // gravityForce adds no load when the density is absent, so the combination is stopped here
    // with a message.
    if (attribute(EnabledGravity).toBool() && !propertyAc(BulkDensity)) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: Error loading Bulk density that is required by gravity force").arg(plugin));
        return false;
    }
    // Each material once, and per element where its properties vary or its
    // description asks for it.
    QSet<const OvpMechanicalMaterial*> checked;
    // The material lookup runs for each visited element, so a missing or unaccepted material is
    // found even when the property check is skipped. With 1000 elements sharing one constant
    // material, the properties are checked once; if one property varies, 1000 times.
    return forEachElement([&](const OvElement* e) {
        const OvpMechanicalMaterial* m = solidMaterial(e);
        if (!m)
            return false;
        // A material whose check depends on the element's size asks for every element.
        bool constant = !m->materialMetaDataMap()->value(QStringLiteral("checkEveryElement")).toBool();
        // A property without an accessor counts as constant.
        for (int i = 0; i < m->numPropertyAc(); ++i)
            constant = constant && (!m->propertyAc(i) || m->constantProperty(i));
        if (constant && checked.contains(m))
            return true;
        checked.insert(m);
        if (!m->checkLoadedData(e)) {
            logger().log(ErrorLevel, QStringLiteral("%1: Material '%2', Error verifying uploaded property data")
                                         .arg(plugin, m->typeName()));
            return false;
        }
        return true;
    });
}

bool OvpMechanicalSolid::beforeElementStiffnessLoop(OvpFemMatrixSet&, OvpFemVectorSet&)
{
    // Stress and strain have 2 d components: 4 in 2D, 6 in 3D.
    const int n = 2 * nodeDim();
    dep().set_size(n, n);
    // The pending flag is cleared only after success, so a failed attempt is not taken as done.
    // Later loops skip this block and keep the state reached so far.
    if (initialConditionsPending()) {
        if (!setInitialConditions())
            return false;
        setInitialConditionsPending(false);
    }
    prepareThreadSlots();
    return true;
}

// Visits the integration points element by element, setting mp->ip before each call of f. The nat
// vector is reused, so f must not keep a reference to it. An element without a material or an
// integration rule ends the walk with false.
template <class F>
bool OvpMechanicalSolid::forEachMaterialPoint(F f) const
{
    OvpMechanicPoint* mp = mechanicPoint();
    arma::vec nat;
    double weight = 0.0;
    return forEachElement([&](const OvElement* e) {
        const OvpMechanicalMaterial* m = solidMaterial(e);
        const OvIntegrationRule* rule = elementIntegrationRule(e->type());
        if (!m || !rule)
            return false;
        for (int j = 0; j < rule->numPoints(); ++j) {
            mp->ip = j;
            rule->integrationPoint(j, nat, &weight);
            if (!f(e, m, mp, nat))
                return false;
        }
        return true;
    });
}

bool OvpMechanicalSolid::setInitialConditions()
{
    const unsigned int mask = stress_state();
    const bool reset = attribute(ResetStrain).toBool();
    // The points of one element arrive consecutively, so a change of element shows that the
    // previous one is complete. With elements A and B, A is reset at B's first point.
    const OvElement* last = nullptr;
    const bool ok = forEachMaterialPoint(
        [&](const OvElement* e, const OvpMechanicalMaterial* m, OvpMechanicPoint* mp, const arma::vec& nat) {
            // The strains of an element are reset once its points are set.
            if (reset && last && e != last)
                calcElementResetStrains(last);
            last = e;
            return m->setInitialConditions(e, mp, &nat, mask);
        });
    // The last element has no successor to trigger its reset, so it is done here; after a failure
    // it is skipped.
    if (ok && reset && last)
        calcElementResetStrains(last);
    return ok;
}

// Zeroes the old strain at the element's integration points. It must run after the material's
// initial conditions there, or what they store as old strain would remain.
void OvpMechanicalSolid::calcElementResetStrains(const OvElement* e)
{
    OvGaussAccessor* old = gaussAttrAc(GaussOldStrain);
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    // Points the oldStrain slot at the accessor that is cleared below, so materials read the
    // zeroed values.
    mechanicPoint()->accessors[OvpMechanicPoint::oldStrain] = old;
    if (!old || !rule)
        return;
    const arma::vec zero(2 * nodeDim(), arma::fill::zeros);
    for (int j = 0; j < rule->numPoints(); ++j)
        old->setValue(e, j, zero.memptr());
}

bool OvpMechanicalSolid::calcMaterialDerivedResults()
{
    const unsigned int mask = stress_state();
    return forEachMaterialPoint(
        [mask](const OvElement* e, const OvpMechanicalMaterial* m, OvpMechanicPoint* mp, const arma::vec& nat) {
            return m->calcDerivedResults(e, mp, &nat, mask);
        });
}

// Turns running totals of iterations, substeps and line searches into the amount since the old
// values: a current 17 with an old 12 becomes 5. The result replaces the current value, so the
// pass expects fresh totals; repeated on the same data it would give 5 - 12 = -7. A counter
// lacking either accessor is left alone.
bool OvpMechanicalSolid::updatesReturnMappingInfo()
{
    OvGaussAccessor* current[] = {gaussAttrAc(GaussIter), gaussAttrAc(GaussSubstep), gaussAttrAc(GaussLinesearch)};
    OvGaussAccessor* previous[] = {gaussAttrAc(GaussOldIter), gaussAttrAc(GaussOldSubstep),
                                   gaussAttrAc(GaussOldLinesearch)};
    if (!current[0] && !current[1] && !current[2])
        return true;
    return forEachElement([&](const OvElement* e) {
        const OvIntegrationRule* rule = elementIntegrationRule(e->type());
        for (int j = 0; rule && j < rule->numPoints(); ++j)
            for (int k = 0; k < 3; ++k)
                if (current[k] && previous[k])
                    current[k]->setScalarValue(e, j, current[k]->scalarValueAt(e, j, nullptr) -
                                                         previous[k]->scalarValueAt(e, j, nullptr));
        return true;
    });
}

// Loops over the integration points once for all requested arrays. Forces are added point by
// point, while the stiffness factors are stacked and multiplied once at the end. A failing
// material returns before that product.
OvpFemPhysics::FemResultType OvpMechanicalSolid::fillElementData(const OvElement* element,
                                                                 OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    const OvpMechanicalMaterial* material = solidMaterial(element);
    if (!material)
        return FemError;
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantFe = vectors.containsType(OVP_FEM_FORCE_VECTOR);
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::vec& Fe = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    const arma::vec times = timeSim();
    const unsigned int mask = stress_state();
    const int d = nodeDim();
    // The width matters per point only in 2D with a varying property. Otherwise h is read once
    // here; in the varying case the 1.0 is replaced at each point.
    const bool constantWidth = d != 2 || !propertyAc(PlaneWidth) || constantProperty(PlaneWidth);
    double h = constantWidth ? planeWidth(element, nullptr, -1) : 1.0;

    const OvShape* shape = element->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!shape || !rule)
        return FemError;
    const int n = element->numNodes();
    const int m = n * d;  // element dofs
    const int c = 2 * d;  // stress components
    // The internal forces are added in place: the local arrays must have the element's size.
    if ((wantK && (K.n_rows != arma::uword(m) || K.n_cols != arma::uword(m))) ||
        (wantFi && Fi.n_elem != arma::uword(m)))
        throw std::length_error("local arrays of another size than the element's dofs");
    // Every point's B^T and factor D B stacked: K += Bt DBs is one product
    // for the whole element. Plain loops: BLAS takes a lock for each product
    // this small, which the worker threads would queue on.
    const int points = rule->numPoints();
    // For 8 nodes in 3D with 8 points, m = 24 and c = 6: Bt is 24 x 48, DBs is 48 x 24 and their
    // product 24 x 24. Without K both are left empty.
    arma::mat X, J, B(c, m), Bt(wantK ? m : 0, wantK ? c * points : 0), DBs(wantK ? c * points : 0, m);
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    arma::vec nat, N, u, eps, f(m);
    // D refers to dep() itself and may come in empty or with another size, for instance after
    // calcElementDerivedResultAtPoints, so its size is checked before use.
    arma::mat& D = dep();
    if (D.n_rows != arma::uword(c) || D.n_cols != arma::uword(c))
        D.set_size(c, c);
    // Body loads alone need no displacements.
    if (wantK || wantFi)
        fillElementDisplacements(element, u);
    OvpMechanicPoint* mp = mechanicPoint();
    const bool bodyForce = wantFe && attribute(EnabledBodyForce).toBool();
    const bool gravity = wantFe && attribute(EnabledGravity).toBool();
    bool symmetricD = true;
    for (int i = 0; i < points; ++i) {
        mp->ip = i;
        double w = 0.0;
        rule->integrationPoint(i, nat, &w);
        if (!constantWidth)
            h = planeWidth(element, &nat, i);
        shape->jacobian(nat, X, J, true);
        shape->shapeValues(nat, N);
        // The dot product is the radius of the point. Nodes may lie on the axis, but an
        // integration point there or beyond is refused before its factor is formed.
        if (isAxisymmetric() && arma::dot(N, X.col(0)) <= 0.0) {
            logger().log(ErrorLevel, QStringLiteral("%1: Axisymmetric integration point at r <= 0 in element %2.")
                                         .arg(QString::fromLatin1(pluginName()))
                                         .arg(element->id() + 1));
            return FemError;
        }
        const double det = shape->scaledJacobianDet(J);
        if (!checkJacobianDet(element, det, i))
            return FemError;
        // The volume this point stands for. With an axisymmetric factor of 1, det = 0.25, w = 1
        // and h = 2 it is 0.5.
        const double factor = axisymmetricFactor(element, X, N) * det * w * h;
        fillBuMatrix(element, shape, nat, X, N, J, B);
        if (wantK || wantFi) {
            eps = B * u;
            // The constitutive call has no strain argument: it finds the strain through the
            // mechanic point, so the strain is stored first.
            mp->savedAc(OvpMechanicPoint::newStrain)->setValue(element, i, eps.memptr());
            if (!material->mechanicalConstitutiveModel(element, D, mp, &nat, times, mask, isPlaneStress())) {
                logger().log(WarningLevel,
                             QStringLiteral("%1: Error evaluating the mechanical constitutive model at e = %2 and "
                                            "ip = %3")
                                 .arg(QString::fromLatin1(pluginName()))
                                 .arg(element->id(), 0, 10)
                                 .arg(i));
                // At this stage Fi and Fe may already hold the shares of earlier points, whereas K
                // has received nothing.
                return FemResultType(1);
            }
            if (wantK) {
                // One point with an unsymmetric tangent makes the whole element unsymmetric; after
                // that the test is no longer evaluated.
                symmetricD = symmetricD && symmetricMatrix(D);
                // Point i fills the block of c columns of Bt and c rows of DBs starting at c i: in
                // 3D, point 2 takes 12 to 17.
                stackPointProducts(D, B, factor, c * i, Bt, DBs);
            }
            // Fi += factor B^T sigma without the temporaries of the expression.
            if (wantFi) {
                // Valid only after the constitutive call, which has just written the stress of
                // this point.
                const double* sigma = mp->savedAc(OvpMechanicPoint::newStress)->valueAt(element, i, &nat);
                for (int p = 0; p < m; ++p) {
                    const double* bp = B.colptr(p);
                    double sum = 0.0;
                    for (int k = 0; k < c; ++k)
                        sum += bp[k] * sigma[k];
                    Fi[p] += factor * sum;
                }
            }
        }
        if (bodyForce) {
            // fillBodyForce and gravityForce both overwrite f, so each result is added to Fe
            // before the next call.
            fillBodyForce(element, &nat, i, f, N, factor);
            Fe += f;
        }
        if (gravity) {
            gravityForce(element, &nat, i, f, N, factor);
            Fe += f;
        }
    }
    if (wantK) {
        OvpFemElementProducts::addProduct(Bt, DBs, K);
        // The direct solver pivots on the diagonal of a symmetric system,
        // which is much faster.
        matrices.setSymmetric(OVP_FEM_K_MATRIX, symmetricD);
    }
    return FemOk;
}

// Gives the nodal loads of one point, replacing what f held. A single value acts against the last
// axis, a vector is used with its own signs, and without a usable property the load is zero. In 2D
// a value of 20 with N(j) = 0.25 and factor 2 puts -10 on the second dof of node j.
void OvpMechanicalSolid::fillBodyForce(const OvElement* e, const arma::vec* natCoord, int ip, arma::vec& f,
                                       const arma::vec& N, double factor)
{
    const int d = nodeDim();
    arma::vec b(d, arma::fill::zeros);
    OvCellAccessor* ac = propertyAc(SelfWeight);
    const OvValueInfo* info = ac ? ac->info() : nullptr;
    if (info && info->size() == 1)
        b(d - 1) = -ac->scalarValueAt(e, natCoord, ip);
    else if (info && info->dimType() == OV_DIM_VECTOR)
        b = arma::vec(ac->valueAt(e, natCoord, ip), d);
    f.zeros(N.n_elem * d);
    for (arma::uword j = 0; j < N.n_elem; ++j)
        for (int c = 0; c < d; ++c)
            f(j * d + c) += b(c) * N(j) * factor;
}

void OvpMechanicalSolid::gravityForce(const OvElement* e, const arma::vec* natCoord, int ip, arma::vec& f,
                                      const arma::vec& N, double factor)
{
    const int d = nodeDim();
    f.zeros(N.n_elem * d);
    OvCellAccessor* rhoAc = propertyAc(BulkDensity);
    // Refused at load; nothing to add here.
    if (!rhoAc)
        return;
    const double rho = rhoAc->scalarValueAt(e, natCoord, ip);
    arma::vec g(d, arma::fill::zeros);
    OvCellAccessor* ac = propertyAc(Gravity);
    const OvValueInfo* info = ac ? ac->info() : nullptr;
    // A constant gravity is read without a point; a varying one at the current integration point.
    if (info && info->size() == 1)
        g(d - 1) = -(constantProperty(Gravity) ? ac->scalarValueAt(e, nullptr, -1) : ac->scalarValueAt(e, natCoord, ip));
    else if (info && info->dimType() == OV_DIM_VECTOR)
        g = arma::vec(ac->valueAt(e, natCoord, ip), d);
    for (arma::uword j = 0; j < N.n_elem; ++j)
        for (int c = 0; c < d; ++c)
            f(j * d + c) += g(c) * N(j) * (rho / 1000.0) * factor;
}

// Repeats the strain and material steps of fillElementData without forming forces or stiffness,
// leaving the new strain and stress in the Gauss attributes. The caller must have sized dep()
// beforehand, because this method does not.
bool OvpMechanicalSolid::updateElementStresses(const OvElement* e)
{
    const OvpMechanicalMaterial* material = solidMaterial(e);
    const OvShape* shape = e->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    if (!material || !shape || !rule)
        return false;
    const int d = nodeDim();
    const int n = e->numNodes();
    arma::mat X, J, B(2 * d, n * d);
    arma::vec nat, N, u, eps;
    double weight = 0.0;
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementDisplacements(e, u);
    OvpMechanicPoint* mp = mechanicPoint();
    const arma::vec times = timeSim();
    for (int i = 0; i < rule->numPoints(); ++i) {
        mp->ip = i;
        rule->integrationPoint(i, nat, &weight);
        shape->jacobian(nat, X, J, true);
        shape->shapeValues(nat, N);
        fillBuMatrix(e, shape, nat, X, N, J, B);
        eps = B * u;
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(e, i, eps.memptr());
        if (!material->mechanicalConstitutiveModel(e, dep(), mp, &nat, times, stress_state(), isPlaneStress()))
            return false;
    }
    return true;
}

// A final call trusts the Gauss stresses already present and lets the materials derive their
// results from them. Otherwise the stresses are first recomputed from the solved displacements.
// Both ways end with the node values.
bool OvpMechanicalSolid::calcDerivedResults(bool final)
{
    updatesReturnMappingInfo();
    if (final)
        return calcMaterialDerivedResults() && calcNodeResults();
    // The Gauss stresses of the solved displacements, from the previous
    // state each time: a repeated solve gives the same stresses.
    dep().set_size(2 * nodeDim(), 2 * nodeDim());
    if (!forEachElement([this](const OvElement* e) { return updateElementStresses(e); }))
        return false;
    return calcNodeResults();
}

bool OvpMechanicalSolid::calcNodeResults()
{
    // Node values extrapolated from the Gauss values, averaged over the
    // elements of this physics; the nodes of other physics keep theirs.
    const struct {
        int mode;
        int node;
        int gauss;
    } results[] = {{StressMode, NodeStress, GaussStress}, {StrainMode, NodeStrain, GaussStrain}};
    for (const auto& r : results) {
        // Only the modes "node" and "both" ask for node values. With another mode, or without a
        // node accessor, this result is skipped and that is not a failure.
        const QString mode = attribute(r.mode).toString();
        OvValueAccessor* nodes = nodeAttrAc(r.node);
        if ((mode != QLatin1String("node") && mode != QLatin1String("both")) || !nodes)
            continue;
        // Clearing is a separate pass because neighbouring elements share nodes: zeroing an
        // element's nodes while others were already contributing would wipe out their share.
        const arma::vec zero(nodes->info()->size(), arma::fill::zeros);
        forEachElement([&](const OvElement* e) {
            for (int k = 0; k < e->numNodes(); ++k)
                nodes->setValue(e->nodeIndex(k), zero.memptr());
            return true;
        });
        if (!calcDerivedResult(2 | 8 | 32, nodes, gaussAttrAc(r.gauss), -1))
            return false;
    }
    return true;
}

// Fills one column of 2 d stress components per column of natural coordinates in points. If the
// material or shape is missing, values is left as it was passed in; if the material gives no
// tangent, it is emptied.
void OvpMechanicalSolid::calcElementDerivedResultAtPoints(const OvElement* element, int, const arma::Mat<double>& points,
                                                          bool, arma::Mat<double>& values)
{
    const OvpMechanicalMaterial* material = solidMaterial(element);
    const OvShape* shape = element->shape();
    if (!material || !shape)
        return;
    const int d = nodeDim();
    const int n = element->numNodes();
    arma::mat X, J, B(2 * d, n * d);
    arma::vec nat, N, u;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementDisplacements(element, u);
    values.set_size(2 * d, points.n_cols);
    arma::mat& D = dep();
    OvpMechanicPoint* mp = mechanicPoint();
    for (arma::uword i = 0; i < points.n_cols; ++i) {
        // Here ip is the column in points, which need not be an integration point of the element's
        // rule.
        mp->ip = int(i);
        nat = points.col(i);
        shape->jacobian(nat, X, J, true);
        shape->shapeValues(nat, N);
        fillBuMatrix(element, shape, nat, X, N, J, B);
        // The base tangent leaves D alone: an empty D shows a material that
        // gives none, instead of the last point's tangent.
        D.reset();
        material->tangentModulus(element, D, mp, &nat, stress_state(), isPlaneStress());
        if (D.n_rows != arma::uword(2 * d) || D.n_cols != arma::uword(2 * d)) {
            logger().log(ErrorLevel, QStringLiteral("%1: Material '%2' gives no tangent modulus.")
                                         .arg(QString::fromLatin1(pluginName()), material->typeName()));
            values.reset();
            return;
        }
        // The stress is the current tangent times the total strain, computed afresh; the stored
        // Gauss stresses are not read.
        values.col(i) = D * (B * u);
    }
}

// Saves the Gauss values of the points first, then the history of the materials, and stops at the
// first failure. The cast also passes over null slots in the material list.
bool OvpMechanicalSolid::addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group)
{
    if (!addPointStateItems(dump, fixedSize, group))
        return false;
    // Every material saves the history it declares; a restart without it
    // would lose the plastic state.
    for (OvpFemPhysicsCommonMaterial* m : materialList())
        if (dynamic_cast<OvpMechanicalMaterial*>(m) && !m->addStateItemsToGroup(dump, mesh(), fixedSize, group))
            return false;
    return true;
}

// False only when there are no contact conditions and each material in use is exactly the elastic
// one, so that the tangent does not depend on the solution state. An empty material list gives
// false as well.
bool OvpMechanicalSolid::tangentFollowsState() const
{
    if (!contactBoundaryConditions().isEmpty())
        return true;
    // The elastic material itself (the list holds a slot for every model,
    // null where the physics uses none): the models derived from it yield,
    // creep or soften.
    for (const OvpFemPhysicsCommonMaterial* m : materialList())
        if (m && typeid(*m) != typeid(OvpMechanicalMaterialElastic))
            return true;
    return false;
}
