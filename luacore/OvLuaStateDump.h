#pragma once
// OvLuaStateDump: the "stateDump" object, a script's access to a state dump:
// registering items and groups, init, save, load, per-item and per-group
// transfers. Item ids and group numbers stay the core's (0-based).
//
// The dump keeps plain pointers into what it registers, so the object takes
// a reference to every wrapper whose core object an item or group points at
// and releases them after deleting the dump. Lua file handles and pointer
// proxies (no reference count) are kept in the user value of the object's
// userdata, so they live as long as it does.

#include <QList>
#include <QString>

#include <vector>

#include "OvLuaObject.h"

struct luaL_Stream;
class OvStateDump;

class __attribute__((visibility("default"))) OvLuaStateDump : public OvLuaObject
{
public:
    OvLuaStateDump(OvStateDump* dump, const OvLogCategory& logger, bool owned);
    ~OvLuaStateDump() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvStateDump* stateDump() const { return _dump; }
    bool ownership() const { return _owned; }
    void takeOwnership() { _owned = false; }

private:
    int addStateItem(lua_State* L);
    int addGroupItem(lua_State* L);
    int itemGroup(lua_State* L);
    int numItems(lua_State* L);
    int findItem(lua_State* L);
    int setGroupActive(lua_State* L);
    int init(lua_State* L);
    int save(lua_State* L);
    int load(lua_State* L);
    int saveItem(lua_State* L);
    int loadItem(lua_State* L);
    int saveActiveGroups(lua_State* L);
    int loadActiveGroups(lua_State* L);
    int flush(lua_State* L);
    int clear(lua_State* L);

    // A new item id (or group) as the result; nil when refused, which is
    // counted: a dump missing an item it was given must not be written or
    // read as if whole.
    int pushId(lua_State* L, int id);
    // Keeps wrapper alive as long as the dump.
    void hold(OvLuaObject* wrapper);
    // Keeps the Lua value at index alive as long as the userdata at 1.
    static void anchor(lua_State* L, int index);
    // False, with the closed-file message, when a file item of the whole
    // dump (item < 0) or the item itself refers to a closed handle.
    bool filesOpen(int item) const;
    // False, with the stale-accessor message, when an accessor object behind
    // the whole dump (item < 0) or behind the item is no longer valid: the
    // items would read destroyed value sets.
    bool accessorsValid(int item) const;
    // Records the items [first, numStateItems()) added for wrapper; id is
    // the core's result.
    void recordAccessorItems(int first, int id, const OvLuaObject* wrapper, const QString& valueId);
    int transferItem(lua_State* L, bool load, const char* method);

    struct FileItem
    {
        int id;
        luaL_Stream* stream;
        QString baseName;
    };

    struct AccessorItems
    {
        int first;
        int end;
        const OvLuaObject* wrapper;
        QString valueId;
    };

    static const OvLuaMethodEntry<OvLuaStateDump> methods[];

    OvStateDump* _dump;
    bool _owned;
    std::vector<OvLuaObject*> _held;
    QList<FileItem> _files;
    QList<AccessorItems> _accessorItems;
    int _refused = 0;
};
