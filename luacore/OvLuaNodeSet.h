#pragma once
// OvLuaNodeSet: the "nodeSet" object, a named node list of a mesh (ghost
// nodes as negative numbers). Not owning.

#include "OvLuaObject.h"

class OvNodeSet;

class __attribute__((visibility("default"))) OvLuaNodeSet : public OvLuaObject
{
public:
    OvLuaNodeSet(OvNodeSet* nodeSet, const OvLogCategory& logger);
    ~OvLuaNodeSet() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvNodeSet* nodeSet() const { return _nodeSet; }

private:
    int id(lua_State* L);
    int mesh(lua_State* L);
    int numNodes(lua_State* L);
    int node(lua_State* L);
    int setNodeData(lua_State* L);

    static const OvLuaMethodEntry<OvLuaNodeSet> methods[];

    OvNodeSet* _nodeSet;
};
