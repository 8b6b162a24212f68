/*
 * Evaluates quad4 flow elements without integrating shape functions: a quad is reduced to seven
 * scale-free shape numbers, and two networks map these to the entries of a unit storage and a unit
 * conductivity matrix. Material values averaged over the integration points, the thickness and,
 * for storage, the area then scale the unit matrices. The networks are created empty in the
 * constructor and must be loaded by checkAndLoadPrivateData before fillElementData can run. The
 * symmetry and zero row sums of the conductivity matrix are imposed here rather than learned.
 */
#include "hydraulics/OvpHydraulicNeuralNetwork.h"

#include "materials/OvpHydraulicMaterial.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "physics/OvpFemNeuralNetwork.h"

#include <cmath>

namespace {

// Quadrant shifts for fast_atan2.
const double kPi = 3.141592653589793;
const double kHalfPi = 1.5707963267948966;

}  // namespace

OvpHydraulicNeuralNetwork::OvpHydraulicNeuralNetwork(const char* type, OvSimulationData* simulationData,
                                                     const QString& id, const QString& typeName,
                                                     const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                                     const OvLogCategory& logger)
    : OvpHydraulic(type, simulationData, id, typeName, materialFactory, logger),
      _netK(new OvpFemNeuralNetwork(logger)), _netC(new OvpFemNeuralNetwork(logger))
{
}

// Defined here, where OvpFemNeuralNetwork is a complete type; the header just forward-declares it,
// and unique_ptr could not delete it there.
OvpHydraulicNeuralNetwork::~OvpHydraulicNeuralNetwork() = default;

const QMap<QString, QVariant>* OvpHydraulicNeuralNetwork::physicsMetaDataMap() const
{
    // Runs once. The inserts replace the base entries for dimension and cell types, which limits
    // the physics to the plane four-node elements that shapeDescriptor can measure.
    static const QMap<QString, QVariant> description = [this] {
        QMap<QString, QVariant> d = *OvpHydraulic::physicsMetaDataMap();
        d.insert("dimension", QVariant::fromValue(OvpFemPhysicsCommon::IntList{2}));
        d.insert("cellTypes", QVariant::fromValue(OvpFemPhysicsCommon::IntList{OV_QUAD4}));
        d.insert("keys", QStringList{QStringLiteral("netK"), QStringLiteral("netC")});
        return d;
    }();
    return &description;
}

bool OvpHydraulicNeuralNetwork::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpHydraulic::checkAndLoadPrivateData(table))
        return false;
    const QString plugin = QString::fromLatin1(pluginName());
    const struct {
        const char* key;
        OvpFemNeuralNetwork* net;
        int outputs;
    } nets[] = {{"netK", _netK.get(), 6}, {"netC", _netC.get(), 8}};
    // Seven inputs match the length of the shape descriptor. Six outputs are the free entries of a
    // symmetric 3 x 3 block, eight those of a symmetric 4 x 4 matrix with two entries fixed.
    // Changing a layout in fillElementData means changing these counts.
    for (const auto& n : nets) {
        // An absent network would first show at the first element.
        if (!loadNeuralNetworkData(table, n.key, n.net) || n.net->numInputs() != 7 ||
            n.net->numOutputs() != n.outputs) {
            logger().log(ErrorLevel,
                         QStringLiteral("%1: Error loading %2 data in checkAndLoadPrivateData().").arg(plugin, n.key));
            return false;
        }
    }
    return true;
}

double OvpHydraulicNeuralNetwork::fast_atan(double z)
{
    // Meant for |z| up to 1, which fast_atan2 ensures. For z = 0.5 it gives 0.3927 + 0.25 *
    // 0.27785 = 0.4622, where the exact value is 0.4636.
    const double a = std::abs(z);
    return 0.7853981633974483 * z - z * (a - 1.0) * (0.2447 + 0.0663 * a);
}

double OvpHydraulicNeuralNetwork::fast_atan2(double y, double x)
{
    const double ax = std::abs(x), ay = std::abs(y);
    // The polynomial sees the smaller magnitude over the larger one.
    if (ax > ay) {
        // For y = 1, x = -2 the polynomial gives t = -0.4622, and adding pi moves it to the second
        // quadrant: 2.6794.
        const double t = fast_atan(y / x);
        if (x >= 0.0)
            return t;
        return y >= 0.0 ? t + kPi : t - kPi;
    }
    // Uses atan(y / x) = pi/2 - atan(x / y), with the sign of y. When both arguments are zero the
    // quotient is NaN, which fillElementData catches through d.is_finite().
    const double t = fast_atan(x / y);
    return y >= 0.0 ? kHalfPi - t : -kHalfPi - t;
}

double OvpHydraulicNeuralNetwork::fast_acos(double x)
{
    // The polynomial covers 0 to 1; negative arguments use acos(x) = pi - acos(|x|). For x = -0.5,
    // r = 1.0472 and the result is r - 2r + pi = 2.0944. A magnitude above 1 yields NaN.
    const double a = std::abs(x);
    const double n = x < 0.0 ? 1.0 : 0.0;
    const double r = std::sqrt(1.0 - a) * (((-0.0187293 * a + 0.074261) * a - 0.2121144) * a + 1.5707288);
    return r - 2.0 * n * r + n * 3.14159265358979;
}

void OvpHydraulicNeuralNetwork::shapeDescriptor(const arma::Mat<double>& X, arma::Col<double>& d, double& area)
{
    auto P = [&](int i) { return arma::vec2{X(i, 0), X(i, 1)}; };
    // Counter-clockwise or not, the same element.
    area = 0.0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        area += 0.5 * (X(i, 0) * X(j, 1) - X(j, 0) * X(i, 1));
    }
    area = std::abs(area);
    const double sA = std::sqrt(area);
    const arma::vec2 p0 = P(0), p1 = P(1), p2 = P(2), p3 = P(3);
    d.set_size(7);
    // Dividing by the root of the area removes the size: a 2 by 1 rectangle gives 1.414, 0.707,
    // 1.414 at any scale. The order of the entries is the networks' input order and must stay as
    // trained.
    d(0) = arma::norm(p1 - p0) / sA;
    d(1) = arma::norm(p2 - p1) / sA;
    d(2) = arma::norm(p3 - p2) / sA;
    // The direction of the first edge makes the descriptor depend on the element's rotation and on
    // which node comes first.
    d(3) = fast_atan2(p1(1) - p0(1), p1(0) - p0(0));
    // Angles at nodes 0, 1 and 2, each between the two edges that meet there.
    d(4) = fast_acos(arma::norm_dot(p1 - p0, p3 - p0));
    d(5) = fast_acos(arma::norm_dot(p2 - p1, p0 - p1));
    d(6) = fast_acos(arma::norm_dot(p3 - p2, p1 - p2));
}

OvpFemPhysics::FemResultType OvpHydraulicNeuralNetwork::fillElementData(const OvElement* element,
                                                                        OvpFemMatrixSet& matrices,
                                                                        OvpFemVectorSet& vectors)
{
    const OvpHydraulicMaterial* material = hydraulicMaterial(element);
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!material || !rule || rule->numPoints() == 0)
        return FemError;
    const bool wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& Km = matrices.useMatrix(OVP_FEM_K_MATRIX, true, material->permeabilityStiffnessIsSymmetric());
    arma::mat& Cm = matrices.useMatrix(OVP_FEM_C_MATRIX, true, true);

    const double t = thickness(element, nullptr, -1);
    arma::mat X;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    arma::vec d, N;
    double A = 0.0;
    shapeDescriptor(X, d, A);
    auto refuse = [&] {
        logger().log(ErrorLevel, QStringLiteral("%1: Neural network element %2 cannot be evaluated.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(element->id() + 1));
        return FemError;
    };
    // Written as a negation so that a NaN area is refused along with zero. Coincident neighbouring
    // nodes show up as non-finite entries of d.
    if (!(A > 0.0) || !d.is_finite())
        return refuse();
    const int nG = rule->numPoints();
    const int dim = nodeDim();
    const double f = axisymmetricFactor(element, X, N);
    if (wantC) {
        double S = 0.0;
        for (int g = 0; g < nG; ++g)
            S += material->porosity(element, nullptr, g) / material->waterBulkModulus(element, nullptr, g) +
                 material->poreCompressibility(element, nullptr, g);
        S /= nG;
        arma::vec c(8);
        if (!_netC->predict(d, c))
            return refuse();
        // The integral of N0 N2, or N1 N3, over a bilinear quad of unit area. The product is even
        // in both natural coordinates, so the linear part of the Jacobian determinant drops out
        // and 1/36 holds for distorted quads as well.
        const double o = 1.0 / 36.0;
        const arma::mat Cu{{c(0), c(1), o, c(2)}, {c(1), c(3), c(4), o}, {o, c(4), c(5), c(6)}, {c(2), o, c(6), c(7)}};
        Cm = Cu * (f * S * A * t);
    }
    if (wantK || wantF) {
        // The conductivity is reduced to one isotropic number: diagonal entries 2 and 4 with a
        // unit weight of 10 give 6 / (2 * 10) = 0.3. Anisotropy does not reach the element matrix.
        double k = 0.0;
        arma::mat K;
        for (int g = 0; g < nG; ++g) {
            conductivity(*material, element, nullptr, g, K);
            k += arma::trace(K) / (dim * material->gammaWater(element, nullptr, g));
        }
        k /= nG;
        arma::vec kn(6);
        if (!_netK->predict(d, kn))
            return refuse();
        // Row sums of the predicted 3 x 3 block. Their negatives fill the last row and column, so
        // all rows sum to zero and a uniform pressure causes no flow.
        const double r0 = kn(0) + kn(1) + kn(2), r1 = kn(1) + kn(3) + kn(4), r2 = kn(2) + kn(4) + kn(5);
        const arma::mat Ku{{kn(0), kn(1), kn(2), -r0},
                           {kn(1), kn(3), kn(4), -r1},
                           {kn(2), kn(4), kn(5), -r2},
                           {-r0, -r1, -r2, r0 + r1 + r2}};
        // No area factor, unlike the storage: in the plane, squared gradients shrink with the area
        // just as the integral grows.
        const arma::mat Ke = Ku * (f * k * t);
        if (wantK)
            Km = Ke;
        if (wantF) {
            arma::vec p;
            fillElementPorePressure(element, p);
            Fi = Ke * p;
        }
    }
    return FemOk;
}
