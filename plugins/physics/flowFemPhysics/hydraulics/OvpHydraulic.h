#pragma once
// Saturated single-phase Darcy flow, the base of every flow physics of the
// plugin: one pore pressure per node, the flow (conductivity) and storage
// matrices, gravity and source supplies, the pore-pressure, nodal-flow and
// surface-flow conditions and the Darcy velocity. Abstract: the element
// wrappers (OvpHydraulicFlow.h) supply the gradient matrix. The couplings
// of other plugins call the operations from fillElementDataBc on through the
// virtual table, in this order.

#include "physics/OvpFemPhysicsCommon.h"

#include <armadillo>

class OvGaussAccessor;
class OvIntegrationRule;
class OvShape;
class OvpHydraulicMaterial;
class OvpHydraulicMaterialMultiPhase;

class OvpHydraulic : public OvpFemPhysicsCommon
{
public:
    enum AttributeIndex {
        IsoParametric = 0,
        PorosityUpdate,
        PermeabilityUpdate,
        UseConsistentMatrix,
        VelocityMode,
        FlowMode,
        DirectNodeEvaluation,
        EnabledGravity,
        VolumeFluxMode
    };
    enum PropertyIndex { PlaneWidth = 0, Gravity, SourceTerm };
    enum NodeAttributeIndex { NodeVelocity = 0, NodeFlow, NodeVolumeFlux };
    enum GaussIndex { GaussVelocity = 0, GaussFlow, GaussState, GaussOldState };
    enum BcIndex { NodePorePressure = 0, NodePoreFlow, SurfacePoreFlow };
    // The derived result calcElementDerivedResultAtPoints answers.
    enum { VelocityResult = 4 };

    // The material-point state handed to every constitutive call: current
    // and previous value of Gauss attribute "ft".
    struct HMaterialPointAccessors {
        OvGaussAccessor* stateAc = nullptr;
        OvGaussAccessor* oldStateAc = nullptr;
    };

    OvpHydraulic(const char* type, OvSimulationData* simulationData, const QString& id, const QString& typeName,
                 const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger);
    OvpHydraulic(const OvpHydraulic&) = delete;
    OvpHydraulic& operator=(const OvpHydraulic&) = delete;
    ~OvpHydraulic() override;

    const char* pluginName() const override { return "FlowFemPhysics"; }
    const char* pluginType() const override { return _type; }
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int entry, int item,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                          bool& allConstant) const override;
    // A second pressure field (state variable 1): the nodal conditions 3
    // and 4 act on it as 0 and 1 on the first; "surface pore flow" reaches
    // the first field's rows only.
    virtual bool twoPressureFields() const { return false; }
    bool calcDerivedResults(bool final) override;
    bool supportsStateDumping() override { return true; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    void calcElementDerivedResultAtPoints(const OvElement* element, int resultId, const arma::Mat<double>& points,
                                          bool accumulate, arma::Mat<double>& values) override;
    // Every element's material is single-phase and its values in range.
    bool checkLoadedData() override;

    // fbc (m) of one condition item on one border; Kbc is scratch.
    virtual FemResultType fillElementDataBc(const OvElement* element, const OvBoundaryCondition* bc, int entry,
                                            int item, int border, arma::Mat<double>& Kbc, arma::Col<double>& fbc);
    // S (m x m) at one point from the pressure shape values N; w the point's factor.
    virtual void fillStorageCompMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                       arma::Mat<double>& S, const arma::Col<double>& N, double w);
    // H (m x m) = B^T K B w / gw at one point.
    virtual void fillFlowMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                arma::Mat<double>& H, const arma::Mat<double>& B, double w);
    // v = -K B p / gw, stored at Gauss point ip when velocityMode keeps Gauss values.
    virtual void fillFluidVelocity(const OvElement* element, const arma::Col<double>* point, int ip,
                                   arma::Col<double>& v, arma::Col<double>& p, const arma::Mat<double>& B);
    virtual void fillElementPorePressure(const OvElement* element, arma::Col<double>& p);
    // g (m) = B^T K e w, e pointing down the last axis.
    virtual void gravitySupplyFluid(const OvElement* element, const arma::Col<double>* point, int ip,
                                    arma::Col<double>& g, const arma::Mat<double>& B, double w);
    // f (m) = -s w N with s the source term at the point.
    virtual void fillSourceTermVector(const OvElement* element, const arma::Col<double>* point, int ip,
                                      arma::Col<double>& f, const arma::Col<double>& N, double w);
    // B (d x m): Cartesian derivatives of the pressure shape from the
    // geometry's Jacobian J; returns the determinant.
    virtual double fillGradientMatrix(const OvShape* shape, const arma::Col<double>& natural,
                                      const arma::Mat<double>& X, const arma::Col<double>& N,
                                      const arma::Mat<double>& J, arma::Mat<double>& B) = 0;
    virtual bool isAxisymmetric() { return false; }
    // Multiplies every weight; X one row per node, N the shape values.
    virtual double axisymmetricFactor(const OvElement*, const arma::Mat<double>&, const arma::Col<double>&)
    {
        return 1.0;
    }

    HMaterialPointAccessors& hydraulicMaterialPoint() { return _point; }
    // The element's material, or null (logged) when it is no single-phase one.
    const OvpHydraulicMaterial* hydraulicMaterial(const OvElement* element) const;

protected:
    // The material checkLoadedData checks for an element: null (logged) when
    // the physics cannot use it.
    virtual const OvpFemPhysicsCommonMaterial* loadedMaterial(const OvElement* element) const;
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;
    void calcElementVelocityAtPoints(const OvElement* element, const arma::Mat<double>& points,
                                     arma::Mat<double>& values);
    // Declared, with no effect: no flow result is computed.
    void calcElementFlowAtPoints(const OvElement*, const arma::Mat<double>&, bool, arma::Mat<double>&) {}
    // "h" in 2D (at the point when it varies), 1 otherwise.
    double thickness(const OvElement* element, const arma::Col<double>* point, int ip) const;
    // The width through the points of one element: read once where it is
    // the same at every point (outside 2D, no "h" or a constant one), at
    // each point otherwise.
    class ElementWidth
    {
    public:
        ElementWidth(const OvpHydraulic& physics, const OvElement* element);
        double at(const arma::Col<double>& point, int ip);

    private:
        const OvpHydraulic& _physics;
        const OvElement* _element;
        bool _constant;
        double _t;
    };

    // The integration points of an element's volume: point i's natural
    // coordinates xi, the geometry's Jacobian J at the nodes X, the pressure
    // shape values N, and its factor (the weight times the width, |J| and
    // the axisymmetric factor).
    class VolumePoints
    {
    public:
        VolumePoints(OvpHydraulic& physics, const OvElement* element, const OvShape* geometry,
                     const OvShape* pressure, const OvIntegrationRule* rule, const arma::Mat<double>& X);
        double at(int i, arma::Col<double>& xi, arma::Mat<double>& J, arma::Col<double>& N);

    private:
        OvpHydraulic& _physics;
        const OvElement* _element;
        const OvShape* _geometry;
        const OvShape* _pressure;
        const OvIntegrationRule* _rule;
        const arma::Mat<double>& _X;
        ElementWidth _width;
    };

    // The pressure shape (the element's, or its linear one) and its node count.
    const OvShape* pressureShape(const OvElement* element) const;
    // State variable sv at the element's pressure nodes.
    void fillElementPressureField(int sv, const OvElement* element, arma::Col<double>& p) const;
    // The conductivity at a point, zeroed before the material fills it.
    void conductivity(const OvpHydraulicMaterial& material, const OvElement* element,
                      const arma::Col<double>* point, int ip, arma::Mat<double>& K);
    // The two phases' Kw, Kg at water saturation Sw, zeroed before the material fills them.
    void mobilities(const OvpHydraulicMaterialMultiPhase& material, const OvElement* element,
                    const arma::Col<double>* point, int ip, double Sw, arma::Mat<double>& Kw, arma::Mat<double>& Kg);
    // The two fields of n pressure nodes interleaved: the first at 2k, the
    // second at 2k + 1, whatever the base dofs.
    static void twoFieldPositions(int n, QList<int>& first, QList<int>& second);
    // The blocks (11, 12, 21, 22; a null coupling block adds nothing) and
    // the two field vectors added at their positions.
    static void addTwoFieldBlocks(arma::Mat<double>& M, const arma::Mat<double>& b11, const arma::Mat<double>* b12,
                                  const arma::Mat<double>* b21, const arma::Mat<double>& b22,
                                  const QList<int>& first, const QList<int>& second);
    static void addTwoFieldVectors(arma::Col<double>& F, const arma::Col<double>& f1, const arma::Col<double>& f2,
                                   const QList<int>& first, const QList<int>& second);
    // M (n x n) = c N N^T, or c N on the diagonal when lumped.
    static void massBlock(arma::Mat<double>& M, const arma::Col<double>& N, double c, bool consistent);
    // g (d) of "gr" at a point: a vector as given, a scalar a as (0, .., -a); zero without it.
    void gravityVector(const OvElement* element, const arma::Col<double>* point, int ip, arma::Col<double>& g) const;
    // The force vector of fillElementDataBc; with rows, two fields long and
    // the condition at those rows (the surface flow enters one field).
    FemResultType fillBcForceVector(const OvElement* element, const OvBoundaryCondition* bc, int entry, int item,
                                    int border, OvpFemVectorSet& vectors, const QList<int>* rows);
    // True, or false (logged) when the model gives the physics a "surface
    // pore flow": for physics whose borders have no such flux.
    bool withoutSurfacePoreFlow() const;
    // FemOk, or FemError logging that the element's values are not finite.
    FemResultType finiteResult(const OvElement* element, bool finite) const;
    // The velocity carries the elevation term when the equations carry gravity.
    bool velocityHasElevation() const { return _gravity; }
    bool gaussVelocity() const { return _velocityGauss; }
    bool nodeVelocity() const { return _velocityNode; }

private:
    // The material of a per-point operation; throws when it is not hydraulic.
    const OvpHydraulicMaterial& pointMaterial(const OvElement* element) const;

    HMaterialPointAccessors _point;
    const char* _type;
    bool _consistent = true;
    bool _gravity = false;
    bool _velocityGauss = true;
    bool _velocityNode = false;
};
