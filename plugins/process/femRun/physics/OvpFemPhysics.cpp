/*
 * Loads the definition of a finite element physics from its Lua table, ties it to a mesh, and
 * supplies neutral answers for the features a concrete physics may not have. The load runs in a
 * fixed order and calls the checkAndLoad methods between its steps, so each of them can build on
 * what is already resolved. The mesh and the rule set found there are shared state: the
 * integration rule lookups, the Gauss attribute checks and the printed summary all depend on them.
 * A step that fails ends the load with false.
 */
#include "physics/OvpFemPhysics.h"

#include "discontinuity/OvDiscontinuitySet.h"
#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvElementMesh.h"
#include "model/OvAccessorProxy.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "utils/OvParseUtils.h"

#include "luakit/LuaTable.h"

#include "unit/Unit.h"

namespace {

const QString kPrefix = QStringLiteral("OvpFemPhysics: ");

bool isTable(const QVariant& v) { return v.userType() == qMetaTypeId<LuaTable>(); }

// A missing key and a value of another type both become a default LuaTable, which callers
// recognise with isValid() and treat as not given.
LuaTable tableField(LuaTable& table, const char* key)
{
    const QVariant v = table.getField(key);
    return isTable(v) ? v.value<LuaTable>() : LuaTable();
}

// The defaults below return a reference, so the empty list has to outlive the call.
const QStringList& emptyStringList()
{
    static const QStringList list;
    return list;
}

// Serves both accessor kinds, as each offers info() and unit(). Null entries are skipped, so a
// list with gaps can be passed; the others read like "T(K), P(Pa)".
template <class Proxy>
QString listText(const QVector<Proxy*>& accessors)
{
    QStringList items;
    for (Proxy* ac : accessors)
        if (ac)
            items << QStringLiteral("%1(%2)").arg(ac->info()->id(), ac->unit().name());
    return items.join(QStringLiteral(", "));
}

// " (disjoint)" only for a disjoint set of several groups.
QString disjointText(const OvCellGroupSet* set)
{
    return set->cellGroups().size() >= 2 && dynamic_cast<const OvCellDisjointGroupSet*>(set)
               ? QStringLiteral(" (disjoint)")
               : QString();
}

}  // namespace

OvpFemPhysics::OvpFemPhysics(OvSimulationData* simData, const QString& id, const QString& description,
                             const OvLogCategory& logger)
    : OvPhysics(simData, id, description, logger)
{
}

OvpFemPhysics::~OvpFemPhysics() = default;

// Accepts any combination with other physics; one that relies on another has to look for it here.
bool OvpFemPhysics::checkPhysicsDependencies(const QList<OvpFemPhysics*>&, int) { return true; }

// False means that the dof map follows from the cell type alone, which lets printParameters show
// one line per type. The pointers are left unwritten.
bool OvpFemPhysics::dofByElement(bool*, bool*, bool*) const { return false; }

// In line with dofByElement being false, elements of the same type share one map.
const OvElementDof* OvpFemPhysics::dofMapping(const OvElement* element) const
{
    return dofMapping(element->type());
}

const QList<QPair<int, OvValueAccessor*>>& OvpFemPhysics::dofForceAttributes() const
{
    static const QList<QPair<int, OvValueAccessor*>> list;
    return list;
}

// Parallel assembly has to be opted into: the answer is no for whichever method is asked about.
bool OvpFemPhysics::supportsParallel(FemSupportedParallelMethods) const { return false; }

// True lets the assembly go on; with nothing prepared here, the matching call after the loop has
// nothing to release.
bool OvpFemPhysics::beforeElementStiffnessLoop(OvpFemMatrixSet&, OvpFemVectorSet&) { return true; }

void OvpFemPhysics::afterElementStiffnessLoop() {}

const QStringList& OvpFemPhysics::supportedBcTypes() const { return emptyStringList(); }

bool OvpFemPhysics::bcAffectsCalc(const OvBoundaryCondition*) const { return false; }

// No boundary condition type is supported by default, so there is nothing valid to fill. A physics
// that names types in supportedBcTypes needs its own version, or the call ends in an error instead
// of a silently missing contribution.
OvpFemPhysics::FemResultType OvpFemPhysics::fillElementDataForBc(const OvElement*, const OvBoundaryCondition*, int,
                                                                 int, int, OvpFemMatrixSet&, OvpFemVectorSet&)
{
    return FemError;
}

// True with the lists untouched means that no forces are prescribed; it is not a failure.
bool OvpFemPhysics::fixedNodalForcesBc(QList<int>&, QList<int>&, QList<double>&) const { return true; }

// An empty set of fixed dofs cannot change over time, so it is reported as constant. The flag has
// to be written because the caller passes it in by reference.
bool OvpFemPhysics::fixedNodalDofsBc(QList<int>&, QList<int>&, QList<double>&, bool& constant) const
{
    constant = true;
    return true;
}

const QStringList& OvpFemPhysics::supportedContactBcTypes() const { return emptyStringList(); }

// The contact counterpart of fillElementDataForBc: an error, since supportedContactBcTypes is
// empty.
OvpFemPhysics::FemResultType OvpFemPhysics::fillContactData(const OvContactBoundaryCondition*, int, int,
                                                            const OvMatrixDof&, OvpFemMatrixSet&, OvpFemVectorSet&)
{
    return FemError;
}

const QStringList& OvpFemPhysics::supportedExternalLoads() const { return emptyStringList(); }

// An error for the same reason: no external load is supported unless supportedExternalLoads names
// it.
OvpFemPhysics::FemResultType OvpFemPhysics::fillElementDataForLoads(const OvElement*, int, OvpFemVectorSet&)
{
    return FemError;
}

bool OvpFemPhysics::calcDerivedResults(bool) { return true; }
// Dumping is off by default, yet the state methods that follow answer true, so calling them does
// not make a save or a load fail.
bool OvpFemPhysics::supportsStateDumping() { return false; }
bool OvpFemPhysics::addStateItemsToGroup(OvStateDump*, bool, int) { return true; }
bool OvpFemPhysics::fillStateControlMapData(QMap<QString, QVariant>&) { return true; }
bool OvpFemPhysics::stateControlMapDataLoaded(const QMap<QString, QVariant>&) { return true; }
bool OvpFemPhysics::stateAboutToBeSaved(OvStateDump*) { return true; }
bool OvpFemPhysics::stateSaved(OvStateDump*) { return true; }
bool OvpFemPhysics::stateAboutToBeLoaded(OvStateDump*) { return true; }
bool OvpFemPhysics::stateLoaded(OvStateDump*) { return true; }
// No element is reported as changed, so clearChangedElements has nothing to reset.
QList<int> OvpFemPhysics::changedElements() { return QList<int>(); }
void OvpFemPhysics::clearChangedElements() {}

// gaussAttributeAccessor obtains its accessor through this method, with state 0 and locked set;
// this version just asks the mesh.
OvGaussAccessor* OvpFemPhysics::createGaussAttributeAccessor(const OvElementMesh* mesh, const QString& name,
                                                             int state, bool locked, const Unit& unit,
                                                             const OvLogCategory& logger) const
{
    return mesh->gaussAttributeAccessor(name, state, locked, unit, logger);
}

// The index counts from 0, unlike "ruleSet" in the model table, which counts from 1. With two rule
// sets 0 and 1 are accepted and 2 is refused. A refusal, which includes having no mesh yet, keeps
// the current set.
bool OvpFemPhysics::setIntegrationRuleSet(int ruleSet)
{
    if (ruleSet < 0 || !_mesh || ruleSet >= _mesh->numIntegrationRuleSets())
        return false;
    _ruleSet = ruleSet;
    return true;
}

// This lookup and the three after it need a bound mesh. They read the current rule set on each
// call, so a change through setIntegrationRuleSet shows at once, whereas a Gauss attribute was
// compared with the set in force when its accessor was made.
const OvIntegrationRule* OvpFemPhysics::elementIntegrationRule(OvCellType type) const
{
    return _mesh->elementIntegrationRule(type, _ruleSet);
}

const OvBorderIntegrationRule* OvpFemPhysics::borderIntegrationRule(OvCellType type, int border) const
{
    return _mesh->borderIntegrationRule(type, _ruleSet, border);
}

const OvBorderIntegrationRule* OvpFemPhysics::edgeIntegrationRule(OvCellType type) const
{
    return _mesh->edgeIntegrationRule(type, _ruleSet);
}

// The face matters because one cell type can have triangular and quadrilateral faces with
// different rules. The result can be null, which printParameters tests for.
const OvBorderIntegrationRule* OvpFemPhysics::faceIntegrationRule(OvCellType type, int face) const
{
    return _mesh->faceIntegrationRule(type, _ruleSet, face);
}

QString OvpFemPhysics::accessorListText(const QVector<OvValueAccessor*>& accessors) { return listText(accessors); }

QString OvpFemPhysics::accessorListText(const QVector<OvAccessorProxy*>& accessors) { return listText(accessors); }

// Finds a Gauss attribute, or defines it if it is required and create is set, and returns an
// accessor for it. A value of -1 for dimType, nlin, ncol or history makes no demand. For an
// optional attribute null means absent or unsuitable, and the caller can go on without it; for a
// required one null is an error that has been logged.
OvGaussAccessor* OvpFemPhysics::gaussAttributeAccessor(OvElementMesh* mesh, QString name,
                                                       const QString& description, LuaTable& names,
                                                       const Unit& unit, bool required, int dimType, int nlin,
                                                       int ncol, int history, bool acceptFunctions, bool create,
                                                       const QString& format, int createHistory, bool quiet) const
{
    // The table maps the name used by the physics to the name used in the model, for instance "S"
    // to "stress_old". An entry that is missing, empty or not a string keeps the given name.
    if (names.isValid()) {
        const QVariant alias = names.getField(name);
        if (alias.userType() == QMetaType::QString && !alias.toString().isEmpty())
            name = alias.toString();
    }
    const OvLogLevel level = required ? ErrorLevel : WarningLevel;
    // Quiet silences a misfit of optional attributes only; for a required one it is ignored and
    // the misfit is logged as an error.
    auto refuse = [&](const QString& what) {
        if (required || !quiet)
            logger().log(level, (required ? QStringLiteral("Required Gauss attribute '%1' (%2) ")
                                          : QStringLiteral("Gauss attribute '%1' (%2) "))
                                        .arg(description, name)
                                    + what);
        return nullptr;
    };
    const OvValueInfo* info = mesh->gaussAttributeInfo(name);
    if (info) {
        // The sizes count only once the type matches. A vector demand with nlin = 3 refuses a
        // vector of 6, while nlin = -1 takes any length.
        bool fits = dimType == -1 || info->dimType() == dimType;
        if (fits && dimType == OV_DIM_VECTOR && nlin != -1)
            fits = info->nlin() == nlin;
        // Matrix sizes are compared only when both are given, so 3 by -1 accepts any matrix.
        if (fits && dimType == OV_DIM_MATRIX && nlin != -1 && ncol != -1)
            fits = info->nlin() == nlin && info->ncol() == ncol;
        if (!fits)
            return refuse(QStringLiteral("has incorrect type.  Expecting '%1', found '%2'.")
                              .arg(OvValueInfo::dimTypeToStr(dimType, nlin, ncol), info->dimTypeStr()));
        // Values stored at the points of another rule set would not belong to the points this
        // physics integrates over. Rule sets count from 0 in the code and from 1 in the message,
        // as in the model file.
        if (info->ruleSet() != _ruleSet)
            return refuse(QStringLiteral("has incorrect rule set.  Expecting '%1', found '%2'.")
                              .arg(_ruleSet + 1)
                              .arg(info->ruleSet() + 1));
        // Keeps a caller that expects plain numbers away from an attribute that may hold a
        // function in their place.
        if (!acceptFunctions && info->canStoreFunctions())
            return refuse(QStringLiteral("can not be used since it allows user functions."));
        // The demand on an existing attribute is history; createHistory plays no part here, as it
        // applies to a newly defined one.
        if (history != -1 && history != info->history())
            return refuse(QStringLiteral("has incorrect history value. Expecting '%1', found '%2'.")
                              .arg(history)
                              .arg(info->history()));
    } else if (!required) {
        // An optional attribute that the mesh lacks is an ordinary case: nothing is logged, and
        // create has no effect.
        return nullptr;
    } else if (!create) {
        logger().log(ErrorLevel, QStringLiteral("Missing required Gauss attribute: '%1' (%2)").arg(description, name));
        return nullptr;
    } else {
        // Open demands fall back to the smallest shape: no type gives a scalar, and a vector
        // demand with nlin = -1 gets a single line.
        auto* created = new OvValueInfo(name, description, unit, OV_VK_GAUSS_ATTRIBUTE,
                                        dimType == -1 ? OV_DIM_SCALAR : OvDimType(dimType), nlin == -1 ? 1 : nlin,
                                        ncol == -1 ? 1 : ncol);
        created->setHistory(createHistory);
        // With the rule set of this physics, a later request for the same attribute passes the
        // rule set test above.
        created->setRuleSet(_ruleSet);
        int width = 0;
        char formatChar = 'f';
        int precision = 0;
        // A format text that cannot be parsed is no error; the definition then keeps the format it
        // was constructed with.
        if (OvParseUtils::parseFormat(format, &width, &formatChar, &precision))
            created->setFormat(width, formatChar, precision);
        // The mesh takes the definition only when it accepts it.
        if (!mesh->addGaussAttributeSet(created)) {
            delete created;
            logger().log(ErrorLevel,
                         QStringLiteral("Error creating required Gauss attribute: '%1' (%2)").arg(description, name));
            return nullptr;
        }
    }
    // Found and newly defined attributes meet here. A failure at this point is logged even for an
    // optional attribute with quiet set, because the attribute exists and fits.
    OvGaussAccessor* ac = createGaussAttributeAccessor(mesh, name, 0, true, unit, logger());
    if (!ac)
        logger().log(level,
                     QStringLiteral("Error retrieving an accessor for Gauss attribute '%1' (%2).").arg(description, name));
    return ac;
}

// Reads a list of group names with an optional flag, such as {"g1", "g2", disjoint = true}. An
// empty list succeeds and leaves ids as they were, so callers pass in an empty one.
bool OvpFemPhysics::loadGroupSet(LuaTable& groups, QList<int>& ids, bool& disjoint, QString& err) const
{
    LuaStackBalancer balancer(groups.env());
    disjoint = groups.getField("disjoint").toBool();
    const QStringList names = groups.toStringList();
    return names.isEmpty() || OvCellGroupSet::cellGroupIds(_mesh, names, ids, err);
}

// One body for both kinds of condition. The flag has to agree with Bc: Bc selects the map of the
// model to search, while contact selects the messages, the accessor check and the supported types.
// Without a list in the table the map gets no entries, but the accessor check still runs.
template <class Bc>
bool OvpFemPhysics::bindConditions(LuaTable& table, const char* key, QMap<QString, const Bc*>& map, bool contact)
{
    const QString kind = contact ? QStringLiteral("contact boundary condition") : QStringLiteral("boundary condition");
    LuaTable list = tableField(table, key);
    if (list.isValid()) {
        const OvModelData* model = simulationData()->modelData();
        const QStringList ids = list.toStringList();
        for (const QString& bcId : ids) {
            const Bc* bc = nullptr;
            // The branch is chosen at compile time because the other one would assign a pointer of
            // the wrong type.
            if constexpr (std::is_same_v<Bc, OvBoundaryCondition>)
                bc = model->boundaryConditions().value(bcId);
            else
                bc = model->contactBoundaryConditions().value(bcId);
            // The check script refuses unknown ids; a model built otherwise must not crash here.
            if (!bc) {
                logger().log(ErrorLevel, kPrefix + QStringLiteral("Physical method '%1' references an unknown %2 ('%3')")
                                                       .arg(id(), kind, bcId));
                return false;
            }
            // The very same mesh object is required; a condition on another mesh with equal
            // contents is refused.
            if (bc->mesh() != _mesh) {
                logger().log(ErrorLevel, kPrefix + QStringLiteral("Physics '%1' mesh is incompatible with %2 '%3' mesh.")
                                                       .arg(id(), kind, bcId));
                return false;
            }
            // The map is keyed by type, so without this test a second condition of the same type
            // would silently replace the first on insertion.
            if (map.contains(bc->type())) {
                logger().log(ErrorLevel,
                             kPrefix + QStringLiteral("Physics '%1' contains more than 1 %2 of the same type (%3).")
                                           .arg(id(), kind, bc->type()));
                return false;
            }
            map.insert(bc->type(), bc);
        }
    }
    // Runs before unsupported types are dropped, so it sees all the conditions named in the table.
    // The supported types are asked for only afterwards and may therefore depend on what was
    // loaded here.
    if (!(contact ? checkAndLoadContactBcAccessors() : checkAndLoadBcAccessors()))
        return false;
    const QStringList& supported = contact ? supportedContactBcTypes() : supportedBcTypes();
    // The iterator advances by hand: erase already returns the next entry, and a further increment
    // would skip one. The warning comes before the erase because it still reads the entry.
    for (auto it = map.begin(); it != map.end();) {
        if (supported.contains(it.key())) {
            ++it;
            continue;
        }
        logger().log(WarningLevel,
                     kPrefix + (contact ? QStringLiteral("Physics '%1', references contact BC '%2' with an unrecognized "
                                                         "type '%3'. The contact BC will be ignored.")
                                        : QStringLiteral("Physics '%1', references BC '%2' with an unrecognized type "
                                                         "'%3'. The BC will be ignored."))
                                   .arg(id(), it.value()->id(), it.key()));
        it = map.erase(it);
    }
    return true;
}

// An empty name asks for the keys of the definition itself, any other for those of one section.
// Sections other than the two load tables get no keys here; a physics that reads names from them
// has to supply these, since checkDefinitionKeys compares against this list.
QStringList OvpFemPhysics::definitionKeys(const QString& table) const
{
    // The load regions are keyed by the loads.
    if (table == QLatin1String("externalLoads") || table == QLatin1String("externalLoadRegions"))
        return supportedExternalLoads();
    if (!table.isEmpty())
        return {};
    return {QStringLiteral("id"),
            QStringLiteral("typeName"),
            QStringLiteral("type"),
            QStringLiteral("description"),
            QStringLiteral("mesh"),
            QStringLiteral("elementGroups"),
            QStringLiteral("ruleSet"),
            QStringLiteral("stateVars"),
            QStringLiteral("properties"),
            QStringLiteral("nodeAttributes"),
            QStringLiteral("gaussAttributes"),
            QStringLiteral("externalLoads"),
            QStringLiteral("externalLoadRegions"),
            QStringLiteral("boundaryConditions"),
            QStringLiteral("contactConditions"),
            QStringLiteral("discontinuitySet")};
}

// The comparison itself is done by a Lua function, which gets the table, a label for its message
// and the known keys. If it objects, its text is logged as it stands and the result is false;
// where the function does not exist, any key passes.
bool OvpFemPhysics::checkDefinitionKeys(LuaTable& definition, const QString& table)
{
    LuaEnv* env = definition.env();
    LuaStackBalancer balancer(env);
    lua_pushglobaltable(env->state());
    LuaTable globals(env, -1);
    // The model-file language names the unknown keys; a bare Lua state has none.
    static const char* const kCheck = "OrvaCheckKnownKeys";
    if (globals.getField(kCheck).userType() != qMetaTypeId<LuaFunction>())
        return true;
    LuaTable known(env);
    known.fromStringList(definitionKeys(table));
    // The label tells the user where the key stands, for example "PhysicalMethod 'heat'
    // externalLoads".
    QString section = QStringLiteral("PhysicalMethod '%1'").arg(id());
    if (!table.isEmpty())
        section += QLatin1Char(' ') + table;
    QString error;
    if (globals.callFunction(kCheck, definition.toVariant(), section, known.toVariant(), 0, error))
        return true;
    logger().log(ErrorLevel, error);
    return false;
}

// The order of the steps matters. The mesh comes first because groups, rule sets, node values and
// conditions are looked up in it or compared with it, and the rule set precedes the attributes
// because gaussAttributeAccessor checks against it. Members set before a failing step keep their
// values, so a false return leaves a partly loaded object.
bool OvpFemPhysics::loadPrivateData(LuaTable& table)
{
    LuaStackBalancer balancer(table.env());
    auto fail = [this](const QString& text) {
        logger().log(ErrorLevel, kPrefix + text);
        return false;
    };
    // Comes before any lookup, so that where the key check exists a misspelt "mesh" is reported as
    // an unknown key and not as a missing mesh.
    if (!checkDefinitionKeys(table, QString()))
        return false;

    const QString meshId = table.getField("mesh").toString();
    // The cast gives null for an unknown id as well as for a mesh of another kind, so both end in
    // the same message.
    _mesh = dynamic_cast<OvElementMesh*>(simulationData()->modelData()->meshes().value(meshId));
    if (!_mesh)
        return fail(QStringLiteral("Mesh '%1' is not an Element mesh while loading '%2' physics configuration.")
                        .arg(meshId, id()));

    // Without "elementGroups" the list stays empty and the mesh is still asked for a set, so later
    // code has a group set in either case.
    QList<int> groups;
    bool disjoint = false;
    LuaTable groupTable = tableField(table, "elementGroups");
    if (groupTable.isValid()) {
        QString err;
        if (!loadGroupSet(groupTable, groups, disjoint, err))
            return fail(QStringLiteral("Error parsing the mesh element group set while loading '%1' physics "
                                       "configuration. %2")
                            .arg(id(), err));
    }
    _groupSet = _mesh->cellGroupSet(groups, disjoint);
    if (!_groupSet)
        return fail(QStringLiteral("Error building the mesh element group set while loading '%1' physics configuration.")
                        .arg(id()));

    // The table counts from 1: 2 becomes index 1. A missing field reads as 0 and gives -1, which
    // keeps the current rule set without a word; a number beyond the last set keeps it too, but
    // with a warning.
    const int ruleSet = table.getField("ruleSet").toInt() - 1;
    if (ruleSet >= 0) {
        if (ruleSet < _mesh->numIntegrationRuleSets())
            _ruleSet = ruleSet;
        else
            logger().log(WarningLevel, kPrefix + QStringLiteral("Physics %1 specifies an invalid integration rule set. "
                                                                "The default rule set will be used instead.")
                                                     .arg(id()));
    }

    // Runs ahead of the dimension check and the accessors, so data private to the physics can
    // influence both.
    if (!checkAndLoadPrivateData(table))
        return false;
    // The dimension is the number of coordinate components: 3 lines by 1 column gives 3. Without
    // coordinate information 0 is passed, and checkMeshDimension decides whether that is
    // acceptable.
    const OvValueInfo* coordInfo = _mesh->nodeCoordInfo();
    if (!checkMeshDimension(coordInfo ? coordInfo->nlin() * coordInfo->ncol() : 0))
        return false;
    // A section that is left out does not skip its method: from here on the checks are called with
    // an invalid table, which they have to expect.
    LuaTable stateVars = tableField(table, "stateVars");
    if (!checkAndLoadDofMapping(stateVars))
        return false;
    LuaTable properties = tableField(table, "properties");
    if (!checkAndLoadPropertyAccessors(properties))
        return false;
    LuaTable nodeAttributes = tableField(table, "nodeAttributes");
    LuaTable gaussAttributes = tableField(table, "gaussAttributes");
    if (!checkAndLoadAttributeAccessors(nodeAttributes, gaussAttributes))
        return false;

    LuaTable loads = tableField(table, "externalLoads");
    if (loads.isValid()) {
        const QStringList& names = supportedExternalLoads();
        // Runs parallel to the supported names: entry i belongs to load i, and a load that the
        // table does not give keeps null.
        _loadGroupSets.fill(nullptr, names.size());
        LuaTable regions = tableField(table, "externalLoadRegions");
        for (int i = 0; i < names.size(); ++i) {
            const QString value = loads.getField(names[i]).toString();
            if (value.isEmpty())
                continue;
            // A load is given by the name of the node attribute or state variable that carries its
            // values, so that name must exist in the mesh.
            if (!_mesh->nodeValueInfo(value, -1))
                return fail(QStringLiteral("Physics '%1' references an unknown node attribute / state variable for "
                                           "external load '%2'.")
                                .arg(id(), names[i]));
            // Declared inside the loop so that the groups of one load do not carry over to the
            // next. A load without a region gets the set for an empty list.
            QList<int> loadGroups;
            bool loadDisjoint = false;
            LuaTable region = regions.isValid() ? tableField(regions, names[i].toUtf8().constData()) : LuaTable();
            if (region.isValid()) {
                QString err;
                if (!loadGroupSet(region, loadGroups, loadDisjoint, err))
                    return fail(QStringLiteral("Error parsing the '%1' external load region while loading '%2' physics "
                                               "configuration. %3")
                                    .arg(names[i], id(), err));
            }
            _loadGroupSets[i] = _mesh->cellGroupSet(loadGroups, loadDisjoint);
            if (!_loadGroupSets[i])
                return fail(QStringLiteral("Error building element group set for external load '%1' while loading "
                                           "'%2' physics configuration.")
                                .arg(names[i], id()));
        }
        if (!checkAndLoadExternalLoadAccessors(loads))
            return false;
    }

    if (!bindConditions(table, "boundaryConditions", _bcMap, false)
        || !bindConditions(table, "contactConditions", _contactBcMap, true))
        return false;

    // The set is optional: an empty id skips the lookup, but an id that is given has to exist and
    // lie on the same mesh.
    const QString setId = table.getField("discontinuitySet").toString();
    if (!setId.isEmpty()) {
        OvDiscontinuitySet* set = simulationData()->modelData()->discontinuitySets().value(setId);
        if (!set)
            return fail(QStringLiteral("Physical method '%1' references an unknown discontinuity set ('%2')")
                            .arg(id(), setId));
        if (set->mesh() != _mesh)
            return fail(QStringLiteral("Physics '%1' mesh is incompatible with discontinuity set '%2' mesh.")
                            .arg(id(), setId));
        _discontinuitySet = set;
    }
    // Called whether or not a set was named, and given the properties table for a second time.
    if (!checkAndLoadDiscontinuitySetAccessors(properties))
        return false;
    // Their names are known once the materials exist.
    for (const char* key :
         {"stateVars", "properties", "nodeAttributes", "gaussAttributes", "externalLoads", "externalLoadRegions"}) {
        // A section that is absent or not a table has no keys to compare and is passed over.
        LuaTable mapping = tableField(table, key);
        if (mapping.isValid() && !checkDefinitionKeys(mapping, QString::fromLatin1(key)))
            return false;
    }

    // One cell type that is both present in the mesh and supported is enough, so the search stops
    // there. Finding none is only a warning: the load still succeeds.
    const int* counts = _mesh->numCellTypes();
    bool covered = false;
    for (int t = 0; t < OV_NUM_CELL_TYPES && !covered; ++t)
        covered = counts[t] > 0 && supportsCellType(OvCellType(t));
    if (!covered)
        logger().log(WarningLevel, kPrefix + QStringLiteral("Physics %1 doesn't have support for any of the mesh "
                                                            "elements and therefore has no influence in the results.")
                                                 .arg(id()));
    return true;
}

// Shows what loadPrivateData resolved, with indices such as the rule set printed from 1 as in the
// model file. Without a mesh the output ends after the conditions, since the rest is read from it.
void OvpFemPhysics::printParameters(const OvLogCategory& log)
{
    OvPhysics::printParameters(log);
    OvLogIdenter indent;
    auto line = [&log](const QString& text) { log.log(InfoLevel, text); };
    line(QObject::tr("Mesh          : %1").arg(_mesh ? _mesh->id() : QString()));
    if (_groupSet && !_groupSet->cellGroups().isEmpty())
        line(QObject::tr("Cell groups   : %1%2")
                 .arg(_groupSet->cellGroupNames().join(QStringLiteral(", ")), disjointText(_groupSet)));
    QStringList loadItems;
    for (int i = 0; i < numSupportedExternalLoads(); ++i) {
        const OvCellGroupSet* set = _loadGroupSets[i];
        // Loads with no set, or with a set that names no groups, are left out of the line.
        if (set && !set->cellGroups().isEmpty())
            loadItems << QObject::tr("%1 = {%2}%3")
                             .arg(supportedExternalLoads().value(i),
                                  set->cellGroupNames().join(QStringLiteral(", ")), disjointText(set));
    }
    if (!loadItems.isEmpty())
        line(QObject::tr("Ext load grps.: %1").arg(loadItems.join(QStringLiteral(", "))));
    QStringList bcItems;
    for (auto it = _bcMap.cbegin(); it != _bcMap.cend(); ++it)
        bcItems << QStringLiteral("'%1' (%2)").arg(it.value()->id(), it.key());
    line(QObject::tr("Boundary cond.: %1").arg(bcItems.join(QStringLiteral(", "))));
    QStringList contactItems;
    for (auto it = _contactBcMap.cbegin(); it != _contactBcMap.cend(); ++it)
        contactItems << QStringLiteral("'%1' (%2)").arg(it.value()->id(), it.key());
    line(QObject::tr("Contact cond. : %1").arg(contactItems.join(QStringLiteral(", "))));
    if (_discontinuitySet)
        line(QObject::tr("Discont. set. : %1").arg(_discontinuitySet->id()));
    if (!_mesh)
        return;

    const int* counts = _mesh->numCellTypes();
    auto present = [&](int t) { return counts[t] > 0 && supportsCellType(OvCellType(t)); };
    // If the dofs can differ between elements of one type, a line per type could not describe
    // them, so the block is skipped.
    if (!dofByElement()) {
        line(QObject::tr("Dof by type   :"));
        for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
            if (!present(t))
                continue;
            const OvElementDof* map = dofMapping(OvCellType(t));
            const int numNodes = OvCellGeometry::geometryInfo(OvCellType(t))->numNodes;
            QStringList texts;
            for (int n = 0; n < numNodes; ++n) {
                QString text;
                // A node beyond the end of the map, or a type without a map, gives an empty text.
                // Dofs 0, 1 and 2 first read "0,1,2,", and chop then removes the last comma; on an
                // empty text it does nothing.
                if (map && n < map->numNodes())
                    for (int d : map->nodeDofList(n))
                        text += QString::number(d) + QLatin1Char(',');
                text.chop(1);
                texts << text;
            }
            QString dofs = texts.value(0);
            // If all nodes have the same dofs, one text stands for them: four nodes with "0,1"
            // print as "0,1". Otherwise each node is listed, as in "[Node1:0,1,2], [Node2:0,1]".
            if (texts.count(dofs) != texts.size()) {
                QStringList items;
                for (int n = 0; n < texts.size(); ++n)
                    items << QStringLiteral("[Node%1:%2]").arg(n + 1).arg(texts[n]);
                dofs = items.join(QStringLiteral(", "));
            }
            line(QStringLiteral("  %1 - %2").arg(QString::fromLatin1(OvCell::typeToStr(OvCellType(t))), -8).arg(dofs));
        }
    }
    line(QObject::tr("Rule set      : %1").arg(_ruleSet + 1));
    line(QObject::tr("Rules by type :"));
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        if (!present(t))
            continue;
        const OvCellType type = OvCellType(t);
        const OvCellGeometryInfo* geo = OvCellGeometry::geometryInfo(type);
        QString facePart;
        // The first face decides whether the type has face rules to show; null leaves the whole
        // face part out.
        if (const OvBorderIntegrationRule* face0 = faceIntegrationRule(type, 0)) {
            // With a single face type the rule of face 0 stands for all the faces.
            if (geo->numFaceTypes <= 1) {
                facePart = QObject::tr(", Face: %1 (degree: %2)").arg(face0->ruleName(), -6).arg(face0->degree());
            } else {
                QStringList names;
                QStringList degrees;
                QList<int> seen;
                for (int f = 0; f < geo->numFaces; ++f) {
                    // A face with three edges counts as a triangle and any other as a
                    // quadrilateral. A wedge with two triangles and three quadrilaterals thus
                    // yields two entries, one for each kind.
                    const int faceType = geo->faceEdges.value(f).size() == 3 ? OV_TRI_FACE : OV_QUAD_FACE;
                    const OvBorderIntegrationRule* rule = faceIntegrationRule(type, f);
                    // A face without a rule is not marked as seen, so a later face of the same
                    // kind can still provide one.
                    if (seen.contains(faceType) || !rule)
                        continue;
                    seen << faceType;
                    names << QStringLiteral("%1-%2").arg(
                        QString::fromLatin1(OvCellGeometry::faceTypeToStr(OvCellFaceType(faceType))), rule->ruleName());
                    degrees << QString::number(rule->degree());
                }
                facePart = QObject::tr(", Face: %1 (degree: %2)")
                               .arg(names.join(QStringLiteral(", ")), degrees.join(QStringLiteral(", ")));
            }
        }
        QString edgePart;
        if (const OvBorderIntegrationRule* edge = edgeIntegrationRule(type))
            edgePart = QObject::tr(", Edge: %1 (degree: %2)").arg(edge->ruleName(), -6).arg(edge->degree());
        // A type without an element rule is still listed, with an empty name and degree 0.
        const OvIntegrationRule* rule = elementIntegrationRule(type);
        line(QObject::tr("  %1 - Element: %2 (degree: %3)%4")
                 .arg(QString::fromLatin1(OvCell::typeToStr(type)), -8)
                 .arg(rule ? rule->ruleName() : QString(), -9)
                 .arg(rule ? rule->degree() : 0)
                 .arg(facePart + edgePart));
    }
}
