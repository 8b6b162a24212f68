#pragma once
// OvLuaModelData: the "modelData" global, which finds the model's named
// objects and pushes their wrappers (nil for an unknown name). The model
// data outlives every state of the run and is never owned here.

#include "OvLuaObject.h"

class OvModelData;

class __attribute__((visibility("default"))) OvLuaModelData : public OvLuaObject
{
public:
    OvLuaModelData(OvModelData* modelData, const OvLogCategory& logger);
    ~OvLuaModelData() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

private:
    int mesh(lua_State* L);
    int boundaryCondition(lua_State* L);
    int contactBoundaryCondition(lua_State* L);
    int propertySet(lua_State* L);
    int spatialIndex(lua_State* L);
    int discontinuitySet(lua_State* L);

    static const OvLuaMethodEntry<OvLuaModelData> methods[];

    OvModelData* _modelData;
};
