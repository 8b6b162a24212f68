#pragma once
// OvLuaGaussToNodeInterpolator: the "gaussToNodeInterpolator" object, Gauss
// values of an element extrapolated to its nodes, one matrix per accessor (a
// row per component, a column per node).

#include "OvLuaInterpolator.h"

class __attribute__((visibility("default"))) OvLuaGaussToNodeInterpolator : public OvLuaInterpolator
{
public:
    // Reads the constructor arguments from stack index 1; never null.
    static OvLuaGaussToNodeInterpolator* createInterpolator(lua_State* L, const OvLogCategory& logger);

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

private:
    OvLuaGaussToNodeInterpolator(OvInterpolator* interpolator, bool multi, const OvLuaHeldObjects& held, int valueSize,
          const OvLogCategory& logger);

    int interpolate(lua_State* L);

    static const OvLuaMethodEntry<OvLuaGaussToNodeInterpolator> methods[];
};
