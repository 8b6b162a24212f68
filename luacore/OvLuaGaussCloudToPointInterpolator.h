#pragma once
// OvLuaGaussCloudToPointInterpolator: the "gaussCloudToPointInterpolator" object, the Gauss values a spatial index finds around a point, at that point.

#include "OvLuaInterpolator.h"

class __attribute__((visibility("default"))) OvLuaGaussCloudToPointInterpolator : public OvLuaInterpolator
{
public:
    // Reads the constructor arguments from stack index 1; never null.
    static OvLuaGaussCloudToPointInterpolator* createInterpolator(lua_State* L, const OvLogCategory& logger);

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

private:
    OvLuaGaussCloudToPointInterpolator(OvInterpolator* interpolator, bool multi, const OvLuaHeldObjects& held, int valueSize,
          const OvLogCategory& logger);

    int interpolate(lua_State* L);

    static const OvLuaMethodEntry<OvLuaGaussCloudToPointInterpolator> methods[];
};
