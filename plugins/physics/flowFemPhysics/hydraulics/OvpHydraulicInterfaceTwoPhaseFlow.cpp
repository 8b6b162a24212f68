/*
 * Assembles the coupled water and gas equations of an interface element, with one water and one
 * gas pressure at each node. It reuses the loading loops of the single-phase interface and
 * redirects them to its own material through the virtual material hooks. For each element, the
 * nodal pressures give the capillary pressure and saturation on the mid-plane, which are
 * interpolated to each integration point. From there come the capacity blocks, the flow
 * coefficients and the two flow matrices, which are placed by the water and gas position lists.
 * The saturation is also written to a Gauss attribute, if there is one, as a by-product of
 * assembly.
 */
#include "hydraulics/OvpHydraulicInterfaceTwoPhaseFlow.h"

#include "hydraulics/OvpHydraulicTwoPhaseFlow.h"
#include "materials/OvpMaterialInterfaceMultiPhaseFlow.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"
#include "shape/OvShape.h"

OvpHydraulicInterfaceTwoPhaseFlow::~OvpHydraulicInterfaceTwoPhaseFlow() = default;

const QMap<QString, QVariant>* OvpHydraulicInterfaceTwoPhaseFlow::physicsMetaDataMap() const
{
    // Adds the two-phase entries on top of the interface description, so "Iopen" keeps its number
    // and initiallyOpen() works unchanged.
    static const QMap<QString, QVariant> description =
        OvpHydraulicTwoPhaseFlow::twoPhaseDescription(*OvpHydraulicInterface::physicsMetaDataMap());
    return &description;
}

// Replaces the test of the base, whose state dump therefore picks out this kind of material as
// well.
bool OvpHydraulicInterfaceTwoPhaseFlow::isInterfaceMaterial(const OvpFemPhysicsCommonMaterial* m) const
{
    return dynamic_cast<const OvpMaterialInterfaceMultiPhaseFlow*>(m) &&
           m->typeName() == QLatin1String("interfaceMultiPhaseFlow");
}

const OvpMaterialInterfaceMultiPhaseFlow* OvpHydraulicInterfaceTwoPhaseFlow::twoPhaseMaterial(
    const OvElement* element) const
{
    const OvpFemPhysicsCommonMaterial* m = material(element);
    return isInterfaceMaterial(m) ? static_cast<const OvpMaterialInterfaceMultiPhaseFlow*>(m) : nullptr;
}

// Called for each integration point by setInitialConditions() of the base. The override is needed
// because the base version handles its material as an OvpMaterialInterfaceFlow.
bool OvpHydraulicInterfaceTwoPhaseFlow::initialAperture(const OvElement* element, const arma::Col<double>* point,
                                                        int ip) const
{
    const OvpMaterialInterfaceMultiPhaseFlow* m = twoPhaseMaterial(element);
    return m && m->initialCondition(element, point, ip);
}

// The load loops of the base call this for each active interface element, and a null result makes
// them fail.
const OvpFemPhysicsCommonMaterial* OvpHydraulicInterfaceTwoPhaseFlow::loadedMaterial(const OvElement* element) const
{
    const OvpMaterialInterfaceMultiPhaseFlow* m = twoPhaseMaterial(element);
    if (!m)
        logger().log(ErrorLevel, QStringLiteral("%1: Interface element %2 needs an interfaceMultiPhaseFlow material.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(element->id() + 1));
    return m;
}

bool OvpHydraulicInterfaceTwoPhaseFlow::checkLoadedData()
{
    if (!OvpHydraulicInterface::checkLoadedData())
        return false;
    // Temperature and gas density are factors of the divisor in fillTwoPhaseCapacityBlocks(), so
    // they are examined at load, once per material and not per element.
    for (const OvpFemPhysicsCommonMaterial* m : materialList())
        if (dynamic_cast<const OvpMaterialInterfaceMultiPhaseFlow*>(m) &&
            !OvpHydraulicTwoPhaseFlow::hasGasStorage(*m, OvpMaterialInterfaceMultiPhaseFlow::Temperature,
                                                     OvpMaterialInterfaceMultiPhaseFlow::GasDensity, logger()))
            return false;
    return true;
}

void OvpHydraulicInterfaceTwoPhaseFlow::fillElementPorePressure(const OvElement* element, arma::Col<double>& p)
{
    // Water pressure is read at every node, which gives pw the length of pg; fillElementData()
    // subtracts the two.
    p.set_size(element->numNodes());
    fillElementNodeValues(svAc(0), element, p, int(p.n_elem));
}

void OvpHydraulicInterfaceTwoPhaseFlow::FillDofIndexPosition(const OvElement* element, QList<int>& waterPositions,
                                                             QList<int>& gasPositions)
{
    twoFieldPositions(element->numNodes(), waterPositions, gasPositions);
}

void OvpHydraulicInterfaceTwoPhaseFlow::fillDampingMatrix(const OvElement*, arma::Mat<double>& Ce,
                                                          arma::Mat<double> Cww, arma::Mat<double> Cwg,
                                                          arma::Mat<double> Cgw, arma::Mat<double> Cgg,
                                                          QList<int> wp, QList<int> gp)
{
    addTwoFieldBlocks(Ce, Cww, &Cwg, &Cgw, Cgg, wp, gp);
}

void OvpHydraulicInterfaceTwoPhaseFlow::fillStiffnessMatrix(const OvElement*, arma::Mat<double>& Ke,
                                                            arma::Mat<double> Kw, arma::Mat<double> Kg,
                                                            QList<int> wp, QList<int> gp)
{
    // There are no off-diagonal blocks: each phase flows by its own pressure gradient, and the
    // phases are coupled through the capacity blocks and the saturation.
    addTwoFieldBlocks(Ke, Kw, nullptr, nullptr, Kg, wp, gp);
}

void OvpHydraulicInterfaceTwoPhaseFlow::fillInternalForceVector(const OvElement*, arma::Col<double>& F,
                                                                arma::Mat<double> Kw, arma::Mat<double> Kg,
                                                                arma::Col<double> pw, arma::Col<double> pg,
                                                                QList<int> wp, QList<int> gp)
{
    // Uses the same Kw and Kg as the stiffness, so the force equals that matrix times the current
    // pressures.
    addTwoFieldVectors(F, Kw * pw, Kg * pg, wp, gp);
}

// c holds three water entries followed by three gas entries, each in the order along, top, bottom.
// fillTwoPhaseFlowMatrices() reads them by these positions.
bool OvpHydraulicInterfaceTwoPhaseFlow::fillFlowCoefficients(const OvElement* element, arma::Col<double>& c,
                                                             const arma::Col<double>* point, int ip,
                                                             arma::Col<double>, double Sw)
{
    const OvpMaterialInterfaceMultiPhaseFlow* m = twoPhaseMaterial(element);
    if (!m)
        return false;
    c.zeros(6);
    double lw = 0.0, lg = 0.0;
    m->computePermeabilityCoefficients(element, point, ip, lw, lg, Sw);
    // A closed point keeps c(0) = c(3) = 0, so neither phase flows along the interface; the
    // leak-off entries below are set either way.
    if (initiallyOpen(element, point, ip) == 1.0) {
        const double a = m->cubicLaw(element, point, ip);
        c(0) = a * lw;
        c(3) = a * lg;
    }
    c(1) = m->fluidLeakoffTop(element, point, ip) * lw;
    c(2) = m->fluidLeakoffBottom(element, point, ip) * lw;
    c(4) = m->gasLeakoffTop(element, point, ip) * lg;
    c(5) = m->gasLeakoffBottom(element, point, ip) * lg;
    return true;
}

// The caller must already have made sure of a two-phase material and a supported cell type. The
// blocks are for one point, with dV holding its full weight.
bool OvpHydraulicInterfaceTwoPhaseFlow::fillTwoPhaseCapacityBlocks(const OvElement* element,
                                                                   const arma::Col<double>* point, int ip,
                                                                   arma::Mat<double>& Cww, arma::Mat<double>& Cwg,
                                                                   arma::Mat<double>& Cgw, arma::Mat<double>& Cgg,
                                                                   const arma::Col<double>& N, double Sw, double dSw,
                                                                   double dV)
{
    const OvpMaterialInterfaceMultiPhaseFlow* m = twoPhaseMaterial(element);
    const int n = element->numNodes();
    arma::mat Tb, Tt, T;
    fillInterfaceMaps(element->type(), n, Tb, Tt, T);
    // Spreads the mid-plane shape values over all nodes. For int2dl4, N = (0.25, 0.75) becomes
    // (0.125, 0.375, 0.375, 0.125), which still sums to 1.
    const arma::vec Ne = T.t() * N;
    const double phi = m->porosity(element, point, ip);
    const double rtg = m->temperature(element, point, ip) * m->gasDensity(element, point, ip) *
                       m->universalGasConstant(element, point, ip);
    // Has to come before cgg, which divides by rtg.
    if (!OvpHydraulicTwoPhaseFlow::validGasStorage(rtg, element, logger()))
        return false;
    // dSw is the slope of saturation over pg - pw, hence the opposite signs for the two pressures.
    // With phi = 0.4, Sw = 0.75 and dSw = -0.1, cwg is -0.04 and cww is 0.3 / waterBulkModulus +
    // 0.04. If both pressures rise equally, the slope terms cancel and only compressibility is
    // left.
    const double cww = phi * Sw / m->waterBulkModulus(element, point, ip) - phi * dSw;
    const double cwg = phi * dSw;
    const double cgg = (1.0 - Sw) * phi * m->molarMass(element, point, ip) / rtg - phi * dSw;
    const bool consistent = attribute(UseConsistentMatrix).toBool();
    massBlock(Cww, Ne, cww * dV, consistent);
    massBlock(Cwg, Ne, cwg * dV, consistent);
    massBlock(Cgw, Ne, cwg * dV, consistent);
    massBlock(Cgg, Ne, cgg * dV, consistent);
    return true;
}

void OvpHydraulicInterfaceTwoPhaseFlow::fillTwoPhaseFlowMatrices(const OvElement* element, arma::Mat<double>& Kw,
                                                                 arma::Mat<double>& Kg, arma::Mat<double> B,
                                                                 arma::Col<double> c, arma::Col<double> N, double dV)
{
    const int n = element->numNodes();
    arma::mat Tb, Tt, T;
    // The caller adds Kw and Kg without a further test, so they get their full size here even when
    // there is nothing to compute.
    if (!fillInterfaceMaps(element->type(), n, Tb, Tt, T)) {
        Kw.zeros(n, n);
        Kg.zeros(n, n);
        return;
    }
    const arma::mat BT = B * T;
    // Both phases share this matrix and differ only in the factor c(0) or c(3).
    const arma::mat L = BT.t() * BT * dV;
    Kw = c(0) * L;
    Kg = c(3) * L;
    const arma::mat NN = N * N.t() * dV;
    if (hasMidPlaneNodes(element->type())) {
        // The rows sum to zero, so equal pressures cause no exchange. In int2dl6, row 0 of Dt has
        // 1 at node 4 and -1 at node 3. The sign chosen for a difference is free, since it enters
        // twice.
        const arma::mat Dt = T - Tt, Db = T - Tb;
        const arma::mat Lt = Dt.t() * NN * Dt, Lb = Db.t() * NN * Db;
        Kw += c(1) * Lt + c(2) * Lb;
        Kg += c(4) * Lt + c(5) * Lb;
        return;
    }
    // The faces exchange directly: the top coefficients only.
    const arma::mat D = Tt - Tb;
    const arma::mat Lx = D.t() * NN * D;
    Kw += c(1) * Lx;
    Kg += c(4) * Lx;
}

OvpFemPhysics::FemResultType OvpHydraulicInterfaceTwoPhaseFlow::fillElementData(const OvElement* element,
                                                                               OvpFemMatrixSet& matrices,
                                                                               OvpFemVectorSet& vectors)
{
    const OvpMaterialInterfaceMultiPhaseFlow* mat = twoPhaseMaterial(element);
    const OvShape* G = element->shape();
    const OvShape* P = pressureShape(element);
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!mat || !G || !P || !rule)
        return FemError;
    const bool wantF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    arma::vec& Fe = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& Ke = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    arma::mat& Ce = matrices.useMatrix(OVP_FEM_C_MATRIX, true, false);
    const int n = element->numNodes();
    ElementWidth width(*this, element);
    arma::mat X, Xm, J, B, Tb, Tt, T, Cww, Cwg, Cgw, Cgg, Kw, Kg;
    arma::vec xi, N, scratch, c, pw, pg(n);
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillMiddleCoordinates(element, X, Xm);
    QList<int> wp, gp;
    FillDofIndexPosition(element, wp, gp);
    // Both pressures are needed even when no force is wanted, because the saturation in the
    // matrices depends on them.
    fillElementPorePressure(element, pw);
    fillElementNodeValues(svAc(1), element, pg, n);
    if (!fillInterfaceMaps(element->type(), n, Tb, Tt, T))
        return FemError;
    // Saturation and its slope at the mid-plane nodes.
    const arma::vec pc = T * (pg - pw);
    arma::vec swNodes(pc.n_elem), dswNodes(pc.n_elem);
    // The material is evaluated at the mid-plane nodes and the results are interpolated, not the
    // pressures. With N = (0.5, 0.5), nodal saturations of 1.0 and 0.6 give 0.8 at the point,
    // whatever the curve does in between.
    for (arma::uword j = 0; j < pc.n_elem; ++j) {
        swNodes(j) = mat->waterSaturation(element, nullptr, -1, pc(j));
        dswNodes(j) = mat->derivativeWaterSaturation(element, nullptr, -1, pc(j));
    }
    OvGaussAccessor* swAc = gaussAttrAc(GaussWaterSaturation);
    for (int i = 0; i < rule->numPoints(); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        const double t = width.at(xi, i);
        P->shapeValues(xi, N);
        G->jacobian(xi, Xm, J, true);
        const double dV = axisymmetricFactor(element, X, N) * G->scaledJacobianDet(J) * w * t;
        const double sw = arma::dot(N, swNodes), dsw = arma::dot(N, dswNodes);
        // Stored on each pass, whichever arrays were requested; without the accessor the step is
        // skipped.
        if (swAc)
            swAc->setValue(element, i, &sw);
        if (wantC) {
            if (!fillTwoPhaseCapacityBlocks(element, &xi, i, Cww, Cwg, Cgw, Cgg, N, sw, dsw, dV))
                return FemError;
            // Adds straight into Ce at the positions wp and gp, so the four blocks must belong to
            // this point alone.
            fillDampingMatrix(element, Ce, Cww, Cwg, Cgw, Cgg, wp, gp);
        }
        if (!wantK && !wantF)
            continue;
        fillGradientMatrix(P, xi, X, scratch, J, B);
        // The coefficients depend on the saturation just interpolated and have to be set before
        // the flow matrices, which multiply by them.
        fillFlowCoefficients(element, c, &xi, i, N, sw);
        fillTwoPhaseFlowMatrices(element, Kw, Kg, B, c, N, dV);
        if (wantK)
            fillStiffnessMatrix(element, Ke, Kw, Kg, wp, gp);
        if (wantF)
            fillInternalForceVector(element, Fe, Kw, Kg, pw, pg, wp, gp);
    }
    // Non-finite values from any point end up in the sums, so one test after the loop finds them.
    return finiteResult(element, (!wantK || Ke.is_finite()) && (!wantC || Ce.is_finite()) &&
                                     (!wantF || Fe.is_finite()));
}
