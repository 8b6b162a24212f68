#include "physics/EfemHMCoupled.h"

#include "materials/EfemHydroMechanicalMaterial.h"
#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemMesh.h"
#include "physics/EfemPhysicsWrapper.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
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

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;
using Flow = EfemPhysicsWrapper<OvpHydraulicFlow<OvpHydraulic>>;

const char* const kFlowPlugin = "FlowFemPhysics";
const double kVolumetric[6] = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0};

Common::Value scalarValue(int id, const char* name, const char* description, const char* unit, bool required,
                          bool functions = true)
{
    return value(id, name, description, unit, {shape(0, -1, -1, functions)}, required ? always() : never());
}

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

QMap<QString, QVariant> makeDescription(const QMap<QString, QVariant>& mechanics)
{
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
    return d;
}

// The side values of a point or face, whatever grouping the list holds.
QList<int> flattened(const QList<QList<int>>& lists)
{
    if (lists.size() == 1)
        return lists.first();
    QList<int> out;
    for (const QList<int>& l : lists)
        out << l;
    return out;
}

bool isTip(const arma::vec& T, int node)
{
    for (arma::uword k = 0; k < T.n_elem; ++k)
        if (T(k) == double(node))
            return true;
    return false;
}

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
    f[0] = kind == Level::Jump ? 0.0 : 1.0;
    if (levels < 2 || !data)
        return true;
    QList<int> own = node < data->nodeLists.size() ? data->nodeLists[node] : QList<int>();
    QList<int> s, t, b;
    if (kind == Level::Volume) {
        if (index < data->fractureNodeLists.size())
            s = flattened(data->fractureNodeLists[index]);
        for (const auto& keyed : data->keyedNodeLists)
            if (keyed.key == node) {
                s = keyed.nodes.value(index);
                break;
            }
    } else {
        if (index < data->topNodeLists.size())
            t = flattened(data->topNodeLists[index]);
        if (index < data->bottomNodeLists.size())
            b = flattened(data->bottomNodeLists[index]);
        for (int k = 0; k < data->keyedTopNodeLists.size(); ++k)
            if (data->keyedTopNodeLists[k].key == node) {
                if (kind != Level::Bottom)
                    t = data->keyedTopNodeLists[k].nodes.value(index);
                if (kind != Level::Top)
                    b = k < data->keyedBottomNodeLists.size() ? data->keyedBottomNodeLists[k].nodes.value(index)
                                                              : QList<int>();
                break;
            }
    }
    const int m = levels - 1;
    const bool needsOwn = kind != Level::Jump;
    if ((needsOwn && own.size() < m) || (kind == Level::Volume && s.size() < m) ||
        (kind != Level::Volume && kind != Level::Bottom && t.size() < m) ||
        (kind != Level::Volume && kind != Level::Top && b.size() < m))
        return false;
    for (int j = 0; j < m; ++j) {
        switch (kind) {
        case Level::Volume: f[j + 1] = s[j] - own[j]; break;
        case Level::Top: f[j + 1] = t[j] - own[j]; break;
        case Level::Bottom: f[j + 1] = b[j] - own[j]; break;
        case Level::Jump: f[j + 1] = t[j] - b[j]; break;
        case Level::Mid: f[j + 1] = 0.5 * (t[j] + b[j]) - own[j]; break;
        }
    }
    return true;
}

constexpr int kMaxLevels = 16;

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
    for (const char* name : {"poroElastic", "poroDruckerPrager"}) {
        const int index = materialFactory ? materialFactory->typeIndex(QString::fromLatin1(name)) : -1;
        _flow->addMaterialTranslation(QString::fromLatin1(name), QStringLiteral("saturated"), index,
                                      qstrcmp(name, "poroElastic") == 0);
    }
}

EfemHMCoupled::~EfemHMCoupled()
{
    qDeleteAll(_enrichedPressures);
    for (auto& layout : _uncutLayouts)
        for (auto& map : layout)
            delete map.load();
}

const QMap<QString, QVariant>* EfemHMCoupled::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = makeDescription(*EfemMechanic::physicsMetaDataMap());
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
    for (OvpFemPhysicsCommonMaterial* m : materialList())
        if (auto* material = dynamic_cast<EfemMaterial*>(m))
            material->hydraulicMaterial = _flow->material(material->typeName());
    return true;
}

bool EfemHMCoupled::checkLoadedData() { return _flow->checkLoadedData() && EfemMechanic::checkLoadedData(); }

bool EfemHMCoupled::layout(Layout& out) const
{
    const EfemMesh* m = efemMesh();
    const bool multi = m && m->multiPhasic(), thermal = m && m->nonIsoThermal();
    if (multi && thermal) {
        logger().log(ErrorLevel, QStringLiteral("%1: multiPhasic and nonIsoThermal can not be combined.").arg(plugin()));
        return false;
    }
    out = multi ? MultiPhase : thermal ? Thermal : Plain;
    return true;
}

bool EfemHMCoupled::unsupported(const OvElement* element) const
{
    logger().log(ErrorLevel, QStringLiteral("%1: Element %2 has an enrichment layout this kernel does not support.")
                                 .arg(plugin())
                                 .arg(element->id() + 1));
    return false;
}

const OvElementDof* EfemHMCoupled::dofMapping(OvCellType type) const
{
    Layout kind = Plain;
    if (type < 0 || type >= OV_NUM_CELL_TYPES || !supportsCellType(type) || !layout(kind))
        return nullptr;
    std::atomic<OvElementDof*>& slot = _uncutLayouts[kind][type];
    if (OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    QList<int> dofs;
    for (int k = 0; k < nodeDim(); ++k)
        dofs << baseDof(U) + k;
    dofs << baseDof(P);
    if (kind == Thermal)
        dofs << baseDof(T);
    else if (kind == MultiPhase)
        dofs << baseDof(Pa2);
    auto* map = new OvElementDof(type, dofs);
    OvElementDof* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, map, std::memory_order_acq_rel)) {
        delete map;
        return expected;
    }
    return map;
}

QList<int> EfemHMCoupled::enrichmentsOf(const EfemEnrichedElementData* data, int node) const
{
    QList<int> numbers;
    auto number = [](const arma::mat& m) { return m.n_elem > 1 ? int(m(1)) : -1; };
    for (const auto& keyed : data->keyedMatrixList) {
        if (int(keyed.key) == node) {
            for (const arma::mat& m : keyed.matrices)
                numbers << number(m);
            return numbers;
        }
    }
    int count = 0;
    data->cutPointCount(count, 0);
    for (int i = 0; i < count; ++i)
        numbers << (i < data->elementMatrices.size() ? number(data->elementMatrices[i]) : -1);
    return numbers;
}

const OvElementDof* EfemHMCoupled::dofMapping(const OvElement* element) const
{
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* m = efemMesh();
    EfemEnrichedElementData* data = e && m && e->isEnriched() ? m->enrichedData(e) : nullptr;
    if (!data)
        return dofMapping(element->type());
    if (data->elementDof)
        return data->elementDof;
    Layout kind = Plain;
    if (!layout(kind))
        return nullptr;
    if (kind != Plain) {
        unsupported(element);
        return nullptr;
    }
    const OvModelData* model = simulationData() ? simulationData()->modelData() : nullptr;
    const int d = nodeDim();
    auto firstDof = [&](const QString& name) {
        const OvStateVar* sv = model ? model->stateVars().value(name) : nullptr;
        return sv ? sv->baseDof() : -1;
    };
    auto dofsOf = [&](const QList<int>& numbers, QList<int>& dofs) {
        for (int k = 0; k < d; ++k)
            dofs << baseDof(U) + k;
        QList<int> pressures{baseDof(P)};
        for (int n : numbers) {
            const QString a = QStringLiteral("a") + QString::number(n, 'g', 6);
            const QString pa = QStringLiteral("Pa") + QString::number(n, 'g', 6);
            const int ua = n > 0 ? firstDof(a) : -1, pn = n > 0 ? firstDof(pa) : -1;
            if (ua < 0 || pn < 0) {
                logger().log(ErrorLevel, QStringLiteral("%1: Missing state variable '%2' for element %3.")
                                             .arg(plugin(), ua < 0 ? a : pa)
                                             .arg(element->id() + 1));
                return false;
            }
            for (int k = 0; k < d; ++k)
                dofs << ua + k;
            pressures << pn;
        }
        dofs << pressures;
        return true;
    };
    QList<int> all;
    if (!dofsOf(enrichmentsOf(data, -1), all))
        return nullptr;
    auto* map = new OvElementDof(element->numNodes(), all);
    for (const auto& keyed : data->keyedMatrixList) {
        const int node = int(keyed.key);
        QList<int> dofs;
        if (node < 0 || node >= element->numNodes()) {
            delete map;
            unsupported(element);
            return nullptr;
        }
        if (!dofsOf(enrichmentsOf(data, node), dofs)) {
            delete map;
            return nullptr;
        }
        map->setNodeDof(node, dofs);
    }
    for (int g = 0; g < element->numGhostNodes(); ++g)
        map->addNode({baseDof(Pf)});
    // The enriched data own it.
    data->elementDof = map;
    return map;
}

bool EfemHMCoupled::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const
{
    const int first = values.size();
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
        constant = constant && allConstant;
    }
    return true;
}

void EfemHMCoupled::fillDofIndexPosition(const OvElement* element, QList<int>& u, QList<int>& p) const
{
    u.clear();
    p.clear();
    const int d = nodeDim();
    int q = 0;
    for (int i = 0; i < element->numNodes(); ++i, q += d + 1) {
        for (int k = 0; k < d; ++k)
            u << q + k;
        p << q + d;
    }
}

void EfemHMCoupled::fillEnhancedDof(const OvElement* element, QList<int>& u, QList<int>& p,
                                    QList<int>& ghost) const
{
    u.clear();
    p.clear();
    ghost.clear();
    const OvElementDof* map = dofMapping(element);
    if (!map)
        return;
    const int d = nodeDim();
    int c = 0;
    for (int i = 0; i < element->numNodes(); ++i) {
        const int L = map->nodeDofList(i).size() / (d + 1);
        for (int k = 0; k < d * L; ++k)
            u << c++;
        for (int k = 0; k < L; ++k)
            p << c++;
    }
    for (int g = 0; g < element->numGhostNodes(); ++g)
        ghost << c++;
}

bool EfemHMCoupled::fillEnhancedStrainMatrix(const OvElement* element, const EfemEnrichedElementData* data,
                                             const OvElementDof* map, Level kind, int index, const arma::mat& G,
                                             const arma::vec& tips, arma::mat& Bu) const
{
    const int d = nodeDim();
    Bu.zeros();
    double f[kMaxLevels];
    arma::uword c = 0;
    for (int i = 0; i < element->numNodes(); ++i) {
        const int L = map->nodeDofList(i).size() / (d + 1);
        if (L > kMaxLevels || !levelFactors(data, i, L, kind, index, f))
            return unsupported(element);
        const int levels = data && isTip(tips, i) ? 1 : L;
        for (int l = 0; l < levels; ++l)
            if (f[l] != 0.0)
                addStrainPattern(Bu, c + arma::uword(d * l), G, arma::uword(i), f[l], d);
        c += arma::uword(d * L);
    }
    return true;
}

bool EfemHMCoupled::fillEnhancedDisplacementMatrix(const OvElement* element, const EfemEnrichedElementData* data,
                                                   const OvElementDof* map, Level kind, int index,
                                                   const arma::vec& N, const arma::vec& tips, arma::mat& Nu) const
{
    const int d = nodeDim();
    Nu.zeros();
    double f[kMaxLevels];
    arma::uword c = 0;
    for (int i = 0; i < element->numNodes(); ++i) {
        const int L = map->nodeDofList(i).size() / (d + 1);
        if (L > kMaxLevels || !levelFactors(data, i, L, kind, index, f))
            return unsupported(element);
        // A tip node keeps its regular entries; the jump has none.
        const bool tip = data && isTip(tips, i);
        const int levels = tip ? 1 : L;
        for (int l = 0; l < levels; ++l)
            for (int r = 0; r < d; ++r)
                Nu(arma::uword(r), c + arma::uword(d * l + r)) = (tip && kind == Level::Jump ? 0.0 : f[l]) * N(i);
        c += arma::uword(d * L);
    }
    return true;
}

bool EfemHMCoupled::fillEnhancedGradientMatrix(const OvElement* element, const EfemEnrichedElementData* data,
                                               const OvElementDof* map, Level kind, int index, const arma::mat& G,
                                               arma::mat& Bp) const
{
    const int d = nodeDim();
    Bp.zeros();
    double f[kMaxLevels];
    arma::uword c = 0;
    for (int i = 0; i < element->numNodes(); ++i) {
        const int L = map->nodeDofList(i).size() / (d + 1);
        if (L > kMaxLevels || !levelFactors(data, i, L, kind, index, f))
            return unsupported(element);
        for (int l = 0; l < L; ++l)
            for (int r = 0; r < d; ++r)
                Bp(arma::uword(r), c + arma::uword(l)) = f[l] * G(arma::uword(r), arma::uword(i));
        c += arma::uword(L);
    }
    return true;
}

bool EfemHMCoupled::fillEnhancedPressureVector(const OvElement* element, const EfemEnrichedElementData* data,
                                               const OvElementDof* map, Level kind, int index, const arma::vec& N,
                                               arma::vec& Np) const
{
    const int d = nodeDim();
    Np.zeros();
    double f[kMaxLevels];
    arma::uword c = 0;
    for (int i = 0; i < element->numNodes(); ++i) {
        const int L = map->nodeDofList(i).size() / (d + 1);
        if (L > kMaxLevels || !levelFactors(data, i, L, kind, index, f))
            return unsupported(element);
        for (int l = 0; l < L; ++l)
            Np(c + arma::uword(l)) = f[l] * N(arma::uword(i));
        c += arma::uword(L);
    }
    return true;
}

OvValueAccessor* EfemHMCoupled::enrichedPressure(int number) const
{
    auto it = _enrichedPressures.constFind(number);
    if (it != _enrichedPressures.constEnd())
        return it.value();
    OvValueAccessor* values =
        number > 0 ? mesh()->nodeValueAccessor(QStringLiteral("Pa") + QString::number(number, 'g', 6), Unit(), logger())
                   : nullptr;
    if (values)
        _enrichedPressures.insert(number, values);
    return values;
}

void EfemHMCoupled::fillElementPorePressure(const OvElement* element, arma::vec& p, arma::vec& pf, bool withGhost,
                                            const QList<int>& ghostPositions) const
{
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* m = efemMesh();
    const EfemEnrichedElementData* data = e && m && e->isEnriched() ? m->enrichedData(e) : nullptr;
    p.zeros();
    pf.zeros();
    OvValueAccessor* a = svAc(P);
    arma::uword q = 0;
    const int n = element->numNodes();
    for (int i = 0; i < n; ++i) {
        const int node = element->nodeIndex(i);
        p(q++) = a->scalarValue(node);
        if (!data)
            continue;
        for (int k : enrichmentsOf(data, i)) {
            OvValueAccessor* en = enrichedPressure(k);
            p(q++) = en ? en->scalarValue(node) : 0.0;
        }
    }
    if (!data || !withGhost || ghostPositions.isEmpty())
        return;
    int all[64];
    if (element->totalNumNodes() > 64)
        return;
    element->nodes(all, true);
    OvValueAccessor* b = svAc(Pf);
    for (int k = 0; k < ghostPositions.size(); ++k) {
        const int g = all[n + ghostPositions[k]];
        pf(arma::uword(k)) = b->scalarValue(OvMesh::isGhostNode(g) ? g : OvMesh::setGhostFlag(g));
    }
}

bool EfemHMCoupled::materials(const OvElement* element, Materials& m) const
{
    m.coupled = dynamic_cast<const EfemHydroMechanicalMaterial*>(material(element));
    m.elastic = m.coupled ? dynamic_cast<const OvpMechanicalMaterialElastic*>(m.coupled->mechanicalMaterial) : nullptr;
    m.hydraulic = m.coupled ? dynamic_cast<const OvpHydraulicMaterial*>(m.coupled->hydraulicMaterial) : nullptr;
    const char* error = !m.coupled ? "%1: Unexpected hydroMechanical efem material type."
                        : !m.elastic ? "%1: Unexpected mechanical material type in coupledEfem"
                        : !m.hydraulic ? "%1: Unexpected hydraulic material type in coupledEfem"
                                       : nullptr;
    if (error)
        logger().log(ErrorLevel, QObject::tr(error).arg(plugin()));
    return !error;
}

double EfemHMCoupled::biot(const Materials& m, const OvElement* element, const arma::vec& point, int ip) const
{
    return 1.0 - m.elastic->bulkModulus(element, &point, ip) / m.coupled->solidBulkModulus(element, &point, ip);
}

void EfemHMCoupled::fillStorageCompMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& S,
                                          const arma::vec& Np, double w) const
{
    Materials m;
    S.zeros();
    if (!materials(element, m))
        return;
    const double alpha = biot(m, element, point, ip);
    const double phi = m.hydraulic->porosity(element, &point, ip);
    const double inverseM = (alpha - phi) / m.coupled->solidBulkModulus(element, &point, ip) +
                            phi / m.hydraulic->waterBulkModulus(element, &point, ip);
    if (_flow->attribute(OvpHydraulic::UseConsistentMatrix).toBool()) {
        S = (w * inverseM) * (Np * Np.t());
        return;
    }
    for (arma::uword i = 0; i < Np.n_elem; ++i)
        S(i, i) = w * inverseM * Np(i);
}

void EfemHMCoupled::fillCouplingMecHydMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Q,
                                             const arma::vec& Np, const arma::mat& Bu, double w) const
{
    Materials m;
    Q.zeros();
    if (!materials(element, m))
        return;
    const arma::vec mv(const_cast<double*>(kVolumetric), Bu.n_rows, false, true);
    Q = (biot(m, element, point, ip) * w) * (Bu.t() * mv) * Np.t();
}

void EfemHMCoupled::fillCouplingHydMecMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& Qt,
                                             const arma::vec& Np, const arma::mat& Bu, double w) const
{
    Materials m;
    Qt.zeros();
    if (!materials(element, m))
        return;
    const arma::vec mv(const_cast<double*>(kVolumetric), Bu.n_rows, false, true);
    Qt = (biot(m, element, point, ip) * w) * Np * (mv.t() * Bu);
}

void EfemHMCoupled::fillCouplingCrackMecHydMatrix(const OvElement* element, const arma::vec& point, int ip, double w,
                                                  const arma::vec& Nc, arma::mat& Qc, const arma::vec& n,
                                                  const arma::mat& NuJ) const
{
    Materials m;
    Qc.zeros();
    if (!materials(element, m))
        return;
    Qc = (biot(m, element, point, ip) * w) * (NuJ.t() * n) * Nc.t();
}

void EfemHMCoupled::fillCouplingCrackHydMecMatrix(const OvElement* element, const arma::vec& point, int ip,
                                                  arma::mat& Q1, const arma::vec& Nc, const arma::mat& BuJ, double w,
                                                  double an, arma::mat& Q2, const arma::vec& n,
                                                  const arma::mat& NuJ) const
{
    Materials m;
    Q1.zeros();
    Q2.zeros();
    if (!materials(element, m))
        return;
    const double alpha = biot(m, element, point, ip);
    const arma::vec mv(const_cast<double*>(kVolumetric), BuJ.n_rows, false, true);
    Q1 = (alpha * w * an) * Nc * (mv.t() * BuJ);
    Q2 = (alpha * w) * Nc * (n.t() * NuJ);
}

bool EfemHMCoupled::fillPorePressureStress(const OvElement* element, const arma::vec& point, int ip, arma::vec& s,
                                           const arma::vec& Np, const arma::vec& v) const
{
    Materials m;
    s.zeros();
    if (!materials(element, m))
        return false;
    const double p = arma::dot(Np, v);
    const double alpha = biot(m, element, point, ip);
    for (arma::uword k = 0; k < s.n_elem && k < 3; ++k)
        s(k) = alpha * p;
    return true;
}

void EfemHMCoupled::fillFlowMatrix(const OvElement* element, const arma::vec& point, int ip, arma::mat& H,
                                   const arma::mat& Bp, double w) const
{
    Materials m;
    H.zeros();
    if (!materials(element, m))
        return;
    arma::mat::fixed<3, 3> storage;
    arma::mat Kh(storage.memptr(), Bp.n_rows, Bp.n_rows, false, true);
    Kh.zeros();
    m.hydraulic->hydraulicConstitutiveModel(element, &point, ip, _flow->hydraulicMaterialPoint(), Kh);
    H = (w / m.hydraulic->gammaWater(element, &point, ip)) * (Bp.t() * Kh * Bp);
}

void EfemHMCoupled::addBlock(arma::mat& A, const QList<int>& rows, const QList<int>& cols, const arma::mat& X,
                             double f)
{
    for (int j = 0; j < cols.size(); ++j)
        for (int i = 0; i < rows.size(); ++i)
            A(arma::uword(rows[i]), arma::uword(cols[j])) += f * X(arma::uword(i), arma::uword(j));
}

void EfemHMCoupled::addVector(arma::vec& a, const QList<int>& rows, const arma::vec& x, double f)
{
    for (int i = 0; i < rows.size(); ++i)
        a(arma::uword(rows[i])) += f * x(arma::uword(i));
}

void EfemHMCoupled::trace(const char* step) const
{
    // Memory sampling at every point is costly: only with traces on.
    if (logger().isEnabled(TraceLevel) && logger().isEnabled(MemoryLevel))
        OvLogMemoryUsage(logger(), QObject::tr("at EFEM HMCoupled after %1").arg(QString::fromLatin1(step)));
}

OvpFemPhysics::FemResultType EfemHMCoupled::fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                                            OvpFemVectorSet& vectors)
{
    Layout kind = Plain;
    if (!layout(kind))
        return FemError;
    if (kind != Plain) {
        logger().log(ErrorLevel, QStringLiteral("%1: the %2 kernel is not available in this build.")
                                     .arg(plugin(), kind == Thermal ? QStringLiteral("thermal")
                                                                    : QStringLiteral("multiphase")));
        return FemError;
    }
    return fillElementDataHM(element, matrices, vectors) ? FemOk : FemError;
}

bool EfemHMCoupled::fillElementDataHM(const OvElement* element, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* mesh = efemMesh();
    EfemEnrichedElementData* data = e && mesh && e->isEnriched() ? mesh->enrichedData(e) : nullptr;
    const OvElementDof* map = dofMapping(element);
    OvpMechanicalPhysics* solid = auxiliaryPhysics();
    Materials mats;
    if (!map || !solid || !mesh || !materials(element, mats))
        return false;
    const auto* bulk = dynamic_cast<const OvpMechanicalMaterial*>(mats.coupled->mechanicalMaterial);
    const int d = nodeDim(), nn = element->numNodes(), ns = 2 * d;
    const int ndof = map->numDof();
    int np = 0;
    for (int i = 0; i < nn; ++i)
        np += map->nodeDofList(i).size() / (d + 1);
    const int ng = data ? element->numGhostNodes() : 0;
    const int nu = ndof - ng - np;
    QList<int> uPos, pPos, gPos;
    if (data) {
        fillEnhancedDof(element, uPos, pPos, gPos);
        trace("fillEnhancedDof");
    } else {
        fillDofIndexPosition(element, uPos, pPos);
    }
    if (uPos.size() != nu || pPos.size() != np || gPos.size() != ng)
        return unsupported(element);

    arma::vec& R = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    arma::mat& C = matrices.useMatrix(OVP_FEM_C_MATRIX, true, false);
    const bool wantR = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    if ((wantK && K.n_rows != arma::uword(ndof)) || (wantC && C.n_rows != arma::uword(ndof)) ||
        (wantR && R.n_elem != arma::uword(ndof)))
        return unsupported(element);

    OvCellAccessor* width = d == 2 ? solid->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    const bool constantWidth = !width || solid->constantProperty(OvpMechanicalPhysics::PlaneWidth);
    double t = width && constantWidth ? width->scalarValueAt(element, nullptr, -1) : 1.0;
    const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(element, integrationRuleSet());
    const OvShape* shape = element->shape();
    const OvShape* linear = element->linearShape();
    if (!rule || !shape || !linear)
        return false;

    // Sized once per element: nothing is allocated per point.
    arma::mat X, J, G, Bu(ns, nu), Bp(d, np), S(np, np), H(np, np), Qt(np, nu), Q(nu, np), DB(ns, nu),
        Kuu(nu, nu);
    arma::vec xi, N, Np(np), U, eps(ns), sp(ns), Fu(nu), Fp(np), p(np), pf(ng);
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    arma::vec tips(std::max({nn, 4, data ? data->numIndexPairs() : 0}));
    tips.fill(9.0);
    if (data) {
        tipDOFTreat(element, tips);
        trace("tipDOFTreat");
    }
    fillElementDisplacements(element, U, nu);
    trace("fillElementDisplacements");
    fillElementPorePressure(element, p, pf, false, QList<int>());
    trace("fillElementPorePressure");

    arma::mat& D = solid->dep();
    if (D.n_rows != arma::uword(ns) || D.n_cols != arma::uword(ns))
        D.set_size(ns, ns);
    OvpMechanicPoint* mp = solid->mechanicPoint();
    const arma::vec times = solid->timeSim();
    const unsigned int mask = solid->stress_state();
    for (int i = 0; i < rule->numPoints(); ++i) {
        mp->ip = i;
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        if (width && !constantWidth)
            t = width->scalarValueAt(element, &xi, i);
        shape->jacobian(xi, X, J, true);
        linear->shapeValues(xi, N);
        const double det = shape->scaledJacobianDet(J);
        if (!(det > 0.0)) {
            logger().log(ErrorLevel, QStringLiteral("%1: Element %2 is inverted or collapsed at point %3.")
                                         .arg(plugin())
                                         .arg(element->id() + 1)
                                         .arg(i + 1));
            return false;
        }
        const double dV = solid->axisymmetricFactor(element, X, N) * det * w * t;
        shape->shapeCartesianPartialsFromJacobian(xi, J, G, true);
        if (!fillEnhancedStrainMatrix(element, data, map, Level::Volume, i, G, tips, Bu) ||
            !fillEnhancedPressureVector(element, data, map, Level::Volume, i, N, Np))
            return false;
        trace("fillEnhancedBuMatrix");
        trace("fillEnhancedNpMatrix");
        if (wantC) {
            fillStorageCompMatrix(element, xi, i, S, Np, dV);
            trace("fillStorageCompMatrix");
            fillCouplingHydMecMatrix(element, xi, i, Qt, Np, Bu, dV);
            trace("fillCouplingHydMecMatrix");
            addBlock(C, pPos, pPos, S);
            addBlock(C, pPos, uPos, Qt);
            trace("assemblyElemDampingMatrix");
        }
        if (!wantK && !wantR)
            continue;
        if (!fillEnhancedGradientMatrix(element, data, map, Level::Volume, i, G, Bp))
            return false;
        trace("fillEnhancedBpMatrix");
        fillFlowMatrix(element, xi, i, H, Bp, dV);
        trace("fillFlowMatrix");
        eps = Bu * U;
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(element, i, eps.memptr());
        if (!bulk->mechanicalConstitutiveModel(element, D, mp, &xi, times, mask, false))
            return false;
        if (wantK) {
            DB = D * Bu;
            Kuu = Bu.t() * DB;
            fillCouplingMecHydMatrix(element, xi, i, Q, Np, Bu, dV);
            trace("fillCouplingMecHydMatrix");
            addBlock(K, uPos, uPos, Kuu, dV);
            addBlock(K, uPos, pPos, Q, -1.0);
            addBlock(K, pPos, pPos, H);
            trace("assemblyElemStiffnessMatrix");
        }
        if (wantR) {
            const double* sigma = mp->savedAc(OvpMechanicPoint::newStress)->valueAt(element, i, &xi);
            if (!fillPorePressureStress(element, xi, i, sp, Np, p))
                return false;
            sp = arma::vec(const_cast<double*>(sigma), arma::uword(ns), false, true) - sp;
            Fu = Bu.t() * sp;
            Fp = H * p;
            addVector(R, uPos, Fu, dV);
            addVector(R, pPos, Fp);
            trace("assemblyInternalForceVector");
        }
    }
    if (!data)
        return true;
    return fractureHM(element, data, map, mats, X, tips, U, p, uPos, pPos, gPos, wantK, wantC, wantR, K, C, R);
}

bool EfemHMCoupled::fractureHM(const OvElement* element, EfemEnrichedElementData* data, const OvElementDof* map,
                               const Materials& mats, const arma::mat& X, const arma::vec& tips, const arma::vec& U,
                               const arma::vec& p, const QList<int>& uPos, const QList<int>& pPos,
                               const QList<int>& gPos, bool wantK, bool wantC, bool wantR, arma::mat& K,
                               arma::mat& C, arma::vec& R)
{
    QList<QList<int>> pairs;
    if (!getCrackNodePair(data, pairs))
        return false;
    trace("getCrackNodePair");
    const EfemMesh* m = efemMesh();
    const bool noCubicLaw = m->noCubicLaw();
    const int d = nodeDim(), ns = 2 * d, nu = uPos.size(), np = pPos.size();
    const OvShape* shape = element->shape();
    const OvShape* linear = element->linearShape();
    OvpMechanicalPhysics* solid = auxiliaryPhysics();
    OvCellAccessor* width = d == 2 ? solid->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    OvCellAccessor* spMax = mesh()->cellPropertyAccessor(QStringLiteral("SPMax"), Unit(QStringLiteral("kPa")), logger());
    std::unique_ptr<OvCellAccessor> spMaxOwner(spMax);
    if (!spMax) {
        logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2' needs the cell property 'SPMax'.").arg(plugin(), id()));
        return false;
    }
    OvpMechanicPoint* mp = solid->mechanicPoint();
    const arma::mat Xt = X.t();
    arma::mat Nutop(d, nu), Nubot(d, nu), NuJ(d, nu), BuJ(ns, nu), BpJ(d, np), Rm(d, d), Dl(d, d), Dg(d, d), Y, dN,
        Jc, J, G, Kc(nu, nu), DgN(d, nu);
    arma::vec xi, xp, Nc, N, Nptop(np), Npbot(np), NpJ(np), jump(d), wloc(d), w0(d), t0(d), tr(d), tl(d), v(ns),
        tangent(2), normal(2), second(2), nrm(d);
    for (int k = 0; k < data->numFractureSubElements(); ++k) {
        const EfemSubElement* sub = data->subElements[data->numRegularSubElements + k];
        if (k >= data->sidePairs.size() || k >= pairs.size())
            return unsupported(element);
        const QList<int>& cDofs = pairs[k];
        const int nc = cDofs.size();
        QList<int> fPos;
        for (int c : cDofs) {
            if (c < 0 || c >= gPos.size())
                return unsupported(element);
            fPos << gPos[c];
        }
        const bool cohesive = data->sidePairs[k].first != 0;
        const bool open = data->sidePairs[k].second != 0;
        const OvIntegrationRule* rule = m->subElementIntegrationRule(sub, integrationRuleSet());
        const OvShape* segment = OvShape::shapeFromElementType(sub->cellType(), 0, 0);
        if (!rule || !segment)
            return false;
        // The piece's vertices are natural coordinates of the parent.
        const arma::mat& V = sub->nodeCoordinates;
        if (int(V.n_cols) != nc)
            return unsupported(element);
        Y.set_size(V.n_cols, arma::uword(d));
        for (arma::uword c = 0; c < V.n_cols; ++c) {
            linear->naturalToCartesian(V.col(c), Xt, xp);
            Y.row(c) = xp.head(arma::uword(d)).t();
        }
        arma::mat A(nc, nu), B(nc, nu), L(nu, nc), Hc(nc, nc), Lpp(np, np), Lpc(np, nc), Lcc(nc, nc), Bc;
        arma::vec pf(nc), Fcf(nc), pnodes(np);
        fillElementPorePressure(element, pnodes, pf, true, cDofs);
        for (int q = 0; q < rule->numPoints(); ++q) {
            double omega = 0.0;
            rule->integrationPoint(q, xi, &omega);
            segment->shapeValues(xi, Nc);
            const arma::vec parent = V * Nc;
            segment->shapePartials(xi, dN);
            if (dN.n_cols != Y.n_rows)
                dN = dN.t();
            Jc = dN * Y;  // one row per natural direction of the piece
            const int g = sub->firstGaussPoint + q;
            // Surface metric: the gradient along the piece and its measure.
            const arma::mat metric = Jc * Jc.t();
            const double measure = std::sqrt(arma::det(metric)) * segment->scaledJacobianDet(arma::eye(d - 1, d - 1));
            bool valid = measure > 0.0;
            if (d == 2) {
                valid = valid && fractureLocalBasis(Y, tangent, normal, second, Rm);
            } else if (valid) {
                fillFractureRoationMatrix(element, segment, Jc, Rm);
            }
            if (!mats.coupled->checkPointValues(element, &parent, g))
                return false;
            const double kn = mats.coupled->normalElasticStiffness(element, &parent, g);
            if (!valid || !(kn > 0.0)) {
                logger().log(ErrorLevel, QStringLiteral("%1: Invalid fracture segment or stiffness in element %2.")
                                             .arg(plugin())
                                             .arg(element->id() + 1));
                return false;
            }
            Bc = arma::solve(metric, dN);
            Bc = Jc.t() * Bc;  // d x nc, along the piece
            nrm = Rm.row(d - 1).t();
            const double tc = width ? width->scalarValueAt(element, &parent, g) : 1.0;
            const double dA = measure * omega * tc;
            const double ft = spMax->scalarValueAt(element, &parent, g);
            linear->shapeValues(parent, N);
            shape->jacobian(parent, X, J, true);
            shape->shapeCartesianPartialsFromJacobian(parent, J, G, true);
            if (!fillEnhancedDisplacementMatrix(element, data, map, Level::Top, k, N, tips, Nutop) ||
                !fillEnhancedPressureVector(element, data, map, Level::Top, k, N, Nptop) ||
                !fillEnhancedDisplacementMatrix(element, data, map, Level::Bottom, k, N, tips, Nubot) ||
                !fillEnhancedPressureVector(element, data, map, Level::Bottom, k, N, Npbot) ||
                !fillEnhancedDisplacementMatrix(element, data, map, Level::Jump, k, N, tips, NuJ) ||
                !fillEnhancedStrainMatrix(element, data, map, Level::Mid, k, G, tips, BuJ) ||
                !fillEnhancedPressureVector(element, data, map, Level::Jump, k, N, NpJ) ||
                !fillEnhancedGradientMatrix(element, data, map, Level::Mid, k, G, BpJ))
                return false;
            jump = NuJ * U;
            wloc = Rm * jump;
            const double an = wloc(d - 1);
            mp->ip = g;
            const double lkTop = mats.coupled->leakoffTop(element, &parent, g);
            const double lkBot = mats.coupled->leakoffBottom(element, &parent, g);
            if (wantC) {
                fillCouplingCrackHydMecMatrix(element, parent, g, A, Nc, BuJ, dA, an, B, nrm, NuJ);
                trace("fillCouplingCrackHydMecMatrix");
                addBlock(C, fPos, uPos, B);
                addBlock(C, fPos, uPos, A, -1.0);
                trace("assemblyCrackDampingMatrix");
            }
            if (!wantK && !wantR)
                continue;
            fillCouplingCrackMecHydMatrix(element, parent, g, dA, Nc, L, nrm, NuJ);
            trace("fillCouplingCrackMecHydMatrix");
            const double kf = mats.coupled->fractureTransmissivity(element, &parent, g, an, noCubicLaw);
            Hc = (kf * dA) * (Bc.t() * Bc);
            Lpp = dA * (lkTop * Nptop * Nptop.t() + lkBot * Npbot * Npbot.t());
            Lpc = dA * (lkTop * Nptop + lkBot * Npbot) * Nc.t();
            Lcc = (dA * (lkTop + lkBot)) * (Nc * Nc.t());
            auto local = [&](int code, arma::vec& out) {
                const double* values = mp->savedAc(code)->valueAt(element, g, &parent);
                v = arma::vec(const_cast<double*>(values), arma::uword(ns));
                mapFractureComponents(v, out, true);
            };
            if (wantK) {
                local(OvpMechanicPoint::newStress, tl);
                local(OvpMechanicPoint::oldStrain, w0);
                if (cohesive) {
                    fillCohesiveCrackStiffnessMatrix(element, Dl, parent, g, wloc, tl, Rm, Dg, ft, open);
                    trace("fillCohesiveCrackStiffnessMatrix");
                } else {
                    fillNaturalCrackStiffnessMatrix(element, Dl, parent, g, tl, w0, wloc, Rm, Dg, open);
                    trace("fillNaturalCrackStiffnessMatrix");
                }
                DgN = Dg * NuJ;
                Kc = NuJ.t() * DgN;
                addBlock(K, uPos, fPos, L, -1.0);
                addBlock(K, uPos, uPos, Kc, dA);
                addBlock(K, pPos, fPos, Lpc, -1.0);
                const arma::mat LpcT = Lpc.t();
                addBlock(K, fPos, pPos, LpcT, -1.0);
                addBlock(K, pPos, pPos, Lpp);
                addBlock(K, fPos, fPos, Lcc);
                addBlock(K, fPos, fPos, Hc);
                trace("assemblyCrackStiffnessMatrix");
            }
            if (wantR) {
                mapFractureComponents(v, wloc, false);
                mp->savedAc(OvpMechanicPoint::newStrain)->setValue(element, g, v.memptr());
                local(OvpMechanicPoint::oldStress, t0);
                local(OvpMechanicPoint::oldStrain, w0);
                if (cohesive) {
                    fillCohesiveCrackStiffnessMatrix(element, Dl, parent, g, wloc, t0, Rm, Dg, ft, open);
                    cohesiveFractureReturnMapping(element, t0, Dl, wloc, w0, tl, Rm, tr, ft, open, parent, g);
                    trace("cohesiveFractureReturnMapping");
                } else {
                    fillNaturalCrackStiffnessMatrix(element, Dl, parent, g, t0, w0, wloc, Rm, Dg, open);
                    naturalFractureReturnMapping(element, data, t0, Dl, wloc, w0, tl, Rm, tr, open, k, parent, g);
                    trace("naturalFractureReturnMapping");
                }
                const arma::vec Fcu = dA * (NuJ.t() * tr) - L * pf;
                const arma::vec Fcp = Lpp * p - Lpc * pf;
                Fcf = (Hc + Lcc) * pf - Lpc.t() * p;
                addVector(R, uPos, Fcu);
                addVector(R, pPos, Fcp);
                addVector(R, fPos, Fcf);
                mapFractureComponents(v, tl, false);
                mp->savedAc(OvpMechanicPoint::newStress)->setValue(element, g, v.memptr());
                trace("assemblyCrackInternalForceVector");
            }
        }
    }
    return true;
}

OvpFemPhysics::FemResultType EfemHMCoupled::fillElementDataForBc(const OvElement* element,
                                                                 const OvBoundaryCondition* bc, int line, int k,
                                                                 int border, OvpFemMatrixSet&, OvpFemVectorSet& vectors)
{
    if (!bc || !vectors.containsType(OVP_FEM_FORCE_VECTOR))
        return FemOk;
    Layout kind = Plain;
    if (!layout(kind))
        return FemError;
    const OvElementDof* map = dofMapping(element);
    if (!map)
        return FemError;
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* m = efemMesh();
    const bool enriched = e && m && e->isEnriched() && m->enrichedData(e);
    QList<int> uPos, pPos, gPos;
    if (enriched)
        fillEnhancedDof(element, uPos, pPos, gPos);
    else
        fillDofIndexPosition(element, uPos, pPos);
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    if (F.n_elem != arma::uword(map->numDof())) {
        unsupported(element);
        return FemError;
    }
    const int d = nodeDim(), n = element->numNodes();
    // The regular position of node i's first displacement and its pressure.
    QList<int> uFirst, pFirst;
    int cu = 0, cp = 0;
    for (int i = 0; i < n; ++i) {
        const int L = map->nodeDofList(i).size() / (d + 1);
        uFirst << uPos.value(cu);
        pFirst << pPos.value(cp);
        cu += d * L;
        cp += L;
    }
    arma::mat Kb;
    arma::vec fb;
    OvpMechanicalPhysics* solid = auxiliaryPhysics();
    if (bc == solid->boundaryCondition(OvpMechanicalPhysics::PressureLoad)) {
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
    return FemOk;
}
