/*
 * Declares an elastoplastic material that adds a cohesion, a friction angle and a dilation angle
 * to the base properties. Its overrides supply the description, the load checks and the yield and
 * flow operations, while instance creates an object from the same index, name and logger as the
 * constructor takes.
 */
#pragma once
// "breslerPister": declares the strength properties of a frictional model
// but carries no yield surface yet: f = 0 everywhere, so with any positive
// "FTol" every step is elastic and the material answers as "elastic".

#include "materials/OvpMaterialElastoplastic.h"

class OvSimulationData;

class OvpMaterialBreslerPister : public OvpMaterialElastoplastic
{
public:
    // These ids are used both in the description and by the accessors; changing one side alone
    // would make an accessor read another property.
    enum Property { Cohesion = 10, FrictionAngle = 11, DilationAngle = 12 };

    OvpMaterialBreslerPister(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool isIsotropic() const override { return true; }
    // Constant in stress, which agrees with the zero gradient and flow vector; a surface put here
    // needs those replaced together with it.
    double yieldCriterion(const OvElement*, const arma::Col<double>&, const arma::Col<double>*, int,
                          unsigned int) const override
    {
        return 0.0;
    }
    // The derivatives of a surface that is not there: zeros.
    bool yieldStressGradient(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                             const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const override;
    bool flowVector(const OvElement* e, arma::Col<double>& out, const arma::Col<double>& stress,
                    const arma::Col<double>* coords, int gauss, unsigned int mask, bool ps) const override;
    bool flowVectorStressGradient(const OvElement* e, arma::Mat<double>& out, const arma::Col<double>& stress,
                                  const arma::Col<double>* coords, int gauss, unsigned int mask,
                                  bool ps) const override;
    double yieldStrengthRatio(const OvElement*, const arma::Col<double>&, const arma::Col<double>*, int,
                              unsigned int) const override
    {
        return 0.0;
    }

    // Virtual, so a derived material can supply the strengths in another way than from the loaded
    // properties.
    virtual double cohesion(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double frictionAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
    virtual double dilationAngle(const OvElement* e, const arma::Col<double>* coords, int gauss) const;
};
