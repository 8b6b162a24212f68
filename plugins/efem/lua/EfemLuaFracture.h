#pragma once
// The "efemFracture" object: one fracture of an enriched mesh, its
// definition points, crack paths and element cut positions. The mesh owns
// the fracture; the object is no longer valid once the mesh has destroyed
// fractures since the object was made.

#include "OvLuaObject.h"

#include <QtGlobal>

#include <armadillo>

class EfemFracture;
class EfemMesh;
class OvCell;

class EfemLuaFracture : public OvLuaObject
{
public:
    EfemLuaFracture(EfemFracture* fracture, EfemMesh* mesh, const OvLogCategory& logger);
    ~EfemLuaFracture() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;
    bool valid() const override;

private:
    int numPoints(lua_State* L);
    int pointCoordinate(lua_State* L);
    int numCrackPaths(lua_State* L);
    int crackPath(lua_State* L);
    int appendCrackPath(lua_State* L);
    int splitCrackPath(lua_State* L);
    int numElemCutPos(lua_State* L);
    int elemCutPos(lua_State* L);
    int appendElemCutPos(lua_State* L);
    int splitElemCutPos(lua_State* L);

    // The 0-based element of a 1-based argument, else raises text.
    const OvCell* elementArg(lua_State* L, int pos, const QString& text) const;
    int pushTriple(lua_State* L, const arma::vec& v, int offset) const;

    static const OvLuaMethodEntry<EfemLuaFracture> methods[];

    EfemFracture* _fracture;
    EfemMesh* _mesh;
    quint64 _generation;
};
