#pragma once
// The small-strain mechanics of an enriched mesh ("PlaneStrain", "3D"). An
// uncut element is the solid plugin's continuum element; a cut element has
// enriched displacements (one set per fracture acting on a node, weighted
// by the shifted side value), is integrated over its regular pieces, and
// each fracture piece turns the displacement jump into a traction by the
// cohesive or the natural law. Everything continuum (bulk materials, the
// material point, thickness, loads, displacement and force conditions) is
// the auxiliary solid physics' ("auxPhys1"), which this physics owns.
// Elements run one after another: they share that physics' material point.

#include "physics/EfemFractureLaw.h"
#include "physics/OvpFemPhysicsCoupled.h"

#include "geometry/OvCellType.h"

#include <QHash>
#include <QList>

#include <armadillo>

#include <atomic>
#include <functional>
#include <vector>

class EfemEnrichedElementData;
class EfemMaterial;
class EfemMesh;
class OvCellAccessor;
class OvElementMesh;
class OvShape;
class OvpMechanicalPhysics;

class EfemMechanic : public OvpFemPhysicsCoupled
{
public:
    enum AttributeIndex { IsoParametric = 0, FixedEnrichedDof };

    EfemMechanic(const char* typeName, OvSimulationData* simulation, const QString& id, const QString& description,
                 const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger);
    ~EfemMechanic() override;

    const char* pluginName() const override { return "Efem"; }
    const char* pluginType() const override { return _typeName; }

    bool loadPrivateData(LuaTable& table) override;
    // The solid's checks, then every element's fracture values.
    bool checkLoadedData() override;
    bool dofByElement(bool* a = nullptr, bool* b = nullptr, bool* c = nullptr) const override;
    const OvElementDof* dofMapping(const OvElement* element) const override;
    // The displacement dofs alone: the layout of an uncut element.
    const OvElementDof* dofMapping(OvCellType type) const override;
    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int k,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override;
    // Its state is the mesh's (values, sub-elements, fractures): a dump of
    // the solver adds nothing of its own; a restored state is the accepted
    // one, for the auxiliary physics too.
    bool supportsStateDumping() override { return true; }
    bool stateLoaded(OvStateDump* dump) override;
    QList<int> changedElements() override;
    void clearChangedElements() override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    // Every enriched dof of a fracture-crossed element held at zero.
    virtual bool fixedEnrichedDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const;
    // Regular then enriched values, node by node, in the dof layout.
    virtual void fillElementDisplacements(const OvElement* element, arma::vec& U, int numDof) const;
    // The dofs a node carries per level (its displacements, and the fields
    // a derived physics adds to each level).
    virtual int levelDofs() const { return nodeDim(); }
    virtual void fillEnrichedDofPositions(const OvElement* element, QList<int>& positions, int& numDof) const;
    // Rows of R are the local axes of a segment (tangents, then normal).
    virtual void fillFractureRoationMatrix(const OvElement* element, const OvShape* shape, const arma::mat& J,
                                           arma::mat& R) const;
    virtual bool getCrackNodePair(const EfemEnrichedElementData* data, QList<QList<int>>& pairs) const;
    virtual bool sortUnique(QList<int>& list, double tolerance) const;
    virtual bool sortAscending(QList<int>& list) const;
    virtual bool fillNaturalCrackStiffnessMatrix(const OvElement* element, arma::mat& Dl, const arma::vec& coord,
                                                 int ip, const arma::vec& t, const arma::vec& w0, const arma::vec& w,
                                                 const arma::mat& R, arma::mat& Dg, bool open) const;
    virtual bool fillCohesiveCrackStiffnessMatrix(const OvElement* element, arma::mat& Dl, const arma::vec& coord,
                                                  int ip, const arma::vec& w, const arma::vec& t,
                                                  const arma::mat& R, arma::mat& Dg, double ft, bool open) const;
    virtual bool naturalFractureReturnMapping(const OvElement* element, EfemEnrichedElementData* data,
                                              const arma::vec& t0, const arma::mat& Dl, const arma::vec& w,
                                              const arma::vec& w0, arma::vec& t, const arma::mat& R, arma::vec& tg,
                                              bool open, int segment, const arma::vec& coord, int ip) const;
    virtual bool cohesiveFractureReturnMapping(const OvElement* element, const arma::vec& t0, const arma::mat& Dl,
                                               const arma::vec& w, const arma::vec& w0, arma::vec& t,
                                               const arma::mat& R, arma::vec& tg, double ft, bool open,
                                               const arma::vec& coord, int ip) const;
    virtual bool assemblySubMatrix(const OvElement* element, arma::mat& target, const arma::mat& block,
                                   const QList<int>& positions, int n) const;
    virtual void assemblySubVector(const OvElement* element, arma::vec& target, const arma::vec& block,
                                   const QList<int>& positions, int n) const;
    // The largest normal opening a cohesive fracture point has reached, kept
    // in an entry of its strain that is no local component: zz in 2D (zero
    // in the plane-strain bulk, and kept by an in-plane turn, so that a piece
    // the post-processing fills from the bulk starts undamaged), xx in 3D.
    double largestOpening(const OvElement* element, const arma::vec& coord, int ip) const;
    int openingEntry() const { return nodeDim() == 2 ? 2 : 0; }
    // False, the error logged, when the penalty Kn leaves a cohesive point
    // no softening for its strength ft.
    bool cohesiveEnergyValid(const OvElement* element, const EfemFractureProperties& p, double ft) const;
    // Between a stress-ordered vector (xx, yy, zz, xy[, xz, yz]) and a
    // fracture-local one (shear first, normal last); false for another size.
    virtual bool mapFractureComponents(arma::vec& v, arma::vec& w, bool toLocal) const;

    // Tangent, normal and rotation of the segment through the last two rows
    // of X (2D); false for a segment of zero length.
    bool fractureLocalBasis(const arma::mat& X, arma::vec& tangent, arma::vec& normal, arma::vec& second,
                            arma::mat& R) const;
    // The local numbers of the element's tip nodes (entries 9 are none).
    void tipDOFTreat(const OvElement* element, arma::vec& T) const;
    // The local nodes of a 2D element's tip edge or of a 3D element's front:
    // they carry no enriched dofs.
    QList<int> tipEdgeNodes(const OvElement* element) const;

    OvpMechanicalPhysics* auxiliaryPhysics() const { return _aux; }
    // The element template's B; the element code uses the auxiliary physics' one.
    virtual double fillBuMatrix(const OvElement* e, const OvShape* shape, const arma::vec& natCoord,
                                const arma::mat& X, const arma::vec& N, const arma::mat& J, arma::mat& B) = 0;

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;
    OvGaussAccessor* createGaussAttributeAccessor(const OvElementMesh* mesh, const QString& name, int state,
                                                  bool locked, const Unit& unit,
                                                  const OvLogCategory& logger) const override;

    // The element's fracture properties at a point.
    EfemFractureProperties fractureProperties(const OvElement* element, const arma::vec* coord, int ip) const;
    const EfemMesh* efemMesh() const;
    QString plugin() const { return QString::fromLatin1(pluginName()); }
    // The enrichment numbers acting on a local node, in layout order: its
    // keyed list, else (and for -1) the element's.
    QList<int> nodeEnrichments(const EfemEnrichedElementData* data, int node) const;
    // False, the error logged.
    bool layoutError(const OvElement* element) const;
    bool missingStateVar(const OvElement* element, const QString& name) const;
    // A new map of a cut element: the list dofsOf(-1, dofs) at every node,
    // dofsOf(n, dofs) at each keyed node n; null where a list fails
    // (dofsOf logs) or a key is no node of the element.
    OvElementDof* cutElementDofMap(const OvElement* element, const EfemEnrichedElementData* data,
                                   const std::function<bool(int, QList<int>&)>& dofsOf) const;

private:
    struct Enrichment {
        int firstDof = -1;
        OvValueAccessor* values = nullptr;
    };
    // Null for a missing "a" + n (logged).
    const Enrichment* enrichment(int number) const;
    // Each column of a cut element's B (and of its jump matrix) is a
    // regular node column scaled by a side difference: the products run on
    // the regular block and are scattered by these scales.
    struct NodeLayout {
        int sets = 0;           // enrichment sets of the node in the map
        bool enriched = false;  // sets and no tip node
        int keyed = -1;         // entry in the keyed point side lists
        int keyedTop = -1;      // entry in the keyed face side lists
        QList<int> sides;       // the node's own side values
    };
    bool resolveLayout(const OvElement* element, const EfemEnrichedElementData* data, const OvElementDof* map,
                       const arma::vec& T);
    // Zero scales mark the columns a point does not see.
    bool pointScales(const OvElement* element, const EfemEnrichedElementData* data, int point,
                     arma::vec& S) const;
    bool segmentScales(const OvElement* element, const EfemEnrichedElementData* data, int segment,
                       arma::vec& S) const;
    // The enriched share of a load on a side of a cut 2D element (fb, its
    // regular nodal loads) that one fracture piece crosses: each part of the
    // side works on the enriched modes of its nodes by the side difference.
    FemResultType crossedFaceShare(const OvElement* element, const EfemEnrichedElementData* data,
                                   const OvElementDof* map, int border, const arma::vec& fb,
                                   const QList<int>& positions, arma::vec& F);
    // Adds the sums of the last side pattern to K and F and clears them.
    void scatterGroup(const QList<int>& positions, bool wantK, bool wantF, arma::mat& K, arma::vec& F);
    FemResultType fractureContribution(const OvElement* element, EfemEnrichedElementData* data, const arma::mat& X,
                                       const arma::vec& U, const QList<int>& positions, bool wantK, bool wantF,
                                       arma::mat& K, arma::vec& F);
    // The properties of the fracture point being integrated, else a look-up.
    EfemFractureProperties pointProperties(const OvElement* element, const arma::vec* coord, int ip) const;
    // A material of the model that is no enriched-element material.
    bool refuseForeignMaterials(LuaTable& table) const;

    const char* _typeName;
    arma::mat _constitutive;
    OvpMechanicalPhysics* _aux = nullptr;
    OvCellAccessor* _spMax = nullptr;
    // Resolved per assembly: enrichments appear during the run.
    mutable QHash<int, Enrichment> _enrichments;
    mutable std::atomic<OvElementDof*> _uncutMaps[OV_NUM_CELL_TYPES] = {};
    std::atomic<bool> _faceLoadWarned{false};
    const OvElementMesh* _castMesh = nullptr;
    const EfemMesh* _efemMesh = nullptr;
    // Scratch of the element call (elements run one after another).
    std::vector<NodeLayout> _layout;
    std::vector<arma::uword> _base;  // regular column of each column
    struct LiveColumn {
        int position;      // in K and F
        arma::uword base;  // its regular column
        double scale;
    };
    std::vector<LiveColumn> _live;  // the columns with a nonzero scale
    // The regular block's sums over the points of one side pattern (_group).
    arma::mat _dbu, _ka;
    arma::vec _scale, _group, _ue, _fa;
    const OvElement* _pointElement = nullptr;
    int _pointIndex = -1;
    EfemFractureProperties _point;
};
