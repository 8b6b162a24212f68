#pragma once
// "elasticInterface": a linear joint with normal and shear stiffnesses and,
// for the normal direction, a penalty on interpenetration or the
// Barton-Bandis hyperbolic closure from an initial gap. Base of the
// cohesive and Mohr-Coulomb joints, which reuse its table and stiffness.

#include "materials/OvpInterfaceMaterial.h"

class OvSimulationData;

class OvpElasticInterface : public OvpInterfaceMaterial
{
public:
    enum closureModel { LinearClosure = 0, PenaltyClosure = 1, BartonBandisClosure = 2 };
    enum Property { NormalStiffness = 0, ShearStiffness = 1, ShearStiffnessTwo = 2, GapOpening = 3, Closure = 4 };
    enum GaussAttribute { MaximumClosure = 0 };

    OvpElasticInterface(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Finite positive stiffnesses, a finite gap >= 0, positive under
    // Barton-Bandis closure.
    bool checkLoadedData(const OvElement* e) const override;
    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, unsigned int mask) const override;
    // "Vm" from the initial normal stress.
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;

    // diag(Ks, [Kt,] Kn normalFactor) for 2 or 3 rows.
    virtual bool fillElasticStiffnessMatrix(const OvElement* e, arma::Mat<double>& D, const arma::Col<double>* coords,
                                            int ip, double normalFactor) const;
    // The tangent at the point's new normal opening.
    virtual bool fillBartonBandisStiffnessMatrix(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                                 const arma::Col<double>* coords) const;
    // t0 plus the exact integral of the tangents from d0 to d1.
    virtual bool fillBartonBandisStresses(const OvElement* e, arma::Col<double>& t, const OvpMechanicPoint* mp,
                                          const arma::Col<double>* coords, const arma::Col<double>& d1,
                                          const arma::Col<double>& d0, const arma::Col<double>& t0) const;
    virtual double normalElasticStiffness(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double shearElasticStiffness(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double shearElasticStiffnessTwo(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // 0 when not given.
    virtual double fractureOpening(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual closureModel fractureClosureModel(const OvElement* e, const arma::Col<double>* coords, int ip) const;

    // The Barton-Bandis normal tangent k(w) and its integral from the top of
    // the closure range, w = Vm - gap (gap > 0).
    static double bartonBandisTangent(double kn, double vm, double gap, double w);
    static double bartonBandisIntegral(double kn, double vm, double gap, double w);

protected:
    // "%1: Error invalid value %2 of property '%3'."; false.
    bool refuseProperty(int property, double v) const;
    // The normal traction of the piecewise linear penalty law from (w0, t0) to w1.
    static double penaltyTraction(double kn, double t0, double w0, double w1);
};
