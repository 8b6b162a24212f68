#pragma once
// "EmbeddedFracture": saturated Darcy flow of the hosts (quad4, tri3, hex8,
// tet4 when they carry fractures) plus fracture cells inside them (bar2 in
// 2D, tri3d3 and quad3d4 in 3D, listed per host in "embeddedElementData")
// that conduct by the cubic law of their "interfaceFlow" material's "Gap".
// The fracture nodes carry no unknowns: the host's shape at each of them
// (Mc, checked and cached per host at load) condenses the fracture terms
// into the host, and after a step writes the host field to them.

#include "hydraulics/OvpHydraulic.h"
#include "physics/OvpFemPhysicsData.h"

#include <QHash>
#include <QVector>

class OvCell;

class OvpHydraulicEmbeddedFracture : public OvpHydraulic
{
public:
    using OvpHydraulic::OvpHydraulic;
    ~OvpHydraulicEmbeddedFracture() override;

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool calcDerivedResults(bool final) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // Also every listed fracture: its type, host, nodes inside and material.
    bool checkLoadedData() override;

    // K += Mc^T Kf Mc, F += Mc^T Ff for every fracture of the element.
    virtual FemResultType fillFractureData(const OvElement* element, arma::Mat<double>& K, arma::Col<double>& F,
                                           bool wantK, bool wantF);
    // Kf, Ff (nf) of one fracture cell at the fracture pressures pf.
    virtual bool fillFractureElementData(const OvElement* fracture, arma::Mat<double>& Kf, arma::Col<double>& Ff,
                                         arma::Col<double>& pf, bool wantK, bool wantF) const;
    // The host pressure field at the fracture nodes of the element.
    virtual bool fillFractureNodalValues(const OvElement* element, OvValueAccessor* accessor);
    // Mc (nf x nv): the host's shape at each fracture node; X, Xf one row per node.
    virtual bool fillCondensationMatrix(arma::Mat<double>& Mc, arma::Mat<double>& X, arma::Mat<double>& Xf,
                                        const OvShape* shape, int nv, int nf);

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;

private:
    const OvElement* fractureCell(int index) const;

    OvpFemPhysicsData _embedded;
    // Per host element index, Mc of each of its fractures in list order.
    QHash<int, QVector<arma::mat>> _condensation;
};
