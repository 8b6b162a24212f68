/*
 * Builds the element matrices and vectors of a coupled two-pressure flow problem. At each
 * integration point fillElementData computes blocks per field pair and scatters them through the
 * position lists wp and fp into arrays that interleave both pressures. Storage, flow and gravity
 * blocks draw their coefficients from one material, which loadedMaterial vets before the loop
 * starts. Flow and gravity use the same constant saturation, so the stiffness does not depend on
 * the pressures and the internal force is that stiffness times the nodal pressures.
 */
#include "hydraulics/OvpHydraulicMultiPhaseFlow.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialMultiPhase.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "shape/OvShape.h"

#include <stdexcept>

namespace {

using namespace OvpHydraulicDescription;

// One text for both the log entry and the exception below.
const char* const kUnsupported = "OvpHydraulicMultiPhaseFlow: Unsuported material.";

// The fixed water saturation of the mobilities.
const double kSaturation = 0.1;

}  // namespace

OvpHydraulicMultiPhaseFlow::~OvpHydraulicMultiPhaseFlow() = default;

const QMap<QString, QVariant>* OvpHydraulicMultiPhaseFlow::physicsMetaDataMap() const
{
    // Built on the first call from a copy of the base map and kept for the whole run, so callers
    // may hold on to the returned pointer.
    static const QMap<QString, QVariant> description =
        withSecondPressure(*OvpHydraulic::physicsMetaDataMap(), "Pc", "fluid", "qwc");
    return &description;
}

const OvpFemPhysicsCommonMaterial* OvpHydraulicMultiPhaseFlow::loadedMaterial(const OvElement* element) const
{
    // The cast gives null for a missing material or one of another class. The type name is tested
    // as well, so a two-phase material registered under a different name is refused too.
    const auto* m = dynamic_cast<const OvpHydraulicMaterialMultiPhase*>(material(element));
    if (m && m->typeName() == QLatin1String("multiPhaseFlow"))
        return m;
    logger().log(ErrorLevel, QString::fromLatin1(kUnsupported));
    return nullptr;
}

const OvpHydraulicMaterialMultiPhase& OvpHydraulicMultiPhaseFlow::pointMaterial(const OvElement* element) const
{
    // The downcast relies on loadedMaterial returning nothing but null or a pointer that passed
    // its dynamic_cast. An override that loosens that check would break it.
    const auto* m = static_cast<const OvpHydraulicMaterialMultiPhase*>(loadedMaterial(element));
    // A reference cannot report a missing material, hence the exception. fillElementData tests
    // loadedMaterial first and returns FemError, so its own calls do not get this far with a wrong
    // material.
    if (!m)
        throw std::runtime_error(kUnsupported);
    return *m;
}

void OvpHydraulicMultiPhaseFlow::FillDofIndexPosition(const OvElement* element, QList<int>& waterPositions,
                                                      QList<int>& fluidPositions)
{
    // Positions are counted over pressure functions, not geometry nodes, since the two shapes may
    // differ in size. Without a pressure shape the count is zero.
    const OvShape* P = pressureShape(element);
    twoFieldPositions(P ? P->numFunctions() : 0, waterPositions, fluidPositions);
}

void OvpHydraulicMultiPhaseFlow::fillElementFluidPorePressure(const OvElement* element, arma::Col<double>& pc)
{
    // Field 1 is the second pressure of a node; field 0 is the water.
    fillElementPressureField(1, element, pc);
}

void OvpHydraulicMultiPhaseFlow::fillStorageCompMatrix(const OvElement* element, const arma::Col<double>* point,
                                                       int ip, arma::Mat<double>& Cww, arma::Mat<double>& Cwf,
                                                       arma::Mat<double>& Cfw, arma::Mat<double>& Cff,
                                                       const arma::Col<double>& N, double dV)
{
    const OvpHydraulicMaterialMultiPhase& m = pointMaterial(element);
    // Storage per unit pressure at this point. With porosity 0.2, bulk modulus 2e6, pore
    // compressibility 1e-7 and dV 0.5 it is (1e-7 + 1e-7) * 0.5 = 1e-7. The bulk modulus must not
    // be zero.
    const double c = (m.porosity(element, point, ip) / m.waterBulkModulus(element, point, ip) +
                      m.poreCompressibility(element, point, ip)) *
                     dV;
    const arma::uword n = N.n_elem;
    massBlock(Cww, N, c, attribute(UseConsistentMatrix).toBool());
    // The empty blocks still need their full n x n size because fillDampingMatrix scatters all
    // four. With Cfw and Cff zero, the second equation has no rate term.
    Cwf.zeros(n, n);
    Cfw.zeros(n, n);
    Cff.zeros(n, n);
}

void OvpHydraulicMultiPhaseFlow::fillFlowMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                                arma::Mat<double>& Ht, arma::Mat<double>& Hc, arma::Mat<double>& Hf,
                                                const arma::Mat<double>& B, double dV)
{
    // The blocks follow from a gas flow driven by the gradient of pw + pc. For scalar Kw = 3, Kg =
    // 1 and gradients 2 (pw) and 5 (pc), water carries 6 and gas 7. The first row gives the total,
    // 4 * 2 + 1 * 5 = 13, and the second the gas alone, 1 * 2 + 1 * 5 = 7.
    arma::mat Kw, Kg;
    mobilities(pointMaterial(element), element, point, ip, kSaturation, Kw, Kg);
    Ht = B.t() * (Kw + Kg) * B * dV;
    Hc = B.t() * Kg * B * dV;
    Hf = Hc;
}

void OvpHydraulicMultiPhaseFlow::fillDampingMatrix(const OvElement*, arma::Mat<double>& Ce, arma::Mat<double> Cww,
                                                   arma::Mat<double> Cwf, arma::Mat<double> Cfw,
                                                   arma::Mat<double> Cff, QList<int> wp, QList<int> fp)
{
    addTwoFieldBlocks(Ce, Cww, &Cwf, &Cfw, Cff, wp, fp);
}

void OvpHydraulicMultiPhaseFlow::fillStiffnessMatrix(const OvElement*, arma::Mat<double>& Ke, arma::Mat<double> Ht,
                                                     arma::Mat<double> Hc, arma::Mat<double> Hf, QList<int> wp,
                                                     QList<int> fp)
{
    // Hc serves as both coupling blocks, so Ke is symmetric whenever Kg is. If the two couplings
    // ever differ, this call and the product in fillInternalForceVector must change together.
    addTwoFieldBlocks(Ke, Ht, &Hc, &Hc, Hf, wp, fp);
}

// Takes Hf before Hc, while fillStiffnessMatrix takes Hc before Hf. All are plain matrices, so the
// compiler will not notice a swap.
void OvpHydraulicMultiPhaseFlow::fillInternalForceVector(const OvElement*, arma::Col<double>& F,
                                                         arma::Mat<double> Ht, arma::Mat<double> Hf,
                                                         arma::Mat<double> Hc, arma::Col<double> pw,
                                                         arma::Col<double> pc, QList<int> wp, QList<int> fp)
{
    // The same block rows as in Ke, multiplied by the nodal pressures, which keeps residual and
    // stiffness consistent.
    addTwoFieldVectors(F, Ht * pw + Hc * pc, Hc * pw + Hf * pc, wp, fp);
}

void OvpHydraulicMultiPhaseFlow::gravitySupplyFluid(const OvElement* element, const arma::Col<double>* point, int ip,
                                                    arma::Col<double>& Gw, arma::Col<double>& Gf,
                                                    arma::Mat<double>& B, double dV)
{
    arma::vec g;
    gravityVector(element, point, ip, g);
    const OvpHydraulicMaterialMultiPhase& m = pointMaterial(element);
    arma::mat Kw, Kg;
    mobilities(m, element, point, ip, kSaturation, Kw, Kg);
    // kg/m3 to g/cm3, as the two-phase physics reads them: rho g in kPa/m.
    const double rw = m.waterDensity(element, point, ip) / 1000.0, rg = m.gasDensity(element, point, ip) / 1000.0;
    // Mirrors the rows of fillFlowMatrix: total flow first, gas second. With Kw = 3, Kg = 1,
    // densities 1 and 0.001 and g = -10, the first flux is 3.001 * -10 = -30.01 and the second
    // -0.01.
    Gw = B.t() * ((rw * Kw + rg * Kg) * g) * dV;
    Gf = B.t() * (Kg * g) * (rg * dV);
}

OvpFemPhysics::FemResultType OvpHydraulicMultiPhaseFlow::fillElementData(const OvElement* element,
                                                                        OvpFemMatrixSet& matrices,
                                                                        OvpFemVectorSet& vectors)
{
    const OvShape* G = element->shape();
    const OvShape* P = pressureShape(element);
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    // The material goes first because its check logs the reason; a missing shape or rule returns
    // the error without a message from here.
    if (!loadedMaterial(element) || !G || !P || !rule)
        return FemError;
    const bool wantFe = vectors.containsType(OVP_FEM_FORCE_VECTOR);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    arma::vec& Fe = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& Ke = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    arma::mat& Ce = matrices.useMatrix(OVP_FEM_C_MATRIX, true, true);
    const int n = P->numFunctions(), d = nodeDim();
    const bool gravity = wantFe && attribute(EnabledGravity).toBool();
    QList<int> wp, fp;
    FillDofIndexPosition(element, wp, fp);
    arma::mat X, J, B(d, n), Cww, Cwf, Cfw, Cff, Ht, Hc, Hf;
    arma::vec xi, N, Ng, pw, pc, Gw, Gf;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // The nodal pressures enter the internal force alone, so they are read once per element and
    // just when it is requested.
    if (wantFi) {
        fillElementPorePressure(element, pw);
        fillElementFluidPorePressure(element, pc);
    }
    VolumePoints points(*this, element, G, P, rule, X);
    for (int i = 0; i < rule->numPoints(); ++i) {
        // Has to come first in the loop: it sets xi, J and the pressure shape values N that the
        // steps below read.
        const double dV = points.at(i, xi, J, N);
        if (wantC) {
            fillStorageCompMatrix(element, &xi, i, Cww, Cwf, Cfw, Cff, N, dV);
            fillDampingMatrix(element, Ce, Cww, Cwf, Cfw, Cff, wp, fp);
        }
        // Storage needs no gradient, so a request for the C matrix alone skips this work.
        if (wantK || wantFi || gravity) {
            // Ng holds the geometry shape values and goes with the node coordinates X. N belongs
            // to the pressure shape and may have fewer entries.
            G->shapeValues(xi, Ng);
            fillGradientMatrix(P, xi, X, Ng, J, B);
        }
        if (wantK || wantFi) {
            fillFlowMatrix(element, &xi, i, Ht, Hc, Hf, B, dV);
            if (wantK)
                fillStiffnessMatrix(element, Ke, Ht, Hc, Hf, wp, fp);
            if (wantFi)
                fillInternalForceVector(element, Fi, Ht, Hf, Hc, pw, pc, wp, fp);
        }
        if (gravity) {
            gravitySupplyFluid(element, &xi, i, Gw, Gf, B, dV);
            addTwoFieldVectors(Fe, Gw, Gf, wp, fp);
        }
    }
    // An array that was not requested cannot fail the element; a NaN or infinity in a requested
    // one is passed on as a failure.
    return finiteResult(element, (!wantK || Ke.is_finite()) && (!wantC || Ce.is_finite()) &&
                                     (!wantFi || Fi.is_finite()) && (!wantFe || Fe.is_finite()));
}
