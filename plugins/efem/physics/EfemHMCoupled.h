#pragma once
// The coupled hydro-mechanics of an enriched mesh ("HydroMechanic",
// "HydroMechanic3D"): the enriched displacements of EfemMechanic plus pore
// pressure, enriched pore pressure ("Pa" + n per enrichment) and the
// fracture pressure "Pf" on the ghost nodes of cut elements, with leak-off
// between fracture and rock and cubic-law flow along the fracture. The flow
// plugin's saturated physics ("auxPhys2") gives the porosity, the fluid
// and the conductivity; the solid ("auxPhys1") the bulk material.
//
// Element layout, node by node: u (d), the "a" + n (d each), P, the
// "Pa" + n; a ghost node carries Pf. The element K is not symmetric: the
// coupling is subtracted in the displacement rows (K) and its transpose
// added in the pressure rows (C).
//
// The mesh options select a third node field: nonIsoThermal the
// temperature ("T", "Ta1"; "Td" on ghost nodes), multiPhasic a second
// pressure ("Pa2", "Pa3"; "Pfnw"). Those kernels take one enrichment,
// numbered 1, on every node of a cut element; both options together are
// refused. Temperature is the change from the stress-free state: the
// thermal strain is (beta / 3) T m with no reference temperature.
// Elements run one after another: they share the solid's material point.

#include "physics/EfemMechanic.h"

#include <QHash>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class EfemElement;
class EfemHydroMechanicalMaterial;
class OvpHydraulic;
class OvpHydraulicMaterial;
class OvpMechanicalMaterialElastic;

class EfemHMCoupled : public EfemMechanic
{
public:
    // State variables of the description (baseDof index).
    enum StateVar { U = 0, A1, P, Pa1, Pa2, Pa3, Pf, Pfnw, T, Ta1, Td };
    // Boundary conditions of the description (0 is the mechanics').
    enum Bc {
        NodePorePressure = 1,
        NodePoreFlow,
        NodeEnrichedPorePressure,
        NodeSecondPorePressure,
        NodeSecondPoreFlow,
        NodeSecondEnrichedPorePressure,
        NodeFracturePressure,
        NodeFractureFlow,
        NodeSecondFracturePressure,
        NodeSecondFractureFlow,
        NodeTemperature,
        NodeEnrichedTemperature,
        NodeFractureTemperature,
        SurfaceFlux,
        Convective,
        PointGeneration
    };
    // Which interpolation an enriched builder writes: the factor of
    // enrichment j of node i is, with s, t, b the point's, top and bottom
    // face's side values and n the node's own,
    enum class Level {
        Volume,  // s_j - n_j (keyed point table)
        Top,     // t_j - n_j (keyed top table)
        Bottom,  // b_j - n_j (keyed bottom table)
        Jump,    // t_j - b_j, the regular level zero
        Mid      // 0.5 (t_j + b_j) - n_j
    };

    EfemHMCoupled(const char* typeName, OvSimulationData* simulation, const QString& id, const QString& description,
                  const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger);
    ~EfemHMCoupled() override;

    bool loadPrivateData(LuaTable& table) override;
    bool checkLoadedData() override;
    // Resolves once per assembly what the kernels look up: the accessors of
    // "Pa"+n and of "SPMax"; forgets the materials of the last element.
    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    const OvElementDof* dofMapping(const OvElement* element) const override;
    int levelDofs() const override { return levelWidth(); }
    // The uncut layout of the mesh's options; null for both options on.
    const OvElementDof* dofMapping(OvCellType type) const override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int k,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    // Flows negated (the values appended here only), then the mechanics' forces.
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    // The prescribed values, and at 0 the enriched levels of a prescribed
    // pressure (or third field) on a cut cell's node, unless they are
    // prescribed themselves.
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    // A non-wetting pressure's equation at a node where that phase is
    // absent (Sw = 1, no mobility), and a crack corner's ('Pfnw') anywhere:
    // empty, held by the unit diagonal. Any other is refused.
    bool holdsEmptyEquation(int node, int dof) const override;
    bool backtracksIncrements() const override;
    // Each rock node's pc change (its regular row) so far that its
    // saturation moves by at most 0.2 and a node that saturates stops at
    // the entry pressure; an enriched node's jump likewise for its far
    // side. A crack corner that holds the phase and would cross the entry
    // stops half way to it.
    int limitIncrement(const OvpFemAssembler& assembler, const arma::Col<double>& state,
                       arma::Col<double>& increment) const override;
    // Its pressures are node values of the mesh, kept with the mesh's
    // state; a restored state is the accepted one for both auxiliary
    // physics.
    bool stateLoaded(OvStateDump* dump) override;

    // A time step of the two-phase kernel: h theta in the physics' time
    // (0 outside a step or where the step is not one implicit solve). In a
    // step each phase's stored change since the state the step starts from
    // (the one the mesh holds now, kept here) goes into Fi over h theta and
    // its exact derivative into K, so that the residual holds the change of
    // the stored masses, not C times the increment. endStep goes back to
    // the linearised storage of C.
    // theta weighs the step's end (the start's share is 1 - theta).
    void beginStep(double hTheta, double theta = 1.0);
    void endStep() { _storageStep = 0.0; }
    // The rows whose residuals balance the phases in such a step, per node
    // and level (a ghost node's fracture level): the row of both phases
    // (P, its enriched level, Pf) and the non-wetting one (pc, its enriched
    // level, Pfnw), -1 for a non-wetting row held where the phase is
    // absent; with the rock's pore volume at the step's start, the scale of
    // their tolerance. False outside a two-phase step.
    struct PhaseRows {
        int node, both, nonWetting;
    };
    bool phaseRows(std::vector<PhaseRows>& rows, double& poreVolume) const;

    // The plain hydro-mechanical, the thermal and the two-phase kernels.
    virtual bool fillElementDataHM(const OvElement* element, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors);
    virtual bool fillElementDataThermal(const OvElement* element, OvpFemMatrixSet& matrices,
                                        OvpFemVectorSet& vectors);
    virtual bool fillElementDataMP(const OvElement* element, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors);

    // Element positions of an uncut element: per node u (d), then P (and
    // the third field x).
    virtual void fillDofIndexPosition(const OvElement* element, QList<int>& u, QList<int>& p) const;
    virtual void fillDofIndexPosition(const OvElement* element, QList<int>& u, QList<int>& p, QList<int>& x) const;
    // Element positions of a cut element: per node its d L displacement
    // positions, then its L pressures (then L of the third field; L levels);
    // then one per ghost node (two: ghost, then ghostX).
    virtual void fillEnhancedDof(const OvElement* element, QList<int>& u, QList<int>& p, QList<int>& ghost) const;
    virtual void fillEnhancedDof(const OvElement* element, QList<int>& u, QList<int>& p, QList<int>& x,
                                 QList<int>& ghost, QList<int>& ghostX) const;

    // The enriched interpolation of one point of the element's own rule
    // (Volume: index = point) or of fracture segment index (the others);
    // G the Cartesian derivatives (d x nn), N the linear shape values, tips
    // the tip-node markers (zero enrichment columns where the kind takes
    // them: Bu and the Nu forms). False (logged) for a short side list.
    bool fillEnhancedStrainMatrix(const OvElement* element, const EfemEnrichedElementData* data,
                                  const OvElementDof* map, Level kind, int index, const arma::mat& G,
                                  const arma::vec& tips, arma::mat& Bu) const;
    bool fillEnhancedDisplacementMatrix(const OvElement* element, const EfemEnrichedElementData* data,
                                        const OvElementDof* map, Level kind, int index, const arma::vec& N,
                                        const arma::vec& tips, arma::mat& Nu) const;
    bool fillEnhancedGradientMatrix(const OvElement* element, const EfemEnrichedElementData* data,
                                    const OvElementDof* map, Level kind, int index, const arma::mat& G,
                                    arma::mat& Bp) const;
    bool fillEnhancedPressureVector(const OvElement* element, const EfemEnrichedElementData* data,
                                    const OvElementDof* map, Level kind, int index, const arma::vec& N,
                                    arma::vec& Np) const;

    // Nodal values in the pressure-column order (regular, then the enriched
    // ones per node: "Pa" + n, "Ta1", "Pa3"); the ghost nodes' "Pf" ("Td",
    // "Pfnw") at the given ghost positions.
    void fillElementPorePressure(const OvElement* element, arma::vec& p, arma::vec& pf, bool withGhost,
                                 const QList<int>& ghostPositions) const;
    void fillElementTemperature(const OvElement* element, arma::vec& T, arma::vec& Tf, bool withGhost,
                                const QList<int>& ghostPositions) const;
    void fillElementCapillaryPressure(const OvElement* element, arma::vec& pc, arma::vec& pcf, bool withGhost,
                                      const QList<int>& ghostPositions) const;

    // Per-point blocks; w the point's factor, outputs pre-sized.
    virtual void fillStorageCompMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& S,
                                       const arma::vec& Np, double w) const;
    virtual void fillCouplingMecHydMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Q,
                                          const arma::vec& Np, const arma::mat& Bu, double w) const;
    virtual void fillCouplingHydMecMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Qt,
                                          const arma::vec& Np, const arma::mat& Bu, double w) const;
    virtual void fillCouplingCrackMecHydMatrix(const OvElement* element, const arma::vec& point, int ip, double w,
                                               const arma::vec& Nc, arma::mat& Qc, const arma::vec& n,
                                               const arma::mat& NuJ) const;
    virtual void fillCouplingCrackHydMecMatrix(const OvElement* element, const arma::vec& point, int ip,
                                               arma::mat& Q1, const arma::vec& Nc, const arma::mat& BuJ, double w,
                                               double an, arma::mat& Q2, const arma::vec& n,
                                               const arma::mat& NuJ) const;
    virtual bool fillPorePressureStress(const OvElement* element, const arma::vec& point, int ip, arma::vec& s,
                                        const arma::vec& Np, const arma::vec& v) const;
    void fillFlowMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& H, const arma::mat& Bp,
                        double w) const;

    // Thermal blocks; a the fracture's aperture.
    virtual void fillHeatCapacityMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Ch,
                                        const arma::vec& Np, double w) const;
    virtual void fillCrackHeatCapacityMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Cc,
                                             const arma::vec& Nc, double w, double a) const;
    virtual void fillThermalExpansionMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& E,
                                            const arma::vec& Np, double w) const;
    virtual void fillCrackThermalExpansionMatrix(const OvElement* element, const arma::vec& point, int ip,
                                                 arma::mat& Ec, const arma::vec& Nc, double w, double a) const;
    virtual void fillCouplingThermoMecMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Ctu,
                                             const arma::vec& Np, const arma::mat& Bu, double w, double T) const;
    void fillConductivityMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& L,
                                const arma::mat& Bp, double w) const;
    void fillCrackConductivityMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Lc,
                                     const arma::mat& Bc, double w, double a) const;

    // Two-phase blocks (Sn = 1 - Sw).
    virtual void fillStorageCompMatrixMP(const OvElement* element, const arma::vec& point, int ip, arma::mat& Sww,
                                         arma::mat& Swc, arma::mat& Scc, arma::mat& Scw, const arma::vec& Np,
                                         double w, double Sw) const;
    // The retention law at capillary pressure pc and its derivatives in pc:
    // Se = 1 for pc <= 0 (van Genuchten-Mualem) or pc <= Pbb (Brooks-Corey),
    // continuous in pc, so that Newton has a derivative everywhere.
    struct Retention {
        double Sw = 1.0, dSw = 0.0, krw = 1.0, dkrw = 0.0, krn = 0.0, dkrn = 0.0;
    };
    // False (logged) for Srw >= 1, Ufnw <= 0, gnw <= 0 or without the Gauss
    // attribute "Sw", which gets the point's Sw.
    // store false leaves "Sw" as it is (the accepted state's law).
    bool retention(const OvElement* element, const arma::vec& point, int ip, double pc, Retention& r,
                   bool store = true) const;
    // Sw, krw, krn of retention() for the capillary pressure s(0) / alpha.
    virtual bool calcSaturationAndRelPermeability(const OvElement* element, const arma::vec& point, int ip,
                                                  const arma::vec& s, double& Sw, double& krw, double& krn) const;
    void fillFlowMatrixMP(const OvElement* element, const arma::vec& point, int ip, arma::mat& H, const arma::mat& Bp,
                          double w, double krw, double krn) const;
    void fillNonWettingFlowMatrixMP(const OvElement* element, const arma::vec& point, int ip, arma::mat& Hn,
                                    const arma::mat& Bp, double w, double krn) const;

    // A[R, C] += f X over the first rows.size() x cols.size() entries.
    static void addBlock(arma::mat& A, const QList<int>& rows, const QList<int>& cols, const arma::mat& X,
                         double f = 1.0);
    static void addVector(arma::vec& a, const QList<int>& rows, const arma::vec& x, double f = 1.0);
    // S = c Np Np^T, lumped unless the flow physics asks for consistent storage.
    void storage(arma::mat& S, double c, const arma::vec& Np) const;

    bool sortUniqueNodes(QList<int>& list, double& tolerance) const { return sortUnique(list, tolerance); }

    OvpHydraulic* hydraulicPhysics() const { return _flow; }

private:
    struct Materials {
        const EfemHydroMechanicalMaterial* coupled = nullptr;
        const OvpMechanicalMaterialElastic* elastic = nullptr;
        const OvpHydraulicMaterial* hydraulic = nullptr;
    };
    enum Layout { Plain = 0, Thermal, MultiPhase, Layouts };
    // The layout of the mesh's options; false (logged) for both on.
    bool layout(Layout& out) const;
    // Appends the enriched levels that a prescribed pressure (or third
    // field) holds at 0 on the nodes of cut cells.
    void holdEnrichedLevels(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const;
    // Node dofs per level of the current layout: d + 1, or d + 2 with a third field.
    int levelWidth() const;
    bool kernel(const OvElement* element, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors, Layout kind);
    void positions(const OvElement* element, bool third, QList<int>& u, QList<int>& p, QList<int>& x,
                   QList<int>& ghost, QList<int>& ghostX) const;
    // Regular values of state variable sv, enriched ones of each node's
    // enrichments (by enrichedPressure, or of state variable enriched), the
    // ghost ones of ghostSv.
    // With accepted, the capillary pressures of the step's start ("Pa2",
    // "Pa3", "Pfnw" as beginStep kept them) in place of the accessors'.
    void gather(const OvElement* element, int sv, int enriched, int ghostSv, arma::vec& v, arma::vec& vg,
                bool withGhost, const QList<int>& ghostPositions, bool accepted = false) const;
    // The element's three materials; false (logged) when one is missing.
    bool materials(const OvElement* element, Materials& m) const;
    // Visits each enriched cell of the physics that has its materials, with
    // its law's entry pressure and the band above it (entryPressure).
    void forEachLawCell(const std::function<void(const EfemElement*, double entry, double band)>& visit) const;
    // The capillary pressure where the retention law saturates: 0 (van
    // Genuchten) or Pbb (Brooks-Corey), and the band above it that counts as
    // there (the rounding of a held value).
    double entryPressure(const Materials& m, const OvElement* element, double& band) const;
    // Two-phase layout: a node's non-wetting equations are empty where every
    // element around it is saturated, which its nodes' values show: the
    // bulk by the nodes' pc at or below the entry pressure (and no enriched
    // pc), the fracture by its ghost nodes'. A node's pc is held where the
    // bulk and the fracture of all its elements are, its enriched pc where
    // those of its cut elements are, a ghost node's where their fractures
    // are. Made once per assembly from the state.
    void markSaturatedNodes();
    struct ElementState;
    // The non-wetting rows of the held nodes hold pc at the lowest entry
    // pressure of the node's cells (the enriched ones at zero): scale
    // (x - target) in R, less the share 1 - theta of the start's, so that a
    // step ends on the target; scale on K's diagonal, nothing else in K or C.
    void holdSaturated(const OvElement* element, const OvElementDof* map, const Materials& mats, ElementState& s,
                       double scale) const;
    // The Biot coefficient 1 - K / Kss.
    double biot(const Materials& m, const OvElement* element, const arma::vec& point, int ip) const;
    // Null (logged) for a missing node set "Pa" + n.
    OvValueAccessor* enrichedPressure(int number) const;
    bool fracturePart(const OvElement* element, EfemEnrichedElementData* data, const OvElementDof* map,
                      const Materials& mats, ElementState& s, Layout kind);
    // A node's (or a fracture corner's) non-wetting storage in a step at its
    // capillary pressure v, v0 at the step's start: Sn(v), the saturation's
    // change Sw(v0) - Sw(v), its slope in v and the extension's. The stored
    // saturation follows the law's chord over the first tenth of Pbb above
    // the entry pressure, the law beyond: van Genuchten's law is flat at its
    // entry (pc = 0), where a free node's row would store nothing while its
    // tangent did. Below the entry the saturation goes on linearly past 1
    // with the chord's slope, so a saturated node's tangent is not the
    // flow's alone; at the solution no free node is there (a saturated node
    // receives the phase, never gives it) and the extension stores nothing.
    // The extension's slope comes apart (extension, slope 0): it stores in
    // the start's pore volume alone, as Sn = 0 leaves the strain's share
    // none. A prescribed value stores no extension: its row's force is the
    // inflow a user reads.
    // The extension starts at floor, the lowest entry pressure of the
    // node's cells (nodeEntry): where materials meet, a node between two
    // entries stores the phase in the cells it has entered and nothing in
    // the others, as their laws say; the pivot below is every cell's. Every
    // value at or below the floor is the one saturated state, so a side
    // goes there storing nothing (the start's share 1 - theta of its
    // extension, which the solver adds, taken out).
    bool storedChange(const OvElement* element, const arma::vec& point, int ip, const ElementState& s, double v,
                      double v0, double floor, bool prescribed, double& Sn, double& change, double& slope,
                      double& extension) const;
    // Whether the pc of the node (mesh index) is prescribed.
    bool prescribedPc(int node) const;
    // The lowest entry pressure of the cells around the node (mesh index;
    // markSaturatedNodes), or fallback where none is known.
    double nodeEntry(int node, double fallback) const;
    // The aperture Gap + an, or Gap where that is not positive; false
    // (logged) where Gap is not positive either.
    bool aperture(const OvElement* element, const Materials& mats, const arma::vec& point, int ip, double an,
                  double& a) const;
    // The trace of a kernel step, written only where traces are enabled.
    void trace(const char* step) const;
    // body(i, L, f) for every node i with its level count L (one for an
    // uncut element) and level factors f; false (logged) at a node with
    // more levels than kept or short side lists.
    template <class Body>
    bool forEachNodeLevels(const OvElement* element, const EfemEnrichedElementData* data, const OvElementDof* map,
                           Level kind, int index, Body&& body) const;
    // "surface flux", "convective", "point generation" at the regular
    // temperature positions tFirst.
    FemResultType thermalLoad(const OvElement* element, const OvBoundaryCondition* bc, int line, int k, int border,
                              const QList<int>& tFirst, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors);

    // Marks one element call on this thread: within it the builders keep the
    // level factors of the last point they were asked for.
    struct ElementCall {
        ElementCall();
        ~ElementCall();
    };
    // The enriched mesh, cast once (the kernels ask for it at every point).
    const EfemMesh* coupledMesh() const;
    // The dofs a node carries in the map: its mask counted, no list made.
    static int nodeDofCount(const OvElementDof* map, int node);
    // The element positions of an uncut cell type in a layout.
    struct Positions {
        QList<int> u, p, x, g, gx;
    };

    OvpHydraulic* _flow = nullptr;
    // Per linear node index (ghost nodes after the nodes): held at the last
    // assembly's state (markSaturatedNodes).
    std::vector<char> _saturated;
    // Per node (ghost nodes aside): the non-wetting phase absent from the
    // node at the last assembly's state (its own values at or below the
    // entry pressure in every element around it; no enriched pc).
    std::vector<char> _absent;
    // Per linear node index: the levels let go since the step began.
    std::vector<char> _releasedInStep;
    // Per linear node index: its pc ("Pa2", or "Pfnw" on a ghost node) is
    // prescribed (markSaturatedNodes).
    std::vector<char> _prescribed;
    // Per linear node index: the lowest entry pressure of its cells
    // (markSaturatedNodes).
    std::vector<double> _nodeEntry;
    // h theta of the current step (beginStep), and the capillary pressures
    // its start held, per linear node index: "Pa2", "Pa3", "Pfnw".
    double _storageStep = 0.0, _theta = 1.0;
    double _poreVolume = 0.0;
    std::vector<double> _accepted[3];
    QHash<int, OvValueAccessor*> _enrichedPressures;
    std::unique_ptr<OvCellAccessor> _spMax;
    // Bumped by every assembly: the per-thread materials of the last element
    // are of this generation only.
    quint64 _generation = 0;
    // Traces with memory samples: both levels enabled at the last assembly.
    bool _tracing = false;
    mutable std::atomic<const EfemMesh*> _coupledMesh{nullptr};
    mutable std::atomic<OvElementDof*> _uncutLayouts[Layouts][OV_NUM_CELL_TYPES] = {};
    mutable std::atomic<Positions*> _uncutPositions[Layouts][OV_NUM_CELL_TYPES] = {};
};
