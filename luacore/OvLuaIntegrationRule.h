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

// Reads the arguments of the rule constructors from stack index 1: cell
// type, P and Q (hierarchical types only), the face type (when faceType is
// not null), the rule type and the orders (-1 when absent; order2 and
// order3 read only when not null). Raises the errors naming funcName.
__attribute__((visibility("default"))) void loadIntegrationRuleParameters(lua_State* L, const char* funcName,
                                                                          int* cellType, int* p, int* q,
                                                                          int* faceType, int* ruleType, int* order1,
                                                                          int* order2, int* order3);
