/*
 * Computes the flow matrix, storage matrix and force vectors of porous-media flow elements, and
 * the fluid velocity that follows from the solved pore pressure. A static description lists the
 * options, properties, results and conditions; checkLoadedData() then tests the loaded values and
 * caches the options that assembly reads. fillElementData() walks the integration points through
 * VolumePoints, which supplies the volume factor, and leaves the storage, flow and gravity terms
 * to one method each. Materials are called with the shared _point, whose state accessors
 * checkAndLoadAttributeAccessors() sets. Source terms, nodal flows and border flows enter the
 * right-hand side with reversed sign. Two pressure fields are handled by interleaved positions, 2k
 * and 2k + 1.
 */
#include "hydraulics/OvpHydraulic.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterial.h"
#include "materials/OvpHydraulicMaterialMultiPhase.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"

#include <QSet>

#include <cmath>
#include <stdexcept>

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> hydraulicDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_TRI3, OV_TRI6, OV_HEX8,
                                                              OV_HEX20, OV_TET4, OV_TET10, OV_WEDGE6}));
    d.insert("coordUnit", "m");
    d.insert("timeUnit", "s");
    d.insert("userUnitSystem", true);
    d.insert("materialTable", "materials");
    d.insert("materialIndex", "material");
    d.insert("isoParametricAttribute", 0);
    d.insert("stateVarForces", QVariant::fromValue(Common::IntList{0, 2}));

    // The position in this table becomes the attribute id: isoParametric is 0, the number given
    // above as isoParametricAttribute, and volumeFluxMode is 8. A row inserted before the end
    // shifts the ids of all rows after it.
    const struct {
        const char* name;
        int type;
        QVariant def;
    } attributes[] = {{"isoParametric", 1, true},       {"porosityUpdate", 1, false},
                      {"permeabilityUpdate", 1, false}, {"useConsistentMatrix", 1, true},
                      {"velocityMode", 4, "gauss"},     {"flowMode", 4, "gauss"},
                      {"directNodeEvaluation", 1, false}, {"enabledGravity", 1, false},
                      {"volumeFluxMode", 4, "none"}};
    Common::AttributeList attributeList;
    for (const auto& a : attributes) {
        Common::Attribute attribute;
        // The size before the append is the index the attribute is about to get, so ids run from 0
        // without gaps.
        attribute.id = attributeList.size();
        attribute.name = QString::fromLatin1(a.name);
        attribute.type = a.type;
        attribute.defaultValue = a.def;
        attributeList << attribute;
    }
    d.insert("attributes", QVariant::fromValue(attributeList));

    d.insert("stateVars",
             QVariant::fromValue(Common::ValueList{value(0, "P", "Pore pressure", "kPa", {shape(0)}, always())}));
    // One value type serves velocity and flow, at nodes and at Gauss points, so a change here
    // changes the shape and format of all four results.
    const Common::ValueType result =
        Common::named(shape(1, -2, -1, false, -1, "12.4f"), Common::spaceComponents());
    d.insert("nodeAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "v", "Velocity", "m/s", {result}, equalsEither("velocityMode", "node", "both")),
                 value(1, "qh", "Flow", "m3/s", {result}, equalsEither("flowMode", "node", "both")),
                 value(2, "vFm", "fluid flow", "m3/s", {shape(1, -1)}, equals("attributes", "volumeFluxMode", "node"))}));
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "v", "Velocity", "m/s", {result}, equalsEither("velocityMode", "gauss", "both")),
                 value(1, "q", "Flow", "m3/s", {result}, equalsEither("flowMode", "gauss", "both")),
                 value(2, "ft", "material point state", "", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(3, 2)}));
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{
                 value(0, "h", "Plane width", "m", {shape(0)}, equals("dimension", "", 2)),
                 value(1, "gr", "acceleration of Gravity", "m/s2", {shape(1, -2), shape(0)},
                       equals("attributes", "enabledGravity", true)),
                 value(2, "sTm", "source term", "1/s", {shape(0)}, never())}));

    // Every condition built here carries exactly one value and is never required, so a model
    // without any of them still passes the description.
    auto bc = [](int id, const char* type, int kind, int mode, const Common::Value& v) {
        Common::Bc b;
        b.id = id;
        b.type = QString::fromLatin1(type);
        b.bcType = kind;
        b.mode = mode;
        b.values = {v};
        b.required = never();
        return b;
    };
    using B = Common::Bc;
    // The ids 0, 1 and 2 are the ones checkLoadedData() loops over. Physics with two pressure
    // fields use 3 and 4 for the pressure and flow of the second field, as fixedNodalDofsBc() and
    // fixedNodalForcesBc() show.
    d.insert("bc", QVariant::fromValue(Common::BcList{
                       bc(0, "node pore pressure", B::Nodes, 2,
                          value(0, "P", "Nodal pore pressure", "kPa", {shape(0)}, always())),
                       bc(1, "node pore flow", B::Nodes, 1,
                          value(1, "qw", "Nodal pore flow", "m3/s", {shape(0)}, always())),
                       bc(2, "surface pore flow", B::Border, 0,
                          value(2, "inflow", "Surface in/out pore flow", "m3/s/m2", {shape(0)}, always()))}));
    return d;
}

const QStringList& resultModes()
{
    static const QStringList modes{"none", "node", "gauss", "both"};
    return modes;
}

}  // namespace

OvpHydraulic::OvpHydraulic(const char* type, OvSimulationData* simulationData, const QString& id,
                           const QString& typeName, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                           const OvLogCategory& logger)
    : OvpFemPhysicsCommon(simulationData, id, typeName, materialFactory, logger), _type(type)
{
}

OvpHydraulic::~OvpHydraulic() = default;

const QMap<QString, QVariant>* OvpHydraulic::physicsMetaDataMap() const
{
    // Built at the first call and shared by all objects from then on. It depends on no member, and
    // the returned pointer stays valid until static objects are destroyed.
    static const QMap<QString, QVariant> description = hydraulicDescription();
    return &description;
}

bool OvpHydraulic::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes)
{
    // The base goes first, and if it fails _point keeps what it had. Both accessors travel with
    // _point into each constitutive call, so they have to be set before any element is computed.
    if (!OvpFemPhysicsCommon::checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes))
        return false;
    _point.stateAc = gaussAttrAc(GaussState);
    _point.oldStateAc = gaussAttrAc(GaussOldState);
    return true;
}

// The cast gives null both for an element without a material and for one whose material is of
// another kind; both are logged alike. Messages count elements from 1, so the element with id 0 is
// reported as 1.
const OvpHydraulicMaterial* OvpHydraulic::hydraulicMaterial(const OvElement* element) const
{
    const auto* m = dynamic_cast<const OvpHydraulicMaterial*>(material(element));
    if (!m)
        logger().log(ErrorLevel, QStringLiteral("%1: Element %2 has no single-phase hydraulic material.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(element->id() + 1));
    return m;
}

const OvpFemPhysicsCommonMaterial* OvpHydraulic::loadedMaterial(const OvElement* element) const
{
    // checkLoadedData() asks for materials through this method, so a null from here ends the load,
    // with the message already logged by hydraulicMaterial().
    return hydraulicMaterial(element);
}

// For the point methods that return void and so have no result code to give back: a missing
// material leaves them as an exception. fillElementData() tests the material before its loop, so
// there the error comes back as FemError instead.
const OvpHydraulicMaterial& OvpHydraulic::pointMaterial(const OvElement* element) const
{
    const OvpHydraulicMaterial* m = hydraulicMaterial(element);
    if (!m)
        throw std::runtime_error(QStringLiteral("%1: Element %2 has no single-phase hydraulic material.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(element->id() + 1)
                                     .toStdString());
    return *m;
}

// Runs in three stages: options, then elements with their materials, then constant boundary
// conditions. The first bad value is logged and ends the check with false. An unknown velocityMode
// is only a warning.
bool OvpHydraulic::checkLoadedData()
{
    const QString plugin = QString::fromLatin1(pluginName());
    // A mode the check script did not see (a table loaded without it) reads as "gauss".
    QString mode = attribute(VelocityMode).toString();
    if (!resultModes().contains(mode)) {
        logger().log(WarningLevel, QStringLiteral("Invalid physics option 'velocityMode'. Expected values are: "
                                                  "'none', 'node', 'gauss' or 'both'. Option will be set to "
                                                  "'gauss'."));
        mode = QStringLiteral("gauss");
    }
    // "both" sets both flags and "none" sets neither. These members are a snapshot: a later change
    // of an attribute has no effect on assembly or results until this method runs again.
    _velocityGauss = mode == QLatin1String("gauss") || mode == QLatin1String("both");
    _velocityNode = mode == QLatin1String("node") || mode == QLatin1String("both");
    _consistent = attribute(UseConsistentMatrix).toBool();
    _gravity = attribute(EnabledGravity).toBool();

    // Each material once, and per element where its values vary.
    QSet<const OvpFemPhysicsCommonMaterial*> checked;
    const OvCellGroupSet* groups = meshGroupSet();
    // Without a group set the element loop runs zero times, and only the options and the
    // conditions are checked.
    const int n = groups ? groups->numCells() : 0;
    for (int i = 0; i < n; ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        // The width above 0; every constant value of the physics finite.
        for (int k : {PlaneWidth, Gravity, SourceTerm}) {
            OvCellAccessor* ac = propertyAc(k);
            // A value given by a function has no single number to test yet; finiteResult() catches
            // a bad one after integration. The width counts only in two dimensions, since
            // thickness() returns 1 otherwise.
            if (!ac || ac->isFunction(e) || (k == PlaneWidth && nodeDim() != 2))
                continue;
            const double* v = ac->valueAt(e, nullptr);
            for (int j = 0; j < ac->info()->size(); ++j) {
                // Zero is refused for the width alone, because it multiplies every integration
                // weight and would wipe out the element. A gravity or source term of 0 passes; NaN
                // and infinity fail for all three.
                if (std::isfinite(v[j]) && (k != PlaneWidth || v[j] > 0.0))
                    continue;
                logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                             .arg(plugin, ac->info()->id(), id())
                                             .arg(v[j]));
                return false;
            }
        }
        const OvpFemPhysicsCommonMaterial* m = loadedMaterial(e);
        if (!m)
            return false;
        // A property the material has no accessor for counts as constant. A material shared by
        // 1000 elements is checked once when all its properties are constant, and 1000 times when
        // one of them varies.
        bool constant = true;
        for (int k = 0; k < m->numPropertyAc(); ++k)
            constant = constant && (!m->propertyAc(k) || m->constantProperty(k));
        if (constant && checked.contains(m))
            continue;
        // Inserted before the check is run, which does no harm: a failing check ends the whole
        // method.
        checked.insert(m);
        if (!m->checkLoadedData(e))
            return false;
    }
    // Constant conditions are read as they stand: refuse what is not finite.
    for (int v = 0; v < 3; ++v) {
        const OvBoundaryCondition* bc = boundaryCondition(v);
        OvBoundaryConditionAccessor* ac = bcAc(v);
        if (!bc || !ac || !constantBc(v))
            continue;
        for (int line = 0; line < bc->numValues(); ++line) {
            // A line given by a function is read as 0 and therefore passes. For the surface flow
            // its real values are tested after integration, in fillElementDataBc().
            const double x = ac->isFunction(line) ? 0.0 : ac->scalarValue(line, 0);
            if (!std::isfinite(x)) {
                logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                             .arg(plugin, ac->info()->id(), bc->id())
                                             .arg(x));
                return false;
            }
        }
    }
    return true;
}

// ---- element matrices ----

const OvShape* OvpHydraulic::pressureShape(const OvElement* element) const
{
    // The number of functions of this shape sets the size of all element matrices and vectors. A
    // quad8 has eight pressure unknowns when isoparametric and four with its linear shape, while
    // the geometry keeps all eight nodes in both cases.
    return isoParametric() ? element->shape() : element->linearShape();
}

// Gives 1 in three dimensions and where no width is defined, so callers can multiply by it without
// a test. A constant width may be asked for with a null point and ip -1, as ElementWidth does.
double OvpHydraulic::thickness(const OvElement* element, const arma::Col<double>* point, int ip) const
{
    OvCellAccessor* h = nodeDim() == 2 ? propertyAc(PlaneWidth) : nullptr;
    return h ? h->scalarValueAt(element, point, ip) : 1.0;
}

// Reads a constant width once, here, and leaves a varying one to at(). The initialiser of _t uses
// _constant, and members are initialised in the order of their declaration, so _constant has to be
// declared before _t.
OvpHydraulic::ElementWidth::ElementWidth(const OvpHydraulic& physics, const OvElement* element)
    : _physics(physics),
      _element(element),
      _constant(physics.nodeDim() != 2 || !physics.propertyAc(PlaneWidth) || physics.constantProperty(PlaneWidth)),
      _t(_constant ? physics.thickness(element, nullptr, -1) : 1.0)
{
}

double OvpHydraulic::ElementWidth::at(const arma::Col<double>& point, int ip)
{
    // Only a varying width is evaluated again; a constant one ignores both arguments.
    if (!_constant)
        _t = _physics.thickness(_element, &point, ip);
    return _t;
}

OvpHydraulic::VolumePoints::VolumePoints(OvpHydraulic& physics, const OvElement* element, const OvShape* geometry,
                                         const OvShape* pressure, const OvIntegrationRule* rule,
                                         const arma::Mat<double>& X)
    : _physics(physics),
      _element(element),
      _geometry(geometry),
      _pressure(pressure),
      _rule(rule),
      _X(X),
      _width(physics, element)
{
}

// Returns the factor that turns a value at point i into its share of the volume integral, and
// fills xi, J and N for the caller to go on with. With a scaled determinant of 0.5, a rule weight
// of 1, a width of 0.5 and an axisymmetric factor of 1 it gives 0.25; four such points add up to a
// volume of 1.
double OvpHydraulic::VolumePoints::at(int i, arma::Col<double>& xi, arma::Mat<double>& J, arma::Col<double>& N)
{
    double w = 0.0;
    // This has to come first: the width, the Jacobian and the shape values below are all taken at
    // the xi it fills.
    _rule->integrationPoint(i, xi, &w);
    const double t = _width.at(xi, i);
    _geometry->jacobian(xi, _X, J, true);
    _pressure->shapeValues(xi, N);
    return _physics.axisymmetricFactor(_element, _X, N) * _geometry->scaledJacobianDet(J) * (w * t);
}

// K leaves with nodeDim() rows and columns whatever size it had, so callers may pass an empty
// matrix or reuse one from the point before.
void OvpHydraulic::conductivity(const OvpHydraulicMaterial& material, const OvElement* element,
                                const arma::Col<double>* point, int ip, arma::Mat<double>& K)
{
    // Materials may leave K as it came for some states: never stale values.
    K.zeros(nodeDim(), nodeDim());
    material.hydraulicConstitutiveModel(element, point, ip, _point, K);
}

void OvpHydraulic::mobilities(const OvpHydraulicMaterialMultiPhase& material, const OvElement* element,
                              const arma::Col<double>* point, int ip, double Sw, arma::Mat<double>& Kw,
                              arma::Mat<double>& Kg)
{
    // States other than 0 and 1 leave the matrices as they came: never stale values.
    const int d = nodeDim();
    Kw.zeros(d, d);
    Kg.zeros(d, d);
    material.hydraulicConstitutiveModel(element, point, ip, Kw, Kg, Sw, _point, d);
}

// Computes only what the two sets contain. The internal vector is H p, so it needs the flow matrix
// even when the matrix itself is not asked for; the external vector collects gravity and the
// source term.
OvpFemPhysics::FemResultType OvpHydraulic::fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                                          OvpFemVectorSet& vectors)
{
    const OvpHydraulicMaterial* material = hydraulicMaterial(element);
    const OvShape* G = element->shape();
    const OvShape* P = pressureShape(element);
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!material || !G || !P || !rule)
        return FemError;
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantFe = vectors.containsType(OVP_FEM_FORCE_VECTOR);
    const bool wantH = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantS = matrices.containsType(OVP_FEM_C_MATRIX);
    // These references are taken whether or not the set wants the term; the want flags guard each
    // write. The loop adds with +=, so it relies on them being sized for the m pressure unknowns.
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::vec& Fe = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    // B^T K B is symmetric only if K is, so the material decides. The storage matrix is c N N^T or
    // a diagonal, and thus symmetric for any material.
    arma::mat& Hm = matrices.useMatrix(OVP_FEM_K_MATRIX, true, material->permeabilityStiffnessIsSymmetric());
    arma::mat& Sm = matrices.useMatrix(OVP_FEM_C_MATRIX, true, true);

    const int m = P->numFunctions();
    const int d = nodeDim();
    OvCellAccessor* source = wantFe ? propertyAc(SourceTerm) : nullptr;
    const bool constantSource = source && constantProperty(SourceTerm);
    // A constant source is read once here; a varying one is read again at each point below.
    double s = constantSource ? source->scalarValueAt(element, nullptr) : 0.0;
    const bool gravity = wantFe && _gravity;
    const bool flow = wantH || wantFi;

    arma::mat X, J, B(d, m), H(m, m), S(m, m), Hsum;
    // Stands in for Hm when only the internal vector is wanted, so that nothing is written to a
    // matrix nobody asked for.
    if (wantFi && !wantH)
        Hsum.zeros(m, m);
    arma::vec xi, Np, Ng, p(m), g(m);
    // The false asks for one column per node. fillElementDataBc() asks for the other layout and
    // transposes it to get this one.
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    if (wantFi)
        fillElementPorePressure(element, p);
    VolumePoints points(*this, element, G, P, rule, X);
    for (int i = 0; i < rule->numPoints(); ++i) {
        const double c = points.at(i, xi, J, Np);
        if (wantS) {
            fillStorageCompMatrix(element, &xi, i, S, Np, c);
            Sm += S;
        }
        // The gradient matrix uses the J that points.at() has just filled for this point. Storage
        // and source terms need no gradients, so it is skipped when they are all that is wanted.
        if (flow || gravity) {
            G->shapeValues(xi, Ng);
            fillGradientMatrix(P, xi, X, Ng, J, B);
        }
        if (flow) {
            fillFlowMatrix(element, &xi, i, H, B, c);
            (wantH ? Hm : Hsum) += H;
        }
        if (gravity) {
            gravitySupplyFluid(element, &xi, i, g, B, c);
            Fe += g;
        }
        // A positive source makes the entries negative: with s = 2, c = 0.25 and four shape values
        // of 0.25, each node gets -0.125, together -0.5 = -s c.
        if (source) {
            if (!constantSource)
                s = source->scalarValueAt(element, &xi, i);
            Fe -= Np * (s * c);
        }
    }
    // H p once per element: no temporary per point.
    if (wantFi)
        Fi += (wantH ? Hm : Hsum) * p;
    // A value given by a function may come out of range at a point.
    return finiteResult(element, (!wantH || Hm.is_finite()) && (!wantS || Sm.is_finite()) &&
                                     (!wantFi || Fi.is_finite()) && (!wantFe || Fe.is_finite()));
}

bool OvpHydraulic::withoutSurfacePoreFlow() const
{
    // The text must match the type given in hydraulicDescription() letter for letter, or the
    // condition would pass here unnoticed.
    if (!boundaryConditions().contains(QStringLiteral("surface pore flow")))
        return true;
    logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2' does not support the condition 'surface pore flow'.")
                                 .arg(QString::fromLatin1(pluginName()), id()));
    return false;
}

// Turns the caller's test into a result code and a message. The values stay in the matrices and
// vectors, so after FemError their contents must not be used.
OvpFemPhysics::FemResultType OvpHydraulic::finiteResult(const OvElement* element, bool finite) const
{
    if (finite)
        return FemOk;
    logger().log(ErrorLevel, QStringLiteral("%1: Element %2 gives values that are not finite.")
                                 .arg(QString::fromLatin1(pluginName()))
                                 .arg(element->id() + 1));
    return FemError;
}

void OvpHydraulic::fillStorageCompMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                         arma::Mat<double>& S, const arma::Col<double>& N, double w)
{
    const OvpHydraulicMaterial& material = pointMaterial(element);
    const double cs = material.porosity(element, point, ip) / material.waterBulkModulus(element, point, ip) +
                      material.poreCompressibility(element, point, ip);
    massBlock(S, N, cs * w, _consistent);
}

// The lumped form puts c N(a) on the diagonal, which is the row sum of the consistent form, as the
// shape values add up to 1. For N = (0.25, 0.75) and c = 4 the consistent rows are (0.25, 0.75)
// and (0.75, 2.25), with sums 1 and 3; the lumped diagonal is 1 and 3.
void OvpHydraulic::massBlock(arma::Mat<double>& M, const arma::Col<double>& N, double c, bool consistent)
{
    const arma::uword n = N.n_elem;
    M.zeros(n, n);
    for (arma::uword a = 0; a < n; ++a) {
        if (!consistent) {
            M(a, a) = c * N(a);
            continue;
        }
        for (arma::uword b = 0; b < n; ++b)
            M(a, b) = c * N(a) * N(b);
    }
}

// Dividing by the unit weight of water makes pressure a head, so K acts as a conductivity. H is
// overwritten with the share of one point; each entry is computed on its own, so an unsymmetric K
// is handled too.
void OvpHydraulic::fillFlowMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                  arma::Mat<double>& H, const arma::Mat<double>& B, double w)
{
    const OvpHydraulicMaterial& material = pointMaterial(element);
    const double f = w / material.gammaWater(element, point, ip);
    arma::mat K;
    conductivity(material, element, point, ip, K);
    const arma::uword d = B.n_rows, m = B.n_cols;
    H.set_size(m, m);
    // B^T K B without temporaries of element size.
    double kb[3];
    // kb holds column b of K B, which is then multiplied with each column a of B. With K = diag(2,
    // 1), column b = (1, 0) and column a = (-1, 0), kb is (2, 0) and v is -2; a factor f of 0.05
    // gives H(a, b) = -0.1. kb has three places, so B may have at most three rows.
    for (arma::uword b = 0; b < m; ++b) {
        for (arma::uword r = 0; r < d; ++r) {
            kb[r] = 0.0;
            for (arma::uword k = 0; k < d; ++k)
                kb[r] += K(r, k) * B(k, b);
        }
        for (arma::uword a = 0; a < m; ++a) {
            double v = 0.0;
            for (arma::uword r = 0; r < d; ++r)
                v += B(r, a) * kb[r];
            H(a, b) = v * f;
        }
    }
}

void OvpHydraulic::fillElementPorePressure(const OvElement* element, arma::Col<double>& p)
{
    fillElementPressureField(0, element, p);
}

void OvpHydraulic::fillElementPressureField(int sv, const OvElement* element, arma::Col<double>& p) const
{
    // The shape is used without a test, so callers must have made sure it exists. Its function
    // count is also the number of node values asked for: four, not eight, on a quad8 with linear
    // pressure.
    p.set_size(pressureShape(element)->numFunctions());
    fillElementNodeValues(svAc(sv), element, p, int(p.n_elem));
}

// There is no unit weight here because it cancels. For water at rest with p = -10 z and a unit
// weight of 10, H p takes K / 10 times a gradient of -10, which is the -K used here, so the
// internal and external vectors balance.
void OvpHydraulic::gravitySupplyFluid(const OvElement* element, const arma::Col<double>* point, int ip,
                                      arma::Col<double>& g, const arma::Mat<double>& B, double w)
{
    arma::mat K;
    conductivity(pointMaterial(element), element, point, ip, K);
    const arma::uword d = B.n_rows, m = B.n_cols;
    g.set_size(m);
    // e = -1 along the last axis.
    for (arma::uword b = 0; b < m; ++b) {
        double v = 0.0;
        for (arma::uword r = 0; r < d; ++r)
            v -= B(r, b) * K(r, d - 1);
        g(b) = v * w;
    }
}

// A scalar is a magnitude pointing down the last axis: 9.81 gives (0, 0, -9.81) in three
// dimensions. A vector is taken with its own signs, up to the shorter of its length and the
// dimension. Without the property g is zero. gravitySupplyFluid() does not use this; it works with
// a unit direction.
void OvpHydraulic::gravityVector(const OvElement* element, const arma::Col<double>* point, int ip,
                                 arma::Col<double>& g) const
{
    const int d = nodeDim();
    g.zeros(d);
    OvCellAccessor* gr = propertyAc(Gravity);
    if (!gr)
        return;
    const double* v = gr->valueAt(element, point, ip);
    const OvValueInfo* info = gr->info();
    if (info->dimType() == OV_DIM_SCALAR)
        g(d - 1) = -v[0];
    else if (info->dimType() == OV_DIM_VECTOR)
        for (int k = 0; k < d && k < info->size(); ++k)
            g(k) = v[k];
}

// Overwrites f with the same signed term that fillElementData() adds inline, or with zeros when
// there is no source property.
void OvpHydraulic::fillSourceTermVector(const OvElement* element, const arma::Col<double>* point, int ip,
                                        arma::Col<double>& f, const arma::Col<double>& N, double w)
{
    OvCellAccessor* source = propertyAc(SourceTerm);
    const double s = source ? source->scalarValueAt(element, point, ip) : 0.0;
    f = N * (-s * w);
}

// ---- boundary conditions ----

bool OvpHydraulic::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                    bool& allConstant) const
{
    if (!twoPressureFields())
        return fillScalarFixedNodalBcLists(NodePorePressure, 0, 0, nodes, dofs, values, &allConstant);
    // Each field reports into its own flag, and the conditions are constant only if both are. When
    // the first list fails, the second is not read.
    bool first = true, second = true;
    const bool ok = fillScalarFixedNodalBcLists(NodePorePressure, 0, 0, nodes, dofs, values, &first) &&
                    fillScalarFixedNodalBcLists(3, 3, 1, nodes, dofs, values, &second);
    allConstant = first && second;
    return ok;
}

bool OvpHydraulic::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const
{
    // Other physics of a coupling append to the same list: negate only ours.
    const int first = values.size();
    // A failure returns before the sign change, so the entries appended so far are left as read
    // and the lists should be dropped.
    if (!fillScalarFixedNodalBcLists(NodePoreFlow, 1, 0, nodes, dofs, values, nullptr) ||
        (twoPressureFields() && !fillScalarFixedNodalBcLists(4, 4, 1, nodes, dofs, values, nullptr)))
        return false;
    // With two entries already in the list, first is 2; a flow of 3 appended by this physics
    // becomes -3 while the earlier two keep their signs.
    for (int i = first; i < values.size(); ++i)
        values[i] = -values[i];
    return true;
}

// For n = 3 the first field gets positions 0, 2, 4 and the second 1, 3, 5, so both unknowns of a
// node lie side by side.
void OvpHydraulic::twoFieldPositions(int n, QList<int>& first, QList<int>& second)
{
    first.clear();
    second.clear();
    for (int k = 0; k < n; ++k) {
        first << 2 * k;
        second << 2 * k + 1;
    }
}

// Adds the four m x m blocks into a matrix of 2m unknowns; a null coupling block adds nothing.
// With the positions of twoFieldPositions() and m = 2, b12(1, 0) goes to M(2, 1). Both lists need
// at least m entries.
void OvpHydraulic::addTwoFieldBlocks(arma::Mat<double>& M, const arma::Mat<double>& b11, const arma::Mat<double>* b12,
                                     const arma::Mat<double>* b21, const arma::Mat<double>& b22,
                                     const QList<int>& first, const QList<int>& second)
{
    const int m = int(b11.n_cols);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            M(first[i], first[j]) += b11(i, j);
            M(second[i], second[j]) += b22(i, j);
            if (b12)
                M(first[i], second[j]) += (*b12)(i, j);
            if (b21)
                M(second[i], first[j]) += (*b21)(i, j);
        }
}

// Both vectors must have the same length, since the loop runs over f1 and reads f2 at the same
// index.
void OvpHydraulic::addTwoFieldVectors(arma::Col<double>& F, const arma::Col<double>& f1, const arma::Col<double>& f2,
                                      const QList<int>& first, const QList<int>& second)
{
    for (arma::uword k = 0; k < f1.n_elem; ++k) {
        F(first[int(k)]) += f1(k);
        F(second[int(k)]) += f2(k);
    }
}

OvpFemPhysics::FemResultType OvpHydraulic::fillElementDataForBc(const OvElement* element,
                                                               const OvBoundaryCondition* bc, int entry, int item,
                                                               int border, OvpFemMatrixSet&,
                                                               OvpFemVectorSet& vectors)
{
    if (!twoPressureFields())
        return fillBcForceVector(element, bc, entry, item, border, vectors, nullptr);
    // The surface flow enters the first field (2k) only.
    const OvShape* P = pressureShape(element);
    QList<int> first, second;
    // A missing shape gives empty lists here; fillBcForceVector() tests the shape itself before it
    // uses them.
    twoFieldPositions(P ? P->numFunctions() : 0, first, second);
    return fillBcForceVector(element, bc, entry, item, border, vectors, &first);
}

// Replaces the force vector rather than adding to it. Without rows it has m entries; with rows it
// has 2m, and the places not listed stay zero: fbc = (5, 6) with rows 0 and 2 gives (5, 0, 6, 0).
OvpFemPhysics::FemResultType OvpHydraulic::fillBcForceVector(const OvElement* element, const OvBoundaryCondition* bc,
                                                            int entry, int item, int border, OvpFemVectorSet& vectors,
                                                            const QList<int>* rows)
{
    if (!vectors.containsType(OVP_FEM_FORCE_VECTOR))
        return FemOk;
    const OvShape* P = pressureShape(element);
    if (!P)
        return FemError;
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    const int m = P->numFunctions(), d = nodeDim();
    // Needed only to make the call below; fillElementDataBc() here takes no notice of it, and it
    // is dropped afterwards.
    arma::mat Kbc(m * d, m * d, arma::fill::zeros);
    arma::vec fbc(m, arma::fill::zeros);
    const FemResultType r = fillElementDataBc(element, bc, entry, item, border, Kbc, fbc);
    if (r != FemOk)
        return r;
    if (!rows) {
        F.set_size(m);
        F = fbc;
        return FemOk;
    }
    F.zeros(2 * m);
    for (int k = 0; k < m; ++k)
        F((*rows)[k]) += fbc(k);
    return FemOk;
}

OvpFemPhysics::FemResultType OvpHydraulic::fillElementDataBc(const OvElement* element, const OvBoundaryCondition* bc,
                                                            int entry, int item, int border, arma::Mat<double>&,
                                                            arma::Col<double>& fbc)
{
    const OvShape* G = element->shape();
    const OvShape* P = pressureShape(element);
    if (!G || !P)
        return FemError;
    const int m = P->numFunctions();
    fbc.zeros(m);
    OvBoundaryConditionAccessor* ac = bcAc(SurfacePoreFlow);
    // Any condition other than the surface flow adds nothing and is no error: fbc is already zero
    // at this point.
    if (!bc || bc != boundaryCondition(SurfacePoreFlow) || !ac)
        return FemOk;
    const OvBorderIntegrationRule* rule = borderIntegrationRule(element->type(), border);
    if (!rule)
        return FemError;
    ElementWidth width(*this, element);
    const bool constant = constantBc(SurfacePoreFlow);
    double q = constant ? ac->scalarValue(entry, item) : 0.0;
    // A constant flow of 0 leaves the zero vector as it is and saves the integration.
    if (constant && q == 0.0)
        return FemOk;
    arma::mat Xc, Xr;
    element->fillNodeMatrix(nodeAc(), Xc, true, FILL_NODES);
    Xr = Xc.t();
    arma::vec eta, xi, Np;
    // fbc = -sum over the points of q N, integrated over the curved border.
    for (int k = 0; k < rule->numPoints(); ++k) {
        double w = 0.0;
        rule->integrationPoint(k, eta, &w);
        rule->translatePoint(border, eta, xi);
        // Scales the border point to real length or area, using the full geometry shape even where
        // the pressure is linear.
        const double detB = G->borderScalingFactor(border, eta, xi, Xc);
        P->shapeValues(xi, Np);
        // The point belongs to the border rule and has no index in the volume rule, hence ip = -1.
        const double t = width.at(xi, -1);
        if (!constant)
            q = ac->scalarValueAt(entry, item, &xi);
        // On a straight edge of length 2 with width 0.5 and a uniform q of 3, the factors c add up
        // to 3, so linear shapes give each of the two end nodes -1.5.
        const double c = axisymmetricFactor(element, Xr, Np) * (w * q * t * detB);
        fbc -= Np * c;
    }
    return finiteResult(element, fbc.is_finite());
}

// ---- derived results ----

bool OvpHydraulic::calcDerivedResults(bool)
{
    // The node pressures are completed before anything is derived from them, and a failure here
    // ends the results.
    if (!fillMissingNodeValues(svAc(0)))
        return false;
    // Bit 2 asks for node values and bit 1 for Gauss values: "node" gives 18, "gauss" 17 and
    // "both" 19. With "none" the call below is still made, with 16 alone.
    int flags = 16;
    if (_velocityNode)
        flags |= 2;
    if (_velocityGauss)
        flags |= 1;
    return calcDerivedResult(flags, nodeAttrAc(NodeVelocity), gaussAttrAc(GaussVelocity), VelocityResult);
}

void OvpHydraulic::calcElementDerivedResultAtPoints(const OvElement* element, int resultId,
                                                    const arma::Mat<double>& points, bool, arma::Mat<double>& values)
{
    // Any other result id leaves values as the caller passed it.
    if (resultId == VelocityResult)
        calcElementVelocityAtPoints(element, points, values);
}

// Darcy's law at the given points, v = -K grad(h), with the head h = p / gamma formed at the
// nodes. With a head falling by 2 over a length of 1 and K = 1e-6 the velocity is 2e-6 towards the
// lower head. Without a material or shape the result stays zero, as there is no code to return.
void OvpHydraulic::calcElementVelocityAtPoints(const OvElement* element, const arma::Mat<double>& points,
                                               arma::Mat<double>& values)
{
    const int d = nodeDim();
    values.zeros(d, points.n_cols);
    const OvpHydraulicMaterial* material = hydraulicMaterial(element);
    const OvShape* G = element->shape();
    const OvShape* P = pressureShape(element);
    if (!material || !G || !P)
        return;
    const int m = P->numFunctions();
    arma::mat X, J, B(d, m), K;
    arma::vec p(m), h(m), nat, xi, Ng, v(d);
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementPorePressure(element, p);
    for (int b = 0; b < m; ++b) {
        // Takes pressure function b to belong to geometry node b, so the nodes that carry pressure
        // must come first in the element.
        G->nodeNaturalCoord(b, nat);
        h(b) = p(b) / material->gammaWater(element, &nat, -1);
    }
    for (arma::uword j = 0; j < points.n_cols; ++j) {
        xi = points.col(j);
        // The column number is passed on as the point index, so the columns have to be in the
        // order by which the material knows its points.
        conductivity(*material, element, &xi, int(j), K);
        G->jacobian(xi, X, J, true);
        G->shapeValues(xi, Ng);
        fillGradientMatrix(P, xi, X, Ng, J, B);
        v = B * h;
        // Gravity's supply balances the elevation head: at rest v = 0.
        if (velocityHasElevation())
            v(d - 1) += 1.0;
        values.col(j) = -K * v;
    }
}

// Velocity at one point from a gradient matrix the caller already has. Unlike
// calcElementVelocityAtPoints() it takes the unit weight at the point, not at the nodes, and adds
// no elevation term.
void OvpHydraulic::fillFluidVelocity(const OvElement* element, const arma::Col<double>* point, int ip,
                                     arma::Col<double>& v, arma::Col<double>& p, const arma::Mat<double>& B)
{
    const OvpHydraulicMaterial& material = pointMaterial(element);
    const double gw = material.gammaWater(element, point, ip);
    arma::mat K;
    conductivity(material, element, point, ip, K);
    v = -K * (B * p) / gw;
    OvGaussAccessor* ac = gaussAttrAc(GaussVelocity);
    // Stored only when Gauss velocities were chosen and the accessor exists; v is returned to the
    // caller in either case.
    if (_velocityGauss && ac)
        ac->setValue(element, ip, v.memptr());
}
