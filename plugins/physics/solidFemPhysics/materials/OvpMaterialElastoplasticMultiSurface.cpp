#include "OvpMaterialElastoplasticMultiSurface.h"

OvpMaterialElastoplasticMultiSurface::OvpMaterialElastoplasticMultiSurface(int typeIndex, const QString& typeName,
                                                                           const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

bool OvpMaterialElastoplasticMultiSurface::semiImplicitReturnAlgorithm(const OvElement*, arma::Mat<double>&,
                                                                       const OvpMechanicPoint*,
                                                                       const arma::Col<double>*, unsigned int,
                                                                       bool) const
{
    return returnNotAvailable(1);
}

bool OvpMaterialElastoplasticMultiSurface::implicitReturnAlgorithm(const OvElement*, arma::Mat<double>&,
                                                                   const OvpMechanicPoint*, const arma::Col<double>*,
                                                                   unsigned int, bool) const
{
    return returnNotAvailable(2);
}

double OvpMaterialElastoplasticMultiSurface::hardemningHessian(const OvElement*, const OvpMechanicPoint*,
                                                               const arma::Col<double>*, int, unsigned int) const
{
    return 0.0;
}
