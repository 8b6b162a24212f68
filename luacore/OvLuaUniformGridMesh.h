#pragma once
// OvLuaUniformGridMesh: the "uniformGridMesh" object, the mesh object's
// methods plus the lattice of a regular grid mesh: spacing, count and wrap
// of a dimension, the node at lattice indices and back, and the node at an
// offset. Dimensions, indices and nodes are 1-based; offsets plain. Not
// owning.

#include "OvLuaMesh.h"

class OvUniformGridMesh;

class __attribute__((visibility("default"))) OvLuaUniformGridMesh : public OvLuaMesh
{
public:
    OvLuaUniformGridMesh(OvUniformGridMesh* mesh, const OvLogCategory& logger);
    ~OvLuaUniformGridMesh() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvUniformGridMesh* gridMesh() const;

private:
    int nodeSpacing(lua_State* L);
    int nodeCount(lua_State* L);
    int nodeWrap(lua_State* L);
    int nodeFromIndex(lua_State* L);
    int indexFromNode(lua_State* L);
    int neighbor(lua_State* L);

    // The lattice dimensions: the size of the node coordinates.
    int numDims() const;
    // The 0-based dimension at pos, else the dimension error naming method.
    int dimArg(lua_State* L, int pos, const char* method) const;
    // The 0-based node at pos, else the node error naming method.
    int nodeArg(lua_State* L, int pos, const char* method) const;

    static const OvLuaMethodEntry<OvLuaUniformGridMesh> methods[];
};
