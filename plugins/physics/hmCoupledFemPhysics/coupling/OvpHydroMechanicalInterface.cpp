/*
 * Assembles joints whose two faces carry displacements and whose mid-plane carries fluid, using
 * the interface versions of the solid and flow sub-physics. midPlanePressure, dofMapping and
 * fillDofIndexPosition fix together which nodes hold which unknowns, and must agree for each cell
 * type. Before an element loop the pending initial open states are written to the integration
 * points, unless a loaded state has cancelled them. fillElementData then turns displacement jumps
 * into tractions and mid-plane pressures into opening forces and flow. calcDerivedResults finally
 * gives the mid-plane nodes, which have no displacement unknowns, the mean of their faces.
 */
#include "coupling/OvpHydroMechanicalInterface.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvCellGeometry.h"
#include "geometry/OvIntegrationRule.h"
#include "hydraulics/OvpHydraulic.h"
#include "hydraulics/OvpHydraulicInterface.h"
#include "log/OvLogCategory.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHMInterfaceMaterial.h"
#include "materials/OvpInterfaceMaterial.h"
#include "materials/OvpMaterialInterfaceFlow.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalInterface.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "physics/OvpFemElementProducts.h"
#include "shape/OvShape.h"

#include <armadillo>


namespace {

// The arguments go in as plugin name, type of the coupled material and missing class, in that
// order.
const char* const kSubMaterialText = "%1: Material '%2' has no linked '%3' sub-material.";

// Pairs a coupled joint material with the type the solid sub-physics evaluates in its place. A new
// joint material needs a row here to be registered with either sub-physics.
struct Translation {
    const char* coupled;
    const char* joint;
};

// The first is the default of both sub-physics; the flow takes "interfaceFlow" for all.
const Translation kTranslations[] = {{"elasticInterface", "elasticInterface"},
                                     {"cohesiveLinearSoftening", "cohesiveLinearSoftening"},
                                     {"poroInterfaceMC", "interfaceMohrCoulomb"}};

// The mid-plane nodes of the three-layer cells, which carry a pressure alone.
int middleNodes(OvCellType type)
{
    // These nodes come last in the element's numbering, after both faces; the dof layout and the
    // averaging of displacements rely on that. The two-layer cells give 0.
    return type == OV_INT2DL6 ? 2 : type == OV_INT3DL12 ? 4 : 0;
}

// The facing (bottom, top) node pairs whose mean is the mid-plane pressure,
// or the mid-plane nodes (second -1) of int2dl6 and int3dl12.
QVector<QPair<int, int>> midPlanePressure(OvCellType type, int nodes)
{
    // Entry j of the list belongs to linear shape function j of the mid-plane, so the order counts
    // as well as the pairing.
    QVector<QPair<int, int>> pairs;
    switch (type) {
    // The top face is numbered backwards here: node 3 lies over node 0 and node 2 over node 1.
    case OV_INT2DL4:
        pairs = {{0, 3}, {1, 2}};
        break;
    case OV_INT2DL6:
    case OV_INT3DL12:
        // For int2dl6 these are nodes 4 and 5, for int3dl12 nodes 8 to 11.
        for (int i = nodes - middleNodes(type); i < nodes; ++i)
            pairs << qMakePair(i, -1);
        break;
    case OV_INT3DL8:
    case OV_INT3DL6:
        // The top face repeats the order of the bottom one: with 8 nodes the pairs are (0, 4) to
        // (3, 7), with 6 nodes (0, 3) to (2, 5).
        for (int i = 0; i < nodes / 2; ++i)
            pairs << qMakePair(i, nodes / 2 + i);
        break;
    default:
        break;
    }
    return pairs;
}

}  // namespace

// Every type name but "AxInterface" gets the plain interface sub-physics. They have to exist
// before the loop, which registers the material types with each of them and marks the first row as
// default by its address.
OvpHydroMechanicalInterface::OvpHydroMechanicalInterface(const char* typeName, OvSimulationData* simulation,
                                                         const QString& id, const QString& description,
                                                         const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                                         const OvLogCategory& logger)
    : OvpHmCoupledFemPhysics(typeName, simulation, id, description, materialFactory, logger)
{
    const bool axisymmetric = qstrcmp(typeName, "AxInterface") == 0;
    createSubPhysics(axisymmetric ? QStringLiteral("SolidFemPhysics.AxInterface")
                                  : QStringLiteral("SolidFemPhysics.Interface"),
                     axisymmetric ? QStringLiteral("FlowFemPhysics.AxInterface")
                                  : QStringLiteral("FlowFemPhysics.Interface"));
    for (int s = 0; s < 2; ++s) {
        OvpFemPhysicsCommon* sub = s == 0 ? static_cast<OvpFemPhysicsCommon*>(mechanicalPhysics())
                                          : static_cast<OvpFemPhysicsCommon*>(flowPhysics());
        if (!sub || !materialFactory)
            continue;
        for (const Translation& t : kTranslations) {
            const QString from = QString::fromLatin1(t.coupled);
            sub->addMaterialTranslation(from, s == 0 ? QString::fromLatin1(t.joint) : QStringLiteral("interfaceFlow"),
                                        materialFactory->typeIndex(from), &t == &kTranslations[0]);
        }
    }
}

// The dof maps made by dofMapping belong to this object. Slots of cell types that were never asked
// for hold null, which delete ignores.
OvpHydroMechanicalInterface::~OvpHydroMechanicalInterface()
{
    for (auto& map : _maps)
        delete map.load();
}

// Built once, at the first call, and shared by all objects of the class.
const QMap<QString, QVariant>* OvpHydroMechanicalInterface::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = [] {
        QMap<QString, QVariant> d = baseDescription();
        d.insert("cellTypes", QVariant::fromValue(OvpFemPhysicsCommon::IntList{OV_INT2DL4, OV_INT2DL6, OV_INT3DL8,
                                                                               OV_INT3DL12, OV_INT3DL6}));
        // Joints on the worker threads: each evaluates its points on the
        // solid interface's per-thread material point and D, and writes the
        // Gauss values (states, apertures) of its own points only.
        d.insert("parallel", unsigned(OvpFemPhysics::FemParallelElementAssembly));
        return d;
    }();
    return &description;
}

// Builds the map of a cell type at the first request and keeps it, without a lock. The acquire
// load pairs with the release of the exchange, so a thread that sees the pointer also sees the
// finished map. Returns null for a cell type that is not supported.
const OvElementDof* OvpHydroMechanicalInterface::dofMapping(OvCellType type) const
{
    if (!supportsCellType(type))
        return nullptr;
    std::atomic<OvElementDof*>& slot = _maps[type];
    if (OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    // The pressure goes after the displacement components, the order fillDofIndexPosition counts
    // on. In two dimensions a face node has three dofs, so int2dl6 has 4 * 3 + 2 = 14.
    QList<int> all;
    for (int j = 0; j < svAc(0)->info()->size(); ++j)
        all << baseDof(0) + j;
    all << baseDof(1);
    // Every face node carries (u, p); the mid-plane nodes p alone.
    auto* map = new OvElementDof(type, all);
    for (int n = map->numNodes() - middleNodes(type); n < map->numNodes(); ++n)
        map->setNodeDof(n, QList<int>{baseDof(1)});
    OvElementDof* expected = nullptr;
    // Two threads may build the same map at once. The one that loses the exchange deletes its copy
    // and returns the winner's, which expected then holds; returning its own would leave a
    // dangling pointer.
    if (!slot.compare_exchange_strong(expected, map, std::memory_order_acq_rel)) {
        delete map;
        return expected;
    }
    return map;
}

// Face nodes take d + 1 entries each, and the mid-plane nodes one each after them. For int2dl6
// node 1 has its displacements at 3 and 4 and its pressure at 5, and nodes 4 and 5 have theirs at
// 12 and 13. Since each node has a pressure, position k in pIdx belongs to node k, which the
// matrix A in fillElementData depends on.
void OvpHydroMechanicalInterface::fillDofIndexPosition(const OvElement* element, QList<int>& uIdx,
                                                       QList<int>& pIdx) const
{
    uIdx.clear();
    pIdx.clear();
    const int d = nodeDim();
    const int n = element->numNodes();
    const int nU = n - middleNodes(element->type());
    for (int i = 0; i < nU; ++i) {
        for (int j = 0; j < d; ++j)
            uIdx << (d + 1) * i + j;
        pIdx << (d + 1) * i + d;
    }
    for (int i = nU; i < n; ++i)
        pIdx << (d + 1) * nU + (i - nU);
}

// Gives the material as the class the joint needs, or null after logging the first thing missing.
// The tests are nested so that the links are read only from a material of the right class. A null
// material is refused too.
const OvpHMInterfaceMaterial* OvpHydroMechanicalInterface::interfaceMaterial(
    const OvpFemPhysicsCommonMaterial* material) const
{
    const auto* m = dynamic_cast<const OvpHMInterfaceMaterial*>(material);
    const char* missing = !m ? "OvpHMInterfaceMaterial"
                             : !m->joint() ? "OvpInterfaceMaterial"
                                           : !m->interfaceFlow() ? "OvpMaterialInterfaceFlow" : nullptr;
    if (missing) {
        logger().log(ErrorLevel, QString::fromLatin1(kSubMaterialText)
                                     .arg(QString::fromLatin1(pluginName()),
                                          material ? material->typeName() : QString(), QString::fromLatin1(missing)));
        return nullptr;
    }
    return m;
}

bool OvpHydroMechanicalInterface::checkLoadedData()
{
    if (!OvpHmCoupledFemPhysics::checkLoadedData())
        return false;
    for (const OvpFemPhysicsCommonMaterial* m : materialList())
        if (m && !interfaceMaterial(m))
            return false;
    // The list above does not show an element that has no material at all, so each active element
    // is asked for its own; a null one fails here.
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (e && e->isActive() && supportsCellType(e->type()) && !interfaceMaterial(material(e)))
            return false;
    }
    return true;
}

// The states at the points now come from the dump, so the initial ones must not be written over
// them at the next element loop. The flag is cleared before the base runs, whatever its result.
bool OvpHydroMechanicalInterface::stateLoaded(OvStateDump* dump)
{
    _openStatePending = false;
    return OvpHmCoupledFemPhysics::stateLoaded(dump);
}

// The base has to succeed first. The flag is cleared only once the open states are set, so a
// failed attempt is repeated at the next loop and a successful one is not.
bool OvpHydroMechanicalInterface::beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    if (!OvpHmCoupledFemPhysics::beforeElementStiffnessLoop(matrices, vectors))
        return false;
    if (_openStatePending) {
        if (!setInitialOpenStates())
            return false;
        _openStatePending = false;
    }
    return true;
}

// Visits the integration points of each active joint with the same rule as fillElementData, so
// that the states land on the points it later evaluates. It runs on the material point of the
// calling thread, whose ip must be set before each call. A missing material link or rule ends it
// with false, and the points already visited keep their states.
bool OvpHydroMechanicalInterface::setInitialOpenStates()
{
    auto* flow = dynamic_cast<OvpHydraulicInterface*>(flowPhysics());
    OvpMechanicalPhysics* mech = mechanicalPhysics();
    if (!flow || !mech)
        return false;
    OvpMechanicPoint* mp = mech->mechanicPoint();
    OvCellAccessor* open = flow->propertyAc(OvpHydraulicInterface::InitiallyOpen);
    const OvCellGroupSet* groups = meshGroupSet();
    arma::vec xi;
    for (int c = 0; groups && c < groups->numCells(); ++c) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(c));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        const OvpHMInterfaceMaterial* m = interfaceMaterial(material(e));
        const OvIntegrationRule* rule = elementIntegrationRule(e->type());
        if (!m || !rule)
            return false;
        for (int i = 0; i < rule->numPoints(); ++i) {
            double w = 0.0;
            rule->integrationPoint(i, xi, &w);
            mp->ip = i;
            m->setInitialOpenState(e, mp, open, &xi, i);
        }
    }
    return true;
}

// Works in the local axes of the joint, where the last one is the normal. No external force vector
// is filled, hence the false given to ElementArrays. FemError means that a needed object is
// missing; failures of the material laws and results that are not finite return other codes.
OvpFemPhysics::FemResultType OvpHydroMechanicalInterface::fillElementData(const OvElement* e,
                                                                          OvpFemMatrixSet& matrices,
                                                                          OvpFemVectorSet& vectors)
{
    const OvpHMInterfaceMaterial* mat = interfaceMaterial(material(e));
    auto* mech = dynamic_cast<OvpMechanicalInterface*>(mechanicalPhysics());
    auto* flow = dynamic_cast<OvpHydraulicInterface*>(flowPhysics());
    const OvShape* G = e->shape();
    const OvShape* L = e->linearShape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    const OvElementDof* map = dofMapping(e);
    if (!mat || !mech || !flow || !G || !L || !rule || !map)
        return FemError;
    const OvpInterfaceMaterial* joint = mat->joint();
    const ElementArrays arrays(matrices, vectors, arma::uword(map->numDof()), false);
    const bool wantK = arrays.wantK, wantC = arrays.wantC, wantFi = arrays.wantFi;
    arma::mat& Kel = arrays.K;
    arma::mat& Cel = arrays.C;
    arma::vec& Fi = arrays.Fi;

    const int d = nodeDim();
    const int n = e->numNodes();
    QList<int> uIdx, pIdx;
    fillDofIndexPosition(e, uIdx, pIdx);
    const int nU = uIdx.size();
    const int nP = pIdx.size();
    // Armadillo takes index lists for submatrices as uvec, so the positions are copied once per
    // element.
    arma::uvec ui(nU), pi(nP);
    for (int a = 0; a < nU; ++a)
        ui(a) = arma::uword(uIdx[a]);
    for (int a = 0; a < nP; ++a)
        pi(a) = arma::uword(pIdx[a]);
    // A: the mid-plane pressure of each linear shape function.
    const QVector<QPair<int, int>> pairs = midPlanePressure(e->type(), n);
    // A has a row per linear shape function and a column per pressure entry. On int2dl4 nodes 0
    // and 3 share row 0 with 0.5 each, so pressures 4 and 6 give a mid-plane value of 5. On
    // int2dl6 row 0 has a single 1 in the column of node 4.
    arma::mat A(pairs.size(), nP, arma::fill::zeros);
    for (int j = 0; j < pairs.size(); ++j) {
        if (pairs[j].second < 0) {
            A(j, pairs[j].first) = 1.0;
        } else {
            A(j, pairs[j].first) = A(j, pairs[j].second) = 0.5;
        }
    }
    arma::vec normal(d, arma::fill::zeros);
    normal(d - 1) = 1.0;

    OvCellAccessor* width = d == 2 ? mech->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    const bool constantWidth = !width || mech->constantProperty(OvpMechanicalPhysics::PlaneWidth);
    double t = width && constantWidth ? width->scalarValueAt(e, nullptr, -1) : 1.0;
    const bool geometric = mech->attribute(OvpMechanicalPhysics::Geometric).toBool();
    const bool update = flow->attribute(OvpHydraulic::PermeabilityUpdate).toBool();
    const bool stiffness = wantK || wantFi;

    arma::mat X, Xm, J, Bu(d, n * d), Bj, S, H, Qp, DB, Kuu(nU, nU, arma::fill::zeros), Q(nU, nP, arma::fill::zeros),
        Hs(nP, nP, arma::fill::zeros), Ss(nP, nP, arma::fill::zeros);
    arma::vec xi, N, Nm, u, pe, jump, strain(2 * d), stress, tau(d), c, Bn, NA, Fu(nU, arma::fill::zeros);
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // With the geometric option the coordinates follow the displacements. This must happen before
    // the mid-plane coordinates are taken from X below, or the Jacobian would belong to the
    // undeformed joint.
    if (stiffness || geometric) {
        mech->fillElementDisplacements(e, u);
        if (geometric)
            mech->updateNodalCoordinates(e, X, u);
    }
    // The products below read nU entries from the raw pointer, so u must have at least that many;
    // resize keeps the existing values and sets the new ones to zero.
    if (u.n_elem < arma::uword(nU))
        u.resize(nU);
    if (wantFi)
        flow->fillElementPorePressure(e, pe);
    mech->fillMiddleCoordinates(e, X, Xm);
    OvpMechanicPoint* mp = mech->mechanicPoint();
    arma::mat& D = mech->dep();
    // The joint law relates tractions to displacement jumps, so D is d by d here, unlike the
    // strain and stress vectors, which have 2 * d entries.
    if (D.n_rows != arma::uword(d) || D.n_cols != arma::uword(d))
        D.set_size(d, d);
    const unsigned int mask = mech->stress_state();

    for (int i = 0; i < rule->numPoints(); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        mp->ip = i;
        if (!constantWidth)
            t = width->scalarValueAt(e, &xi, i);
        G->jacobian(xi, Xm, J, true);
        G->shapeValues(xi, N);
        L->shapeValues(xi, Nm);
        // All integrals over the joint use the Jacobian of the mid-plane, so s measures a piece of
        // that surface, including the width and the axisymmetric factor.
        const double s = mech->axisymmetricFactor(e, Xm, N) * G->scaledJacobianDet(J) * w * t;
        mech->fillBuMatrix(e, G, xi, Xm, N, J, Bu);
        // The columns of the extra int2dl6 nodes are zero.
        Bj = Bu.cols(0, arma::uword(nU) - 1);
        // Qp = s Bj^T e (A^T Nm)^T: the normal jump of each displacement
        // entry against the mid-plane pressure of each pressure entry.
        Bn.zeros(nU);
        // The weight s is already inside Bn and so inside Qp; neither Q nor the block of C may be
        // multiplied by it again.
        OvpFemElementProducts::addTransposedProduct(Bj, normal.memptr(), Bn, s);
        NA.zeros(nP);
        OvpFemElementProducts::addTransposedProduct(A, Nm.memptr(), NA);
        Qp.set_size(nU, nP);
        for (int b = 0; b < nP; ++b)
            for (int a = 0; a < nU; ++a)
                Qp.at(a, b) = Bn[a] * NA[b];
        if (wantK)
            Q += Qp;
        // Opening the joint takes up fluid, so the transposed coupling goes into the pressure rows
        // of C. It is added point by point, while the storage is collected in Ss and added after
        // the loop.
        if (wantC) {
            flow->fillStorageCompMatrix(e, &xi, i, S, Nm, s);
            Ss += S;
            Cel.submat(pi, ui) += Qp.t();
        }
        // A call for C alone ends the point here: it evaluates no joint law and needs neither
        // displacements nor pressures.
        if (!stiffness)
            continue;
        arma::mat Bp;
        arma::vec scratch;
        flow->fillGradientMatrix(L, xi, X, scratch, J, Bp);
        // The aperture is brought up to date before the flow coefficients are asked for, so that
        // they can follow it. Without the option this step is skipped.
        if (update)
            mat->updateNormalAperture(e, mp, 2 * d, &xi, i);
        if (!mat->fillInterfaceFlowCoefficients(e, c, mp, d, &xi, i))
            return FemResultType(2);
        flow->fillInterfaceFlowMatrix(e, H, Bp, c, Nm, s);
        Hs += H;
        // Bj u is the jump between the faces, with d entries. It is spread over the 2 * d entries
        // of the strain, which is zeroed first so that nothing from the last point remains. The
        // strain must be stored before the joint law is called.
        OvpFemElementProducts::product(Bj, u.memptr(), jump);
        strain.zeros();
        joint->splitJoinTensorToInterface(e, strain, jump, false);
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(e, i, strain.memptr());
        if (!joint->mechanicalConstitutiveModel(e, D, mp, &xi, mask)) {
            logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model.")
                                           .arg(QString::fromLatin1(pluginName())));
            return FemResultType(1);
        }
        if (wantK) {
            // The weight goes into DB only, so Bj^T DB is the weighted stiffness of this point.
            DB.set_size(d, nU);
            OvpFemElementProducts::blockProduct(D, Bj, DB, 0, 0, s);
            OvpFemElementProducts::addTransposedProduct(Bj, DB, Kuu);
        }
        if (wantFi) {
            // The same split now runs the other way, from the stored stress to the d traction
            // entries. The dot product is the mid-plane pressure at the point and acts in full,
            // with no Biot factor: a normal traction of -5 with a pressure of 2 becomes -7.
            stress = arma::vec(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, i, &xi), 2 * d);
            tau.zeros();
            joint->splitJoinTensorToInterface(e, stress, tau, true);
            // The fluid pushes the faces apart: the effective traction.
            tau -= normal * arma::dot(NA, pe);
            OvpFemElementProducts::addTransposedProduct(Bj, tau.memptr(), Fu, s);
        }
    }
    // The coupling block stands in the displacement rows alone, so the element matrix is not
    // symmetric.
    if (wantK) {
        Kel.submat(ui, ui) += Kuu;
        Kel.submat(ui, pi) -= Q;
        Kel.submat(pi, pi) += Hs;
    }
    if (wantC)
        Cel.submat(pi, pi) += Ss;
    // The pressure is already part of Fu through the effective traction, so Q times the pressures
    // must not be added. The pressure rows receive the flow term only.
    if (wantFi) {
        arma::vec Hp;
        OvpFemElementProducts::product(Hs, pe.memptr(), Hp);
        Fi.elem(ui) += Fu;
        Fi.elem(pi) += Hp;
    }
    return finiteElementArrays(e, arrays) ? FemOk : FemResultType(2);
}

// Writes the mid-plane displacements before the base runs, so that the results derived there can
// use them. Cells without a middle layer and inactive ones are skipped, and pressures are not
// touched.
bool OvpHydroMechanicalInterface::calcDerivedResults(bool final)
{
    OvValueAccessor* ac = svAc(0);
    const OvCellGroupSet* groups = meshGroupSet();
    const int d = ac ? ac->info()->size() : 0;
    for (int c = 0; ac && groups && c < groups->numCells(); ++c) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(c));
        const int middle = e ? middleNodes(e->type()) : 0;
        if (!middle || !e->isActive())
            continue;
        // int2dl6: node 4 lies between nodes 0 and 3, node 5 between 1 and
        // 2; int3dl12: node 8 + i between i and i + 4.
        const int faces = e->numNodes() - middle;
        // With face displacements of 1 and 3 the middle node gets 2. Both values are copied into
        // vectors before the mean is written back.
        for (int i = 0; i < middle; ++i) {
            const int bottom = i, top = d == 2 ? 3 - i : i + faces / 2;
            arma::vec a(ac->value(e->nodeIndex(bottom)), d), b(ac->value(e->nodeIndex(top)), d);
            const arma::vec m = 0.5 * (a + b);
            ac->setValue(e->nodeIndex(faces + i), m.memptr());
        }
    }
    return OvpHmCoupledFemPhysics::calcDerivedResults(final);
}
