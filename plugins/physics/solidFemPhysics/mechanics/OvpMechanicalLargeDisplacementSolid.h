#pragma once
// The continuum for large displacements and rotations: per point the
// deformation gradient F, a large-strain measure, the linear and nonlinear
// strain-displacement matrices and the initial-stress matrix, in the total
// Lagrangian (reference configuration, Green-Lagrange strain) or updated
// Lagrangian (current configuration, Euler-Almansi strain) form, chosen by
// the attribute "largeDisplacementReference". The element templates supply
// F, BL and G.

#include "mechanics/OvpMechanicalSolid.h"

#include <vector>

class OvpMechanicalLargeDisplacementSolid : public OvpMechanicalSolid
{
public:
    enum { LargeDisplacementReference = ContactProblem + 1 };

    OvpMechanicalLargeDisplacementSolid(const char* typeName, OvSimulationData* simulation, const QString& id,
                                        const QString& description,
                                        const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                        const OvLogCategory& logger);
    ~OvpMechanicalLargeDisplacementSolid() override;
    // The geometric stiffness follows the displacements.
    bool tangentFollowsState() const override { return true; }

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The small-strain B is not used here.
    double fillBuMatrix(const OvElement* e, const OvShape* shape, const arma::vec& natCoord, const arma::mat& X,
                        const arma::vec& N, const arma::mat& J, arma::mat& B) override;

    virtual double fillBLMatrix(const OvElement* e, const OvShape* shape, const arma::vec& natCoord,
                                const arma::mat& X, const arma::vec& N, const arma::mat& J, arma::mat& BL,
                                const arma::mat& F) = 0;
    virtual void fillBNLMatrix(const OvElement* e, const OvShape* shape, const arma::vec& natCoord,
                               const arma::mat& X, const arma::vec& N, const arma::mat& J, arma::mat& G,
                               const arma::mat& F) = 0;
    virtual bool fillDeformationGradient(const OvElement* e, const arma::mat& X0, const arma::mat& x,
                                         const arma::vec& N, const arma::mat& J0, const arma::mat& Jx,
                                         arma::mat& F) = 0;
    // "totalLagrangian" or "updatedLagrangian" (anything else reads as total).
    QString largeDisplacementReference() const;

    // Strain vectors (engineering shears) of the components the mask holds:
    // 4 (xx, yy, zz, xy) or 6 (…, xz, yz).
    static void GreenLagrangeStrain(const arma::mat& F, arma::vec& strain, unsigned int mask);
    static void EulerAlmansiStrain(const arma::mat& F, arma::vec& strain, unsigned int mask);
    static void LogarithmStrain(const arma::mat& F, arma::vec& strain, unsigned int mask);
    // Cauchy stress from the second Piola-Kirchhoff one; σ sized by the caller.
    static void CauchyStress(const arma::vec& S, arma::vec& sigma, const arma::mat& F, int d);
    // The initial-stress matrix (5 x 5 in 2D, 9 x 9 in 3D, sized by the caller).
    static void NLStressStateMatrix(const arma::vec& sigma, arma::mat& S, const arma::mat& F, int d);

protected:
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;
    // The strain measure of the solved displacements at every point (the
    // small-strain B does not exist here), then the material's stress.
    bool updateElementStresses(const OvElement* e) override;
    bool acceptsLargeStrainMaterials() const override { return true; }

private:
    // The calling thread's deformation gradient, bound to its material point.
    arma::mat& deformationGradient();

    // One deformation gradient per thread id (0 the main thread), sized on
    // the main thread before the element loop.
    std::vector<arma::mat> F_;
};
