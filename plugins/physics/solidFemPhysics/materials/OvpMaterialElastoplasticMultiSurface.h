#pragma once
// Base of the elastoplastic models with several yield surfaces (cap and
// plastic-damage models): the options, description, dispatch and line
// searches of the single-surface base, whose two returns handle one surface
// only and are refused here. A model supplies its own constitutive model or
// return operations.

#include "materials/OvpMaterialElastoplastic.h"

class OvpMaterialElastoplasticMultiSurface : public OvpMaterialElastoplastic
{
public:
    OvpMaterialElastoplasticMultiSurface(int typeIndex, const QString& typeName, const OvLogCategory& logger);

    bool semiImplicitReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, unsigned int mask, bool ps) const override;
    bool implicitReturnAlgorithm(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                 const arma::Col<double>* coords, unsigned int mask, bool ps) const override;
    // Spelt as the models of this family call it; not hardeningHessian.
    virtual double hardemningHessian(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                     int gauss, unsigned int mask) const;
};
