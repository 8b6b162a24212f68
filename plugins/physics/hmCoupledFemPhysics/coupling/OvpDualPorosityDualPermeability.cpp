/*
 * Assembles and checks a coupled problem with displacements and two pressures per pressure node,
 * built on a solid and a dual-flow sub-physics. The constructor creates both and registers how
 * coupled material names translate into types they use; loading then refuses input without usable
 * materials. In a solve, fillElementData runs the stress update at the integration points, sums
 * small blocks there and scatters them into the element arrays at the end. calcDerivedResults
 * repeats the stress update for output. These steps share the solid's material point, whose point
 * index and new strain must be set before the material is called.
 */
#include "coupling/OvpDualPorosityDualPermeability.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "hydraulics/OvpHydraulicDualFlow.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledDualPorosityMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHMGeneralizedDualPorosityMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mechanics/OvpMechanicalSolid.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "physics/OvpFemElementProducts.h"
#include "shape/OvShape.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <QSet>

#include <armadillo>

namespace {

using namespace OvpMechanicalDescription;

// Takes the map by value, so the additions land in a copy and the base description stays as it
// was. fillElementData reads the pressure entries in pairs, which holds only while exactly one
// pressure is added here to the base's "P".
QMap<QString, QVariant> dualPorosityDualPermeabilityDescription(QMap<QString, QVariant> d)
{
    // The solid sub-physics' kinematics follow the mesh: plane strain in 2D.
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_TRI3, OV_TRI6, OV_HEX8,
                                                              OV_HEX20, OV_HEX27, OV_TET4, OV_TET10}));
    // Elements on the worker threads, as the continuum's.
    d.insert("parallel", unsigned(OvpFemPhysics::FemParallelElementAssembly));
    // The QVariant hands out a copy of the list, so the extended list has to be inserted again
    // under the same key; appending alone would change nothing in the map.
    Common::ValueList stateVars = Common::valueList(d.value("stateVars"));
    stateVars << value(2, "Pf", "Fracture pore pressure", "kPa", {shape(0)}, always());
    d.insert("stateVars", QVariant::fromValue(stateVars));
    return d;
}

// One translation rule: "solid" picks the sub-physics that receives it, "coupled" is the material
// name in this physics' table, and "sub" is the type that sub-physics takes in its place.
struct Translation {
    bool solid;
    const char* coupled;
    const char* sub;
    bool isDefault;
};

// The later default of the flow wins: "generalizedDualPorosity".
const Translation kTranslations[] = {{true, "coupledDualPorosity", "elastic", true},
                                     {true, "generalizedDualPorosity", "equivalentContinuum", false},
                                     {false, "coupledDualPorosity", "dualPorosity", true},
                                     {false, "generalizedDualPorosity", "generalizedDualPorosity", true}};

}  // namespace

OvpDualPorosityDualPermeability::OvpDualPorosityDualPermeability(
    const char* typeName, OvSimulationData* simulation, const QString& id, const QString& description,
    const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger)
    : OvpHmCoupledFemPhysics(typeName, simulation, id, description, materialFactory, logger)
{
    // Must come before the loop, which reaches the sub-physics through mechanicalPhysics() and
    // flowPhysics().
    createSubPhysics(QStringLiteral("SolidFemPhysics.PlaneStrain"), QStringLiteral("FlowFemPhysics.DualFlow"));
    for (const Translation& t : kTranslations) {
        OvpFemPhysicsCommon* sub = t.solid ? static_cast<OvpFemPhysicsCommon*>(mechanicalPhysics())
                                           : static_cast<OvpFemPhysicsCommon*>(flowPhysics());
        // A sub-physics that could not be created is passed over here, since a constructor has no
        // result to return; checkAndLoadPrivateData reports it later and stops the load.
        if (!sub || !materialFactory)
            continue;
        const QString from = QString::fromLatin1(t.coupled);
        sub->addMaterialTranslation(from, QString::fromLatin1(t.sub), materialFactory->typeIndex(from), t.isDefault);
    }
}

// Built on the first call and kept for the life of the program, so the returned pointer stays
// valid and later calls give the same map.
const QMap<QString, QVariant>* OvpDualPorosityDualPermeability::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = dualPorosityDualPermeabilityDescription(baseDescription());
    return &description;
}

// A null material and one of another type both fail the cast, and the class name then stands in
// for the missing link in the message. With a null material the message names the factory's
// default type, which is what checkAndLoadPrivateData relies on.
const OvpCoupledDualPorosityMaterial* OvpDualPorosityDualPermeability::dualMaterial(
    const OvpFemPhysicsCommonMaterial* material) const
{
    const auto* m = dynamic_cast<const OvpCoupledDualPorosityMaterial*>(material);
    const char* missing = m ? m->missingLink() : "OvpCoupledDualPorosityMaterial";
    if (missing)
        logger().log(ErrorLevel, QStringLiteral("%1: Material '%2' has no linked '%3' sub-material.")
                                     .arg(QString::fromLatin1(pluginName()),
                                          material ? material->typeName() : materialFactory()->defaultMaterialType(),
                                          QString::fromLatin1(missing)));
    return missing ? nullptr : m;
}

bool OvpDualPorosityDualPermeability::checkAndLoadPrivateData(LuaTable& table)
{
    bool named = false;
    {
        // The inner block ends the balancer's life before the base class goes on to read from the
        // same table.
        LuaStackBalancer balancer(table.env());
        const QVariant field = table.getField("materials");
        // The field may be a table of materials or a plain string. An empty list, an empty string
        // or a value with no string form leaves "named" false.
        named = field.userType() == qMetaTypeId<LuaTable>() ? !field.value<LuaTable>().toVariantList().isEmpty()
                                                              : !field.toString().isEmpty();
    }
    if (!named) {
        // Called for its error message alone; the null result is not needed.
        dualMaterial(nullptr);
        return false;
    }
    return OvpHmCoupledFemPhysics::checkAndLoadPrivateData(table);
}

bool OvpDualPorosityDualPermeability::checkLoadedData()
{
    // Comes first because the base class checks both sub-physics, and the material checks below
    // read their data through links to them.
    if (!OvpHmCoupledFemPhysics::checkLoadedData())
        return false;
    // Unlinked or foreign materials end the check here, so the element loop can use the result of
    // its cast to OvpCoupledDualPorosityMaterial without a null test.
    for (const OvpFemPhysicsCommonMaterial* m : materialList())
        if (m && !dualMaterial(m))
            return false;
    // Holds the materials already tried, so that each is checked once, on the first active element
    // of a supported type that uses it, and not again for every element of a large mesh.
    QSet<const OvpFemPhysicsCommonMaterial*> checked;
    const OvCellGroupSet* groups = meshGroupSet();
    const int n = groups ? groups->numCells() : 0;
    for (int i = 0; i < n; ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        const OvpFemPhysicsCommonMaterial* m = material(e);
        if (!m || checked.contains(m))
            continue;
        checked.insert(m);
        if (!m->checkLoadedData(e))
            return false;
        // In 3D the sets' shear across xz and yz needs its stiffness.
        const auto* sets = dynamic_cast<const OvpCoupledDualPorosityMaterial*>(m);
        // Written as a negated "greater than" so that NaN is refused along with zero and negative
        // values. Generalized materials are exempt, and the cast for them is tested before the
        // stiffness is read.
        if (nodeDim() == 3 && !dynamic_cast<const OvpHMGeneralizedDualPorosityMaterial*>(m) &&
            !(sets->fractureTangentialStiffness(e, nullptr, -1) > 0.0)) {
            logger().log(ErrorLevel,
                         QStringLiteral("%1: Property 'Ktf' of '%2' is required above 0 in 3D (%3).")
                             .arg(QString::fromLatin1(pluginName()), m->typeName())
                             .arg(sets->fractureTangentialStiffness(e, nullptr, -1)));
            return false;
        }
    }
    return true;
}

// Follows the strain and stress steps of fillElementData without integrating: the weight is read
// but not used, and D, Cr and Cf are dropped. What remains is the state written through the
// material point.
bool OvpDualPorosityDualPermeability::updateElementStresses(const OvElement* e)
{
    const OvpCoupledDualPorosityMaterial* mat = dualMaterial(material(e));
    auto* solid = dynamic_cast<OvpMechanicalSolid*>(mechanicalPhysics());
    const OvShape* G = e->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    if (!mat || !solid || !G || !rule)
        return false;
    const unsigned int mask = solid->stress_state();
    const int d = nodeDim();
    // Strains have 2 * d components, 4 in 2D and 6 in 3D. An 8-node quadrilateral therefore has a
    // 4 x 16 B, and an 8-node hexahedron a 6 x 24 one.
    arma::mat X, J, B(2 * d, d * e->numNodes()), D(2 * d, 2 * d), Cr, Cf;
    arma::vec nat, N, u, eps;
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    solid->fillElementDisplacements(e, u);
    OvpMechanicPoint* mp = solid->mechanicPoint();
    for (int i = 0; i < rule->numPoints(); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, nat, &w);
        mp->ip = i;
        G->jacobian(nat, X, J, true);
        G->shapeValues(nat, N);
        solid->fillBuMatrix(e, G, nat, X, N, J, B);
        eps = B * u;
        // The constitutive call gets no strain argument; it works from the material point, so the
        // strain and the point index must be stored first.
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(e, i, eps.memptr());
        if (!mat->mechanicalConstitutiveModel(e, D, Cr, Cf, mp, &nat, mask))
            return false;
    }
    return true;
}

bool OvpDualPorosityDualPermeability::calcDerivedResults(bool final)
{
    // Starts at 1 because index 0 is the displacement, which has values on every node. With
    // "isoParametric" false the pressures exist at the vertices only, and the nodes between them
    // need filling.
    for (int i = 1; i < svCount(); ++i)
        if (!fillMissingNodeValues(svAc(i)))
            return false;
    // The solid's own pass would take the stresses of its elastic material.
    if (!final) {
        // Skipped when "final" is set, in which case the stresses already stored are used.
        const OvCellGroupSet* groups = meshGroupSet();
        const int n = groups ? groups->numCells() : 0;
        for (int i = 0; i < n; ++i) {
            const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
            if (e && e->isActive() && supportsCellType(e->type()) && !updateElementStresses(e))
                return false;
        }
    }
    // The solid is given true whatever the argument, which keeps it from replacing the stresses
    // just computed; the flow gets the real flag.
    return mechanicalPhysics()->calcDerivedResults(true) && flowPhysics()->calcDerivedResults(final);
}

OvpFemPhysics::FemResultType OvpDualPorosityDualPermeability::fillElementData(const OvElement* e,
                                                                              OvpFemMatrixSet& matrices,
                                                                              OvpFemVectorSet& vectors)
{
    // Logs its own error, so a plain failure code is enough here.
    const OvpCoupledDualPorosityMaterial* mat = dualMaterial(material(e));
    if (!mat)
        return FemError;
    auto* solid = dynamic_cast<OvpMechanicalSolid*>(mechanicalPhysics());
    auto* flow = dynamic_cast<OvpHydraulicDualFlow*>(flowPhysics());
    const OvShape* G = e->shape();
    // The geometry and displacements use G throughout; the pressures use the linear shape unless
    // "isoParametric" is true, so nP can be smaller than n.
    const OvShape* P = isoParametric() ? G : e->linearShape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    const OvElementDof* map = dofMapping(e);
    if (!solid || !flow || !G || !P || !rule || !map)
        return FemError;
    const ElementArrays arrays(matrices, vectors, arma::uword(map->numDof()), true);
    const bool wantK = arrays.wantK, wantC = arrays.wantC, wantFi = arrays.wantFi, wantF = arrays.wantF;
    // These are references into the matrix and vector sets, so writing to them fills the caller's
    // arrays. An array that was not requested has not been sized and must not be touched, hence
    // the want flags below.
    arma::mat& Kel = arrays.K;
    arma::mat& Cel = arrays.C;
    arma::vec& Fi = arrays.Fi;
    arma::vec& Fe = arrays.Fe;

    const int d = nodeDim(), ns = 2 * d;
    const int n = e->numNodes();
    const int nU = n * d;
    const int nP = P->numFunctions();
    QList<int> U, pIdx, P1, P2;
    fillDofIndexPosition(e, U, pIdx);
    // pIdx alternates matrix and fracture pressure, node by node. A 4-node quadrilateral gives
    // pIdx 2, 3, 6, 7, 10, 11, 14, 15, so P1 is 2, 6, 10, 14 and P2 is 3, 7, 11, 15.
    for (int a = 0; a < nP; ++a) {
        P1 << pIdx[2 * a];
        P2 << pIdx[2 * a + 1];
    }
    // Picks the normal components of a strain or stress vector, since pressure acts on these and
    // not on shear: 1, 1, 1, 0 in 2D, with two more zeros in 3D.
    const arma::vec m = arma::vec{1.0, 1.0, 1.0, 0.0, 0.0, 0.0}.head(ns);
    OvCellAccessor* width = d == 2 ? solid->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    const bool constantWidth = !width || solid->constantProperty(OvpMechanicalPhysics::PlaneWidth);
    // A constant width is read once for the element; a varying one is read again at each point. In
    // 3D there is no width and the factor stays 1.
    double t = width && constantWidth ? width->scalarValueAt(e, nullptr, -1) : 1.0;
    const bool consistent = flow->attribute(OvpHydraulic::UseConsistentMatrix).toBool();
    const bool update = flow->attribute(OvpHydraulic::PermeabilityUpdate).toBool();
    const bool bodyForce = wantF && solid->attribute(OvpMechanicalPhysics::EnabledBodyForce).toBool();
    const unsigned int mask = solid->stress_state();

    // Element-size blocks, summed over the points and scattered once.
    arma::mat X, J, B(ns, nU), Bt, DB(ns, nU), Bp(d, nP), D(ns, ns), Cr, Cf, S1, S2, H1, H2, T;
    arma::mat Kuu(nU, nU, arma::fill::zeros), Q1(nU, nP, arma::fill::zeros), Q2(nU, nP, arma::fill::zeros),
        C1(nP, nP, arma::fill::zeros), C2(nP, nP, arma::fill::zeros), K1(nP, nP, arma::fill::zeros),
        K2(nP, nP, arma::fill::zeros), Ts(nP, nP, arma::fill::zeros);
    arma::vec nat, N, Np, u, pm, pf, eps, fb, Cm, DCm, BDCm, Fu(nU, arma::fill::zeros);
    // Q += dV B^T D C m Np^T of the rock (Cr) or the fractures (Cf).
    auto addCoupling = [&](const arma::mat& Cx, arma::mat& Qx, double dV) {
        OvpFemElementProducts::product(Cx, m.memptr(), Cm);
        OvpFemElementProducts::product(D, Cm.memptr(), DCm);
        // Cleared on every call because the product that follows adds to what the vector holds.
        BDCm.zeros(nU);
        OvpFemElementProducts::addTransposedProduct(B, DCm.memptr(), BDCm, dV);
        for (int b = 0; b < nP; ++b)
            for (int a = 0; a < nU; ++a)
                Qx.at(a, b) += BDCm[a] * Np[b];
    };
    arma::uvec ui(nU), p1(nP), p2(nP);
    for (int a = 0; a < nU; ++a)
        ui(a) = arma::uword(U[a]);
    for (int a = 0; a < nP; ++a) {
        p1(a) = arma::uword(P1[a]);
        p2(a) = arma::uword(P2[a]);
    }
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    solid->fillElementDisplacements(e, u);
    // The pressures enter the internal forces alone, while the displacements above are needed in
    // every pass for the strain.
    if (wantFi) {
        flow->fillElementPorePressure(e, pm);
        flow->fillElementFracturePorePressure(e, pf);
    }
    OvpMechanicPoint* mp = solid->mechanicPoint();
    for (int i = 0; i < rule->numPoints(); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, nat, &w);
        mp->ip = i;
        if (!constantWidth)
            t = width->scalarValueAt(e, &nat, i);
        G->jacobian(nat, X, J, true);
        G->shapeValues(nat, N);
        P->shapeValues(nat, Np);
        const double det = G->scaledJacobianDet(J);
        // Tested before dV is formed, so an inverted or collapsed element stops here and adds no
        // negative or zero volume.
        if (!positiveJacobian(e, det, i))
            return FemError;
        const double dV = det * w * t * solid->axisymmetricFactor(e, X, N);
        solid->fillBuMatrix(e, G, nat, X, N, J, B);
        // The stress update runs in every pass: it sets D, Cr and Cf.
        OvpFemElementProducts::product(B, u.memptr(), eps);
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(e, i, eps.memptr());
        if (!mat->mechanicalConstitutiveModel(e, D, Cr, Cf, mp, &nat, mask))
            return FemResultType(1);
        // Summed whatever was requested, because the C, K and internal force parts below all draw
        // on Q1 and Q2.
        addCoupling(Cr, Q1, dV);
        addCoupling(Cf, Q2, dV);
        if (wantC) {
            flow->fillStorageCompMatrix(e, &nat, i, S1, Np, dV);
            mat->fillFractureStorage(e, consistent, S2, Np, dV, mp, &nat);
            C1 += S1;
            C2 += S2;
        }
        // The internal forces are built from the same flow and transfer blocks as K, so these are
        // needed when either is wanted.
        if (wantK || wantFi) {
            flow->fillGradientMatrix(P, nat, X, N, J, Bp);
            flow->fillFlowMatrix(e, &nat, i, H1, Bp, dV);
            // With "PermeabilityUpdate" the fracture flow matrix comes from the material and
            // depends on the material point, so this must stay after the stress update; otherwise
            // it comes from the flow sub-physics.
            if (update ? !mat->fillFractureFlowMatrix(e, H2, Bp, dV, mp, &nat, mask)
                       : !flow->fillFractureFlowMatrix(e, &nat, i, H2, Bp, dV))
                return FemError;
            if (!flow->fillTransferMatrix(e, &nat, i, T, Np, dV))
                return FemError;
            K1 += H1;
            K2 += H2;
            Ts += T;
            if (wantK) {
                // dV goes into DB once, so the sum into Kuu needs no further factor.
                OvpFemElementProducts::blockProduct(D, B, DB, 0, 0, dV);
                Bt = B.t();
                OvpFemElementProducts::addProduct(Bt, DB, Kuu);
            }
            if (wantFi)
                OvpFemElementProducts::addTransposedProduct(
                    B, mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, i, &nat), Fu, dV);
        }
        if (bodyForce) {
            solid->fillBodyForce(e, &nat, i, fb, N, dV);
            Fe.elem(ui) += fb;
        }
    }
    // The displacement rows of C get nothing: the strain rate feeds the two pressure balances, and
    // equilibrium has no rate term.
    if (wantC) {
        Cel.submat(p1, p1) += C1;
        Cel.submat(p2, p2) += C2;
        Cel.submat(p1, ui) += Q1.t();
        Cel.submat(p2, ui) += Q2.t();
    }
    if (wantK) {
        Kel.submat(ui, ui) += Kuu;
        Kel.submat(ui, p1) -= Q1;
        Kel.submat(ui, p2) -= Q2;
        // Ts is added on the diagonal and taken off across it, so what one continuum loses the
        // other gains, and equal pressures exchange nothing.
        Kel.submat(p1, p1) += K1 + Ts;
        Kel.submat(p2, p2) += K2 + Ts;
        Kel.submat(p1, p2) -= Ts;
        Kel.submat(p2, p1) -= Ts;
    }
    if (wantFi) {
        // Mirrors the K blocks, with the integrated stress Fu in place of Kuu * u; a sign changed
        // in one place must change in the other. For one entry Ts = 3, pm = 10 and pf = 4, the
        // transfer adds 30 - 12 = 18 to the matrix balance and 12 - 30 = -18 to the fracture
        // balance.
        Fi.elem(ui) += Fu - Q1 * pm - Q2 * pf;
        Fi.elem(p1) += (K1 + Ts) * pm - Ts * pf;
        Fi.elem(p2) += (K2 + Ts) * pf - Ts * pm;
    }
    return finiteElementArrays(e, arrays) ? FemOk : FemError;
}
