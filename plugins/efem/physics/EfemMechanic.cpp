/*
 * Computes the stiffness and forces of a displacement physics whose elements may be cut by
 * fractures, each cut adding displacement sets to the element's nodes. An auxiliary solid physics
 * supplies the material models, width, point state and boundary loads; uncut elements run through
 * its strain matrix. In cut elements the sums are built on the regular displacement block and
 * spread to the enriched columns by side differences, after which the fracture pieces add their
 * own stiffness and traction. The dof map of a cut element fixes the column order that
 * displacements, positions, layout and scales follow. The map is kept on the element's enriched
 * data until the fracture changes. Layout, scales and sums are member buffers refilled for each
 * element, so they hold nothing valid between elements.
 */
#include "physics/EfemMechanic.h"

#include "materials/EfemMaterial.h"
#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemMesh.h"
#include "physics/EfemEmbeddedOperations.h"
#include "physics/EfemGaussAttributes.h"
#include "physics/EfemPhysicsWrapper.h"
#include "physics/EfemSideLists.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "mechanics/OvpMechanic.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mechanics/OvpMechanicalSolid.h"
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
#include "model/OvValueInfo.h"
#include "plugin/OvpMechanicalPhysicsFactory.h"
#include "shape/OvShape.h"

#include "luakit/LuaTable.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;
using Solid = EfemPhysicsWrapper<OvpMechanic<OvpMechanicalSolid>>;

// Appears in the load error only; the auxiliary physics itself is made in the constructor from the
// solid materials' factory.
const char* const kSolidPlugin = "SolidFemPhysics";

// The bulk-material names and the solid materials they stand for.
const struct {
    // Looked up in this physics' material factory for its type index, which is -1 when there is no
    // factory.
    const char* name;
    // The name on the solid side. Two bulk names may share one: "elastic" and "poroElastic" both
    // lead to "elastic".
    const char* solid;
    // True for a single entry of the table, which the constructor passes on as the default
    // translation.
    bool isDefault;
} kTranslations[] = {{"elastic", "elastic", true},
                     {"vonMises", "vonMises", false},
                     {"druckerPrager", "druckerPrager", false},
                     {"modifiedMohrCoulomb", "modifiedMohrCoulomb", false},
                     {"poroElastic", "elastic", false},
                     {"poroDruckerPrager", "druckerPrager", false}};

// Builds the description from the shared embedded-physics parts. physicsMetaDataMap keeps the
// result in a static, so this runs once per process.
QMap<QString, QVariant> efemMechanicDescription()
{
    QMap<QString, QVariant> d =
        EfemEmbeddedOperations::describePhysics({{"isoParametric", 1, true}, {"fixedEnrichedDof", 1, false}});
    EfemEmbeddedOperations::describeDisplacements(d, "a1", "Enriched displacements", "node enriched displacements",
                                                  "a", "Nodal enriched displacement");
    return d;
}

// The products of one point with the strain-displacement matrix B of the
// nodes' Cartesian derivatives G (d nonzeros per column), written out: a
// library call costs more than these products. Strain rows: xx, yy, zz,
// xy[, xz, yz]. eps = B u.
void strainOf(const arma::mat& G, int d, const arma::vec& u, arma::vec& eps)
{
    // The loop adds node by node, so the sum starts from zero. In 2D nothing writes entry 2, which
    // leaves the zz strain at zero as plane strain demands.
    eps.zeros();
    double* e = eps.memptr();
    for (arma::uword i = 0; i < G.n_cols; ++i) {
        const double* g = G.colptr(i);
        // u holds d components per node, node after node, so node i starts at d * i.
        const double* v = u.memptr() + d * i;
        if (d == 2) {
            e[0] += g[0] * v[0];
            e[1] += g[1] * v[1];
            // The shear is the full sum of both cross derivatives, not half of it: g = (2, 3) and
            // v = (1, 4) add 3 * 1 + 2 * 4 = 11.
            e[3] += g[1] * v[0] + g[0] * v[1];
        } else {
            e[0] += g[0] * v[0];
            e[1] += g[1] * v[1];
            e[2] += g[2] * v[2];
            e[3] += g[1] * v[0] + g[0] * v[1];
            e[4] += g[2] * v[0] + g[0] * v[2];
            e[5] += g[2] * v[1] + g[1] * v[2];
        }
    }
}

// DB = D B.
void stressPattern(const arma::mat& D, const arma::mat& G, int d, arma::mat& DB)
{
    // DB must already have one row per strain component and d columns per node. Each column of B
    // has two nonzeros in 2D and three in 3D, so a column of the product is a sum of that many
    // columns of D.
    const arma::uword s = D.n_rows;
    // Writes column c as D's columns r0, r1 and r2 weighted by g0, g1 and g2. Passing r2 = s, one
    // past the last column, means there is no third term.
    auto column = [&](arma::uword c, arma::uword r0, double g0, arma::uword r1, double g1, arma::uword r2, double g2) {
        const double *a = D.colptr(r0), *b = D.colptr(r1), *e = r2 < s ? D.colptr(r2) : nullptr;
        double* out = DB.colptr(c);
        for (arma::uword k = 0; k < s; ++k)
            out[k] = a[k] * g0 + b[k] * g1 + (e ? e[k] * g2 : 0.0);
    };
    for (arma::uword i = 0; i < G.n_cols; ++i) {
        const double* g = G.colptr(i);
        const arma::uword c = arma::uword(d) * i;
        if (d == 2) {
            // An x displacement strains xx by g[0] and xy by g[1], hence columns 0 and 3; the y
            // displacement below takes yy and xy.
            column(c, 0, g[0], 3, g[1], s, 0.0);
            column(c + 1, 1, g[1], 3, g[0], s, 0.0);
        } else {
            column(c, 0, g[0], 3, g[1], 4, g[2]);
            column(c + 1, 1, g[1], 3, g[0], 5, g[2]);
            column(c + 2, 2, g[2], 4, g[0], 5, g[1]);
        }
    }
}

// C += f B^T A, A with one row per strain component.
void addTransposedProduct(const arma::mat& G, int d, const arma::mat& A, double f, arma::mat& C)
{
    // Adds to C, so the caller zeroes C before the first point. A can be D B for the stiffness or
    // a single stress column for the internal force. In 2D the zz row of A is not read because B
    // has no entry there.
    for (arma::uword j = 0; j < A.n_cols; ++j) {
        const double* a = A.colptr(j);
        double* out = C.colptr(j);
        for (arma::uword i = 0; i < G.n_cols; ++i) {
            const double* g = G.colptr(i);
            double* o = out + d * i;
            if (d == 2) {
                o[0] += f * (g[0] * a[0] + g[1] * a[3]);
                o[1] += f * (g[1] * a[1] + g[0] * a[3]);
            } else {
                o[0] += f * (g[0] * a[0] + g[1] * a[3] + g[2] * a[4]);
                o[1] += f * (g[1] * a[1] + g[0] * a[3] + g[2] * a[5]);
                o[2] += f * (g[2] * a[2] + g[0] * a[4] + g[1] * a[5]);
            }
        }
    }
}

// The same products for the auxiliary physics' dense B: C = A B, skipping
// B's zeros.
void denseProduct(const arma::mat& A, const arma::mat& B, arma::mat& C)
{
    // Overwrites C, which must already have A's rows and B's columns. It serves for D B and, with
    // the displacement vector in place of B, for the strain B u.
    const arma::uword m = A.n_rows;
    for (arma::uword j = 0; j < B.n_cols; ++j) {
        double* c = C.colptr(j);
        for (arma::uword i = 0; i < m; ++i)
            c[i] = 0.0;
        const double* b = B.colptr(j);
        for (arma::uword l = 0; l < A.n_cols; ++l) {
            if (b[l] == 0.0)
                continue;
            const double* a = A.colptr(l);
            for (arma::uword i = 0; i < m; ++i)
                c[i] += a[i] * b[l];
        }
    }
}

// C += f B^T A.
void denseAddTransposed(const arma::mat& B, const arma::mat& A, double f, arma::mat& C)
{
    // Adds to C, unlike denseProduct. Each entry is a dot product of a column of B with a column
    // of A, so a one-column A gives a force vector.
    const arma::uword k = B.n_rows;
    for (arma::uword j = 0; j < A.n_cols; ++j) {
        const double* a = A.colptr(j);
        double* c = C.colptr(j);
        for (arma::uword i = 0; i < B.n_cols; ++i) {
            const double* b = B.colptr(i);
            double sum = 0.0;
            for (arma::uword l = 0; l < k; ++l)
                sum += b[l] * a[l];
            c[i] += f * sum;
        }
    }
}

// A node's dof ids are distinct: its mask counts them without a list.
int nodeDofCount(const OvElementDof* map, int node)
{
    // One bit stands for one dof id: ids 0, 1, 4 and 5 give a count of 4.
    return std::bitset<64>(map->nodeDofMap(node)).count();
}

// Positions 0 .. n - 1 in order.
bool isLeadingRange(const QList<int>& positions, int n)
{
    // A longer list still passes if its first n entries are in order: 0, 1, 2, 7 is a leading
    // range for n = 3 but not for n = 4.
    if (positions.size() < n)
        return false;
    for (int i = 0; i < n; ++i)
        if (positions.at(i) != i)
            return false;
    return true;
}

}  // namespace

// Makes the auxiliary solid physics for the type names that have one and registers it with the
// coupled base. A type name without a match leaves _aux null; the constructor can't report that,
// so loadPrivateData does.
EfemMechanic::EfemMechanic(const char* typeName, OvSimulationData* simulation, const QString& id,
                           const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                           const OvLogCategory& logger)
    : OvpFemPhysicsCoupled(simulation, id, description, materialFactory, logger), _typeName(typeName)
{
    const QString type = QString::fromLatin1(typeName);
    // Stays null for type names outside the two branches below, so no factory is asked for and no
    // solid physics is made.
    const char* solidType = nullptr;
    if (type == QLatin1String("PlaneStrain") || type == QLatin1String("HydroMechanic"))
        solidType = "PlaneStrain";
    else if (type == QLatin1String("3D") || type == QLatin1String("HydroMechanic3D"))
        solidType = "3D";
    // Without the solid plugin's registry there is no auxiliary physics;
    // loading then says so.
    const OvpFemPhysicsCommonMaterialFactory* solidMaterials =
        solidType ? OvpMechanicalPhysicsFactory::materialFactory(simulation) : nullptr;
    if (!solidMaterials)
        return;
    // The base gets the physics through addPhysics, and _aux is a plain pointer to the same
    // object; the destructor here doesn't delete it.
    auto* solid = new Solid(solidType, simulation, QStringLiteral("auxPhys1"), QString(), solidMaterials, logger);
    addPhysics(solid);
    _aux = solid;
    for (const auto& t : kTranslations) {
        // The index ties a bulk name to its type in this physics' own factory. The translation
        // lets checkAndLoadPrivateData find the solid's material by the bulk material's type name.
        const int index = materialFactory ? materialFactory->typeIndex(QString::fromLatin1(t.name)) : -1;
        _aux->addMaterialTranslation(QString::fromLatin1(t.name), QString::fromLatin1(t.solid), index, t.isDefault);
    }
}

// Frees what this class made itself: the value accessors of the enrichments, the cached maps per
// cell type and the SPMax accessor. The maps of cut elements belong to the enriched data and are
// left alone.
EfemMechanic::~EfemMechanic()
{
    for (const Enrichment& e : qAsConst(_enrichments))
        delete e.values;
    for (auto& map : _uncutMaps)
        delete map.load();
    delete _spMax;
}

// Returns null for a mesh of another class; the callers then treat the elements as uncut. A mesh
// other than the one seen at load is cast anew at each call instead of being answered from the
// cache.
const EfemMesh* EfemMechanic::efemMesh() const
{
    // The cast is costly and asked several times per element: load takes it
    // once for the mesh it sees.
    return mesh() == _castMesh ? _efemMesh : dynamic_cast<const EfemMesh*>(mesh());
}

// Refuses unusable set-ups before the base class loads anything. The plane stress names are tested
// first because they have no auxiliary physics either, and the next test would wrongly name the
// plugin as the cause.
bool EfemMechanic::loadPrivateData(LuaTable& table)
{
    const QString type = QString::fromLatin1(_typeName);
    if (type == QLatin1String("PlaneStress") || type == QLatin1String("embeddedPS")) {
        logger().log(ErrorLevel, QStringLiteral("%1: physics type '%2' is not available: it has no auxiliary solid "
                                                "physics.")
                                     .arg(plugin(), type));
        return false;
    }
    if (!_aux) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading plugin '%2' for the auxiliary physics.")
                                     .arg(plugin(), QString::fromLatin1(kSolidPlugin)));
        return false;
    }
    if (!OvpFemPhysicsCoupled::loadPrivateData(table))
        return false;
    // fillEnrichedDofPositions numbers the element's columns from zero and returns an empty list
    // for another base dof, so such a layout would fail at each cut element.
    if (baseDof(0) != 0) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: the displacement must open the node degree-of-freedom layout.").arg(plugin()));
        return false;
    }
    // Both pointers are set together: efemMesh compares the first with the current mesh before it
    // trusts the second.
    _castMesh = mesh();
    _efemMesh = dynamic_cast<const EfemMesh*>(_castMesh);
    // A repeated load would otherwise lose the earlier accessor; the destructor frees only the
    // last one.
    delete _spMax;
    // Read in kPa at each fracture point, where it serves as the strength ft of the cohesive laws.
    _spMax = mesh()->cellPropertyAccessor(QStringLiteral("SPMax"), Unit(QStringLiteral("kPa")), logger());
    if (!_spMax) {
        logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2' needs the cell property 'SPMax'.").arg(plugin(), id()));
        return false;
    }
    return true;
}

// Returns true when a named material isn't an EfemMaterial of this physics' factory would be wrong
// to allow, so it returns false there and logs the name. It makes a temporary instance per name
// just to test its class.
bool EfemMechanic::refuseForeignMaterials(LuaTable& table) const
{
    QStringList names;
    {
        // The inner scope ends the stack balancer's life once the field has been read; from there
        // on only plain strings are used.
        LuaStackBalancer balancer(table.env());
        const QVariant field = table.getField("materials");
        // The field can be a list of names or a single name, and both end up in the same list.
        if (field.userType() == qMetaTypeId<LuaTable>()) {
            for (const QVariant& item : field.value<LuaTable>().toVariantList())
                names << item.toString();
        } else {
            names << field.toString();
        }
    }
    const OvpFemPhysicsCommonMaterialFactory* factory = materialFactory();
    for (const QString& name : qAsConst(names)) {
        // The solid physics would refuse it first, with a text of its own.
        std::unique_ptr<OvpFemPhysicsCommonMaterial> m(factory ? factory->instance(simulationData(), name, logger())
                                                               : nullptr);
        // A name that gives no instance passes this test and is left to the loading that follows.
        if (m && !dynamic_cast<EfemMaterial*>(m.get())) {
            logger().log(ErrorLevel,
                         QStringLiteral("%1: Material type '%2' is not an enriched-element material.").arg(plugin(), name));
            return false;
        }
    }
    return true;
}

// Loads in a fixed order: foreign materials are refused first, then the base class loads, and only
// then can each bulk material be tied to the solid material it stands for.
bool EfemMechanic::checkAndLoadPrivateData(LuaTable& table)
{
    if (!refuseForeignMaterials(table) || !OvpFemPhysicsCoupled::checkAndLoadPrivateData(table))
        return false;
    for (OvpFemPhysicsCommonMaterial* m : materialList()) {
        auto* material = dynamic_cast<EfemMaterial*>(m);
        if (!material)
            continue;
        // The type name goes through the translations registered in the constructor, so
        // "poroElastic" arrives at the solid's "elastic". fillElementData fails on an element
        // whose link is not a mechanical material.
        material->mechanicalMaterial = _aux->material(material->typeName());
        // This physics has displacements only, so the flow side of the material is cleared.
        material->hydraulicMaterial = nullptr;
    }
    return true;
}

// Checks the solid physics and the base first, then the fracture material at each active element
// of a supported type. The first failing element ends the check.
bool EfemMechanic::checkLoadedData()
{
    if (!_aux->checkLoadedData() || !OvpFemPhysicsCoupled::checkLoadedData())
        return false;
    const OvCellGroupSet* groups = meshGroupSet();
    for (int i = 0; groups && i < groups->numCells(); ++i) {
        const auto* e = static_cast<const OvElement*>(groups->cell(i));
        // Inactive cells and cell types without a dof layout take no part in the assembly, so
        // their properties are not checked.
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        const auto* m = dynamic_cast<const EfemMaterial*>(material(e));
        if (m && !m->checkLoadedData(e))
            return false;
    }
    return true;
}

OvGaussAccessor* EfemMechanic::createGaussAttributeAccessor(const OvElementMesh* mesh, const QString& name, int state,
                                                            bool locked, const Unit& unit,
                                                            const OvLogCategory& logger) const
{
    return EfemGaussAttributes::accessor(mesh, name, state, locked, unit, logger);
}

// The static is built at the first call and shared by all objects of the class, so the returned
// pointer stays valid and is not the caller's to delete.
const QMap<QString, QVariant>* EfemMechanic::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = efemMechanicDescription();
    return &description;
}

// Each answer is optional: a caller passes null for one it doesn't need.
bool EfemMechanic::dofByElement(bool* a, bool* b, bool* c) const
{
    if (a)
        *a = false;
    if (b)
        *b = true;
    if (c)
        *c = true;
    return true;
}

// Gives the map of uncut elements, the same for all elements of a type. The range test must come
// before _uncutMaps is indexed with the type.
const OvElementDof* EfemMechanic::dofMapping(OvCellType type) const
{
    if (type < 0 || type >= OV_NUM_CELL_TYPES || !supportsCellType(type))
        return nullptr;
    return EfemEmbeddedOperations::cellTypeMap(_uncutMaps[type], type, [this] {
        QList<int> u;
        // The regular displacement alone: with nodeDim() = 2 and base dof 0 the list is 0, 1.
        for (int k = 0; k < nodeDim(); ++k)
            u << baseDof(0) + k;
        return u;
    });
}

// Finds the state variable of an enrichment number and keeps its first dof and accessor for later
// calls. A failed search returns null and is not remembered. The pointer leads into the container,
// so use it before another number is inserted, as the callers here do.
const EfemMechanic::Enrichment* EfemMechanic::enrichment(int number) const
{
    auto it = _enrichments.constFind(number);
    if (it != _enrichments.constEnd())
        return &it.value();
    // Number 1 gives the name "a1", the variable announced in the description.
    const QString name = QStringLiteral("a") + QString::number(number, 'g', 6);
    const OvStateVar* sv = simulationData() ? simulationData()->modelData()->stateVars().value(name) : nullptr;
    OvValueAccessor* values = sv ? mesh()->nodeValueAccessor(name, Unit(), logger()) : nullptr;
    if (!sv || !values || sv->baseDof() < 0)
        return nullptr;
    Enrichment e;
    e.firstDof = sv->baseDof();
    e.values = values;
    return &_enrichments.insert(number, e).value();
}

// Lists the enrichment numbers of a local node in the order of its dof sets. A node with its own
// keyed entry takes that; other nodes share the element's list, one number per cut point. Passing
// -1 asks for the shared list. A value of -1 in the result marks a missing number.
QList<int> EfemMechanic::nodeEnrichments(const EfemEnrichedElementData* data, int node) const
{
    QList<int> numbers;
    // The number is the matrix's second entry; a matrix with fewer than two entries has none.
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

// Returns false so that a caller can log and fail in one statement. The id is raised by one for
// the message, which counts elements from one.
bool EfemMechanic::layoutError(const OvElement* element) const
{
    logger().log(ErrorLevel, QStringLiteral("%1: Element %2 has an enrichment layout this kernel does not support.")
                                 .arg(plugin())
                                 .arg(element->id() + 1));
    return false;
}

bool EfemMechanic::missingStateVar(const OvElement* element, const QString& name) const
{
    logger().log(ErrorLevel, QStringLiteral("%1: Missing state variable '%2' for element %3.")
                                 .arg(plugin(), name)
                                 .arg(element->id() + 1));
    return false;
}

// Builds the map in two passes: all nodes first get the shared list, asked for with node -1, then
// keyed nodes replace it with their own. The caller owns the result. On a failure null is returned
// and the half-built map is freed.
OvElementDof* EfemMechanic::cutElementDofMap(const OvElement* element, const EfemEnrichedElementData* data,
                                             const std::function<bool(int, QList<int>&)>& dofsOf) const
{
    QList<int> all;
    if (!dofsOf(-1, all))
        return nullptr;
    auto map = std::make_unique<OvElementDof>(element->numNodes(), all);
    for (const auto& keyed : data->keyedMatrixList) {
        const int node = int(keyed.key);
        // Keys are local node indices, so they must lie below the element's node count.
        if (node < 0 || node >= element->numNodes()) {
            layoutError(element);
            return nullptr;
        }
        QList<int> dofs;
        if (!dofsOf(node, dofs))
            return nullptr;
        map->setNodeDof(node, dofs);
    }
    return map.release();
}

// Uncut elements get the shared map of their type. A cut element's map is built at the first
// request and kept on its enriched data; changedElements deletes it when the fracture moves. Null
// means that an enrichment had no state variable or a key was out of range.
const OvElementDof* EfemMechanic::dofMapping(const OvElement* element) const
{
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* m = efemMesh();
    EfemEnrichedElementData* data = e && m && e->isEnriched() ? m->enrichedData(e) : nullptr;
    if (!data)
        return dofMapping(element->type());
    if (data->elementDof)
        return data->elementDof;
    const int d = nodeDim();
    auto regular = [&](QList<int>& dofs) {
        for (int k = 0; k < d; ++k)
            dofs << baseDof(0) + k;
    };
    OvElementDof* map = cutElementDofMap(element, data, [&](int node, QList<int>& dofs) {
        regular(dofs);
        // The regular dofs come first, then d per enrichment in list order. With d = 2 and one
        // enrichment starting at dof 2, a node has 0, 1, 2, 3. The displacement gathering and the
        // layout rely on this order.
        for (int n : nodeEnrichments(data, node)) {
            const Enrichment* en = n > 0 ? enrichment(n) : nullptr;
            if (!en)
                return missingStateVar(element, QStringLiteral("a") + QString::number(n, 'g', 6));
            for (int k = 0; k < d; ++k)
                dofs << en->firstDof + k;
        }
        return true;
    });
    if (!map)
        return nullptr;
    // The nodes of a 2D tip edge and the front nodes of a 3D element carry
    // no jump (tipDOFTreat), so no enriched dofs either: they would have no
    // stiffness.
    for (int i : tipEdgeNodes(element)) {
        QList<int> u;
        regular(u);
        map->setNodeDof(i, u);
    }
    // The enriched data own it.
    data->elementDof = map;
    return map;
}

bool EfemMechanic::beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    if (!OvpFemPhysicsCoupled::beforeElementStiffnessLoop(matrices, vectors))
        return false;
    _constitutive.set_size(nodeDim(), nodeDim());
    return true;
}

bool EfemMechanic::stateLoaded(OvStateDump* dump) { return !_aux || _aux->stateLoaded(dump); }

// Returns the elements whose cut has changed and drops their stored dof maps, so that dofMapping
// builds them again. Call it before clearChangedElements, which empties the lists it reads.
QList<int> EfemMechanic::changedElements()
{
    QList<int> ids;
    const EfemMesh* m = efemMesh();
    if (!m)
        return ids;
    for (const EfemFracture* f : m->naturalFractures()) {
        const QList<int> cut = f->cutElementList();
        ids << cut;
        // A grown fracture's former tip element loses its tip edge: its
        // map changes too.
        if (!cut.isEmpty())
            for (const arma::vec& path : f->crackPaths)
                if (path.n_elem && !ids.contains(int(path(0))))
                    ids << int(path(0));
    }
    for (int id : qAsConst(ids)) {
        if (id < 0 || id >= mesh()->numCells())
            continue;
        EfemEnrichedElementData* data = m->enrichedData(m->element(id));
        if (data) {
            // The pointer is cleared along with the delete because an id can occur twice when two
            // fractures cut the same element; the second delete then meets null.
            delete data->elementDof;
            data->elementDof = nullptr;
        }
    }
    return ids;
}

// Empties the cut lists of the fractures, after which changedElements reports none until new
// elements are cut.
void EfemMechanic::clearChangedElements()
{
    if (const EfemMesh* m = efemMesh())
        for (EfemFracture* f : m->naturalFractures())
            f->clearCutElements();
}

bool EfemMechanic::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const
{
    return _aux && _aux->fixedNodalForcesBc(nodes, dofs, values);
}

// Adds the solid's fixed dofs first, then the enriched ones if the attribute asks for them, then
// those of the displacement components. A failing step returns false, though the lists may already
// hold entries from the steps before it.
bool EfemMechanic::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                    bool& constant) const
{
    if (!_aux || !_aux->fixedNodalDofsBc(nodes, dofs, values, constant))
        return false;
    if (attribute(FixedEnrichedDof).toBool() && !fixedEnrichedDofsBc(nodes, dofs, values))
        return false;
    const QList<int> components = nodeDim() == 3 ? QList<int>{0, 1, 2} : QList<int>{0, 1};
    return fillMultiScalarFixedNodalBcLists(0, components, 1, false, true, nodes, dofs, values, &constant);
}

// Fixes to zero the enriched dofs at the nodes of the elements that the crack paths name. Without
// an enriched mesh there is nothing to fix, which counts as success.
bool EfemMechanic::fixedEnrichedDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const
{
    const EfemMesh* m = efemMesh();
    if (!m)
        return true;
    QList<int> crossed;
    for (const EfemFracture* f : m->naturalFractures()) {
        for (int p = 0; p < f->numCrackPaths(); ++p) {
            arma::mat path;
            f->crackPath(path, p);
            // A path begins with its element's id. An empty path gives -1 and is skipped with
            // other ids outside the mesh.
            const int id = path.n_elem ? int(path(0)) : -1;
            if (id < 0 || id >= mesh()->numCells())
                continue;
            const OvCell* cell = mesh()->cell(id);
            // Neighbouring elements share nodes, so a node is taken once; otherwise its dofs would
            // be listed again for each element around it.
            for (int i = 0; i < cell->numNodes(); ++i)
                if (!crossed.contains(cell->nodeIndex(i)))
                    crossed << cell->nodeIndex(i);
        }
    }
    // Node variables not named here are fixed, so a new ordinary variable at the nodes must be
    // added to this list to stay free.
    QStringList skipped{QStringLiteral("u"), QStringLiteral("P"), QStringLiteral("Pf")};
    if (m->multiPhasic())
        skipped << QStringLiteral("Pa2") << QStringLiteral("Pfnw");
    const QStringList ids = mesh()->nodeStateVarIds();
    for (int node : qAsConst(crossed)) {
        for (const QString& name : ids) {
            if (skipped.contains(name))
                continue;
            const OvStateVar* sv = simulationData()->modelData()->stateVars().value(name);
            const OvValueInfo* info = mesh()->nodeValueInfo(name, OV_VK_NODE_STATE_VARIABLE);
            if (!sv || !info)
                continue;
            // One entry per component: a variable of size 2 with base dof 5 adds dofs 5 and 6,
            // both with value 0.
            for (int k = 0; k < info->size(); ++k) {
                nodes << node;
                dofs << sv->baseDof() + k;
                values << 0.0;
            }
        }
    }
    return true;
}

// Gathers the element's displacements in the column order of its dof map: each node's regular
// components, then its enrichments. U is sized and zeroed first, and writing stops at numDof.
void EfemMechanic::fillElementDisplacements(const OvElement* element, arma::vec& U, int numDof) const
{
    U.zeros(arma::uword(numDof));
    const int d = nodeDim();
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* m = efemMesh();
    const EfemEnrichedElementData* data = e && m && e->isEnriched() ? m->enrichedData(e) : nullptr;
    // The map says how many enrichments a node has (none at a tip edge).
    const OvElementDof* map = data ? dofMapping(element) : nullptr;
    // Nodes without a keyed entry share the element's enrichment list.
    QList<int> shared;
    bool haveShared = false;
    arma::uword k = 0;
    for (int i = 0; i < element->numNodes(); ++i) {
        const int node = element->nodeIndex(i);
        const double* u = svAc(0)->value(node);
        for (int r = 0; r < d && k < U.n_elem; ++r)
            U[k++] = u ? u[r] : 0.0;
        // The first set is the regular displacement, the rest are enrichments: 6 dofs with 2 per
        // level leave 2, and 2 dofs leave none.
        const int dofSets = map ? nodeDofCount(map, i) / levelDofs() - 1 : 0;
        if (!data || dofSets <= 0)
            continue;
        const bool keyed = std::any_of(data->keyedMatrixList.cbegin(), data->keyedMatrixList.cend(),
                                       [i](const EfemEnrichedElementData::KeyedMatrices& m) { return int(m.key) == i; });
        // The shared list is fetched at most once per element, and only if a node needs it.
        if (!keyed && !haveShared) {
            shared = nodeEnrichments(data, -1);
            haveShared = true;
        }
        const QList<int> numbers = keyed ? nodeEnrichments(data, i) : shared;
        // The map and the list may differ in length, so the shorter one bounds the loop.
        const int sets = std::min(dofSets, numbers.size());
        for (int j = 0; j < sets; ++j) {
            const int n = numbers.at(j);
            // An enrichment that can't be found still writes its zeros, so the entries after it
            // keep their places.
            const Enrichment* en = n > 0 ? enrichment(n) : nullptr;
            const double* a = en ? en->values->value(node) : nullptr;
            for (int r = 0; r < d && k < U.n_elem; ++r)
                U[k++] = a ? a[r] : 0.0;
        }
    }
}

// Numbers the displacement columns in map order. An empty list tells of a failure; fillElementData
// sees it because the size differs from the element's dof count.
void EfemMechanic::fillEnrichedDofPositions(const OvElement* element, QList<int>& positions, int&) const
{
    positions.clear();
    if (baseDof(0) != 0)
        return;
    const OvElementDof* map = dofMapping(element);
    if (!map)
        return;
    const int d = nodeDim();
    int next = 0;
    positions.reserve(map->numDof());
    for (int i = 0; i < element->numNodes(); ++i) {
        // Rounds down to whole displacement sets: with d = 2, a count of 5 gives 4.
        const int count = nodeDofCount(map, i) / d * d;
        for (int k = 0; k < count; ++k)
            positions << next++;
    }
}

// Adds an n x n block to the target at the given positions. The short way needs positions 0 .. n -
// 1 and a target of exactly that size; a larger target goes through the loop, which leaves its
// other entries as they are.
bool EfemMechanic::assemblySubMatrix(const OvElement*, arma::mat& target, const arma::mat& block,
                                     const QList<int>& positions, int n) const
{
    // The layout of this physics keeps the block's order: one sum.
    if (isLeadingRange(positions, n) && target.n_rows == arma::uword(n) && target.n_cols == arma::uword(n)) {
        target += block;
        return true;
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            target(arma::uword(positions.at(i)), arma::uword(positions.at(j))) += block(arma::uword(i), arma::uword(j));
    return true;
}

// The vector form of assemblySubMatrix, with the same condition for adding the block in one step.
void EfemMechanic::assemblySubVector(const OvElement*, arma::vec& target, const arma::vec& block,
                                     const QList<int>& positions, int n) const
{
    if (isLeadingRange(positions, n) && target.n_elem == arma::uword(n)) {
        target += block;
        return;
    }
    for (int i = 0; i < n; ++i)
        target(arma::uword(positions.at(i))) += block(arma::uword(i));
}

// Converts between a point's stored strain or stress and the fracture's local vector, with the
// shear parts first and the normal part last. In 2D, w = (0.1, 0.2) is stored as (0, 0.2, 0, 0.1).
// This lets fracture points use the same storage as bulk points. Vectors of other lengths than 4
// and 6 are refused.
bool EfemMechanic::mapFractureComponents(arma::vec& v, arma::vec& w, bool toLocal) const
{
    static const arma::uword plane[] = {3, 1}, solid[] = {4, 5, 2};
    const arma::uword* rows = v.n_elem == 4 ? plane : v.n_elem == 6 ? solid : nullptr;
    if (!rows)
        return false;
    const arma::uword n = v.n_elem == 4 ? 2 : 3;
    if (toLocal) {
        w.zeros();
        for (arma::uword k = 0; k < n; ++k)
            w(k) = v(rows[k]);
    } else {
        // Entries without a fracture component become zero, so something kept beside the jump must
        // be written after this conversion.
        v.zeros();
        for (arma::uword k = 0; k < n; ++k)
            v(rows[k]) = w(k);
    }
    return true;
}

// An insertion sort in place, suited to short lists; the strict comparison doesn't move equal
// entries past each other.
bool EfemMechanic::sortAscending(QList<int>& list) const
{
    for (int i = 1; i < list.size(); ++i)
        for (int j = i; j > 0 && list[j - 1] > list[j]; --j)
            list.swapItemsAt(j - 1, j);
    return true;
}

// Sorts, then keeps the first of each run of entries that lie within the tolerance: 5, 2, 5
// becomes 2, 5. For integers a tolerance below 1 removes exact repeats only.
bool EfemMechanic::sortUnique(QList<int>& list, double tolerance) const
{
    if (!sortAscending(list))
        return false;
    int p = 0, c = 1;
    while (p < list.size() - 1) {
        // After a removal the next entry has moved into position c, so the indices advance only
        // when an entry is kept; c stays p + 1 throughout.
        if (std::fabs(double(list[c] - list[p])) <= tolerance) {
            list.removeAt(c);
        } else {
            ++p;
            ++c;
        }
    }
    return true;
}

// Renumbers the segments' nodes by their rank among the distinct nodes. Entry 0 of a segment is
// not a node and is skipped. Segments (0, 7, 9) and (0, 9, 4) give the nodes 4, 7, 9 and the pairs
// 1, 2 and 2, 0.
bool EfemMechanic::getCrackNodePair(const EfemEnrichedElementData* data, QList<QList<int>>& pairs) const
{
    QList<int> nodes;
    for (const arma::mat& s : data->fractureSegments)
        for (arma::uword j = 1; j < s.n_elem; ++j)
            nodes << int(s(j));
    if (!sortUnique(nodes, 1e-6))
        return false;
    for (const arma::mat& s : data->fractureSegments) {
        QList<int> positions;
        // A segment with fewer than two nodes adds an empty list, so the pairs keep one entry per
        // segment.
        for (arma::uword j = 1; s.n_elem > 2 && j < s.n_elem; ++j)
            positions << nodes.indexOf(int(s(j)));
        pairs << positions;
    }
    return true;
}

// Takes the direction from the last two rows of X and turns it a quarter counterclockwise for the
// normal. The points (0, 0) and (3, 4) give the tangent (0.6, 0.8) and the normal (-0.8, 0.6). R
// has them as rows, so R times a jump is the sliding and then the opening. The outputs must be
// sized by the caller.
bool EfemMechanic::fractureLocalBasis(const arma::mat& X, arma::vec& tangent, arma::vec& normal, arma::vec& second,
                                      arma::mat& R) const
{
    const arma::uword k = X.n_rows;
    if (k < 2)
        return false;
    const double dx = X(k - 1, 0) - X(k - 2, 0), dy = X(k - 1, 1) - X(k - 2, 1);
    const double L = std::hypot(dx, dy);
    // Written as a negation so that a length that is not a number fails as well as a zero one.
    if (!(L > 0.0))
        return false;
    tangent(0) = dx / L;
    tangent(1) = dy / L;
    normal(0) = -tangent(1);
    normal(1) = tangent(0);
    second.zeros();
    R(0, 0) = tangent(0);
    R(0, 1) = tangent(1);
    R(1, 0) = normal(0);
    R(1, 1) = normal(1);
    return true;
}

// Builds the rotation from the Jacobian at a point, with the normal in the last row as
// mapFractureComponents expects. In 3D the two surface directions must not be parallel, since the
// normal is divided by the length of their product; fractureContribution tests this before the
// call.
void EfemMechanic::fillFractureRoationMatrix(const OvElement*, const OvShape* shape, const arma::mat& J,
                                             arma::mat& R) const
{
    const int d = nodeDim();
    if (d == 2) {
        const double L = shape->scaledJacobianDet(J);
        R = {{J(0, 0) / L, J(0, 1) / L}, {-J(0, 1) / L, J(0, 0) / L}};
    } else if (d == 3) {
        const arma::vec3 a = J.row(0).t(), b = J.row(1).t();
        const arma::vec3 t1 = a / arma::norm(a);
        arma::vec3 n = arma::cross(a, b);
        n /= arma::norm(n);
        // The rows of J need not be perpendicular. Taking the second tangent from the normal and
        // the first one makes the three rows orthonormal.
        const arma::vec3 t2 = arma::cross(n, t1);
        R.set_size(3, 3);
        R.row(0) = t1.t();
        R.row(1) = t2.t();
        R.row(2) = n.t();
    } else {
        logger().log(ErrorLevel, QStringLiteral("EfemHMCoupled: Unsupported dimension in fillFractureRoationMatrix"));
    }
}

// Returns the local nodes whose jump is held closed at a fracture end. dofMapping takes the
// enriched dofs away from them.
QList<int> EfemMechanic::tipEdgeNodes(const OvElement* element) const
{
    QList<int> nodes;
    // In 3D every front node of the element's index pairs.
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemEnrichedElementData* data = e && efemMesh() ? efemMesh()->enrichedData(e) : nullptr;
    // Room for the four slots that tipDOFTreat uses in 2D and for one per index pair in 3D.
    arma::vec T(std::max({element->numNodes(), 4, data ? data->numIndexPairs() : 0}));
    T.fill(9.0);
    tipDOFTreat(element, T);
    for (int i = 0; i < element->numNodes(); ++i)
        if (EfemSideLists::isTip(T, i))
            nodes << i;
    return nodes;
}

// Writes the local nodes of closed fracture ends into T and leaves the other slots as they were,
// so the caller fills T beforehand. In 3D the nodes come from the index pairs; in 2D they are the
// ends of the edge where a fracture stops.
void EfemMechanic::tipDOFTreat(const OvElement* element, arma::vec& T) const
{
    const EfemMesh* m = efemMesh();
    if (!m)
        return;
    if (nodeDim() == 3) {
        const auto* e = dynamic_cast<const EfemElement*>(element);
        const EfemEnrichedElementData* data = e ? m->enrichedData(e) : nullptr;
        for (int i = 0; data && i < data->numIndexPairs() && arma::uword(i) < T.n_elem; ++i)
            T(arma::uword(i)) = data->indexPair(i).second;
        return;
    }
    const int vertices = element->geometry().numVertices();
    for (const EfemFracture* f : m->naturalFractures()) {
        if (f->elemCutPositions.isEmpty())
            continue;
        const arma::vec& first = f->elemCutPositions.first();
        const arma::vec& last = f->elemCutPositions.last();
        // The first entry gives its edge in position 1 and the last one in position 2. A fracture
        // with the value 100 at either of these ends is passed over as a whole.
        if (first.n_elem < 2 || last.n_elem < 3 || first(1) == 100.0 || last(2) == 100.0)
            continue;
        // Finds the cell behind the edge. Edge codes count from one. With no cell there, the edge
        // is not marked and the jump can open at it.
        auto across = [&](const arma::vec& entry, double code) -> const OvCell* {
            const int id = int(entry(0));
            return id >= 0 && id < mesh()->numCells() ? mesh()->cell(id)->adjacentCell(int(code) - 1, nullptr)
                                                      : nullptr;
        };
        // An edge's two nodes are not enriched: the jump closes there.
        auto mark = [&](double code, arma::uword slot) {
            // Edge q joins vertex q to the next one around the cell: in a quadrilateral, code 4
            // gives q = 3 and the nodes 3 and 0.
            const int q = int(code) - 1;
            if (q >= 0 && q < vertices && slot + 1 < T.n_elem) {
                T(slot) = q;
                T(slot + 1) = (q + 1) % vertices;
            }
        };
        // A first end writes slots 0 and 1, a last end slots 2 and 3, so two fractures ending in
        // one element at different ends don't overwrite each other.
        if (int(first(0)) == element->id() && across(first, first(1)))
            mark(first(1), 0);
        else if (int(last(0)) == element->id() && across(last, last(2)))
            mark(last(2), 2);
    }
}

// Reads the fracture's properties at one point from the element's material. Another class of
// material gives the default set; fractureContribution goes on only with a positive normal
// stiffness.
EfemFractureProperties EfemMechanic::fractureProperties(const OvElement* element, const arma::vec* coord,
                                                        int ip) const
{
    EfemFractureProperties p;
    const auto* m = dynamic_cast<const EfemMaterial*>(material(element));
    if (!m)
        return p;
    p.gap = m->initialGapOpening(element, coord, ip);
    p.kn = m->normalElasticStiffness(element, coord, ip);
    p.ks = m->shearElasticStiffness(element, coord, ip);
    p.kt = m->shearElasticStiffnessTwo(element, coord, ip);
    p.cohesion = m->faultCohesion(element, coord, ip);
    p.friction = m->faultFrictionAngle(element, coord, ip);
    p.dilation = m->faultDilationAngle(element, coord, ip);
    p.cutOff = m->cutOffTension(element, coord, ip);
    p.energy = m->fractureEnergy(element, coord, ip);
    return p;
}

// Answers from the set that fractureContribution stored for the current point, and reads the
// material for other points. A change of element or point index is enough to bypass the stored
// set.
EfemFractureProperties EfemMechanic::pointProperties(const OvElement* element, const arma::vec* coord, int ip) const
{
    if (element == _pointElement && ip == _pointIndex)
        return _point;
    return fractureProperties(element, coord, ip);
}

// Fills the local tangent Dl and the global one Dg. The tractions come before the jumps here, the
// reverse of the cohesive form below, and swapping them would still compile because both are plain
// vectors.
bool EfemMechanic::fillNaturalCrackStiffnessMatrix(const OvElement* element, arma::mat& Dl, const arma::vec& coord,
                                                   int ip, const arma::vec& t, const arma::vec&, const arma::vec& w,
                                                   const arma::mat& R, arma::mat& Dg, bool open) const
{
    return EfemFractureLaw::naturalTangent(pointProperties(element, &coord, ip), open, w, t, R, Dl, Dg);
}

// Besides the jump and traction, the law gets the strength ft and the largest opening of the old
// state, which separates further softening from unloading.
bool EfemMechanic::fillCohesiveCrackStiffnessMatrix(const OvElement* element, arma::mat& Dl, const arma::vec& coord,
                                                    int ip, const arma::vec& w, const arma::vec& t,
                                                    const arma::mat& R, arma::mat& Dg, double ft, bool open) const
{
    return EfemFractureLaw::cohesiveTangent(pointProperties(element, &coord, ip), ft, open,
                                            largestOpening(element, coord, ip), w, t, R, Dl, Dg);
}

// Gives the traction in local axes as t and in global axes as tg. A piece's flag is set when the
// law reports yielding, and a later call without yielding doesn't clear it.
bool EfemMechanic::naturalFractureReturnMapping(const OvElement* element, EfemEnrichedElementData* data,
                                                const arma::vec& t0, const arma::mat& Dl, const arma::vec& w,
                                                const arma::vec& w0, arma::vec& t, const arma::mat& R, arma::vec& tg,
                                                bool open, int segment, const arma::vec& coord, int ip) const
{
    bool yielded = false;
    if (!EfemFractureLaw::naturalReturn(pointProperties(element, &coord, ip), open, t0, Dl, w, w0, R, t, tg,
                                        yielded))
        return false;
    // The tip check of the post-processing reads the piece's current state.
    if (yielded && data && segment >= 0 && segment < data->flags.size())
        data->setFlag(true, segment);
    return true;
}

// Computes the softening traction, then records the largest opening for later steps. Call it after
// the point's new jump has been stored, since that store zeroes the entry written here.
bool EfemMechanic::cohesiveFractureReturnMapping(const OvElement* element, const arma::vec& t0, const arma::mat& Dl,
                                                 const arma::vec& w, const arma::vec& w0, arma::vec& t,
                                                 const arma::mat& R, arma::vec& tg, double ft, bool open,
                                                 const arma::vec& coord, int ip) const
{
    // Taken from the old strain, so repeated evaluations within a step start from the same opening
    // and don't build on each other.
    const double kappa = largestOpening(element, coord, ip);
    if (!EfemFractureLaw::cohesiveReturn(pointProperties(element, &coord, ip), ft, open, kappa, t0, Dl, w, w0, R, t,
                                         tg))
        return false;
    // The point's new strain keeps the largest opening beside the jump.
    OvGaussAccessor* newStrain = _aux ? _aux->mechanicPoint()->savedAc(OvpMechanicPoint::newStrain) : nullptr;
    if (!newStrain)
        return true;
    double v[6] = {};
    const double* current = newStrain->valueAt(element, ip, &coord);
    // The whole stored strain is copied, because setValue writes all components and only one of
    // them is to change.
    std::copy(current, current + 2 * nodeDim(), v);
    // The last component of w is the opening. With 0.3 reached before, a current opening of 0.2
    // leaves 0.3, and 0.4 replaces it.
    v[openingEntry()] = std::max(kappa, w(w.n_elem - 1));
    newStrain->setValue(element, ip, v);
    return true;
}

// Logs and refuses a fracture energy too small for a softening branch. With ft = 200 and Kn =
// 10000 the bound in the message is 0.5 * 200 * 200 / 10000 = 2.
bool EfemMechanic::cohesiveEnergyValid(const OvElement* element, const EfemFractureProperties& p, double ft) const
{
    double c = 0.0;
    if (EfemFractureLaw::cohesiveSofteningLength(p, ft, c))
        return true;
    logger().log(ErrorLevel, QStringLiteral("%1: The fracture energy Gf = %2 of element %3 is not above "
                                            "SPMax^2 / (2 Kn) = %4: the cohesive crack cannot soften.")
                                 .arg(plugin())
                                 .arg(p.energy)
                                 .arg(element->id() + 1)
                                 .arg(0.5 * ft * ft / p.kn));
    return false;
}

// Reads the opening history from the old strain. A negative value counts as 0, as does missing
// storage: the fracture hasn't opened yet.
double EfemMechanic::largestOpening(const OvElement* element, const arma::vec& coord, int ip) const
{
    OvGaussAccessor* oldStrain = _aux ? _aux->mechanicPoint()->savedAc(OvpMechanicPoint::oldStrain) : nullptr;
    if (!oldStrain)
        return 0.0;
    const double* v = oldStrain->valueAt(element, ip, &coord);
    return v ? std::max(v[openingEntry()], 0.0) : 0.0;
}

// Prepares the per-node data that the point and segment scales walk through, and the table from
// element column to regular column. The map and the tip marks must belong to the same element.
// False means that the enriched data and the dof map disagree.
bool EfemMechanic::resolveLayout(const OvElement* element, const EfemEnrichedElementData* data,
                                 const OvElementDof* map, const arma::vec& T)
{
    const int d = nodeDim(), n = element->numNodes();
    _layout.assign(size_t(n), NodeLayout());
    _base.clear();
    for (int i = 0; i < n; ++i) {
        NodeLayout& node = _layout[size_t(i)];
        node.sets = nodeDofCount(map, i) / d - 1;
        node.enriched = node.sets > 0 && !EfemSideLists::isTip(T, i);
        // An enrichment refers to the same regular columns as its node's displacement. With d = 2,
        // node 1 with one enrichment adds 2, 3, 2, 3 to the table.
        for (int j = 0; j <= node.sets; ++j)
            for (int r = 0; r < d; ++r)
                _base.push_back(arma::uword(d * i + r));
        if (!node.enriched)
            continue;
        // The side of the node for each of its enrichments; the scales subtract it, so one per set
        // is needed.
        node.sides = data->nodeLists.value(i);
        if (node.sides.size() < node.sets)
            return layoutError(element);
        // The first list keyed by this node is remembered by index, so the loops over points
        // needn't search again. An index below zero sends the node to the element's shared lists.
        for (int k = 0; k < data->keyedNodeLists.size() && node.keyed < 0; ++k)
            if (data->keyedNodeLists[k].key == i)
                node.keyed = k;
        for (int k = 0; k < data->keyedTopNodeLists.size() && node.keyedTop < 0; ++k)
            if (data->keyedTopNodeLists[k].key == i)
                node.keyedTop = k;
    }
    // A map with dofs beyond whole displacement sets gives a table of another length, and the
    // element is refused.
    return _base.size() == size_t(map->numDof()) || layoutError(element);
}

// Fills S with the factor of each element column at an integration point: 1 for a regular column,
// the point's side less the node's side for an enriched one. A point on side 1 gives 1 for a node
// on side 0 and 0 for a node on side 1, so an enrichment acts only across the fracture from its
// node.
bool EfemMechanic::pointScales(const OvElement* element, const EfemEnrichedElementData* data, int point,
                               arma::vec& S) const
{
    const int d = nodeDim();
    S.zeros();
    // Read in place: each list copy costs an atomic reference count.
    QList<int> joined, keyedSides;
    const QList<int>* pointSides = &joined;
    if (point < data->fractureNodeLists.size()) {
        // A single list is used where it lies; several are joined into one. Past the end of the
        // lists the sides stay empty, and an enriched node that needs them fails the size test
        // below.
        const QList<QList<int>>& lists = data->fractureNodeLists.at(point);
        if (lists.size() == 1)
            pointSides = &lists.first();
        else
            joined = EfemSideLists::flattened(lists);
    }
    arma::uword c = 0;
    for (const NodeLayout& node : _layout) {
        for (int r = 0; r < d; ++r)
            S[c + arma::uword(r)] = 1.0;
        if (node.enriched) {
            const QList<int>* P = pointSides;
            if (node.keyed >= 0) {
                keyedSides = data->keyedNodeLists.at(node.keyed).nodes.value(point);
                P = &keyedSides;
            }
            if (P->size() < node.sets)
                return layoutError(element);
            for (int j = 0; j < node.sets; ++j)
                for (int r = 0; r < d; ++r)
                    S[c + arma::uword(d * (j + 1) + r)] = P->at(j) - node.sides.at(j);
        }
        // Moves past all sets of the node even if it isn't enriched; its enriched columns then
        // keep the zero set above.
        c += arma::uword(d * (node.sets + 1));
    }
    return true;
}

// Fills S with the factor of each column in the jump across a segment: top side less bottom side.
// Regular columns stay at zero because the regular field is continuous there. An enrichment whose
// fracture is not this segment's has the same side on both faces and also gives zero.
bool EfemMechanic::segmentScales(const OvElement* element, const EfemEnrichedElementData* data, int segment,
                                 arma::vec& S) const
{
    const int d = nodeDim();
    S.zeros();
    QList<QList<int>> topLists, bottomLists;
    if (segment < data->topNodeLists.size() && segment < data->bottomNodeLists.size()) {
        data->topNodeList(segment, topLists);
        data->bottomNodeList(segment, bottomLists);
    }
    const QList<int> top = EfemSideLists::flattened(topLists);
    const QList<int> bottom = EfemSideLists::flattened(bottomLists);
    arma::uword c = 0;
    for (const NodeLayout& node : _layout) {
        if (node.enriched) {
            const QList<int> t = node.keyedTop < 0 ? top
                                                   : data->keyedTopNodeLists[node.keyedTop].nodes.value(segment);
            // The bottom list is found by the index of the top list, so both keyed lists must hold
            // their nodes in the same order.
            const QList<int> b = node.keyedTop < 0 ? bottom
                                 : node.keyedTop < data->keyedBottomNodeLists.size()
                                     ? data->keyedBottomNodeLists[node.keyedTop].nodes.value(segment)
                                     : QList<int>();
            if (t.size() < node.sets || b.size() < node.sets)
                return layoutError(element);
            for (int j = 0; j < node.sets; ++j)
                for (int r = 0; r < d; ++r)
                    S[c + arma::uword(d * (j + 1) + r)] = t.at(j) - b.at(j);
        }
        c += arma::uword(d * (node.sets + 1));
    }
    return true;
}

// Spreads the sums gathered on the regular block to the element's columns: entry (i, j) gets s_i *
// s_j times the block's entry at their regular columns. Scales of 1 and -1 thus subtract the
// entry. The scales used are those in _group, under which the sums were gathered.
void EfemMechanic::scatterGroup(const QList<int>& positions, bool wantK, bool wantF, arma::mat& K,
                                arma::vec& F)
{
    // Raw pointers: the element-wise accessors check bounds.
    const int N = int(_group.n_elem);
    const double* g = _group.memptr();
    const double* fa = _fa.memptr();
    _live.clear();
    // Columns with a zero scale would add nothing, so the double loop runs over the others only.
    // Before the first point _group is all zero and the call does nothing.
    for (int c = 0; c < N; ++c)
        if (g[c] != 0.0)
            _live.push_back({positions.at(c), _base[size_t(c)], g[c]});
    for (const LiveColumn& c2 : _live) {
        if (!wantK)
            break;
        const double* ka = _ka.colptr(c2.base);
        double* k = K.colptr(arma::uword(c2.position));
        for (const LiveColumn& c1 : _live)
            k[c1.position] += c1.scale * c2.scale * ka[c1.base];
    }
    double* f = F.memptr();
    for (const LiveColumn& c : _live) {
        if (!wantF)
            break;
        f[c.position] += c.scale * fa[c.base];
    }
    // Cleared here so that the next piece starts its sums from zero.
    _ka.zeros();
    _fa.zeros();
}

// Integrates the bulk, then the fracture pieces of a cut element. Stiffness, internal force and
// external load are each computed only when the matching matrix or vector is asked for. Strains
// and stresses are written to the solid's point storage on the way, so the call also updates the
// current state.
OvpFemPhysics::FemResultType EfemMechanic::fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                                           OvpFemVectorSet& vectors)
{
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* m = efemMesh();
    EfemEnrichedElementData* data = e && m && e->isEnriched() ? m->enrichedData(e) : nullptr;
    const OvElementDof* map = dofMapping(element);
    if (!map || !_aux)
        return FemError;
    // The mechanical material was linked in checkAndLoadPrivateData; without it the element can't
    // be evaluated.
    const auto* fracture = dynamic_cast<const EfemMaterial*>(material(element));
    const auto* bulk = fracture ? dynamic_cast<const OvpMechanicalMaterial*>(fracture->mechanicalMaterial) : nullptr;
    if (!bulk) {
        logger().log(ErrorLevel, QStringLiteral("%1: Element '%2' has no mechanical material.")
                                     .arg(plugin())
                                     .arg(element->id() + 1));
        return FemError;
    }
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    arma::vec& F = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    const int d = nodeDim();
    const int N = map->numDof();
    const int s = 2 * d;
    // Only a requested matrix or vector has to match the map's size.
    if ((wantK && (K.n_rows != arma::uword(N) || K.n_cols != arma::uword(N))) || (wantF && F.n_elem != arma::uword(N))) {
        layoutError(element);
        return FemError;
    }

    // The width matters in 2D only. A constant one is read once for the element, a varying one at
    // each point, and in 3D the factor stays 1.
    OvCellAccessor* width = d == 2 ? _aux->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    const bool constantWidth = !width || _aux->constantProperty(OvpMechanicalPhysics::PlaneWidth);
    double h = width && constantWidth ? width->scalarValueAt(element, nullptr, -1) : 1.0;

    const OvIntegrationRule* rule = m ? m->enrichedElementIntegrationRule(element, integrationRuleSet())
                                      : elementIntegrationRule(element->type());
    const OvShape* shape = element->shape();
    if (!rule || !shape)
        return FemError;
    // The products' blocks, sized once: nothing is allocated per point.
    const int n = element->numNodes();
    const arma::uword dn = arma::uword(d * n);
    arma::mat X, J, B, G, DB;
    if (data) {
        _dbu.set_size(arma::uword(s), dn);
        _ka.zeros(dn, dn);
        _scale.set_size(arma::uword(N));
        _group.zeros(arma::uword(N));
        _ue.set_size(dn);
        _fa.zeros(dn);
    } else {
        B.set_size(s, N);
        DB.set_size(s, N);
    }
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    QList<int> positions;
    int count = N;
    arma::vec T(std::max({n, 4, data ? data->numIndexPairs() : 0}));
    if (data) {
        fillEnrichedDofPositions(element, positions, count);
        if (positions.size() != N) {
            layoutError(element);
            return FemError;
        }
        T.fill(9.0);
        tipDOFTreat(element, T);
        if (!resolveLayout(element, data, map, T))
            return FemError;
    }
    arma::vec U, nat, Nv, eps(arma::uword(s), arma::fill::zeros);
    // The fracture points read the jump even when nothing is assembled.
    if (wantK || wantF || data)
        fillElementDisplacements(element, U, N);
    // A reference to the solid's own tangent matrix, which the constitutive model fills anew at
    // each point; it must be used before the next point.
    arma::mat& D = _aux->dep();
    if (D.n_rows != arma::uword(s) || D.n_cols != arma::uword(s))
        D.set_size(s, s);
    OvpMechanicPoint* mp = _aux->mechanicPoint();
    OvGaussAccessor* newStrain = mp->savedAc(OvpMechanicPoint::newStrain);
    OvGaussAccessor* newStress = mp->savedAc(OvpMechanicPoint::newStress);
    const arma::vec times = _aux->timeSim();
    const unsigned int mask = _aux->stress_state();
    const bool planeStress = _aux->isPlaneStress();
    // The solid's body force and gravity, over the regular pieces' points.
    OvpMechanicalSolid* solid =
        vectors.containsType(OVP_FEM_FORCE_VECTOR) ? EfemEmbeddedOperations::bodyForceSolid(_aux) : nullptr;
    arma::vec& Fe = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    arma::vec fb, scratch;
    for (int p = 0; p < rule->numPoints(); ++p) {
        // Tells the material model which point's state it works on, so it must be set before the
        // model is called.
        mp->ip = p;
        double w = 0.0;
        rule->integrationPoint(p, nat, &w);
        if (width && !constantWidth)
            h = width->scalarValueAt(element, &nat, p);
        const double det = EfemEmbeddedOperations::pointJacobian(shape, nat, X, J, logger(), pluginName(), element, p);
        // The negated test also stops at a determinant that is not a number.
        if (!(det > 0.0))
            return FemError;
        shape->shapeValues(nat, Nv);
        const double a = _aux->axisymmetricFactor(element, X, Nv);
        if (data) {
            OvpMechanicKinematics::cartesianDerivatives(shape, nat, J, G);
            if (!pointScales(element, data, p, _scale))
                return FemError;
        } else {
            _aux->fillBuMatrix(element, shape, nat, X, Nv, J, B);
        }
        if (solid) {
            // Each column receives the load its displacement mode works against.
            EfemEmbeddedOperations::bodyForce(solid, element, nat, p, Nv, a * det * w * h, fb, scratch);
            if (data)
                for (int c = 0; c < N; ++c)
                    Fe[arma::uword(positions.at(c))] += _scale[arma::uword(c)] * fb[_base[size_t(c)]];
            else
                Fe += fb;
        }
        // A call for external loads alone ends the point here, before strain and stress are
        // touched.
        if (!wantK && !wantF)
            continue;
        if (data) {
            // The strain of the regular block under the side-weighted sum
            // of each node's displacements.
            _ue.zeros();
            double* ue = _ue.memptr();
            // With a regular value of 2 and an enriched value of 3 at a node, a scale of 1 gives 5
            // on the far side of the fracture and a scale of 0 gives 2 on the node's own side.
            for (int c = 0; c < N; ++c)
                ue[_base[size_t(c)]] += _scale[arma::uword(c)] * U[arma::uword(c)];
            strainOf(G, d, _ue, eps);
        } else {
            denseProduct(B, U, eps);
        }
        // The model reads the strain from the point storage and the stress is read back from there
        // below, so the store has to come first.
        newStrain->setValue(element, p, eps.memptr());
        if (!bulk->mechanicalConstitutiveModel(element, D, mp, &nat, times, mask, planeStress)) {
            logger().log(WarningLevel, QStringLiteral("%1: Error evaluating the mechanical constitutive model.")
                                           .arg(plugin()));
            return FemResultType(1);
        }
        const double f = a * det * w * h;
        // The points of one piece share their scales: their sums are
        // scattered once.
        if (data && arma::any(_scale != _group)) {
            // Runs before _group takes the new scales: the sums waiting in the block belong to the
            // old ones.
            scatterGroup(positions, wantK, wantF, K, F);
            _group = _scale;
        }
        if (wantK) {
            if (data) {
                stressPattern(D, G, d, _dbu);
                addTransposedProduct(G, d, _dbu, f, _ka);
            } else {
                denseProduct(D, B, DB);
                denseAddTransposed(B, DB, f, K);
            }
        }
        if (wantF) {
            const double* sigma = newStress->valueAt(element, p, &nat);
            if (data) {
                // Wraps the stored stress without copying it; the wrapper is only read, which is
                // why the const can be cast away.
                const arma::vec stress(const_cast<double*>(sigma), arma::uword(s), false, true);
                addTransposedProduct(G, d, stress, f, _fa);
            } else {
                denseAddTransposed(B, arma::vec(const_cast<double*>(sigma), arma::uword(s), false, true), f, F);
            }
        }
    }
    // The loop scatters a piece when the next one begins, so the last piece is still waiting here.
    if (data && (wantK || wantF))
        scatterGroup(positions, wantK, wantF, K, F);
    if (!data)
        return FemOk;
    // Comes last because it reuses the scale and live-column buffers of the bulk loop, while it
    // still needs the layout resolved for this element.
    return fractureContribution(element, data, X, U, positions, wantK, wantF, K, F);
}

// Integrates the fracture pieces of a cut element. At each point the jump is the sum of side
// difference, shape value and displacement; it is rotated to local axes, passed to the natural or
// cohesive law, and the resulting traction and tangent go back to the same columns. resolveLayout
// must have run for this element.
OvpFemPhysics::FemResultType EfemMechanic::fractureContribution(const OvElement* element, EfemEnrichedElementData* data,
                                                                const arma::mat& X, const arma::vec& U,
                                                                const QList<int>& positions, bool wantK, bool wantF,
                                                                arma::mat& K, arma::vec& F)
{
    QList<QList<int>> pairs;
    if (!getCrackNodePair(data, pairs))
        return FemError;
    const EfemMesh* m = efemMesh();
    const int d = nodeDim();
    const int N = int(_base.size());
    const OvShape* linear = element->linearShape();
    const auto* fracture = static_cast<const EfemMaterial*>(material(element));
    OvCellAccessor* width = d == 2 ? _aux->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    OvpMechanicPoint* mp = _aux->mechanicPoint();
    OvGaussAccessor* newStrain = mp->savedAc(OvpMechanicPoint::newStrain);
    OvGaussAccessor* newStress = mp->savedAc(OvpMechanicPoint::newStress);
    OvGaussAccessor* oldStrain = mp->savedAc(OvpMechanicPoint::oldStrain);
    OvGaussAccessor* oldStress = mp->savedAc(OvpMechanicPoint::oldStress);
    arma::mat R(d, d), Dl(d, d), Dg(d, d), Y, dN, J;
    arma::vec xi, xp, Np, Npar, parent, jump(d), w(d), w0(d), t(d), t0(d), tg(d), v(2 * d), tangent(2), normal(2),
        second(2);
    const arma::mat Xt = X.t();
    // The segment's side differences, then times the point's shape values:
    // the jump matrix's only nonzero per column, in row r = column mod d.
    arma::vec& S = _scale;
    arma::vec sNj(arma::uword(N), arma::fill::zeros);
    const int fractures = data->numFractureSubElements();
    for (int k = 0; k < fractures; ++k) {
        // The fracture pieces follow the regular pieces in the list of sub-elements.
        const EfemSubElement* sub = data->subElements.at(data->numRegularSubElements + k);
        if (k >= data->sidePairs.size()) {
            layoutError(element);
            return FemError;
        }
        // The first entry of the pair selects the cohesive law over the natural one, the second
        // tells the law that the piece is open.
        const bool cohesive = data->sidePairs.at(k).first != 0;
        const bool open = data->sidePairs.at(k).second != 0;
        const OvIntegrationRule* rule = m->subElementIntegrationRule(sub, integrationRuleSet());
        const OvShape* segment = OvShape::shapeFromElementType(sub->cellType(), 0, 0);
        if (!rule || !segment)
            return FemError;
        // The side lists are kept per segment, not per piece, hence the translation of k.
        if (!segmentScales(element, data, data->fractureSegmentOfPiece(k), S))
            return FemError;
        // The columns the segment's jump sees.
        _live.clear();
        for (int c = 0; c < N; ++c)
            if (S[arma::uword(c)] != 0.0)
                _live.push_back({positions.at(c), arma::uword(c), 0.0});
        // The piece's vertices are natural coordinates of the parent.
        const arma::mat& V = sub->nodeCoordinates;
        // The vertices in Cartesian coordinates, one per row, as the basis and the piece's
        // Jacobian need them.
        Y.set_size(V.n_cols, arma::uword(d));
        for (arma::uword c = 0; c < V.n_cols; ++c) {
            linear->naturalToCartesian(V.col(c), Xt, xp);
            Y.row(c) = xp.head(arma::uword(d)).t();
        }
        // A straight 2D piece has one basis.
        const bool flat = d != 2 || fractureLocalBasis(Y, tangent, normal, second, R);
        for (int i = 0; i < rule->numPoints(); ++i) {
            double omega = 0.0;
            rule->integrationPoint(i, xi, &omega);
            segment->shapeValues(xi, Np);
            // The same point in the element's natural coordinates, where the element's shape
            // functions and properties are evaluated.
            parent = V * Np;
            J = EfemSubElement::pieceJacobian(segment, xi, Y);
            // Fracture points share the strain and stress storage with the bulk points, numbered
            // from the piece's first point.
            const int g = sub->firstGaussPoint + i;
            double measure = 0.0;
            bool valid = flat;
            // The measure of a 2D piece is its length factor times the width; a 3D piece uses its
            // area factor.
            if (d == 2) {
                measure = arma::norm(J.row(0));
                const double hh = width ? width->scalarValueAt(element, &parent, g) : 1.0;
                measure *= hh;
            } else {
                const arma::vec3 a = J.row(0).t(), b = J.row(1).t();
                // The piece's own scaling of a unit Jacobian (1/2 for a triangle).
                measure = arma::norm(arma::cross(a, b)) * segment->scaledJacobianDet(arma::eye(2, 2));
                // A piece without area has no normal, so the rotation is built only after this
                // test.
                valid = measure > 0.0;
                if (valid)
                    fillFractureRoationMatrix(element, segment, J, R);
            }
            if (!fracture->checkPointValues(element, &parent, g))
                return FemError;
            _point = fractureProperties(element, &parent, g);
            // A piece of zero length, one of zero area and a normal stiffness that isn't positive
            // all end here, before the laws or the energy bound divide by the stiffness.
            if (!valid || !(_point.kn > 0.0)) {
                logger().log(ErrorLevel, QStringLiteral("%1: Invalid fracture segment or stiffness in element %2.")
                                             .arg(plugin())
                                             .arg(element->id() + 1));
                return FemError;
            }
            // The laws below read this point's properties once.
            _pointElement = element;
            _pointIndex = g;
            const double e = measure * omega;
            const double ft = _spMax->scalarValueAt(element, &parent, g);
            if (cohesive && !cohesiveEnergyValid(element, _point, ft))
                return FemError;
            linear->shapeValues(parent, Npar);
            jump.zeros();
            // Each set is d columns wide, so base / d is the node and c % d the component. With d
            // = 2, column 7 with regular column 3 belongs to node 1 and component 1.
            for (int c = 0; c < N; ++c) {
                const double sc = S[arma::uword(c)];
                sNj[arma::uword(c)] = sc == 0.0 ? 0.0 : sc * Npar[_base[size_t(c)] / arma::uword(d)];
                jump[arma::uword(c % d)] += sNj[arma::uword(c)] * U[arma::uword(c)];
            }
            // Local axes: sliding first, opening last.
            w = R * jump;
            mp->ip = g;
            auto local = [&](OvGaussAccessor* ac, arma::vec& out) {
                const double* values = ac->valueAt(element, g, &parent);
                std::copy(values, values + 2 * d, v.memptr());
                mapFractureComponents(v, out, true);
            };
            // The stiffness comes before the force because it reads the traction that the last
            // evaluation left in newStress, and the force part overwrites it.
            if (wantK) {
                local(newStress, t);
                local(oldStrain, w0);
                if (cohesive)
                    fillCohesiveCrackStiffnessMatrix(element, Dl, parent, g, w, t, R, Dg, ft, open);
                else
                    fillNaturalCrackStiffnessMatrix(element, Dl, parent, g, t, w0, w, R, Dg, open);
                // Here base holds the element column: its scale and its row
                // (column mod d) of the jump change per point.
                for (const LiveColumn& c2 : _live) {
                    const double s2 = sNj[c2.base];
                    double* kc = K.colptr(arma::uword(c2.position));
                    const double* dg = Dg.colptr(c2.base % arma::uword(d));
                    for (const LiveColumn& c1 : _live)
                        kc[c1.position] += sNj[c1.base] * (dg[c1.base % arma::uword(d)] * s2) * e;
                }
            }
            if (wantF) {
                // The jump is stored before v is reused to read the old values, and before the
                // cohesive return adds the largest opening to the stored strain.
                mapFractureComponents(v, w, false);
                newStrain->setValue(element, g, v.memptr());
                local(oldStress, t0);
                // The stiffness part has already read the old jump if it ran.
                if (!wantK)
                    local(oldStrain, w0);
                if (cohesive) {
                    // The return starts from the old traction, so the local tangent is computed
                    // again with t0. This also replaces Dg, which the stiffness above no longer
                    // needs.
                    fillCohesiveCrackStiffnessMatrix(element, Dl, parent, g, w, t0, R, Dg, ft, open);
                    cohesiveFractureReturnMapping(element, t0, Dl, w, w0, t, R, tg, ft, open, parent, g);
                } else {
                    fillNaturalCrackStiffnessMatrix(element, Dl, parent, g, t0, w0, w, R, Dg, open);
                    naturalFractureReturnMapping(element, data, t0, Dl, w, w0, t, R, tg, open, k, parent, g);
                }
                for (int c = 0; c < N; ++c)
                    F[arma::uword(positions.at(c))] += sNj[arma::uword(c)] * tg[arma::uword(c % d)] * e;
                // The traction is stored in local axes, the form in which both parts read it back.
                mapFractureComponents(v, t, false);
                newStress->setValue(element, g, v.memptr());
            }
            // Ends the use of the stored properties: pointProperties reads the material again for
            // callers outside this loop.
            _pointElement = nullptr;
        }
    }
    return FemOk;
}

// Passes the loads on uncut elements straight to the solid physics. For a cut element the solid
// integrates them in its regular layout, and the result is placed at each node's first set; the
// share of the enriched columns follows from crossedFaceShare.
OvpFemPhysics::FemResultType EfemMechanic::fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc,
                                                                int line, int k, int border, OvpFemMatrixSet& matrices,
                                                                OvpFemVectorSet& vectors)
{
    if (!vectors.containsType(OVP_FEM_FORCE_VECTOR) || !_aux)
        return FemOk;
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* m = efemMesh();
    const bool enriched = e && m && e->isEnriched() && m->enrichedData(e);
    // An uncut element has the solid's layout: its conditions as they are.
    if (!enriched)
        return _aux->fillElementDataForBc(element, bc, line, k, border, matrices, vectors);
    const OvElementDof* map = dofMapping(element);
    if (!map)
        return FemError;
    const int d = nodeDim(), dn = d * element->numNodes();
    arma::mat Kb(dn, dn, arma::fill::zeros);
    arma::vec fb(dn, arma::fill::zeros);
    const FemResultType r = _aux->fillElementDataPressBc(element, bc, line, k, border, Kb, fb);
    if (r != FemOk)
        return r;
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    QList<int> positions;
    int count = 0;
    fillEnrichedDofPositions(element, positions, count);
    int offset = 0;
    // A node's regular dofs open its block of columns, whose length varies: if node 0 has 4 dofs,
    // node 1 starts at offset 4.
    for (int i = 0; i < element->numNodes(); ++i) {
        for (int c = 0; c < d; ++c)
            F(arma::uword(positions.at(offset + c))) += fb(arma::uword(i * d + c));
        offset += nodeDofCount(map, i);
    }
    return crossedFaceShare(element, m->enrichedData(e), map, border, fb, positions, F);
}

// Adds the work that a load on a crossed 2D edge does on the enriched columns. The traction is
// recovered from the nodal loads fb and integrated separately on both sides of the crossing. Where
// no share can be formed, the regular loads stand alone and the result is still FemOk.
OvpFemPhysics::FemResultType EfemMechanic::crossedFaceShare(const OvElement* element,
                                                            const EfemEnrichedElementData* data,
                                                            const OvElementDof* map, int border, const arma::vec& fb,
                                                            const QList<int>& positions, arma::vec& F)
{
    const int d = nodeDim(), n = element->numNodes();
    const OvShape* shape = element->linearShape();
    const OvBorderIntegrationRule* rule = _aux->borderIntegrationRule(element->type(), border);
    if (!shape || !rule || data->numFractureSubElements() == 0 || arma::abs(fb).max() == 0.0)
        return FemOk;
    if (d != 2) {
        // The exchange returns the earlier value, so the warning is logged once per object even
        // when several threads arrive here.
        if (!_faceLoadWarned.exchange(true))
            logger().log(WarningLevel, QStringLiteral("%1: Loads on faces of cut 3D elements reach only their regular "
                                                      "dofs.")
                                           .arg(plugin()));
        return FemOk;
    }
    arma::vec T(std::max({n, 4, data->numIndexPairs()}));
    T.fill(9.0);
    tipDOFTreat(element, T);
    // The layout buffers may still describe another element, so they are filled again for this
    // one.
    if (!resolveLayout(element, data, map, T))
        return FemError;
    arma::mat X;
    element->fillNodeMatrix(nodeAc(), X, true, FILL_NODES);
    EfemEmbeddedOperations::BorderLoad load;
    // The traction along the edge from its nodal loads.
    if (!EfemEmbeddedOperations::recoverBorderLoad(shape, rule, border, X.cols(0, arma::uword(n - 1)), fb, d, load))
        return FemOk;
    // Where the fracture pieces cross the edge.
    QList<double> crossings;
    for (int f = 0; f < data->numFractureSubElements(); ++f) {
        const arma::mat& V = data->subElements.at(data->numRegularSubElements + f)->nodeCoordinates;
        if (V.n_cols < 2)
            continue;
        // The position of the crossing in the edge's own coordinate from -1 to 1; a result that
        // isn't finite means that the piece doesn't cross.
        const double s = EfemEmbeddedOperations::borderCrossing(load.endPoints[0].head(2), load.endPoints[1].head(2),
                                                                V.col(0).head(2), V.col(1).head(2));
        if (std::isfinite(s))
            crossings << s;
    }
    // Along an uncrossed edge the points lie on the same side as the edge's nodes, so the side
    // differences and with them the enriched loads are zero.
    if (crossings.isEmpty())
        return FemOk;
    if (crossings.size() > 1) {
        logger().log(WarningLevel, QStringLiteral("%1: A load on a side of element %2 that fractures cross more than "
                                                  "once reaches only its regular dofs.")
                                       .arg(plugin())
                                       .arg(element->id() + 1));
        return FemOk;
    }
    // Each part of the edge, on the side of its end node: an enriched
    // column of a face node gets (side - its side) N t over the part.
    const double cut = crossings.first();
    // A crossing at 0.2 gives the parts from -1 to 0.2 and from 0.2 to 1. The sides along a part
    // are those of the end node it touches, so that node's own difference is zero and only the
    // opposite end node receives a load.
    for (int part = 0; part < 2; ++part) {
        const NodeLayout& own = _layout[size_t(load.ends[part])];
        auto visit = [&](const arma::vec& N, double W, const arma::rowvec& t) {
            arma::uword c = 0;
            for (int i = 0; i < n; ++i) {
                const NodeLayout& node = _layout[size_t(i)];
                const bool onFace = i == load.ends[0] || i == load.ends[1];
                // Only the edge's two nodes are visited, because the linear shape functions of the
                // other nodes vanish on the edge.
                if (onFace && node.enriched && !own.sides.isEmpty())
                    for (int j = 0; j < node.sets && j < own.sides.size(); ++j)
                        for (int r = 0; r < d; ++r)
                            F(arma::uword(positions.at(int(c) + d * (j + 1) + r))) +=
                                (own.sides.at(j) - node.sides.at(j)) * N(arma::uword(i)) * t(r) * W;
                // Advances over the node's columns whether or not it received a load, in step with
                // the layout.
                c += arma::uword(d * (node.sets + 1));
            }
        };
        EfemEmbeddedOperations::integrateBorderPart(load, part == 0 ? -1.0 : cut, part == 0 ? cut : 1.0, visit);
    }
    return FemOk;
}
