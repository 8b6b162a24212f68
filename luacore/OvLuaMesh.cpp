/*
 * Lets Lua scripts read and change a mesh through a table of named methods. Handlers read their
 * arguments from stack position 2 on, since position 1 holds the object itself, forward to the
 * mesh behind _mesh, push the outcome and return the number of pushed values. Bad arguments raise
 * a Lua error before the mesh is changed. Node and ghost indexes are 1-based in scripts and
 * 0-based in the mesh, while history states are 0-based on both sides. An info that describes a
 * node value set carries a liveness token taken from a short-lived accessor to that set.
 */
#include "OvLuaMesh.h"

#include <QCoreApplication>

#include <lauxlib.h>
#include <memory>

#include "OvLuaNodeSet.h"
#include "OvLuaValueAccessor.h"
#include "OvLuaValueInfo.h"
#include "OvLuakit.h"
#include "mesh/OvMesh.h"
#include "mesh/OvNodeSet.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"

namespace
{
// The context string is part of the lookup key for translations, so changing it would leave these
// messages untranslated.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaMesh", text);
}

// Optional unit text at pos (empty when absent).
Unit unitArg(lua_State* L, int pos)
{
    // An explicit nil counts as absent too; any other value has to pass checkText().
    return Unit(lua_isnoneornil(L, pos) ? QString() : OvLuakit::checkText(L, pos), false);
}

// A null accessor becomes nil, so a script can test the result instead of catching an error. The
// accessor is the caller's to dispose of (nodeValueInfo() deletes the one it gets), so it must not
// be dropped here without a wrapper.
void pushAccessor(lua_State* L, OvValueAccessor* accessor, const OvLogCategory& logger)
{
    if (accessor)
        OvLuaObject::pushNew(L, new OvLuaValueAccessor(accessor, logger, true));
    else
        lua_pushnil(L);
}

// Null becomes nil, as in pushAccessor(). No liveness token is passed here, unlike in
// nodeValueInfo().
void pushInfo(lua_State* L, OvValueInfo* info, const OvLogCategory& logger)
{
    if (info)
        OvLuaObject::pushNew(L, new OvLuaValueInfo(info, logger, false));
    else
        lua_pushnil(L);
}
}  // namespace

// Maps the names scripts use to the member functions. The null pair marks the end and has to stay
// last. A new method needs its entry here as well as its declaration in the class.
const OvLuaMethodEntry<OvLuaMesh> OvLuaMesh::methods[] = {
    {"id", &OvLuaMesh::id},
    {"hasCapability", &OvLuaMesh::hasCapability},
    {"nodeCoordInfo", &OvLuaMesh::nodeCoordInfo},
    {"nodeCoordAccessor", &OvLuaMesh::nodeCoordAccessor},
    {"numNodes", &OvLuaMesh::numNodes},
    {"numGhostNodes", &OvLuaMesh::numGhostNodes},
    {"totalNumNodes", &OvLuaMesh::totalNumNodes},
    {"nodeSets", &OvLuaMesh::nodeSets},
    {"nodeAttributeIds", &OvLuaMesh::nodeAttributeIds},
    {"nodeStateVarIds", &OvLuaMesh::nodeStateVarIds},
    {"nodeValueInfo", &OvLuaMesh::nodeValueInfo},
    {"nodeValueAccessor", &OvLuaMesh::nodeValueAccessor},
    {"addNodeValueSet", &OvLuaMesh::addNodeValueSet},
    {"removeNodeValueSet", &OvLuaMesh::removeNodeValueSet},
    {"clearNodeValueSets", &OvLuaMesh::clearNodeValueSets},
    {"saveState", &OvLuaMesh::saveState},
    {"saveNodeValueState", &OvLuaMesh::saveNodeValueState},
    {"numNodeValueStates", &OvLuaMesh::numNodeValueStates},
    {"nodeValueStateTag", &OvLuaMesh::nodeValueStateTag},
    {"nodeValueStateTime", &OvLuaMesh::nodeValueStateTime},
    {"setNodeValueStateTag", &OvLuaMesh::setNodeValueStateTag},
    {"setNodeValueStateTime", &OvLuaMesh::setNodeValueStateTime},
    {"addNodes", &OvLuaMesh::addNodes},
    {"addGhostNodes", &OvLuaMesh::addGhostNodes},
    {"toLinearGhostIndex", &OvLuaMesh::toLinearGhostIndex},
    {"toLocalGhostIndex", &OvLuaMesh::toLocalGhostIndex},
    {"clear", &OvLuaMesh::clear},
    {"emitMeshChanged", &OvLuaMesh::emitMeshChanged},
    {"print", &OvLuaMesh::print},
    {"printValues", &OvLuaMesh::printValues},
    {nullptr, nullptr}};

// The pointer is kept as it is and the handlers dereference it without a test, so mesh must not be
// null.
OvLuaMesh::OvLuaMesh(OvMesh* mesh, const OvLogCategory& logger) : OvLuaObject(logger), _mesh(mesh) {}

OvLuaMesh::~OvLuaMesh() = default;

void* OvLuaMesh::getClassMetatableID() const
{
    // The address of this variable is the class ID; its value is not used. A static has one
    // address for the whole run and shares it with no other object, which makes the ID unique.
    static int classID;
    return &classID;
}

const char* OvLuaMesh::typeName() const
{
    return "mesh";
}

QString OvLuaMesh::toString() const
{
    // Both texts go into one arg() call, which replaces in a single pass, so a mesh id that itself
    // contains "%1" is left as it is. typeName() is virtual, so a subclass that overrides it shows
    // its own name.
    return QStringLiteral("%1 '%2'").arg(QLatin1String(typeName()), _mesh->id());
}

void OvLuaMesh::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

// Returns the enum value as an int, which the callers cast back to OvValueSet::SaveStateMode. It
// does not return for an unknown word.
int OvLuaMesh::saveModeArg(lua_State* L, int pos, const char* method)
{
    const char* mode = luaL_checkstring(L, pos);
    // The two arrays are parallel and must keep the same order: "copy" matches at k = 1 and gives
    // values[1], which is Copy. The comparison is case-sensitive, so "Copy" raises the error. A
    // new mode also needs the loop limit raised.
    static const char* modes[] = {"init", "copy", "noinit"};
    static const OvValueSet::SaveStateMode values[] = {OvValueSet::Init, OvValueSet::Copy, OvValueSet::NoInit};
    for (int k = 0; k < 3; ++k)
        if (qstrcmp(mode, modes[k]) == 0)
            return values[k];
    OvLuakit::raise(L, tr("Error: Invalid save mode in call to %1().").arg(QLatin1String(method)));
}

int OvLuaMesh::stateArg(lua_State* L, int pos, int numStates, const char* method)
{
    const int state = OvLuakit::checkInt(L, pos);
    // With numStates 3 the states 0, 1 and 2 pass and 3 is refused; a set without saved states
    // refuses every number.
    if (state < 0 || state >= numStates)
        OvLuakit::raise(L, tr("Error: Invalid state number in call to %1().").arg(QLatin1String(method)));
    return state;
}

int OvLuaMesh::id(lua_State* L)
{
    OvLuakit::pushText(L, _mesh->id());
    return 1;
}

int OvLuaMesh::hasCapability(lua_State* L)
{
    lua_pushboolean(L, _mesh->hasCapability(OvLuakit::checkText(L, 2)));
    return 1;
}

int OvLuaMesh::nodeCoordInfo(lua_State* L)
{
    pushInfo(L, _mesh->nodeCoordInfo(), logger());
    return 1;
}

int OvLuaMesh::nodeCoordAccessor(lua_State* L)
{
    pushAccessor(L, _mesh->nodeCoordAccessor(unitArg(L, 2), logger()), logger());
    return 1;
}

int OvLuaMesh::numNodes(lua_State* L)
{
    lua_pushinteger(L, _mesh->numNodes());
    return 1;
}

int OvLuaMesh::numGhostNodes(lua_State* L)
{
    lua_pushinteger(L, _mesh->numGhostNodes());
    return 1;
}

int OvLuaMesh::totalNumNodes(lua_State* L)
{
    lua_pushinteger(L, _mesh->totalNumNodes());
    return 1;
}

int OvLuaMesh::nodeSets(lua_State* L)
{
    const QMap<QString, OvNodeSet*>& sets = _mesh->nodeSets();
    // Three slots are in use at once: the table, the key and the value. Lua does not grow its
    // stack by itself, and luaL_checkstack raises an error if it can't.
    luaL_checkstack(L, 3, nullptr);
    lua_createtable(L, 0, sets.size());
    for (OvNodeSet* set : sets) {
        OvLuakit::pushText(L, set->id());
        pushNew(L, new OvLuaNodeSet(set, logger()));
        // At this point the table is at -3, the id at -2 and the new wrapper at -1. The call pops
        // key and value, which leaves the table on top for the next round and for the return.
        lua_rawset(L, -3);
    }
    return 1;
}

int OvLuaMesh::nodeAttributeIds(lua_State* L)
{
    OvLuakit::pushTextList(L, _mesh->nodeAttributeIds());
    return 1;
}

int OvLuaMesh::nodeStateVarIds(lua_State* L)
{
    OvLuakit::pushTextList(L, _mesh->nodeStateVarIds());
    return 1;
}

int OvLuaMesh::nodeValueInfo(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    OvValueInfo* info = _mesh->nodeValueInfo(id, -1);
    if (!info) {
        lua_pushnil(L);
        return 1;
    }
    // Stale with the value set it describes.
    std::unique_ptr<OvValueAccessor> set(_mesh->nodeValueAccessor(id, Unit(), logger()));
    // The accessor was made just to get at the token and is deleted when this function returns, so
    // an empty unit will do. Without an accessor the wrapper gets a default token.
    pushNew(L, new OvLuaValueInfo(info, logger(), set ? set->livenessToken() : OvLivenessToken()));
    return 1;
}

int OvLuaMesh::nodeValueAccessor(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    OvValueAccessor* accessor = nullptr;
    // Two call forms: (id, unit) for the value set and (id, state, boolean, unit) for one of its
    // saved states. lua_type() is used because lua_isnumber() would also accept a string that
    // looks like a number, and a unit text would then be taken for a state.
    if (lua_type(L, 3) == LUA_TNUMBER) {
        // lua_toboolean() would silently read a missing argument as false, so the type is checked
        // first.
        luaL_checktype(L, 4, LUA_TBOOLEAN);
        // The limit comes from the set named by id, which is why id is read before the state here
        // and in the state methods below.
        const int state = stateArg(L, 3, _mesh->numNodeValueStates(id), "mesh:nodeValueAccessor");
        accessor = _mesh->nodeValueAccessor(id, state, lua_toboolean(L, 4), unitArg(L, 5), logger());
    } else {
        accessor = _mesh->nodeValueAccessor(id, unitArg(L, 3), logger());
    }
    pushAccessor(L, accessor, logger());
    return 1;
}

int OvLuaMesh::addNodeValueSet(lua_State* L)
{
    auto* info = toObject<OvLuaValueInfo>(L, 2);
    if (!info)
        OvLuakit::raise(L, tr("Error: Parameter 2 in call to 'mesh:addNodeValueSet()' should be a valueInfo object."));
    // Kind and ownership are both checked before the mesh is asked, so a refused info leaves the
    // mesh and the wrapper unchanged.
    const int kind = info->info()->kind();
    if (kind != OV_VK_NODE_ATTRIBUTE && kind != OV_VK_NODE_STATE_VARIABLE)
        OvLuakit::raise(L, tr("Error: Invalid info object type in call to 'mesh:addNodeValueSet()' (expected a node "
                              "attribute or state var value)."));
    if (!info->ownership())
        OvLuakit::raise(L, tr("Error: Invalid info object in call to 'mesh:addNodeValueSet()' The object must have "
                              "been created by a call to ValueInfo()."));
    const bool added = _mesh->addNodeValueSet(info->info(), -1, -1);
    // The wrapper changes hands only once the mesh has accepted the info. The set now exists, so
    // an accessor to it can supply the token that ties the wrapper to the set's life. After a
    // refusal the script gets false and its info object is as before.
    if (added) {
        std::unique_ptr<OvValueAccessor> set(_mesh->nodeValueAccessor(info->info()->id(), Unit(), logger()));
        info->takeOwnership(set ? set->livenessToken() : OvLivenessToken());
    }
    lua_pushboolean(L, added);
    return 1;
}

int OvLuaMesh::removeNodeValueSet(lua_State* L)
{
    _mesh->removeNodeValueSet(OvLuakit::checkText(L, 2));
    return 0;
}

int OvLuaMesh::clearNodeValueSets(lua_State*)
{
    _mesh->clearNodeValueSets();
    return 0;
}

int OvLuaMesh::saveState(lua_State* L)
{
    const int mode = saveModeArg(L, 2, "mesh:saveState");
    lua_pushboolean(L, _mesh->saveState(OvValueSet::SaveStateMode(mode), logger()));
    return 1;
}

int OvLuaMesh::saveNodeValueState(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int mode = saveModeArg(L, 3, "mesh:saveNodeValueState");
    lua_pushboolean(L, _mesh->saveNodeValueState(id, OvValueSet::SaveStateMode(mode), logger()));
    return 1;
}

int OvLuaMesh::numNodeValueStates(lua_State* L)
{
    lua_pushinteger(L, _mesh->numNodeValueStates(OvLuakit::checkText(L, 2)));
    return 1;
}

int OvLuaMesh::nodeValueStateTag(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, _mesh->numNodeValueStates(id), "mesh:nodeValueStateTag");
    OvLuakit::pushText(L, _mesh->nodeValueStateTag(id, state));
    return 1;
}

int OvLuaMesh::nodeValueStateTime(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, _mesh->numNodeValueStates(id), "mesh:nodeValueStateTime");
    lua_pushnumber(L, _mesh->nodeValueStateTime(id, state));
    return 1;
}

int OvLuaMesh::setNodeValueStateTag(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, _mesh->numNodeValueStates(id), "mesh:setNodeValueStateTag");
    _mesh->setNodeValueStateTag(id, state, OvLuakit::checkText(L, 4));
    return 0;
}

int OvLuaMesh::setNodeValueStateTime(lua_State* L)
{
    const QString id = OvLuakit::checkText(L, 2);
    const int state = stateArg(L, 3, _mesh->numNodeValueStates(id), "mesh:setNodeValueStateTime");
    // luaL_checknumber() runs before the mesh call, so a time that is not a number raises an error
    // and the stored time stays.
    _mesh->setNodeValueStateTime(id, state, luaL_checknumber(L, 4));
    return 0;
}

int OvLuaMesh::addNodes(lua_State* L)
{
    const int count = OvLuakit::checkInt(L, 2);
    // Zero is let through to the mesh; only negative counts are stopped here.
    if (count < 0)
        OvLuakit::raise(L, tr("Error: invalid number of nodes in call to mesh:addNodes()."));
    const int first = _mesh->addNodes(count);
    if (first < 0)
        OvLuakit::raise(L, tr("Error: could not add nodes to the mesh."));
    // The mesh returns the 0-based index of the first new node: 10 from the mesh becomes 11 in the
    // script. A negative result was already turned into an error.
    lua_pushinteger(L, first + 1);
    return 1;
}

int OvLuaMesh::addGhostNodes(lua_State* L)
{
    const int count = OvLuakit::checkInt(L, 2);
    if (count < 0)
        OvLuakit::raise(L, tr("Error: invalid number of nodes in call to mesh:addGhostNodes()."));
    // Tested apart from the call itself, so a mesh without ghost nodes gets a message with its id
    // instead of the general failure below.
    if (!_mesh->hasCapability(QStringLiteral("ghostNodes")))
        OvLuakit::raise(L, tr("Error adding ghost nodes in call to mesh:addGhostNodes(). Mesh '%1' does not support "
                              "ghost nodes.")
                               .arg(_mesh->id()));
    const int first = _mesh->addGhostNodes(count);
    if (first < 0)
        OvLuakit::raise(L, tr("Error: could not add ghost nodes to the mesh."));
    lua_pushinteger(L, first + 1);
    return 1;
}

int OvLuaMesh::toLinearGhostIndex(lua_State* L)
{
    // Script index 5 becomes 4. The subtraction is done unsigned because taking 1 from the
    // smallest int would overflow, which is undefined for signed values; unsigned arithmetic wraps
    // instead.
    const int node = int(unsigned(OvLuakit::checkInt(L, 2)) - 1u);
    lua_pushinteger(L, _mesh->toLinearGhostIndex(node) + 1);
    return 1;
}

int OvLuaMesh::toLocalGhostIndex(lua_State* L)
{
    const int r = _mesh->toLocalGhostIndex(int(unsigned(OvLuakit::checkInt(L, 2)) - 1u));
    // The sign has to be tested before adding 1, or a result of -1 would reach the script as index
    // 0 instead of nil.
    if (r < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, r + 1);
    return 1;
}

int OvLuaMesh::clear(lua_State*)
{
    _mesh->clear();
    return 0;
}

int OvLuaMesh::emitMeshChanged(lua_State*)
{
    // No other handler here makes this call, so a script that changes the mesh through them can do
    // several changes first and announce them once.
    _mesh->emitMeshChanged();
    return 0;
}

int OvLuaMesh::print(lua_State*)
{
    _mesh->printParameters(logger());
    return 0;
}

int OvLuaMesh::printValues(lua_State* L)
{
    // Units, line numbers, clipped titles, geometry and ghost nodes, header,
    // trailer, active values only; 0x4 evaluates function values.
    int options = 0x1D9F1;
    // A missing argument reads as false and leaves the bit clear. A true one gives 0x1D9F5. By
    // Lua's rules the number 0 counts as true here.
    if (lua_toboolean(L, 2))
        options |= 0x4;
    _mesh->printValues(logger(), options);
    return 0;
}
