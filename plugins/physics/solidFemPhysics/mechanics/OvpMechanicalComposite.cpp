/*
 * Adds the stiffness and internal force of embedded two-node bars to what the solid computes for
 * their host element. The host's shape functions at a bar's ends form a matrix Q, which takes the
 * host's displacements to the bar and, transposed, brings the bar's matrix and force back to the
 * host's dofs. The bar lists are loaded into _embedded and looked up by host id in checking,
 * assembly and results alike. After the solid's own results, the same Q gives the displacements
 * written to the bar nodes.
 */
#include "OvpMechanicalComposite.h"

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
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"

namespace {

using Common = OvpFemPhysicsCommon;

// Q and the fibre arrays are sized for two nodes, so assembly and results test the cell type
// before they fill them.
bool twoNodeBar(OvCellType t) { return t == OV_BAR2 || t == OV_BAR3D2; }

}  // namespace

OvpMechanicalComposite::OvpMechanicalComposite(const char* typeName, OvSimulationData* simulation,
                                               const QString& id, const QString& description,
                                               const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                               const OvLogCategory& logger)
    : OvpMechanicalSolid(typeName, simulation, id, description, materialFactory, logger)
{
}

OvpMechanicalComposite::~OvpMechanicalComposite() = default;

const QMap<QString, QVariant>* OvpMechanicalComposite::physicsMetaDataMap() const
{
    using namespace OvpMechanicalDescription;
    // Built once, at the first call, from a copy of the solid's map. Later calls on whichever
    // object return this same map, so nothing that differs between objects may go into it.
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpMechanicalSolid::physicsMetaDataMap();
        // Not checked for concurrent elements yet: assembled on the calling thread.
        d.remove("parallel");
        d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_TRI3, OV_TRI6, OV_QUAD4, OV_QUAD8, OV_QUAD9,
                                                                  OV_TET4, OV_TET10, OV_HEX8, OV_HEX20, OV_HEX27}));
        Common::ValueList properties = Common::valueList(d.value("properties"));
        properties << value(FiberArea, "A", "Cross section area", "m2", {shape(0)}, always());
        d.insert("properties", QVariant::fromValue(properties));
        return d;
    }();
    return &description;
}

bool OvpMechanicalComposite::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpFemPhysicsCommon::checkAndLoadPrivateData(table))
        return false;
    // Fills _embedded, which the later lookups of a host's fibres read, so a failure here has to
    // stop the load.
    if (!loadAdditionalPrivateData(table, _embedded)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading additional data in checkAndLoadPrivateData().")
                                     .arg(QString::fromLatin1(pluginName())));
        return false;
    }
    return true;
}

bool OvpMechanicalComposite::checkLoadedData()
{
    if (!OvpMechanicalSolid::checkLoadedData())
        return false;
    // Fibres lie outside the element groups the solid checks.
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; groups && i < groups->numCells(); ++i)
        for (int cell : _embedded.elementData(groups->cell(i)->id())) {
            // A cell out of range or without a mechanical material is passed over here;
            // fillFiberData returns FemError for it during assembly.
            const OvElement* e = fiber(cell);
            const auto* m = e ? dynamic_cast<const OvpMechanicalMaterial*>(material(e)) : nullptr;
            if (m && !m->checkLoadedData(e)) {
                logger().log(ErrorLevel, QStringLiteral("%1: Material '%2', Error verifying uploaded property data")
                                             .arg(QString::fromLatin1(pluginName()), m->typeName()));
                return false;
            }
        }
    return true;
}

// cell is a position in the mesh, from 0 to numCells() - 1; other values give null. The cast is
// not checked at run time, so fillFiberData and fillFiberNodalValues test the type before they use
// the bar.
const OvElement* OvpMechanicalComposite::fiber(int cell) const
{
    return cell >= 0 && cell < mesh()->numCells() ? static_cast<const OvElement*>(mesh()->cell(cell)) : nullptr;
}

OvpFemPhysics::FemResultType OvpMechanicalComposite::fillElementData(const OvElement* element,
                                                                     OvpFemMatrixSet& matrices,
                                                                     OvpFemVectorSet& vectors)
{
    // The flags tell fillFiberData which of the two arrays was asked for, so that it leaves the
    // other alone. The solid has to run before it, because the fibres are only added to K and f.
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const FemResultType host = OvpMechanicalSolid::fillElementData(element, matrices, vectors);
    // A failed host point is reported as the solid reports it.
    if (host != FemOk)
        return host;
    // The solid's arrays as they stand: using them again would clear them.
    return fillFiberData(element, matrices.matrix(OVP_FEM_K_MATRIX), vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR),
                         wantK, wantFi);
}

// K and f must already have the host's size, a * d, where they are wanted. In 3D with an
// eight-node host Q is 6 x 24 and Kf 6 x 6, so Q.t() * Kf * Q is 24 x 24. A FemError returns at
// once, with the parts of earlier fibres already added.
OvpFemPhysics::FemResultType OvpMechanicalComposite::fillFiberData(const OvElement* host, arma::mat& K,
                                                                   arma::vec& f, bool wantMatrix, bool wantVector)
{
    const QList<int> fibers = _embedded.elementData(host->id());
    if (fibers.isEmpty())
        return FemOk;
    const int d = nodeDim();
    const int a = host->numNodes();
    arma::mat X, Xf, Q(2 * d, a * d), Kf(2 * d, 2 * d);
    arma::vec u, uf, ff(2 * d);
    host->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementDisplacements(host, u);
    FemResultType result = FemOk;
    for (int cell : fibers) {
        // The points of a fibre add into Kf and ff, so each fibre starts from zero.
        // fillCondensationMatrix writes just the shape values and relies on the rest of Q being
        // zero.
        Kf.zeros();
        ff.zeros();
        Q.zeros();
        const OvElement* e = fiber(cell);
        if (!e || !twoNodeBar(e->type()))
            return FemError;
        e->fillNodeMatrix(nodeAc(), Xf, false, FILL_NODES);
        if (!fillCondensationMatrix(Q, X, Xf, host->shape(), a, 2))
            return FemError;
        // The fibre moves with the host, without slip between them: its strain follows from the
        // host's displacements alone.
        uf = Q * u;
        const FemResultType r = fillFiberElementData(e, Kf, ff, uf, wantMatrix, wantVector);
        if (r == FemError)
            return FemError;
        // A failed fibre point fails the element, after its other fibres.
        if (r != FemOk)
            result = r;
        if (wantMatrix)
            K += Q.t() * Kf * Q;
        if (wantVector)
            f += Q.t() * ff;
    }
    return result;
}

// Sums B.t() * D * B * dV and B.t() * sigma * dV over the points into K and f, which the caller
// must clear. Though const, it stores strain and stress through the object that mechanicPoint()
// returns.
OvpFemPhysics::FemResultType OvpMechanicalComposite::fillFiberElementData(const OvElement* fiber, arma::mat& K,
                                                                          arma::vec& f, const arma::vec& u,
                                                                          bool wantMatrix, bool wantVector) const
{
    const auto* material = dynamic_cast<const OvpMechanicalMaterial*>(this->material(fiber));
    // The cast also gives null for a missing material, so that case ends in the same error.
    if (!material || (material->typeName() != QLatin1String("elastic") &&
                      material->typeName() != QLatin1String("Plasticity1D"))) {
        logger().log(ErrorLevel, QStringLiteral("OvpMechanicalComposite: Unsuported material."));
        return FemError;
    }
    const arma::vec times = timeSim();
    const OvIntegrationRule* rule = elementIntegrationRule(fiber->type());
    const OvShape* shape = fiber->shape();
    if (!rule || !shape)
        return FemError;
    const int d = nodeDim();
    arma::mat X, J, B, D(1, 1);
    fiber->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    OvCellAccessor* areaAc = propertyAc(FiberArea);
    if (!areaAc)
        return FemError;
    const bool constantArea = constantProperty(FiberArea);
    // A constant area is read once, for no point in particular (-1); otherwise the loop reads it
    // at each point.
    double A = constantArea ? areaAc->scalarValueAt(fiber, nullptr, -1) : 0.0;
    OvpMechanicPoint* mp = mechanicPoint();
    // 4 components in 2D and 6 in 3D, though a fibre fills only the first: setValue gets a bare
    // pointer with no length, so the arrays are given full size.
    arma::vec nat, strain(2 * d, arma::fill::zeros), stress(2 * d, arma::fill::zeros);
    for (int p = 0; p < rule->numPoints(); ++p) {
        mp->ip = p;
        double w = 0.0;
        rule->integrationPoint(p, nat, &w);
        if (!constantArea)
            A = areaAc->scalarValueAt(fiber, &nat, p);
        shape->jacobian(nat, X, J, true);
        // Length scale times weight times area. A bar of length 4 and area 0.5, with scale 2 and
        // two points of weight 1, has dV = 1 at each point and 2 in all.
        const double dV = shape->scaledJacobianDet(J) * w * A;
        // With neither array asked for, the material is not called and no strain or stress is
        // stored.
        if (!wantMatrix && !wantVector)
            continue;
        OvpMechanicKinematics::fillAxialB(shape, nat, J, d, B);
        // The strain of the whole displacement, not of an increment: B = (-0.25, 0, 0.25, 0) and u
        // = (0, 0, 0.04, 0) give 0.01. It is stored before the material is called, since that call
        // is handed mp and not the strain.
        strain(0) = arma::dot(B.row(0), u);
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(fiber, p, strain.memptr());
        if (!material->mechanicalConstitutiveModel(fiber, D, mp, &nat, times, 1, true)) {
            logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model of "
                                                      "fiber.")
                                           .arg(QString::fromLatin1(pluginName())));
            // Not FemError, so fillFiberData goes on with the other fibres and still condenses
            // what the points before this one added.
            return FemResultType(1);
        }
        const double sigma = mp->savedAc(OvpMechanicPoint::newStress)->valueAt(fiber, p, &nat)[0];
        if (wantMatrix)
            K += B.t() * D * B * dV;
        if (wantVector)
            f += B.t() * sigma * dV;
        // Writing the whole vector back sets the components beside the axial one to zero.
        stress(0) = sigma;
        mp->savedAc(OvpMechanicPoint::newStress)->setValue(fiber, p, stress.memptr());
    }
    return FemOk;
}

// Entry (c * d + k, i * d + k) is the host's N(i) at fibre node c, so each displacement component
// is interpolated on its own. For a fibre node at the centre of a four-node quadrilateral each
// N(i) is 0.25, and in 2D row 0 holds 0.25 in columns 0, 2, 4 and 6.
bool OvpMechanicalComposite::fillCondensationMatrix(arma::mat& Q, const arma::mat& hostX, const arma::mat& fiberX,
                                                    const OvShape* hostShape, int hostNodes, int fiberNodes) const
{
    if (!hostShape || int(hostX.n_rows) != hostNodes || int(fiberX.n_rows) != fiberNodes)
        return false;
    const int d = nodeDim();
    arma::vec nat, N;
    // The shape's inverse map takes one column per node.
    const arma::mat columns = hostX.t();
    for (int c = 0; c < fiberNodes; ++c) {
        bool inside = false;
        const arma::vec x = fiberX.row(c).t();
        // Outside the host the shape functions would extrapolate, so such a node is an error. Rows
        // of an earlier node stay written in Q.
        if (!hostShape->cartesianToNatural(x, columns, nat, &inside) || !inside) {
            logger().log(ErrorLevel, QStringLiteral("OvpMechanicalComposite: Error evaluating fillCondensationMatrix "
                                                    "in CartesianToNatural."));
            return false;
        }
        hostShape->shapeValues(nat, N);
        for (int i = 0; i < hostNodes; ++i)
            for (int k = 0; k < d; ++k)
                Q(c * d + k, i * d + k) = N(i);
    }
    return true;
}

bool OvpMechanicalComposite::fillFiberNodalValues(const OvElement* host, OvValueAccessor* ac)
{
    const QList<int> fibers = _embedded.elementData(host->id());
    if (fibers.isEmpty())
        return true;
    const int d = nodeDim();
    const int a = host->numNodes();
    arma::mat X, Xf, Q(2 * d, a * d);
    arma::vec u, uf;
    host->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementDisplacements(host, u);
    for (int cell : fibers) {
        Q.zeros();
        const OvElement* e = fiber(cell);
        // Assembly treats such a cell as an error; here it is skipped and the other fibres still
        // get their values.
        if (!e || !twoNodeBar(e->type()))
            continue;
        e->fillNodeMatrix(nodeAc(), Xf, false, FILL_NODES);
        if (!fillCondensationMatrix(Q, X, Xf, host->shape(), a, 2)) {
            logger().log(ErrorLevel, QStringLiteral("OvpMechanicalComposite: error in fillFiberNodalValues."));
            return false;
        }
        uf = Q * u;
        // uf holds the two nodes one after the other: in 3D node 1 takes entries 3 to 5.
        for (int j = 0; j < 2; ++j)
            ac->setVectorValue(e->nodeIndex(j), arma::vec(uf.subvec(j * d, j * d + d - 1)));
    }
    return true;
}

// Fibre nodes have no dofs, so their displacements are set here from the hosts'. Inactive and
// unsupported cells are passed over, and without an accessor or groups nothing is written and the
// call still succeeds.
bool OvpMechanicalComposite::calcDerivedResults(bool final)
{
    if (!OvpMechanicalSolid::calcDerivedResults(final))
        return false;
    OvValueAccessor* ac = svAc(0);
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; ac && groups && i < groups->numCells(); ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (e && e->isActive() && supportsCellType(e->type()) && !fillFiberNodalValues(e, ac))
            return false;
    }
    return true;
}
