#pragma once
// OvLuaGaussAccessor: the "gaussAccessor" object, one value per integration
// point, addressed by a cell object of the accessor's mesh and a 1-based
// point number.

#include <QPair>

#include "OvLuaAccessorBase.h"

class OvCell;
class OvElementMesh;
class OvGaussAccessor;

class __attribute__((visibility("default"))) OvLuaGaussAccessor : public OvLuaAccessorBase<OvGaussAccessor>
{
public:
    OvLuaGaussAccessor(OvGaussAccessor* accessor, OvElementMesh* mesh, const OvLogCategory& logger, bool owned);
    ~OvLuaGaussAccessor() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvElementMesh* mesh() const { return _mesh; }

protected:
    // The cell at pos (a cell of this accessor's mesh) and the 0-based point
    // read from pos + 1.
    QPair<const OvCell*, int> parseIndex(lua_State* L, int pos, const QString& methodName) const;

private:
    int numPoints(lua_State* L);
    int isDefValue(lua_State* L);
    int isFunction(lua_State* L);
    int value(lua_State* L);
    int setValue(lua_State* L);
    int setValueAsDef(lua_State* L);
    int valueStr(lua_State* L);
    int functionId(lua_State* L);

    const OvCell* cellArg(lua_State* L, int pos, const QString& error) const;

    static const OvLuaMethodEntry<OvLuaGaussAccessor> methods[];

    OvElementMesh* _mesh;
};
