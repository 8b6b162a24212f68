#pragma once
// "TwoPhaseFlowInterface": water ("P") and gas ("Pg") in interface elements
// of an "interfaceMultiPhaseFlow" material. Along the mid-plane by the cubic
// law times each phase's mobility, across it by each phase's leak-off; the
// capillary pressure of the mid-plane sets the saturation "Sw" of its
// points. Every node carries both pressures (water at 2k, gas at 2k + 1),
// whatever isoParametric. No gravity, no source term, no derived results.

#include "hydraulics/OvpHydraulicInterface.h"

class OvpMaterialInterfaceMultiPhaseFlow;

class OvpHydraulicInterfaceTwoPhaseFlow : public OvpHydraulicInterface
{
public:
    enum TwoPhaseGaussIndex { GaussWaterSaturation = 4 };

    using OvpHydraulicInterface::OvpHydraulicInterface;
    ~OvpHydraulicInterfaceTwoPhaseFlow() override;

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    // State variable 0 at every node.
    void fillElementPorePressure(const OvElement* element, arma::Col<double>& p) override;
    bool twoPressureFields() const override { return true; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The interface checks and the gas storage's "T" and "Rhog" of every material.
    bool checkLoadedData() override;

    // The four capacity blocks (m x m, m the element's nodes) at one point;
    // false (logged) when R T rho_g is not above 0 there.
    virtual bool fillTwoPhaseCapacityBlocks(const OvElement* element, const arma::Col<double>* point, int ip,
                                            arma::Mat<double>& Cww, arma::Mat<double>& Cwg, arma::Mat<double>& Cgw,
                                            arma::Mat<double>& Cgg, const arma::Col<double>& N, double Sw,
                                            double dSw, double dV);
    // Kw, Kg (m x m) from the mid-plane gradient B, the coefficients c of
    // fillFlowCoefficients and the mid-plane shape values N.
    virtual void fillTwoPhaseFlowMatrices(const OvElement* element, arma::Mat<double>& Kw, arma::Mat<double>& Kg,
                                          arma::Mat<double> B, arma::Col<double> c, arma::Col<double> N, double dV);
    virtual void fillDampingMatrix(const OvElement* element, arma::Mat<double>& Ce, arma::Mat<double> Cww,
                                   arma::Mat<double> Cwg, arma::Mat<double> Cgw, arma::Mat<double> Cgg,
                                   QList<int> waterPositions, QList<int> gasPositions);
    virtual void fillStiffnessMatrix(const OvElement* element, arma::Mat<double>& Ke, arma::Mat<double> Kw,
                                     arma::Mat<double> Kg, QList<int> waterPositions, QList<int> gasPositions);
    virtual void FillDofIndexPosition(const OvElement* element, QList<int>& waterPositions,
                                      QList<int>& gasPositions);
    virtual void fillInternalForceVector(const OvElement* element, arma::Col<double>& F, arma::Mat<double> Kw,
                                         arma::Mat<double> Kg, arma::Col<double> pw, arma::Col<double> pg,
                                         QList<int> waterPositions, QList<int> gasPositions);
    // c = (cubic law lw when open, leak-off top lw, bottom lw, cubic law lg
    // when open, top lg, bottom lg); false when the material is no
    // "interfaceMultiPhaseFlow".
    virtual bool fillFlowCoefficients(const OvElement* element, arma::Col<double>& c, const arma::Col<double>* point,
                                      int ip, arma::Col<double> N, double Sw);

protected:
    const OvpFemPhysicsCommonMaterial* loadedMaterial(const OvElement* element) const override;
    // "interfaceMultiPhaseFlow".
    bool isInterfaceMaterial(const OvpFemPhysicsCommonMaterial* m) const override;
    bool initialAperture(const OvElement* element, const arma::Col<double>* point, int ip) const override;
    bool allNodesCarryPressure(OvCellType) const override { return true; }

private:
    const OvpMaterialInterfaceMultiPhaseFlow* twoPhaseMaterial(const OvElement* element) const;
};
