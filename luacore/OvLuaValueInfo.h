#pragma once
// OvLuaValueInfo: the "valueInfo" object, the Lua face of a value definition.
// A wrapper made for a new definition owns it; one handed out by a mesh,
// accessor or boundary condition shares its owner's definition, which then
// refuses the changes that would put stored values out of step with it.

#include "OvLuaObject.h"
#include "model/OvLivenessToken.h"

class OvValueInfo;

class __attribute__((visibility("default"))) OvLuaValueInfo : public OvLuaObject
{
public:
    OvLuaValueInfo(OvValueInfo* info, const OvLogCategory& logger, bool owned);
    // Non-owning, over the definition of a value set: stale once the set (or
    // the second set a ghost-node accessor reads) is destroyed.
    OvLuaValueInfo(OvValueInfo* info, const OvLogCategory& logger, const OvLivenessToken& set,
                   const OvLivenessToken& otherSet = {});
    ~OvLuaValueInfo() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;
    bool valid() const override { return _liveness[0].alive() && _liveness[1].alive(); }

    OvValueInfo* info() const { return _info; }
    bool ownership() const { return _owned; }
    // A value set took the definition over: the wrapper will not delete it,
    // and is stale once that set is destroyed.
    void takeOwnership(const OvLivenessToken& set)
    {
        _owned = false;
        _liveness[0] = set;
    }

private:
    int id(lua_State* L);
    int description(lua_State* L);
    int unit(lua_State* L);
    int kind(lua_State* L);
    int isNodeBased(lua_State* L);
    int storageType(lua_State* L);
    int dimType(lua_State* L);
    int size(lua_State* L);
    int nlin(lua_State* L);
    int ncol(lua_State* L);
    int isScalar(lua_State* L);
    int defValue(lua_State* L);
    int canStoreFunctions(lua_State* L);
    int allocMode(lua_State* L);
    int allocStrategy(lua_State* L);
    int affectedNodes(lua_State* L);
    int history(lua_State* L);
    int setHistory(lua_State* L);
    int ruleSet(lua_State* L);
    int setRuleSet(lua_State* L);
    int format(lua_State* L);
    int setFormat(lua_State* L);
    int constMap(lua_State* L);
    int print(lua_State* L);

    void checkOwned(lua_State* L, const char* method) const;

    static const OvLuaMethodEntry<OvLuaValueInfo> methods[];

    OvValueInfo* _info;
    bool _owned;
    // Default tokens (never dying) for an owned or run-long definition.
    OvLivenessToken _liveness[2];
};
