/*
 * Couples pore and fracture pressures, and optionally a second phase or heat, to the cracked
 * solid: it declares the fields and boundary conditions, lays out the elements' dofs and builds
 * the enriched interpolation matrices. The mesh's flags choose the layout, which fixes the width
 * of one level of a node; dof maps, positions, matrix columns and gathered vectors all follow from
 * that width and must agree. beginStep keeps the second phase's starting values, which
 * beforeElementStiffnessLoop then uses to flag the nodes to hold saturated. Uncut elements share a
 * map per cell type, while a cut element's map lives in its enriched data.
 */
#include "physics/EfemHMCoupled.h"

#include "materials/EfemHydroMechanicalMaterial.h"
#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemMesh.h"
#include "physics/EfemEmbeddedOperations.h"
#include "physics/EfemPhysicsWrapper.h"
#include "physics/EfemSideLists.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvIntegrationRule.h"
#include "hydraulics/OvpHydraulic.h"
#include "hydraulics/OvpHydraulicFlow.h"
#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHydraulicMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueAccessor.h"
#include "plugin/OvpFlowFemPhysicsFactory.h"
#include "shape/OvShape.h"

#include <QObject>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace OvpMechanicalDescription;
using Flow = EfemPhysicsWrapper<OvpHydraulicFlow<OvpHydraulic>>;

const char* const kFlowPlugin = "FlowFemPhysics";

// A scalar that is not required gets the condition never(), so its absence is accepted; functions
// is passed on to the shape alone.
Common::Value scalarValue(int id, const char* name, const char* description, const char* unit, bool required,
                          bool functions = true)
{
    return value(id, name, description, unit, {shape(0, -1, -1, functions)}, required ? always() : never());
}

// In the table below, conditions that prescribe a value use mode 2 and those that prescribe a flow
// use mode 1.
Common::Bc nodeBc(int id, const char* type, int mode, const Common::Value& v)
{
    Common::Bc bc;
    bc.id = id;
    bc.type = QString::fromLatin1(type);
    bc.bcType = Common::Bc::Nodes;
    bc.mode = mode;
    bc.values = {v};
    return bc;
}

Common::Bc elementBc(int id, const char* type, int kind, const QList<Common::Value>& values)
{
    Common::Bc bc;
    bc.id = id;
    bc.type = QString::fromLatin1(type);
    bc.bcType = kind;
    bc.mode = 0;
    bc.values = values;
    return bc;
}

QMap<QString, QVariant> efemHMCoupledDescription(const QMap<QString, QVariant>& mechanics)
{
    // Starts from a copy of the mechanics' description. Each list is taken out of its QVariant by
    // value, so the appended entries count only once the list is inserted again under its key.
    QMap<QString, QVariant> d = mechanics;
    Common::ValueList states = d.value("stateVars").value<Common::ValueList>();
    states << scalarValue(2, "P", "Pore pressure", "kPa", true)
           << scalarValue(3, "Pa1", "Enriched pore pressure", "kPa", true)
           << scalarValue(6, "Pf", "Fracture pressure", "kPa", true)
           << scalarValue(4, "Pa2", "Pore pressure", "kPa", false)
           << scalarValue(5, "Pa3", "Enriched pore pressure", "kPa", false)
           << scalarValue(7, "Pfnw", "Fracture pressure", "kPa", false)
           << scalarValue(8, "T", "Temperature", "K", false) << scalarValue(9, "Ta1", "Enriched Temperature", "K", false)
           << scalarValue(10, "Td", "Fracture Temperature", "K", false);
    d.insert("stateVars", QVariant::fromValue(states));
    Common::ValueList gauss = d.value("gaussAttributes").value<Common::ValueList>();
    gauss << scalarValue(0, "Sw", "wetting fluid saturation", "", false);
    d.insert("gaussAttributes", QVariant::fromValue(gauss));
    Common::BcList bcs = d.value("bc").value<Common::BcList>();
    // The first number is the condition's id, the one inside scalarValue or value the id of its
    // value. The code below asks for values by the second: 3 for the nodal P, 10 for the fracture
    // flow, 20 and 21 for the rate and position of a point source. A change here must be made
    // there too.
    bcs << nodeBc(1, "node pore pressure", 2, scalarValue(3, "P", "Nodal pore pressure", "kPa", true))
        << nodeBc(2, "node pore flow", 1, scalarValue(4, "qw", "Nodal pore flow", "m3/s", true))
        << nodeBc(3, "node enriched pore pressure", 2,
                  scalarValue(5, "Pa1", "Nodal enriched pore pressure", "kPa", true))
        << nodeBc(7, "node fracture pressure", 2, scalarValue(9, "Pf", "Nodal fracture pressure", "kPa", true))
        << nodeBc(8, "node fracture flow", 1, scalarValue(10, "qfw", "Nodal fracture flow", "m3/s", true))
        << nodeBc(4, "node pore pressure", 2, scalarValue(6, "Pa2", "Nodal pore pressure", "kPa", false))
        << nodeBc(5, "node pore flow", 1, scalarValue(7, "qa2", "Nodal pore flow", "m3/s", false))
        << nodeBc(6, "node enriched pore pressure", 2,
                  scalarValue(8, "Pa3", "Nodal enriched pore pressure", "kPa", false))
        << nodeBc(9, "node fracture pressure", 2, scalarValue(11, "Pfnw", "Nodal fracture pressure", "kPa", false))
        << nodeBc(10, "node fracture flow", 1, scalarValue(12, "qfnw", "Nodal fracture flow", "m3/s", false))
        << nodeBc(11, "node temperature", 2, scalarValue(13, "T", "Nodal temperature", "K", false))
        << nodeBc(12, "node enriched temperature", 2,
                  scalarValue(14, "Ta1", "Nodal enriched temperature", "K", false))
        << nodeBc(13, "node fracture temperature", 2, scalarValue(15, "Td", "Nodal fracture temperature", "K", false))
        << elementBc(14, "surface flux", Common::Bc::Border,
                     {scalarValue(16, "q", "Heat flux", "W/m2", false),
                      value(17, "qDir", "Heat flux direction", "", {shape(1, -2)}, never())})
        << elementBc(15, "convective", Common::Bc::Border,
                     {scalarValue(18, "hc", "Heat transfer coefficient", "W/(m2.K)", true),
                      scalarValue(19, "Ta", "Ambient temperature", "K", true)})
        << elementBc(16, "point generation", Common::Bc::Cells,
                     {scalarValue(20, "pG", "Point generation rate", "W/m", true),
                      value(21, "pPos", "Point position", "m", {shape(1, -2, -1, false)}, always())});
    d.insert("bc", QVariant::fromValue(bcs));
    // volumeFluxMode = 'node': the flow physics writes the internal force of
    // the P rows (both phases) to "vFm", this one that of the Pa2 rows (the
    // non-wetting phase) to "vFnw"; at a held pressure, the phase's inflow.
    // Without a bound Pa2 its base dof would be the displacement's.
    Common::AttributeList attributes = d.value("attributes").value<Common::AttributeList>();
    Common::Attribute fluxMode;
    // The id is the list's size before the append, so the new attribute follows those of the
    // mechanics however many there are.
    fluxMode.id = attributes.size();
    fluxMode.name = QStringLiteral("volumeFluxMode");
    fluxMode.type = 4;
    fluxMode.defaultValue = QStringLiteral("none");
    attributes << fluxMode;
    d.insert("attributes", QVariant::fromValue(attributes));
    // Both conditions must hold before vFnw is required: the mode is 'node' and the state variable
    // Pa2 is defined.
    const Common::RequiredIf nodeFlows(equals("attributes", "volumeFluxMode", "node"), Common::RequiredIf::And,
                                       Common::RequiredIf(QStringLiteral("stateVars"), QStringLiteral("Pa2"),
                                                          Common::RequiredIf::Defined));
    d.insert("nodeAttributes", QVariant::fromValue(Common::ValueList{value(
                                   0, "vFnw", "non-wetting fluid flow", "m3/s", {shape(0, -1, -1, false)}, nodeFlows)}));
    d.insert("stateVarForces", QVariant::fromValue(Common::IntList{EfemHMCoupled::Pa2, 0}));
    return d;
}

// Writes one node's strain columns, scaled by the level factor h. Rows 0 to 2 are the normal
// strains and the rest the shears; in 2D row 2 is left alone. It assigns and clears nothing, so B
// must come in zeroed. With G = (2, 5), h = -1 and c = 4 in 2D, B(0,4) = -2, B(1,5) = -5, B(3,4) =
// -5 and B(3,5) = -2.
void addStrainPattern(arma::mat& B, arma::uword c, const arma::mat& G, arma::uword i, double h, int d)
{
    if (d == 2) {
        B(0, c) = h * G(0, i);
        B(1, c + 1) = h * G(1, i);
        B(3, c) = h * G(1, i);
        B(3, c + 1) = h * G(0, i);
        return;
    }
    B(0, c) = h * G(0, i);
    B(1, c + 1) = h * G(1, i);
    B(2, c + 2) = h * G(2, i);
    B(3, c) = h * G(1, i);
    B(3, c + 1) = h * G(0, i);
    B(4, c) = h * G(2, i);
    B(4, c + 2) = h * G(0, i);
    B(5, c + 1) = h * G(2, i);
    B(5, c + 2) = h * G(1, i);
}

// The factors of node i's levels (level 0 first) for one builder kind.
// False for side lists shorter than the node's enrichments.
bool levelFactors(const EfemEnrichedElementData* data, int node, int levels, EfemHMCoupled::Level kind, int index,
                  double* f)
{
    using Level = EfemHMCoupled::Level;
    // Level 0 is the regular field, equal on both sides of a crack: it drops out of a jump and
    // enters whole elsewhere.
    f[0] = kind == Level::Jump ? 0.0 : 1.0;
    if (levels < 2 || !data)
        return true;
    // Read in place through const references: no list is copied here (a
    // node list of several crossings is joined once).
    static const QList<int> none;
    // An index out of range gives the empty list, which the size test below then refuses instead
    // of reading past an end.
    auto at = [](const QList<QList<int>>& lists, int i) -> const QList<int>& {
        return i >= 0 && i < lists.size() ? lists.at(i) : none;
    };
    QList<int> joinedS, joinedT, joinedB;
    // A single list is used where it lies. Several are joined in a buffer declared outside the
    // lambda, because the returned pointer is read until the function ends.
    auto pick = [](const QList<QList<int>>& lists, QList<int>& joined) -> const QList<int>* {
        if (lists.size() == 1)
            return &lists.first();
        joined = EfemSideLists::flattened(lists);
        return &joined;
    };
    const QList<int>& own = node < data->nodeLists.size() ? data->nodeLists.at(node) : none;
    const QList<int>* s = &none;
    const QList<int>* t = &none;
    const QList<int>* b = &none;
    if (kind == Level::Volume) {
        if (index < data->fractureNodeLists.size())
            s = pick(data->fractureNodeLists.at(index), joinedS);
        // A list keyed to this node replaces the one its sub-element shares among the nodes.
        for (const auto& keyed : data->keyedNodeLists)
            if (keyed.key == node) {
                s = &at(keyed.nodes, index);
                break;
            }
    } else {
        if (index < data->topNodeLists.size())
            t = pick(data->topNodeLists.at(index), joinedT);
        if (index < data->bottomNodeLists.size())
            b = pick(data->bottomNodeLists.at(index), joinedB);
        // The keyed top and bottom lists run in parallel: entry k of one belongs to entry k of the
        // other. The kind decides which is replaced, so Bottom leaves t alone and Top leaves b
        // alone.
        for (int k = 0; k < data->keyedTopNodeLists.size(); ++k)
            if (data->keyedTopNodeLists.at(k).key == node) {
                if (kind != Level::Bottom)
                    t = &at(data->keyedTopNodeLists.at(k).nodes, index);
                if (kind != Level::Top)
                    b = k < data->keyedBottomNodeLists.size() ? &at(data->keyedBottomNodeLists.at(k).nodes, index)
                                                              : &none;
                break;
            }
    }
    const int m = levels - 1;
    // Only the lists the kind reads must be long enough. A jump is a difference of the two sides,
    // so the node's own values cancel and are not needed.
    const bool needsOwn = kind != Level::Jump;
    if ((needsOwn && own.size() < m) || (kind == Level::Volume && s->size() < m) ||
        (kind != Level::Volume && kind != Level::Bottom && t->size() < m) ||
        (kind != Level::Volume && kind != Level::Top && b->size() < m))
        return false;
    // The node's own value is subtracted, so a factor vanishes on the node's side of the crack.
    // With top 1, bottom 0 and own 1: Top gives 0, Bottom -1, Mid -0.5 and Jump 1, which is Top
    // minus Bottom. With own 0 they are 1, 0, 0.5 and again 1.
    for (int j = 0; j < m; ++j) {
        switch (kind) {
        case Level::Volume: f[j + 1] = s->at(j) - own.at(j); break;
        case Level::Top: f[j + 1] = t->at(j) - own.at(j); break;
        case Level::Bottom: f[j + 1] = b->at(j) - own.at(j); break;
        case Level::Jump: f[j + 1] = t->at(j) - b->at(j); break;
        case Level::Mid: f[j + 1] = 0.5 * (t->at(j) + b->at(j)) - own.at(j); break;
        }
    }
    return true;
}

// The two bounds differ in force: forEachNodeLevels refuses a node with more levels than
// kMaxLevels, since its buffer is that long, while a node past kMaxMemoNodes is merely computed
// without the memo.
constexpr int kMaxLevels = 16;
constexpr int kMaxMemoNodes = 27;

// The element call running on this thread (0: none), and the factors of the
// last (data, kind, index) it asked for, per node: the strain, pressure and
// gradient builders of one point ask for the same ones.
thread_local quint64 t_elementCall = 0;
// The data are compared by address alone, so the call number is part of the key: factors kept in
// one element call can not serve a later one, where the lists may have changed or another object
// may sit at that address. Being thread-local, the memo needs no lock.
struct LevelMemo {
    quint64 call = 0;
    const EfemEnrichedElementData* data = nullptr;
    int kind = -1, index = -1;
    signed char state[kMaxMemoNodes] = {};  // 0 unknown, 1 ok, -1 refused
    int levels[kMaxMemoNodes] = {};
    double f[kMaxMemoNodes][kMaxLevels] = {};
};
thread_local LevelMemo t_levelMemo;

bool memoLevelFactors(const EfemEnrichedElementData* data, int node, int levels, EfemHMCoupled::Level kind,
                      int index, double* f)
{
    // Without an element call to bound its life a kept factor could go stale, so it is computed
    // afresh; so is what would not fit the arrays.
    if (!data || levels < 2 || t_elementCall == 0 || node >= kMaxMemoNodes || levels > kMaxLevels)
        return levelFactors(data, node, levels, kind, index, f);
    LevelMemo& memo = t_levelMemo;
    // A new key clears just the states. Old factors and level counts stay in the arrays but are
    // not read while the state is 0.
    if (memo.call != t_elementCall || memo.data != data || memo.kind != int(kind) || memo.index != index) {
        memo.call = t_elementCall;
        memo.data = data;
        memo.kind = int(kind);
        memo.index = index;
        std::fill(std::begin(memo.state), std::end(memo.state), 0);
    }
    // A refusal is kept as well, as -1, so the same short list is not examined again. The copy
    // below is made either way; f is usable only when true is returned.
    if (memo.state[node] == 0 || memo.levels[node] != levels) {
        memo.state[node] = levelFactors(data, node, levels, kind, index, memo.f[node]) ? 1 : -1;
        memo.levels[node] = levels;
    }
    std::copy(memo.f[node], memo.f[node] + levels, f);
    return memo.state[node] > 0;
}

}  // namespace

EfemHMCoupled::EfemHMCoupled(const char* typeName, OvSimulationData* simulation, const QString& id,
                             const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                             const OvLogCategory& logger)
    : EfemMechanic(typeName, simulation, id, description, materialFactory, logger)
{
    const OvpFemPhysicsCommonMaterialFactory* flowMaterials = OvpFlowFemPhysicsFactory::materialFactory(simulation);
    // Without the flow plugin's registry there is no hydraulic physics;
    // loading then says so.
    if (!flowMaterials)
        return;
    _flow = static_cast<OvpHydraulic*>(
        addPhysics(new Flow("Flow", simulation, QStringLiteral("auxPhys2"), QString(), flowMaterials, logger)));
    // Both solid material names are translated to the flow material type "saturated". Without a
    // factory the index is -1, and the last argument is true for poroElastic alone.
    for (const char* name : {"poroElastic", "poroDruckerPrager"}) {
        const int index = materialFactory ? materialFactory->typeIndex(QString::fromLatin1(name)) : -1;
        _flow->addMaterialTranslation(QString::fromLatin1(name), QStringLiteral("saturated"), index,
                                      qstrcmp(name, "poroElastic") == 0);
    }
}

bool EfemHMCoupled::stateLoaded(OvStateDump* dump)
{
    return EfemMechanic::stateLoaded(dump) && (!_flow || _flow->stateLoaded(dump));
}

// Frees the accessors and the shared layouts and positions of uncut cell types. The map of a cut
// element is not touched here, since its enriched data own it.
EfemHMCoupled::~EfemHMCoupled()
{
    qDeleteAll(_enrichedPressures);
    for (auto& layout : _uncutLayouts)
        for (auto& map : layout)
            delete map.load();
    for (auto& layout : _uncutPositions)
        for (auto& positions : layout)
            delete positions.load();
}

bool EfemHMCoupled::beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    if (!EfemMechanic::beforeElementStiffnessLoop(matrices, vectors))
        return false;
    // One counter serves all objects of the class, so a generation number does not repeat between
    // two physics or two loops.
    static std::atomic<quint64> generations{0};
    _generation = ++generations;
    _tracing = logger().isEnabled(TraceLevel) && logger().isEnabled(MemoryLevel);
    // Enrichments appear during the run: every "Pa"+n of the model.
    const OvModelData* model = simulationData() ? simulationData()->modelData() : nullptr;
    if (model) {
        for (auto it = model->stateVars().constBegin(); it != model->stateVars().constEnd(); ++it) {
            const QString& name = it.key();
            bool number = false;
            // Accepts "Pa" followed by a positive number: "Pa1" gives 1, while "Pa", "Pa0" and
            // "Pab" are passed over. Numbers already known are skipped, so a repeated call adds
            // only new enrichments.
            const int n = name.startsWith(QLatin1String("Pa")) ? name.mid(2).toInt(&number) : 0;
            if (!number || n <= 0 || _enrichedPressures.contains(n))
                continue;
            if (OvValueAccessor* values = mesh()->nodeValueAccessor(name, Unit(), logger()))
                _enrichedPressures.insert(n, values);
        }
    }
    if (!_spMax)
        _spMax.reset(mesh()->cellPropertyAccessor(QStringLiteral("SPMax"), Unit(QStringLiteral("kPa")), logger()));
    // Flags are renewed before each stiffness loop because they depend on the current iterate;
    // inside a step they also read the values beginStep kept.
    markSaturatedNodes();
    return true;
}

void EfemHMCoupled::beginStep(double hTheta, double theta)
{
    // Cleared first, so that each early return below leaves no storage step: phaseRows then
    // answers false, and gather, finding nothing kept, reads current values.
    _storageStep = 0.0;
    _theta = theta > 0.0 ? theta : 1.0;
    _releasedInStep.clear();
    for (std::vector<double>& kept : _accepted)
        kept.clear();
    Layout kind = Plain;
    const EfemMesh* m = coupledMesh();
    OvValueAccessor* sources[3] = {svAc(Pa2), svAc(Pa3), svAc(Pfnw)};
    if (!m || !sources[0] || !layout(kind) || kind != MultiPhase || !(hTheta > 0.0))
        return;
    const int nodes = m->numNodes(), ghosts = m->numGhostNodes();
    for (int k = 0; k < 3; ++k) {
        if (!sources[k])
            continue;
        // "Pa2" and "Pa3" live on the nodes, "Pfnw" on the ghost nodes too.
        std::vector<double>& kept = _accepted[k];
        // Indexed by the mesh's linear index, nodes first and ghosts after. With 100 nodes and 6
        // ghosts the Pfnw list has 106 entries, and entry 103 is ghost 3.
        kept.resize(size_t(k < 2 ? nodes : nodes + ghosts));
        for (int i = 0; i < int(kept.size()); ++i)
            kept[size_t(i)] = sources[k]->scalarValue(i < nodes ? i : OvMesh::setGhostFlag(i - nodes));
    }
    _storageStep = hTheta;
    // The rock's pores at the step's start, the phases' balances' scale.
    _poreVolume = 0.0;
    // The porosity of a cell is read at this one point and multiplied by the whole cell's area in
    // 2D or volume in 3D. The 2D sum is thus per unit of thickness. Inactive cells and those
    // without materials add nothing.
    const arma::vec centre = arma::zeros<arma::vec>(arma::uword(nodeDim()));
    for (int c = 0; c < m->numCells(); ++c) {
        const auto* e = dynamic_cast<const OvElement*>(m->cell(c));
        Materials mats;
        if (e && e->isActive() && materials(e, mats))
            _poreVolume += mats.hydraulic->porosity(e, &centre, 0) * (nodeDim() == 2 ? e->area(nodeAc(), 0, GEOMETRY_DEFAULT)
                                                                                 : e->volume(nodeAc(), GEOMETRY_DEFAULT));
    }
}

// Pairs the two phases' rows: a record names the node, the dof of the first phase and that of the
// second, or -1 where the second is held. A mesh node gives two records, regular and enriched, and
// a ghost one: 100 nodes and 6 ghosts give 206. False outside a step with storage; poreVolume is
// set even then.
bool EfemHMCoupled::phaseRows(std::vector<PhaseRows>& rows, double& poreVolume) const
{
    rows.clear();
    poreVolume = _poreVolume;
    const EfemMesh* m = coupledMesh();
    if (!m || !(_storageStep > 0.0) || _saturated.empty())
        return false;
    const int nodes = m->numNodes(), ghosts = m->numGhostNodes();
    // Bit 1 stands for the regular or ghost value and bit 2 for the enriched one. An index beyond
    // the flags counts as free.
    const auto held = [&](int linear, int bit) {
        return size_t(linear) < _saturated.size() && (_saturated[size_t(linear)] & bit);
    };
    rows.reserve(size_t(2 * nodes + ghosts));
    for (int i = 0; i < nodes; ++i) {
        rows.push_back({i, baseDof(P), held(i, 1) ? -1 : baseDof(Pa2)});
        rows.push_back({i, baseDof(Pa1), held(i, 2) ? -1 : baseDof(Pa3)});
    }
    for (int g = 0; g < ghosts; ++g)
        rows.push_back({OvMesh::setGhostFlag(g), baseDof(Pf), held(nodes + g, 1) ? -1 : baseDof(Pfnw)});
    return true;
}

// Takes a mesh index, ghost flag included. Outside the two-phase layout the list is empty and the
// answer is false.
bool EfemHMCoupled::prescribedPc(int node) const
{
    const EfemMesh* m = coupledMesh();
    const int linear = m ? m->toLinearGhostIndex(node) : -1;
    return linear >= 0 && size_t(linear) < _prescribed.size() && _prescribed[size_t(linear)];
}

// The lowest entry pressure among the node's cells, but no more than fallback: 3 kept and 5 given
// yields 3. A node that no visited cell touched still holds infinity and so yields fallback, as
// does the index -1.
double EfemHMCoupled::nodeEntry(int node, double fallback) const
{
    const EfemMesh* m = coupledMesh();
    const int linear = m && node != -1 ? m->toLinearGhostIndex(node) : -1;
    return linear >= 0 && size_t(linear) < _nodeEntry.size() ? std::min(_nodeEntry[size_t(linear)], fallback)
                                                              : fallback;
}

void EfemHMCoupled::markSaturatedNodes()
{
    // All four lists are emptied before the layout is known, so in a layout without a second phase
    // their readers find nothing held, absent or prescribed.
    _saturated.clear();
    _absent.clear();
    _prescribed.clear();
    _nodeEntry.clear();
    Layout kind = Plain;
    const EfemMesh* m = coupledMesh();
    OvValueAccessor *pc = svAc(Pa2), *enriched = svAc(Pa3), *ghost = svAc(Pfnw);
    if (!m || !pc || !layout(kind) || kind != MultiPhase)
        return;
    const int size = m->numNodes() + m->numGhostNodes();
    // Flags start fully held and the cells below can only take bits away, so one unsaturated cell
    // is enough to free a node and the order of the cells does not matter.
    _saturated.assign(size_t(size), 3);
    _absent.assign(size_t(m->numNodes()), 1);
    _prescribed.assign(size_t(size), 0);
    _nodeEntry.assign(size_t(size), std::numeric_limits<double>::infinity());
    QList<int> fixedNodes, fixedDofs;
    QList<double> fixedValues;
    bool constant = true;
    // Used for the node numbers alone; the dofs and values it also collects are dropped. If either
    // list can not be filled, no node is marked.
    if (fillScalarFixedNodalBcLists(NodeSecondPorePressure, 6, Pa2, fixedNodes, fixedDofs, fixedValues, &constant) &&
        fillScalarFixedNodalBcLists(NodeSecondFracturePressure, 11, Pfnw, fixedNodes, fixedDofs, fixedValues,
                                    &constant))
        for (int node : fixedNodes) {
            const int linear = m->toLinearGhostIndex(node);
            if (linear >= 0 && linear < size)
                _prescribed[size_t(linear)] = 1;
        }
    // Room for 64 nodes is enough because forEachLawCell skips an element with more.
    int node[64], all[64];
    forEachLawCell([&](const EfemElement* e, double entry, double band) {
        const bool cut = e->isEnriched() && m->enrichedData(e);
        const int n = e->numNodes(), total = cut ? e->totalNumNodes() : n;
        // The accessors take the mesh's indices, the flags the linear ones.
        e->nodes(node, true);
        for (int k = 0; k < total; ++k) {
            // A node shared by several cells keeps the lowest of their entry pressures, the one at
            // which the second phase can first enter beside it.
            all[k] = m->toLinearGhostIndex(node[k]);
            if (all[k] >= 0 && all[k] < size)
                _nodeEntry[size_t(all[k])] = std::min(_nodeEntry[size_t(all[k])], entry);
        }
        // In a step, a node the step starts unsaturated is not held: its
        // row stores the phase it loses.
        const auto start = [&](int kind, int index, double now) {
            const std::vector<double>& kept = _accepted[kind];
            return _storageStep > 0.0 && index >= 0 && size_t(index) < kept.size() ? kept[size_t(index)] : now;
        };
        // Tells whether a node is still saturated, at the step's start as well as now. With entry
        // 10 and band 0.1, a start of 12 and a present value of 9 compare 12 with 10.1, so the
        // node is not held. A node outside the lists counts as saturated and so does not free its
        // neighbours; in a cut cell the enriched value must also lie within band of zero.
        const auto below = [&](int k) {
            if (all[k] < 0 || all[k] >= size)
                return true;
            if (k >= n) {
                const double v = ghost ? ghost->scalarValue(node[k]) : entry;
                return !ghost || std::max(v, start(2, all[k], v)) <= entry + band;
            }
            const double v = pc->scalarValue(node[k]), a = enriched ? enriched->scalarValue(node[k]) : 0.0;
            return std::max(v, start(0, all[k], v)) <= entry + band &&
                   !(cut && enriched && std::max(std::abs(a), std::abs(start(1, all[k], a))) > band);
        };
        bool bulk = true, fracture = true;
        // Gathers two verdicts, one for the cell's regular nodes and one for its ghosts; a single
        // node above the band turns its group's verdict to false. Such a regular node also loses
        // its _absent mark, whatever the rest of the cell does.
        for (int k = 0; k < total; ++k) {
            const bool own = below(k);
            (k < n ? bulk : fracture) = (k < n ? bulk : fracture) && own;
            if (!own && k < n && all[k] >= 0 && size_t(all[k]) < _absent.size())
                _absent[size_t(all[k])] = 0;
        }
        // Bit 1: the node's pc, read by every element; bit 2: its enriched
        // pc, read by the cut ones; a ghost node's by the fracture. In a
        // step an enriched level is held only with its node's regular one:
        // held at the saturated zone's edge, it lets go as the front comes
        // and Newton pays for the switch. A ghost node is held only where
        // the rock beside its fracture is saturated too: an unsaturated face
        // gives the fracture its non-wetting phase.
        const char keep = bulk && fracture ? 3 : cut || _storageStep > 0.0 ? 0 : 2;
        // If bulk and fracture are both saturated, nothing is taken away. Otherwise a cut cell, or
        // a cell inside a step, frees its nodes wholly, and an uncut one outside a step clears bit
        // 1 but leaves bit 2, as it does not read the enriched value. Ghosts know just the two
        // outcomes, 3 or 0.
        for (int k = 0; k < total; ++k)
            if (all[k] >= 0 && all[k] < size)
                _saturated[size_t(all[k])] &= k < n ? keep : bulk && fracture ? 3 : 0;
    });
    // A prescribed value's row keeps its equations: its force is the inflow
    // a user reads, not the hold's.
    for (int i = 0; i < size; ++i)
        if (_prescribed[size_t(i)])
            _saturated[size_t(i)] &= i < m->numNodes() ? 2 : 0;
    // In a step a level once let go stays free: held again as the
    // iterates swing about the entry pressure, its row would switch back
    // and forth and Newton would pay for each switch.
    if (_storageStep > 0.0) {
        // A changed number of nodes or ghosts invalidates the linear indices, so the record of
        // released levels starts again.
        if (_releasedInStep.size() != _saturated.size())
            _releasedInStep.assign(_saturated.size(), 0);
        // A released bit is masked out from then on. If flags go 3, 1, 3 over three iterations,
        // the second records bit 2 as released and the third is cut back to 1. beginStep empties
        // the record.
        for (size_t i = 0; i < _saturated.size(); ++i) {
            _saturated[i] &= char(~_releasedInStep[i]);
            _releasedInStep[i] |= char(3 & ~_saturated[i]);
        }
    }
}

// Visits the cells of the physics' group set, or the whole mesh without one, and gives each its
// entry pressure and the band entryPressure fills in. Elements without materials or with more than
// 64 nodes are passed over; callers size their arrays by that limit.
void EfemHMCoupled::forEachLawCell(const std::function<void(const EfemElement*, double, double)>& visit) const
{
    const EfemMesh* m = coupledMesh();
    const OvCellGroupSet* set = meshGroupSet();
    const int cells = set ? set->numCells() : (m ? m->numCells() : 0);
    for (int c = 0; c < cells; ++c) {
        const auto* e = dynamic_cast<const EfemElement*>(set ? set->cell(c) : m->cell(c));
        Materials mats;
        if (!e || e->totalNumNodes() > 64 || !materials(e, mats))
            continue;
        double band = 0.0;
        const double entry = entryPressure(mats, e, band);
        visit(e, entry, band);
    }
}

// Names the rows that may be empty because the second phase is absent. For a mesh node these are
// its Pa2 and Pa3 rows while no visited cell found it above the entry pressure; for a ghost it is
// the Pfnw row. Without the flags of markSaturatedNodes the answer is false.
bool EfemHMCoupled::holdsEmptyEquation(int node, int dof) const
{
    const EfemMesh* m = coupledMesh();
    const int linear = m ? m->toLinearGhostIndex(node) : -1;
    // A crack corner's row empties wherever the corner neither stores
    // (closed) nor trades the phase, whatever its start held.
    if (linear >= 0 && m && linear >= m->numNodes())
        return !_absent.empty() && dof == baseDof(Pfnw);
    if (linear < 0 || size_t(linear) >= _absent.size() || !_absent[size_t(linear)])
        return false;
    // Pa3 is looked up by name because it may not be defined; then the Pa2 row alone qualifies.
    const OvModelData* model = simulationData() ? simulationData()->modelData() : nullptr;
    const OvStateVar* enriched = model ? model->stateVars().value(QStringLiteral("Pa3")) : nullptr;
    return dof == baseDof(Pa2) || (enriched && dof == enriched->baseDof());
}

// True for the two-phase layout alone; a refused combination of flags gives false as well.
bool EfemHMCoupled::backtracksIncrements() const
{
    Layout kind = Plain;
    return layout(kind) && kind == MultiPhase;
}

const QMap<QString, QVariant>* EfemHMCoupled::physicsMetaDataMap() const
{
    // Built at the first call and shared by all objects afterwards; the language makes this
    // initialization safe between threads.
    static const QMap<QString, QVariant> description = efemHMCoupledDescription(*EfemMechanic::physicsMetaDataMap());
    return &description;
}

bool EfemHMCoupled::loadPrivateData(LuaTable& table)
{
    if (!_flow) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading plugin '%2' for the auxiliary physics.")
                                     .arg(plugin(), QString::fromLatin1(kFlowPlugin)));
        return false;
    }
    if (!EfemMechanic::loadPrivateData(table))
        return false;
    // Runs after the base has loaded the solid materials. The partner is asked for under the solid
    // material's own type name, which the constructor registered as a translation with the flow
    // physics.
    for (OvpFemPhysicsCommonMaterial* m : materialList())
        if (auto* material = dynamic_cast<EfemMaterial*>(m))
            material->hydraulicMaterial = _flow->material(material->typeName());
    return true;
}

// Relies on loadPrivateData having refused a missing flow physics: _flow is used here without a
// test.
bool EfemHMCoupled::checkLoadedData() { return _flow->checkLoadedData() && EfemMechanic::checkLoadedData(); }

// Derives the layout from the mesh's two flags at each call. Without a mesh it is Plain; with both
// flags set the call fails and out keeps the caller's value.
bool EfemHMCoupled::layout(Layout& out) const
{
    const EfemMesh* m = coupledMesh();
    const bool multi = m && m->multiPhasic(), thermal = m && m->nonIsoThermal();
    if (multi && thermal) {
        logger().log(ErrorLevel, QStringLiteral("%1: multiPhasic and nonIsoThermal can not be combined.").arg(plugin()));
        return false;
    }
    out = multi ? MultiPhase : thermal ? Thermal : Plain;
    return true;
}

// The shared map of an uncut cell type: displacements, P and, in a layout with a third field, T or
// Pa2. In 2D with two phases a node has 4 dofs. Null for an unsupported type, a refused layout or
// a third field that is not bound.
const OvElementDof* EfemHMCoupled::dofMapping(OvCellType type) const
{
    Layout kind = Plain;
    if (type < 0 || type >= OV_NUM_CELL_TYPES || !supportsCellType(type) || !layout(kind))
        return nullptr;
    // One slot per layout and type, so maps of different layouts can not be mixed. The acquire
    // load makes a map stored by another thread fully visible before it is used.
    std::atomic<OvElementDof*>& slot = _uncutLayouts[kind][type];
    if (OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    QList<int> dofs;
    for (int k = 0; k < nodeDim(); ++k)
        dofs << baseDof(U) + k;
    dofs << baseDof(P);
    const int third = kind == Thermal ? baseDof(T) : kind == MultiPhase ? baseDof(Pa2) : 0;
    if (third < 0)
        return nullptr;
    if (kind != Plain)
        dofs << third;
    return EfemEmbeddedOperations::keepCellTypeMap(slot, type, dofs);
}

const OvElementDof* EfemHMCoupled::dofMapping(const OvElement* element) const
{
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* m = coupledMesh();
    EfemEnrichedElementData* data = e && m && e->isEnriched() ? m->enrichedData(e) : nullptr;
    if (!data) {
        const OvElementDof* map = dofMapping(element->type());
        Layout kind = Plain;
        // With the type supported and the layout accepted, what is left to explain a null map is
        // an unbound third field, so the error names it.
        if (!map && supportsCellType(element->type()) && layout(kind))
            missingStateVar(element, kind == Thermal ? QStringLiteral("T") : QStringLiteral("Pa2"));
        return map;
    }
    // Made once per cut element. A kept map does not follow later changes of the enrichments, so
    // it has to be dropped from the data when they change.
    if (data->elementDof)
        return data->elementDof;
    Layout kind = Plain;
    if (!layout(kind))
        return nullptr;
    const OvModelData* model = simulationData() ? simulationData()->modelData() : nullptr;
    const int d = nodeDim();
    auto firstDof = [&](const QString& name) {
        const OvStateVar* sv = model ? model->stateVars().value(name) : nullptr;
        return sv ? sv->baseDof() : -1;
    };
    // The third-field kernels take enrichment 1 alone on every node.
    for (int i = 0; kind != Plain && i < element->numNodes(); ++i) {
        if (nodeEnrichments(data, i) != QList<int>{1}) {
            layoutError(element);
            return nullptr;
        }
    }
    // Row by layout, column by role: regular, enriched, fracture. The first two go to the
    // element's nodes and the last to its ghosts, beside Pf.
    const char* const thirdNames[2][3] = {{"T", "Ta1", "Td"}, {"Pa2", "Pa3", "Pfnw"}};
    QList<int> third, ghost{baseDof(Pf)};
    for (int k = 0; kind != Plain && k < 3; ++k) {
        const QString name = QString::fromLatin1(thirdNames[kind == Thermal ? 0 : 1][k]);
        const int dof = firstDof(name);
        if (dof < 0) {
            missingStateVar(element, name);
            return nullptr;
        }
        (k < 2 ? third : ghost) << dof;
    }
    // Each enrichment n adds one level: d displacements from "a" + n and a pressure from "Pa" + n.
    // A 2D node with enrichment 1 and two phases gets 2 + 2 displacements, P, Pa1, Pa2 and Pa3: 8
    // dofs, which levelWidth() = 4 divides into 2 levels. The builders recover the level count by
    // this division, so a level must be complete.
    OvElementDof* map = cutElementDofMap(element, data, [&](int node, QList<int>& dofs) {
        for (int k = 0; k < d; ++k)
            dofs << baseDof(U) + k;
        QList<int> pressures{baseDof(P)};
        for (int n : nodeEnrichments(data, node)) {
            const QString a = QStringLiteral("a") + QString::number(n, 'g', 6);
            const QString pa = QStringLiteral("Pa") + QString::number(n, 'g', 6);
            const int ua = n > 0 ? firstDof(a) : -1, pn = n > 0 ? firstDof(pa) : -1;
            if (ua < 0 || pn < 0)
                return missingStateVar(element, ua < 0 ? a : pa);
            for (int k = 0; k < d; ++k)
                dofs << ua + k;
            pressures << pn;
        }
        dofs << pressures << third;
        return true;
    });
    if (!map)
        return nullptr;
    // The nodes of a 2D tip edge and a 3D element's front nodes carry no
    // jump, so no enriched level either (the kernel reads a node's levels
    // from the map): their enriched displacements would have no stiffness.
    // So in every layout, the third field's regular value kept.
    QList<int> regular;
    for (int k = 0; k < d; ++k)
        regular << baseDof(U) + k;
    regular << baseDof(P);
    if (kind != Plain)
        regular << third.first();
    // Overwrites what the callback gave these nodes, leaving one level; this must precede the
    // kernels' first look at the map.
    for (int i : tipEdgeNodes(element))
        map->setNodeDof(i, regular);
    for (int g = 0; g < element->numGhostNodes(); ++g)
        map->addNode(ghost);
    // The enriched data own it.
    data->elementDof = map;
    return map;
}

bool EfemHMCoupled::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const
{
    // Remembers where this method's own entries start: the sign change below must spare those the
    // caller brought along. The mechanics' forces are appended after it for the same reason. A
    // supply of 2 is thus passed on as -2.
    const int first = values.size();
    // Each row names the condition, the id of its value in the description and the state variable
    // whose dof takes it.
    static const int flows[][3] = {{NodeFractureFlow, 10, Pf},
                                   {NodePoreFlow, 4, P},
                                   {NodeSecondFractureFlow, 12, Pfnw},
                                   {NodeSecondPoreFlow, 7, Pa2}};
    for (const auto& f : flows)
        if (!fillScalarFixedNodalBcLists(f[0], f[1], f[2], nodes, dofs, values, nullptr))
            return false;
    // A flow into the node is a supply: the opposite of the internal force.
    for (int i = first; i < values.size(); ++i)
        values[i] = -values[i];
    return EfemMechanic::fixedNodalForcesBc(nodes, dofs, values);
}

bool EfemHMCoupled::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                     bool& constant) const
{
    if (!EfemMechanic::fixedNodalDofsBc(nodes, dofs, values, constant))
        return false;
    static const int fixed[][3] = {{NodePorePressure, 3, P},
                                   {NodeEnrichedPorePressure, 5, Pa1},
                                   {NodeFracturePressure, 9, Pf},
                                   {NodeSecondEnrichedPorePressure, 8, Pa3},
                                   {NodeSecondFracturePressure, 11, Pfnw},
                                   {NodeSecondPorePressure, 6, Pa2},
                                   {NodeTemperature, 13, T},
                                   {NodeEnrichedTemperature, 14, Ta1},
                                   {NodeFractureTemperature, 15, Td}};
    for (const auto& f : fixed) {
        bool allConstant = true;
        if (!fillScalarFixedNodalBcLists(f[0], f[1], f[2], nodes, dofs, values, &allConstant))
            return false;
        // The result is constant only if the mechanics' values and those of each field are.
        constant = constant && allConstant;
    }
    // Comes last because it looks through the complete list of prescribed dofs, both to find the
    // held nodes and to leave explicit values alone.
    holdEnrichedLevels(nodes, dofs, values);
    return true;
}

void EfemHMCoupled::holdEnrichedLevels(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const
{
    // A value prescribed on a cut cell's node holds its field on both sides
    // of the crack: the node's enriched levels of that field at 0. A free
    // level would let the far side of the node's cells drift off the value.
    const EfemMesh* m = coupledMesh();
    Layout kind = Plain;
    if (!m || !layout(kind))
        return;
    const OvModelData* model = simulationData() ? simulationData()->modelData() : nullptr;
    const auto firstDof = [&](const QString& name) {
        const OvStateVar* sv = model ? model->stateVars().value(name) : nullptr;
        return sv ? sv->baseDof() : -1;
    };
    const int pressure = baseDof(P);
    const int third = kind == MultiPhase ? baseDof(Pa2) : kind == Thermal ? baseDof(T) : -1;
    const int thirdLevel = kind == Plain ? -1 : firstDof(QLatin1String(kind == MultiPhase ? "Pa3" : "Ta1"));
    // The prescribed fields per node (bit 1 the pressure, bit 2 the third
    // field) and every dof already prescribed, which keeps its own value.
    QHash<int, int> held;
    // Also keeps a dof from being added twice, since neighbouring cut cells share nodes.
    QSet<QPair<int, int>> prescribed;
    for (int k = 0; k < nodes.size(); ++k) {
        prescribed.insert({nodes[k], dofs[k]});
        if (dofs[k] == pressure || (third >= 0 && dofs[k] == third))
            held[nodes[k]] |= dofs[k] == pressure ? 1 : 2;
    }
    if (held.isEmpty())
        return;
    // Adds a zero only for a dof the element's map gives the node, so a tip node without enriched
    // levels gets none. The mask has 64 bits, hence the bound on dof: a larger shift would be
    // undefined.
    const auto hold = [&](int node, int dof, uint64_t mask) {
        if (dof < 0 || dof >= 64 || !(mask & (uint64_t(1) << dof)) || prescribed.contains({node, dof}))
            return;
        prescribed.insert({node, dof});
        nodes << node;
        dofs << dof;
        values << 0.0;
    };
    for (int c = 0; c < m->numCells(); ++c) {
        const auto* e = dynamic_cast<const EfemElement*>(m->cell(c));
        EfemEnrichedElementData* data = e && e->isActive() && e->isEnriched() ? m->enrichedData(e) : nullptr;
        // The mask must come from the cut element's own map; a node that is only in uncut cells
        // has no enriched level to hold.
        const OvElementDof* map = data ? dofMapping(e) : nullptr;
        for (int i = 0; map && i < e->numNodes() && i < map->numNodes(); ++i) {
            const int node = e->nodeIndex(i);
            const int fields = held.value(node, 0);
            const uint64_t mask = map->nodeDofMap(i);
            if (fields & 1)
                for (int n : nodeEnrichments(data, i))
                    if (n > 0)
                        hold(node, firstDof(QStringLiteral("Pa") + QString::number(n, 'g', 6)), mask);
            if (fields & 2)
                hold(node, thirdLevel, mask);
        }
    }
}

// Dofs in one level of a node: displacements, pressure and, if exactly one of the two flags is
// set, a third field. In 2D that is 3 or 4. Both flags together are refused by layout().
int EfemHMCoupled::levelWidth() const
{
    const EfemMesh* m = coupledMesh();
    return nodeDim() + (m && m->multiPhasic() != m->nonIsoThermal() ? 2 : 1);
}

// Lists where each field sits in the element's vector. Node after node come the displacements of
// all its levels, then its pressures, then its third field; the ghosts follow at the end. In 2D
// without a third field, a first node with two levels has u at 0 to 3 and p at 4 and 5, and the
// next node starts at 6.
void EfemHMCoupled::positions(const OvElement* element, bool third, QList<int>& u, QList<int>& p, QList<int>& x,
                              QList<int>& ghost, QList<int>& ghostX) const
{
    const OvElementDof* map = dofMapping(element);
    // An uncut cell type's positions are kept per layout and shared.
    Layout kind = Plain;
    const int type = element->type();
    std::atomic<Positions*>* slot = nullptr;
    // The kept lists hold a third field or not according to the layout, so they serve only a
    // caller that asks in the same way. Comparing the map with the shared one excludes cut
    // elements, whose level counts are their own.
    if (map && layout(kind) && third == (kind != Plain) && type >= 0 && type < OV_NUM_CELL_TYPES &&
        map == _uncutLayouts[kind][type].load(std::memory_order_acquire)) {
        slot = &_uncutPositions[kind][type];
        if (const Positions* kept = slot->load(std::memory_order_acquire)) {
            u = kept->u;
            p = kept->p;
            x = kept->x;
            ghost = kept->g;
            ghostX = kept->gx;
            return;
        }
    }
    u.clear();
    p.clear();
    x.clear();
    ghost.clear();
    ghostX.clear();
    const int d = nodeDim(), width = levelWidth();
    int c = 0;
    for (int i = 0; i < element->numNodes(); ++i) {
        // Nodes of one element can differ in level count: a tip-edge node has 1 where its
        // neighbours have 2.
        const int L = map ? nodeDofCount(map, i) / width : 1;
        for (int k = 0; k < d * L; ++k)
            u << c++;
        for (int k = 0; k < L; ++k)
            p << c++;
        for (int k = 0; third && k < L; ++k)
            x << c++;
    }
    // Ghost nodes carry dofs in cut elements only.
    const bool cut = map && map->numNodes() > element->numNodes();
    for (int g = 0; cut && g < element->numGhostNodes(); ++g) {
        ghost << c++;
        if (third)
            ghostX << c++;
    }
    if (!slot)
        return;
    // Two threads may build the same lists. The exchange lets the first one in, and the other
    // deletes its copy; its outputs are already filled with equal values.
    auto* kept = new Positions{u, p, x, ghost, ghostX};
    Positions* expected = nullptr;
    if (!slot->compare_exchange_strong(expected, kept, std::memory_order_acq_rel))
        delete kept;
}

void EfemHMCoupled::fillDofIndexPosition(const OvElement* element, QList<int>& u, QList<int>& p) const
{
    QList<int> x, g, gx;
    positions(element, false, u, p, x, g, gx);
}

void EfemHMCoupled::fillDofIndexPosition(const OvElement* element, QList<int>& u, QList<int>& p, QList<int>& x) const
{
    QList<int> g, gx;
    positions(element, true, u, p, x, g, gx);
}

void EfemHMCoupled::fillEnhancedDof(const OvElement* element, QList<int>& u, QList<int>& p, QList<int>& ghost) const
{
    QList<int> x, gx;
    positions(element, false, u, p, x, ghost, gx);
}

void EfemHMCoupled::fillEnhancedDof(const OvElement* element, QList<int>& u, QList<int>& p, QList<int>& x,
                                    QList<int>& ghost, QList<int>& ghostX) const
{
    positions(element, true, u, p, x, ghost, ghostX);
}

// Calls body with the node, its level count and its factors, in the order positions() numbers the
// nodes. It stops with a layout error at too many levels or too short side lists, and the caller
// must then discard the partly filled matrix. With data given, map must not be null; without data
// a node counts as one regular level.
template <class Body>
bool EfemHMCoupled::forEachNodeLevels(const OvElement* element, const EfemEnrichedElementData* data,
                                      const OvElementDof* map, Level kind, int index, Body&& body) const
{
    const int width = levelWidth();
    double f[kMaxLevels];
    for (int i = 0; i < element->numNodes(); ++i) {
        const int L = data ? nodeDofCount(map, i) / width : 1;
        // The level count is tested first because f has room for kMaxLevels factors.
        if (L > kMaxLevels || !memoLevelFactors(data, i, L, kind, index, f))
            return layoutError(element);
        body(i, L, static_cast<const double*>(f));
    }
    return true;
}

bool EfemHMCoupled::fillEnhancedStrainMatrix(const OvElement* element, const EfemEnrichedElementData* data,
                                             const OvElementDof* map, Level kind, int index, const arma::mat& G,
                                             const arma::vec& tips, arma::mat& Bu) const
{
    const int d = nodeDim();
    Bu.zeros();
    arma::uword c = 0;
    return forEachNodeLevels(element, data, map, kind, index, [&](int i, int L, const double* f) {
        // On a tip node the enriched columns stay zero, yet c still moves on by all L levels;
        // otherwise the columns of the following nodes would no longer match the displacement
        // positions. Zero factors are skipped because Bu was cleared.
        const int levels = data && EfemSideLists::isTip(tips, i) ? 1 : L;
        for (int l = 0; l < levels; ++l)
            if (f[l] != 0.0)
                addStrainPattern(Bu, c + arma::uword(d * l), G, arma::uword(i), f[l], d);
        c += arma::uword(d * L);
    });
}

bool EfemHMCoupled::fillEnhancedDisplacementMatrix(const OvElement* element, const EfemEnrichedElementData* data,
                                                   const OvElementDof* map, Level kind, int index,
                                                   const arma::vec& N, const arma::vec& tips, arma::mat& Nu) const
{
    const int d = nodeDim();
    Nu.zeros();
    arma::uword c = 0;
    return forEachNodeLevels(element, data, map, kind, index, [&](int i, int L, const double* f) {
        // A tip node keeps its regular entries; the jump has none.
        const bool tip = data && EfemSideLists::isTip(tips, i);
        const int levels = tip ? 1 : L;
        // Component r of level l goes to column c + d l + r: in 2D with c = 4, level 1 fills
        // columns 6 and 7.
        for (int l = 0; l < levels; ++l)
            for (int r = 0; r < d; ++r)
                Nu(arma::uword(r), c + arma::uword(d * l + r)) = (tip && kind == Level::Jump ? 0.0 : f[l]) * N(i);
        c += arma::uword(d * L);
    });
}

bool EfemHMCoupled::fillEnhancedGradientMatrix(const OvElement* element, const EfemEnrichedElementData* data,
                                               const OvElementDof* map, Level kind, int index, const arma::mat& G,
                                               arma::mat& Bp) const
{
    const int d = nodeDim();
    Bp.zeros();
    arma::uword c = 0;
    // Takes no tip list, unlike the displacement builders: a node has as many pressure levels as
    // its map gives it. One column per level, so c advances by L and not by d L.
    return forEachNodeLevels(element, data, map, kind, index, [&](int i, int L, const double* f) {
        for (int l = 0; l < L; ++l)
            for (int r = 0; r < d; ++r)
                Bp(arma::uword(r), c + arma::uword(l)) = f[l] * G(arma::uword(r), arma::uword(i));
        c += arma::uword(L);
    });
}

bool EfemHMCoupled::fillEnhancedPressureVector(const OvElement* element, const EfemEnrichedElementData* data,
                                               const OvElementDof* map, Level kind, int index, const arma::vec& N,
                                               arma::vec& Np) const
{
    Np.zeros();
    arma::uword c = 0;
    return forEachNodeLevels(element, data, map, kind, index, [&](int i, int L, const double* f) {
        // With a shape value of 0.25 and factors 1 and -1 the node's entries are 0.25 and -0.25.
        // The product with a vector from gather, which has the same order, gives the field on the
        // chosen side.
        for (int l = 0; l < L; ++l)
            Np(c + arma::uword(l)) = f[l] * N(arma::uword(i));
        c += arma::uword(L);
    });
}

OvValueAccessor* EfemHMCoupled::enrichedPressure(int number) const
{
    // Resolved by beforeElementStiffnessLoop: nothing is made here.
    return _enrichedPressures.value(number, nullptr);
}

// Collects an element's nodal values in the order of the pressure builders' columns: for each node
// the regular value, then its enriched ones. vg takes the ghosts named by ghostPositions. accepted
// asks for the values at the step's start; it suits only Pa2, Pa3 and Pfnw, which are what
// beginStep keeps under the kinds 0, 1 and 2. A missing accessor reads as 0.
void EfemHMCoupled::gather(const OvElement* element, int sv, int enriched, int ghostSv, arma::vec& v, arma::vec& vg,
                           bool withGhost, const QList<int>& ghostPositions, bool accepted) const
{
    // A node the kept state does not reach (none kept, or added since) reads
    // its current value: it has stored nothing new.
    const auto value = [&](OvValueAccessor* current, int kind, int node) {
        const int at = coupledMesh()->toLinearGhostIndex(node);
        const std::vector<double>& kept = _accepted[kind];
        return accepted && at >= 0 && size_t(at) < kept.size() ? kept[size_t(at)]
               : current                                        ? current->scalarValue(node)
                                                                : 0.0;
    };
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* m = coupledMesh();
    const EfemEnrichedElementData* data = e && m && e->isEnriched() ? m->enrichedData(e) : nullptr;
    v.zeros();
    vg.zeros();
    OvValueAccessor* a = svAc(sv);
    const OvElementDof* map = data ? dofMapping(element) : nullptr;
    const int width = levelWidth();
    arma::uword q = 0;
    const int n = element->numNodes();
    for (int i = 0; i < n; ++i) {
        const int node = element->nodeIndex(i);
        v(q++) = value(a, 0, node);
        if (!data || !map)
            continue;
        // The levels the map gives the node (none on a tip edge).
        const QList<int> numbers = nodeEnrichments(data, i).mid(0, nodeDofCount(map, i) / width - 1);
        for (int k : numbers) {
            OvValueAccessor* en = enriched < 0 ? enrichedPressure(k) : svAc(enriched);
            v(q++) = value(en, 1, node);
        }
    }
    // vg stays zero for an uncut element or when no ghosts are asked for.
    if (!data || !withGhost || ghostPositions.isEmpty())
        return;
    int all[64];
    if (element->totalNumNodes() > 64)
        return;
    // Ghosts follow the regular nodes in this list, hence the offset n; a position counts among
    // the element's ghosts.
    element->nodes(all, true);
    OvValueAccessor* b = svAc(ghostSv);
    for (int k = 0; k < ghostPositions.size(); ++k)
        vg(arma::uword(k)) = value(b, 2, all[n + ghostPositions[k]]);
}

void EfemHMCoupled::fillElementPorePressure(const OvElement* element, arma::vec& p, arma::vec& pf, bool withGhost,
                                            const QList<int>& ghostPositions) const
{
    // The -1 makes gather choose the enriched accessor by enrichment number, since a pressure has
    // a "Pa" variable for each. The temperature and the second phase have a single enriched
    // variable and name it.
    gather(element, P, -1, Pf, p, pf, withGhost, ghostPositions);
}

void EfemHMCoupled::fillElementTemperature(const OvElement* element, arma::vec& Te, arma::vec& Tf, bool withGhost,
                                           const QList<int>& ghostPositions) const
{
    gather(element, T, Ta1, Td, Te, Tf, withGhost, ghostPositions);
}

void EfemHMCoupled::fillElementCapillaryPressure(const OvElement* element, arma::vec& pc, arma::vec& pcf,
                                                 bool withGhost, const QList<int>& ghostPositions) const
{
    gather(element, Pa2, Pa3, Pfnw, pc, pcf, withGhost, ghostPositions);
}

// Opens the scope in which level factors may be reused on this thread. Numbers start at 1, as 0
// means that no call is running.
EfemHMCoupled::ElementCall::ElementCall()
{
    static std::atomic<quint64> calls{0};
    t_elementCall = ++calls;
}

// Ends the reuse. An inner scope would end it for the outer one as well, which would then compute
// its factors directly.
EfemHMCoupled::ElementCall::~ElementCall() { t_elementCall = 0; }

const EfemMesh* EfemHMCoupled::coupledMesh() const
{
    const EfemMesh* m = _coupledMesh.load(std::memory_order_acquire);
    // Looked up until a mesh is found, then kept for good. Threads that arrive together store the
    // same pointer, so no lock is needed.
    if (!m) {
        m = efemMesh();
        _coupledMesh.store(m, std::memory_order_release);
    }
    return m;
}

int EfemHMCoupled::nodeDofCount(const OvElementDof* map, int node)
{
    // Counted in registers (the builtin is a library call without -mpopcnt).
    uint64_t x = map->nodeDofMap(node);
    // Sums bits in pairs, then in groups of four, then in bytes; the multiplication adds the bytes
    // into the top one. For 0x37 the steps give 0x26, 0x23 and 0x05: five dofs.
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return int((x * 0x0101010101010101ULL) >> 56);
}

// Adds f X into A at the listed positions, on top of what is there. at() checks no bounds, so the
// lists must fit both matrices. Columns run outermost because Armadillo stores matrices by column.
void EfemHMCoupled::addBlock(arma::mat& A, const QList<int>& rows, const QList<int>& cols, const arma::mat& X,
                             double f)
{
    for (int j = 0; j < cols.size(); ++j)
        for (int i = 0; i < rows.size(); ++i)
            A.at(arma::uword(rows.at(i)), arma::uword(cols.at(j))) += f * X.at(arma::uword(i), arma::uword(j));
}

void EfemHMCoupled::addVector(arma::vec& a, const QList<int>& rows, const arma::vec& x, double f)
{
    for (int i = 0; i < rows.size(); ++i)
        a.at(arma::uword(rows.at(i))) += f * x.at(arma::uword(i));
}

OvpFemPhysics::FemResultType EfemHMCoupled::fillElementDataForBc(const OvElement* element,
                                                                 const OvBoundaryCondition* bc, int line, int k,
                                                                 int border, OvpFemMatrixSet& matrices,
                                                                 OvpFemVectorSet& vectors)
{
    // Without a force vector to fill there is nothing to do, which is no error.
    if (!bc || !vectors.containsType(OVP_FEM_FORCE_VECTOR))
        return FemOk;
    Layout kind = Plain;
    if (!layout(kind))
        return FemError;
    const OvElementDof* map = dofMapping(element);
    if (!map)
        return FemError;
    QList<int> uPos, pPos, xPos, gPos, gxPos;
    positions(element, kind != Plain, uPos, pPos, xPos, gPos, gxPos);
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    // The vector must have been sized by the same map, or the positions below would write to other
    // dofs or past its end.
    if (F.n_elem != arma::uword(map->numDof())) {
        layoutError(element);
        return FemError;
    }
    const int d = nodeDim(), n = element->numNodes();
    // The regular position of node i's first displacement, its pressure and
    // its temperature.
    QList<int> uFirst, pFirst, tFirst;
    int cu = 0, cp = 0;
    // Walks over all levels but keeps the first of each node. If node 0 has two levels in 2D, node
    // 1 starts at uPos[4] and pPos[2]. Without a third field xPos is empty and tFirst holds zeros,
    // which is why it is used in the thermal branch alone.
    for (int i = 0; i < n; ++i) {
        const int L = nodeDofCount(map, i) / levelWidth();
        uFirst << uPos.value(cu);
        pFirst << pPos.value(cp);
        tFirst << xPos.value(cp);
        cu += d * L;
        cp += L;
    }
    if (kind == Thermal &&
        (bc == boundaryCondition(SurfaceFlux) || bc == boundaryCondition(Convective) ||
         bc == boundaryCondition(PointGeneration)))
        return thermalLoad(element, bc, line, k, border, tFirst, matrices, vectors);
    arma::mat Kb;
    arma::vec fb;
    OvpMechanicalPhysics* solid = auxiliaryPhysics();
    if (bc == solid->boundaryCondition(OvpMechanicalPhysics::PressureLoad)) {
        // The solid's routine numbers its load densely, d entries per node; the loop below moves
        // entry i d + c to component c of the node's regular displacement.
        Kb.zeros(d * n, d * n);
        fb.zeros(d * n);
        const FemResultType r = solid->fillElementDataPressBc(element, bc, line, k, border, Kb, fb);
        if (r != FemOk)
            return r;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < d; ++c)
                F(arma::uword(uFirst[i] + c)) += fb(arma::uword(i * d + c));
        return FemOk;
    }
    if (bc == _flow->boundaryCondition(OvpHydraulic::SurfacePoreFlow)) {
        const FemResultType r = _flow->fillElementDataBc(element, bc, line, k, border, Kb, fb);
        if (r != FemOk)
            return r;
        for (int i = 0; i < n && arma::uword(i) < fb.n_elem; ++i)
            F(arma::uword(pFirst[i])) += fb(arma::uword(i));
    }
    // A condition that matched none of the branches adds nothing here and is not an error.
    return FemOk;
}

OvpFemPhysics::FemResultType EfemHMCoupled::thermalLoad(const OvElement* element, const OvBoundaryCondition* bc,
                                                        int line, int k, int border, const QList<int>& tFirst,
                                                        OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    const int d = nodeDim(), n = element->numNodes();
    const OvShape* shape = element->shape();
    OvpMechanicalPhysics* solid = auxiliaryPhysics();
    OvCellAccessor* width = d == 2 ? solid->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    // The plane width counts in 2D only; in 3D, or without the property, the factor is 1.
    auto thickness = [&](const arma::vec* at) { return width ? width->scalarValueAt(element, at, -1) : 1.0; };
    arma::mat X, Kb(n, n, arma::fill::zeros);
    arma::vec fb(n, arma::fill::zeros), N, nat, bp, nb;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    if (bc == boundaryCondition(PointGeneration)) {
        OvBoundaryConditionAccessor* position = bcAc(21);
        OvBoundaryConditionAccessor* rate = bcAc(20);
        if (!position || !rate)
            return FemError;
        const double* p = position->value(line, 0);
        arma::vec x(p, arma::uword(d));
        bool inside = false;
        const arma::mat Xc = X.t();
        // The source point is given in global coordinates and must lie in the cell the condition
        // names, since its shape functions spread the heat.
        if (!shape->cartesianToNatural(x, Xc, nat, &inside) || !inside) {
            logger().log(ErrorLevel, QObject::tr("OvpHeatFemPhysics: Point generation coordinate is outside referenced "
                                                 "cell."));
            return FemError;
        }
        shape->shapeValues(nat, N);
        // The shape values share the rate among the nodes: at the centre of a four-node
        // quadrilateral, with rate 8 and width 1, each node gets 2.
        fb = N * (rate->scalarValueAt(line, 0, &nat) * thickness(&nat));
    } else {
        const bool flux = bc == boundaryCondition(SurfaceFlux);
        OvBoundaryConditionAccessor* first = bcAc(flux ? 16 : 18);
        OvBoundaryConditionAccessor* second = bcAc(flux ? 17 : 19);
        const OvBorderIntegrationRule* rule = borderIntegrationRule(element->type(), border);
        if (!first || !rule)
            return FemError;
        // A constant normal is computed once, at the first point that needs it; a varying one at
        // each point.
        const bool normalConstant = element->borderNormalIsConstant(border);
        bool normalDone = false;
        for (int q = 0; q < rule->numPoints(); ++q) {
            double w = 0.0;
            rule->integrationPoint(q, bp, &w);
            rule->translatePoint(border, bp, nat);
            const double s = shape->borderScalingFactor(border, bp, nat, X, true);
            shape->shapeValues(nat, N);
            const double f = w * s * thickness(&nat) * solid->axisymmetricFactor(element, X, N);
            const double v0 = first->scalarValueAt(line, k, &nat);
            if (flux) {
                // The flux enters with a minus sign. A non-zero direction scales it by its
                // projection on the normal: with f = 0.5, q = 10 and a direction opposite to a
                // unit normal, c goes from -5 to 5. A zero or absent direction leaves it at -5.
                double c = -f * v0;
                if (second) {
                    const double* dir = second->valueAt(line, k, &nat);
                    const arma::vec qd(dir, arma::uword(d));
                    if (arma::any(qd != 0.0)) {
                        if (!normalDone || !normalConstant)
                            element->borderNormal(nodeAc(), border, &nat, nb);
                        normalDone = true;
                        c *= arma::dot(qd, nb);
                    }
                }
                fb += c * N;
            } else {
                // The convective exchange has two parts: the coefficient times the unknown
                // temperature goes to Kb, and the coefficient times the ambient temperature to fb.
                const double c = f * v0;
                Kb += c * (N * N.t());
                fb += (c * (second ? second->scalarValueAt(line, k, &nat) : 0.0)) * N;
            }
        }
    }
    // Heat loads reach the regular temperature of each node, added.
    for (int i = 0; i < n; ++i)
        F(arma::uword(tFirst[i])) += fb(arma::uword(i));
    // Fluxes and point sources leave Kb at zero and end here, with the force vector alone changed.
    if (!arma::any(arma::vectorise(Kb) != 0.0))
        return FemOk;
    if (matrices.containsType(OVP_FEM_K_MATRIX)) {
        arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
        addBlock(K, tFirst, tFirst, Kb);
    }
    // Newton's residual takes the convective flux from the internal vector.
    if (vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR)) {
        arma::vec& R = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
        // Uses the current regular temperatures, matching the rows Kb is added to. Where the nodes
        // are all at a uniform ambient temperature, Kb Tn equals fb, because the shape values sum
        // to one, and the exchange vanishes from the residual.
        arma::vec Tn(n);
        for (int i = 0; i < n; ++i)
            Tn(arma::uword(i)) = svAc(T)->scalarValue(element->nodeIndex(i));
        addVector(R, tFirst, Kb * Tn);
    }
    return FemOk;
}
