#pragma once
// OvLuaBorderIntegrationRule: the "borderIntegrationRule" object, a rule on
// an edge or face of a cell type that maps its points into the natural
// coordinates of the parent cell.

#include "OvLuaIntegrationRule.h"
#include "geometry/OvCellGeometry.h"

class OvBorderIntegrationRule;

class __attribute__((visibility("default"))) OvLuaBorderIntegrationRule : public OvLuaIntegrationRule
{
public:
    OvLuaBorderIntegrationRule(const OvBorderIntegrationRule* rule, bool owned, OvCellType cellType,
                               const OvLogCategory& logger);
    ~OvLuaBorderIntegrationRule() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

private:
    int numBorderCoord(lua_State* L);
    int translatePoint(lua_State* L);

    static const OvLuaMethodEntry<OvLuaBorderIntegrationRule> methods[];

    const OvBorderIntegrationRule* _borderRule;
    OvCellGeometry _geometry;
};
