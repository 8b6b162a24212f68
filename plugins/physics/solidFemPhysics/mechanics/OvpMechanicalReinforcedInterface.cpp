/*
 * Adds the resistance of fibre bars to joint elements, on the joint's own dofs. Loading reads the
 * fibre lists into _fibers, and checkLoadedData vets the bars before assembly. During assembly the
 * joint's own contribution comes first; fillFiberData then maps the element displacements through
 * T to the two faces at the crossing point, takes the jump and asks the fibre's material for
 * stress and tangent. After a solve, calcDerivedResults refreshes the fibre stresses if needed and
 * writes the face displacements to the fibre nodes. Strain, stress and the current point travel
 * through the shared mechanic point, so the strain must be stored before the material is called.
 */
#include "OvpMechanicalReinforcedInterface.h"

#include "OvpMechanic.h"
#include "OvpMechanicalDescription.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"

#include <algorithm>

namespace {

using Common = OvpFemPhysicsCommon;

bool twoNodeBar(OvCellType t) { return t == OV_BAR2 || t == OV_BAR3D2; }

// Matches on the material's type name; a null material gives false.
bool fiberMaterial(const OvpFemPhysicsCommonMaterial* m)
{
    return m && (m->typeName() == QLatin1String("fiberStrainHardening") ||
                 m->typeName() == QLatin1String("Plasticity1D"));
}

// For face value i (corners first, then mid-side nodes), the element nodes
// of the lower and the upper face that carry it, as the jump matrix pairs
// them; a face values in dimension d.
void faceNodes(int a, int d, int i, int& lower, int& upper)
{
    // k is the number of corners of one face and m the number of its mid-side nodes. In 3D, 3 or 6
    // face nodes mean a triangle and other counts a quadrilateral.
    const int k = d == 2 ? 2 : (a == 3 || a == 6) ? 3 : 4;
    const int m = a - k;
    if (d == 2) {
        // The upper face runs the other way.
        lower = i < k ? i : 4 + (i - k);
        // With a = 3, so k = 2 and m = 1, the lower face is 0, 1, 4 and the upper one 3, 2, 5:
        // each pair lies across the joint.
        upper = i < k ? 3 - i : 5 + 2 * m - i;
        return;
    }
    // Corners of both faces are numbered before the mid-side nodes. With a = 6, face value 4 pairs
    // node 7 with node 10.
    lower = i < k ? i : 2 * k + (i - k);
    upper = i < k ? k + i : 2 * k + m + (i - k);
}

// The natural coordinates of x on the middle surface (the face shape over
// X, one row per face node): the shapes cannot invert every joint type.
// False when x is off the surface or outside the element.
bool onMiddleSurface(const OvShape* shape, const arma::vec& x, const arma::mat& X, arma::vec& nat)
{
    // Length scale for the distance test below: the largest coordinate offset from the first face
    // node, but at least 1, so small elements get an absolute tolerance of 1e-9.
    const double size = std::max(1.0, arma::abs(X.each_row() - X.row(0)).max());
    arma::vec N, r, delta;
    arma::mat J;
    shape->naturalCenter(nat);
    // Running out of iterations is no failure by itself; the distance test after the loop decides.
    // For a point off the surface the iteration can still settle on a nearby surface point, which
    // that test then rejects.
    for (int iter = 0; iter < 50; ++iter) {
        shape->shapeValues(nat, N);
        r = x - X.t() * N;
        shape->jacobian(nat, X, J, true);
        // Gauss-Newton along the surface: the tangents J's rows.
        if (!arma::solve(delta, J * J.t(), J * r, arma::solve_opts::no_approx) || !delta.is_finite())
            return false;
        nat += delta;
        if (arma::norm(delta) < 1e-14)
            break;
    }
    shape->shapeValues(nat, N);
    // Written as a negated <= so that a NaN distance is refused as well.
    if (!(arma::norm(x - X.t() * N) <= 1e-9 * size))
        return false;
    // The slack accepts a crossing point lying on an edge or corner despite rounding. Two natural
    // coordinates with 3 or 6 shape values identify a triangle.
    const double tol = 1e-9;
    // Triangles in area coordinates, lines and quadrilaterals over [-1, 1].
    if (nat.n_elem == 2 && (N.n_elem == 3 || N.n_elem == 6))
        return nat(0) >= -tol && nat(1) >= -tol && nat(0) + nat(1) <= 1 + tol;
    return arma::abs(nat).max() <= 1 + tol;
}

}  // namespace

OvpMechanicalReinforcedInterface::OvpMechanicalReinforcedInterface(
    const char* typeName, OvSimulationData* simulation, const QString& id, const QString& description,
    const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger)
    : OvpMechanicalInterface(typeName, simulation, id, description, materialFactory, logger)
{
}

OvpMechanicalReinforcedInterface::~OvpMechanicalReinforcedInterface() = default;

const QMap<QString, QVariant>* OvpMechanicalReinforcedInterface::physicsMetaDataMap() const
{
    using namespace OvpMechanicalDescription;
    // Built once, on the first call, and then shared by later calls. The base map is copied first,
    // so the joint's own entries stay as they are except for the cell types and the extended
    // property list.
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpMechanicalInterface::physicsMetaDataMap();
        d.insert("cellTypes",
                 QVariant::fromValue(Common::IntList{OV_INT2DL4, OV_INT2DL6, OV_INT2DQ6, OV_INT3DL8, OV_INT3DL6}));
        // The map holds the list inside a QVariant, so it is taken out, extended and inserted
        // again; appending to the extracted list alone would not change the map.
        Common::ValueList properties = Common::valueList(d.value("properties"));
        properties << value(FiberArea, "A", "Cross section area", "m2", {shape(0)}, always());
        d.insert("properties", QVariant::fromValue(properties));
        return d;
    }();
    return &description;
}

bool OvpMechanicalReinforcedInterface::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpFemPhysicsCommon::checkAndLoadPrivateData(table))
        return false;
    if (!loadAdditionalPrivateData(table, _fibers)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading additional data in checkAndLoadPrivateData().")
                                     .arg(QString::fromLatin1(pluginName())));
        return false;
    }
    return true;
}

// Turns a zero-based cell index into the mesh element, or null when it is out of range. The cast
// does not check the cell's kind, so callers test for null and for a two-node bar before using it.
const OvElement* OvpMechanicalReinforcedInterface::fiber(int cell) const
{
    return cell >= 0 && cell < mesh()->numCells() ? static_cast<const OvElement*>(mesh()->cell(cell)) : nullptr;
}

bool OvpMechanicalReinforcedInterface::checkLoadedData()
{
    if (!OvpMechanicalInterface::checkLoadedData())
        return false;
    const QString plugin = QString::fromLatin1(pluginName());
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const OvCell* host = groups->cell(i);
        // The lists are keyed by the joint's zero-based id; the messages add 1 to both numbers.
        for (int cell : _fibers.elementData(host->id())) {
            const OvElement* e = fiber(cell);
            if (!e || !twoNodeBar(e->type())) {
                logger().log(ErrorLevel, QStringLiteral("%1: Fibre element %2 of interface element %3 is not a "
                                                        "two-node bar of the mesh.")
                                             .arg(plugin)
                                             .arg(cell + 1)
                                             .arg(host->id() + 1));
                return false;
            }
            // Fibres lie outside the joint cells the interface checks.
            const OvpFemPhysicsCommonMaterial* m = material(e);
            // A bar with no material passes here; fillFiberData returns FemError when it meets
            // one.
            if (m && !m->checkLoadedData(e)) {
                logger().log(ErrorLevel, QStringLiteral("%1: Material '%2', Error verifying uploaded property data")
                                             .arg(plugin, m->typeName()));
                return false;
            }
        }
    }
    return true;
}

// Null when there is no simulation data or no model data.
OvPropertySet* OvpMechanicalReinforcedInterface::fiberPropertySet(int attributeIndex) const
{
    const OvModelData* model = simulationData() ? simulationData()->modelData() : nullptr;
    return model ? model->propertySets().value(attribute(attributeIndex).toString()) : nullptr;
}

OvpFemPhysics::FemResultType OvpMechanicalReinforcedInterface::fillElementData(const OvElement* element,
                                                                               OvpFemMatrixSet& matrices,
                                                                               OvpFemVectorSet& vectors)
{
    // Read before the joint is assembled, so that nothing the joint does to the two sets changes
    // what is asked of the fibres.
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const FemResultType joint = OvpMechanicalInterface::fillElementData(element, matrices, vectors);
    // A failed joint point is the element's result: the fibres follow a
    // sound joint only.
    if (joint != FemOk)
        return joint;
    return fillFiberData(element, matrices.matrix(OVP_FEM_K_MATRIX), vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR),
                         wantK, wantF);
}

bool OvpMechanicalReinforcedInterface::fillCondensationMatrix(arma::mat& T, arma::mat& Xmid, arma::mat& Xf,
                                                              const OvShape* shape, int n, int nf)
{
    const int d = nodeDim();
    const int a = Xmid.n_rows;
    // int2dl6 carries two nodes past its faces: a face has n / 2 nodes or fewer.
    if (!shape || (d != 2 && d != 3) || a < 2 || 2 * a > n || int(Xf.n_rows) != nf ||
        T.n_rows != arma::uword(2 * d) || T.n_cols != arma::uword(n * d))
        return false;
    // The first fibre node alone locates the crossing; the second row of Xf is not used for it.
    arma::vec nat, N;
    if (!onMiddleSurface(shape, Xf.row(0).t(), Xmid, nat)) {
        logger().log(ErrorLevel, QStringLiteral("OvpMechanicalReinforcedInterface: Error evaluating "
                                                "fillCondensationMatrix in CartesianToNatural."));
        return false;
    }
    shape->shapeValues(nat, N);
    // Every face node, quadratic ones included.
    for (int i = 0; i < a && i < int(N.n_elem); ++i) {
        int lower = 0, upper = 0;
        faceNodes(a, d, i, lower, upper);
        for (int k = 0; k < d; ++k) {
            // Both faces get the same weight N(i). For a 2D joint with 4 nodes crossed at
            // mid-length, N = (0.5, 0.5): row 0 has 0.5 in columns 0 and 2 (nodes 0 and 1), row 2
            // has 0.5 in columns 6 and 4 (nodes 3 and 2).
            T(k, lower * d + k) = N(i);
            T(d + k, upper * d + k) = N(i);
        }
    }
    return true;
}

// Adds to K and f in place, so they must already have n d dofs when wanted; with both flags false
// they are not touched and may be empty. Strain and stress at the fibre's Gauss points are written
// in either case.
OvpFemPhysics::FemResultType OvpMechanicalReinforcedInterface::fillFiberData(const OvElement* e, arma::mat& K,
                                                                             arma::vec& f, bool wantK, bool wantF)
{
    const QList<int> fibers = _fibers.elementData(e->id());
    if (fibers.isEmpty())
        return FemOk;
    const int d = nodeDim();
    const int n = e->numNodes();
    arma::mat X, Xmid, Xf, T(2 * d, n * d), R(d, 2 * d, arma::fill::zeros), D(1, 1);
    // R = [-I I] turns the stacked lower and upper displacements into the jump, upper minus lower.
    R.cols(0, d - 1) = -arma::eye(d, d);
    R.cols(d, 2 * d - 1) = arma::eye(d, d);
    arma::vec u, r, nat, strain(2 * d, arma::fill::zeros);
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementDisplacements(e, u);
    // int2dl6: its extra nodes take no part.
    u.resize(n * d);
    fillMiddleCoordinates(e, X, Xmid);
    OvpMechanicPoint* mp = mechanicPoint();
    OvCellAccessor* areaAc = propertyAc(FiberArea);
    if (!areaAc)
        return FemError;
    for (int cell : fibers) {
        const OvElement* fe = fiber(cell);
        if (!fe || !twoNodeBar(fe->type()))
            return FemError;
        fe->fillNodeMatrix(nodeAc(), Xf, false, FILL_NODES);
        T.zeros();
        if (!fillCondensationMatrix(T, Xmid, Xf, e->shape(), n, 2))
            return FemError;
        r = R * T * u;
        // The fibre strain is the length of the jump and so never negative. A jump of (0.003,
        // 0.004) gives eps = 0.005, whatever the bar's own direction or length.
        const double eps = arma::norm(r);
        const auto* m = dynamic_cast<const OvpMechanicalMaterial*>(material(fe));
        if (!m || !fiberMaterial(m)) {
            logger().log(ErrorLevel, QStringLiteral("OvpMechanicalReinforcedInterface: Unsuported fiber material."));
            return FemError;
        }
        const arma::vec times = timeSim();
        const OvIntegrationRule* rule = elementIntegrationRule(fe->type());
        if (!rule)
            return FemError;
        double w = 0.0;
        // One evaluation at the bar's point 0 stands for the whole fibre; its strain and stress
        // are copied to the other points, so that results read anywhere along the bar agree.
        rule->integrationPoint(0, nat, &w);
        mp->ip = 0;
        // Only component 0 is used; the remaining ones stay zero and fill the 2d values stored per
        // point.
        strain(0) = eps;
        OvGaussAccessor* newStrain = mp->savedAc(OvpMechanicPoint::newStrain);
        for (int p = 0; p < newStrain->numPoints(fe); ++p)
            newStrain->setValue(fe, p, strain.memptr());
        const double A = constantProperty(FiberArea) ? areaAc->scalarValueAt(fe, nullptr, -1)
                                                     : areaAc->scalarValueAt(fe, &nat, 0);
        // The negated comparison also refuses a NaN area.
        if (!(A > 0.0)) {
            logger().log(ErrorLevel, QStringLiteral("OvpMechanicalReinforcedInterface: Cross-sectional area must be "
                                                    "greather than Zero."));
            return FemError;
        }
        // Clears the previous fibre's tangent, since D is reused across the loop.
        D.zeros();
        if (!m->mechanicalConstitutiveModel(fe, D, mp, &nat, times, 1, true)) {
            logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model of "
                                                      "fiber.")
                                           .arg(QString::fromLatin1(pluginName())));
            return FemResultType(1);
        }
        // R^T R = [I -I; -I I], so the tangent A D acts equally on each component of the jump, not
        // just along its direction.
        if (wantK)
            K += T.t() * (A * D(0, 0) * (R.t() * R)) * T;
        OvGaussAccessor* newStress = mp->savedAc(OvpMechanicPoint::newStress);
        // Takes a copy of the 2d stress components before the other points are written.
        const arma::vec stress(newStress->valueAt(fe, 0, &nat), 2 * d);
        for (int p = 1; p < newStress->numPoints(fe); ++p)
            newStress->setValue(fe, p, stress.memptr());
        if (wantF) {
            // The force acts along the unit jump: (0.003, 0.004) gives v = (0.6, 0.8). With no
            // jump there is no direction, and the zero r is kept to avoid dividing by zero.
            const arma::vec v = eps > 0.0 ? arma::vec(r / eps) : r;
            f += A * stress(0) * (T.t() * (R.t() * v));
        }
    }
    return FemOk;
}

// Writes the result of T u to the bar's two nodes, so the fibres move with the joint they cross.
// Here an invalid bar is skipped, while a crossing point off the middle surface fails the call.
bool OvpMechanicalReinforcedInterface::fillFiberNodalValues(OvElement* e, OvValueAccessor* displacements)
{
    const QList<int> fibers = _fibers.elementData(e->id());
    if (fibers.isEmpty())
        return true;
    const int d = nodeDim();
    const int n = e->numNodes();
    arma::mat X, Xmid, Xf, T(2 * d, n * d);
    arma::vec u, uf;
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementDisplacements(e, u);
    u.resize(n * d);
    fillMiddleCoordinates(e, X, Xmid);
    for (int cell : fibers) {
        const OvElement* fe = fiber(cell);
        if (!fe || !twoNodeBar(fe->type()))
            continue;
        fe->fillNodeMatrix(nodeAc(), Xf, false, FILL_NODES);
        T.zeros();
        if (!fillCondensationMatrix(T, Xmid, Xf, e->shape(), n, 2))
            return false;
        uf = T * u;
        // Node 0 follows the lower face, node 1 the upper one.
        for (int j = 0; j < 2; ++j)
            displacements->setVectorValue(fe->nodeIndex(j), arma::vec(uf.subvec(j * d, j * d + d - 1)));
    }
    return true;
}

bool OvpMechanicalReinforcedInterface::calcDerivedResults(bool final)
{
    if (!OvpMechanicalInterface::calcDerivedResults(final))
        return false;
    // Without a displacement accessor the loop does not run and the joint's own results stand.
    OvValueAccessor* ac = svAc(0);
    const OvCellGroupSet* groups = meshGroupSet();
    arma::mat K;
    arma::vec f;
    for (int i = 0; ac && groups && i < groups->numCells(); ++i) {
        // Inactive and unsupported cells are left out, so their fibres keep the node values they
        // had.
        auto* e = static_cast<OvElement*>(const_cast<OvCell*>(groups->cell(i)));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        // A linear solve assembled the fibres at the displacements before it:
        // their strain and stress follow the solved ones, from the previous
        // state each time (a nonlinear step ends on its converged assembly).
        if (!final && fillFiberData(e, K, f, false, false) != FemOk)
            return false;
        if (!fillFiberNodalValues(e, ac))
            return false;
    }
    return true;
}
