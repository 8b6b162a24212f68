#pragma once
// A continuum reinforced by embedded fibres: two-node bars of the same mesh
// listed per host element ("embeddedElementData"). A fibre has no dofs of
// its own: its node displacements are interpolated from the host's nodes
// (Q), so its axial stiffness and force are condensed onto the host.

#include "mechanics/OvpMechanicalSolid.h"
#include "physics/OvpFemPhysicsData.h"

class OvValueAccessor;

class OvpMechanicalComposite : public OvpMechanicalSolid
{
public:
    enum { FiberArea = BulkDensity + 1 };

    OvpMechanicalComposite(const char* typeName, OvSimulationData* simulation, const QString& id,
                           const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                           const OvLogCategory& logger);
    ~OvpMechanicalComposite() override;
    // The fibres' stiffness follows their strains.
    bool tangentFollowsState() const override { return true; }

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool calcDerivedResults(bool final) override;
    // The solid's check, then each fibre's material on its fibre cell.
    bool checkLoadedData() override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    // The host's fibres into K and f (host dofs).
    virtual FemResultType fillFiberData(const OvElement* host, arma::mat& K, arma::vec& f, bool wantMatrix,
                                        bool wantVector);
    // One fibre's axial stiffness and force for its node displacements u;
    // 1 when its material fails at a point, 2 on errors.
    virtual FemResultType fillFiberElementData(const OvElement* fiber, arma::mat& K, arma::vec& f,
                                               const arma::vec& u, bool wantMatrix, bool wantVector) const;
    // Q (sized and cleared by the caller): fibre node displacements from the
    // host's; false when a fibre node lies outside the host.
    virtual bool fillCondensationMatrix(arma::mat& Q, const arma::mat& hostX, const arma::mat& fiberX,
                                        const OvShape* hostShape, int hostNodes, int fiberNodes) const;
    // The interpolated displacements of the host's fibre nodes into ac.
    virtual bool fillFiberNodalValues(const OvElement* host, OvValueAccessor* ac);

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;

private:
    const OvElement* fiber(int cell) const;

    OvpFemPhysicsData _embedded;
};
