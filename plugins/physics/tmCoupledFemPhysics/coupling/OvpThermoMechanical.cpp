/*
 * Computes the coupled element arrays: at each integration point the strain less the thermal
 * expansion goes to the coupled material, and the stress and tangent that come back build the
 * displacement rows, while conduction, capacity and heat generation build the temperature rows.
 * Fields, material point and tangent matrix are borrowed from the two sub-physics, so their
 * accessors have to be connected before an element is evaluated. Initial conditions are applied
 * ahead of the first element loop and again after a state is restored. The same evaluation, called
 * without arrays, recovers the stresses after a linear solve.
 */
#include "coupling/OvpThermoMechanical.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "dump/OvStateDump.h"
#include "geometry/OvIntegrationRule.h"
#include "heat/OvpHeatFemPhysics.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledTMMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "mechanics/OvpMechanicalSolid.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "physics/OvpFemElementProducts.h"
#include "shape/OvShape.h"

#include <QObject>

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> thermoMechanicalDescription(QMap<QString, QVariant> d)
{
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_QUAD4, OV_QUAD8, OV_TRI3, OV_TRI6, OV_HEX8, OV_HEX20,
                                                              OV_TET4, OV_TET10}));
    // Elements on the worker threads: each evaluates its points on the
    // mechanical sub-physics' per-thread material point and D, and writes
    // the Gauss values of its own points only.
    d.insert("parallel", unsigned(OvpFemPhysics::FemParallelElementAssembly));
    // The temperature change of each point's last evaluation, kept over two states.
    auto gauss = d.value("gaussAttributes").value<Common::ValueList>();
    gauss << value(1, "Temp", "Temperature at gauss point", "K", {shape(0, -1, -1, false, 2)}, always())
          << stateReference(2, 1);
    // The list read above is a copy, so the extended one has to be stored again to take effect.
    d.insert("gaussAttributes", QVariant::fromValue(gauss));
    return d;
}

struct SubPhysics {
    const char* type;
    const char* mechanical;
    const char* heat;
};

// The planar and 3D types share one heat physics; the axisymmetric type needs the axisymmetric
// variant of both.
const SubPhysics kSubPhysics[] = {{"TMPlaneStrain", "SolidFemPhysics.PlaneStrain", "HeatFemPhysics.heat"},
                                  {"TMPlaneStress", "SolidFemPhysics.PlaneStress", "HeatFemPhysics.heat"},
                                  {"TM3D", "SolidFemPhysics.3D", "HeatFemPhysics.heat"},
                                  {"TMAxisymmetric", "SolidFemPhysics.Axisymmetric", "HeatFemPhysics.AxHeat"}};

// Returns null for a name outside the table; the constructor then creates no sub-physics, and
// loading the model fails with an error.
const SubPhysics* subPhysics(const char* type)
{
    for (const SubPhysics& s : kSubPhysics)
        if (qstrcmp(s.type, type) == 0)
            return &s;
    return nullptr;
}

// Coupled material name, mechanical material name.
const char* const kTranslations[][2] = {
    {"elastic", "elastic"},         {"druckerPrager", "druckerPrager"},       {"modifiedMohrCoulomb", "modifiedMohrCoulomb"},
    {"DMCreep", "DMCreep"},         {"PLCreep", "PLCreep"},                   {"EDMTCreep", "EDMTCreep"},
    {"MDCreep", "MDCreep"},         {"isotropicDamage", "isotropicDamage"},   {"isotropicTMDamage", "isotropicDamage"},
    {"WDTCreep", "WDTCreep"}};

}  // namespace

// The mechanical sub-physics has to exist before the material names are registered with it, and
// both have to be in place before the materials are loaded and linked.
OvpThermoMechanical::OvpThermoMechanical(const char* typeName, OvSimulationData* simulation, const QString& id,
                                         const QString& description,
                                         const OvpFemPhysicsCommonMaterialFactory* materials,
                                         const OvLogCategory& logger)
    : OvpFullyTmCoupledFemPhysics(typeName, simulation, id, description, materials, logger)
{
    const SubPhysics* s = subPhysics(typeName);
    if (!s)
        return;
    createSubPhysics(s->mechanical, s->heat);
    if (!_mechanical || !materials)
        return;
    // The type index comes from this physics' own factory, not the mechanical one. The last
    // argument is true for the first row, "elastic", alone; t has to stay a reference, since the
    // test compares addresses.
    for (const auto& t : kTranslations)
        _mechanical->addMaterialTranslation(QString::fromLatin1(t[0]), QString::fromLatin1(t[1]),
                                            materials->typeIndex(QString::fromLatin1(t[0])), &t == &kTranslations[0]);
}

OvpThermoMechanical::~OvpThermoMechanical() = default;

const QMap<QString, QVariant>* OvpThermoMechanical::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = thermoMechanicalDescription(baseDescription());
    return &description;
}

// Connects the temperature change of this physics to the mechanical sub-physics' material point.
// What evaluate() stores as the current change is then what a material reads as newTemp, with no
// copy between them. The base class has to load the accessors first.
bool OvpThermoMechanical::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes)
{
    if (!OvpFullyTmCoupledFemPhysics::checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes))
        return false;
    OvpMechanicPoint* mp = _mechanical->mechanicPoint();
    OvGaussAccessor* current = gaussAttrAc(GaussTemperatureChange);
    OvGaussAccessor* previous = gaussAttrAc(GaussPreviousTemperatureChange);
    if (!mp || !current || !previous)
        return false;
    mp->accessors[OvpMechanicPoint::newTemp] = current;
    mp->accessors[OvpMechanicPoint::oldTemp] = previous;
    return true;
}

// The sub-physics' data are checked before the materials, which are then asked element by element.
// Inactive elements are checked too; cells of an unsupported type and elements without a material
// are passed over.
bool OvpThermoMechanical::checkLoadedData()
{
    const QString plugin = QString::fromLatin1(pluginName());
    if (!_mechanical->checkLoadedData() || !_thermal->checkLoadedData() || !OvpFemPhysicsCoupled::checkLoadedData())
        return false;
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const auto* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !supportsCellType(e->type()))
            continue;
        const OvpFemPhysicsCommonMaterial* m = material(e);
        if (m && !m->checkLoadedData(e)) {
            logger().log(ErrorLevel, QStringLiteral("%1: Material '%2', Error verifying uploaded property data")
                                         .arg(plugin, m->typeName()));
            return false;
        }
    }
    return true;
}

// Marks the strain components that expand, normal components first and shears last. With alpha =
// 1e-5 and a change of 50 K, plane strain gets a thermal strain of 5e-4 in xx, yy and zz, and
// plane stress in xx and yy alone.
arma::vec OvpThermoMechanical::thermalDirection() const
{
    // In plane stress zz is no strain of the plane: no thermal part there.
    if (nodeDim() == 3)
        return arma::vec{1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    return arma::vec{1.0, 1.0, _mechanical->isPlaneStress() ? 0.0 : 1.0, 0.0};
}

// Adds the element's share to each array that is not null; the caller has sized and zeroed them.
// With all four null it just updates strains and stresses at the points. referenceLoad requires
// Fe, because its result is subtracted there without a further test.
OvpFemPhysics::FemResultType OvpThermoMechanical::evaluate(const OvElement* e, arma::mat* K, arma::mat* C,
                                                           arma::vec* Fi, arma::vec* Fe, bool referenceLoad)
{
    const auto* coupled = dynamic_cast<const OvpCoupledTMMaterial*>(material(e));
    const OvpMechanicalMaterial* mech = coupled ? coupled->mechanical() : nullptr;
    const auto* elastic = dynamic_cast<const OvpMechanicalMaterialElastic*>(mech);
    const OvShape* shape = e->shape();
    // Linear temperatures over the vertices unless isoparametric.
    const OvShape* Ts = isoParametric() ? shape : e->linearShape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    // The elastic material is required even for damage or creep, since its stiffness serves the
    // reference load. Leaving here means no array has been touched.
    if (!elastic || !shape || !Ts || !rule)
        return FemError;
    const Layout L = layout(e);
    // V counts the displacement entries and c the strain components: 4 in the plane and
    // axisymmetric cases, 6 in 3D.
    const int d = L.d, n = L.n, nT = L.nT, V = n * d, c = 2 * d;
    // Stresses are wanted with the stiffness and internal forces, and alone
    // after a linear solve.
    const bool stresses = K || Fi || (!C && !Fe);
    const bool generation = Fe && _thermal->attribute(OvpHeatFemPhysics::EnableGeneration).toBool();
    const double reference = attribute(ReferenceTemperature).toDouble();
    OvGaussAccessor* strainOut = attribute(ThermalStrain).toBool() ? gaussAttrAc(GaussThermalStrain) : nullptr;
    OvCellAccessor* width = d == 2 ? _mechanical->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    OvpMechanicPoint* mp = _mechanical->mechanicPoint();
    arma::mat& D = _mechanical->dep();
    const arma::vec times = _mechanical->timeSim();
    const unsigned int mask = _mechanical->stress_state();
    const bool ps = _mechanical->isPlaneStress();
    const arma::vec m = thermalDirection();
    // Body force and gravity as the solid's element takes them (its load
    // check refuses gravity without a density).
    auto* solid = Fe ? dynamic_cast<OvpMechanicalSolid*>(_mechanical) : nullptr;
    const bool bodyForce = solid && _mechanical->attribute(OvpMechanicalPhysics::EnabledBodyForce).toBool();
    const bool gravity = solid && _mechanical->attribute(OvpMechanicalPhysics::EnabledGravity).toBool();

    // Buffers kept between elements: no heap block per element or point once
    // they have the largest element's size. Every point's B, W D [B, alpha m
    // N_T^T] and conduction factors are stacked: the element's stiffness is
    // two products, scattered once.
    thread_local arma::mat X, J, B, BT, k, Bs, G, BTs, kBTs, KuX, KTT, De;
    thread_local arma::vec nat, Nu, NT, u, T, T0, eps, Dm, fu, ref, fb;
    const int P = rule->numPoints();
    const bool conduction = K || Fi;
    // set_size leaves old contents in place, possibly those of another element type, so every
    // entry has to be written before it is read. fu and ref are summed over the points and
    // therefore start from zero.
    B.set_size(c, V);
    k.set_size(d, d);
    T.set_size(nT);
    T0.set_size(nT);
    if (K) {
        // A planar quad8 with 8 temperatures and 9 points has G of 36 by 24 and Bs of 16 by 36;
        // their product is the 16 by 24 block of the displacement rows.
        G.set_size(c * P, V + nT);
        Bs.set_size(V, c * P);
    }
    if (conduction) {
        BTs.set_size(d * P, nT);
        kBTs.set_size(d * P, nT);
    }
    fu.zeros(V);
    ref.zeros(V);
    bool referenced = false;
    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    _mechanical->fillElementDisplacements(e, u);
    fillElementNodeValues(svAc(1), e, T, nT);
    // The nodal field takes precedence over the single "referenceT" value.
    if (nodeAttrAc(0))
        fillElementNodeValues(nodeAttrAc(0), e, T0, nT);
    else
        T0.fill(reference);
    for (int q = 0; q < P; ++q) {
        double w = 0.0;
        rule->integrationPoint(q, nat, &w);
        // The material finds its stored values through this index, so it has to be set before the
        // constitutive call.
        mp->ip = q;
        shape->jacobian(nat, X, J, true);
        shape->shapeValues(nat, Nu);
        const double t = width ? width->scalarValueAt(e, &nat, q) : 1.0;
        // W is the full integration weight and enters each contribution once. With an axisymmetric
        // factor of 1, a determinant of 0.25, a rule weight of 1 and a width of 0.5 it is 0.125.
        const double W = _mechanical->axisymmetricFactor(e, X, Nu) * shape->scaledJacobianDet(J) * w * t;
        _mechanical->fillBuMatrix(e, shape, nat, X, Nu, J, B);
        Ts->shapeValues(nat, NT);
        if (C) {
            // The consistent capacity matrix couples all temperature nodes of the element and
            // leaves the displacement rows at zero.
            const double rc = _thermal->propertyAc(OvpHeatFemPhysics::Density)->scalarValueAt(e, &nat, q) *
                              _thermal->propertyAc(OvpHeatFemPhysics::SpecificHeat)->scalarValueAt(e, &nat, q);
            for (int a = 0; a < nT; ++a)
                for (int b = 0; b < nT; ++b)
                    (*C)(L.t(a), L.t(b)) += rc * W * NT(a) * NT(b);
        }
        const double alpha = propertyAc(0)->scalarValueAt(e, &nat, q);
        const double reference0T = arma::dot(NT, T0);
        if (stresses) {
            const double change = arma::dot(NT, T) - reference0T;
            gaussAttrAc(GaussTemperatureChange)->setScalarValue(e, q, change);
            // eps starts as the total strain B u and keeps what the temperature does not explain:
            // a total of 1e-3 with alpha = 1e-5 and a change of 50 K leaves 5e-4. A body that
            // expands freely reaches the material with zero strain.
            OvpFemElementProducts::product(B, u.memptr(), eps);
            eps -= (alpha * change) * m;
            if (strainOut) {
                Dm = (alpha * change) * m;
                strainOut->setValue(e, q, Dm.memptr());
            }
            // The strain has to be stored before the constitutive call, which takes it from the
            // point rather than as an argument.
            mp->savedAc(OvpMechanicPoint::newStrain)->setValue(e, q, eps.memptr());
            D.set_size(c, c);
            // A failure leaves from the middle of the loop: C and Fe may already hold the shares
            // of earlier points, while K and Fi are still untouched because they are filled after
            // it.
            if (!coupled->thermoMechanicalConstitutiveModel(e, D, mp, &nat, times, change, mask, ps)) {
                logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model.")
                                               .arg(QString::fromLatin1(pluginName())));
                return FemResultType(1);
            }
        }
        if (conduction) {
            // J comes from the full geometry even when the temperature functions are the linear
            // ones, so both fields are differentiated over the same mapped element.
            Ts->shapeCartesianPartialsFromJacobian(nat, J, BT, true);
            _thermal->fillConductivityMatrix(k, e, &nat, q);
            // W k BT by hand: a BLAS call costs more than these few products.
            for (int b = 0; b < nT; ++b)
                for (int i = 0; i < d; ++i) {
                    double sum = 0.0;
                    for (int j = 0; j < d; ++j)
                        sum += k.at(i, j) * BT.at(j, b);
                    // Point q owns d consecutive rows, 6 and 7 for q = 3 in the plane. The weight
                    // goes into kBTs alone; putting it in both factors would square it in their
                    // product.
                    BTs.at(d * q + i, b) = BT.at(i, b);
                    kBTs.at(d * q + i, b) = W * sum;
                }
        }
        if (K) {
            // Bs holds W B^T, G holds D [B, -alpha m N_T^T].
            for (int j = 0; j < c; ++j)
                for (int p = 0; p < V; ++p)
                    Bs.at(p, c * q + j) = W * B.at(j, p);
            OvpFemElementProducts::blockProduct(D, B, G, arma::uword(c * q), 0);
            // These columns are the change of stress per degree at each temperature node. An
            // elastic plane-strain D with E = 1e6 and nu = 0.25 has a first row sum over the
            // normal components of 2e6, so alpha = 1e-5 gives -20 times the node's shape value.
            for (int i = 0; i < c; ++i) {
                double sum = 0.0;
                for (int j = 0; j < c; ++j)
                    sum += D.at(i, j) * m[j];
                for (int b = 0; b < nT; ++b)
                    G.at(c * q + i, V + b) = -alpha * sum * NT[b];
            }
        }
        // K x leaves out the reference temperature's part of the thermal
        // stress, alpha T0 B^T De m with the elastic stiffness: a solver whose
        // whole right-hand side is Fe needs it there. The internal forces
        // keep it, so that the reactions are the stress resultants.
        if (referenceLoad && reference0T != 0.0) {
            referenced = true;
            // De is kept apart from D, which may hold the tangent of a damaged or creeping
            // material and is still needed by the other terms.
            De.set_size(c, c);
            elastic->stiffness(e, mask, De, &nat, ps, q);
            OvpFemElementProducts::product(De, m.memptr(), Dm);
            const double f = alpha * W * reference0T;
            for (int p = 0; p < V; ++p) {
                const double* bp = B.colptr(p);
                double sum = 0.0;
                for (int j = 0; j < c; ++j)
                    sum += bp[j] * Dm[j];
                ref[p] += f * sum;
            }
        }
        // fu += W B^T sigma without the temporaries of the expression.
        if (Fi) {
            // This is the stress of the constitutive call above: asking for Fi switches stresses
            // on, so it is never left over from an earlier iteration.
            const double* sigma = mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, q, &nat);
            for (int p = 0; p < V; ++p) {
                const double* bp = B.colptr(p);
                double sum = 0.0;
                for (int j = 0; j < c; ++j)
                    sum += bp[j] * sigma[j];
                fu[p] += W * sum;
            }
        }
        for (int load = 0; load < 2; ++load) {
            if (!(load ? gravity : bodyForce))
                continue;
            // Both calls receive W, so fb comes back weighted and is added as it is. The heat
            // generation below applies W itself.
            if (load)
                solid->gravityForce(e, &nat, q, fb, Nu, W);
            else
                solid->fillBodyForce(e, &nat, q, fb, Nu, W);
            for (int a = 0; a < n; ++a)
                for (int i = 0; i < d; ++i)
                    Fe->at(L.u(a, i)) += fb[a * d + i];
        }
        if (generation) {
            const double Gq = _thermal->propertyAc(OvpHeatFemPhysics::GenerationRate)->scalarValueAt(e, &nat, q);
            for (int a = 0; a < nT; ++a)
                (*Fe)(L.t(a)) += W * Gq * NT(a);
        }
    }
    if (conduction)
        OvpFemElementProducts::transposedProduct(BTs, kBTs, KTT);
    if (K) {
        // addProduct adds to its target, so the buffer has to be cleared for each element.
        KuX.zeros(V, V + nT);
        OvpFemElementProducts::addProduct(Bs, G, KuX);
        // The block rows are compact displacement numbers and the columns displacements followed
        // by temperatures; both are moved to their interleaved positions here. Temperature rows
        // receive no displacement columns: temperature drives the stresses but deformation does
        // not heat the body, so K is not symmetric.
        for (int a = 0; a < n; ++a)
            for (int i = 0; i < d; ++i) {
                const int r = a * d + i;
                for (int b = 0; b < n; ++b)
                    for (int j = 0; j < d; ++j)
                        K->at(L.u(a, i), L.u(b, j)) += KuX.at(r, b * d + j);
                for (int b = 0; b < nT; ++b)
                    K->at(L.u(a, i), L.t(b)) += KuX.at(r, V + b);
            }
        for (int a = 0; a < nT; ++a)
            for (int b = 0; b < nT; ++b)
                K->at(L.t(a), L.t(b)) += KTT.at(a, b);
    }
    if (Fi) {
        for (int a = 0; a < n; ++a)
            for (int i = 0; i < d; ++i)
                Fi->at(L.u(a, i)) += fu[a * d + i];
        // Conduction acts on the temperature itself, not on its change from the reference. The
        // capacity term is not part of Fi; it is delivered through C.
        for (int a = 0; a < nT; ++a) {
            double sum = 0.0;
            for (int b = 0; b < nT; ++b)
                sum += KTT.at(a, b) * T[b];
            Fi->at(L.t(a)) += sum;
        }
    }
    // The stress is D (B u - alpha m (T - T0)), and K x covers all but the T0 term, which moves to
    // the right-hand side with a minus sign. For an elastic body at T = T0 = 300 both sides then
    // carry the same -300 share, and zero displacement is the solution.
    if (referenced)
        for (int a = 0; a < n; ++a)
            for (int i = 0; i < d; ++i)
                Fe->at(L.u(a, i)) -= ref[a * d + i];
    return FemOk;
}

// Prepares zeroed arrays for what the sets contain and leaves the rest null, which is how
// evaluate() knows what to skip.
OvpFemPhysics::FemResultType OvpThermoMechanical::fillElementData(const OvElement* e, OvpFemMatrixSet& matrices,
                                                                  OvpFemVectorSet& vectors)
{
    const int size = layout(e).size();
    arma::mat* K = nullptr;
    arma::mat* C = nullptr;
    arma::vec* Fi = nullptr;
    arma::vec* Fe = nullptr;
    if (matrices.containsType(OVP_FEM_K_MATRIX))
        (K = &matrices.useMatrix(OVP_FEM_K_MATRIX, true, false))->zeros(size, size);
    if (matrices.containsType(OVP_FEM_C_MATRIX))
        (C = &matrices.useMatrix(OVP_FEM_C_MATRIX, true, true))->zeros(size, size);
    if (vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR))
        (Fi = &vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true))->zeros(size);
    if (vectors.containsType(OVP_FEM_FORCE_VECTOR))
        (Fe = &vectors.useVector(OVP_FEM_FORCE_VECTOR, true))->zeros(size);
    if (!K && !C && !Fi && !Fe)
        return FemOk;
    // In residual form the internal forces already carry the reference temperature through the
    // stresses, so loading Fe with it as well would count it twice.
    return evaluate(e, K, C, Fi, Fe, Fe && !vectors.residualForm());
}

// The order matters: temperatures are completed first, the stresses are then brought up to date,
// and the mechanical sub-physics derives its results from them last. It is passed true because the
// point stresses are current by then, whichever path led here.
bool OvpThermoMechanical::calcDerivedResults(bool final)
{
    if (!fillMissingNodeValues(svAc(1)))
        return false;
    // After a linear solve the points' stresses come from the solved
    // displacements and temperatures; a Newton step has left them there.
    if (!final) {
        const OvCellGroupSet* groups = meshGroupSet();
        for (int i = 0; groups && i < groups->numCells(); ++i) {
            const auto* e = static_cast<const OvElement*>(groups->cell(i));
            if (e && e->isActive() && supportsCellType(e->type()) &&
                evaluate(e, nullptr, nullptr, nullptr, nullptr, false) != FemOk)
                return false;
        }
    }
    // The node results and the materials' derived values, with the stresses as they are.
    return _mechanical->calcDerivedResults(true);
}

// Registers the sub-physics' items, then the previous temperature change, then the history of the
// coupled materials, and stops at the first failure. The current change is not added here, since
// evaluate() writes it anew with the stresses.
bool OvpThermoMechanical::addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group)
{
    if (!_mechanical->addStateItemsToGroup(dump, fixedSize, group) ||
        !_thermal->addStateItemsToGroup(dump, fixedSize, group))
        return false;
    // The previous temperature change, which the materials read through the point.
    OvGaussAccessor* previous = _mechanical->mechanicPoint()->savedAc(OvpMechanicPoint::oldTemp);
    if (!previous || dump->addStateItem(previous, mesh(), fixedSize, false, group, QStringLiteral("FEM_TM")) == -1) {
        logger().log(ErrorLevel, QStringLiteral("Error preparing FEM state dump for '%1' state variable.")
                                     .arg(previous ? previous->info()->id() : QString()));
        return false;
    }
    // The coupled materials' own history (the thermal damage).
    for (OvpFemPhysicsCommonMaterial* m : materialList())
        if (m && !m->addStateItemsToGroup(dump, mesh(), fixedSize, group))
            return false;
    return true;
}

// The flag is raised before the sub-physics are asked, so the next element loop passes the
// restored values through setInitialConditions.
bool OvpThermoMechanical::stateLoaded(OvStateDump* dump)
{
    // A restored history is the starting one.
    _initialConditionsPending = true;
    return _mechanical->stateLoaded(dump) && _thermal->stateLoaded(dump) && OvpFemPhysicsCoupled::stateLoaded(dump);
}

// Runs ahead of the elements and does its own work while initial conditions are pending; later
// calls return after the base class. It sets the shared material point's index as it goes, so it
// belongs before the element loop, not inside it.
bool OvpThermoMechanical::beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    if (!OvpFemPhysicsCoupled::beforeElementStiffnessLoop(matrices, vectors))
        return false;
    if (!_initialConditionsPending)
        return true;
    const OvCellGroupSet* groups = meshGroupSet();
    OvpMechanicPoint* mp = _mechanical->mechanicPoint();
    const unsigned int mask = _mechanical->stress_state();
    arma::vec nat;
    double w = 0.0;
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const auto* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        const auto* m = dynamic_cast<const OvpCoupledTMMaterial*>(material(e));
        const OvIntegrationRule* rule = elementIntegrationRule(e->type());
        if (!m || !rule)
            return false;
        for (int q = 0; q < rule->numPoints(); ++q) {
            mp->ip = q;
            rule->integrationPoint(q, nat, &w);
            if (!m->setInitialConditions(e, mp, &nat, mask))
                return false;
        }
    }
    // Cleared after every point has succeeded: a failure above leaves the flag set, and the next
    // call starts again from the first element.
    _initialConditionsPending = false;
    return true;
}
