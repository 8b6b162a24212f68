#pragma once
// Joints crossed by fibres: two-node bars of the same mesh listed per joint
// element ("embeddedElementData"). A fibre's first node marks where it
// crosses the joint; it works on the jump of the two faces there, through
// a one-dimensional material ("fiberStrainHardening" or "Plasticity1D"),
// and its stiffness and force are condensed onto the joint's face nodes.

#include "mechanics/OvpMechanicalInterface.h"
#include "physics/OvpFemPhysicsData.h"

class OvPropertySet;
class OvValueAccessor;

class OvpMechanicalReinforcedInterface : public OvpMechanicalInterface
{
public:
    enum { FiberArea = BulkDensity + 1 };

    OvpMechanicalReinforcedInterface(const char* typeName, OvSimulationData* simulation, const QString& id,
                                     const QString& description,
                                     const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                     const OvLogCategory& logger);
    ~OvpMechanicalReinforcedInterface() override;

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool calcDerivedResults(bool final) override;
    // The joint's checks, the fibre cells, then each fibre's material on its cell.
    bool checkLoadedData() override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    // The property set named by the string value of physics attribute i.
    virtual OvPropertySet* fiberPropertySet(int attributeIndex) const;
    // The element's fibres into K and f (its dofs).
    virtual FemResultType fillFiberData(const OvElement* e, arma::mat& K, arma::vec& f, bool wantK, bool wantF);
    // T (2d x n d, zeroed by the caller): the displacements of the fibre's
    // crossing point on the lower face (rows 0 .. d-1) and on the upper one
    // from the element's; false when the point is not on the middle surface.
    virtual bool fillCondensationMatrix(arma::mat& T, arma::mat& Xmid, arma::mat& Xf, const OvShape* shape, int n,
                                        int nf);
    // The face displacements at the element's fibres into their nodes.
    virtual bool fillFiberNodalValues(OvElement* e, OvValueAccessor* displacements);

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;

private:
    const OvElement* fiber(int cell) const;

    OvpFemPhysicsData _fibers;
};
