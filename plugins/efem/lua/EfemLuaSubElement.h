#pragma once
// The "efemSubElement" object: one sub-element record of an element of an
// enriched mesh. The mesh owns the record; the object is no longer valid
// once the mesh has destroyed any record since the object was made.

#include "OvLuaObject.h"

#include <QtGlobal>

class EfemMesh;
struct EfemSubElement;

class EfemLuaSubElement : public OvLuaObject
{
public:
    EfemLuaSubElement(EfemSubElement* record, const EfemMesh* mesh, int parent, const OvLogCategory& logger);
    ~EfemLuaSubElement() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;
    bool valid() const override;

    EfemSubElement* record() const { return _record; }

private:
    int type(lua_State* L);
    int fracture(lua_State* L);
    int nodeCoordinates(lua_State* L);
    int firstGaussPoint(lua_State* L);
    int numGaussPoints(lua_State* L);
    int nodeIndex(lua_State* L);

    static const OvLuaMethodEntry<EfemLuaSubElement> methods[];

    EfemSubElement* _record;
    const EfemMesh* _mesh;
    int _parent;
    quint64 _generation;
};
