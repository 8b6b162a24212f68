#pragma once
// OvLuaDiscontinuityAccessor: the "discontinuityAccessor" object, one value
// per discontinuity, the discontinuity given as a discontinuity object.

#include "OvLuaAccessorIndex.h"

class OvDiscontinuity;
class OvDiscontinuityAccessor;

class __attribute__((visibility("default"))) OvLuaDiscontinuityAccessor
    : public OvLuaAccessorIndex<OvDiscontinuityAccessor, const OvDiscontinuity*>
{
public:
    OvLuaDiscontinuityAccessor(OvDiscontinuityAccessor* accessor, const OvLogCategory& logger, bool owned);
    ~OvLuaDiscontinuityAccessor() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

protected:
    // A discontinuity object.
    const OvDiscontinuity* parseIndex(lua_State* L, int pos, const QString& methodName) const override;

private:
    int value(lua_State* L);
    int valueStr(lua_State* L);

    static const OvLuaMethodEntry<OvLuaDiscontinuityAccessor> methods[];
};
