/*
 * Computes the finite element terms of heat conduction: conductivity and capacity matrices, volume
 * and point sources, surface flux and convection, and after the solution the flux -k grad T. A
 * static description declares attributes, properties and boundary values under ids, and the
 * accessors are fetched by those ids. beforeElementStiffnessLoop has to run before
 * fillElementData, which reads the _generation flag it stores. Volume and border terms both size
 * their blocks by temperatureShape, so they match. The assembly routines keep their work arrays
 * thread_local, so threads working on one physics object do not share scratch.
 */
#include "OvpHeatFemPhysics.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvCellAccessor.h"
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"

#include <QObject>

#include <cmath>

namespace {

using Common = OvpFemPhysicsCommon;

// dimType counts the dimensions that follow: shape(0) is a scalar, shape(1, -2) gives one and
// shape(2, -2, -2) two. Those left out stay -1.
Common::ValueType shape(int dimType, int dim1 = -1, int dim2 = -1, bool functions = true)
{
    Common::ValueType t;
    t.dimType = dimType;
    t.dim1 = dim1;
    t.dim2 = dim2;
    t.functions = functions;
    return t;
}

Common::Value value(int id, const char* name, const char* description, const char* unit,
                    const QList<Common::ValueType>& types, const Common::RequiredIf& required)
{
    Common::Value v;
    v.id = id;
    v.name = QString::fromLatin1(name);
    v.description = QObject::tr(description);
    v.unit = QString::fromLatin1(unit);
    v.types = types;
    v.required = required;
    return v;
}

Common::RequiredIf equals(const char* source, const char* name, const QVariant& v)
{
    return Common::RequiredIf(QString::fromLatin1(source), QString::fromLatin1(name), Common::RequiredIf::Eq, v);
}

// True when heatFluxMode is the given word or "both", so "both" switches on the node and the Gauss
// attribute together.
Common::RequiredIf mode(const char* which)
{
    return Common::RequiredIf(equals("attributes", "heatFluxMode", which), Common::RequiredIf::Or,
                              equals("attributes", "heatFluxMode", "both"));
}

QMap<QString, QVariant> heatFemPhysicsDescription()
{
    Common::registerMetaTypes();
    const Common::RequiredIf always(Common::RequiredIf::Always);
    const Common::RequiredIf never(Common::RequiredIf::Never);
    QMap<QString, QVariant> d;
    d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_TRI3, OV_TRI6,
                                                              OV_HEX8, OV_HEX27}));
    d.insert("coordUnit", "m");
    d.insert("timeUnit", "s");
    d.insert("userUnitSystem", true);
    d.insert("parallel", 1);

    const struct {
        const char* name;
        int type;
        QVariant def;
    } attributes[] = {{"isoParametric", 1, true},
                      {"enableGeneration", 1, false},
                      {"heatFluxMode", 4, "none"},
                      {"directNodeEvaluation", 1, false}};
    Common::AttributeList attributeList;
    for (const auto& a : attributes) {
        Common::Attribute attribute;
        // The id is the position in the table above: 0 isoParametric, 1 enableGeneration, 2
        // heatFluxMode, 3 directNodeEvaluation. "isoParametricAttribute" below names id 0, so a
        // new attribute belongs at the end.
        attribute.id = attributeList.size();
        attribute.name = QString::fromLatin1(a.name);
        attribute.type = a.type;
        attribute.defaultValue = a.def;
        attributeList << attribute;
    }
    d.insert("attributes", QVariant::fromValue(attributeList));
    d.insert("isoParametricAttribute", 0);

    d.insert("stateVars", QVariant::fromValue(Common::ValueList{
                              value(0, "T", "Temperature", "K", {shape(0)}, always)}));
    const Common::ValueType flux = Common::named(shape(1, -2), Common::spaceComponents());
    d.insert("nodeAttributes", QVariant::fromValue(Common::ValueList{
                                   value(0, "q", "Heat Flux", "W/m2", {flux}, mode("node"))}));
    d.insert("gaussAttributes", QVariant::fromValue(Common::ValueList{
                                    value(0, "q", "Heat Flux", "W/m2", {flux}, mode("gauss"))}));
    // In this order; the ids are what the couplings read.
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{
                 value(0, "k", "Conductivity", "W/(m.K)", {shape(2, -2, -2), shape(1, -2), shape(0)}, always),
                 value(3, "rho", "Density", "kg/m3", {shape(0)}, never),
                 value(4, "cp", "Specific heat", "J/(kg.K)", {shape(0)}, never),
                 value(1, "h", "Plane width", "m", {shape(0)}, equals("dimension", "", 2)),
                 value(2, "G", "Generation rate", "W/m3", {shape(0)},
                       equals("attributes", "enableGeneration", true))}));

    // Each condition as a whole is optional; the rule passed with a value applies to that value
    // within its condition.
    auto bc = [&](int id, const char* type, int kind, int role, const Common::ValueList& values) {
        Common::Bc b;
        b.id = id;
        b.type = QString::fromLatin1(type);
        b.bcType = kind;
        b.mode = role;
        b.values = values;
        b.required = never;
        return b;
    };
    using B = Common::Bc;
    // Value ids run on across the conditions, 0 to 6, and bcAc() is called with these numbers: 1
    // and 2 for flux, 3 and 4 for convection, 5 and 6 for point generation. constantBorderValues
    // and readBorderValues count on each pair being adjacent. "pPos" admits no functions, since
    // the natural point to evaluate one at is not known until the position itself has been
    // located.
    d.insert("bc", QVariant::fromValue(Common::BcList{
                       bc(0, "node temperature", B::Nodes, 2,
                          {value(0, "T", "Nodal temperature", "K", {shape(0)}, always)}),
                       bc(1, "surface flux", B::Border, 0,
                          {value(1, "q", "Heat flux", "W/m2", {shape(0)}, always),
                           value(2, "qDir", "Heat flux direction", "", {shape(1, -2)}, never)}),
                       bc(2, "convective", B::Border, 0,
                          {value(3, "hc", "Heat transfer coefficient", "W/(m2.K)", {shape(0)}, always),
                           value(4, "Ta", "Ambient temperature", "K", {shape(0)}, always)}),
                       bc(3, "point generation", B::Cells, 0,
                          {value(5, "pG", "Point generation rate", "W/m", {shape(0)}, always),
                           value(6, "pPos", "Point position", "m", {shape(1, -2, -1, false)}, always)})}));
    return d;
}

}  // namespace

OvpHeatFemPhysics::OvpHeatFemPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                                     const QString& description, const OvLogCategory& logger)
    : OvpFemPhysicsCommon(simulation, id, description, nullptr, logger), _typeName(typeName)
{
}

OvpHeatFemPhysics::~OvpHeatFemPhysics() = default;

const QMap<QString, QVariant>* OvpHeatFemPhysics::physicsMetaDataMap() const
{
    // Built on the first call and shared by all instances; the initialisation of a local static is
    // thread-safe, and the returned pointer stays valid for later calls.
    static const QMap<QString, QVariant> description = heatFemPhysicsDescription();
    return &description;
}

// The functions that interpolate T, as opposed to e->shape(), which maps the geometry. Without
// isoParametric a quad8 keeps its eight geometry nodes but carries four temperatures, so block
// sizes must come from here.
const OvShape* OvpHeatFemPhysics::temperatureShape(const OvElement* e) const
{
    return isoParametric() ? e->shape() : e->linearShape();
}

double OvpHeatFemPhysics::planeWidth(const OvElement* e, const arma::vec* point, int index) const
{
    // A neutral factor in 3D, or in 2D without a width property, so that callers can multiply by
    // it unconditionally.
    if (nodeDim() != 2 || !propertyAc(PlaneWidth))
        return 1.0;
    return propertyAc(PlaneWidth)->scalarValueAt(e, point, index);
}

// One path for a scalar, a vector or a full tensor "k". The callers size K to d x d first. A null
// point with index -1 asks for the element's constant value.
void OvpHeatFemPhysics::fillConductivityMatrix(arma::mat& K, const OvElement* e, const arma::vec* point,
                                               int index) const
{
    fillMatrixFromPropertyAc(propertyAc(Conductivity), e, point, index, K);
}

int OvpHeatFemPhysics::valueRange(int property) const
{
    // "G" may be negative (a sink).
    return property == GenerationRate ? AnyValue : Positive;
}

// NaN and infinity fail in every range, AnyValue included. Zero passes NonNegative but not
// Positive.
bool OvpHeatFemPhysics::withinRange(double v, int range)
{
    return std::isfinite(v) && (range == AnyValue || (range == NonNegative ? v >= 0.0 : v > 0.0));
}

// Logs each rejected value, so callers only have to return the failure.
bool OvpHeatFemPhysics::inRange(const QString& name, double v, int range) const
{
    const bool ok = withinRange(v, range);
    if (!ok)
        logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                     .arg(QString::fromLatin1(pluginName()), name, id())
                                     .arg(v));
    return ok;
}

bool OvpHeatFemPhysics::checkedValue(int property, double v) const
{
    // Elements call this at every point: the name, whose lookup copies the
    // description's list, only for the message.
    const int range = valueRange(property);
    if (withinRange(v, range))
        return true;
    QString name;
    for (const Value& entry : valueList(physicsMetaDataMap()->value("properties")))
        if (entry.id == property)
            name = entry.name;
    return inRange(name, v, range);
}

// Tests a whole tensor, where a plain Positive test on every entry would be wrong: off-diagonal
// terms may be negative. [[2, -1], [-1, 2]] passes, [[2, 0], [0, -1]] does not, and a zero on the
// diagonal is accepted. checkedValue is called only with an entry already known to be bad, to
// write the message and return false.
bool OvpHeatFemPhysics::checkedConductivity(const arma::mat& K) const
{
    for (arma::uword i = 0; i < K.n_elem; ++i)
        if (!std::isfinite(K(i)))
            return checkedValue(Conductivity, K(i));
    for (arma::uword i = 0; i < K.n_rows; ++i)
        if (K(i, i) < 0.0)
            return checkedValue(Conductivity, K(i, i));
    return true;
}

// For boundary values, which have no entry in the property list; the name is therefore passed in
// by the caller.
bool OvpHeatFemPhysics::checkedBcValue(const char* name, double v, bool nonNegative) const
{
    return inRange(QString::fromLatin1(name), v, nonNegative ? NonNegative : AnyValue);
}

bool OvpHeatFemPhysics::checkLoadedData()
{
    if (!OvpFemPhysicsCommon::checkLoadedData())
        return false;
    const int d = nodeDim();
    const OvCellGroupSet* groups = meshGroupSet();
    // Without a group set there is nothing to loop over and the check succeeds.
    const int count = groups ? groups->numCells() : 0;
    arma::mat K(d, d);
    // Values given by functions are checked where the elements read them.
    for (int i = 0; i < count; ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        // Inactive cells and cell types this physics does not support may hold any values without
        // failing the check.
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        // Walks the property ids 0 to 4, so the enumerators from Conductivity to SpecificHeat must
        // stay contiguous. A property without an accessor is skipped, which leaves optional ones
        // optional.
        for (int p = Conductivity; p <= SpecificHeat; ++p) {
            OvCellAccessor* ac = propertyAc(p);
            if (!ac || ac->isFunction(e))
                continue;
            if (p == Conductivity) {
                fillConductivityMatrix(K, e, nullptr, -1);
                if (!checkedConductivity(K))
                    return false;
            } else if ((p != PlaneWidth || d == 2) && !checkedValue(p, ac->scalarValueAt(e, nullptr, -1))) {
                return false;
            }
        }
    }
    return true;
}

// Must run once before the element loop, and before any threads start, because it writes a member
// that fillElementData reads.
bool OvpHeatFemPhysics::beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet&)
{
    // Set ahead of the early return, since a steady analysis without a C matrix needs the flag
    // too.
    _generation = attribute(EnableGeneration).toBool();
    if (!matrices.containsType(OVP_FEM_C_MATRIX))
        return true;
    // The description never requires density or specific heat, so their absence shows up only
    // here, once a capacity matrix is asked for. fillElementData relies on this test and uses both
    // accessors without one of its own.
    if (!propertyAc(Density)) {
        logger().log(ErrorLevel, QObject::tr("OvpHeatFemPhysics: Missing density property in transient analysis."));
        return false;
    }
    if (!propertyAc(SpecificHeat)) {
        logger().log(ErrorLevel,
                     QObject::tr("OvpHeatFemPhysics: Missing specific heat property in transient analysis."));
        return false;
    }
    return true;
}

// Integrates the terms the sets ask for over one element: K from B^T k B, C from rho cp N N^T, Fe
// from G N, and Fi as K times the nodal temperatures. Any value out of range ends the call with
// FemError, possibly with the sets partly filled.
OvpFemPhysics::FemResultType OvpHeatFemPhysics::fillElementData(const OvElement* e, OvpFemMatrixSet& matrices,
                                                                OvpFemVectorSet& vectors)
{
    const OvShape* geometry = e->shape();
    const OvShape* temperature = temperatureShape(e);
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    if (!geometry || !temperature || !rule)
        return FemError;
    const int d = nodeDim();
    const int n = temperature->numFunctions();
    // Compares the shape objects, not the attribute, so an element whose linear shape is the same
    // object as its geometry shape takes the shorter path as well.
    const bool iso = temperature == geometry;

    // Per-thread scratch: no heap block per element or point.
    thread_local arma::mat X, J, dN, B, K0, KB, Ke;
    thread_local arma::vec nat, N, T;
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);

    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    // Without generation the volume adds nothing to the external vector, and Fe is then neither
    // sized nor zeroed here.
    const bool wantFe = _generation && vectors.containsType(OVP_FEM_FORCE_VECTOR);
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    OvCellAccessor* kAc = propertyAc(Conductivity);
    // K inherits its symmetry from "k". A matrix-valued "k" need not be symmetric, so K is then
    // requested with false as the last argument, whereas C, a sum of N N^T terms, always passes
    // true.
    const bool fullTensor = kAc && kAc->info() && kAc->info()->dimType() == OV_DIM_MATRIX;
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, wantFi);
    arma::vec& Fe = vectors.useVector(OVP_FEM_FORCE_VECTOR, wantFe);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, wantK, !fullTensor);
    arma::mat& C = matrices.useMatrix(OVP_FEM_C_MATRIX, wantC, true);
    if (wantFi) {
        Fi.zeros(n);
        T.set_size(n);
        fillElementNodeValues(svAc(0), e, T, n);
    }
    if (wantFe)
        Fe.zeros(n);
    if (wantK)
        K.zeros(n, n);
    if (wantC)
        C.zeros(n, n);
    // Summed apart from K because Fi needs it even when no K is wanted. The zeroing also clears
    // what the previous element on this thread left behind.
    Ke.zeros(n, n);

    // Element values read once when constant, else at every point.
    const bool kConst = constantProperty(Conductivity);
    // A value that is not needed counts as constant: its reader then runs once before the loop,
    // leaves the neutral default in place and costs nothing per point.
    const bool hConst = d != 2 || constantProperty(PlaneWidth);
    const bool gConst = !wantFe || constantProperty(GenerationRate);
    const bool cConst = !wantC || (constantProperty(Density) && constantProperty(SpecificHeat));
    K0.set_size(d, d);
    // Shared by the readers below, which store into these and return whether the value is in
    // range.
    double h = 1.0, G = 0.0, rc = 0.0;
    auto readK = [&](const arma::vec* p, int i) {
        fillConductivityMatrix(K0, e, p, i);
        return checkedConductivity(K0);
    };
    auto readH = [&](const arma::vec* p, int i) {
        h = planeWidth(e, p, i);
        return d != 2 || checkedValue(PlaneWidth, h);
    };
    auto readG = [&](const arma::vec* p, int i) {
        G = wantFe ? propertyAc(GenerationRate)->scalarValueAt(e, p, i) : 0.0;
        return checkedValue(GenerationRate, G);
    };
    // Density and specific heat are tested separately, since two negative values would give a
    // positive product. For rho = 7800 and cp = 500, rc is 3.9e6.
    auto readC = [&](const arma::vec* p, int i) {
        if (!wantC)
            return true;
        const double rho = propertyAc(Density)->scalarValueAt(e, p, i);
        const double cp = propertyAc(SpecificHeat)->scalarValueAt(e, p, i);
        rc = rho * cp;
        return checkedValue(Density, rho) && checkedValue(SpecificHeat, cp);
    };
    // Constant values are read once, with no point and index -1. The || chain stops at the first
    // failure, so one bad value gives one message.
    if ((kConst && !readK(nullptr, -1)) || (hConst && !readH(nullptr, -1)) || (gConst && !readG(nullptr, -1)) ||
        (cConst && !readC(nullptr, -1)))
        return FemError;

    // The same order of reads as above, now for the values that vary: each sees the natural point
    // and its index q, and must be up to date before f and the sums use it.
    for (int q = 0; q < rule->numPoints(); ++q) {
        double w = 0.0;
        rule->integrationPoint(q, nat, &w);
        if ((!kConst && !readK(&nat, q)) || (!hConst && !readH(&nat, q)) || (!gConst && !readG(&nat, q)) ||
            (!cConst && !readC(&nat, q)))
            return FemError;
        // Has to come first: it yields the geometry's J and natural derivatives dN. The
        // isoparametric case reuses dN for B, the other takes derivatives of the temperature
        // functions and maps them with the same J.
        geometry->jacobianAndPartials(nat, X, J, dN, true);
        if (iso)
            geometry->shapeCartesianPartialsFromPJ(dN, J, B, true);
        else
            temperature->shapeCartesianPartialsFromJacobian(nat, J, B, true);
        temperature->shapeValues(nat, N);
        // The volume this point stands for. With w = 1, h = 0.01, a determinant of 0.25 and an
        // axisymmetric factor of 1, f is 0.0025.
        const double f = axisymmetricFactor(e, X, N) * w * h * geometry->scaledJacobianDet(J);
        // Products by hand: each BLAS call takes the library's process-wide
        // buffer lock, which serialises the threads of a parallel assembly,
        // and costs more than these few sums.
        if (wantK || wantFi) {
            // Forming f k B first and then B^T times it takes 8*3*3 + 8*8*3 = 264 inner terms per
            // point for a hex8, against 8*8*3*3 = 576 for a single nested sum.
            KB.set_size(d, n);
            for (int b = 0; b < n; ++b)
                for (int i = 0; i < d; ++i) {
                    double sum = 0.0;
                    for (int j = 0; j < d; ++j)
                        sum += K0.at(i, j) * B.at(j, b);
                    KB.at(i, b) = f * sum;
                }
            // The row index a runs innermost because Armadillo stores matrices by column, so Ke is
            // written in memory order.
            for (int b = 0; b < n; ++b)
                for (int a = 0; a < n; ++a) {
                    double sum = 0.0;
                    for (int i = 0; i < d; ++i)
                        sum += B.at(i, a) * KB.at(i, b);
                    Ke.at(a, b) += sum;
                }
        }
        if (wantFe)
            Fe += (f * G) * N;
        // The consistent capacity matrix. As the shape functions add up to 1, all entries of C
        // together give the element's total heat capacity.
        if (wantC)
            for (int b = 0; b < n; ++b)
                for (int a = 0; a < n; ++a)
                    C.at(a, b) += rc * f * N(a) * N(b);
    }
    // The internal flux once per element, from the summed conductivity.
    if (wantK)
        K = Ke;
    // Equal to integrating B^T k grad T, since T does not vary with the integration point. A
    // uniform temperature gives zero up to rounding, as the columns of B cancel.
    if (wantFi)
        for (int a = 0; a < n; ++a) {
            double sum = 0.0;
            for (int b = 0; b < n; ++b)
                sum += Ke.at(a, b) * T(b);
            Fi(a) = sum;
        }
    return FemOk;
}

// ---- boundary conditions ----

OvpFemPhysics::FemResultType OvpHeatFemPhysics::fillElementDataBc(const OvElement* e, const OvBoundaryCondition* bc,
                                                                  int line, int index, int border, arma::mat& K,
                                                                  arma::vec& F, arma::vec& internal,
                                                                  bool& convective) const
{
    if (!temperatureShape(e) || !e->shape())
        return FemError;
    // The block covers all temperature functions of the element, not just those on the border, so
    // it has the layout of the volume block.
    const int n = borderBlockSize(e);
    // Zeroed before any return that reports FemOk, so a null or unhandled condition hands back a
    // valid block that adds nothing.
    K.zeros(n, n);
    F.zeros(n);
    internal.zeros(n);
    convective = false;
    if (!bc)
        return FemOk;
    thread_local arma::mat X;
    thread_local arma::vec T;
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // Conditions are told apart by pointer, so bc must be the very object boundaryCondition()
    // returns.
    if (bc == boundaryCondition(PointGeneration))
        return fillPointGeneration(e, line, X, F);
    const bool flux = bc == boundaryCondition(SurfaceFlux);
    // Node temperatures end here with a zero block; they are imposed through fixedNodalDofsBc
    // instead.
    if (!flux && bc != boundaryCondition(Convective))
        return FemOk;
    const FemResultType code = fillBorder(e, flux, line, index, border, X, K, F);
    if (code != FemOk || flux)
        return code;
    // Newton's residual takes the convective flux from the internal vector.
    convective = true;
    // The ambient part stays in F, the part that depends on T goes into internal. With hc = 10, Ta
    // = 300 and a uniform T of 320, F minus internal is 10 * (300 - 320) = -200 per unit area: the
    // body loses heat.
    T.set_size(n);
    fillElementNodeValues(svAc(0), e, T, n);
    internal = K * T;
    return FemOk;
}

// Spreads a point source over the element's nodes by the shape functions at its position. The
// position is given in model coordinates, so it is first mapped back to natural ones.
OvpFemPhysics::FemResultType OvpHeatFemPhysics::fillPointGeneration(const OvElement* e, int line, const arma::mat& X,
                                                                    arma::vec& F) const
{
    const int d = nodeDim();
    OvBoundaryConditionAccessor* position = bcAc(6);
    OvBoundaryConditionAccessor* rate = bcAc(5);
    if (!position || !rate)
        return FemError;
    const double* p = position->value(line, 0);
    arma::vec x(d), nat, N;
    for (int i = 0; i < d; ++i)
        x(i) = p[i];
    bool inside = false;
    // cartesianToNatural is handed the transpose of the node matrix that the other shape calls
    // take.
    const arma::mat Xc = X.t();
    // A failed inversion and a point outside the element are both errors, as the functions would
    // otherwise extrapolate the source.
    if (!e->shape()->cartesianToNatural(x, Xc, nat, &inside) || !inside) {
        logger().log(ErrorLevel, QObject::tr("OvpHeatFemPhysics: Point generation coordinate is outside referenced "
                                             "cell."));
        return FemError;
    }
    temperatureShape(e)->shapeValues(nat, N);
    const double h = planeWidth(e, &nat, -1);
    const double g = rate->scalarValueAt(line, 0, &nat);
    if (!checkedBcValue("pG", g, false) || (d == 2 && !checkedValue(PlaneWidth, h)))
        return FemError;
    // A ring source in an axisymmetric model: the factor applies.
    F = (g * h * axisymmetricFactor(e, X, N)) * N;
    return FemOk;
}

int OvpHeatFemPhysics::borderBlockSize(const OvElement* e) const
{
    return temperatureShape(e)->numFunctions();
}

// True only if both values of the pair are constant; a second value that was not given does not
// count against it. fillBorder then reads the pair once rather than at every point.
bool OvpHeatFemPhysics::constantBorderValues(bool flux) const
{
    const int first = flux ? 1 : 3;
    return constantBc(first) && (!bcAc(first + 1) || constantBc(first + 1));
}

// Reads the pair of one border condition into out: "q" and an optional "qDir" for flux, "hc" and a
// mandatory "Ta" for convection. A null p asks for constant values. "hc" must not be negative,
// while "q" and "Ta" may have either sign.
bool OvpHeatFemPhysics::readBorderValues(bool flux, int line, int index, const arma::vec* p,
                                         BorderValues& out) const
{
    const int first = flux ? 1 : 3;
    OvBoundaryConditionAccessor* a0 = bcAc(first);
    OvBoundaryConditionAccessor* a1 = bcAc(first + 1);
    if (!a0 || (!flux && !a1))
        return false;
    out.v0 = a0->scalarValueAt(line, index, p);
    if (!checkedBcValue(flux ? "q" : "hc", out.v0, !flux))
        return false;
    if (!a1)
        return true;
    if (!flux) {
        out.v1 = a1->scalarValueAt(line, index, p);
        return checkedBcValue("Ta", out.v1, false);
    }
    const int d = nodeDim();
    const double* q = a1->valueAt(line, index, p);
    out.dir.set_size(d);
    // Cleared before the loop because the caller reuses out from point to point. A direction made
    // up of zeros counts as none given.
    out.withDirection = false;
    for (int i = 0; i < d; ++i) {
        out.dir(i) = q[i];
        if (!checkedBcValue("qDir", q[i], false))
            return false;
        out.withDirection = out.withDirection || q[i] != 0.0;
    }
    return true;
}

// Adds one integration point, with f its weighted area. A positive flux without direction takes
// heat out: q = 100 and f = 0.5 give c = -50. With a direction, c is scaled by its dot product
// with the normal nb, so a unit vector opposite to nb turns it into +50. The direction is not
// normalised, so its length scales the flux. Convection with hc = 10, Ta = 300 and f = 0.5 adds 5
// N N^T to K and 1500 N to F.
void OvpHeatFemPhysics::addBorderPoint(bool flux, const BorderValues& v, double f, const arma::vec& N,
                                       const arma::vec& nb, arma::mat& K, arma::vec& F)
{
    if (flux) {
        double c = -f * v.v0;
        if (v.withDirection)
            c *= arma::dot(v.dir, nb);
        F += c * N;
        return;
    }
    const double c = f * v.v0;
    K += c * (N * N.t());
    F += (c * v.v1) * N;
}

// Integrates a flux or convection condition over one border of the element. K and F must arrive
// sized and zeroed, as the points are only added to them.
OvpFemPhysics::FemResultType OvpHeatFemPhysics::fillBorder(const OvElement* e, bool flux, int line, int index,
                                                           int border, const arma::mat& X, arma::mat& K,
                                                           arma::vec& F) const
{
    const int d = nodeDim();
    const OvShape* geometry = e->shape();
    const OvShape* temperature = temperatureShape(e);
    const OvBorderIntegrationRule* rule = borderIntegrationRule(e->type(), border);
    if (!rule)
        return FemError;
    const bool constant = constantBorderValues(flux);
    const bool hConst = d != 2 || constantProperty(PlaneWidth);
    thread_local arma::vec bp, nat, N, nb;
    thread_local BorderValues values;
    double h = 1.0;
    if (constant && !readBorderValues(flux, line, index, nullptr, values))
        return FemError;
    if (hConst)
        h = planeWidth(e, nullptr, -1);
    // A flat border has one normal, computed at the first point that needs it; on a curved border
    // it is renewed at every point.
    const bool normalConstant = e->borderNormalIsConstant(border);
    bool normalDone = false;
    for (int q = 0; q < rule->numPoints(); ++q) {
        double w = 0.0;
        rule->integrationPoint(q, bp, &w);
        // The rule's point lies in the border's own coordinates; the shape functions and accessors
        // need it in the element's, so this comes before any of them is evaluated.
        rule->translatePoint(border, bp, nat);
        const double s = geometry->borderScalingFactor(border, bp, nat, X, true);
        temperature->shapeValues(nat, N);
        if (!hConst)
            h = planeWidth(e, &nat, -1);
        if (!constant && !readBorderValues(flux, line, index, &nat, values))
            return FemError;
        if (d == 2 && !checkedValue(PlaneWidth, h))
            return FemError;
        if (flux && values.withDirection && (!normalDone || !normalConstant)) {
            e->borderNormal(nodeAc(), border, &nat, nb);
            normalDone = true;
        }
        // Conduction, flux and convection alike carry 2 pi r in "AxHeat".
        addBorderPoint(flux, values, axisymmetricFactor(e, X, N) * w * h * s, N, nb, K, F);
    }
    return FemOk;
}

// Computes the block in scratch and copies into the sets only what they ask for, and only after
// success, so a failed condition leaves them untouched. The external vector is written even when
// it is zero.
OvpFemPhysics::FemResultType OvpHeatFemPhysics::fillElementDataForBc(const OvElement* e,
                                                                     const OvBoundaryCondition* bc, int line,
                                                                     int index, int border, OvpFemMatrixSet& matrices,
                                                                     OvpFemVectorSet& vectors)
{
    thread_local arma::mat Kb;
    thread_local arma::vec Fb, Ib;
    bool convective = false;
    const FemResultType code = fillElementDataBc(e, bc, line, index, border, Kb, Fb, Ib, convective);
    if (code != FemOk)
        return code;
    if (vectors.containsType(OVP_FEM_FORCE_VECTOR)) {
        arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
        F.set_size(Fb.n_elem);
        F = Fb;
    }
    // Flux and point sources do not depend on T in this formulation, so they contribute neither a
    // matrix nor an internal vector.
    if (!convective)
        return FemOk;
    if (matrices.containsType(OVP_FEM_K_MATRIX)) {
        arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, true);
        K.set_size(Kb.n_rows, Kb.n_cols);
        K = Kb;
    }
    if (vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR)) {
        arma::vec& I = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
        I.set_size(Ib.n_elem);
        I = Ib;
    }
    return FemOk;
}

bool OvpHeatFemPhysics::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                         bool& constant) const
{
    return fillScalarFixedNodalBcLists(NodeTemperature, 0, 0, nodes, dofs, values, &constant);
}

// ---- heat flux ----

bool OvpHeatFemPhysics::calcDerivedResults(bool)
{
    // Comes before the mode is looked at, so missing node temperatures are filled even when no
    // flux is wanted.
    if (!fillMissingNodeValues(svAc(0)))
        return false;
    const QString mode = attribute(HeatFluxMode).toString();
    if (mode == QLatin1String("none"))
        return true;
    // Bit 1 asks for Gauss values, bit 2 for node values, and bit 4 is added for direct node
    // evaluation. "node" gives 2, "both" gives 3, and "both" with direct evaluation 7.
    int flags = 0;
    if (mode == QLatin1String("node") || mode == QLatin1String("both"))
        flags |= 2;
    // Any other text was warned about by the definition check: Gauss values.
    if (mode != QLatin1String("node"))
        flags |= 1;
    if (attribute(DirectNodeEvaluation).toBool())
        flags |= 4;
    return calcDerivedResult(flags, nodeAttrAc(0), gaussAttrAc(0), -1);
}

// Evaluates the flux at the given natural points, one per column of points, and returns one column
// of d components for each. Without a shape it returns with values unchanged.
void OvpHeatFemPhysics::calcElementDerivedResultAtPoints(const OvElement* e, int, const arma::mat& points,
                                                         bool integrationPoints, arma::mat& values)
{
    const OvShape* geometry = e->shape();
    const OvShape* temperature = temperatureShape(e);
    if (!geometry || !temperature)
        return;
    const int d = nodeDim();
    const int n = temperature->numFunctions();
    arma::mat X, J, dN, B, K0(d, d);
    arma::vec T(n), nat;
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementNodeValues(svAc(0), e, T, n);
    const bool kConst = constantProperty(Conductivity);
    if (kConst)
        fillConductivityMatrix(K0, e, nullptr, -1);
    values.set_size(d, points.n_cols);
    for (arma::uword i = 0; i < points.n_cols; ++i) {
        nat = points.col(i);
        // The index i is passed on only when the points are the integration points; elsewhere it
        // would name an unrelated one, so -1 goes instead.
        if (!kConst)
            fillConductivityMatrix(K0, e, &nat, integrationPoints ? int(i) : -1);
        geometry->jacobianAndPartials(nat, X, J, dN, true);
        if (temperature == geometry)
            geometry->shapeCartesianPartialsFromPJ(dN, J, B, true);
        else
            temperature->shapeCartesianPartialsFromJacobian(nat, J, B, true);
        // Fourier's law: B * T is the temperature gradient, and the minus sign points the flux
        // from hot to cold. With k = 2 and T rising by 10 K per metre along x, the x component is
        // -20 W/m2.
        values.col(i) = -K0 * B * T;
    }
}
