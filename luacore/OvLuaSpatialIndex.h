#pragma once
// OvLuaSpatialIndex: the "spatialIndex" object, queries of a spatial index
// (closest nodes, containing cell, closest Gauss points) with 1-based
// numbering. Owns the index only when made so.

#include <armadillo>

#include "OvLuaObject.h"

class OvSpatialIndex;

class __attribute__((visibility("default"))) OvLuaSpatialIndex : public OvLuaObject
{
public:
    OvLuaSpatialIndex(OvSpatialIndex* index, bool owned, const OvLogCategory& logger);
    ~OvLuaSpatialIndex() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvSpatialIndex* index() const { return _index; }

private:
    enum Query { Node, Cell, Gauss };

    int id(lua_State* L);
    int hasCapability(lua_State* L);
    int closestNode(lua_State* L);
    int closestNodes(lua_State* L);
    int closestNodesInRadius(lua_State* L);
    int containingCell(lua_State* L);
    int closestGaussPoint(lua_State* L);
    int closestGaussPoints(lua_State* L);
    int closestGaussPointsInRadius(lua_State* L);

    enum Extra { None, Count, Radius };
    // The steps every query shares: the point, the count or radius of
    // argument 3, the capability, the point size. Returns count or radius.
    double prepare(lua_State* L, const char* method, const char* pointName, Query query, Extra extra,
                   arma::Col<double>& point);
    static void pushLists(lua_State* L, const QList<int>* first, const QList<int>* second,
                          const QList<double>& distances);

    static const OvLuaMethodEntry<OvLuaSpatialIndex> methods[];

    OvSpatialIndex* _index;
    bool _owned;
};
