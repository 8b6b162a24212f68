#pragma once
// "Pipe": flow along bar2 and bar3 pipe elements of a "pipeFlow" material,
// k (p0 - p1) / L with the conductivity of the pipe's flow regime (the
// regime of the last state: laminar at first). The stiffness is the tangent
// of the turbulent law; the pipe diameter of every point is kept in the
// Gauss attribute "Dp". Concrete: it supplies its own gradient.

#include "hydraulics/OvpHydraulic.h"

class OvpMaterialPipeFlow;

class OvpHydraulicPipe : public OvpHydraulic
{
public:
    enum PipeGaussIndex { GaussDiameter = 4, GaussOldDiameter };

    using OvpHydraulic::OvpHydraulic;
    ~OvpHydraulicPipe() override;

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool calcDerivedResults(bool) override { return true; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The base checks; bar3 needs isoParametric true.
    bool checkLoadedData() override;
    double fillGradientMatrix(const OvShape* shape, const arma::Col<double>& natural, const arma::Mat<double>& X,
                              const arma::Col<double>& N, const arma::Mat<double>& J, arma::Mat<double>& B) override;

    // S = N N^T factor / M; zero when M is 0.
    virtual void fillPipeCapacityMatrix(const OvElement* element, arma::Mat<double>& S, double M,
                                        const arma::Col<double>& N, double factor);
    // K = B^T B k factor.
    virtual void fillPipeFlowMatrix(const OvElement* element, arma::Mat<double>& K, const arma::Mat<double>& B,
                                    double k, const arma::Col<double>& N, double factor);
    // Both states of "Dp" from the material at every point of every pipe of a pipe-flow material.
    virtual bool initPipeDiameterAttributes();

protected:
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;
    // The element's "pipeFlow" material; null (logged) otherwise.
    const OvpFemPhysicsCommonMaterial* loadedMaterial(const OvElement* element) const override;

private:
    const OvpMaterialPipeFlow* pipeMaterial(const OvElement* element) const;
};
