#pragma once
// The fracture (interface) material of enriched elements ("elastic",
// "vonMises", "druckerPrager", "modifiedMohrCoulomb"): typed access to the
// model's property values by property id, and the links to the materials of
// the same type name in the auxiliary mechanical and hydraulic physics,
// which the enriched physics set while they load. Computes nothing.
// Accessors read the element's property row; the point is handed on as
// given. An optional property the model leaves out reads 0.

#include "materials/OvpFemPhysicsCommonMaterial.h"

class OvSimulationData;

class EfemMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    EfemMaterial(int typeIndex, QString typeName, const OvLogCategory& logger);
    ~EfemMaterial() override;

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // The values given as constants; those given as functions are checked
    // where they are evaluated (checkPointValues).
    bool checkLoadedData(const OvElement* e) const override;
    bool checkPointValues(const OvElement* e, const arma::Col<double>* coord, int ip) const;

    virtual double maxPrincipalStress(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double initialGapOpening(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double normalElasticStiffness(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double shearElasticStiffness(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double shearElasticStiffnessTwo(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double faultCohesion(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double faultFrictionAngle(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double faultDilationAngle(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double cutOffTension(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double fractureEnergy(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double shearModulus(const OvElement* e, const arma::Col<double>* coord, int ip) const;
    virtual double gravitationalAcceleration(const OvElement* e, const arma::Col<double>* coord, int ip) const;

    // Not owned; null until the enriched physics link them.
    OvpFemPhysicsCommonMaterial* hydraulicMaterial = nullptr;
    OvpFemPhysicsCommonMaterial* mechanicalMaterial = nullptr;

    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

protected:
    enum Expectation { Finite = 0, Positive, NonNegative, Angle, Fraction };
    struct Rule {
        int id;
        Expectation expected;
    };
    // What every property must be, by id.
    virtual const QVector<Rule>& rules() const;
    bool checkValues(const OvElement* e, const arma::Col<double>* coord, int ip, bool constants) const;
    // The value of property id, or fallback when the model does not give it.
    double property(int id, double fallback, const OvElement* e, const arma::Col<double>* coord, int ip) const;
    // The "properties" entries of table 1, in metadata order.
    static QMap<QString, QVariant> fractureDescription();
};
