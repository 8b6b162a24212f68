#pragma once
// "Brinkman": steady incompressible flow through a highly permeable medium,
// -mue lap u + mu K^-1 u + grad p = 0, div u = 0, of a "brinkman" material.
// Unknowns: the velocity "V" at every node, the pressure "P" at the
// pressure nodes (velocity first at each of them, whatever the base dofs).
// Borders take the "pressure load" -p n, which also fixes the pressure of
// their vertices (the mean of every loaded border meeting there).

#include "hydraulics/OvpHydraulic.h"

#include <QMap>

#include <atomic>

class OvElementDof;
class OvpHydraulicMaterialBrinkman;

class OvpHydraulicBrinkmanFlow : public OvpHydraulic
{
public:
    enum BrinkmanBcIndex { NodalVelocities = 3 };
    enum BrinkmanBcValueIndex { VelocityX = 3, VelocityY, VelocityZ, LoadPressure };

    OvpHydraulicBrinkmanFlow(const char* type, OvSimulationData* simulationData, const QString& id,
                             const QString& typeName, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                             const OvLogCategory& logger);
    ~OvpHydraulicBrinkmanFlow() override;

    const OvElementDof* dofMapping(OvCellType type) const override;
    using OvpHydraulic::dofMapping;
    // Empties the border pressures of the last assembly.
    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int entry, int item,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    // The border pressures, "node pore pressure", then "nodal velocities".
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                          bool& allConstant) const override;
    // The pressure at the nodes without a pressure dof; the velocity is a state variable.
    bool calcDerivedResults(bool final) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The base checks; "surface pore flow" is refused.
    bool checkLoadedData() override;
    // S = rho dV N N^T.
    void fillStorageCompMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                               arma::Mat<double>& S, const arma::Col<double>& N, double dV) override;

    // Nv (d x n d) and Npm (d x nP), sized by the caller.
    virtual bool fillInterpolationMatrices(arma::Mat<double>& Nv, arma::Mat<double>& Npm, const arma::Col<double>& N,
                                           const arma::Col<double>& Np);
    // Kvv (n d x n d) = dV (mue dN^T dN per component + mu N N^T (x) K^-1).
    virtual void fillBrinkmanMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                    arma::Mat<double>& Kvv, const arma::Mat<double>& dN, const arma::Col<double>& N,
                                    double dV);
    // G (n d x nP) = -dV B^T R: the term -integral p div v.
    virtual void fillCouplingMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                    arma::Mat<double>& G, const arma::Mat<double>& dN, const arma::Col<double>& Np,
                                    double dV);
    // K += [Kvv G; -G^T 0] at the lists' positions.
    virtual void assembleElementMatrix(const OvElement* element, arma::Mat<double>& K, const arma::Mat<double>& Kvv,
                                       const arma::Mat<double>& G, QList<int> velocity, QList<int> pressure);
    virtual void fillElementVelocity(const OvElement* element, arma::Col<double>& u);
    // K(dofs[d i + c], dofs[d j + c]) += A(i, j) for every component c.
    virtual void addComponentMatrix(const OvElement* element, arma::Mat<double>& K, arma::Mat<double> A,
                                    QList<int> dofs);
    // F += (Kvv u + G p, -G^T u): F = K (u, p).
    virtual void assembleInternalForces(const OvElement* element, arma::Col<double>& F, arma::Mat<double> Kvv,
                                        arma::Mat<double> G, arma::Col<double> p, arma::Col<double> u,
                                        QList<int> velocity, QList<int> pressure);
    // Velocity first at each pressure node: (d + 1) j + c and (d + 1) j + d;
    // nP + d j + c at the other nodes.
    virtual void fillElementDofLists(const OvElement* element, QList<int>& velocity, QList<int>& pressure) const;
    // Fb (n d) += integral of -p n N over the border.
    virtual FemResultType fillPressureLoadVector(const OvElement* element, const OvBoundaryCondition* bc, int entry,
                                                 int item, int border, arma::Mat<double>& Kb, arma::Col<double>& Fb);
    // One fixed pressure per loaded vertex: the mean of its borders' pressures.
    virtual bool pressureLoadFixedDofs(int stateVariable, QList<int>& nodes, QList<int>& dofs,
                                       QList<double>& values) const;
    virtual int numPressureNodes() const;
    // 0 for a node no loaded border reaches.
    virtual double pressureNodeValue(int node) const;
    virtual QList<int> pressureNodes() const;
    // Adds the load's pressure at each vertex of the border (a function
    // evaluated at the vertex).
    virtual FemResultType storeBorderPressure(const OvElement* element, const OvBoundaryCondition* bc, int entry,
                                              int item, int border);

protected:
    // The element's "brinkman" material; null (logged) otherwise.
    const OvpFemPhysicsCommonMaterial* loadedMaterial(const OvElement* element) const override;

private:
    const OvpHydraulicMaterialBrinkman* brinkmanMaterial(const OvElement* element) const;
    int numPressureNodes(const OvElement* element) const;

    // Sum and count of the pressures of the loaded borders at each vertex.
    QMap<int, QPair<double, int>> _nodePressures;
    mutable std::atomic<OvElementDof*> _maps[OV_NUM_CELL_TYPES];
};
