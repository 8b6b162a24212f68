/*
 * Offers scripts two functions, one that builds a bucket index over a mesh and one that maps
 * values from the mesh behind such an index to a destination mesh. Lua enters through call(),
 * which finds the table row and the process object and runs the method under the shared process
 * wrapper. Both methods check their arguments, refuse meshes with non-finite node coordinates and
 * only then create the class that does the work, chosen by index kind or by the type of the source
 * mesh. A script calls buildBucketIndex first and hands the result to meshMapping as its second
 * argument. Most refusals are raised as Lua errors, but a wrong type for parameters 3 to 5 of
 * meshMapping is only logged.
 */
#include "OvpMeshMapRun.h"

#include "OvpMmCellBucketIndex.h"
#include "OvpMmCellMeshMapping.h"
#include "OvpMmElementMeshMapping.h"
#include "OvpMmGaussBucketIndex.h"
#include "OvpMmNodeBucketIndex.h"
#include "OvpMmNodeMeshMapping.h"

#include "OvLuaProcessFunctions.h"
#include "OvLuaMesh.h"
#include "OvLuaMeshParam.h"
#include "OvLuaObject.h"
#include "OvLuaSpatialIndex.h"
#include "OvLuakit.h"

#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "mesh/OvElementMesh.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaFunction.h"
#include "luakit/LuaTable.h"
#include "luakit/LuaTraverse.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace {

// The context has to equal the one used in the translation files; otherwise Qt finds no entry and
// returns the source text.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvpMeshMapRun", text);
}

// Table and function values of the map refer to Lua through env, so env
// must outlive the map: freeing them reaches back into it.
QVariantMap optionTable(LuaEnv& env, int index)
{
    QVariantMap map;
    // Anything but a table, a missing argument included, leaves the map empty, which callers take
    // as no options given.
    if (lua_istable(env.state(), index))
        LuaTable(&env, index).traverse(LuaTraverseQVariantMap(map));
    return map;
}

// Value names: a table of texts, one text (or number), or nothing; false for anything else.
bool nameList(lua_State* L, int index, QStringList& names)
{
    // lua_type tells numbers from strings, which lua_isstring would not. For nil or a missing
    // argument names stays as the caller passed it, and both callers pass an empty list.
    switch (lua_type(L, index)) {
    case LUA_TTABLE: {
        LuaEnv env(L);
        names = LuaTable(&env, index).toStringList();
        return true;
    }
    case LUA_TSTRING:
    case LUA_TNUMBER:
        names = QStringList{OvLuakit::toText(L, index)};
        return true;
    case LUA_TNIL:
    case LUA_TNONE:
        return true;
    default:
        return false;
    }
}

// Coordinates set by a script after loading may be NaN or infinite.
void requireFiniteNodes(lua_State* L, const OvMesh* mesh, const QString& callName)
{
    const std::unique_ptr<OvValueAccessor> coords(mesh->nodeCoordAccessor(Unit(), mesh->logger()));
    // A mesh that yields no accessor counts as having no bad node. The index found is zero-based,
    // so the message adds one: index 0 is reported as node 1.
    const int bad = coords ? OvpMmBucketIndex::nonFiniteNode(coords.get()) : -1;
    if (bad >= 0)
        OvLuakit::raise(L, tr("Non-finite point coordinate in call to %1: node %2 of mesh '%3'.")
                               .arg(callName)
                               .arg(bad + 1)
                               .arg(mesh->id()));
}

// Used only in the message for a refused interpType; the check itself is strToInterpolatorType, so
// a method added there has to be added here by hand.
const char* const interpNames = "nn, idw, mls, shape, lshape, default";

// The option table of meshMapping, checked key by key: a value of the wrong
// kind raises, an unknown key is logged and ignored. interpType becomes its
// code.
QVariantMap mappingOptions(LuaEnv& env, int index, const QString& callName, const OvLogCategory& logger)
{
    lua_State* L = env.state();
    enum Kind { Bool, Number, Integer, Method, Any };
    // Each key with the kind of value it takes. A key without a row here is reported as unknown,
    // and Any, used for interpParam, lets the value through unchecked.
    static const struct {
        const char* key;
        Kind kind;
    } known[] = {{"noDataMode", Bool}, {"noDataValue", Number}, {"noDataEps", Number},  {"state", Integer},
                 {"activeOnly", Bool}, {"info", Bool},          {"interpType", Method}, {"interpParam", Any},
                 {"nworkers", Integer}, {"ntasks", Integer}};
    QVariantMap options = optionTable(env, index);
    // Tables and functions have no useful text form, so the message names their kind; texts,
    // numbers and booleans are shown as given. The raise does not return, so the loop below never
    // goes on with a refused value.
    const auto invalid = [&](const QString& key, const QVariant& value, const char* expected) {
        const int type = value.userType();
        const QString shown = type == qMetaTypeId<LuaTable>()      ? QStringLiteral("table")
                              : type == qMetaTypeId<LuaFunction>() ? QStringLiteral("function")
                              : type == QMetaType::QString || type == QMetaType::Double || type == QMetaType::Bool
                                  ? value.toString()
                                  : QString::fromLatin1(value.typeName());
        OvLuakit::raise(L, tr("Invalid value '%1' for option '%2' in call to %3: expected %4.")
                               .arg(shown, key, callName, QLatin1String(expected)));
    };
    for (auto it = options.begin(); it != options.end(); ++it) {
        const auto* k = std::find_if(std::begin(known), std::end(known),
                                     [&](const auto& entry) { return it.key() == QLatin1String(entry.key); });
        if (k == std::end(known)) {
            OV_LOG(logger, WarningLevel,
                   tr("Unknown option '%1' ignored in call to %2.").arg(it.key(), callName));
            continue;
        }
        const QVariant& v = it.value();
        // Numbers are expected as doubles, so a numeric text such as '5' is refused here, although
        // Lua itself would convert it.
        const bool number = v.userType() == QMetaType::Double;
        switch (k->kind) {
        case Bool:
            if (v.userType() != QMetaType::Bool)
                invalid(it.key(), v, "true or false");
            break;
        case Number:
            if (!number || !std::isfinite(v.toDouble()))
                invalid(it.key(), v, "a number");
            break;
        case Integer: {
            const double d = v.toDouble();
            // 2.5 differs from its truncation and is refused. NaN is refused too, since it is
            // unequal even to itself, while infinity equals its own truncation and is caught by
            // the range test. The limit is the largest 32-bit int, on both sides of zero.
            if (!number || d != std::trunc(d) || std::fabs(d) > 2147483647.0)
                invalid(it.key(), v, "an integer");
            break;
        }
        case Method:
            // A negative code means the name is unknown. The type test comes first, so only texts
            // are looked up.
            if (v.userType() != QMetaType::QString ||
                OvInterpolator::strToInterpolatorType(v.toString(), false) < 0)
                invalid(it.key(), v, interpNames);
            break;
        case Any:
            break;
        }
    }
    // Done after the loop, which still needs the text to check it. The entry is written even if
    // the script gave no interpType, so the returned map holds a code under this key in either
    // case.
    options.insert(QStringLiteral("interpType"),
                   OvInterpolator::strToInterpolatorType(options.value(QStringLiteral("interpType")).toString(), false));
    return options;
}

}  // namespace

// No length is passed along with this table, so the null row has to stay last. The name of a row
// is both what scripts call and what the wrapper receives for the call.
const OvpMeshMapRun::Function OvpMeshMapRun::functions[] = {
    {"buildBucketIndex", &OvpMeshMapRun::buildBucketIndex},
    {"meshMapping", &OvpMeshMapRun::meshMapping},
    {nullptr, nullptr},
};

OvpMeshMapRun::OvpMeshMapRun(OvSimulationData* simulationData, const QString& id, const QString& description,
                             const OvLogCategory& logger)
    : OvProcess(simulationData, id, description, logger)
{
}

void OvpMeshMapRun::loadFunctions(LuaTable& table)
{
    // Passing this lets call() get the object back from the Lua state, so the process has to
    // outlive any script that can still call these functions.
    OvLuaProcessFunctions::registerAll(table, functions, this, logger(), &OvpMeshMapRun::call);
}

QStringList OvpMeshMapRun::functionList()
{
    return OvLuaProcessFunctions::names(functions);
}

int OvpMeshMapRun::call(lua_State* L)
{
    // The casts must match what registerAll was given: a row of functions and this class. The
    // method runs inside the lambda, so the wrapper surrounds all of it, argument checks included.
    const auto* f = static_cast<const Function*>(OvLuaProcessFunctions::entry(L));
    auto* process = static_cast<OvpMeshMapRun*>(OvLuaProcessFunctions::process(L));
    return OvLuaProcessFunctions::run(L, QLatin1String(f->name), f->name, [&] { return (process->*(f->method))(L); });
}

int OvpMeshMapRun::buildBucketIndex(lua_State* L)
{
    const QString callName = QStringLiteral("%1.buildBucketIndex()").arg(QLatin1String(pluginType()));
    OvMesh* mesh = luaMeshParam<OvMesh, OvLuaMesh>(L, 1, simulationData()->modelData(), callName);
    const QString kindName = QString::fromUtf8(luaL_checkstring(L, 2));
    const int kind = OvpMmBucketIndex::strToBucketType(kindName);
    if (kind < 0)
        OvLuakit::raise(L, tr("Invalid bucket type in call to %1.buildBucketIndex").arg(QLatin1String(pluginType())));
    // Either cast yields null if the mesh is not of that type. That matters only for the kind that
    // needs it; a node index works on any mesh.
    auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh);
    auto* elementMesh = dynamic_cast<OvElementMesh*>(mesh);
    // Raised, not only logged: a nil index fails later, far from the cause.
    if (kind == OvpMmBucketIndex::CellType && !cellMesh)
        OvLuakit::raise(L, tr("Cell mesh required in call to %1.buildBucketIndex").arg(QLatin1String(pluginType())));
    if (kind == OvpMmBucketIndex::GaussType && !elementMesh)
        OvLuakit::raise(L,
                        tr("Element mesh required in call to %1.buildBucketIndex").arg(QLatin1String(pluginType())));
    requireFiniteNodes(L, mesh, callName);
    // Declared before options, so it is destroyed after them, as optionTable requires.
    LuaEnv env(L);
    const QVariantMap options = optionTable(env, 3);
    QString error;
    OvSpatialIndex* made = nullptr;
    // A generic lambda, so that each index is checked and deleted through its own class. The error
    // text is copied before the delete, and made stays null on failure.
    const auto finish = [&](auto* index) {
        if (index->isBuilt()) {
            made = index;
        } else {
            error = index->buildError();
            delete index;
        }
    };
    // The checks above guarantee a non-null cellMesh or elementMesh for the branch that uses it.
    // The last branch takes whatever kind is left, so a new kind needs a branch of its own.
    if (kind == OvpMmBucketIndex::NodeType)
        finish(new OvpMmNodeBucketIndex(simulationData(), mesh, logger(), options));
    else if (kind == OvpMmBucketIndex::CellType)
        finish(new OvpMmCellBucketIndex(simulationData(), cellMesh, logger(), options));
    else
        finish(new OvpMmGaussBucketIndex(simulationData(), elementMesh, logger(), options));
    if (!made)
        OvLuakit::raise(L, error);
    OvLuaObject::pushNew(L, new OvLuaSpatialIndex(made, true, logger()));
    return 1;
}

int OvpMeshMapRun::meshMapping(lua_State* L)
{
    const QString callName = QStringLiteral("%1.meshMapping()").arg(QLatin1String(pluginType()));
    OvMesh* dstMesh = luaMeshParam<OvMesh, OvLuaMesh>(L, 1, simulationData()->modelData(), callName);
    // Borrowed from the Lua object in argument 2, which stays on the stack and so can not be
    // collected during the call.
    const OvSpatialIndex* index = OvLuaObject::checkObject<OvLuaSpatialIndex>(L, 2)->index();

    QStringList nodeValues, gaussValues;
    if (!nameList(L, 3, nodeValues)) {
        OV_LOG(logger(), ErrorLevel, tr("Parameter 3 in call to %1 should be a string, a table or nil.").arg(callName));
        return 0;
    }
    if (!nameList(L, 4, gaussValues)) {
        OV_LOG(logger(), ErrorLevel, tr("Parameter 4 in call to %1 should be a string, a table or nil.").arg(callName));
        return 0;
    }
    QList<bool> dstIsGauss;
    if (lua_istable(L, 5)) {
        LuaEnv env(L);
        dstIsGauss = LuaTable(&env, 5).toBoolList();
    } else if (lua_isboolean(L, 5)) {
        // A single boolean stands for one flag, not for all values, so it is enough only if one
        // value is mapped.
        dstIsGauss.append(lua_toboolean(L, 5));
    } else if (!lua_isnoneornil(L, 5)) {
        OV_LOG(logger(), ErrorLevel, tr("Parameter 5 in call to %1 should be a bool, a table or nil.").arg(callName));
        return 0;
    }
    const int numValues = nodeValues.size() + gaussValues.size();
    // Two node names and one Gauss name need three flags. Surplus flags are accepted, and with no
    // names at all the parameter may be left out.
    if (dstIsGauss.size() < numValues)
        OvLuakit::raise(L, tr("Parameter 5 in call to %1 should give one flag per source value (%2 expected).")
                               .arg(callName)
                               .arg(numValues));

    LuaEnv env(L);
    QVariantMap options;
    // Without a table the map stays empty and lacks even the interpType entry that mappingOptions
    // adds.
    if (lua_istable(L, 6))
        options = mappingOptions(env, 6, callName, logger());
    QMap<QString, QString> dstNames;
    if (lua_istable(L, 7))
        LuaTable(&env, 7).traverse(LuaTraverseQStringMap(dstNames));

    const OvMesh* srcMesh = index->mesh();
    const bool cellSource = dynamic_cast<const OvCellMesh*>(srcMesh);
    // A source with cells needs an index that finds the containing cell; for a source without
    // cells the nearest node will do. The null test comes first and also protects the uses of
    // srcMesh below, since the cast above simply gives false for a null mesh.
    const bool fits = srcMesh && (index->hasCapability(QStringLiteral("containingCell")) ||
                                  (!cellSource && index->hasCapability(QStringLiteral("nearestNode"))));
    if (!fits)
        OvLuakit::raise(L, tr("Spatial index of kind '%1' can not serve this mapping in call to %2.")
                               .arg(QLatin1String(index->pluginType()), callName));

    // The source is checked again although buildBucketIndex did so, because a script may have
    // changed the coordinates since the index was built.
    requireFiniteNodes(L, srcMesh, callName);
    requireFiniteNodes(L, dstMesh, callName);

    std::unique_ptr<OvpMmMeshMapping> mapping;
    // Goes from the most general source to the most specific: no cells, cells without elements,
    // elements. Declared after env and options, the mapping is also destroyed before them.
    if (!cellSource)
        mapping.reset(new OvpMmNodeMeshMapping(simulationData(), dstMesh, index, nodeValues, gaussValues, dstIsGauss,
                                               dstNames, logger(), options));
    else if (!dynamic_cast<const OvElementMesh*>(srcMesh))
        mapping.reset(new OvpMmCellMeshMapping(simulationData(), dstMesh, index, nodeValues, gaussValues, dstIsGauss,
                                               dstNames, logger(), options));
    else
        mapping.reset(new OvpMmElementMeshMapping(simulationData(), dstMesh, index, nodeValues, gaussValues,
                                                  dstIsGauss, dstNames, logger(), options));
    if (mapping->generate())
        return 0;
    // The text is copied out of the mapping first, because the mapping is released before the
    // error is raised.
    const QString error =
        mapping->error().isEmpty() ? tr("Mesh mapping failed in call to %1.").arg(callName) : mapping->error();
    mapping.reset();
    OvLuakit::raise(L, error);
}
