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
// The mesh options nonIsoThermal and multiPhasic select the thermal and
// the two-phase layouts; their kernels are not in this build, so such
// elements are refused with a message. Both options together are refused.
// Elements run one after another: they share the solid's material point.

#include "physics/EfemMechanic.h"

#include <QHash>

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
    const OvElementDof* dofMapping(const OvElement* element) const override;
    // The uncut layout of the mesh's options; null for both options on.
    const OvElementDof* dofMapping(OvCellType type) const override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int k,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    // Flows negated (the values appended here only), then the mechanics' forces.
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    // The plain hydro-mechanical kernel.
    virtual bool fillElementDataHM(const OvElement* element, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors);

    // Element positions of an uncut element: per node u (d), then P.
    virtual void fillDofIndexPosition(const OvElement* element, QList<int>& u, QList<int>& p) const;
    // Element positions of a cut element: per node its d L displacement
    // positions, then its L pressures (L levels); then one per ghost node.
    virtual void fillEnhancedDof(const OvElement* element, QList<int>& u, QList<int>& p, QList<int>& ghost) const;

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

    // Nodal pressures in the pressure-column order (regular, then "Pa" + n
    // per node); the ghost nodes' "Pf" at the given ghost positions.
    void fillElementPorePressure(const OvElement* element, arma::vec& p, arma::vec& pf, bool withGhost,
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

    // A[R, C] += f X over the first rows.size() x cols.size() entries.
    static void addBlock(arma::mat& A, const QList<int>& rows, const QList<int>& cols, const arma::mat& X,
                         double f = 1.0);
    static void addVector(arma::vec& a, const QList<int>& rows, const arma::vec& x, double f = 1.0);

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
    // The element's three materials; false (logged) when one is missing.
    bool materials(const OvElement* element, Materials& m) const;
    // The Biot coefficient 1 - K / Kss.
    double biot(const Materials& m, const OvElement* element, const arma::vec& point, int ip) const;
    // Null (logged) for a missing node set "Pa" + n.
    OvValueAccessor* enrichedPressure(int number) const;
    // The enrichment numbers acting on a local node, in layout order.
    QList<int> enrichmentsOf(const EfemEnrichedElementData* data, int node) const;
    bool fractureHM(const OvElement* element, EfemEnrichedElementData* data, const OvElementDof* map,
                    const Materials& mats, const arma::mat& X, const arma::vec& tips, const arma::vec& U,
                    const arma::vec& p, const QList<int>& uPos, const QList<int>& pPos, const QList<int>& gPos,
                    bool wantK, bool wantC, bool wantR, arma::mat& K, arma::mat& C, arma::vec& R);
    // The trace of a kernel step, written only where traces are enabled.
    void trace(const char* step) const;
    bool unsupported(const OvElement* element) const;

    OvpHydraulic* _flow = nullptr;
    mutable QHash<int, OvValueAccessor*> _enrichedPressures;
    mutable std::atomic<OvElementDof*> _uncutLayouts[Layouts][OV_NUM_CELL_TYPES] = {};
};
