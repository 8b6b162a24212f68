/*
 * Runs material functions written in Lua and serves their input fields on demand. The metadata
 * step turns the user's tables into value descriptions and name-to-index maps, which the getters
 * later use to find the material's accessors. For each call, prepareUserMethodCall puts the
 * function, an input table and an output table on the Lua stack; a field missing from the input is
 * fetched by indexMM, and call() runs the function and stores what it wrote to the output. Call
 * data and the names read so far are kept per thread slot.
 */
#include "materials/OvpFemPhysicsCommonLuaMaterialImp.h"

#include "materials/OvpFemPhysicsCommonMaterial.h"
#include "physics/OvpFemMetaTypes.h"
#include "physics/OvpFemPhysicsCommon.h"

#include "interpolator/OvNodeToElementPointInterpolator.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvPluginData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "thread/OvThreadManager.h"

#include "OvLuaGuard.h"
#include "OvLuaMatrix.h"
#include "OvLuaValueAccessor.h"
#include "OvLuakit.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaFunction.h"
#include "luakit/LuaProxy.h"

#include <lauxlib.h>
#include <lua.h>

#include <functional>

namespace {

using Common = OvpFemPhysicsCommon;

// A Lua value that only C++ can make (an element or accessor object): pushed
// by the function it holds.
struct LuaPush {
    // Expected to leave one value on the stack. pushValue adds a nil if it leaves none, so that
    // the caller's stack positions still hold.
    std::function<void(lua_State*)> push;
};

}  // namespace

// The macro specializes a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed and opened again around it.
Q_DECLARE_METATYPE(LuaPush)

namespace {

const char* const kTableNames[] = {"properties", "nodeAttributes", "gaussAttributes", "geometry"};

// The Lua matrix object a variant holds, or null.
OvLuaMatrix* luaMatrix(const QVariant& v)
{
    // Lua objects travel in a variant as void pointers to LuaProxy::Base. The cast must go back to
    // exactly that type first; only then can dynamic_cast tell a matrix from another object.
    if (v.userType() != QMetaType::VoidStar)
        return nullptr;
    return dynamic_cast<OvLuaMatrix*>(static_cast<LuaProxy::Base*>(v.value<void*>()));
}

// Leaves one new value on the stack for each kind of variant, which the callers' relative indexes
// such as -2 depend on. Lists are handled by recursion, so a list of matrices becomes a Lua table
// of matrices.
void pushValue(lua_State* L, const QVariant& v, const OvLogCategory& logger)
{
    if (v.userType() == qMetaTypeId<arma::Mat<double>>()) {
        OvLuaMatrix::push(L, arma::Mat<double>(v.value<arma::Mat<double>>()), logger);
    } else if (v.userType() == qMetaTypeId<LuaPush>()) {
        const int top = lua_gettop(L);
        v.value<LuaPush>().push(L);
        if (lua_gettop(L) == top)
            lua_pushnil(L);
    } else if (v.userType() == QMetaType::QVariantList) {
        const QVariantList list = v.toList();
        lua_createtable(L, list.size(), 0);
        for (int i = 0; i < list.size(); ++i) {
            pushValue(L, list[i], logger);
            // Lua sequences start at 1. The value just pushed is on top and the table is below it
            // at -2.
            lua_rawseti(L, -2, i + 1);
        }
    } else {
        switch (v.userType()) {
        // A getter's answer for a field that exists but has no value here.
        case QMetaType::Nullptr: lua_pushnil(L); break;
        case QMetaType::Bool: lua_pushboolean(L, v.toBool()); break;
        case QMetaType::Int: lua_pushinteger(L, v.toInt()); break;
        case QMetaType::QString: OvLuakit::pushText(L, v.toString()); break;
        default: lua_pushnumber(L, v.toDouble()); break;
        }
    }
}

// A number, or an nlin x ncol matrix copy of the value.
QVariant valueToVariant(const OvValueInfo* info, const double* x)
{
    // A scalar becomes a plain number, not a 1 x 1 matrix, so Lua code can calculate with it
    // directly. Otherwise x must hold nlin * ncol values in column order, and they are copied.
    if (info->isScalar())
        return x[0];
    return QVariant::fromValue(arma::Mat<double>(x, info->nlin(), info->ncol()));
}

// Code of a dimension text: "n" -1, "d" -2, "d2" -3, else its number.
int dimCode(const QString& text)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("n"))
        return -1;
    if (t == QLatin1String("d"))
        return -2;
    if (t == QLatin1String("d2"))
        return -3;
    // Text that is not a number gives 0.
    return t.toInt();
}

// Reads one dimension: dimType 0 is a scalar, 1 a vector, 2 a matrix. "3xd" gives type 2 with dim1
// = 3 and dim2 = -2, "d" gives type 1 with dim1 = -2, the number 6 gives type 1 with dim1 = 6, and
// "s" or a missing field gives a scalar.
Common::ValueType parseOneDim(const QVariant& v)
{
    Common::ValueType t;
    if (!v.isValid()) {
        t.dimType = 0;
    } else if (v.userType() == QMetaType::QString) {
        const QString s = v.toString();
        const int x = s.indexOf(QLatin1Char('x'));
        if (x >= 0) {
            t.dimType = 2;
            t.dim1 = dimCode(s.left(x));
            t.dim2 = dimCode(s.mid(x + 1));
        } else if (s.trimmed() == QLatin1String("s")) {
            t.dimType = 0;
        } else {
            t.dimType = 1;
            t.dim1 = dimCode(s);
        }
    } else {
        t.dimType = 1;
        t.dim1 = int(v.toDouble());
    }
    return t;
}

// A list names several accepted types, one per item. A field that is missing still gives one type,
// the scalar, while an empty list gives none.
QList<Common::ValueType> parseDimField(const QVariant& v)
{
    QList<Common::ValueType> types;
    if (v.userType() == QMetaType::QVariantList) {
        for (const QVariant& item : v.toList())
            types << parseOneDim(item);
    } else {
        types << parseOneDim(v);
    }
    return types;
}

int opCode(const QVariant& v)
{
    // The position in the list is the code handed to RequiredIf, so entries must not be reordered:
    // "lt" is 2 and "exists" is 6. Unknown text gives 0, the same as "eq".
    static const QStringList ops{"eq", "neq", "lt", "lte", "gt", "gte", "exists", "not_exists", "or", "and"};
    const int i = ops.indexOf(v.toString().toLower());
    return i < 0 ? 0 : i;
}

// Reads a condition in one of three shapes. A missing field or a boolean gives Always or Never; a
// list starting with text tests one source; a list starting with another condition joins two of
// them. {{"properties", "a", "exists"}, "and", {"dimension", "eq", 3}} recurses into both sides
// and joins them with code 9.
Common::RequiredIf parseRequiredField(const QVariant& v)
{
    using R = Common::RequiredIf;
    if (!v.isValid())
        return R(R::Always);
    if (v.userType() == QMetaType::Bool)
        return R(v.toBool() ? R::Always : R::Never);
    const QVariantList r = v.toList();
    const QVariant r1 = r.value(0);
    if (r1.userType() == QMetaType::QString) {
        const QString source = r1.toString();
        // The dimension has no field name, so the operator and the value stand one place earlier
        // than for other sources. For those, a value to compare with is read only for attributes.
        if (source == QLatin1String("dimension"))
            return R(source, QString(), opCode(r.value(1)), r.value(2));
        return R(source, r.value(1).toString(), opCode(r.value(2)),
                 source == QLatin1String("attributes") ? r.value(3) : QVariant());
    }
    // A third item that is missing reads as Always.
    return R(parseRequiredField(r1), opCode(r.value(1)), parseRequiredField(r.value(2)));
}

// Turns one entry of a user table into a description whose id is its position p in the list. An
// entry with a refid only points to another entry and carries a state and a lock; it gets no name,
// unit or dimension here.
Common::Value loadEntryData(int p, const QVariantMap& entry, QMap<QString, int>& indexMap)
{
    Common::Value v;
    v.id = p;
    const QString name = entry.value("id").toString();
    const QString refid = entry.value("refid").toString();
    if (!refid.isEmpty()) {
        v.required = Common::RequiredIf(Common::RequiredIf::Always);
        // The map holds only the entries read so far, so a refid must name an earlier one;
        // otherwise the reference is -1.
        v.refId = indexMap.value(refid, -1);
        // Numeric strings read as their integer.
        v.state = entry.value("state").toInt();
        v.locked = entry.contains("locked") ? entry.value("locked").toBool() : true;
    } else {
        v.name = name;
        v.description = entry.value("description").toString();
        v.unit = entry.value("unit").toString();
        // Left out, functions are allowed and the history is -1. These settings belong to the
        // entry as a whole and are copied to each of its accepted types.
        const bool functions = entry.contains("functions") ? entry.value("functions").toBool() : true;
        const int history = entry.contains("history") ? entry.value("history").toInt() : -1;
        const QString format = entry.value("format").toString();
        v.types = parseDimField(entry.value("dim"));
        for (Common::ValueType& t : v.types) {
            t.functions = functions;
            t.history = history;
            t.format = format;
        }
        v.required = parseRequiredField(entry.value("required"));
    }
    // A name used twice leads to the later entry, since insert replaces the earlier position.
    indexMap.insert(name, p);
    return v;
}

const OvpFemPhysicsCommonLuaMaterialImp* impOf(const void* context)
{
    // The context of the four built-in tables is the this pointer stored by materialMetaDataMap. A
    // void pointer must be cast back to the type it came from, so that code has to keep passing
    // the Imp itself.
    return static_cast<const OvpFemPhysicsCommonLuaMaterialImp*>(context);
}

}  // namespace

// The numbers are the case labels in getGeometryValue; a new field needs an entry here and a case
// there.
const QMap<QString, int> OvpFemPhysicsCommonLuaMaterialImp::_geometryFieldsMap = {
    {"elemId", 0}, {"elem", 1},         {"type", 2},       {"ip", 3},         {"coord", 4},
    {"clength", 5}, {"cdim", 6},        {"nodeAccessor", 7}, {"nodeMatrix", 8}, {"N", 9}};

// One slot per worker thread plus one more: 8 workers give 9 slots, and no workers still give one.
// The arrays are sized from _numSlots, so that member has to be declared before them.
OvpFemPhysicsCommonLuaMaterialImp::OvpFemPhysicsCommonLuaMaterialImp(const OvPluginData* pluginData,
                                                                     OvpFemPhysicsCommonMaterial* material)
    : _pluginData(pluginData), _material(material),
      _numSlots(std::max(OvThreadManager::maxWorkerThreads(), 0) + 1),
      _callData(new CallSlot[_numSlots]), _usedNames(new NameSlot[_numSlots])
{
}

OvpFemPhysicsCommonLuaMaterialImp::~OvpFemPhysicsCommonLuaMaterialImp()
{
    // A call stays prepared after it has run so that its output can be read, which leaves the last
    // one of each slot to be cleaned up here.
    for (int i = 0; i < _numSlots; ++i)
        if (_callData[i].data._prepared)
            _callData[i].data.cleanup();
}

// Gives each thread its own call data and used names, which are therefore accessed without a lock.
// An id outside 0 .. _numSlots - 1 maps to slot 0.
int OvpFemPhysicsCommonLuaMaterialImp::slotIndex() const
{
    const int id = OvThreadManager::currentId();
    return id >= 0 && id < _numSlots ? id : 0;
}

// Builds the description on the first call and returns the cached one later. It also fills the
// index maps and table records that prepareUserMethodCall and the getters read, so it has to run
// before the first user call, and before several threads share the material.
const QMap<QString, QVariant>* OvpFemPhysicsCommonLuaMaterialImp::materialMetaDataMap()
{
    if (_metaDataMap)
        return _metaDataMap.get();
    OvpFemPhysicsCommon::registerMetaTypes();
    _metaDataMap.reset(new QMap<QString, QVariant>);
    const QVariantMap user = _pluginData ? _pluginData->value("metadataMap").toMap() : QVariantMap();
    loadTableData(user, "properties", _propertyIndex, nullptr, false);
    loadTableData(user, "nodeAttributes", _nodeAttrIndex, &_nodeAttrInterp, false);
    loadTableData(user, "gaussAttributes", _gaussAttrIndex, nullptr, true);
    // A table without entries keeps its record unset and is then left out of the function's input.
    // Geometry needs no user data and is set in each case. Of these tables only the Gauss
    // attributes have a setter, so only they can be written back.
    if (!_propertyIndex.isEmpty())
        _propertyTable = {"properties", &getPropertyValue, nullptr, this};
    if (!_nodeAttrIndex.isEmpty())
        _nodeAttrTable = {"nodeAttributes", &getNodeAttrValue, nullptr, this};
    if (!_gaussAttrIndex.isEmpty())
        _gaussAttrTable = {"gaussAttributes", &getGaussAttrValue, &setGaussAttrValue, this};
    _geometryTable = {"geometry", &getGeometryValue, nullptr, this};
    return _metaDataMap.get();
}

// Reads one user table in a single pass, so that position p means the same entry in the value
// list, the index map and the interpolation list. A missing or empty table adds nothing to the
// description.
void OvpFemPhysicsCommonLuaMaterialImp::loadTableData(const QVariantMap& user, const char* key,
                                                      QMap<QString, int>& indexMap,
                                                      QVector<QPair<OvInterpolatorType, QVariant>>* interp,
                                                      bool saved)
{
    const QVariantList list = user.value(key).toList();
    if (list.isEmpty())
        return;
    Common::ValueList values;
    Common::IntList savedList;
    for (int p = 0; p < list.size(); ++p) {
        const QVariantMap entry = list[p].toMap();
        values << loadEntryData(p, entry, indexMap);
        if (interp) {
            // Appended for references as well, since getNodeAttrValue looks the setting up by
            // position. A negative code, as for an unknown name, falls back to the default
            // interpolation.
            const int type = OvInterpolator::strToInterpolatorType(entry.value("interpType").toString(), true);
            interp->append(qMakePair(type < 0 ? OV_INTERP_DEFAULT : OvInterpolatorType(type),
                                     entry.value("interpParam")));
        }
        if (saved && entry.value("saved").toBool())
            savedList << p;
    }
    _metaDataMap->insert(key, QVariant::fromValue(values));
    if (!savedList.isEmpty()) {
        _metaDataMap->insert("savedGaussAttributes", QVariant::fromValue(savedList));
        _metaDataMap->insert("savedGaussAttributesPrefix", user.value("savedGaussAttributesPrefix"));
    }
}

// ---- calls ----

OvpFemPhysicsCommonLuaMaterialImp::CallData* OvpFemPhysicsCommonLuaMaterialImp::prepareUserMethodCall(
    const QString& methodName, const OvElement* element, int ipIndex, const arma::Col<double>* naturalCoord,
    const char* extraName, Getter extraGetter, Setter extraSetter, const void* extraContext) const
{
    CallData& d = _callData[slotIndex()].data;
    // A material function calling back into a material on its own thread
    // would overwrite the running call's tables.
    if (d._inCall) {
        _material->logger().log(ErrorLevel, QStringLiteral("Lua material function '%1' can not run while another "
                                                           "call is active on the same thread.")
                                                .arg(methodName));
        return nullptr;
    }
    // The tables of the previous call on this thread are released only now, which is what keeps
    // its output readable after call() returns.
    if (d._prepared)
        d.cleanup();
    // A missing function is returned as null without a log entry, so the caller can decide whether
    // the function was optional.
    LuaFunction* function = _pluginData ? _pluginData->luaFunction(methodName) : nullptr;
    if (!function || !function->env())
        return nullptr;
    d._method = methodName;
    d._function = function;
    d._element = element;
    d._ipIndex = ipIndex;
    d._naturalCoord = naturalCoord;
    d._imp = this;
    d._extraTable = {extraName, extraGetter, extraSetter, extraContext};
    // The position is the kind number stored in each input table as __tableType. storeOutputs
    // relies on 2 being the Gauss attributes and 4 the caller's extra table, so the order is
    // fixed.
    const TableAccess* tables[5] = {_propertyTable.name ? &_propertyTable : nullptr,
                                    _nodeAttrTable.name ? &_nodeAttrTable : nullptr,
                                    _gaussAttrTable.name ? &_gaussAttrTable : nullptr,
                                    _geometryTable.name ? &_geometryTable : nullptr,
                                    extraName ? &d._extraTable : nullptr};
    std::copy(tables, tables + 5, d._tables);

    LuaEnv* env = function->env();
    lua_State* L = env->state();
    // Taken before anything is pushed, so that cleanup can drop all that this call adds.
    d._luaTop = lua_gettop(L);
    // The function must lie below its two arguments, the input and then the output table, as
    // doCall expects them on the stack.
    function->push();
    lua_newtable(L);
    const int input = lua_gettop(L);
    lua_newtable(L);
    // The metatable's __index function finds this call through a raw pointer. That works because
    // the call data sits in the slot array and does not move.
    lua_pushlightuserdata(L, &d);
    lua_pushcclosure(L, &CallData::indexMM, 1);
    lua_setfield(L, -2, "__index");
    const int metatable = lua_gettop(L);
    const QSet<QString>* used = _usedNames[slotIndex()].names;
    for (int kind = 0; kind < 5; ++kind) {
        const TableAccess* t = d._tables[kind];
        if (!t)
            continue;
        lua_newtable(L);
        // Without a getter the table is passed empty and without a metatable, so reading an unset
        // field gives nil instead of an error.
        if (t->getter) {
            // indexMM reads this field through a normal lookup, so it must really be in the table;
            // otherwise that lookup would start indexMM again.
            lua_pushinteger(L, kind);
            lua_setfield(L, -2, "__tableType");
            lua_pushvalue(L, metatable);
            lua_setmetatable(L, -2);
            // Names read before on this thread are there before the function runs.
            for (const QString& name : used[kind]) {
                const QVariant v = t->getter(name, t->context, element, ipIndex, naturalCoord, _material->logger());
                // A name learned on another element may have no value on this one. It is skipped
                // here, and the function fails only if it really reads it.
                if (!v.isValid())
                    continue;
                pushValue(L, v, _material->logger());
                lua_setfield(L, -2, name.toUtf8().constData());
            }
        }
        lua_setfield(L, input, t->name);
    }
    // Removes the metatable, which the input tables now refer to themselves. The output table then
    // lands directly above the input, at input + 1.
    lua_pop(L, 1);
    lua_newtable(L);
    // Ready-made empty tables let the function assign a field without creating the table first.
    // They have no metatable, so a misspelled name is noticed only when storeOutputs runs.
    if (d._tables[2]) {
        lua_newtable(L);
        lua_setfield(L, -2, "gaussAttributes");
    }
    if (extraName) {
        lua_newtable(L);
        lua_setfield(L, -2, extraName);
    }
    d._input = LuaTable(env, input, true);
    d._output = LuaTable(env, input + 1, true);
    d._prepared = true;
    return &d;
}

// Lua calls this when a field is not yet in an input table. Reading properties.a finds kind 0,
// asks getPropertyValue for "a", and stores the answer in the table, so a second read in the same
// call does not come back here.
int OvpFemPhysicsCommonLuaMaterialImp::CallData::indexMM(lua_State* L)
{
    auto* d = static_cast<CallData*>(lua_touserdata(L, lua_upvalueindex(1)));
    return OvLuaGuard::run(L, "indexMM", [L, d]() -> int {
        lua_getfield(L, 1, "__tableType");
        const int kind = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        const TableAccess* t = kind >= 0 && kind < 5 ? d->_tables[kind] : nullptr;
        const QString key = OvLuakit::toText(L, 2);
        const OvLogCategory& logger = d->_imp->_material->logger();
        const QVariant v = t && t->getter
                               ? t->getter(key, t->context, d->_element, d->_ipIndex, d->_naturalCoord, logger)
                               : QVariant();
        // An invalid variant means that there is no such field or no value to give, and it ends
        // the Lua function with an error. A getter that wants Lua to see nil must return a
        // null-pointer variant instead.
        if (!v.isValid())
            OvLuakit::raise(L, QStringLiteral("Error: Unknown field '%1.%2' for user material method '%3' input data.")
                                   .arg(QString::fromLatin1(t ? t->name : "?"), key, d->_method));
        // Remembered per thread and kind, so the next prepared call loads this field in advance
        // and avoids the detour through the metatable.
        d->_imp->_usedNames[d->_imp->slotIndex()].names[kind].insert(key);
        pushValue(L, v, logger);
        // With the value on top, the key and a copy of the value are pushed and then consumed by
        // rawset. The original stays on the stack as the one result.
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
        return 1;
    });
}

// Runs the prepared function with 2 arguments and no return values: results come back only through
// the output table. If the function fails, the error is logged and no output is stored. A single
// value that cannot be stored gives a warning, and the call still succeeds.
bool OvpFemPhysicsCommonLuaMaterialImp::CallData::call()
{
    LuaEnv* env = _function->env();
    QString error;
    // Set only while Lua runs. It makes prepareUserMethodCall refuse a nested call on this thread,
    // which would otherwise replace the tables in use.
    _inCall = true;
    const bool ok = LuaFunction::doCall(env, 2, 0, error);
    _inCall = false;
    if (!ok) {
        _imp->_material->logger().log(ErrorLevel,
                                      QStringLiteral("Error executing Lua material function '%1': %2.").arg(_method, error));
        return false;
    }
    storeOutputs(2);
    storeOutputs(4);
    return true;
}

void OvpFemPhysicsCommonLuaMaterialImp::CallData::storeOutputs(int kind)
{
    const TableAccess* t = _tables[kind];
    if (!t || !t->setter)
        return;
    // Restores the stack height on each way out, including the early return below.
    LuaStackBalancer balancer(_output.env());
    const QVariant sub = _output.getField(t->name);
    // The function may have overwritten the field with something else; then there is nothing to
    // store.
    if (sub.userType() != qMetaTypeId<LuaTable>())
        return;
    const OvLogCategory& logger = _imp->_material->logger();
    sub.value<LuaTable>().traverse([&](const QVariant& key, const QVariant& value) {
        const QString name = key.toString();
        // The callback returns true on success and after a warning alike, so one refused value
        // does not keep the remaining ones from being stored.
        if (t->setter(name, t->context, _element, _ipIndex, value))
            return true;
        // A Gauss attribute the material has, given a value it cannot take.
        const int i = kind == 2 ? _imp->_gaussAttrIndex.value(name, -1) : -1;
        const OvpFemPhysicsCommonMaterial* m = _imp->_material;
        // The setter reports only failure. If the attribute has an accessor, the value itself was
        // refused; otherwise the name is unknown. The extra table gives no such detail, so its
        // failures are reported as unknown fields.
        if (i >= 0 && i < m->numGaussAttrAc() && m->gaussAttrAc(i))
            logger.log(WarningLevel, QStringLiteral("Lua material function '%1' saved a value of the wrong type or "
                                                    "size to '%2.%3'.")
                                         .arg(_method, QString::fromLatin1(t->name), name));
        else
            logger.log(WarningLevel,
                       QStringLiteral("Lua material function '%1' saved a value to an unkonown field: '%2.%3'.")
                           .arg(_method, QString::fromLatin1(t->name), name));
        return true;
    });
}

void OvpFemPhysicsCommonLuaMaterialImp::CallData::cleanup()
{
    // Taken from the input table first, because the handle loses its environment when it is reset.
    LuaEnv* env = _input.env();
    _input = LuaTable();
    _output = LuaTable();
    if (env && _luaTop >= 0)
        lua_settop(env->state(), _luaTop);
    _prepared = false;
}

// ---- table getters and setter ----

QVariant OvpFemPhysicsCommonLuaMaterialImp::getPropertyValue(const QString& name, const void* context,
                                                             const OvElement* element, int ipIndex,
                                                             const arma::Col<double>* naturalCoord,
                                                             const OvLogCategory& logger)
{
    const auto* imp = impOf(context);
    const int i = imp->_propertyIndex.value(name, -1);
    const OvpFemPhysicsCommonMaterial* m = imp->_material;
    // The material may hold fewer accessors than the table has entries, and an unused property may
    // have none. Both cases give an invalid variant, which Lua sees as an unknown field.
    if (i < 0 || i >= m->numPropertyAc() || !m->propertyAc(i))
        return QVariant();
    return propertyAccessorValueToVariant(m->propertyAc(i), element, ipIndex, naturalCoord, logger);
}

QVariant OvpFemPhysicsCommonLuaMaterialImp::getNodeAttrValue(const QString& name, const void* context,
                                                             const OvElement* element, int ipIndex,
                                                             const arma::Col<double>* naturalCoord,
                                                             const OvLogCategory& logger)
{
    const auto* imp = impOf(context);
    const int i = imp->_nodeAttrIndex.value(name, -1);
    const OvpFemPhysicsCommonMaterial* m = imp->_material;
    // The interpolation list is checked too, since it is filled separately and is read with the
    // same index.
    if (i < 0 || i >= m->numNodeAttrAc() || !m->nodeAttrAc(i) || i >= imp->_nodeAttrInterp.size())
        return QVariant();
    const auto& interp = imp->_nodeAttrInterp[i];
    return nodeAccessorValueToVariant(m->nodeAttrAc(i), m->nodeAc(), element, ipIndex, naturalCoord, interp.first,
                                      interp.second, logger);
}

QVariant OvpFemPhysicsCommonLuaMaterialImp::getGaussAttrValue(const QString& name, const void* context,
                                                              const OvElement* element, int ipIndex,
                                                              const arma::Col<double>* naturalCoord,
                                                              const OvLogCategory& logger)
{
    const auto* imp = impOf(context);
    const int i = imp->_gaussAttrIndex.value(name, -1);
    const OvpFemPhysicsCommonMaterial* m = imp->_material;
    if (i < 0 || i >= m->numGaussAttrAc() || !m->gaussAttrAc(i))
        return QVariant();
    return gaussAccessorValueToVariant(m->gaussAttrAc(i), element, ipIndex, naturalCoord, logger);
}

QVariant OvpFemPhysicsCommonLuaMaterialImp::getGeometryValue(const QString& name, const void* context,
                                                             const OvElement* element, int ipIndex,
                                                             const arma::Col<double>* naturalCoord,
                                                             const OvLogCategory& logger)
{
    const auto* imp = impOf(context);
    const OvValueAccessor* coords = imp->_material->nodeAc();
    switch (_geometryFieldsMap.value(name, -1)) {
    // Lua sees element numbers from 1, so the element with id 0 is reported as 1. The integration
    // point index below is passed on unshifted.
    case 0: return element->id() + 1;
    case 1:
        // The proxy needs the Lua state, which a getter does not have, so only the recipe is
        // returned. It refers to the element and the logger without copying them and must be
        // pushed while both exist.
        return QVariant::fromValue(LuaPush{[element, &logger](lua_State* L) {
            const_cast<OvElement*>(element)->pushProxy(L, logger);
        }});
    case 2: return QString::fromLatin1(element->typeStr());
    case 3: return ipIndex;
    // A column matrix with one row per coordinate. If the call was prepared without a point, the
    // field counts as unknown, and so does N.
    case 4: return naturalCoord ? QVariant::fromValue(arma::Mat<double>(*naturalCoord)) : QVariant();
    case 5: return coords ? QVariant(element->characteristicLength(coords, GEOMETRY_DEFAULT)) : QVariant();
    case 6: return coords ? QVariant(element->characteristicDimension(coords, GEOMETRY_DEFAULT)) : QVariant();
    case 7:
        // Fields that need node coordinates depend on the material's node accessor; without one
        // they give an invalid variant.
        if (!coords)
            return QVariant();
        return QVariant::fromValue(LuaPush{[coords, &logger](lua_State* L) {
            OvLuaObject::pushNew(L, new OvLuaValueAccessor(const_cast<OvValueAccessor*>(coords), logger, false));
        }});
    case 8: {
        if (!coords)
            return QVariant();
        arma::Mat<double> X;
        element->fillNodeMatrix(coords, X, false, FILL_NODES);
        return QVariant::fromValue(X);
    }
    case 9: {
        const OvShape* shape = element->shape();
        if (!shape || !naturalCoord)
            return QVariant();
        arma::Col<double> N;
        // The shape functions are evaluated at the point of the call, giving a column with one
        // value per shape function.
        shape->shapeValues(*naturalCoord, N);
        return QVariant::fromValue(arma::Mat<double>(N));
    }
    default: return QVariant();
    }
}

bool OvpFemPhysicsCommonLuaMaterialImp::setGaussAttrValue(const QString& name, const void* context,
                                                          const OvElement* element, int ipIndex, const QVariant& value)
{
    const auto* imp = impOf(context);
    const int i = imp->_gaussAttrIndex.value(name, -1);
    const OvpFemPhysicsCommonMaterial* m = imp->_material;
    // Returning false leaves the message to storeOutputs, which knows the name of the running
    // function.
    if (i < 0 || i >= m->numGaussAttrAc() || !m->gaussAttrAc(i))
        return false;
    return setGaussAccessorValueFromVariant(m->gaussAttrAc(i), element, ipIndex, value);
}

// ---- conversions ----

QVariant OvpFemPhysicsCommonLuaMaterialImp::propertyAccessorValueToVariant(OvCellAccessor* ac, const OvElement* e,
                                                                           int ipIndex,
                                                                           const arma::Col<double>* naturalCoord,
                                                                           const OvLogCategory&)
{
    return valueToVariant(ac->info(), ac->valueAt(e, naturalCoord, ipIndex));
}

QVariant OvpFemPhysicsCommonLuaMaterialImp::gaussAccessorValueToVariant(OvGaussAccessor* ac, const OvElement* e,
                                                                        int ipIndex,
                                                                        const arma::Col<double>* naturalCoord,
                                                                        const OvLogCategory&)
{
    // The argument order differs from the cell accessor above: here the point index comes before
    // the coordinates.
    return valueToVariant(ac->info(), ac->valueAt(e, ipIndex, naturalCoord));
}

QVariant OvpFemPhysicsCommonLuaMaterialImp::nodeAccessorValueToVariant(OvValueAccessor* valueAc,
                                                                       OvValueAccessor* coordAc, const OvElement* e,
                                                                       int, const arma::Col<double>* naturalCoord,
                                                                       OvInterpolatorType type,
                                                                       const QVariant& interpParam,
                                                                       const OvLogCategory& logger)
{
    const OvValueInfo* info = valueAc->info();
    // Without interpolation the function gets a list of the nodal values in the element's own node
    // order. A scalar on a hex8 element arrives as 8 numbers, at index 1 to 8 in Lua. No
    // coordinates are needed for this.
    if (type == OV_INTERP_NO) {
        QVariantList values;
        for (int n = 0; n < e->numNodes(); ++n)
            values << valueToVariant(info, valueAc->valueAt(e->nodeIndex(n), nullptr));
        return values;
    }
    OvNodeToElementPointInterpolator interpolator(type, interpParam, valueAc, coordAc, nullptr, nullptr);
    arma::Col<double> out;
    // Interpolation needs a point, and a negative result means that it failed. Either case is
    // logged and gives an invalid variant, so a Lua function reading the field stops instead of
    // using a wrong number.
    if (!interpolator.isValid() || !naturalCoord || interpolator.interpolate(e, *naturalCoord, false, out, -1) < 0) {
        logger.log(ErrorLevel, QStringLiteral("Error creating node attribute interpolator object for user material."));
        return QVariant();
    }
    return valueToVariant(info, out.memptr());
}

bool OvpFemPhysicsCommonLuaMaterialImp::setGaussAccessorValueFromVariant(OvGaussAccessor* ac, const OvElement* e,
                                                                         int ipIndex, const QVariant& value)
{
    const OvValueInfo* info = ac->info();
    if (info->isScalar()) {
        if (value.userType() != QMetaType::Double && value.userType() != QMetaType::Int)
            return false;
        return ac->setScalarValue(e, ipIndex, value.toDouble());
    }
    // Only a Lua matrix of exactly the attribute's shape.
    const OvLuaMatrix* m = luaMatrix(value);
    // setValue receives a bare pointer without a size, so the shape has to be checked before it. A
    // 1 x 6 matrix is refused for a 6 x 1 attribute although both hold 6 values.
    if (!m || int(m->matrix().n_rows) != info->nlin() || int(m->matrix().n_cols) != info->ncol())
        return false;
    return ac->setValue(e, ipIndex, m->matrix().memptr());
}

// Copies a Lua matrix into m if it has exactly nlin rows and ncol columns. On failure m keeps its
// old content and error says why. A plain number is not a matrix and is reported as an empty
// value, even when 1 x 1 is asked for.
bool OvpFemPhysicsCommonLuaMaterialImp::fillMatrixFromVariant(arma::Mat<double>& m, int nlin, int ncol,
                                                              const QVariant& v, QString& error)
{
    const OvLuaMatrix* lm = luaMatrix(v);
    if (!lm) {
        error = QObject::tr("Empty value");
        return false;
    }
    if (int(lm->matrix().n_rows) != nlin || int(lm->matrix().n_cols) != ncol) {
        error = QObject::tr("Invalid dimension");
        return false;
    }
    m = lm->matrix();
    return true;
}
