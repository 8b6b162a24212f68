#pragma once
// OvLuaElementMesh: the "elementMesh" object: the cell-mesh object's
// methods plus the integration rule sets, the Gauss attribute sets and the
// hierarchical orders. Plugins derive their enriched meshes from it and add
// their methods after calling fillMetatable.

#include "OvLuaCellMesh.h"

class OvElementMesh;

class __attribute__((visibility("default"))) OvLuaElementMesh : public OvLuaCellMesh
{
public:
    OvLuaElementMesh(OvElementMesh* mesh, const OvLogCategory& logger);
    ~OvLuaElementMesh() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvElementMesh* elementMesh() const;

private:
    int elementIntegrationRule(lua_State* L);
    int borderIntegrationRule(lua_State* L);
    int faceIntegrationRule(lua_State* L);
    int edgeIntegrationRule(lua_State* L);
    int numIntegrationRuleSets(lua_State* L);
    int gaussAttributeIds(lua_State* L);
    int gaussAttributeInfo(lua_State* L);
    int gaussAttributeAccessor(lua_State* L);
    int addGaussAttributeSet(lua_State* L);
    int removeGaussAttributeSet(lua_State* L);
    int clearGaussAttributeSets(lua_State* L);
    int saveGaussAttributeState(lua_State* L);
    int numGaussAttributeStates(lua_State* L);
    int gaussAttributeStateTag(lua_State* L);
    int gaussAttributeStateTime(lua_State* L);
    int setGaussAttributeStateTag(lua_State* L);
    int setGaussAttributeStateTime(lua_State* L);
    int hPOrder(lua_State* L);
    int hQOrder(lua_State* L);

    enum Rule { ElementRule, BorderRule, FaceRule, EdgeRule };
    int integrationRule(lua_State* L, Rule kind);

    static const OvLuaMethodEntry<OvLuaElementMesh> methods[];
};
