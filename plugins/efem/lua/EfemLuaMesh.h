#pragma once
// The "efemMesh" object: the element-mesh object's methods plus the
// enriched mesh's sub-elements, enriched integration rules and Gauss values
// and its fractures. Element arguments must be elements of this mesh.

#include "OvLuaElementMesh.h"
#include "geometry/OvCellType.h"

#include <armadillo>

class EfemElement;
class EfemMesh;

class EfemLuaMesh : public OvLuaElementMesh
{
public:
    EfemLuaMesh(EfemMesh* mesh, const OvLogCategory& logger);
    ~EfemLuaMesh() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

private:
    int element(lua_State* L);
    int numRegularSubElements(lua_State* L);
    int numFractureSubElements(lua_State* L);
    int subElement(lua_State* L);
    int fractureSubElement(lua_State* L);
    int clearSubElements(lua_State* L);
    int addSubElement(lua_State* L);
    int removeSubElement(lua_State* L);
    int updateSubElementCoordinates(lua_State* L);
    int enrichedElementRegularIntegrationRule(lua_State* L);
    int enrichedElementFractureIntegrationRule(lua_State* L);
    int enrichedGaussAttributeAccessor(lua_State* L);
    int numNaturalFractures(lua_State* L);
    int naturalFracture(lua_State* L);
    int addNaturalFracture(lua_State* L);

    EfemElement* elementArg(lua_State* L, int pos, const char* method) const;
    // The 0-based rule set of the optional 1-based argument (default 1).
    int ruleSetArg(lua_State* L, int pos, const char* method) const;
    void checkCoordinates(lua_State* L, const EfemElement* e, OvCellType type, const arma::mat& x,
                          const char* method) const;
    int pushSubElement(lua_State* L, EfemElement* e, int index, int offset, const char* method);

    static const OvLuaMethodEntry<EfemLuaMesh> methods[];

    EfemMesh* _efem;
};
