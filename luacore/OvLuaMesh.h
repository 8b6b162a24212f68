#pragma once
// OvLuaMesh: the "mesh" object, root of the mesh wrappers: identity, node
// counts, node value sets and their accessors and history states, adding
// nodes, ghost-node numbering and printing. Meshes push their own wrapper
// (OvMesh::pushProxy); the wrapper never owns the mesh.

#include "OvLuaObject.h"

class OvMesh;

class __attribute__((visibility("default"))) OvLuaMesh : public OvLuaObject
{
public:
    OvLuaMesh(OvMesh* mesh, const OvLogCategory& logger);
    ~OvLuaMesh() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    // "<type name> '<mesh id>'"
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvMesh* mesh() const { return _mesh; }

protected:
    // A save-mode argument ("init", "copy", "noinit"); method names the
    // method in the error message.
    static int saveModeArg(lua_State* L, int pos, const char* method);
    // A history state of the value set id: 0 <= state < numStates, else the
    // "Invalid state number" error naming method.
    static int stateArg(lua_State* L, int pos, int numStates, const char* method);

    OvMesh* _mesh;

private:
    int id(lua_State* L);
    int hasCapability(lua_State* L);
    int nodeCoordInfo(lua_State* L);
    int nodeCoordAccessor(lua_State* L);
    int numNodes(lua_State* L);
    int numGhostNodes(lua_State* L);
    int totalNumNodes(lua_State* L);
    int nodeSets(lua_State* L);
    int nodeAttributeIds(lua_State* L);
    int nodeStateVarIds(lua_State* L);
    int nodeValueInfo(lua_State* L);
    int nodeValueAccessor(lua_State* L);
    int addNodeValueSet(lua_State* L);
    int removeNodeValueSet(lua_State* L);
    int clearNodeValueSets(lua_State* L);
    int saveState(lua_State* L);
    int saveNodeValueState(lua_State* L);
    int numNodeValueStates(lua_State* L);
    int nodeValueStateTag(lua_State* L);
    int nodeValueStateTime(lua_State* L);
    int setNodeValueStateTag(lua_State* L);
    int setNodeValueStateTime(lua_State* L);
    int addNodes(lua_State* L);
    int addGhostNodes(lua_State* L);
    int toLinearGhostIndex(lua_State* L);
    int toLocalGhostIndex(lua_State* L);
    int clear(lua_State* L);
    int emitMeshChanged(lua_State* L);
    int print(lua_State* L);
    int printValues(lua_State* L);

    static const OvLuaMethodEntry<OvLuaMesh> methods[];
};
