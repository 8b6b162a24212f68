#pragma once
// A continuum whose elements a straight fracture may cross. The enhanced
// strain of a cut element is not defined yet, so a definition that embeds
// fractures ("embeddedElementData") or carries the jumps as global dofs
// ("staticCondensation" false) is refused at load, and every element is
// assembled as the small-strain solid with the displacement dofs only. The
// fracture toolkit (jump count, the fracture's own stiffness and tractions,
// the jumps stored at its points) works on four-node interface cells of the
// mesh in two dimensions.

#include "mechanics/OvpMechanicalSolid.h"

#include <atomic>

class OvpInterfaceMaterial;

class OvpMechanicalEmbeddedFracture : public OvpMechanicalSolid
{
public:
    enum { StaticCondensation = ContactProblem + 1 };

    OvpMechanicalEmbeddedFracture(const char* typeName, OvSimulationData* simulation, const QString& id,
                                  const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                  const OvLogCategory& logger);
    ~OvpMechanicalEmbeddedFracture() override;

    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The d displacement dofs at every node: the jumps are condensed.
    const OvElementDof* dofMapping(OvCellType type) const override;
    using OvpMechanicalSolid::dofMapping;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;

    // Adds d jump components per end point of each listed fracture cell to
    // count; false, with what was added kept, at a cell that is not int2dl4.
    bool numberEnhancedDofs(const QList<int>& fractureCells, int& count) const;
    // The fracture's stiffness K (4 x 4) and tractions f (4) for the end
    // jumps w (global axes), added to what K and f hold before the whole is
    // turned to global axes; false, K and f untouched, when the fracture's
    // material fails at a point.
    bool fillFractureElementData(const OvElement* fracture, const arma::vec& w, arma::mat& K, arma::vec& f);
    // The local jump (tangential, normal) of w at each point of the fracture,
    // stored as the point's new strain.
    bool updateFractureDisplacementJumps(const OvElement* fracture, const arma::vec& w);
    // The stored local jumps, (tangential, normal) per point, into out.
    bool getNodalDisplacementJumps(const OvElement* fracture, arma::vec& out) const;

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;

private:
    // The fracture's interface material when it is a four-node interface
    // cell of a two-dimensional physics; logs and gives null otherwise.
    const OvpInterfaceMaterial* fractureMaterial(const OvElement* fracture) const;
    // Its middle line (2 x 2) and global-to-local rotation (4 x 4).
    void fractureAxes(const OvElement* fracture, arma::mat& mid, arma::mat& R) const;
    // f(point, natural coordinates, weight, N) at every point of the
    // fracture, its local jump N R w stored first as the point's new strain;
    // R is the fracture's rotation.
    template <class F>
    bool forEachFracturePoint(const OvElement* fracture, const OvpInterfaceMaterial* material, const arma::vec& w,
                              arma::mat& R, F f);

    mutable std::atomic<OvElementDof*> _displacementMaps[OV_NUM_CELL_TYPES] = {};
};
