#pragma once
// "DualFlow": saturated flow in two overlapping continua, the rock matrix
// ("P") and its fractures ("Pf"), coupled by a transfer proportional to
// their pressure difference. Two dofs per pressure node, pa (the matrix)
// at even and pb (the fractures) at odd element positions. No gravity and
// no source term. The hydro-mechanical couplings call the added operations
// through the virtual table, in this order.

#include "hydraulics/OvpHydraulic.h"
#include "physics/OvpFemPhysicsData.h"

class OvPropertySet;
class OvpHydraulicMaterialDualPorosity;

class OvpHydraulicDualFlow : public OvpHydraulic
{
public:
    enum DualAttributeIndex { NewPropertySet = 9 };
    enum DualBcIndex { NodeFracturePorePressure = 3, NodeFracturePoreFlow };
    enum DualNodeAttributeIndex { NodeFractureFlux = 3, NodeFractureVelocity };
    enum DualGaussIndex { GaussFractureVelocity = 4 };
    // The fracture pass of the derived results; 4 stays the matrix velocity.
    enum { FractureVelocityResult = 5 };

    using OvpHydraulic::OvpHydraulic;
    ~OvpHydraulicDualFlow() override;

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool twoPressureFields() const override { return true; }
    bool calcDerivedResults(bool final) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    void calcElementDerivedResultAtPoints(const OvElement* element, int resultId, const arma::Mat<double>& points,
                                          bool accumulate, arma::Mat<double>& values) override;

    // Sf (m x m) = (phi_f / Kw + Bpf) w N N^T, lumped without useConsistentMatrix.
    virtual void fillFractureStorageCompMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                               arma::Mat<double>& S, const arma::Col<double>& N, double w);
    // T (m x m) = (w sigma / gw) N N^T; false when the material cannot give sigma.
    virtual bool fillTransferMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                    arma::Mat<double>& T, const arma::Col<double>& N, double w);
    // Hf (m x m) = (w / uf) B^T Kf B; false when the material cannot give Kf.
    virtual bool fillFractureFlowMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                        arma::Mat<double>& H, const arma::Mat<double>& B, double w);
    virtual void fillElementFracturePorePressure(const OvElement* element, arma::Col<double>& pf) const;
    virtual void assembleStorageBlocks(const OvElement* element, arma::Mat<double>& Cap, arma::Mat<double> Sm,
                                       arma::Mat<double> Sf, QList<int> pa, QList<int> pb);
    virtual void assembleConductivityBlocks(const OvElement* element, arma::Mat<double>& K, arma::Mat<double> Hm,
                                            arma::Mat<double> Hf, arma::Mat<double> T, QList<int> pa,
                                            QList<int> pb);
    virtual void assembleFluxVector(const OvElement* element, arma::Col<double>& F, arma::Mat<double> Hm,
                                    arma::Mat<double> Hf, arma::Mat<double> T, arma::Col<double> pm,
                                    arma::Col<double> pf, QList<int> pa, QList<int> pb);
    // pa = 2i, pb = 2i + 1 for pressure node i: the dof map lists the
    // matrix pressure first at every node, whatever the base dofs.
    virtual void FillDofIndexPosition(const OvElement* element, QList<int>& pa, QList<int>& pb) const;
    // The model's property set named by the string value of attribute i; null when none has that name.
    virtual OvPropertySet* fracturePropertySet(int i) const;

protected:
    // The common keys, then "embeddedElementData": every fracture cell of a
    // type for the dimension; every "enhancedDualPorosity" material gets
    // the data and the mesh.
    bool checkAndLoadPrivateData(LuaTable& table) override;
    const OvpFemPhysicsData& fractureData() const { return _fractureData; }
    // The element's dual-porosity material; null (logged) otherwise.
    const OvpHydraulicMaterialDualPorosity* dualMaterial(const OvElement* element) const;

private:
    OvpFemPhysicsData _fractureData;

    void calcElementFractureVelocityAtPoints(const OvElement* element, const arma::Mat<double>& points,
                                             arma::Mat<double>& values);
};
