#pragma once
// OvLuaNodeToPointInterpolator: the "nodeToPointInterpolator" object, node
// values at a point of a cell (cell form) or of an element, or at one of its
// integration points (element form, optionally stored into Gauss accessors).

#include "OvLuaInterpolator.h"

class __attribute__((visibility("default"))) OvLuaNodeToPointInterpolator : public OvLuaInterpolator
{
public:
    // Reads the constructor arguments from stack index 1; never null.
    static OvLuaNodeToPointInterpolator* createInterpolator(lua_State* L, bool element, const OvLogCategory& logger);

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

private:
    OvLuaNodeToPointInterpolator(OvInterpolator* interpolator, bool element, bool multi, bool hasResult,
                                 const OvLuaHeldObjects& held, int valueSize, const OvLogCategory& logger);

    int interpolate(lua_State* L);

    static const OvLuaMethodEntry<OvLuaNodeToPointInterpolator> methods[];

    bool _element;
    bool _hasResult;
};
