/*
 * Assembles the element matrices and vectors of a saturated porous solid from pieces of two
 * sub-physics: strain matrix, stress update and loads from the solid, pressure gradients and
 * seepage from the flow. The constructor picks both from the type name and registers how each
 * reads the coupled materials. checkLoadedData refuses missing material links and constant values
 * out of range before elements are assembled. fillElementData sums blocks over the integration
 * points and scatters most of them at the end. The solid's material point, D and the thread_local
 * buffers outlive an element, so a block must be sized or zeroed before it is summed.
 */
#include "coupling/OvpHydroMechanical.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "hydraulics/OvpHydraulic.h"
#include "log/OvLogCategory.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHydraulicMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "materials/OvpPorousElasticMaterial.h"
#include "mechanics/OvpMechanicalSolid.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvElementDof.h"
#include "model/OvValueInfo.h"
#include "physics/OvpFemElementProducts.h"
#include "shape/OvShape.h"

#include <QSet>

#include <armadillo>

#include <cmath>

namespace {

// The arguments go in as plugin name, type of the coupled material and missing class, in that
// order.
const char* const kSubMaterialText = "%1: Material '%2' has no linked '%3' sub-material.";

// One row maps a coupled material type to the type that each sub-physics evaluates in its place. A
// new coupled material needs a row here, because the constructor registers these rows and no
// others.
struct Translation {
    const char* coupled;
    const char* solid;
    const char* flow;
};

// The first is the default of both sub-physics.
const Translation kTranslations[] = {{"poroElastic", "elastic", "saturated"},
                                     {"modifiedMohrCoulomb", "modifiedMohrCoulomb", "saturated"},
                                     {"isotropicDamage", "isotropicDamage", "saturated"},
                                     {"equivalentContinuum", "equivalentContinuum", "equivalentContinuum"}};

// Takes the base table by value, so the inserts work on a copy.
QMap<QString, QVariant> hydroMechanicalDescription(QMap<QString, QVariant> d)
{
    d.insert("cellTypes", QVariant::fromValue(OvpFemPhysicsCommon::IntList{OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_TRI3,
                                                                           OV_TRI6, OV_HEX8, OV_HEX20, OV_TET4,
                                                                           OV_TET10}));
    // Elements on the worker threads, on the solid's per-thread material
    // point and D; each writes the Gauss values of its own points only.
    d.insert("parallel", unsigned(OvpFemPhysics::FemParallelElementAssembly));
    return d;
}

}  // namespace

// A type name other than the two tested below gets the three-dimensional solid. Plane strain and
// 3D share the same flow type; only axisymmetry has a separate one.
OvpHydroMechanical::OvpHydroMechanical(const char* typeName, OvSimulationData* simulation, const QString& id,
                                       const QString& description,
                                       const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                       const OvLogCategory& logger)
    : OvpHmCoupledFemPhysics(typeName, simulation, id, description, materialFactory, logger)
{
    const bool axisymmetric = qstrcmp(typeName, "Axisymmetric") == 0;
    const bool plane = qstrcmp(typeName, "PlaneStrain") == 0;
    createSubPhysics(axisymmetric ? QStringLiteral("SolidFemPhysics.Axisymmetric")
                                  : plane ? QStringLiteral("SolidFemPhysics.PlaneStrain")
                                          : QStringLiteral("SolidFemPhysics.3D"),
                     axisymmetric ? QStringLiteral("FlowFemPhysics.AxFlow") : QStringLiteral("FlowFemPhysics.Flow"));
    // The sub-physics' materials sit at the coupled type's index.
    for (int s = 0; s < 2; ++s) {
        // Both pointers are set by createSubPhysics, so this loop has to follow it. A sub-physics
        // that is null gets no translations.
        OvpFemPhysicsCommon* sub = s == 0 ? static_cast<OvpFemPhysicsCommon*>(mechanicalPhysics())
                                          : static_cast<OvpFemPhysicsCommon*>(flowPhysics());
        if (!sub || !materialFactory)
            continue;
        // The rows are taken by reference because the default is found by comparing addresses: a
        // copied row would not have the address of the first one, and no default would be marked.
        for (const Translation& t : kTranslations) {
            const QString from = QString::fromLatin1(t.coupled);
            sub->addMaterialTranslation(from, QString::fromLatin1(s == 0 ? t.solid : t.flow),
                                        materialFactory->typeIndex(from), &t == &kTranslations[0]);
        }
    }
}

// The table is built at the first call and shared by all objects of this class, so nothing
// specific to one type name may go into it. The pointer stays valid until the program ends.
const QMap<QString, QVariant>* OvpHydroMechanical::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = hydroMechanicalDescription(baseDescription());
    return &description;
}

// Follows the links from the coupled material to its elastic and hydraulic parts and stops at the
// first one of the wrong class. A null material takes the same path, with an empty name in the
// message. On false, members of out may be null or still hold the links of an earlier call, so
// callers must not read them.
bool OvpHydroMechanical::elementMaterials(const OvpFemPhysicsCommonMaterial* material, Materials& out) const
{
    const QString plugin = QString::fromLatin1(pluginName());
    const QString name = material ? material->typeName() : QString();
    out.coupled = dynamic_cast<const OvpPorousElasticMaterial*>(material);
    const char* missing = nullptr;
    if (!out.coupled) {
        missing = "OvpPorousElasticMaterial";
    } else {
        out.elastic = dynamic_cast<const OvpMechanicalMaterialElastic*>(out.coupled->mechanicalLink());
        out.hydro = out.coupled->hydro();
        if (!out.elastic)
            missing = "OvpMechanicalMaterialElastic";
        else if (!out.hydro)
            missing = "OvpHydraulicMaterial";
    }
    if (missing)
        logger().log(ErrorLevel, QString::fromLatin1(kSubMaterialText).arg(plugin, name, QString::fromLatin1(missing)));
    return !missing;
}

// Looks at the solid bulk modulus only when the material has that property and it is constant;
// then no point is needed and one element stands for the material. Values that vary in space pass
// here, and the finite test at the end of fillElementData catches what they spoil.
bool OvpHydroMechanical::checkMaterialValues(const OvElement* e, const Materials& m) const
{
    OvCellAccessor* kss = m.coupled->numPropertyAc() > OvpPorousElasticMaterial::SolidBulkModulus
                              ? m.coupled->propertyAc(OvpPorousElasticMaterial::SolidBulkModulus)
                              : nullptr;
    if (!kss || !m.coupled->constantProperty(OvpPorousElasticMaterial::SolidBulkModulus))
        return true;
    // With K = 20 and Ks = 10 the coefficient would be 1 - 20 / 10 = -1, which is refused; Ks = 40
    // gives 0.5 and Ks = 20 gives 0, both accepted. NaN fails every comparison, hence the separate
    // finite test.
    const double ks = kss->scalarValueAt(e, nullptr, -1);
    // Grains softer than the skeleton give a negative Biot coefficient.
    if (!std::isfinite(ks) || (ks > 0.0 && ks < m.elastic->bulkModulus(e, nullptr, -1)))
        return outOfRange(QStringLiteral("Kss"), m.coupled->typeName(), ks);
    return true;
}

// The tests go from the general to the particular: the base's checks, the links of the listed
// materials, the permeability option, then the values at the elements. The value tests read
// through the links, so elementMaterials has to succeed first.
bool OvpHydroMechanical::checkLoadedData()
{
    if (!OvpHmCoupledFemPhysics::checkLoadedData())
        return false;
    const QString plugin = QString::fromLatin1(pluginName());
    Materials links;
    for (const OvpFemPhysicsCommonMaterial* m : materialList())
        if (m && !elementMaterials(m, links))
            return false;
    // Only the equivalent continuum has a permeability law; another
    // material would give H from an unset permeability.
    if (permeabilityUpdate())
        for (const OvpFemPhysicsCommonMaterial* m : materialList())
            if (m && m->typeName() != QLatin1String("equivalentContinuum")) {
                logger().log(ErrorLevel,
                             QStringLiteral("%1: permeabilityUpdate needs equivalentContinuum materials.").arg(plugin));
                return false;
            }
    OvpMechanicalPhysics* solid = mechanicalPhysics();
    OvCellAccessor* rhob = solid->propertyAc(OvpMechanicalPhysics::BulkDensity);
    // Many elements share a material, so its values are tested at the first active element that
    // has it. The bulk density belongs to the solid physics and not to the material, so a constant
    // one is read again at each active element.
    QSet<const OvpFemPhysicsCommonMaterial*> checked;
    const OvCellGroupSet* groups = meshGroupSet();
    const int n = groups ? groups->numCells() : 0;
    for (int i = 0; i < n; ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        if (rhob && solid->constantProperty(OvpMechanicalPhysics::BulkDensity)) {
            const double v = rhob->scalarValueAt(e, nullptr, -1);
            if (!std::isfinite(v) || v < 0.0)
                return outOfRange(QStringLiteral("rhob"), id(), v);
        }
        const OvpFemPhysicsCommonMaterial* m = material(e);
        if (!m || checked.contains(m))
            continue;
        checked.insert(m);
        if (!elementMaterials(m, links) || !checkMaterialValues(e, links))
            return false;
    }
    return true;
}

// Reads the option from the flow sub-physics, which therefore must exist when this is called.
bool OvpHydroMechanical::permeabilityUpdate() const
{
    return flowPhysics()->attribute(OvpHydraulic::PermeabilityUpdate).toBool();
}

// The base goes first, and its failure ends the call. The extra pass over the solid's material
// results runs only for a call that is not final and with the permeability update on; its own
// failure is passed on.
bool OvpHydroMechanical::calcDerivedResults(bool final)
{
    if (!OvpHmCoupledFemPhysics::calcDerivedResults(final))
        return false;
    // The linear transient solver asks for no material results: the
    // apertures, and so the permeability, would stay where they started.
    return final || !permeabilityUpdate() || mechanicalPhysics()->calcMaterialDerivedResults();
}

// Computes only what the call asks for: K, C, Fi and Fe each have a flag, and work shared by
// several is done when one of them needs it. FemError stands for a missing link, shape, rule or
// dof map, a bad Jacobian or a result that is not finite; the material laws return other codes
// when they fail.
OvpFemPhysics::FemResultType OvpHydroMechanical::fillElementData(const OvElement* e, OvpFemMatrixSet& matrices,
                                                                 OvpFemVectorSet& vectors)
{
    Materials mat;
    if (!elementMaterials(material(e), mat))
        return FemError;
    auto* solid = dynamic_cast<OvpMechanicalSolid*>(mechanicalPhysics());
    OvpHydraulic* flow = flowPhysics();
    const OvShape* G = e->shape();
    // The pressure may have fewer nodes than the displacement. An OV_QUAD8 with linear pressure
    // has nU = 8 * 2 = 16 and nP = 4, so 20 element dofs; with isoParametric nP is 8.
    const OvShape* P = isoParametric() ? G : e->linearShape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    const OvElementDof* map = dofMapping(e);
    if (!solid || !G || !P || !rule || !map)
        return FemError;
    const ElementArrays arrays(matrices, vectors, arma::uword(map->numDof()), true);
    const bool wantK = arrays.wantK, wantC = arrays.wantC, wantFi = arrays.wantFi, wantF = arrays.wantF;
    arma::mat& Kel = arrays.K;
    arma::mat& Cel = arrays.C;
    arma::vec& Fi = arrays.Fi;
    arma::vec& Fe = arrays.Fe;

    const int d = nodeDim();
    const int n = e->numNodes();
    const int nU = n * d;
    const int nP = P->numFunctions();
    const int ns = 2 * d;
    QList<int> uIdx, pIdx;
    fillDofIndexPosition(e, uIdx, pIdx);
    // The vector m picks the normal components. With d = 2 there are ns = 4 entries, three normal
    // and one shear, so m = (1, 1, 1, 0); with d = 3 three shear entries follow.
    arma::vec m(ns, arma::fill::zeros);
    m.head(3).ones();

    // The width counts in two dimensions only; in 3D the factor t stays 1. A constant width is
    // read once here, a varying one at each point inside the loop.
    OvCellAccessor* width = d == 2 ? solid->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    const bool constantWidth = !width || solid->constantProperty(OvpMechanicalPhysics::PlaneWidth);
    double t = width && constantWidth ? width->scalarValueAt(e, nullptr, -1) : 1.0;
    const bool consistent = flow->attribute(OvpHydraulic::UseConsistentMatrix).toBool();
    const bool bodyForce = wantF && solid->attribute(OvpMechanicalPhysics::EnabledBodyForce).toBool();
    const bool gravity = wantF && solid->attribute(OvpMechanicalPhysics::EnabledGravity).toBool();
    const bool stiffness = wantK || wantFi;
    const bool update = (stiffness || gravity) && permeabilityUpdate();

    // Element-size blocks, summed over the points and scattered once; kept
    // between elements on each thread, so that no heap block is taken once
    // they have the largest element's size.
    // Every point's B^T and dV D B stacked: Kuu is one product for the element.
    thread_local arma::mat X, J, B, Bt, DBs, Bp, KB, H, Kuu, Q, Hs, S;
    thread_local arma::vec nat, N, Np, u, pe, eps, fb, fq, mB, sigma, Fu, Hpe;
    arma::mat Kp(d, d);
    B.set_size(ns, nU);
    const int points = rule->numPoints();
    if (wantK) {
        Bt.set_size(nU, ns * points);
        DBs.set_size(ns * points, nU);
    }
    // These blocks are added to at each point and still hold the previous element's sums, so they
    // are zeroed here, also when their size is unchanged.
    Kuu.zeros(nU, nU);
    Q.zeros(nU, nP);
    Hs.zeros(nP, nP);
    S.zeros(nP, nP);
    Fu.zeros(nU);
    sigma.set_size(ns);
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // The nodal values are fetched only if they are used below. Otherwise u and pe keep those of
    // an earlier element and must not be read.
    if (stiffness)
        solid->fillElementDisplacements(e, u);
    if (wantFi)
        flow->fillElementPorePressure(e, pe);
    OvpMechanicPoint* mp = solid->mechanicPoint();
    arma::mat& D = solid->dep();
    // D belongs to the solid and is shared with its other uses on this thread, so its size is
    // checked before the material law writes into it.
    if (D.n_rows != arma::uword(ns) || D.n_cols != arma::uword(ns))
        D.set_size(ns, ns);
    const arma::vec times = solid->timeSim();
    const unsigned int mask = solid->stress_state();

    // Read only: no detach check per entry.
    const QList<int>& ua = uIdx;
    const QList<int>& pa = pIdx;
    for (int i = 0; i < points; ++i) {
        double w = 0.0;
        rule->integrationPoint(i, nat, &w);
        // The material point must know the current integration point before a material is
        // evaluated.
        mp->ip = i;
        if (!constantWidth)
            t = width->scalarValueAt(e, &nat, i);
        G->jacobian(nat, X, J, true);
        G->shapeValues(nat, N);
        P->shapeValues(nat, Np);
        const double det = G->scaledJacobianDet(J);
        if (!positiveJacobian(e, det, i))
            return FemError;
        const double dV = det * w * t * solid->axisymmetricFactor(e, X, N);
        solid->fillBuMatrix(e, G, nat, X, N, J, B);
        const double ks = mat.coupled->solidBulkModulus(e, &nat, i);
        // With K = 10 and Ks = 40 alpha is 1 - 10 / 40 = 0.75; the stiffer the grains, the closer
        // it comes to 1.
        const double alpha = 1.0 - mat.elastic->bulkModulus(e, &nat, i) / ks;
        if (stiffness || gravity)
            flow->fillGradientMatrix(P, nat, X, N, J, Bp);
        // The conductivity of the current apertures serves the flow and the
        // gravity supply alike: a hydrostatic state stays at rest.
        if (update) {
            Kp.zeros();
            if (!mat.coupled->hydroMechanicalConstitutiveModel(e, &nat, i, Kp)) {
                logger().log(ErrorLevel, QStringLiteral("%1: Material '%2' gives no permeability at element %3.")
                                             .arg(QString::fromLatin1(pluginName()), mat.coupled->typeName())
                                             .arg(e->id() + 1));
                return FemResultType(2);
            }
        }
        // m^T B: the volumetric strain of each displacement entry.
        mB.zeros(nU);
        OvpFemElementProducts::addTransposedProduct(B, m.memptr(), mB);
        // The same coupling block serves K and, transposed, C, so it is summed if either is
        // wanted.
        if (wantK || wantC)
            for (int b = 0; b < nP; ++b)
                for (int a = 0; a < nU; ++a)
                    Q.at(a, b) += (alpha * dV) * mB[a] * Np[b];
        if (wantC) {
            // For alpha = 0.75, phi = 0.2, Ks = 40 and Kw = 2 this gives 0.55 / 40 + 0.2 / 2 =
            // 0.11375.
            const double phi = mat.hydro->porosity(e, &nat, i);
            const double invM = (alpha - phi) / ks + phi / mat.hydro->waterBulkModulus(e, &nat, i);
            // The lumped form puts each row sum of the consistent matrix on the diagonal. As the
            // pressure shape functions add up to 1, the row sum of Np Np^T is Np itself, and the
            // total storage is the same in both forms.
            if (consistent)
                for (int b = 0; b < nP; ++b)
                    for (int a = 0; a < nP; ++a)
                        S.at(a, b) += (invM * dV) * Np[a] * Np[b];
            else
                S.diag() += (invM * dV) * Np;
        }
        if (stiffness) {
            // The order matters: the strain is stored at this point first, then the material law
            // runs, and only after it are D and the new stress read.
            OvpFemElementProducts::product(B, u.memptr(), eps);
            mp->savedAc(OvpMechanicPoint::newStrain)->setValue(e, i, eps.memptr());
            if (!mat.elastic->mechanicalConstitutiveModel(e, D, mp, &nat, times, mask, false)) {
                logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model.")
                                               .arg(QString::fromLatin1(pluginName())));
                return FemResultType(1);
            }
            if (update) {
                // H = Bp^T (Kp / gammaW) Bp dV. Kp is a conductivity, so dividing by the unit
                // weight of water makes it act on a pressure gradient instead of a head gradient.
                KB.set_size(d, nP);
                OvpFemElementProducts::blockProduct(Kp, Bp, KB, 0, 0, dV / mat.hydro->gammaWater(e, &nat, i));
                OvpFemElementProducts::transposedProduct(Bp, KB, H);
            } else
                flow->fillFlowMatrix(e, &nat, i, H, Bp, dV);
            Hs += H;
            if (wantK) {
                // Point i fills rows ns * i onwards of DBs and the same columns of Bt, so that Bt
                // * DBs after the loop equals the sum of B^T D B dV over the points. The factor dV
                // goes into DBs alone; in both it would count twice.
                OvpFemElementProducts::blockProduct(D, B, DBs, arma::uword(ns * i), 0, dV);
                for (int k = 0; k < ns; ++k)
                    for (int a = 0; a < nU; ++a)
                        Bt.at(a, ns * i + k) = B.at(k, a);
            }
            if (wantFi) {
                // Total stress from effective stress, with tension positive. A normal stress of -5
                // with alpha = 0.75 and p = 2 becomes -5 - 1.5 = -6.5; shear entries are unchanged
                // because m is 0 there.
                const double* s = mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, i, &nat);
                const double p = arma::dot(Np, pe);
                for (int k = 0; k < ns; ++k)
                    sigma(k) = s[k] - alpha * p * m(k);
                OvpFemElementProducts::addTransposedProduct(B, sigma.memptr(), Fu, dV);
            }
        }
        if (bodyForce) {
            solid->fillBodyForce(e, &nat, i, fb, N, dV);
            for (int a = 0; a < nU; ++a)
                Fe[ua[a]] += fb[a];
        }
        if (gravity) {
            // The mixture: drained bulk density plus the water of the pores.
            arma::vec g(d, arma::fill::zeros);
            // A single value is a magnitude and acts down the last axis, so 10 becomes (0, -10) in
            // two dimensions. A vector is taken as it is, with its signs.
            OvCellAccessor* gr = solid->propertyAc(OvpMechanicalPhysics::Gravity);
            const OvValueInfo* info = gr ? gr->info() : nullptr;
            if (info && info->size() == 1)
                g(d - 1) = -gr->scalarValueAt(e, &nat, i);
            else if (info)
                g = arma::vec(gr->valueAt(e, &nat, i), arma::uword(d));
            OvCellAccessor* rhob = solid->propertyAc(OvpMechanicalPhysics::BulkDensity);
            // Porosity times unit weight over |g| is the density of the pore water per volume of
            // mixture: 0.3 * 10 / 10 = 0.3. A bulk density of 2000 adds 2000 / 1000 = 2, so rho =
            // 2.3. Without gravity the water term is left out to avoid dividing by zero.
            const double gn = arma::norm(g);
            const double rho = (gn > 0.0 ? mat.hydro->porosity(e, &nat, i) * mat.hydro->gammaWater(e, &nat, i) / gn
                                         : 0.0) +
                               (rhob ? rhob->scalarValueAt(e, &nat, i) / 1000.0 : 0.0);
            for (int a = 0; a < n; ++a)
                for (int c = 0; c < d; ++c)
                    Fe(ua[a * d + c]) += g(c) * N(a) * rho * dV;
            // The flow's supply: gravity along the last axis, downwards.
            if (update) {
                // In water at rest the pressure gradient is -gammaW along the last axis, so H p
                // gives -Bp^T times the last column of Kp times dV. The supply is that same
                // vector, and the two cancel. Both must therefore use the same Kp.
                fq.zeros(nP);
                OvpFemElementProducts::addTransposedProduct(Bp, Kp.colptr(d - 1), fq, -dV);
            } else
                flow->gravitySupplyFluid(e, &nat, i, fq, Bp, dV);
            for (int a = 0; a < nP; ++a)
                Fe[pa[a]] += fq[a];
        }
    }
    if (wantK) {
        // One large product replaces a product per point; it needs the rows and columns of all
        // points, so it can run only after the loop.
        OvpFemElementProducts::addProduct(Bt, DBs, Kuu);
        for (int b = 0; b < nU; ++b)
            for (int a = 0; a < nU; ++a)
                Kel.at(ua[a], ua[b]) += Kuu.at(a, b);
    }
    // The coupling enters K with a minus sign in the displacement rows and C with a plus sign in
    // the pressure rows, so the element matrices are not symmetric.
    for (int b = 0; b < nP; ++b) {
        for (int a = 0; a < nU; ++a) {
            if (wantK)
                Kel.at(ua[a], pa[b]) -= Q.at(a, b);
            if (wantC)
                Cel.at(pa[b], ua[a]) += Q.at(a, b);
        }
        for (int a = 0; a < nP; ++a) {
            if (wantK)
                Kel.at(pa[a], pa[b]) += Hs.at(a, b);
            if (wantC)
                Cel.at(pa[a], pa[b]) += S.at(a, b);
        }
    }
    // Fu already contains the pore pressure through the total stress, so Q p must not be added
    // again. The pressure rows get the seepage term alone; the rate terms belonging to C are not
    // included.
    if (wantFi) {
        OvpFemElementProducts::product(Hs, pe.memptr(), Hpe);
        for (int a = 0; a < nU; ++a)
            Fi[ua[a]] += Fu[a];
        for (int a = 0; a < nP; ++a)
            Fi[pa[a]] += Hpe[a];
    }
    // A value given by a function may come out of range at a point.
    return finiteElementArrays(e, arrays) ? FemOk : FemError;
}
