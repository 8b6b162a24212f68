#pragma once
// "Interface", "AxInterface": flow in zero-thickness interface elements.
// Along the mid-plane by the cubic law of the aperture of the
// "interfaceFlow" material, across it through the faces' leak-off, stored
// through its Biot modulus. One pore pressure per pressure node: the face
// nodes (the vertices unless isoparametric) and the mid-plane nodes of
// int2dl6 and int3dl12. int3dl9 is refused at load. The hydro-mechanical
// interfaces call fillStorageCompMatrix, fillElementPorePressure and
// fillInterfaceFlowMatrix.

#include "hydraulics/OvpHydraulic.h"

#include <atomic>

class OvElementDof;
class OvpMaterialInterfaceFlow;

class OvpHydraulicInterface : public OvpHydraulic
{
public:
    enum InterfacePropertyIndex { InitiallyOpen = 3 };

    OvpHydraulicInterface(const char* type, OvSimulationData* simulationData, const QString& id,
                          const QString& typeName, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                          const OvLogCategory& logger);
    ~OvpHydraulicInterface() override;

    const OvElementDof* dofMapping(OvCellType type) const override;
    using OvpHydraulic::dofMapping;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    // No velocity or flow results.
    bool calcDerivedResults(bool) override { return true; }
    // The apertures of every material of the physics' kind; false when the dump refuses one.
    bool addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // Every element's material "interfaceFlow" with values in range; no
    // int3dl9 and no "surface pore flow".
    bool checkLoadedData() override;
    // S (m x m) = A^T N N^T A w / M (mid-plane nodes: their block); zero without "Mfw".
    void fillStorageCompMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                               arma::Mat<double>& S, const arma::Col<double>& N, double w) override;
    void fillElementPorePressure(const OvElement* element, arma::Col<double>& p) override;

    // Ke (m x m) from B ((d - 1) x h along the mid-plane), P = (kL, ct, cb)
    // and the mid-plane shape values N.
    virtual void fillInterfaceFlowMatrix(const OvElement* element, arma::Mat<double>& Ke, arma::Mat<double> B,
                                         arma::Col<double> P, arma::Col<double> N, double w);
    // Both aperture states at every point from each element's material.
    virtual bool setInitialConditions();
    // "Iopen" at the point, 1 without it.
    virtual double initiallyOpen(const OvElement* element, const arma::Col<double>* point, int ip) const;
    // P = (cubic law when open, leak-off top, bottom); false when the material is no "interfaceFlow".
    virtual bool fillInterfaceHydraulicProperties(const OvElement* element, arma::Col<double>& P,
                                                  const arma::Col<double>* point, int ip) const;

protected:
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;
    // The element's "interfaceFlow" material; null (logged) otherwise.
    const OvpFemPhysicsCommonMaterial* loadedMaterial(const OvElement* element) const override;
    // A material of the physics' kind: "interfaceFlow".
    virtual bool isInterfaceMaterial(const OvpFemPhysicsCommonMaterial* m) const;
    // Both aperture states of point ip from the element's material of the physics' kind.
    virtual bool initialAperture(const OvElement* element, const arma::Col<double>* point, int ip) const;
    // Every node of the type carries the pressures (the vertices otherwise).
    virtual bool allNodesCarryPressure(OvCellType type) const;
    // The h x m selections of the bottom face, the top face and the
    // mid-plane (the type's mid-plane nodes, or the mean of each pair);
    // false (logged, zero maps) for a type that is no interface.
    bool fillInterfaceMaps(OvCellType type, int m, arma::Mat<double>& Tb, arma::Mat<double>& Tt,
                           arma::Mat<double>& T) const;
    static bool hasMidPlaneNodes(OvCellType type);
    // One row per facing pair: the mean of the two nodes.
    void fillMiddleCoordinates(const OvElement* element, arma::Mat<double> X, arma::Mat<double>& Xm) const;
    // The pore-pressure unknowns of the element.
    int pressureNodes(const OvElement* element) const;

private:
    const OvpMaterialInterfaceFlow* interfaceMaterial(const OvElement* element) const;

    mutable std::atomic<OvElementDof*> _maps[OV_NUM_CELL_TYPES];
};
