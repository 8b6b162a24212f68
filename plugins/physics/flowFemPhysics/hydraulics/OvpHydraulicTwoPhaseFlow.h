#pragma once
// "TwoPhaseFlow": water ("P") and gas ("Pg") pressures in a compressible
// porous medium of a two-phase material ("brooksCorey", "vanGenuchten").
// The capillary pressure pc = pg - pw sets the water saturation "Sw",
// written at the element's points on every assembly; the storage couples
// the phases, each phase flows with its own mobility. Two dofs per pressure
// node, water at 2k and gas at 2k + 1 whatever the base dofs.

#include "hydraulics/OvpHydraulic.h"
#include "model/OvCellAccessor.h"

#include <memory>

class OvpHydraulicMaterialMultiPhase;

class OvpHydraulicTwoPhaseFlow : public OvpHydraulic
{
public:
    enum TwoPhaseBcIndex { NodeGasPorePressure = 3, NodeGasPoreFlow };
    enum TwoPhaseGaussIndex { GaussWaterSaturation = 4 };

    using OvpHydraulic::OvpHydraulic;
    ~OvpHydraulicTwoPhaseFlow() override;

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool twoPressureFields() const override { return true; }
    // No derived results.
    bool calcDerivedResults(bool) override { return true; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The base checks, the gas storage's "T" and "Rhog" of every material
    // and, with gravity, the densities bound once.
    bool checkLoadedData() override;

    // The base's single-phase forms stay callable beside the two-phase ones.
    using OvpHydraulic::fillFlowMatrix;
    using OvpHydraulic::fillStorageCompMatrix;
    using OvpHydraulic::gravitySupplyFluid;
    // The four storage blocks (n x n) at one point; false (logged) when
    // R T rho_g is not above 0 there.
    virtual bool fillStorageCompMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                       arma::Mat<double>& Cww, arma::Mat<double>& Cwg, arma::Mat<double>& Cgw,
                                       arma::Mat<double>& Cgg, const arma::Col<double>& N, double pc, double dV);
    // Hw = dV B^T Kw B, Hg = dV B^T Kg B.
    virtual void fillFlowMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                arma::Mat<double>& Hw, arma::Mat<double>& Hg, const arma::Mat<double>& B, double dV);
    virtual void fillElementGasPorePressure(const OvElement* element, arma::Col<double>& pg);
    virtual void FillDofIndexPosition(const OvElement* element, QList<int>& waterPositions,
                                      QList<int>& gasPositions);
    virtual void fillDampingMatrix(const OvElement* element, arma::Mat<double>& Ce, arma::Mat<double>& Cww,
                                   arma::Mat<double>& Cwg, arma::Mat<double>& Cgw, arma::Mat<double>& Cgg,
                                   QList<int> waterPositions, QList<int> gasPositions);
    virtual void fillStiffnessMatrix(const OvElement* element, arma::Mat<double>& Ke, arma::Mat<double>& Hw,
                                     arma::Mat<double>& Hg, QList<int> waterPositions, QList<int> gasPositions);
    virtual void fillInternalForceVector(const OvElement* element, arma::Col<double>& F, arma::Mat<double>& Hw,
                                         arma::Mat<double>& Hg, arma::Col<double> pw, arma::Col<double> pg,
                                         QList<int> waterPositions, QList<int> gasPositions);
    // Gw = dV rho_w B^T Kw g, Gg = dV rho_g B^T Kg g; g from "gr", a scalar a as (0, .., -a).
    virtual void gravitySupplyFluid(const OvElement* element, const arma::Col<double>* point, int ip,
                                    arma::Col<double>& Gw, arma::Col<double>& Gg, arma::Mat<double>& B, double dV);

    // Shared with the two-phase interface physics: the description of the
    // gas pressure, "Sw" and the gas conditions added to base.
    static QMap<QString, QVariant> twoPhaseDescription(const QMap<QString, QVariant>& base);
    // The gas storage's temperature and density given (properties t and
    // rhog of m); false (logged) otherwise.
    static bool hasGasStorage(const OvpFemPhysicsCommonMaterial& m, int t, int rhog, const OvLogCategory& logger);
    // R T rho_g above 0; false (logged for the element) otherwise.
    static bool validGasStorage(double rtg, const OvElement* element, const OvLogCategory& logger);

    // The element's two-phase material, or null (logged).
    const OvpHydraulicMaterialMultiPhase* twoPhaseMaterial(const OvElement* element) const;

protected:
    const OvpFemPhysicsCommonMaterial* loadedMaterial(const OvElement* element) const override;
    // Sw at a point as the last assembly wrote it.
    double waterSaturationAt(const OvElement* element, const arma::Col<double>* point, int ip) const;

private:
    // The densities of the gravity supply, in g/cm3, bound at load.
    std::unique_ptr<OvCellAccessor> _waterDensity;
    std::unique_ptr<OvCellAccessor> _gasDensity;
};
