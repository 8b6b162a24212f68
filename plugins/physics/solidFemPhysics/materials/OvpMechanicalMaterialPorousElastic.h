#pragma once
// "porousElastic": the elastic material with a swelling compression
// coefficient "ksc" and a porosity "Pht" kept at every point. Neither enters
// the stress update, which is the elastic one without the K0 rule.

#include "materials/OvpMechanicalMaterialElastic.h"

class OvpMechanicalMaterialPorousElastic : public OvpMechanicalMaterialElastic
{
public:
    enum Property { SwellingCompression = 4 };
    enum GaussAttribute { Porosity = 0, OldPorosity = 1 };

    OvpMechanicalMaterialPorousElastic(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;

    // 0 when the model does not give it.
    virtual double swellingCompressionCoefficient(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // The stiffness from the swelling law; this material has none.
    virtual void elasticMatrixKG(const OvElement* e, unsigned int mask, arma::Mat<double>& D,
                                 const arma::Col<double>* coords, unsigned int ps, int ip,
                                 const arma::Col<double>* stress) const;
};
