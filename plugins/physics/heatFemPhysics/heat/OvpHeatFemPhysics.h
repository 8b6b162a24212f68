#pragma once
// Steady and transient heat conduction in continua: one temperature dof per
// node, conductivity, capacity, generation and the internal flux K T. The
// couplings create it as a sub-physics and read its values by the ids
// below, which are part of their contract with it.

#include "physics/OvpFemPhysicsCommon.h"

#include <armadillo>

class OvShape;

class OvpHeatFemPhysics : public OvpFemPhysicsCommon
{
public:
    enum PropertyId { Conductivity = 0, PlaneWidth = 1, GenerationRate = 2, Density = 3, SpecificHeat = 4 };
    enum AttributeId { IsoParametric = 0, EnableGeneration = 1, HeatFluxMode = 2, DirectNodeEvaluation = 3 };
    enum BcId { NodeTemperature = 0, SurfaceFlux = 1, Convective = 2, PointGeneration = 3 };

    OvpHeatFemPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                      const QString& description, const OvLogCategory& logger);
    ~OvpHeatFemPhysics() override;

    const char* pluginName() const override { return "HeatFemPhysics"; }
    const char* pluginType() const override { return _typeName; }
    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int index,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                          bool& constant) const override;
    bool calcDerivedResults(bool final) override;
    bool supportsStateDumping() override { return true; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    void calcElementDerivedResultAtPoints(const OvElement* element, int result, const arma::mat& points,
                                          bool integrationPoints, arma::mat& values) override;
    bool checkLoadedData() override;

    virtual bool isAxisymmetric() const { return false; }
    // The factor of every volume integrand at a point (1 or 2 pi r); X has
    // one row per element node, N the temperature shape's values.
    virtual double axisymmetricFactor(const OvElement* element, const arma::mat& X, const arma::vec& N) const = 0;

    // K (sized d x d by the caller) from "k": the element value with a null
    // point and index -1, else the value at that point.
    void fillConductivityMatrix(arma::mat& K, const OvElement* element, const arma::vec* point, int index) const;

    // The element blocks of one "surface flux", "convective" or "point
    // generation" line, on the n temperature nodes: K (n x n) and the
    // internal vector K T (n) of convection, the external vector F (n).
    // Callers copy or scatter them; other conditions leave all three zero.
    // convective tells whether K and the internal vector carry anything.
    FemResultType fillElementDataBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int index,
                                    int border, arma::mat& K, arma::vec& F, arma::vec& internal,
                                    bool& convective) const;

protected:
    // The temperature shape (the element's, or its linear one when not
    // isoparametric) and the number of temperature nodes.
    const OvShape* temperatureShape(const OvElement* element) const;
    double planeWidth(const OvElement* element, const arma::vec* point, int index) const;
    enum ValueRange { AnyValue, NonNegative, Positive };
    // The range of a finite property value.
    virtual int valueRange(int property) const;
    // False, logged, for a value outside its range or not finite.
    bool checkedValue(int property, double value) const;
    bool generationEnabled() const { return _generation; }

    // The values of one "surface flux" or "convective" line at a point (null:
    // the line's constant values): q and qDir, or hc and Ta.
    struct BorderValues {
        double v0 = 0.0, v1 = 0.0;
        bool withDirection = false;
        arma::vec dir;
    };
    // False without the accessors, or (logged) for a value out of range.
    bool readBorderValues(bool flux, int line, int index, const arma::vec* point, BorderValues& out) const;
    bool constantBorderValues(bool flux) const;
    // One border point of weight f = a w h s: flux F += -f q (qDir . nb) N,
    // convection K += f hc N N^T, F += f hc Ta N. nb is read only with a
    // direction.
    static void addBorderPoint(bool flux, const BorderValues& v, double f, const arma::vec& N, const arma::vec& nb,
                               arma::mat& K, arma::vec& F);
    // The number of temperature nodes the border blocks are sized for.
    virtual int borderBlockSize(const OvElement* element) const;
    // The blocks of one point generation or border line; X has one row per
    // node; K, F come zeroed and sized.
    virtual FemResultType fillPointGeneration(const OvElement* element, int line, const arma::mat& X,
                                              arma::vec& F) const;
    virtual FemResultType fillBorder(const OvElement* element, bool flux, int line, int index, int border,
                                     const arma::mat& X, arma::mat& K, arma::vec& F) const;
    bool checkedBcValue(const char* name, double value, bool nonNegative) const;

private:
    bool checkedConductivity(const arma::mat& K) const;
    // False, logged with the value's name, outside the range or not finite.
    bool inRange(const QString& name, double value, int range) const;
    static bool withinRange(double value, int range);

    const char* _typeName;
    bool _generation = false;
};
