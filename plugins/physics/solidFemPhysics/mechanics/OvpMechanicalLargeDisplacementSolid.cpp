#include "OvpMechanicalLargeDisplacementSolid.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"
#include "shape/OvShape.h"
#include "thread/OvThreadManager.h"

#include <algorithm>
#include <bitset>
#include <stdexcept>

namespace {

using Common = OvpFemPhysicsCommon;

// The strain vector of a symmetric tensor in the components of the mask.
void tensorToStrain(const arma::mat& E, arma::vec& strain, unsigned int mask)
{
    const int k = int(std::bitset<6>(mask & 63u).count());
    strain.zeros(k == 6 ? 6 : 4);
    strain(0) = E(0, 0);
    strain(1) = E(1, 1);
    strain(2) = E(2, 2);
    strain(3) = 2.0 * E(0, 1);
    if (k == 6) {
        strain(4) = 2.0 * E(0, 2);
        strain(5) = 2.0 * E(1, 2);
    }
}

arma::mat stressTensor(const arma::vec& S, int d)
{
    if (d == 3)
        return {{S(0), S(3), S(4)}, {S(3), S(1), S(5)}, {S(4), S(5), S(2)}};
    return {{S(0), S(3), 0.0}, {S(3), S(1), 0.0}, {0.0, 0.0, S(2)}};
}

}  // namespace

OvpMechanicalLargeDisplacementSolid::OvpMechanicalLargeDisplacementSolid(
    const char* typeName, OvSimulationData* simulation, const QString& id, const QString& description,
    const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger)
    : OvpMechanicalSolid(typeName, simulation, id, description, materialFactory, logger)
{
}

OvpMechanicalLargeDisplacementSolid::~OvpMechanicalLargeDisplacementSolid() = default;

const QMap<QString, QVariant>* OvpMechanicalLargeDisplacementSolid::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpMechanicalSolid::physicsMetaDataMap();
        // Each worker has its own deformation gradient besides the solid's
        // per-thread material point: the parallel element loop is kept.
        d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_TRI3, OV_TRI6, OV_QUAD4, OV_QUAD8, OV_QUAD9,
                                                                  OV_TET4, OV_TET10, OV_HEX8, OV_HEX20, OV_HEX27}));
        Common::AttributeList attributes = Common::attributeList(d.value("attributes"));
        Common::Attribute reference;
        reference.id = LargeDisplacementReference;
        reference.name = QStringLiteral("largeDisplacementReference");
        reference.type = 4;
        reference.defaultValue = QStringLiteral("totalLagrangian");
        attributes << reference;
        d.insert("attributes", QVariant::fromValue(attributes));
        return d;
    }();
    return &description;
}

QString OvpMechanicalLargeDisplacementSolid::largeDisplacementReference() const
{
    return attribute(LargeDisplacementReference).toString();
}

double OvpMechanicalLargeDisplacementSolid::fillBuMatrix(const OvElement*, const OvShape*, const arma::vec&,
                                                         const arma::mat&, const arma::vec&, const arma::mat&,
                                                         arma::mat&)
{
    return 0.0;
}

bool OvpMechanicalLargeDisplacementSolid::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes,
                                                                         LuaTable& gaussAttributes)
{
    if (!OvpMechanicalSolid::checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes))
        return false;
    F_.assign(1, arma::zeros(3, 3));
    mechanicPoint()->F = &F_[0];
    mechanicPoint()->updatedLD = largeDisplacementReference() == QLatin1String("updatedLagrangian");
    return true;
}

bool OvpMechanicalLargeDisplacementSolid::beforeElementStiffnessLoop(OvpFemMatrixSet& matrices,
                                                                     OvpFemVectorSet& vectors)
{
    if (!OvpMechanicalSolid::beforeElementStiffnessLoop(matrices, vectors))
        return false;
    F_.resize(size_t(std::max(OvThreadManager::maxWorkerThreads(), 0)) + 1, arma::zeros(3, 3));
    mechanicPoint()->F = &F_[0];  // the resize may have moved it
    return true;
}

arma::mat& OvpMechanicalLargeDisplacementSolid::deformationGradient()
{
    const int id = OvThreadManager::currentId();
    arma::mat& F = F_[id > 0 && size_t(id) < F_.size() ? size_t(id) : 0];
    mechanicPoint()->F = &F;
    return F;
}

void OvpMechanicalLargeDisplacementSolid::GreenLagrangeStrain(const arma::mat& F, arma::vec& strain,
                                                              unsigned int mask)
{
    tensorToStrain(0.5 * (F.t() * F - arma::eye(3, 3)), strain, mask);
}

void OvpMechanicalLargeDisplacementSolid::EulerAlmansiStrain(const arma::mat& F, arma::vec& strain,
                                                             unsigned int mask)
{
    // No approximate inverse: a singular F is an error, raised to the caller.
    const arma::mat Fi = arma::solve(F, arma::eye(3, 3), arma::solve_opts::no_approx);
    tensorToStrain(0.5 * (arma::eye(3, 3) - Fi.t() * Fi), strain, mask);
}

void OvpMechanicalLargeDisplacementSolid::LogarithmStrain(const arma::mat& F, arma::vec& strain, unsigned int mask)
{
    arma::vec lambda;
    arma::mat V;
    arma::eig_sym(lambda, V, arma::mat(F.t() * F));
    tensorToStrain(0.5 * V * arma::diagmat(arma::log(lambda)) * V.t(), strain, mask);
}

void OvpMechanicalLargeDisplacementSolid::CauchyStress(const arma::vec& S, arma::vec& sigma, const arma::mat& F,
                                                       int d)
{
    if (d != 2 && d != 3)
        return;
    const arma::mat T = F * stressTensor(S, d) * F.t() / arma::det(F);
    sigma(0) = T(0, 0);
    sigma(1) = T(1, 1);
    sigma(2) = T(2, 2);
    sigma(3) = T(0, 1);
    if (d == 3) {
        sigma(4) = T(0, 2);
        sigma(5) = T(1, 2);
    }
}

void OvpMechanicalLargeDisplacementSolid::NLStressStateMatrix(const arma::vec& sigma, arma::mat& S,
                                                              const arma::mat&, int d)
{
    const arma::uword n = d == 3 ? 9 : 5;
    if (S.n_rows < n || S.n_cols < n)
        throw std::logic_error("NLStressStateMatrix: the stress matrix is too small");
    S.zeros();
    const arma::mat T = stressTensor(sigma, d);
    if (d == 3) {
        for (int b = 0; b < 3; ++b)
            S.submat(3 * b, 3 * b, 3 * b + 2, 3 * b + 2) = T;
        return;
    }
    S.submat(0, 0, 1, 1) = T.submat(0, 0, 1, 1);
    S.submat(2, 2, 3, 3) = T.submat(0, 0, 1, 1);
    S(4, 4) = sigma(2);
}

OvpFemPhysics::FemResultType OvpMechanicalLargeDisplacementSolid::fillElementData(const OvElement* element,
                                                                                  OvpFemMatrixSet& matrices,
                                                                                  OvpFemVectorSet& vectors)
{
    const auto* material = dynamic_cast<const OvpMechanicalMaterial*>(this->material(element));
    if (!material) {
        logger().log(ErrorLevel, QStringLiteral("%1: Element '%2' has no mechanical material.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(element->id() + 1));
        return FemError;
    }
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantFe = vectors.containsType(OVP_FEM_FORCE_VECTOR);
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::vec& Fe = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    const int d = nodeDim();
    const bool constantWidth = d != 2 || !propertyAc(PlaneWidth) || constantProperty(PlaneWidth);
    double t = constantWidth ? planeWidth(element, nullptr, -1) : 1.0;
    const OvShape* shape = element->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!shape || !rule)
        return FemError;
    const int n = element->numNodes();
    arma::mat X0, x, J0, Jx;
    element->fillNodeMatrix(nodeAc(), X0, false, FILL_NODES);
    arma::vec u;
    fillElementDisplacements(element, u);
    x = X0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < d; ++i)
            x(j, i) += u(j * d + i);
    const int g = d == 2 ? 5 : d * d;
    // Sized once per element: the products below take no memory per point.
    arma::mat BL(2 * d, n * d), G(g, n * d), S(g, g), DB(2 * d, n * d), SG(g, n * d), &D = dep();
    if (D.n_rows != arma::uword(2 * d) || D.n_cols != arma::uword(2 * d))
        D.set_size(2 * d, 2 * d);
    arma::vec nat, N, strain, f(n * d);
    const bool updated = largeDisplacementReference() == QLatin1String("updatedLagrangian");
    const arma::vec times = timeSim();
    const unsigned int mask = stress_state();
    OvpMechanicPoint* mp = mechanicPoint();
    arma::mat& F = deformationGradient();
    const bool bodyForce = wantFe && attribute(EnabledBodyForce).toBool();
    for (int i = 0; i < rule->numPoints(); ++i) {
        mp->ip = i;
        double w = 0.0;
        rule->integrationPoint(i, nat, &w);
        if (!constantWidth)
            t = planeWidth(element, &nat, i);
        shape->jacobian(nat, X0, J0, true);
        shape->jacobian(nat, x, Jx, true);
        shape->shapeValues(nat, N);
        const double j0 = shape->scaledJacobianDet(J0);
        // The reference cell must not be inverted: F would be measured from
        // a mirror image.
        if (!checkJacobianDet(element, j0, i))
            return FemResultType(1);
        if (!fillDeformationGradient(element, X0, x, N, J0, Jx, F) ||
            !material->updateDeformationGradient(F, element, &nat, i, isPlaneStress()))
            return FemResultType(1);
        // The factor of this point, also when only the body force is asked for.
        const double c = updated ? axisymmetricFactor(element, x, N) * j0 * w * t * arma::det(F)
                                 : axisymmetricFactor(element, X0, N) * j0 * w * t;
        if (wantK || wantFi) {
            const arma::mat& Xc = updated ? x : X0;
            const arma::mat& Jc = updated ? Jx : J0;
            fillBLMatrix(element, shape, nat, Xc, N, Jc, BL, F);
            fillBNLMatrix(element, shape, nat, Xc, N, Jc, G, F);
            if (updated)
                EulerAlmansiStrain(F, strain, mask);
            else
                GreenLagrangeStrain(F, strain, mask);
            mp->savedAc(OvpMechanicPoint::newStrain)->setValue(element, i, strain.memptr());
            if (!material->mechanicalConstitutiveModel(element, D, mp, &nat, times, mask, isPlaneStress())) {
                logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model.")
                                               .arg(QString::fromLatin1(pluginName())));
                return FemResultType(1);
            }
            const arma::vec sigma(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(element, i, &nat), 2 * d);
            // Products of two factors, the scale on the transpose: added in place.
            if (wantK) {
                NLStressStateMatrix(sigma, S, F, d);
                DB = D * BL;
                SG = S * G;
                K += (c * BL.t()) * DB;
                K += (c * G.t()) * SG;
            }
            if (wantFi)
                Fi += (c * BL.t()) * sigma;
        }
        if (bodyForce) {
            fillBodyForce(element, &nat, i, f, N, c);
            Fe += f;
        }
    }
    return FemOk;
}

bool OvpMechanicalLargeDisplacementSolid::updateElementStresses(const OvElement* e)
{
    const auto* material = dynamic_cast<const OvpMechanicalMaterial*>(this->material(e));
    const OvShape* shape = e->shape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    if (!material || !shape || !rule)
        return false;
    const int d = nodeDim();
    const int n = e->numNodes();
    arma::mat X0, x, J0, Jx;
    e->fillNodeMatrix(nodeAc(), X0, false, FILL_NODES);
    arma::vec u, nat, N, strain;
    fillElementDisplacements(e, u);
    x = X0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < d; ++i)
            x(j, i) += u(j * d + i);
    const bool updated = largeDisplacementReference() == QLatin1String("updatedLagrangian");
    const arma::vec times = timeSim();
    const unsigned int mask = stress_state();
    OvpMechanicPoint* mp = mechanicPoint();
    arma::mat& F = deformationGradient();
    for (int i = 0; i < rule->numPoints(); ++i) {
        mp->ip = i;
        double w = 0.0;
        rule->integrationPoint(i, nat, &w);
        shape->jacobian(nat, X0, J0, true);
        shape->jacobian(nat, x, Jx, true);
        shape->shapeValues(nat, N);
        if (!fillDeformationGradient(e, X0, x, N, J0, Jx, F) ||
            !material->updateDeformationGradient(F, e, &nat, i, isPlaneStress()))
            return false;
        if (updated)
            EulerAlmansiStrain(F, strain, mask);
        else
            GreenLagrangeStrain(F, strain, mask);
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(e, i, strain.memptr());
        if (!material->mechanicalConstitutiveModel(e, dep(), mp, &nat, times, mask, isPlaneStress()))
            return false;
    }
    return true;
}
