#pragma once
// OvLuaGaussNeighborsToNodeInterpolator: the
// "gaussNeighborsToNodeInterpolator" object, the Gauss values of the cells
// around a node at that node, returned or stored through node accessors.

#include "OvLuaInterpolator.h"

class __attribute__((visibility("default"))) OvLuaGaussNeighborsToNodeInterpolator : public OvLuaInterpolator
{
public:
    // Reads the constructor arguments from stack index 1; never null.
    static OvLuaGaussNeighborsToNodeInterpolator* createInterpolator(lua_State* L, const OvLogCategory& logger);

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

private:
    OvLuaGaussNeighborsToNodeInterpolator(OvInterpolator* interpolator, bool multi, bool hasResult, const OvLuaHeldObjects& held, int valueSize,
          const OvLogCategory& logger);

    int interpolate(lua_State* L);

    static const OvLuaMethodEntry<OvLuaGaussNeighborsToNodeInterpolator> methods[];
    bool _hasResult;
};
