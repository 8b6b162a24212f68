#pragma once
// Heat along and across zero-thickness interface cells: a longitudinal
// conductance on the mean of the two faces while the interface is open, a
// transfer coefficient on the jump between them (or between each face and
// the middle layer of the three-layer types) and a capacity of the mid
// surface. Flux and convection act on the nodes of the face named as the
// border, point sources on the mid surface; computes no flux results.

#include "heat/OvpHeatFemPhysics.h"

class OvpThermoInterface : public OvpHeatFemPhysics
{
public:
    enum InterfacePropertyId { InitiallyOpen = 5, LongitudinalConductance = 6, TopHeatTransfer = 7 };

    OvpThermoInterface(const char* typeName, OvSimulationData* simulation, const QString& id,
                       const QString& description, const OvLogCategory& logger);
    ~OvpThermoInterface() override;

    const OvElementDof* dofMapping(OvCellType type) const override;
    using OvpHeatFemPhysics::dofMapping;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool calcDerivedResults(bool) override { return true; }
    bool addStateItemsToGroup(OvStateDump*, bool, int) override { return true; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    bool checkLoadedData() override;

    // Capacity (rho cp, per area) and conductivity at one point, m x m, with
    // N the l face shape values and D the point's factor.
    void fillInterfaceCapacityMatrix(const OvElement* element, const arma::vec& point, int index, arma::mat& Ce,
                                     const arma::vec& N, double D) const;
    // p = (open ? Kti : 0, htc, htc); Bt the (d - 1) x l tangential partials.
    void fillInterfaceConductivityMatrix(const OvElement* element, arma::mat& Ke, const arma::mat& Bt,
                                         const arma::vec& p, const arma::vec& N, double D) const;
    void fillInterfaceCoefficients(const OvElement* element, arma::vec& p, const arma::vec& point, int index) const;
    // "Iopen" (1 without it), "Kti" and "htc" (0 without them) at the point.
    double initiallyOpen(const OvElement* element, const arma::vec& point, int index) const;
    double longitudinalConductance(const OvElement* element, const arma::vec& point, int index) const;
    double topHeatTransferCoefficient(const OvElement* element, const arma::vec& point, int index) const;

protected:
    int valueRange(int property) const override;
    int borderBlockSize(const OvElement* element) const override;
    FemResultType fillPointGeneration(const OvElement* element, int line, const arma::mat& X,
                                      arma::vec& F) const override;
    FemResultType fillBorder(const OvElement* element, bool flux, int line, int index, int border,
                             const arma::mat& X, arma::mat& K, arma::vec& F) const override;

private:
    double pointValue(int property, const OvElement* element, const arma::vec& point, int index,
                      double fallback) const;

    mutable std::atomic<OvElementDof*> _allNodeMaps[OV_NUM_CELL_TYPES] = {};
};
