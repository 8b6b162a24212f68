/*
 * Lets Lua scripts register items with a state dump, then save and load them. The dump works on
 * raw pointers to accessors, meshes, matrices and files, so this object keeps their owners alive:
 * hold() takes a reference on wrappers, and anchor() stores other Lua values with the dump's
 * userdata. Scripts add items first, then call init(), which refuses to go on if pushId() has
 * counted a refused item. Since a file can be closed or an accessor become invalid after it was
 * added, save and load calls check the recorded files and accessors before they reach the dump.
 * Item ids are passed to and from Lua as the core numbers them, from 0.
 */
#include "OvLuaStateDump.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <lauxlib.h>
#include <lualib.h>

#include <cmath>

#include "OvLuaBoundaryCondition.h"
#include "OvLuaBoundaryConditionAccessor.h"
#include "OvLuaCellAccessor.h"
#include "OvLuaFileIO.h"
#include "OvLuaGaussAccessor.h"
#include "OvLuaGroupDumpSource.h"
#include "OvLuaMatrix.h"
#include "OvLuaMesh.h"
#include "OvLuaValueAccessor.h"
#include "OvLuakit.h"
#include "dump/OvStateDump.h"
#include "io/OvFileIO.h"
#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "luakit/LuaSimplePtrProxy.h"
#include "luakit/LuaTable.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaStateDump", text);
}

// A missing argument and an explicit nil both give the preset, so a script can skip an argument in
// the middle with nil.
int optInt(lua_State* L, int index, int preset)
{
    return lua_isnoneornil(L, index) ? preset : OvLuakit::checkInt(L, index);
}

QStringList textList(lua_State* L, int index)
{
    LuaEnv env(L);
    LuaStackBalancer balancer(&env);
    return LuaTable(&env, index).toStringList();
}

// A name the core can use as a Lua variable: an identifier, no keyword.
bool isIdentifier(const QString& name)
{
    // Accepts "my_var2"; refuses "2x" for its first character and "end" as a keyword.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QStringList keywords = {"and",  "break", "do",   "else", "elseif", "end",   "false", "for",
                                         "function", "goto", "if", "in",   "local",  "nil",   "not",   "or",
                                         "repeat", "return", "then", "true", "until", "while"};
    return pattern.match(name).hasMatch() && !keywords.contains(name);
}

// The per-item part arguments: whole numbers of entries, 0 or more.
qint64 partArg(lua_State* L, int index, const char* method)
{
    if (lua_isnoneornil(L, index))
        return 0;
    // Fractions are cut off towards zero: 3.7 becomes 3, and -0.5 becomes 0 and passes.
    const double v = std::trunc(luaL_checknumber(L, index));
    // The upper bound lies just below 2^63, about 9.22e18, so the cast to qint64 cannot overflow.
    // NaN and infinity would have no defined result in that cast.
    if (!std::isfinite(v) || v < 0 || v >= 9.2e18)
        OvLuakit::raise(L, tr("Invalid item part in call to %1().").arg(QLatin1String(method)));
    return qint64(v);
}
}  // namespace

const OvLuaMethodEntry<OvLuaStateDump> OvLuaStateDump::methods[] = {
    {"addStateItem", &OvLuaStateDump::addStateItem},
    {"addGroupItem", &OvLuaStateDump::addGroupItem},
    {"itemGroup", &OvLuaStateDump::itemGroup},
    {"numItems", &OvLuaStateDump::numItems},
    {"findItem", &OvLuaStateDump::findItem},
    {"setGroupActive", &OvLuaStateDump::setGroupActive},
    {"init", &OvLuaStateDump::init},
    {"save", &OvLuaStateDump::save},
    {"load", &OvLuaStateDump::load},
    {"saveItem", &OvLuaStateDump::saveItem},
    {"loadItem", &OvLuaStateDump::loadItem},
    {"saveActiveGroups", &OvLuaStateDump::saveActiveGroups},
    {"loadActiveGroups", &OvLuaStateDump::loadActiveGroups},
    {"flush", &OvLuaStateDump::flush},
    {"clear", &OvLuaStateDump::clear},
    {nullptr, nullptr}};

OvLuaStateDump::OvLuaStateDump(OvStateDump* dump, const OvLogCategory& logger, bool owned)
    : OvLuaObject(logger), _dump(dump), _owned(owned)
{
}

OvLuaStateDump::~OvLuaStateDump()
{
    // The items read what the held wrappers own until the dump is gone.
    if (_owned)
        delete _dump;
    // Gives back the references taken by hold(). A wrapper used for several items is in the list
    // once for each hold() and is released as often.
    for (OvLuaObject* wrapper : _held)
        wrapper->release();
}

void* OvLuaStateDump::getClassMetatableID() const
{
    // Only the address of classID is used, as a key unique to this class.
    static int classID;
    return &classID;
}

const char* OvLuaStateDump::typeName() const
{
    return "stateDump";
}

void OvLuaStateDump::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

// A negative id from the core means refusal: the script gets nil, and the count in _refused makes
// init() fail later even if the script ignores the nil.
int OvLuaStateDump::pushId(lua_State* L, int id)
{
    if (id < 0) {
        ++_refused;
        lua_pushnil(L);
    } else {
        lua_pushnumber(L, id);
    }
    return 1;
}

void OvLuaStateDump::hold(OvLuaObject* wrapper)
{
    // Room is made before the reference is taken. If the allocation failed after ref(), the
    // wrapper would keep a reference that no release() matches.
    _held.reserve(_held.size() + 1);
    wrapper->ref();
    _held.push_back(wrapper);
}

// Appends the value at index to a table kept as the user value of argument 1, the dump object, so
// the garbage collector leaves it alone as long as the dump object lives. It serves values that
// hold() cannot take. The stack is left as it was.
void OvLuaStateDump::anchor(lua_State* L, int index)
{
    // Made absolute first, because the pushes below would shift an index counted from the top.
    index = lua_absindex(L, index);
    luaL_checkstack(L, 3, nullptr);
    lua_getuservalue(L, 1);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // lua_setuservalue() pops what it stores, so a copy is stored and the table itself stays
        // on the stack for the append.
        lua_pushvalue(L, -1);
        lua_setuservalue(L, 1);
    }
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, lua_rawlen(L, -2) + 1);
    lua_pop(L, 1);
}

// Checks one item, or every recorded file when item is negative. Lua sets closef to null when a
// file is closed, while the handle itself stays readable because anchor() keeps it. The first
// closed file is logged and ends the check.
bool OvLuaStateDump::filesOpen(int item) const
{
    for (const FileItem& file : _files)
        if ((item < 0 || file.id == item) && !file.stream->closef) {
            OV_LOG(logger(), ErrorLevel,
                   tr("State dump: file item '%1' refers to a closed file.").arg(file.baseName));
            return false;
        }
    return true;
}

// Works like filesOpen(), but each record covers a range of ids from first up to, not including,
// end. With first 4 and end 7, items 4, 5 and 6 depend on the same accessor.
bool OvLuaStateDump::accessorsValid(int item) const
{
    for (const AccessorItems& items : _accessorItems)
        if ((item < 0 || (item >= items.first && item < items.end)) && !items.wrapper->valid()) {
            OV_LOG(logger(), ErrorLevel,
                   tr("State dump: the accessor of item '%1' is no longer valid.").arg(items.valueId));
            return false;
        }
    return true;
}

// One add call may create several items, so the range is taken from the item count before and
// after it. The caller must read first before adding. Nothing is recorded for a refused item or
// when the count did not grow.
void OvLuaStateDump::recordAccessorItems(int first, int id, const OvLuaObject* wrapper, const QString& valueId)
{
    const int end = _dump->numStateItems();
    if (id >= 0 && end > first)
        _accessorItems.append(AccessorItems{first, end, wrapper, valueId});
}

// The type of argument 2 selects the kind of item and how the remaining arguments are read.
// Accessors need their mesh or boundary condition as argument 3, then take fixedSize and group; a
// matrix has no such partner; files and tables of names have their own layouts. A group left out
// is passed on as -1.
int OvLuaStateDump::addStateItem(lua_State* L)
{
    OvValueAccessor* nodeAccessor = nullptr;
    OvCellAccessor* cellAccessor = nullptr;
    OvGaussAccessor* gaussAccessor = nullptr;
    OvLuaObject* accessorObject = nullptr;
    // At most one of the three accessor pointers gets set, and accessorObject remembers its
    // wrapper for hold() and the later validity check.
    if (auto* a = toObject<OvLuaValueAccessor>(L, 2))
        nodeAccessor = a->accessor(), accessorObject = a;
    else if (auto* a = toObject<OvLuaCellAccessor>(L, 2))
        cellAccessor = a->accessor(), accessorObject = a;
    else if (auto* a = toObject<OvLuaGaussAccessor>(L, 2))
        gaussAccessor = a->accessor(), accessorObject = a;
    if (accessorObject) {
        auto* mesh = toObject<OvLuaMesh>(L, 3);
        if (!mesh || !mesh->mesh())
            OvLuakit::raise(L, tr("Missing mesh object in call to addStateItem() with an accessor object."));
        // A missing flag reads as false.
        const bool fixedSize = lua_toboolean(L, 4);
        const int group = optInt(L, 5, -1);
        // Both are held before the dump gets their pointers. The arguments have been read by now,
        // so a bad group number raises before any reference is taken.
        hold(accessorObject);
        hold(mesh);
        const OvMesh* m = mesh->mesh();
        // Read before the add, so that recordAccessorItems() can tell which items the call
        // created.
        const int first = _dump->numStateItems();
        int id;
        QString valueId;
        if (nodeAccessor) {
            valueId = nodeAccessor->info()->id();
            id = _dump->addStateItem(nodeAccessor, m, fixedSize, false, group);
        } else if (cellAccessor) {
            valueId = cellAccessor->info()->id();
            id = _dump->addStateItem(cellAccessor, m, fixedSize, false, group);
        } else {
            valueId = gaussAccessor->info()->id();
            id = _dump->addStateItem(gaussAccessor, m, fixedSize, false, group);
        }
        recordAccessorItems(first, id, accessorObject, valueId);
        return pushId(L, id);
    }
    if (auto* a = toObject<OvLuaBoundaryConditionAccessor>(L, 2)) {
        auto* bc = toObject<OvLuaBoundaryCondition>(L, 3);
        if (!bc || !bc->bc())
            OvLuakit::raise(
                L, tr("Missing boundary condition object in call to addStateItem() with an accessor object."));
        const bool fixedSize = lua_toboolean(L, 4);
        const int group = optInt(L, 5, -1);
        hold(a);
        hold(bc);
        const int first = _dump->numStateItems();
        const int id = _dump->addStateItem(a->accessor(), bc->bc(), fixedSize, false, group);
        recordAccessorItems(first, id, a, a->accessor()->info()->id());
        return pushId(L, id);
    }
    // A lent matrix becomes a copy when its loan ends: the item would keep the
    // lender's matrix.
    if (auto* matrix = toObject<OvLuaMatrix>(L, 2); matrix && matrix->ownsMatrix()) {
        // There is no mesh argument here, so the flag and the group move one place forward, to
        // arguments 3 and 4.
        const bool fixedSize = lua_toboolean(L, 3);
        const int group = optInt(L, 4, -1);
        hold(matrix);
        return pushId(L, _dump->addStateItem(&matrix->matrix(), fixedSize, group));
    }
    // luaL_testudata() gives null for another type instead of raising, so a table can still be
    // tried below.
    if (auto* stream = static_cast<luaL_Stream*>(luaL_testudata(L, 2, LUA_FILEHANDLE))) {
        const QString baseName = OvLuakit::checkText(L, 3);
        const QString fileName = lua_isnoneornil(L, 4) ? QString() : OvLuakit::checkText(L, 4);
        const int group = optInt(L, 5, -1);
        if (!stream->closef) {
            OV_LOG(logger(), ErrorLevel, tr("State dump: file item '%1' refers to a closed file.").arg(baseName));
            return 0;
        }
        // Reserved before the dump takes the item, so the append after it needs no new memory and
        // an accepted file does not go without its record.
        _files.reserve(_files.size() + 1);
        // The item uses the bare FILE pointer. Without the anchor, Lua could collect the handle
        // and close the file under the dump.
        anchor(L, 2);
        const int id = _dump->addStateItem(stream->f, baseName, fileName, group);
        if (id >= 0)
            _files.append(FileItem{id, stream, baseName});
        return pushId(L, id);
    }
    // Argument 2 lists global names. Argument 3 may list local names, and only then is argument 4
    // read as the name of their table. The group is argument 5 in either case.
    if (lua_istable(L, 2)) {
        const QStringList globals = textList(L, 2);
        QStringList locals;
        QString tableName = QStringLiteral("loadedLocalVariables");
        if (lua_istable(L, 3)) {
            locals = textList(L, 3);
            if (!lua_isnoneornil(L, 4)) {
                tableName = OvLuakit::checkText(L, 4);
                if (!isIdentifier(tableName))
                    OvLuakit::raise(L, tr("Invalid local table name in call to addStateItem()."));
            }
        }
        const int group = optInt(L, 5, -1);
        // The state's main thread: a coroutine may be collected before the dump.
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
        lua_State* main = lua_tothread(L, -1);
        // The pointer stays good after the pop, since the registry keeps the main thread.
        lua_pop(L, 1);
        return pushId(L, _dump->addStateItem(main, globals, locals, tableName, group));
    }
    OvLuakit::raise(L, tr("Invalid dump object type in call to addStateItem()."));
}

int OvLuaStateDump::addGroupItem(lua_State* L)
{
    // Read ahead of the type tests, so a wrong group raises before anything is held or anchored.
    const int group = optInt(L, 3, -1);
    if (auto* mesh = toObject<OvLuaMesh>(L, 2)) {
        if (!mesh->mesh())
            return 0;
        hold(mesh);
        // The cast passes the mesh as its OvGroupDumpItem base.
        return pushId(L, _dump->addGroupItem(static_cast<OvGroupDumpItem*>(mesh->mesh()), group));
    }
    if (auto* bc = toObject<OvLuaBoundaryCondition>(L, 2)) {
        hold(bc);
        return pushId(L, _dump->addGroupItem(bc->bc(), group));
    }
    if (auto* io = toObject<OvLuaFileIO>(L, 2)) {
        hold(io);
        return pushId(L, _dump->addGroupItem(io->fileIO(), group));
    }
    // These last two kinds are reached as LuaProxy, not as an OvLuaObject that hold() could
    // reference, so the Lua value itself is anchored. The cast gives null for any other object,
    // and the next test is tried.
    if (auto* proxy = dynamic_cast<LuaSimplePtrProxy<OvGroupDumpItem>*>(LuaProxy::toObject(L, 2))) {
        if (!proxy->ptr())
            return 0;
        anchor(L, 2);
        return pushId(L, _dump->addGroupItem(proxy->ptr(), group));
    }
    if (auto* source = dynamic_cast<OvLuaGroupDumpSource*>(LuaProxy::toObject(L, 2))) {
        if (!source->groupDumpItem())
            return 0;
        anchor(L, 2);
        return pushId(L, _dump->addGroupItem(source->groupDumpItem(), group));
    }
    OvLuakit::raise(L, tr("Invalid dump object type in call to addGroupItem()."));
}

int OvLuaStateDump::itemGroup(lua_State* L)
{
    const int id = OvLuakit::checkInt(L, 2);
    // Valid ids run from 0 to the item count minus 1: with 3 items, 2 passes and 3 raises.
    if (id < 0 || id >= _dump->numStateItems())
        OvLuakit::raise(L, tr("Invalid item id in call to itemGroup()."));
    lua_pushnumber(L, _dump->stateItemGroup(id));
    return 1;
}

int OvLuaStateDump::numItems(lua_State* L)
{
    lua_pushnumber(L, _dump->numStateItems());
    return 1;
}

int OvLuaStateDump::findItem(lua_State* L)
{
    const QString pattern = OvLuakit::checkText(L, 2);
    const int mask = optInt(L, 3, 0);
    const int value = optInt(L, 4, 0);
    const int group = optInt(L, 5, -1);
    const int first = optInt(L, 6, 0);
    return pushId(L, _dump->findStateItem(pattern, mask, value, group, first));
}

int OvLuaStateDump::setGroupActive(lua_State* L)
{
    const int group = OvLuakit::checkInt(L, 2);
    // A missing second argument reads as false, so setGroupActive(3) switches group 3 off.
    _dump->setGroupActive(group, lua_toboolean(L, 3));
    return 0;
}

int OvLuaStateDump::init(lua_State* L)
{
    // One refused item is enough to fail, and the core's init() is then not called. No method here
    // sets the count back, so a later successful add does not lift the refusal.
    if (_refused > 0) {
        OV_LOG(logger(), ErrorLevel,
               tr("State dump: %1 of the items given to it were refused (see the messages above); a dump "
                  "without them would not restore the run.")
                   .arg(_refused));
        lua_pushboolean(L, false);
        return 1;
    }
    lua_pushboolean(L, _dump->init());
    return 1;
}

int OvLuaStateDump::save(lua_State* L)
{
    // The order matters: && stops at the first failed check, so the dump writes nothing if a file
    // is closed or an accessor is invalid. The script gets false and the reason is in the log.
    lua_pushboolean(L, filesOpen(-1) && accessorsValid(-1) && _dump->save());
    return 1;
}

int OvLuaStateDump::load(lua_State* L)
{
    lua_pushboolean(L, filesOpen(-1) && accessorsValid(-1) && _dump->load());
    return 1;
}

// Shared by saveItem() and loadItem(). Only the files and accessors of this one item are checked,
// so a closed file elsewhere does not block it. A wrong id or part raises, while a failed check or
// transfer returns false.
int OvLuaStateDump::transferItem(lua_State* L, bool load, const char* method)
{
    const int id = OvLuakit::checkInt(L, 2);
    if (id < 0 || id >= _dump->numStateItems())
        OvLuakit::raise(L, tr("Invalid item id in call to %1().").arg(QLatin1String(method)));
    const qint64 start = partArg(L, 3, method);
    const qint64 size = partArg(L, 4, method);
    bool ok = filesOpen(id) && accessorsValid(id);
    if (ok)
        ok = load ? _dump->loadItem(id, size, start) : _dump->saveItem(id, size, start);
    lua_pushboolean(L, ok);
    return 1;
}

int OvLuaStateDump::saveItem(lua_State* L)
{
    return transferItem(L, false, "saveItem");
}

int OvLuaStateDump::loadItem(lua_State* L)
{
    return transferItem(L, true, "loadItem");
}

int OvLuaStateDump::saveActiveGroups(lua_State* L)
{
    // The checks cover every recorded item, not just those of active groups, so a closed file in
    // an inactive group also gives false.
    lua_pushboolean(L, filesOpen(-1) && accessorsValid(-1) && _dump->saveActiveGroups());
    return 1;
}

int OvLuaStateDump::loadActiveGroups(lua_State* L)
{
    // Checked before loading as well, because loading goes through the same stored pointers.
    lua_pushboolean(L, filesOpen(-1) && accessorsValid(-1) && _dump->loadActiveGroups());
    return 1;
}

int OvLuaStateDump::flush(lua_State*)
{
    _dump->flush();
    return 0;
}

int OvLuaStateDump::clear(lua_State*)
{
    // Only the stored data goes: the items stay, and so do the checks of
    // their files and accessors.
    _dump->clear();
    return 0;
}
