#pragma once
// Single-phase pore-fluid flow of a mesh crossed by the polylines of a
// discontinuity set ("embeddedHydro"), in two dimensions. Each piece of
// polyline in a cell is an embedded pressure jump: in a cut element
// p = N p^ + sum_k (H_k - phi_k) [p]_k, [p]_k linear between the two end
// point jumps of the piece's line element ("Pd"), so the gradient is
// B p^ + G w with G = sum_k B (h_k I - H_k) M_k (M_k: n x 2, the end jumps
// to the jump at each node's projection on the piece). The piece carries
// the transverse flux q_n = -(Kim / Ufw) [p] / Gap of the cell's fracture
// material. The jumps are condensed in the element (staticCondensation) or
// dofs of "Pd" on ghost copies of the line elements' nodes. A cut
// element is integrated over the parts its pieces' lines split it into;
// its storage is the regular part's, its gravity and source load both
// rows. Uncut elements, the bulk material, thickness, loads and pressure
// conditions are the auxiliary flow physics' ("auxPhys2"). After a step
// the jumps are written to "Pd" at the line elements' nodes.

#include "physics/EfemEmbeddedPhysics.h"

#include <QHash>

#include <armadillo>

#include <vector>

class OvCell;
class OvCompact2DSegmentCellIntersection;
class OvShape;
class OvpHydraulic;

class EfemHydraulicEmbeddedFracture : public EfemEmbeddedPhysics
{
public:
    EfemHydraulicEmbeddedFracture(const char* typeName, OvSimulationData* simulation, const QString& id,
                                  const QString& description,
                                  const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                  const OvLogCategory& logger);
    ~EfemHydraulicEmbeddedFracture() override;

    bool loadPrivateData(LuaTable& table) override;
    bool checkLoadedData() override;
    // Cut elements with global jumps: one map per element with its ghosts.
    const OvElementDof* dofMapping(const OvElement* element) const override;
    using EfemEmbeddedPhysics::dofMapping;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    // The auxiliary physics' boundary loads at the element's regular
    // pressure rows; on a border that pieces cross the jump rows get
    // int psi^T q over each part of it too (condensed onto the regular rows
    // with static condensation).
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int entry, int item,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override;
    bool calcDerivedResults(bool final) override;
    bool supportsStateDumping() override { return true; }
    // Condensed jumps have no dofs, so the solver's state leaves "Pd" out:
    // added here. Global jumps are the solver's like every dof.
    bool addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    // The system of a cut element: regular rows a (e pressures), jump rows
    // b (2 per piece).
    struct Blocks {
        arma::mat Kaa, Kab, Kbb, Caa;
        arma::vec Fa, Fb, Ea, Eb;
    };
    // The blocks at pressures p and jumps w: Kaa = int B^T Kc B,
    // Kab = int B^T Kc G, Kbb = int G^T Kc G plus the pieces' transverse
    // conductance, Kc the bulk conductivity over gw; the regular storage
    // Caa; the internal Fa = Kaa p + Kab w, Fb = Kab^T p + Kbb w; the
    // external gravity supply and source term on both rows (with external).
    // False (logged) at a bad material or piece.
    virtual bool fillEnrichedElementSubData(const OvElement* element, const arma::vec& p, const arma::vec& w,
                                            bool external, Blocks& blocks);
    // Kf (2 per piece, block diagonal) = int_piece Nf^T (Kim / (Ufw Gap)) Nf
    // along each line element; false at a bad piece or property.
    virtual bool fillFractureElementData(const OvElement* element, arma::mat& Kf);
    // M (n x 2 per piece, block diagonal): row i of piece k takes the
    // jumps at the line element's nodes to the jump at node i's
    // projection on the line, linearly.
    virtual void elementMappingMtrx(const OvElement* element, const arma::mat& X, arma::mat& M) const;
    // G (d x 2 per piece) = sum_k B (h_k(x) I - H_k) M_k at the point x;
    // with the shape values as B (1 x n), the enrichment's own values.
    virtual void fillGrMtrx(const OvElement* element, const arma::vec& x, const arma::mat& X, const arma::mat& M,
                            const arma::mat& B, arma::mat& G) const;
    // The element's jumps: the ghost values with global jumps, otherwise
    // those the condensation gives at the current pressures.
    virtual bool getFracturePressureJumps(const OvElement* element, arma::vec& w);

    OvpHydraulic* auxiliaryPhysics() const { return _aux; }
    // The element template's pressure gradient; the elements use the
    // auxiliary physics' one.
    virtual double fillGradientMatrix(const OvShape* shape, const arma::Col<double>& natural,
                                      const arma::Mat<double>& X, const arma::Col<double>& N,
                                      const arma::Mat<double>& J, arma::Mat<double>& B) = 0;

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;
    void linkMaterial(EfemMaterial& material) const override;
    // The pore pressure alone.
    QList<int> cellTypeDofs() const override;

private:
    // An integration point of a cut element: natural coordinates, weight
    // (with the thickness left out) and the element point nearest to it,
    // whose material state it reads.
    struct CutPoint {
        arma::vec natural;
        double weight;
        int nearest;
    };
    // The element's polygon split by the pieces' lines, each part
    // integrated by triangles in the plane: the enrichment's Heaviside
    // terms are integrated where they hold, not sampled. False at a point
    // outside the element.
    bool cutPoints(const OvElement* element, const arma::mat& X, std::vector<CutPoint>& points) const;
    bool condensed() const;
    // fj (2 per piece): the jump rows' share of the regular border loads fb
    // (their density recovered from fb, exact when linear along the border).
    bool borderJumpLoads(const OvElement* element, int border, const arma::vec& fb, arma::vec& fj) const;
    // The jump rows' share of every surface flow on the element's borders.
    bool elementBorderJumpLoads(const OvElement* element, arma::vec& fj);
    // The line element of a piece, or null (logged) at a bad piece.
    const OvElement* fractureElement(const OvElement* element, const OvCompact2DSegmentCellIntersection* s) const;
    // The side of each node (rows of X) for each piece: a node on a piece's
    // line takes the side of the uncut cells around it, or that of the
    // larger part of its corner where the fracture ends at an inner node.
    // False, logged with the node named, where neither gives one.
    bool nodeSides(const OvElement* element, const arma::mat& X, arma::umat& sides) const;

    OvpHydraulic* _aux = nullptr;
    // The first ghost node of the jumps and the ordinary node it mirrors.
    int _firstGhost = -1, _firstMirrored = -1;
    mutable QHash<int, OvElementDof*> _ghostMaps;
    // The groups' cells around each node, found at load.
    std::vector<std::vector<const OvCell*>> _cellsAround;
};
