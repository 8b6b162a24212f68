/*
 * Models flow along bar elements whose conductivity depends on the nodal pressures and on a pipe
 * diameter stored at the integration points. The diameters are written from the material while the
 * attributes are loaded, so they exist before any element is evaluated. fillElementData then
 * passes over the points to sum the element's flow, hands the finished flow to the material's
 * regime check, and passes again for stiffness and internal force. The stiffness takes the tangent
 * conductivity and the force the ordinary one.
 */
#include "hydraulics/OvpHydraulicPipe.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "hydraulics/OvpHydraulicFlow.h"
#include "materials/OvpMaterialPipeFlow.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvGaussAccessor.h"
#include "shape/OvShape.h"

namespace {

using namespace OvpHydraulicDescription;

// Works on copies, so the base map stays as it is. The base's integration point attributes are
// kept and the diameter and its old-state partner appended as 4 and 5.
QMap<QString, QVariant> hydraulicPipeDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_BAR2, OV_BAR3}));
    Common::ValueList gaussAttributes = Common::valueList(base.value("gaussAttributes"));
    gaussAttributes << value(4, "Dp", "Pipe diameter", "m", {shape(0, -1, -1, false, 2)}, always())
                    << stateReference(5, 4);
    d.insert("gaussAttributes", QVariant::fromValue(gaussAttributes));
    return d;
}

}  // namespace

OvpHydraulicPipe::~OvpHydraulicPipe() = default;

const QMap<QString, QVariant>* OvpHydraulicPipe::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = hydraulicPipeDescription(*OvpHydraulic::physicsMetaDataMap());
    return &description;
}

// The coordinates and shape values of the base signature are not used; a bar needs just the
// Jacobian. That is why fillElementData can pass an empty scratch vector.
double OvpHydraulicPipe::fillGradientMatrix(const OvShape* shape, const arma::Col<double>& natural,
                                            const arma::Mat<double>&, const arma::Col<double>&,
                                            const arma::Mat<double>& J, arma::Mat<double>& B)
{
    return OvpHydraulicWrapper::gradient(shape, natural, J, B);
}

// Returns null without logging, so that the diameter setup can pass over unsuitable elements
// quietly. Use loadedMaterial where the user should see the reason.
const OvpMaterialPipeFlow* OvpHydraulicPipe::pipeMaterial(const OvElement* element) const
{
    const auto* m = dynamic_cast<const OvpMaterialPipeFlow*>(material(element));
    return m && m->typeName() == QLatin1String("pipeFlow") ? m : nullptr;
}

const OvpFemPhysicsCommonMaterial* OvpHydraulicPipe::loadedMaterial(const OvElement* element) const
{
    const OvpMaterialPipeFlow* m = pipeMaterial(element);
    if (!m)
        logger().log(ErrorLevel, QStringLiteral("%1: Pipe element %2 needs a pipeFlow material.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(element->id() + 1));
    return m;
}

bool OvpHydraulicPipe::checkLoadedData()
{
    if (!OvpHydraulic::checkLoadedData())
        return false;
    // With isoParametric on, the pressure shape has as many nodes as the cell, so bar3 needs no
    // search.
    if (isoParametric())
        return true;
    // Its linear pressure shape has two nodes, its dof map three.
    const OvCellGroupSet* groups = meshGroupSet();
    // No group set counts as no cells, and the check passes.
    const int n = groups ? groups->numCells() : 0;
    for (int i = 0; i < n; ++i) {
        const OvCell* c = groups->cell(i);
        if (!c || c->type() != OV_BAR3)
            continue;
        logger().log(ErrorLevel, QStringLiteral("%1: Pipe elements of type bar3 need isoParametric true.")
                                     .arg(QString::fromLatin1(pluginName())));
        return false;
    }
    return true;
}

bool OvpHydraulicPipe::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes)
{
    // The order matters: the base call sets up the accessors that initPipeDiameterAttributes
    // writes through, and a failure there skips the initialisation.
    return OvpHydraulic::checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes) &&
           initPipeDiameterAttributes();
}

bool OvpHydraulicPipe::initPipeDiameterAttributes()
{
    const OvCellGroupSet* groups = meshGroupSet();
    const int n = groups ? groups->numCells() : 0;
    arma::vec xi;
    for (int c = 0; c < n; ++c) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(c));
        // The static cast leaves a null cell null, so testing afterwards is enough. Inactive
        // elements receive no diameter here.
        if (!e || !e->isActive() || (e->type() != OV_BAR2 && e->type() != OV_BAR3))
            continue;
        // Another material is refused when the data are checked.
        const OvpMaterialPipeFlow* m = pipeMaterial(e);
        const OvIntegrationRule* rule = elementIntegrationRule(e->type());
        if (!m || !rule)
            continue;
        for (int i = 0; i < rule->numPoints(); ++i) {
            double w = 0.0;
            rule->integrationPoint(i, xi, &w);
            const double d = m->pipeDiameter(e, &xi, i);
            // Current and old diameter start equal, so the first step sees no change of diameter.
            // An attribute without an accessor is skipped.
            for (int k : {GaussDiameter, GaussOldDiameter})
                if (OvGaussAccessor* ac = gaussAttrAc(k))
                    ac->setValue(e, i, &d);
        }
    }
    return true;
}

void OvpHydraulicPipe::fillPipeCapacityMatrix(const OvElement*, arma::Mat<double>& S, double M,
                                              const arma::Col<double>& N, double factor)
{
    // A modulus of zero stands for no storage and would otherwise divide by zero. S still gets its
    // full size because the caller adds it to C.
    if (M == 0.0) {
        S.zeros(N.n_elem, N.n_elem);
        return;
    }
    // A consistent matrix, not lumped: N = (0.5, 0.5), factor 2 and M = 4 give 0.25 * 0.5 = 0.125
    // in all four entries.
    S = N * N.t() * (factor / M);
}

void OvpHydraulicPipe::fillPipeFlowMatrix(const OvElement*, arma::Mat<double>& K, const arma::Mat<double>& B, double k,
                                          const arma::Col<double>&, double factor)
{
    // For a two-node bar with B = (-0.5, 0.5), k = 6 and factor 2 the entries are 0.25 * 12 = 3 on
    // the diagonal and -3 off it. The unused arguments leave room for overrides.
    K = B.t() * B * (k * factor);
}

OvpFemPhysics::FemResultType OvpHydraulicPipe::fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                                               OvpFemVectorSet& vectors)
{
    const OvpMaterialPipeFlow* m = pipeMaterial(element);
    const OvShape* G = element->shape();
    const OvShape* P = pressureShape(element);
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!m) {
        // Called for its log entry alone; the result is already known to be null.
        loadedMaterial(element);
        return FemError;
    }
    if (!G || !P || !rule)
        return FemError;
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    const bool wantF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, true);
    arma::mat& C = matrices.useMatrix(OVP_FEM_C_MATRIX, true, true);
    arma::vec& F = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    const int n = P->numFunctions();
    OvGaussAccessor* diameter = gaussAttrAc(GaussDiameter);
    arma::mat X, J, B, S, K1, K2;
    arma::vec xi, N, scratch, p, q(n, arma::fill::zeros);
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // The stiffness needs the pressures too, since both conductivities are evaluated from them.
    if (wantK || wantF)
        fillElementPorePressure(element, p);
    // First pass: the capacity and the element's flow under the current conductivity.
    for (int i = 0; i < rule->numPoints(); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        P->shapeValues(xi, N);
        G->jacobian(xi, X, J, true);
        const double detJ = G->scaledJacobianDet(J);
        if (wantC) {
            fillPipeCapacityMatrix(element, S, m->interfaceBiotModulus(element, &xi, i), N, detJ * w);
            C += S;
        }
        // When just C is wanted, p was never filled, so the flow part below must not run.
        if (!wantK && !wantF)
            continue;
        fillGradientMatrix(P, xi, X, scratch, J, B);
        // The natural coordinate runs from -1 to 1, so twice the Jacobian determinant is the
        // length: a straight 3 m bar with a centred middle node has detJ = 1.5.
        const double k = m->pipeConductivity(element, &xi, i, diameter, p, 2.0 * detJ);
        fillPipeFlowMatrix(element, K1, B, k, N, detJ * w);
        // Sums the nodal flow over the points; q is complete only after this loop.
        q += K1 * p;
    }
    if (wantF) {
        // A loop of its own because the regime check takes the flow of the whole element, not the
        // partial sum at one point. It is skipped when just the stiffness is requested.
        for (int i = 0; i < rule->numPoints(); ++i) {
            double w = 0.0;
            rule->integrationPoint(i, xi, &w);
            m->ckeckFlowRegime(element, &xi, i, diameter, q);
        }
    }
    // Second pass: the tangent stiffness and the internal flow.
    for (int i = 0; i < rule->numPoints() && (wantK || wantF); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        P->shapeValues(xi, N);
        G->jacobian(xi, X, J, true);
        const double detJ = G->scaledJacobianDet(J);
        fillGradientMatrix(P, xi, X, scratch, J, B);
        const double L = 2.0 * detJ;
        const double k = m->pipeConductivity(element, &xi, i, diameter, p, L);
        // Since k itself varies with p, the derivative of K1 * p is not K1. The tangent value goes
        // into K for the iteration, while F keeps k so that the balance is that of the actual
        // flow.
        const double kt = m->pipeTangentConductivity(element, &xi, i, diameter, p, L);
        fillPipeFlowMatrix(element, K1, B, k, N, detJ * w);
        fillPipeFlowMatrix(element, K2, B, kt, N, detJ * w);
        if (wantK)
            K += K2;
        if (wantF)
            F += K1 * p;
    }
    // Checks requested arrays alone, so a non-finite conductivity is reported for this element
    // instead of spreading into the global system.
    return finiteResult(element, (!wantK || K.is_finite()) && (!wantC || C.is_finite()) &&
                                     (!wantF || F.is_finite()));
}
