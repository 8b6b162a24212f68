/*
 * Computes the stress of a linear medium from a bulk modulus alone. The constitutive update asks
 * tangentModulus for the matrix and multiplies the strain increment by the same matrix that it
 * hands back, so stress and stiffness agree. Both reach the bulk modulus through
 * fluidCompressibility, which also replaces a zero input.
 */
#include "OvpMaterialFluid.h"

#include "OvpGaussVector.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> materialFluidDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert("properties", QVariant::fromValue(Common::ValueList{
                               value(0, "Bf", "Fluid compressibility", "1/kPa", {shape(0)}, always())}));
    return d;
}

}  // namespace

OvpMaterialFluid::OvpMaterialFluid(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpMechanicalMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialFluid::instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                        const OvLogCategory& logger)
{
    return new OvpMaterialFluid(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialFluid::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = materialFluidDescription();
    return &description;
}

// The result is meant to be inverted: Bf = 5e-7 gives K = 2e6 kPa, and Bf = 0 gives K = 1e25
// instead of a division by zero.
double OvpMaterialFluid::fluidCompressibility(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    const double bf = propertyAc(Compressibility)->scalarValueAt(e, coords, ip);
    return bf == 0.0 ? 1e-25 : bf;
}

bool OvpMaterialFluid::checkLoadedData(const OvElement* e) const
{
    // Zero passes here because fluidCompressibility substitutes a tiny value for it; NaN and
    // infinity do not.
    const double bf = propertyAc(Compressibility)->scalarValueAt(e, nullptr, 0);
    // A negative compressibility would make the stiffness indefinite.
    if (!(std::isfinite(bf) && bf >= 0.0)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error fluid compressibility must not be negative.").arg(typeName()));
        return false;
    }
    return true;
}

void OvpMaterialFluid::tangentModulus(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                      const arma::Col<double>* coords, unsigned int mask, unsigned int ps) const
{
    const arma::uword n = OvpMechanicalUtils::componentCount(mask);
    // Reallocates only when the size is wrong, so a matrix reused between points keeps its memory.
    if (D.n_rows != n || D.n_cols != n)
        D.zeros(n, n);
    OvpMechanicalUtils::elasticMatrixFromBulkShear(D, 1.0 / fluidCompressibility(e, coords, mp->ip), 0.0, mask,
                                                   ps != 0);
}

// The law is linear, so one evaluation is exact for a strain increment of any size and no
// iteration is needed.
bool OvpMaterialFluid::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                   const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                                   const arma::Col<double>&, unsigned int mask, bool ps) const
{
    const int n = OvpMechanicalUtils::componentCount(mask);
    const int ip = mp->ip;
    auto read = [&](int code) { return arma::vec(mp->savedAc(code)->valueAt(e, ip, coords), n); };
    const arma::vec eps0 = read(OvpMechanicPoint::oldStrain);
    const arma::vec sig0 = read(OvpMechanicPoint::oldStress);
    const arma::vec sigR = read(OvpMechanicPoint::residualStress);
    const arma::vec eps = read(OvpMechanicPoint::newStrain);
    tangentModulus(e, D, mp, coords, mask, ps);
    // The residual stress is added on top of the old stress in each call. Outside plane stress, K
    // = 2e6 and a volumetric strain increment of 1e-6 add 2 kPa to every normal component.
    const arma::vec sig = sig0 + D * (eps - eps0) + sigR;
    // This output is optional. It gets a constant 1.0, as there is no yield limit to compare the
    // stress with.
    if (OvGaussAccessor* ysr = mp->savedAc(OvpMechanicPoint::newYSR))
        ysr->setScalarValue(e, ip, 1.0);
    return OvpGaussVector::writeVector(mp->savedAc(OvpMechanicPoint::newStress), e, ip, sig);
}
