/*
 * Assembles the element matrices and vectors of coupled water and gas flow in a porous medium.
 * fillElementData drives the work: at each integration point it interpolates the capillary
 * pressure from the two nodal fields, gets the water saturation from the material and stores it as
 * a Gauss attribute. The storage, flow and gravity routines read that attribute back instead of
 * evaluating the material again, so the write has to come first. The resulting phase blocks are
 * scattered into the element arrays through the water and gas positions. checkLoadedData has to
 * run before an assembly with gravity, because it binds the two density accessors.
 */
#include "hydraulics/OvpHydraulicTwoPhaseFlow.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialMultiPhase.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "shape/OvShape.h"

#include <stdexcept>

namespace {

using namespace OvpHydraulicDescription;

}  // namespace

QMap<QString, QVariant> OvpHydraulicTwoPhaseFlow::twoPhaseDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = withSecondPressure(base, "Pg", "gas", "qg");
    Common::ValueList gaussAttributes = Common::valueList(base.value("gaussAttributes"));
    // Index 4 has to equal GaussWaterSaturation, the number by which the accessor is looked up.
    // The entry goes behind those found in base, and the insert below then replaces the whole list
    // under its key.
    gaussAttributes << value(4, "Sw", "Water saturation", " ", {shape(0)}, always());
    d.insert("gaussAttributes", QVariant::fromValue(gaussAttributes));
    return d;
}

OvpHydraulicTwoPhaseFlow::~OvpHydraulicTwoPhaseFlow() = default;

const QMap<QString, QVariant>* OvpHydraulicTwoPhaseFlow::physicsMetaDataMap() const
{
    // Built once, on the first call, and shared by all instances, so the returned pointer stays
    // valid. The base version is named explicitly because an unqualified call would come back to
    // this method.
    static const QMap<QString, QVariant> description = twoPhaseDescription(*OvpHydraulic::physicsMetaDataMap());
    return &description;
}

const OvpHydraulicMaterialMultiPhase* OvpHydraulicTwoPhaseFlow::twoPhaseMaterial(const OvElement* element) const
{
    const auto* m = dynamic_cast<const OvpHydraulicMaterialMultiPhase*>(material(element));
    // The class alone is not enough: a material derived from OvpHydraulicMaterialMultiPhase under
    // another type name is refused too. The null test comes first, since the type name is read
    // through m.
    if (!m || (m->typeName() != QLatin1String("vanGenuchten") && m->typeName() != QLatin1String("brooksCorey"))) {
        logger().log(ErrorLevel, QStringLiteral("OvpHydraulicTwoPhaseFlow: Unsuported fluid material."));
        return nullptr;
    }
    return m;
}

const OvpFemPhysicsCommonMaterial* OvpHydraulicTwoPhaseFlow::loadedMaterial(const OvElement* element) const
{
    return twoPhaseMaterial(element);
}

bool OvpHydraulicTwoPhaseFlow::checkLoadedData()
{
    if (!OvpHydraulic::checkLoadedData())
        return false;
    const QString plugin = QString::fromLatin1(pluginName());
    // The gas storage divides by R T rho_g: both must be given.
    for (const OvpFemPhysicsCommonMaterial* m : materialList())
        if (dynamic_cast<const OvpHydraulicMaterialMultiPhase*>(m) &&
            !hasGasStorage(*m, OvpHydraulicMaterialMultiPhase::Temperature, OvpHydraulicMaterialMultiPhase::GasDensity,
                           logger()))
            return false;
    // Dropped before the gravity test, so a reload with gravity switched off keeps no accessor
    // from an earlier load.
    _waterDensity.reset();
    _gasDensity.reset();
    if (!attribute(EnabledGravity).toBool())
        return true;
    // Both slots go through the same binding, and the slot's address tells which property name
    // applies. Without a mesh the slot stays null and is reported like a missing property, so the
    // load fails here instead of gravitySupplyFluid throwing during assembly.
    for (auto* slot : {&_waterDensity, &_gasDensity}) {
        const QString name = QLatin1String(slot == &_waterDensity ? "Rhow" : "Rhog");
        slot->reset(mesh() ? mesh()->cellPropertyAccessor(name, Unit(QStringLiteral("g/cm3")), logger()) : nullptr);
        if (*slot)
            continue;
        logger().log(ErrorLevel, QStringLiteral("%1: Cell property '%2' is required by the gravity of physics '%3'.")
                                     .arg(plugin, name, id()));
        return false;
    }
    return true;
}

bool OvpHydraulicTwoPhaseFlow::hasGasStorage(const OvpFemPhysicsCommonMaterial& m, int t, int rhog,
                                             const OvLogCategory& logger)
{
    for (int k : {t, rhog}) {
        // The count is tested first, so propertyAc is not asked for an index beyond the loaded
        // properties. The loop stops at the first gap: with both values missing, only "T" is
        // logged.
        if (k < m.numPropertyAc() && m.propertyAc(k))
            continue;
        logger.log(ErrorLevel, QStringLiteral("FlowFemPhysics: Material '%1' needs '%2' for the gas storage.")
                                   .arg(m.typeName(), QLatin1String(k == t ? "T" : "Rhog")));
        return false;
    }
    return true;
}

bool OvpHydraulicTwoPhaseFlow::validGasStorage(double rtg, const OvElement* element, const OvLogCategory& logger)
{
    // Asking for a positive value, rather than rejecting rtg <= 0, also catches NaN, which
    // compares false. A temperature of 0 gives rtg = 0 and is refused as well.
    if (rtg > 0.0)
        return true;
    logger.log(ErrorLevel, QStringLiteral("FlowFemPhysics: Invalid gas storage in element %1.").arg(element->id() + 1));
    return false;
}

void OvpHydraulicTwoPhaseFlow::FillDofIndexPosition(const OvElement* element, QList<int>& waterPositions,
                                                    QList<int>& gasPositions)
{
    // The positions follow the pressure shape, which may have fewer functions than the geometry.
    // With 4 pressure functions water takes 0, 2, 4, 6 and gas takes 1, 3, 5, 7.
    const OvShape* P = pressureShape(element);
    twoFieldPositions(P ? P->numFunctions() : 0, waterPositions, gasPositions);
}

void OvpHydraulicTwoPhaseFlow::fillElementGasPorePressure(const OvElement* element, arma::Col<double>& pg)
{
    fillElementPressureField(1, element, pg);
}

double OvpHydraulicTwoPhaseFlow::waterSaturationAt(const OvElement* element, const arma::Col<double>* point,
                                                   int ip) const
{
    // Gives 1, full water saturation, when the attribute has no accessor. Gauss accessors take ip
    // before the point, the reverse of the cell accessors used for the densities.
    OvGaussAccessor* ac = gaussAttrAc(GaussWaterSaturation);
    return ac ? ac->scalarValueAt(element, ip, point) : 1.0;
}

bool OvpHydraulicTwoPhaseFlow::fillStorageCompMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                                     arma::Mat<double>& Cww, arma::Mat<double>& Cwg,
                                                     arma::Mat<double>& Cgw, arma::Mat<double>& Cgg,
                                                     const arma::Col<double>& N, double pc, double dV)
{
    const OvpHydraulicMaterialMultiPhase* m = twoPhaseMaterial(element);
    if (!m)
        return false;
    // R T rho_g divides only in Cgg, but it is checked before any block is written, so a false
    // return leaves all four blocks as they were.
    const double rtg = m->universalGasConstant(element, point, ip) * m->temperature(element, point, ip) *
                       m->gasDensity(element, point, ip);
    if (!validGasStorage(rtg, element, logger()))
        return false;
    const double phi = m->porosity(element, point, ip);
    const double cs = m->poreCompressibility(element, point, ip);
    const double kw = m->waterBulkModulus(element, point, ip);
    const double mg = m->molarMass(element, point, ip);
    const double sw = waterSaturationAt(element, point, ip);
    const double sg = 1.0 - sw;
    const double ds = m->derivativeWaterSaturation(element, point, ip, pc);
    const bool consistent = attribute(UseConsistentMatrix).toBool();
    // The cs terms follow from the mean pore pressure sw pw + sg pg = pg - sw pc, whose
    // derivatives are sw + pc ds for pw and sg - pc ds for pg. The phi ds terms are the saturation
    // change, with dpc/dpw = -1 and dpc/dpg = 1. For phi = 0.3 and ds = -0.01 they add 0.003 dV to
    // Cww and Cgg and -0.003 dV to Cwg and Cgw, so they cancel when both pressures rise equally.
    massBlock(Cww, N, (phi * sw / kw + cs * sw * (sw + pc * ds) - phi * ds) * dV, consistent);
    massBlock(Cwg, N, (cs * sw * (sg - pc * ds) + phi * ds) * dV, consistent);
    // The factor exceeds that of Cwg by cs pc ds dV, so the damping matrix is unsymmetric unless
    // cs, pc or ds is zero.
    massBlock(Cgw, N, (cs * sg * (sw + pc * ds) + phi * ds) * dV, consistent);
    massBlock(Cgg, N, (phi * sg * mg / rtg + cs * sg * (sg - pc * ds) - phi * ds) * dV, consistent);
    return true;
}

void OvpHydraulicTwoPhaseFlow::fillFlowMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                              arma::Mat<double>& Hw, arma::Mat<double>& Hg,
                                              const arma::Mat<double>& B, double dV)
{
    const OvpHydraulicMaterialMultiPhase* m = twoPhaseMaterial(element);
    // There is no return value to carry the failure, hence the exception. fillElementData has
    // already returned FemError for such an element, so this concerns direct callers.
    if (!m)
        throw std::runtime_error("OvpHydraulicTwoPhaseFlow: Unsuported fluid material.");
    arma::mat Kw, Kg;
    mobilities(*m, element, point, ip, waterSaturationAt(element, point, ip), Kw, Kg);
    // Assigned, not added: Hw and Hg hold the contribution of this point only, and the summation
    // happens when they are scattered.
    Hw = B.t() * Kw * B * dV;
    Hg = B.t() * Kg * B * dV;
}

void OvpHydraulicTwoPhaseFlow::fillDampingMatrix(const OvElement*, arma::Mat<double>& Ce, arma::Mat<double>& Cww,
                                                 arma::Mat<double>& Cwg, arma::Mat<double>& Cgw,
                                                 arma::Mat<double>& Cgg, QList<int> wp, QList<int> gp)
{
    addTwoFieldBlocks(Ce, Cww, &Cwg, &Cgw, Cgg, wp, gp);
}

void OvpHydraulicTwoPhaseFlow::fillStiffnessMatrix(const OvElement*, arma::Mat<double>& Ke, arma::Mat<double>& Hw,
                                                   arma::Mat<double>& Hg, QList<int> wp, QList<int> gp)
{
    // The null coupling blocks mean that neither phase's flow depends directly on the other's
    // pressure gradient. The phases still interact through the saturation in the mobilities and
    // through the storage.
    addTwoFieldBlocks(Ke, Hw, nullptr, nullptr, Hg, wp, gp);
}

void OvpHydraulicTwoPhaseFlow::fillInternalForceVector(const OvElement*, arma::Col<double>& F, arma::Mat<double>& Hw,
                                                       arma::Mat<double>& Hg, arma::Col<double> pw,
                                                       arma::Col<double> pg, QList<int> wp, QList<int> gp)
{
    // Uses the flow blocks of the current point, so the sum over the points is K p even when the
    // stiffness matrix itself was not requested.
    addTwoFieldVectors(F, Hw * pw, Hg * pg, wp, gp);
}

void OvpHydraulicTwoPhaseFlow::gravitySupplyFluid(const OvElement* element, const arma::Col<double>* point, int ip,
                                                  arma::Col<double>& Gw, arma::Col<double>& Gg, arma::Mat<double>& B,
                                                  double dV)
{
    arma::vec g;
    gravityVector(element, point, ip, g);
    Gw.zeros(B.n_cols);
    Gg.zeros(B.n_cols);
    const OvpHydraulicMaterialMultiPhase* m = twoPhaseMaterial(element);
    if (!m || !_waterDensity || !_gasDensity)
        throw std::runtime_error("OvpHydraulicTwoPhaseFlow: gravity without its densities.");
    arma::mat Kw, Kg;
    mobilities(*m, element, point, ip, waterSaturationAt(element, point, ip), Kw, Kg);
    // This is the flow a pressure gradient of rho g would drive, so at hydrostatic equilibrium it
    // balances the internal force. A density of 1 g/cm3 with 9.81 m/s2 makes 9.81 kPa/m, with no
    // conversion factor.
    Gw = B.t() * (Kw * g) * (dV * _waterDensity->scalarValueAt(element, point, ip));
    Gg = B.t() * (Kg * g) * (dV * _gasDensity->scalarValueAt(element, point, ip));
}

OvpFemPhysics::FemResultType OvpHydraulicTwoPhaseFlow::fillElementData(const OvElement* element,
                                                                      OvpFemMatrixSet& matrices,
                                                                      OvpFemVectorSet& vectors)
{
    const OvpHydraulicMaterialMultiPhase* mat = twoPhaseMaterial(element);
    const OvShape* G = element->shape();
    const OvShape* P = pressureShape(element);
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!mat || !G || !P || !rule)
        return FemError;
    const bool wantFe = vectors.containsType(OVP_FEM_FORCE_VECTOR);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    arma::vec& Fe = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& Ke = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    arma::mat& Ce = matrices.useMatrix(OVP_FEM_C_MATRIX, true, false);

    const int n = P->numFunctions();
    const int d = nodeDim();
    // Gravity is the only contribution this method makes to the force vector, so its work is
    // skipped when that vector is not requested.
    const bool gravity = wantFe && attribute(EnabledGravity).toBool();
    OvGaussAccessor* swAc = gaussAttrAc(GaussWaterSaturation);
    QList<int> wp, gp;
    FillDofIndexPosition(element, wp, gp);
    arma::mat X, J, B(d, n), Cww(n, n), Cwg(n, n), Cgw(n, n), Cgg(n, n), Hw(n, n), Hg(n, n);
    arma::vec xi, N, Ng, pw, pg, Gw(n), Gg(n);
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementPorePressure(element, pw);
    fillElementGasPorePressure(element, pg);
    VolumePoints points(*this, element, G, P, rule, X);
    for (int i = 0; i < rule->numPoints(); ++i) {
        const double dV = points.at(i, xi, J, N);
        // pc is interpolated from the nodal differences: N = (0.5, 0.5), pg = (10, 20) and pw =
        // (4, 6) give 0.5 * 6 + 0.5 * 14 = 10.
        const double pc = arma::dot(N, pg - pw);
        const double sw = mat->waterSaturation(element, &xi, i, pc);
        // Has to precede the calls below, which take the saturation from this attribute through
        // waterSaturationAt. Written later, they would combine the current pc with the saturation
        // of the previous assembly.
        if (swAc)
            swAc->setValue(element, i, &sw);
        if (wantC) {
            if (!fillStorageCompMatrix(element, &xi, i, Cww, Cwg, Cgw, Cgg, N, pc, dV))
                return FemError;
            fillDampingMatrix(element, Ce, Cww, Cwg, Cgw, Cgg, wp, gp);
        }
        if (wantK || wantFi || gravity) {
            // N belongs to the pressure shape, while X holds the geometry nodes, so the gradient
            // needs the geometry functions evaluated separately. Storage uses no gradient, so an
            // assembly of C alone skips this.
            G->shapeValues(xi, Ng);
            fillGradientMatrix(P, xi, X, Ng, J, B);
        }
        if (wantK || wantFi) {
            fillFlowMatrix(element, &xi, i, Hw, Hg, B, dV);
            if (wantK)
                fillStiffnessMatrix(element, Ke, Hw, Hg, wp, gp);
            if (wantFi)
                fillInternalForceVector(element, Fi, Hw, Hg, pw, pg, wp, gp);
        }
        if (gravity) {
            gravitySupplyFluid(element, &xi, i, Gw, Gg, B, dV);
            addTwoFieldVectors(Fe, Gw, Gg, wp, gp);
        }
    }
    // A value given by a function may come out of range at a point.
    return finiteResult(element, (!wantK || Ke.is_finite()) && (!wantC || Ce.is_finite()) &&
                                     (!wantFi || Fi.is_finite()) && (!wantFe || Fe.is_finite()));
}

