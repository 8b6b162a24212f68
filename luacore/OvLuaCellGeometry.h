#pragma once
// OvLuaCellGeometry: the "geometry" object, the registered description of a
// cell type (counts, topology tables, element types of edges and faces,
// measures on a coordinate matrix). One cached object per type and state.

#include "OvLuaObject.h"
#include "geometry/OvCellGeometry.h"

class __attribute__((visibility("default"))) OvLuaCellGeometry : public OvLuaObject
{
public:
    OvLuaCellGeometry(OvCellType type, const OvLogCategory& logger);
    ~OvLuaCellGeometry() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    void fillMetatable(lua_State* L, int index) override;

    // Pushes the state's object of type, made on first use (the registry
    // table "__ORVA_GEOMETRY_TABLE" keeps it). Returns 1.
    static int pushGeometryProxy(lua_State* L, OvCellType type, const OvLogCategory& logger);

private:
    int type(lua_State* L);
    int family(lua_State* L);
    int numNodes(lua_State* L);
    int numVertices(lua_State* L);
    int numExtraDofNodes(lua_State* L);
    int numCoord(lua_State* L);
    int numEdges(lua_State* L);
    int numFaces(lua_State* L);
    int order(lua_State* L);
    int isLine(lua_State* L);
    int isSurface(lua_State* L);
    int isSolid(lua_State* L);
    int isInterface(lua_State* L);
    int isHierarchical(lua_State* L);
    int numEdgeNodes(lua_State* L);
    int edgeNode(lua_State* L);
    int firstEdgeNode(lua_State* L);
    int lastEdgeNode(lua_State* L);
    int nodeOnEdge(lua_State* L);
    int edgeFromNodes(lua_State* L);
    int numFaceEdges(lua_State* L);
    int faceEdge(lua_State* L);
    int numEdgeFaces(lua_State* L);
    int edgeFace(lua_State* L);
    int numFaceBoundaryNodes(lua_State* L);
    int numFaceNodes(lua_State* L);
    int faceNode(lua_State* L);
    int numIncidenceNodes(lua_State* L);
    int incidenceNode(lua_State* L);
    int numVolumeInternalNodes(lua_State* L);
    int volumeInternalNode(lua_State* L);
    int numFaceTypes(lua_State* L);
    int faceType(lua_State* L);
    int edgeElement(lua_State* L);
    int faceElement(lua_State* L);
    int edgeElementNode(lua_State* L);
    int faceElementNode(lua_State* L);
    int linearElement(lua_State* L);
    int edgeLinearElement(lua_State* L);
    int faceLinearElement(lua_State* L);
    int length(lua_State* L);
    int area(lua_State* L);
    int volume(lua_State* L);
    int characteristicLength(lua_State* L);
    int characteristicDimension(lua_State* L);
    int centroidCartesian(lua_State* L);

    // 0-based index at pos in 0..count-1, else "Invalid <what> number in call
    // to 'geometry':<method>()".
    int indexArg(lua_State* L, int pos, int count, const char* what, const char* method) const;
    int edgeArg(lua_State* L, int pos, const char* method) const;
    int faceArg(lua_State* L, int pos, const char* method) const;
    int nodeArg(lua_State* L, int pos, const char* method) const;
    // A matrix object of numCoord rows and numNodes columns.
    const arma::Mat<double>& coordsArg(lua_State* L, const char* method) const;

    static const OvLuaMethodEntry<OvLuaCellGeometry> methods[];

    OvCellGeometry _geometry;
};
