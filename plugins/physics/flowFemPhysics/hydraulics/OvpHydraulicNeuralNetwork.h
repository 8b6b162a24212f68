#pragma once
// "NeuralNetworkFlow": saturated flow on quad4 meshes whose element
// conductivity and storage matrices come from two trained networks ("netK",
// 7 shape numbers to 6 entries; "netC", 7 to 8) scaled by element means of
// the material; everything else is the base's.

#include "hydraulics/OvpHydraulic.h"

#include <memory>

class OvpFemNeuralNetwork;

class OvpHydraulicNeuralNetwork : public OvpHydraulic
{
public:
    OvpHydraulicNeuralNetwork(const char* type, OvSimulationData* simulationData, const QString& id,
                              const QString& typeName, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                              const OvLogCategory& logger);
    ~OvpHydraulicNeuralNetwork() override;

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    // Polynomial approximations the shape numbers are measured with.
    static double fast_atan(double z);
    static double fast_atan2(double y, double x);
    static double fast_acos(double x);
    // The seven shape numbers of a quad4 (X one row per node) and its area.
    static void shapeDescriptor(const arma::Mat<double>& X, arma::Col<double>& d, double& area);

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;

private:
    std::unique_ptr<OvpFemNeuralNetwork> _netK;
    std::unique_ptr<OvpFemNeuralNetwork> _netC;
};
