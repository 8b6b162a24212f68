#pragma once
// OvLuaGaussToPointInterpolator: the "gaussToPointInterpolator" object, Gauss values of an element at a point of it.

#include "OvLuaInterpolator.h"

class __attribute__((visibility("default"))) OvLuaGaussToPointInterpolator : public OvLuaInterpolator
{
public:
    // Reads the constructor arguments from stack index 1; never null.
    static OvLuaGaussToPointInterpolator* createInterpolator(lua_State* L, const OvLogCategory& logger);

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

private:
    OvLuaGaussToPointInterpolator(OvInterpolator* interpolator, bool multi, const OvLuaHeldObjects& held, int valueSize,
          const OvLogCategory& logger);

    int interpolate(lua_State* L);

    static const OvLuaMethodEntry<OvLuaGaussToPointInterpolator> methods[];
};
