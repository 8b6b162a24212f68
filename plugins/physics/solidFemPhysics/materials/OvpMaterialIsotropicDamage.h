#pragma once
// "isotropicDamage": the elastic stress scaled by (1 - D), D a function of
// the largest equivalent strain kappa reached so far. Three equivalent
// strains (criteria) and five softening laws, two of them regularised by
// the fracture energy over the element size. Other plugins call the
// criterion, the law and the stiffness directly and read Gauss attributes
// 0-3: the virtual order and the attribute order are kept.

#include "materials/OvpMechanicalMaterialElastic.h"

class OvSimulationData;
class OvValueAccessor;

class OvpMaterialIsotropicDamage : public OvpMechanicalMaterialElastic
{
public:
    enum Property {
        Criterion = 4,
        Law = 5,
        Threshold = 6,
        MaxInternalVariable = 7,
        ParameterA = 8,
        ParameterB = 9,
        FractureEnergy = 10,
        CompressiveTensileRatio = 11
    };
    enum GaussAttribute { Damage = 0, OldDamage = 1, InternalVariable = 2, OldInternalVariable = 3, GeostaticStrain = 4 };

    OvpMaterialIsotropicDamage(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    bool isIsotropic() const override { return true; }
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;
    bool updateDeformationGradient(arma::Mat<double>&, const OvElement*, const arma::Col<double>*, int,
                                   bool) const override
    {
        return true;
    }
    bool calcDerivedResults(const OvElement*, OvpMechanicPoint*, const arma::Col<double>*,
                            unsigned int) const override
    {
        return true;
    }

    // Raises kappa to the equivalent strain of strain (engineering shears)
    // when larger; dKappa gets its derivative over the strain.
    virtual bool damageCriterion(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                 unsigned int mask, arma::Col<double> strain, double& kappa,
                                 arma::Col<double>& dKappa, unsigned int ps) const;
    virtual int damageCriterion(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // D and dD/dkappa at kappa; strain and effStress are not read.
    virtual bool damageLaw(const OvElement* e, const arma::Col<double>* coords, const OvpMechanicPoint* mp,
                           unsigned int mask, arma::Col<double> strain, double kappa, arma::Col<double> effStress,
                           double& D, double& dD) const;
    virtual int damageLaw(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double damageThreshold(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double maximumInternalVariable(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double parameterA(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double parameterB(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fractureEnergy(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double ratioCompressiveTensile(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // Halves entry 3, and 4 and 5 with six components.
    virtual bool engineeringToCauchyShearStrain(unsigned int mask, arma::Col<double>& v) const;
    // Voigt form of v v^T (a 3-vector) into the pre-sized out.
    virtual bool tensorialProduct(bool, unsigned int mask, arma::Col<double> v, arma::Col<double>& out) const;
    // The cell's length, area root or volume root; with correct, triangles
    // and linear tetrahedra are scaled to the square's and cube's size.
    virtual double characteristicLength(const OvElement* e, OvValueAccessor* nodeAc, bool correct) const;
};
