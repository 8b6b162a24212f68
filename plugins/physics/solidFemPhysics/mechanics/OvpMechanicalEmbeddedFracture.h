#pragma once
// A continuum whose elements straight fractures may cross. The fractures are
// four-node interface cells of the mesh, listed per bulk element in
// "embeddedElementData" (two dimensions only). A cut element carries the
// jumps at the two ends of each fracture as enhanced dofs: its strain is
// B u + G w, with G = [B (h_k I - H_k) M_k]_k the enhanced strain of the
// rigid map M_k of the jumps, each scaled by its piece's share of a crack
// that several pieces continuing one another in the element form (other
// cracks, apart or meeting on the element's border, have a jump each, in
// series), H_k putting a node on the fracture's line on the side of the
// uncut cells around it (where the crack ends at an inner node, with the
// larger part of its corner). The jumps' equations test the
// bulk stress with the traction strains T = [-g_k sym(n_k x I)]_k, whose
// weights g_k make the bulk's traction sigma n on each piece its own (a
// uniform stress field exactly, in any element shape); the element system
// is unsymmetric. With "staticCondensation" (the default) w
// solves the jump equilibrium (bulk stresses against the fracture's
// tractions) by a local Newton iteration and is condensed in the element;
// without it the jumps are dofs of "w" on ghost copies of the fracture
// nodes, which the loading adds. Every other element is the small-strain
// solid.

#include "mechanics/OvpMechanicalSolid.h"
#include "physics/OvpFemPhysicsData.h"

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

class OvCell;
class OvpInterfaceMaterial;

class OvpMechanicalEmbeddedFracture : public OvpMechanicalSolid
{
public:
    enum { StaticCondensation = ContactProblem + 1 };

    OvpMechanicalEmbeddedFracture(const char* typeName, OvSimulationData* simulation, const QString& id,
                                  const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                  const OvLogCategory& logger);
    ~OvpMechanicalEmbeddedFracture() override;
    // The cracks' stiffness follows their openings.
    bool tangentFollowsState() const override { return true; }

    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // The d displacement dofs at every node.
    const OvElementDof* dofMapping(OvCellType type) const override;
    // Without condensation a cut element also has the d jump dofs at each
    // of its ghost nodes.
    const OvElementDof* dofMapping(const OvElement* element) const override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;

    // The fracture cells listed for a bulk element, empty when it is uncut.
    QList<int> embeddedFractures(const OvElement* element) const;
    // Condensed: the cut element's stiffness K = Kaa - Kaw Kww^-1 Kwa and
    // internal forces f = fu (what fillK and fillF ask for) after its jumps
    // are solved and stored. Otherwise, at the jumps of its ghost nodes, the
    // full system [Kaa Kaw; Kwa Kww] and (fu, fw) over its dof map: the
    // jumps of fracture k on the rows of its ghost positions 4k and 4k + 1
    // (its lower face), those of the upper face zero. 1 when a material point fails or the jumps do
    // not converge, 2 on a bad element.
    FemResultType fillEnrichedElementData(const OvElement* element, arma::mat& K, arma::vec& f, bool fillK,
                                          bool fillF);
    // Bulk integrations with the enhanced strain of one listed fracture and
    // its end jumps w: Kaa, Kaw and Kwa (the traction strains' rows) zeroed
    // first, f added to when fillF; false at a failed point.
    bool elementStiffnessSubMtrcs(const OvElement* bulk, const OvElement* fracture, const arma::vec& w,
                                  arma::mat& Kaa, arma::mat& Kaw, arma::mat& Kwa, arma::vec& f, bool fillF);
    // The same walk adding B' D B to K and B' sigma to f.
    bool fillBulkContribution(const OvElement* bulk, const OvElement* fracture, const arma::vec& w, arma::mat& K,
                              arma::vec& f);
    // G (2d x 4 per listed fracture) at the point x of the bulk element,
    // from its strain-displacement matrix B there.
    void fillGrMtrx(const OvElement* bulk, const arma::vec& x, const arma::mat& B, arma::mat& G) const;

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
    bool checkLoadedData() override;
    // A cut element's strains and stresses after its jumps are solved.
    bool updateElementStresses(const OvElement* e) override;

private:
    struct FractureMap;
    struct CutElement;

    // Whether the cell is a four-node interface cell of a two-dimensional
    // physics; logs when not.
    bool planeFracture(const OvElement* fracture) const;
    // The fracture's interface material when it is a four-node interface
    // cell of a two-dimensional physics; logs and gives null otherwise.
    const OvpInterfaceMaterial* fractureMaterial(const OvElement* fracture) const;
    // Each listed fracture's share of the jump of the crack it is a piece
    // of and its side of each node (a node on its line the side of the
    // uncut cells around it); false, logged with the element and why, when
    // the cut can not be formed (a fracture off the nodes' sides, a kink, a
    // branch inside the element, a node on the line that no uncut cell puts
    // on one side and where the crack may not end, a fracture of no length).
    bool crackShares(const OvElement* bulk, const QList<int>& fractures, arma::vec& weights, arma::umat& sides) const;
    // The fracture's integration points (rows of Q) and their factors times
    // the end shape values (rows of V).
    bool fracturePoints(const OvElement* fracture, arma::mat& Q, arma::mat& V);
    // Its middle line (2 x 2) and global-to-local rotation (4 x 4).
    void fractureAxes(const OvElement* fracture, arma::mat& mid, arma::mat& R) const;
    // f(point, natural coordinates, weight, N) at every point of the
    // fracture, its local jump N R w stored first as the point's new strain;
    // R is the fracture's rotation.
    template <class F>
    bool forEachFracturePoint(const OvElement* fracture, const OvpInterfaceMaterial* material, const arma::vec& w,
                              arma::mat& R, F f);
    bool condensed() const { return attribute(StaticCondensation).toBool(); }
    // Without condensation: a ghost copy of every node after the groups'
    // ones, each listed fracture's copies given to its active bulk cell in
    // the fracture's node order; false, logged, on a mesh without ghost
    // nodes or a fracture that can not carry its jumps there.
    bool addJumpGhostNodes();
    // The jumps of the cut element's fractures at its ghost nodes.
    bool ghostJumps(const OvElement* bulk, arma::vec& w) const;
    // The geometry of the given fractures of the bulk element; false on a
    // bad element.
    bool prepareCut(const OvElement* bulk, const QList<int>& fractures, CutElement& cut) const;
    // f(D, factor, stress) at every point of the bulk element, with B, G and
    // the traction strains T of cut at the point, its strain B u + G w
    // stored and its material evaluated first; the traction weights found
    // at the first call.
    template <class F>
    FemResultType forEachEnhancedPoint(const OvElement* bulk, CutElement& cut, const arma::vec& w, F f);
    // One evaluation of the cut element at cut.w: bulk and fracture parts.
    // full false leaves Kaa, Kaw and Kwa out (a call without the stiffness).
    FemResultType integrateCut(const OvElement* bulk, CutElement& cut, bool full);
    // Newton on the jump forces, from the last accepted jumps; the last
    // evaluation holds Kaa and Kaw when stiffness is true.
    FemResultType solveJumps(const OvElement* bulk, CutElement& cut, bool stiffness);
    // The end jumps whose interpolation gives the fracture's old strains.
    void acceptedJumps(const OvElement* fracture, arma::vec& w) const;
    // A cut element's body force and gravity, as the solid adds them.
    bool addBodyForces(const OvElement* element, arma::vec& Fe);

    OvpFemPhysicsData _embedded;
    // The groups' cells around each node, found at load.
    std::vector<std::vector<const OvCell*>> _cellsAround;
    mutable std::atomic<OvElementDof*> _displacementMaps[OV_NUM_CELL_TYPES] = {};
    // The maps of the cut elements with ghost nodes, made once the dofs are
    // bound and only read afterwards.
    std::unordered_map<int, std::unique_ptr<OvElementDof>> _ghostMaps;
};
