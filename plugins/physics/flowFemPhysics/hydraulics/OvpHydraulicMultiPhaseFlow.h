#pragma once
// "MultiPhaseFlow": the water pressure "P" and a fluid pressure "Pc" per
// pressure node (water at 2k, fluid at 2k + 1 whatever the base dofs). The
// first equation carries both phases' mobility, the second the gas one;
// storage acts on the water only; the mobilities are those of Sw = 0.1.
// It takes a two-phase material of the type name "multiPhaseFlow", which
// the registry does not hold: a model is refused at load.

#include "hydraulics/OvpHydraulic.h"

class OvpHydraulicMaterialMultiPhase;

class OvpHydraulicMultiPhaseFlow : public OvpHydraulic
{
public:
    enum MultiPhaseBcIndex { NodeFluidPorePressure = 3, NodeFluidPoreFlow };

    using OvpHydraulic::OvpHydraulic;
    ~OvpHydraulicMultiPhaseFlow() override;

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool twoPressureFields() const override { return true; }
    bool calcDerivedResults(bool) override { return true; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    using OvpHydraulic::fillFlowMatrix;
    using OvpHydraulic::fillStorageCompMatrix;
    using OvpHydraulic::gravitySupplyFluid;
    // Cww = (phi / Kw + cs) dV N N^T (lumped without useConsistentMatrix); the others zero.
    virtual void fillStorageCompMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                       arma::Mat<double>& Cww, arma::Mat<double>& Cwf, arma::Mat<double>& Cfw,
                                       arma::Mat<double>& Cff, const arma::Col<double>& N, double dV);
    // Ht = dV B^T (Kw + Kg) B, Hc = Hf = dV B^T Kg B.
    virtual void fillFlowMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                arma::Mat<double>& Ht, arma::Mat<double>& Hc, arma::Mat<double>& Hf,
                                const arma::Mat<double>& B, double dV);
    virtual void fillElementFluidPorePressure(const OvElement* element, arma::Col<double>& pc);
    virtual void FillDofIndexPosition(const OvElement* element, QList<int>& waterPositions,
                                      QList<int>& fluidPositions);
    virtual void fillDampingMatrix(const OvElement* element, arma::Mat<double>& Ce, arma::Mat<double> Cww,
                                   arma::Mat<double> Cwf, arma::Mat<double> Cfw, arma::Mat<double> Cff,
                                   QList<int> waterPositions, QList<int> fluidPositions);
    virtual void fillStiffnessMatrix(const OvElement* element, arma::Mat<double>& Ke, arma::Mat<double> Ht,
                                     arma::Mat<double> Hc, arma::Mat<double> Hf, QList<int> waterPositions,
                                     QList<int> fluidPositions);
    virtual void fillInternalForceVector(const OvElement* element, arma::Col<double>& F, arma::Mat<double> Ht,
                                         arma::Mat<double> Hf, arma::Mat<double> Hc, arma::Col<double> pw,
                                         arma::Col<double> pc, QList<int> waterPositions, QList<int> fluidPositions);
    // Gw = dV B^T (rho_w Kw + rho_g Kg) g, Gf = dV rho_g B^T Kg g: the
    // mobilities of Sw = 0.1, the densities in g/cm3, g from "gr".
    virtual void gravitySupplyFluid(const OvElement* element, const arma::Col<double>* point, int ip,
                                    arma::Col<double>& Gw, arma::Col<double>& Gf, arma::Mat<double>& B, double dV);

protected:
    // A two-phase material named "multiPhaseFlow"; null (logged) otherwise.
    const OvpFemPhysicsCommonMaterial* loadedMaterial(const OvElement* element) const override;

private:
    const OvpHydraulicMaterialMultiPhase& pointMaterial(const OvElement* element) const;
};
