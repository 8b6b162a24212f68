#pragma once
// OvLuaIntegrationRule: the "integrationRule" object, the points, weights,
// degree and name of an integration rule. Owns the rule only when made so
// (the rules of a mesh stay the mesh's).

#include "OvLuaObject.h"
#include "geometry/OvCellType.h"

class OvIntegrationRule;

class __attribute__((visibility("default"))) OvLuaIntegrationRule : public OvLuaObject
{
public:
    OvLuaIntegrationRule(const OvIntegrationRule* rule, bool owned, const OvLogCategory& logger);
    ~OvLuaIntegrationRule() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    // "<type name> '<rule name>'"
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    const OvIntegrationRule* intRule() const { return _rule; }

private:
    int ruleName(lua_State* L);
    int numPoints(lua_State* L);
    int integrationPoint(lua_State* L);
    int numNaturalCoord(lua_State* L);
    int degree(lua_State* L);

    static const OvLuaMethodEntry<OvLuaIntegrationRule> methods[];

    const OvIntegrationRule* _rule;
    bool _owned;
};

// Pushes a rule a core factory made for cellType: nil for none or an invalid
// rule (deleted), else a new wrapper that owns it (a border rule's wrapper
// for a border rule). Returns 1.
__attribute__((visibility("default"))) int pushIntegrationRule(lua_State* L, OvIntegrationRule* rule,
                                                               OvCellType cellType, const OvLogCategory& logger);
