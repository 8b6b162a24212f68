#pragma once
// The small-strain mechanics of a mesh crossed by the polylines of a
// discontinuity set ("embeddedPE"; "embeddedPS" and "embedded3D" are
// refused or answer that 3D is not supported). Each piece of polyline in a
// cell is an embedded strong discontinuity: a jump that varies linearly
// between the piece's two end points, the bulk strain B u + G w with the
// enhanced strain G of the rigid map of the end jumps (each piece's scaled
// by its share of the crack it forms with the pieces of its polyline that
// continue it in the cell; every other crack, apart or meeting it on the
// cell's border, with a jump of its own, in series; a node on a piece's
// line on the side of the uncut cells around it, or, where the crack ends
// at an inner node, with the larger part of its corner; a piece no longer than
// a millionth of the cell only touching it), and a linear elastic traction (Ks, Kn of the
// cell's fracture material) along the piece's line element. The jumps'
// equations test the bulk stress with traction strains whose weights make
// the bulk's traction on each piece its own, a uniform stress exactly in
// any element shape: the element system is unsymmetric. A piece that leaves
// every node of its cell on one side, continues a piece that parts them
// otherwise, ends on another crack inside the cell or runs through a node
// that the uncut cells around it do not put on one side and at which it may
// not end is refused at load. The jumps are either
// condensed in the element (local Newton iteration on the jump forces) or
// global dofs of "w" on ghost copies of the line elements' nodes ("w" then
// needs affectedNodes = 'both'). Uncut elements, the bulk materials, the
// material point, thickness, loads and displacement conditions are the
// auxiliary solid physics' ("auxPhys1"). Elements run one after another.

#include "physics/EfemEmbeddedPhysics.h"

#include <QHash>
#include <QVarLengthArray>

#include <vector>

#include <armadillo>

class OvCell;
class OvCompact2DSegmentCellIntersection;
class OvDiscontinuitySet;
class OvIntegrationRule;
class OvShape;
class OvpMechanicalPhysics;

class EfemMechanicEmbeddedFracture : public EfemEmbeddedPhysics
{
public:
    EfemMechanicEmbeddedFracture(const char* typeName, OvSimulationData* simulation, const QString& id,
                                 const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                 const OvLogCategory& logger);
    ~EfemMechanicEmbeddedFracture() override;

    bool loadPrivateData(LuaTable& table) override;
    bool checkLoadedData() override;
    // One map per element with ghost nodes, built once and kept.
    const OvElementDof* dofMapping(const OvElement* element) const override;
    using EfemEmbeddedPhysics::dofMapping;
    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int k,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // After a linear solve, whose assembly saw the state before it: every
    // element evaluated at the solution, so that the points' strains,
    // stresses, jumps and tractions are the solution's.
    bool calcDerivedResults(bool final) override;
    // Jumps, tractions and strains are the mesh's values: a dump of the
    // solver adds nothing of its own, and a restored state is the accepted
    // one of the auxiliary physics too.
    bool supportsStateDumping() override { return true; }
    bool stateLoaded(OvStateDump* dump) override;

    virtual FemResultType fillEnrichedElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                                  OvpFemVectorSet& vectors);
    // Kuu, Kuw, Kwu (the jumps' rows against u), Kww, fu, fw accumulated
    // (zeroed by the caller): 0, 1 for a failed material point, 2 refused.
    virtual FemResultType fillEnrichedElementSubData(const OvElement* element, const arma::vec& u, const arma::vec& w,
                                                     arma::mat& Kuu, arma::mat& Kuw, arma::mat& Kwu, arma::mat& Kww,
                                                     arma::vec& fu, arma::vec& fw);
    // Newton on fw = 0 (w -= Kww^-1 fw) from w; 1 when it does not converge.
    virtual FemResultType solveDiscontinuityEquilibriumEq(const OvElement* element, const arma::vec& u, arma::vec& w,
                                                          arma::mat& Kuu, arma::mat& Kuw, arma::mat& Kwu,
                                                          arma::mat& Kww, arma::vec& fu, arma::vec& fw);
    // The last accepted end jumps of every segment (global axes), from the
    // old strains at the line elements' points (the end jumps whose
    // interpolation gives them); w has 4 per segment.
    virtual void getFractureDisplacementJumps(const OvElement* element, arma::vec& w) const;
    // Kf and ff zeroed, then the segments' stiffness and tractions; false
    // at a bad segment or stiffness.
    virtual bool fillFractureElementData(const OvElement* element, const arma::vec& w, arma::mat& Kf, arma::vec& ff);
    virtual void constructShapeFncMtrx(arma::mat& N, const arma::vec& shapeValues) const;
    virtual void mappingTranslationMtrx(arma::mat& P) const;
    virtual void mappingRelativeRotationMtrx(arma::mat& P, const arma::vec& x, const arma::vec& middle,
                                             const arma::vec& normal, const arma::vec& tangent) const;
    virtual void mappingEndPointJumpMtrx(arma::mat& P, const OvCompact2DSegmentCellIntersection* segment) const;
    // Block diagonal, one (n d) x 4 block per segment, times its share of
    // the crack's jump; empty (logged) when the cut can not be formed.
    virtual void elementMappingMtrx(const OvCell* cell, const arma::mat& X, arma::mat& M) const;
    // G = Gr M with the columns of segment k of Gr = B (h_k I - H_k), H_k
    // of the nodes' sides as the cut is formed.
    virtual void fillGrMtrx(const OvElement* element, const arma::vec& x, const arma::mat& X, const arma::mat& M,
                            const arma::mat& B, arma::mat& G) const;

    // The set's pieces in the cell that cut it, in the set's order: a piece
    // no longer than kCrackTolerance of the cell's size only touches it (a
    // crack that ends that near a node or an edge ends there).
    using Pieces = QVarLengthArray<const OvCompact2DSegmentCellIntersection*, 8>;
    Pieces pieces(const OvCell* cell) const;

    OvpMechanicalPhysics* auxiliaryPhysics() const { return _aux; }
    // The element template's B; the element code uses the auxiliary physics' one.
    virtual double fillBuMatrix(const OvElement* e, const OvShape* shape, const arma::vec& natCoord,
                                const arma::mat& X, const arma::vec& N, const arma::mat& J, arma::mat& B) = 0;

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;
    void linkMaterial(EfemMaterial& material) const override;
    QList<int> cellTypeDofs() const override;
    bool cutsCell(const OvCell* cell, const OvCompact2DSegmentCellIntersection* piece) const override;

private:
    bool condensed() const;
    // The element's line element of a segment, or null (logged).
    const OvElement* fractureElement(const OvElement* element, const OvCompact2DSegmentCellIntersection* s) const;
    bool invalidSegment(const OvElement* element) const;
    // Each piece's share of the jump of the crack it is part of and its
    // side of each node (a node on its line the side of the uncut cells
    // around it); false, logged with the element and why, when the cut can
    // not be formed.
    bool crackShares(const OvElement* element, arma::vec& shares, arma::umat& sides) const;
    // elementMappingMtrx with the pieces' shares found.
    void mapJumps(const OvCell* cell, const arma::mat& X, const arma::vec& shares, arma::mat& M) const;
    // RN = R Nj at a point of the line element F: the local jump there from
    // the segment's end jumps (phi, Nj its shape values and their matrix).
    void segmentPointMap(const OvElement* F, bool reversed, const arma::vec& nat, const arma::mat& R, arma::vec& phi,
                         arma::mat& Nj, arma::mat& RN) const;
    // The solid's body force and gravity on the regular dofs of Fe.
    bool addBodyForce(const OvElement* element, arma::vec& Fe) const;
    // A segment's line element, its rule and node coordinates, whether it
    // runs against the segment, and the segment's rotation.
    struct SegmentFrame {
        const OvElement* F = nullptr;
        const OvIntegrationRule* rule = nullptr;
        arma::mat XF, R;
        bool reversed = false;
    };
    // False (logged) for a bad segment.
    bool segmentFrame(const OvElement* element, const OvCompact2DSegmentCellIntersection* s, SegmentFrame& f) const;
    // The segment's line element points (rows of Q) and their factors times
    // the shape values of the segment's ends 0 and 1 (rows of V).
    bool segmentPoints(const OvElement* element, const OvCompact2DSegmentCellIntersection* s, arma::mat& Q,
                       arma::mat& V) const;

    arma::mat _constitutive;
    OvpMechanicalPhysics* _aux = nullptr;
    // The first ghost node of the jumps and the ordinary node it mirrors.
    int _firstGhost = -1, _firstMirrored = -1;
    mutable QHash<int, OvElementDof*> _ghostMaps;
    // The groups' cells around each node, found at load.
    std::vector<std::vector<const OvCell*>> _cellsAround;
};
